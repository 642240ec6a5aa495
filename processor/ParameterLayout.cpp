/*
 * Turns each row of the tower and harp parameter tables into a host parameter. The row's kind
 * picks the JUCE parameter class. Real rows are skewed so their centre sits mid-travel, and they
 * get text built from unit and range. makeParameterLayout adds tower rows, then harp rows under
 * prefixed ids and names, and skips any row that yields no parameter.
 */
#include "processor/ParameterLayout.h"

#include "harp/Params.h"
#include "tower/Params.h"

#include <cmath>

namespace keld
{
// NormalisableRange maps travel x to proportion x^(1/skew), so the skew that sends x = 0.5 to the
// centre's proportion p is log 0.5 / log p. For example, range 0..100 with centre 25 gives p =
// 0.25 and skew 0.5.
double skewForCentre (float min, float max, float centre) noexcept
{
    // Written as a negation so a NaN centre also falls back to linear; a centre at min or max
    // would give log 0 or division by log 1.
    if (! (centre > min && centre < max))
        return 1.0;
    const double proportion = ((double) centre - (double) min) / ((double) max - (double) min);
    return std::log (0.5) / std::log (proportion);
}

juce::String percentText (float value)
{
    // Halves go away from zero; the product is formed as the parameter holds it, in float.
    const long percent = std::lround (value * 100.0f);
    return juce::String (percent) + "%";
}

juce::String towerValueText (float value, const juce::String& unit, float rowMax)
{
    // The unit check comes first, so a BPM row never shows as a percent: 120 reads "120.0 BPM".
    if (unit == "BPM")
        return juce::String (value, 1) + " BPM";
    // Rows whose maximum is at most 2 read as fractions: 0.5 shows as "50%". Wider rows show two
    // decimals.
    if (rowMax <= 2.0f)
        return percentText (value);
    return juce::String (value, 2);
}

juce::String harpValueText (float value, const juce::String& unit, ParamKind kind, float rowMin, float rowMax)
{
    if (unit == "BPM")
        return juce::String (value, 1) + " BPM";
    if (kind == ParamKind::momentary)
        return value >= 0.5f ? "ON" : "OFF";
    // Bipolar rows show an explicit plus: 0.25 gives "+25%", -0.25 gives "-25%" with the sign from
    // percentText, and 0 gives "0%".
    if (rowMin < 0.0f)
        return (value > 0.0f ? "+" : "") + percentText (value);
    if (rowMax <= 2.0f)
        return percentText (value);
    return juce::String (value, 2);
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParamSpec& row,
                                                           const juce::String& id,
                                                           const juce::String& name,
                                                           bool harp)
{
    // Version hint 1 for every parameter.
    const juce::ParameterID pid { id, 1 };

    switch (row.kind)
    {
        case ParamKind::real:
        case ParamKind::momentary:
        {
            // A momentary tower row makes no parameter, so the layout skips it.
            if (row.kind == ParamKind::momentary && ! harp)
                return {};

            const juce::NormalisableRange<float> range (row.min, row.max, 0.0001f,
                                                        (float) skewForCentre (row.min, row.max, row.centre));
            // The text lambdas keep their own copies of these fields, not references into the row.
            const auto unit = row.unit;
            const auto kind = row.kind;
            const auto min = row.min;
            const auto max = row.max;

            std::function<juce::String (float, int)> text;
            if (harp)
                text = [unit, kind, min, max] (float v, int) { return harpValueText (v, unit, kind, min, max); };
            else
                text = [unit, max] (float v, int) { return towerValueText (v, unit, max); };

            return std::make_unique<juce::AudioParameterFloat> (
                pid, name, range, row.defaultValue,
                juce::AudioParameterFloatAttributes().withLabel (row.unit).withStringFromValueFunction (std::move (text)));
        }

        case ParamKind::integer:
            // The casts truncate, so a table value of 2.9 becomes 2.
            return std::make_unique<juce::AudioParameterInt> (
                pid, name, (int) row.min, (int) row.max, (int) row.defaultValue,
                juce::AudioParameterIntAttributes().withLabel (row.unit));

        case ParamKind::toggle:
            // A toggle starts on when its table default is 0.5 or more.
            return std::make_unique<juce::AudioParameterBool> (pid, name, row.defaultValue >= 0.5f,
                                                               juce::AudioParameterBoolAttributes());

        case ParamKind::choice:
            // The default value is truncated to a choice index.
            return std::make_unique<juce::AudioParameterChoice> (pid, name, row.choices, (int) row.defaultValue,
                                                                 juce::AudioParameterChoiceAttributes());

        default:
            return {};
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int i = 0; i < keld::tarn::numParams; ++i)
    {
        const auto& row = keld::tarn::getParamSpec (i);
        if (auto p = makeParameter (row, row.id, row.name, false))
            layout.add (std::move (p));
    }

    for (int i = 0; i < keld::rowandel::numParams; ++i)
    {
        const auto& row = keld::rowandel::getParamSpec (i);
        // For example, a harp row with id "x" becomes "harp_x" and shows as "HARP " followed by
        // its name.
        if (auto p = makeParameter (row, harpIdPrefix + row.id, harpNamePrefix + row.name, true))
            layout.add (std::move (p));
    }

    return layout;
}
} // namespace keld
