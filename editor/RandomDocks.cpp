// The RANDOM dock and the RESET panel in the window: opening and closing them (at most one at a
// time, their ticks and amount kept in the settings file), following INSTRUMENT, and the RANDOM
// dock's ROLL and ORIGINAL. The roll itself is RandomRoll.cpp; RESET's handler ResetPanel.cpp.

#include "editor/PluginEditor.h"

#include "editor/EditorSettings.h"
#include "editor/RandomRoll.h"
#include "editor/SoundParts.h"
#include "look/MenuSteps.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
using Editor = KeldTarnEditor;
using Dock = keld::tarn::ui::RandomDock;

/** What tells the two docks apart in the window: where it lives, the key that shows it open, and
    its settings key. */
struct Role
{
    std::unique_ptr<Dock> Editor::*slot;
    Editor::Key Editor::*key;
    const char* settingsKey;
    void (Editor::*toggle)();
};

const Role randomRole { &Editor::randomDock, &Editor::randomKey, keld::tarn::settings::randomDockKey, &Editor::toggleRandomDock };
const Role resetRole { &Editor::resetPanel, &Editor::resetKey, keld::tarn::settings::resetPanelKey, &Editor::toggleResetPanel };

/** Whether the sound from before the first roll is what plays now (a roll undone, say): every
    parameter ORIGINAL would write already at its value, and the material and lanes the same. */
bool originalPlays (const KeldTarnProcessor& p)
{
    const auto same = [] (const auto& params, const auto& values, auto skip) {
        for (size_t i = 0; i < values.size(); ++i)
            if (! skip ((int) i) && std::abs (params[i]->convertTo0to1 (values[i]) - params[i]->getValue()) > 1.0e-5f)
                return false;
        return true;
    };
    const auto& held = p.currentHeld;
    const auto& original = *p.originalHeld;
    return same (p.towerParams, *p.originalTowerValues, [] (int) { return false; })
        && (! p.originalHarpValues.has_value()
            || same (p.harpParams, *p.originalHarpValues,
                     [] (int row) { return keld::rowandel::getParamSpec (row).kind == keld::ParamKind::momentary; }))
        && held.material == original.material && held.townFromClip == original.townFromClip
        && held.lanes == original.lanes;
}

/** The close button and Escape: the dock goes after the click or key that asked for it. */
std::function<void()> closeLater (Editor& editor, const Role& role)
{
    return [safe = juce::Component::SafePointer<Editor> (&editor), role] {
        juce::MessageManager::callAsync ([safe, role] {
            if (safe != nullptr && (safe.getComponent()->*role.slot) != nullptr)
                (safe.getComponent()->*role.toggle)();
        });
    };
}

void open (Editor& editor, const Role& role, std::unique_ptr<Dock> dock)
{
    if (editor.settings != nullptr)
        dock->setState (editor.settings->getValue (role.settingsKey));
    dock->onClose = closeLater (editor, role);

    auto& slot = editor.*role.slot;
    slot = std::move (dock);
    editor.dockInstrument = editor.currentInstrument();
    editor.content.addAndMakeVisible (*slot);
    (editor.*role.key).setToggleState (true, juce::dontSendNotification);
    editor.layoutContent();
    slot->grabKeyboardFocus();
}

void close (Editor& editor, const Role& role)
{
    auto& slot = editor.*role.slot;
    if (editor.settings != nullptr)
    {
        editor.settings->setValue (role.settingsKey, slot->getState());
        editor.settings->saveIfNeeded();
    }
    slot.reset();
    (editor.*role.key).setToggleState (false, juce::dontSendNotification);
}

/** The first half of a toggle: closes the dock of `role` when it is open (true), else closes the
    other one, so that at most one is open (false: open this one now). */
bool closedOrMadeRoom (Editor& editor, const Role& role, const Role& other)
{
    if (editor.*role.slot != nullptr)
    {
        close (editor, role);
        return true;
    }
    if (editor.*other.slot != nullptr)
        (editor.*other.toggle)();
    return false;
}
} // namespace

//==================================================================================================
void KeldTarnEditor::toggleRandomDock()
{
    if (closedOrMadeRoom (*this, randomRole, resetRole))
        return;

    auto dock = keld::tarn::parts::makeRandomDock (currentInstrument());
    dock->onRoll = [this] (const juce::StringArray& names, float amount) { rollParts (names, amount); };
    dock->onOriginal = [this] { switchOriginal(); };
    dock->setOriginal (processorRef.originalTowerValues.has_value(), processorRef.showingOriginal);
    open (*this, randomRole, std::move (dock));
}

void KeldTarnEditor::toggleResetPanel()
{
    if (closedOrMadeRoom (*this, resetRole, randomRole))
        return;

    auto panel = keld::tarn::parts::makeResetPanel (currentInstrument());
    panel->onRoll = [this] (const juce::StringArray& names, float) { resetParts (names); };
    open (*this, resetRole, std::move (panel));
}

