// BOB, SINGLE and WRITE: a call key hands one call to the tower's next block (of two presses
// before it, only the later one rings); WRITE's dialog as the player sees it, answered by its
// buttons and keys, or left open while the editor closes; a written touch cleaned to its letters,
// kept as the MINE touch with TOUCH set, as one named undo step, and rung by the tower.
#include "EditorWindow.h"

#include "tower/Params.h"

#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace keld::test;
using keld::tarn::Call;

/** Every MIDI message the processor sends in `blocks` blocks of 512 samples, with the sample it
    falls on, counted from the first of them. */
std::vector<std::string> ring (KeldTarnProcessor& p, int blocks)
{
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    std::vector<std::string> out;
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        p.processBlock (audio, midi);
        for (const auto m : midi)
            out.push_back (std::to_string (b * 512 + m.samplePosition) + " "
                           + m.getMessage().getDescription().toStdString());
    }
    return out;
}

/** Ringer A alone, ringing BOB on six bells from a held chord (a method that takes both calls). */
void startRinging (KeldTarnProcessor& p)
{
    setTower (p, keld::tarn::ringerRow (0, keld::tarn::fieldMethod), (float) keld::tarn::Ringing::bob);
    play (p, 1, { 60, 62, 64, 65, 67, 69 });
}

const keld::tarn::ViewSnapshot::RingerView& ringerA (KeldTarnProcessor& p)
{
    return p.towerEngine.viewSnapshot.ringers[0];
}

/** About twenty seconds of ringing: some leads of BOB on six bells, so a call shows in it. */
constexpr int blocksOfRinging = 2000;

class CallsTest : public EditorTest
{
protected:
    float touch() { return raw (keld::tarn::rowTouch); }
    std::string myTouch() { return processor().currentHeld.material.myTouch; }
    int steps() { return processor().undoManager.getUndoDescriptions().size(); }

    /** A sound with a touch of its own and TOUCH on a built-in touch, and no undo history yet. */
    void writtenBefore (const std::string& calls, float touchChoice)
    {
        processor().currentHeld.material.myTouch = calls;
        processor().postHeld();
        setTower (processor(), keld::tarn::rowTouch, touchChoice);
        processor().apvts.copyState();
        processor().undoManager.clearUndoHistory();
    }

