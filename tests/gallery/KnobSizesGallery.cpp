// Gallery view of knobs across the sizes the window uses, from the smallest (24 px) to the big
// variant: every row one size, every column one value, so that a glance down a column shows whether
// the pointer and the value arc read the same value at every size. Rendered at 1x and 2x.
#include "gallery/Gallery.h"
#include "gallery/KnobCases.h"
#include "gallery/Sheet.h"

namespace
{
using keld::gallery::KnobCase;
using keld::gallery::Sheet;

const KnobCase knobValues[] = {
    { "0", 0.0, false, true },           { "0.25", 0.25, false, true }, { "0.5", 0.5, false, true },
    { "0.75", 0.75, false, true },       { "1", 1.0, false, true },     { "BIPOLAR 0.2", 0.2, true, true },
    { "BIPOLAR 0.8", 0.8, true, true },  { "DISABLED 0.6", 0.6, false, false },
};

// Component sizes; the knob itself is 4 px smaller (the drawing insets it by 2 on every side).
const int knobSizes[] = { 24, 28, 32, 34, 40, 48, 57, 60, 61, 64 };

std::unique_ptr<juce::Component> makeKnobSizes()
{
    juce::StringArray columns, rows;
    for (const auto& v : knobValues)
        columns.add (v.caption);
    for (int size : knobSizes)
        rows.add (juce::String (size) + " PX");
    auto sheet = std::make_unique<Sheet> ("KNOB SIZES", columns, rows, 84, 72);
    for (int r = 0; r < (int) std::size (knobSizes); ++r)
        for (int c = 0; c < (int) std::size (knobValues); ++c)
            sheet->place (keld::gallery::makeKnob (knobValues[c]), r, c, { knobSizes[r], knobSizes[r] });
    return sheet;
}

const keld::gallery::Registration knobSizesView { { "look-knob-sizes", 0, 0, { 1.0f, 2.0f }, makeKnobSizes } };
} // namespace
