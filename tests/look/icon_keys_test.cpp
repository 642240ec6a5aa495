// Icon keys and the skin button: line icons drawn with paths, centred, in the current skin.
#include "look/IconKey.h"
#include "look/SkinButton.h"
#include "ui/UiHarness.h"

#include <cmath>

namespace
{
using namespace keld::test::ui;
using keld::tarn::ui::IconKey;

// The seven states a key is painted in. Rig turns each into a toggle state, the parent's enabled
// flag and a button state, so a look such as disabledLit combines all three.
enum class Look
{
    normal,
    highlighted,
    down,
    lit,
    litHighlighted,
    disabled,
    disabledLit
};

/** A button in a parent that can be disabled, painted in one state. */
template <typename ButtonType>
struct Rig
{
    // The button is disabled through this parent, not directly, so the disabled looks show what
    // the button draws when an ancestor is disabled.
    juce::Component parent;
    ButtonType button;

    // The trailing arguments go to the button's constructor, so Rig<IconKey> takes a kind and
    // Rig<SkinButton> takes nothing. The toggle is set without notification so that no click
    // callbacks run while the rig is built.
    template <typename... Args>
    Rig (int width, int height, Look look, Args&&... args) : button (std::forward<Args> (args)...)
    {
        parent.setSize (width, height);
        button.setBounds (0, 0, width, height);
        parent.addAndMakeVisible (button);
        button.setToggleState (look == Look::lit || look == Look::litHighlighted || look == Look::disabledLit,
                               juce::dontSendNotification);
        parent.setEnabled (look != Look::disabled && look != Look::disabledLit);
        // down maps to buttonDown, and highlighted and litHighlighted map to buttonOver. Every
        // other look stays buttonNormal, so lit and the disabled looks differ from normal only
        // through the toggle and the enabled flag.
        button.setState (look == Look::down ? juce::Button::buttonDown
                         : look == Look::highlighted || look == Look::litHighlighted ? juce::Button::buttonOver
                                                                                      : juce::Button::buttonNormal);
    }

