// The history panel: its rows over an undo manager (a plain one and a real processor's), clicks
// that step back and forward, the poll that redraws only what changed, painting, layout, keys.

#include "look/HistoryPanel.h"

#include "editor/EditorTest.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramList.h"
#include "tower/FactoryPresets.h"
#include "ui/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace
{
using keld::tarn::ui::HistoryPanel;
using keld::test::ui::pixelIs;

// The separator as a one-character string, so tests can build stamped names by hand the way name()
// does.
const juce::String sep = juce::String::charToString (HistoryPanel::separator);

/** An action that only counts where it stands. */
struct Step : juce::UndoableAction
{
    // Holds a reference to the fixture's counter, so the counter always equals the number of Step
    // actions currently performed; perform and undo never fail.
    explicit Step (int& counter) : value (counter) {}
    bool perform() override { ++value; return true; }
    bool undo() override { --value; return true; }
    int& value;
};

/** A click on row `row`, as the list reports it. */
void click (HistoryPanel& panel, int row)
{
    // Calls the list model's click handler directly with a synthetic left-button event, so no real
    // mouse or hit-testing takes part.
    panel.listBoxItemClicked (row, keld::test::ui::mouseEvent (panel.list, {}, keld::test::ui::leftButton(), {}));
}

/** A panel that counts how often its rows are counted: the list counts them whenever it re-reads
    them, and only then. */
struct CountingPanel : HistoryPanel
{
    using HistoryPanel::HistoryPanel;
    int getNumRows() override
    {
        ++rowCounts;
        // Forwards to the base unchanged, so only the tally is added and the rows stay the same.
        return HistoryPanel::getNumRows();
    }
    int rowCounts = 0;
};

/** The panel over a manager of the processor's size, with its statuses recorded. */
class HistoryPanelTest : public keld::test::ui::LookTest
{
protected:
    // The JUCE limits are 30000 units and at least 50 transactions kept, as the fixture comment
    // describes for the processor's manager.
    juce::UndoManager manager { 30000, 50 };
    // Undo and redo move this counter, so it shows which step the manager stands on after a click.
    int position = 0;
    // Every text passed to onStatus, in the order reported.
    juce::StringArray statuses;

    void step (const juce::String& name)
    {
        // Each call opens its own transaction, so every step becomes its own row; the name is used
        // exactly as passed, stamped or not.
        manager.beginNewTransaction (name);
        manager.perform (new Step (position));
    }

    std::unique_ptr<CountingPanel> makePanel()
    {
        // Built after the test has made its steps, so the panel reads the manager's state from the
        // start.
        auto panel = std::make_unique<CountingPanel> (manager);
        // 320 by 400 is the size whose layout LayoutPlacesTheListAndClose checks.
        panel->setBounds (0, 0, 320, 400);
        panel->onStatus = [this] (const juce::String& text) { statuses.add (text); };
        return panel;
    }

    // Collects the row labels from row 0, the top, downwards.
    static juce::StringArray labels (const HistoryPanel& panel, int rows)
    {
        juce::StringArray all;
        for (int r = 0; r < rows; ++r)
            all.add (panel.rowLabel (r));
        return all;
    }
};

//==================================================================================================
TEST_F (HistoryPanelTest, AFreshHistoryIsOneCurrentRowReadingNowOpenedWithoutTime)
{
    auto panel = makePanel();
    // With an empty manager the only row is OPENED, and it is current, so it carries the NOW
    // prefix and has no stamp to show as a time.
    ASSERT_EQ (panel->getNumRows(), 1);
    EXPECT_EQ (panel->rowLabel (0), "NOW   OPENED");
    EXPECT_EQ (panel->rowTime (0), "");

    // Clicking the current row moves nothing and reports nothing.
    click (*panel, 0);
    EXPECT_TRUE (statuses.isEmpty());
    EXPECT_EQ (position, 0);
}

TEST_F (HistoryPanelTest, RowsRunFromTheFarthestRedoToOpened)
{
    step (HistoryPanel::name ("A"));
    step (HistoryPanel::name ("B"));
    step (HistoryPanel::name ("C"));
    // Three steps with two undone: C and B wait as redo rows above, A is current at row 2 (the
    // number of redo steps), and OPENED is last.
    manager.undo();
    manager.undo();

    auto panel = makePanel();
    ASSERT_EQ (panel->getNumRows(), 4);
    EXPECT_EQ (panel->currentRow(), 2);
    EXPECT_EQ (labels (*panel, 4), juce::StringArray ("C", "B", "NOW   A", "OPENED"));
    // A row index past the end yields an empty label rather than failing.
    EXPECT_EQ (panel->rowLabel (4), "") << "past the last row";
    // Each step row shows hh:mm:ss because name() stamped it; OPENED has no stamp and is not
    // checked.
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE (panel->rowTime (r).matchesWildcard ("??:??:??", false)) << r;
}

TEST_F (HistoryPanelTest, AClickStepsToTheRowAndReportsHowFar)
{
    struct Case
    {
        // Steps made, undos after them, row clicked, expected status and the counter after the
        // click.
        int steps, undos, row;
        const char* status; // "" for none
        int positionAfter;
    };
    // Worked case: 3 steps with 2 undone give rows C, B, NOW A, OPENED; row 0 redoes two steps to
    // position 3, and row 3 undoes one to position 0.
    const Case cases[] = {
        { 3, 2, 0, "REDO  |  FORWARD 2 STEPS", 3 },
        { 3, 2, 1, "REDO  |  FORWARD 1 STEP", 2 },
        { 3, 2, 2, "", 1 },                          // the current row
        { 3, 2, 3, "UNDO  |  BACK 1 STEP", 0 },      // OPENED
        { 3, 0, 3, "UNDO  |  BACK 3 STEPS", 0 },     // OPENED undoes every step held
        { 3, 0, 1, "UNDO  |  BACK 1 STEP", 2 },
        { 3, 3, 0, "REDO  |  FORWARD 3 STEPS", 3 },
        { 3, 2, 4, "", 1 },                          // past the rows
        { 3, 2, -1, "", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.steps << " steps, " << c.undos << " undone, row " << c.row);
        // Each case starts from a cleared manager, counter and status list so nothing carries over
        // between cases.
        manager.clearUndoHistory();
        position = 0;
        statuses.clear();
        for (int s = 0; s < c.steps; ++s)
            step (HistoryPanel::name (juce::String::charToString ((juce::juce_wchar) ('A' + s))));
        for (int u = 0; u < c.undos; ++u)
            manager.undo();

        auto panel = makePanel();
        click (*panel, c.row);
        EXPECT_EQ (position, c.positionAfter);
        EXPECT_EQ (statuses, c.status[0] == 0 ? juce::StringArray() : juce::StringArray (c.status));
        // The rows follow at once: the current row is where the click went.
        EXPECT_EQ (panel->currentRow(), manager.getRedoDescriptions().size());
        // Whatever the click did, the current row must carry the NOW prefix.
        EXPECT_TRUE (panel->rowLabel (panel->currentRow()).startsWith ("NOW   "));
    }
}

TEST_F (HistoryPanelTest, AClickGoesThroughItsStepsAndCountsFromOpened)
{
    step (HistoryPanel::name ("A"));
    step (HistoryPanel::name ("B"));
    step (HistoryPanel::name ("C"));
    auto panel = makePanel();
    manager.beginNewTransaction(); // a press began a step of its own

    // The first undo first records a move that was still waiting: one step more to go back.
    bool waiting = true;
    int undos = 0, redos = 0;
    // The first call records a pending move before undoing. Traced: position 3 becomes 4 and then
    // 3 again, then 2, then 1, so reaching A takes three undos instead of two.
    panel->undoStep = [&]
    {
        ++undos;
        // std::exchange returns true only on the first call and clears the flag, so exactly one
        // extra move is recorded.
        if (std::exchange (waiting, false))
            manager.perform (new Step (position));
        return manager.undo();
    };
    panel->redoStep = [&]
    {
        ++redos;
        return manager.redo();
    };

    // Rows here are C (current) 0, B 1, A 2, OPENED 3.
    click (*panel, 2); // A
    EXPECT_EQ (position, 1) << "on the row clicked";
    EXPECT_EQ (undos, 3);
    EXPECT_EQ (manager.getRedoDescriptions().size(), 3) << "the move and both steps wait above";
    // The status reports the three undos actually made, not the two rows between C and A.
    EXPECT_EQ (statuses, juce::StringArray ("UNDO  |  BACK 3 STEPS"));

    // Row 0 is now the recorded move, farthest in the redo list; three redos take position from 1
    // to 4, the move included.
    click (*panel, 0);
    EXPECT_EQ (position, 4);
    EXPECT_EQ (redos, 3);
    EXPECT_EQ (statuses[1], "REDO  |  FORWARD 3 STEPS");
}

TEST_F (HistoryPanelTest, AMoveRecordedBeforeEveryUndoCannotHoldAClickForever)
{
    step (HistoryPanel::name ("A"));
    step (HistoryPanel::name ("B"));
    auto panel = makePanel();

    // A controller turning all the while: every undo finds a new step to record first.
    int undos = 0;
    // Every call records a fresh step before undoing, so the target row never gets closer; the
    // click must still stop retrying.
    panel->undoStep = [&]
    {
        ++undos;
        manager.beginNewTransaction();
        manager.perform (new Step (position));
        return manager.undo();
    };
    click (*panel, 2);
    // The bound is the two steps held plus one, so 3.
    EXPECT_LE (undos, 3) << "no more moves than the steps held and one";
}

TEST_F (HistoryPanelTest, AClickWithoutAStatusReceiverStillSteps)
{
    step (HistoryPanel::name ("A"));
    auto panel = makePanel();
    // With no status receiver, a click must still step and the rows must still follow.
    panel->onStatus = nullptr;
    click (*panel, 1);
    EXPECT_EQ (position, 0);
    EXPECT_EQ (labels (*panel, 2), juce::StringArray ("A", "NOW   OPENED"));
}

TEST (HistoryPanelNames, LabelAndTimeOfAName)
{
    struct Case
    {
        juce::String name, label, time;
    };
    // Any positive millisecond stamp serves; the expected time is formatted locally in the same
    // way, so the case holds in any time zone.
    const juce::int64 stamp = 1700000000000;
    const auto local = juce::Time (stamp).formatted ("%H:%M:%S");
    // A name splits at its first separator. The part before it is the label, shown as CHANGE when
    // empty. A positive number after it becomes a local hh:mm:ss; zero, negative or non-numeric
    // stamps and unseparated names show no time.
    const Case cases[] = {
        { "X" + sep + juce::String (stamp), "X", local },
        { sep + juce::String (stamp), "CHANGE", local },
        { "", "CHANGE", "" },
        { "plain name", "plain name", "" },              // painted upper-cased, without a time
        { "X" + sep + "0", "X", "" },                    // a stamp of 0 shows no time
        { "X" + sep + "-5", "X", "" },
        { "X" + sep + "junk", "X", "" },
        { "A" + sep + juce::String (stamp) + sep + "B", "A", local }, // the first separator counts
    };
    for (const auto& c : cases)
    {
        // labelOf returns the label as written; upper-casing happens only where rows are labelled.
        EXPECT_EQ (HistoryPanel::labelOf (c.name), c.label) << c.name;
        EXPECT_EQ (HistoryPanel::timeOf (c.name), c.time) << c.name;
    }
}

TEST_F (HistoryPanelTest, LabelsShowUpperCasedAndAnEmptyOneAsChange)
{
    // Rows read newest first: the stamped "Tempo" step (current), the empty one as CHANGE, the
    // unstamped one upper-cased, then OPENED.
    step ("plain name");
    step (HistoryPanel::name (""));
    step (HistoryPanel::name ("Tempo  120 > 96"));
    auto panel = makePanel();
    EXPECT_EQ (labels (*panel, 4), juce::StringArray ("NOW   TEMPO  120 > 96", "CHANGE", "PLAIN NAME", "OPENED"));
    // Row 2 is the unstamped step, so it has no time.
    EXPECT_EQ (panel->rowTime (2), "");
}

//==================================================================================================
TEST_F (HistoryPanelTest, APollRedrawsOnlyWhenANameChanged)
{
    step (HistoryPanel::name ("A"));
    auto panel = makePanel();
    panel->setVisible (true);
    // Records the areas the panel asks to repaint, so a poll that redraws can be told apart from
    // an idle one.
    auto& repaints = keld::test::Repaints::of (*panel);
    // Reset after construction so only calls made by the polls below are counted.
    panel->rowCounts = 0;

    // The timer callback is called directly instead of waiting for the timer.
    panel->timerCallback();
    EXPECT_TRUE (repaints.areas.isEmpty()) << "an idle poll repaints nothing";
    EXPECT_EQ (panel->rowCounts, 0) << "an idle poll leaves the list alone";

    // A gesture's step is named after its release: the newest step changes its name in place.
    manager.setCurrentTransactionName (HistoryPanel::name ("TEMPO  120 > 96"));
    panel->timerCallback();
    EXPECT_FALSE (repaints.areas.isEmpty());
    EXPECT_GT (panel->rowCounts, 0);
    EXPECT_EQ (panel->rowLabel (0), "NOW   TEMPO  120 > 96");

    // Only the stamp differs: a change too.
    repaints.areas.clear();
    const auto undo = manager.getUndoDescriptions();
    // Keeps the label but swaps the stamp for 1, so only the time part of the name differs.
    manager.setCurrentTransactionName (HistoryPanel::labelOf (undo[0]) + sep + "1");
    panel->timerCallback();
    EXPECT_FALSE (repaints.areas.isEmpty());

    // Steps made elsewhere (the undo key) show at the next poll.
    repaints.areas.clear();
    // Undoes through the manager directly, not through the panel, as another control would.
    manager.undo();
    panel->timerCallback();
    EXPECT_FALSE (repaints.areas.isEmpty());
    // After the undo, A is a redo row and OPENED is current at row 1.
    EXPECT_EQ (panel->rowLabel (1), "NOW   OPENED");
}

TEST_F (HistoryPanelTest, PollsEvery200Milliseconds)
{
    auto panel = makePanel();
    // The poll timer is already running when the constructor returns.
    EXPECT_TRUE (panel->isTimerRunning());
    EXPECT_EQ (panel->getTimerInterval(), 200);
}

TEST_F (HistoryPanelTest, OpenedWithAFewRedoStepsTheListStartsAtTheTop)
{
    // Thirty steps with three undone put the current row at 3, which already fits in view, so the
    // view stays at the top and the redo rows above it stay visible.
    for (int s = 0; s < 30; ++s)
        step (HistoryPanel::name ("STEP " + juce::String (s + 1)));
    for (int u = 0; u < 3; ++u)
        manager.undo();
    auto panel = makePanel();
    EXPECT_EQ (panel->list.getViewport()->getViewPositionY(), 0) << "the redo steps above the current row show";
}

TEST_F (HistoryPanelTest, TheCurrentRowIsScrolledIntoView)
{
    // Fifty steps with forty undone put the current row at 40, far below the first screen of rows.
    for (int s = 0; s < 50; ++s)
        step (HistoryPanel::name ("STEP " + juce::String (s + 1)));
    for (int u = 0; u < 40; ++u)
        manager.undo();

    auto panel = makePanel();
    auto& view = *panel->list.getViewport();
    // True when the row's whole band, taking rows as 24 pixels high, lies inside the viewport.
    auto shows = [&] (int row)
    {
        const int top = view.getViewPositionY();
        return row * 24 >= top && (row + 1) * 24 <= top + view.getViewHeight();
    };
    ASSERT_EQ (panel->currentRow(), 40);
    EXPECT_TRUE (shows (40)) << "opened with the current row far down";

    // Below the view: scrolled just far enough to show it at the bottom.
    panel->list.scrollToEnsureRowIsOnscreen (0);
    click (*panel, 50);
    ASSERT_EQ (panel->currentRow(), 50);
    // The view's bottom edge lands on row 50's bottom: 51 × 24 = 1224 pixels.
    EXPECT_EQ (view.getViewPositionY() + view.getViewHeight(), 51 * 24);

    // Above the view: it becomes the top row.
    click (*panel, 3);
    ASSERT_EQ (panel->currentRow(), 3);
    // Row 3 is above the view, so the view's top moves to 3 × 24 = 72.
    EXPECT_EQ (view.getViewPositionY(), 3 * 24);
}

//==================================================================================================
TEST_F (HistoryPanelTest, LayoutPlacesTheListAndClose)
{
    auto panel = makePanel();
    // At 320 by 400 the list is inset 12 at the sides and 40 at the top: 12 + 296 + 12 = 320, and
    // 40 + 316 leaves 44 below. The button is 76 by 24 at 320 − 16 − 76 = 228 and 400 − 12 − 24 =
    // 364.
    EXPECT_EQ (panel->list.getBounds(), juce::Rectangle<int> (12, 40, 296, 316));
    EXPECT_EQ (panel->closeButton.getBounds(), juce::Rectangle<int> (228, 364, 76, 24));

    // At 20 by 60 the list shrinks to zero size, but the button keeps its size and moves off the
    // left edge: 20 − 16 − 76 = −72.
    panel->setSize (20, 60);
    EXPECT_EQ (panel->list.getBounds(), juce::Rectangle<int> (12, 40, 0, 0));
    EXPECT_EQ (panel->closeButton.getBounds(), juce::Rectangle<int> (-72, 24, 76, 24));
}

TEST_F (HistoryPanelTest, CloseAndEscapeAskToClose)
{
    auto panel = makePanel();
    int asked = 0;
    panel->onClose = [&] { ++asked; };

    EXPECT_EQ (panel->closeButton.getButtonText(), "CLOSE");
    EXPECT_EQ (panel->closeButton.getTooltip(), "Close HISTORY (ESC)");
    EXPECT_EQ (panel->closeButton.getProperties()["style"].toString(), "pill");
    EXPECT_TRUE (panel->getWantsKeyboardFocus());
    // The close button's click goes straight to onClose.
    panel->closeButton.onClick();
    EXPECT_EQ (asked, 1);

    using Mods = juce::ModifierKeys;
    struct Case
    {
        juce::KeyPress key;
        bool consumed;
        int asks;
    };
    // Only bare Escape is consumed and asks to close; Escape with any modifier, Cmd-Z and Return
    // go unconsumed, so the editor still gets them.
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::escapeKey), true, 1 },
        { juce::KeyPress (juce::KeyPress::escapeKey, Mods::shiftModifier, 0), false, 0 },
        { juce::KeyPress (juce::KeyPress::escapeKey, Mods::ctrlModifier, 0), false, 0 },
        { juce::KeyPress (juce::KeyPress::escapeKey, Mods::altModifier, 0), false, 0 },
        { juce::KeyPress (juce::KeyPress::escapeKey, Mods::commandModifier, 0), false, 0 },
        { juce::KeyPress ('z', Mods::commandModifier, 'z'), false, 0 }, // undo goes on to the editor
        { juce::KeyPress (juce::KeyPress::returnKey), false, 0 },
    };
    for (const auto& c : cases)
    {
        asked = 0;
        EXPECT_EQ (panel->keyPressed (c.key), c.consumed) << c.key.getTextDescription();
        EXPECT_EQ (asked, c.asks) << c.key.getTextDescription();
    }

    panel->onClose = nullptr;
    // Escape is consumed even when no onClose is set.
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "consumed with nobody to ask";
}

