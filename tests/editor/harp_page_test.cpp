// The harp page inside the editor: where it lies, when it is in front, the page kept in the
// settings, and what the editor's poll sets on it (the page sets no alpha or toggle of its own).
#include "EditorTest.h"

#include "harp/Params.h"
#include "look/LookAndFeel.h"
#include "tower/Params.h"
#include "ui/UiHarness.h"

namespace
{
using namespace keld::test;
using namespace keld::rowandel;
using Page = keld::rowandel::ui::HarpPage;

class HarpPageTest : public EditorTest
{
protected:
    // Sets one harp parameter row on the fixture's processor through setHarp, so every test below
    // can write harp (row, value).
    void harp (int row, float value) { setHarp (processor(), row, value); }
};

// The page is a child of the editor's content, covering it, and hidden until the harp is chosen.
// It then stands in front of the tower's controls and the instrument buttons, and it hides again
// when the tower is chosen.
TEST_F (HarpPageTest, PageCoversTheContentAndComesToTheFrontForTheHarp)
{
    auto& editor = open();
    ASSERT_NE (editor.harpPage, nullptr);
    auto& page = *editor.harpPage;
    EXPECT_EQ (page.getParentComponent(), &editor.content);
    // The full 1000 by 640 content area, the same size the status test below draws into.
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 1000, 640));
    EXPECT_FALSE (page.isVisible());

    // Choosing an instrument by its button shows the page at once, with no poll of the timer
    // needed.
    editor.instrumentClicked (keld::tarn::instrumentHarp);
    EXPECT_TRUE (page.isVisible());
    EXPECT_TRUE (editor.harpPageShowing());
    // A higher child index is drawn later, so being greater than the index of a tower row's rekey
    // button and of the first instrument button puts the page in front of both.
    const int index = editor.content.getIndexOfChildComponent (&page);
    EXPECT_GT (index, editor.content.getIndexOfChildComponent (&editor.rows[3].rekeyButton)) << "above the tower";
    EXPECT_GT (index, editor.content.getIndexOfChildComponent (&editor.instrumentButtons[0]));

    editor.instrumentClicked (keld::tarn::instrumentTower);
    EXPECT_FALSE (page.isVisible());
}

