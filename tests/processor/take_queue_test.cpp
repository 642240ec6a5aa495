#include "core/TakeQueue.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using keld::tarn::TakeEvent;
using keld::tarn::TakeFifo;

namespace
{
TakeEvent numbered (int i)
{
    return TakeEvent::noteOn ((double) i * 0.25, i % 128, 1 + i % 127, 1 + i % 16);
}
} // namespace

TEST (TakeEvent, DefaultAndFactoryFieldValues)
{
    const TakeEvent d;
    EXPECT_EQ (d.beat, 0.0);
    EXPECT_EQ (d.note, 0);
    EXPECT_EQ (d.velocity, 0);
    EXPECT_EQ (d.channel, 1);
    EXPECT_FALSE (d.on);
    EXPECT_EQ (d.tempo, 0.0f);

    const auto m = TakeEvent::tempoMarker (3.5, 97.0f);
    EXPECT_EQ (m.beat, 3.5);
    EXPECT_EQ (m.note, -1);
    EXPECT_EQ (m.velocity, 0);
    EXPECT_EQ (m.channel, 0);
    EXPECT_FALSE (m.on);
    EXPECT_EQ (m.tempo, 97.0f);
    EXPECT_TRUE (m.isTempoMarker());

    const auto off = TakeEvent::noteOff (2.0, 60, 3);
    EXPECT_EQ (off.velocity, 0);
    EXPECT_FALSE (off.on);
    EXPECT_EQ (off.channel, 3);
    EXPECT_EQ (off.tempo, 0.0f);
    EXPECT_FALSE (off.isTempoMarker());
}

TEST (TakeFifo, HoldsExactlyCapacityMinusOneAndDropsNewEventsWhenFull)
{
    auto q = std::make_unique<TakeFifo>();
    constexpr int usable = TakeFifo::capacity - 1;
    ASSERT_EQ (usable, 16383);

    for (int i = 0; i < usable; ++i)
        ASSERT_TRUE (q->push (numbered (i))) << i;

    EXPECT_EQ (q->getNumReady(), usable);
    EXPECT_EQ (q->getFreeSpace(), 0);

    // Further pushes are dropped and leave what waits untouched; the reader learns what was
    // dropped, the tempo markers among it, once.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (q->push (TakeEvent::tempoMarker (999.0, 1.0f)));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (q->push (TakeEvent::noteOff (999.0, 60, 1)));
    EXPECT_EQ (q->getNumReady(), usable);
    const auto dropped = q->collectDropped();
    EXPECT_EQ (dropped.events, 13);
    EXPECT_EQ (dropped.markers, 10);
    const auto again = q->collectDropped();
    EXPECT_EQ (again.events, 0);
    EXPECT_EQ (again.markers, 0);

    std::vector<TakeEvent> out ((size_t) usable + 10);
    const int n = q->read (out.data(), (int) out.size());
    ASSERT_EQ (n, usable);
    for (int i = 0; i < usable; ++i)
    {
        const auto e = numbered (i);
        ASSERT_EQ (out[(size_t) i].beat, e.beat) << i;
        ASSERT_EQ (out[(size_t) i].note, e.note) << i;
        ASSERT_EQ (out[(size_t) i].velocity, e.velocity) << i;
        ASSERT_EQ (out[(size_t) i].channel, e.channel) << i;
        ASSERT_TRUE (out[(size_t) i].on) << i;
    }
    EXPECT_EQ (q->getNumReady(), 0);
}

