// How the look draws the framework's controls: buttons in their five styles, menus, combo boxes,
// linear sliders, knobs and tooltips, in both skins.
#include "look/LookAndFeel.h"
#include "ui/TooltipFit.h"
#include "ui/UiHarness.h"

#include <cmath>

namespace
{
using namespace keld::test::ui;
using keld::tarn::LookAndFeel;

//==================================================================================================
// Buttons

enum class State
{
    // Each value maps onto one juce::Button state in ButtonRig's constructor; failure messages
    // print the value as an int, so the order here gives those numbers (normal 0, over 1, down 2).
    normal,
    over,
    down
};

/** A text button with a style, in a parent that can be disabled. */
struct ButtonRig
{
    // The button is painted through this parent, so disabling the parent disables the button as a
    // child would be in a window.
    juce::Component parent;
    juce::TextButton button;

    // The 80 × 24 default is the size most cases sample; the fixed coordinates in the tests below,
    // such as (40, 3) or (1, 1), assume it unless a width and height are given.
    ButtonRig (const juce::String& style, const juce::String& text, bool lit, State state, bool enabled = true,
               int width = 80, int height = 24)
    {
        // An empty style sets no "style" property at all, which gives the "no style" case a button
        // without the property rather than one set to the empty string.
        if (style.isNotEmpty())
            button.getProperties().set ("style", style);
        button.setButtonText (text);
        // dontSendNotification changes the lit state without calling any listener; a test rig has
        // none to call.
        button.setToggleState (lit, juce::dontSendNotification);
        parent.setSize (width, height);
        button.setBounds (0, 0, width, height);
        parent.addAndMakeVisible (button);
        // The parent is enabled or disabled after the button is added, so the button's own
        // enablement follows from its parent.
        parent.setEnabled (enabled);
        // The state is forced with setState rather than produced by a mouse, so over and down need
        // no display.
        button.setState (state == State::over ? juce::Button::buttonOver
                                              : state == State::down ? juce::Button::buttonDown : juce::Button::buttonNormal);
    }

