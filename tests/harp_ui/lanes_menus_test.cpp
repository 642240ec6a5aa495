// The lanes view's menus over a real processor: the lane menu's and the step menu's items with
// their exact texts, and what each choice does to the lanes, the lane's switch and LENGTH and the
// undo history (each choice one named step, never joined to the drawing before it).
#include "harp_ui/LanesView.h"

#include "look/HistoryPanel.h"
#include "processor/PluginProcessor.h"
#include "support/PendingSlotProbe.h"
#include "ui/UiHarness.h"

#include <gtest/gtest.h>

namespace
{
using keld::rowandel::ui::LanesView;
namespace ui = keld::test::ui;
namespace harp = keld::rowandel;

/** One item of a menu as it shows: its id, text and tick; a header or a separator by kind. */
struct Item
{
    // The item's id, or one of the negative kinds below for a header, separator or submenu.
    int id;
    juce::String text;
    bool ticked = false;
    bool operator== (const Item&) const = default;
};
// Negative, so none can clash with the positive ids the menus use.
constexpr int header = -1, separator = -2, submenu = -3;

// Found by gtest for Item, so a failed comparison prints each item as id, quoted text and tick.
void PrintTo (const Item& item, std::ostream* os)
{
    *os << "{" << item.id << " \"" << item.text << "\"" << (item.ticked ? " ticked" : "") << "}";
}

// Walks the top level only; a submenu shows as one submenu entry, and subMenuOf reaches its items.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        // Checked in this order, so a section header never reports its itemID.
        const int id = i.isSectionHeader ? header : i.isSeparator ? separator : i.subMenu != nullptr ? submenu : i.itemID;
        items.push_back ({ id, i.text, i.isTicked });
    }
    return items;
}

// Returns the first submenu found, or nullptr when there is none; callers assert before
// dereferencing.
const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            return it.getItem().subMenu.get();
    return nullptr;
}

class LanesMenus : public keld::test::ui::LookTest
{
protected:
    KeldTarnProcessor processor;
    std::vector<juce::String> statuses;
    LanesView view { processor, [this] (const juce::String& s) { statuses.push_back (s); } };

    // The click and draw coordinates in these tests assume this 952 by 214 layout.
    void SetUp() override { view.setBounds (0, 0, 952, 214); }

    juce::UndoManager& undo() { return processor.undoManager; }
    // The number of undoable steps.
    int steps() { return undo().getUndoDescriptions().size(); }
    juce::String newest()
    {
        // Index 0 is the newest description; cutting at the history panel's separator leaves only
        // the step's name, or the whole text when no separator is present.
        return undo().getUndoDescriptions()[0].upToFirstOccurrenceOf (
            juce::String::charToString (keld::tarn::ui::HistoryPanel::separator), false, false);
    }
    float raw (int row) const { return processor.harpRaw[(size_t) row]->load(); }
    // Takes the plain value, e.g. 7 for a LENGTH of 7 steps.
    void set (int row, float value) { processor.setHarpParameterPlain (row, value); }
    // Writes the held lanes directly, outside the undo history.
    float& step (int lane, int i) { return processor.currentHeld.lanes.at (lane, i); }

    /** Lane `lane`'s steps 0.01, 0.02, ... (A B C D E ... of a continuous lane). */
    void letter (int lane)
    {
        // Step i gets (i + 1) / 100, e.g. step 0 is 0.01 and step 31 is 0.32.
        for (int i = 0; i < 32; ++i)
            step (lane, i) = 0.01f * (float) (i + 1);
    }
    std::vector<float> firstSix (int lane)
    {
        std::vector<float> v;
        // Scaled by 100 and rounded, so an untouched lane reads 1 2 3 4 5 6.
        for (int i = 0; i < 6; ++i)
            v.push_back (std::round (step (lane, i) * 100.0f));
        return v;
    }

    // Takes a fresh context, so the choice acts on the lane as it is now.
    void choose (int lane, int id) { view.laneMenuChosen (view.laneMenuContext (lane), id); }

    /** Draws a step with a click, as the mouse would. */
    void draw (int lane, int i, int y)
    {
        // The grid starts at x 148 with cells 24.625 wide; step 5 lands at 148 + 123 + 12 = 283.
        const juce::Point<float> at ((float) (148 + (int) (24.625f * (float) i) + 12), (float) y);
        view.mouseDown (ui::mouseEvent (view, at, ui::leftButton(), at));
        view.mouseUp (ui::mouseEvent (view, at, {}, at));
        // Each drawing must be its own named step before the menu tests can build on it.
        ASSERT_EQ (newest(), juce::String (harp::laneNames[(size_t) lane]) + "  DRAWN");
    }
};