//==================================================================================================
class HistoryPanelPaint : public keld::test::ui::SkinTest
{
protected:
    juce::UndoManager manager { 30000, 50 };
    int position = 0;

    juce::Image row (HistoryPanel& panel, int r)
    {
        // Renders one 300 by 24 row, unselected, over the panel colour, the way the list would
        // paint it.
        return keld::test::ui::draw (300, 24, [&] (juce::Graphics& g) { panel.paintListBoxItem (r, g, 300, 24, false); },
                                     palette().panel);
    }

    /** Pixels of the row's text area within a few steps of `colour`. */
    static int textPixels (const juce::Image& image, juce::Colour colour)
    {
        // Counts pixels within a tolerance of 24 in the strip left of the time column.
        return keld::test::ui::countColour (image, colour, 24, { 12, 1, 200, 22 });
    }
};

TEST_P (HistoryPanelPaint, TheCurrentRowIsHighlightedAndRedoRowsFaded)
{
    for (const char* label : { "AAAA", "BBBB", "CCCC" })
    {
        manager.beginNewTransaction (HistoryPanel::name (label));
        manager.perform (new Step (position));
    }
    // With CCCC undone, row 0 is CCCC as a redo row, row 1 BBBB is current and row 2 AAAA is
    // older.
    manager.undo();
    HistoryPanel panel (manager);
    panel.setBounds (0, 0, 320, 400);
    const auto& p = palette();

    const auto redo = row (panel, 0);
    const auto current = row (panel, 1);
    const auto older = row (panel, 2);

    EXPECT_TRUE (pixelIs (current, 2, 12, p.accent)) << "the bar";
    // The highlight's alpha differs between the glow skin and the other skin.
    EXPECT_TRUE (pixelIs (current, 150, 2, p.panel.overlaidWith (keld::tarn::alpha (p.accent, p.glow ? 0x29 : 0x38)), 2))
        << "the highlight";
    EXPECT_TRUE (pixelIs (redo, 2, 12, p.panel)) << "no bar off the current row";
    EXPECT_TRUE (pixelIs (older, 150, 2, p.panel)) << "no highlight off the current row";

    EXPECT_GT (textPixels (current, p.text), 10);
    EXPECT_GT (textPixels (redo, keld::tarn::quietText (p)), 10);
    // Redo rows use the quiet colour only, with no full text colour.
    EXPECT_EQ (textPixels (redo, p.text), 0);
    // Older undo rows draw text at alpha 0xcc over the panel.
    EXPECT_GT (textPixels (older, p.panel.overlaidWith (keld::tarn::alpha (p.text, 0xcc))), 10);

    // The time, right-aligned: secondary text on undo rows, faded on redo rows.
    const juce::Rectangle<int> timeArea (220, 1, 70, 22);
    EXPECT_GT (keld::test::ui::countColour (older, keld::tarn::secondaryText (p), 24, timeArea), 10);
    EXPECT_GT (keld::test::ui::countColour (redo, keld::tarn::quietText (p), 24, timeArea), 10);
}

