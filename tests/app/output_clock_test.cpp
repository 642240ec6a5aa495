// The output clock gives every sample of the stream a time: the callbacks' earliest start, plus the
// sample's place, plus one latency. Simulated devices call it back steadily, late by random
// amounts, in a burst at the start, with a clock that runs slow or fast, and after a stall.
#include "FrameSupport.h"

#include "app/OutputClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace
{
using keld::standalone::OutputClock;

struct Block
{
    std::int64_t samplesBefore = 0;
    double callbackNs = 0.0; // when the device called
    double firstSampleNs = 0.0; // when the clock says the block's first sample leaves
};

struct Device
{
    double rate = 48000.0;
    int blockSize = 512;
    double clockRatio = 1.0; // the device's seconds per second of the computer
    std::function<double (int block)> lateNs = [] (int) { return 0.0; };
    std::function<double (int block)> shiftNs = [] (int) { return 0.0; }; // stalls and bursts
};

std::vector<Block> play (const Device& device, int blocks)
{
    OutputClock clock;
    clock.start (device.rate, device.blockSize);
    const double t0 = 5.0e12;
    const double nsPerSample = 1.0e9 / device.rate;

    std::vector<Block> out;
    for (int k = 0; k < blocks; ++k)
    {
        const std::int64_t before = (std::int64_t) k * device.blockSize;
        const double at = t0 + (double) before * nsPerSample * device.clockRatio + device.shiftNs (k) + device.lateNs (k);
        const auto first = clock.beginBlock ((std::int64_t) at, device.blockSize);
        EXPECT_EQ (first, clock.timeOf (0));
        out.push_back ({ before, at, (double) first });
    }
    return out;
}

/** How far the times the clock gave the blocks from `from` on stray from the device's own clock:
    the spread (largest less smallest) of each block's time less its place on the device's clock. */
double spreadAgainstTheDevice (const std::vector<Block>& blocks, const Device& device, size_t from)
{
    const double nsPerSample = 1.0e9 / device.rate * device.clockRatio;
    double low = 1.0e300, high = -1.0e300;
    for (size_t k = from; k < blocks.size(); ++k)
    {
        const double offset = blocks[k].firstSampleNs - (double) blocks[k].samplesBefore * nsPerSample;
        low = std::min (low, offset);
        high = std::max (high, offset);
    }
    return high - low;
}

/** How far, at most, a block's MIDI was due before the callback that made it. */
double worstLateness (const std::vector<Block>& blocks, size_t from)
{
    double worst = 0.0;
    for (size_t k = from; k < blocks.size(); ++k)
        worst = std::max (worst, blocks[k].callbackNs - blocks[k].firstSampleNs);
    return worst;
}

TEST (OutputClock, LatencyIsOneBlockAndAtLeastTwoMilliseconds)
{
    struct Row
    {
        double rate;
        int block;
        std::int64_t latencyNs;
    };

    for (const auto& row : { Row { 48000.0, 512, 10'666'667 }, Row { 44100.0, 1024, 23'219'955 },
                             Row { 48000.0, 64, 2'000'000 }, Row { 96000.0, 32, 2'000'000 },
                             Row { 0.0, 512, 11'609'977 } })
    {
        OutputClock clock;
        clock.start (row.rate, row.block);
        EXPECT_EQ (clock.latencyNs(), row.latencyNs) << row.rate << " Hz, " << row.block;
    }
}

TEST (OutputClock, SamplesOfSteadyCallbacksLeaveOneLatencyAfterTheirPlaceToTheNanosecond)
{
    const Device device;
    const auto blocks = play (device, 2000);

    EXPECT_LE (spreadAgainstTheDevice (blocks, device, 0), 1.0);
    for (auto& b : blocks)
        EXPECT_NEAR (b.firstSampleNs - b.callbackNs, 10'666'667.0, 1.0);

    // Within a block, samples are spaced by the sample period.
    OutputClock clock;
    clock.start (48000.0, 512);
    const auto first = clock.beginBlock (1'000'000'000, 512);
    EXPECT_EQ (clock.timeOf (480) - first, 10'000'000);
}

struct Case
{
    const char* name;
    Device device;
    int blocks;
    size_t settledFrom;        // the first block compared (after the first second, a burst or a stall)
    double spacingToleranceNs; // the spread allowed against the device's own clock
};

std::ostream& operator<< (std::ostream& os, const Case& c) { return os << c.name; }

class OutputClockFollows : public ::testing::TestWithParam<Case>
{
};

TEST_P (OutputClockFollows, TheDevicesClockWithoutItsCallbackJitterAndNeverSchedulesInThePast)
{
    const auto& c = GetParam();
    const auto blocks = play (c.device, c.blocks);

    EXPECT_LE (spreadAgainstTheDevice (blocks, c.device, c.settledFrom), c.spacingToleranceNs);
    EXPECT_LE (worstLateness (blocks, c.settledFrom), 0.0);
}

Device lateBy (double maxNs, unsigned seed, int blockSize = 512)
{
    Device d;
    d.blockSize = blockSize;
    d.lateNs = keld::test::seededLateness (maxNs, seed);
    return d;
}

Device driftingBy (double ppm)
{
    Device d = lateBy (300'000.0, 7);
    d.clockRatio = 1.0 + ppm * 1.0e-6;
    return d;
}

/** The first four blocks come at once, as when a device fills its buffer before it plays. */
Device burstAtStart()
{
    Device d;
    d.shiftNs = [] (int k) { return k < 4 ? -k * 512.0 * 1.0e9 / 48000.0 : -3 * 512.0 * 1.0e9 / 48000.0; };
    return d;
}

/** From block 500 on, every callback comes 100 ms later: the device lost that time. */
Device stalledAt500()
{
    Device d = lateBy (200'000.0, 11);
    d.shiftNs = [] (int k) { return k >= 500 ? 100.0e6 : 0.0; };
    return d;
}

INSTANTIATE_TEST_SUITE_P (
    Frame, OutputClockFollows,
    ::testing::Values (
        // Callbacks late by up to 80 % of a block stray by less than a quarter of a millisecond,
        // where MIDI sent at each callback would stray by the callbacks' 8.5 ms and a block more.
        Case { "LateByUpTo80PercentOfABlock", lateBy (8.5e6, 1), 4000, 94, 250'000.0 },
        Case { "SchedulingNoise", lateBy (300'000.0, 2), 4000, 94, 20'000.0 },
        Case { "SmallBlocksLateByMoreThanABlock", lateBy (1.5e6, 3, 64), 20000, 750, 20'000.0 },
        Case { "BurstAtTheStart", burstAtStart(), 2000, 3, 1.0 },
        Case { "DeviceClock200PpmSlow", driftingBy (200.0), 4000, 94, 300'000.0 },
        Case { "DeviceClock200PpmFast", driftingBy (-200.0), 4000, 94, 300'000.0 },
        Case { "AfterAStall", stalledAt500(), 2000, 500 + OutputClock::lateBlocksBeforeRestart, 100'000.0 }),
    [] (const ::testing::TestParamInfo<Case>& param) { return std::string (param.param.name); });

TEST (OutputClock, AStallMakesOnlyItsFirstBlocksLateThenStartsAgainFromTheCallbacks)
{
    const auto device = stalledAt500();
    const auto blocks = play (device, 600);

    EXPECT_LE (worstLateness (blocks, 0), 0.0 + 100.0e6) << "late only by the stall";
    EXPECT_GT (blocks[500].callbackNs - blocks[500].firstSampleNs, 80.0e6) << "the stalled block is late";
    const auto restarted = (size_t) (500 + OutputClock::lateBlocksBeforeRestart - 1);
    EXPECT_LE (blocks[restarted].callbackNs - blocks[restarted].firstSampleNs, 0.0);
    EXPECT_LE (worstLateness (blocks, restarted), 0.0);
}
} // namespace
