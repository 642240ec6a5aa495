#pragma once

#include "core/ParamSpec.h"
#include "core/Values.h"

#include <array>

namespace keld::rowandel
{
/** The harp's rows have the tower's row layout; the harp alone uses the momentary kind. */
using ParamSpec = keld::ParamSpec;

/** Number of rows in the harp's parameter table. */
constexpr int numParams = 69;

/** The harp value array: one float per table row, in plain units (a choice as its index, a
    toggle or momentary as 0 or 1, an integer as the whole number). */
using Values = std::array<float, numParams>;

/** The table row at `index`, limited to 0..numParams-1. The table is built on the first call
    (thread-safe) and is read-only afterwards; a returned reference stays valid for the life of
    the program. Not for the audio thread. */
const ParamSpec& getParamSpec (int index);

/** A value array holding every row's default (the INIT sound). */
Values defaultValues();

// ---------------------------------------------------------------------------------------------
// Row numbers.

constexpr int numLanes = 7;

/** The lanes' names, by lane index: the names of their switch rows and the start of the names of
    their length rows. */
inline constexpr std::array<const char*, numLanes> laneNames {
    "NOTE", "OCTAVE", "VELOCITY", "GATE", "RATCHET", "CHANCE", "ORNAMENT"
};

enum HarpRow : int
{
    rowMode = 0,
    rowRate = 1,
    rowOctaves = 2,
    rowOctDir = 3,
    rowGate = 4,
    rowSwing = 5,
    rowHold = 6,
    rowVelMode = 7,
    rowVelocity = 8,
    rowChange = 9,
    rowStrum = 10,
    rowTempo = 11,
    rowRun = 12,
    rowLanesOn = 13,
    rowFirstLaneOn = 14,      // lane n's switch is rowFirstLaneOn + n
    rowFirstLaneLength = 21,  // lane n's LENGTH is rowFirstLaneLength + n
    rowRubber = 28,
    rowRubberCycle = 29,
    rowRatchetShape = 30,
    rowRatchetFade = 31,
    rowKey = 32,
    rowScale = 33,
    rowArcOn = 34,
    rowArcBars = 35,
    rowArcShape = 36,
    rowArcDepth = 37,
    rowArcOctaves = 38,
    rowArcVelocity = 39,
    rowArcGate = 40,
    rowArcOrnaments = 41,
    rowHandsOn = 42,
    rowHandsSplit = 43,
    rowLeftChannel = 44,
    rowLeftOctave = 45,
    rowCanonOn = 46,
    rowCanonDelay = 47,
    rowCanonInterval = 48,
    rowCanonInvert = 49,
    rowCanonChannel = 50,
    rowCanonVelocity = 51,
    rowFreeze = 52,
    rowOctUp = 53,
    rowOctDown = 54,
    rowHalf = 55,
    rowDouble = 56,
    rowReverse = 57,
    rowFill = 58,
    rowRest = 59,
    rowFreezeLength = 60,
    rowOpenSource = 61,
    rowOpenDepth = 62,
    rowChannelIn = 63,
    rowChannelOut = 64,
    rowLowKey = 65,
    rowHighKey = 66,
    rowThru = 67,
    rowClockOut = 68
};

/** Row of lane `lane`'s switch and of its LENGTH. */
constexpr int laneOnRow (int lane) noexcept { return rowFirstLaneOn + lane; }
constexpr int laneLengthRow (int lane) noexcept { return rowFirstLaneLength + lane; }

/** The eight performance keys (momentary rows), in row order. */
constexpr int firstMomentaryRow = rowFreeze;
constexpr int numMomentaryRows = 8;

/** MODE choices. */
enum Mode : int
{
    modeUp = 0,
    modeDown,
    modeUpDown,
    modeUpAndDown,
    modeDownUp,
    modeOrder,
    modeRandom,
    modeWalk,
    modeConverge,
    modeDiverge,
    modeThumb,
    modePinky,
    modeChord
};

/** OCTAVE DIRECTION choices. */
enum OctaveDirection : int
{
    octDirUp = 0,
    octDirDown = 1,
    octDirBoth = 2
};

/** VELOCITY FROM choices. */
enum VelocityFrom : int
{
    velocityAsPlayed = 0,
    velocityFixed = 1
};

/** CHANGE choices: when a new chord takes over. */
enum Change : int
{
    changeKeepPlace = 0,
    changeRestart,
    changeNextBeat,
    changeNextBar
};

/** ARC SHAPE choices. */
enum ArcShape : int
{
    arcSwell = 0,
    arcRise,
    arcFall,
    arcBreath
};

/** SPLIT choices of TWO HANDS. */
enum Split : int
{
    splitLowHigh = 0,
    splitInterlock = 1
};

/** OPEN BY choices. */
enum OpenSource : int
{
    openOff = 0,
    openVelocity,
    openAftertouch,
    openModWheel
};
} // namespace keld::rowandel