TEST (TakeFifo, ChunkedReadsKeepOrderAcrossTheWrap)
{
    auto q = std::make_unique<TakeFifo>();
    // Move the positions near the end of the array so later reads wrap.
    std::vector<TakeEvent> sink (512);
    for (int i = 0; i < TakeFifo::capacity - 100; ++i)
        ASSERT_TRUE (q->push (numbered (0)));
    int drained = 0;
    while (const int n = q->read (sink.data(), 512))
        drained += n;
    ASSERT_EQ (drained, TakeFifo::capacity - 100);

    for (int i = 0; i < 1300; ++i)
        ASSERT_TRUE (q->push (numbered (i)));

    std::vector<TakeEvent> all;
    while (const int n = q->read (sink.data(), 512))
    {
        EXPECT_LE (n, 512);
        all.insert (all.end(), sink.begin(), sink.begin() + n);
    }
    ASSERT_EQ (all.size(), 1300u);
    for (int i = 0; i < 1300; ++i)
        ASSERT_EQ (all[(size_t) i].beat, numbered (i).beat) << i;

    EXPECT_EQ (q->read (nullptr, 10), 0);
    EXPECT_EQ (q->read (sink.data(), 0), 0);
}

TEST (TakeFifo, PushAllocatesNothingAndNeverBlocks)
{
    auto q = std::make_unique<TakeFifo>();
    keld::test::AllocationCounter counter;
    for (int i = 0; i < 20000; ++i)
        q->push (numbered (i));
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_EQ (q->getNumReady(), TakeFifo::capacity - 1);
}

TEST (TakeFifo, OneWriterOneReaderLoseNothingWhileThereIsRoom)
{
    auto q = std::make_unique<TakeFifo>();
    constexpr int total = 200000;
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        for (int i = 0; i < total; ++i)
            while (! q->push (numbered (i)))
                std::this_thread::yield();
        done = true;
    });

    std::vector<TakeEvent> chunk (512);
    int expected = 0;
    bool inOrder = true;
    while (expected < total)
    {
        const int n = q->read (chunk.data(), 512);
        for (int k = 0; k < n; ++k, ++expected)
            inOrder = inOrder && chunk[(size_t) k].beat == numbered (expected).beat;
        if (n == 0)
            std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE (inOrder);
    EXPECT_EQ (expected, total);
    EXPECT_TRUE (done.load());
}

TEST (TakeSwitch, TurnsOnOnceAndAgainAfterASwitchOff)
{
    std::atomic<bool> armed { false };
    bool active = false;
    keld::TakeSwitch reading;

    // Table of blocks of an engine run on its own: what the message thread armed, and whether
    // the marker is due.
    struct Step { bool arm; bool markerDue; bool activeAfter; };
    const Step steps[] = {
        { false, false, false },
        { true,  true,  true },
        { true,  false, true },
        { true,  false, true },
        { false, false, false },
        { false, false, false },
        { true,  true,  true },
        { true,  false, true },
    };
    int i = 0;
    for (const auto& s : steps)
    {
        armed.store (s.arm);
        reading.enterShare (armed, active);
        EXPECT_EQ (keld::followTakeSwitch (reading, active), s.markerDue) << "block " << i;
        EXPECT_EQ (active, s.activeAfter) << "block " << i;
        ++i;
    }
}

/** The processor reads the switch as its block begins; a switch-off that comes later in the block
    (the block was preempted, or runs long) leaves the block recording to its end, and the next
    block begins with the take ended, before it can push anything. */
TEST (TakeSwitch, HoldsForTheWholeBlockItWasReadIn)
{
    std::atomic<bool> armed { true };
    bool active = false;
    keld::TakeSwitch reading;

    reading.read (armed, active);       // the processor's block begins
    reading.enterShare (armed, active); // the engine's share
    EXPECT_TRUE (keld::followTakeSwitch (reading, active)) << "the marker";

    reading.read (armed, active);
    armed.store (false);                // switched off while the block runs
    EXPECT_TRUE (active);
    reading.enterShare (armed, active);
    EXPECT_FALSE (keld::followTakeSwitch (reading, active));
    EXPECT_TRUE (active) << "the block records to its end";

    reading.read (armed, active);       // the next block
    EXPECT_FALSE (active) << "ended as the block begins, before its first push";
    armed.store (true);                 // switched on again while it runs: from the next block
    reading.enterShare (armed, active);
    EXPECT_FALSE (keld::followTakeSwitch (reading, active));
    EXPECT_FALSE (active);

    reading.read (armed, active);
    reading.enterShare (armed, active);
    EXPECT_TRUE (keld::followTakeSwitch (reading, active));
}

