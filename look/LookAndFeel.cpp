/*
 * Sets up the program's skin: embedded fonts, framework colours from the current palette, and
 * static drawing helpers for fields, panels, backgrounds and tooltips. Each helper reads
 * currentPalette on every call, and the palette's glow flag picks between the two styles. The
 * constructor installs the text face as the default sans-serif and copies the palette into the
 * framework's colour IDs through applyColours.
 */
#include "look/LookAndFeel.h"

#include <BinaryData.h>

namespace keld::tarn
{
namespace
{
/** The display face, parsed once per process on the first heading in SPACE. */
const juce::Typeface::Ptr& syncopate()
{
    // As a function-local static, it is created on the first call, once even under concurrent
    // first calls, and shared from then on.
    static const juce::Typeface::Ptr face =
        juce::Typeface::createSystemTypefaceFor (BinaryData::SyncopateBold_ttf, (size_t) BinaryData::SyncopateBold_ttfSize);
    return face;
}

void drawCornerMarks (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    constexpr float arm = 12.0f;
    const float l = r.getX(), t = r.getY(), rt = r.getRight(), b = r.getBottom();
    juce::Path marks;
    // Each mark is an L: an arm along one edge into the corner, then an arm along the other edge.
    const auto mark = [&marks] (juce::Point<float> a, juce::Point<float> corner, juce::Point<float> c) {
        marks.startNewSubPath (a);
        marks.lineTo (corner);
        marks.lineTo (c);
    };
    mark ({ l, t + arm }, { l, t }, { l + arm, t });
    mark ({ rt - arm, t }, { rt, t }, { rt, t + arm });
    mark ({ l, b - arm }, { l, b }, { l + arm, b });
    mark ({ rt - arm, b }, { rt, b }, { rt, b - arm });
    g.setColour (colour);
    // Mitered joins keep the corners square and butt ends stop the arms exactly at 12 pixels.
    g.strokePath (marks, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void drawPanelTitle (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, const Palette& p)
{
    // An empty title draws nothing, leaving only the panel.
    if (title.isEmpty())
        return;

    // In the glow skin the title gets an accent square and the heading face; otherwise it uses the
    // plain font in the secondary colour. The text is clipped with an ellipsis in a box of fixed
    // width.
    if (p.glow)
    {
        g.setColour (p.accent);
        g.fillRect (area.getX() + 16.0f, area.getY() + 19.0f, 4.0f, 4.0f);
        g.setFont (LookAndFeel::heading (11.0f));
        g.setColour (alpha (p.text, 0xbf));
        g.drawText (title, juce::Rectangle<float> (area.getX() + 27.0f, area.getY() + 10.0f, 249.0f, 22.0f),
                    juce::Justification::centredLeft, true);
    }
    else
    {
        g.setFont (LookAndFeel::font (13.5f));
        g.setColour (secondaryText (p));
        g.drawText (title, juce::Rectangle<float> (area.getX() + 16.0f, area.getY() + 10.0f, 260.0f, 22.0f),
                    juce::Justification::centredLeft, true);
    }
}
} // namespace

LookAndFeel::LookAndFeel()
    : textFace (juce::Typeface::createSystemTypefaceFor (BinaryData::SairaCondensedSemiBold_ttf,
                                                         (size_t) BinaryData::SairaCondensedSemiBold_ttfSize))
{
    // Plain juce::Font objects, including those made by font(), then resolve to the embedded text
    // face.
    setDefaultSansSerifTypeface (textFace);
    applyColours();
}

LookAndFeel::~LookAndFeel() = default;

juce::Font LookAndFeel::font (float size)
{
    // Sizes below 14 are raised to 14, so font (12.0f) and font (13.5f) both give a 14-point font.
    return juce::Font (std::max (14.0f, size)).withExtraKerningFactor (0.06f);
}

juce::Font LookAndFeel::heading (float size)
{
    if (! currentPalette().glow)
        return font (size);
    // The glow heading is 0.72 of the size asked for, but never below the fixed floor: heading
    // (11.0f) gives 7.92, which is raised to that floor.
    return juce::Font (syncopate()).withHeight (std::max (8.658009f, 0.72f * size)).withExtraKerningFactor (0.18f);
}

void LookAndFeel::drawField (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted)
{
    const auto& p = currentPalette();
    // The glow field is a translucent well with an accent outline, both stronger when highlighted;
    // the other skin draws a pill whose corners are half the height.
    if (p.glow)
    {
        g.setColour (alpha (p.well, highlighted ? 0xf2 : 0xb2));
        g.fillRoundedRectangle (area, 3.0f);
        g.setColour (alpha (p.accent, highlighted ? 0x80 : 0x40));
        g.drawRoundedRectangle (area, 3.0f, 1.0f);
    }
    else
    {
        const float corner = area.getHeight() / 2.0f;
        g.setColour (highlighted ? p.face.brighter (0.08f) : p.face);
        g.fillRoundedRectangle (area, corner);
        g.setColour (p.line.brighter (0.1f));
        g.drawRoundedRectangle (area, corner, 1.0f);
    }
}

void LookAndFeel::drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, const juce::String& title)
{
    const auto& p = currentPalette();
    // Reducing the outline by half a pixel puts the one-pixel stroke fully inside the area.
    const auto edge = area.reduced (0.5f);
    if (p.glow)
    {
        // The glow fill is a vertical gradient from a slightly brightened panel colour at the top
        // to the well colour at the bottom. It always uses corner 3, so cornerRadius applies only
        // to the other skin.
        g.setGradientFill (juce::ColourGradient (alpha (p.panel.brighter (0.06f), 0xeb), area.getX(), area.getY(),
                                                 alpha (p.well, 0xeb), area.getX(), area.getBottom(), false));
        g.fillRoundedRectangle (area, 3.0f);
        g.setColour (alpha (p.accent, 0x24));
        g.drawRoundedRectangle (edge, 3.0f, 1.0f);
        drawCornerMarks (g, edge, alpha (p.accent, 0xa6));
    }
    else
    {
        g.setColour (p.panel);
        g.fillRoundedRectangle (area, cornerRadius);
        g.setColour (p.line);
        g.drawRoundedRectangle (edge, cornerRadius, 1.0f);
    }
    drawPanelTitle (g, area, title, p);
}

void LookAndFeel::drawBackground (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto& p = currentPalette();
    const int w = area.getWidth(), h = area.getHeight();
    if (p.glow)
        if (auto* look = dynamic_cast<LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
            if (look->backgrounds.draw (g, w, h, p))
                return;
    paintBackground (g, w, h, p);
}

juce::TextLayout LookAndFeel::tooltipLayout (const juce::String& text, float maxWidth)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, font (13.5f), currentPalette().text);
    juce::TextLayout layout;
    // Balanced line lengths spread the wrapped words evenly across the lines within maxWidth.
    layout.createLayoutWithBalancedLineLengths (s, maxWidth);
    return layout;
}

void LookAndFeel::applyColours()
{
    const auto& p = currentPalette();
    // This maps palette entries onto the framework's colour IDs, so popups, tooltips, alerts, text
    // editors and buttons follow the skin.
    const std::pair<int, juce::Colour> ids[] = {
        { juce::ResizableWindow::backgroundColourId, p.background },
        { juce::PopupMenu::backgroundColourId, p.well },
        { juce::PopupMenu::textColourId, p.text },
        { juce::PopupMenu::headerTextColourId, p.dim },
        { juce::PopupMenu::highlightedBackgroundColourId, p.accent },
        { juce::PopupMenu::highlightedTextColourId, p.well },
        { juce::TooltipWindow::backgroundColourId, p.well },
        { juce::TooltipWindow::textColourId, p.text },
        { juce::AlertWindow::backgroundColourId, p.panel },
        { juce::AlertWindow::textColourId, p.text },
        { juce::TextEditor::backgroundColourId, p.well },
        { juce::TextEditor::textColourId, p.text },
        { juce::TextEditor::outlineColourId, p.track },
        { juce::TextEditor::focusedOutlineColourId, p.accent },
        { juce::TextButton::buttonColourId, p.face },
        { juce::TextButton::textColourOffId, p.text },
        { juce::BubbleComponent::backgroundColourId, p.well },
        { juce::BubbleComponent::outlineColourId, p.line },
    };
    for (const auto& [id, colour] : ids)
        setColour (id, colour);
}
} // namespace keld::tarn
