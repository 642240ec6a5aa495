// The tower view's module menus: which settings each module holds (the controls shown in it), the
// menu's items, and what TURN OFF / TURN ON and RESET do to the parameters, the undo history and the
// status line.
#include "editor/EditorWindow.h"

#include "tower/Params.h"

#include <numeric>

namespace
{
using namespace keld::test;
namespace tarn = keld::tarn;
using Zone = KeldTarnEditor::ModuleZone;

// Fixture that opens the editor once per test and wraps its module-menu entry points, so each test
// can speak in zone names and menu results. It also gives quick access to the parameter rows and
// the undo history.
class ModuleMenus : public EditorTest
{
protected:
    // Bound when the fixture is built, so every helper below acts on the same editor and
    // processor.
    KeldTarnEditor& e = open();

    // Searches the editor's current zone list by exact name. On a miss it records a non-fatal
    // failure and returns a default Zone, so the test runs on and fails at its later checks.
    Zone zone (const char* name)
    {
        for (const auto& z : e.moduleZones())
            if (z.name == name)
                return z;
        ADD_FAILURE() << "no zone " << name;
        return {};
    }

    struct Collected
    {
        std::vector<int> params, switches;
    };
    // Runs collectModule on the named zone. The params and switches come back in the editor's
    // collection order, and the tests compare them exactly, order included.
    Collected collect (const char* name)
    {
        Collected c;
        e.collectModule (zone (name), c.params, c.switches);
        return c;
    }

    /** Shows and hides the ringer rows' controls as the settings ask, as the poll does. */
    void poll() { e.timerCallback(); }

    // Copies the state and then begins a new transaction. This separates earlier setTower changes
    // from the step under test, so the undo count and the newest label reflect only that step.
    void settle()
    {
        processor().apvts.copyState();
        processor().undoManager.beginNewTransaction();
    }

    // Collects the zone again before applying the choice, so the choice sees the rows as currently
    // shown, which depends on the last poll().
    void choose (const char* name, int result)
    {
        const auto c = collect (name);
        e.applyModuleChoice (name, c.params, c.switches, result);
    }

    // Counts the undo descriptions; one named step adds exactly one.
    int steps() { return processor().undoManager.getUndoDescriptions().size(); }

    /** A value of row `row` away from its default. */
    static float awayFromDefault (int row)
    {
        // Picks max unless the default already equals max, in which case min. For example, default
        // 0 with range 0 to 1 gives 1, and default 1 with max 1 gives the min.
        const auto& spec = tarn::getParamSpec (row);
        return spec.defaultValue == spec.max ? spec.min : spec.max;
    }

    // Snapshot of raw rows 0 through 82, used to compare the state before and after an action.
    std::array<float, 83> values()
    {
        std::array<float, 83> v {};
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = raw ((int) i);
        return v;
    }

    // Checks each row within 1e-5 and tags any failure with that row's spec name.
    void expectValues (const std::array<float, 83>& expected)
    {
        for (int row = 0; row < 83; ++row)
            EXPECT_NEAR (raw (row), expected[(size_t) row], 1e-5f) << tarn::getParamSpec (row).name;
    }

    struct Item
    {
        int id;
        juce::String text;
        bool header;
    };
    // Flattens the top level of a popup menu into id, text and header flag, in menu order, so both
    // the header and the numbered items can be checked.
    static std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isSectionHeader });
        return items;
    }
};

/** The rows of ringer `r` in the order its controls are made, without the ones `hidden` names. */
std::vector<int> ringerRows (int r, std::vector<int> hiddenFields = {}, bool clipFieldsShown = false)
{
    std::vector<int> rows;
    // Keeps each field unless it is listed in hiddenFields. Rows are pushed in field-index order,
    // which is the order the collection checks expect.
    for (int field = 0; field < tarn::ringerRowCount; ++field)
        if (std::find (hiddenFields.begin(), hiddenFields.end(), field) == hiddenFields.end())
            rows.push_back (tarn::ringerRow (r, field));
    // The two clip rows, when shown, come after all the ordinary rows.
    if (clipFieldsShown)
        for (int field = 0; field < 2; ++field)
            rows.push_back (tarn::ringerClipRow (r, field));
    return rows;
}

