#pragma once

#include "look/WindowOnly.h"

// How the harp's controls are bound to the harp parameters: the control carries the MIDI-learn
// target of its parameter ("midiTarget" = 83 + the harp row) and an attachment to the parameter
// tree keeps the control and the parameter in step both ways.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class KeldTarnProcessor;

namespace keld::rowandel::ui
{
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

/** The MIDI-learn target of harp row `index`. */
constexpr int harpMidiTarget (int index) noexcept { return 83 + index; }

/** Sets the control's "midiTarget" to that of harp row `index` and attaches it to the row's
    parameter ("harp_" and the row's id; the row is limited to 0..68). The control must outlive
    the attachment. */
std::unique_ptr<SliderAttachment> bindHarpSlider (KeldTarnProcessor& processor, juce::Slider& slider, int index);
std::unique_ptr<ButtonAttachment> bindHarpButton (KeldTarnProcessor& processor, juce::Button& button, int index);
std::unique_ptr<ComboBoxAttachment> bindHarpBox (KeldTarnProcessor& processor, juce::ComboBox& box, int index);
} // namespace keld::rowandel::ui
