#pragma once

#include "look/WindowOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace keld::tarn::ui
{
/** A header key drawn as a 14-pixel line icon centred in the key, in the current skin: ink `dim`,
    `text` when hovered, `accent` when toggled on, faint when disabled; a soft accent field behind
    it while toggled on or pressed. Clicking, toggling and tooltips are `juce::Button`'s. */
class IconKey : public juce::Button
{
public:
    enum Kind
    {
        random = 0,  // a die
        undo = 1,
        redo = 2,
        history = 3, // a clock
        reset = 4,   // a knob turned back
        midi = 5,    // a five-pin socket
        sine = 6     // a decaying sine wave
    };

    /** `kind` is fixed for the key's life; any value outside 0..6 draws no icon. */
    explicit IconKey (int kind, const juce::String& name = {});
    ~IconKey() override;

    /** The icon drawn. */
    const int kind;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconKey)
};
} // namespace keld::tarn::ui
