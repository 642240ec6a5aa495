#include "editor/TakeFile.h"
#include "editor/TakeFiles.h"
#include "processor/PluginProcessor.h"
#include "support/HostPlayhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using keld::tarn::TakeEvent;

namespace
{
class TakeEvents : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> proc = std::make_unique<KeldTarnProcessor>();

    /** What the editor's TAKE key does to start a take. */
    void startTake (bool harp)
    {
        proc->drainTake();
        proc->takeEvents.clear();
        proc->takeEvents.reserve (8192);
        proc->takeRunning = true;
        proc->takeFromHarp = harp;
        (harp ? proc->harpEngine.takeArmed : proc->towerEngine.takeArmed).exchange (true);
    }

    keld::tarn::TakeFifo& tower() { return proc->towerEngine.takeFifo; }
    keld::tarn::TakeFifo& harp() { return proc->harpEngine.takeFifo; }

    void tick() { static_cast<juce::Timer&> (*proc).timerCallback(); }

    static std::vector<double> beats (const std::vector<TakeEvent>& events)
    {
        std::vector<double> b;
        for (const auto& e : events)
            b.push_back (e.beat);
        return b;
    }
};
} // namespace

//==============================================================================
TEST_F (TakeEvents, OnlyTheRecordedEngineReachesTheTake)
{
    // No take: whatever waits is thrown away.
    tower().push (TakeEvent::noteOn (0.0, 60, 100, 1));
    harp().push (TakeEvent::noteOn (0.0, 61, 100, 1));
    tick();
    EXPECT_TRUE (proc->takeEvents.empty());
    EXPECT_EQ (tower().getNumReady(), 0);
    EXPECT_EQ (harp().getNumReady(), 0);

    for (const bool fromHarp : { false, true })
    {
        SCOPED_TRACE (fromHarp ? "harp" : "tower");
        tower().push (TakeEvent::noteOn (0.5, 40, 90, 2)); // waiting from before: dropped at the start
        startTake (fromHarp);
        EXPECT_TRUE (proc->takeEvents.empty());
        EXPECT_EQ ((fromHarp ? proc->harpEngine.takeArmed : proc->towerEngine.takeArmed).load(), true);

        tower().push (TakeEvent::noteOn (1.0, 60, 100, 3));
        harp().push (TakeEvent::noteOn (2.0, 72, 80, 4));
        harp().push (TakeEvent::noteOff (2.5, 72, 4));
        tick();

        EXPECT_EQ (tower().getNumReady(), 0);
        EXPECT_EQ (harp().getNumReady(), 0);
        if (fromHarp)
            EXPECT_EQ (beats (proc->takeEvents), (std::vector<double> { 2.0, 2.5 }));
        else
            EXPECT_EQ (beats (proc->takeEvents), (std::vector<double> { 1.0 }));

        proc->stopTake();
        EXPECT_FALSE (proc->takeRunning);
        EXPECT_FALSE (proc->towerEngine.takeArmed.load());
        EXPECT_FALSE (proc->harpEngine.takeArmed.load());
    }
}

TEST_F (TakeEvents, DrainTakesEverythingInOrderAndAFullQueueDropsTheRest)
{
    startTake (false);

    // 20000 pushes between two drains, a tempo marker among every hundred: the first 16383 wait,
    // the rest are lost and counted, the markers among them too.
    for (int i = 0; i < 20000; ++i)
        tower().push (i % 100 == 99 ? TakeEvent::tempoMarker ((double) i, 120.0f)
                                    : TakeEvent::noteOn ((double) i, i % 128, 1 + i % 127, 1));
    proc->drainTake();

    ASSERT_EQ (proc->takeEvents.size(), 16383u);
    for (size_t i = 0; i < proc->takeEvents.size(); ++i)
        ASSERT_EQ (proc->takeEvents[i].beat, (double) i) << i;
    EXPECT_EQ (proc->takeDropped, 20000 - 16383);
    EXPECT_EQ (proc->takeDroppedMarkers, 37); // 16399, 16499 ... 19999

    // After the wrap the queue still hands events over in order, across several chunks.
    for (int i = 0; i < 1500; ++i)
        tower().push (TakeEvent::noteOff (20000.0 + i, 1, 1));
    proc->drainTake();
    ASSERT_EQ (proc->takeEvents.size(), 16383u + 1500u);
    for (size_t i = 16383; i < proc->takeEvents.size(); ++i)
        ASSERT_EQ (proc->takeEvents[i].beat, 20000.0 + (double) (i - 16383)) << i;
}

