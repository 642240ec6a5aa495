#pragma once

#include "look/WindowOnly.h"

// Where the lanes view's parts lie, in the view's own pixels, shared by its painting, its mouse
// handling and its tooltips. Internal to the lanes view's files.

#include "harp/Lanes.h"

#include <juce_core/juce_core.h>

namespace keld::rowandel::ui
{
// Lane rows for the mouse: lane k takes y = firstRowY + rowPitch k .. + rowPitch - 1.
constexpr int firstRowY = 38, rowPitch = 25;
// The grid takes x from gridX up to (the width, at least gridMinWidth) - gridRightMargin.
constexpr int gridX = 148, gridMinWidth = 164, gridRightMargin = 16;
// The label column (the lane switches) takes x from 16 up to 140.
constexpr int labelX = 16, labelRight = 140;
// Cells: lane k's are drawn from y = cellY + rowPitch k, cellHeight high; cell j from
// x = cellX + j s, where s = (width - 164) / 32.
constexpr int cellX = 149, cellY = 40, cellHeight = 21;
// Heights give values over heightSpan pixels from heightTopY + rowPitch k (the top value) down.
constexpr int heightTopY = 39, heightSpan = 23;
// On the GATE lane, a height below this share of the span rests.
constexpr float gateRestBelow = 0.12f;

/** The width of one step in a view `width` wide. */
inline float stepWidth (int width) noexcept
{
    return (float) (width - 164) / (float) stepsPerLane;
}

/** The step under `x`, held to 0..31 (also outside the grid, as a drag needs it). */
inline int stepUnder (int x, int width) noexcept
{
    const float s = stepWidth (width);
    if (! (s > 0.0f))
        return 0;
    return (int) juce::jlimit (0.0f, (float) (stepsPerLane - 1), (float) (x - gridX) / s);
}
} // namespace keld::rowandel::ui
