// The processor on two threads at once, as the standalone frame and a host run it: an audio thread
// plays blocks without pause while the message thread edits the sound, loads programs (which
// post the material and the lanes), draws a lane, sends calls, copies both engines' snapshots
// the way the editor and the harp panel do, and records a take. Whatever the two threads share
// must be handed over, never raced for: ./build.sh tsan runs this under ThreadSanitizer. In the
// normal build it checks that every copy the message thread took is whole and that what it
// posted last is what plays.

#include "processor/PluginProcessor.h"

#include "core/ViewHandOff.h"
#include "processor/ParameterLayout.h"
#include "processor/ProgramList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
/** The audio thread: blocks of 256 samples with a chord struck and let go again and again. */
class AudioThread
{
public:
    explicit AudioThread (KeldTarnProcessor& p) : proc (p), thread ([this] { run(); }) {}

    ~AudioThread() { stopAndJoin(); }

    void stopAndJoin()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

    /** Waits (yielding) until the audio thread has played `count` more blocks. */
    void waitForBlocks (int count) const
    {
        const int target = blocks.load() + count;
        while (blocks.load() < target && ! stop.load())
            std::this_thread::yield();
    }

    int played() const { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> audio (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (8192);
        const int chords[3][3] = { { 60, 64, 67 }, { 57, 60, 65 }, { 62, 65, 69 } };

        for (int block = 0; ! stop.load(); ++block)
        {
            midi.clear();
            // Two mapped controllers sweep: they move their parameters here, and the message
            // thread tells the parameters' listeners.
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 127 - block % 128), 0);
            const auto& chord = chords[(block / 40) % 3];
            for (const int note : chord)
            {
                if (block % 40 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 7);
                else if (block % 40 == 30)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 11);
            }
            proc.processBlock (audio, midi);
            blocks.fetch_add (1);
        }
    }

    KeldTarnProcessor& proc;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

/** What the editor's copy of the tower snapshot may hold. */
void expectWhole (const keld::tarn::ViewSnapshot& s)
{
    ASSERT_GE (s.bellCount, 0);
    ASSERT_LE (s.bellCount, keld::tarn::ViewSnapshot::maxBells);
    for (int i = s.bellCount; i < keld::tarn::ViewSnapshot::maxBells; ++i)
        ASSERT_EQ (s.bells[(size_t) i], -1);
}

/** What the harp panel's copy of the harp snapshot may hold. */
void expectWhole (const keld::rowandel::ViewSnapshot& s)
{
    ASSERT_GE (s.stringCount, 0);
    ASSERT_LE (s.stringCount, keld::rowandel::ViewSnapshot::maxStrings);
    ASSERT_LT (s.lastRightString, std::max (s.stringCount, 1));
    for (const auto hits : s.rightHits)
        ASSERT_GE (hits, 0);
}

TEST (ProcessorThreads, TheMessageThreadEditsWhileTheAudioThreadPlays)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto proc = std::make_unique<KeldTarnProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    proc->prepareToPlay (48000.0, 256);

    // Both engines play: the tower feeds the harp.
    auto* instrument = proc->towerParams[(size_t) keld::tarn::rowInstrument];
    instrument->setValueNotifyingHost (instrument->convertTo0to1 ((float) keld::tarn::instrumentTowerIntoHarp));

    // Controller 1 moves COLOUR, controller 2 the harp's row 30; a control of the editor's kind
    // shows COLOUR.
    constexpr int colourRow = 3, harpRow = KeldTarnProcessor::numTowerParams + 30;
    proc->midiMap->linkSlots[(size_t) keld::MidiMap::slotOf (1, 1)].store (colourRow + 1);
    proc->midiMap->linkSlots[(size_t) keld::MidiMap::slotOf (1, 2)].store (harpRow + 1);
    juce::Slider colourKnob;
    juce::AudioProcessorValueTreeState::SliderAttachment colourAttachment (proc->apvts, "colour", colourKnob);

    auto towerCopy = std::make_unique<keld::tarn::ViewSnapshot>();
    auto harpCopy = std::make_unique<keld::rowandel::ViewSnapshot>();
    juce::Random random (20);
    int recordedNotes = 0;

    AudioThread audio (*proc);

    for (int round = 0; round < 240; ++round)
    {
        audio.waitForBlocks (3);

        switch (round % 8)
        {
            case 0:  proc->loadFactoryPreset (random.nextInt (keld::tarn::numPrograms)); break;
            case 1:  proc->editLane (round % 7, "ROLL", [&] (auto& lanes, auto& values) { keld::rowandel::rollLane (values, lanes, round % 7, 0.8f, random); }); break;
            case 2:  proc->towerEngine.pendingCall.store (round % 16 == 2 ? keld::tarn::Call::bob : keld::tarn::Call::single); break;
            case 3:
            {
                auto* tempo = proc->towerParams[(size_t) keld::tarn::rowTempo];
                tempo->setValueNotifyingHost (random.nextFloat());
                break;
            }
            case 4:
                // The editor's take key: start a take...
                proc->drainTake();
                proc->takeEvents.clear();
                proc->takeRunning = true;
                proc->takeFromHarp = true;
                proc->harpEngine.takeArmed.exchange (true);
                break;
            case 6:
                // ...and end it two rounds later.
                proc->stopTake();
                for (const auto& e : proc->takeEvents)
                    recordedNotes += e.isTempoMarker() ? 0 : 1;
                break;
            default: proc->drainTake(); break;
        }

        proc->runMidi();
        keld::copyView (proc->towerEngine.viewLock, proc->towerEngine.viewSnapshot, *towerCopy);
        keld::copyView (proc->harpEngine.viewLock, proc->harpEngine.viewSnapshot, *harpCopy);
        expectWhole (*towerCopy);
        expectWhole (*harpCopy);
    }

    audio.stopAndJoin();
    EXPECT_GT (audio.played(), 240 * 3);
    EXPECT_GT (recordedNotes, 0) << "the takes recorded what the harp played";

    // What the message thread posted last is what the next block plays.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    proc->processBlock (buffer, midi);
    EXPECT_EQ (proc->towerEngine.material.townCount, (int) proc->currentHeld.material.town.size());
    EXPECT_EQ (proc->harpEngine.lanes, static_cast<const keld::rowandel::Lanes&> (proc->currentHeld.lanes));

    // What the controllers moved last is what plays, and, once told, what the control shows.
    EXPECT_FLOAT_EQ (proc->towerValues[(size_t) colourRow], keld::plainValueOf (*proc->towerParams[(size_t) colourRow]));
    proc->runMidi();
    EXPECT_FLOAT_EQ ((float) colourKnob.getValue(), keld::plainValueOf (*proc->towerParams[(size_t) colourRow]));
}
} // namespace
