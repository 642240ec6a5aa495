/*
 * Checks the parameter layout's text and skew helpers against tables of inputs and expected
 * strings. Tower texts show a rounded percentage when the maximum is 2 or less, and the value with
 * two decimals above that. Harp texts also turn momentary rows into ON or OFF at 0.5, and give
 * bipolar rows a signed percentage. The skew tests build a JUCE NormalisableRange from the
 * returned skew and check that the centre lands at half travel.
 */
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (ParameterText, TowerTexts)
{
    // Each row holds the plain value, the unit label, the row's maximum and the exact text
    // expected. The maximum alone picks percent or decimal form.
    struct Case { float value; const char* unit; float max; const char* text; };
    const Case cases[] = {
        { 112.0f,  "BPM", 240.0f, "112.0 BPM" },
        { 40.0f,   "BPM", 240.0f, "40.0 BPM" },
        { 0.6f,    "",    1.0f,   "60%" },
        { 0.125f,  "",    1.0f,   "13%" },   // halves away from zero
        { 0.135f,  "",    1.0f,   "14%" },
        { 2.0f,    "",    2.0f,   "200%" },
        { 0.05f,   "",    2.0f,   "5%" },
        { 0.0f,    "",    0.75f,  "0%" },
        { 3.0f,    "",    4.0f,   "3.00" },  // a maximum above 2 shows the value
        { 1.5f,    "",    4.0f,   "1.50" },
    };
    // Streaming c.value names the failing row, since the loop gives no index.
    for (const auto& c : cases)
        EXPECT_EQ (keld::towerValueText (c.value, c.unit, c.max), juce::String (c.text)) << c.value;
}

TEST (ParameterText, HarpTexts)
{
    constexpr auto kindReal = keld::ParamKind::real;
    constexpr auto kindMomentary = keld::ParamKind::momentary;
    // Only the harp helper takes a kind and a minimum. A negative minimum gives positive values a
    // '+' sign: 0.5 on -1..1 reads '+50%', while 0.45 on 0.05..2 reads '45%'.
    struct Case { float value; const char* unit; keld::ParamKind kind; float min, max; const char* text; };
    // Rounding of the signed rows: 0.004 becomes 0.4%, which rounds to 0 but keeps its '+'; -0.004
    // becomes -0.4%, which rounds to a bare '0%'; -0.005 becomes -0.5%, which rounds away from
    // zero to '-1%'.
    const Case cases[] = {
        { 120.0f,  "BPM", kindReal,      40.0f, 240.0f, "120.0 BPM" },
        { 0.5f,    "",    kindMomentary, 0.0f, 1.0f,    "ON" },
        { 0.4f,    "",    kindMomentary, 0.0f, 1.0f,    "OFF" },
        { 1.0f,    "",    kindMomentary, 0.0f, 1.0f,    "ON" },
        { 0.5f,    "",    kindReal,      -1.0f, 1.0f,   "+50%" },
        { -0.5f,   "",    kindReal,      -1.0f, 1.0f,   "-50%" },
        { -0.25f,  "",    kindReal,      -1.0f, 1.0f,   "-25%" },
        { 0.0f,    "",    kindReal,      -1.0f, 1.0f,   "0%" },
        { 0.004f,  "",    kindReal,      -1.0f, 1.0f,   "+0%" },
        { -0.004f, "",    kindReal,      -1.0f, 1.0f,   "0%" },
        { -0.005f, "",    kindReal,      -1.0f, 1.0f,   "-1%" },  // halves away from zero
        { 0.45f,   "",    kindReal,      0.05f, 2.0f,   "45%" },
        { 0.7f,    "",    kindReal,      0.0f, 1.0f,    "70%" },
        { 1.5f,    "",    kindReal,      0.0f, 4.0f,    "1.50" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keld::harpValueText (c.value, c.unit, c.kind, c.min, c.max), juce::String (c.text)) << c.value;

    // No minus sign other than ASCII '-' ever appears.
    EXPECT_FALSE (keld::harpValueText (-0.75f, "", kindReal, -1.0f, 1.0f).containsChar (0x2212));
}

TEST (ParameterText, SkewPutsTheCentreMidTravel)
{
    struct Case { float min, max, centre; };
    const Case skewed[] = { { 0.05f, 2.0f, 0.6f }, { 40.0f, 240.0f, 112.0f }, { 40.0f, 240.0f, 120.0f } };
    for (const auto& c : skewed)
    {
        // The skew comes back as a double and is narrowed to float for the range. The 0.0001
        // interval matches the processor's float parameters.
        const auto skew = keld::skewForCentre (c.min, c.max, c.centre);
        const juce::NormalisableRange<float> range (c.min, c.max, 0.0001f, (float) skew);
        // convertTo0to1 applies the skew, so the centre mapping to 0.5 within 1e-3 shows the skew
        // was worked out for that centre.
        EXPECT_NEAR (range.convertTo0to1 (c.centre), 0.5f, 1e-3f) << c.centre;
        // Each of these centres lies off its range's midpoint: 0.6 against 1.025, and 112 or 120
        // against 140. A linear result would therefore be wrong here.
        EXPECT_NE (skew, 1.0);
    }

    // Centre at the minimum, at the maximum or outside the range: linear. A bipolar row's
    // centre 0 on -1..1 sits at the middle anyway, so it comes out linear too.
    const Case linear[] = { { 0.0f, 1.0f, 0.0f }, { 0.05f, 2.0f, 0.05f }, { 0.05f, 2.0f, 2.0f },
                            { 0.05f, 2.0f, 3.0f }, { -1.0f, 1.0f, -2.0f }, { -1.0f, 1.0f, 0.0f } };
    // Exact equality: the linear cases must return exactly 1.0, not a value close to it.
    for (const auto& c : linear)
        EXPECT_EQ (keld::skewForCentre (c.min, c.max, c.centre), 1.0) << c.min << " " << c.centre;
}