// The status line always starts at (200, 49) and is 13 high. It is cut short on the right only
// while the view flip key is visible. Its text, squeezed, must still fit and must not run under
// the key.
TEST_F (HarpPageTest, TheStatusLineEndsBeforeTheViewFlipWhereverTheKeyShows)
{
    // TOWER INTO HARP's own status, whose last words the key at (588, 44) used to cover.
    const juce::String text ("INSTRUMENT  |  TOWER > HARP  |  THE TOWER RINGS, THE HARP'S HAND PLAYS ITS BELLS  |  "
                             "UNDO TAKES IT BACK");
    // The line as laid out with the key hidden: 600 wide, so it ends at x 800.
    const juce::Rectangle<int> fullLine (200, 49, 600, 13);
    // harpShown is which view should end up in front, and keyShown whether the view flip key
    // should be visible; only TOWER INTO HARP shows the key, in both of its views.
    struct Case { const char* what; int instrument; bool harpShown, keyShown; };
    const Case cases[] = {
        { "TOWER INTO HARP, the harp shown (SEE THE TOWER)", keld::tarn::instrumentTowerIntoHarp, true, true },
        { "TOWER INTO HARP, the tower shown (SEE THE HARP)", keld::tarn::instrumentTowerIntoHarp, false, true },
        { "THE HARP: no key", keld::tarn::instrumentHarp, true, false },
        { "THE TOWER: no key", keld::tarn::instrumentTower, false, false },
    };
    auto& editor = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Sets the instrument and polls once so the editor takes it up, then flips the view if the
        // poll left the other one in front.
        setTower (processor(), keld::tarn::rowInstrument, (float) c.instrument);
        editor.timerCallback();
        if (editor.harpShown != c.harpShown)
            editor.viewFlipClicked();
        ASSERT_EQ (editor.harpPageShowing(), c.harpShown);
        ASSERT_EQ (editor.viewFlip.isVisible(), c.keyShown);

        const auto line = editor.statusLineArea();
        const auto key = editor.viewFlip.getBounds();
        // withWidth (600) compares position and height while ignoring the width, so the line may
        // only lose length from its right end.
        EXPECT_EQ (line.withWidth (600), fullLine) << "it starts and stands where it always does";
        if (c.keyShown)
        {
            EXPECT_LE (line.getRight(), key.getX());
            EXPECT_GE (line.getWidth(), 370) << "and is cut no shorter than the key needs";
        }
        else
        {
            EXPECT_EQ (line, fullLine);
        }

        // The text as the view draws it (without its controls): all of it before the key, and
        // all of it there; with the key hidden, centred on the full width, past the key's place.
        editor.showStatus (text);
        // Only the content's own paint is drawn into the image, so the bright pixels found come
        // from the status text and not from the child controls.
        const auto drawn = keld::test::ui::draw (1000, 640, [&editor] (juce::Graphics& g) { editor.content.paint (g); });
        const auto& accent = keld::tarn::currentPalette().accent;
        // The box of accent-coloured ink in the strip from y 44 to 64, which holds the line at y
        // 49 to 62.
        const auto ink = keld::test::ui::colourBounds (drawn.getClippedImage ({ 0, 44, 1000, 20 }), accent, 40);
        ASSERT_FALSE (ink.isEmpty());
        const auto font = keld::tarn::LookAndFeel::font (11.0f);
        // The text at 11 points, squeezed to 70 percent of its width, must fit the line as laid
        // out. If the line is cut to 370 wide, the full text may be at most about 528 wide at that
        // size.
        EXPECT_LE (font.getStringWidthFloat (text) * 0.7f, (float) line.getWidth()) << "squeezed, it fits: nothing cut";
        // With the key, the ink must end left of the key's x. Without it, the centred text must
        // reach past x 600, where the key would stand.
        if (c.keyShown)
            EXPECT_LT (ink.getRight(), key.getX()) << ink.toString();
        else
            EXPECT_GT (ink.getRight(), 600) << ink.toString();
    }

    // The key coming or going lays the line out anew, even with the view staying as it was.
    rig.setVisible (true);
    // From here on, the areas the content repaints are gathered, so each change of the key can be
    // checked.
    auto& repaints = Repaints::of (editor.content);
    // THE HARP hides the key, so the poll must repaint the whole of the full line's area for the
    // longer layout.
    setTower (processor(), keld::tarn::rowInstrument, (float) keld::tarn::instrumentHarp);
    editor.timerCallback();
    EXPECT_TRUE (repaints.areas.containsRectangle (fullLine)) << repaints.areas.getBounds().toString();
    repaints.areas.clear();
    // TOWER INTO HARP keeps the harp page in front but brings the key back; the line must still be
    // repainted even though the view did not change.
    setTower (processor(), keld::tarn::rowInstrument, (float) keld::tarn::instrumentTowerIntoHarp);
    editor.timerCallback();
    EXPECT_TRUE (editor.harpPageShowing());
    EXPECT_TRUE (repaints.areas.containsRectangle (fullLine)) << repaints.areas.getBounds().toString();
    // Clears the content's cached component image before the editor goes away.
    editor.content.setCachedComponentImage (nullptr);
}

// The stored harpPage setting is held to the page range: "7" gives 3, "-2" gives 0, and "x" gives
// 0, while "2" is kept. Choosing a tab writes the setting without waiting for the editor to close.
TEST_F (HarpPageTest, StoredPageIsShownHeldToItsRangeAndATabChoiceIsStoredAtOnce)
{
    const std::pair<const char*, int> cases[] = { { "7", 3 }, { "-2", 0 }, { "2", 2 }, { "x", 0 } };
    for (const auto& [stored, shown] : cases)
    {
        // Each case writes a settings file holding only harpPage before the editor opens and reads
        // it.
        writeSettings ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"harpPage\" val=\"" + juce::String (stored)
                       + "\"/></PROPERTIES>");
        auto& editor = open();
        EXPECT_EQ (editor.harpPage->page, shown) << stored;
        // Closing the editor makes the next open read the settings afresh.
        rig.close();
    }

    auto& editor = open();
    editor.harpPage->showPage (Page::midiPage);
    // The settings are read through a newly opened store while the editor is still open, which
    // proves showPage stored the choice at once.
    EXPECT_EQ (keld::tarn::settings::readHarpPage (*keld::tarn::settings::open()), (int) Page::midiPage);
}

