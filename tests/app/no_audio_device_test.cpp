// Without an audio device the instrument's clock does not run and nothing plays: the frame says so
// in the window's status line for as long as it lasts, the tower and harp panels say why they are
// silent (also when a running device stops of itself, as when its sound server goes), and the
// terminal hears it too, with where to choose a device.
#include "AppProcess.h"
#include "FrameSupport.h"
#include "TestDevice.h"

#include "editor/PluginEditor.h"
#include "harp_ui/HarpPage.h"
#include "processor/PluginProcessor.h"
#include "app/MainWindow.h"
#include "app/PluginHolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace std::chrono_literals;
using namespace keld;
using namespace keld::test;

/** An audio device type that finds no device, as on a machine without a sound card. */
class NoDevices final : public juce::AudioIODeviceType
{
public:
    NoDevices() : juce::AudioIODeviceType ("None here") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return {}; }
    int getDefaultDeviceIndex (bool) const override { return -1; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
};

/** The frame with the devices of `DeviceType` alone, its MIDI going into `sink`. */
template <typename DeviceType>
std::unique_ptr<standalone::PluginHolder> holderOn (juce::PropertySet& settings, RecordingSink& sink)
{
    standalone::PluginHolder::Options options;
    options.addDeviceTypes = [] (juce::AudioDeviceManager& devices) { devices.addAudioDeviceType (std::make_unique<DeviceType>()); };
    options.sinkOverride = [&sink] { return &sink; };
    return std::make_unique<standalone::PluginHolder> (settings, options);
}

const juce::String notice ("NO AUDIO DEVICE  |  NOTHING PLAYS UNTIL ONE RUNS  |  CHOOSE ONE IN OPTIONS > AUDIO/MIDI SETTINGS");

/** The frame's window, on a display. */
class NoAudioDeviceWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        gui.emplace();
    }

    std::optional<juce::ScopedJuceInitialiser_GUI> gui;
    juce::PropertySet settings;
    RecordingSink sink;
};

TEST_F (NoAudioDeviceWindow, TheWindowSaysSoForAsLongAsItLasts)
{
    auto holder = holderOn<NoDevices> (settings, sink);
    auto& devices = holder->getDeviceManager();

    EXPECT_FALSE (holder->isAudioDeviceRunning());
    EXPECT_EQ (holder->getStandingNotice(), notice);

    {
        standalone::MainWindow window (*holder);
        auto* editor = dynamic_cast<KeldTarnEditor*> (holder->getProcessor()->getActiveEditor());
        ASSERT_NE (editor, nullptr);
        auto& processor = dynamic_cast<KeldTarnProcessor&> (*holder->getProcessor());
        const auto poll = [editor] { editor->timerCallback(); };
        const auto ageStatus = [editor] { editor->statusStamp = juce::Time::getMillisecondCounter() - 6000; };

        // The tower panel's words after a look (the poll's, while the window shows) and a paint.
        const auto towerSays = [editor]
        {
            auto& panel = editor->towerPanel;
            panel.refresh (juce::Time::getMillisecondCounter());
            juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
            juce::Graphics g (image);
            panel.paint (g);
            return panel.words();
        };

        poll();
        EXPECT_EQ (editor->statusText, notice) << "shown as soon as the window polls";
        {
            // Ringer A is on, yet nothing rings: the panel says why, not "RINGER A IS OFF".
            const auto said = towerSays();
            EXPECT_EQ (said.hint, keld::tarn::ui::TowerPanel::noDeviceHint);
            EXPECT_EQ (said.line1, "RINGER A IS SILENT: NO AUDIO DEVICE");
            EXPECT_EQ (said.line2, "NOTHING PLAYS UNTIL AN AUDIO DEVICE RUNS");
        }
        // And so does the harp panel, in every instrument (not "HOLD A CHORD" nor "LET THE TOWN RING").
        for (int instrument : { 0, 1, 2 })
        {
            setPlain (processor, "instrument", (float) instrument);
            editor->harpPage->panel.update (juce::Time::getMillisecondCounterHiRes());
            EXPECT_EQ (editor->harpPage->panel.hint(), juce::String (keld::rowandel::ui::HarpPanel::noDeviceHint))
                << instrument;
        }
        setPlain (processor, "instrument", 0.0f);

        // Another message has the line for its time; then the notice is back. Its own time never
        // runs out while no device runs.
        processor.reportStatus ("PRESET  |  BELLS OF THE BAY");
        poll();
        EXPECT_EQ (editor->statusText, "PRESET  |  BELLS OF THE BAY");
        ageStatus();
        poll();
        EXPECT_EQ (editor->statusText, notice);
        ageStatus();
        poll();
        EXPECT_EQ (editor->statusText, notice);

        // A device is chosen: the notice goes at the next poll, not 5 s later.
        devices.addAudioDeviceType (std::make_unique<TestDeviceType>());
        devices.setCurrentAudioDeviceType ("Test", true);
        ASSERT_TRUE (holder->isAudioDeviceRunning());
        EXPECT_TRUE (holder->getStandingNotice().isEmpty());
        poll();
        EXPECT_TRUE (editor->statusText.isEmpty()) << editor->statusText;
        dynamic_cast<TestDevice*> (devices.getCurrentAudioDevice())->runBlocks (8);
        poll();
        {
            const auto said = towerSays();
            // The device's blocks ring the default town: its bells, and ringer A's method and round.
            EXPECT_TRUE (said.hint.isEmpty()) << said.hint;
            EXPECT_TRUE (said.line1.startsWith ("BOB   ROUND ")) << said.line1;
        }

        // Any other message is left alone by the notice coming and going.
        processor.reportStatus ("MIDI  |  BOB");
        devices.closeAudioDevice();
        poll();
        EXPECT_EQ (editor->statusText, "MIDI  |  BOB");
        ageStatus();
        poll();
        EXPECT_EQ (editor->statusText, notice) << "back when the device closed";

        // A reset brings a fresh editor, which shows the notice too.
        window.runMenuItem (standalone::MainWindow::resetState);
        auto* fresh = dynamic_cast<KeldTarnEditor*> (holder->getProcessor()->getActiveEditor());
        ASSERT_NE (fresh, nullptr);
        fresh->timerCallback();
        EXPECT_EQ (fresh->statusText, notice);
    }

    holder.reset();
}