    // Painting the parent rather than the button includes anything the parent draws around it in
    // the image.
    juce::Image image() { return paint (parent); }
};

// One row of the text colour table: a style, lit flag, state and enablement, with a function that
// picks the expected colour out of whichever palette is current.
struct TextCase
{
    const char* style;
    bool lit;
    State state;
    bool enabled;
    // A plain function pointer, so that the expected colour is computed from the palette of the
    // skin the test runs in, not fixed when the table is built.
    juce::Colour (*expected) (const keld::tarn::Palette&);
    const char* what;
};

juce::Colour textOf (const keld::tarn::Palette& p) { return p.text; }
juce::Colour accentOf (const keld::tarn::Palette& p) { return p.accent; }
juce::Colour secondaryOf (const keld::tarn::Palette& p) { return keld::tarn::secondaryText (p); }
juce::Colour quietOf (const keld::tarn::Palette& p) { return keld::tarn::quietText (p); }
// Palettes with glow show lit pill text in the accent; the others show it in the well colour.
juce::Colour litPillOf (const keld::tarn::Palette& p) { return p.glow ? p.accent : p.well; }
juce::Colour litAcidOf (const keld::tarn::Palette& p) { return p.glow ? p.accent2 : p.well; }
// The hovered tab's text is the text colour at alpha 0xcc, so its count relies on the image being
// transparent under the glyphs.
juce::Colour tabOverOf (const keld::tarn::Palette& p) { return alpha (p.text, 0xcc); }

class ButtonText : public ::testing::TestWithParam<std::tuple<Skin, TextCase>>
{
protected:
    // The session is built from the skin half of the parameter before the test body runs, so
    // currentPalette() in the body already gives that skin's colours.
    LookSession session { std::get<0> (GetParam()) };
};

TEST_P (ButtonText, ColourByStyleAndState)
{
    const auto& c = std::get<1> (GetParam());
    // "WWWW" has wide, heavy glyphs, giving enough fully covered stem pixels to count.
    ButtonRig rig (c.style, "WWWW", c.lit, c.state, c.enabled);
    const auto image = rig.image();
    // The expected colour is read only after the rig is built and painted, under the session's
    // skin.
    const auto expected = c.expected (keld::tarn::currentPalette());
    // Glyph stems fully cover some pixels: those carry the text colour itself (for a translucent
    // colour, its alpha on the transparent image wherever nothing lies beneath).
    EXPECT_GE (countColour (image, expected, 3, { 0, 2, 80, 20 }), 5) << c.what << ": " << hex (expected);
}

// Disabled rows expect the quiet colour whatever the lit flag or state, so enablement is checked
// before style in the drawing.
const TextCase textCases[] = {
    { "tab", true, State::normal, true, textOf, "lit tab" },
    { "tab", false, State::over, true, tabOverOf, "hovered tab" },
    { "tab", false, State::normal, true, secondaryOf, "tab" },
    { "icon", false, State::over, true, textOf, "hovered icon" },
    { "icon", true, State::normal, true, secondaryOf, "icon, lit or not" },
    { "preset", false, State::over, true, accentOf, "hovered preset" },
    { "preset", true, State::normal, true, textOf, "preset" },
    { "pill", true, State::normal, true, litPillOf, "lit pill" },
    { "pill", true, State::over, true, litPillOf, "lit pill, hovered" },
    { "acid", true, State::normal, true, litAcidOf, "lit acid" },
    { "pill", false, State::over, true, textOf, "hovered pill" },
    { "acid", false, State::normal, true, secondaryOf, "acid" },
    { "", false, State::normal, true, secondaryOf, "no style" },
    { "pill", false, State::normal, false, quietOf, "disabled pill" },
    { "pill", true, State::over, false, quietOf, "disabled lit pill" },
    { "tab", true, State::normal, false, quietOf, "disabled tab" },
    { "preset", false, State::normal, false, quietOf, "disabled preset" },
};

INSTANTIATE_TEST_SUITE_P (Table, ButtonText, ::testing::Combine (bothSkins, ::testing::ValuesIn (textCases)),
                          [] (const auto& param) {
                              // replaceCharacters swaps each character of the first set for the
                              // one at the same place in the second, so "lit pill, hovered"
                              // becomes "lit_pill__hovered".
                              auto name = juce::String (std::get<1> (param.param).what).replaceCharacters (" ,", "__");
                              // The skin prefix and the parameter index are added so that the same
                              // row under both skins, or two rows with the same description, still
                              // get distinct test names, e.g. "Space_lit_pill__hovered_8".
                              return (std::get<0> (param.param) == Skin::space ? "Space_" : "Keld_") + name.toStdString() + "_"
                                     + std::to_string (param.index);
                          });

class Buttons : public SkinTest
{
};

// The empty string, an unknown word and a differently cased "Pill" must all draw pixel for pixel
// like "pill", so style matching is case sensitive and pill is the fallback.
TEST_P (Buttons, AnyUnknownStyleDrawsAsPill)
{
    for (bool lit : { false, true })
        for (State state : { State::normal, State::over, State::down })
        {
            // The pill reference is drawn once per lit flag and state and compared against each
            // other style under the same conditions.
            const auto pill = ButtonRig ("pill", "PLAY", lit, state).image();
            for (const char* other : { "", "foo", "Pill" })
                EXPECT_EQ (differingPixels (ButtonRig (other, "PLAY", lit, state).image(), pill), 0)
                    << "\"" << other << "\" lit " << lit << " state " << (int) state;
        }
}

TEST_P (Buttons, LitPillBackground)
{
    const auto& p = palette();
    for (const char* style : { "pill", "acid" })
    {
        // Acid differs from pill only in using the second accent when lit.
        const auto colour = juce::String (style) == "acid" ? p.accent2 : p.accent;
        const auto image = ButtonRig (style, {}, true, State::normal).image();
        if (space())
        {
            // In SPACE the lit pill's body is its accent at alpha 0x2e, sampled at the horizontal
            // centre, row 3.
            EXPECT_TRUE (pixelIs (image, 40, 3, alpha (colour, 0x2e), 4)) << style;
            EXPECT_TRUE (pixelIs (image, 40, 0, colour, 8)) << style << ": the 1.2 px outline covers the top row";
            // A corner radius of 3 leaves pixel (1, 1) partly covered; a half-height pill radius
            // of 12 would leave it clear.
            EXPECT_EQ (image.getPixelAt (1, 1).getAlpha() > 0, true) << "corner 3, not a pill";
        }
        else
        {
            EXPECT_TRUE (pixelIs (image, 40, 3, colour)) << style;
            // With a radius of half the 24 px height, pixel (1, 1) lies outside the curve and
            // stays transparent.
            EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "a pill's corner stays clear";
        }
    }
}

TEST_P (Buttons, UnlitPillIsAField)
{
    for (State state : { State::normal, State::over })
    {
        // Normal and over are both compared; the field is expected to show the hover flag the
        // button passes on.
        const auto image = ButtonRig ("pill", {}, false, state).image();
        const auto field = draw (80, 24, [&] (juce::Graphics& g) {
            // The field is inset by half a pixel so that its outline falls on pixel centres,
            // matching the bounds the button drawing uses.
            LookAndFeel::drawField (g, juce::Rectangle<float> (80, 24).reduced (0.5f), state == State::over);
        });
        // Zero differing pixels means the unlit pill draws nothing beyond the field itself,
        // neither text nor extra outline.
        EXPECT_EQ (differingPixels (image, field), 0) << (int) state;
    }
}

TEST_P (Buttons, TabBarOnlyWhenLit)
{
    const auto& p = palette();
    // Both tabs are 76 px wide, which puts the centre at x 38 for the bar positions worked out
    // below.
    const auto lit = ButtonRig ("tab", {}, true, State::normal, true, 76, 24).image();
    // The unlit tab is hovered on purpose: hover alone must not give it a background.
    const auto off = ButtonRig ("tab", {}, false, State::over, true, 76, 24).image();
    EXPECT_EQ (inkBounds (off), juce::Rectangle<int>()) << "an unlit tab draws no background";

    // b = (0.5, 0.5, 75, 23): centre x 38, bottom 23.5.
    if (space())
    {
        // Bar (26, 20.5, 24, 1.5) over the glow (22, 18.5, 32, 5): row 21 is solid accent.
        for (int x = 28; x <= 47; ++x)
            EXPECT_TRUE (pixelIs (lit, x, 21, p.accent, 1)) << x;
        // Pixel (24, 20) lies inside the glow, which starts at x 22, yet left of the bar, which
        // starts at x 26, so it shows the glow alone.
        EXPECT_TRUE (pixelIs (lit, 24, 20, alpha (p.accent, 0x40), 2)) << "the glow beyond the bar";
        // The glow (22, 18.5, 32, 5) touches columns 22 to 53 and rows 18 to 23, which gives ink
        // bounds of 32 × 6; nothing else is drawn.
        EXPECT_EQ (inkBounds (lit), juce::Rectangle<int> (22, 18, 32, 6));
    }
    else
    {
        // Bar (29, 20.5, 18, 2.5).
        for (int x = 30; x <= 45; ++x)
            for (int y : { 21, 22 })
                EXPECT_TRUE (pixelIs (lit, x, y, p.accent)) << x << "," << y;
        // The bar from x 29 to 47 and y 20.5 to 23 touches columns 29 to 46 and rows 20 to 22: 18
        // × 3, with rows 21 and 22 fully covered.
        EXPECT_EQ (inkBounds (lit), juce::Rectangle<int> (29, 20, 18, 3));
    }
}

TEST_P (Buttons, PresetAndIconBackgrounds)
{
    const auto& p = palette();
    // A preset button draws no background in any state, lit or not; only its text, absent here,
    // would show.
    for (State state : { State::normal, State::over, State::down })
        EXPECT_EQ (inkBounds (ButtonRig ("preset", {}, true, state).image()), juce::Rectangle<int>()) << (int) state;

    // A lit icon at rest draws nothing, so lighting an icon alone changes neither its background
    // nor, per the text table, its text colour.
    EXPECT_EQ (inkBounds (ButtonRig ("icon", {}, true, State::normal).image()), juce::Rectangle<int>());
    for (State state : { State::over, State::down })
    {
        const auto image = ButtonRig ("icon", {}, false, state).image();
        // The hover and press background is sampled at the centre (40, 12): SPACE uses the accent
        // at alpha 0x1f, KELD the opaque face colour.
        EXPECT_TRUE (pixelIs (image, 40, 12, space() ? alpha (p.accent, 0x1f) : p.face, space() ? 4 : 0)) << (int) state;
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "corner of b.height / 2";
    }
}

TEST_P (Buttons, TextFontsByStyle)
{
    // The button draws exactly its background and then the text in the style's font, centred
    // in its whole bounds, with an ellipsis when too long.
    const auto& p = palette();
    // Each style's expected font and text colour for an unlit button at rest.
    struct Case
    {
        const char* style;
        juce::Font font;
        juce::Colour colour;
    };
    const Case cases[] = {
        { "pill", LookAndFeel::font (12.5f), keld::tarn::secondaryText (p) },
        { "acid", LookAndFeel::font (12.5f), keld::tarn::secondaryText (p) },
        { "preset", LookAndFeel::font (16.5f), p.text },
        { "icon", LookAndFeel::font (16.0f), keld::tarn::secondaryText (p) },
        { "tab", LookAndFeel::heading (space() ? 12.5f : 15.0f), keld::tarn::secondaryText (p) },
    };
    for (const auto& c : cases)
        for (const juce::String text : { "RINGERS", "A LABEL FAR TOO LONG FOR THIS BUTTON" })
        {
            // A 120 × 30 rig gives the text room to differ between fonts; the reference uses the
            // same size.
            ButtonRig rig (c.style, text, false, State::normal, true, 120, 30);
            const auto reference = draw (120, 30, [&] (juce::Graphics& g) {
                // The reference background comes from the look itself with a default colour and
                // both highlight flags off, matching the rig's unlit, normal button.
                look().drawButtonBackground (g, rig.button, {}, false, false);
                g.setColour (c.colour);
                g.setFont (c.font);
                // The last argument asks drawText to end text that does not fit with an ellipsis.
                g.drawText (text, juce::Rectangle<int> (120, 30), juce::Justification::centred, true);
            });
            // Exact equality means the button draws nothing beyond the background and this one
            // line of text.
            EXPECT_EQ (differingPixels (rig.image(), reference), 0) << c.style << ": " << text;
        }
}

INSTANTIATE_TEST_SUITE_P (Skins, Buttons, bothSkins, skinName);

//==================================================================================================
// Popup menus and combo boxes

class MenusAndBoxes : public SkinTest
{
};

TEST_P (MenusAndBoxes, PopupMenuBackground)
{
    const auto& p = palette();
    // The menu is drawn straight into a 120 × 80 image, so edge pixels land at x 0 and 119 and y 0
    // and 79.
    const auto image = draw (120, 80, [this] (juce::Graphics& g) { look().drawPopupMenuBackground (g, 120, 80); });
    EXPECT_TRUE (pixelIs (image, 60, 40, p.well));
    // SPACE's outline is the accent at alpha 0x4c over the well; KELD uses the line colour as it
    // is.
    const auto outline = space() ? juce::Colour (p.well).overlaidWith (alpha (p.accent, 0x4c)) : p.line;
    // The samples take the top left corner, the right edge, the bottom edge and the bottom left
    // corner, so the outline is square at these corners.
    for (auto [x, y] : { std::pair { 0, 0 }, { 119, 40 }, { 60, 79 }, { 0, 79 } })
        EXPECT_TRUE (pixelIs (image, x, y, outline, 1)) << x << "," << y;
}

TEST_P (MenusAndBoxes, ComboBoxFieldArrowAndText)
{
    const auto& p = palette();
    juce::Component parent;
    juce::ComboBox box;
    box.addItem ("ROUNDS", 1);
    // Selecting item 1 without notification puts "ROUNDS" in the box's label.
    box.setSelectedId (1, juce::dontSendNotification);
    parent.setSize (100, 24);
    box.setBounds (0, 0, 100, 24);
    parent.addAndMakeVisible (box);

    // The label sits at (4, 0, w - 18, h) in the 14 px face, text colour, centred left.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // The width 82 is the box's 100 px less 18.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (4, 0, 82, 24));
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 14.0f);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), p.text);
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centredLeft);

    // The arrow: centred at (b.right - 10, b.centreY) = (89.5, 12); pixel (89, 11) is inside.
    for (bool enabled : { true, false })
    {
        parent.setEnabled (enabled);
        // The box is painted over black, so translucent fills become definite colours to compare.
        const auto image = paint (parent, juce::Colours::black);
        // The field seen through is SPACE's well at alpha 0xb2 or KELD's opaque face, laid over
        // the black backdrop.
        const auto field = juce::Colours::black.overlaidWith (space() ? alpha (p.well, 0xb2) : p.face);
        // Enabled, the arrow is the accent at alpha 0xcc; disabled, the dim colour at alpha 0x66.
        const auto arrow = enabled ? alpha (p.accent, 0xcc) : alpha (p.dim, 0x66);
        EXPECT_TRUE (pixelIs (image, 89, 11, field.overlaidWith (arrow), 2)) << enabled;
        // Pixel (96, 12), right of the arrow, shows the field alone.
        EXPECT_TRUE (pixelIs (image, 96, 12, field, 1)) << enabled;
    }
}

