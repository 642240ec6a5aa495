// SAVE and the sibling preset chooser: the dialogs they open, the file written (its exact form, a
// save and load giving the same sound), the question before any existing file is replaced (also
// one the ".tarn" rewrite would hit), names that must stay inside their folder, writes that fail
// without harming the file that was there, and dialogs that outlive their editor.
#include "PresetsTest.h"

#include "support/FileSizeLimit.h"
#include "tower/Params.h"

namespace
{
using namespace keld::test;

class PresetSaveTest : public PresetsTest
{
protected:
    /** The replace question on screen, or nullptr. */
    static juce::AlertWindow* question() { return modal<juce::AlertWindow>(); }

    /** Answers the question on screen with the button called `text`, and waits for the answer to
        reach `editor`. */
    static void answer (KeldTarnEditor& editor, const juce::String& text)
    {
        // question() looks for a modal AlertWindow, and the ASSERT returns from this helper early
        // when none is on screen, so the click below is never attempted on a null window.
        auto* q = question();
        ASSERT_NE (q, nullptr);
        auto* button = buttonNamed (*q, text);
        ASSERT_NE (button, nullptr);
        button->triggerClick();
        // The click alone does not prove the editor acted, so this polls until the editor's
        // replaceQuestion is cleared; checks made after answer() then see the outcome of the
        // choice.
        EXPECT_TRUE (pumpUntil ([&] { return editor.replaceQuestion == nullptr; }));
    }

    /** Closes the dialog on screen as its button `result` would (1 Save or Open, 0 Cancel), and
        waits until its answer has been handed on. */
    static void closeDialog (int result)
    {
        // A SafePointer turns null once the dialog is deleted, so the wait below can end on that,
        // where a raw pointer would dangle.
        juce::Component::SafePointer<juce::FileChooserDialogBox> dialog (modal<juce::FileChooserDialogBox>());
        ASSERT_NE (dialog, nullptr);
        // exitModalState hands `result` to the dialog's modal callback just as pressing its button
        // would, with 1 meaning save or open and 0 meaning cancel.
        dialog->exitModalState (result);
        EXPECT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
    }

    /** A sound with something in every part of the state. */
    void makeASound()
    {
        // Tower rows, a harp parameter and each held part (bells, town, touch, two lane cells,
        // harp clip) get values, so a save or load that dropped any part shows up in the
        // comparisons of sound().
        keld::test::setTower (processor(), keld::tarn::rowTempo, 133.0f);
        keld::test::setTower (processor(), keld::tarn::rowColour, 0.25f);
        keld::test::setTower (processor(), keld::tarn::rowInstrument, 2.0f);
        keld::test::setHarp (processor(), 1, 9.0f);
        auto& held = processor().currentHeld;
        held.material.bells = { 60, 64, 67 };
        held.material.town = { { 50, 53, 57 }, { 48, 52, 55, 59 } };
        held.material.myTouch = "PBSP";
        held.lanes.at (2, 3) = 0.2f;
        held.lanes.at (0, 0) = 7.0f;
        held.harpClip = "Clip One";
        // currentHeld is edited in place above, and postHeld comes only after all of the edits.
        processor().postHeld();
    }
};

//==================================================================================================
TEST_F (PresetSaveTest, SaveOpensItsDialogOnASafeNameInMyPresets)
{
    struct Case
    {
        const char* soundName;
        const char* proposed;
    };
    // Worked names: leading "~", "." and spaces are stripped (" ~ .Dawn" gives "Dawn.tarn"),
    // folder parts are dropped ("../../Dawn" gives "Dawn.tarn"), and when nothing is left ("~" or
    // "") the name falls back to "My Preset.tarn".
    const Case cases[] = {
        { "INIT", "INIT.tarn" },
        { "Evening Peal", "Evening Peal.tarn" },
        { "~Dawn", "Dawn.tarn" },
        { ".Dawn", "Dawn.tarn" },
        { " ~ .Dawn", "Dawn.tarn" },
        { "../../Dawn", "Dawn.tarn" },
        { "~", "My Preset.tarn" },
        { "", "My Preset.tarn" },
    };

    auto& editor = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.soundName);
        processor().currentHeld.name = c.soundName;
        // SAVE is pressed again on each pass without closing the dialog from the pass before.
        editor.saveButton.onClick();

