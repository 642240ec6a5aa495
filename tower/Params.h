#pragma once

#include "core/ParamSpec.h"

#include <array>

namespace keld::tarn
{
/** The tower's rows; the harp's table has the same row type. */
using ParamSpec = keld::ParamSpec;

/** Number of rows in the tower's parameter table. */
constexpr int numParams = 83;

/** The tower value array: one float per table row, in plain units (a choice as its index, a
    toggle as 0 or 1). */
using Values = std::array<float, numParams>;

/** The table row at `index`, limited to 0..numParams-1. The table is built on the first call
    (thread-safe) and is read-only afterwards. Not for the audio thread. */
const ParamSpec& getParamSpec (int index);

/** The part of the sound a row belongs to for the RANDOM roll and the RESET panel: "BELLS",
    "ROPE", "RINGERS", "CARDS" or "METHODS"; empty for a row of no part and for any index
    outside the table. */
juce::String partOf (int index);

/** A value array holding every row's default. */
Values defaultValues();

// ---------------------------------------------------------------------------------------------
// Row numbers.

/** The global rows. */
enum TowerRow : int
{
    rowKey = 0,
    rowScale = 1,
    rowInput = 2,
    rowColour = 3,
    rowBells = 4,
    rowSpread = 5,
    rowLow = 6,
    rowLatch = 7,
    rowTownOn = 8,
    rowTempo = 9,
    rowSwing = 10,
    rowGap = 11,
    rowHuman = 12,
    rowWeight = 13,
    rowThru = 14,
    rowCallKeys = 15,
    rowTouch = 68,
    rowDayOn = 69,
    rowDayBars = 70,
    rowDayDepth = 71,
    rowTuning = 72,
    rowMpe = 73,
    rowInstrument = 82
};

/** INSTRUMENT choices. */
enum Instrument : int
{
    instrumentTower = 0,
    instrumentHarp = 1,
    instrumentTowerIntoHarp = 2
};

constexpr int numRingers = 4;
constexpr int firstRingerRow = 16;
constexpr int ringerRowCount = 13;
constexpr int firstRingerClipRow = 74;

/** The thirteen main rows of a ringer, in order. */
enum RingerField : int
{
    fieldOn = 0,
    fieldMethod = 1,
    fieldCard = 2,
    fieldRate = 3,
    fieldOctave = 4,
    fieldGate = 5,
    fieldVelocity = 6,
    fieldChannel = 7,
    fieldShift = 8,
    fieldPulses = 9,
    fieldSteps = 10,
    fieldRotate = 11,
    fieldStrum = 12
};

/** The two clip rows of a ringer. */
enum RingerClipField : int
{
    fieldReverse = 0,
    fieldRekey = 1
};

/** A ringer's letter, as labels and ids show it: "A" for ringer 0 .. "D" for ringer 3. */
inline juce::String ringerLetter (int ringer)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + ringer));
}

/** Row of main field `field` (RingerField) of ringer `ringer` (0 A .. 3 D). */
constexpr int ringerRow (int ringer, int field) noexcept
{
    return firstRingerRow + ringerRowCount * ringer + field;
}

/** Row of clip field `field` (RingerClipField) of ringer `ringer` (0 A .. 3 D). */
constexpr int ringerClipRow (int ringer, int field) noexcept
{
    return firstRingerClipRow + 2 * ringer + field;
}

// ---------------------------------------------------------------------------------------------
/** The defaults in which the four ringers differ. */
struct RingerDefaults
{
    bool on;
    int method;   // METHOD index
    int card;     // CARD index
    int rate;     // RATE index
    int octave;
    float gate;
    int velocity;
    int shift;
};

inline constexpr std::array<RingerDefaults, numRingers> ringerDefaults { {
    //  on     method card rate octave gate   velocity shift
    { true,  2, 0, 6,  0, 0.6f, 96, 0 },   // A: BOB, PLAIN, 1/16
    { false, 1, 1, 4, -1, 0.9f, 84, 1 },   // B: HUNT, TWILL, 1/8
    { false, 3, 4, 6,  1, 0.4f, 72, 2 },   // C: GRANDSIRE, SATIN, 1/16
    { false, 7, 3, 1, -1, 1.0f, 70, 0 },   // D: FIRE, BASKET, 1/2
} };
} // namespace keld::tarn
