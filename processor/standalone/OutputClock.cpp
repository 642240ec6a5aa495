/*
 * Keeps one origin, the stream's start as the callbacks show it, and sets each sample's send time
 * to origin plus the samples played before it times nsPerSample, plus a constant latency. start
 * runs before beginBlock, and beginBlock before timeOf for each callback.
 */
#include "processor/standalone/OutputClock.h"

#include <algorithm>
#include <cmath>

namespace keld::standalone
{
namespace
{
constexpr double minimumLatencyNs = 2.0e6;
constexpr double creepPerNs = 500.0e-6;
} // namespace

void OutputClock::start (double sampleRate, int blockSize) noexcept
{
    nsPerSample = 1.0e9 / (sampleRate > 0.0 ? sampleRate : 44100.0);
    // At 48000 Hz a 64-sample block is about 1.33 ms, so the 2 ms floor applies; a 512-sample
    // block gives about 10.67 ms.
    latency = (std::int64_t) std::llround (std::max (minimumLatencyNs, nsPerSample * std::max (1, blockSize)));
    samplesDone = 0;
    origin = 0.0;
    hasOrigin = false;
    blockStart = 0.0;
    lateRun = 0;
    lateMinimum = 0.0;
}

std::int64_t OutputClock::beginBlock (std::int64_t callbackTimeNs, int numSamples) noexcept
{
    const auto streamTime = (double) samplesDone * nsPerSample;
    // Where this callback puts the start of the stream.
    const auto shown = (double) callbackTimeNs - streamTime;

    if (! hasOrigin || shown <= origin)
    {
        origin = shown;
        hasOrigin = true;
        lateRun = 0;
    }
    else
    {
        const auto blockNs = nsPerSample * std::max (1, numSamples);
        // The creep is capped per block: 512 samples at 48 kHz span 10.67 ms, so the origin moves
        // forward by at most 5.33 µs.
        origin += std::min (shown - origin, blockNs * creepPerNs);

        if (shown - origin > (double) latency)
        {
            lateMinimum = lateRun == 0 ? shown : std::min (lateMinimum, shown);

            if (++lateRun >= lateBlocksBeforeRestart)
            {
                // A restart takes the earliest start the late run showed, not the last one.
                origin = lateMinimum;
                lateRun = 0;
            }
        }
        else
        {
            lateRun = 0;
        }
    }

    blockStart = origin + streamTime + (double) latency;
    samplesDone += std::max (0, numSamples);
    return timeOf (0);
}

std::int64_t OutputClock::timeOf (int sample) const noexcept
{
    return (std::int64_t) std::llround (blockStart + nsPerSample * sample);
}
} // namespace keld::standalone