        EXPECT_TRUE (userFolder().isDirectory()); // made before the dialog opens
        auto* dialog = modal<juce::FileChooserDialogBox>();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Save this TARN");
        auto* browser = findInside<juce::FileBrowserComponent> (*dialog);
        ASSERT_NE (browser, nullptr);
        EXPECT_TRUE (browser->isSaveMode());
        EXPECT_EQ (browser->getRoot(), userFolder());
        // Index 0 is the name the dialog proposes, and it must sit directly in userFolder, never
        // in a folder the sound's name points to.
        EXPECT_EQ (browser->getSelectedFile (0), userFolder().getChildFile (c.proposed));
    }

    // Each SAVE took the one chooser slot: only the last dialog is left.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
}

TEST_F (PresetSaveTest, TheDialogsAnswerReachesTheEditor)
{
    auto& editor = open();
    editor.savePreset();
    auto* dialog = modal<juce::FileChooserDialogBox>();
    ASSERT_NE (dialog, nullptr);
    // The typed name carries another extension; the check below shows the file is written as
    // "Dawn.tarn", so ".Bells" was replaced rather than kept.
    findInside<juce::FileBrowserComponent> (*dialog)->setFileName ("Dawn.Bells");
    closeDialog (1);

    EXPECT_TRUE (userFolder().getChildFile ("Dawn.tarn").existsAsFile());
    EXPECT_EQ (editor.statusText, "SAVED  |  DAWN  |  MY PRESETS");

    // A cancelled dialog changes nothing.
    editor.savePreset();
    // After a cancel the name stays "Dawn" from the earlier save, and the folder still holds only
    // that one file.
    closeDialog (0);
    EXPECT_EQ (processor().currentHeld.name, "Dawn");
    EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST_F (PresetSaveTest, TheFileIsTheStateAsXmlTextWithoutMidiLinksOrSettings)
{
    auto& editor = open();
    makeASound();
    // A MIDI link and a MIDI channel are set so the file can be shown to leave them out: its root
    // has only PARAM, MATERIAL and HARP children.
    processor().midiMap->linkSlots[5] = 10;
    processor().midiSettings.channel = 3;
    const auto before = sound();
    // Saving must not add an undo step, so the count is taken before the save.
    const int steps = undoSteps();

    // Calls the dialog's result handler directly, so no dialog is involved.
    editor.presetFileChosen (userFolder().getChildFile ("Dawn.Bells"));

    const auto file = userFolder().getChildFile ("Dawn.tarn");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (userFolder().getChildFile ("Dawn.Bells").exists());
    EXPECT_EQ (editor.statusText, "SAVED  |  DAWN  |  MY PRESETS");
    EXPECT_EQ (undoSteps(), steps);                      // no undo step
    EXPECT_EQ (processor().currentHeld.name, "Dawn");

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 60);
    // Every CR LF pair is removed first, so any CR or LF still found means some line ended in a
    // lone CR or a lone LF.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR LF";
    // The file text must equal the state tree's XML written with the default toString options,
    // header and line endings included.
    EXPECT_EQ (text, processor().makeStateTree().createXml()->toString()) << "the framework's default text form";

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "KELD_TARN");
    EXPECT_EQ (root->getStringAttribute ("presetName"), "Dawn");
    int params = 0;
    juce::StringArray others;
    for (auto* child : root->getChildIterator())
        if (child->hasTagName ("PARAM"))
            ++params;
        else
            others.add (child->getTagName());
    // There is one PARAM element for each of the processor's numParams parameters.
    EXPECT_EQ (params, KeldTarnProcessor::numParams);
    // The two other children must appear in this order and be the only ones, so no MIDI element
    // can hide among them.
    EXPECT_EQ (others, juce::StringArray ({ "MATERIAL", "HARP" }));

    // Saving only renamed the sound.
    auto renamed = juce::ValueTree::fromXml (before);
    renamed.setProperty ("presetName", "Dawn", nullptr);
    EXPECT_EQ (sound(), renamed.toXmlString());
}