TEST_F (ModuleMenus, EachModuleHoldsTheTowerControlsShownInIt)
{
    // Polls first so that which rows are shown reflects the default settings before collecting.
    poll();
    using F = std::vector<int>;
    const F euclid { tarn::fieldPulses, tarn::fieldSteps, tarn::fieldRotate };
    F ringers;
    for (int r = 0; r < 4; ++r)
    {
        // By default A, B and C ring methods other than FIRE on woven cards; D is FIRE.
        auto hidden = euclid;
        // Only ringer index 3 keeps its strum row; the others hide it along with the three euclid
        // fields.
        if (r != 3)
            hidden.push_back (tarn::fieldStrum);
        const auto rows = ringerRows (r, hidden);
        ringers.insert (ringers.end(), rows.begin(), rows.end());
    }

    // In the TOWN case, switch rows 8 and 69 also appear in its params, so a module's switches
    // count among the settings it holds.
    struct Case { const char* zone; F params; F switches; };
    for (const auto& c : std::vector<Case> {
             { "BELLS", { 2, 0, 1, 7, 3, 4, 5, 6, 72, 73 }, {} },
             { "ROPE", { 10, 12, 13, 9, 11, 14, 15 }, {} },
             { "RINGERS", ringers, {} },
             { "TOWN", { 8, 69, 70, 71 }, { 8, 69 } },
         })
    {
        SCOPED_TRACE (c.zone);
        const auto got = collect (c.zone);
        EXPECT_EQ (got.params, c.params);
        EXPECT_EQ (got.switches, c.switches);
    }
}

// Sets ringer A's method and card, polls, and checks whether each listed row belongs to RINGERS.
// For example, the "FIRE, PLAIN" case puts STRUM A in, while "FIRE, EUCLID" takes it out and
// brings the pulses row in.
TEST_F (ModuleMenus, AControlShownOrHiddenJoinsOrLeavesItsModule)
{
    const int strumA = tarn::ringerRow (0, tarn::fieldStrum);
    const int method = tarn::ringerRow (0, tarn::fieldMethod);
    const int card = tarn::ringerRow (0, tarn::fieldCard);
    // Collects again on every call, so each check sees membership as of the latest poll.
    const auto has = [this] (int row) {
        const auto p = collect ("RINGERS").params;
        return std::find (p.begin(), p.end(), row) != p.end();
    };
    struct Case { const char* what; float method, card; std::vector<std::pair<int, bool>> rows; };
    for (const auto& c : std::vector<Case> {
             { "HUNT, PLAIN", 1, 0, { { strumA, false }, { tarn::ringerRow (0, tarn::fieldPulses), false } } },
             { "FIRE, PLAIN", 7, 0, { { strumA, true } } },
             { "FIRE, EUCLID", 7, 11, { { strumA, false }, { tarn::ringerRow (0, tarn::fieldPulses), true } } },
             { "CLIP, EUCLID", 8, 11, { { tarn::ringerRow (0, tarn::fieldPulses), false },
                                         { tarn::ringerClipRow (0, tarn::fieldReverse), true },
                                         { tarn::ringerClipRow (0, tarn::fieldRekey), true } } },
         })
    {
        SCOPED_TRACE (c.what);
        setTower (processor(), method, c.method);
        setTower (processor(), card, c.card);
        // Without this poll, shown and hidden rows would still follow the previous case.
        poll();
        for (const auto& [row, in] : c.rows)
            EXPECT_EQ (has (row), in) << tarn::getParamSpec (row).name;
    }
}

// rowTouch and rowInstrument must be absent from every zone's params.
TEST_F (ModuleMenus, TheCallsTheTouchAndTheHeaderLieInNoModule)
{
    poll();
    for (const auto& z : e.moduleZones())
    {
        std::vector<int> params, switches;
        e.collectModule (z, params, switches);
        for (int row : { (int) tarn::rowTouch, (int) tarn::rowInstrument })
            EXPECT_EQ (std::find (params.begin(), params.end(), row), params.end()) << z.name;
    }
}