    static juce::TextButton* buttonOf (juce::AlertWindow& dialog, const juce::String& text)
    {
        for (auto* child : dialog.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return b;
        return nullptr;
    }
};

//==================================================================================================
struct CallKey
{
    juce::Button& (*button) (KeldTarnEditor&);
    Call call;
    const char* status;
};

void PrintTo (const CallKey& key, std::ostream* os)
{
    *os << key.status;
}

class CallKeyTest : public CallsTest, public ::testing::WithParamInterface<CallKey> {};

TEST_P (CallKeyTest, AsksTheNextBlockForOneCallAndSaysSo)
{
    const auto& c = GetParam();
    startRinging (processor());
    auto& editor = open();
    const int taken = processor().towerEngine.viewSnapshot.callCount;

    c.button (editor).onClick();
    EXPECT_EQ (processor().towerEngine.pendingCall.load(), c.call);
    EXPECT_EQ (editor.statusText, c.status);
    EXPECT_EQ (steps(), 0); // a call is no change of the sound

    play (processor(), 1);
    EXPECT_EQ (processor().towerEngine.pendingCall.load(), Call::plain);
    EXPECT_EQ (processor().towerEngine.viewSnapshot.callCount, taken + 1);
    EXPECT_EQ (ringerA (processor()).pendingCall, (int) c.call); // waiting for the lead end
}

INSTANTIATE_TEST_SUITE_P (Keys, CallKeyTest,
                          ::testing::Values (CallKey { [] (KeldTarnEditor& e) -> juce::Button& { return e.bobButton; }, Call::bob,
                                                       "BOB  |  AT THE NEXT LEAD END" },
                                             CallKey { [] (KeldTarnEditor& e) -> juce::Button& { return e.singleButton; },
                                                       Call::single, "SINGLE  |  AT THE NEXT LEAD END" }),
                          [] (const auto& key) { return std::string (key.param.call == Call::bob ? "Bob" : "Single"); });

TEST_F (CallsTest, OfTwoCallsBeforeTheNextBlockOnlyTheLaterRings)
{
    // Three instruments rung alike; the calls come after the same first block.
    const auto afterCalls = [] (const std::vector<Call>& calls) {
        EditorOnProcessor other;
        startRinging (other.processor);
        auto& editor = other.open();
        for (const auto call : calls)
            (call == Call::bob ? editor.bobButton : editor.singleButton).onClick();
        auto out = ring (other.processor, blocksOfRinging);
        const int taken = other.processor.towerEngine.viewSnapshot.callCount;
        EXPECT_EQ (taken, 1);
        return out;
    };

    const auto bobThenSingle = afterCalls ({ Call::bob, Call::single });
    const auto single = afterCalls ({ Call::single });
    const auto bob = afterCalls ({ Call::bob });
    ASSERT_FALSE (bob == single) << "the two calls must ring differently within the run";
    EXPECT_TRUE (bobThenSingle == single);
}

//==================================================================================================
// The dialog.

TEST_F (CallsTest, WriteOpensTheDialogWithTheTouchAsItIs)
{
    writtenBefore ("PBS", 8.0f);
    auto& editor = open();
    editor.writeButton.onClick();

    auto* dialog = modal<juce::AlertWindow>();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog, editor.touchDialog.get());
    EXPECT_EQ (dialog->getName(), "WRITE A TOUCH");
    // The framework keeps the message only as the window's description: title, ". ", message.
    EXPECT_EQ (dialog->getDescription(),
               "WRITE A TOUCH. One letter per lead end, round and round:  P  plain,  B  bob,  S  single.  For example  PPBPS");
    EXPECT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::NoIcon);
    EXPECT_TRUE (dialog->hasKeyboardFocus (true));

    auto* field = dialog->getTextEditor ("calls");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "PBS");

    struct Row
    {
        const char* text;
        int result;
        int key;
    };
    ASSERT_EQ (dialog->getNumButtons(), 2);
    for (const Row row : { Row { "RING IT", 1, juce::KeyPress::returnKey }, Row { "CANCEL", 0, juce::KeyPress::escapeKey } })
    {
        SCOPED_TRACE (row.text);
        auto* button = buttonOf (*dialog, row.text);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getCommandID(), row.result);
        EXPECT_TRUE (button->isRegisteredForShortcut (juce::KeyPress (row.key)));
    }

    // Opening it changed nothing.
    EXPECT_EQ (myTouch(), "PBS");
    EXPECT_EQ (steps(), 0);
}

/** How a dialog is answered, and whether that rings the text written. */
struct Answer
{
    const char* name;
    bool rings;
};

void PrintTo (const Answer& answer, std::ostream* os)
{
    *os << answer.name;
}

class DialogAnswerTest : public CallsTest, public ::testing::WithParamInterface<Answer>
{
protected:
    void answer (juce::AlertWindow& dialog, const juce::String& how)
    {
        if (how == "RingIt" || how == "Cancel")
            buttonOf (dialog, how == "RingIt" ? "RING IT" : "CANCEL")->triggerClick();
        else // a key as the dialog's window receives it, wherever its focus is
            dialog.getPeer()->handleKeyPress (how == "Return" ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey, 0);
    }
};