TEST (TakeClock, CountsTheProcessorsSamplesFromTheTakesStartAtEachBlocksTempo)
{
    // The take starts on beat 6.5 at the processor's sample 1000, at 120 BPM and 48 kHz; the tempo
    // doubles for two blocks and falls back. Blocks of any length; a later block's sample too.
    const struct
    {
        std::int64_t blockSample;
        double samplesPerBeat;
        std::int64_t offset;
        double beat;
    } blocks[] {
        { 1000, 24000.0, 0, 6.5 },
        { 1000, 24000.0, 36000, 8.0 },    // a note's end in a later block
        { 1512, 24000.0, 11488, 7.0 },
        { 49000, 24000.0, 0, 8.5 },
        { 73000, 12000.0, 6000, 10.0 },   // the new tempo goes on from beat 9.5
        { 85000, 12000.0, 0, 10.5 },
        { 97000, 24000.0, 24000, 12.5 },  // back to the first tempo from beat 11.5
    };

    keld::TakeClock clock;
    clock.enterBlock (blocks[0].blockSample);
    clock.start (6.5, 24000.0);
    for (const auto& b : blocks)
    {
        clock.enterBlock (b.blockSample);
        clock.follow (b.samplesPerBeat);
        EXPECT_DOUBLE_EQ (clock.beatAt (b.offset), b.beat) << b.blockSample << " + " << b.offset;
    }
}

/** A take's tempo as the engines follow it block by block: the beats add up each block's samples
    at its tempo, and each new tempo is marked once, on the beat of the block where it begins; a
    tempo that only differs by a host's rounding changes nothing. */
TEST (TakeClock, MarksEachNewTempoOnceWhereItBegins)
{
    constexpr double rate = 48000.0;
    constexpr std::int64_t blockSize = 512;
    const struct
    {
        double bpm;
        bool marked;
    } blocks[] {
        { 120.0, false },       // the take's first block (its start marker is the engine's)
        { 120.0, false },
        { 120.00001, false },   // a host's rounding
        { 90.0, true },         // TEMPO turned
        { 90.0, false },
        { 91.0, true },         // a host's ramp: every block it moves in
        { 92.0, true },
        { 93.0, true },
        { 93.0, false },
        { 120.0, true },
    };

    keld::TakeClock clock;
    auto fifo = std::make_unique<TakeFifo>();
    double beat = 4.0; // where the take starts
    std::vector<TakeEvent> expected;
    for (size_t b = 0; b < std::size (blocks); ++b)
    {
        const double bpm = blocks[b].bpm;
        const double samplesPerBeat = rate * 60.0 / bpm;
        clock.enterBlock (1000 + (std::int64_t) b * blockSize);
        if (b == 0)
            clock.start (beat, samplesPerBeat);
        else
            keld::followTakeTempo (clock, *fifo, samplesPerBeat, bpm);
        if (blocks[b].marked)
            expected.push_back (TakeEvent::tempoMarker (beat, (float) bpm));

        // (The rounding left alone is two billionths of a beat behind by the next block.)
        EXPECT_NEAR (clock.beatAt (0), beat, 1.0e-8) << "block " << b;
        EXPECT_NEAR (clock.beatAt (300), beat + 300.0 * bpm / (60.0 * rate), 1.0e-8) << "block " << b;
        beat += (double) blockSize * bpm / (60.0 * rate);
    }

    std::vector<TakeEvent> marked (std::size (blocks));
    marked.resize ((size_t) fifo->read (marked.data(), (int) marked.size()));
    ASSERT_EQ (marked.size(), expected.size());
    for (size_t i = 0; i < marked.size(); ++i)
    {
        EXPECT_TRUE (marked[i].isTempoMarker()) << i;
        EXPECT_NEAR (marked[i].beat, expected[i].beat, 1.0e-8) << i;
        EXPECT_EQ (marked[i].tempo, expected[i].tempo) << i;
    }
}
