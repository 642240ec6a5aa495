// The look's faces, colour ids and drawing helpers (background, panel, field, tooltip layout).
#include "look/LookAndFeel.h"
#include "ui/UiHarness.h"

namespace
{
using namespace keld::test::ui;
using keld::tarn::LookAndFeel;

class LookFaces : public LookTest
{
};

// Both skins are run because font() must give the same size rule and face whichever skin is
// current.
TEST_F (LookFaces, FontNeverBelowFourteenAndAlwaysSaira)
{
    for (Skin skin : { Skin::keld, Skin::space })
    {
        session.setSkin (skin);
        // Each pair is an asked size and the height it must give: anything under 14 is raised to
        // 14 (10, 12.5 and 13.5 all give 14), while 14 and above pass through unchanged.
        const std::pair<float, float> sizes[] = { { 10.0f, 14.0f }, { 12.5f, 14.0f }, { 13.5f, 14.0f },
                                                  { 14.0f, 14.0f }, { 15.0f, 15.0f }, { 20.0f, 20.0f } };
        for (const auto& [asked, height] : sizes)
        {
            const auto f = LookAndFeel::font (asked);
            EXPECT_FLOAT_EQ (f.getHeight(), height) << asked;
            // The body face always carries 0.06 extra kerning, at every size in both skins.
            EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), 0.06f);
            EXPECT_EQ (f.getTypefacePtr()->getName(), "Saira Condensed") << "found by the default face, not by name";
        }
    }
}

TEST_F (LookFaces, HeadingIsTheDisplayFaceInSpaceOnly)
{
    session.setSkin (Skin::space);
    // Heading heights are 0.72 of the asked size (12.5 gives 9.0, 20 gives 14.4), but 11 and 12
    // both give 8.658009, so sizes near 12 and below share one floor height.
    const std::pair<float, float> sizes[] = { { 11.0f, 8.658009f }, { 12.0f, 8.658009f }, { 12.5f, 9.0f }, { 20.0f, 14.4f } };
    for (const auto& [asked, height] : sizes)
    {
        const auto f = LookAndFeel::heading (asked);
        EXPECT_FLOAT_EQ (f.getHeight(), height) << asked;
        // The display face is spaced wider than the body: 0.18 kerning against the 0.06 of font().
        EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), 0.18f);
        EXPECT_EQ (f.getTypefacePtr()->getName(), "Syncopate");
    }

    // In KELD heading() has no face of its own and must equal font() at the same size, including
    // its floor, so heading (11) comes back 14 high.
    session.setSkin (Skin::keld);
    for (float asked : { 11.0f, 15.0f, 20.0f })
    {
        const auto f = LookAndFeel::heading (asked);
        EXPECT_EQ (f, LookAndFeel::font (asked)) << asked;
        EXPECT_EQ (f.getTypefacePtr()->getName(), "Saira Condensed");
    }
}

TEST_F (LookFaces, TheLooksOwnMenusAndComboBoxes)
{
    // The box only serves as the argument getComboBoxFont takes; its expected height of 14 matches
    // the floor of font().
    juce::ComboBox box;
    box.setSize (120, 24);
    // Menus get 15, above the floor, and a 4 px border; the menu font is the same body face as
    // font().
    EXPECT_FLOAT_EQ (look().getPopupMenuFont().getHeight(), 15.0f);
    EXPECT_EQ (look().getPopupMenuBorderSize(), 4);
    EXPECT_FLOAT_EQ (look().getComboBoxFont (box).getHeight(), 14.0f);
    EXPECT_EQ (look().getPopupMenuFont().getTypefacePtr()->getName(), "Saira Condensed");
}

// Parameterised by skin; palette() gives the palette of the skin under test.
class LookColours : public SkinTest
{
};