TEST_F (LanesMenus, TheLaneMenuListsItsEditsWithTheLanesStateWhenItOpened)
{
    // The context is a snapshot of the lane's name, LENGTH and switch when the menu opens.
    const auto gate = view.laneMenuContext (harp::laneGate);
    EXPECT_EQ (gate.name, "GATE");
    EXPECT_EQ (gate.length, 16);
    EXPECT_TRUE (gate.on);

    // Built from the context alone, with ids 1 to 8 for the edits and the LENGTH submenu in
    // between.
    const auto menu = LanesView::laneMenu (gate);
    EXPECT_EQ (itemsOf (menu), (std::vector<Item> {
                                   { header, "GATE  (A LANE OFF KEEPS ITS STEPS)" },
                                   { 1, "TURN OFF" },
                                   { submenu, "LENGTH" },
                                   { separator, "" },
                                   { 2, "RANDOM THIS LANE  -  SUBTLE" },
                                   { 3, "RANDOM THIS LANE  -  WILD" },
                                   { 4, "SHIFT LEFT  (one step earlier)" },
                                   { 5, "SHIFT RIGHT  (one step later)" },
                                   { 6, "REVERSE" },
                                   { 7, "CLEAR  (every step back to the middle line)" },
                                   { 8, "RESET GATE  (CLEAR, 16 STEPS, ON)" },
                               }));

    std::vector<Item> lengths;
    for (int n : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 24, 32 })
        lengths.push_back ({ 100 + n, juce::String (n) + " STEPS", n == 16 });
    ASSERT_NE (subMenuOf (menu), nullptr);
    EXPECT_EQ (itemsOf (*subMenuOf (menu)), lengths);

    // Off, and at a length the list does not offer: TURN ON, nothing ticked.
    set (harp::laneOnRow (harp::laneOrnament), 0.0f);
    // 20 is not in the LENGTH list, so no length is ticked.
    set (harp::laneLengthRow (harp::laneOrnament), 20.0f);
    const auto ornament = LanesView::laneMenu (view.laneMenuContext (harp::laneOrnament));
    EXPECT_EQ (itemsOf (ornament)[0].text, "ORNAMENT  (A LANE OFF KEEPS ITS STEPS)");
    EXPECT_EQ (itemsOf (ornament)[1], (Item { 1, "TURN ON" }));
    EXPECT_EQ (itemsOf (ornament).back().text, "RESET ORNAMENT  (CLEAR, 16 STEPS, ON)");
    for (const auto& item : itemsOf (*subMenuOf (ornament)))
        EXPECT_FALSE (item.ticked) << item.text;
}

TEST_F (LanesMenus, ShiftAndReverseMoveTheStepsWithinTheLengthTheMenuSaw)
{
    struct Case { int id, length; std::vector<float> after; const char* label; };
    // Over a length of 4, SHIFT LEFT turns 1 2 3 4 into 2 3 4 1 while steps 5 and 6 stay put;
    // REVERSE over 5 gives 5 4 3 2 1.
    const Case cases[] = {
        { 4, 4, { 2, 3, 4, 1, 5, 6 }, "VELOCITY  SHIFT LEFT" },
        { 5, 4, { 4, 1, 2, 3, 5, 6 }, "VELOCITY  SHIFT RIGHT" },
        { 6, 4, { 4, 3, 2, 1, 5, 6 }, "VELOCITY  REVERSE" },
        { 6, 5, { 5, 4, 3, 2, 1, 6 }, "VELOCITY  REVERSE" },
        { 4, 1, { 1, 2, 3, 4, 5, 6 }, "VELOCITY  SHIFT LEFT" },  // nothing to move, still a step
        { 5, 1, { 1, 2, 3, 4, 5, 6 }, "VELOCITY  SHIFT RIGHT" },
        { 6, 1, { 1, 2, 3, 4, 5, 6 }, "VELOCITY  REVERSE" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.label) + " over " + juce::String (c.length));
        letter (harp::laneVelocity);
        set (harp::laneLengthRow (harp::laneVelocity), (float) c.length);
        const auto context = view.laneMenuContext (harp::laneVelocity);
        // The length changes after the context was taken, yet the edit still spans the context's
        // length, and step 32 stays 0.32.
        set (harp::laneLengthRow (harp::laneVelocity), 32.0f); // changed while the menu is open
        const int before = steps();

        view.laneMenuChosen (context, c.id);
        EXPECT_EQ (firstSix (harp::laneVelocity), c.after);
        EXPECT_NEAR (step (harp::laneVelocity, 31), 0.32f, 1.0e-6f);
        // Even a length of 1, where nothing moves, adds one undo step.
        EXPECT_EQ (steps(), before + 1);
        EXPECT_EQ (newest(), c.label);

        // One undo restores the lettered steps, and redo brings the edit back.
        undo().undo();
        EXPECT_EQ (firstSix (harp::laneVelocity), (std::vector<float> { 1, 2, 3, 4, 5, 6 }));
        undo().redo();
        EXPECT_EQ (firstSix (harp::laneVelocity), c.after);
    }

    // The whole 32: SHIFT LEFT moves the first step's value to the last.
    letter (harp::laneChance);
    set (harp::laneLengthRow (harp::laneChance), 32.0f);
    choose (harp::laneChance, 4);
    // Over all 32 steps the first value wraps to the end.
    EXPECT_NEAR (step (harp::laneChance, 31), 0.01f, 1.0e-6f);
    EXPECT_NEAR (step (harp::laneChance, 0), 0.02f, 1.0e-6f);
}

