/*
 * Holds the standalone frame together: it makes the processor, opens the devices from the stored
 * setup, and runs the processor through the player. The player is both the audio callback and the
 * callback of every MIDI input. The processor is taken from the player before it is deleted or
 * replaced, and the player gets its MIDI sink through chooseSink. The settings keep the device
 * setup, the state as base64 and the last state file. stopPlayingForGood closes the asynchronous
 * state chooser and settings dialog before the playing stops.
 */
#include "app/PluginHolder.h"

#include "processor/PluginProcessor.h"

namespace keld::standalone
{
std::unique_ptr<juce::AudioProcessor> createStandaloneProcessor()
{
    constexpr auto standalone = juce::AudioProcessor::wrapperType_Standalone;
    // The wrapper type is set only while the processor is constructed, so that it sees itself as
    // standalone. It is reset afterwards so that processors made elsewhere are not marked.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (standalone);
    auto made = std::make_unique<KeldTarnProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return made;
}

namespace
{
/** The audio and MIDI settings: the framework's device selector, and the dialog takes its height.
    The selector sizes its lists from the room it is given and then sets its own height, so it is
    always given plenty, and the panel follows what it chose. */
class DeviceSettingsPanel final : public juce::Component
{
public:
    // The selector shows no audio inputs, up to maxOutputChannels outputs and a MIDI input list,
    // plus a MIDI output list only when asked.
    DeviceSettingsPanel (juce::AudioDeviceManager& devices, int maxOutputChannels, bool showMidiOutput)
        : selector (devices, 0, 0, 0, maxOutputChannels, true, showMidiOutput, true, false)
    {
        setOpaque (true);
        addAndMakeVisible (selector);
        setSize (500, 550);
        fitToSelector();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

    void resized() override
    {
        // The flag keeps the selector's move into its 2000-pixel room from being taken for its
        // chosen height in childBoundsChanged.
        const juce::ScopedValueSetter<bool> inside (resizing, true);
        selector.setBounds (0, 0, getWidth(), roomForTheSelector);
    }

    void childBoundsChanged (juce::Component* child) override
    {
        if (! resizing && child == &selector)
            fitToSelector();
    }

private:
    void fitToSelector() { setSize (getWidth(), selector.getHeight()); }

    static constexpr int roomForTheSelector = 2000;
    juce::AudioDeviceSelectorComponent selector;
    bool resizing = false;
};
} // namespace

PluginHolder::PluginHolder (juce::PropertySet& settingsToUse, Options optionsToUse)
    : settings (settingsToUse),
      options (std::move (optionsToUse))
{
    makeProcessor();

    if (options.addDeviceTypes)
        options.addDeviceTypes (deviceManager);

    // An empty identifier lets the player receive from every enabled MIDI input.
    deviceManager.addMidiInputDeviceCallback ({}, &player);

    const auto savedSetup = settings.getXmlValue ("audioSetup");
    shouldMuteInput = settings.getBoolValue ("shouldMuteInput", true);
    // The processor takes no audio in; a stereo (or mono) output gives the clock it plays by.
    deviceManager.initialise (0, juce::jmax (1, processor->getMainBusNumOutputChannels()), savedSetup.get(), true);

    // The stored state is loaded before playing starts, so the first block runs with it.
    reloadPluginState();
    startPlaying();

    FrameServices::current() = this;
}

PluginHolder::~PluginHolder()
{
    if (FrameServices::current() == this)
        FrameServices::current() = nullptr;

    // A closing begun by `closeAudioDeviceWithin` ends before anything else touches the devices.
    if (deviceCloser.joinable())
        deviceCloser.join();

    // The processor is taken from the player before it is deleted.
    stopPlayingForGood();
    processor.reset();
}

void PluginHolder::stopPlayingForGood()
{
    // A dialog still open would outlive the devices it shows.
    delete settingsDialog.getComponent();
    // The chooser's callback captures this, so the chooser goes along with the dialog.
    stateChooser.reset();

    stopPlaying();
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    saveAudioDeviceState();
}

bool PluginHolder::closeAudioDeviceWithin (int limitMs)
{
    // The thread is made only once, and a second call just waits again. The event is reset only by
    // hand, so once it is signalled every later wait returns true at once.
    if (! deviceCloser.joinable())
        deviceCloser = std::thread ([this]
        {
            deviceManager.closeAudioDevice();
            deviceClosed.signal();
        });

    // On a timeout the thread goes on closing, and the destructor joins it.
    return deviceClosed.wait (limitMs);
}

void PluginHolder::makeProcessor()
{
    processor = createStandaloneProcessor();
    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100.0, 512);
}

void PluginHolder::startPlaying()
{
    player.setProcessor (processor.get());
    deviceManager.addAudioCallback (&player);
}

void PluginHolder::stopPlaying()
{
    // A running device stops the player, which ends every sounding note before this returns.
    deviceManager.removeAudioCallback (&player);
    // The processor is cleared only after the callback is removed, because the next step may
    // delete it.
    player.setProcessor (nullptr);
}

void PluginHolder::resetToDefaultState()
{
    stopPlaying();

    if (onProcessorGoing)
        onProcessorGoing();

    processor.reset();
    // The stored state is dropped and reloadPluginState is not called, so the new processor keeps
    // its defaults.
    settings.removeValue ("filterState");
    makeProcessor();

    if (onProcessorMade)
        onProcessorMade();

    startPlaying();
}

MidiSink* PluginHolder::chooseSink()
{
    // With an override, outputSink is left as it is.
    if (options.sinkOverride)
        return options.sinkOverride();

    // Each call destroys the previous output sink, so a pointer returned earlier is no longer
    // valid.
    outputSink.reset();

    if (auto* output = deviceManager.getDefaultMidiOutput())
        return &outputSink.emplace (*output);

    // No default MIDI output gives a null sink.
    return nullptr;
}

void PluginHolder::savePluginState()
{
    if (processor == nullptr)
        return;

    juce::MemoryBlock data;
    processor->getStateInformation (data);
    settings.setValue ("filterState", data.toBase64Encoding());
}

void PluginHolder::reloadPluginState()
{
    juce::MemoryBlock data;

    // An empty or unreadable entry loads nothing and leaves the processor as it is.
    if (data.fromBase64Encoding (settings.getValue ("filterState")) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

void PluginHolder::saveAudioDeviceState()
{
    const auto setup = deviceManager.createStateXml();
    settings.setValue ("audioSetup", setup.get());
    settings.setValue ("shouldMuteInput", shouldMuteInput);
}

juce::File PluginHolder::getStateChooserStart (bool forSaving) const
{
    const auto stored = settings.getValue ("lastStateFile");
    // A relative or empty stored path is ignored.
    const auto last = juce::File::isAbsolutePath (stored) ? juce::File (stored) : juce::File();

    if (last != juce::File())
    {
        if (last.existsAsFile())
            return last;
        // For example, if /a/state was deleted but /a remains, saving proposes /a/state and
        // loading starts in /a.
        if (! last.isDirectory() && last.getParentDirectory().isDirectory())
            return forSaving ? last : last.getParentDirectory();
    }

    // A folder that does not exist would be taken for a file's name, and saving there would
    // write a file in the folder's place.
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    return forSaving ? folder.getChildFile (defaultStateFileName) : folder;
}

bool PluginHolder::saveStateTo (const juce::File& file)
{
    juce::MemoryBlock data;
    processor->getStateInformation (data);
    return file.replaceWithData (data.getData(), data.getSize());
}

bool PluginHolder::loadStateFrom (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return false;

    // Any readable file counts as loaded. What the processor makes of its bytes is not checked
    // here.
    processor->setStateInformation (data.getData(), (int) data.getSize());
    return true;
}

// use is either saveStateTo or loadStateFrom, called through the member pointer on the chosen
// file.
void PluginHolder::chooseStateFile (const juce::String& title, bool saving, bool (PluginHolder::*use) (const juce::File&),
                                    const juce::String& failure, const juce::String& failureText)
{
    const auto flags = saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting
                              : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The chooser is kept in a member so it lives while its dialog is open. A new call replaces an
    // earlier chooser.
    stateChooser = std::make_unique<juce::FileChooser> (title, getStateChooserStart (saving), juce::String());
    stateChooser->launchAsync (flags, [this, use, failure, failureText] (const juce::FileChooser& chooser)
    {
        const auto file = chooser.getResult();

        // A cancelled chooser gives an empty File, and nothing is stored.
        if (file == juce::File())
            return;

        // The path is stored even when writing or reading that file then fails.
        settings.setValue ("lastStateFile", file.getFullPathName());

        if (! (this->*use) (file))
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, failure, failureText);
    });
}

void PluginHolder::askUserToSaveState()
{
    chooseStateFile (TRANS ("Save current state"), true, &PluginHolder::saveStateTo,
                     TRANS ("Error whilst saving"), TRANS ("Couldn't write to the specified file!"));
}

void PluginHolder::askUserToLoadState()
{
    chooseStateFile (TRANS ("Load a saved state"), false, &PluginHolder::loadStateFrom,
                     TRANS ("Error whilst loading"), TRANS ("Couldn't read from the specified file!"));
}

bool PluginHolder::isAudioDeviceRunning() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying();
}

juce::String PluginHolder::getStandingNotice() const
{
    return isAudioDeviceRunning() ? juce::String() : juce::String (noAudioDeviceNotice);
}

void PluginHolder::showAudioSettingsDialog()
{
    // The safe pointer turns null once the dialog closes, so only one settings dialog is open at a
    // time.
    if (auto* open = settingsDialog.getComponent())
    {
        open->toFront (true);
        return;
    }

    const auto* bus = processor->getBus (false, 0);
    // The output channel count follows the main output bus's default layout, or is 2 when there is
    // no bus.
    const auto maxOutputs = bus != nullptr ? juce::jmax (0, bus->getDefaultLayout().size()) : 2;

    juce::DialogWindow::LaunchOptions dialog;
    dialog.content.setOwned (new DeviceSettingsPanel (deviceManager, maxOutputs, processor->producesMidi()));
    dialog.dialogTitle = TRANS ("Audio/MIDI Settings");
    dialog.dialogBackgroundColour = dialog.content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    dialog.escapeKeyTriggersCloseButton = true;
    dialog.useNativeTitleBar = true;
    dialog.resizable = false;
    settingsDialog = dialog.launchAsync();
}
} // namespace keld::standalone