INSTANTIATE_TEST_SUITE_P (Skins, MenusAndBoxes, bothSkins, skinName);

//==================================================================================================
// Linear sliders

class LinearSliders : public SkinTest
{
};

TEST_P (LinearSliders, FillFromLeftOrCentre)
{
    const auto& p = palette();
    // The bar's thickness: 2 px in SPACE, 3 in KELD.
    const float t = space() ? 2.0f : 3.0f;
    for (double minimum : { 0.0, -1.0 })
    {
        juce::Slider slider;
        // A minimum of -1 makes the range symmetric about zero, which moves the fill's origin to
        // the centre.
        slider.setRange (minimum, 1.0);
        // Thumb at x 150; the value runs from the origin (0 or the centre, 100) to it.
        const auto image = draw (200, 20, [&] (juce::Graphics& g) {
            // The style passed is LinearVertical, yet the expectations read a horizontal bar; the
            // drawing is expected to lay the bar along the 200 px width.
            look().drawLinearSlider (g, 0, 0, 200, 20, 150.0f, 0.0f, 0.0f, juce::Slider::LinearVertical, slider);
        });
        // The centre of the 200 px width is x 100, so origin + 10 samples just inside the value
        // either way (x 10 or x 110).
        const int origin = minimum < 0 ? 100 : 0;
        EXPECT_TRUE (pixelIs (image, 120, 10, p.accent, 1)) << "the value bar, drawn horizontally";
        EXPECT_TRUE (pixelIs (image, origin + 10, 10, p.accent, 1)) << minimum;
        if (minimum < 0)
        {
            EXPECT_TRUE (pixelIs (image, 60, 10, p.track, 1)) << "left of the centre is only track";
        }
        // x 175 lies beyond the thumb at 150, where only the track shows.
        EXPECT_TRUE (pixelIs (image, 175, 10, p.track, 1));
        EXPECT_TRUE (pixelIs (image, 150, 10, p.text, 1)) << "the thumb";

        // SPACE: a centre tick in dim (1 px wide at x 99.5: two half-covered columns) and a glow
        // around the value only.
        const bool tick = space() && minimum < 0;
        // Columns 99 and 100 are each half covered by the 1 px tick at x 99.5, giving an alpha
        // above 0x40 in both only when a tick is drawn.
        EXPECT_EQ (image.getPixelAt (99, 6).getAlpha() > 0x40, tick) << minimum;
        EXPECT_EQ (image.getPixelAt (100, 6).getAlpha() > 0x40, tick) << minimum;
        if (space())
        {
            // With t = 2 the sample row is 10 − 1 − 2 = 7, two rows above the bar's top edge,
            // where the glow shows at the accent's alpha 0x33.
            EXPECT_TRUE (pixelIs (image, 120, 10 - (int) t / 2 - 2, alpha (p.accent, 0x33), 2)) << "glow above the bar";
            EXPECT_EQ (image.getPixelAt (175, 7).getAlpha(), 0) << "no glow beyond the value";
        }
        else
        {
            EXPECT_EQ (image.getPixelAt (120, 6).getAlpha(), 0) << "no glow in KELD";
        }
    }
}

