/*
 * Tests the legibility helpers: reach, which returns an opaque foreground that meets a contrast
 * ratio against a background, together with contrastRatio and luminance. Tables pin exact results
 * for known colour pairs. A sweep over several foregrounds, grounds and ratios checks that every
 * result is opaque and meets the ratio unless it comes back pure white or black. Another test
 * shows that the background's luminance on either side of 0.18 decides whether the foreground is
 * lightened or darkened.
 */
#include "look/Legible.h"

#include <gtest/gtest.h>

namespace
{
using keld::legible::contrastRatio;
using keld::legible::reach;

struct ReachCase
{
    const char* what;
    juce::uint32 fg, bg;
    float ratio;
    juce::uint32 expected;
};

TEST (Legible, ReachTable)
{
    // The expected values are pinned ARGB results. A foreground that already meets the ratio comes
    // back unchanged apart from being made fully opaque.
    const ReachCase cases[] = {
        { "KELD dim on panel at 5 is lightened", 0xff77756b, 0xff201f1c, 5.0f, 0xff928e7a },
        { "SPACE dim on panel already reaches 5", 0xff6f8a84, 0xff0a1110, 5.0f, 0xff6f8a84 },
        { "KELD disabled text at 3", 0xff58574f, 0xff201f1c, 3.0f, 0xff6d6b59 },
        { "SPACE disabled text at 3", 0xff4b5f5b, 0xff0a1110, 3.0f, 0xff446962 },
        { "a translucent colour that passes comes back opaque", 0x80efeee9, 0xff201f1c, 5.0f, 0xffefeee9 },
        { "the background's alpha takes no part", 0xff77756b, 0x00201f1c, 5.0f, 0xff928e7a },
        { "grey on white is darkened along the grey axis", 0xff808080, 0xffffffff, 7.0f, 0xff585858 },
        { "nothing reaches 22 on black: white", 0xff808080, 0xff000000, 22.0f, 0xffffffff },
        { "nothing reaches 22 on white: black", 0xff808080, 0xffffffff, 22.0f, 0xff000000 },
    };
    // Each case is compared on the exact ARGB value, so any change in the search's steps shows up
    // here.
    for (const auto& c : cases)
        EXPECT_EQ (reach (juce::Colour (c.fg), juce::Colour (c.bg), c.ratio).getARGB(), c.expected) << c.what;
}

TEST (Legible, ResultsAreOpaqueAndReachTheRatio)
{
    // Whatever the search returns is opaque and reaches the ratio, unless it fell back.
    const juce::uint32 foregrounds[] = { 0xff77756b, 0xffe55c2b, 0xff2b3e3a, 0xff808080, 0xff5fd8b4, 0xff101010 };
    const juce::uint32 grounds[] = { 0xff201f1c, 0xff0a1110, 0xffefeee9, 0xffffffff, 0xff767676, 0xff757575 };
    for (auto fg : foregrounds)
        for (auto bg : grounds)
            for (float ratio : { 3.0f, 4.5f, 5.0f, 7.0f })
            {
                const auto out = reach (juce::Colour (fg), juce::Colour (bg), ratio);
                EXPECT_EQ (out.getAlpha(), 255);
                // Pure white and black are skipped because they may be the fallback, which need
                // not reach the ratio.
                if (out.getARGB() != 0xffffffff && out.getARGB() != 0xff000000)
                {
                    EXPECT_GE (contrastRatio (out, juce::Colour (bg)), ratio)
                        << std::hex << fg << " on " << bg << " at " << ratio;
                }
            }
}

TEST (Legible, GroundLuminanceDecidesTheDirection)
{
    // Grey 0x75 lies just below luminance 0.18 (a dark ground: lighten), 0x76 just above (darken).
    const auto fg = juce::Colour (0xff7a7a7a);
    const auto onDark = reach (fg, juce::Colour (0xff757575), 3.0f);
    const auto onLight = reach (fg, juce::Colour (0xff767676), 3.0f);
    EXPECT_LT (keld::legible::luminance (juce::Colour (0xff757575)), 0.18);
    EXPECT_GE (keld::legible::luminance (juce::Colour (0xff767676)), 0.18);
    EXPECT_GT (onDark.getRed(), fg.getRed());
    EXPECT_LT (onLight.getRed(), fg.getRed());
    // Both results remain grey, so the search keeps the three channels equal when it moves a grey.
    for (auto c : { onDark, onLight })
        EXPECT_TRUE (c.getRed() == c.getGreen() && c.getGreen() == c.getBlue()) << c.toDisplayString (true);
}

TEST (Legible, ContrastRatios)
{
    struct Case
    {
        juce::uint32 a, b;
        double ratio;
    };
    // Swapping the two colours gives the same ratio. Equal colours give 1 and black against white
    // gives 21, each within 0.0005.
    const Case cases[] = {
        { 0xffffffff, 0xff000000, 21.0 },
        { 0xff000000, 0xffffffff, 21.0 },
        { 0xff77756b, 0xff201f1c, 3.5640 },
        { 0xff6f8a84, 0xff0a1110, 5.1287 },
        { 0xff808080, 0xff808080, 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (contrastRatio (juce::Colour (c.a), juce::Colour (c.b)), c.ratio, 0.0005)
            << std::hex << c.a << " / " << c.b;
}
} // namespace
