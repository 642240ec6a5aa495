#pragma once

#include "look/WindowOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The header button that opens the view menu of skins and sizes: a 14-pixel circle with its right
    half filled, `dim`, or `text` under the mouse. Toggle and pressed states change nothing. */
class SkinButton : public juce::Button
{
public:
    explicit SkinButton (const juce::String& name = {});
    ~SkinButton() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkinButton)
};