TEST_P (LinearSliders, Thumb)
{
    const auto& p = palette();
    juce::Slider slider;
    slider.setRange (0.0, 1.0);
    const auto image = draw (200, 20, [&] (juce::Graphics& g) {
        // The thumb is placed at x 60, well clear of both ends.
        look().drawLinearSlider (g, 0, 0, 200, 20, 60.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
    });
    // SPACE: a bar (58.5, 4, 3, 12); KELD: a circle of 9 around (60, 10).
    const auto thumb = colourBounds (image, p.text, 2);
    if (space())
        EXPECT_EQ (thumb, juce::Rectangle<int> (59, 4, 2, 12)) << "fully covered: pixels 59 and 60, rows 4 to 15";
    else
        EXPECT_EQ (thumb, juce::Rectangle<int> (56, 6, 8, 8)) << "fully covered by the circle of 9";
}

INSTANTIATE_TEST_SUITE_P (Skins, LinearSliders, bothSkins, skinName);

//==================================================================================================
// Knobs

/** 8-connected groups of pixels with alpha of at least `minAlpha` inside a ring around `centre`. */
std::vector<std::vector<juce::Point<int>>> groupsInRing (const juce::Image& image, juce::Point<float> centre, float inner,
                                                         float outer, int minAlpha)
{
    // Pixels are visited in scan order; each pixel not yet seen that passes the ring and alpha
    // test starts a new group.
    const int w = image.getWidth(), h = image.getHeight();
    // seen is indexed y × w + x and marked when a pixel is pushed, so each pixel enters at most
    // one group and is pushed at most once.
    std::vector<int> seen ((size_t) (w * h), 0);
    const auto inRing = [&] (int x, int y) {
        // Neighbours off the image count as outside the ring, which keeps the flood fill within
        // bounds.
        if (x < 0 || y < 0 || x >= w || y >= h)
            return false;
        // Distances are measured from the pixel's centre, hence the half-pixel offsets.
        const float d = centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f });
        return d >= inner && d <= outer && image.getPixelAt (x, y).getAlpha() >= minAlpha;
    };
    std::vector<std::vector<juce::Point<int>>> groups;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (seen[(size_t) (y * w + x)] || ! inRing (x, y))
                continue;
            // An explicit stack replaces recursion, so large groups cannot exhaust the call stack.
            std::vector<juce::Point<int>> group, todo { { x, y } };
            seen[(size_t) (y * w + x)] = 1;
            while (! todo.empty())
            {
                const auto q = todo.back();
                todo.pop_back();
                group.push_back (q);
                // All eight neighbours are tried (the pixel itself is skipped, being already
                // seen), so pixels touching only at a corner join one group.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int nx = q.x + dx, ny = q.y + dy;
                        if (inRing (nx, ny) && ! seen[(size_t) (ny * w + nx)])
                        {
                            seen[(size_t) (ny * w + nx)] = 1;
                            todo.push_back ({ nx, ny });
                        }
                    }
            }
            groups.push_back (std::move (group));
        }
    // An image with nothing in the ring yields no groups.
    return groups;
}

struct KnobRig
{
    juce::Component parent;
    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };

    KnobRig (int size, double value, bool bipolar = false, bool enabled = true)
    {
        knob.setRange (0.0, 1.0);
        // The value is set without notification; the knob needs no listener for drawing.
        knob.setValue (value, juce::dontSendNotification);
        if (bipolar)
            knob.getProperties().set ("bipolar", true);
        parent.setSize (size, size);
        knob.setBounds (0, 0, size, size);
        parent.addAndMakeVisible (knob);
        parent.setEnabled (enabled);
    }

    /** The centre and outer radius r of the drawing (after the 2 px inset). */
    juce::Point<float> centre() const { return { knob.getWidth() / 2.0f, knob.getHeight() / 2.0f }; }
    // For a 60 px side r is (60 − 4) / 2 = 28, with the centre at (30, 30).
    float r() const { return (float) (knob.getWidth() - 4) / 2.0f; }
};

struct Ticks
{
    // count holds every tick found; lit and unlit are counted separately, so a group matching both
    // colours counts in each.
    int count = 0, lit = 0, unlit = 0;
    // Centroids of the lit ticks in pixel coordinates, taken from top left corners, so x + 0.5
    // gives a pixel centre.
    std::vector<juce::Point<float>> litCentres;
};

