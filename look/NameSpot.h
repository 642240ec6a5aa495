#pragma once

#include "look/WindowOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace keld::thanks
{
/** An invisible click target that the editor lays over the brand: a plain click on it calls
    `onClick` (the editor shows the thanks page). It paints nothing.

    The click counts at the release: a popup-menu click (the right button, or ctrl held) does
    nothing, and neither does a release outside the spot. */
class NameSpot : public juce::Component, public juce::SettableTooltipClient
{
public:
    NameSpot();
    ~NameSpot() override;

    /** What a click does; empty until the owner sets it. */
    std::function<void()> onClick;

    void mouseUp (const juce::MouseEvent& e) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameSpot)
};
} // namespace keld::thanks
