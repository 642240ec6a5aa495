// The HISTORY key's panel in the editor: opened and closed by the key, its CLOSE, Escape inside it
// and in the editor; a late close request; its statuses in the status line; above the harp page.
#include "editor/EditorWindow.h"

#include "processor/ProgramList.h"
#include "tower/Params.h"

namespace
{
using namespace keld::test;
namespace tarn = keld::tarn;

const juce::KeyPress escape (juce::KeyPress::escapeKey);

class HistoryWiring : public EditorTest
{
protected:
    /** Three factory programs loaded: three steps. */
    void threeSteps()
    {
        processor().undoManager.clearUndoHistory();
        for (int program : { 1, 2, 3 })
            processor().loadFactoryPreset (program);
    }

    static ::testing::AssertionResult isOpen (KeldTarnEditor& e)
    {
        if (e.historyPanel == nullptr || ! e.historyOpen())
            return ::testing::AssertionFailure() << "no panel";
        if (e.historyPanel->getParentComponent() != &e.content || ! e.historyPanel->isVisible())
            return ::testing::AssertionFailure() << "not showing in the content";
        if (e.historyPanel->getBounds() != KeldTarnEditor::historyPanelBounds)
            return ::testing::AssertionFailure() << "at " << e.historyPanel->getBounds().toString();
        if (! e.historyKey.getToggleState())
            return ::testing::AssertionFailure() << "the HISTORY key is dark";
        return ::testing::AssertionSuccess();
    }

