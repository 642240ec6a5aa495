/*
 * Holds the two skins' fixed palettes and the current skin for the whole program, and derives the
 * text colours that must stay legible on a panel. Each palette is built once, on first use, from
 * eleven ARGB words in the field order of `Palette`. `getPalette` picks a palette by skin, and
 * `currentSkin` reads a plain int, so painters see a change of skin at their next call.
 */
#include "look/Palette.h"

#include "look/Legible.h"

namespace keld::tarn
{
namespace
{
// Kept as an int and read with no locking; it starts at SPACE.
int skinValue = static_cast<int> (Skin::space);

// The eleven words fill the fields in declaration order, `background` first and `accent2` last,
// and `glow` comes after them.
Palette makePalette (const juce::uint32 (&argb)[11], bool glow)
{
    return { juce::Colour (argb[0]), juce::Colour (argb[1]), juce::Colour (argb[2]), juce::Colour (argb[3]),
             juce::Colour (argb[4]), juce::Colour (argb[5]), juce::Colour (argb[6]), juce::Colour (argb[7]),
             juce::Colour (argb[8]), juce::Colour (argb[9]), juce::Colour (argb[10]), glow };
}
} // namespace

const Palette& keldPalette()
{
    //                                       background  panel       line        well        face
    static const Palette palette = makePalette ({ 0xff1a1917, 0xff201f1c, 0xff2c2b27, 0xff131211, 0xff242320,
    //                                       spare       track       dim         text        accent      accent2
                                                  0xff504f49, 0xff3a3934, 0xff77756b, 0xffefeee9, 0xffe55c2b, 0xffc8db45 },
                                                false);
    return palette;
}

const Palette& spacePalette()
{
    static const Palette palette = makePalette ({ 0xff050908, 0xff0a1110, 0xff1d2d2a, 0xff020504, 0xff0e1715,
                                                  0xff2b3e3a, 0xff1a2826, 0xff6f8a84, 0xffe8eee6, 0xff5fd8b4, 0xffe0a458 },
                                                true);
    return palette;
}

const Palette& getPalette (Skin skin)
{
    // Any value other than `space`, including one cast from an unknown stored int, gets KELD.
    return skin == Skin::space ? spacePalette() : keldPalette();
}

Skin currentSkin()
{
    return static_cast<Skin> (skinValue);
}

void setCurrentSkin (Skin skin)
{
    skinValue = static_cast<int> (skin);
}

juce::Colour secondaryText (const Palette& p)
{
    // `reach` moves `dim` until its contrast ratio against `panel` is 5; `paint` in the dock
    // computes the same colour.
    return legible::reach (p.dim, p.panel, 5.0f);
}

juce::Colour quietText (const Palette& p)
{
    // reach returns a colour that already meets the ratio unchanged (made opaque).
    return legible::reach (p.dim.interpolatedWith (p.panel, 0.35f), p.panel, 3.0f);
}
} // namespace keld::tarn