TEST_F (LanesMenus, ClearAndResetPutTheLaneBackAsOneStep)
{
    letter (harp::laneGate);
    choose (harp::laneGate, 7);
    // CLEAR leaves the lane neutral as a single named step.
    EXPECT_TRUE (processor.currentHeld.lanes.isNeutral (harp::laneGate));
    EXPECT_EQ (newest(), "CLEAR  GATE");

    // RESET of a lane 7 long and off, with LANES off: steps, LENGTH 16, the lane and LANES on.
    letter (harp::laneGate);
    set (harp::laneLengthRow (harp::laneGate), 7.0f);
    set (harp::laneOnRow (harp::laneGate), 0.0f);
    set (harp::rowLanesOn, 0.0f);
    const int before = steps();
    // One choice sets the steps, LENGTH 16, the lane's switch and LANES together.
    choose (harp::laneGate, 8);
    EXPECT_TRUE (processor.currentHeld.lanes.isNeutral (harp::laneGate));
    EXPECT_EQ (raw (harp::laneLengthRow (harp::laneGate)), 16.0f);
    EXPECT_EQ (raw (harp::laneOnRow (harp::laneGate)), 1.0f);
    EXPECT_EQ (raw (harp::rowLanesOn), 1.0f);
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (newest(), "RESET  GATE");
    // The last lanes posted to the engine's pending slot, as the probe reads them, are the held
    // lanes after the reset.
    EXPECT_TRUE (keld::PendingSlotProbe::lastPosted (processor.harpEngine.pendingLanes)
                 == static_cast<const harp::Lanes&> (processor.currentHeld.lanes));

    // A single undo brings back the steps, LENGTH 7 and both switches off.
    undo().undo();
    EXPECT_NEAR (step (harp::laneGate, 3), 0.04f, 1.0e-6f);
    EXPECT_EQ (raw (harp::laneLengthRow (harp::laneGate)), 7.0f);
    EXPECT_EQ (raw (harp::laneOnRow (harp::laneGate)), 0.0f);
    EXPECT_EQ (raw (harp::rowLanesOn), 0.0f);
}

TEST_F (LanesMenus, RandomRollsTheLaneAndSwitchesItOn)
{
    // Id 2 is SUBTLE and 3 is WILD.
    for (int id : { 2, 3 })
    {
        SCOPED_TRACE (id == 2 ? "SUBTLE" : "WILD");
        // Both switches go off before each roll, so each roll has to turn them on.
        set (harp::rowLanesOn, 0.0f);
        set (harp::laneOnRow (harp::laneNote), 0.0f);
        // Cleared so the roll's single status can be counted.
        statuses.clear();
        const int before = steps();
        choose (harp::laneNote, id);
        EXPECT_EQ (steps(), before + 1);
        EXPECT_EQ (newest(), "RANDOM  NOTE");
        EXPECT_EQ (raw (harp::rowLanesOn), 1.0f);
        EXPECT_EQ (raw (harp::laneOnRow (harp::laneNote)), 1.0f);
        ASSERT_EQ (statuses.size(), 1u);
        EXPECT_EQ (statuses[0], "RANDOM  |  NOTE  |  UNDO TAKES IT BACK");
        // Lanes 1 to 6 stay neutral; only NOTE, lane 0, is rolled.
        for (int lane = 1; lane < 7; ++lane)
            EXPECT_TRUE (processor.currentHeld.lanes.isNeutral (lane)) << lane;
    }
    // WILD rolls a new lane throughout: a neutral NOTE lane does not stay so.
    EXPECT_FALSE (processor.currentHeld.lanes.isNeutral (harp::laneNote));
}

