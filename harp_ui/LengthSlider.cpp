/*
 * Paints the slider as a framed field with its current value, cut to a whole number, centred in
 * it, instead of the framework's slider drawing.
 */
#include "harp_ui/LengthSlider.h"

#include "look/LookAndFeel.h"

namespace keld::rowandel::ui
{
void LengthSlider::paint (juce::Graphics& g)
{
    using keld::tarn::LookAndFeel;

    const auto& p = keld::tarn::currentPalette();
    // The field sits half a pixel in and two pixels down, one pixel narrower and four shorter than
    // the slider; jmax keeps a tiny slider at zero size.
    const juce::Rectangle<float> field (0.5f, 2.0f, (float) juce::jmax (0, getWidth() - 1), (float) juce::jmax (0, getHeight() - 4));
    LookAndFeel::drawField (g, field, isMouseOverOrDragging());

    g.setColour (isEnabled() ? p.text : keld::tarn::quietText (p));
    g.setFont (LookAndFeel::font (12.0f));
    g.drawText (juce::String ((int) getValue()), field, juce::Justification::centred, true);
}
} // namespace keld::rowandel::ui
