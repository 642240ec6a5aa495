// RESET: the ticked parts of the sound back to the start as one undo step. The panel itself opens
// and closes with the RANDOM dock's code (RandomDocks.cpp); what each part puts back is
// SoundParts.cpp.

#include "editor/PluginEditor.h"

#include "editor/SoundParts.h"
#include "look/MenuSteps.h"
#include "processor/PluginProcessor.h"

void KeldTarnEditor::resetParts (const juce::StringArray& names)
{
    using namespace keld::tarn;
    auto& p = processorRef;
    if (names.isEmpty())
    {
        if (resetPanel != nullptr)
        {
            resetPanel->message = "NOTHING TICKED";
            resetPanel->repaint();
        }
        return;
    }

    auto tower = ui::plainValues (p.towerParams);
    auto harp = ui::plainValues (p.harpParams);
    const auto before = p.currentHeld;

    parts::resetTower (tower, p.currentHeld.material, p.currentHeld.townFromClip,
                       parts::onlyFrom (names, parts::towerParts()));
    parts::resetHarp (harp, p.currentHeld.lanes, parts::onlyFrom (names, parts::harpParts()));

    const auto label = "RESET  " + names.joinIntoString (" ");
    parts::applyStep (p, label, tower, harp, before);

    if (resetPanel != nullptr)
    {
        resetPanel->message = label + "  (UNDO takes it back)";
        resetPanel->repaint();
    }
}
