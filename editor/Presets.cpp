// The preset controls of the header: the preset menu (factory programs, MY PRESETS, the sibling
// product's presets), "<" and ">" through the programs with wrap-around, and SAVE.

#include "editor/Presets.h"

#include "editor/PluginEditor.h"
#include "editor/SafeFileName.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramList.h"

namespace keld::tarn::presets
{
const juce::StringArray& harpBanks()
{
    static const juce::StringArray banks { "CUERDAS", "DEDOS", "SURCOS", "ADORNOS", "TIEMPO",
                                           "ARCO", "DOS MANOS", "CANON", "PULSO" };
    return banks;
}

juce::Array<juce::File> listFolder (const juce::File& folder, const juce::String& pattern)
{
    if (! folder.isDirectory())
        return {};
    return folder.findChildFiles (juce::File::findFiles, false, pattern);
}

namespace
{
/** The programs of one bank as menu items, each ticked by `ticked (index)`. Says whether any is. */
bool addPrograms (juce::PopupMenu& menu, const juce::String& bank, const std::function<bool (int)>& ticked)
{
    const auto& programs = getPrograms();
    bool any = false;
    for (int i = 0; i < (int) programs.size(); ++i)
    {
        if (programs[(size_t) i].bank != bank)
            continue;
        const bool tick = ticked (i);
        menu.addItem (i + 1, programs[(size_t) i].name, true, tick);
        any = any || tick;
    }
    return any;
}

void addFiles (juce::PopupMenu& menu, const juce::Array<juce::File>& files, int firstId, int count)
{
    for (int k = 0; k < count; ++k)
        menu.addItem (firstId + k, files.getReference (k).getFileNameWithoutExtension());
}
} // namespace

juce::PopupMenu makeMenu (int currentProgram, const juce::String& currentName,
                          const juce::Array<juce::File>& user, const juce::Array<juce::File>& rowandel)
{
    const auto& programs = getPrograms();
    const auto ticked = [&] (int index) {
        return index == currentProgram && programs[(size_t) index].name == currentName;
    };

    juce::PopupMenu menu;
    menu.addSectionHeader ("THE TOWER");
    addPrograms (menu, "THE TOWER", ticked);

    menu.addSectionHeader ("THE HARP");
    for (const auto& bank : harpBanks())
    {
        juce::PopupMenu sub;
        const bool holdsTick = addPrograms (sub, bank, ticked);
        menu.addSubMenu (bank, std::move (sub), true, std::unique_ptr<juce::Drawable>(), holdsTick);
    }

    menu.addSeparator();

    if (! user.isEmpty())
    {
        juce::PopupMenu mine;
        addFiles (mine, user, userBase, std::min (user.size(), maxUserPresets));
        menu.addSubMenu ("MY PRESETS", std::move (mine));
    }

    juce::PopupMenu sibling;
    addFiles (sibling, rowandel, rowandelBase, rowandel.size());
    sibling.addItem (rowandelChooserId, "LOAD A ROWANDEL PRESET...");
    menu.addSubMenu ("FROM KELD ROWANDEL", std::move (sibling));
    return menu;
}

juce::File fileToWrite (const juce::File& chosen)
{
    return safeChildFile (chosen.getParentDirectory(), chosen.getFileNameWithoutExtension(), ".tarn", fallbackName);
}
} // namespace keld::tarn::presets

