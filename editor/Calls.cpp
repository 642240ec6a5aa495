// The tower's calls from the window: BOB and SINGLE ask the ringers for one call at their next
// lead end, and WRITE opens a small dialog in which the player writes a touch of their own (one
// call a lead end), which becomes the MINE touch and sets TOUCH to MINE as one undo step.

#include "editor/PluginEditor.h"
#include "look/MenuSteps.h"
#include "processor/PluginProcessor.h"

namespace
{
using Editor = KeldTarnEditor;

/** The most calls a written touch keeps. */
constexpr int touchLimit = 64;

/** TOUCH's choices set by writing a touch. */
constexpr float touchOff = 0.0f;
constexpr float touchMine = 8.0f;

/** Hands `call` to the tower for its next block; a call not yet taken is replaced, so of two
    presses before the block only the later one rings. */
void askForCall (Editor& editor, keld::tarn::Call call, const char* status)
{
    editor.processorRef.towerEngine.pendingCall.exchange (call);
    editor.showStatus (status);
}

/** The touch a written text stands for: its letters P, B and S in upper case, in order, at most
    `touchLimit` of them; everything else is left out. */
juce::String touchOf (const juce::String& text)
{
    return text.toUpperCase().retainCharacters ("PBS").substring (0, touchLimit);
}
} // namespace

//==================================================================================================
void KeldTarnEditor::callBob()
{
    askForCall (*this, keld::tarn::Call::bob, "BOB  |  AT THE NEXT LEAD END");
}

void KeldTarnEditor::callSingle()
{
    askForCall (*this, keld::tarn::Call::single, "SINGLE  |  AT THE NEXT LEAD END");
}

//==================================================================================================
void KeldTarnEditor::writeMyTouch()
{
    // The editor owns the dialog, so it closes with the editor and never outlives it.
    touchDialog = std::make_unique<juce::AlertWindow> (
        "WRITE A TOUCH",
        "One letter per lead end, round and round:  P  plain,  B  bob,  S  single.  For example  PPBPS",
        juce::MessageBoxIconType::NoIcon, this);
    touchDialog->addTextEditor ("calls", juce::String (processorRef.currentHeld.material.myTouch), "CALLS");
    touchDialog->addButton ("RING IT", 1, juce::KeyPress (juce::KeyPress::returnKey));
    touchDialog->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // A dialog closed with the editor, or replaced by a newer one, answers nothing.
    const juce::Component::SafePointer<juce::AlertWindow> dialog (touchDialog.get());
    const juce::Component::SafePointer<Editor> safe (this);
    touchDialog->enterModalState (true, juce::ModalCallbackFunction::create ([safe, dialog] (int result) {
        if (safe == nullptr || dialog == nullptr)
            return;
        const auto calls = dialog->getTextEditorContents ("calls");
        safe->touchDialog.reset();
        if (result == 1)
            safe->myTouchWritten (calls);
    }));
}

void KeldTarnEditor::myTouchWritten (const juce::String& calls)
{
    const auto before = processorRef.currentHeld;
    const auto touch = touchOf (calls);
    processorRef.currentHeld.material.myTouch = touch.toStdString();

    auto values = keld::tarn::ui::plainValues (processorRef.towerParams);
    values[(size_t) keld::tarn::rowTouch] = touch.isEmpty() ? touchOff : touchMine;

    keld::tarn::ui::beginNamedStep (processorRef.apvts, processorRef.undoManager,
                                    "TOUCH  " + (touch.isEmpty() ? juce::String ("OFF") : touch));
    processorRef.applyValues (values);
    processorRef.addHeldStep (before);

    showStatus (touch.isEmpty() ? juce::String ("TOUCH  |  OFF") : "TOUCH  |  MINE  |  " + touch);
}
