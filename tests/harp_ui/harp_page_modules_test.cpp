// The harp page's module menu over a real processor: which modules each page offers, the menu's
// items, what each choice does to the parameters and the undo history, and which clicks open it.
#include "harp_ui/HarpPage.h"

#include "look/HistoryPanel.h"
#include "processor/PluginProcessor.h"
#include "ui/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace
{
using keld::rowandel::ui::HarpPage;
namespace ui = keld::test::ui;
namespace harp = keld::rowandel;

// Returns the rows from first to last inclusive, counted up by std::iota; for example rows (28,
// 31) gives {28, 29, 30, 31}, four rows.
std::vector<int> rows (int first, int last)
{
    std::vector<int> r ((size_t) (last - first + 1));
    std::iota (r.begin(), r.end(), first);
    return r;
}

// Builds one processor and one page over it, and keeps every status the page reports, oldest
// first. Tests read statuses.back() for the newest message and use statuses.empty() to show that
// nothing was reported.
class ModuleMenu : public keld::test::ui::LookTest
{
protected:
    KeldTarnProcessor processor;
    std::vector<juce::String> statuses;
    // The page is declared after processor and statuses, so both exist when makePage runs in this
    // initializer. The page's constructor is handed the processor, and its callback captures this
    // and writes to statuses.
    std::unique_ptr<HarpPage> page = makePage();

    std::unique_ptr<HarpPage> makePage()
    {
        auto p = std::make_unique<HarpPage> (processor, [this] (const juce::String& s) { statuses.push_back (s); });
        // The module areas the tests expect (for example THE HAND at 608, 64) are in this 1000 x
        // 640 space.
        p->setBounds (0, 0, 1000, 640);
        return p;
    }

    // Reads the processor's atomic raw value for a row, which is the plain value and not the 0..1
    // one.
    float raw (int row) const { return processor.harpRaw[(size_t) row]->load(); }

    void set (int row, float plain)
    {
        auto* p = processor.harpParams[(size_t) row];
        // Converts the plain value to 0..1 and writes it as a host or a mapped controller would,
        // so the parameter tree and its listeners see the change.
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    /** Every harp value now. */
    std::array<float, 69> values() const
    {
        // Rows 0 to 68; the MIDI module's rows reach 68.
        std::array<float, 69> v {};
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = raw ((int) i);
        return v;
    }

    /** The label of the newest undo step (its name without the time stamp). */
    juce::String newestStep() const
    {
        const auto names = processor.undoManager.getUndoDescriptions();
        // The newest description comes first. Only the text before the separator character is
        // kept, so a step compares by its name alone. With no undo steps this returns an empty
        // string.
        return names.isEmpty() ? juce::String() : names[0].upToFirstOccurrenceOf (juce::String::charToString (0x1f), false, false);
    }

    /** Settles whatever the parameter tree still has to record, as a finished gesture would. */
    void settle()
    {
        // Writes pending parameter values into the tree, which records them in the open
        // transaction. beginNewTransaction then closes that transaction, so the next menu action
        // gets a step of its own. Without it, one undo would also take back the test's setup
        // writes.
        processor.apvts.copyState();
        processor.undoManager.beginNewTransaction();
    }

    /** Every harp value matches, within what the parameters' 0..1 round trip keeps. */
    void expectValues (const std::array<float, 69>& expected) const
    {
        // The 1e-5 tolerance covers the plain value's trip through 0..1. The streamed name shows
        // which row failed.
        for (int row = 0; row < 69; ++row)
            EXPECT_NEAR (raw (row), expected[(size_t) row], 1e-5f) << harp::getParamSpec (row).name;
    }

    void choose (const juce::String& moduleName, int result)
    {
        // Only the modules of the page shown now are searched, so a test must call showPage for
        // the module's page first. The found module's own params and onParam are passed, as the
        // real menu passes them.
        for (const auto& m : page->modules())
            if (m.name == moduleName)
                return page->applyModuleChoice (m.name, m.params, m.onParam, result);
        // ADD_FAILURE records the missing module but lets the test go on.
        ADD_FAILURE() << "no module " << moduleName << " on page " << page->page;
    }
};

//==================================================================================================
TEST_F (ModuleMenu, EachPageOffersTheHandAndItsOwnModules)
{
    // An onParam of -1 means the module has no on/off switch; ARC, TWO HANDS and CANON name their
    // switch row.
    struct Expected { const char* name; juce::Rectangle<int> area; std::vector<int> params; int onParam; };
    // Row 6 is not among THE HAND's rows.
    const Expected hand { "THE HAND", { 608, 64, 368, 244 }, { 0, 1, 2, 3, 4, 5, 7, 8, 9, 10 }, -1 };
    const std::vector<std::vector<Expected>> byPage {
        { hand },
        { hand, { "TIME", { 24, 340, 300, 214 }, rows (28, 31), -1 }, { "KEY", { 332, 340, 220, 214 }, rows (32, 33), -1 },
          { "ARC", { 560, 340, 416, 214 }, rows (34, 41), 34 } },
        { hand, { "TWO HANDS", { 24, 340, 300, 214 }, rows (42, 45), 42 }, { "CANON", { 332, 340, 420, 214 }, rows (46, 51), 46 },
          { "OPEN", { 760, 340, 216, 214 }, { 61, 62 }, -1 } },
        { hand, { "MIDI", { 24, 340, 952, 214 }, rows (63, 68), -1 } },
    };

    for (int p = 0; p < 4; ++p)
    {
        page->showPage (p);
        const auto list = page->modules();
        // ASSERT stops on a count mismatch, so the indexed loop below cannot read past either
        // list.
        ASSERT_EQ (list.size(), byPage[(size_t) p].size()) << "page " << p;
        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto& e = byPage[(size_t) p][i];
            SCOPED_TRACE (testing::Message() << "page " << p << " " << e.name);
            EXPECT_EQ (list[i].name, juce::String (e.name));
            EXPECT_EQ (list[i].area, e.area);
            EXPECT_EQ (list[i].params, e.params);
            EXPECT_EQ (list[i].onParam, e.onParam);
        }
    }
}

TEST_F (ModuleMenu, TheMenuNamesItsModuleAndOffersTheSwitchAsItStands)
{
    struct Item { int id; juce::String text; bool header; };
    // Walks the menu's top-level items and keeps each item's id, text and header flag.
    const auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isSectionHeader });
        return items;
    };

    page->showPage (1);
    // ARC is the fourth module on page 1, after THE HAND, TIME and KEY.
    const auto arc = page->modules()[3];

    auto items = itemsOf (page->moduleMenu (arc));
    // The items are a header with the module's name, the switch as id 1, and RESET as id 2. With
    // the switch off, id 1 reads TURN ON.
    ASSERT_EQ (items.size(), 3u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, "ARC");
    EXPECT_EQ (items[1].id, 1);
    EXPECT_EQ (items[1].text, "TURN ON");
    EXPECT_EQ (items[2].id, 2);
    EXPECT_EQ (items[2].text, "RESET ARC  (one undo step)");

    set (harp::rowArcOn, 1.0f);
    // A menu built after the switch goes on offers TURN OFF, so the text follows the value at the
    // moment the menu is built.
    items = itemsOf (page->moduleMenu (arc));
    EXPECT_EQ (items[1].text, "TURN OFF  (every setting stays)");

    // A module without a switch offers RESET alone.
    items = itemsOf (page->moduleMenu (page->modules()[0]));
    // RESET keeps id 2 when there is no switch item, so a result of 2 always means reset.
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "THE HAND");
    EXPECT_EQ (items[1].id, 2);
    EXPECT_EQ (items[1].text, "RESET THE HAND  (one undo step)");
}

