#pragma once

#include "harp/Lanes.h"
#include "harp/Params.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace keld::rowandel
{
/** One harp factory preset: a complete harp sound. */
struct Preset
{
    juce::String name;
    juce::String bank;   // empty for INIT
    Values values {};    // all 69 harp rows, plain units
    Material lanes;      // all seven lanes, 32 steps each
};

/** The harp factory presets: INIT at 0 (the table defaults and neutral lanes), then the 109
    presets of the nine banks, so harp preset i is entry i. Built on the first call
    (thread-safe) from the written texts and read-only afterwards. Message thread. */
const std::vector<Preset>& getFactoryPresets();

// ---------------------------------------------------------------------------------------------
/** The compact preset notation and the written factory table. */
namespace factory
{
/** Number of written presets (INIT is not written). */
constexpr int numWrittenPresets = 109;

/** Reads a preset text onto `values` and `lanes`: blank-separated tokens "key=value", applied
    left to right, each naming only what it changes (see FactoryPresets.cpp for the keys and
    value forms). A token with an unknown key or a value of the wrong form changes nothing,
    except that "vf" always sets VELOCITY FROM and a lane text that breaks off keeps the steps
    read before the break.
    Returns every token that did not take effect exactly as written: one that changed nothing,
    one that took effect only in part, and one whose number was read from a prefix of its value
    or limited to its row's range. Reading itself never fails. */
juce::StringArray readNotation (const juce::String& text, Values& values, Material& lanes);

/** The written text of harp preset `index` (1..109); empty for INIT and out of range. */
juce::String presetText (int index);

/** The tokens of harp preset `index` (1..109) that readNotation reports when the preset is read
    from fresh defaults; empty when every token took effect as written, and for INIT. */
juce::StringArray unreadTokens (int index);
} // namespace factory
} // namespace keld::rowandel