/** Ticks of a SPACE knob: the ring between r - 3.5 and r - 1.5 holds only the ticks. */
Ticks ticksOf (const juce::Image& image, const KnobRig& rig)
{
    Ticks ticks;
    const auto litColour = keld::tarn::currentPalette().accent;
    // The unlit tick colour is the track brightened by 0.25, the same value
    // SpaceDisabledKnobIsUnlit pins to an exact ARGB.
    const auto unlitColour = keld::tarn::currentPalette().track.brighter (0.25f);
    // The 2 px ring from r − 3.5 to r − 1.5 with alpha of at least 0x70 picks out tick bodies and
    // drops their faint edges.
    for (const auto& group : groupsInRing (image, rig.centre(), rig.r() - 3.5f, rig.r() - 1.5f, 0x70))
    {
        ++ticks.count;
        const auto hasColour = [&] (juce::Colour colour) {
            return std::any_of (group.begin(), group.end(), [&] (auto q) {
                // Each pixel's colour is compared at full alpha within 6, so a partly covered
                // pixel of the right colour still matches.
                return near (image.getPixelAt (q.x, q.y).withAlpha ((juce::uint8) 0xff), colour, 6);
            });
        };
        const bool lit = hasColour (litColour);
        ticks.unlit += hasColour (unlitColour) ? 1 : 0;
        if (lit)
        {
            ++ticks.lit;
            juce::Point<float> sum;
            for (auto q : group)
                sum += q.toFloat();
            // The lit tick's centre is the mean of its pixels.
            ticks.litCentres.push_back (sum / (float) group.size());
        }
    }
    return ticks;
}

class Knobs : public LookTest
{
};

TEST_F (Knobs, SpaceTickCountsSmallAndBig)
{
    session.setSkin (Skin::space);
    // Size = the knob's side less the 4 px inset; more than 56 is big.
    struct Case
    {
        int side;
        int ticks;
        int litAtHalf;
    };
    // Lit counts are the ticks i with i / (ticks − 1) ≤ the value: at 0.5, i ≤ 12 of 25 gives 13,
    // and i ≤ 18 of 37 gives 19.
    for (const auto& c : { Case { 60, 25, 13 }, Case { 61, 37, 19 }, Case { 90, 37, 19 }, Case { 40, 25, 13 } })
    {
        KnobRig rig (c.side, 0.5);
        const auto ticks = ticksOf (paint (rig.parent), rig);
        EXPECT_EQ (ticks.count, c.ticks) << c.side;
        EXPECT_EQ (ticks.lit, c.litAtHalf) << c.side << ": the start tick to the middle one";
    }
}

TEST_F (Knobs, SpaceBipolarAtItsOriginLightsOnlyTheTopTick)
{
    session.setSkin (Skin::space);
    // Side 70 is big, so 37 ticks; 0.5 is the bipolar knob's origin.
    KnobRig rig (70, 0.5, true);
    const auto image = paint (rig.parent);
    const auto ticks = ticksOf (image, rig);
    EXPECT_EQ (ticks.count, 37);
    ASSERT_EQ (ticks.lit, 1);
    // The lit tick lies on the vertical through the centre, within a pixel.
    EXPECT_NEAR (ticks.litCentres[0].x + 0.5f, rig.centre().x, 1.0f);
    // It also lies within 5 px of the knob's top edge, so the one lit tick is the top one, not the
    // bottom.
    EXPECT_LT (ticks.litCentres[0].y, rig.centre().y - rig.r() + 5.0f);

    // No value arc: nothing accent-coloured on the arc's ring (r - 11, stroked up to 9 px).
    const auto arc = groupsInRing (image, rig.centre(), rig.r() - 15.0f, rig.r() - 7.0f, 0x20);
    for (const auto& group : arc)
        for (auto q : group)
            EXPECT_FALSE (near (image.getPixelAt (q.x, q.y), alpha (palette().accent, 0xff), 40)) << q.toString();

    // Off its origin, a bipolar knob lights the ticks between the middle and the value.
    KnobRig right (70, 0.75, true);
    // Ticks from the middle (i = 18) to the value (0.75 × 36 = 27) give 10; the mirrored value
    // 0.25 gives i 9 to 18, also 10.
    EXPECT_EQ (ticksOf (paint (right.parent), right).lit, 10);
    KnobRig left (70, 0.25, true);
    EXPECT_EQ (ticksOf (paint (left.parent), left).lit, 10);
}

TEST_F (Knobs, SpaceDisabledKnobIsUnlit)
{
    session.setSkin (Skin::space);
    // Pins the unlit tick colour so that a palette change shows here, not as missing ticks.
    EXPECT_EQ (palette().track.brighter (0.25f).getARGB(), 0xff475351u);
    for (bool enabled : { true, false })
    {
        KnobRig rig (60, 0.7, false, enabled);
        const auto ticks = ticksOf (paint (rig.parent), rig);
        EXPECT_EQ (ticks.count, 25);
        // Enabled at 0.7 with 25 ticks, i / 24 ≤ 0.7 holds for i 0 to 16: 17 lit and 8 unlit.
        // Disabled, all 25 show the unlit colour.
        EXPECT_EQ (ticks.lit, enabled ? 17 : 0);
        EXPECT_EQ (ticks.unlit, enabled ? 8 : 25);
    }

    // The pointer: a dot at 0.8 rC on the value angle, text at alpha 0x66 over the cap.
    KnobRig rig (60, 0.7, false, false);
    // Painted over black, so the cap and pointer blend to definite colours.
    const auto image = paint (rig.parent, juce::Colours::black);
    // For a 60 px knob rC = 28 − 9 − 6 = 13, putting the dot at 0.8 × 13 = 10.4 px from the
    // centre.
    const float rC = rig.r() - 9.0f - 6.0f;
    // The angle runs from 1.2 pi over 1.6 pi of travel: 0.7 gives 2.32 pi, the measure
    // getPointOnCircumference uses (0 up, clockwise).
    const float angle = 1.2f * juce::MathConstants<float>::pi + 0.7f * 1.6f * juce::MathConstants<float>::pi;
    const auto dot = rig.centre().getPointOnCircumference (0.8f * rC, angle);
    const auto cap = juce::Colours::black.overlaidWith (alpha (palette().well, 0xe6));
    EXPECT_TRUE (pixelIs (image, (int) dot.x, (int) dot.y, cap.overlaidWith (alpha (palette().text, 0x66)), 3));
    // The value arc in dim: the arc's core at the top of the knob (value 0.7 passes 2 pi).
    const auto arcTop = rig.centre() + juce::Point<float> (0.0f, -(rig.r() - 9.0f));
    EXPECT_TRUE (pixelIs (image, (int) arcTop.x, (int) arcTop.y,
                          juce::Colours::black.overlaidWith (alpha (palette().dim, 0x2e)).overlaidWith (palette().dim), 12));
}