TEST_F (NoAudioDeviceWindow, ADeviceThatStopsOfItselfIsSaidOnBothPanels)
{
    auto holder = holderOn<TestDeviceType> (settings, sink);
    auto& devices = holder->getDeviceManager();
    auto* device = currentTestDevice (devices);
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (holder->isAudioDeviceRunning());

    {
        standalone::MainWindow window (*holder);
        auto* editor = dynamic_cast<KeldTarnEditor*> (holder->getProcessor()->getActiveEditor());
        ASSERT_NE (editor, nullptr);
        auto& processor = *holder->getProcessor();
        auto& harpPanel = editor->harpPage->panel;
        const auto look = [&] {
            editor->timerCallback();
            editor->towerPanel.refresh (juce::Time::getMillisecondCounter());
            harpPanel.update (juce::Time::getMillisecondCounterHiRes());
        };

        // THE HARP plays a held chord.
        setPlain (processor, "instrument", 1.0f);
        for (const auto note : { 60, 64, 67 })
            holder->getPlayer().handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
        device->runBlocks (40);
        look();
        ASSERT_GT (harpPanel.view.stringCount, 0);
        ASSERT_TRUE (harpPanel.hint().isEmpty()) << harpPanel.hint();
        ASSERT_NE (editor->towerPanel.words().hint, keld::tarn::ui::TowerPanel::noDeviceHint);

        // Its sound server goes: the device closes itself (as JACK's does when its server stops)
        // and stays the manager's current device, stopped. No block runs any more.
        device->close();
        ASSERT_EQ (currentTestDevice (devices), device);
        look();
        EXPECT_EQ (editor->statusText, notice);
        EXPECT_EQ (harpPanel.hint(), juce::String (keld::rowandel::ui::HarpPanel::noDeviceHint));
        EXPECT_EQ (harpPanel.view.stringCount, 0) << "the last block's strings are not shown as playing";
        EXPECT_EQ (editor->towerPanel.words().hint, keld::tarn::ui::TowerPanel::noDeviceHint);
    }

    holder.reset();
}

/** A settings file in `home` whose device setup is "no device", as the settings dialog stores
    it: the app then opens none on any machine. */
void storeNoDevice (const fs::path& home)
{
    fs::create_directories (home / ".config");
    std::ofstream (home / ".config" / "KELD TARN.settings")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n"
           "    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"\" audioInputDeviceName=\"\"/>\n"
           "  </VALUE>\n</PROPERTIES>\n";
}

TEST (NoAudioDevice, TheTerminalHearsItWithOrWithoutADisplay)
{
    ASSERT_TRUE (fs::exists (KELD_APP_PATH)) << KELD_APP_PATH;

    struct Row
    {
        const char* name;
        bool withDisplay;
        const char* where;
    };
    for (const auto& row : { Row { "no display", false, "once the app runs on a display" },
                             Row { "a display", true, "Choose one in the window: Options > Audio/MIDI Settings..." } })
    {
        const char* display = std::getenv ("DISPLAY");
        if (row.withDisplay && (display == nullptr || *display == 0))
            continue;

        const auto home = freshHome();
        storeNoDevice (home);
        AppProcess app (home, row.withDisplay ? std::optional<std::string> (display) : std::nullopt);
        ASSERT_TRUE (app.started());
        EXPECT_FALSE (app.endsWithin (2500ms)) << row.name << ":\n" << app.errors();
        EXPECT_TRUE (app.quit (SIGINT)) << row.name;
        EXPECT_EQ (app.exitStatus(), 0) << row.name;

        const auto said = app.errors();
        EXPECT_NE (said.find ("no audio device is open, so the instrument's clock does not run and nothing plays."),
                   std::string::npos) << row.name << ":\n" << said;
        EXPECT_NE (said.find (row.where), std::string::npos) << row.name << ":\n" << said;
        EXPECT_EQ (said.find ("Playing with the devices"), std::string::npos) << row.name << ":\n" << said;

        std::error_code ignored;
        fs::remove_all (home, ignored);
    }
}
} // namespace