TEST_F (PresetSaveTest, ASavedPresetLoadsBackTheSameSound)
{
    auto& editor = open();
    makeASound();
    // The name has no extension, so the file becomes "Round Trip.tarn", and MY PRESETS lists it
    // without the extension.
    editor.presetFileChosen (userFolder().getChildFile ("Round Trip"));
    const auto saved = sound();

    // Something else entirely, then the preset from the menu.
    keld::test::setTower (processor(), keld::tarn::rowColour, 0.9f);
    keld::test::setTower (processor(), keld::tarn::rowInstrument, 0.0f);
    keld::test::setHarp (processor(), 1, 2.0f);
    processor().currentHeld.material = keld::tarn::Material::makeDefault();
    processor().currentHeld.lanes = {};
    processor().currentHeld.harpClip = {};
    processor().currentHeld.name = "Else";
    // This guard makes the equality after loading meaningful: without it, a load that did nothing
    // would also pass.
    ASSERT_NE (sound(), saved);

    choose (editor, idOf (menuNow(), "MY PRESETS", "Round Trip"));
    EXPECT_EQ (sound(), saved);
    // The status shows the preset name in upper case.
    EXPECT_EQ (editor.statusText, "PRESET  |  ROUND TRIP");
}

TEST_F (PresetSaveTest, SavingUnderTheProgramsOwnNameKeepsItsTick)
{
    auto& editor = open();
    // Menu id 46 is taken here as the program at index 45 of getPrograms().
    choose (editor, 46);
    const auto name = keld::tarn::getPrograms()[45].name;

    editor.presetFileChosen (userFolder().getChildFile (name + ".tarn"));
    EXPECT_EQ (processor().currentHeld.name, name);
    int ticked = 0;
    for (const auto& e : walkMenu (menuNow()))
        ticked += e.ticked && ! e.submenu ? 1 : 0;
    EXPECT_EQ (ticked, 1);

    // Under any name that is not a program's, no entry stays ticked.
    editor.presetFileChosen (userFolder().getChildFile ("Other"));
    for (const auto& e : walkMenu (menuNow()))
        EXPECT_FALSE (e.ticked) << e.text;
}

//==================================================================================================
// An existing file is never replaced without asking, whatever name the dialog returned.

struct ReplaceCase
{
    // The name as the dialog returns it; it may have the wrong extension or a leading "~".
    const char* chosen; // as the dialog returns it
    // The file that the safe name and the ".tarn" rewrite turn that choice into, which the test
    // creates beforehand.
    const char* written;
};

class PresetReplaceTest : public PresetSaveTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P (PresetReplaceTest, AnExistingFileIsReplacedOnlyAfterAYes)
{
    const auto& c = GetParam();
    const auto target = userFolder().getChildFile (c.written);
    // The old file's content is compared later to show it stayed untouched until REPLACE.
    const std::string old = "<?xml version=\"1.0\"?><KELD_TARN presetName=\"Old\"/>";
    writeBytes (target, old);

    auto& editor = open();
    processor().currentHeld.name = "Before";
    const auto chosen = literalChild (userFolder(), c.chosen);
    editor.presetFileChosen (chosen);

    // Asked, naming the file; nothing written or renamed yet.
    auto* q = question();
    ASSERT_NE (q, nullptr);
    // The title comes from the written file, with its extension dropped and in upper case: every
    // case writes "Dawn.tarn", so every case asks "REPLACE DAWN?".
    EXPECT_EQ (q->getName(), "REPLACE DAWN?");
    EXPECT_EQ (target.loadFileAsString(), juce::String (old));
    EXPECT_EQ (processor().currentHeld.name, "Before");

    // A cancel must leave the file, the sound's name and the status as they were.
    answer (editor, "CANCEL");
    EXPECT_EQ (question(), nullptr);
    EXPECT_EQ (editor.replaceQuestion, nullptr);
    EXPECT_EQ (target.loadFileAsString(), juce::String (old));
    EXPECT_EQ (processor().currentHeld.name, "Before");
    EXPECT_TRUE (editor.statusText.isEmpty());

