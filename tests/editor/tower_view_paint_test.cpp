// The tower view's own painting, probed pixel by pixel in both skins: the town's cells and the
// ringing chord, the loom cards with the step played last, THE DAY's curve and marker, the record
// dot, the status line, the preset field and the knob labels. The view is painted without its
// controls (Content::paint alone), so the probes see only what the view itself draws.
#include "EditorTest.h"

#include "tower/Params.h"
#include "ui/UiHarness.h"

namespace
{
using namespace keld::test;
using namespace keld::tarn;
using keld::test::ui::near;
using keld::test::ui::pixelIs;

// Fixture run once per skin: the skin is set before any editor exists, so every editor these tests
// open paints in that skin's palette. Each test starts with THE DAY off (rowDayOn at 0).
class TowerViewPaintTest : public EditorTest, public ::testing::WithParamInterface<Skin>
{
protected:
    // The skin must be current before the editor opens, because the editor takes its colours when
    // it is built.
    TowerViewPaintTest()
    {
        setCurrentSkin (GetParam());
        keepCurrentSkin();
        setTower (processor(), rowDayOn, 0.0f);
    }

    // Opens the editor on first use only, so a test can change the material or the tower
    // parameters before its first paint and see them in it.
    KeldTarnEditor& editor()
    {
        if (rig.editor == nullptr)
            open();
        return *rig.editor;
    }

    // Renders only the content's own paint() into a 1000 by 640 image, so child components add no
    // pixels and every probe below uses these unscaled coordinates.
    juce::Image view()
    {
        auto& e = editor();
        return keld::test::ui::draw (1000, 640, [&e] (juce::Graphics& g) { e.content.paint (g); });
    }

    /** A translucent fill over `base`, as the renderer blends it (within a little). */
    static juce::Colour over (juce::Colour base, juce::Colour fill) { return base.overlaidWith (fill); }

