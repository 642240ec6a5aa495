// Gallery view of knobs across the sizes the window uses, from the smallest (24 px) to the big
// variant: every row one size, every column one value, so that a glance down a column shows whether
// the pointer and the value arc read the same value at every size. Rendered at 1x and 2x.
#include "gallery/Gallery.h"
#include "gallery/Sheet.h"

namespace
{
using keld::gallery::Sheet;

struct KnobValue
{
    const char* caption;
    double value;
    bool bipolar, enabled;
};

const KnobValue knobValues[] = {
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
        {
            auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            knob->setRange (0.0, 1.0);
            knob->setValue (knobValues[c].value, juce::dontSendNotification);
            if (knobValues[c].bipolar)
                knob->getProperties().set ("bipolar", true);
            knob->setEnabled (knobValues[c].enabled);
            sheet->place (std::move (knob), r, c, { knobSizes[r], knobSizes[r] });
        }
    return sheet;
}

const keld::gallery::Registration knobSizes_ { { "look-knob-sizes", 0, 0, { 1.0f, 2.0f }, makeKnobSizes } };
} // namespace
