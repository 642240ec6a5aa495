// Every factory program played through the whole processor, in a host and in the standalone, in
// blocks of several sizes, and in TOWER INTO HARP: the MIDI that comes out (each event's sample
// and bytes) is reduced to a digest and compared with the digest recorded in
// FactoryRenderDigests.h. A change to the engines or the processor that is meant to leave the
// sound alone must leave every digest alone; one that changes what a program plays on purpose
// records the table again:
//
//     KELD_WRITE_RENDER_DIGESTS=/tmp/digests.h ./build/tests/processor_factory_render_test
//
// writes the table of the code as built (the test passes while it writes); copy it over
// FactoryRenderDigests.h and say in the commit which programs changed and why.

#include "processor/PluginProcessor.h"
#include "processor/ProgramList.h"
#include "support/HostPlayhead.h"

#include "processor/FactoryRenderDigests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/** One incoming event of the performance, at a time in seconds. */
struct Cue
{
    double seconds;
    juce::MidiMessage message;
};

/** What the player does, three times over in three keys: three chords held in turn, the call
    keys (C0 a bob, D0 a single), the sustain pedal across a change of chord, channel pressure and
    the mod wheel; then a silence in which whatever still rings ends. Events on one sample keep
    this order. */
std::vector<Cue> performance()
{
    using M = juce::MidiMessage;
    struct Phrase
    {
        double start;
        int transpose;
        int velocity;
    };

    std::vector<Cue> cues;
    for (const auto& phrase : { Phrase { 0.0, 0, 0 }, Phrase { 5.2, 5, -30 }, Phrase { 10.4, -3, 20 } })
    {
        const auto at = [&] (double seconds, const juce::MidiMessage& m) { cues.push_back ({ phrase.start + seconds, m }); };
        const auto on = [&] (double seconds, int note, int velocity)
        {
            at (seconds, M::noteOn (1, note + phrase.transpose, (juce::uint8) juce::jlimit (1, 127, velocity + phrase.velocity)));
        };
        const auto off = [&] (double seconds, int note) { at (seconds, M::noteOff (1, note + phrase.transpose)); };

        on (0.05, 60, 100);
        on (0.05, 64, 90);
        on (0.05, 67, 110);
        at (0.80, M::channelPressureChange (1, 70));
        at (0.90, M::controllerEvent (1, 1, 90));
        for (const int note : { 60, 64, 67 })
            off (1.50, note);
        on (1.50, 50, 70);
        on (1.50, 57, 85);
        on (1.50, 60, 100);
        on (1.50, 65, 107);
        at (2.00, M::noteOn (1, 24, (juce::uint8) 100));
        at (2.05, M::noteOff (1, 24));
        at (2.30, M::controllerEvent (1, 64, 127));
        for (const int note : { 50, 57, 60, 65 })
            off (2.60, note);
        on (2.70, 72, 64);
        on (2.70, 76, 64);
        at (2.90, M::channelPressureChange (1, 20));
        at (3.20, M::controllerEvent (1, 64, 0));
        at (3.40, M::noteOn (1, 26, (juce::uint8) 100));
        at (3.45, M::noteOff (1, 26));
        off (3.80, 72);
        off (3.80, 76);
        at (3.80, M::controllerEvent (1, 1, 0));
    }
    return cues;
}

constexpr double performanceSeconds = 16.5;

/** FNV-1a over every event: its sample from the start of the render, its size and its bytes. */
struct Digest
{
    std::uint64_t value = 0xcbf29ce484222325ull;

    void add (std::uint64_t word, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
        {
            value ^= (word >> (8 * i)) & 0xffu;
            value *= 0x100000001b3ull;
        }
    }

    void addEvent (std::int64_t sample, const juce::uint8* data, int numBytes)
    {
        add ((std::uint64_t) sample, 8);
        add ((std::uint64_t) numBytes, 4);
        for (int i = 0; i < numBytes; ++i)
            add (data[i], 1);
    }
};

/** One way of playing a program: the wrapper (and whether the host's transport plays), the rate,
    the block size and the instrument the processor is set to before the program is loaded (a
    tower program keeps TOWER INTO HARP, a harp program keeps either half that feeds the harp). */
struct Setting
{
    const char* name;
    bool standalone;
    bool hostPlays;
    double sampleRate;
    int blockSize;
    bool towerIntoHarp;
};

