#pragma once

#include "look/WindowOnly.h"

#include <juce_graphics/juce_graphics.h>

namespace keld::tarn
{
/** The two skins of the window. The values are stored in the editor's settings file. */
enum class Skin : int
{
    keld = 0,
    space = 1
};

/** The colours of one skin. Painters read them at the moment they paint and keep none, so a
    change of skin shows at the next repaint. */
struct Palette
{
    juce::Colour background; // window background
    juce::Colour panel;      // panel fill; the ground dim text is made legible against
    juce::Colour line;       // borders and outlines
    juce::Colour well;       // the deepest fill: menus, tooltips, text fields, knob caps
    juce::Colour face;       // face of fields, buttons and knobs
    juce::Colour spare;      // kept with the palette; nothing draws it
    juce::Colour track;      // slider tracks, unlit knob ticks, text-field outline
    juce::Colour dim;        // secondary and inactive text, disabled marks
    juce::Colour text;       // primary text, slider thumbs, knob pointers
    juce::Colour accent;     // selection, values, highlights
    juce::Colour accent2;    // the second accent ("acid" buttons and marks kept apart from accent)
    bool glow;               // true for SPACE: translucent fills, glows, display face for headings
};

/** The KELD palette: warm greys, orange and yellow-green accents, no glow. */
const Palette& keldPalette();

/** The SPACE palette: near-black greens, mint and amber accents, glow. */
const Palette& spacePalette();

/** A skin's palette: SPACE for `Skin::space`, KELD for any other value. */
const Palette& getPalette (Skin skin);

/** The current skin for the whole program (SPACE until changed). Message thread only. */
Skin currentSkin();

/** Changes the current skin; only the editor does this (at construction and from its view
    menu). Framework colour ids follow once `LookAndFeel::applyColours` is called. */
void setCurrentSkin (Skin skin);

/** `c` with its alpha byte replaced by `a`, its RGB unchanged ("accent alpha 0x40"). */
inline juce::Colour alpha (juce::Colour c, int a)
{
    return c.withAlpha (static_cast<juce::uint8> (a));
}

/** The palette of the current skin. */
inline const Palette& currentPalette() { return getPalette (currentSkin()); }

/** Secondary text: `dim` made legible on `panel` at a contrast ratio of 5. */
juce::Colour secondaryText (const Palette& p);

/** Quieter or disabled text: `dim` made opaque and mixed 35 % of the way towards `panel`,
    moved to a contrast ratio of 3 against `panel` when it falls below that. */
juce::Colour quietText (const Palette& p);
} // namespace keld::tarn
