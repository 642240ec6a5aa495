/*
 * Computes relative luminance from linearised sRGB channels and, from it, contrast ratios. reach
 * uses both, splitting the text colour into hue, saturation and lightness and stepping the
 * lightness until the ratio is met.
 */
#include "look/Legible.h"

#include <algorithm>
#include <cmath>

namespace keld::legible
{
namespace
{
double linear (juce::uint8 byte)
{
    const double c = byte / 255.0;
    // This undoes sRGB gamma: low values scale linearly and the rest follow the 2.4 power curve.
    return c <= 0.03928 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
}

struct HueSaturationLightness
{
    float hue, saturation, lightness;
};

/** Hue and saturation of the HSB model, lightness of the HSL one. */
HueSaturationLightness analyse (juce::Colour c)
{
    const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    const int hi = std::max ({ r, g, b });
    const int lo = std::min ({ r, g, b });

    float hue = 0.0f;
    // Grey and black keep hue 0, which also avoids dividing by a zero spread.
    if (hi != 0 && hi != lo)
    {
        const auto d = (float) (hi - lo);
        const float rr = (float) (hi - r) / d, gg = (float) (hi - g) / d, bb = (float) (hi - b) / d;
        if (r == hi)
            hue = bb - gg;
        else if (g == hi)
            hue = 2.0f + rr - bb;
        else
            hue = 4.0f + gg - rr;
        hue /= 6.0f;
        if (hue < 0.0f)
            hue += 1.0f;
    }

    const float saturation = hi == 0 ? 0.0f : (float) (hi - lo) / (float) hi;
    // Lightness is the midpoint of the highest and lowest byte: pure red (255, 0, 0) gives 0.5.
    const float lightness = (float) (hi + lo) / 2.0f / 255.0f;
    return { hue, saturation, lightness };
}
} // namespace

double luminance (juce::Colour c)
{
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    // The 0.05 added to each side keeps the ratio finite. White on black gives 1.05 / 0.05 = 21
    // and equal colours give 1.
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

juce::Colour reach (juce::Colour fg, juce::Colour bg, float minRatio)
{
    if (contrastRatio (fg, bg) >= minRatio)
        return fg.withAlpha ((juce::uint8) 0xff);

    const auto hsl = analyse (fg);
    const bool darkGround = luminance (bg) < 0.18;

    for (int i = 1; i <= 100; ++i)
    {
        const float step = (float) i / 100.0f;
        // For example, lightness 0.4 at step 0.25 becomes 0.55 on a dark ground and 0.3 on a light
        // one.
        const float l = darkGround ? hsl.lightness + step * (1.0f - hsl.lightness)
                                   : hsl.lightness * (1.0f - step);
        const auto candidate = juce::Colour::fromHSL (hsl.hue, hsl.saturation, l, 1.0f);
        if (contrastRatio (candidate, bg) >= minRatio)
            return candidate;
    }

    // After 100 steps the lightness has reached 1 or 0; if even that fails, plain opaque white or
    // black is returned.
    return darkGround ? juce::Colour (0xffffffff) : juce::Colour (0xff000000);
}
} // namespace keld::legible
