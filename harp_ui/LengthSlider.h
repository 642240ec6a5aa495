#pragma once

#include "look/WindowOnly.h"

#include "look/Learnable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace keld::rowandel::ui
{
/** A lane's LENGTH beside its switch: a small field showing the number of steps, dragged up and
    down. The lanes view sets its range, style, drag and attachment; a popup-menu click goes to
    the MIDI-learn menu (it is `Learnable`). Drawn dimmer while it or a parent is disabled. */
class LengthSlider : public keld::tarn::ui::Learnable<juce::Slider>
{
public:
    LengthSlider() = default;
    ~LengthSlider() override = default;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LengthSlider)
};
} // namespace keld::rowandel::ui
