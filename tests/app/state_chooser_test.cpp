// Options > "Save current state..." and "Load a saved state...": where their file choosers start.
// The choosers always start in a folder that exists, and saving proposes a file's name, never a
// folder's: a folder that does not exist (a home without a documents folder) would be taken for
// the file to write, and the state file would then take the folder's place.
#include "FrameSupport.h"
#include "TestDevice.h"

#include "app/PluginHolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace keld;
using namespace keld::test;

class StateChooser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test program has a fresh temporary home of its own; start each test without a
        // documents folder, as a new user's home may be.
        documents().deleteRecursively();
        ASSERT_TRUE (home().isDirectory());

        standalone::PluginHolder::Options options;
        options.addDeviceTypes = [] (juce::AudioDeviceManager& devices) { devices.addAudioDeviceType (std::make_unique<TestDeviceType>()); };
        options.sinkOverride = [this] { return &sink; };
        holder = std::make_unique<standalone::PluginHolder> (settings, options);
    }

    void TearDown() override
    {
        holder.reset();
        documents().deleteRecursively();
    }

    static juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }
    static juce::File documents() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::PropertySet settings;
    RecordingSink sink;
    std::unique_ptr<standalone::PluginHolder> holder;
};

TEST_F (StateChooser, StartsInAFolderThatExistsAndProposesAFileToSave)
{
    const auto stateFolder = home().getChildFile ("states");
    const auto kept = stateFolder.getChildFile ("live set");
    const auto gone = stateFolder.getChildFile ("deleted since");
    const auto goneFolder = home().getChildFile ("moved away").getChildFile ("old state");

    struct Row
    {
        const char* name;
        bool documentsExist;
        juce::String stored;
        juce::File save, load;
    };

    const Row rows[] {
        { "nothing chosen yet, no documents folder", false, {}, home().getChildFile ("KELD TARN state"), home() },
        { "nothing chosen yet", true, {}, documents().getChildFile ("KELD TARN state"), documents() },
        { "the last state file", false, kept.getFullPathName(), kept, kept },
        { "the last state file has gone, its folder is there", true, gone.getFullPathName(), gone, stateFolder },
        { "the last state file's folder has gone", false, goneFolder.getFullPathName(),
          home().getChildFile ("KELD TARN state"), home() },
        { "the last state file's folder has gone, documents there", true, goneFolder.getFullPathName(),
          documents().getChildFile ("KELD TARN state"), documents() },
        { "a folder was stored", false, stateFolder.getFullPathName(), home().getChildFile ("KELD TARN state"), home() },
        { "not a path", false, "live set", home().getChildFile ("KELD TARN state"), home() },
    };

    ASSERT_TRUE (stateFolder.createDirectory());
    ASSERT_TRUE (kept.replaceWithText ("state"));

    for (const auto& row : rows)
    {
        documents().deleteRecursively();
        if (row.documentsExist)
        {
            ASSERT_TRUE (documents().createDirectory());
        }
        settings.setValue ("lastStateFile", row.stored);

        const auto save = holder->getStateChooserStart (true);
        const auto load = holder->getStateChooserStart (false);
        EXPECT_EQ (save.getFullPathName(), row.save.getFullPathName()) << row.name;
        EXPECT_EQ (load.getFullPathName(), row.load.getFullPathName()) << row.name;
        EXPECT_FALSE (save.isDirectory()) << row.name;
        EXPECT_TRUE (save.getParentDirectory().isDirectory()) << row.name;
        EXPECT_TRUE (load.exists()) << row.name;
    }
}

//==============================================================================
/** The first component under `parent` (itself included), depth first, that is a `T` and passes
    `wanted`. */
template <typename T>
T* findInside (juce::Component& parent, const std::function<bool (T&)>& wanted = {})
{
    if (auto* found = dynamic_cast<T*> (&parent); found != nullptr && (! wanted || wanted (*found)))
        return found;
    for (auto* child : parent.getChildren())
        if (auto* found = findInside<T> (*child, wanted))
            return found;
    return nullptr;
}

/** The framework's own file chooser dialog on the desktop, if one is open. */
juce::FileChooserDialogBox* openChooser()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            return box;
    return nullptr;
}

/** Runs the message loop until `done` holds, for at most two seconds. */
bool runUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 40 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return done();
}

/** Presses the chooser's button named `verb`. */
void press (juce::FileChooserDialogBox& box, const juce::String& verb)
{
    auto* button = findInside<juce::TextButton> (box, [&] (juce::TextButton& b) { return b.getButtonText() == verb; });
    ASSERT_NE (button, nullptr) << verb;
    button->triggerClick();
}

TEST_F (StateChooser, SavingWithTheProposedNameWritesAStateFileBesideTheFolders)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own file chooser is used here";

    setPlain (*holder->getProcessor(), "tempo", 90.0f);
    holder->askUserToSaveState();
    ASSERT_TRUE (runUntil ([] { return openChooser() != nullptr; }));
    auto* box = openChooser();
    auto* browser = findInside<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);

    const auto proposed = home().getChildFile ("KELD TARN state");
    EXPECT_EQ (browser->getRoot().getFullPathName(), home().getFullPathName());
    EXPECT_EQ (browser->getSelectedFile (0).getFullPathName(), proposed.getFullPathName());

    press (*box, "Save");
    ASSERT_TRUE (runUntil ([&] { return proposed.existsAsFile(); }));
    EXPECT_FALSE (documents().exists()) << "nothing takes the documents folder's place";
    EXPECT_EQ (settings.getValue ("lastStateFile"), proposed.getFullPathName());

    // Loading starts at that file and reads it back.
    setPlain (*holder->getProcessor(), "tempo", 150.0f);
    holder->askUserToLoadState();
    ASSERT_TRUE (runUntil ([] { return openChooser() != nullptr; }));
    box = openChooser();
    browser = findInside<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot().getFullPathName(), home().getFullPathName());
    EXPECT_EQ (browser->getSelectedFile (0).getFullPathName(), proposed.getFullPathName());

    press (*box, "Open");
    EXPECT_TRUE (runUntil ([&] { return std::abs (plainValue (*holder->getProcessor(), "tempo") - 90.0f) < 1.0e-3f; }));
    proposed.deleteFile();
}
} // namespace
