#pragma once

#include "editor/EditorSettings.h"
#include "app/PluginHolder.h"
#include "app/WindowPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace keld::standalone
{
/** The application's window: the processor's editor under a title bar with an Options button (the
    audio and MIDI settings, saving and loading the state, and the reset to the default state).
    It opens where it was last closed ("windowX", "windowY" in the frame's settings), or else in
    the middle of the main screen; it follows the editor's size and, when the editor is
    resizable, resizes within the editor's own limits and no larger than the window fits on the
    work area of the screen it is on (an editor that opens larger is made to fit before it shows).
    A drag of the editor's corner or of the window's edges changes only the size: the edges not
    dragged stay where they are, and the dragged ones stop at the work area.
    Wherever it opens and whatever size the editor takes, it is kept on the screen it is on, title
    bar and header first (see `placeOnItsScreen`). The reset to the default state asks first.
    Made only when the desktop has a display. */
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

    /** The question the reset asks, and its answers: RESET (1) puts everything back to the start,
        CANCEL (0, also Escape or closing the question) leaves everything as it is. */
    static constexpr const char* resetTitle = "RESET TO DEFAULT STATE";
    static constexpr const char* resetText =
        "Everything goes back to the start: the sound of THE TOWER and THE HARP, THE TOWN, the cards, "
        "the MIDI links and the HISTORY. UNDO cannot bring them back.\n\n"
        "Your presets, takes and audio and MIDI settings stay.";
    static constexpr const char* resetButtonText = "RESET";
    static constexpr const char* cancelButtonText = "CANCEL";

    /** The open question, while the reset is being asked. */
    juce::AlertWindow* getResetQuestion() const noexcept { return resetQuestion.get(); }

    /** The question's answer: 1 resets, anything else leaves everything as it is. */
    void resetAnswered (int answer);

    /** The work area of the screen the window is on, and what the window and the window
        manager's frame add around the editor. */
    keld::tarn::settings::WindowRoom room();

private:
    class EditorHost;
    class EditorConstrainer;
    class ScreenFit;

    void showEditor();
    void showOptionsMenu();
    void askToReset();
    juce::Rectangle<int> openingBounds() const;
    juce::Rectangle<int> placedOnScreen (juce::Rectangle<int> bounds) const;
    juce::BorderSize<int> nativeFrame() const;

    /** `room` while `edges` of the window are dragged: the work area only as far as the dragged
        edges may go, the others staying where they are (see `dragReach`). */
    keld::tarn::settings::WindowRoom roomForDrag (DraggedEdges edges);

    PluginHolder& holder;
    juce::TextButton optionsButton { "Options" };
    std::unique_ptr<EditorConstrainer> constrainer;
    std::unique_ptr<juce::AlertWindow> resetQuestion;

    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};
} // namespace keld::standalone