TEST_F (LanesMenus, TurnAndLengthAreNamedParameterSteps)
{
    // TURN goes opposite to what the menu saw, even if the switch moved meanwhile.
    const auto context = view.laneMenuContext (harp::laneRatchet);
    set (harp::laneOnRow (harp::laneRatchet), 0.0f);
    // The context saw the lane on, so id 1 means TURN OFF and it stays off, even though the switch
    // is already off.
    view.laneMenuChosen (context, 1);
    EXPECT_EQ (raw (harp::laneOnRow (harp::laneRatchet)), 0.0f);
    EXPECT_EQ (statuses.back(), "RATCHET  OFF  |  ITS STEPS KEPT");

    // A fresh context sees the lane off, so the same id now turns it on.
    choose (harp::laneRatchet, 1);
    EXPECT_EQ (raw (harp::laneOnRow (harp::laneRatchet)), 1.0f);
    EXPECT_EQ (newest(), "RATCHET  ON");
    EXPECT_EQ (statuses.back(), "RATCHET  ON");

    choose (harp::laneRatchet, 1);
    EXPECT_EQ (raw (harp::laneOnRow (harp::laneRatchet)), 0.0f);
    EXPECT_EQ (newest(), "RATCHET  OFF");
    undo().undo();
    EXPECT_EQ (raw (harp::laneOnRow (harp::laneRatchet)), 1.0f);

    const int before = steps();
    // Id 124 is 100 + 24, a LENGTH of 24 steps.
    choose (harp::laneRatchet, 124);
    EXPECT_EQ (raw (harp::laneLengthRow (harp::laneRatchet)), 24.0f);
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (newest(), "RATCHET  24 STEPS");
    undo().undo();
    EXPECT_EQ (raw (harp::laneLengthRow (harp::laneRatchet)), 16.0f);

    // Ids no item has do nothing.
    const auto lanes = processor.currentHeld.lanes;
    const int now = steps();
    // Ids outside 1 to 8 and 101 to 132 where no item has them; 0 is a dismissed menu.
    for (int id : { 0, -1, 9, 50, 100, 133, 200 })
        choose (harp::laneRatchet, id);
    EXPECT_EQ (steps(), now);
    EXPECT_TRUE (processor.currentHeld.lanes == lanes);
    EXPECT_EQ (raw (harp::laneLengthRow (harp::laneRatchet)), 16.0f);
}

