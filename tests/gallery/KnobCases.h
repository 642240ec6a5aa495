#pragma once
// Knobs for gallery sheets: one value, centred on zero or not, enabled or not.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace keld::gallery
{
struct KnobCase
{
    const char* caption;
    double value;
    bool bipolar, enabled;
};

/** A rotary knob over 0..1 at the case's value, as the window builds its knobs. */
inline std::unique_ptr<juce::Slider> makeKnob (const KnobCase& c)
{
    auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob->setRange (0.0, 1.0);
    knob->setValue (c.value, juce::dontSendNotification);
    if (c.bipolar)
        knob->getProperties().set ("bipolar", true);
    knob->setEnabled (c.enabled);
    return knob;
}
} // namespace keld::gallery
