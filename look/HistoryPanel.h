#pragma once

#include <juce_core/juce_core.h>

namespace keld::tarn::ui
{
/** The list of undo steps over the processor's undo manager.

    Every named undo step of the program carries a name made by `name`: the label, the unit
    separator U+001F, then the time the step was made, so that the history can show both. */
class HistoryPanel
{
public:
    /** The character between a step's label and its time stamp. */
    static constexpr juce::juce_wchar separator = 0x1f;

    /** Stamps an undo step's name: `label`, U+001F, then the current system time in whole
        milliseconds since 1970, in decimal digits (a minus sign leads a negative value). */
    static juce::String name (const juce::String& label);
};
} // namespace keld::tarn::ui
