#pragma once

#include <juce_core/juce_core.h>

/** The names of the processor's undo steps. Every named step carries a stamped name: its label,
    the unit separator U+001F, then the time the step was made, so that a history can show both. */
namespace keld::tarn::undo
{
/** The character between a step's label and its time stamp. */
constexpr juce::juce_wchar separator = 0x1f;

/** Stamps an undo step's name: `label`, U+001F, then the current system time in whole
    milliseconds since 1970, in decimal digits (a minus sign leads a negative value). */
juce::String stepName (const juce::String& label);

/** The label of a stamped name: the text before the first U+001F (the whole name without one),
    "CHANGE" when that is empty. */
juce::String labelOf (const juce::String& stamped);

/** The time of a stamped name in milliseconds since 1970: the number after the first U+001F, 0
    when there is none. */
juce::int64 millisOf (const juce::String& stamped);
} // namespace keld::tarn::undo