    juce::Image image() { return paint (parent); }
};

// The default is a 40 x 40 key, the size that the box, mirror and socket tests assume for their
// coordinates.
juce::Image iconImage (int kind, Look look, int width = 40, int height = 40)
{
    Rig<IconKey> rig (width, height, look, kind);
    return rig.image();
}

// Each test runs once per skin. palette() and space() follow the skin of the current instance.
class IconKeys : public SkinTest
{
};

TEST_P (IconKeys, InkAndFieldByState)
{
    const auto& p = palette();
    // The field is the accent colour at an alpha that depends on the skin: 0x24 when space() is
    // true, 0x33 otherwise.
    const auto field = alpha (p.accent, space() ? 0x24 : 0x33);
    struct Case
    {
        Look look;
        juce::Colour ink;
        bool field;
    };
    // The expected ink for each look, and whether the field is painted under it. Both disabled
    // looks use dim at alpha 0x59 whether lit or not, and only the field tells them apart.
    const Case cases[] = {
        { Look::normal, p.dim, false },
        { Look::highlighted, p.text, false },
        { Look::down, p.text, true }, // a pressed key is also under the mouse
        { Look::lit, p.accent, true },
        { Look::litHighlighted, p.accent, true },
        { Look::disabled, alpha (p.dim, 0x59), false },
        { Look::disabledLit, alpha (p.dim, 0x59), true },
    };
    for (const auto& c : cases)
    {
        // The die's middle pip (diameter 2.4 around the centre, 12.5) fully covers pixel (12, 12).
        const auto image = iconImage (IconKey::random, c.look, 25, 25);
        // Where the field shows, the icon's ink is composited onto it. The expected pixel is
        // therefore the field overlaid with the ink, within a tolerance of 4.
        const auto expectedInk = c.field ? field.overlaidWith (c.ink) : c.ink;
        EXPECT_TRUE (pixelIs (image, 12, 12, expectedInk, 4)) << "look " << (int) c.look;
        // The field (1, 1, w - 2, h - 2) shows between the die's edge and the key's.
        EXPECT_TRUE (pixelIs (image, 3, 12, c.field ? field : juce::Colours::transparentBlack, c.field ? 4 : 0))
            << "look " << (int) c.look;
        // Column 0 must stay fully transparent in every look, with or without a field.
        EXPECT_EQ (image.getPixelAt (0, 12).getAlpha(), 0) << "the field leaves a 1 px margin";
    }
}

TEST_P (IconKeys, FieldCornerBySkin)
{
    // KELD rounds the field to half the key's height, SPACE to 3.
    const auto image = iconImage (IconKey::history, Look::lit, 60, 24);
    // For a 24 px key rounded to radius 12, the corner arc is centred at (13, 13), about 14.8 px
    // from the centre of pixel (2, 2), so nothing is drawn there. With radius 3 the arc is centred
    // at (4, 4), about 2.1 px away, so the pixel is partly covered.
    const int corner = image.getPixelAt (2, 2).getAlpha();
    if (space())
        EXPECT_GT (corner, 0x08);
    else
        EXPECT_EQ (corner, 0);
    // (12, 12) lies inside the field for either radius, so it is inked in both skins.
    EXPECT_GT (image.getPixelAt (12, 12).getAlpha(), 0x20);
}

TEST_P (IconKeys, EveryKindInItsBox)
{
    // At 40 x 40 the box is (13, 13, 14, 14) around (20, 20). Bounds of the ink, from the
    // drawings' own numbers (stroke halves, dot radii, the arrowheads reaching past the box).
    struct Case
    {
        int kind;
        juce::Rectangle<int> ink;
    };
    const Case cases[] = {
        { IconKey::random, { 12, 12, 16, 16 } },
        { IconKey::undo, { 11, 15, 15, 11 } },
        { IconKey::redo, { 14, 15, 15, 11 } },
        { IconKey::history, { 12, 12, 16, 16 } },
        { IconKey::reset, { 13, 14, 13, 13 } },
        { IconKey::midi, { 12, 12, 16, 16 } },
        { IconKey::sine, { 12, 15, 16, 9 } },
    };
    // Images of the kinds already checked. Each new kind is compared against all the earlier ones.
    std::vector<juce::Image> images;
    for (const auto& c : cases)
    {
        // The normal look paints no field, so the ink bounds come from the icon alone.
        const auto image = iconImage (c.kind, Look::normal);
        const auto ink = inkBounds (image, 0x10);
        // Each edge may be off by 1 px, to allow for antialiasing and rounding at the path edges.
        EXPECT_NEAR (ink.getX(), c.ink.getX(), 1) << "kind " << c.kind;
        EXPECT_NEAR (ink.getY(), c.ink.getY(), 1) << "kind " << c.kind;
        EXPECT_NEAR (ink.getRight(), c.ink.getRight(), 1) << "kind " << c.kind;
        EXPECT_NEAR (ink.getBottom(), c.ink.getBottom(), 1) << "kind " << c.kind;
        // Every pair of kinds must differ in more than 20 pixels, so no two kinds can share a
        // drawing.
        for (size_t other = 0; other < images.size(); ++other)
            EXPECT_GT (differingPixels (image, images[other]), 20) << "kinds " << other << " and " << c.kind;
        images.push_back (image);
    }
}

TEST_P (IconKeys, UndoAndRedoAreMirrors)
{
    const auto undo = iconImage (IconKey::undo, Look::normal);
    const auto redo = iconImage (IconKey::redo, Look::normal);
    int mismatches = 0;
    // Each pixel's alpha in UNDO is compared with the alpha at the mirrored column in REDO: x = 0
    // pairs with 39, and x = 15 with 24. Only a difference above 8 counts as a mismatch.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            mismatches += std::abs (undo.getPixelAt (x, y).getAlpha() - redo.getPixelAt (39 - x, y).getAlpha()) > 8 ? 1 : 0;
    EXPECT_EQ (mismatches, 0);
    // The arrowhead sits at the arc's end: left for UNDO.
    EXPECT_GT (countPixels (undo, [] (juce::Colour c) { return c.getAlpha() > 0x80; }, { 11, 20, 3, 6 }), 2);
    // The same region (x 11 to 13, y 20 to 25) must be almost empty in REDO, because its arrowhead
    // lies on the right.
    EXPECT_EQ (countPixels (redo, [] (juce::Colour c) { return c.getAlpha() > 0x10; }, { 11, 20, 3, 6 }), 0);
}

TEST_P (IconKeys, SocketPinsAndNotch)
{
    const auto image = iconImage (IconKey::midi, Look::normal);
    const juce::Point<float> c (20.0f, 20.0f);
    // Pins are checked on a radius of 4 at angles from 0.3π to 1.7π. juce measures angles
    // clockwise from the top, so turns = 1.0 gives (20, 24), the bottom pin.
    for (float turns : { 0.3f, 0.65f, 1.0f, 1.35f, 1.7f })
    {
        const auto pin = c.getPointOnCircumference (4.0f, turns * juce::MathConstants<float>::pi);
        EXPECT_GE (image.getPixelAt ((int) pin.x, (int) pin.y).getAlpha(), 0x80) << turns;
    }
    // Nothing at the free places between the pins, and the notch at the top: (18.7, 13.6, 2.6, 2).
    EXPECT_LT (image.getPixelAt ((int) c.getPointOnCircumference (4.0f, 0.0f).x, 16).getAlpha(), 0x10);
    // (19, 14) and (20, 14) lie inside the notch rectangle, which spans x 18.7 to 21.3 and y 13.6
    // to 15.6.
    EXPECT_GE (image.getPixelAt (19, 14).getAlpha(), 0xc0);
    EXPECT_GE (image.getPixelAt (20, 14).getAlpha(), 0xc0);
}

TEST_P (IconKeys, CentredNotClippedToFit)
{
    // A key 10 px wide draws its icon from x = -2: its pixels are the wide key's, shifted (within
    // the rounding of antialiased edges).
    for (int kind : { (int) IconKey::random, (int) IconKey::history, (int) IconKey::sine })
    {
        const auto narrow = iconImage (kind, Look::normal, 10, 40);
        const auto wide = iconImage (kind, Look::normal, 40, 40);
        int mismatches = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 10; ++x)
                mismatches += near (narrow.getPixelAt (x, y), wide.getPixelAt (x + 15, y), 2) ? 0 : 1;
        EXPECT_EQ (mismatches, 0) << kind;
        // The narrow key must still show more than 10 clearly inked pixels, so two empty images
        // cannot pass the comparison above.
        EXPECT_GT (countPixels (narrow, [] (juce::Colour col) { return col.getAlpha() > 0x40; }), 10) << kind;
    }
}