TEST_F (ModuleMenus, AModuleWithNoTowerControlOpensNoMenu)
{
    // A made-up zone with no rows collects nothing. Showing its menu must open no popup, which
    // dismissAllActiveMenus returning false confirms.
    const Zone empty { "NOWHERE", { 0, 0, 10, 10 }, {} };
    std::vector<int> params, switches;
    e.collectModule (empty, params, switches);
    EXPECT_TRUE (params.empty());
    e.showModuleMenu (empty);
    EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), false);
}

//==================================================================================================
TEST_F (ModuleMenus, TheMenuOffersEachSwitchAsItStandsThenReset)
{
    // For TOWN, ids 100 and 101 are its switches in collection order, each worded TURN ON or TURN
    // OFF from its current value, and id 1 is reset, last. The other modules offer only reset.
    struct Case { const char* zone; float town, day; std::vector<std::pair<int, juce::String>> items; };
    const juce::String resetTown = "RESET TOWN  (back to the start; UNDO takes it back)";
    for (const auto& c : std::vector<Case> {
             { "TOWN", 1, 0, { { 100, "TURN OFF TOWN  (every setting stays)" }, { 101, "TURN ON DAY" }, { 1, resetTown } } },
             { "TOWN", 1, 1, { { 100, "TURN OFF TOWN  (every setting stays)" }, { 101, "TURN OFF DAY  (every setting stays)" }, { 1, resetTown } } },
             { "TOWN", 0, 0, { { 100, "TURN ON TOWN" }, { 101, "TURN ON DAY" }, { 1, resetTown } } },
             { "BELLS", 1, 0, { { 1, "RESET BELLS  (back to the start; UNDO takes it back)" } } },
             { "ROPE", 1, 0, { { 1, "RESET ROPE  (back to the start; UNDO takes it back)" } } },
             { "RINGERS", 1, 0, { { 1, "RESET RINGERS  (back to the start; UNDO takes it back)" } } },
         })
    {
        SCOPED_TRACE (testing::Message() << c.zone << " " << c.town << c.day);
        setTower (processor(), tarn::rowTownOn, c.town);
        setTower (processor(), tarn::rowDayOn, c.day);
        const auto items = itemsOf (e.moduleMenu (zone (c.zone), collect (c.zone).switches));
        // The extra item is the section header naming the zone, always first.
        ASSERT_EQ (items.size(), c.items.size() + 1);
        EXPECT_TRUE (items[0].header);
        EXPECT_EQ (items[0].text, juce::String (c.zone));
        for (size_t i = 0; i < c.items.size(); ++i)
        {
            EXPECT_FALSE (items[i + 1].header);
            EXPECT_EQ (items[i + 1].id, c.items[i].first);
            EXPECT_EQ (items[i + 1].text, c.items[i].second);
        }
    }
}

// With a single switch in the list, its item leaves out the switch name. The three items are the
// header, the switch and reset.
TEST_F (ModuleMenus, AModuleOfOneSwitchNamesItselfInstead)
{
    const Zone town { "TOWN", e.townPanel, { tarn::rowTownOn } };
    const auto items = itemsOf (e.moduleMenu (town, town.params));
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[1].text, "TURN OFF  (every setting stays)");

    // Choosing 100 twice toggles: first off, then back on with the ON label and status.
    e.applyModuleChoice ("TOWN", collect ("TOWN").params, town.params, 100);
    EXPECT_EQ (raw (tarn::rowTownOn), 0.0f);
    EXPECT_EQ (newestUndoLabel (processor().undoManager), "TOWN  OFF");
    EXPECT_EQ (e.statusText, "TOWN  OFF   (EVERY SETTING STAYS)");

    e.applyModuleChoice ("TOWN", collect ("TOWN").params, town.params, 100);
    EXPECT_EQ (newestUndoLabel (processor().undoManager), "TOWN  ON");
    EXPECT_EQ (e.statusText, "TOWN  ON   (UNDO TAKES IT BACK)");
}