//==================================================================================================
namespace
{
using Editor = KeldTarnEditor;
namespace presets = keld::tarn::presets;

/** Factory program `index` (0..148) as one undo step. */
void loadProgram (Editor& editor, int index)
{
    editor.processorRef.loadFactoryPreset (index);
    editor.showStatus ("PRESET  |  " + editor.processorRef.currentHeld.name.toUpperCase()
                       + "  |  UNDO BRINGS BACK WHAT YOU HAD");
}

/** A ".tarn" file onto the sound as one undo step; one that does not read changes and says nothing. */
void loadUserPreset (Editor& editor, const juce::File& file)
{
    if (editor.processorRef.loadUserPreset (file))
        editor.showStatus ("PRESET  |  " + file.getFileNameWithoutExtension().toUpperCase());
}

/** A sibling preset onto the harp; a refusal is reported only when `reportRefusal`. */
void loadRowandelPreset (Editor& editor, const juce::File& file, bool reportRefusal)
{
    if (editor.processorRef.loadRowandelPreset (file))
        editor.showStatus ("PRESET  |  " + file.getFileNameWithoutExtension().toUpperCase()
                           + "  |  FROM KELD ROWANDEL, ON THE HARP");
    else if (reportRefusal)
        editor.showStatus ("NOT A KELD ROWANDEL PRESET");
}

/** Where a saved preset went, for the status: MY PRESETS when the preset menu lists it, else its
    folder. */
juce::String savedWhere (Editor& editor, const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    return folder == editor.processorRef.getUserPresetFolder() ? juce::String ("MY PRESETS")
                                                                 : "IN " + folder.getFullPathName().toUpperCase();
}

/** Writes the sound as `file` (the sound takes its name, whether or not the write succeeds). */
void writePreset (Editor& editor, const juce::File& file)
{
    if (editor.processorRef.saveUserPreset (file))
        editor.showStatus ("SAVED  |  " + editor.processorRef.currentHeld.name.toUpperCase() + "  |  "
                           + savedWhere (editor, file));
    else
        editor.showStatus ("NOT SAVED  |  " + file.getParentDirectory().getFullPathName().toUpperCase()
                           + " CANNOT BE WRITTEN");
}

/** Asks whether the existing `file` may be replaced; REPLACE writes it, CANCEL (or Escape) leaves
    everything as it was. The question closes with the editor. */
void askBeforeReplacing (Editor& editor, const juce::File& file)
{
    auto question = std::make_unique<juce::AlertWindow> (
        "REPLACE " + file.getFileNameWithoutExtension().toUpperCase() + "?",
        file.getFileName() + " is already in " + file.getParentDirectory().getFullPathName()
            + ". Saving replaces it, and UNDO cannot bring it back.",
        juce::MessageBoxIconType::NoIcon, &editor);
    question->addButton ("REPLACE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    question->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const juce::Component::SafePointer<juce::AlertWindow> asked (question.get());
    const juce::Component::SafePointer<Editor> safe (&editor);
    editor.replaceQuestion = std::move (question);

    // A question that was closed with the editor, or replaced by a newer one, answers nothing.
    editor.replaceQuestion->enterModalState (true, juce::ModalCallbackFunction::create ([safe, asked, file] (int answer) {
        if (safe == nullptr || asked == nullptr)
            return;
        safe->replaceQuestion.reset();
        if (answer == 1)
            writePreset (*safe, file);
    }));
}

/** Opens a dialog for one file in the editor's chooser slot (closing the one that was there). The
    framework's own dialog, drawn in the editor's look, is used on every system. Its answer (none
    when cancelled) goes to `chosen` while the editor lives. */
void openChooser (Editor& editor, const juce::String& title, const juce::File& start, const juce::String& filter,
                  int mode, void (Editor::*chosen) (const juce::File&))
{
    editor.chooser = std::make_unique<juce::FileChooser> (title, start, filter, false);
    editor.chooser->launchAsync (mode | juce::FileBrowserComponent::canSelectFiles,
                                 [safe = juce::Component::SafePointer<Editor> (&editor), chosen] (const juce::FileChooser& c) {
                                     if (safe != nullptr)
                                         ((*safe).*chosen) (c.getResult());
                                 });
}

/** The folder a dialog opens in: `folder`, or the nearest folder above it that exists. */
juce::File existingFolder (juce::File folder)
{
    while (! folder.isDirectory() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();
    return folder;
}
} // namespace

//==================================================================================================
void KeldTarnEditor::stepPreset (int delta)
{
    const int n = keld::tarn::numPrograms;
    loadProgram (*this, ((processorRef.getCurrentProgram() + delta) % n + n) % n);
}

void KeldTarnEditor::showPresetMenu()
{
    auto user = presets::listFolder (processorRef.getUserPresetFolder(), "*.tarn");
    auto rowandel = presets::listFolder (processorRef.getRowandelPresetFolder(), "*.rowandel");
    auto menu = presets::makeMenu (processorRef.getCurrentProgram(), processorRef.currentHeld.name, user, rowandel);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetButton),
                        presetMenuHandler (std::move (user), std::move (rowandel)));
}

std::function<void (int)> KeldTarnEditor::presetMenuHandler (juce::Array<juce::File> user, juce::Array<juce::File> rowandel)
{
    return [safe = juce::Component::SafePointer<KeldTarnEditor> (this), user, rowandel] (int id) {
        if (safe == nullptr || id <= 0)
            return;

        if (id == presets::rowandelChooserId)
            safe->chooseRowandelPreset();
        else if (id >= presets::rowandelBase)
        {
            if (id - presets::rowandelBase < rowandel.size())
                loadRowandelPreset (*safe, rowandel[id - presets::rowandelBase], false);
        }
        else if (id >= presets::userBase)
        {
            if (id - presets::userBase < user.size())
                loadUserPreset (*safe, user[id - presets::userBase]);
        }
        else if (id <= keld::tarn::numPrograms)
            loadProgram (*safe, id - 1);
    };
}

void KeldTarnEditor::savePreset()
{
    const auto folder = processorRef.getUserPresetFolder();
    folder.createDirectory();
    const auto proposed = keld::tarn::safeChildFile (folder, processorRef.currentHeld.name, ".tarn", presets::fallbackName);

    openChooser (*this, "Save this TARN", proposed, "*.tarn", juce::FileBrowserComponent::saveMode,
                 &KeldTarnEditor::presetFileChosen);
}

void KeldTarnEditor::presetFileChosen (const juce::File& chosen)
{
    if (chosen == juce::File() || chosen.isDirectory())
        return;

    const auto file = presets::fileToWrite (chosen);
    if (file.existsAsFile())
        askBeforeReplacing (*this, file);
    else
        writePreset (*this, file);
}

void KeldTarnEditor::chooseRowandelPreset()
{
    openChooser (*this, "A KELD ROWANDEL preset, for the harp", existingFolder (processorRef.getRowandelPresetFolder()),
                 "*.rowandel", juce::FileBrowserComponent::openMode, &KeldTarnEditor::rowandelFileChosen);
}

void KeldTarnEditor::rowandelFileChosen (const juce::File& chosen)
{
    if (chosen.existsAsFile())
        loadRowandelPreset (*this, chosen, true);
}