// The page gets its take state through two callbacks the editor supplies. Both report the
// processor live, so no poll is needed. An empty take path gives a default juce::File, and the
// take chip reports the same file.
TEST_F (HarpPageTest, PageAsksTheEditorAboutTakes)
{
    auto& editor = open();
    auto& page = *editor.harpPage;
    ASSERT_TRUE (page.isTaking);
    EXPECT_FALSE (page.isTaking());
    processor().takeRunning = true;
    EXPECT_TRUE (page.isTaking());

    ASSERT_TRUE (page.lastTakeFile);
    EXPECT_EQ (page.lastTakeFile(), juce::File());
    processor().lastTakePath = "/tmp/INIT 120bpm 1 bar.mid";
    EXPECT_EQ (page.lastTakeFile(), juce::File ("/tmp/INIT 120bpm 1 bar.mid"));
    EXPECT_EQ (editor.takeChip.lastTakeFile(), page.lastTakeFile());
}

// One control to check, the harp row that decides whether it means anything, and two values of
// that row.
struct DimCase
{
    const char* what;
    // A getter rather than a reference, because the page exists only once the editor is open.
    std::function<juce::Component&(Page&)> control;
    int row;
    float off, on; // the setting's value that makes the control dim, and one that makes it bright
};

// After one poll, each control's alpha is 0.75 while its row holds the off value and 1.0 with the
// on value. Each case puts its row back to off, so later cases start from a known state.
TEST_F (HarpPageTest, ControlsAreDimWhereTheHarpsSettingsMakeThemMeaningless)
{
    const DimCase cases[] = {
        { "STRUM", [] (Page& p) -> juce::Component& { return p.strum; }, rowMode, modeUp, modeChord },
        { "VELOCITY", [] (Page& p) -> juce::Component& { return p.velocity; }, rowVelMode, velocityAsPlayed, velocityFixed },
        { "ARC LENGTH", [] (Page& p) -> juce::Component& { return p.arcLength; }, rowArcOn, 0, 1 },
        { "ARC SHAPE", [] (Page& p) -> juce::Component& { return p.arcShape; }, rowArcOn, 0, 1 },
        { "ARC DEPTH", [] (Page& p) -> juce::Component& { return p.arcDepth; }, rowArcOn, 0, 1 },
        { "ARC OCTAVES", [] (Page& p) -> juce::Component& { return p.arcOctaves; }, rowArcOn, 0, 1 },
        { "ARC VELOCITY", [] (Page& p) -> juce::Component& { return p.arcVelocity; }, rowArcOn, 0, 1 },
        { "ARC GATE", [] (Page& p) -> juce::Component& { return p.arcGate; }, rowArcOn, 0, 1 },
        { "ARC ORNAMENTS", [] (Page& p) -> juce::Component& { return p.arcOrnaments; }, rowArcOn, 0, 1 },
        { "SPLIT", [] (Page& p) -> juce::Component& { return p.split; }, rowHandsOn, 0, 1 },
        { "LEFT CHANNEL", [] (Page& p) -> juce::Component& { return p.leftChannel; }, rowHandsOn, 0, 1 },
        { "LEFT OCTAVE", [] (Page& p) -> juce::Component& { return p.leftOctave; }, rowHandsOn, 0, 1 },
        { "CANON DELAY", [] (Page& p) -> juce::Component& { return p.canonDelay; }, rowCanonOn, 0, 1 },
        { "CANON INTERVAL", [] (Page& p) -> juce::Component& { return p.canonInterval; }, rowCanonOn, 0, 1 },
        { "CANON INVERT", [] (Page& p) -> juce::Component& { return p.invert; }, rowCanonOn, 0, 1 },
        { "CANON CHANNEL", [] (Page& p) -> juce::Component& { return p.canonChannel; }, rowCanonOn, 0, 1 },
        { "CANON VELOCITY", [] (Page& p) -> juce::Component& { return p.canonVelocity; }, rowCanonOn, 0, 1 },
        { "OPEN DEPTH", [] (Page& p) -> juce::Component& { return p.openDepth; }, rowOpenSource, openOff, openModWheel },
    };
    // The harp is chosen before opening, so the page is in front from the first poll.
    setTower (processor(), keld::tarn::rowInstrument, keld::tarn::instrumentHarp);
    auto& editor = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        harp (c.row, c.off);
        editor.timerCallback();
        EXPECT_NEAR (c.control (*editor.harpPage).getAlpha(), 0.75f, 0.01f);
        harp (c.row, c.on);
        editor.timerCallback();
        EXPECT_NEAR (c.control (*editor.harpPage).getAlpha(), 1.0f, 0.01f);
        harp (c.row, c.off);
    }
}

