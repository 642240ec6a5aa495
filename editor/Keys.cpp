// Undo, redo and Escape from the keyboard. The editor wants the keyboard focus, and keys that the
// focused control leaves alone come up to it.

#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

namespace
{
using Editor = KeldTarnEditor;
using Mods = juce::ModifierKeys;

/** The modifier keys that must match exactly. */
constexpr int keyboardModifiers = Mods::shiftModifier | Mods::ctrlModifier | Mods::altModifier | Mods::commandModifier;

/** A key with its exact modifiers, and what it does. */
struct KeyAction
{
    int key;       // lower case for letters
    int modifiers; // among keyboardModifiers
    void (*act) (Editor&);
};

void escape (Editor& editor);

const KeyAction keyActions[] = {
    { 'z', Mods::commandModifier, [] (Editor& e) { e.processorRef.undoStep(); } },
    { 'z', Mods::commandModifier | Mods::shiftModifier, [] (Editor& e) { e.processorRef.redoStep(); } },
    { 'y', Mods::commandModifier, [] (Editor& e) { e.processorRef.redoStep(); } },
    { juce::KeyPress::escapeKey, 0, escape },
};

/** One link of the Escape chain: whether it applies, and what it does. */
struct EscapeLink
{
    bool (*applies) (const Editor&);
    void (*act) (Editor&);
};

const EscapeLink escapeChain[] = {
    { [] (const Editor& e) { return e.processorRef.midiMap->learnTarget.load() >= 0; },
      [] (Editor& e)
      {
          e.processorRef.midiMap->learnTarget.exchange (-1);
          e.showStatus ("MIDI LEARN CANCELLED");
      } },
    // The thanks page stands in front of every dock and panel, so it goes first.
    { [] (const Editor& e) { return e.thanksShowing(); }, [] (Editor& e) { e.hideThanks(); } },
    { [] (const Editor& e) { return e.randomDockOpen(); }, [] (Editor& e) { e.toggleRandomDock(); } },
    { [] (const Editor& e) { return e.resetPanelOpen(); }, [] (Editor& e) { e.toggleResetPanel(); } },
    { [] (const Editor& e) { return e.historyOpen(); }, [] (Editor& e) { e.toggleHistory(); } },
    { [] (const Editor& e) { return e.harpPageShowing() && e.harpPage->page != 0; },
      [] (Editor& e) { e.harpPage->showPage (0); } },
};

/** The first link that applies, and only that one. */
void escape (Editor& editor)
{
    for (const auto& link : escapeChain)
    {
        if (link.applies (editor))
        {
            link.act (editor);
            return;
        }
    }
}
} // namespace

bool KeldTarnEditor::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const int lowered = code <= 255 ? (int) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) : code;
    const int modifiers = key.getModifiers().getRawFlags() & keyboardModifiers;

    for (const auto& action : keyActions)
    {
        if (action.key == lowered && action.modifiers == modifiers)
        {
            action.act (*this);
            return true;
        }
    }
    return false;
}
