// Hooks for what later work builds, each in a file of its own: until then a hook does nothing
// (no placeholder drawing, no stand-in widget). Whoever builds one moves it out of this file.

#include "editor/PluginEditor.h"

// The RANDOM dock and the RESET panel (neither is ever open until built).
void KeldTarnEditor::toggleRandomDock() {}
void KeldTarnEditor::toggleResetPanel() {}
bool KeldTarnEditor::randomDockOpen() const { return false; }
bool KeldTarnEditor::resetPanelOpen() const { return false; }
void KeldTarnEditor::randomFromMidi() {}
void KeldTarnEditor::rebuildOpenDocks() {}
