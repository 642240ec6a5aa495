// Hooks for what later work builds, each in a file of its own: until then a hook does nothing
// (no placeholder drawing, no stand-in widget). Whoever builds one moves it out of this file.

#include "editor/PluginEditor.h"

// The MIDI menu and the view menu (skins and sizes).
void KeldTarnEditor::showMidiMenu() {}
void KeldTarnEditor::showViewMenu() {}

// The RANDOM dock, the RESET panel and the history panel.
void KeldTarnEditor::toggleRandomDock() {}
void KeldTarnEditor::toggleResetPanel() {}
void KeldTarnEditor::toggleHistory() {}
void KeldTarnEditor::randomFromMidi() {}
void KeldTarnEditor::rebuildOpenDocks() {}

// The harp page's clip chooser.
void KeldTarnEditor::chooseHarpClip() {}

// Calls and the written touch.
void KeldTarnEditor::callBob() {}
void KeldTarnEditor::callSingle() {}
void KeldTarnEditor::writeTouch() {}

// Clicks on the tower view's cards and town strip, and clips dropped on the window.
void KeldTarnEditor::contentClicked (const juce::MouseEvent&) {}
bool KeldTarnEditor::isInterestedInFileDrag (const juce::StringArray&) { return false; }
void KeldTarnEditor::filesDropped (const juce::StringArray&, int, int) {}
