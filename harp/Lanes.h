#pragma once

#include "harp/Params.h"

#include <juce_core/juce_core.h>

#include <array>

namespace keld::rowandel
{
constexpr int stepsPerLane = 32;

/** Lane indices; also the digit in a lane's parameter ids. */
enum Lane : int
{
    laneNote = 0,
    laneOctave = 1,
    laneVelocity = 2,
    laneGate = 3,
    laneRatchet = 4,
    laneChance = 5,
    laneOrnament = 6
};

/** NOTE lane values: the role that chooses a step's note; 0 leaves it to MODE. */
enum Role : int
{
    roleMode = 0,
    roleBass,
    roleSecond,
    roleThird,
    roleFourth,
    roleFifth,
    roleTop,
    roleRoot,
    roleChordThird,
    roleChordFifth,
    roleSeventh,
    roleNew,
    roleRepeat
};

/** ORNAMENT lane values. */
enum Ornament : int
{
    ornamentNone = 0,
    ornamentGrace,
    ornamentMordent,
    ornamentTrill,
    ornamentTurn,
    ornamentPassing
};

/** The value at which a lane leaves a step as it is. */
inline constexpr std::array<float, numLanes> laneNeutralValues { 0.0f, 0.0f, 0.75f, 0.5f, 1.0f, 1.0f, 0.0f };

/** How far a step may lie from its lane's neutral value and still count as neutral. */
constexpr float laneNeutralTolerance = 1.0e-4f;

using LaneSteps = std::array<float, (size_t) (numLanes * stepsPerLane)>;

/** Every step of every lane at its lane's neutral value. */
constexpr LaneSteps makeNeutralSteps() noexcept
{
    LaneSteps a {};
    for (int lane = 0; lane < numLanes; ++lane)
        for (int step = 0; step < stepsPerLane; ++step)
            a[(size_t) (lane * stepsPerLane + step)] = laneNeutralValues[(size_t) lane];
    return a;
}

/** The seven lanes of 32 steps, lane-major (all steps of lane 0, then lane 1, ...). Plain data:
    copied whole into and out of the engine's pending slot. A default-made block is neutral. */
struct Lanes
{
    LaneSteps steps = makeNeutralSteps();

    float& at (int lane, int step) noexcept { return steps[(size_t) (lane * stepsPerLane + step)]; }
    float at (int lane, int step) const noexcept { return steps[(size_t) (lane * stepsPerLane + step)]; }

    /** True when all 32 steps of `lane` lie within laneNeutralTolerance (inclusive) of the lane's
        neutral value. Length and switch do not matter. Lanes outside 0..6 are limited to it. */
    bool isNeutral (int lane) const noexcept;

    bool operator== (const Lanes&) const = default;
};

/** The harp's editable material: the same seven lanes, carried by presets, the held state, the
    saved state and undo steps. A default-made Material is neutral in every lane. */
struct Material : Lanes
{
    Material() noexcept = default;
    explicit Material (const Lanes& l) noexcept : Lanes (l) {}
};

/** The display text of one step value of `lane`; any lane outside 0..6 shows a percentage. */
juce::String laneValueText (int lane, float value);

/** The lane of a part name ("NOTE" .. "ORNAMENT", exact), or -1. */
int laneOfPart (const juce::String& part);

/** Rolls one lane at random with `amount` 0 (few changes, mostly back to neutral) .. 1 (a new
    lane throughout). May set the lane's LENGTH in `values`, rewrites steps of the lane in
    `lanes`, and always switches the lane and LANES on. Every number comes from `random`, in a
    fixed order, so one seed gives one result. A lane outside 0..6 is limited to it, and the
    LENGTH is read limited to 1..32. Message thread. */
void rollLane (Values& values, Material& lanes, int lane, float amount, juce::Random& random);
} // namespace keld::rowandel
