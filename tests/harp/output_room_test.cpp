// The harp's output buffer never grows on the audio thread: preparation reserves room for the
// densest playing over the largest block, and a note that would not fit is not started (so a
// block larger than announced drops notes, never grows the buffer and never leaves one hanging).

#include "harp/Engine.h"

#include "HarpRig.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace keld::rowandel;
using keld::rowandel::test::HarpRig;

namespace
{
/** The densest harp: 48 strings struck as one chord four times a step, two hands interlocked,
    the canon one step later, steps of 1/64 at 240 BPM; twelve keys from sample 0. */
void playDensest (HarpRig& rig)
{
    auto& v = rig.values;
    v[rowMode] = 12;       // CHORD
    v[rowRate] = 0;        // 1/64
    v[rowTempo] = 240;
    v[rowOctaves] = 4;
    v[rowHandsOn] = 1;
    v[rowHandsSplit] = 1;  // INTERLOCK
    v[rowCanonOn] = 1;
    v[rowCanonDelay] = 0;  // 1 STEP
    v[rowCanonChannel] = 3;
    v[(size_t) laneLengthRow (laneRatchet)] = 1;
    Lanes lanes;
    for (int s = 0; s < stepsPerLane; ++s)
        lanes.at (laneRatchet, s) = 4.0f;
    rig.harp().pendingLanes.post (lanes);

    for (int k = 0; k < 12; ++k) // twelve keys over four octaves: 48 strings
        rig.noteOn (0, 60 + k);
}

/** What a densest render gave: the heap calls inside its blocks, the largest output of a block
    and every event. */
struct Render
{
    std::size_t heapCalls = 0;
    int largestOutput = 0;
    std::vector<keld::rowandel::test::OutEvent> out;
    int hanging = 0;
};

Render renderDensest (int preparedBlock, int blockSize, std::int64_t samples)
{
    HarpRig rig;
    rig.harp().prepare (48000.0, preparedBlock);
    playDensest (rig);
    for (int k = 0; k < 12; ++k)
        rig.noteOff (samples, 60 + k);

    // The rig's own bookkeeping uses the heap; only the harp's blocks are counted.
    Render r;
    rig.block (blockSize);
    juce::MidiBuffer none;
    while (rig.now < samples + 48000)
    {
        if (rig.now + blockSize > samples && rig.now <= samples)
        {
            rig.block (blockSize); // the keys are released
            continue;
        }
        {
            keld::test::AllocationCounter counter;
            rig.harp().processBlock (rig.values, none, blockSize, rig.playhead);
            r.heapCalls += counter.count();
        }
        r.largestOutput = std::max (r.largestOutput, rig.harp().output.data.size());
        for (const auto m : rig.harp().output)
            rig.out.push_back ({ rig.now + m.samplePosition, m.getMessage() });
        rig.now += blockSize;
    }
    r.out = rig.out;
    r.hanging = rig.hangingNotes();
    return r;
}

int noteOnsOf (const Render& r)
{
    return (int) std::count_if (r.out.begin(), r.out.end(), [] (const auto& e) { return e.isNoteOn(); });
}

bool sameEvents (const Render& a, const Render& b)
{
    return a.out.size() == b.out.size()
        && std::equal (a.out.begin(), a.out.end(), b.out.begin(), [] (const auto& x, const auto& y)
           { return x.sample == y.sample && x.message.getDescription() == y.message.getDescription(); });
}
} // namespace

TEST (HarpOutputRoom, TheDensestPlayingFitsTheLargestBlockPrepared)
{
    // Prepared for blocks of 8192, the densest harp plays every note in blocks of 8192, exactly
    // as in blocks of 512, and its output never grows.
    constexpr std::int64_t samples = 4 * 8192;
    const auto small = renderDensest (8192, 512, samples);
    const auto large = renderDensest (8192, 8192, samples);

    EXPECT_EQ (small.heapCalls, 0u);
    EXPECT_EQ (large.heapCalls, 0u);
    EXPECT_GT (large.largestOutput, 65536) << "the blocks were meant to be dense";
    EXPECT_LE (large.largestOutput, Engine::outputRoomFor (48000.0, 8192));
    EXPECT_TRUE (sameEvents (small, large));
    EXPECT_EQ (large.hanging, 0);
}

TEST (HarpOutputRoom, ABlockLargerThanPreparedDropsNotesButNeverGrowsOrHangs)
{
    // A host that announced blocks of 512 and hands in 8192: the notes that do not fit are not
    // started; the buffer keeps its room and every note that started also ends.
    constexpr std::int64_t samples = 4 * 8192;
    const auto announced = renderDensest (8192, 8192, samples);
    const auto exceeded = renderDensest (512, 8192, samples);

    EXPECT_EQ (exceeded.heapCalls, 0u);
    EXPECT_LE (exceeded.largestOutput, Engine::outputRoomFor (48000.0, 512));
    EXPECT_EQ (exceeded.hanging, 0);
    EXPECT_GT (noteOnsOf (exceeded), 1000);
    EXPECT_LT (noteOnsOf (exceeded), noteOnsOf (announced));
}

TEST (HarpOutputRoom, TheRoomGrowsWithTheLargestBlockAndNeverFallsBelow32KiB)
{
    const struct
    {
        double rate;
        int block;
    } cases[] = { { 48000.0, 0 }, { 48000.0, 1 }, { 48000.0, 512 }, { 44100.0, 8192 }, { 96000.0, 8192 }, { 48000.0, 1 << 30 } };

    for (const auto& c : cases)
        EXPECT_GE (Engine::outputRoomFor (c.rate, c.block), 32768) << c.rate << " Hz, " << c.block;

    EXPECT_LT (Engine::outputRoomFor (48000.0, 512), Engine::outputRoomFor (48000.0, 8192));
    EXPECT_GT (Engine::outputRoomFor (44100.0, 8192), Engine::outputRoomFor (96000.0, 8192));
    EXPECT_EQ (Engine::outputRoomFor (48000.0, 0), Engine::outputRoomFor (48000.0, Engine::defaultMaximumBlock));
    EXPECT_EQ (Engine::outputRoomFor (48000.0, 1 << 30), Engine::outputRoomFor (48000.0, 65536));
}