TEST_F (TakeEvents, StopSortsByBeatKeepingTheOrderOfEqualBeats)
{
    startTake (true);

    // Out of beat order, as a queue may hold them, with several events on one beat.
    const std::vector<TakeEvent> pushed {
        TakeEvent::tempoMarker (0.0, 100.0f),
        TakeEvent::noteOn (0.0, 60, 100, 1), TakeEvent::noteOff (1.5, 60, 1),
        TakeEvent::noteOn (1.0, 64, 90, 1), TakeEvent::noteOff (2.0, 64, 1),
        TakeEvent::noteOn (1.5, 67, 80, 1), TakeEvent::noteOff (1.5, 67, 1), // same beat: stays after its on
        TakeEvent::noteOn (2.0, 72, 70, 2), TakeEvent::noteOff (3.0, 72, 2),
    };
    for (const auto& e : pushed)
        harp().push (e);

    proc->stopTake();

    std::vector<std::pair<int, bool>> order;
    for (const auto& e : proc->takeEvents)
        order.push_back ({ e.note, e.on });

    const std::vector<std::pair<int, bool>> expected {
        { -1, false }, { 60, true }, { 64, true },
        { 60, false }, { 67, true }, { 67, false },  // 1.5: in collection order
        { 64, false }, { 72, true },                 // 2.0: in collection order
        { 72, false },
    };
    EXPECT_EQ (order, expected);
    EXPECT_EQ (proc->takeTempo, 100.0);
}

TEST_F (TakeEvents, StopSortsAsAStableSortByBeatWhateverTheOrder)
{
    const auto byBeat = [] (const TakeEvent& a, const TakeEvent& b) { return a.beat < b.beat; };
    const auto fields = [] (const std::vector<TakeEvent>& events)
    {
        std::vector<std::tuple<double, int, int, int, bool>> f;
        for (const auto& e : events)
            f.emplace_back (e.beat, e.note, e.velocity, e.channel, e.on);
        return f;
    };

    // Shapes the engines collect (in order; notes with their ends ahead; several voices woven
    // together) and any order at all, on a coarse grid so that many beats are equal.
    juce::Random random (3107);
    for (int round = 0; round < 36; ++round)
    {
        std::vector<TakeEvent> events;
        const int voices = round % 6;
        for (int i = 0; i < 1 + random.nextInt (3000); ++i)
        {
            const double at = voices == 5 ? random.nextInt (64) * 0.25 : i * 0.25 + random.nextInt (1 + voices) * 0.25;
            events.push_back (TakeEvent::noteOn (at, i % 128, 1 + i % 127, 1 + i % 16));
            if (random.nextBool())
                events.push_back (TakeEvent::noteOff (at + random.nextInt (8) * 0.25, i % 128, 1 + i % 16));
        }
        auto expected = events;
        std::stable_sort (expected.begin(), expected.end(), byBeat);

        proc->takeEvents = events;
        proc->takeRunning = true;
        proc->stopTake();
        ASSERT_EQ (fields (proc->takeEvents), fields (expected)) << "round " << round;
    }
}

