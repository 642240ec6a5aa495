/*
 * Checks isPopupClick over ten modifier combinations: a right button, or ctrl with any button or
 * none, counts as a popup click, while left, middle, shift or alt without ctrl, or no flags at
 * all, do not. One table holds for every platform.
 */
#include "look/PopupClick.h"

#include <gtest/gtest.h>

namespace
{
TEST (PopupClick, RightButtonOrCtrlOnEveryPlatform)
{
    using M = juce::ModifierKeys;
    struct Case
    {
        const char* what;
        int flags;
        bool popup;
    };
    const Case cases[] = {
        { "left", M::leftButtonModifier, false },
        { "right", M::rightButtonModifier, true },
        { "ctrl + left", M::leftButtonModifier | M::ctrlModifier, true },
        { "ctrl + right", M::rightButtonModifier | M::ctrlModifier, true },
        { "ctrl + middle", M::middleButtonModifier | M::ctrlModifier, true },
        { "ctrl with no button (a release)", M::ctrlModifier, true },
        { "middle", M::middleButtonModifier, false },
        { "shift + left", M::leftButtonModifier | M::shiftModifier, false },
        { "alt + left", M::leftButtonModifier | M::altModifier, false },
        { "no button, no key", 0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keld::tarn::ui::isPopupClick (M (c.flags)), c.popup) << c.what;
}
} // namespace