TEST_P (LookColours, ApplyColoursSetsTheEighteenIds)
{
    const auto& p = palette();
    // Each pair is a JUCE colour id and the palette entry the look must return for it in the
    // current skin.
    const std::pair<int, juce::Colour> ids[] = {
        { juce::ResizableWindow::backgroundColourId, p.background },
        { juce::PopupMenu::backgroundColourId, p.well },
        { juce::PopupMenu::textColourId, p.text },
        { juce::PopupMenu::headerTextColourId, p.dim },
        { juce::PopupMenu::highlightedBackgroundColourId, p.accent },
        { juce::PopupMenu::highlightedTextColourId, p.well },
        { juce::TooltipWindow::backgroundColourId, p.well },
        { juce::TooltipWindow::textColourId, p.text },
        { juce::AlertWindow::backgroundColourId, p.panel },
        { juce::AlertWindow::textColourId, p.text },
        { juce::TextEditor::backgroundColourId, p.well },
        { juce::TextEditor::textColourId, p.text },
        { juce::TextEditor::outlineColourId, p.track },
        { juce::TextEditor::focusedOutlineColourId, p.accent },
        { juce::TextButton::buttonColourId, p.face },
        { juce::TextButton::textColourOffId, p.text },
        { juce::BubbleComponent::backgroundColourId, p.well },
        { juce::BubbleComponent::outlineColourId, p.line },
    };
    for (const auto& [id, colour] : ids)
        EXPECT_EQ (hex (look().findColour (id)), hex (colour)) << "colour id 0x" << std::hex << id;

    // Ids outside the table keep the base look's values.
    const juce::LookAndFeel_V4 base;
    // Three ids not in the table are compared with a freshly built LookAndFeel_V4, so any extra
    // colour set on them would fail here.
    for (int id : { (int) juce::Slider::thumbColourId, (int) juce::Label::textColourId, (int) juce::ComboBox::backgroundColourId })
        EXPECT_EQ (look().findColour (id), base.findColour (id)) << std::hex << id;
}

TEST_P (LookColours, SwitchingSkinReachesEveryId)
{
    // Switching to the skin not under test checks that setSkin reaches the look's colours;
    // palette() is read after the switch, so it must give the new skin's values.
    const auto other = space() ? Skin::keld : Skin::space;
    session.setSkin (other);
    EXPECT_EQ (look().findColour (juce::PopupMenu::highlightedBackgroundColourId), palette().accent);
    EXPECT_EQ (look().findColour (juce::TextEditor::outlineColourId), palette().track);
}

// Each LookColours test runs once for each skin that bothSkins yields, named by skinName.
INSTANTIATE_TEST_SUITE_P (Skins, LookColours, bothSkins, skinName);

//==================================================================================================
class LookHelpers : public LookTest
{
};

TEST_F (LookHelpers, BackgroundKeldIsOneFlatColour)
{
    session.setSkin (Skin::keld);
    const auto image = draw (200, 100, [] (juce::Graphics& g) { LookAndFeel::drawBackground (g, { 0, 0, 200, 100 }); });
    // Every one of the 200 × 100 = 20000 pixels must match exactly, the same value the palette
    // test expects as the KELD background.
    EXPECT_EQ (countColour (image, juce::Colour (0xff1a1917)), 200 * 100);
}

TEST_F (LookHelpers, BackgroundSpaceGlowsAndIsLined)
{
    session.setSkin (Skin::space);
    const auto image = draw (200, 100, [] (juce::Graphics& g) { LookAndFeel::drawBackground (g, { 0, 0, 200, 100 }); });
    // No pixel may be partly transparent, so the glow and lines leave an opaque image.
    EXPECT_EQ (countPixels (image, [] (juce::Colour c) { return c.getAlpha() != 255; }), 0);

    // The glow's centre (0.27 w, 0.52 h) on a row between lines; its edge near (0.9 w, h) fades out.
    EXPECT_TRUE (pixelIs (image, 54, 52, juce::Colour (0xff091916), 2));
    // The bottom-right pixel, at the glow's faded edge, must be within 1 of the SPACE background
    // value.
    EXPECT_TRUE (pixelIs (image, 199, 97, juce::Colour (0xff050908), 1));
    // Green falls off along row 52 from the glow centre at x 54 to x 150.
    EXPECT_GT (image.getPixelAt (54, 52).getGreen(), image.getPixelAt (150, 52).getGreen());

    // A line every third row from the top, in text at alpha 0x05.
    for (int y : { 0, 3, 51, 96, 99 })
    {
        // For each line row the row below is the comparison, except row 99, the last, which is
        // compared with row 98.
        const auto line = image.getPixelAt (190, y), between = image.getPixelAt (190, y + (y == 99 ? -1 : 1));
        // The line adds light: its red is no lower and its summed channels are higher than the
        // neighbouring row's.
        EXPECT_GE (line.getRed() - between.getRed(), 0) << y;
        EXPECT_GT ((int) line.getGreen() + line.getRed() + line.getBlue(), (int) between.getGreen() + between.getRed() + between.getBlue()) << y;
    }
    // Row 51 is a line row and row 52 lies between lines, both at the glow centre's x; the line
    // lifts green there by 2 to 6 levels.
    const auto lineRow = image.getPixelAt (54, 51), glowRow = image.getPixelAt (54, 52);
    EXPECT_GE (lineRow.getGreen() - glowRow.getGreen(), 2);
    EXPECT_LE (lineRow.getGreen() - glowRow.getGreen(), 6);
}

