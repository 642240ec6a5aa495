#pragma once

#include "look/WindowOnly.h"

// What the window's module menus share: the parameters' plain values read at once, a menu shown
// at the mouse whose answer arrives only while its owner lives, and a named undo step begun so that
// nothing recorded late joins it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>
#include <functional>

namespace keld::tarn::ui
{
/** The plain value of every parameter of a table, by row (a choice as its index, a switch as 0
    or 1). */
template <std::size_t N>
std::array<float, N> plainValues (const std::array<juce::RangedAudioParameter*, N>& parameters)
{
    std::array<float, N> values {};
    for (std::size_t i = 0; i < N; ++i)
        values[i] = parameters[i]->convertFrom0to1 (parameters[i]->getValue());
    return values;
}

/** Shows `menu` asynchronously at the mouse pointer. `chosen` gets the item chosen, never 0 (a
    dismissed menu), and only while `owner` still exists. */
void showMenuAtMouse (juce::PopupMenu menu, juce::Component& owner, std::function<void (int)> chosen);

/** Begins an undo step named `label` (stamped with the time). The parameter tree records changes
    late, on its own timer: what it still holds is recorded first, into the step before. */
void beginNamedStep (juce::AudioProcessorValueTreeState& tree, juce::UndoManager& undo, const juce::String& label);
} // namespace keld::tarn::ui