TEST_P (IconKeys, UnknownKindDrawsOnlyTheField)
{
    // Kinds 99 and -1 match no drawing, so looks without a field leave the image empty.
    EXPECT_EQ (inkBounds (iconImage (99, Look::highlighted)), juce::Rectangle<int>());
    EXPECT_EQ (inkBounds (iconImage (-1, Look::normal)), juce::Rectangle<int>());
    const auto lit = iconImage (99, Look::lit);
    // When lit, the only ink is the field inset by 1 px: 38 x 38 inside the 40 x 40 key.
    EXPECT_EQ (inkBounds (lit), juce::Rectangle<int> (1, 1, 38, 38));
    // All 400 pixels of the central 20 x 20 square are plain field colour, so no icon is drawn
    // over the field.
    EXPECT_EQ (countColour (lit, alpha (palette().accent, space() ? 0x24 : 0x33), 4, { 10, 10, 20, 20 }), 400);
}

INSTANTIATE_TEST_SUITE_P (Skins, IconKeys, bothSkins, skinName);

class SkinButtons : public SkinTest
{
};

TEST_P (SkinButtons, CircleWithItsRightHalfFilled)
{
    const auto& p = palette();
    for (Look look : { Look::normal, Look::highlighted })
    {
        Rig<SkinButton> rig (24, 24, look);
        const auto image = rig.image();
        // Only the ink colour changes between normal and highlighted.
        const auto ink = look == Look::highlighted ? p.text : p.dim;
        // The circle's ink bounds are (4, 4, 16, 16), centred at (12, 12). x = 15 and (13, 8) lie
        // right of the centre line, x = 8 left of it, and x = 5 on the left part of the ring.
        EXPECT_TRUE (pixelIs (image, 15, 12, ink)) << "inside the right half";
        EXPECT_TRUE (pixelIs (image, 13, 8, ink)) << "inside the right half, above the middle";
        EXPECT_EQ (image.getPixelAt (8, 12).getAlpha(), 0) << "the left half stays open";
        EXPECT_GT (image.getPixelAt (5, 12).getAlpha(), 0x80) << "the ring";
        EXPECT_EQ (inkBounds (image, 0x10), juce::Rectangle<int> (4, 4, 16, 16));
    }
}

TEST_P (SkinButtons, ToggleAndPressChangeNothing)
{
    Rig<SkinButton> plain (24, 24, Look::normal), lit (24, 24, Look::lit);
    // The toggle state must not change a single pixel.
    EXPECT_EQ (differingPixels (plain.image(), lit.image()), 0);
    Rig<SkinButton> over (24, 24, Look::highlighted), down (24, 24, Look::down);
    EXPECT_EQ (differingPixels (over.image(), down.image()), 0) << "pressed is drawn as under the mouse";
}

INSTANTIATE_TEST_SUITE_P (Skins, SkinButtons, bothSkins, skinName);
} // namespace