    // The same choice is made again and this time answered with REPLACE.
    editor.presetFileChosen (chosen);
    answer (editor, "REPLACE");
    EXPECT_TRUE (target.loadFileAsString().contains ("<PARAM"));
    // After replacing, the sound takes the written file's base name, "Dawn" here.
    EXPECT_EQ (processor().currentHeld.name, target.getFileNameWithoutExtension());
    EXPECT_TRUE (editor.statusText.startsWith ("SAVED  |  ")) << editor.statusText;
}

INSTANTIATE_TEST_SUITE_P (Names, PresetReplaceTest,
                          ::testing::Values (ReplaceCase { "Dawn.tarn", "Dawn.tarn" },   // the file itself
                                             ReplaceCase { "Dawn.Bells", "Dawn.tarn" },  // hit by the rewrite
                                             ReplaceCase { "Dawn", "Dawn.tarn" },
                                             ReplaceCase { "~Dawn.mid", "Dawn.tarn" })); // hit by the safe name

TEST_F (PresetSaveTest, ANewFileIsWrittenWithoutAQuestion)
{
    // Only "Dawn.Bells" exists, but the save writes "Dawn.tarn", which is new, so nothing is asked
    // and the chosen file is left as it was.
    writeBytes (userFolder().getChildFile ("Dawn.Bells"), "not a preset"); // only the chosen name exists
    auto& editor = open();
    editor.presetFileChosen (userFolder().getChildFile ("Dawn.Bells"));
    EXPECT_EQ (question(), nullptr);
    EXPECT_TRUE (userFolder().getChildFile ("Dawn.tarn").existsAsFile());
    EXPECT_EQ (userFolder().getChildFile ("Dawn.Bells").loadFileAsString(), "not a preset");
}

TEST_F (PresetSaveTest, AQuestionOpenWhenTheEditorClosesWritesNothing)
{
    // writeBytes returns the file it wrote, so target can be chosen directly.
    const auto target = writeBytes (userFolder().getChildFile ("Dawn.tarn"), "old");
    auto& editor = open();
    editor.presetFileChosen (target);
    ASSERT_NE (question(), nullptr);

    // The editor is destroyed while its question is still open; after pumping, the question must
    // be gone and the old content intact.
    rig.close();
    pump();
    EXPECT_EQ (question(), nullptr);
    EXPECT_EQ (target.loadFileAsString(), "old");
}

//==================================================================================================
TEST_F (PresetSaveTest, ChosenNamesLandInTheirFolderUnderASafeName)
{
    struct Case
    {
        const char* chosen;
        const char* written;
    };
    // More worked names: "~.x" leaves only "~" before the extension, which strips to nothing and
    // gives "My Preset.tarn"; non-ASCII bytes in the name survive, and only the extension changes.
    const Case cases[] = {
        { "~Dawn", "Dawn.tarn" },     { "~root.tarn", "root.tarn" }, { ".Hidden.tarn", "Hidden.tarn" },
        { " ~Noon", "Noon.tarn" },    { "~.x", "My Preset.tarn" },
        { " . ~Noon", "My Preset.tarn" }, // all after the last dot is the extension
        { ".tarn", "tarn.tarn" },         // ... but a leading dot starts none
        { "Canci\xc3\xb3n.mid", "Canci\xc3\xb3n.tarn" },
    };

    auto& editor = open();
    for (const auto& c : cases)
    {
        const auto chosenName = juce::String::fromUTF8 (c.chosen);
        SCOPED_TRACE (chosenName);
        // The folder is removed before each case, so finding exactly one file checks this case
        // alone and also shows the save makes the folder when it is missing.
        userFolder().deleteRecursively();
        editor.presetFileChosen (literalChild (userFolder(), chosenName));

        const auto written = userFolder().getChildFile (juce::String::fromUTF8 (c.written));
        EXPECT_TRUE (written.existsAsFile());
        // The count is recursive, so a name that made a subfolder inside userFolder would fail
        // here.
        EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, true).size(), 1);
        EXPECT_EQ (processor().currentHeld.name, written.getFileNameWithoutExtension());
    }
}

