/*
 * Opens popup menus at the mouse and starts named undo steps. `showMenuAtMouse` reports the chosen
 * item only while `owner` still exists. `beginNamedStep` has the tree record its state first, then
 * opens a transaction named by `HistoryPanel::name`.
 */
#include "look/MenuSteps.h"

#include "look/HistoryPanel.h"

namespace keld::tarn::ui
{
void showMenuAtMouse (juce::PopupMenu menu, juce::Component& owner, std::function<void (int)> chosen)
{
    const auto at = juce::Desktop::getMousePosition();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 0, 0 }),
                        [safe = juce::Component::SafePointer<juce::Component> (&owner), chosen = std::move (chosen)] (int result)
                        {
                            // A result of 0 means the menu was dismissed with nothing chosen, so
                            // `chosen` is not called.
                            if (safe != nullptr && result != 0)
                                chosen (result);
                        });
}

void beginNamedStep (juce::AudioProcessorValueTreeState& tree, juce::UndoManager& undo, const juce::String& label)
{
    tree.copyState(); // makes the tree record what it still holds, in the step that is open
    undo.beginNewTransaction (HistoryPanel::name (label));
}
} // namespace keld::tarn::ui
