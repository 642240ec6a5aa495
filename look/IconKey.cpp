/*
 * Paints the header's icon keys. paintButton picks the ink from the key's state and the current
 * palette, places a 14 by 14 box in the middle of the key, and drawIcon sends that box to the
 * drawing for the key's kind. Each drawing works in coordinates relative to the box and uses the
 * colour already set.
 */
#include "look/IconKey.h"

#include "look/Palette.h"

namespace keld::tarn::ui
{
namespace
{
using Pt = juce::Point<float>;
constexpr float pi = juce::MathConstants<float>::pi;

/** The 14 x 14 box the icons are drawn in: top-left o, centre c. */
struct Box
{
    Pt o, c;
    // The angle is in radians, measured clockwise from straight up, so angle 0 at radius 4 is 4
    // pixels above the centre.
    Pt at (float radius, float angle) const { return c.getPointOnCircumference (radius, angle); }
};

void dot (juce::Graphics& g, Pt centre, float diameter)
{
    g.fillEllipse (centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
}

void stroke (juce::Graphics& g, const juce::Path& path, float width)
{
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void ring (juce::Graphics& g, const Box& b)
{
    g.drawEllipse (b.o.x, b.o.y, 14.0f, 14.0f, 1.3f);
}

void drawDie (juce::Graphics& g, const Box& b)
{
    g.drawRoundedRectangle (b.o.x, b.o.y, 14.0f, 14.0f, 2.5f, 1.3f);
    // These are the five pips of a die face, each 3.08 pixels in from the box's sides or centred.
    for (const Pt pip : { Pt (3.92f, 3.92f), Pt (10.08f, 3.92f), Pt (7.0f, 7.0f), Pt (3.92f, 10.08f), Pt (10.08f, 10.08f) })
        dot (g, b.o + pip, 2.4f);
}

/** UNDO (side -1) and REDO (side +1): an arc over the top of an ellipse and an arrowhead at its end. */
void drawTurn (juce::Graphics& g, const Box& b, float side)
{
    // The angles are clockwise from the top. UNDO's arc runs from 1.2 to -1.9 and REDO's from -1.2
    // to 1.9, so the two icons mirror each other and the arrow is on the far end.
    const float from = -side * 1.2f, to = side * 1.9f;
    const Pt centre (b.o.x + 7.0f, b.o.y + 8.5f);
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, 5.5f, 5.0f, 0.0f, from, to, true);
    stroke (g, arc, 1.4f);

    // This is the arc's end point, found with the arc's own radii and angle convention, so the
    // arrowhead meets the line.
    const Pt e (centre.x + 5.5f * std::sin (to), centre.y - 5.0f * std::cos (to));
    juce::Path head;
    // Multiplying the x offsets by `side` flips the triangle with the arc.
    head.addTriangle (e.x + side * 3.2f, e.y - 2.6f, e.x - side * 1.2f, e.y + 1.4f, e.x + side * 3.4f, e.y + 2.4f);
    g.fillPath (head);
}

void drawClock (juce::Graphics& g, const Box& b)
{
    ring (g, b);
    // One hand points up to 3 pixels below the ring's top and a short one points down to the
    // right.
    g.drawLine ({ b.c, Pt (b.c.x, b.o.y + 3.0f) }, 1.3f);
    g.drawLine ({ b.c, b.c + Pt (3.5f, 1.5f) }, 1.3f);
}

void drawResetKnob (juce::Graphics& g, const Box& b)
{
    g.drawEllipse (b.o.x + 2.0f, b.o.y + 2.0f, 10.0f, 10.0f, 1.3f);
    g.drawLine ({ b.c, b.at (4.0f, -2.4f) }, 1.4f);
    // The dot lies beyond the 5-pixel ring, in line with the pointer, so it marks the knob's
    // position outside it.
    dot (g, b.at (7.4f, -2.4f), 2.2f);
}

void drawSocket (juce::Graphics& g, const Box& b)
{
    ring (g, b);
    // Five pins at radius 4, from 0.3 to 1.7 half-turns, leave a gap at the top, where the
    // socket's notch is filled in.
    for (float turns : { 0.3f, 0.65f, 1.0f, 1.35f, 1.7f })
        dot (g, b.at (4.0f, turns * pi), 2.2f);
    g.fillRect (b.c.x - 1.3f, b.o.y + 0.6f, 2.6f, 2.0f);
}

void drawSine (juce::Graphics& g, const Box& b)
{
    juce::Path wave;
    wave.startNewSubPath (b.o.x, b.o.y + 7.0f);
    for (int i = 1; i <= 28; ++i)
    {
        const float t = (float) i / 28.0f;
        // The sine makes 2.5 cycles over the 14 pixels in 28 segments, and the (1 - t)² factor
        // shrinks its amplitude from 5 pixels at the left to 0 at the right.
        wave.lineTo (b.o.x + 14.0f * t, b.o.y + 7.0f - 5.0f * (1.0f - t) * (1.0f - t) * std::sin (5.0f * pi * t));
    }
    stroke (g, wave, 1.3f);
}

void drawIcon (juce::Graphics& g, int kind, const Box& b)
{
    switch (kind)
    {
        case IconKey::random:  drawDie (g, b); break;
        case IconKey::undo:    drawTurn (g, b, -1.0f); break;
        case IconKey::redo:    drawTurn (g, b, 1.0f); break;
        case IconKey::history: drawClock (g, b); break;
        case IconKey::reset:   drawResetKnob (g, b); break;
        case IconKey::midi:    drawSocket (g, b); break;
        case IconKey::sine:    drawSine (g, b); break;
        // Any kind outside the enumerators draws nothing, which leaves only the background.
        default: break;
    }
}
} // namespace

IconKey::IconKey (int iconKind, const juce::String& name) : juce::Button (name), kind (iconKind) {}

IconKey::~IconKey() = default;

void IconKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& p = currentPalette();
    const bool lit = getToggleState();
    const float w = (float) getWidth(), h = (float) getHeight();

    if (lit || down)
    {
        g.setColour (alpha (p.accent, p.glow ? 0x24 : 0x33));
        // The corner is 3 in the glow skin and half the height otherwise, which draws a pill.
        g.fillRoundedRectangle (1.0f, 1.0f, std::max (0.0f, w - 2.0f), std::max (0.0f, h - 2.0f), p.glow ? 3.0f : h / 2.0f);
    }

    // Disabled takes priority over toggled on, and toggled on over hovered.
    g.setColour (! isEnabled() ? alpha (p.dim, 0x59) : lit ? p.accent : highlighted ? p.text : p.dim);
    const Pt o ((w - 14.0f) / 2.0f, (h - 14.0f) / 2.0f);
    // The box centre is its top-left plus 7 in each direction.
    drawIcon (g, kind, { o, o + Pt (7.0f, 7.0f) });
}
} // namespace keld::tarn::ui
