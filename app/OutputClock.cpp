/*
 * Maps the samples of each device callback to send times on the steady clock. After start,
 * beginBlock runs once per callback, before timeOf is used for that callback. It finds where the
 * callback puts the stream's start and moves the origin in one of three ways: back at once,
 * forward towards the recent minimum, or to a late run's earliest start. It then records the start
 * in the current quarter-second part and sets blockStart, to which timeOf adds sample offsets.
 */
#include "app/OutputClock.h"

#include <algorithm>
#include <cmath>

namespace keld::standalone
{
namespace
{
constexpr double minimumLatencyNs = 2.0e6;
}

void OutputClock::start (double sampleRate, int blockSize) noexcept
{
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    nsPerSample = 1.0e9 / rate;
    // At 48000 Hz and 256 samples the latency is about 5.33 ms. At 64 samples it would be 1.33 ms,
    // so the 2 ms floor is used.
    latency = (std::int64_t) std::llround (std::max (minimumLatencyNs, nsPerSample * std::max (1, blockSize)));
    samplesPerPart = std::max<std::int64_t> (1, (std::int64_t) std::llround (rate * partSeconds));
    samplesDone = 0;
    origin = 0.0;
    hasOrigin = false;
    blockStart = 0.0;
    partIndex = 0;
    partSamples = 0;
    lateRun = 0;
    lateEarliest = 0.0;
}

void OutputClock::rememberStart (double shown) noexcept
{
    // The first start fills every part, so parts that were never set do not count as earlier
    // starts.
    if (! hasOrigin)
        partEarliest.fill (shown);

    partEarliest[(size_t) partIndex] = std::min (partEarliest[(size_t) partIndex], shown);
}

double OutputClock::earliestRecentStart() const noexcept
{
    return *std::min_element (partEarliest.begin(), partEarliest.end());
}

std::int64_t OutputClock::beginBlock (std::int64_t callbackTimeNs, int numSamples) noexcept
{
    const auto samples = std::max (0, numSamples);
    const auto streamTime = (double) samplesDone * nsPerSample;
    const auto shown = (double) callbackTimeNs - streamTime; // where this callback puts the start
    rememberStart (shown);

    if (! hasOrigin || shown <= origin)
    {
        origin = shown;
        hasOrigin = true;
    }
    else if (const auto recent = earliestRecentStart(); recent > origin)
    {
        // At 48000 Hz, a 512-sample block moves the origin forward by at most about 5.3
        // microseconds.
        origin += std::min (recent - origin, nsPerSample * samples * followLimit);
    }

    if (shown - origin > (double) latency)
    {
        lateEarliest = lateRun == 0 ? shown : std::min (lateEarliest, shown);

        if (++lateRun >= lateBlocksBeforeRestart)
        {
            origin = lateEarliest;
            lateRun = 0;
        }
    }
    else
    {
        lateRun = 0;
    }

    blockStart = origin + streamTime + (double) latency;
    samplesDone += samples;

    // A new part of the window begins every quarter second of samples.
    partSamples += samples;
    if (partSamples >= samplesPerPart)
    {
        partSamples -= samplesPerPart;
        partIndex = (partIndex + 1) % windowParts;
        partEarliest[(size_t) partIndex] = shown;
    }

    return timeOf (0);
}

std::int64_t OutputClock::timeOf (int sample) const noexcept
{
    return (std::int64_t) std::llround (blockStart + nsPerSample * sample);
}
} // namespace keld::standalone