TEST_F (LanesMenus, AMenusChangeAfterADrawingIsAStepOfItsOwn)
{
    struct Case { const char* what; std::function<void()> menuChange; };
    const Case cases[] = {
        { "TURN", [this] { choose (harp::laneVelocity, 1); } },
        { "LENGTH", [this] { choose (harp::laneVelocity, 108); } },
        { "SHIFT", [this] { choose (harp::laneVelocity, 4); } },
        { "a step's value", [this] { view.stepMenuChosen (harp::laneVelocity, 5, 112); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The switch and LENGTH are set each round, so every case starts from the same lane.
        set (harp::laneOnRow (harp::laneVelocity), 1.0f);
        set (harp::laneLengthRow (harp::laneVelocity), 16.0f);
        // Drawing takes step 0 from 0.75 to 1.
        draw (harp::laneVelocity, 0, 89); // step 1 to the top
        const auto drawn = processor.currentHeld.lanes;
        const int before = steps();

        c.menuChange();
        EXPECT_EQ (steps(), before + 1);

        // One undo takes back the menu's change alone; the drawing stays as its own step.
        undo().undo(); // only the menu's change goes
        EXPECT_TRUE (processor.currentHeld.lanes == drawn);
        EXPECT_EQ (step (harp::laneVelocity, 0), 1.0f);
        EXPECT_EQ (raw (harp::laneOnRow (harp::laneVelocity)), 1.0f);
        EXPECT_EQ (raw (harp::laneLengthRow (harp::laneVelocity)), 16.0f);
        EXPECT_EQ (newest(), "VELOCITY  DRAWN");
        undo().undo();
        EXPECT_EQ (step (harp::laneVelocity, 0), 0.75f);
    }
}

TEST_F (LanesMenus, TheStepMenuOffersTheLanesValues)
{
    // OCTAVE values map to ids 110 + value, so +1 is id 111 and -2 is id 108.
    step (harp::laneOctave, 3) = 1.0f;
    EXPECT_EQ (itemsOf (view.stepMenu (harp::laneOctave, 3)), (std::vector<Item> {
                                                                  { header, "OCTAVE  STEP 4" },
                                                                  { 108, "-2" },
                                                                  { 109, "-1" },
                                                                  { 110, "0" },
                                                                  { 111, "+1", true },
                                                                  { 112, "+2" },
                                                                  { separator, "" },
                                                                  { 1, "THE WHOLE LANE..." },
                                                              }));

    const auto note = itemsOf (view.stepMenu (harp::laneNote, 0));
    // NOTE offers 13 values, ids 110 to 122, plus header, separator and THE WHOLE LANE...
    ASSERT_EQ (note.size(), 16u);
    for (int i = 0; i <= 12; ++i)
        EXPECT_EQ (note[(size_t) i + 1], (Item { 110 + i, harp::laneValueText (0, (float) i), i == 0 }));
    // RATCHET's first value is 1X at id 111, ticked at step 0.
    EXPECT_EQ (itemsOf (view.stepMenu (harp::laneRatchet, 0))[1], (Item { 111, "1X", true }));
    // ORNAMENT offers six values plus the same three extra items.
    EXPECT_EQ (itemsOf (view.stepMenu (harp::laneOrnament, 0)).size(), 6u + 3u);

    // Continuous lanes: nine eighths, the one within 0.01 of the step ticked.
    struct Case { float value; int ticked; };
    // Item 110 + m stands for m / 8; 0.505 is within 0.01 of 0.5 (114), 0.52 is 0.02 off so
    // nothing is ticked, and 0.13 ticks 0.125 (111).
    for (const auto& c : std::vector<Case> { { 0.5f, 114 }, { 0.505f, 114 }, { 0.52f, -1 }, { 0.0f, 110 }, { 1.0f, 118 }, { 0.13f, 111 } })
    {
        step (harp::laneGate, 2) = c.value;
        const auto items = itemsOf (view.stepMenu (harp::laneGate, 2));
        // A header, nine eighths, a separator and THE WHOLE LANE...
        ASSERT_EQ (items.size(), 12u);
        EXPECT_EQ (items[0].text, "GATE  STEP 3");
        for (int m = 0; m <= 8; ++m)
        {
            const auto& item = items[(size_t) m + 1];
            EXPECT_EQ (item.id, 110 + m);
            // Lane 3 is GATE.
            EXPECT_EQ (item.text, harp::laneValueText (3, (float) m / 8.0f));
            EXPECT_EQ (item.ticked, item.id == c.ticked) << c.value << " " << item.id;
        }
    }
}

TEST_F (LanesMenus, TheTickGoesOnTheEighthWithinAHundredthAndNotOnOneExactlyAHundredthAway)
{
    // A step as a float is a little off its decimal value (0.51 is 0.50999999, 0.99 0.99000001):
    // exactly a hundredth away still counts as not within it, in both directions and on every
    // continuous lane; anything really closer keeps its tick.
    struct Case { int lane; float value; int ticked; };
    const int gate = harp::laneGate, velocity = harp::laneVelocity, chance = harp::laneChance;
    // E.g. 0.51 and 0.49 sit a hundredth from 0.5 and tick nothing, while 0.509 ticks 114; 0.115
    // is a hundredth below 0.125 and 0.116 ticks 111.
    const Case cases[] = {
        { gate, 0.5f, 114 },      { gate, 0.51f, -1 },      { gate, 0.49f, -1 },
        { gate, 0.509f, 114 },    { gate, 0.491f, 114 },    { gate, 0.5099f, 114 }, { gate, 0.4901f, 114 },
        { gate, 0.115f, -1 },     { gate, 0.135f, -1 },     { gate, 0.116f, 111 },  { gate, 0.134f, 111 },
        { velocity, 0.26f, -1 },  { velocity, 0.24f, -1 },  { velocity, 0.2591f, 112 },
        { velocity, 0.885f, -1 }, { velocity, 0.884f, 117 }, { velocity, 0.75f, 116 },
        { chance, 0.99f, -1 },    { chance, 0.991f, 118 },  { chance, 1.0f, 118 },
        { chance, 0.01f, -1 },    { chance, 0.0099f, 110 }, { chance, 0.0f, 110 },
    };
    for (const auto& c : cases)
    {
        // Step 6 of each lane, to show the rule does not depend on the step.
        step (c.lane, 5) = c.value;
        const auto items = itemsOf (view.stepMenu (c.lane, 5));
        ASSERT_EQ (items.size(), 12u);
        for (int m = 0; m <= 8; ++m)
            EXPECT_EQ (items[(size_t) m + 1].ticked, 110 + m == c.ticked)
                << harp::laneNames[(size_t) c.lane] << " at " << c.value << ", item " << 110 + m;
    }
}

TEST_F (LanesMenus, AStepMenuChoiceWritesTheStepAsOneNamedStep)
{
    struct Case { int lane, step, id; float value; const char* label; };
    // Discrete lanes write id minus 110, e.g. OCTAVE 108 is -2 and NOTE 122 is 12; continuous
    // lanes write an eighth, e.g. VELOCITY 114 is 0.5.
    const Case cases[] = {
        { 3, 4, 110, 0.0f, "GATE  STEP 5  REST" },
        { 2, 0, 114, 0.5f, "VELOCITY  STEP 1  67%" },
        { 1, 31, 108, -2.0f, "OCTAVE  STEP 32  -2" },
        { 0, 7, 122, 12.0f, "NOTE  STEP 8  REPEAT" },
        { 4, 2, 113, 3.0f, "RATCHET  STEP 3  3X" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const int before = steps();
        // Clears the probe's record, so isWaiting shows that this choice posted the lanes.
        keld::PendingSlotProbe::forget (processor.harpEngine.pendingLanes);
        view.stepMenuChosen (c.lane, c.step, c.id);
        EXPECT_EQ (step (c.lane, c.step), c.value);
        EXPECT_EQ (steps(), before + 1);
        EXPECT_EQ (newest(), c.label);
        EXPECT_TRUE (processor.harpEngine.pendingLanes.isWaiting());
        // No lane edit is left open once the choice is written.
        EXPECT_FALSE (processor.laneEditBefore.has_value());
    }

    // The value it already has: no step. A dismissed menu: nothing.
    const int now = steps();
    // GATE step 5 is already 0 from the first case, so choosing REST again adds no step.
    view.stepMenuChosen (3, 4, 110);
    // Id 0 is a dismissed menu.
    view.stepMenuChosen (3, 4, 0);
    EXPECT_EQ (steps(), now);
}

TEST_F (LanesMenus, PopupClicksOpenTheMenusWhereTheySay)
{
    if (! ui::hasDisplay())
        GTEST_SKIP() << "needs a display (the menus open)";
    // At the window's origin the clicks below land where the table says.
    view.setTopLeftPosition (0, 0);
    ui::OnScreen screen (view);
    // Whether a menu shows; it is closed again, and gone once the message loop has run.
    const auto menuOpen = []
    {
        bool shown = false;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            shown = shown || (desktop.getComponent (i)->getName() == "menu" && desktop.getComponent (i)->isVisible());
        juce::PopupMenu::dismissAllActiveMenus();
        // Dismissing and running the loop for 50 ms clears the menu before the next click.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return shown;
    };

    struct Case { int x, y; juce::ModifierKeys mods; bool opens; };
    // The grid starts at x 148, so x 200 is a cell and x 142 falls between the labels and the
    // grid.
    for (const auto& c : std::vector<Case> {
             { 200, 100, ui::rightButton(), true },  // a cell: the step menu
             { 200, 100, ui::ctrlLeft(), true },
             { 100, 115, ui::rightButton(), true },  // a gap in the label column: the lane menu
             { 142, 115, ui::rightButton(), false }, // between the labels and the grid
             { 200, 20, ui::rightButton(), false },  // above the lanes
             { 200, 100, ui::leftButton(), false },  // a plain click draws
         })
    {
        screen.click (view, { (float) c.x, (float) c.y }, c.mods);
        EXPECT_EQ (menuOpen(), c.opens) << c.x << ", " << c.y;
    }

    // The step menu's THE WHOLE LANE... opens the lane menu.
    const int before = steps();
    // Id 1 in a step menu is THE WHOLE LANE...; it opens the lane menu and adds no undo step.
    view.stepMenuChosen (harp::laneGate, 4, 1);
    EXPECT_TRUE (menuOpen());
    EXPECT_EQ (steps(), before);
}
} // namespace
