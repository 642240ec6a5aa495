// The block's MIDI never grows on the audio thread while the harp plays its densest, from the first
// block on, whatever buffer the host hands in: the harp's output buffer keeps the room reserved
// for the largest block even though it changes places with the host's buffer every block.

#include "processor/PluginProcessor.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
std::unique_ptr<KeldTarnProcessor> standaloneProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<KeldTarnProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

struct Case
{
    const char* name;
    int listeningChannel; // 0: the filter leaves the block's MIDI alone; else it filters
    int blockSize;
};

TEST (HarpOutputRoom, TheDensestHarpNeverGrowsTheBlocksMidi)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    for (const auto& c : { Case { "no filter, blocks of 8192", 0, 8192 },
                           Case { "listening channel 1, blocks of 8192", 1, 8192 },
                           Case { "no filter, blocks of 512", 0, 512 } })
    {
        SCOPED_TRACE (c.name);
        auto proc = standaloneProcessor();
        proc->midiSettings.channel.store (c.listeningChannel);

        const auto set = [&] (auto& params, int row, float plain)
        {
            auto* p = params[(size_t) row];
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        };
        using namespace keld::rowandel;
        set (proc->towerParams, keld::tarn::rowInstrument, 1.0f); // THE HARP
        set (proc->towerParams, keld::tarn::rowTempo, 240.0f);
        set (proc->harpParams, rowMode, 12.0f);                   // CHORD
        set (proc->harpParams, rowRate, 0.0f);                    // 1/64
        set (proc->harpParams, rowOctaves, 4.0f);
        set (proc->harpParams, rowHandsOn, 1.0f);
        set (proc->harpParams, rowHandsSplit, 1.0f);              // INTERLOCK
        set (proc->harpParams, rowCanonOn, 1.0f);
        set (proc->harpParams, rowCanonDelay, 0.0f);              // 1 STEP
        set (proc->harpParams, laneLengthRow (laneRatchet), 1.0f);
        for (int step = 0; step < stepsPerLane; ++step)
            proc->currentHeld.lanes.at (laneRatchet, step) = 4.0f;
        proc->prepareToPlay (48000.0, c.blockSize);

        // The host's buffer as a host makes it: no room reserved.
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> audio (2, c.blockSize);
        std::size_t heapCalls = 0;
        int notes = 0;
        for (int block = 0; block < 8; ++block)
        {
            midi.clear();
            if (block == 0)
                for (int k = 0; k < 12; ++k)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + k, (juce::uint8) 100), 0);

            keld::test::AllocationCounter counter;
            proc->processBlock (audio, midi);
            heapCalls += counter.count();

            for (const auto m : midi)
                notes += m.getMessage().isNoteOn() ? 1 : 0;
        }
        EXPECT_EQ (heapCalls, 0u);
        EXPECT_GT (notes, 8 * 150) << "the harp was meant to play its densest";
    }
}
} // namespace
