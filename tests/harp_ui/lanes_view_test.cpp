// The lanes view over a real processor: its controls (LANES and each lane's switch and LENGTH)
// bound to their parameters; the lane and step tooltips; the LENGTH field's drag and drawing;
// drawing steps with the mouse (where a click lands, what it writes, the drag's ramp, the double
// click), each gesture one named undo step that reaches the harp engine; and the grid's drawing.
#include "harp_ui/LanesView.h"

#include "look/HistoryPanel.h"
#include "processor/PluginProcessor.h"
#include "support/PendingSlotProbe.h"
#include "ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace
{
using keld::rowandel::ui::LanesView;
using keld::rowandel::ui::LengthSlider;
namespace ui = keld::test::ui;
namespace harp = keld::rowandel;

class LanesViewTest : public keld::test::ui::LookTest
{
protected:
    KeldTarnProcessor processor;
    std::vector<juce::String> statuses;
    LanesView view { processor, [this] (const juce::String& s) { statuses.push_back (s); } };

    void SetUp() override { view.setBounds (24, 340, 952, 214); }

    float raw (int row) const { return processor.harpRaw[(size_t) row]->load(); }
};

const juce::StringArray laneNames { "NOTE", "OCTAVE", "VELOCITY", "GATE", "RATCHET", "CHANCE", "ORNAMENT" };

TEST_F (LanesViewTest, FifteenControlsInMakingOrderEachOnItsParameter)
{
    ASSERT_EQ (view.getNumChildComponents(), 15);
    EXPECT_EQ (view.getChildComponent (0), &view.lanesToggle);
    EXPECT_EQ (view.lanesToggle.getButtonText(), "LANES");
    EXPECT_EQ (view.lanesToggle.getTooltip(), "LANES: on / off. OFF plays the plain arp; every lane keeps its steps");
    EXPECT_EQ ((int) view.lanesToggle.getProperties()["midiTarget"], 96);
    EXPECT_EQ (view.lanesToggle.getProperties()["style"].toString(), "pill");
    EXPECT_TRUE (view.lanesToggle.getClickingTogglesState());

    for (int k = 0; k < 7; ++k)
    {
        SCOPED_TRACE (laneNames[k]);
        auto& toggle = view.laneToggles[(size_t) k];
        auto& length = view.lengthSliders[(size_t) k];
        EXPECT_EQ (view.getChildComponent (1 + 2 * k), &toggle);
        EXPECT_EQ (view.getChildComponent (2 + 2 * k), &length);

        EXPECT_EQ (toggle.getButtonText(), laneNames[k]);
        EXPECT_EQ (toggle.getTooltip(), laneNames[k] + " on / off (OFF keeps its steps). Right-click the lane's steps for more");
        EXPECT_EQ ((int) toggle.getProperties()["midiTarget"], 97 + k);
        EXPECT_EQ (toggle.getProperties()["style"].toString(), "pill");
        EXPECT_TRUE (toggle.getClickingTogglesState());
        EXPECT_TRUE (toggle.getToggleState()); // every lane is on by default

        EXPECT_EQ (length.getTooltip(), laneNames[k] + " LENGTH: 1 to 32 steps (drag up and down). Lanes of different lengths drift apart and come round slowly");
        EXPECT_EQ ((int) length.getProperties()["midiTarget"], 104 + k);
        EXPECT_EQ (length.getSliderStyle(), juce::Slider::LinearBarVertical);
        EXPECT_EQ (length.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (length.getMouseDragSensitivity(), 160);
        EXPECT_FALSE (length.getVelocityBasedMode());
        EXPECT_EQ (length.getMinimum(), 1.0);
        EXPECT_EQ (length.getMaximum(), 32.0);
        EXPECT_EQ (length.getValue(), 16.0);
    }
    EXPECT_EQ (view.buttonAttachments.size(), 8u);
    EXPECT_EQ (view.sliderAttachments.size(), 7u);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (view.playSteps[(size_t) k], -1);
}

TEST_F (LanesViewTest, TheControlsFollowTheirParametersBothWays)
{
    view.laneToggles[3].triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (raw (harp::laneOnRow (3)), 0.0f);

    view.lengthSliders[5].setValue (7.0, juce::sendNotificationSync);
    EXPECT_EQ (raw (harp::laneLengthRow (5)), 7.0f);

    processor.setHarpParameterPlain (harp::rowLanesOn, 0.0f);
    EXPECT_FALSE (view.lanesToggle.getToggleState());
    processor.setHarpParameterPlain (harp::laneLengthRow (0), 24.0f);
    EXPECT_EQ (view.lengthSliders[0].getValue(), 24.0);
}

TEST_F (LanesViewTest, TooltipsNameTheLaneOrTheStepUnderThePointer)
{
    processor.currentHeld.lanes.at (harp::laneVelocity, 5) = 0.375f;
    const juce::String gate = "GATE: the middle line is the GATE knob; down to the bottom rests (the hand waits on its string), up to twice as long";
    const juce::String note = "NOTE: which string, by role. - is the MODE's next string; B the bass, 2 .. 5 counted up from it, T the top; R 3d 5h 7h the chord's root, third, fifth, seventh; N the key you pressed last; = the string again. A pattern written for a triad still makes sense on a six-note chord";
    const juce::String ornament = "ORNAMENT: what a player's hand adds, in KEY / SCALE: g a grace note from below, m a mordent, tr a trill, ~ a turn, p a passing note toward the next string";
    const juce::String velocity = "VELOCITY: the middle line is as played (or FIXED); above it accents, below it softer";

    struct Case { int x, y; juce::String tip; };
    for (const auto& c : std::vector<Case> {
             { 100, 115, gate },                                   // the label column, GATE's rows
             { 16, 38, note },                                     // its first pixel
             { 139, 212, ornament },                               // its last pixel
             { 160, 125, "GATE  STEP 1:  100%\n" + gate },
             { 148, 38, "NOTE  STEP 1:  MODE\n" + note },
             { 172, 63, "OCTAVE  STEP 1:  0\n" + juce::String ("OCTAVE: this step two octaves down to two up") },
             { 173, 88, "VELOCITY  STEP 2:  100%\n" + velocity },
             { 148 + 5 * 25, 100, "VELOCITY  STEP 6:  50%\n" + velocity },
             { 935, 212, "ORNAMENT  STEP 32:  NONE\n" + ornament },
             { 936, 100, {} },                                     // right of the grid
             { 140, 100, {} },                                     // between the labels and the grid
             { 15, 100, {} },
             { 60, 5, {} },                                        // above the lanes
             { 160, 37, {} },
             { 160, 213, {} },                                     // below them
         })
        EXPECT_EQ (view.tooltipAt ({ c.x, c.y }), c.tip) << c.x << ", " << c.y;
}

TEST_F (LanesViewTest, AViewTooNarrowForTheGridHasNoStepTooltips)
{
    view.setSize (164, 214);
    for (int x = 140; x < 164; ++x)
        EXPECT_TRUE (view.tooltipAt ({ x, 100 }).isEmpty()) << x;
    EXPECT_FALSE (view.tooltipAt ({ 100, 100 }).isEmpty()); // the label column still explains its lane
}

TEST_F (LanesViewTest, ALengthIsDraggedNeverSetByAClick)
{
    if (! ui::hasDisplay())
        GTEST_SKIP() << "needs a display";
    view.setTopLeftPosition (0, 0);
    ui::OnScreen screen (view);
    auto& length = view.lengthSliders[2];

    screen.click (length, { 17, 2 }, ui::leftButton()); // near its top: a bar slider would jump to 32
    EXPECT_EQ (raw (harp::laneLengthRow (2)), 16.0f);

    screen.drag (length, { 17, 12 }, { 0, -80 }, ui::leftButton()); // half of 160 px: half the range up
    EXPECT_NEAR (raw (harp::laneLengthRow (2)), 16.0f + 15.5f, 1.0f);

    screen.drag (length, { 17, 12 }, { 0, 400 }, ui::leftButton()); // far down: the shortest lane
    EXPECT_EQ (raw (harp::laneLengthRow (2)), 1.0f);

    // A right-click leaves it to the MIDI-learn menu.
    screen.drag (length, { 17, 12 }, { 0, -100 }, ui::rightButton());
    EXPECT_EQ (raw (harp::laneLengthRow (2)), 1.0f);
}

//==================================================================================================
class LengthFieldDrawing : public keld::test::ui::SkinTest
{
protected:
    KeldTarnProcessor processor;
    LanesView view { processor, [] (const juce::String&) {} };
};

TEST_P (LengthFieldDrawing, ShowsItsNumberInTextOrQuietWhenDisabled)
{
    const auto& p = palette();
    view.setBounds (0, 0, 952, 214);
    auto& length = view.lengthSliders[0];
    const auto field = [&] { return ui::paint (length, p.panel); };

    // Nothing of the framework's own drawing: no value box, no bar.
    EXPECT_EQ (length.getNumChildComponents(), 0);

    const auto enabled = field();
    const int textPixels = ui::countColour (enabled, p.text, 24);
    EXPECT_GT (textPixels, 0);

    view.setEnabled (false);
    const auto disabled = field();
    EXPECT_EQ (ui::countColour (disabled, p.text, 24), 0);
    EXPECT_GT (ui::countColour (disabled, keld::tarn::quietText (p), 24), 0);

    // The number is the value: another length draws differently.
    view.setEnabled (true);
    length.setValue (17.0, juce::dontSendNotification);
    EXPECT_GT (ui::differingPixels (field(), enabled), 0);
}

INSTANTIATE_TEST_SUITE_P (Skins, LengthFieldDrawing, ui::bothSkins, ui::skinName);

//==================================================================================================
// Drawing steps with the mouse, through the view's own handlers.

/** The label of undo step `i` (0 the newest), without its time stamp. */
juce::String undoLabel (juce::UndoManager& undo, int i = 0)
{
    return undo.getUndoDescriptions()[i].upToFirstOccurrenceOf (
        juce::String::charToString (keld::tarn::ui::HistoryPanel::separator), false, false);
}

/** The middle of step `step`'s column in the 952-wide view. */
int columnOf (int step)
{
    return 148 + (int) ((float) step * 24.625f + 12.0f);
}

class DrawingSteps : public LanesViewTest
{
protected:
    juce::Point<float> pressedAt;

    juce::UndoManager& undo() { return processor.undoManager; }
    int steps() { return undo().getUndoDescriptions().size(); }
    float& step (int lane, int i) { return processor.currentHeld.lanes.at (lane, i); }
    auto& pending() { return processor.harpEngine.pendingLanes; }

    void press (int x, int y, juce::ModifierKeys mods = ui::leftButton())
    {
        pressedAt = { (float) x, (float) y };
        view.mouseDown (ui::mouseEvent (view, pressedAt, mods, pressedAt));
    }
    void dragTo (int x, int y) { view.mouseDrag (ui::mouseEvent (view, { (float) x, (float) y }, ui::leftButton(), pressedAt)); }
    void release (int x, int y) { view.mouseUp (ui::mouseEvent (view, { (float) x, (float) y }, {}, pressedAt)); }
    void click (int x, int y, juce::ModifierKeys mods = ui::leftButton())
    {
        press (x, y, mods);
        release (x, y);
    }
    void doubleClick (int x, int y)
    {
        view.mouseDoubleClick (ui::mouseEvent (view, { (float) x, (float) y }, ui::leftButton(), { (float) x, (float) y }));
    }

    /** Steps the engine has been handed, if any waits. */
    bool posted() { return pending().isWaiting(); }
    void forgetPosts() { keld::PendingSlotProbe::forget (pending()); }
    bool postedAreCurrent()
    {
        return keld::PendingSlotProbe::lastPosted (pending()) == static_cast<const harp::Lanes&> (processor.currentHeld.lanes);
    }
};

TEST_F (DrawingSteps, WhereAClickLands)
{
    // x: the grid begins at 148; steps are 24.625 wide; 936 is past the grid.
    struct Column { int x, step; };
    for (const auto& c : std::vector<Column> { { 147, -1 }, { 148, 0 }, { 172, 0 }, { 173, 1 }, { 197, 1 }, { 198, 2 },
                                               { 935, 31 }, { 936, -1 }, { 2000, -1 }, { 0, -1 } })
        EXPECT_EQ (LanesView::stepAt (c.x, 952), c.step) << c.x;

    // y: each lane has 25 rows from 38; the rows run on without gaps.
    for (int k = 0; k < 7; ++k)
    {
        EXPECT_EQ (LanesView::laneAt (38 + 25 * k), k);
        EXPECT_EQ (LanesView::laneAt (62 + 25 * k), k);
        EXPECT_EQ (LanesView::laneAt (63 + 25 * k), k == 6 ? -1 : k + 1);
    }
    EXPECT_EQ (LanesView::laneAt (37), -1);
    EXPECT_EQ (LanesView::laneAt (213), -1);

    // A click outside edits nothing.
    const auto before = processor.currentHeld.lanes;
    for (const auto& [x, y] : std::vector<std::pair<int, int>> { { 936, 100 }, { 147, 100 }, { 160, 37 }, { 160, 213 } })
        click (x, y);
    EXPECT_TRUE (processor.currentHeld.lanes == before);
    EXPECT_EQ (steps(), 0);
    EXPECT_TRUE (statuses.empty());
}

TEST_F (DrawingSteps, TheValueEachHeightGives)
{
    // Lane k's heights run from 39 + 25k (the top value) over 23 px; the GATE lane rests below 0.12.
    struct Case { int lane, y; float value; };
    for (const auto& c : std::vector<Case> {
             { 3, 113, 1.0f }, { 3, 114, 1.0f }, { 3, 134, 1.0f - 20.0f / 23.0f }, { 3, 135, 0.0f }, { 3, 137, 0.0f },
             { 3, 200, 0.0f }, { 3, 125, 1.0f - 11.0f / 23.0f },
             { 2, 89, 1.0f }, { 2, 110, 1.0f - 21.0f / 23.0f }, { 2, 112, 0.0f }, // no rest on VELOCITY
             { 5, 164, 1.0f }, { 5, 175, 1.0f - 11.0f / 23.0f }, { 5, 0, 1.0f }, { 5, 300, 0.0f },
         })
        EXPECT_NEAR (LanesView::valueAtHeight (c.lane, c.y), c.value, 1.0e-5f) << c.lane << " at " << c.y;
    EXPECT_NEAR (LanesView::valueAtHeight (3, 134), 0.1304f, 1.0e-4f);
}

TEST_F (DrawingSteps, AClickStepsAStepOrSetsItFromTheHeight)
{
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    struct Case { int lane; float before; int y; juce::ModifierKeys mods; float after; const char* status; };
    const Case cases[] = {
        { 0, 12.0f, 50, ui::leftButton(), 0.0f, "NOTE  STEP 5  MODE" },     // "=" wraps round to "-"
        { 0, 0.0f, 50, shift, 12.0f, "NOTE  STEP 5  REPEAT" },             // and back
        { 0, 3.0f, 50, alt, 2.0f, "NOTE  STEP 5  2ND" },
        { 0, 3.7f, 50, ui::leftButton(), 4.0f, "NOTE  STEP 5  4TH" },      // a stray fraction is dropped first
        { 1, 2.0f, 70, ui::leftButton(), -2.0f, "OCTAVE  STEP 5  -2" },
        { 1, -2.0f, 70, shift, 2.0f, "OCTAVE  STEP 5  +2" },
        { 4, 4.0f, 150, ui::leftButton(), 1.0f, "RATCHET  STEP 5  1X" },
        { 6, 5.0f, 200, ui::leftButton(), 0.0f, "ORNAMENT  STEP 5  NONE" },
        { 3, 0.5f, 135, ui::leftButton(), 0.0f, "GATE  STEP 5  REST" },    // the lowest rows rest
        { 3, 0.5f, 134, ui::leftButton(), 1.0f - 20.0f / 23.0f, nullptr }, // one row higher sounds
        { 3, 0.5f, 113, ui::leftButton(), 1.0f, "GATE  STEP 5  200%" },
        { 2, 0.75f, 89, shift, 1.0f, nullptr },                            // shift means nothing to a height
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (laneNames[c.lane] + " " + juce::String (c.before) + " at " + juce::String (c.y));
        step (c.lane, 4) = c.before;
        forgetPosts();
        statuses.clear();
        const int stepsBefore = steps();

        click (columnOf (4), c.y, c.mods);
        EXPECT_NEAR (step (c.lane, 4), c.after, 1.0e-5f);
        EXPECT_EQ (steps(), stepsBefore + 1);
        EXPECT_EQ (undoLabel (undo()), laneNames[c.lane] + "  DRAWN");
        EXPECT_TRUE (posted());
        EXPECT_TRUE (postedAreCurrent());
        ASSERT_EQ (statuses.size(), 1u);
        if (c.status != nullptr)
        {
            EXPECT_EQ (statuses[0], c.status);
        }
        EXPECT_FALSE (processor.laneEditBefore.has_value());
        EXPECT_FALSE (view.dragging);
    }
}

TEST_F (DrawingSteps, AClickThatChangesNothingMakesNoStepAndPostsNothing)
{
    forgetPosts();
    click (columnOf (7), 164); // CHANCE is 1 already, and the top row gives 1
    EXPECT_EQ (step (harp::laneChance, 7), 1.0f);
    EXPECT_EQ (steps(), 0);
    EXPECT_FALSE (posted());
    EXPECT_EQ (statuses.size(), 1u); // the value still shows
}

TEST_F (DrawingSteps, ADragDrawsARampWithNoGapsHoweverFarThePointerJumps)
{
    // Down the CHANCE lane from step 2 to step 9 in one move, then back to step 5 in another.
    press (columnOf (2), 166);
    dragTo (columnOf (9), 186);
    for (int i = 0; i < 32; ++i)
    {
        if (i < 2 || i > 9)
        {
            EXPECT_EQ (step (harp::laneChance, i), 1.0f) << i;
        }
        else if (i > 2)
        {
            EXPECT_LT (step (harp::laneChance, i), step (harp::laneChance, i - 1)) << i; // falling, none skipped
        }
    }
    EXPECT_NEAR (step (harp::laneChance, 2), LanesView::valueAtHeight (5, 166), 1.0e-6f);
    EXPECT_NEAR (step (harp::laneChance, 9), LanesView::valueAtHeight (5, 186), 1.0e-6f);
    EXPECT_EQ (statuses.back(), "CHANCE  STEP 10  " + harp::laneValueText (5, LanesView::valueAtHeight (5, 186)));

    // Back left and up: steps 9 .. 5 lie on the straight line from (9, 186) to (5, 170).
    dragTo (columnOf (5), 170);
    for (int i = 5; i <= 9; ++i)
    {
        const int y = (int) std::round (186.0f + (170.0f - 186.0f) * (float) (i - 9) / (5.0f - 9.0f));
        EXPECT_NEAR (step (harp::laneChance, i), LanesView::valueAtHeight (5, y), 1.0e-6f) << i;
    }
    release (columnOf (5), 170);

    // The whole stroke is one step.
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (undoLabel (undo()), "CHANCE  DRAWN");
    undo().undo();
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (step (harp::laneChance, i), 1.0f) << i;
    EXPECT_TRUE (postedAreCurrent()) << "undo hands the lanes back to the engine";
    undo().redo();
    EXPECT_NEAR (step (harp::laneChance, 9), LanesView::valueAtHeight (5, 186), 1.0e-6f);
    EXPECT_NEAR (step (harp::laneChance, 5), LanesView::valueAtHeight (5, 170), 1.0e-6f);
}

TEST_F (DrawingSteps, ADragLeavingTheLaneStillDrawsOnIt)
{
    press (columnOf (0), 100); // VELOCITY
    dragTo (columnOf (1), 0);  // far above: the top value
    EXPECT_EQ (step (harp::laneVelocity, 1), 1.0f);
    dragTo (columnOf (2), 213); // far below, over ORNAMENT's rows: the bottom value
    EXPECT_EQ (step (harp::laneVelocity, 2), 0.0f);
    dragTo (-50, 213);          // left of the grid: back over step 1 to step 0
    release (-50, 213);
    for (int i = 0; i <= 2; ++i)
        EXPECT_EQ (step (harp::laneVelocity, i), 0.0f) << i;
    for (int lane : { 0, 1, 3, 4, 5, 6 })
        EXPECT_TRUE (processor.currentHeld.lanes.isNeutral (lane)) << lane;
    EXPECT_EQ (undoLabel (undo()), "VELOCITY  DRAWN");
}

TEST_F (DrawingSteps, ASteppedDragCountsTenPixelsAValueAndPaintsItAcross)
{
    // NOTE: the click gives 1, 25 px up gives 3.
    press (columnOf (3), 50);
    EXPECT_EQ (step (harp::laneNote, 3), 1.0f);
    dragTo (columnOf (3), 25);
    EXPECT_EQ (step (harp::laneNote, 3), 3.0f);
    EXPECT_EQ (statuses.back(), "NOTE  STEP 4  3RD");

    // Sideways, the value is drawn over every step passed.
    dragTo (columnOf (8), 25);
    for (int i = 3; i <= 8; ++i)
        EXPECT_EQ (step (harp::laneNote, i), 3.0f) << i;

    // Far up: held to the top; 9 px down from the click: no change (toward zero).
    dragTo (columnOf (8), -500);
    EXPECT_EQ (step (harp::laneNote, 8), 12.0f);
    EXPECT_EQ (step (harp::laneNote, 3), 12.0f);
    dragTo (columnOf (8), 59);
    EXPECT_EQ (step (harp::laneNote, 3), 1.0f);
    release (columnOf (8), 59);
    EXPECT_EQ (steps(), 1);

    // OCTAVE far down: held to -2.
    press (columnOf (0), 70);
    dragTo (columnOf (0), 400);
    release (columnOf (0), 400);
    EXPECT_EQ (step (harp::laneOctave, 0), -2.0f);
}

TEST_F (DrawingSteps, ADoubleClickPutsAStepBackAsItsOwnStep)
{
    // The framework sends both clicks before the double click: each is a step of its own.
    click (columnOf (6), 95);
    click (columnOf (6), 92);
    ASSERT_NE (step (harp::laneVelocity, 6), 0.75f);
    const float drawn = step (harp::laneVelocity, 6);
    doubleClick (columnOf (6), 95);
    EXPECT_EQ (step (harp::laneVelocity, 6), 0.75f);
    EXPECT_EQ (steps(), 3);
    EXPECT_EQ (undoLabel (undo()), "VELOCITY  STEP 7  100%");

    undo().undo(); // back to what the clicks left
    EXPECT_EQ (step (harp::laneVelocity, 6), drawn);
    undo().redo();
    EXPECT_EQ (step (harp::laneVelocity, 6), 0.75f);

    // On a neutral step, or outside the grid, nothing.
    doubleClick (columnOf (6), 95);
    doubleClick (936, 95);
    EXPECT_EQ (steps(), 3);
}

TEST_F (DrawingSteps, DrawingSwitchesTheDrawnLaneAndLanesOnInTheSameStep)
{
    processor.setHarpParameterPlain (harp::rowLanesOn, 0.0f);
    processor.setHarpParameterPlain (harp::laneOnRow (4), 0.0f);
    processor.setHarpParameterPlain (harp::laneOnRow (5), 0.0f);
    const int before = steps();
    click (columnOf (0), 150); // RATCHET 1 -> 2
    EXPECT_EQ (raw (harp::rowLanesOn), 1.0f);
    EXPECT_EQ (raw (harp::laneOnRow (4)), 1.0f);
    EXPECT_EQ (raw (harp::laneOnRow (5)), 0.0f); // an undrawn lane stays off
    EXPECT_EQ (steps(), before + 1);
    undo().undo();
    EXPECT_EQ (raw (harp::rowLanesOn), 0.0f);
    EXPECT_EQ (raw (harp::laneOnRow (4)), 0.0f);
    EXPECT_EQ (step (harp::laneRatchet, 0), 1.0f);
}

TEST_F (DrawingSteps, PopupClicksDrawNothing)
{
    if (! ui::hasDisplay())
        GTEST_SKIP() << "needs a display (the menus open)";
    const auto before = processor.currentHeld.lanes;
    click (columnOf (3), 100, ui::rightButton());
    click (columnOf (3), 100, ui::ctrlLeft());
    click (100, 115, ui::rightButton()); // the label column
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (processor.currentHeld.lanes == before);
    EXPECT_FALSE (processor.laneEditBefore.has_value());
    EXPECT_FALSE (view.dragging);
    EXPECT_EQ (steps(), 0);
}

TEST_F (DrawingSteps, AViewTooNarrowForTheGridTakesNoClicks)
{
    view.setSize (164, 214);
    const auto before = processor.currentHeld.lanes;
    for (int x = 140; x < 200; x += 3)
        click (x, 100);
    EXPECT_TRUE (processor.currentHeld.lanes == before);
    EXPECT_EQ (steps(), 0);
}

//==================================================================================================
// What the harp plays: drawn steps reach the engine and change the notes of the next blocks.

class DrawnStepsPlay : public DrawingSteps
{
protected:
    juce::AudioBuffer<float> audio { 2, 512 };

    void SetUp() override
    {
        DrawingSteps::SetUp();
        processor.prepareToPlay (48000.0, 512);
        auto* instrument = processor.towerParams[keld::tarn::rowInstrument];
        instrument->setValueNotifyingHost (instrument->convertTo0to1 (1.0f)); // THE HARP
        processor.setHarpParameterPlain (harp::rowOctaves, 1.0f);
    }

    /** The notes struck over `blocks` blocks; the chord C E G is pressed in the first. */
    std::set<int> play (int blocks, bool pressChord)
    {
        std::set<int> struck;
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            if (b == 0 && pressChord)
                for (int note : { 60, 64, 67 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            processor.processBlock (audio, midi);
            for (const auto m : midi)
                if (m.getMessage().isNoteOn())
                    struck.insert (m.getMessage().getNoteNumber());
        }
        return struck;
    }
};

TEST_F (DrawnStepsPlay, TheHarpPlaysTheDrawnStepsInTheNextBlocks)
{
    EXPECT_EQ (play (60, true), (std::set<int> { 60, 64, 67 }));

    // OCTAVE +1 drawn across all 32 steps in one stroke: the harp plays an octave up.
    press (columnOf (0), 70);
    dragTo (columnOf (31), 70);
    EXPECT_EQ (play (60, false), (std::set<int> { 72, 76, 79 })) << "the steps play while the mouse is still down";
    release (columnOf (31), 70);

    // Every GATE step a rest: the harp falls silent.
    press (columnOf (0), 137);
    dragTo (columnOf (31), 137);
    release (columnOf (31), 137);
    EXPECT_TRUE (play (60, false).empty());

    // Undone, the octave up sounds again.
    undo().undo();
    EXPECT_EQ (play (60, false), (std::set<int> { 72, 76, 79 }));
}

//==================================================================================================
// The grid's drawing.

class GridDrawing : public keld::test::ui::SkinTest
{
protected:
    KeldTarnProcessor processor;
    LanesView view { processor, [] (const juce::String&) {} };

    void SetUp() override { view.setBounds (0, 0, 952, 214); }

    /** One cell drawn alone over an opaque backdrop. */
    juce::Image cell (int lane, float value, bool inLength, bool playing, float opacity = 1.0f)
    {
        processor.currentHeld.lanes.at (lane, 0) = value;
        return ui::draw (30, 30, [&] (juce::Graphics& g) { view.paintCell (g, lane, 0, { 4.0f, 4.0f, 22.0f, 21.0f }, inLength, playing, opacity); },
                         backdrop());
    }
    juce::Colour backdrop() const { return juce::Colours::black; }
    juce::Colour over (juce::Colour c) const { return backdrop().overlaidWith (c); }

    /** Pixels of a strip of the view that the playing outline changes (it lies across two rows,
        half on each, so it is found by what it changes). */
    int outlined (const juce::Image& image, juce::Rectangle<int> strip)
    {
        const auto steps = view.playSteps;
        view.playSteps = { -1, -1, -1, -1, -1, -1, -1 };
        const auto without = ui::paint (view, palette().background);
        view.playSteps = steps;
        return ui::differingPixels (image.getClippedImage (strip), without.getClippedImage (strip));
    }
};

TEST_P (GridDrawing, ACellsWellAndMarks)
{
    const auto& p = palette();
    // VELOCITY at its neutral 0.75: the well above the bar; the bar at 0.45 of accent; the line.
    const auto neutral = cell (2, 0.75f, true, false);
    EXPECT_TRUE (ui::pixelIs (neutral, 15, 6, over (p.well.withAlpha (0.75f)), 4));
    EXPECT_TRUE (ui::pixelIs (neutral, 15, 20, over (p.well.withAlpha (0.75f)).overlaidWith (p.accent.withAlpha (0.45f)), 4));
    // Beyond LENGTH: 28 % of every alpha.
    const auto beyond = cell (2, 0.75f, false, false);
    EXPECT_TRUE (ui::pixelIs (beyond, 15, 6, over (p.well.withAlpha (0.75f * 0.28f)), 4));
    // Away from neutral, the mark is stronger.
    const auto accent = cell (2, 1.0f, true, false);
    EXPECT_TRUE (ui::pixelIs (accent, 15, 6, over (p.well.withAlpha (0.75f)).overlaidWith (p.accent.withAlpha (0.9f)), 4));
    // Opacity scales it all (a lane that is off).
    const auto off = cell (2, 0.75f, true, false, 0.45f);
    EXPECT_TRUE (ui::pixelIs (off, 15, 6, over (p.well.withAlpha (0.75f * 0.45f)), 4));

    // A GATE rest shows the dash in accent2; a sounding step none.
    EXPECT_GT (ui::countColour (cell (3, 0.0f, true, false), over (p.accent2.withAlpha (0.8f)).overlaidWith (p.well.withAlpha (0.0f)), 60), 0);
    EXPECT_EQ (ui::countColour (cell (3, 0.3f, true, false), p.accent2, 40), 0);

    // OCTAVE +2 fills the top half, -2 the bottom half, 0 neither.
    const auto up = cell (1, 2.0f, true, false), down = cell (1, -2.0f, true, false), level = cell (1, 0.0f, true, false);
    EXPECT_GT (ui::differingPixels (up, level), 0);
    EXPECT_GT (ui::differingPixels (down, level), 0);
    EXPECT_FALSE (ui::pixelIs (up, 15, 8, over (p.well.withAlpha (0.75f)), 4));
    EXPECT_TRUE (ui::pixelIs (up, 15, 22, over (p.well.withAlpha (0.75f)), 4));
    EXPECT_TRUE (ui::pixelIs (down, 15, 8, over (p.well.withAlpha (0.75f)), 4));

    // RATCHET: one tick per hit; NOTE and ORNAMENT: a letter, none for ORNAMENT's NONE.
    EXPECT_GT (ui::differingPixels (cell (4, 4.0f, true, false), cell (4, 2.0f, true, false)), 0);
    EXPECT_GT (ui::differingPixels (cell (0, 12.0f, true, false), cell (0, 0.0f, true, false)), 0);
    EXPECT_EQ (ui::countColour (cell (6, 0.0f, true, false), over (p.well.withAlpha (0.75f)), 4, { 4, 4, 22, 21 }), 22 * 21);

    // Playing: outlined in text, its marks in text rather than accent.
    const auto playing = cell (5, 1.0f, true, true), still = cell (5, 1.0f, true, false);
    EXPECT_GT (ui::differingPixels (playing.getClippedImage ({ 0, 0, 30, 4 }), still.getClippedImage ({ 0, 0, 30, 4 })), 15);
    EXPECT_TRUE (ui::pixelIs (playing, 15, 15, over (p.well.withAlpha (0.75f)).overlaidWith (p.text.withAlpha (0.45f)), 4));
}

TEST_P (GridDrawing, TheViewDimsBeyondLengthAndLanesOffAndOutlinesThePlayingStep)
{
    const auto& p = palette();
    processor.setHarpParameterPlain (harp::laneLengthRow (2), 8.0f);
    view.playSteps = { 3, 3, 3, 3, 3, 3, 3 };
    const auto image = ui::paint (view, p.background);

    // The well of VELOCITY step 7 (in LENGTH) is darker than that of step 8 (beyond), over the panel.
    const auto inside = image.getPixelAt (149 + (int) (7 * 24.625f) + 10, 92);
    const auto beyond = image.getPixelAt (149 + (int) (8 * 24.625f) + 10, 92);
    EXPECT_FALSE (ui::near (inside, beyond, 3)) << ui::hex (inside) << " " << ui::hex (beyond);

    // The playing outline on cell 3's top edge, not on cell 4's.
    const juce::Rectangle<int> top3 (223, 39, 23, 2), top4 (248, 39, 23, 2);
    EXPECT_GT (outlined (image, top3), 5);
    EXPECT_EQ (outlined (image, top4), 0);

    // A lane off: no outline, and drawn fainter; LANES off: every lane so.
    processor.setHarpParameterPlain (harp::laneOnRow (0), 0.0f);
    const auto laneOff = ui::paint (view, p.background);
    EXPECT_EQ (outlined (laneOff, top3), 0);
    EXPECT_GT (outlined (laneOff, top3.translated (0, 25)), 5);
    EXPECT_GT (ui::differingPixels (laneOff, image), 0);
    EXPECT_EQ (ui::differingPixels (laneOff.getClippedImage ({ 148, 63, 790, 150 }), image.getClippedImage ({ 148, 63, 790, 150 })), 0)
        << "the other lanes are as they were";

    processor.setHarpParameterPlain (harp::laneOnRow (0), 1.0f);
    processor.setHarpParameterPlain (harp::rowLanesOn, 0.0f);
    const auto lanesOff = ui::paint (view, p.background);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (outlined (lanesOff, top3.translated (0, 25 * k)), 0) << k;
}

INSTANTIATE_TEST_SUITE_P (Skins, GridDrawing, ui::bothSkins, ui::skinName);
} // namespace