TEST_F (LookHelpers, PanelKeld)
{
    session.setSkin (Skin::keld);
    const auto image = draw (200, 100, [] (juce::Graphics& g) { LookAndFeel::drawPanel (g, { 0, 0, 200, 100 }, 4.0f, "BELLS"); });
    // The centre holds the KELD panel colour; the top and left edge pixels hold the line colour
    // within 2.
    EXPECT_TRUE (pixelIs (image, 100, 50, juce::Colour (0xff201f1c)));
    EXPECT_TRUE (pixelIs (image, 100, 0, juce::Colour (0xff2c2b27), 2)) << "the outline on the area reduced by 0.5";
    EXPECT_TRUE (pixelIs (image, 0, 50, juce::Colour (0xff2c2b27), 2));
    // The title, secondary text, inside (16, 10, 260, 22).
    EXPECT_GT (countColour (image, juce::Colour (0xff928e7a), 2, { 16, 10, 184, 22 }), 5);
    // Even at a loose tolerance of 40, no title-coloured pixel may appear in the lower 60 rows.
    EXPECT_EQ (countColour (image, juce::Colour (0xff928e7a), 40, { 0, 40, 200, 60 }), 0);
}

TEST_F (LookHelpers, PanelSpace)
{
    session.setSkin (Skin::space);
    const auto image = draw (200, 100, [] (juce::Graphics& g) { LookAndFeel::drawPanel (g, { 0, 0, 200, 100 }, 12.0f, "BELLS"); });
    EXPECT_TRUE (pixelIs (image, 17, 20, juce::Colour (0xff5fd8b4))) << "the title's square";
    // The SPACE panel body is not opaque: alpha 0xeb at the centre.
    EXPECT_EQ (image.getPixelAt (100, 50).getAlpha(), 0xeb);
    // The corner marks run 12 px along each edge from every corner, strongly accent; past them
    // only the faint outline.
    for (auto [x, y] : { std::pair { 0, 6 }, { 6, 0 }, { 199, 6 }, { 193, 99 }, { 0, 93 } })
    {
        const auto c = image.getPixelAt (x, y);
        EXPECT_GT (c.getAlpha(), 0x80) << x << "," << y;
        EXPECT_GT (c.getGreen(), 0x80) << x << "," << y;
    }
    // Halfway down the left edge lies past the corner marks, so green stays under 0x40 there.
    EXPECT_LT (image.getPixelAt (0, 50).getGreen(), 0x40);
    // The gradient runs from the brightened panel at the top to the well at the bottom.
    EXPECT_GT (image.getPixelAt (100, 3).getGreen(), image.getPixelAt (100, 96).getGreen());
    // The title in the display face, text at alpha 0xBF, from x 27.
    EXPECT_GT (countPixels (image, [] (juce::Colour c) { return c.getRed() > 0x80; }, { 27, 10, 173, 22 }), 5);
    // The square is accent, whose red is under 0x80, so this count sees only title text, and none
    // may lie left of x 27.
    EXPECT_EQ (countPixels (image, [] (juce::Colour c) { return c.getRed() > 0x80; }, { 0, 10, 27, 22 }), 0);
}

TEST_F (LookHelpers, PanelTitleStaysInItsBand)
{
    for (Skin skin : { Skin::keld, Skin::space })
    {
        session.setSkin (skin);
        const auto titled = draw (200, 100, [] (juce::Graphics& g) { LookAndFeel::drawPanel (g, { 0, 0, 200, 100 }, 4.0f, "BELLS"); });
        // Same panel with an empty title, so any pixel that differs was drawn by the title.
        const auto plain = draw (200, 100, [] (juce::Graphics& g) { LookAndFeel::drawPanel (g, { 0, 0, 200, 100 }, 4.0f, {}); });
        EXPECT_GT (differingPixels (titled, plain), 20);
        // Strips above row 10, below row 32 and left of x 16 must match exactly, so the title
        // draws only inside the band from (16, 10).
        const juce::Rectangle<int> outside[] = { { 0, 0, 200, 10 }, { 0, 32, 200, 68 }, { 0, 0, 16, 100 } };
        for (auto r : outside)
            EXPECT_EQ (differingPixels (titled.getClippedImage (r), plain.getClippedImage (r)), 0) << r.toString();
    }
}