// The chosen switch goes from v to 1 - v while every other row keeps its value, in exactly one
// undo step that undo fully reverses.
TEST_F (ModuleMenus, TurningASwitchOffOrOnChangesItAloneAsOneNamedStep)
{
    struct Case { int id; float town, day; int row; const char* label; const char* status; };
    for (const auto& c : std::vector<Case> {
             { 100, 1, 1, tarn::rowTownOn, "TOWN  OFF", "TOWN  OFF   (EVERY SETTING STAYS)" },
             { 101, 1, 1, tarn::rowDayOn, "DAY  OFF", "DAY  OFF   (EVERY SETTING STAYS)" },
             { 101, 1, 0, tarn::rowDayOn, "DAY  ON", "DAY  ON   (UNDO TAKES IT BACK)" },
             { 100, 0, 0, tarn::rowTownOn, "TOWN  ON", "TOWN  ON   (UNDO TAKES IT BACK)" },
         })
    {
        SCOPED_TRACE (c.label);
        setTower (processor(), tarn::rowTownOn, c.town);
        setTower (processor(), tarn::rowDayOn, c.day);
        setTower (processor(), tarn::rowDayDepth, 0.3f); // a setting of the module the switch keeps
        settle();
        auto expected = values();
        // The switches here hold 0 or 1, so 1 - v is the flipped value; e.g. id 101 with day at 1
        // expects 0.
        expected[(size_t) c.row] = 1.0f - expected[(size_t) c.row];
        const auto before = values();
        const int stepsBefore = steps();

        choose ("TOWN", c.id);
        expectValues (expected);
        EXPECT_EQ (newestUndoLabel (processor().undoManager), c.label);
        EXPECT_EQ (e.statusText, c.status);
        EXPECT_EQ (steps(), stepsBefore + 1);

        processor().undoManager.undo();
        expectValues (before);
    }
}

// For each module, its params are moved off their defaults and then reset. The params must return
// to their defaults and its switches to 1, while rows outside the module keep their values.
TEST_F (ModuleMenus, ResetSetsEveryOneOfTheModulesSettingsBackAndItsSwitchesOn)
{
    poll();
    for (const char* name : { "BELLS", "ROPE", "RINGERS", "TOWN" })
    {
        SCOPED_TRACE (name);
        const auto c = collect (name);
        for (int row : c.params)
            setTower (processor(), row, awayFromDefault (row));
        setTower (processor(), tarn::rowTouch, 3.0f);                             // in no module
        setTower (processor(), tarn::ringerRow (0, tarn::fieldStrum), 0.7f);      // hidden: in none
        settle();
        const auto before = values();
        auto expected = before;
        // Switches are applied after params, so a row that is both ends at 1.
        for (int row : c.params)
            expected[(size_t) row] = tarn::getParamSpec (row).defaultValue;
        for (int row : c.switches)
            expected[(size_t) row] = 1.0f;
        const int stepsBefore = steps();

        choose (name, 1);
        expectValues (expected);
        EXPECT_EQ (newestUndoLabel (processor().undoManager), "RESET  " + juce::String (name));
        EXPECT_EQ (e.statusText, "RESET  " + juce::String (name) + "   (UNDO TAKES IT BACK)");
        EXPECT_EQ (steps(), stepsBefore + 1);

        // Restores every row the reset touched, as checked against the snapshot taken before it.
        processor().undoManager.undo(); // one undo brings all of it back
        expectValues (before);
        // Refreshes which rows are shown after the undo, before the next module is collected.
        poll();
    }
}

// Reset covers only the rows RINGERS holds when the choice is made. A strum hidden by its method
// keeps 0.7, and the same strum is reset once the method shows it.
TEST_F (ModuleMenus, ResetOfTheRingersLeavesAHiddenStrumAlone)
{
    const int strumA = tarn::ringerRow (0, tarn::fieldStrum);
    const int methodA = tarn::ringerRow (0, tarn::fieldMethod);
    setTower (processor(), methodA, 1.0f); // HUNT: STRUM A hidden
    setTower (processor(), strumA, 0.7f);
    poll();
    choose ("RINGERS", 1);
    EXPECT_NEAR (raw (strumA), 0.7f, 1e-6f);
    EXPECT_EQ (raw (methodA), tarn::getParamSpec (methodA).defaultValue);

    setTower (processor(), methodA, 7.0f); // FIRE: STRUM A shown
    poll();
    choose ("RINGERS", 1);
    EXPECT_EQ (raw (strumA), tarn::getParamSpec (strumA).defaultValue);
}

