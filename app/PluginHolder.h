#pragma once

#include "app/FramePlayer.h"
#include "processor/FrameServices.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace keld::standalone
{
/** The application's name: its window's title and its settings file's name. */
inline constexpr const char* applicationName = "KELD TARN";

/** Makes the processor as the standalone application's (its wrapper type says so). */
std::unique_ptr<juce::AudioProcessor> createStandaloneProcessor();

/** What the standalone application holds: the processor, the audio and MIDI devices that drive it,
    and the frame's settings (keys "audioSetup", "shouldMuteInput", "filterState",
    "lastStateFile"; the window adds "windowX" and "windowY").

    Construction makes the processor (44100 Hz and 512 samples until a device starts), restores
    the device setup and the saved state, and starts playing. Every stop of the playing (quit, a
    reset, another audio device or MIDI output) ends the processor's sounding notes first; see
    `FramePlayer`. While it lives it is the application's `FrameServices`. Message thread only. */
class PluginHolder final : public FrameServices
{
public:
    struct Options
    {
        /** Adds device types before the devices open (the tests' devices). */
        std::function<void (juce::AudioDeviceManager&)> addDeviceTypes;
        /** Where the MIDI goes instead of the chosen MIDI output (the tests' recorder). */
        FramePlayer::SinkSource sinkOverride;
    };

    explicit PluginHolder (juce::PropertySet& settings, Options options = {});
    ~PluginHolder() override;

    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    juce::PropertySet& getSettings() noexcept { return settings; }
    FramePlayer& getPlayer() noexcept { return player; }

    /** Called just before the processor is deleted (its editor must go first) and just after a
        new one is made. */
    std::function<void()> onProcessorGoing, onProcessorMade;

    /** Ends every sounding note, replaces the processor by a fresh one in its default state,
        forgets the saved state and plays the new one. */
    void resetToDefaultState();

    /** Stores the processor's state blob under "filterState". */
    void savePluginState();
    /** Stores the device setup under "audioSetup" and "shouldMuteInput". */
    void saveAudioDeviceState();

    /** For quitting: closes any settings dialog or state chooser, ends every sounding note, stores
        the device setup, and stops playing for good. The devices stay open. */
    void stopPlayingForGood();

    /** For quitting, after `stopPlayingForGood`: closes the audio device on a thread of its own
        and waits up to `limitMs` for it. True when it closed in time. A sound server that has
        stopped answering (a JACK server that was stopped) holds the closing until it answers
        again, maybe for ever: then this returns false and the closing goes on; destroying the
        holder would wait for it, so an application that quits leaves without destroying it. */
    bool closeAudioDeviceWithin (int limitMs);

    /** The frame's commands: a file chooser for the state blob (failures in an alert window), and
        the audio and MIDI settings dialog. */
    void askUserToSaveState();
    void askUserToLoadState();
    void showAudioSettingsDialog() override;

    /** Whether an audio device is open and running: the instrument's clock runs on its
        callbacks, so without one nothing plays. */
    bool isAudioDeviceRunning() const override;

    /** `noAudioDeviceNotice` while no audio device runs, else empty. */
    juce::String getStandingNotice() const override;

    /** The status line's notice while no audio device runs, and where to choose one. */
    static constexpr const char* noAudioDeviceNotice =
        "NO AUDIO DEVICE  |  NOTHING PLAYS UNTIL ONE RUNS  |  CHOOSE ONE IN OPTIONS > AUDIO/MIDI SETTINGS";

    /** Writes the processor's state blob into `file`, or reads one from it; false when the file
        cannot be written or read. */
    bool saveStateTo (const juce::File& file);
    bool loadStateFrom (const juce::File& file);

    /** Where the state file choosers start, always in a folder that exists. Saving proposes a
        file: the last state file (also when it has gone since, while its folder is there), else
        `defaultStateFileName` in the documents folder, or in the home folder when there is no
        documents folder. Loading starts at the last state file while it exists, else in the
        folder saving would use. */
    juce::File getStateChooserStart (bool forSaving) const;

    /** The file name that saving the state proposes when no state file was chosen before. */
    static constexpr const char* defaultStateFileName = "KELD TARN state";

private:
    void makeProcessor();
    void reloadPluginState();
    void startPlaying();
    void stopPlaying();
    MidiSink* chooseSink();
    void chooseStateFile (const juce::String& title, bool saving, bool (PluginHolder::*use) (const juce::File&),
                          const juce::String& failure, const juce::String& failureText);

    juce::PropertySet& settings;
    Options options;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    std::optional<MidiOutputSink> outputSink;
    FramePlayer player { [this] { return chooseSink(); } };
    bool shouldMuteInput = true;

    std::unique_ptr<juce::FileChooser> stateChooser;
    juce::Component::SafePointer<juce::DialogWindow> settingsDialog;

    std::thread deviceCloser;
    juce::WaitableEvent deviceClosed { true };

    JUCE_DECLARE_NON_COPYABLE (PluginHolder)
};
} // namespace keld::standalone
