#pragma once

#include "processor/standalone/PluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace keld::standalone
{
/** The application's window: the processor's editor under a title bar with an Options button (the
    audio and MIDI settings, saving and loading the state, and the reset to the default state).
    It opens where it was last closed ("windowX", "windowY" in the frame's settings), or else in
    the middle of the main screen; it follows the editor's size and, when the editor is
    resizable, resizes within the editor's own limits. Wherever it opens and whatever size the
    editor takes, it is kept on the screen it is on, title bar and header first (see
    `placeOnItsScreen`). Made only when the desktop has a display. */
class MainWindow final : public juce::DocumentWindow
{
public:
    explicit MainWindow (PluginHolder&);
    ~MainWindow() override;

    void closeButtonPressed() override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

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
    juce::Rectangle<int> openingBounds() const;
    juce::Rectangle<int> placedOnScreen (juce::Rectangle<int> bounds) const;
    juce::BorderSize<int> nativeFrame() const;

    PluginHolder& holder;
    juce::TextButton optionsButton { "Options" };
    std::unique_ptr<EditorConstrainer> constrainer;

    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};
} // namespace keld::standalone
