#pragma once

#include "look/WindowOnly.h"

#include "look/Learnable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace keld::rowandel::ui
{
/** A key of the PERFORM row that bends the harp only while it is held: a press calls
    `onHold (true)`, the release `onHold (false)`. The button's own press handling never runs,
    so a hold key never shows the framework's pressed state, never clicks and never toggles by
    itself; its lit state is set from outside (from the parameter it holds). A popup-menu click
    (right button or ctrl) is left to the MIDI-learn menu and changes nothing; the press decides
    for its release, so a key pressed plainly is always let go, whatever keys are down then.

        HoldKey freeze { "FREEZE" };
        freeze.onHold = [param] (bool down) { ... write 1 or 0 as one gesture ... };

    A key destroyed while it is held lets go first (calls `onHold (false)`), so no pattern stays
    bent when the window closes in the middle of a hold. */
class HoldKey : public keld::tarn::ui::Learnable<juce::TextButton>
{
public:
    explicit HoldKey (const juce::String& text);
    ~HoldKey() override;

    /** Called with true when the key is pressed and false when it is let go; may be empty. */
    std::function<void (bool)> onHold;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void hold (bool down);

    bool held = false; // pressed and not yet let go: the destructor lets go of it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoldKey)
};
} // namespace keld::rowandel::ui