TEST_P (DialogAnswerTest, OnlyRingItWritesTheTouch)
{
    const auto& a = GetParam();
    writtenBefore ("SS", 3.0f);
    auto& editor = open();
    editor.writeButton.onClick();
    auto* dialog = modal<juce::AlertWindow>();
    ASSERT_NE (dialog, nullptr);
    ASSERT_NE (dialog->getPeer(), nullptr);
    dialog->getTextEditor ("calls")->setText ("ppb s");

    answer (*dialog, a.name);
    EXPECT_TRUE (pumpUntil ([&] { return editor.touchDialog == nullptr; }));
    EXPECT_EQ (modal<juce::AlertWindow>(), nullptr);

    if (a.rings)
    {
        EXPECT_EQ (myTouch(), "PPBS");
        EXPECT_EQ (touch(), 8.0f);
        EXPECT_EQ (steps(), 1);
        EXPECT_EQ (editor.statusText, "TOUCH  |  MINE  |  PPBS");
    }
    else
    {
        EXPECT_EQ (myTouch(), "SS");
        EXPECT_EQ (touch(), 3.0f);
        EXPECT_EQ (steps(), 0);
        EXPECT_TRUE (editor.statusText.isEmpty()) << editor.statusText;
    }
}

INSTANTIATE_TEST_SUITE_P (Ways, DialogAnswerTest,
                          ::testing::Values (Answer { "RingIt", true }, Answer { "Return", true },
                                             Answer { "Cancel", false }, Answer { "Escape", false }),
                          [] (const auto& row) { return std::string (row.param.name); });

class DialogAtClosingTest : public CallsTest, public ::testing::WithParamInterface<bool> {};

TEST_P (DialogAtClosingTest, ChangesNothing)
{
    const bool answered = GetParam();
    writtenBefore ("SS", 3.0f);
    auto& editor = open();
    editor.writeButton.onClick();
    auto* dialog = modal<juce::AlertWindow>();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("calls")->setText ("BBB");
    if (answered)
        dialog->exitModalState (1); // RING IT, its answer still on its way

    rig.close();
    pump();
    EXPECT_EQ (modal<juce::AlertWindow>(), nullptr);
    EXPECT_EQ (myTouch(), "SS");
    EXPECT_EQ (touch(), 3.0f);
    EXPECT_EQ (steps(), 0);
}

INSTANTIATE_TEST_SUITE_P (EditorClosed, DialogAtClosingTest, ::testing::Bool(),
                          [] (const auto& row) { return std::string (row.param ? "JustAfterRingIt" : "WhileOpen"); });

TEST_F (CallsTest, ASecondDialogReplacesTheFirstWhichAnswersNothing)
{
    writtenBefore ("SS", 3.0f);
    auto& editor = open();
    editor.writeButton.onClick();
    juce::Component::SafePointer<juce::AlertWindow> first (modal<juce::AlertWindow>());
    ASSERT_NE (first, nullptr);
    first->getTextEditor ("calls")->setText ("BBB");
    first->exitModalState (1); // its answer is on its way when the second opens

    editor.writeButton.onClick();
    EXPECT_EQ (first, nullptr);
    pump();
    EXPECT_EQ (myTouch(), "SS");
    ASSERT_NE (editor.touchDialog, nullptr);
    EXPECT_EQ (editor.touchDialog->getTextEditor ("calls")->getText(), "SS");
}

//==================================================================================================
// What RING IT writes.

struct Written
{
    const char* name;
    std::string text;
    std::string touch;
};

void PrintTo (const Written& written, std::ostream* os)
{
    *os << written.name;
}

class WrittenTouchTest : public CallsTest, public ::testing::WithParamInterface<Written> {};

TEST_P (WrittenTouchTest, BecomesTheMineTouchAsOneStep)
{
    const auto& w = GetParam();
    writtenBefore ("SS", 3.0f);
    auto& editor = open();

    editor.myTouchWritten (juce::String::fromUTF8 (w.text.c_str()));

    const bool mine = ! w.touch.empty();
    EXPECT_EQ (myTouch(), w.touch);
    EXPECT_EQ (touch(), mine ? 8.0f : 0.0f);
    EXPECT_EQ (editor.statusText.toStdString(), mine ? "TOUCH  |  MINE  |  " + w.touch : std::string ("TOUCH  |  OFF"));
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (newestUndoLabel (processor().undoManager).toStdString(),
               mine ? "TOUCH  " + w.touch : std::string ("TOUCH  OFF"));

    // The touch and TOUCH go back, and come again, together.
    ASSERT_TRUE (processor().undoManager.undo());
    EXPECT_EQ (myTouch(), "SS");
    EXPECT_EQ (touch(), 3.0f);
    ASSERT_TRUE (processor().undoManager.redo());
    EXPECT_EQ (myTouch(), w.touch);
    EXPECT_EQ (touch(), mine ? 8.0f : 0.0f);
}

