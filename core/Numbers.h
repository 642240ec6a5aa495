#pragma once

// Small numeric helpers both engines and the processor use.

#include <cmath>

namespace keld
{
/** The pitch class of a MIDI note (or of any number of semitones), 0..11, also below zero. */
constexpr int pitchClass (int note) noexcept
{
    return ((note % 12) + 12) % 12;
}

/** `value` when it is a finite number, else `fallback`. */
inline double finiteOr (double value, double fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace keld
