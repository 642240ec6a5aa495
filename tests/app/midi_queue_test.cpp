// The queues between the frame's threads: the fixed ring of timed MIDI messages, and the sender
// that sends each queued message at its time and, at a stop, what still waits.
#include "FrameSupport.h"

#include "app/MidiFifo.h"
#include "app/MidiSender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
using namespace keld;
using keld::standalone::MidiFifo;
using Bytes = std::vector<juce::uint8>;

Bytes message (int size, int seed)
{
    Bytes b ((size_t) size);
    for (int i = 0; i < size; ++i)
        b[(size_t) i] = (juce::uint8) ((seed * 31 + i * 7) & 0xff);
    return b;
}

TEST (MidiFifo, MessagesOfEverySizeComeBackWholeWhereverTheRingWraps)
{
    // A small ring, so that the writing position passes its end at every offset in turn.
    MidiFifo fifo (64);
    const auto largest = fifo.maxMessageBytes();
    // The test expects a 64-byte ring to leave one byte unused and to spend 12 bytes on each
    // header, which leaves 51 bytes for a message.
    ASSERT_EQ (largest, 64 - 1 - 12);

    Bytes out ((size_t) largest);
    int seed = 0;

    // A 1-byte message takes 13 bytes of the ring, so its 70 rounds carry the writing position
    // past the end of the ring about fourteen times. Mixing the sizes moves where each wrap falls.
    for (const int size : { 1, 3, 2, 7, 13, largest, 5, largest - 1 })
        for (int round = 0; round < 70; ++round, ++seed)
        {
            const auto in = message (size, seed);
            // Each message gets its own time, 1000 plus the seed, so the header that comes back
            // can be matched to the message that went in.
            ASSERT_TRUE (fifo.push (1000 + seed, in.data(), size)) << size;
            EXPECT_EQ (fifo.nextSize(), size);

            MidiFifo::Header header;
            ASSERT_TRUE (fifo.pop (header, out.data()));
            EXPECT_EQ (header.timeNs, 1000 + seed);
            ASSERT_EQ (header.size, size);
            EXPECT_TRUE (std::equal (in.begin(), in.end(), out.begin())) << "size " << size << ", round " << round;
            // Each round pushes one message and pops one, so the ring must be empty again before
            // the next round.
            EXPECT_FALSE (fifo.hasMessages());
        }
}

TEST (MidiFifo, RefusesWhatCannotFitAndTakesItOnceThereIsRoom)
{
    MidiFifo fifo (64);
    const auto three = message (3, 1);
    Bytes out (64);
    MidiFifo::Header header;

    // The fifo must refuse three pushes: one with no bytes, one with no data pointer, and one a
    // single byte over the largest size.
    EXPECT_FALSE (fifo.push (0, three.data(), 0)) << "an empty message";
    EXPECT_FALSE (fifo.push (0, nullptr, 3));
    const auto tooLarge = message (fifo.maxMessageBytes() + 1, 2);
    EXPECT_FALSE (fifo.push (0, tooLarge.data(), (int) tooLarge.size()));
    EXPECT_FALSE (fifo.hasMessages());
    EXPECT_EQ (fifo.nextSize(), 0);
    EXPECT_FALSE (fifo.pop (header, out.data()));

    // 15 bytes a message: four fit into 63.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (fifo.push (i, three.data(), 3)) << i;
    // Four messages use 4 × 15 = 60 of the 63 usable bytes, so the fifth is refused rather than
    // overwriting anything.
    EXPECT_FALSE (fifo.push (4, three.data(), 3)) << "full: dropped";

    ASSERT_TRUE (fifo.pop (header, out.data()));
    EXPECT_EQ (header.timeNs, 0);
    // Popping the oldest message frees its 15 bytes, which is enough to take one more.
    EXPECT_TRUE (fifo.push (5, three.data(), 3));

    std::vector<std::int64_t> times;
    while (fifo.pop (header, out.data()))
        times.push_back (header.timeNs);
    // The refused message 4 never appears, and the rest come out in the order they were pushed.
    EXPECT_EQ (times, (std::vector<std::int64_t> { 1, 2, 3, 5 }));

    // Reset must drop anything still queued.
    fifo.push (6, three.data(), 3);
    fifo.reset();
    EXPECT_FALSE (fifo.hasMessages());
}