//==================================================================================================
TEST_F (ModuleMenu, TurningAModuleOffOrOnChangesOnlyItsSwitchAsOneNamedStep)
{
    struct Case { int page; const char* module; int row; float before; const char* step; const char* status; };
    for (const auto& c : std::vector<Case> {
             { 1, "ARC", harp::rowArcOn, 1.0f, "ARC  OFF", "ARC  OFF  |  EVERY SETTING KEPT" },
             { 1, "ARC", harp::rowArcOn, 0.0f, "ARC  ON", "ARC  ON" },
             { 2, "TWO HANDS", harp::rowHandsOn, 0.0f, "TWO HANDS  ON", "TWO HANDS  ON" },
             { 2, "CANON", harp::rowCanonOn, 1.0f, "CANON  OFF", "CANON  OFF  |  EVERY SETTING KEPT" },
         })
    {
        SCOPED_TRACE (c.step);
        page->showPage (c.page);
        set (c.row, c.before);
        // The row is set in every case, including TWO HANDS and CANON, and must survive both the
        // choice and its undo.
        set (harp::rowArcDepth, 0.3f); // a setting of the module that the switch leaves alone
        // Settling puts the setup in its own step, so the choice's step holds only the switch.
        settle();
        auto expected = values();
        // Only the switch row should change, flipped: 1 becomes 0 and 0 becomes 1.
        expected[(size_t) c.row] = 1.0f - c.before;

        choose (c.module, 1);
        expectValues (expected);
        EXPECT_EQ (newestStep(), c.step);
        // Only turning a module OFF adds the note that its settings are kept.
        EXPECT_EQ (statuses.back(), c.status);

        processor.undoManager.undo();
        EXPECT_EQ (raw (c.row), c.before);
        EXPECT_NEAR (raw (harp::rowArcDepth), 0.3f, 1e-6f);
    }
}