class LookField : public SkinTest
{
};

TEST_P (LookField, FillAndOutlineOnOneRectangle)
{
    // Over black: the fill covers the whole area, the 1 px outline is centred on its edge, so
    // the top row's middle pixel is the fill under half the outline.
    const auto& p = palette();
    for (bool highlighted : { false, true })
    {
        // Expected fill: SPACE uses the well at alpha 0xf2 when highlighted or 0xb2 when not; KELD
        // uses the face, brightened by 0.08 when highlighted.
        const auto fill = space() ? alpha (p.well, highlighted ? 0xf2 : 0xb2) : (highlighted ? p.face.brighter (0.08f) : p.face);
        // Expected outline: SPACE uses accent at 0x80 or 0x40; KELD uses the line brightened by
        // 0.1 in both states.
        const auto outline = space() ? alpha (p.accent, highlighted ? 0x80 : 0x40) : p.line.brighter (0.1f);
        const auto image = draw (80, 24, [&] (juce::Graphics& g) { LookAndFeel::drawField (g, { 0, 0, 80, 24 }, highlighted); },
                                 juce::Colours::black);
        // Drawing over black lets the expected centre be worked out as the fill laid over black.
        const auto inside = juce::Colours::black.overlaidWith (fill);
        EXPECT_TRUE (pixelIs (image, 40, 12, inside, 1)) << highlighted;
        // The top edge's middle and the left edge's middle both show the fill under the outline at
        // half alpha, within 2 for rounding.
        EXPECT_TRUE (pixelIs (image, 40, 0, inside.overlaidWith (outline.withMultipliedAlpha (0.5f)), 2)) << highlighted;
        EXPECT_TRUE (pixelIs (image, 0, 12, inside.overlaidWith (outline.withMultipliedAlpha (0.5f)), 2)) << highlighted;
    }
    if (! space())
    {
        // The reference values of the KELD field.
        const auto plain = draw (80, 24, [] (juce::Graphics& g) { LookAndFeel::drawField (g, { 0, 0, 80, 24 }, false); });
        const auto lit = draw (80, 24, [] (juce::Graphics& g) { LookAndFeel::drawField (g, { 0, 0, 80, 24 }, true); });
        // KELD plain centre is the palette face, 0xff242320; lit, it is 0xff343330.
        EXPECT_TRUE (pixelIs (plain, 40, 12, juce::Colour (0xff242320)));
        EXPECT_TRUE (pixelIs (lit, 40, 12, juce::Colour (0xff343330)));
        // Drawn with no background colour, so a pixel the field never touches keeps alpha 0.
        EXPECT_EQ (plain.getPixelAt (1, 1).getAlpha(), 0) << "a pill: the corners stay clear";
    }
}

INSTANTIATE_TEST_SUITE_P (Skins, LookField, bothSkins, skinName);

TEST_F (LookHelpers, TooltipLayoutWrapsAtTheWidth)
{
    const juce::String text = "GAP: the open handstroke, a beat of air before every other row, as a real tower rings";
    // The text fits on one line at 1000 px but not at 150.
    const auto wide = LookAndFeel::tooltipLayout (text, 1000.0f);
    const auto narrow = LookAndFeel::tooltipLayout (text, 150.0f);
    EXPECT_EQ (wide.getNumLines(), 1);
    EXPECT_GT (narrow.getNumLines(), 2);
    // Wrapping keeps every line within the asked width of 150.
    EXPECT_LE (narrow.getWidth(), 150.0f);
    const auto font = LookAndFeel::font (13.5f);
    // The single line's width is within 1 px of the text measured in font (13.5), whose height the
    // floor of font() raises to 14.
    EXPECT_NEAR (wide.getWidth(), font.getStringWidthFloat (text), 1.0f);
    EXPECT_EQ (narrow.getLine (0).runs[0]->font.getHeight(), 14.0f);
    // Runs take the current palette's text colour.
    EXPECT_EQ (narrow.getLine (0).runs[0]->colour, palette().text);
}
} // namespace
