// The look's drawing of linear sliders and knobs.
#include "look/LookAndFeel.h"

#include <cmath>

namespace keld::tarn
{
namespace
{
/** A knob's geometry and state, shared by both skins' drawings. */
struct Knob
{
    juce::Point<float> centre;
    float r;
    // True when the knob is more than 56 px across; this picks the big ring sets over the small
    // ones.
    bool big;
    // Angles in radians: start and end bound the travel, value is the pointer's angle, and lo..hi
    // is the span the value arc covers, from the origin to the value whichever way round.
    float start, end, value, lo, hi;
    bool enabled, hover;
    juce::Colour valueColour;

    juce::Point<float> at (float radius, float angle) const { return centre.getPointOnCircumference (radius, angle); }
    bool hasValueArc() const { return std::abs (hi - lo) > 0.01f; }
};

// Example: pos 0.5 with start -2.4 and end 2.4 gives value 0. Unipolar, the origin is start, so lo
// is -2.4 and hi is 0. Bipolar, the origin is 0, so lo and hi are both 0 and `hasValueArc` is
// false. A disabled knob's value colour is `dim`.
Knob makeKnob (int x, int y, int width, int height, float pos, float start, float end, juce::Slider& slider, const Palette& p)
{
    const auto bounds = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height).reduced (2.0f);
    const float size = std::min (bounds.getWidth(), bounds.getHeight());
    const float value = start + pos * (end - start);
    const bool bipolar = (bool) slider.getProperties().getWithDefault ("bipolar", false);
    const float origin = bipolar ? (start + end) / 2.0f : start;
    const bool enabled = slider.isEnabled();
    return { bounds.getCentre(), size / 2.0f, size > 56.0f, start, end, value,
             std::min (value, origin), std::max (value, origin),
             enabled, slider.isMouseOverOrDragging(), enabled ? p.accent : p.dim };
}

// Angles are measured clockwise from 12 o'clock, the same convention `Knob::at` uses, so the arcs
// line up with ticks and pointers.
void strokeArc (juce::Graphics& g, const Knob& k, float radius, float from, float to, const juce::PathStrokeType& stroke)
{
    juce::Path arc;
    arc.addCentredArc (k.centre.x, k.centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, stroke);
}

void fillDot (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
}

juce::PathStrokeType roundStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

/** The radii and widths of a SPACE knob's parts, as insets from its outer radius r. */
struct SpaceRing
{
    float majorTick, minorTick, tickWidth; // tick lengths inwards from r - 1, and their width
    float arcInset, glowWidth, lineWidth;  // the track and value arc at r - arcInset
    float capInset, dot;                   // the cap at r - arcInset - capInset; the pointer's diameter
};

/** A KELD knob's arc width, the gap between the arc's inner edge and the knob, the pointer's width. */
struct KeldRing
{
    float arcWidth, knobGap, pointer;
};

// The big and small rings hold from the radius `smallFrom` up. Below it a small ring shrinks
// towards `tiny`, the ring of a 20 px knob (a 24 px slider), so that the cap keeps room for the
// pointer away from the centre and the value arc stays a thin line between cap and ticks.
constexpr SpaceRing spaceBig { 5.0f, 3.0f, 1.2f, 11.0f, 9.0f, 2.5f, 8.0f, 5.0f };
constexpr SpaceRing spaceSmall { 5.0f, 3.0f, 1.2f, 9.0f, 7.0f, 2.0f, 6.0f, 4.0f };
constexpr SpaceRing spaceTiny { 2.5f, 1.5f, 1.0f, 4.5f, 3.0f, 1.5f, 1.5f, 2.5f };
// From this radius up, a small SPACE knob uses the full small ring.
constexpr float spaceSmallFrom = 22.0f;

constexpr KeldRing keldBig { 3.0f, 4.0f, 2.5f };
constexpr KeldRing keldSmall { 2.0f, 4.0f, 1.8f };
constexpr KeldRing keldTiny { 2.0f, 2.0f, 1.8f };
constexpr float keldSmallFrom = 14.0f;

// Below this radius, rings stay at their tiny values (growth 0).
constexpr float tinyRadius = 10.0f;

/** How far a small knob of radius r has grown from tiny (0) to the full small ring (1). */
float growth (float r, float smallFrom)
{
    // Example: a SPACE knob with r 16 gets t = (16 - 10) / (22 - 10) = 0.5, so arcInset = 4.5 +
    // 0.5 * (9 - 4.5) = 6.75. Big knobs (r over 28) never come here, and small knobs from 22 up
    // get t = 1.
    return juce::jlimit (0.0f, 1.0f, (r - tinyRadius) / (smallFrom - tinyRadius));
}

SpaceRing spaceRingFor (const Knob& k)
{
    if (k.big)
        return spaceBig;
    const float t = growth (k.r, spaceSmallFrom);
    const auto mix = [t] (float tiny, float small) { return tiny + t * (small - tiny); };
    return { mix (spaceTiny.majorTick, spaceSmall.majorTick), mix (spaceTiny.minorTick, spaceSmall.minorTick),
             mix (spaceTiny.tickWidth, spaceSmall.tickWidth),  mix (spaceTiny.arcInset, spaceSmall.arcInset),
             mix (spaceTiny.glowWidth, spaceSmall.glowWidth),  mix (spaceTiny.lineWidth, spaceSmall.lineWidth),
             mix (spaceTiny.capInset, spaceSmall.capInset),    mix (spaceTiny.dot, spaceSmall.dot) };
}

KeldRing keldRingFor (const Knob& k)
{
    if (k.big)
        return keldBig;
    const float t = growth (k.r, keldSmallFrom);
    // Only the knob gap grows in KELD; arc width and pointer keep their small values at every
    // small size. Example: r 12 gives t = 0.5 and a gap of 3.
    return { keldSmall.arcWidth, keldTiny.knobGap + t * (keldSmall.knobGap - keldTiny.knobGap), keldSmall.pointer };
}

void drawSpaceTicks (juce::Graphics& g, const Knob& k, const Palette& p, const SpaceRing& ring)
{
    // Draws n + 1 ticks from start to end inclusive, with every sixth one major. That makes 7
    // majors on a big knob and 5 on a small one, counting both ends.
    const int n = k.big ? 36 : 24;
    for (int i = 0; i <= n; ++i)
    {
        const float a = k.start + (float) i * (k.end - k.start) / (float) n;
        // A tick lights when its angle lies within lo..hi, with 0.001 rad of slack so the ticks at
        // the value and the origin still count despite rounding. A disabled knob lights none.
        const bool lit = k.enabled && k.lo - 0.001f <= a && a <= k.hi + 0.001f;
        g.setColour (lit ? alpha (p.accent, 0xe6) : p.track.brighter (0.25f));
        const float length = i % 6 == 0 ? ring.majorTick : ring.minorTick;
        g.drawLine ({ k.at (k.r - 1.0f, a), k.at (k.r - 1.0f - length, a) }, ring.tickWidth);
    }
}

void drawSpaceKnob (juce::Graphics& g, const Knob& k, const Palette& p)
{
    const auto ring = spaceRingFor (k);
    drawSpaceTicks (g, k, p, ring);

    const float rA = std::max (0.0f, k.r - ring.arcInset);
    g.setColour (p.track);
    // The track is a 1 px line with butt ends. The value arc goes over it twice: first a wide
    // translucent glow, then the thin line.
    strokeArc (g, k, rA, k.start, k.end, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (k.hasValueArc())
    {
        g.setColour (alpha (k.valueColour, 0x2e));
        strokeArc (g, k, rA, k.lo, k.hi, roundStroke (ring.glowWidth));
        g.setColour (k.valueColour);
        strokeArc (g, k, rA, k.lo, k.hi, roundStroke (ring.lineWidth));
    }

    // Example: a small knob with r 22 has rA = 22 - 9 = 13 and rC = 13 - 6 = 7, so its pointer dot
    // sits 5.6 px from the centre. Both radii are clamped at 0 for very small knobs.
    const float rC = std::max (0.0f, rA - ring.capInset);
    const auto cap = juce::Rectangle<float> (2.0f * rC, 2.0f * rC).withCentre (k.centre);
    g.setColour (alpha (p.well, 0xe6));
    g.fillEllipse (cap);
    // The cap's outline brightens while the mouse is over or dragging the knob.
    g.setColour (alpha (p.accent, k.hover ? 0x99 : 0x40));
    g.drawEllipse (cap, 1.0f);

    g.setColour (alpha (p.text, k.enabled ? 0xff : 0x66));
    fillDot (g, k.at (0.8f * rC, k.value), ring.dot);
}

void drawKeldKnob (juce::Graphics& g, const Knob& k, const Palette& p)
{
    const auto ring = keldRingFor (k);
    const float t = ring.arcWidth;
    const float rT = std::max (0.0f, k.r - 1.5f);
    g.setColour (p.track);
    strokeArc (g, k, rT, k.start, k.end, roundStroke (t));
    if (k.hasValueArc())
    {
        g.setColour (k.valueColour);
        strokeArc (g, k, rT, k.lo, k.hi, roundStroke (t));
    }

    // The whole arc width is taken off rT, not half of it, before the gap. Example: r 20 (small, t
    // 2, gap 4) gives rT 18.5 and rK 12.5.
    const float rK = std::max (0.0f, rT - t - ring.knobGap);
    const float cx = k.centre.x, cy = k.centre.y;
    g.setGradientFill (juce::ColourGradient (p.face.brighter (k.hover ? 0.18f : 0.1f), cx, cy - rK, p.well, cx, cy + rK, false));
    g.fillEllipse (cx - rK, cy - rK, 2.0f * rK, 2.0f * rK);
    g.setColour (p.line.brighter (0.15f));
    g.drawEllipse (cx - rK + 0.5f, cy - rK + 0.5f, 2.0f * rK - 1.0f, 2.0f * rK - 1.0f, 1.0f);

    g.setColour (alpha (p.text, k.enabled ? 0xf2 : 0x66));
    // The pointer runs along the value's angle, from 35% to 85% of the knob's radius.
    g.drawLine ({ k.at (0.35f * rK, k.value), k.at (0.85f * rK, k.value) }, ring.pointer);
}
} // namespace

// Draws a horizontal track, with sliderPos taken as the thumb's x. The min/max positions and the
// style are ignored. Any range whose minimum is below zero fills from the track's midpoint,
// whatever value lies there, and in SPACE it also gets a centre mark.
void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto& p = currentPalette();
    const float t = p.glow ? 2.0f : 3.0f;
    const float left = (float) x, w = (float) width;
    const float cy = (float) y + (float) height / 2.0f;
    const bool centred = slider.getMinimum() < 0.0;

