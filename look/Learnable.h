#pragma once

#include "look/WindowOnly.h"

#include "look/PopupClick.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <type_traits>

namespace keld::tarn::ui
{
/** A framework control (slider, text button, combo box, icon key) that leaves popup-menu clicks
    (right button, or ctrl held: `isPopupClick`) to the MIDI-learn menu: such a press never turns,
    presses or opens the control. The editor listens to the mouse events of all its children and
    opens the menu for the "midiTarget" property it finds on the clicked component or a parent
    (for a combo box the click may land on its label, a child of the box).

        keld::tarn::ui::Learnable<juce::Slider> tempo;          // same constructors as the control
        tempo.getProperties().set ("midiTarget", 9);

    The press decides for the whole gesture: a plain press keeps its drag and release even if ctrl
    goes down meanwhile (so a knob always ends the change gesture it began), and a popup press
    keeps the control out of the gesture to its end. A combo box, which on Linux would open its
    list on ctrl-click by itself, is covered the same way (its label's events come through here).
    A button is never left drawn pressed by a popup click (the press's focus change would mark it
    down, and the release that clears that must not reach it, or it would click). */
template <typename Control>
class Learnable : public Control
{
public:
    using Control::Control;
    ~Learnable() override = default;

    void mouseDown (const juce::MouseEvent& e) override
    {
        leftToLearn = isPopupClick (e);
        if (! leftToLearn)
            Control::mouseDown (e);
        else
            showUnpressed();
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! leftToLearn)
            Control::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! leftToLearn)
            Control::mouseUp (e);
        else
            showUnpressed();
    }

    /** A second popup click in quick succession is still a popup click: it must not, say, put a
        knob back to its default value. */
    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! leftToLearn && ! isPopupClick (e))
            Control::mouseDoubleClick (e);
    }

private:
    void showUnpressed()
    {
        if constexpr (std::is_base_of_v<juce::Button, Control>)
            Control::setState (Control::isEnabled() && Control::isMouseOver() ? juce::Button::buttonOver
                                                                               : juce::Button::buttonNormal);
    }

    bool leftToLearn = false; // the gesture under way began as a popup-menu click
};
} // namespace keld::tarn::ui
