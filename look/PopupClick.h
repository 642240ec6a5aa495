#pragma once

#include "look/WindowOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace keld::tarn::ui
{
/** The one rule for a popup-menu click in the whole program: the right button, or any button
    with ctrl held. The framework counts ctrl only on macOS, so never test
    `ModifierKeys::isPopupMenu` alone: every control, view and menu trigger asks this instead.

        if (keld::tarn::ui::isPopupClick (e)) { showMenu(); return; }
*/
inline bool isPopupClick (const juce::ModifierKeys& mods) noexcept
{
    return mods.isPopupMenu() || mods.isCtrlDown();
}

inline bool isPopupClick (const juce::MouseEvent& e) noexcept
{
    return isPopupClick (e.mods);
}
} // namespace keld::tarn::ui
