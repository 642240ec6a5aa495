// The frame's player between a device and the processor: MIDI leaves at the times of its samples
// whatever the callbacks' timing, input keeps its spacing, floods and long messages are handled
// without growing a buffer, a stop sends what waits and the bypassed block's note-offs, and the
// audio thread allocates nothing. The player reads a clock the test sets, and a test device's
// callbacks are called directly.
#include "FrameSupport.h"
#include "TestDevice.h"
#include "support/AllocationCounter.h"

#include "app/FramePlayer.h"
#include "app/PluginHolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace
{
using namespace keld;
using namespace keld::test;

// Each Rig step sets this before it calls the player, so any time the player reads during that
// step is the time the test chose for it.
std::atomic<std::int64_t> fakeNow { 0 };
std::int64_t fakeClock() noexcept { return fakeNow.load(); }

// One-based, as juce::MidiMessage takes channels; the status byte carries 15 in its low nibble,
// which isMetronomeOn checks.
constexpr int metronomeChannel = 16;
constexpr int metronomeNote = 72;

/** Plays a note every `period` samples of its stream, half a period long, on channel 16; passes
    its input through; a bypassed block ends its note. */
class Metronome final : public juce::AudioProcessor
{
public:
    Metronome() : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)) {}

    // At 48 kHz a period of 6000 samples puts notes 125 ms apart, each sounding for 3000 samples.
    int period = 6000;
    // Counts samples across blocks since prepareToPlay, so the pattern does not depend on how the
    // device cuts the stream into blocks.
    std::int64_t position = 0;
    // True from a note-on until its note-off; the bypassed block reads it to end only a note that
    // still sounds.
    bool sounding = false;

    const juce::String getName() const override { return "Metronome"; }
    // Reset here, so every start begins with a note-on at the stream's first sample.
    void prepareToPlay (double, int) override
    {
        position = 0;
        sounding = false;
    }
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
    {
        audio.clear();
        // Each event is placed at offset i of its block, so its stream sample is the position at
        // that moment.
        for (int i = 0; i < audio.getNumSamples(); ++i, ++position)
        {
            // Integer division: with the 1 << 30 period of several tests, only position 0 matches
            // in the samples they play, so only one note-on is made.
            if (position % period == 0)
            {
                midi.addEvent (juce::MidiMessage::noteOn (metronomeChannel, metronomeNote, (juce::uint8) 90), i);
                sounding = true;
            }
            else if (position % period == period / 2)
            {
                midi.addEvent (juce::MidiMessage::noteOff (metronomeChannel, metronomeNote), i);
                sounding = false;
            }
        }
    }

    void processBlockBypassed (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
    {
        audio.clear();
        // Reads and clears at once, so a second bypassed block sends no second note-off.
        if (std::exchange (sounding, false))
            midi.addEvent (juce::MidiMessage::noteOff (metronomeChannel, metronomeNote), 0);
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// One call made by the rig: the clock at that moment, the stream index of its first sample and its
// length; callbackOf searches these.
struct Callback
{
    std::int64_t timeNs;
    std::int64_t firstSample;
    int samples;
};

/** A player on a test device, started at the clock's `startNs`. */
struct Rig
{
    // Output mask 3 opens channels 0 and 1; the clock is set to startNs before the player is told
    // the device starts, so that is what it reads then.
    Rig (juce::AudioProcessor& processor, std::int64_t startNs, int blockSize = 512)
    {
        device.open ({}, 3, 48000.0, blockSize);
        // At the changing-sizes timing's mean of 256 samples, 20 seconds take 3750 calls, well
        // within this.
        callbacks.reserve (20000); // no allocation of the test's own while the player plays
        player.setProcessor (&processor);
        fakeNow = startNs;
        player.audioDeviceAboutToStart (&device);
    }

    // After a test's own stop this is one more stop, which the stop test shows sends nothing.
    ~Rig() { player.audioDeviceStopped(); }

    // The clock is set first so the player sees the call's time; firstSample is recorded before
    // played grows, and samples may not exceed the 4096-sample output buffer.
    void callback (std::int64_t atNs, int samples)
    {
        fakeNow = atNs;
        callbacks.push_back ({ atNs, played, samples });
        played += samples;
        jassert (samples <= output.getNumSamples());
        player.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), 2, samples, {});
    }

    // Input is stamped with atNs through the clock and handed in on the test's thread, with no
    // source device.
    void input (std::int64_t atNs, const juce::MidiMessage& m)
    {
        fakeNow = atNs;
        player.handleIncomingMidiMessage (nullptr, m);
    }

    /** Waits (a few seconds at most) until the sink holds `count` messages that `match`. */
    std::vector<SentMidi> waitFor (size_t count, const std::function<bool (const SentMidi&)>& match)
    {
        // The sink is read afresh each round, as it keeps filling; after 1000 rounds of 5 ms
        // (about 5 s) whatever was found is returned, so callers check its size.
        std::vector<SentMidi> found;
        for (int wait = 0; wait < 1000; ++wait)
        {
            found.clear();
            for (auto& m : sink.snapshot())
                if (match (m))
                    found.push_back (m);
            if (found.size() >= count)
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return found;
    }

    /** The callback that played `sample`. */
    const Callback& callbackOf (std::int64_t sample) const
    {
        // A sample past the last call falls through to that call.
        for (auto& c : callbacks)
            if (sample >= c.firstSample && sample < c.firstSample + c.samples)
                return c;
        return callbacks.back();
    }

    TestDevice device { "Test A" };
    juce::AudioBuffer<float> output { 2, 4096 };
    RecordingSink sink;
    // The sink is declared before the player, so it is built before the player and outlives it.
    standalone::FramePlayer player { [this] { return &sink; }, &fakeClock };
    std::vector<Callback> callbacks;
    std::int64_t played = 0;
};

// About 20833.33 ns per sample at 48 kHz.
constexpr double nsPerSample = 1.0e9 / 48000.0;

bool isMetronomeOn (const SentMidi& m) { return m.isNoteOn() && (m.bytes[0] & 0x0f) == metronomeChannel - 1; }

// One device behaviour for the parameterised test; spreadToleranceNs bounds how much the notes'
// offsets from their samples may vary.
struct Timing
{
    const char* name;
    std::function<int (int)> samplesOfCallback;   // the device's block sizes
    std::function<double (int)> callbackLateNs;   // how late each callback comes
    double spreadToleranceNs;
};

std::ostream& operator<< (std::ostream& os, const Timing& t) { return os << t.name; }

class FramePlayerTiming : public ::testing::TestWithParam<Timing>
{
};

TEST_P (FramePlayerTiming, NotesLeaveAtTheTimesOfTheirSamples)
{
    const auto& t = GetParam();
    Metronome metronome;
    Rig rig (metronome, 0);

    // 20 seconds of a device; 160 notes, 125 ms apart.
    double deviceTime = 0.0;
    // deviceTime advances by the exact length of each block, so it is the ideal call time and the
    // lateness is laid on top; the loop ends once 960000 samples have played.
    for (int k = 0; rig.played < 20 * 48000; ++k)
    {
        const auto samples = t.samplesOfCallback (k);
        rig.callback ((std::int64_t) (deviceTime + t.callbackLateNs (k)), samples);
        deviceTime += samples * nsPerSample;
    }

    // Notes at samples 0, 6000, ..., 954000: exactly 160 within the 960000 played.
    const auto ons = rig.waitFor (160, isMetronomeOn);
    ASSERT_GE (ons.size(), 160u);

    // From the second second on: each note's time less its sample's place stays put.
    double low = 1.0e300, high = -1.0e300;
    // Note 8 is at sample 48000, one second in.
    for (size_t n = 8; n < 160; ++n)
    {
        const auto sample = (std::int64_t) n * metronome.period;
        // A steady offset means the notes keep their samples' spacing whatever the calls' timing;
        // high minus low is that offset's spread.
        const auto offset = (double) ons[n].timeNs - (double) sample * nsPerSample;
        low = std::min (low, offset);
        high = std::max (high, offset);

        EXPECT_GE (ons[n].timeNs, rig.callbackOf (sample).timeNs) << "note " << n << " was due before it was made";
    }

    EXPECT_LE (high - low, t.spreadToleranceNs);
}

// Steady calls leave only the rounding of call times to whole nanoseconds; 8.5e6 ns is about 80%
// of a 512-sample block; the changing sizes sum to 1024 samples every four calls.
INSTANTIATE_TEST_SUITE_P (
    Frame, FramePlayerTiming,
    ::testing::Values (Timing { "SteadyCallbacks", [] (int) { return 512; }, [] (int) { return 0.0; }, 2.0 },
                       Timing { "CallbacksLateByUpTo80PercentOfABlock", [] (int) { return 512; }, seededLateness (8.5e6, 5), 250'000.0 },
                       Timing { "CallbacksTwiceTheBlockSize", [] (int) { return 1024; }, seededLateness (300'000.0, 6), 50'000.0 },
                       Timing { "CallbacksOfChangingSizes",
                                [] (int k) { return std::array<int, 4> { 512, 300, 17, 195 }[(size_t) k % 4]; },
                                seededLateness (1.0e6, 7), 50'000.0 }),
    [] (const ::testing::TestParamInfo<Timing>& param) { return std::string (param.param.name); });

TEST (FramePlayer, InputKeepsItsSpacingIntoTheNextBlock)
{
    Metronome metronome;
    // 1 << 30 samples is over six hours at 48 kHz.
    metronome.period = 1 << 30; // only the first note
    Rig rig (metronome, 0);

    // 512 samples at 48 kHz, rounded to whole nanoseconds.
    const std::int64_t block = 10'666'667;
    rig.callback (0, 512);
    rig.input (1'000'000, juce::MidiMessage::controllerEvent (1, 20, 1));
    rig.input (4'000'000, juce::MidiMessage::controllerEvent (1, 20, 2));
    rig.input (9'000'000, juce::MidiMessage::controllerEvent (1, 20, 3));
    rig.callback (block, 512);

    const auto ccs = rig.waitFor (3, [] (const SentMidi& m) { return m.bytes.size() == 3 && m.bytes[0] == 0xb0; });
    ASSERT_EQ (ccs.size(), 3u);

    // 1, 4 and 9 ms into the 10.67 ms since the last callback: samples 48, 192 and 432.
    const auto blockStart = (double) ccs[0].timeNs - 48 * nsPerSample;
    // Measured from blockStart, taken from the first message, so an overall delay of the player
    // does not matter; 4 ms is 192 samples and 9 ms is 432.
    EXPECT_NEAR ((double) ccs[1].timeNs - blockStart, 192 * nsPerSample, 1.0);
    EXPECT_NEAR ((double) ccs[2].timeNs - blockStart, 432 * nsPerSample, 1.0);
    EXPECT_GE (ccs[0].timeNs, block) << "input leaves after the callback that took it";
}

TEST (FramePlayer, AFloodOfInputComesThroughOverTheNextBlocksInOrder)
{
    Metronome metronome;
    metronome.period = 1 << 30;
    Rig rig (metronome, 0);
    // The messages are 1 ns apart; the channel steps every 128 messages through all 16 and the
    // value is i % 128, so together they identify each message's place.
    constexpr int count = 3000;

    rig.callback (0, 512);
    for (int i = 0; i < count; ++i)
        rig.input (1000 + i, juce::MidiMessage::controllerEvent (1 + (i / 128) % 16, 21, i % 128));
    // Eight further blocks give the flood room to leave over several of them.
    for (int k = 1; k <= 8; ++k)
        rig.callback (k * 10'666'667, 512);

    const auto ccs = rig.waitFor (count, [] (const SentMidi& m) { return (m.bytes[0] & 0xf0) == 0xb0; });
    ASSERT_EQ (ccs.size(), (size_t) count);

    bool inOrder = true;
    for (int i = 0; i < count; ++i)
        inOrder = inOrder && ccs[(size_t) i].bytes[0] == 0xb0 + (i / 128) % 16 && ccs[(size_t) i].bytes[2] == i % 128;
    EXPECT_TRUE (inOrder);

    // No block took more than its share: the flood left over several blocks.
    EXPECT_GE (ccs.back().timeNs - ccs.front().timeNs, 2 * 10'666'667 - 1);
}

TEST (FramePlayer, ALongSystemExclusiveMessagePassesWholeAndAnOverlongOneIsNotTaken)
{
    Metronome metronome;
    metronome.period = 1 << 30;
    Rig rig (metronome, 0);

    // createSysExMessage puts 0xF0 before the data and 0xF7 after it, so 3000 data bytes make the
    // 3002-byte message checked below.
    const auto sysex = [] (int dataBytes, juce::uint8 fill)
    {
        std::vector<juce::uint8> data ((size_t) dataBytes, fill);
        return juce::MidiMessage::createSysExMessage (data.data(), dataBytes);
    };

    rig.callback (0, 512);
    rig.input (1000, sysex (3000, 0x11));
    // The 5000-byte message is the one not taken; only two messages are expected, and the
    // controller after it still arrives.
    rig.input (2000, sysex (5000, 0x22));
    rig.input (3000, juce::MidiMessage::controllerEvent (1, 7, 99));
    rig.callback (10'666'667, 512);

    const auto got = rig.waitFor (2, [] (const SentMidi& m) { return m.bytes[0] == 0xf0 || m.bytes[0] == 0xb0; });
    ASSERT_EQ (got.size(), 2u);
    EXPECT_EQ (got[0].bytes.size(), 3002u);
    EXPECT_EQ (got[0].bytes[1], 0x11);
    EXPECT_EQ (got[1].bytes[0], 0xb0);
}

TEST (FramePlayer, AStopSendsWhatWaitsThenTheBypassedBlocksNoteOffs)
{
    Metronome metronome;
    // The clock reads an hour ahead, so nothing is due before the stop.
    const auto later = standalone::nowNs() + 3'600'000'000'000;
    Rig rig (metronome, later);

    // Fourteen calls of 512 samples in all, reaching sample 7168.
    rig.callback (later, 512);
    rig.input (later + 1000, juce::MidiMessage::controllerEvent (1, 64, 127));
    for (int k = 1; k < 14; ++k) // up to sample 7168: on at 0, off at 3000, on at 6000
        rig.callback (later + k * 10'666'667, 512);

    // A short real wait gives any sending a chance to show up before the sink is checked as empty.
    std::this_thread::sleep_for (std::chrono::milliseconds (10));
    ASSERT_TRUE (rig.sink.snapshot().empty());

    // Every message the stop sends carries this clock value, as the loop below checks.
    fakeNow = later + 200'000'000;
    rig.player.audioDeviceStopped();

    const auto sent = rig.sink.snapshot();
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0].bytes, (std::vector<juce::uint8> { 0xb0, 64, 127 }));
    EXPECT_TRUE (sent[1].isNoteOff()) << "the note-off that waited";
    EXPECT_TRUE (sent[2].isNoteOff()) << "the bypassed block's";
    for (auto& m : sent)
        EXPECT_EQ (m.timeNs, later + 200'000'000);
    EXPECT_FALSE (metronome.sounding);

    // A second stop without a start sends nothing more.
    rig.player.audioDeviceStopped();
    EXPECT_EQ (rig.sink.snapshot().size(), 3u);
}

TEST (FramePlayer, PlaysTheProcessorWithoutAllocatingOnTheAudioThread)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto processor = standalone::createStandaloneProcessor();
    setPlain (*processor, "instrument", 2.0f); // TOWER INTO HARP: both engines play
    Rig rig (*processor, 0);

    // Five note-ons at time 0, before any block has played.
    for (const auto note : { 48, 55, 60, 64, 67 })
        rig.input (0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));

    std::int64_t time = 0;
    // Twenty blocks are played before counting begins, so only blocks after them are counted.
    for (int k = 0; k < 20; ++k)
        rig.callback (time += 10'666'667, 512);

    std::size_t allocations = 0;
    for (int k = 0; k < 1000; ++k)
    {
        // Every 50th block gets a new note-on and a controller, so the counted blocks also handle
        // input.
        if (k % 50 == 0)
        {
            rig.input (time + 1000, juce::MidiMessage::noteOn (1, 62 + (k / 50) % 5, (juce::uint8) 90));
            rig.input (time + 2000, juce::MidiMessage::controllerEvent (1, 1, k % 128));
        }

        // The counter spans only the callback; the input calls above it stay outside the count.
        AllocationCounter counter;
        // Every seventh block is 1024 samples, twice the size the device was opened with.
        rig.callback (time += 10'666'667, k % 7 == 0 ? 1024 : 512);
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0u);
    // The note-ons reached the sink, so the processor really played during the counted blocks.
    EXPECT_FALSE (rig.waitFor (1, [] (const SentMidi& m) { return m.isNoteOn(); }).empty());
}
} // namespace
