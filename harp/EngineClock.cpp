#include "harp/Engine.h"

#include <algorithm>
#include <cmath>

namespace keld::rowandel
{
// ---------------------------------------------------------------------------------------------
// Tables of the step clock, the arc and the canon.

namespace
{
    // RATE in beats; the last entry (-1) stands for one bar.
    constexpr double rateBeatsTable[17] = {
        0.0625,      // 1/64
        1.0 / 12.0,  // 1/32T
        0.125,       // 1/32
        1.0 / 6.0,   // 1/16T
        0.1875,      // 1/32.
        0.25,        // 1/16
        1.0 / 3.0,   // 1/8T
        0.375,       // 1/16.
        0.5,         // 1/8
        2.0 / 3.0,   // 1/4T
        0.75,        // 1/8.
        1.0,         // 1/4
        4.0 / 3.0,   // 1/2T
        1.5,         // 1/4.
        2.0,         // 1/2
        3.0,         // 1/2.
        -1.0         // 1 BAR
    };

    // RUBBER OVER: negative entries are beats, positive ones bars.
    constexpr int rubberCycleTable[4] = { -1, -2, 1, 2 };

    constexpr int arcBarsTable[4] = { 1, 2, 4, 8 };

    constexpr int canonIntervalTable[15] = { -200, -100, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 100, 200 };

    constexpr int canonDelayTable[6] = { 1, 2, 3, 4, 6, 8 };
} // namespace

double getRateBeats (int choice, int beatsPerBar) noexcept
{
    const double beats = rateBeatsTable[std::clamp (choice, 0, 16)];
    return beats < 0.0 ? (double) std::max (beatsPerBar, 1) : beats;
}

double getRubberCycleBeats (int choice, int beatsPerBar) noexcept
{
    const int entry = rubberCycleTable[std::clamp (choice, 0, 3)];
    return entry < 0 ? (double) -entry : (double) entry * (double) std::max (beatsPerBar, 1);
}

int getArcBars (int index) noexcept
{
    return arcBarsTable[std::clamp (index, 0, 3)];
}

int getCanonIntervalDegrees (int choice) noexcept
{
    return canonIntervalTable[std::clamp (choice, 0, 14)];
}

int getCanonDelaySteps (int choice) noexcept
{
    return canonDelayTable[std::clamp (choice, 0, 5)];
}
} // namespace keld::rowandel