TEST_F (Knobs, KeldArcWidthSmallAndBig)
{
    session.setSkin (Skin::keld);
    // At value 0 only the track shows at the top of the arc: its width is 2 px up to size 56, 3 above.
    for (auto [side, width] : { std::pair { 60, 2.0f }, { 61, 3.0f } })
    {
        KnobRig rig (side, 0.0);
        const auto image = paint (rig.parent);
        const int x = (int) rig.centre().x;
        float coverage = 0.0f;
        // Summing alpha down the centre column from the top to 6 px below the knob's top edge
        // measures how many pixels' worth the stroke covers, however it falls across pixel rows.
        for (int y = 0; y < (int) (rig.centre().y - rig.r() + 6.0f); ++y)
            coverage += image.getPixelAt (x, y).getFloatAlpha();
        EXPECT_NEAR (coverage, width, 0.3f) << side;
        // Row centre.y − r + 1.5 is 3 for a 60 px side; that pixel, taken at full alpha, is the
        // track colour within 2.
        EXPECT_TRUE (near (image.getPixelAt (x, (int) (rig.centre().y - rig.r() + 1.5f)).withAlpha ((juce::uint8) 0xff),
                           palette().track, 2));
    }
}

TEST_F (Knobs, KeldValueArcPointerAndDisabled)
{
    session.setSkin (Skin::keld);
    const auto& p = palette();
    // Value 1: the arc runs the whole way; its top pixel is accent. Disabled: dim.
    for (bool enabled : { true, false })
    {
        KnobRig rig (60, 1.0, false, enabled);
        const auto image = paint (rig.parent, juce::Colours::black);
        const int x = (int) rig.centre().x;
        // The arc's top pixel on the centre column, row 3 for a 60 px side.
        const int y = (int) (rig.centre().y - rig.r() + 1.5f);
        EXPECT_TRUE (pixelIs (image, x, y, enabled ? p.accent : p.dim, 3)) << enabled;

        // The pointer from 0.35 rK to 0.85 rK at the end angle (2.8 pi), in text at F2 or 66.
        const float rK = rig.r() - 1.5f - 2.0f - 4.0f;
        // 2.8 pi is the end of travel, value 1; the sample sits halfway along the pointer at 0.6
        // rK, about 12.3 px out.
        const auto mid = rig.centre().getPointOnCircumference (0.6f * rK, 2.8f * juce::MathConstants<float>::pi);
        const auto under = image.getPixelAt ((int) mid.x, (int) mid.y);
        // Only the red channel is bounded: between 0xb0 and 0xff enabled, between 0x40 and 0x90
        // disabled.
        EXPECT_GT ((int) under.getRed(), enabled ? 0xb0 : 0x40) << enabled;
        EXPECT_LT ((int) under.getRed(), enabled ? 0xff : 0x90) << enabled;
    }
}

/** Pixels that differ between two images inside the ring between `inner` and `outer`. */
int differingInRing (const juce::Image& a, const juce::Image& b, juce::Point<float> centre, float inner, float outer)
{
    // b is read at a's coordinates, so the two images must be of one size.
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // Only pixels whose centre lies in the ring count; pixels elsewhere may differ freely.
            const float d = centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f });
            n += d >= inner && d <= outer && a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        }
    return n;
}

TEST_F (Knobs, ValueArcNeedsMoreThanAHundredthOfARadian)
{
    for (Skin skin : { Skin::keld, Skin::space })
    {
        session.setSkin (skin);
        // 1.6 pi of travel: a value of 0.0015 turns 0.0075 rad (no arc), 0.005 turns 0.025 rad.
        KnobRig none (60, 0.0), tiny (60, 0.0015), some (60, 0.005);
        // The value 0 knob is the reference: any arc drawn for the other values shows as differing
        // pixels in the ring.
        const auto zero = paint (none.parent);
        // The arc's ring: SPACE r - 9 stroked up to 7 px, KELD r - 1.5 stroked 2 px.
        const float rA = space() ? none.r() - 9.0f : none.r() - 1.5f;
        const float half = space() ? 4.5f : 2.0f;
        EXPECT_EQ (differingInRing (paint (tiny.parent), zero, none.centre(), rA - half, rA + half), 0) << (int) skin;
        EXPECT_GT (differingInRing (paint (some.parent), zero, none.centre(), rA - half, rA + half), 0) << (int) skin;
    }
}

/** A knob angle (0 up, clockwise) of a point, in [pi, 3 pi): the knob's travel 1.2 pi..2.8 pi is inside. */
float knobAngle (juce::Point<float> centre, juce::Point<float> q)
{
    const float twoPi = juce::MathConstants<float>::twoPi;
    // With y growing downwards, atan2 (dx, −dy) gives 0 straight up and grows clockwise, in (−pi,
    // pi].
    float a = std::atan2 (q.x - centre.x, centre.y - q.y);
    // Adding 2 pi until the angle reaches pi maps into [pi, 3 pi): straight up becomes 2 pi,
    // straight left −0.5 pi becomes 1.5 pi, straight down stays pi.
    while (a < juce::MathConstants<float>::pi)
        a += twoPi;
    return a;
}

/** Where a knob's pointer is: the centroid of the bright pixels (only the pointer is near white),
    weighted by how bright they are, as an angle and a distance from the centre. */
std::pair<float, float> pointerOf (const juce::Image& image, juce::Point<float> centre)
{
    juce::Point<float> sum;
    float weight = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // The smallest channel measures how close a pixel is to white: a coloured pixel has at
            // least one low channel.
            const int lightest = std::min ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() });
            // Only pixels whose every channel exceeds 0x80 get weight, growing with brightness;
            // the accent and the backdrop give none.
            const float w = (float) std::max (0, lightest - 0x80);
            sum += juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f) * w;
            weight += w;
        }
    // With no bright pixel the result is angle 0 and distance 0, which fails both pointer checks
    // instead of dividing by zero.
    if (weight <= 0.0f)
        return { 0.0f, 0.0f };
    const auto at = sum / weight;
    return { knobAngle (centre, at), centre.getDistanceFrom (at) };
}

/** The angles the value arc covers: pixels mostly of the value colour inside the ring of ticks
    (SPACE's lit ticks share the colour; the ring starts where the unlit ticks reach in, looked for
    in the outer half, away from the pointer's grey edge). */
