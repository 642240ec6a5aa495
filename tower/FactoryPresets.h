#pragma once

#include "tower/Material.h"
#include "tower/Params.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace keld::tarn
{
/** One tower factory preset: a complete tower sound. */
struct Preset
{
    juce::String name;
    Values values {};    // all 83 tower rows, plain units
    Material material;   // the complete tower material
};

/** The 40 tower factory presets, "INIT" first. A preset's position is its tower preset index.
    Built on the first call (thread-safe) and read-only afterwards. Message thread only. */
const std::vector<Preset>& getFactoryPresets();

// ---------------------------------------------------------------------------------------------
/** The factory list as written, and the reader that turns it into presets. */
namespace factory
{
/** One preset as written: its name; the rows that differ from the table defaults as
    "id=value" pairs separated by semicolons, in row order (a choice by its text, a toggle as
    on or off, integers and reals as numbers); and its town as chords of MIDI notes separated by
    slashes, lowest note first (nullptr keeps the default town). */
struct PresetText
{
    const char* name;
    const char* values;
    const char* town;
};

constexpr int numFactoryPresets = 40;

/** The written list, in preset order. */
const std::array<PresetText, numFactoryPresets>& presetTexts();

/** Sets the rows named in `text` on `values`. Every pair that cannot be applied exactly is
    reported and leaves `values` unchanged: an unknown id, a missing '=', a value that is not of
    the row's kind (a choice text the row does not offer, a toggle other than on/off, an integer
    that is not a whole number, a number with trailing text), a value outside the row's range, a
    value equal to the row's default, or a row listed twice or out of row order.
    Returns the errors, empty when the whole text was applied. */
juce::StringArray readValues (const char* text, Values& values);

/** Reads a town of exactly four chords. Each chord holds 1..8 whole MIDI notes (0..127),
    rising. On any error `town` is left unchanged. Returns the errors, empty when read. */
juce::StringArray readTown (const char* text, std::vector<std::vector<int>>& town);

/** Every error met in reading the written list, each prefixed by the preset's index and name;
    empty when the list reads cleanly. */
juce::StringArray readErrors();
} // namespace factory
} // namespace keld::tarn
