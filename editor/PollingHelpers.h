#pragma once

#include "look/WindowOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the editor's poll does to a control: each writes only when the control differs, so that a
    tick in which nothing changed repaints nothing. */
namespace keld::tarn::poll
{
/** The alpha of a control the settings make meaningless (it stays usable). */
constexpr float dimmed = 0.75f;

/** Sets a control's alpha when it is more than 0.01 away from it. */
inline void fadeTo (juce::Component& c, float alpha)
{
    if (std::abs (c.getAlpha() - alpha) > 0.01f)
        c.setAlpha (alpha);
}

/** Shows or hides a control when it is not so already. */
inline void setShown (juce::Component& c, bool shown)
{
    if (c.isVisible() != shown)
        c.setVisible (shown);
}
} // namespace keld::tarn::poll