// Scale and key are dim at 0.75 unless something uses them. The canon brightens the scale for
// every scale, but the key only for scale 2, not for 0 or 1. Ornament steps count only while both
// the ornament lane and LANES are on. Arc ornaments count only with the arc on.
TEST_F (HarpPageTest, KeyAndScaleAreBrightWhileOrnamentsOrTheCanonUseThem)
{
    struct Case
    {
        const char* what;
        bool ornamentSteps, ornamentLaneOn, lanesOn, canon, arcOrnaments;
        int scale;
        float scaleAlpha, keyAlpha;
    };
    const Case cases[] = {
        { "nothing", false, true, true, false, false, 2, 0.75f, 0.75f },
        { "canon, THE CHORD", false, true, true, true, false, 0, 1.0f, 0.75f },
        { "canon, CHROMATIC", false, true, true, true, false, 1, 1.0f, 0.75f },
        { "canon, MINOR", false, true, true, true, false, 2, 1.0f, 1.0f },
        { "ornament steps", true, true, true, false, false, 3, 1.0f, 1.0f },
        { "ornament steps, lane off", true, false, true, false, false, 3, 0.75f, 0.75f },
        { "ornament steps, LANES off", true, true, false, false, false, 3, 0.75f, 0.75f },
        { "arc ornaments", false, true, true, false, true, 3, 1.0f, 1.0f },
    };
    setTower (processor(), keld::tarn::rowInstrument, keld::tarn::instrumentHarp);
    auto& editor = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Writes step 5 of the ornament lane straight into the held lanes; a value of 0 leaves no
        // ornament step.
        processor().currentHeld.lanes.at (laneOrnament, 5) = c.ornamentSteps ? 3.0f : 0.0f;
        harp (laneOnRow (laneOrnament), c.ornamentLaneOn ? 1.0f : 0.0f);
        harp (rowLanesOn, c.lanesOn ? 1.0f : 0.0f);
        harp (rowCanonOn, c.canon ? 1.0f : 0.0f);
        // Arc ornaments need the arc itself on as well, so one case field drives both rows.
        harp (rowArcOn, c.arcOrnaments ? 1.0f : 0.0f);
        harp (rowArcOrnaments, c.arcOrnaments ? 1.0f : 0.0f);
        harp (rowScale, (float) c.scale);
        editor.timerCallback();
        EXPECT_NEAR (editor.harpPage->scale.getAlpha(), c.scaleAlpha, 0.01f);
        EXPECT_NEAR (editor.harpPage->key.getAlpha(), c.keyAlpha, 0.01f);
    }
}