const std::string sixtyFour = std::string (30, 'P') + std::string (30, 'B') + "SSSS";

INSTANTIATE_TEST_SUITE_P (
    Texts, WrittenTouchTest,
    ::testing::Values (Written { "LowerCaseAndASpace", "ppb s", "PPBS" },
                       Written { "AlreadyClean", "PBSPB", "PBSPB" },
                       Written { "OtherLettersAndSigns", "pXb-Q s!1\tB\n", "PBSB" },
                       Written { "OnlyOtherCharacters", "xyz 12, ?!", "" },
                       Written { "Nothing", "", "" },
                       Written { "OtherScriptsAreNoCalls", "\xc3\x9f\xce\xa1\xd0\x92 p", "P" },
                       Written { "HundredLettersKeepTheFirst64", sixtyFour + std::string (36, 'B'), sixtyFour },
                       Written { "TheCutCountsLettersOnly", "p-p-" + sixtyFour.substr (2) + "bbbb", sixtyFour }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST_F (CallsTest, AnEmptyTouchWrittenAgainIsStillAStep)
{
    auto& editor = open();
    editor.myTouchWritten ("");
    editor.myTouchWritten ("--");
    EXPECT_EQ (steps(), 2);
    EXPECT_EQ (touch(), 0.0f);
    EXPECT_EQ (editor.statusText, "TOUCH  |  OFF");
}

TEST_F (CallsTest, TheWrittenTouchRingsAsMine)
{
    // The same instrument with the same touch given to the tower directly, and without one.
    const auto reference = [] (const std::string& calls, float touchChoice) {
        EditorOnProcessor other;
        other.processor.currentHeld.material.myTouch = calls;
        other.processor.postHeld();
        setTower (other.processor, keld::tarn::rowTouch, touchChoice);
        startRinging (other.processor);
        return ring (other.processor, blocksOfRinging);
    };

    auto& editor = open();
    editor.myTouchWritten ("s b");
    startRinging (processor());
    EXPECT_EQ (ringerA (processor()).touchLength, 2);
    const auto written = ring (processor(), blocksOfRinging);

    ASSERT_FALSE (reference ("SB", 8.0f) == reference ("", 0.0f)) << "the touch must change what rings";
    EXPECT_TRUE (written == reference ("SB", 8.0f));

    // One UNDO: plain ringing again.
    ASSERT_TRUE (processor().undoManager.undo());
    play (processor(), 1);
    EXPECT_EQ (ringerA (processor()).touchLength, 0);
}

//==================================================================================================
// In a real window: the press on WRITE is a gesture of its own, and its naming (at the release and
// later) leaves the step RING IT makes as it is.

class CallsWindowTest : public EditorWindowTest
{
};

TEST_F (CallsWindowTest, TheWritingStepKeepsItsName)
{
    setTower (rig.processor, keld::tarn::rowTouch, 8.0f);
    settle();
    editor().timerCallback(); // WRITE shows while TOUCH is MINE
    ASSERT_TRUE (editor().writeButton.isShowing());
    const int before = steps();

    auto& write = editor().writeButton;
    screen->click (write, write.getLocalBounds().getCentre().toFloat(), ui::leftButton());
    run (50);
    auto* dialog = modal<juce::AlertWindow>();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("calls")->setText ("ppb s");
    dialog->getPeer()->handleKeyPress (juce::KeyPress::returnKey, 0);
    runPastTheNamings(); // past the release's late naming

    EXPECT_EQ (rig.processor.currentHeld.material.myTouch, "PPBS");
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (newest(), "TOUCH  PPBS");
}
} // namespace
