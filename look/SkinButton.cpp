/*
 * Paints the view-menu button as a 14-pixel ring centred in its bounds, with the pie half from 0
 * to pi filled in the same colour: `text` while highlighted, `dim` otherwise; the down state is
 * ignored.
 */
#include "look/SkinButton.h"

#include "look/Palette.h"

SkinButton::SkinButton (const juce::String& name) : juce::Button (name) {}

SkinButton::~SkinButton() = default;

void SkinButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto& p = keld::tarn::currentPalette();
    const float ox = ((float) getWidth() - 14.0f) / 2.0f, oy = ((float) getHeight() - 14.0f) / 2.0f;
    g.setColour (highlighted ? p.text : p.dim);
    g.drawEllipse (ox, oy, 14.0f, 14.0f, 1.3f);
    juce::Path half;
    half.addPieSegment (ox, oy, 14.0f, 14.0f, 0.0f, juce::MathConstants<float>::pi, 0.0f);
    g.fillPath (half);
}
