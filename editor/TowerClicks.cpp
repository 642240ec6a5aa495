// Presses on the tower view's own surface: a loom card draws one step at a time under a plain
// click and opens its card menu (LENGTH, fills) under a popup click; the town strip opens the menu
// of MIDI clips under any click. Every change is one named undo step; the card edits themselves
// are the processor's (CardEdits.cpp), the clips are read by its clip import.

#include "editor/PluginEditor.h"

#include "editor/ClipFiles.h"
#include "look/MenuSteps.h"
#include "look/PopupClick.h"
#include "processor/PluginProcessor.h"
#include "tower/Params.h"

#include <algorithm>
#include <cmath>

namespace
{
using Editor = KeldTarnEditor;

/** The lengths the card menu offers, in menu order; item id 100 + the length. */
constexpr int cardLengths[] = { 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 16, 24, 32 };
constexpr int lengthBase = 100;

/** The town menu's items: the clip roles by id (a card or a ringer clip: the first ringer's id). */
enum TownItem
{
    townAsTown = 1,
    townAsBells = 2,
    townLetGoOfBells = 3,
    townAsCard = 10,
    townAsRingerClip = 20
};
} // namespace

//==================================================================================================
void KeldTarnEditor::contentClicked (const juce::MouseEvent& e)
{
    // Rounded as the press's route was found (Gestures.cpp), so a popup click that was left to a
    // card or the strip always finds it.
    const juce::Point<int> at ((int) std::lround (e.position.x), (int) std::lround (e.position.y));

    for (int r = 0; r < keld::tarn::numRingers; ++r)
    {
        const auto area = rows[(size_t) r].loomArea;
        if (! area.contains (at))
            continue;

        if (keld::tarn::ui::isPopupClick (e))
        {
            showLoomMenu (r);
            return;
        }

        // The cells as the card is painted: at least 16 to the area's width.
        const auto card = processorRef.shownCard (r);
        const float cell = (float) area.getWidth() / (float) std::max (card.length, 16);
        const int step = (int) ((float) (at.x - area.getX()) / cell);
        if (step < std::max (card.length, 1))
            processorRef.editCardStep (r, step);
        return;
    }

    if (townStrip.contains (at))
        showTownMenu();
}

//==================================================================================================
juce::PopupMenu KeldTarnEditor::loomMenu (int ringer) const
{
    const int r = juce::jlimit (0, keld::tarn::numRingers - 1, ringer);
    const int shown = processorRef.shownCard (r).length;

    juce::PopupMenu lengths;
    for (const int n : cardLengths)
        lengths.addItem (lengthBase + n, juce::String (n) + " STEPS", true, n == shown);

    juce::PopupMenu menu;
    menu.addSectionHeader ("CARD " + keld::tarn::ringerLetter (r) + "  (DRAWING ON IT MAKES IT MINE)");
    menu.addSubMenu ("LENGTH", lengths, true);
    menu.addItem (1, "CLEAR  (every step UNDER)");
    menu.addItem (2, "ALL OVER");
    menu.addItem (3, "ALL KNOTS");
    return menu;
}

void KeldTarnEditor::showLoomMenu (int ringer)
{
    const int r = juce::jlimit (0, keld::tarn::numRingers - 1, ringer);
    keld::tarn::ui::showMenuAtMouse (loomMenu (r), *this, [this, r] (int result) { applyLoomChoice (r, result); });
}

void KeldTarnEditor::applyLoomChoice (int ringer, int result)
{
    const int r = juce::jlimit (0, keld::tarn::numRingers - 1, ringer);
    if (result >= 1 && result <= 3)
        processorRef.fillCard (r, (juce::uint8) (result - 1));
    else if (result >= lengthBase)
        processorRef.setCardLength (r, std::min (result - lengthBase, keld::tarn::Card::maxSteps));
}

//==================================================================================================
juce::PopupMenu KeldTarnEditor::townMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("MIDI CLIPS  (OR DROP ONE ANYWHERE)");
    menu.addItem (townAsTown, "LOAD A CLIP AS TOWN...");
    menu.addItem (townAsBells, "LOAD A CLIP AS BELLS...");
    for (int r = 0; r < keld::tarn::numRingers; ++r)
        menu.addItem (townAsCard + r, "LOAD A CLIP AS CARD " + keld::tarn::ringerLetter (r) + "...");
    for (int r = 0; r < keld::tarn::numRingers; ++r)
        menu.addItem (townAsRingerClip + r, "LOAD A CLIP AS RINGER " + keld::tarn::ringerLetter (r) + "...");
    menu.addSeparator();
    menu.addItem (townLetGoOfBells, "LET GO OF THE CLIP'S BELLS", ! processorRef.currentHeld.material.bells.empty());
    return menu;
}

void KeldTarnEditor::showTownMenu()
{
    keld::tarn::ui::showMenuAtMouse (townMenu(), *this, [this] (int result) { applyTownChoice (result); });
}

void KeldTarnEditor::applyTownChoice (int result)
{
    const int first = result >= townAsRingerClip ? townAsRingerClip : townAsCard;
    const int ringer = juce::jlimit (0, keld::tarn::numRingers - 1, result - first);
    if (result == townAsTown)
        chooseClip (KeldTarnProcessor::clipTown, 0);
    else if (result == townAsBells)
        chooseClip (KeldTarnProcessor::clipBells, 0);
    else if (result >= townAsRingerClip)
        chooseClip (KeldTarnProcessor::clipRingerClip, ringer);
    else if (result >= townAsCard)
        chooseClip (KeldTarnProcessor::clipCard, ringer);
    else if (result == townLetGoOfBells)
        letGoOfClipBells();
}

void KeldTarnEditor::letGoOfClipBells()
{
    auto& held = processorRef.currentHeld;
    if (! held.material.bells.empty())
    {
        const auto before = held;
        held.material.bells.clear();
        keld::tarn::ui::beginNamedStep (processorRef.apvts, processorRef.undoManager, "CLEAR CLIP BELLS");
        processorRef.addHeldStep (before);
    }
    showStatus ("BELLS  |  THE CLIP'S BELLS LET GO  |  THE KEYS AND THE TOWN RING AGAIN");
}

//==================================================================================================
void KeldTarnEditor::chooseClip (int use, int ringer)
{
    openClipChooser ("Load a MIDI clip", [use, ringer] (Editor& editor, const juce::File& file)
                     {
                         editor.clipChosen (file, use, ringer);
                     });
}

void KeldTarnEditor::clipChosen (const juce::File& file, int use, int ringer)
{
    if (file == juce::File())
        return; // cancelled
    if (const auto problem = keld::tarn::clips::problemWith (file); problem.isNotEmpty())
    {
        showStatus (problem);
        return;
    }
    showStatus (processorRef.loadClip (file, (KeldTarnProcessor::ClipUse) use, ringer));
}