TEST_F (PresetSaveTest, TheStatusSaysWhereThePresetWent)
{
    // The dialog may save anywhere; only a file directly in the user preset folder is in the
    // preset menu's MY PRESETS, so any other place is named.
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Desktop");
    struct Case
    {
        juce::File folder;
        bool mine;
    };
    const Case cases[] = {
        { userFolder(), true },
        { elsewhere, false },
        { userFolder().getChildFile ("Bells"), false },
        { userFolder().getParentDirectory(), false },
    };

    auto& editor = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder.getFullPathName());
        // Clears userFolder, including a "Bells" subfolder from an earlier case; a file placed
        // elsewhere is deleted at the end of its own case.
        userFolder().deleteRecursively();
        editor.presetFileChosen (c.folder.getChildFile ("Dawn.tarn"));

        ASSERT_TRUE (c.folder.getChildFile ("Dawn.tarn").existsAsFile());
        // Only a file placed directly in userFolder gives "MY PRESETS"; any other place gives "IN
        // " followed by the folder's full path in upper case.
        EXPECT_EQ (editor.statusText, "SAVED  |  DAWN  |  " + (c.mine ? juce::String ("MY PRESETS")
                                                                      : "IN " + c.folder.getFullPathName().toUpperCase()));
        EXPECT_EQ (userListing().size(), c.mine ? 1 : 0) << "what MY PRESETS lists";
        // The file is removed because the folder outside userFolder is not cleared by
        // deleteRecursively above.
        c.folder.getChildFile ("Dawn.tarn").deleteFile();
    }
}

TEST_F (PresetSaveTest, NoFileChosenDoesNothing)
{
    auto& editor = open();
    userFolder().createDirectory();
    const auto before = sound();
    // An empty File and a directory are both ignored: no state change, no status, and no file
    // anywhere under the parent of userFolder.
    editor.presetFileChosen (juce::File());
    editor.presetFileChosen (userFolder()); // a folder is no file
    EXPECT_EQ (sound(), before);
    EXPECT_TRUE (editor.statusText.isEmpty());
    EXPECT_EQ (userFolder().getParentDirectory().findChildFiles (juce::File::findFiles, true).size(), 0);
}

//==================================================================================================
// Writes that fail.

TEST_F (PresetSaveTest, AWriteCutShortLeavesTheOldPresetWhole)
{
    auto& editor = open();
    makeASound();
    const auto target = userFolder().getChildFile ("Dawn.tarn");
    // tempoPreset(61) supplies valid old preset text, so "whole" can be checked byte for byte.
    const std::string old = tempoPreset (61);
    writeBytes (target, old);

    // The write is tried under a file size cap of 0, 1000 and 4000 bytes in turn.
    for (rlim_t cut : { (rlim_t) 0, (rlim_t) 1000, (rlim_t) 4000 })
    {
        SCOPED_TRACE ((int) cut);
        {
            // The cap lasts only for this inner block, so the checks below and the next round run
            // without it.
            const FileSizeLimit full (cut);
            editor.presetFileChosen (target);
            answer (editor, "REPLACE");
        }
        EXPECT_EQ (editor.statusText,
                   "NOT SAVED  |  " + userFolder().getFullPathName().toUpperCase() + " CANNOT BE WRITTEN");
        EXPECT_EQ (target.loadFileAsString(), juce::String (old));
        EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, false).size(), 1) << "no temporary file left";
        EXPECT_EQ (processor().currentHeld.name, "Dawn"); // the sound keeps the name it was given
    }

    // With room again the same save goes through.
    editor.presetFileChosen (target);
    answer (editor, "REPLACE");
    EXPECT_EQ (editor.statusText, "SAVED  |  DAWN  |  MY PRESETS");
    EXPECT_TRUE (target.loadFileAsString().contains ("</KELD_TARN>"));
}

