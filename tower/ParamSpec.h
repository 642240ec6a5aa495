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

/** The row makers both parameter tables are written with. Each starts from an empty row. */
namespace rows
{
inline ParamSpec choice (const juce::String& id, const juce::String& name, const juce::StringArray& choices,
                         int defaultIndex)
{
    ParamSpec p;
    p.id = id;
    p.name = name;
    p.kind = kindChoice;
    p.min = 0.0f;
    p.max = (float) (choices.size() - 1);
    p.defaultValue = (float) defaultIndex;
    p.choices = choices;
    return p;
}

inline ParamSpec real (const juce::String& id, const juce::String& name, float min, float max,
                       float defaultValue, const char* unit, float centre)
{
    ParamSpec p;
    p.id = id;
    p.name = name;
    p.unit = unit;
    p.kind = kindReal;
    p.min = min;
    p.max = max;
    p.defaultValue = defaultValue;
    p.centre = centre;
    return p;
}

inline ParamSpec integer (const juce::String& id, const juce::String& name, int min, int max,
                          int defaultValue, const char* unit)
{
    ParamSpec p;
    p.id = id;
    p.name = name;
    p.unit = unit;
    p.kind = kindInteger;
    p.min = (float) min;
    p.max = (float) max;
    p.defaultValue = (float) defaultValue;
    return p;
}

inline ParamSpec toggle (const juce::String& id, const juce::String& name, bool on)
{
    ParamSpec p;
    p.id = id;
    p.name = name;
    p.kind = kindToggle;
    p.min = 0.0f;
    p.max = 1.0f;
    p.defaultValue = on ? 1.0f : 0.0f;
    return p;
}
} // namespace rows
} // namespace keld::tarn
