#pragma once

#include "look/WindowOnly.h"

// The RANDOM roll as pure functions of the sound, the ticked parts, the amount and a random
// source: the editor hands them the processor's values, material and lanes and its generator.
// Only ticked parts change (and ringer A always rings after a tower roll; a rolled lane also
// switches LANES on); every value stays finite and inside its row's range, every note inside
// 0..127.

#include "harp/Lanes.h"
#include "harp/Params.h"
#include "tower/Material.h"
#include "tower/Params.h"

#include <vector>

namespace keld::tarn
{
/** A new town of 4 or 8 chords (even odds): diatonic triads of `key` (0..11) and SCALE `scale`
    (0..7) with roots from 48 + key to 59 + key, the first on the key's own degree, each next one
    a degree move of 3, 4, -3, 2, 5 or -2 from the last (the octave never moves). */
std::vector<std::vector<int>> newTown (int key, int scale, juce::Random& random);

namespace roll
{
/** A tower roll's strength: the amount held to 0.05..1 (a roll always moves something). */
float towerStrength (float amount);

/** One integer or real row moved `strength` of the way from `value` towards the target the draw
    `u` (0..1) picks in its range; an integer row is rounded to the nearest whole number, a half
    to even. */
float moveRow (const ParamSpec& spec, float value, float strength, float u);

/** Rolls the tower parts `towerNames` of `tower` and `material` by `amount` (0..1): every row of
    a ticked part is drawn afresh, the fix-ups keep what the tower can play, and TOWN re-voices a
    clip's town (`townFromClip`) or replaces the town with a new one. */
void rollTower (Values& tower, Material& material, bool townFromClip, const juce::StringArray& towerNames,
                float amount, juce::Random& random);

/** Rolls the harp parts `harpNames` (modules and lanes) of `harp` and `lanes` by `amount`. */
void rollHarp (rowandel::Values& harp, rowandel::Material& lanes, const juce::StringArray& harpNames, float amount,
               juce::Random& random);

/** Moves a note by octaves until it lies in 0..127. */
int intoMidiRange (int note);
} // namespace roll
} // namespace keld::tarn