TEST_F (PresetSaveTest, AFolderThatCannotBeMadeIsReported)
{
    auto& editor = open();
    // A plain file stands where a folder on the chosen path must be created, so that folder cannot
    // be made.
    const auto blocker = writeBytes (userFolder().getChildFile ("Blocked"), "a file, not a folder");
    const auto chosen = blocker.getChildFile ("Inner").getChildFile ("Noon.tarn");

    editor.presetFileChosen (chosen);
    EXPECT_EQ (editor.statusText,
               "NOT SAVED  |  " + chosen.getParentDirectory().getFullPathName().toUpperCase() + " CANNOT BE WRITTEN");
    // As in a cut-short write, the sound takes the chosen name even though nothing was saved.
    EXPECT_EQ (processor().currentHeld.name, "Noon");
    EXPECT_EQ (blocker.loadFileAsString(), "a file, not a folder");
}

//==================================================================================================
TEST_F (PresetSaveTest, TheSiblingChooserOpensWhereTheSiblingKeepsItsPresets)
{
    auto& editor = open();

    // Without the sibling's folder the dialog opens in the nearest folder that exists.
    siblingFolder().getParentDirectory().deleteRecursively();
    userFolder().createDirectory();
    choose (editor, keld::tarn::presets::rowandelChooserId);
    auto* dialog = modal<juce::FileChooserDialogBox>();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "A KELD ROWANDEL preset, for the harp");
    auto* browser = findInside<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_FALSE (browser->isSaveMode());
    // Two levels above userFolder is the nearest folder that exists here.
    EXPECT_EQ (browser->getRoot(), userFolder().getParentDirectory().getParentDirectory()); // Harbrook

    siblingFolder().createDirectory();
    // Opening the chooser again while its first dialog is open leaves a single modal, so the new
    // dialog replaced the old one.
    editor.chooseRowandelPreset();
    dialog = modal<juce::FileChooserDialogBox>();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (findInside<juce::FileBrowserComponent> (*dialog)->getRoot(), siblingFolder());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    // SAVE takes the same slot, closing the sibling's dialog.
    editor.savePreset();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    EXPECT_EQ (modal<juce::FileChooserDialogBox>()->getName(), "Save this TARN");
}

TEST_F (PresetSaveTest, WhatTheSiblingChooserFindsIsReported)
{
    // The valid sibling preset sits in a subfolder, so the chooser must accept a file anywhere
    // under the sibling's folder.
    const auto good = writeBytes (siblingFolder().getChildFile ("Far Away").getChildFile ("Pluck.rowandel"),
                                  "<?xml version=\"1.0\"?><KELD_ROWANDEL><PARAM id=\"rate\" value=\"3\"/></KELD_ROWANDEL>");
    const auto tarn = writeBytes (siblingFolder().getChildFile ("Mine.tarn"), tempoPreset (61));

    struct Case
    {
        juce::File chosen;
        const char* status;
    };
    // An empty file, a folder and a missing file all give no status; a ".tarn" file is rejected by
    // name; only the valid file is loaded and reported.
    const Case cases[] = {
        { juce::File(), "" },
        { siblingFolder(), "" },
        { siblingFolder().getChildFile ("Missing.rowandel"), "" },
        { tarn, "NOT A KELD ROWANDEL PRESET" },
        { good, "PRESET  |  PLUCK  |  FROM KELD ROWANDEL, ON THE HARP" },
    };

    auto& editor = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen.getFullPathName());
        // The status is cleared before each case, so a status left over from an earlier case
        // cannot make a case pass.
        editor.statusText = {};
        editor.rowandelFileChosen (c.chosen);
        EXPECT_EQ (editor.statusText, c.status);
    }
    // The value 3 from the valid file's "rate" PARAM reached harp parameter 1.
    EXPECT_FLOAT_EQ (processor().harpRaw[1]->load(), 3.0f);
}

TEST_F (PresetSaveTest, ADialogOpenWhenTheEditorClosesGoesWithIt)
{
    auto& editor = open();
    editor.savePreset();
    ASSERT_NE (modal<juce::FileChooserDialogBox>(), nullptr);
    // Closing the editor while the SAVE dialog is open must remove that dialog and write nothing
    // under the default "INIT" name.
    rig.close();
    pump();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FALSE (userFolder().getChildFile ("INIT.tarn").exists());
}
} // namespace
