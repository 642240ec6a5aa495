#pragma once

#include <juce_core/juce_core.h>

namespace keld::tarn
{
/** One row of a parameter table. The harp's table uses the same row type. */
struct ParamSpec
{
    juce::String id;          // host parameter ID and state key
    juce::String name;        // display name, upper case
    juce::String unit;        // unit label, empty except where a row says otherwise
    int kind = 0;             // 0 real, 1 integer, 2 toggle, 3 choice, 4 momentary (harp only)
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    float centre = 0.0f;      // skew midpoint of a real row, 0 when linear
    juce::StringArray choices;
};

enum ParamKind : int
{
    kindReal = 0,
    kindInteger = 1,
    kindToggle = 2,
    kindChoice = 3,
    kindMomentary = 4
};
} // namespace keld::tarn
