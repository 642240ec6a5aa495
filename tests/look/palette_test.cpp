/*
 * Checks the palette module against fixed values: each colour field of both skins, the glow flag,
 * which palette getPalette returns for any Skin value, the process-wide current skin, the two
 * derived text colours and the alpha helper. The entry table holds pointers to members so one loop
 * reads the same field from both palettes. The current-skin test changes shared state and puts
 * SPACE back at its end, so tests after it still start from SPACE.
 */
#include "look/Palette.h"

#include <gtest/gtest.h>

using keld::tarn::Palette;
using keld::tarn::Skin;

namespace
{
// One row per palette field: its name for failure messages, a pointer to the member, and the
// expected ARGB for KELD and SPACE.
struct Entry
{
    const char* name;
    juce::Colour Palette::*member;
    juce::uint32 keld, space;
};

const Entry entries[] = {
    { "background", &Palette::background, 0xff1a1917, 0xff050908 },
    { "panel", &Palette::panel, 0xff201f1c, 0xff0a1110 },
    { "line", &Palette::line, 0xff2c2b27, 0xff1d2d2a },
    { "well", &Palette::well, 0xff131211, 0xff020504 },
    { "face", &Palette::face, 0xff242320, 0xff0e1715 },
    { "spare", &Palette::spare, 0xff504f49, 0xff2b3e3a },
    { "track", &Palette::track, 0xff3a3934, 0xff1a2826 },
    { "dim", &Palette::dim, 0xff77756b, 0xff6f8a84 },
    { "text", &Palette::text, 0xffefeee9, 0xffe8eee6 },
    { "accent", &Palette::accent, 0xffe55c2b, 0xff5fd8b4 },
    { "accent2", &Palette::accent2, 0xffc8db45, 0xffe0a458 },
};

TEST (Palettes, EveryEntryOfBothSkins)
{
    const auto& keld = keld::tarn::getPalette (Skin::keld);
    const auto& space = keld::tarn::getPalette (Skin::space);
    for (const auto& e : entries)
    {
        EXPECT_EQ ((keld.*e.member).getARGB(), e.keld) << "KELD " << e.name;
        EXPECT_EQ ((space.*e.member).getARGB(), e.space) << "SPACE " << e.name;
    }
    EXPECT_FALSE (keld.glow);
    EXPECT_TRUE (space.glow);
    // getPalette returns the very objects keldPalette and spacePalette return, compared by
    // address.
    EXPECT_EQ (&keld, &keld::tarn::keldPalette());
    EXPECT_EQ (&space, &keld::tarn::spacePalette());
}

TEST (Palettes, AnyValueButSpaceGivesKeld)
{
    // Every Skin value but 1, including negatives and values past the enum, falls back to the KELD
    // palette.
    for (int value : { 0, 2, 7, -1, 1000 })
        EXPECT_EQ (&keld::tarn::getPalette (static_cast<Skin> (value)), &keld::tarn::keldPalette()) << value;
    EXPECT_EQ (&keld::tarn::getPalette (static_cast<Skin> (1)), &keld::tarn::spacePalette());
}

TEST (Palettes, CurrentSkinStartsInSpaceAndFollowsChanges)
{
    // Relies on the current skin being SPACE when this test starts.
    EXPECT_EQ (keld::tarn::currentSkin(), Skin::space);
    EXPECT_EQ (&keld::tarn::currentPalette(), &keld::tarn::spacePalette());
    keld::tarn::setCurrentSkin (Skin::keld);
    EXPECT_EQ (keld::tarn::currentSkin(), Skin::keld);
    EXPECT_EQ (&keld::tarn::currentPalette(), &keld::tarn::keldPalette());
    // Puts SPACE back so later tests find the state this one found.
    keld::tarn::setCurrentSkin (Skin::space);
}

TEST (Palettes, SecondaryAndQuietText)
{
    // Secondary: dim made legible on panel at 5; quiet: dim 35 % towards panel, then at least 3.
    struct Case
    {
        Skin skin;
        juce::uint32 secondary, quiet;
    };
    for (const auto& c : { Case { Skin::keld, 0xff928e7a, 0xff6d6b59 }, Case { Skin::space, 0xff6f8a84, 0xff446962 } })
    {
        const auto& p = keld::tarn::getPalette (c.skin);
        EXPECT_EQ (keld::tarn::secondaryText (p).getARGB(), c.secondary) << (int) c.skin;
        EXPECT_EQ (keld::tarn::quietText (p).getARGB(), c.quiet) << (int) c.skin;
    }
}

TEST (Palettes, AlphaReplacesTheAlphaByteOnly)
{
    // Only the top byte changes; the colour bytes pass through whatever the old alpha was, even
    // when the new alpha is 0.
    EXPECT_EQ (keld::tarn::alpha (juce::Colour (0xffe55c2b), 0x40).getARGB(), 0x40e55c2bu);
    EXPECT_EQ (keld::tarn::alpha (juce::Colour (0x805fd8b4), 0xe6).getARGB(), 0xe65fd8b4u);
    EXPECT_EQ (keld::tarn::alpha (juce::Colour (0xff050908), 0).getARGB(), 0x00050908u);
}
} // namespace
