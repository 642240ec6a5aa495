// The look's drawing of buttons, popup menus, combo boxes and tooltips.
#include "look/LookAndFeel.h"

#include "look/Legible.h"

#include <cmath>
#include <utility>

namespace keld::tarn
{
namespace
{
// The five drawings a button can take, chosen per button by `styleOf`. `drawButtonBackground`,
// `buttonTextColour` and `buttonFont` each switch on it, so a new style needs a case in every one
// of them.
enum class ButtonStyle
{
    pill,
    tab,
    preset,
    icon,
    acid
};

/** A button's "style" property; absent or unknown means pill. */
ButtonStyle styleOf (const juce::Button& button)
{
    // Matching is exact and case-sensitive, so "Tab" or "tab " falls back to pill, just as a
    // missing property does.
    const auto style = button.getProperties()["style"].toString();
    if (style == "tab")    return ButtonStyle::tab;
    if (style == "preset") return ButtonStyle::preset;
    if (style == "icon")   return ButtonStyle::icon;
    if (style == "acid")   return ButtonStyle::acid;
    return ButtonStyle::pill;
}

// SPACE (glow) draws a faint 32 x 5 bar on the button's bottom edge with a bright 24 x 1.5 line
// inside it. KELD draws a single 18 x 2.5 line, 3 px up from the bottom. Both are centred
// horizontally on the button.
void drawTabBar (juce::Graphics& g, juce::Rectangle<float> b, const Palette& p)
{
    const float cx = b.getCentreX(), bottom = b.getBottom();
    if (p.glow)
    {
        g.setColour (alpha (p.accent, 0x40));
        g.fillRoundedRectangle (cx - 16.0f, bottom - 5.0f, 32.0f, 5.0f, 2.5f);
        g.setColour (p.accent);
        g.fillRoundedRectangle (cx - 12.0f, bottom - 3.0f, 24.0f, 1.5f, 1.0f);
    }
    else
    {
        g.setColour (p.accent);
        g.fillRoundedRectangle (cx - 9.0f, bottom - 3.0f, 18.0f, 2.5f, 1.0f);
    }
}

// An unlit button is just a field. A lit one in SPACE is a translucent fill with a 1.2 px outline
// in `colour` at corner 3. In KELD it is a solid capsule in `colour`, with corners of half its
// height.
void drawPill (juce::Graphics& g, juce::Rectangle<float> b, bool lit, bool highlighted, juce::Colour colour, const Palette& p)
{
    if (! lit)
    {
        LookAndFeel::drawField (g, b, highlighted);
        return;
    }
    if (p.glow)
    {
        g.setColour (alpha (colour, 0x2e));
        g.fillRoundedRectangle (b, 3.0f);
        g.setColour (colour);
        g.drawRoundedRectangle (b, 3.0f, 1.2f);
    }
    else
    {
        g.setColour (colour);
        g.fillRoundedRectangle (b, b.getHeight() / 2.0f);
    }
}

// Tab, icon and preset return inside the switch, and preset ignores the toggle state. Pill and
// acid share the tail: a lit KELD pill takes `well` against its solid accent fill, while a lit
// SPACE pill takes its outline's colour (accent2 for acid).
juce::Colour buttonTextColour (ButtonStyle style, bool lit, bool highlighted, const Palette& p)
{
    switch (style)
    {
        case ButtonStyle::tab:
            if (lit)
                return p.text;
            return highlighted ? alpha (p.text, 0xcc) : secondaryText (p);
        case ButtonStyle::icon:
            return highlighted ? p.text : secondaryText (p);
        case ButtonStyle::preset:
            return highlighted ? p.accent : p.text;
        case ButtonStyle::pill:
        case ButtonStyle::acid:
            break;
    }
    if (lit)
        return p.glow ? (style == ButtonStyle::acid ? p.accent2 : p.accent) : p.well;
    return highlighted ? p.text : secondaryText (p);
}

// Tab text uses `heading`, the display face in SPACE. The other styles use the text face, which
// `font` never sets below 14 px, so the 12.5 asked for pill and acid is drawn at 14.
juce::Font buttonFont (ButtonStyle style, const Palette& p)
{
    switch (style)
    {
        case ButtonStyle::tab:    return LookAndFeel::heading (p.glow ? 12.5f : 15.0f);
        case ButtonStyle::preset: return LookAndFeel::font (16.5f);
        case ButtonStyle::icon:   return LookAndFeel::font (16.0f);
        case ButtonStyle::pill:
        case ButtonStyle::acid:   break;
    }
    return LookAndFeel::font (12.5f);
}
} // namespace

// The colour the framework passes is ignored; every colour comes from the current palette. The
// bounds are inset by half a pixel. Preset buttons draw no background at all, and tab buttons draw
// only the bar of a toggled-on tab.
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const auto& p = currentPalette();
    const auto b = button.getLocalBounds().toFloat().reduced (0.5f);
    const auto style = styleOf (button);
    const bool lit = button.getToggleState();

