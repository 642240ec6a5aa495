#pragma once

// The processor the fuzz programs drive: made once per process on a message thread of its own,
// with its timer stopped (the fuzz program runs the message-thread work itself), in a HOME of its
// own so nothing touches the user's files. Also the checks every block's output must pass.

#include "fuzz/FuzzSupport.h"
#include "processor/ClipImport.h"
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace keld::fuzz
{
/** Points HOME (and the XDG folders) at a fresh temporary folder, before anything asks for it. */
struct FuzzHome
{
    FuzzHome()
    {
        const char* tmp = std::getenv ("TMPDIR");
        std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/keld-fuzz-home-XXXXXX";
        if (char* dir = mkdtemp (pattern.data()))
        {
            path = dir;
            setenv ("HOME", dir, 1);
            setenv ("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
            setenv ("XDG_MUSIC_DIR", (path + "/Music").c_str(), 1);
        }
    }

    ~FuzzHome()
    {
        if (! path.empty())
            juce::File (path).deleteRecursively();
    }

    std::string path;
};

/** Whether `d` is a channel message (status 0x80..0xEF) a synthesizer can read: every data byte
    its kind needs is there and below 0x80. Anything else that starts with a channel status is
    not a note or a controller to anyone. */
inline bool isReadableChannelMessage (const juce::uint8* d, int numBytes) noexcept
{
    if (numBytes < 1 || d[0] < 0x80 || d[0] >= 0xf0)
        return false;
    const int kind = d[0] & 0xf0;
    const int needed = kind == 0xc0 || kind == 0xd0 ? 2 : 3;
    if (numBytes < needed)
        return false;
    for (int i = 1; i < needed; ++i)
        if (d[i] > 0x7f)
            return false;
    return true;
}

/** Checks one block's output after another: every event inside its block and in order, no
    sound, every channel message of a played block readable, every parameter the block read a
    finite number; counts the notes left sounding. */
class OutputChecker
{
public:
    void forgetNotes() noexcept
    {
        for (auto& channel : sounding)
            channel.fill (0);
    }

    void checkBlock (const KeldTarnProcessor& p, const juce::AudioBuffer<float>& audio,
                     const juce::MidiBuffer& out, int numSamples, bool bypassed)
    {
        int last = 0;
        if (trace)
            std::fprintf (stderr, "block %d samples%s\n", numSamples, bypassed ? " (bypassed)" : "");
        for (const auto event : out)
        {
            if (trace)
            {
                std::fprintf (stderr, "  %5d:", event.samplePosition);
                for (int i = 0; i < event.numBytes; ++i)
                    std::fprintf (stderr, " %02x", event.data[i]);
                std::fprintf (stderr, "\n");
            }
            const int pos = event.samplePosition;
            check (pos >= 0, "an output event lies before its block");
            check (pos < numSamples || (numSamples == 0 && pos == 0), "an output event lies past its block");
            check (pos >= last, "the output events are out of order");
            last = pos;
            check (event.numBytes > 0, "an output event has no bytes");

            const auto* d = event.data;
            const int kind = d[0] & 0xf0;
            const bool channelStatus = d[0] >= 0x80 && d[0] < 0xf0;
            const bool readable = isReadableChannelMessage (d, event.numBytes);
            // A bypassed block passes its input unchanged, whatever it holds; a played block
            // sends only what a synthesizer can read.
            check (bypassed || ! channelStatus || readable,
                   "a played block sends a channel message that cannot be read");
            if (readable && (kind == 0x90 || kind == 0x80))
            {
                auto& count = sounding[(size_t) (d[0] & 0x0f)][(size_t) (d[1] & 0x7f)];
                // A bypassed block starts no note of its own: its note-ons are the input's,
                // passed through, and ending them is the input's business.
                if (kind == 0x90 && d[2] > 0)
                    count += bypassed ? 0 : 1;
                else if (count > 0)
                    --count;
            }
        }

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
                check (audio.getSample (ch, i) == 0.0f, "the block made sound");

        if (! bypassed)
        {
            for (float v : p.towerValues)
                check (std::isfinite (v), "the block read a tower parameter that is not a finite number");
            for (float v : p.harpValues)
                check (std::isfinite (v), "the block read a harp parameter that is not a finite number");
        }
    }

    /** After a final panic: every note-on has had its note-off. */
    void checkAllEnded() const
    {
        for (const auto& channel : sounding)
            for (size_t key = 0; key < channel.size(); ++key)
            {
                if (channel[key] != 0 && trace)
                    std::fprintf (stderr, "left sounding: channel %d key %d (%d)\n",
                                  (int) (&channel - sounding.data()) + 1, (int) key, channel[key]);
                check (channel[key] == 0, "a note is left sounding after the final panic");
            }
    }

    /** With KELD_FUZZ_TRACE set, every block's output is printed (to look into a finding). */
    const bool trace = std::getenv ("KELD_FUZZ_TRACE") != nullptr;

private:
    std::array<std::array<int, 128>, 16> sounding {};
};

/** A host's playhead whose values the fuzz program sets. */
struct FuzzPlayHead : juce::AudioPlayHead
{
    bool present = true;
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    double ppq = 0.0;
    bool playing = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! present)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};

/** The processor with what a run needs around it. */
struct ProcessorRig
{
    static constexpr double defaultRate = 48000.0;
    static constexpr int defaultBlock = 512;

    FuzzHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> hosted;      // as a plug-in in a host: the host's tempo
    std::unique_ptr<KeldTarnProcessor> standalone;  // as the standalone application: its own TEMPO
    KeldTarnProcessor* processor = nullptr;
    FuzzPlayHead playHead;
    juce::MemoryBlock freshState;
    juce::File scratch;

    juce::AudioBuffer<float> audio { 2, 8192 };
    juce::MidiBuffer midi;
    OutputChecker checker;

    ProcessorRig()
    {
        hosted = make (juce::AudioProcessor::wrapperType_Undefined);
        standalone = make (juce::AudioProcessor::wrapperType_Standalone);
        processor = hosted.get();
        processor->getStateInformation (freshState);
        midi.ensureSize (65536);
        scratch = juce::File (juce::String (home.path)).getChildFile ("scratch");
        scratch.createDirectory();
    }

    ~ProcessorRig()
    {
        processor = nullptr;
        hosted.reset();
        standalone.reset();
    }

    static std::unique_ptr<KeldTarnProcessor> make (juce::AudioProcessor::WrapperType type)
    {
        const auto before = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        auto made = std::make_unique<KeldTarnProcessor>();
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = before;
        // No message loop runs here: the timer's work (runMidi, drainTake) is called directly.
        made->stopTimer();
        made->prepareToPlay (defaultRate, defaultBlock);
        return made;
    }

    KeldTarnProcessor& p() noexcept { return *processor; }

    /** Back to a fresh processor's sound, settings, links and an empty history, prepared. */
    void reset (bool asStandalone = false)
    {
        processor = asStandalone ? standalone.get() : hosted.get();
        processor->setPlayHead (nullptr);
        processor->setStateInformation (freshState.getData(), (int) freshState.getSize());
        processor->prepareToPlay (defaultRate, defaultBlock);
        checker.forgetNotes();
    }

    /** Runs one block over `midi` (input in, output out) and checks it. */
    void runBlock (int numSamples, bool bypassed = false)
    {
        audio.setSize (2, numSamples, false, false, true);
        // Leave something in the buffer so the block has to silence it.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                audio.setSample (ch, i, 0.25f);

        if (bypassed)
            processor->processBlockBypassed (audio, midi);
        else
            processor->processBlock (audio, midi);

        checker.checkBlock (*processor, audio, midi, numSamples, bypassed);
        midi.clear();
    }

    /** Plays what was loaded: a chord held over a few blocks, released, a panic; nothing may be
        left sounding and every parameter must stay a finite number. */
    void playLoadedSound()
    {
        processor->prepareToPlay (defaultRate, defaultBlock);
        checker.forgetNotes();
        midi.clear();
        const int chord[] { 48, 60, 64, 67, 71 };
        for (int n : chord)
            midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
        for (int b = 0; b < 12; ++b)
            runBlock (defaultBlock);
        for (int n : chord)
            midi.addEvent (juce::MidiMessage::noteOff (1, n), 0);
        runBlock (defaultBlock);
        runBlock (defaultBlock, true);
        checker.checkAllEnded();
    }

    /** Every parameter a finite number within its range, the held lanes finite and in range. */
    void checkHeldState() const
    {
        for (int i = 0; i < KeldTarnProcessor::numTowerParams; ++i)
            check (std::isfinite (processor->towerRaw[(size_t) i]->load()), "a tower parameter is not a finite number");
        for (int i = 0; i < KeldTarnProcessor::numHarpParams; ++i)
            check (std::isfinite (processor->harpRaw[(size_t) i]->load()), "a harp parameter is not a finite number");

        static constexpr float laneMin[] { 0.0f, -2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
        static constexpr float laneMax[] { 12.0f, 2.0f, 1.0f, 1.0f, 4.0f, 1.0f, 5.0f };
        const auto& lanes = processor->currentHeld.lanes;
        for (int lane = 0; lane < keld::rowandel::numLanes; ++lane)
            for (int step = 0; step < keld::rowandel::stepsPerLane; ++step)
            {
                const float v = lanes.at (lane, step);
                check (std::isfinite (v) && v >= laneMin[lane] && v <= laneMax[lane],
                       "a held lane step is not a number within its lane's range");
            }

        for (const auto& clip : processor->currentHeld.material.ringerClips)
        {
            check (std::isfinite (clip.beats), "a ringer clip's length is not a finite number");
            for (const auto& note : clip.notes)
            {
                check (std::isfinite (note.start) && std::isfinite (note.length),
                       "a ringer clip note's time is not a finite number");
                check (keld::tarn::heldClipBeats (note.start) == note.start
                           && keld::tarn::heldClipBeats (note.length) == note.length,
                       "a ringer clip note's time lies outside the range a saved state keeps");
            }
        }
    }

    /** What every reader's run ends with: the loaded state checked, played and the timer's
        message-thread work done once. */
    void afterLoad()
    {
        checkHeldState();
        playLoadedSound();
        processor->runMidi();
        processor->drainTake();
    }

    /** Writes the input to a file of the given name in the scratch folder. */
    juce::File writeScratch (const juce::String& name, const std::uint8_t* data, std::size_t size) const
    {
        auto file = scratch.getChildFile (name);
        file.replaceWithData (data, size);
        return file;
    }
};

inline ProcessorRig& rig()
{
    static ProcessorRig instance;
    return instance;
}
} // namespace keld::fuzz