    g.setColour (p.track);
    g.fillRoundedRectangle (left, cy - t / 2.0f, w, t, t / 2.0f);

    const float origin = centred ? left + w / 2.0f : left;
    const float spanStart = std::min (sliderPos, origin);
    const float spanWidth = std::max (sliderPos, origin) - spanStart;

    if (p.glow)
    {
        g.setColour (alpha (p.accent, 0x33));
        g.fillRoundedRectangle (spanStart, cy - t / 2.0f - 3.0f, spanWidth, t + 6.0f, 3.0f);
        if (centred)
        {
            g.setColour (p.dim);
            g.fillRect (origin - 0.5f, cy - 5.0f, 1.0f, 10.0f);
        }
    }

    g.setColour (p.accent);
    g.fillRoundedRectangle (spanStart, cy - t / 2.0f, spanWidth, t, t / 2.0f);

    g.setColour (p.text);
    // The thumb is a 3 x 12 bar in SPACE and a 9 px dot in KELD.
    if (p.glow)
        g.fillRect (sliderPos - 1.5f, cy - 6.0f, 3.0f, 12.0f);
    else
        g.fillEllipse (sliderPos - 4.5f, cy - 4.5f, 9.0f, 9.0f);
}

// Palettes with glow (SPACE) get ticks, a track and a capped centre; the others get KELD's arc and
// shaded knob.
void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    const auto& p = currentPalette();
    const auto knob = makeKnob (x, y, width, height, sliderPos, startAngle, endAngle, slider, p);
    if (p.glow)
        drawSpaceKnob (g, knob, p);
    else
        drawKeldKnob (g, knob, p);
}
} // namespace keld::tarn
