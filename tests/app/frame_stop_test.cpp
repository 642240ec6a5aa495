// Every way the frame stops playing (quit, reset, another audio device, another block size, another
// MIDI output) ends every note the processor is sounding and sends those note-offs before the stop
// returns. The frame runs on test devices that the test plays block by block, with the real
// processor and a sink that records what leaves.
#include "FrameSupport.h"
#include "TestDevice.h"

#include "app/PluginHolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace keld;
using namespace keld::test;

enum class Stop
{
    quit,
    reset,
    otherDevice,
    otherBlockSize,
    otherMidiOutput
};

struct Case
{
    const char* name;
    int instrument; // 0 THE TOWER, 1 THE HARP, 2 TOWER INTO HARP
    bool holdChord;
    Stop stop;
};

std::ostream& operator<< (std::ostream& os, const Case& c) { return os << c.name; }

std::unique_ptr<standalone::PluginHolder> makeHolder (juce::PropertySet& settings, RecordingSink& sink)
{
    standalone::PluginHolder::Options options;
    options.addDeviceTypes = [] (juce::AudioDeviceManager& devices)
    {
        devices.addAudioDeviceType (std::make_unique<TestDeviceType>());
    };
    options.sinkOverride = [&sink] { return &sink; };
    return std::make_unique<standalone::PluginHolder> (settings, options);
}

/** Notes as long as two steps, so that something always sounds once the playing has begun. */
void makeLegato (juce::AudioProcessor& processor)
{
    setPlain (processor, "harp_gate", 2.0f);
    for (const auto* ringer : { "rA", "rB", "rC", "rD" })
        setPlain (processor, juce::String (ringer) + "_gate", 2.0f);
}

void changeDevice (juce::AudioDeviceManager& devices, const juce::String& name, int blockSize)
{
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = name;
    setup.bufferSize = blockSize;
    ASSERT_TRUE (devices.setAudioDeviceSetup (setup, true).isEmpty());
}

/** Waits (ten seconds at most) until the sender has sent its first note-on: the notes have begun on
    the synthesizer. On a loaded machine its thread may not run for a while. */
void waitForTheFirstNote (const RecordingSink& sink)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (sink.noteOns().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
}

void stopPlaying (std::unique_ptr<standalone::PluginHolder>& holder, Stop stop)
{
    auto& devices = holder->getDeviceManager();

    switch (stop)
    {
        case Stop::quit:            holder.reset(); break;
        case Stop::reset:           holder->resetToDefaultState(); break;
        case Stop::otherDevice:     changeDevice (devices, "Test B", 512); break;
        case Stop::otherBlockSize:  changeDevice (devices, "Test A", 256); break;
        case Stop::otherMidiOutput: devices.setDefaultMidiOutputDevice ("no such port"); break;
    }
}

class FrameStops : public ::testing::TestWithParam<Case>
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_P (FrameStops, EndEveryNoteSoundingAtTheStopBeforeReturning)
{
    const auto& c = GetParam();
    juce::PropertySet settings;
    RecordingSink sink;
    auto holder = makeHolder (settings, sink);

    auto* device = currentTestDevice (holder->getDeviceManager());
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getName(), "Test A");

    auto& processor = *holder->getProcessor();
    setPlain (processor, "instrument", (float) c.instrument);
    makeLegato (processor);

    if (c.holdChord)
        for (const auto note : { 60, 64, 67 })
            holder->getPlayer().handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));

    device->runBlocks (300); // 3.2 s at 48 kHz, played faster than that
    // Let the sender reach the time of the last block's MIDI: its first note, then the usual 40 ms
    // (more notes sounding at the stop; what the checks need is the first).
    waitForTheFirstNote (sink);
    std::this_thread::sleep_for (std::chrono::milliseconds (40));

    const auto stopBegan = standalone::nowNs();
    stopPlaying (holder, c.stop);
    const auto stopEnded = standalone::nowNs();
    const auto sentByTheStop = sink.snapshot();

    // The notes that sounded at the stop were ended by it, not by their own ends.
    int endedByTheStop = 0;
    for (auto& m : sentByTheStop)
        if (m.isNoteOff() && m.timeNs >= stopBegan && m.timeNs <= stopEnded)
            ++endedByTheStop;

    ASSERT_FALSE (sink.noteOns().empty()) << "nothing played";
    EXPECT_GT (endedByTheStop, 0) << "no note was sounding at the stop";
    EXPECT_EQ (hangingNotes (sentByTheStop), (std::vector<std::pair<int, int>> {}));

    // The stop sent everything before it returned: nothing more comes for the old notes.
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    EXPECT_EQ (sink.snapshot().size(), sentByTheStop.size());

    if (holder == nullptr)
        return;

    // Playing on after the stop and then quitting leaves nothing either.
    if (auto* now = currentTestDevice (holder->getDeviceManager()))
        now->runBlocks (100);

    std::this_thread::sleep_for (std::chrono::milliseconds (40));
    holder.reset();
    EXPECT_EQ (hangingNotes (sink.snapshot()), (std::vector<std::pair<int, int>> {}));
}

INSTANTIATE_TEST_SUITE_P (
    Frame, FrameStops,
    ::testing::Values (Case { "QuitWhileTheTownRings", 0, false, Stop::quit },
                       Case { "QuitWhileTheHarpPlaysAChord", 1, true, Stop::quit },
                       Case { "QuitInTowerIntoHarp", 2, true, Stop::quit },
                       Case { "ResetWhileTheTownRings", 0, false, Stop::reset },
                       Case { "ResetWhileTheHarpPlays", 1, true, Stop::reset },
                       Case { "OtherDeviceWhileTheTowerRingsAChord", 0, true, Stop::otherDevice },
                       Case { "OtherDeviceInTowerIntoHarp", 2, true, Stop::otherDevice },
                       Case { "OtherBlockSizeWhileTheHarpPlays", 1, true, Stop::otherBlockSize },
                       Case { "OtherMidiOutputWhileTheTownRings", 0, false, Stop::otherMidiOutput },
                       Case { "OtherMidiOutputWhileTheHarpPlays", 1, true, Stop::otherMidiOutput }),
    [] (const ::testing::TestParamInfo<Case>& param) { return std::string (param.param.name); });