TEST (MidiFifo, AWriterAndAReaderOnTwoThreadsLoseNothingAndKeepTheOrder)
{
    MidiFifo fifo (1024);
    constexpr int count = 200000;

    std::thread writer ([&]
    {
        for (int i = 0; i < count;)
        {
            // The sizes cycle through 1 to 40 bytes, all within what a 1024-byte ring takes. A
            // full ring is retried after a yield, so no message is skipped.
            const auto m = message (1 + i % 40, i);
            if (fifo.push (i, m.data(), (int) m.size()))
                ++i;
            else
                std::this_thread::yield();
        }
    });

    Bytes out ((size_t) fifo.maxMessageBytes());
    MidiFifo::Header header;
    int next = 0;
    bool intact = true;

    while (next < count)
    {
        if (! fifo.pop (header, out.data()))
        {
            std::this_thread::yield();
            continue;
        }

        const auto expected = message (1 + next % 40, next);
        // The checks go into one flag, so a fault gives a single failure instead of one per
        // message among the 200000.
        intact = intact && header.timeNs == next && header.size == (int) expected.size()
                 && std::equal (expected.begin(), expected.end(), out.begin());
        ++next;
    }

    // The writer is joined only after every message has been read. By then it has finished
    // pushing.
    writer.join();
    EXPECT_TRUE (intact);
    EXPECT_FALSE (fifo.hasMessages());
}

std::int64_t msFromNow (double ms)
{
    // Milliseconds become nanoseconds added to now. For example, 1.5 ms becomes 1,500,000 ns.
    return standalone::nowNs() + (std::int64_t) (ms * 1.0e6);
}

TEST (MidiSender, SendsInTheOrderPostedAndNothingBeforeItsTime)
{
    test::RecordingSink sink;
    standalone::MidiSender sender;
    sender.start (sink);

    // The due times are out of order and two of them are equal. The test expects messages to leave
    // in the order they were posted, so message 1, due in 2 ms, still waits behind message 0, due
    // in 8 ms.
    const std::vector<double> dueInMs { 8.0, 2.0, 6.0, 6.0, 1.0, 12.0 };
    for (size_t i = 0; i < dueInMs.size(); ++i)
    {
        const Bytes cc { 0xb0, 1, (juce::uint8) i };
        ASSERT_TRUE (sender.post (msFromNow (dueInMs[i]), cc.data(), 3));
    }

    // This waits at most 400 × 5 ms = 2 s for all six messages.
    for (int wait = 0; wait < 400 && sink.snapshot().size() < dueInMs.size(); ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    sender.stop (standalone::nowNs());

    const auto sent = sink.snapshot();
    ASSERT_EQ (sent.size(), dueInMs.size());
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ (sent[i].bytes[2], i) << "order";
        // No message may leave before its time.
        EXPECT_GE (sent[i].sentNs, sent[i].timeNs) << "message " << i << " left before its time";
    }
}

TEST (MidiSender, AStopSendsWhatWaitsAtOnceExceptTheNotesThatHaveNotBegun)
{
    test::RecordingSink sink;
    standalone::MidiSender sender;
    sender.start (sink);

    // At a stop, only note-ons with a velocity above zero are held back. Everything else waiting
    // is sent.
    const std::vector<Bytes> waiting {
        { 0x90, 60, 100 },       // a note-on: left out
        { 0xb0, 64, 127 },       // a controller
        { 0x80, 55, 0 },         // a note-off
        { 0x91, 62, 0 },         // a note-on of velocity 0 ends a note
        { 0xe1, 0, 64 },         // a pitch bend
        { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 },
        { 0x9f, 70, 1 },         // a quiet note-on is still a note-on
        { 0xf8 },                // a clock tick
    };

    const auto later = msFromNow (3.6e6); // an hour from now
    for (auto& m : waiting)
        ASSERT_TRUE (sender.post (later, m.data(), (int) m.size()));

    // Waiting 5 ms shows that nothing due in an hour leaves early.
    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_TRUE (sink.snapshot().empty());

    const auto stopTime = standalone::nowNs();
    sender.stop (stopTime);
    EXPECT_FALSE (sender.isRunning());

    std::vector<Bytes> sentBytes;
    for (auto& m : sink.snapshot())
    {
        sentBytes.push_back (m.bytes);
        // What a stop sends carries the stop's time, not the time it was due.
        EXPECT_EQ (m.timeNs, stopTime);
    }

    // Only waiting[0] and waiting[6], the note-ons with velocity, are missing, and the others keep
    // their posted order.
    EXPECT_EQ (sentBytes, (std::vector<Bytes> { waiting[1], waiting[2], waiting[3], waiting[4], waiting[5], waiting[7] }));
}

TEST (MidiSender, StartsAgainWithAnEmptyQueue)
{
    test::RecordingSink first, second;
    standalone::MidiSender sender;
    const Bytes off { 0x80, 60, 0 };

    sender.start (first);
    sender.post (msFromNow (3.6e6), off.data(), 3);
    sender.start (second); // stops the first run, which sends its note-off to the first sink
    sender.post (msFromNow (1.0), off.data(), 3);

    for (int wait = 0; wait < 400 && second.snapshot().empty(); ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    sender.stop (standalone::nowNs());

    // Each sink gets exactly one message: the first run's note-off flushed by the restart, and the
    // second run's own message. Nothing from the first queue carries over.
    EXPECT_EQ (first.snapshot().size(), 1u);
    EXPECT_EQ (second.snapshot().size(), 1u);
}
} // namespace
