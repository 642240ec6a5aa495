// Undo, redo and Escape from the keyboard, with the key codes and modifiers Linux delivers (on Linux
// the command key is ctrl; with shift held a letter arrives in upper case).
#include "editor/EditorWindow.h"

#include "tower/Params.h"

namespace
{
using namespace keld::test;
namespace tarn = keld::tarn;
using Mods = juce::ModifierKeys;

class Keys : public EditorTest
{
protected:
    /** Two named steps (SWING 0.1 then 0.2), with the second undone: one to undo, one to redo. */
    void makeHistory()
    {
        for (float v : { 0.1f, 0.2f })
        {
            processor().undoManager.beginNewTransaction ("SWING");
            setTower (processor(), tarn::rowSwing, v);
            processor().apvts.copyState();
        }
        processor().undoManager.undo();
        ASSERT_NEAR (raw (tarn::rowSwing), 0.1f, 1e-6f);
    }

    std::atomic<int>& learnTarget() { return processor().midiMap->learnTarget; }
};

TEST_F (Keys, TheKeyTable)
{
    auto& e = open();
    const int ctrl = Mods::ctrlModifier, shift = Mods::shiftModifier, alt = Mods::altModifier;
    struct Case { const char* what; int code; int mods; bool handled; float swing; };
    for (const auto& c : std::vector<Case> {
             { "ctrl+z undoes", 'z', ctrl, true, 0.0f },
             { "ctrl+Z (caps lock) undoes", 'Z', ctrl, true, 0.0f },
             { "ctrl+shift+z redoes", 'Z', ctrl | shift, true, 0.2f },
             { "ctrl+y redoes", 'y', ctrl, true, 0.2f },
             { "ctrl+alt+z: nothing", 'z', ctrl | alt, false, 0.1f },
             { "ctrl+shift+y: nothing", 'Y', ctrl | shift, false, 0.1f },
             { "z alone: nothing", 'z', 0, false, 0.1f },
             { "shift+z: nothing", 'Z', shift, false, 0.1f },
             { "ctrl+a: nothing", 'a', ctrl, false, 0.1f },
             { "escape with nothing open is handled", juce::KeyPress::escapeKey, 0, true, 0.1f },
             { "shift+escape: not handled", juce::KeyPress::escapeKey, shift, false, 0.1f },
             { "ctrl+escape: not handled", juce::KeyPress::escapeKey, ctrl, false, 0.1f },
         })
    {
        SCOPED_TRACE (c.what);
        processor().loadFactoryPreset (0);
        makeHistory();
        EXPECT_EQ (e.keyPressed (juce::KeyPress (c.code, Mods (c.mods), 0)), c.handled);
        EXPECT_NEAR (raw (tarn::rowSwing), c.swing, 1e-6f);
    }
}

TEST_F (Keys, UndoAndRedoWithNothingToDoAreStillHandled)
{
    auto& e = open();
    processor().undoManager.clearUndoHistory();
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', Mods::ctrlModifier, 0)));
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('y', Mods::ctrlModifier, 0)));
}

TEST_F (Keys, AControllersMoveNotYetRecordedIsUndoneWithTheStepAndRedoStillWorks)
{
    // A learned controller moves its parameter and the tree records the move later, on its own
    // timer. Undo and redo pressed before that must find it recorded: recorded after the undo, it
    // would be a new step that wipes the one to redo.
    auto& e = open();
    auto& undo = processor().undoManager;
    const int ctrl = Mods::ctrlModifier, shift = Mods::shiftModifier;
    struct Case { const char* what; int code; int mods; };
    for (const auto& redo : std::vector<Case> { { "ctrl+shift+z", 'Z', ctrl | shift }, { "ctrl+y", 'y', ctrl } })
    {
        SCOPED_TRACE (redo.what);
        processor().loadFactoryPreset (0);
        processor().apvts.copyState();
        undo.clearUndoHistory();
        undo.beginNewTransaction ("SWING");
        setTower (processor(), tarn::rowSwing, 0.2f);
        processor().apvts.copyState();

        const float spread = raw (tarn::rowSpread);
        auto* moved = processor().towerParams[(size_t) tarn::rowSpread];
        moved->setValue (0.8f); // as the MIDI map moves it, then announces it
        moved->sendValueChangedMessageToListeners (0.8f);

        ASSERT_TRUE (e.keyPressed (juce::KeyPress ('z', Mods (ctrl), 0)));
        processor().apvts.copyState(); // the tree's timer
        EXPECT_NEAR (raw (tarn::rowSwing), 0.0f, 1e-6f);
        EXPECT_NEAR (raw (tarn::rowSpread), spread, 1e-6f);

        ASSERT_TRUE (e.keyPressed (juce::KeyPress (redo.code, Mods (redo.mods), 0)));
        processor().apvts.copyState();
        EXPECT_NEAR (raw (tarn::rowSwing), 0.2f, 1e-6f);
        EXPECT_NEAR (raw (tarn::rowSpread), 0.8f, 1e-6f);
        EXPECT_FALSE (undo.canRedo());
    }
}

TEST_F (Keys, EscapeCancelsAWaitingLearnFirstThenTurnsTheHarpPageBack)
{
    auto& e = open();
    setTower (processor(), tarn::rowInstrument, (float) tarn::instrumentHarp);
    e.timerCallback();
    ASSERT_TRUE (e.harpPageShowing());
    e.harpPage->showPage (2);
    learnTarget() = 30;
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    EXPECT_TRUE (e.keyPressed (escape));
    EXPECT_EQ (learnTarget().load(), -1);
    EXPECT_EQ (e.statusText, "MIDI LEARN CANCELLED");
    EXPECT_EQ (e.harpPage->page, 2); // only the learn, this time

    EXPECT_TRUE (e.keyPressed (escape));
    EXPECT_EQ (e.harpPage->page, 0);

    e.statusText = {};
    EXPECT_TRUE (e.keyPressed (escape)); // nothing left: handled, nothing happens
    EXPECT_EQ (e.harpPage->page, 0);
    EXPECT_TRUE (e.statusText.isEmpty());
}

TEST_F (Keys, EscapeLeavesAHiddenHarpPageAlone)
{
    auto& e = open();
    e.harpPage->showPage (3);
    ASSERT_FALSE (e.harpPageShowing()); // the tower view is in front
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (e.harpPage->page, 3);
}

//==================================================================================================
// Through a real window: keys a focused control does not use come up to the editor.

class KeysOnScreen : public EditorWindowTest
{
};

TEST_F (KeysOnScreen, UndoReachesTheEditorPastAFocusedControl)
{
    setTower (processor(), tarn::rowSwing, 0.3f);
    settle();
    auto& box = editor().inputBox;
    box.grabKeyboardFocus();
    ASSERT_TRUE (box.hasKeyboardFocus (false));

    EXPECT_TRUE (key ('z', Mods (Mods::ctrlModifier)));
    EXPECT_EQ (raw (tarn::rowSwing), 0.0f);
    EXPECT_TRUE (key ('Z', Mods (Mods::ctrlModifier | Mods::shiftModifier)));
    EXPECT_NEAR (raw (tarn::rowSwing), 0.3f, 1e-6f);
    EXPECT_EQ (raw (tarn::rowInput), 0.0f); // the combo box took none of them
}
} // namespace