TEST (FrameHolder, ResetGivesAFreshProcessorAndForgetsTheSavedState)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::PropertySet settings;
    RecordingSink sink;
    auto holder = makeHolder (settings, sink);

    setPlain (*holder->getProcessor(), "tempo", 90.0f);
    holder->savePluginState();
    ASSERT_TRUE (settings.containsKey ("filterState"));

    auto* before = holder->getProcessor();
    int going = 0, made = 0;
    holder->onProcessorGoing = [&] { ++going; EXPECT_EQ (holder->getProcessor(), before); };
    holder->onProcessorMade = [&] { ++made; };
    holder->resetToDefaultState();

    EXPECT_EQ (going, 1);
    EXPECT_EQ (made, 1);
    EXPECT_FALSE (settings.containsKey ("filterState"));
    EXPECT_NE (holder->getProcessor(), nullptr);
    EXPECT_FLOAT_EQ (plainValue (*holder->getProcessor(), "tempo"), 112.0f);
    EXPECT_EQ (holder->getProcessor()->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
}

TEST (FrameHolder, StateAndDeviceSetupComeBackOnTheNextStart)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::PropertySet settings;
    RecordingSink sink;

    {
        auto holder = makeHolder (settings, sink);
        changeDevice (holder->getDeviceManager(), "Test B", 256);
        setPlain (*holder->getProcessor(), "tempo", 90.0f);
        holder->savePluginState();
    }

    EXPECT_TRUE (settings.containsKey ("audioSetup"));
    EXPECT_TRUE (settings.getBoolValue ("shouldMuteInput", false));

    auto holder = makeHolder (settings, sink);
    auto* device = currentTestDevice (holder->getDeviceManager());
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Test B");
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);

    EXPECT_FLOAT_EQ (plainValue (*holder->getProcessor(), "tempo"), 90.0f);
}

TEST (FrameHolder, StateFilesCarryTheStateAndFailToWriteOrReadWithoutHarm)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::PropertySet settings;
    RecordingSink sink;
    auto holder = makeHolder (settings, sink);
    auto& processor = *holder->getProcessor();
    const juce::TemporaryFile temporary (".state");
    const auto file = temporary.getFile();

    setPlain (processor, "tempo", 90.0f);
    ASSERT_TRUE (holder->saveStateTo (file));
    setPlain (processor, "tempo", 150.0f);
    ASSERT_TRUE (holder->loadStateFrom (file));
    EXPECT_FLOAT_EQ (plainValue (processor, "tempo"), 90.0f);

    // A folder cannot be written as a file, and a missing file cannot be read: nothing changes.
    setPlain (processor, "tempo", 150.0f);
    EXPECT_FALSE (holder->saveStateTo (file.getParentDirectory()));
    EXPECT_FALSE (holder->loadStateFrom (file.getSiblingFile ("no such state")));
    EXPECT_FLOAT_EQ (plainValue (processor, "tempo"), 150.0f);
}

TEST (FrameHolder, IsTheFrameTheEditorReachesWhileItLives)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::PropertySet settings;
    RecordingSink sink;
    EXPECT_EQ (standalone::FrameServices::current(), nullptr);

    {
        auto holder = makeHolder (settings, sink);
        EXPECT_EQ (standalone::FrameServices::current(), holder.get());
    }

    EXPECT_EQ (standalone::FrameServices::current(), nullptr);
}

/** Quitting: the notes end and the device setup is stored before the device closes; a device that
    does not close (its sound server stopped answering) is given up on after the limit. */
TEST (FrameHolder, QuittingEndsTheNotesThenClosesTheDeviceWithinATimeLimit)
{
    juce::ScopedJuceInitialiser_GUI gui;

    for (const bool closes : { true, false })
    {
        SCOPED_TRACE (closes ? "a device that closes" : "a device that does not close");
        juce::PropertySet settings;
        RecordingSink sink;
        auto holder = makeHolder (settings, sink);
        auto* device = currentTestDevice (holder->getDeviceManager());
        ASSERT_NE (device, nullptr);
        makeLegato (*holder->getProcessor());
        device->runBlocks (300);
        waitForTheFirstNote (sink);

        juce::WaitableEvent answer;
        if (! closes)
            TestDevice::closeWaitsFor = &answer;

        holder->stopPlayingForGood();
        ASSERT_FALSE (sink.noteOns().empty()) << "nothing played";
        EXPECT_EQ (hangingNotes (sink.snapshot()), (std::vector<std::pair<int, int>> {}));
        EXPECT_TRUE (settings.containsKey ("audioSetup"));

        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ (holder->closeAudioDeviceWithin (500), closes);
        const auto waited = std::chrono::steady_clock::now() - began;
        EXPECT_LT (waited, std::chrono::seconds (5));
        if (closes)
        {
            EXPECT_EQ (holder->getDeviceManager().getCurrentAudioDevice(), nullptr);
        }

        // The server answers again: the closing ends, and the holder goes once it has.
        answer.signal();
        TestDevice::closeWaitsFor = nullptr;
        holder.reset();
        EXPECT_EQ (hangingNotes (sink.snapshot()), (std::vector<std::pair<int, int>> {}));
    }
}
} // namespace
