#pragma once

#include <cstdint>

namespace keld::standalone
{
/** Turns the samples of the blocks an audio device asks for into the times at which their MIDI
    should leave, in nanoseconds on the steady clock.

    The device calls back once a block, a little late by a varying amount. The clock sets every
    sample's time from the number of samples played so far and one origin: the earliest that the
    callbacks have shown the stream's start to be. Events keep their spacing to the sample, and
    all of them leave one constant latency (a block, at least 2 ms) after that time, so a callback
    that comes late by up to that latency still has its MIDI sent on time.

    The origin follows the device's clock: it moves back at once to any earlier start a callback
    shows, creeps forward by at most 500 millionths of the elapsed time (a device clock a little
    slower than the computer's), and starts again from the callbacks when they have all been later
    than the latency for several blocks in a row (the device lost samples, or stalled). Plain
    arithmetic, no allocation: it runs on the audio thread. */
class OutputClock
{
public:
    /** Starts a new stream: no samples played yet. */
    void start (double sampleRate, int blockSize) noexcept;

    /** Called at the start of every callback, with the time it began and its number of samples.
        Returns the time at which the MIDI of the callback's first sample is to leave. */
    std::int64_t beginBlock (std::int64_t callbackTimeNs, int numSamples) noexcept;

    /** The time at which MIDI at `sample` of the current callback is to leave. */
    std::int64_t timeOf (int sample) const noexcept;

    /** The constant delay between a sample's place in the stream and its MIDI leaving. */
    std::int64_t latencyNs() const noexcept { return latency; }

    /** How many late callbacks in a row make the clock start again from the callbacks. */
    static constexpr int lateBlocksBeforeRestart = 8;

private:
    double nsPerSample = 1.0e9 / 44100.0;
    std::int64_t latency = 0;
    std::int64_t samplesDone = 0;
    double origin = 0.0;
    bool hasOrigin = false;
    double blockStart = 0.0;
    int lateRun = 0;
    double lateMinimum = 0.0;
};
} // namespace keld::standalone
