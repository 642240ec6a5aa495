// The tower view's own drawing, under its controls: the background, the brand, the status line and
// the field behind the preset name.

#include "editor/PluginEditor.h"

namespace
{
using Look = keld::tarn::LookAndFeel;

void paintBrand (juce::Graphics& g)
{
    const auto& p = keld::tarn::currentPalette();
    const auto face = Look::heading (24.0f);
    g.setFont (face);
    g.setColour (p.text);
    g.drawText ("KELD", juce::Rectangle<int> (24, 12, 120, 32), juce::Justification::centredLeft, true);
    const int w = (int) face.getStringWidthFloat ("KELD ");
    g.setColour (p.accent);
    g.drawText ("TARN", juce::Rectangle<int> (24 + w, 12, 200, 32), juce::Justification::centredLeft, true);
}

void paintStatus (juce::Graphics& g, const juce::String& text)
{
    if (text.isEmpty())
        return;
    g.setFont (Look::font (11.0f));
    g.setColour (keld::tarn::currentPalette().accent);
    g.drawFittedText (text, juce::Rectangle<int> (200, 49, 600, 13), juce::Justification::centred, 1, 0.7f);
}

/** The field behind the preset name: the button's bounds, 26 units wider on each side. */
void paintPresetField (juce::Graphics& g, juce::Rectangle<int> button)
{
    const juce::Rectangle<int> r (button.getX() - 26, button.getY(), std::max (button.getWidth() + 52, 0),
                                  std::max (button.getHeight(), 0));
    const auto& p = keld::tarn::currentPalette();
    if (p.glow)
    {
        Look::drawField (g, r.toFloat(), false);
        return;
    }
    const float corner = (float) r.getHeight() * 0.5f;
    g.setColour (p.well);
    g.fillRoundedRectangle (r.toFloat(), corner);
    g.setColour (p.line);
    g.drawRoundedRectangle ((float) r.getX() + 0.5f, (float) r.getY() + 0.5f, (float) std::max (r.getWidth() - 1, 0),
                            (float) std::max (r.getHeight() - 1, 0), corner, 1.0f);
}
} // namespace

void KeldTarnEditor::Content::paint (juce::Graphics& g)
{
    Look::drawBackground (g, getLocalBounds());
    paintBrand (g);
    paintStatus (g, editor.statusText);
    paintPresetField (g, editor.presetButton.getBounds());
}
