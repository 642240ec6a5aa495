#pragma once

// Reading one entry of a value array (the tower's or the harp's): the one set of readers both
// engines and the processor use. An entry holds a row's plain value: a choice as its index, a
// toggle or momentary key as 0 or 1, an integer as the whole number, a real as itself.

#include <algorithm>
#include <cmath>

namespace keld
{
/** A toggle or momentary value counts as on above 0.5. */
constexpr bool isOn (float value) noexcept
{
    return value > 0.5f;
}

/** A choice or integer value: truncated toward zero and limited to lo..hi; a value that is not a
    number reads as lo. */
constexpr int intValue (float value, int lo, int hi) noexcept
{
    if (! (value >= (float) lo))
        return lo;
    if (value >= (float) hi)
        return hi;
    return (int) value;
}

/** A real value limited to lo..hi; a value that is not a number reads as lo. */
inline float realValue (float value, float lo, float hi) noexcept
{
    if (std::isnan (value))
        return lo;
    return std::clamp (value, lo, hi);
}
} // namespace keld
