#pragma once
// What the tests of the tower view's clicks and of dropped clips share: clips written to disk, and
// the framework's file dialog answered on the (virtual) display.

#include "editor/EditorWindow.h"
#include "editor/PresetsTest.h"
#include "processor/ClipFixtures.h"

namespace keld::test
{
/** The preset fixture's finders of a dialog's parts. */
struct DialogParts : PresetsTest
{
    using PresetsTest::buttonNamed;
    using PresetsTest::findInside;
};

/** Two bars of chords and a line, written as `file` (its folder made): notes for every use a
    clip has. */
inline juce::File writeGroove (const juce::File& file)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track ({ { 0, 1, 57, 110 }, { 0, 1, 60, 90 }, { 0, 1, 64, 90 }, { 1, 0.5, 67, 70 }, { 2.5, 0.5, 69, 96 },
                            { 4, 2, 53, 100 }, { 4, 2, 57, 80 }, { 4, 2, 60, 80 }, { 6, 0.25, 72, 60 } }));
    file.getParentDirectory().createDirectory();
    return writeMidiFile (file, midi);
}

/** The browser of the clip dialog on screen, after checking that the dialog is titled `title` and
    opens one file from `folder`; nullptr (a failure) without one. */
inline juce::FileBrowserComponent* clipDialog (const juce::String& title, const juce::File& folder)
{
    auto* dialog = modal<juce::FileChooserDialogBox>();
    auto* browser = dialog != nullptr ? DialogParts::findInside<juce::FileBrowserComponent> (*dialog) : nullptr;
    if (browser == nullptr)
    {
        ADD_FAILURE() << "no file dialog on screen";
        return nullptr;
    }
    EXPECT_EQ (dialog->getName(), title);
    EXPECT_FALSE (browser->isSaveMode());
    EXPECT_EQ (browser->getRoot(), folder);
    return browser;
}

/** Closes the file dialog on screen with its button `text` ("Open", "Cancel"), and waits until it
    has answered. */
inline void closeDialogWith (const juce::String& text)
{
    juce::Component::SafePointer<juce::FileChooserDialogBox> dialog (modal<juce::FileChooserDialogBox>());
    ASSERT_NE (dialog, nullptr);
    auto* button = DialogParts::buttonNamed (*dialog, text);
    ASSERT_NE (button, nullptr);
    button->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
}
} // namespace keld::test
