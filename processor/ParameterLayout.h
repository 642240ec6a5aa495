#pragma once

// The host parameters made from the tower's and the harp's parameter tables: their value texts,
// their skew and the layout the parameter tree is built from.

#include "core/ParamSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace keld
{
/** Prefix of the harp's parameter IDs and of its parameter names in the host. */
inline constexpr const char* harpIdPrefix = "harp_";
inline constexpr const char* harpNamePrefix = "HARP ";

/** Skew of a real row's range: 1 (linear) unless `centre` lies strictly between min and max;
    then the skew that puts `centre` at the middle of the control's travel. */
double skewForCentre (float min, float max, float centre) noexcept;

/** Percent text of a value: value x 100 rounded to the nearest whole number, halves away from
    zero, then "%". */
juce::String percentText (float value);

/** Value text of a real tower parameter (unit, row maximum). */
juce::String towerValueText (float value, const juce::String& unit, float rowMax);

/** Value text of a real or momentary harp parameter (unit, kind, row minimum and maximum). */
juce::String harpValueText (float value, const juce::String& unit, ParamKind kind, float rowMin, float rowMax);

/** The host parameter of one table row, or nullptr for a kind that makes none.
    `harp` picks the harp's value texts and allows the momentary kind. */
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParamSpec& row,
                                                           const juce::String& id,
                                                           const juce::String& name,
                                                           bool harp);

/** The plain value a parameter holds now. */
inline float plainValueOf (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

/** The 83 tower rows in table order, then the 69 harp rows ("harp_" ids, "HARP " names). */
juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout();
} // namespace keld
