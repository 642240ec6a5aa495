// A long run of the processor's block with everything moving at once: blocks of any size from 1
// to 2048 samples, keys, pedal, controllers and panics arriving at random, the instrument
// changing mid-run, the sound's parameters changing under it, in the standalone and under a host
// whose transport starts, stops and jumps. Every block must keep its events inside itself, stay
// silent and allocate nothing once warmed up; after a final bypass no note may be left sounding.

#include "processor/PluginProcessor.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
/** A host's playhead: its transport plays, stops and jumps as the test says. */
struct HostPlayHead : juce::AudioPlayHead
{
    // getPosition reads these fields on every call, so changing them between blocks moves the
    // transport the processor sees.
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
    // Only the numerator is a field; the denominator is always 4.
    int numerator = 4;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        info.setTimeSignature (TimeSignature { numerator, 4 });
        return info;
    }
};

/** What a synthesizer on the output hears: which notes are sounding. */
struct Synth
{
    // Keyed by channel and note, so a repeated note-on on the same key overwrites its entry rather
    // than stacking, and one note-off ends it.
    std::map<std::pair<int, int>, juce::int64> sounding;  // (channel, note) -> sample of its note-on

    void hear (const juce::MidiMessage& m, juce::int64 at)
    {
        if (m.isNoteOn())
            sounding[{ m.getChannel(), m.getNoteNumber() }] = at;
        else if (m.isNoteOff())
            sounding.erase ({ m.getChannel(), m.getNoteNumber() });
        else if (m.isController() && (m.getControllerNumber() == 123 || m.getControllerNumber() == 120))
            for (auto it = sounding.begin(); it != sounding.end();)
                it = it->first.first == m.getChannel() ? sounding.erase (it) : std::next (it);
    }
};

using SoakParams = std::tuple<double, bool>;  // sample rate, standalone