TEST_P (HistoryPanelPaint, ThePanelDrawsItsFrameAndHint)
{
    HistoryPanel panel (manager);
    panel.setBounds (0, 0, 320, 400);
    // Paints the whole panel over an empty manager.
    const auto image = keld::test::ui::paint (panel);
    const auto& p = palette();

    EXPECT_GT (image.getPixelAt (160, 200).getAlpha(), 0xe0) << "nearly opaque over what lies behind";
    // The hint is looked for in the strip left of the close button along the bottom edge.
    EXPECT_GT (keld::test::ui::countColour (image, keld::tarn::secondaryText (p), 40, { 16, 364, 200, 24 }), 10)
        << "the hint";
}

// Runs each paint test once per skin, named by skin.
INSTANTIATE_TEST_SUITE_P (Skins, HistoryPanelPaint, keld::test::ui::bothSkins, keld::test::ui::skinName);

//==================================================================================================
/** The panel over a real processor's history, each step a tower factory program. */
class HistoryOverProcessor : public ::testing::Test
{
protected:
    // JUCE's GUI must be set up before the processor and the panel are built.
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> processor = std::make_unique<KeldTarnProcessor>();
    juce::StringArray statuses;
    // The program the processor holds before any step, which clicking OPENED must bring back.
    juce::String openedName = processor->currentHeld.name;