// Turning on momentary row k lights hold key k and no other. A lane's length slider is dimmed to
// 0.45 when that lane is off, and all of them are dimmed while LANES is off.
TEST_F (HarpPageTest, HoldKeysAndLaneLengthsFollowTheParameters)
{
    setTower (processor(), keld::tarn::rowInstrument, keld::tarn::instrumentHarp);
    auto& editor = open();
    auto& page = *editor.harpPage;
    for (int k = 0; k < numMomentaryRows; ++k)
    {
        harp (firstMomentaryRow + k, 1.0f);
        editor.timerCallback();
        for (int j = 0; j < numMomentaryRows; ++j)
            EXPECT_EQ (page.holdKeys[(size_t) j].getToggleState(), j == k) << k << " " << j;
        harp (firstMomentaryRow + k, 0.0f);
    }

    harp (rowLanesOn, 1.0f);
    harp (laneOnRow (2), 0.0f);
    editor.timerCallback();
    for (int lane = 0; lane < numLanes; ++lane)
        EXPECT_NEAR (page.lanes.lengthSliders[(size_t) lane].getAlpha(), lane == 2 ? 0.45f : 1.0f, 0.01f) << lane;
    harp (rowLanesOn, 0.0f);
    editor.timerCallback();
    for (int lane = 0; lane < numLanes; ++lane)
        EXPECT_NEAR (page.lanes.lengthSliders[(size_t) lane].getAlpha(), 0.45f, 0.01f) << lane;
}

// One poll copies the held lanes, the lane settings and the play steps into the lanes view. The
// settings are laid out as LANES ON at index 0, then each lane's length at 1 plus twice the lane
// and its on state at 2 plus twice the lane. For example, the ratchet length of 7 lands at 1 + 2 *
// laneRatchet.
TEST_F (HarpPageTest, LanesViewGetsTheLanesAndTheirSettingsWithinOneTick)
{
    setTower (processor(), keld::tarn::rowInstrument, keld::tarn::instrumentHarp);
    auto& editor = open();
    auto& view = editor.harpPage->lanes;

    // A direct write to the held lanes, with no parameter behind it, must still reach the view on
    // the next tick.
    processor().currentHeld.lanes.at (laneGate, 9) = 0.125f; // as undo or a clip would
    harp (laneLengthRow (laneRatchet), 7.0f);
    harp (laneOnRow (laneChance), 0.0f);
    editor.timerCallback();
    EXPECT_FLOAT_EQ (view.shownLanes[laneGate][9], 0.125f);
    EXPECT_FLOAT_EQ (view.shownLanes[laneNote][0], processor().currentHeld.lanes.at (laneNote, 0));
    EXPECT_FLOAT_EQ (view.shownSettings[0], processor().harpRaw[rowLanesOn]->load());
    EXPECT_FLOAT_EQ (view.shownSettings[1 + 2 * laneRatchet], 7.0f);
    EXPECT_FLOAT_EQ (view.shownSettings[2 + 2 * laneChance], 0.0f);

    // Play steps are copied as they are, with -1 included.
    editor.harpPage->panel.view.laneSteps = { 3, 1, -1, 4, 1, 5, 9 };
    editor.timerCallback();
    EXPECT_EQ (view.playSteps, (std::array<int, numLanes> { 3, 1, -1, 4, 1, 5, 9 }));
}

// While the harp page shows, the poll lights the harp page's TAKE and leaves the editor's own TAKE
// as it was.
TEST_F (HarpPageTest, HarpTakeKeyIsLitWhileATakeRunsAndTheTowersIsLeftAlone)
{
    setTower (processor(), keld::tarn::rowInstrument, keld::tarn::instrumentHarp);
    auto& editor = open();
    processor().takeRunning = true;
    editor.timerCallback();
    EXPECT_TRUE (editor.harpPage->takeButton.getToggleState());
    EXPECT_FALSE (editor.takeButton.getToggleState()) << "the tower's TAKE is not polled while the harp shows";
}

TEST_F (HarpPageTest, AStillTickRepaintsNothingOnTheHarpPage)
{
    setTower (processor(), keld::tarn::rowInstrument, keld::tarn::instrumentHarp);
    harp (rowArcOn, 1.0f);
    auto& editor = open();
    rig.setVisible (true);
    // The time and arc page with the arc on, so the arc picture is on screen.
    editor.harpPage->showPage (Page::timeArcPage);
    // Two ticks let the first layout and its repaints settle before repaints are gathered.
    editor.timerCallback();
    editor.timerCallback();

    auto& repaints = Repaints::of (rig);
    for (int tick = 0; tick < 5; ++tick)
        editor.timerCallback();
    // Five ticks with nothing changed must repaint nothing anywhere in the rig.
    EXPECT_TRUE (repaints.areas.isEmpty()) << repaints.areas.getBounds().toString();

    // The arc moving repaints the ARC picture, and only it.
    editor.harpPage->panel.view.arcPhase = 0.25f;
    editor.timerCallback();
    // Every rectangle repainted for the arc's new position must lie inside the arc picture.
    const auto arc = editor.harpPage->arcArea;
    EXPECT_FALSE (repaints.areas.isEmpty());
    for (const auto& area : repaints.areas)
        EXPECT_TRUE (arc.contains (area)) << area.toString();
    rig.setCachedComponentImage (nullptr);
}

