// The HISTORY key's panel: the processor's undo steps, opened and closed by the key, by Escape and
// by the panel's own CLOSE; its clicks report in the status line.

#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

void KeldTarnEditor::toggleHistory()
{
    if (historyPanel != nullptr)
    {
        historyPanel.reset();
        historyKey.setToggleState (false, juce::dontSendNotification);
        return;
    }

    historyPanel = std::make_unique<keld::tarn::ui::HistoryPanel> (processorRef.undoManager);
    historyPanel->onStatus = [this] (const juce::String& text) { showStatus (text); };
    // As UNDO and REDO do: a move still waiting in the parameter tree is recorded before the jump,
    // not after it, where it would wipe the steps just undone.
    historyPanel->undoStep = [this] { return processorRef.undoStep(); };
    historyPanel->redoStep = [this] { return processorRef.redoStep(); };

    // The panel asks from inside its own click or key handler: it goes later, and only if it is
    // still the one open (a close that arrives after the key closed it, or after the editor went,
    // does nothing).
    historyPanel->onClose = [editor = juce::Component::SafePointer<KeldTarnEditor> (this),
                             panel = juce::Component::SafePointer<juce::Component> (historyPanel.get())]
    {
        juce::MessageManager::callAsync ([editor, panel]
        {
            if (editor != nullptr && panel != nullptr && editor->historyPanel.get() == panel.getComponent())
                editor->toggleHistory();
        });
    };

    content.addAndMakeVisible (*historyPanel);
    historyKey.setToggleState (true, juce::dontSendNotification);
    layoutContent();
}

bool KeldTarnEditor::historyOpen() const
{
    return historyPanel != nullptr;
}
