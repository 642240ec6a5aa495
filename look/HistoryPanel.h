#pragma once

#include "look/WindowOnly.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/UndoSteps.h"

#include <functional>
#include <vector>

namespace keld::tarn::ui
{
/** The list of undo steps over the processor's undo manager.

    Every named undo step of the program carries a stamped name (processor/UndoSteps.h): the
    label, the unit separator U+001F, then the time the step was made; the history shows both.

    Rows, top to bottom, with R redo steps and U undo steps (R + U + 1 rows):
      0 .. R - 1       the redo steps, the farthest first (faded);
      R                the current state, undo step 0, shown "NOW   " and highlighted;
      R + 1 .. R + U - 1  the older undo steps;
      R + U            "OPENED", the state before the oldest step still held.
    A click on a row redoes or undoes up to it, one step at a time through `undoStep` and
    `redoStep`, until as many steps are left to undo as the row had below it: a step that lands on
    top meanwhile (a move the first undo records) is undone too. The panel polls the undo manager
    every 200 ms and redraws only when a name changed (stamps included), so steps made anywhere
    show by themselves.
    Message thread only. */
class HistoryPanel : public juce::Component, public juce::ListBoxModel, public juce::Timer
{
public:
    /** The character between a step's label and its time stamp (`keld::tarn::undo::separator`). */
    static constexpr juce::juce_wchar separator = keld::tarn::undo::separator;

    /** A stamped step name for `label`: `keld::tarn::undo::stepName`. */
    static juce::String name (const juce::String& label) { return keld::tarn::undo::stepName (label); }

    /** The label of a stamped name, "CHANGE" when it is empty: `keld::tarn::undo::labelOf`. */
    static juce::String labelOf (const juce::String& stamped) { return keld::tarn::undo::labelOf (stamped); }

    /** The time of a stamped name as the local "%H:%M:%S", or "" when it has no stamp above 0. */
    static juce::String timeOf (const juce::String& stamped);

    /** Shows the history of `undoManager`, which must outlive the panel. */
    explicit HistoryPanel (juce::UndoManager& undoManager);
    ~HistoryPanel() override;

    /** Reads the undo manager again; stores, scrolls and repaints only when a name changed. */
    void reload();

    /** Asked to close the panel (CLOSE, Escape); the owner destroys it, never inside the call. */
    std::function<void()> onClose;

    /** Receives the status text after a click moved through the history. */
    std::function<void (const juce::String&)> onStatus;

    /** One step back and one step forward for a click; each returns whether there was a step to
        move. Empty: the undo manager's own undo and redo. The editor gives the processor's, which
        record what the parameter tree still holds first. */
    std::function<bool()> undoStep, redoStep;

    juce::UndoManager& undoManager;
    juce::ListBox list;
    juce::TextButton closeButton { "CLOSE" };
    juce::StringArray undoNames; // newest first
    juce::StringArray redoNames; // nearest first

    /** The row of the current state (the number of redo steps). */
    int currentRow() const noexcept { return redoNames.size(); }

    /** What row `row` shows: its label as drawn ("NOW   " before the current one) and its time;
        "" past the last row. */
    juce::String rowLabel (int row) const;
    juce::String rowTime (int row) const;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void timerCallback() override;

private:
    /** What a row shows, worked out when the history is read so that painting only draws. */
    struct RowText
    {
        juce::String label; // upper case, "NOW   " before it on the current row
        juce::String time;  // "" for none
    };
    std::vector<RowText> rowTexts;

    void makeRowTexts();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryPanel)
};
} // namespace keld::tarn::ui
