#pragma once

#include <array>
#include <cstdint>

namespace keld::standalone
{
/** Turns the samples of the blocks an audio device asks for into the times at which their MIDI
    should leave, in nanoseconds on the steady clock.

    The device calls back once a block, a little late by a varying amount. Each callback shows where
    the stream of samples began: its own time less the time of the samples played before it. The
    clock keeps one origin, the earliest such start, and gives every sample the origin plus its
    place in the stream plus one constant latency (a block, at least 2 ms). So events keep their
    spacing to the sample, and a callback that comes late by up to the latency still has its MIDI
    sent on time.

    The origin follows the device's clock:
    - a callback that shows an earlier start moves it back at once;
    - when every callback of the last two seconds shows a later start (the device's clock runs a
      little slower than the computer's), it moves forward towards the earliest of them, by at most
      500 millionths of the time played;
    - when the callbacks have been later than the latency for eight blocks in a row (the device lost
      samples, or stalled), it starts again from the earliest of those callbacks.
    Plain arithmetic on fixed members: it runs on the audio thread. */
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

    static constexpr int lateBlocksBeforeRestart = 8;
    static constexpr double followLimit = 500.0e-6;

private:
    void rememberStart (double shown) noexcept;
    double earliestRecentStart() const noexcept;

    static constexpr int windowParts = 8;          // the last two seconds, in parts of
    static constexpr double partSeconds = 0.25;    // a quarter second

    double nsPerSample = 1.0e9 / 44100.0;
    std::int64_t latency = 0;
    std::int64_t samplesDone = 0;
    double origin = 0.0;
    bool hasOrigin = false;
    double blockStart = 0.0;

    std::array<double, windowParts> partEarliest {};
    int partIndex = 0;
    std::int64_t partSamples = 0;
    std::int64_t samplesPerPart = 11025;

    int lateRun = 0;
    double lateEarliest = 0.0;
};
} // namespace keld::standalone
