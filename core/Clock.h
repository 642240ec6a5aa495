#pragma once

// Time for both engines: the tempo they play at and the beat line of a clock of their own.

#include "core/Numbers.h"

#include <algorithm>
#include <cstdint>

namespace keld
{
/** The tempo where none is known, or where a host's tempo is no number. */
constexpr double defaultTempo = 120.0;

/** The tempi an engine follows, in BPM. */
constexpr double minTempo = 20.0;
constexpr double maxTempo = 400.0;

/** Host positions beyond this many beats (either way) mean nothing; limited to it, step and bar
    numbers stay inside 64-bit integers. */
constexpr double farthestBeat = 1.0e12;

/** A tempo an engine can play: 120 when `bpm` is no number, else limited to 20..400. */
inline double playableTempo (double bpm) noexcept
{
    return std::clamp (finiteOr (bpm, defaultTempo), minTempo, maxTempo);
}

/** The beat line of a clock that counts samples itself (the standalone's, or a run without a
    playing host): the beat at any sample is measured from one origin at one tempo rather than
    summed block by block, so that it comes out the same however the samples were cut into
    blocks and does not drift over hours. A new tempo starts a new line from where the old one
    stands. Plain data; audio thread. */
struct BeatLine
{
    double originBeat = 0.0;
    std::int64_t originSample = 0;
    double samplesPerBeat = 0.0;  // 0: no line

    /** Whether a line is drawn at this tempo. */
    bool runsAt (double rate) const noexcept { return samplesPerBeat == rate; }

    /** A line through `beat` at `sample`, at `rate` samples per beat. */
    void start (double beat, std::int64_t sample, double rate) noexcept
    {
        originBeat = beat;
        originSample = sample;
        samplesPerBeat = rate;
    }

    void clear() noexcept { samplesPerBeat = 0.0; }

    /** Samples from the origin to `sample`. */
    std::int64_t samplesTo (std::int64_t sample) const noexcept { return sample - originSample; }

    /** The beat at `sample`. */
    double beatAt (std::int64_t sample) const noexcept
    {
        return originBeat + (double) samplesTo (sample) / samplesPerBeat;
    }
};
} // namespace keld
