// Ending a take while the audio thread is in the middle of a block. The harp pushes a note's end
// when the note ends, so a block that runs late (a loaded machine, a preempted audio thread) still
// pushes note ends after TAKE was pressed: the take must wait for that block, however late, and
// have all of it. A block that never ends is given up on after a while. ./build.sh tsan runs this
// under ThreadSanitizer.

#include "editor/TakeFile.h"
#include "editor/TakeFiles.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>
#include <tuple>
#include <vector>

using keld::tarn::TakeEvent;
namespace take = keld::tarn::take;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double rate = 48000.0;
constexpr double samplesPerBeat = 24000.0; // TEMPO 120
// Longer than the harp's step (1/16, 6000 samples at 120 BPM): every block once the harp runs
// ends a note and starts one.
constexpr int blockSize = 8192;
constexpr int takeFrom = 1, heldBlock = 4;

/** Waits (yielding) until `done` holds, ten seconds at most; returns whether it does. */
bool waitUntil (const std::function<bool()>& done)
{
    const auto giveUp = Clock::now() + std::chrono::seconds (10);
    while (! done())
    {
        if (Clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

bool isMarker (const TakeEvent& e) { return e.isTempoMarker(); }

/** A note event as a block wrote it: its processor sample. */
struct Played
{
    std::int64_t sample;
    int note, channel;
    bool on;

    bool operator== (const Played& o) const
    {
        return std::tie (sample, note, channel, on) == std::tie (o.sample, o.note, o.channel, o.on);
    }

    friend void PrintTo (const Played& p, std::ostream* out)
    {
        *out << (p.on ? "on " : "off ") << p.note << " ch " << p.channel << " at " << p.sample;
    }
};

class TakeStop : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> proc;
    juce::AudioBuffer<float> audio { 2, blockSize };

    // The block held on the audio thread: it waits in the middle until `release`.
    std::atomic<bool> holding { false }, release { false };

    TakeStop()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        proc = std::make_unique<KeldTarnProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        setRow (proc->towerParams[keld::tarn::rowInstrument], (float) keld::tarn::instrumentHarp);
        setRow (proc->towerParams[keld::tarn::rowTempo], 120.0f);
        proc->prepareToPlay (rate, blockSize);

        proc->testPauseInBlock = [this]
        {
            holding = true;
            waitUntil ([this] { return release.load(); });
            holding = false;
        };
    }

    static void setRow (juce::RangedAudioParameter* parameter, float plain)
    {
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    /** A chord held from block 0; the editor's TAKE key starts a take of the harp before block
        `takeFrom`; the blocks up to the held one play here, on the message thread. */
    void playUpToTheHeldBlock()
    {
        for (int block = 0; block < heldBlock; ++block)
        {
            if (block == takeFrom)
            {
                proc->drainTake();
                proc->takeEvents.clear();
                proc->takeDropped = 0;
                proc->takeRunning = true;
                proc->takeFromHarp = true;
                proc->harpEngine.takeArmed.exchange (true);
            }
            juce::MidiBuffer midi;
            if (block == 0)
                for (int note : { 60, 64, 67 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            release = true; // these blocks go straight through
            proc->processBlock (audio, midi);
            release = false;
        }
    }

    /** The held block on an audio thread of its own; its note events once it has ended. */
    std::thread playTheHeldBlock (std::vector<Played>& written)
    {
        return std::thread ([this, &written]
        {
            juce::MidiBuffer midi;
            proc->processBlock (audio, midi);
            for (const auto event : midi)
            {
                const auto m = event.getMessage();
                if (m.isNoteOnOrOff())
                    written.push_back ({ (std::int64_t) heldBlock * blockSize + event.samplePosition, m.getNoteNumber(),
                                         m.getChannel(), m.isNoteOn() });
            }
        });
    }

    /** The take's note events with their beats turned back into processor samples: the take's
        clock starts at its tempo marker, the first sample of block `takeFrom`. */
    std::vector<Played> takenInTheHeldBlock() const
    {
        const auto& events = proc->takeEvents;
        const auto marker = std::find_if (events.begin(), events.end(), isMarker);
        EXPECT_NE (marker, events.end());
        if (marker == events.end())
            return {};

        std::vector<Played> taken;
        for (const auto& e : events)
        {
            if (e.isTempoMarker())
                continue;
            const double samples = (e.beat - marker->beat) * samplesPerBeat + takeFrom * blockSize;
            const auto sample = (std::int64_t) std::llround (samples);
            EXPECT_NEAR (samples, (double) sample, 1.0e-6) << "on a whole sample";
            if (sample >= (std::int64_t) heldBlock * blockSize)
                taken.push_back ({ sample, e.note, e.channel, e.on });
        }
        return taken;
    }
};

bool byTime (const Played& a, const Played& b)
{
    return std::tie (a.sample, a.channel, a.note, a.on) < std::tie (b.sample, b.channel, b.note, b.on);
}
} // namespace

/** TAKE pressed while a block is in progress, which then runs on for 100 ms before it plays its
    notes: the take ends once that block has ended, with every note end and start it made, at
    their samples, and the take file holds the note ends on their ticks. */
TEST_F (TakeStop, WaitsForTheBlockInProgressAndKeepsItsNoteEnds)
{
    playUpToTheHeldBlock();

    std::vector<Played> written;
    auto audioThread = playTheHeldBlock (written);
    ASSERT_TRUE (waitUntil ([this] { return holding.load(); })) << "the block reached the middle";

    // The block runs late: it goes on well after the take was switched off.
    std::thread lateness ([this]
    {
        waitUntil ([this] { return ! proc->harpEngine.takeArmed.load(); });
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        release = true;
    });

    proc->stopTake();
    const bool heldAtTheStop = holding.load();
    lateness.join();
    audioThread.join();
    EXPECT_FALSE (heldAtTheStop) << "the take ended while its last block was held";

    std::sort (written.begin(), written.end(), byTime);
    const auto ends = std::count_if (written.begin(), written.end(), [] (const Played& p) { return ! p.on; });
    ASSERT_GE (ends, 1) << "the held block ended notes";
    ASSERT_LT (ends, (std::ptrdiff_t) written.size()) << "and started others";

    auto taken = takenInTheHeldBlock();
    std::sort (taken.begin(), taken.end(), byTime);
    EXPECT_EQ (taken, written);
    EXPECT_EQ (proc->takeDropped, 0);

    // The file: every note end of the held block on the tick of its sample, none closed at the
    // end of the bar in its place.
    const auto seq = keld::test::readTake (take::fileBytes (proc->takeEvents, proc->takeTempo));
    EXPECT_EQ (keld::test::noteFaults (seq), std::vector<juce::String> {});
    const auto& first = *std::find_if (proc->takeEvents.begin(), proc->takeEvents.end(), isMarker);
    const double barStart = take::spanOf (proc->takeEvents).barStart;
    for (const auto& p : written)
    {
        if (p.on)
            continue;
        const double beat = first.beat + (double) (p.sample - takeFrom * blockSize) / samplesPerBeat;
        const double tick = std::round ((beat - barStart) * take::ticksPerBeat);
        const bool inFile = std::any_of (seq.begin(), seq.end(), [&] (const auto* held)
        {
            const auto& m = held->message;
            return m.isNoteOff() && m.getNoteNumber() == p.note && m.getChannel() == p.channel && m.getTimeStamp() == tick;
        });
        EXPECT_TRUE (inFile) << "note " << p.note << " ends at sample " << p.sample << " (tick " << tick << ")";
    }

    // A block after the stop pushes nothing for the take that ended.
    juce::MidiBuffer midi;
    release = true;
    proc->processBlock (audio, midi);
    EXPECT_EQ (proc->harpEngine.takeFifo.getNumReady(), 0);
}

/** A block that never ends (a device stuck in its callback): TAKE gives up on it after
    blockWaitLimitMs and ends the take with what it has; the notes sounding at the stop end at the
    end of the take's last bar. What the block pushes when it is let go at last is thrown away. */
TEST_F (TakeStop, GivesUpOnABlockThatNeverEnds)
{
    playUpToTheHeldBlock();

    std::vector<Played> written;
    auto audioThread = playTheHeldBlock (written);
    ASSERT_TRUE (waitUntil ([this] { return holding.load(); })) << "the block reached the middle";

    const auto before = Clock::now();
    proc->stopTake();
    const auto waited = Clock::now() - before;
    const bool heldAtTheStop = holding.load();
    release = true;
    audioThread.join();

    EXPECT_TRUE (heldAtTheStop);
    EXPECT_GE (waited, std::chrono::milliseconds (KeldTarnProcessor::blockWaitLimitMs));
    EXPECT_FALSE (proc->takeRunning);
    EXPECT_TRUE (takenInTheHeldBlock().empty()) << "nothing of the held block";

    // The file closes the notes that sounded at the stop on the last tick of the last bar.
    const auto events = proc->takeEvents;
    const auto span = take::spanOf (events);
    const auto seq = keld::test::readTake (take::fileBytes (events, proc->takeTempo));
    EXPECT_EQ (keld::test::noteFaults (seq), std::vector<juce::String> {});
    const double lastTick = span.shownBars() * take::ticksPerBar - 1;
    int closed = 0;
    for (const auto* held : seq)
        if (held->message.isNoteOff() && held->message.getTimeStamp() == lastTick)
            ++closed;
    EXPECT_GE (closed, 1) << "a note sounded at the stop";

    // The block's late pushes stay out of the ended take.
    ASSERT_FALSE (written.empty());
    proc->drainTake();
    EXPECT_EQ (proc->takeEvents.size(), events.size());
    EXPECT_EQ (proc->harpEngine.takeFifo.getNumReady(), 0);
}