// A reset with everything already at its defaults adds no undo description, but the status line
// still reports it.
TEST_F (ModuleMenus, ResetAtTheDefaultsRecordsNoStepAndStillSaysSo)
{
    settle();
    const auto before = processor().undoManager.getUndoDescriptions();
    choose ("BELLS", 1);
    // Closes any open transaction, so a step recorded by the reset would show in the descriptions.
    settle();
    EXPECT_EQ (processor().undoManager.getUndoDescriptions(), before);
    EXPECT_EQ (e.statusText, "RESET  BELLS   (UNDO TAKES IT BACK)");
}

// Results that match no offered item, including 0 from a dismissed popup and negatives, change no
// value, add no step and leave the status empty.
TEST_F (ModuleMenus, ADismissedMenuOrAnItemItDoesNotHaveDoesNothing)
{
    setTower (processor(), tarn::rowDayDepth, 0.3f);
    settle();
    const auto before = values();
    const int stepsBefore = steps();
    for (int result : { 0, -1, 2, 99, 102, 1000 })
        choose ("TOWN", result);
    choose ("BELLS", 100); // BELLS has no switch
    expectValues (before);
    EXPECT_EQ (steps(), stepsBefore);
    EXPECT_TRUE (e.statusText.isEmpty());
}

TEST_F (ModuleMenus, AChangeTheTreeHasNotRecordedYetStaysInTheStepBefore)
{
    processor().undoManager.beginNewTransaction ("SWING TURNED");
    // Undoing the reset leaves swing at 0.4. This shows the pending change was not folded into the
    // RESET ROPE step.
    setTower (processor(), tarn::rowSwing, 0.4f); // not recorded yet
    choose ("ROPE", 1);
    EXPECT_EQ (newestUndoLabel (processor().undoManager), "RESET  ROPE");
    processor().undoManager.undo();
    EXPECT_NEAR (raw (tarn::rowSwing), 0.4f, 1e-6f);
}

//==================================================================================================
class ModuleMenusOnScreen : public EditorWindowTest
{
};

// Right-clicks the bells surface in a real window and picks item 1 from the real popup. Both
// settings return to their defaults under one step named RESET BELLS.
TEST_F (ModuleMenusOnScreen, ResetChosenInTheMenuIsOneStep)
{
    setTower (processor(), tarn::rowColour, 0.9f);
    setTower (processor(), tarn::rowBells, 8.0f);
    settle();
    screen->click (editor().content, { 700, 220 }, ui::rightButton()); // BELLS' surface
    chooseInMenu (1); // RESET BELLS, its only item
    EXPECT_EQ (raw (tarn::rowColour), tarn::getParamSpec (tarn::rowColour).defaultValue);
    EXPECT_EQ (raw (tarn::rowBells), tarn::getParamSpec (tarn::rowBells).defaultValue);
    // Checked before and after runPastTheNamings, so any later renaming is caught.
    EXPECT_EQ (newest(), "RESET  BELLS");
    runPastTheNamings(); // the release's late naming leaves the named step alone
    EXPECT_EQ (newest(), "RESET  BELLS");
}

// Picks TURN OFF TOWN by keyboard, then destroys the screen and closes the rig before the message
// loop delivers the result.
TEST_F (ModuleMenusOnScreen, AChoiceArrivingAfterTheEditorIsGoneDoesNothing)
{
    setTower (processor(), tarn::rowTownOn, 1.0f);
    settle();
    screen->click (editor().content, { 40, 620 }, ui::rightButton()); // TOWN's surface
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey)); // TURN OFF TOWN, chosen: its answer
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // comes with the next messages
    // Order matters: the screen goes first, then the rig, and only then are messages run.
    screen.reset();
    rig.close();
    run (100);
    // Still 1, so the late result was dropped.
    EXPECT_EQ (raw (tarn::rowTownOn), 1.0f);
}
} // namespace