bool KeldTarnEditor::randomDockOpen() const
{
    return randomDock != nullptr;
}

bool KeldTarnEditor::resetPanelOpen() const
{
    return resetPanel != nullptr;
}

void KeldTarnEditor::randomFromMidi()
{
    if (randomDock == nullptr)
        toggleRandomDock();
    if (randomDock != nullptr)
        randomDock->roll();
}

void KeldTarnEditor::rebuildOpenDocks()
{
    // Closing stores the state text and opening reads it back: the ticks that still name a part
    // of the new instrument stay, and so does the amount.
    for (const auto* role : { &randomRole, &resetRole })
    {
        if (this->*(role->slot) != nullptr)
        {
            (this->*(role->toggle))();
            (this->*(role->toggle))();
        }
    }
}

void KeldTarnEditor::pollDocks()
{
    if (randomDock != nullptr)
        randomDock->setOriginal (processorRef.originalTowerValues.has_value(), processorRef.showingOriginal);
    if ((randomDock != nullptr || resetPanel != nullptr) && dockInstrument != currentInstrument())
        rebuildOpenDocks();
}

void KeldTarnEditor::layoutDocks()
{
    for (auto* dock : { randomDock.get(), resetPanel.get() })
        if (dock != nullptr)
            dock->setBounds (dockBounds ((int) dock->chips.size()));
}

void KeldTarnEditor::frontDocks()
{
    for (auto* dock : { randomDock.get(), resetPanel.get() })
        if (dock != nullptr)
            dock->toFront (false);
}

//==================================================================================================
void KeldTarnEditor::rollParts (const juce::StringArray& names, float amount)
{
    using namespace keld::tarn;
    auto& p = processorRef;
    auto tower = ui::plainValues (p.towerParams);
    auto harp = ui::plainValues (p.harpParams);

    // The original is the sound before the first roll of a series, or the original itself when
    // it is what plays now.
    if (! p.originalTowerValues.has_value() || p.showingOriginal)
    {
        p.originalTowerValues = tower;
        p.originalHarpValues = harp;
        p.originalHeld = p.currentHeld;
    }

    const auto before = p.currentHeld;
    const auto towerNames = parts::onlyFrom (names, parts::towerParts());
    const auto harpNames = parts::onlyFrom (names, parts::harpParts());
    if (! towerNames.isEmpty())
        roll::rollTower (tower, p.currentHeld.material, p.currentHeld.townFromClip, towerNames, amount, p.rollRandom);
    if (! harpNames.isEmpty())
        roll::rollHarp (harp, p.currentHeld.lanes, harpNames, amount, p.rollRandom);

    const auto label = "RANDOM  " + names.joinIntoString (" ");
    parts::applyStep (p, label, tower, harp, before);

    p.rollTowerValues = tower;
    p.rollHarpValues = harp;
    p.rollHeld = p.currentHeld;
    p.showingOriginal = false;

    if (randomDock != nullptr)
    {
        randomDock->message = label + "   (KEY, SCALE, INPUT, TEMPO, HOLD AND CHANNELS NEVER CHANGE)";
        randomDock->repaint();
        randomDock->setOriginal (true, false);
    }
}

void KeldTarnEditor::switchOriginal()
{
    using namespace keld::tarn;
    auto& p = processorRef;
    if (p.originalTowerValues.has_value())
    {
        const auto before = p.currentHeld;
        if (p.showingOriginal)
        {
            p.currentHeld = p.rollHeld;
            parts::applyStep (p, "BACK TO RANDOM", p.rollTowerValues, p.rollHarpValues, before);
        }
        else
        {
            // What plays now, with any edits made after the roll, is what BACK TO RANDOM brings;
            // unless it is the original itself (the roll was undone): then the last roll stays.
            if (! p.originalHeld.has_value() || ! originalPlays (p))
            {
                p.rollTowerValues = ui::plainValues (p.towerParams);
                p.rollHarpValues = ui::plainValues (p.harpParams);
                p.rollHeld = p.currentHeld;
            }
            p.currentHeld = p.originalHeld.value_or (p.currentHeld);
            parts::applyStep (p, "ORIGINAL", *p.originalTowerValues, p.originalHarpValues.value_or (p.rollHarpValues),
                              before);
        }
        p.showingOriginal = ! p.showingOriginal;
    }

    if (randomDock != nullptr)
    {
        randomDock->setOriginal (p.originalTowerValues.has_value(), p.showingOriginal);
        randomDock->message = p.showingOriginal ? "ORIGINAL: WHAT YOU HAD BEFORE YOU ROLLED" : "BACK TO THE ROLL";
        randomDock->repaint();
    }
}