TEST_F (ModuleMenu, TheSwitchIsReadAgainWhenTheChoiceArrives)
{
    page->showPage (1);
    const auto arc = page->modules()[3];
    set (harp::rowArcOn, 1.0f);
    const auto menu = page->moduleMenu (arc); // offers TURN OFF
    set (harp::rowArcOn, 0.0f);               // a mapped controller switches it off meanwhile
    page->applyModuleChoice (arc.name, arc.params, arc.onParam, 1);
    // Item 1 flips the value read when the choice arrives, not the value the label showed. The
    // switch was already off, so the choice turns it ON.
    EXPECT_EQ (raw (harp::rowArcOn), 1.0f);
    EXPECT_EQ (statuses.back(), "ARC  ON");
}

TEST_F (ModuleMenu, ResetOfTheHandSetsItsSettingsBackAndLeavesHoldAndRun)
{
    set (harp::rowMode, 5.0f);
    set (harp::rowGate, 1.4f);
    set (harp::rowStrum, 0.9f);
    set (harp::rowVelocity, 30.0f);
    set (harp::rowHold, 1.0f);
    set (harp::rowRun, 1.0f);
    set (harp::rowTempo, 90.0f);
    set (harp::rowArcOn, 1.0f); // another module's setting
    // Hold, run, tempo and another module's switch are moved together with the hand's settings.
    // The reset must leave these four as they are.
    settle();
    const auto before = values();
    const int stepsBefore = processor.undoManager.getUndoDescriptions().size();

    choose ("THE HAND", 2);

    // These are the same ten rows the first test expects for THE HAND's params.
    for (int row : { 0, 1, 2, 3, 4, 5, 7, 8, 9, 10 })
        EXPECT_NEAR (raw (row), harp::getParamSpec (row).defaultValue, 1e-5f) << harp::getParamSpec (row).name;
    for (int row : { (int) harp::rowHold, (int) harp::rowRun, (int) harp::rowTempo, (int) harp::rowArcOn })
        EXPECT_EQ (raw (row), before[(size_t) row]) << harp::getParamSpec (row).name;
    // The step name has two spaces between RESET and the module name. The status adds that undo
    // takes the reset back.
    EXPECT_EQ (newestStep(), "RESET  THE HAND");
    EXPECT_EQ (statuses.back(), "RESET  |  THE HAND  |  UNDO TAKES IT BACK");

    // One step: one undo brings everything back.
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), stepsBefore + 1);
    processor.undoManager.undo();
    expectValues (before);
}

TEST_F (ModuleMenu, ResetOfEveryModuleSetsItsRowsToTheirDefaults)
{
    struct Case { int page; const char* module; };
    for (const auto& c : std::vector<Case> { { 1, "TIME" }, { 1, "KEY" }, { 1, "ARC" }, { 2, "TWO HANDS" },
                                             { 2, "CANON" }, { 2, "OPEN" }, { 3, "MIDI" } })
    {
        SCOPED_TRACE (c.module);
        page->showPage (c.page);
        // If no module matched, module keeps empty params and only the step name is checked.
        HarpPage::Module module;
        for (const auto& m : page->modules())
            if (m.name == c.module)
                module = m;
        // Every row of the module away from its default.
        for (int row : module.params)
        {
            const auto& spec = harp::getParamSpec (row);
            // Each row goes to its max, or to its min when the default already is the max, so
            // every row leaves its default. For example, a switch with default 0 and max 1 is set
            // to 1.
            set (row, spec.defaultValue == spec.max ? spec.min : spec.max);
        }
        // This row belongs to no module. Because expected is copied from values(), a reset that
        // touched this row would fail the check.
        set (harp::rowFreezeLength, 7.0f); // covered by no module
        settle();
        auto expected = values();
        for (int row : module.params)
            expected[(size_t) row] = harp::getParamSpec (row).defaultValue;

        choose (c.module, 2);
        expectValues (expected);
        EXPECT_EQ (newestStep(), "RESET  " + juce::String (c.module));
    }
}