/** The columns of the digest table, in order. */
constexpr Setting settings[] {
    { "hosted 48 kHz, blocks of 37", false, true, 48000.0, 37, false },
    { "hosted 48 kHz, blocks of 512", false, true, 48000.0, 512, false },
    { "hosted 48 kHz, blocks of 1500", false, true, 48000.0, 1500, false },
    { "standalone 44.1 kHz, blocks of 37", true, false, 44100.0, 37, false },
    { "standalone 44.1 kHz, blocks of 512", true, false, 44100.0, 512, false },
    { "standalone 44.1 kHz, blocks of 1500", true, false, 44100.0, 1500, false },
    { "hosted 48 kHz, blocks of 256, TOWER INTO HARP", false, true, 48000.0, 256, true },
    { "standalone 44.1 kHz, blocks of 700, TOWER INTO HARP", true, false, 44100.0, 700, true },
    { "hosted 48 kHz with the transport stopped, blocks of 128", false, false, 48000.0, 128, false },
};

static_assert (std::size (settings) == keld::test::renderDigestColumns);

/** What one render gave: its digest and how many note-ons it held. */
struct Rendered
{
    std::uint64_t digest = 0;
    int noteOns = 0;
};

Rendered render (int program, const Setting& setting)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (setting.standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                     : juce::AudioProcessor::wrapperType_VST3);
    auto proc = std::make_unique<KeldTarnProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    // A host at a steady tempo in 3/4 whose transport plays from beat 0, or stands at beat 0.
    keld::test::HostPlayhead host;
    host.bpm = 96.0;
    host.beatsPerBar = 3;
    host.playing = setting.hostPlays;
    proc->setPlayHead (&host);

    if (setting.towerIntoHarp)
    {
        auto* instrument = proc->towerParams[(size_t) keld::tarn::rowInstrument];
        instrument->setValueNotifyingHost (instrument->convertTo0to1 (2.0f));
    }
    proc->loadFactoryPreset (program);
    proc->prepareToPlay (setting.sampleRate, setting.blockSize);

    const auto cues = performance();
    const auto total = (std::int64_t) (performanceSeconds * setting.sampleRate);
    const auto sampleOf = [&] (double seconds) { return (std::int64_t) (seconds * setting.sampleRate); };

    juce::AudioBuffer<float> audio (2, setting.blockSize);
    juce::MidiBuffer midi;
    Digest digest;
    int noteOns = 0;
    size_t next = 0;

    for (std::int64_t start = 0; start < total; start += setting.blockSize)
    {
        const int n = (int) std::min<std::int64_t> (setting.blockSize, total - start);
        midi.clear();
        for (; next < cues.size() && sampleOf (cues[next].seconds) < start + n; ++next)
            midi.addEvent (cues[next].message, (int) (sampleOf (cues[next].seconds) - start));

        if (host.playing)
            host.ppq = (double) start / setting.sampleRate * host.bpm / 60.0;
        audio.setSize (2, n, false, false, true);
        proc->processBlock (audio, midi);

        for (const auto event : midi)
        {
            digest.addEvent (start + event.samplePosition, event.data, event.numBytes);
            if (event.numBytes == 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] > 0)
                ++noteOns;
        }
    }

    proc->setPlayHead (nullptr);
    return { digest.value, noteOns };
}

std::string hex (std::uint64_t value)
{
    std::ostringstream s;
    s << "0x" << std::hex << std::setw (16) << std::setfill ('0') << value << "ull";
    return s.str();
}

class FactoryRender : public ::testing::TestWithParam<int>
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_P (FactoryRender, PlaysAsRecorded)
{
    const int program = GetParam();
    const auto& row = keld::test::renderDigests[(size_t) program];
    ASSERT_EQ (row.program, program) << "the digest table is out of program order";

    std::uint64_t digests[keld::test::renderDigestColumns] {};
    for (size_t c = 0; c < std::size (settings); ++c)
    {
        const auto rendered = render (program, settings[c]);
        digests[c] = rendered.digest;
        // A render in which nothing sounds would prove nothing.
        EXPECT_GE (rendered.noteOns, 5) << settings[c].name;
    }

    if (const char* path = std::getenv ("KELD_WRITE_RENDER_DIGESTS"))
    {
        std::ofstream out (path, std::ios::app);
        out << "    { " << program << ", {";
        for (size_t c = 0; c < std::size (settings); ++c)
            out << (c == 0 ? " " : ", ") << hex (digests[c]);
        out << " } }, // " << keld::tarn::getPrograms()[(size_t) program].name << "\n";
        return;
    }

    for (size_t c = 0; c < std::size (settings); ++c)
        EXPECT_EQ (hex (digests[c]), hex (row.digests[c]))
            << "program " << program << " \"" << keld::tarn::getPrograms()[(size_t) program].name
            << "\", " << settings[c].name;
}

INSTANTIATE_TEST_SUITE_P (EveryProgram, FactoryRender, ::testing::Range (0, keld::tarn::numPrograms));
} // namespace