    static ::testing::AssertionResult isClosed (KeldTarnEditor& e)
    {
        if (e.historyPanel != nullptr || e.historyOpen())
            return ::testing::AssertionFailure() << "the panel is there";
        if (e.historyKey.getToggleState())
            return ::testing::AssertionFailure() << "the HISTORY key is lit";
        return ::testing::AssertionSuccess();
    }
};

TEST_F (HistoryWiring, TheHistoryKeyOpensAndClosesThePanel)
{
    auto& e = open();
    ASSERT_TRUE (isClosed (e));
    const auto headerBefore = e.presetButton.getBounds();

    e.historyKey.triggerClick();
    pump (20); // clicks arrive as messages
    EXPECT_TRUE (isOpen (e));
    EXPECT_EQ (e.content.getChildren().getLast(), e.historyPanel.get()) << "in front of everything";
    EXPECT_EQ (e.presetButton.getBounds(), headerBefore);

    e.historyKey.triggerClick();
    pump (20);
    EXPECT_TRUE (isClosed (e));

    e.toggleHistory();
    EXPECT_TRUE (isOpen (e)) << "and again";
}

TEST_F (HistoryWiring, EveryWayToCloseClosesItAndDarkensTheKey)
{
    auto& e = open();
    struct Way
    {
        const char* what;
        bool later; // asked from inside the panel: it goes after the handler returned
        void (*close) (KeldTarnEditor&);
    };
    const Way ways[] = {
        { "CLOSE", true, [] (KeldTarnEditor& ed) { ed.historyPanel->closeButton.onClick(); } },
        { "Escape in the panel", true, [] (KeldTarnEditor& ed) { EXPECT_TRUE (ed.historyPanel->keyPressed (escape)); } },
        { "Escape in the editor", false, [] (KeldTarnEditor& ed) { EXPECT_TRUE (ed.keyPressed (escape)); } },
        { "the HISTORY key", false, [] (KeldTarnEditor& ed) { ed.historyKey.onClick(); } },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        e.toggleHistory();
        ASSERT_TRUE (isOpen (e));
        juce::Component::SafePointer<juce::Component> panel (e.historyPanel.get());

        way.close (e);
        EXPECT_EQ (panel != nullptr, way.later) << "never destroyed inside its own handler";
        EXPECT_TRUE (pumpUntil ([&] { return e.historyPanel == nullptr; }));
        EXPECT_TRUE (isClosed (e));
        EXPECT_EQ (panel, nullptr);
    }
}

TEST_F (HistoryWiring, ALateCloseRequestChangesNothing)
{
    auto& e = open();

    // Asked to close, then closed by the key before the request runs: it stays closed.
    e.toggleHistory();
    e.historyPanel->onClose();
    e.toggleHistory();
    pump (60);
    EXPECT_TRUE (isClosed (e));

    // ... and reopened before it runs: the new panel stays open.
    e.toggleHistory();
    e.historyPanel->onClose();
    e.toggleHistory();
    e.toggleHistory();
    pump (60);
    EXPECT_TRUE (isOpen (e));
}

TEST_F (HistoryWiring, ACloseRequestAfterTheEditorWentDoesNothing)
{
    auto& e = open();
    e.toggleHistory();
    e.historyPanel->onClose();
    rig.close(); // the panel goes with the editor
    pump (60);
    SUCCEED();
}

TEST_F (HistoryWiring, ClicksInThePanelReportInTheStatusLine)
{
    auto& e = open();
    threeSteps();
    e.toggleHistory();
    auto& panel = *e.historyPanel;
    const auto click = [&] (int row)
    {
        panel.listBoxItemClicked (row, ui::mouseEvent (panel.list, {}, ui::leftButton(), {}));
    };

    click (2);
    EXPECT_EQ (e.statusText, "UNDO  |  BACK 2 STEPS");
    EXPECT_EQ (processor().currentHeld.name, keld::tarn::getPrograms()[1].name);

    click (0);
    EXPECT_EQ (e.statusText, "REDO  |  FORWARD 2 STEPS");
    EXPECT_EQ (processor().currentHeld.name, keld::tarn::getPrograms()[3].name);
}

TEST_F (HistoryWiring, ThePanelStaysAboveTheHarpPage)
{
    auto& e = open();
    e.toggleHistory();

    setTower (processor(), tarn::rowInstrument, (float) tarn::instrumentHarp);
    e.timerCallback();
    ASSERT_TRUE (e.harpPageShowing());
    EXPECT_EQ (e.content.getChildren().getLast(), e.historyPanel.get());

    // Opened over the harp page.
    e.toggleHistory();
    e.toggleHistory();
    EXPECT_EQ (e.content.getChildren().getLast(), e.historyPanel.get());
    EXPECT_TRUE (isOpen (e));
}

TEST_F (HistoryWiring, ASkinChangeKeepsThePanelInPlace)
{
    auto& e = open();
    e.toggleHistory();
    e.applySkin (keld::tarn::Skin::keld);
    EXPECT_TRUE (isOpen (e));
}

//==================================================================================================
// Through a real window: the row's own press and the editor's gesture around it.
class HistoryWiringOnScreen : public EditorWindowTest
{
};

TEST_F (HistoryWiringOnScreen, AClickOnARowStepsThereAndReports)
{
    auto& e = editor();
    undo().clearUndoHistory();
    for (int program : { 1, 2, 3 })
        rig.processor.loadFactoryPreset (program);
    e.toggleHistory();
    run (20);

    const auto clickRow = [&] (int row)
    {
        auto& list = e.historyPanel->list;
        screen->click (list, list.getRowPosition (row, true).getCentre().toFloat(), ui::leftButton());
    };

    clickRow (2);
    runPastTheNamings(); // past the gesture's late naming
    EXPECT_EQ (e.statusText, "UNDO  |  BACK 2 STEPS");
    EXPECT_EQ (rig.processor.currentHeld.name, keld::tarn::getPrograms()[1].name);
    EXPECT_EQ (undo().getUndoDescriptions().size(), 1) << "the click made no step of its own";
    EXPECT_EQ (undo().getRedoDescriptions().size(), 2);

    e.historyPanel->timerCallback();
    EXPECT_EQ (e.historyPanel->currentRow(), 2);

    // The row now current, clicked again: nothing moves, nothing is said.
    e.statusText = {};
    clickRow (2);
    run (50);
    EXPECT_EQ (e.statusText, "");
    EXPECT_EQ (undo().getRedoDescriptions().size(), 2);

    // The top row: forward again.
    clickRow (0);
    run (50);
    EXPECT_EQ (e.statusText, "REDO  |  FORWARD 2 STEPS");
    EXPECT_EQ (undo().getRedoDescriptions().size(), 0);
}

TEST_F (HistoryWiringOnScreen, AKnobTurnedAsARowIsClickedGoesBackWithTheJumpAndCanBeRedone)
{
    auto& e = editor();
    auto& p = rig.processor;
    auto* swing = p.towerParams[(size_t) tarn::rowSwing];
    const auto swingNow = [swing] { return swing->convertFrom0to1 (swing->getValue()); };

    undo().clearUndoHistory();
    p.loadFactoryPreset (1);
    const float swingOfFirst = swingNow();
    for (int program : { 2, 3 })
        p.loadFactoryPreset (program);

    // Opened by its key, as a player opens it: the press begins a step of its own.
    screen->click (e.historyKey, e.historyKey.getLocalBounds().getCentre().toFloat(), ui::leftButton());
    ASSERT_TRUE (pumpUntil ([&] { return e.historyPanel != nullptr; }));
    ASSERT_EQ (e.historyPanel->getNumRows(), 4);

    // SWING turned (by its knob's own attachment, as a controller or the host turns it) and the
    // first program's row clicked at once: the parameter tree has not recorded the turn yet.
    auto& knob = e.swingKnob;
    const double turnedTo = knob.getValue() == knob.getMaximum() ? knob.getMinimum() : knob.getMaximum();
    knob.setValue (turnedTo, juce::sendNotificationSync);
    const float turned = swingNow();
    ASSERT_NE (turned, swingOfFirst);
    auto& list = e.historyPanel->list;
    screen->click (list, list.getRowPosition (2, true).getCentre().toFloat(), ui::leftButton());
    p.apvts.copyState(); // whatever the tree's timer would still record

    EXPECT_EQ (p.currentHeld.name, keld::tarn::getPrograms()[1].name) << "on the row clicked";
    EXPECT_EQ (swingNow(), swingOfFirst);
    EXPECT_EQ (e.statusText, "UNDO  |  BACK 3 STEPS") << "the turn, then the two programs";
    EXPECT_EQ (steps(), 1);
    ASSERT_EQ (undo().getRedoDescriptions().size(), 3) << "the turn and both programs wait above";

    e.historyPanel->timerCallback();
    screen->click (list, list.getRowPosition (0, true).getCentre().toFloat(), ui::leftButton());
    EXPECT_EQ (e.statusText, "REDO  |  FORWARD 3 STEPS");
    EXPECT_EQ (p.currentHeld.name, keld::tarn::getPrograms()[3].name);
    EXPECT_EQ (swingNow(), turned) << "the turn came back with them";
}

TEST_F (HistoryWiringOnScreen, EscapeWithTheFocusInThePanelClosesIt)
{
    auto& e = editor();
    e.toggleHistory();
    e.historyPanel->grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&e] { return e.historyPanel->hasKeyboardFocus (true); })); // the display gives the window focus

    EXPECT_TRUE (key (juce::KeyPress::escapeKey, {}));
    EXPECT_TRUE (pumpUntil ([&] { return e.historyPanel == nullptr; }));
    EXPECT_FALSE (e.historyKey.getToggleState());
}
} // namespace