TEST_F (ModuleMenu, ResetAtTheDefaultsWritesNothingAndStillSaysSo)
{
    page->showPage (1);
    settle();
    const int stepsBefore = processor.undoManager.getUndoDescriptions().size();

    // Counts every value written to any harp parameter while the reset runs.
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        int writes = 0;
        void parameterValueChanged (int, float) override { ++writes; }
        void parameterGestureChanged (int, bool) override {}
    } recorder;
    for (auto* p : processor.harpParams)
        p->addListener (&recorder);

    choose ("TIME", 2);
    // Settling after the choice records any pending write, so a write would show up in the undo
    // count.
    settle();

    for (auto* p : processor.harpParams)
        p->removeListener (&recorder);
    EXPECT_EQ (recorder.writes, 0);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), stepsBefore);
    EXPECT_EQ (statuses.back(), "RESET  |  TIME  |  UNDO TAKES IT BACK");
}

TEST_F (ModuleMenu, ADismissedMenuOrAnUnknownItemDoesNothing)
{
    page->showPage (1);
    set (harp::rowArcOn, 1.0f);
    set (harp::rowArcDepth, 0.2f);
    settle();
    const auto before = values();
    const int stepsBefore = processor.undoManager.getUndoDescriptions().size();

    // The menu offers only ids 1 and 2. The other results (0, -1, 3, 100) must change no value,
    // add no step and report nothing.
    for (int result : { 0, -1, 3, 100 })
        choose ("ARC", result);
    choose ("TIME", 1); // TIME has no switch

    expectValues (before);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), stepsBefore);
    EXPECT_TRUE (statuses.empty());
}

TEST_F (ModuleMenu, ChangesStillWaitingInTheTreeStayInTheStepBefore)
{
    // A knob turned just before (its change not yet recorded by the tree) is not part of RESET's step.
    page->gate.setValue (1.8, juce::sendNotificationSync);
    processor.undoManager.beginNewTransaction ("GATE TURNED");
    // This change is still pending in the tree when RESET arrives. RESET must put it into the GATE
    // TURNED step before opening its own step, so undoing the reset returns the gate to 1.9, not
    // to 1.8 or its default.
    page->gate.setValue (1.9, juce::sendNotificationSync);
    choose ("THE HAND", 2);
    EXPECT_EQ (newestStep(), "RESET  THE HAND");

    processor.undoManager.undo();
    EXPECT_NEAR (raw (harp::rowGate), 1.9f, 1e-4f);
}

//==================================================================================================
// Through a real window.

class ModuleMenuOnScreen : public ModuleMenu
{
protected:
    void SetUp() override
    {
        // Skips on a machine without a display. The fixture's page is still built.
        if (! ui::hasDisplay())
            GTEST_SKIP() << "needs a display";
    }

    void TearDown() override
    {
        // Closes any menu and pumps the message loop so its window is gone before the page and
        // processor are destroyed.
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    // Pumps the message loop for 50 ms so a menu the click opened can appear. It then searches the
    // desktop's components from the last one back for a visible component named "menu". It returns
    // null when none is found, which the tests take to mean that no menu opened.
    static juce::Component* openMenu()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
                return c;
        return nullptr;
    }

    /** The section header an open menu shows (the text of its first header item), or "". */
    static juce::String headerOf (const juce::Component& menu)
    {
        // Searches depth first and returns the first custom menu component that has a name, taken
        // as the header's text.
        for (auto* child : menu.getChildren())
        {
            if (dynamic_cast<juce::PopupMenu::CustomComponent*> (child) != nullptr && child->getName().isNotEmpty())
                return child->getName();
            if (auto text = headerOf (*child); text.isNotEmpty())
                return text;
        }
        return {};
    }
};

