#pragma once

// The row type both parameter tables are written in, and the row makers they are written with.

#include <juce_core/juce_core.h>

namespace keld
{
/** The kind of a parameter row. Momentary rows (the harp's performance keys) exist in the harp's
    table only. */
enum class ParamKind : int
{
    real = 0,
    integer = 1,
    toggle = 2,
    choice = 3,
    momentary = 4
};

/** One row of a parameter table. */
struct ParamSpec
{
    juce::String id;          // host parameter ID and state key
    juce::String name;        // display name, upper case
    juce::String unit;        // unit label, empty except where a row says otherwise
    ParamKind kind = ParamKind::real;
    float min = 0.0f;
    float max = 1.0f;
    float defaultValue = 0.0f;
    float centre = 0.0f;      // skew midpoint of a real row, 0 when linear
    juce::StringArray choices;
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
    p.kind = ParamKind::choice;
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
    p.kind = ParamKind::real;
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
    p.kind = ParamKind::integer;
    p.min = (float) min;
    p.max = (float) max;
    p.defaultValue = (float) defaultValue;
    return p;
}

/** A switch; `on` is its default. */
inline ParamSpec toggle (const juce::String& id, const juce::String& name, bool on)
{
    ParamSpec p;
    p.id = id;
    p.name = name;
    p.kind = ParamKind::toggle;
    p.min = 0.0f;
    p.max = 1.0f;
    p.defaultValue = on ? 1.0f : 0.0f;
    return p;
}

/** A key that is on only while held; off by default. */
inline ParamSpec momentary (const juce::String& id, const juce::String& name)
{
    ParamSpec p;
    p.id = id;
    p.name = name;
    p.kind = ParamKind::momentary;
    p.min = 0.0f;
    p.max = 1.0f;
    p.defaultValue = 0.0f;
    return p;
}
} // namespace rows
} // namespace keld