    static const Palette& palette() { return currentPalette(); }
    // Returned by reference into the processor's held material, so an edit here shows in the next
    // view().
    Material& material() { return processor().currentHeld.material; }
};

//==================================================================================================
TEST_P (TowerViewPaintTest, TownCellsAreSixteenthsOfTheStripAndTheRingingChordIsLit)
{
    // An empty town gives a baseline of the strip with no cells drawn, to blend the expected fills
    // over.
    material().town.clear();
    const auto empty = view();

    material().town = Material::makeDefault().town; // Am F C G
    editor().towerView.townIndex = 1;
    const auto four = view();

    // The town strip is 534 px wide from x 300, cut into 16 cells of 33.375 px; cell 1 is probed
    // at (int)(300 + 33.375) + 4 = 337.
    const float cell = 534.0f / 16.0f;
    for (int j = 0; j < 8; ++j)
    {
        const int x = (int) (300.0f + (float) j * cell) + 4, y = 584; // above the chord's name
        const auto base = empty.getPixelAt (x, y);
        // Cells 0 to 3 hold the four chords and cells 4 to 7 stay bare; cell 1, the townIndex,
        // takes the accent at alpha 0x40 and the others the well at 0xb2.
        const auto expected = j >= 4 ? base : over (base, j == 1 ? alpha (palette().accent, 0x40) : alpha (palette().well, 0xb2));
        EXPECT_TRUE (pixelIs (four, x, y, expected, 3)) << "cell " << j;
    }

    // The ringing chord's name is drawn in the accent, the others are not.
    const auto accentIn = [&] (int j) {
        // The box starts at y 586 and is three pixels narrower than the cell, so it counts only
        // that cell's name text, never its neighbour's.
        const int x = (int) (300.0f + (float) j * cell);
        return keld::test::ui::countColour (four, palette().accent, 40, { x, 586, (int) cell - 3, 20 });
    };
    EXPECT_GE (accentIn (1), 3);
    EXPECT_EQ (accentIn (0), 0);
    EXPECT_EQ (accentIn (2), 0);
}

TEST_P (TowerViewPaintTest, ALongTownShowsItsFirstSixteenChordsAndNoTownSaysSo)
{
    // A 20-chord town must paint pixel for pixel like a 16-chord one, so chords past the sixteenth
    // add nothing to the strip.
    material().town.assign (20, { 60, 64, 67 });
    const auto many = view();
    material().town.assign (16, { 60, 64, 67 });
    EXPECT_EQ (keld::test::ui::differingPixels (many, view()), 0);

    material().town.clear();
    const auto none = view();
    // More than 20 secondary-text pixels in the strip show that a message is drawn in place of the
    // cells.
    EXPECT_GT (keld::test::ui::countColour (none, secondaryText (palette()), 40, { 300, 582, 300, 28 }), 20)
        << "NO TOWN: CLICK TO LOAD A CLIP, OR DROP ONE ANYWHERE";
}

//==================================================================================================
/** Ringer A on its own card (MINE) of `length` steps: OVER, KNOT, UNDER, OVER ... */
void ownCard (KeldTarnProcessor& p, int length)
{
    // Steps cycle by s % 3 (0 over, 1 knot, 2 under), so cells of one kind sit three apart and can
    // be probed by index.
    Card card;
    card.length = length;
    for (int s = 0; s < length; ++s)
        card.steps[(size_t) s] = (std::uint8_t) (s % 3 == 0 ? Card::over : s % 3 == 1 ? Card::knot : Card::under);
    p.currentHeld.material.cards[0] = card;
    setTower (p, ringerRow (0, fieldCard), (float) CardKind::mine);
}

// The loom area is 258 px wide from x 702, and cells are sized for at least 16 steps: for length 8
// a cell is 16.125 px and step 0 centres at x 710; rows lie 34 px apart, with row 0 centred at y
// 436.
juce::Point<int> cellCentre (int step, int length, int row = 0)
{
    const float cell = 258.0f / (float) std::max (length, 16);
    return { (int) (702.0f + ((float) step + 0.5f) * cell), 426 + 34 * row + 10 };
}

TEST_P (TowerViewPaintTest, LoomCellsShowOverKnotAndUnderByWhetherTheRingerIsOn)
{
    ownCard (processor(), 8);
    for (float on : { 1.0f, 0.0f })
    {
        setTower (processor(), ringerRow (0, fieldOn), on);
        const auto image = view();
        const auto base = image.getPixelAt (950, 436); // past the card: the panel
        // Over and knot cells take alpha round(0.55 * 255) = 140 while the ringer is on and
        // round(0.2 * 255) = 51 while it is off; under uses the well at 0xcc either way.
        const int a = on > 0.5f ? (int) std::lround (0.55f * 255.0f) : (int) std::lround (0.2f * 255.0f);
        const juce::Colour kinds[] = { alpha (palette().accent, a), alpha (palette().accent2, a), alpha (palette().well, 0xcc) };
        for (int s = 0; s < 8; ++s)
        {
            const auto c = cellCentre (s, 8);
            EXPECT_TRUE (pixelIs (image, c.x, c.y, over (base, kinds[s % 3]), 3)) << "step " << s << " on " << on;
        }
        // Step 9 lies past an 8-step card, yet it still falls inside the 258 px area, so it must
        // show only the panel.
        EXPECT_TRUE (pixelIs (image, cellCentre (9, 8).x, cellCentre (9, 8).y, base, 3)) << "cells of a sixteenth";
    }
}

TEST_P (TowerViewPaintTest, LongCardsShrinkTheirCellsToFillTheArea)
{
    // With 32 steps a cell is 258 / 32 = 8.0625 px; step 31 centres at (int)(702 + 31.5 * 8.0625)
    // = 955, inside the area's right edge at 960.
    ownCard (processor(), 32);
    const auto image = view();
    // The base is sampled 6 px below the row's 20 px height, where no cell is drawn.
    const auto base = image.getPixelAt (cellCentre (0, 8).x, 426 + 20 + 6); // under the row
    for (int s : { 0, 1, 30 })
    {
        const auto c = cellCentre (s, 32);
        EXPECT_FALSE (near (image.getPixelAt (c.x, c.y), base, 3)) << s;
    }
    const auto last = cellCentre (31, 32);
    EXPECT_LT (last.x, 960);
}

TEST_P (TowerViewPaintTest, TheStepPlayedLastIsLitAndOutlinedWhileTheRingerRings)
{
    ownCard (processor(), 8);
    setTower (processor(), ringerRow (0, fieldOn), 1.0f);
    auto& ringer = editor().towerView.ringers[0];
    // The ringer's cardStep and sounding fields are written straight into the view's state, so the
    // highlight is tested without running the engine.
    ringer.sounding = true;

    // steps is the count of steps played, shift the per-pass offset, and lit the cell expected at
    // full colour (-1 for none).
    struct Case { std::int64_t steps; int shift; bool sounding; int lit; };
    const Case cases[] = {
        { 0, 0, true, -1 },  // nothing played yet
        { 1, 0, true, 0 },
        { 4, 0, true, 3 },
        { 9, 1, true, 1 },   // the second pass starts one step later
        { 4, 0, false, -1 }, // held back by THE DAY: nothing lit
    };
    for (const auto& c : cases)
    {
        ringer.cardStep = c.steps;
        ringer.sounding = c.sounding;
        setTower (processor(), ringerRow (0, fieldShift), (float) c.shift);
        const auto image = view();
        for (int s = 0; s < 8; ++s)
        {
            const auto centre = cellCentre (s, 8);
            const auto pixel = image.getPixelAt (centre.x, centre.y);
            if (s % 3 == 2)
                continue; // UNDER looks the same lit or not
            const auto full = s % 3 == 0 ? palette().accent : palette().accent2;
            // Only the lit cell reaches the full accent within 1; the others are translucent
            // blends over the panel.
            EXPECT_EQ (near (pixel, full, 1), s == c.lit) << "steps " << c.steps << ", cell " << s;
        }
        if (c.lit >= 0)
        {
            // The outline in `text` just outside the lit cell.
            const auto centre = cellCentre (c.lit, 8);
            // The band is 18 px wide and 2 rows tall at y 426, the top edge of the 20 px row,
            // around the lit cell's centre.
            EXPECT_GT (keld::test::ui::countColour (image, palette().text, 60, { centre.x - 9, 426, 18, 2 }), 3);
        }
    }
}

// Every row matches index ((steps - 1) + pass * shift) mod length with pass = (steps - 1) /
// length: 17 steps of 8 with shift 1 gives 16 + 2 = 18, mod 8 is 2, and steps of zero or fewer
// give -1. The 5000000000 row needs 64-bit step counts.
TEST (LoomHighlight, FollowsTheEnginesRuleForTheStepPlayedLast)
{
    struct Case { std::int64_t steps; int length, shift, lit; };
    const Case cases[] = {
        { 0, 8, 0, -1 }, { -3, 8, 2, -1 }, { 1, 8, 0, 0 }, { 1, 8, 5, 0 }, { 2, 8, 0, 1 }, { 8, 8, 0, 7 },
        { 9, 8, 0, 0 },  { 9, 8, 1, 1 },   { 9, 8, 3, 3 }, { 17, 8, 1, 2 }, { 12, 5, 2, 0 }, { 5000000000LL, 16, 3, 12 },
        { 5, 1, 4, 0 },  { 3, 0, 0, 0 }, // a length below 1 counts as 1
    };
    for (const auto& c : cases)
        EXPECT_EQ (KeldTarnEditor::loomHighlight (c.steps, c.length, c.shift), c.lit)
            << c.steps << " " << c.length << " " << c.shift;
}

//==================================================================================================
TEST_P (TowerViewPaintTest, TheDayCurveRisesToNoonAndItsMarkerStandsAtTheDaysPosition)
{
    // With no town the strip holds no cells, so any pixel that changes between off and full
    // belongs to the curve.
    material().town.clear();
    const auto off = view();
    setTower (processor(), rowDayOn, 1.0f);
    setTower (processor(), rowDayDepth, 1.0f);
    editor().towerView.dayPhase = -1.0f;
    const auto full = view();

    // The curve's highest row is the strip's top (584), and noon (three quarters along) lies on it;
    // at three eighths of the day the weight is a half: halfway down.
    const auto differs = [&] (int x, int y) { return ! near (full.getPixelAt (x, y), off.getPixelAt (x, y), 8); };
    // 640 means not found yet; the scan stops at the first row from 582 down with any differing
    // pixel between x 300 and 833.
    int topY = 640;
    for (int y = 582; y < 610 && topY == 640; ++y)
        for (int x = 300; x < 834; ++x)
            if (differs (x, y))
                topY = y;
    EXPECT_NEAR (topY, 584, 1);
    // Noon lies three quarters along: 300 + 0.75 * 534 = 700.5, so x 700.
    EXPECT_TRUE (differs (700, topY) || differs (700, topY + 1));
    // Three eighths along is x 300 + 200.25 = 500, where a weight of one half puts the curve about
    // halfway between the top at 584 and the bottom near 607.
    EXPECT_TRUE (differs (500, 596) || differs (500, 595) || differs (500, 597));
    EXPECT_FALSE (differs (500, 590) || differs (500, 602));
    EXPECT_TRUE (differs (302, 607)) << "it starts at the bottom";
    EXPECT_TRUE (differs (825, 607)) << "and rests there at night";

    // At depth 0 the curve lies flat along the bottom: it still differs at y 607 but leaves y 596
    // untouched.
    setTower (processor(), rowDayDepth, 0.0f);
    const auto flat = view();
    for (int x : { 400, 600, 700 })
    {
        EXPECT_FALSE (near (flat.getPixelAt (x, 607), off.getPixelAt (x, 607), 8)) << x;
        EXPECT_TRUE (near (flat.getPixelAt (x, 596), off.getPixelAt (x, 596), 1)) << x;
    }

    editor().towerView.dayPhase = 0.5f;
    const auto marked = view();
    const int mx = (int) (300.0f + 534.0f * 0.5f); // 567
    for (int y : { 585, 596, 606 })
        EXPECT_TRUE (pixelIs (marked, mx, y, palette().accent2)) << y;
    // Two pixels to the right of the marker is not accent2, so the marker is a narrow vertical
    // line.
    EXPECT_FALSE (near (marked.getPixelAt (mx + 2, 590), palette().accent2, 8));

    setTower (processor(), rowDayOn, 0.0f);
    EXPECT_EQ (keld::test::ui::differingPixels (view(), off), 0) << "no curve and no marker while THE DAY is off";
}

TEST_P (TowerViewPaintTest, TheRecordDotShowsWhileATakeRuns)
{
    const auto idle = view();
    processor().takeRunning = true;
    const auto taking = view();
    EXPECT_TRUE (pixelIs (taking, 854, 596, palette().accent)) << "a 6 px dot 8 px inside TAKE's left edge";
    EXPECT_EQ (keld::test::ui::countColour (idle, palette().accent, 0, { 851, 593, 6, 6 }), 0);
    const auto changed = keld::test::ui::differingPixels (idle, taking);
    // A 6 px round dot covers roughly 28 pixels, hence the bounds of 20 and 50 on the changed
    // count.
    EXPECT_GT (changed, 20);
    EXPECT_LT (changed, 50);
}

TEST_P (TowerViewPaintTest, TheStatusLineShowsItsTextUntilItIsCleared)
{
    const juce::Rectangle<int> line (200, 49, 600, 13);
    EXPECT_EQ (keld::test::ui::countColour (view(), palette().accent, 30, line), 0);
    editor().showStatus ("MIDI  |  TEST");
    EXPECT_GT (keld::test::ui::countColour (view(), palette().accent, 30, line), 30);
    // Moving the stamp back by 6000 makes the next timerCallback treat the status as expired, and
    // the line must then be empty.
    editor().statusStamp -= 6000;
    editor().timerCallback();
    EXPECT_EQ (keld::test::ui::countColour (view(), palette().accent, 30, line), 0);
}

TEST_P (TowerViewPaintTest, PresetFieldAndKnobLabels)
{
    auto& e = editor();
    const auto image = view();
    const auto preset = e.presetButton.getBounds();
    // Skins without glow fill the preset field with the well; glow skins are checked only as
    // differing between 20 px and 40 px left of the name.
    if (! palette().glow)
    {
        EXPECT_TRUE (pixelIs (image, preset.getX() - 20, preset.getCentreY(), palette().well));
    }
    else
    {
        const auto inField = image.getPixelAt (preset.getX() - 20, preset.getCentreY());
        const auto outside = image.getPixelAt (preset.getX() - 40, preset.getCentreY());
        EXPECT_FALSE (near (inField, outside, 2)) << "the field reaches 26 units left of the name";
    }

    const auto colour = e.colourKnob.getBounds();
    // The label box runs 14 px past the knob on each side and 15 px below it.
    const juce::Rectangle<int> under (colour.getX() - 14, colour.getBottom(), colour.getWidth() + 28, 15);
    const auto labelInk = [&] (const juce::Image& i) { return keld::test::ui::countColour (i, secondaryText (palette()), 40, under); };
    EXPECT_GT (labelInk (image), 10) << "COLOUR under its knob";
    // Hiding the knob must also remove its label, which shows that the view draws labels only for
    // visible knobs.
    e.colourKnob.setVisible (false);
    EXPECT_EQ (labelInk (view()), 0) << "a hidden knob loses its label";
}

// Runs every fixture test in both skins, each named through skinName.
INSTANTIATE_TEST_SUITE_P (Skins, TowerViewPaintTest, ::testing::Values (Skin::keld, Skin::space), keld::test::ui::skinName);
} // namespace
