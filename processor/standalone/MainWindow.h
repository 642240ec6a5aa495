#pragma once

#include "processor/standalone/PluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace keld::standalone
{
/** The application's window: the processor's editor under a title bar with an Options button (the
    audio and MIDI settings, saving and loading the state, and the reset to the default state).
    It opens where it was last closed ("windowX", "windowY" in the frame's settings), kept on a
    screen, or else in the middle of the main screen; it follows the editor's size and, when the
    editor is resizable, resizes within the editor's own limits. Made only when the desktop has a
    display. */
class MainWindow final : public juce::DocumentWindow
{
public:
    explicit MainWindow (PluginHolder&);
    ~MainWindow() override;

    void closeButtonPressed() override;
    void resized() override;

    /** The Options menu's items, by their ids. */
    enum MenuItem
    {
        audioSettings = 1,
        saveState,
        loadState,
        resetState
    };

    void runMenuItem (int item);

private:
    class EditorHost;
    class EditorConstrainer;

    void showEditor();
    void showOptionsMenu();
    juce::Rectangle<int> placeOnScreen() const;

    PluginHolder& holder;
    juce::TextButton optionsButton { "Options" };
    std::unique_ptr<EditorConstrainer> constrainer;

    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};
} // namespace keld::standalone