    switch (style)
    {
        case ButtonStyle::tab:
            if (lit)
                drawTabBar (g, b, p);
            return;
        case ButtonStyle::preset:
            return;
        case ButtonStyle::icon:
            if (highlighted || down)
            {
                g.setColour (p.glow ? alpha (p.accent, 0x1f) : p.face);
                g.fillRoundedRectangle (b, b.getHeight() / 2.0f);
            }
            return;
        case ButtonStyle::pill:
        case ButtonStyle::acid:
            drawPill (g, b, lit, highlighted, style == ButtonStyle::acid ? p.accent2 : p.accent, p);
            return;
    }
}

// A disabled button takes `quietText` in every style, whatever its toggle or hover state; the down
// flag is not used.
void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto& p = currentPalette();
    const auto style = styleOf (button);
    g.setColour (button.isEnabled() ? buttonTextColour (style, button.getToggleState(), highlighted, p) : quietText (p));
    g.setFont (buttonFont (style, p));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

// Fills the menu with `well` and frames it with a 1 px border, tinted with the accent in SPACE and
// drawn in `line` in KELD.
void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto& p = currentPalette();
    g.fillAll (p.well);
    g.setColour (p.glow ? alpha (p.accent, 0x4c) : p.line);
    g.drawRect (0, 0, width, height, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return font (15.0f);
}

int LookAndFeel::getPopupMenuBorderSize()
{
    return 4;
}

// The framework's arrow-button geometry is ignored. The arrow is a 7 x 4 triangle centred 10 px in
// from the field's right edge. Hover counts the box's child components too (`isMouseOver (true)`).
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto& p = currentPalette();
    const auto b = juce::Rectangle<float> ((float) width, (float) height).reduced (0.5f);
    drawField (g, b, box.isMouseOver (true));

    const float cx = b.getRight() - 10.0f, cy = b.getCentreY();
    juce::Path arrow;
    arrow.addTriangle (cx - 3.5f, cy - 1.5f, cx + 3.5f, cy - 1.5f, cx, cy + 2.5f);
    g.setColour (box.isEnabled() ? alpha (p.accent, 0xcc) : alpha (p.dim, 0x66));
    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return font (12.5f);
}

// The label starts 4 px in and ends 14 px before the right edge, clear of the arrow, which spans
// 13.5 to 6.5 px from that edge. Its colour is the palette's at the time of this call.
void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (4, 0, box.getWidth() - 18, box.getHeight());
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, currentPalette().text);
    label.setJustificationType (juce::Justification::centredLeft);
}

LookAndFeel::TooltipBox LookAndFeel::tooltipBox (const juce::String& text, int maxWidth)
{
    const auto box = [] (juce::TextLayout layout, int width) {
        // The layout's height is rounded up, then 8 px of inset is added above and below.
        const int height = (int) std::ceil (layout.getHeight()) + 2 * tooltipInset.y;
        return TooltipBox { std::move (layout), width, height };
    };
    // Example: lines measuring 240.3 px at 300 px give a width of 241 + 22 = 263. With maxWidth
    // 200, the text is laid out again at 200 - 22 = 178 px and the box is 200 wide. A maxWidth
    // under 22 lays the text out at width 0.
    auto layout = tooltipLayout (text, 300.0f);
    const int width = (int) std::ceil (layout.getWidth()) + 2 * tooltipInset.x;
    if (width <= maxWidth)
        return box (std::move (layout), width);
    // Narrower than the lines at 300 px: laid out again at the room there is, which then is the
    // box's width whatever the new lines' (so that drawing in the box lays out the same lines).
    return box (tooltipLayout (text, (float) std::max (0, maxWidth - 2 * tooltipInset.x)), maxWidth);
}

// When the pointer is in the parent's left or top half, the box goes 16 px right of it or 20 px
// below it. Otherwise the box ends 12 px left of it or 8 px above it. The result is then clamped
// into the parent area. `tooltipBox` already keeps the width within the parent's, and the height
// is capped here so the clamp can hold.
juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    const auto box = tooltipBox (text, parentArea.getWidth());
    const int w = box.width;
    const int h = std::min (box.height, parentArea.getHeight());

    int x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 16;
    int y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 8) : screenPos.y + 20;

    x = std::max (x, parentArea.getX());
    x = std::min (x, parentArea.getRight() - w);
    y = std::max (y, parentArea.getY());
    y = std::min (y, parentArea.getBottom() - h);
    return { x, y, w, h };
}

// Only `width` is used to lay the text out again, so the lines match the measured ones. If
// `getTooltipBounds` capped the height to the parent's, the text area is shorter than the layout.
void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto& p = currentPalette();
    const float w = (float) width, h = (float) height;
    const float corner = p.glow ? 3.0f : 6.0f;

    g.setColour (alpha (p.well, 0xf7));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    g.setColour (p.glow ? alpha (p.accent, 0x80) : p.line.brighter (0.2f));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, corner, 1.0f);

    // The lines the window's box was measured for (see `tooltipBox`).
    const auto inset = tooltipInset.toFloat();
    tooltipBox (text, width).text.draw (g, { inset.x, inset.y, w - 2.0f * inset.x, h - 2.0f * inset.y });
}
} // namespace keld::tarn