TEST_F (TakeEvents, TempoComesFromTheFirstMarkerCollected)
{
    const struct
    {
        const char* what;
        std::vector<TakeEvent> events;
        double expected;
    } cases[] {
        { "tempo 97.5", { TakeEvent::tempoMarker (0.0, 97.5f), TakeEvent::noteOn (0.0, 60, 1, 1) }, 97.5 },
        { "tempo 0 falls back to 120", { TakeEvent::tempoMarker (0.0, 0.0f) }, 120.0 },
        { "a negative tempo falls back to 120", { TakeEvent::tempoMarker (0.0, -5.0f) }, 120.0 },
        { "first collected, not earliest beat",
          { TakeEvent::noteOn (0.0, 60, 1, 1), TakeEvent::tempoMarker (4.0, 90.0f), TakeEvent::tempoMarker (1.0, 60.0f) }, 90.0 },
        { "no marker keeps the last take's tempo", { TakeEvent::noteOn (0.0, 60, 1, 1) }, 77.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        proc->takeTempo = 77.0;
        startTake (false);
        for (const auto& e : c.events)
            tower().push (e);
        proc->stopTake();
        EXPECT_EQ (proc->takeTempo, c.expected);
        EXPECT_EQ (proc->takeEvents.size(), c.events.size());
    }
}

TEST_F (TakeEvents, StopWithoutATakeChangesNothing)
{
    proc->takeEvents = { TakeEvent::noteOn (2.0, 60, 1, 1), TakeEvent::noteOn (1.0, 61, 1, 1) };
    proc->takeTempo = 88.0;
    proc->towerEngine.takeArmed = true;
    tower().push (TakeEvent::tempoMarker (0.0, 50.0f));

    proc->stopTake();

    EXPECT_EQ (beats (proc->takeEvents), (std::vector<double> { 2.0, 1.0 }));
    EXPECT_EQ (proc->takeTempo, 88.0);
    EXPECT_TRUE (proc->towerEngine.takeArmed.load());
    EXPECT_EQ (tower().getNumReady(), 1);
}

//==============================================================================
namespace
{
struct PlayedNote
{
    double beat;
    int note, channel, velocity;
};
} // namespace

/** Plays a held chord for four bars with a take running on one instrument and compares the take
    with what left the processor. */
TEST_F (TakeEvents, ATakeHoldsWhatTheInstrumentPlayedInTimeOrder)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    constexpr double bpm = 120.0;
    const double beatsPerSample = bpm / 60.0 / rate;

    for (const int instrument : { 0, 1 }) // THE TOWER, THE HARP
    {
        SCOPED_TRACE (instrument == 0 ? "tower" : "harp");

        proc = std::make_unique<KeldTarnProcessor>();
        keld::test::HostPlayhead head;
        head.bpm = bpm;
        proc->setPlayHead (&head);
        auto* inst = proc->towerParams[82];
        inst->setValueNotifyingHost (inst->convertTo0to1 ((float) instrument));
        proc->prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> audio (2, blockSize);
        std::vector<PlayedNote> played;
        bool recording = false;

        const auto runBlock = [&] (juce::MidiBuffer& midi)
        {
            proc->processBlock (audio, midi);
            if (recording)
                for (const auto m : midi)
                {
                    const auto msg = m.getMessage();
                    if (msg.isNoteOn())
                        played.push_back ({ head.ppq + m.samplePosition * beatsPerSample, msg.getNoteNumber(),
                                            msg.getChannel(), msg.getVelocity() });
                }
            head.ppq += blockSize * beatsPerSample;
        };

        // A chord is held and rings for half a bar before the take starts.
        juce::MidiBuffer midi;
        for (int note : { 60, 64, 67 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        runBlock (midi);
        while (head.ppq < 2.0)
        {
            midi.clear();
            runBlock (midi);
        }

        startTake (instrument != 0);
        const double takeStart = head.ppq;
        recording = true;

        for (int block = 0; head.ppq < takeStart + 16.0; ++block)
        {
            midi.clear();
            runBlock (midi);
            if (block % 8 == 7)
                tick();
        }
        proc->stopTake();

        const auto& take = proc->takeEvents;
        ASSERT_FALSE (take.empty());

        // The tempo marker comes first, at the block where recording began.
        EXPECT_TRUE (take.front().isTempoMarker());
        EXPECT_NEAR (take.front().beat, takeStart, 1.0e-9);
        EXPECT_EQ (take.front().tempo, (float) bpm);
        EXPECT_EQ (proc->takeTempo, bpm);
        EXPECT_EQ (std::count_if (take.begin(), take.end(), [] (const TakeEvent& e) { return e.isTempoMarker(); }), 1);

        // In time order.
        for (size_t i = 1; i < take.size(); ++i)
            EXPECT_LE (take[i - 1].beat, take[i].beat) << i;

        // Its note-ons are the ones that left the processor, at the same times.
        std::vector<PlayedNote> taken;
        for (const auto& e : take)
            if (e.on)
                taken.push_back ({ e.beat, e.note, e.channel, e.velocity });

        ASSERT_GE (played.size(), 8u); // several bars of notes
        ASSERT_EQ (taken.size(), played.size());
        const auto byTime = [] (const PlayedNote& a, const PlayedNote& b)
        {
            return std::tie (a.beat, a.channel, a.note) < std::tie (b.beat, b.channel, b.note);
        };
        std::sort (played.begin(), played.end(), byTime);
        auto sortedTaken = taken;
        std::sort (sortedTaken.begin(), sortedTaken.end(), byTime);
        for (size_t i = 0; i < played.size(); ++i)
        {
            EXPECT_NEAR (sortedTaken[i].beat, played[i].beat, 1.5 * beatsPerSample) << i;
            EXPECT_EQ (sortedTaken[i].note, played[i].note) << i;
            EXPECT_EQ (sortedTaken[i].channel, played[i].channel) << i;
            EXPECT_EQ (sortedTaken[i].velocity, played[i].velocity) << i;
        }
        EXPECT_GT (taken.back().beat, takeStart + 8.0); // the notes reach across the bars

        // Every note-off follows a note-on of its note and channel, except the end of a note
        // that was already sounding when the take began.
        std::map<std::pair<int, int>, int> open;
        std::set<std::pair<int, int>> started;
        for (const auto& e : take)
        {
            if (e.isTempoMarker())
                continue;
            const std::pair<int, int> key { e.note, e.channel };
            if (e.on)
            {
                ++open[key];
                started.insert (key);
            }
            else if (open[key] > 0)
                --open[key];
            else
                EXPECT_EQ (started.count (key), 0u) << "note " << e.note << " ends unstarted at " << e.beat;
        }

        proc->releaseResources();
        proc->setPlayHead (nullptr);
    }
}

//==============================================================================
namespace
{
/** Where the processor runs: in the app (its own clocks), in a host that stands, or in a host
    that plays its first bar over and over, from its middle. */
enum class Transport
{
    app,
    hostStopped,
    hostLooping
};

/** A note-on as it left a block: the processor's sample, counted from its first block. */
struct Struck
{
    std::int64_t sample;
    int note, channel, velocity;
};

/** Samples in `beats`, to the nearest whole one when within a millionth of it; otherwise -1, a
    sample no note has. */
std::int64_t sampleSpan (double beats, double samplesPerBeat)
{
    const double samples = beats * samplesPerBeat;
    return std::abs (samples - std::round (samples)) < 1.0e-6 ? (std::int64_t) std::round (samples) : -1;
}

/** The first of `count` note-ons (made by `got`) that differs from what the blocks wrote, said
    with the counts; empty when all agree. */
template <typename Got>
std::string firstMismatch (const std::vector<Struck>& struck, size_t count, Got got)
{
    if (count != struck.size())
        return std::to_string (count) + " note-ons for " + std::to_string (struck.size());
    for (size_t i = 0; i < count; ++i)
    {
        const auto g = got (i);
        const auto& w = struck[i];
        if (std::tie (g.sample, g.note, g.channel, g.velocity) != std::tie (w.sample, w.note, w.channel, w.velocity))
            return "note-on " + std::to_string (i) + " of " + std::to_string (count) + ": note " + std::to_string (g.note)
                   + " ch " + std::to_string (g.channel) + " vel " + std::to_string (g.velocity) + " at sample "
                   + std::to_string (g.sample) + ", written: note " + std::to_string (w.note) + " ch " + std::to_string (w.channel)
                   + " vel " + std::to_string (w.velocity) + " at sample " + std::to_string (w.sample);
    }
    return {};
}

void setRow (juce::RangedAudioParameter* parameter, float plain)
{
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** Plays two chords with a silence between them while a take runs; returns the note-ons the
    blocks wrote while it ran. The take is left stopped in `proc`. */
std::vector<Struck> playTwoChords (KeldTarnProcessor& proc, keld::test::HostPlayhead& head, bool fromHarp)
{
    constexpr int blockSize = 512;
    constexpr double beatsPerBlock = blockSize / 24000.0; // 120 BPM at 48 kHz

    juce::AudioBuffer<float> audio (2, blockSize);
    std::vector<Struck> struck;
    bool recording = false;

    // Keys: a chord held for about 1.5 s, 0.75 s of silence, another chord held, a short tail.
    const struct
    {
        int block, offset;
        bool on;
        std::vector<int> notes;
    } keys[] { { 4, 100, true, { 60, 64, 67 } },
               { 144, 37, false, { 60, 64, 67 } },
               { 214, 300, true, { 62, 65, 69 } },
               { 354, 411, false, { 62, 65, 69 } } };
    constexpr int takeFrom = 2, takeTo = 380, blocks = 400;

    for (int block = 0; block < blocks; ++block)
    {
        if (block == takeFrom)
        {
            proc.drainTake();
            proc.takeEvents.clear();
            proc.takeRunning = true;
            proc.takeFromHarp = fromHarp;
            (fromHarp ? proc.harpEngine.takeArmed : proc.towerEngine.takeArmed).exchange (true);
            recording = true;
        }
        if (block == takeTo)
        {
            proc.stopTake();
            recording = false;
        }

        juce::MidiBuffer midi;
        for (const auto& k : keys)
            if (k.block == block)
                for (int note : k.notes)
                    midi.addEvent (k.on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)
                                        : juce::MidiMessage::noteOff (1, note),
                                   k.offset);

        proc.processBlock (audio, midi);
        if (recording)
            for (const auto event : midi)
                if (const auto m = event.getMessage(); m.isNoteOn())
                    struck.push_back ({ (std::int64_t) block * blockSize + event.samplePosition, m.getNoteNumber(),
                                        m.getChannel(), m.getVelocity() });

        head.ppq += beatsPerBlock;
        if (head.ppq >= 4.0)
            head.ppq -= 4.0; // the host loops its first bar: back at blocks 94 and 281, while keys are held
        if (block % 10 == 9)
            static_cast<juce::Timer&> (proc).timerCallback();
    }
    return struck;
}
} // namespace

/** Every instrument and mode, in the app, in a stopped host and in a looping one: the take, written
    as its file and read back, holds the note-ons that left the blocks in their order, spaced as
    the blocks spaced them. Between the two chords every clock of an engine may stop and start
    again at 0, and the looping host jumps back a bar while each chord is held. */
TEST_F (TakeEvents, ATakeKeepsTheOrderAndSpacingOfEveryNoteInEveryMode)
{
    using namespace keld::rowandel;
    namespace take = keld::tarn::take;
    constexpr double samplesPerBeat = 24000.0;

    const struct
    {
        const char* name;
        int instrument;
        std::vector<std::pair<int, float>> harpRows;
    } modes[] {
        { "THE TOWER", keld::tarn::instrumentTower, {} },
        { "THE HARP, RUN on", keld::tarn::instrumentHarp, { { rowRun, 1.0f } } },
        { "THE HARP, RUN off", keld::tarn::instrumentHarp, {} },
        { "TOWER INTO HARP", keld::tarn::instrumentTowerIntoHarp, {} },
        { "two hands", keld::tarn::instrumentHarp, { { rowHandsOn, 1.0f }, { rowHandsSplit, 1.0f } } },
        { "canon", keld::tarn::instrumentHarp, { { rowCanonOn, 1.0f } } },
    };
    const struct
    {
        const char* name;
        Transport transport;
    } transports[] { { "in the app", Transport::app },
                     { "in a stopped host", Transport::hostStopped },
                     { "in a playing host that loops", Transport::hostLooping } };

    for (const auto& mode : modes)
        for (const auto& where : transports)
        {
            SCOPED_TRACE (juce::String (mode.name) + ", " + where.name);

            const bool app = where.transport == Transport::app;
            juce::AudioProcessor::setTypeOfNextNewPlugin (app ? juce::AudioProcessor::wrapperType_Standalone
                                                              : juce::AudioProcessor::wrapperType_Undefined);
            proc = std::make_unique<KeldTarnProcessor>();
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

            keld::test::HostPlayhead head;
            head.playing = where.transport == Transport::hostLooping;
            head.ppq = 2.0;
            if (! app)
                proc->setPlayHead (&head);
            setRow (proc->towerParams[keld::tarn::rowInstrument], (float) mode.instrument);
            setRow (proc->towerParams[keld::tarn::rowTempo], 120.0f);
            for (const auto& [row, value] : mode.harpRows)
                setRow (proc->harpParams[(size_t) row], value);
            proc->prepareToPlay (48000.0, 512);

            const auto struck = playTwoChords (*proc, head, mode.instrument != keld::tarn::instrumentTower);
            proc->setPlayHead (nullptr);
            ASSERT_GE (struck.size(), 12u) << "both chords played";
            ASSERT_LT (struck.front().sample, 144 * 512) << "the first chord played";
            ASSERT_GT (struck.back().sample, 214 * 512) << "the second chord played";
            EXPECT_EQ (proc->takeTempo, 120.0);

            // The take itself: its note-ons in the order they left, each as far from the first as
            // the blocks put it, to the sample.
            std::vector<TakeEvent> ons;
            for (const auto& e : proc->takeEvents)
                if (e.on)
                    ons.push_back (e);
            const auto inTheTake = firstMismatch (struck, ons.size(), [&] (size_t i)
            {
                const auto sample = struck[0].sample + sampleSpan (ons[i].beat - ons[0].beat, samplesPerBeat);
                return Struck { sample, ons[i].note, ons[i].channel, ons[i].velocity };
            });
            EXPECT_EQ (inTheTake, "");

            // Its file read back: the same notes in the same order, each on the tick its sample
            // rounds to.
            const auto seq = keld::test::readTake (take::fileBytes (proc->takeEvents, proc->takeTempo));
            EXPECT_EQ (keld::test::noteFaults (seq), std::vector<juce::String> {});
            std::vector<const juce::MidiMessage*> fileOns;
            for (const auto* held : seq)
                if (held->message.isNoteOn())
                    fileOns.push_back (&held->message);
            const double barStart = take::spanOf (proc->takeEvents).barStart;
            const auto inTheFile = firstMismatch (struck, fileOns.size(), [&] (size_t i)
            {
                const double beat = ons[0].beat + (double) (struck[i].sample - struck[0].sample) / samplesPerBeat;
                const double tick = fileOns[i]->getTimeStamp();
                const bool onItsTick = tick == std::round ((beat - barStart) * take::ticksPerBeat);
                return Struck { onItsTick ? struck[i].sample : -1, fileOns[i]->getNoteNumber(), fileOns[i]->getChannel(),
                                fileOns[i]->getVelocity() };
            });
            EXPECT_EQ (inTheFile, "");
        }
}

//==============================================================================
namespace
{
/** A note-on as it left a block, and as a take file read back holds it. */
struct Sounded
{
    double seconds; // from the processor's first sample, or from the file's first tick
    int channel, note;
};

bool byKeyThenTime (const Sounded& a, const Sounded& b)
{
    return std::tie (a.channel, a.note, a.seconds) < std::tie (b.channel, b.note, b.seconds);
}

/** The tempo of block `block` when TEMPO is turned from 120 to 90 at block 200. */
double turnedAt200 (int block) { return block < 200 ? 120.0 : 90.0; }

/** The tempo of block `block` when a host ramps from 120 to 90 over blocks 150 to 250. */
double rampedFrom150 (int block) { return 120.0 - 30.0 * std::clamp ((block - 150) / 100.0, 0.0, 1.0); }
} // namespace

/** A take across a change of tempo, written as its file and read back by the framework in
    seconds: every note-on sounds within a millisecond of when it left the processor, the tempo
    turned in the app or ramped by a playing host. The file changes its tempo where the take did,
    once per change, and is named after the tempo the take began in. */
TEST_F (TakeEvents, ATakeAcrossATempoChangeSoundsWhenItWasPlayed)
{
    namespace take = keld::tarn::take;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512, takeFrom = 2, takeTo = 480, blocks = 500;

    const struct
    {
        const char* name;
        int instrument;
        bool app;                   // TEMPO turned in the app; else a playing host's tempo
        double (*tempoAt) (int block);
        int marked;                 // markers in the take and tempo events in its file; 0: a ramp's
    } cases[] {
        { "THE TOWER, TEMPO turned in the app", keld::tarn::instrumentTower, true, turnedAt200, 2 },
        { "THE HARP, TEMPO turned in the app", keld::tarn::instrumentHarp, true, turnedAt200, 2 },
        { "TOWER INTO HARP, TEMPO turned in the app", keld::tarn::instrumentTowerIntoHarp, true, turnedAt200, 2 },
        { "THE TOWER in a host's tempo ramp", keld::tarn::instrumentTower, false, rampedFrom150, 0 },
        { "THE HARP in a host's tempo ramp", keld::tarn::instrumentHarp, false, rampedFrom150, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.app ? juce::AudioProcessor::wrapperType_Standalone
                                                            : juce::AudioProcessor::wrapperType_Undefined);
        proc = std::make_unique<KeldTarnProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        keld::test::HostPlayhead head;
        if (! c.app)
            proc->setPlayHead (&head);
        setRow (proc->towerParams[keld::tarn::rowInstrument], (float) c.instrument);
        setRow (proc->towerParams[keld::tarn::rowTempo], 120.0f);
        proc->prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> audio (2, blockSize);
        std::vector<Sounded> played;
        for (int block = 0; block < blocks; ++block)
        {
            const double bpm = c.tempoAt (block);
            if (c.app && bpm != c.tempoAt (block - 1))
                setRow (proc->towerParams[keld::tarn::rowTempo], (float) bpm);
            head.bpm = bpm;
            if (block == takeFrom)
                startTake (c.instrument != keld::tarn::instrumentTower);
            if (block == takeTo)
                proc->stopTake();

            juce::MidiBuffer midi;
            if (block == 4)
                for (int note : { 60, 64, 67 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 100);
            proc->processBlock (audio, midi);
            if (block > takeFrom && block < takeTo)
                for (const auto event : midi)
                    if (const auto m = event.getMessage(); m.isNoteOn())
                        played.push_back ({ (block * blockSize + event.samplePosition) / rate, m.getChannel(), m.getNoteNumber() });

            head.ppq += blockSize * bpm / 60.0 / rate;
            if (block % 10 == 9)
                tick();
        }
        proc->setPlayHead (nullptr);

        // Once per change: the turn is marked once, a ramp at most once a block.
        const auto markers = std::count_if (proc->takeEvents.begin(), proc->takeEvents.end(),
                                            [] (const TakeEvent& e) { return e.isTempoMarker(); });
        if (c.marked > 0)
        {
            EXPECT_EQ (markers, c.marked);
        }
        else
        {
            EXPECT_GE (markers, 2);
            EXPECT_LE (markers, 1 + 100);
        }
        EXPECT_EQ (proc->takeTempo, 120.0);
        EXPECT_TRUE (take::name ("INIT", proc->takeTempo, take::spanOf (proc->takeEvents).bars).startsWith ("INIT 120bpm "));

        const auto seq = keld::test::readTakeInSeconds (take::fileBytes (proc->takeEvents, proc->takeTempo));
        EXPECT_EQ (keld::test::noteFaults (seq), std::vector<juce::String> {});
        std::vector<Sounded> heard;
        std::vector<double> tempi;
        for (const auto* held : seq)
        {
            const auto& m = held->message;
            if (m.isNoteOn())
                heard.push_back ({ m.getTimeStamp(), m.getChannel(), m.getNoteNumber() });
            if (m.isTempoMetaEvent())
                tempi.push_back (60.0 / m.getTempoSecondsPerQuarterNote());
        }
        ASSERT_FALSE (tempi.empty());
        EXPECT_NEAR (tempi.front(), 120.0, 1.0e-3);
        EXPECT_NEAR (tempi.back(), 90.0, 1.0e-3);
        EXPECT_EQ ((int) tempi.size(), c.marked > 0 ? c.marked : (int) markers);

        // Every note-on as far into the file from where the take began (its first block; in the
        // file, its first marker's beat at the first tempo) as it was into the blocks.
        ASSERT_GE (played.size(), 20u) << "notes before and after the change";
        ASSERT_GT (played.back().seconds, 250 * blockSize / rate) << "notes after the change";
        ASSERT_EQ (heard.size(), played.size());
        const auto& start = *std::find_if (proc->takeEvents.begin(), proc->takeEvents.end(),
                                           [] (const TakeEvent& e) { return e.isTempoMarker(); });
        const double playedFrom = takeFrom * blockSize / rate;
        const double heardFrom = (start.beat - take::spanOf (proc->takeEvents).barStart) * 60.0 / 120.0;
        std::sort (played.begin(), played.end(), byKeyThenTime);
        std::sort (heard.begin(), heard.end(), byKeyThenTime);
        for (size_t i = 0; i < played.size(); ++i)
        {
            EXPECT_EQ (heard[i].channel, played[i].channel) << i;
            EXPECT_EQ (heard[i].note, played[i].note) << i;
            EXPECT_NEAR (heard[i].seconds - heardFrom, played[i].seconds - playedFrom, 0.001)
                << "note " << played[i].note << " played at " << played[i].seconds << " s";
        }
    }
}

//==============================================================================
namespace
{
/** One note from its note-on to its note-off: as it left the processor (seconds from its first
    sample), or as a take file read back holds it (seconds from the file's start). */
struct Held
{
    int channel, note;
    double on, off;
};

/** Pairs each note-off with the oldest note-on of its channel and pitch that has not ended, as a
    synthesizer (and a reader of a MIDI file) does; notes that never end are left out. */
class NotePairs
{
public:
    void add (const juce::MidiMessage& m, double seconds)
    {
        const std::pair<int, int> key { m.getChannel(), m.getNoteNumber() };
        if (m.isNoteOn())
            open[key].push_back (seconds);
        else if (m.isNoteOff() && ! open[key].empty())
        {
            notes.push_back ({ key.first, key.second, open[key].front(), seconds });
            open[key].erase (open[key].begin());
        }
    }

    std::vector<Held> notes;

private:
    std::map<std::pair<int, int>, std::vector<double>> open;
};

/** What cuts the harp's notes short while they sound. */
enum class Cut
{
    none,
    panic,  // All Notes Off from the keyboard
    bypass  // the host bypasses the processor for a block
};
} // namespace

/** Every harp note in a take ends where it ended in the processor's output: its note-off, in the
    file read back in seconds, within a millisecond of the sample it left the processor on; notes
    that the same note struck again, a panic or a bypass cut short end there in the take too, so
    that the file pairs each note-on with the note-off the output paired it with. Long notes across
    a change of TEMPO, in every way the harp makes them. A take that starts and stops while notes
    sound keeps a valid file: the ends of notes begun before it are left out, notes still sounding
    at its stop end in the file's last bar. */
TEST_F (TakeEvents, AHarpNoteEndsInTheTakeWhereItEndedInTheOutput)
{
    using namespace keld::rowandel;
    using keld::tarn::instrumentHarp;
    using keld::tarn::instrumentTowerIntoHarp;
    namespace take = keld::tarn::take;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512, blocks = 500;
    const auto steady = [] (int) { return 120.0; };

    const struct
    {
        const char* name;
        int instrument;
        double (*tempoAt) (int block);
        std::vector<int> keys;
        std::vector<std::pair<int, float>> harpRows;
        bool ratchets;
        Cut cut;
        int takeFrom, takeTo, keysFrom, keysTo; // blocks
    } cases[] {
        { "a chord with GATE 2 across 120 -> 90", instrumentHarp, turnedAt200, { 60, 64, 67 }, { { rowGate, 2.0f } },
          false, Cut::none, 2, 480, 4, 400 },
        { "one key struck again before its notes end", instrumentHarp, steady, { 60 },
          { { rowGate, 2.0f }, { rowOctaves, 1.0f } }, false, Cut::none, 2, 480, 4, 400 },
        { "one key struck again, across 120 -> 90", instrumentHarp, turnedAt200, { 60 },
          { { rowGate, 1.6f }, { rowOctaves, 1.0f } }, false, Cut::none, 2, 480, 4, 400 },
        { "ratchets across 120 -> 90", instrumentHarp, turnedAt200, { 60, 67 }, { { rowGate, 2.0f } },
          true, Cut::none, 2, 480, 4, 400 },
        { "the canon across 120 -> 90", instrumentHarp, turnedAt200, { 60, 64, 67 },
          { { rowGate, 2.0f }, { rowCanonOn, 1.0f } }, false, Cut::none, 2, 480, 4, 400 },
        { "TOWER INTO HARP across 120 -> 90", instrumentTowerIntoHarp, turnedAt200, { 60, 64, 67 },
          { { rowGate, 2.0f } }, false, Cut::none, 2, 480, 4, 400 },
        { "a panic while notes sound", instrumentHarp, turnedAt200, { 60, 64, 67 }, { { rowGate, 2.0f } },
          false, Cut::panic, 2, 480, 4, 400 },
        { "a bypassed block while notes sound", instrumentHarp, turnedAt200, { 60, 64, 67 }, { { rowGate, 2.0f } },
          false, Cut::bypass, 2, 480, 4, 400 },
        { "a take that starts and stops while notes sound", instrumentHarp, turnedAt200, { 60, 64, 67 },
          { { rowGate, 2.0f } }, false, Cut::none, 40, 420, 4, 490 },
    };
    constexpr int cutAt = 300;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        proc = std::make_unique<KeldTarnProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        setRow (proc->towerParams[keld::tarn::rowInstrument], (float) c.instrument);
        setRow (proc->towerParams[keld::tarn::rowTempo], 120.0f);
        for (const auto& [row, value] : c.harpRows)
            setRow (proc->harpParams[(size_t) row], value);
        proc->prepareToPlay (rate, blockSize);
        if (c.ratchets)
        {
            // Four hits on every step.
            setRow (proc->harpParams[(size_t) rowLanesOn], 1.0f);
            setRow (proc->harpParams[(size_t) laneOnRow (laneRatchet)], 1.0f);
            Lanes lanes;
            for (int step = 0; step < stepsPerLane; ++step)
                lanes.at (laneRatchet, step) = 4.0f;
            proc->postLanes (lanes);
        }

        juce::AudioBuffer<float> audio (2, blockSize);
        NotePairs played;
        int cutShort = 0; // notes the panic or the bypass ended
        for (int block = 0; block < blocks; ++block)
        {
            const double bpm = c.tempoAt (block);
            if (block > 0 && bpm != c.tempoAt (block - 1))
                setRow (proc->towerParams[keld::tarn::rowTempo], (float) bpm);
            if (block == c.takeFrom)
                startTake (true);
            if (block == c.takeTo)
                proc->stopTake();

            juce::MidiBuffer midi;
            for (int note : c.keys)
            {
                if (block == c.keysFrom)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 100);
                if (block == c.keysTo)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 50);
            }
            if (block == cutAt && c.cut == Cut::panic)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 200);

            if (block == cutAt && c.cut == Cut::bypass)
                proc->processBlockBypassed (audio, midi);
            else
                proc->processBlock (audio, midi);

            for (const auto event : midi)
            {
                const auto m = event.getMessage();
                played.add (m, (block * blockSize + event.samplePosition) / rate);
                if (block == cutAt && m.isNoteOff())
                    ++cutShort;
            }
            if (block % 10 == 9)
                tick();
        }
        if (c.cut != Cut::none)
        {
            ASSERT_GT (cutShort, 0) << "notes sounded when they were cut short";
        }

        const auto seq = keld::test::readTakeInSeconds (take::fileBytes (proc->takeEvents, proc->takeTempo));
        EXPECT_EQ (keld::test::noteFaults (seq), std::vector<juce::String> {});
        NotePairs heard;
        for (const auto* held : seq)
            heard.add (held->message, held->message.getTimeStamp());

        // The notes that began while the take ran, each on the time line of the file: from where
        // the take began (its first block; in the file, its first marker's beat at 120 BPM).
        const double playedFrom = c.takeFrom * blockSize / rate;
        const double stopped = c.takeTo * blockSize / rate;
        const auto& start = *std::find_if (proc->takeEvents.begin(), proc->takeEvents.end(),
                                           [] (const TakeEvent& e) { return e.isTempoMarker(); });
        const double heardFrom = (start.beat - take::spanOf (proc->takeEvents).barStart) * 60.0 / 120.0;
        std::vector<Held> expected;
        for (auto n : played.notes)
            if (n.on > playedFrom && n.on < stopped)
                expected.push_back ({ n.channel, n.note, n.on - playedFrom + heardFrom, n.off - playedFrom + heardFrom });
        const auto byKeyThenStart = [] (const Held& a, const Held& b)
        {
            return std::tie (a.channel, a.note, a.on) < std::tie (b.channel, b.note, b.on);
        };
        std::sort (expected.begin(), expected.end(), byKeyThenStart);
        auto got = heard.notes;
        std::sort (got.begin(), got.end(), byKeyThenStart);

        ASSERT_GE (expected.size(), 20u) << "several bars of notes";
        ASSERT_EQ (got.size(), expected.size());
        double worstOn = 0.0, worstOff = 0.0;
        int endedInTheTake = 0;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& w = expected[i];
            const auto& g = got[i];
            ASSERT_EQ (std::tie (g.channel, g.note), std::tie (w.channel, w.note)) << i;
            worstOn = std::max (worstOn, std::abs (g.on - w.on));
            if (w.off - heardFrom + playedFrom < stopped)
            {
                worstOff = std::max (worstOff, std::abs (g.off - w.off));
                ++endedInTheTake;
            }
            else
            {
                EXPECT_GT (g.off, g.on) << "a note sounding at the stop ends in the file";
            }
        }
        EXPECT_GT (endedInTheTake, 20);
        if (c.keysTo > c.takeTo)
        {
            EXPECT_LT (endedInTheTake, (int) expected.size()) << "notes sounded at the stop";
        }
        if (c.keysFrom < c.takeFrom)
        {
            std::map<std::pair<int, int>, int> open;
            int unstarted = 0;
            for (const auto& e : proc->takeEvents)
            {
                if (e.isTempoMarker())
                    continue;
                auto& count = open[{ e.channel, e.note }];
                if (e.on)
                    ++count;
                else if (count > 0)
                    --count;
                else
                    ++unstarted;
            }
            EXPECT_GT (unstarted, 0) << "notes sounded at the start: the take holds their ends alone";
        }
        EXPECT_LE (worstOn, 0.001);
        EXPECT_LE (worstOff, 0.001) << "the latest note-off, in seconds";
    }
}