TEST_F (ModuleMenuOnScreen, OnlyAPopupClickOnAModulesEmptySurfaceOpensItsMenu)
{
    ui::OnScreen screen (*page);
    // On page 2, (700, 96) lies in THE HAND (608..976 by 64..308) and (600, 500) lies in CANON
    // (332..752 by 340..554). y 57 and y 60 lie above THE HAND, which starts at y 64.
    page->showPage (2);

    struct Case { const char* what; juce::Component* target; juce::Point<float> at; juce::ModifierKeys mods; bool opens; };
    for (const auto& c : std::vector<Case> {
             { "right-click above the page's strip", page.get(), { 700, 57 }, ui::rightButton(), false },
             { "right-click on the page below the strip, in no module", page.get(), { 700, 60 }, ui::rightButton(), false },
             { "right-click on THE HAND's surface", page.get(), { 700, 96 }, ui::rightButton(), true },
             { "ctrl-click on THE HAND's surface", page.get(), { 700, 96 }, ui::ctrlLeft(), true },
             { "left click on THE HAND's surface", page.get(), { 700, 96 }, ui::leftButton(), false },
             { "right-click on a knob", &page->gate, { 20, 20 }, ui::rightButton(), false },
             { "right-click on CANON's surface", page.get(), { 600, 500 }, ui::rightButton(), true },
             { "right-click in the PERFORM row", page.get(), { 800, 600 }, ui::rightButton(), false },
         })
    {
        SCOPED_TRACE (c.what);
        // The knob case clicks at a point relative to the gate knob, not to the page.
        screen.click (*c.target, c.at, c.mods);
        EXPECT_EQ (openMenu() != nullptr, c.opens);
        // Closing the menu each round keeps openMenu from finding the previous case's menu.
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
}

TEST_F (ModuleMenuOnScreen, OnTheLanesPageTheLanesViewKeepsItsClicks)
{
    ui::OnScreen screen (*page);
    page->showPage (0);

    // A right-click inside the lanes view is the view's: what opens is its own step menu, headed
    // with the lane and step, and no module's menu.
    screen.click (*page, { 500, 500 }, ui::rightButton());
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    const auto header = headerOf (*menu);
    // The lanes view's header contains "  STEP " and matches no module's name.
    EXPECT_TRUE (header.contains ("  STEP ")) << header;
    for (const auto& module : page->modules())
        EXPECT_NE (header, module.name);
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // (700, 96) is inside THE HAND, whose menu still opens on page 0.
    screen.click (*page, { 700, 96 }, ui::rightButton()); // THE HAND's menu, still there
    menu = openMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (headerOf (*menu), "THE HAND");
}

TEST_F (ModuleMenuOnScreen, ChoosingResetInTheMenuResetsTheModule)
{
    ui::OnScreen screen (*page);
    page->showPage (3);
    set (harp::rowChannelOut, 9.0f);
    set (harp::rowThru, 1.0f);

    // (700, 500) lies in the MIDI area, 24..976 by 340..554.
    screen.click (*page, { 700, 500 }, ui::rightButton()); // the MIDI module's surface
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    // The header cannot be selected and MIDI has no switch, so the down key highlights RESET.
    // Return then chooses it.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey)); // RESET MIDI, the only item
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The menu's result is delivered through the message loop, so the loop is pumped before the
    // values are checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    // 1 and 0 are the defaults of channel out and thru.
    EXPECT_EQ (raw (harp::rowChannelOut), 1.0f);
    EXPECT_EQ (raw (harp::rowThru), 0.0f);
    ASSERT_FALSE (statuses.empty());
    EXPECT_EQ (statuses.back(), "RESET  |  MIDI  |  UNDO TAKES IT BACK");
}

TEST_F (ModuleMenuOnScreen, AChoiceArrivingAfterThePageIsGoneDoesNothing)
{
    {
        // The window is closed at the end of this scope, before the page is destroyed, while the
        // menu stays open.
        ui::OnScreen screen (*page);
        page->showPage (1);
        screen.click (*page, { 100, 500 }, ui::rightButton()); // TIME
        ASSERT_NE (openMenu(), nullptr);
    }
    set (harp::rowRubber, 0.5f);
    page.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissing the menu runs its callback after the page is gone. The value set after the menu
    // opened must stay as set, and no status may be reported.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (raw (harp::rowRubber), 0.5f);
    EXPECT_TRUE (statuses.empty());
}
} // namespace