TEST_F (HarpPageTest, TheArcPictureIsRepaintedOnceForEachChangeOfWhatItIsDrawnFrom)
{
    struct Case
    {
        const char* what;
        std::function<void (Page&)> change;
        bool repainted;
    };
    // set goes through setHarp, and stored writes the raw parameter value directly, which the NaN
    // case needs. phase moves the arc's position in the panel's view. Each returns a change to run
    // later, in the loop.
    const auto set = [this] (int row, float value) { return [this, row, value] (Page&) { harp (row, value); }; };
    const auto stored = [this] (int row, float value) {
        return [this, row, value] (Page&) { processor().harpRaw[(size_t) row]->store (value); };
    };
    const auto phase = [] (float value) { return [value] (Page& page) { page.panel.view.arcPhase = value; }; };
    // In order: each case starts where the one before left off.
    const Case cases[] = {
        { "ARC off: SHAPE", set (rowArcShape, (float) arcFall), true },
        { "ARC off: DEPTH", set (rowArcDepth, 0.3f), true },
        { "ARC off: LENGTH", set (rowArcBars, 1.0f), true },
        { "ARC off: the arc's position, not drawn", phase (0.4f), false },
        { "ARC on", set (rowArcOn, 1.0f), true },
        { "ARC on: the position", phase (0.45f), true },
        { "ARC on: SHAPE", set (rowArcShape, (float) arcBreath), true },
        { "ARC on: DEPTH", set (rowArcDepth, 0.9f), true },
        { "ARC on: LENGTH", set (rowArcBars, 0.0f), true },
        { "ARC on: a position below 0 draws none", phase (-1.0f), true },
        { "ARC on: another position below 0", phase (-0.5f), false },
        { "ARC on: SHAPE not a number", stored (rowArcShape, std::numeric_limits<float>::quiet_NaN()), true },
        { "ARC off", set (rowArcOn, 0.0f), true },
    };

    setTower (processor(), keld::tarn::rowInstrument, keld::tarn::instrumentHarp);
    auto& editor = open();
    auto& page = *editor.harpPage;
    rig.setVisible (true);
    page.showPage (Page::timeArcPage);
    editor.timerCallback();
    // The picture's area clipped to the page, since a repaint reaches no further than the page.
    const auto arc = page.arcArea.getIntersection (page.getLocalBounds());
    auto& repaints = Repaints::of (page);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change (page);
        repaints.areas.clear(); // the control's own repaint, as its attachment follows the parameter
        editor.timerCallback();
        // The rectangle is compared only when there is exactly one; otherwise an empty rectangle
        // is compared, so a failure prints what was expected.
        if (c.repainted)
            EXPECT_EQ ((repaints.areas.getNumRectangles() == 1 ? repaints.areas.getRectangle (0) : juce::Rectangle<int>()).toString(),
                       arc.toString());
        else
            EXPECT_TRUE (repaints.areas.isEmpty()) << repaints.areas.getBounds().toString();

        // A second tick with no change must find nothing new to draw.
        repaints.areas.clear();
        editor.timerCallback();
        EXPECT_TRUE (repaints.areas.isEmpty()) << "a still tick after it: " << repaints.areas.getBounds().toString();
    }

    // On the other pages the picture is not shown: nothing to repaint.
    page.showPage (Page::handsCanonPage);
    editor.timerCallback();
    harp (rowArcShape, (float) arcRise);
    repaints.areas.clear();
    editor.timerCallback();
    EXPECT_TRUE (repaints.areas.isEmpty()) << repaints.areas.getBounds().toString();
    // Clears the page's cached component image before the editor goes away.
    page.setCachedComponentImage (nullptr);
}
} // namespace