juce::Range<float> valueArcAngles (const juce::Image& image, juce::Point<float> centre, float r)
{
    const auto& p = keld::tarn::currentPalette();
    const auto radiusOf = [&] (int x, int y) { return centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }); };
    // Without glow the limit stays far beyond the image, so every accent pixel counts.
    float tickRing = 1.0e6f;
    // For glow palettes the ring starts at the smallest radius, beyond half of r, of any pixel
    // within 16 of the unlit tick colour.
    if (p.glow)
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (radiusOf (x, y) > 0.5f * r && near (image.getPixelAt (x, y), p.track.brighter (0.25f), 16))
                    tickRing = std::min (tickRing, radiusOf (x, y));

    // lo starts above 3 pi and hi at 0, so with no accent pixel the range collapses to {10, 10}
    // and the arc checks fail.
    float lo = 10.0f, hi = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (radiusOf (x, y) < tickRing - 0.5f && near (image.getPixelAt (x, y), p.accent, 60))
            {
                const float a = knobAngle (centre, { (float) x + 0.5f, (float) y + 0.5f });
                lo = std::min (lo, a);
                hi = std::max (hi, a);
            }
    // hi is kept at least lo so the range is never inverted.
    return { lo, std::max (lo, hi) };
}

TEST_F (Knobs, EverySizeShowsItsValueByPointerAndArc)
{
    // From the smallest knob of the window (24 px) to big ones, in both skins: the pointer lies on
    // the value's angle, clear of the centre, and the value arc's line ends at that angle. In SPACE
    // the cap covers the centre (it used to vanish on knobs below about 34 px, leaving the pointer
    // on the centre whatever the value, under a blob of glow).
    const float pi = juce::MathConstants<float>::pi;
    for (Skin skin : { Skin::keld, Skin::space })
    {
        session.setSkin (skin);
        for (int side : { 24, 28, 32, 34, 40, 44, 48, 52, 60, 64 })
            for (double value : { 0.15, 0.4, 0.6, 0.85 })
            {
                SCOPED_TRACE (juce::String (space() ? "SPACE " : "KELD ") + juce::String (side) + " px at " + juce::String (value));
                KnobRig rig (side, value);
                const auto image = paint (rig.parent, juce::Colours::black);
                // At 0.15 this is 1.44 pi; at 0.85, 2.56 pi: the same measure knobAngle returns.
                const float angle = 1.2f * pi + (float) value * 1.6f * pi;

                const auto [pointerAngle, pointerRadius] = pointerOf (image, rig.centre());
                EXPECT_NEAR (pointerAngle, angle, 0.2f);
                // The pointer's weighted centre must lie at least 0.22 r from the centre, so a
                // pointer sitting on the centre fails.
                EXPECT_GE (pointerRadius, 0.22f * rig.r());

                const auto arc = valueArcAngles (image, rig.centre(), rig.r());
                EXPECT_NEAR (arc.getStart(), 1.2f * pi, 0.4f); // a pixel is a wide angle on a small arc
                EXPECT_NEAR (arc.getEnd(), angle, 0.4f);

                if (space())
                {
                    const auto well = juce::Colours::black.overlaidWith (alpha (palette().well, 0xe6));
                    // 0.2 r from the centre, opposite the pointer's angle, the cap must still show
                    // its well.
                    const auto opposite = rig.centre().getPointOnCircumference (0.2f * rig.r(), angle + pi);
                    // The cap is the well at alpha 0xe6 over black, within 4 at both samples.
                    EXPECT_TRUE (pixelIs (image, (int) rig.centre().x, (int) rig.centre().y, well, 4)) << "the cap's centre";
                    EXPECT_TRUE (pixelIs (image, (int) opposite.x, (int) opposite.y, well, 4)) << "the cap, opposite the pointer";
                }
            }
    }
}

TEST_F (Knobs, HoverBrightensTheCapOrTheKnob)
{
    // Hovering needs a real window; the assertion stops the test where none is available.
    ASSERT_TRUE (hasDisplay()) << "run under xvfb-run";
    for (Skin skin : { Skin::keld, Skin::space })
    {
        session.setSkin (skin);
        KnobRig rig (60, 0.3);
        OnScreen screen (rig.parent);
        const auto plain = paint (rig.parent);
        // The mouse moves to (30, 30), the centre of the 60 px knob.
        screen.move (rig.knob, { 30.0f, 30.0f });
        ASSERT_TRUE (rig.knob.isMouseOverOrDragging());
        const auto hovered = paint (rig.parent);

        if (space())
        {
            // The cap's outline: accent at 0x40, at 0x99 under the mouse.
            const float rC = rig.r() - 9.0f - 6.0f;
            // rC = 13 for this knob: the sample lies on the cap's outline straight below the
            // centre, at (30, 43).
            const auto edge = rig.centre() + juce::Point<float> (0.0f, rC);
            const int a0 = plain.getPixelAt ((int) edge.x, (int) edge.y).getAlpha();
            const int a1 = hovered.getPixelAt ((int) edge.x, (int) edge.y).getAlpha();
            EXPECT_GT (a1, a0);
        }
        else
        {
            // The gradient's top: face brightened by 0.1, by 0.18 under the mouse.
            const float rK = rig.r() - 1.5f - 2.0f - 4.0f;
            // For the 60 px knob rK = 20.5, so the sample at (30, 11) sits 2 px inside the top of
            // the knob's face.
            const auto top = rig.centre() + juce::Point<float> (0.0f, -rK + 2.0f);
            EXPECT_GT (hovered.getPixelAt ((int) top.x, (int) top.y).getBrightness(),
                       plain.getPixelAt ((int) top.x, (int) top.y).getBrightness());
        }
        // The mouse moves off to (−50, −50) before the next skin, so its plain image starts
        // unhovered.
        screen.move (rig.parent, { -50.0f, -50.0f });
    }
}

//==================================================================================================
// Tooltips

class Tooltips : public SkinTest
{
};