class ProcessorSoak : public ::testing::TestWithParam<SoakParams>
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> proc;
    HostPlayHead host;
    // A fixed seed, so every run plays the same sequence and a reported block number can be
    // reproduced.
    juce::Random random { 0x50414b };

    void SetUp() override
    {
        const bool standalone = std::get<1> (GetParam());
        // The wrapper type must be set before construction. It is reset straight after, so
        // processors built later are not affected.
        juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                 : juce::AudioProcessor::wrapperType_VST3);
        proc = std::make_unique<KeldTarnProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        // The playhead is attached in both modes. In the standalone run the test never moves it.
        proc->setPlayHead (&host);
        // Prepared for 2048 samples, the largest block the test sends.
        proc->prepareToPlay (std::get<0> (GetParam()), 2048);
    }

    // Members are destroyed in reverse order, so host goes before proc. The processor's pointer to
    // it is cleared first.
    void TearDown() override { proc->setPlayHead (nullptr); }

    void setTower (int row, float plain)
    {
        auto* p = proc->towerParams[(size_t) row];
        // setValueNotifyingHost takes a normalised value, so the plain value is converted through
        // the parameter's own range.
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    void setHarp (int row, float plain)
    {
        auto* p = proc->harpParams[(size_t) row];
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    /** Turns one knob of the sound to a random place. */
    void turnSomething()
    {
        using namespace keld;
        // nextInt (18) gives 0..17. Cases 0 to 16 each pick a control, and 17 falls through to the
        // default case.
        switch (random.nextInt (18))
        {
            case 0:  setTower (tarn::rowInstrument, (float) random.nextInt (3)); break;
            case 1:  setTower (tarn::rowInput, (float) random.nextInt (3)); break;
            case 2:  setTower (tarn::rowBells, (float) (3 + random.nextInt (6))); break;
            // ringerRow takes a ringer index 0..3 and a field, and returns the tower row to set.
            case 3:  setTower (tarn::ringerRow (random.nextInt (4), tarn::fieldOn), (float) random.nextInt (2)); break;
            case 4:  setTower (tarn::ringerRow (random.nextInt (4), tarn::fieldRate), (float) random.nextInt (9)); break;
            case 5:  setTower (tarn::ringerRow (random.nextInt (4), tarn::fieldMethod), (float) random.nextInt (9)); break;
            case 6:  setTower (tarn::rowMpe, (float) random.nextInt (2)); setTower (tarn::rowTuning, (float) random.nextInt (2)); break;
            case 7:  setTower (tarn::rowDayOn, (float) random.nextInt (2)); break;
            case 8:  setTower (tarn::rowLatch, (float) random.nextInt (2)); break;
            case 9:  setTower (tarn::rowTempo, 40.0f + 200.0f * random.nextFloat()); break;
            case 10: setHarp (rowandel::rowRate, (float) random.nextInt (17)); break;
            case 11: setHarp (rowandel::rowMode, (float) random.nextInt (13)); break;
            case 12: setHarp (rowandel::rowGate, 0.05f + 1.95f * random.nextFloat()); break;
            case 13: setHarp (rowandel::rowCanonOn, (float) random.nextInt (2)); break;
            case 14: setHarp (rowandel::rowHandsOn, (float) random.nextInt (2)); break;
            case 15: setHarp (rowandel::rowHold, (float) random.nextInt (2)); break;
            case 16: setHarp (rowandel::rowArcOn, (float) random.nextInt (2)); break;
            default: setHarp (rowandel::rowThru, (float) random.nextInt (2)); break;
        }
    }
};

TEST_P (ProcessorSoak, EveryInstrumentMidRunWithBlocksOfAnySize)
{
    const double rate = std::get<0> (GetParam());
    const bool standalone = std::get<1> (GetParam());
    // Allocations in the first 400 blocks are ignored, to allow for setup on first use. From then
    // on, any allocation counts.
    constexpr int warmUpBlocks = 400;
    constexpr int totalBlocks = 12000;

    // Everything a little busier than the defaults.
    setTower (keld::tarn::ringerRow (1, keld::tarn::fieldOn), 1.0f);
    setHarp (keld::rowandel::rowRate, 2.0f);
    setHarp (keld::rowandel::rowCanonOn, 1.0f);
    setHarp (keld::rowandel::rowCanonChannel, 3.0f);
    setHarp (keld::rowandel::rowClockOut, 1.0f);

    juce::AudioBuffer<float> audio (2, 2048);
    juce::MidiBuffer midi;
    // Reserved up front, so the buffer does not have to grow during a counted block.
    midi.ensureSize (16384);

    Synth synth;
    std::set<int> keysDown;
    std::set<int> instrumentsPlayed;
    juce::int64 now = 0;
    size_t allocations = 0;
    int emptyBlocks = 0;
    int notesOut = 0;

    for (int block = 0; block < totalBlocks; ++block)
    {
        // The sound changes between blocks; the instrument now and then, mid-phrase.
        if (random.nextInt (40) == 0)
            turnSomething();
        // Every 500 blocks, at offset 250, the instrument steps through 0, 1, 2 and back: block
        // 250 sets 0, 750 sets 1 and 1250 sets 2, so all three are reached.
        if (block % 500 == 250)
            setTower (keld::tarn::rowInstrument, (float) ((block / 500) % 3));
        if (random.nextInt (300) == 0)
            proc->midiSettings.channel = random.nextBool() ? 1 : 0;

        // The host's transport: plays most of the time, stops, jumps.
        if (! standalone)
        {
            if (random.nextInt (400) == 0)
                host.playing = ! host.playing;
            if (random.nextInt (900) == 0)
                host.ppq = 4.0 * random.nextInt (64);
            if (random.nextInt (700) == 0)
                host.bpm = 60.0 + 120.0 * random.nextDouble();
        }

        // About 5% of blocks are tiny, 1 to 8 samples. The rest are 1 to 2048 samples.
        const int n = random.nextInt (100) < 5 ? 1 + random.nextInt (8) : 1 + random.nextInt (2048);

        // The player.
        midi.clear();
        // 70% of blocks carry no input. The others carry 1 to 4 events at random positions inside
        // the block.
        const int events = random.nextInt (100) < 70 ? 0 : 1 + random.nextInt (4);
        for (int e = 0; e < events; ++e)
        {
            const int at = random.nextInt (n);
            // kind shares out the events: keys 45%, sustain 10%, mod wheel 15%, pressure 8%, pitch
            // bend 8%, channel-2 notes 4%, clock 4%, program change 2%, call keys 2%,
            // all-notes-off 2%.
            const int kind = random.nextInt (100);
            if (kind < 45)
            {
                const int note = 48 + random.nextInt (30);
                // The player's own key state decides between on and off, so the input never sends
                // a held key a second note-on.
                if (keysDown.count (note) > 0)
                {
                    midi.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), at);
                    keysDown.erase (note);
                }
                else
                {
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))), at);
                    keysDown.insert (note);
                }
            }
            else if (kind < 55)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, random.nextBool() ? 127 : 0), at);
            else if (kind < 70)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), at);
            else if (kind < 78)
                midi.addEvent (juce::MidiMessage::channelPressureChange (1, random.nextInt (128)), at);
            else if (kind < 86)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), at);
            else if (kind < 90)
                midi.addEvent (juce::MidiMessage::noteOn (2, 40 + random.nextInt (40), (juce::uint8) 90), at);
            else if (kind < 94)
                midi.addEvent (juce::MidiMessage::midiClock(), at);
            else if (kind < 96)
                midi.addEvent (juce::MidiMessage::programChange (1, random.nextInt (128)), at);
            else if (kind < 98)
            {
                // Call keys below C1: never bells.
                midi.addEvent (juce::MidiMessage::noteOn (1, 24 + 2 * random.nextInt (2), (juce::uint8) 100), at);
            }
            else
            {
                midi.addEvent (juce::MidiMessage::allNotesOff (1), at);
                // Cleared so that the next press of any key sends a note-on again.
                keysDown.clear();
            }
        }
        // Filled with 1.0, so zeros afterwards prove that the block cleared its audio.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 1.0f, n);
        // With avoidReallocating set, shrinking to n samples reuses the existing 2048-sample
        // storage, so the resize itself allocates nothing.
        audio.setSize (2, n, false, false, true);

        {
            keld::test::AllocationCounter counter;
            proc->processBlock (audio, midi);
            if (block >= warmUpBlocks)
                allocations += counter.count();
        }
        // Reading lastInstrument after each block records which instruments actually ran.
        instrumentsPlayed.insert (proc->lastInstrument);

        // Inside the block, in order, and silent.
        int last = 0;
        // Every output event must fall within 0..n-1, and the sample positions must never go
        // backwards.
        for (const auto m : midi)
        {
            ASSERT_GE (m.samplePosition, 0) << "block " << block;
            ASSERT_LT (m.samplePosition, n) << "block " << block << " of " << n << " samples";
            ASSERT_GE (m.samplePosition, last) << "block " << block;
            last = m.samplePosition;
            const auto message = m.getMessage();
            notesOut += message.isNoteOn() ? 1 : 0;
            // The absolute time now plus position is what the report of leftover notes prints.
            synth.hear (message, now + m.samplePosition);
        }
        emptyBlocks += midi.isEmpty() ? 1 : 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < n; ++s)
                ASSERT_EQ (audio.getSample (ch, s), 0.0f) << "block " << block;

        // Advances the host by the block's length in beats: n divided by samples per beat,
        // rate*60/bpm. At 44100 and 120 BPM a beat is 22050 samples, so a 2048-sample block adds
        // about 0.093.
        if (! standalone && host.playing)
            host.ppq += n / (rate * 60.0 / juce::jlimit (20.0, 400.0, host.bpm));
        now += n;
    }

    // Summed over the blocks after warm-up. A single allocation fails the test.
    EXPECT_EQ (allocations, 0u);
    // Each of the three instruments must have run in at least one block.
    EXPECT_EQ (instrumentsPlayed, (std::set<int> { 0, 1, 2 }));
    EXPECT_GT (notesOut, 1000) << "the run was meant to be busy";
    // At least one block must have produced output.
    EXPECT_LT (emptyBlocks, totalBlocks);

    // A final bypass: every note that went out has ended.
    juce::MidiBuffer last;
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 1.0f, 64);
    audio.setSize (2, 64, false, false, true);
    // The bypassed block's output goes through the same synth model, so the notes it ends are
    // taken off the sounding set.
    proc->processBlockBypassed (audio, last);
    for (const auto m : last)
        synth.hear (m.getMessage(), now + m.samplePosition);

    for (const auto& [key, since] : synth.sounding)
        ADD_FAILURE() << "channel " << key.first << " note " << key.second << " sounding since sample " << since;
    // The bypassed block must also leave silence.
    EXPECT_EQ (audio.getSample (0, 0), 0.0f);
}

// Names each instance from its rate and wrapper, for example '44100_standalone' or '48000_hosted'.
std::string soakName (const ::testing::TestParamInfo<SoakParams>& p)
{
    return juce::String ((int) std::get<0> (p.param)).toStdString() + (std::get<1> (p.param) ? "_standalone" : "_hosted");
}

// Two rates times two wrapper types gives four runs.
INSTANTIATE_TEST_SUITE_P (RatesAndWrappers, ProcessorSoak,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0), ::testing::Bool()), soakName);
} // namespace