    /** The program step s (1 upwards) loads: the tower's programs after INIT in turn. */
    static int programOf (int s) { return 1 + (s - 1) % 39; }
    static juce::String programName (int s) { return keld::tarn::getPrograms()[(size_t) programOf (s)].name; }

    std::unique_ptr<HistoryPanel> withSteps (int count)
    {
        // Cleared first so only the loads below form the history; each load adds one step, as the
        // fifty-step test shows.
        processor->undoManager.clearUndoHistory();
        for (int s = 1; s <= count; ++s)
            processor->loadFactoryPreset (programOf (s));
        auto panel = std::make_unique<HistoryPanel> (processor->undoManager);
        panel->setBounds (0, 0, 320, 400);
        panel->onStatus = [this] (const juce::String& text) { statuses.add (text); };
        // The panel steps through the processor's own undoStep and redoStep, not through the
        // manager directly.
        panel->undoStep = [this] { return processor->undoStep(); };
        panel->redoStep = [this] { return processor->redoStep(); };
        return panel;
    }

    /** Clicks `row`; the one status it reported ("" for none). */
    juce::String clickFor (HistoryPanel& panel, int row)
    {
        statuses.clear();
        click (panel, row);
        // A click may report at most one status.
        EXPECT_LE (statuses.size(), 1);
        return statuses.isEmpty() ? juce::String() : statuses[0];
    }

