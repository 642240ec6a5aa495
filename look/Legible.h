#pragma once

#include "look/WindowOnly.h"

#include <juce_graphics/juce_graphics.h>

/** Text colours that stay readable: WCAG 2.0 relative luminance and contrast ratio, and a
    search that moves a text colour's lightness until it reaches a contrast ratio. Pure functions:
    no state, no allocation; alpha bytes take no part. */
namespace keld::legible
{
/** WCAG 2.0 relative luminance of a colour's red, green and blue bytes (0 black .. 1 white). */
double luminance (juce::Colour c);

/** WCAG 2.0 contrast ratio of two colours, lighter over darker: 1 .. 21. */
double contrastRatio (juce::Colour a, juce::Colour b);

/** `fg` made opaque when it already reaches `minRatio` against `bg`. Otherwise `fg`'s hue and
    (HSB) saturation with its lightness moved in hundredths of the way towards white on a dark
    ground (luminance below 0.18) or towards black on a light one, the first step that reaches
    the ratio; pure white or black when none does. Callers ask for 5 (secondary text) or 3. */
juce::Colour reach (juce::Colour fg, juce::Colour bg, float minRatio);
} // namespace keld::legible