TEST_P (Tooltips, BoundsPlacedBesideTheMouseAndKeptInside)
{
    const auto measure = [] (const juce::String& text) {
        const auto layout = LookAndFeel::tooltipLayout (text, 300.0f);
        // The box is the layout's size rounded up, plus 22 across and 16 down: the 11 and 8 px
        // insets on each side.
        return juce::Point<int> ((int) std::ceil (layout.getWidth()) + 22, (int) std::ceil (layout.getHeight()) + 16);
    };
    const juce::String shortText = "short";
    const juce::String longText = "TEMPO: the standalone's own clock, the tower's too (in a DAW both follow the host), "
                                  "and a few more words so that the tooltip runs over three lines at most";
    const juce::String midText = "RANDOM: roll the parts you chose";
    const auto s = measure (shortText), m = measure (midText), l = measure (longText);
    // In a box narrower than its lines, the text's lines are those of the room the box leaves.
    const int narrowHeight = (int) std::ceil (LookAndFeel::tooltipLayout (longText, 150.0f - 22.0f).getHeight()) + 16;
    // These assertions hold the measured sizes to what the cases below need, such as the mid text
    // being too wide to fit right of the mouse at x 106 in a 200 px area.
    ASSERT_GT (narrowHeight, l.y);
    ASSERT_GT (m.x, 200 - 106);
    ASSERT_LE (65 + m.y, 100);
    ASSERT_LE (l.x, 322);
    ASSERT_GT (l.y, s.y);

    struct Case
    {
        const char* what;
        juce::String text;
        juce::Point<int> mouse;
        juce::Rectangle<int> area;
        juce::Rectangle<int> expected;
    };
    const juce::Rectangle<int> editor (0, 0, 1000, 640);
    // Right and below means 16 px right and 20 px down; left and above means the box's right edge
    // 12 px left of the mouse and its bottom 8 px above. The side is chosen against the area's
    // centre, strictly past it.
    const Case cases[] = {
        { "right of and below the mouse", shortText, { 100, 100 }, editor, { 116, 120, s.x, s.y } },
        { "left and above past the centre", shortText, { 900, 600 }, editor, { 900 - s.x - 12, 600 - s.y - 8, s.x, s.y } },
        { "on the centre itself: right and below", shortText, { 500, 320 }, editor, { 516, 340, s.x, s.y } },
        { "moved back inside at the right", midText, { 90, 45 }, { 0, 0, 200, 100 }, { 200 - m.x, 65, m.x, m.y } },
        { "an area away from the origin", shortText, { 950, 110 }, { 900, 100, 200, 100 }, { 966, 130, s.x, s.y } },
        { "moved down to the top of an area that starts later", shortText, { 905, 135 }, { 900, 100, 200, 60 },
          { 921, 100, s.x, s.y } },
        { "wider than the area: as wide as the area, at its left, as tall as its narrower lines", longText, { 60, 10 },
          { 0, 0, 150, 400 }, { 0, 30, 150, narrowHeight } },
        { "taller than the area: clamped to its height, at its top", longText, { 10, 10 }, { 0, 0, 400, 20 },
          { 26, 0, l.x, 20 } },
    };
    // Each case checks the whole rectangle, position and size.
    for (const auto& c : cases)
        EXPECT_EQ (look().getTooltipBounds (c.text, c.mouse, c.area), c.expected) << c.what;
}

TEST_P (Tooltips, DrawnAsAWellWithTheTextInset)
{
    const auto& p = palette();
    const juce::String text = "RANDOM: roll the parts";
    // Bounds placed for a mouse at (10, 10) in a full window give the box's size; only that size
    // is drawn.
    const auto bounds = look().getTooltipBounds (text, { 10, 10 }, { 0, 0, 1000, 640 });
    const auto image = draw (bounds.getWidth(), bounds.getHeight(),
                             [&] (juce::Graphics& g) { look().drawTooltip (g, text, bounds.getWidth(), bounds.getHeight()); });
    // Pixel (5, h − 5), inside the bottom left but past the corner, shows the well at alpha 0xf7.
    EXPECT_TRUE (pixelIs (image, 5, bounds.getHeight() - 5, alpha (p.well, 0xf7), 2));
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0x20) << "rounded corners";
    const auto outline = image.getPixelAt (bounds.getWidth() / 2, 0);
    // The top edge's middle carries the outline, opaque enough to exceed alpha 0x50.
    EXPECT_GT (outline.getAlpha(), 0x50);
    // Text from (11, 8): nothing text-coloured left of x 11 or above y 8.
    const auto textColour = [&] (juce::Colour c) { return c.getRed() > 0xa0 && c.getAlpha() > 0xa0; };
    EXPECT_GT (countPixels (image, textColour, { 11, 8, bounds.getWidth() - 22, bounds.getHeight() - 16 }), 10);
    EXPECT_EQ (countPixels (image, textColour, { 0, 0, 11, bounds.getHeight() }), 0);
    EXPECT_EQ (countPixels (image, textColour, { 0, 0, bounds.getWidth(), 8 }), 0);
}

TEST_P (Tooltips, EveryLineDrawnInsideItsBox)
{
    // Balanced lines laid out again at the box's width can break differently from the lines the
    // box was measured for: a fifth line below a box made for four.
    const juce::String texts[] = {
        "RANDOM  MODE NOTE OCTAVE VELOCITY GATE RATCHET CHANCE ORNAMENT TIME ARC HANDS CANON   (KEY, SCALE, INPUT, "
        "TEMPO, HOLD AND CHANNELS NEVER CHANGE)",
        "RANDOM  BELLS METHODS CARDS RINGERS ROPE TOWN MODE NOTE OCTAVE VELOCITY GATE RATCHET CHANCE ORNAMENT TIME ARC "
        "HANDS CANON   (KEY, SCALE, INPUT, TEMPO, HOLD AND CHANNELS NEVER CHANGE)",
        "RINGERS: which ring, RATE, OCTAVE, GATE, VELOCITY (ringer A always rings; CHANNEL never changes)",
        "GATE  STEP 7:  REST\nGATE: how long each step's note is held, from a rest to legato",
        "short",
    };
    struct Area
    {
        const char* what;
        juce::Rectangle<int> area;
        juce::Point<int> mouse;
    };
    const Area areas[] = {
        { "the window at 100 %, below the middle", { 0, 0, 1000, 640 }, { 300, 600 } },
        { "the window at 70 %, above the middle", { 0, 0, 700, 448 }, { 600, 40 } },
        { "narrower than the lines", { 0, 0, 180, 400 }, { 20, 20 } },
    };
    for (const auto& a : areas)
        for (const auto& text : texts)
        {
            // tooltipFit returns the box the look would place and a count of inked pixels drawn
            // outside it.
            const auto fit = keld::test::ui::tooltipFit (look(), text, a.mouse, a.area);
            // Both a box inside the area and no ink outside it are required, for every text in
            // every area.
            EXPECT_TRUE (a.area.contains (fit.box)) << a.what << ": " << text;
            EXPECT_EQ (fit.inkOutside, 0) << a.what << ": " << text;
        }
}

INSTANTIATE_TEST_SUITE_P (Skins, Tooltips, bothSkins, skinName);
} // namespace
