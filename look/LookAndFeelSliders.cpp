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
    bool big;
    float start, end, value, lo, hi;
    bool enabled, hover;
    juce::Colour valueColour;

    juce::Point<float> at (float radius, float angle) const { return centre.getPointOnCircumference (radius, angle); }
    bool hasValueArc() const { return std::abs (hi - lo) > 0.01f; }
};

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

void drawSpaceKnob (juce::Graphics& g, const Knob& k, const Palette& p)
{
    const int n = k.big ? 36 : 24;
    for (int i = 0; i <= n; ++i)
    {
        const float a = k.start + (float) i * (k.end - k.start) / (float) n;
        const bool lit = k.enabled && k.lo - 0.001f <= a && a <= k.hi + 0.001f;
        g.setColour (lit ? alpha (p.accent, 0xe6) : p.track.brighter (0.25f));
        g.drawLine ({ k.at (k.r - 1.0f, a), k.at (k.r - (i % 6 == 0 ? 6.0f : 4.0f), a) }, 1.2f);
    }

    const float rA = std::max (0.0f, k.r - (k.big ? 11.0f : 9.0f));
    g.setColour (p.track);
    strokeArc (g, k, rA, k.start, k.end, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (k.hasValueArc())
    {
        g.setColour (alpha (k.valueColour, 0x2e));
        strokeArc (g, k, rA, k.lo, k.hi, roundStroke (k.big ? 9.0f : 7.0f));
        g.setColour (k.valueColour);
        strokeArc (g, k, rA, k.lo, k.hi, roundStroke (k.big ? 2.5f : 2.0f));
    }

    const float rC = std::max (0.0f, rA - (k.big ? 8.0f : 6.0f));
    const auto cap = juce::Rectangle<float> (2.0f * rC, 2.0f * rC).withCentre (k.centre);
    g.setColour (alpha (p.well, 0xe6));
    g.fillEllipse (cap);
    g.setColour (alpha (p.accent, k.hover ? 0x99 : 0x40));
    g.drawEllipse (cap, 1.0f);

    g.setColour (alpha (p.text, k.enabled ? 0xff : 0x66));
    fillDot (g, k.at (0.8f * rC, k.value), k.big ? 5.0f : 4.0f);
}

void drawKeldKnob (juce::Graphics& g, const Knob& k, const Palette& p)
{
    const float t = k.big ? 3.0f : 2.0f;
    const float rT = std::max (0.0f, k.r - 1.5f);
    g.setColour (p.track);
    strokeArc (g, k, rT, k.start, k.end, roundStroke (t));
    if (k.hasValueArc())
    {
        g.setColour (k.valueColour);
        strokeArc (g, k, rT, k.lo, k.hi, roundStroke (t));
    }

    const float rK = std::max (0.0f, rT - t - 4.0f);
    const float cx = k.centre.x, cy = k.centre.y;
    g.setGradientFill (juce::ColourGradient (p.face.brighter (k.hover ? 0.18f : 0.1f), cx, cy - rK, p.well, cx, cy + rK, false));
    g.fillEllipse (cx - rK, cy - rK, 2.0f * rK, 2.0f * rK);
    g.setColour (p.line.brighter (0.15f));
    g.drawEllipse (cx - rK + 0.5f, cy - rK + 0.5f, 2.0f * rK - 1.0f, 2.0f * rK - 1.0f, 1.0f);

    g.setColour (alpha (p.text, k.enabled ? 0xf2 : 0x66));
    g.drawLine ({ k.at (0.35f * rK, k.value), k.at (0.85f * rK, k.value) }, k.big ? 2.5f : 1.8f);
}
} // namespace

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
    if (p.glow)
        g.fillRect (sliderPos - 1.5f, cy - 6.0f, 3.0f, 12.0f);
    else
        g.fillEllipse (sliderPos - 4.5f, cy - 4.5f, 9.0f, 9.0f);
}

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