    /** The sound is the one step s left: its name and its tower values (INSTRUMENT aside). */
    ::testing::AssertionResult soundOfStep (int s)
    {
        if (processor->currentHeld.name != programName (s))
            return ::testing::AssertionFailure() << "name " << processor->currentHeld.name << ", not " << programName (s);
        const auto& wanted = keld::tarn::getFactoryPresets()[(size_t) programOf (s)].values;
        for (int row = 0; row < keld::tarn::rowInstrument; ++row)
        {
            auto* p = processor->towerParams[(size_t) row];
            const float now = p->convertFrom0to1 (p->getValue());
            // The wanted value goes through the parameter's own range and back, so it is compared
            // on the same terms as the stored value; 1e-3 absorbs float rounding.
            const float expected = p->convertFrom0to1 (p->convertTo0to1 (wanted[(size_t) row]));
            if (std::abs (now - expected) > 1.0e-3f)
                return ::testing::AssertionFailure() << "tower row " << row << " is " << now << ", not " << expected;
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F (HistoryOverProcessor, NoStepsIsOpenedAlone)
{
    auto panel = withSteps (0);
    ASSERT_EQ (panel->getNumRows(), 1);
    EXPECT_EQ (panel->rowLabel (0), "NOW   OPENED");
    EXPECT_EQ (clickFor (*panel, 0), "");
    EXPECT_EQ (processor->currentHeld.name, openedName);
    EXPECT_EQ (panel->getNumRows(), 1);
}

TEST_F (HistoryOverProcessor, OneStepBackAndForward)
{
    auto panel = withSteps (1);
    const auto label = "PRESET  " + programName (1).toUpperCase();
    ASSERT_EQ (panel->getNumRows(), 2);
    EXPECT_EQ (panel->rowLabel (0), "NOW   " + label);
    EXPECT_TRUE (panel->rowTime (0).matchesWildcard ("??:??:??", false)) << panel->rowTime (0);
    EXPECT_EQ (panel->rowLabel (1), "OPENED");

    EXPECT_EQ (clickFor (*panel, 1), "UNDO  |  BACK 1 STEP");
    EXPECT_EQ (processor->currentHeld.name, openedName);
    EXPECT_EQ (panel->rowLabel (0), label);
    EXPECT_EQ (panel->rowLabel (1), "NOW   OPENED");

    EXPECT_EQ (clickFor (*panel, 0), "REDO  |  FORWARD 1 STEP");
    EXPECT_TRUE (soundOfStep (1));
    EXPECT_EQ (panel->rowLabel (0), "NOW   " + label);
}

TEST_F (HistoryOverProcessor, FiftyStepsTwoBackTwoForwardThenAllTheWayBack)
{
    auto panel = withSteps (50);
    ASSERT_EQ (processor->undoManager.getUndoDescriptions().size(), 50) << "the processor keeps fifty steps";
    ASSERT_EQ (panel->getNumRows(), 51);
    EXPECT_EQ (panel->rowLabel (0), "NOW   PRESET  " + programName (50).toUpperCase());
    EXPECT_EQ (panel->rowLabel (49), "PRESET  " + programName (1).toUpperCase());
    EXPECT_EQ (panel->rowLabel (50), "OPENED");

    // Row 2 from current row 0 undoes two steps, leaving step 48's sound.
    EXPECT_EQ (clickFor (*panel, 2), "UNDO  |  BACK 2 STEPS");
    EXPECT_TRUE (soundOfStep (48));
    EXPECT_EQ (panel->currentRow(), 2);
    EXPECT_EQ (panel->rowLabel (0), "PRESET  " + programName (50).toUpperCase());
    EXPECT_EQ (panel->rowLabel (2), "NOW   PRESET  " + programName (48).toUpperCase());

    EXPECT_EQ (clickFor (*panel, 0), "REDO  |  FORWARD 2 STEPS");
    EXPECT_TRUE (soundOfStep (50));
    EXPECT_EQ (panel->currentRow(), 0);

    // Row 50 is OPENED, so all fifty steps are undone and nothing is left to undo.
    EXPECT_EQ (clickFor (*panel, 50), "UNDO  |  BACK 50 STEPS");
    EXPECT_EQ (processor->currentHeld.name, openedName);
    EXPECT_EQ (panel->rowLabel (50), "NOW   OPENED");
    EXPECT_FALSE (processor->undoManager.canUndo());
}

TEST_F (HistoryOverProcessor, OpenedIsTheStateBeforeTheOldestStepStillHeld)
{
    auto panel = withSteps (60);
    const int held = processor->undoManager.getUndoDescriptions().size();
    ASSERT_GE (held, 50);
    // Sixty loads push the manager past its unit limit, so it drops the oldest steps, while still
    // keeping at least fifty.
    ASSERT_LT (held, 60) << "these steps are large enough for the oldest to go";
    ASSERT_EQ (panel->getNumRows(), held + 1);

    EXPECT_EQ (clickFor (*panel, held), "UNDO  |  BACK " + juce::String (held) + " STEPS");
    // Undoing every held step leaves the first 60 − held loads applied; if 55 were held, OPENED
    // would sound like step 5.
    EXPECT_TRUE (soundOfStep (60 - held));
}
} // namespace
