// Inputs the fuzz programs (tests/fuzz) found faults with, kept as small fixtures.
//
// Broken UTF-8 in a file or a state blob: the framework's XML reader steps over a multi-byte
// character by its lead byte alone, so a lead byte near the end of the text made it read past the
// end of its buffer. Text that is not well-formed UTF-8 is not an XML document: every reader
// refuses it and changes nothing, as it does with any other text that does not parse.

#include "processor/ClipImport.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct BrokenText
{
    const char* what;
    std::string text;
};

// Each a document the readers would take whole, but for one broken character.
const BrokenText brokenTexts[] {
    { "a lead byte at the very end", "\xf9" },
    { "a lead byte that claims more bytes than follow", "\xe2\x82" },
    { "a continuation byte alone", "\x80" },
    { "a five-byte lead byte", "\xf8\x88\x80\x80\x80" },
};

std::string tarnText (const std::string& tail)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<KELD_TARN presetName=\"BROKEN\"><PARAM id=\"tempo\" value=\"200\"/></KELD_TARN>\r\n" + tail;
}

class FuzzRegressions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        proc = std::make_unique<KeldTarnProcessor>();
        proc->stopTimer();
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("keld-fuzz-regressions");
        folder.createDirectory();
    }

    void TearDown() override
    {
        proc.reset();
        folder.deleteRecursively();
    }

    juce::File write (const juce::String& name, const std::string& bytes) const
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    float towerTempo() const { return proc->towerRaw[(size_t) keld::tarn::rowTempo]->load(); }
    float harpRate() const { return proc->harpRaw[(size_t) keld::rowandel::rowRate]->load(); }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> proc;
    juce::File folder;
};
} // namespace

// A processing instruction inside an element, followed by text: the framework's XML reader
// skips the instruction as blank space, then steps back to read the text, meets the instruction
// again and never gets past it. Such a document is refused.
TEST_F (FuzzRegressions, AnInstructionInsideTheRootIsRefusedWhereItWouldKeepTheReaderLooping)
{
    const std::string looping[] {
        "<KELD_TARN><PARAM id=\"tempo\" value=\"200\"/><?x?>text</KELD_TARN>",
        "<?xml version=\"1.0\"?>\r\n<!-- a -->\r\n<KELD_TARN><PARAM id=\"tempo\" value=\"200\"/>\r\n"
        "  <?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\x1d<KELD_TARN></KELD_TARN>",
    };
    for (const auto& text : looping)
    {
        EXPECT_FALSE (proc->loadUserPreset (write ("loop.tarn", text)));
        auto map = text;
        map.replace (map.find ("KELD_TARN"), 9, "MIDI_MAP");
        proc->midiMap->defaultFile().replaceWithData (map.data(), map.size());
        proc->midiMap->loadDefault();
        EXPECT_TRUE (proc->midiMap->getLinks().empty());
    }
    EXPECT_NE (towerTempo(), 200.0f);

    // Instructions before the root are still read past, as before.
    EXPECT_TRUE (proc->loadUserPreset (write ("prolog.tarn", "<?xml version=\"1.0\"?><?keld a?><!-- <?b?> -->\n"
                                                             "<KELD_TARN><PARAM id=\"tempo\" value=\"200\"/></KELD_TARN>")));
    EXPECT_FLOAT_EQ (towerTempo(), 200.0f);
}

TEST_F (FuzzRegressions, TheFixturesAreWholeDocumentsWithoutTheBrokenCharacter)
{
    // Without its broken tail each fixture loads, so the refusals below are for the text alone.
    ASSERT_TRUE (proc->loadUserPreset (write ("whole.tarn", tarnText (""))));
    EXPECT_FLOAT_EQ (towerTempo(), 200.0f);
}

TEST_F (FuzzRegressions, AUserPresetWithBrokenTextChangesNothing)
{
    for (const auto& broken : brokenTexts)
    {
        SCOPED_TRACE (broken.what);
        const float tempo = towerTempo();
        const auto name = proc->currentHeld.name;

        EXPECT_FALSE (proc->loadUserPreset (write ("tail.tarn", tarnText (broken.text))));
        EXPECT_FALSE (proc->loadUserPreset (write ("cut.tarn", "<KELD_TARN presetName=\"" + broken.text)));
        EXPECT_EQ (towerTempo(), tempo);
        EXPECT_EQ (proc->currentHeld.name, name);
        EXPECT_FALSE (proc->undoManager.canUndo());
    }
}

TEST_F (FuzzRegressions, ASiblingPresetWithBrokenTextChangesNothing)
{
    const float rate = harpRate();
    for (const auto& broken : brokenTexts)
    {
        SCOPED_TRACE (broken.what);
        const std::string text = "<KELD_ROWANDEL><PARAM id=\"rate\" value=\"3\"/></KELD_ROWANDEL>" + broken.text;
        EXPECT_FALSE (proc->loadRowandelPreset (write ("tail.rowandel", text)));
        EXPECT_FALSE (proc->loadRowandelPreset (write ("cut.rowandel", "<KELD_ROWANDEL><M" + broken.text)));
        EXPECT_EQ (harpRate(), rate);
        EXPECT_FALSE (proc->undoManager.canUndo());
    }
}

TEST_F (FuzzRegressions, AMidiMapFileWithBrokenTextLoadsNoLink)
{
    auto& map = *proc->midiMap;
    for (const auto& broken : brokenTexts)
    {
        SCOPED_TRACE (broken.what);
        map.forgetAll();
        const auto file = map.defaultFile();
        const std::string text = "<MIDI_MAP><LINK channel=\"1\" cc=\"7\" param=\"tempo\"/></MIDI_MAP>" + broken.text;
        file.replaceWithData (text.data(), text.size());
        map.loadDefault();
        EXPECT_TRUE (map.getLinks().empty());

        // The fuzzer's own find: three bytes.
        const std::string found = "<M" + broken.text;
        file.replaceWithData (found.data(), found.size());
        map.loadDefault();
        EXPECT_TRUE (map.getLinks().empty());
    }
}

TEST_F (FuzzRegressions, AStateBlobWithBrokenTextChangesNothing)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KELD_TARN presetName=\"BROKEN\">"
                             "<PARAM id=\"tempo\" value=\"200\"/>";
    const std::string tail = "<MIDI_SETTINGS channel=\"5\"/></KELD_TARN>";

    for (const auto& broken : brokenTexts)
    {
        // At the end, and between two elements (the fuzzer's find, which also kept the reader
        // looping over memory past the text).
        for (const auto& text : { head + tail + broken.text, head + broken.text + tail })
        {
            SCOPED_TRACE (broken.what);
            juce::MemoryBlock blob;
            juce::MemoryOutputStream out (blob, false);
            out.writeInt (0x21324356);
            out.writeInt ((int) text.size());
            out.write (text.data(), text.size());
            out.writeByte (0);
            out.flush();

            proc->setStateInformation (blob.getData(), (int) blob.getSize());
            EXPECT_EQ (proc->midiSettings.channel.load(), 0);
            EXPECT_EQ (proc->currentHeld.name, "INIT");
            EXPECT_NE (towerTempo(), 200.0f);
        }
    }
}

//==============================================================================
// Channel messages that cannot be read: a data byte with its high bit set, or data missing. Every
// receiver takes such a byte as a new status, so each reader makes something else of the message:
// THE HARP took the note-on 90 C0 9B for key 192, passed it on unchanged as a key outside its
// range and named key 127 when it ended it, while a reader that drops the high bit heard key 64,
// whose note-off the harp kept as the release of a key it had never passed on: the note hung.
// Such a message is dropped where the block's MIDI enters, whatever the listening channel; system
// messages pass as before.

namespace
{
using Bytes = std::vector<juce::uint8>;

struct Broken
{
    const char* what;
    Bytes bytes;
};

const Broken brokenMessages[] {
    { "a note-on with a status byte for its key", { 0x90, 0xc0, 0x9b } },
    { "a note-on with a status byte for its velocity", { 0x92, 0x3c, 0xf8 } },
    { "a note-off with a status byte for its key", { 0x80, 0xc0, 0x00 } },
    { "a controller with a status byte for its number", { 0xb0, 0x87, 0x40 } },
    { "a pitch bend with a status byte for its high half", { 0xef, 0x00, 0x80 } },
    { "a program change with a status byte for its number", { 0xc0, 0x85 } },
    { "a note-on without its velocity", { 0x90, 0x3c } },
    { "a controller without its value", { 0xb0, 0x07 } },
    { "a program change without its number", { 0xc3 } },
    { "channel pressure without its value", { 0xd0 } },
};

std::vector<std::pair<int, Bytes>> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<std::pair<int, Bytes>> events;
    for (const auto e : midi)
        events.emplace_back (e.samplePosition, Bytes (e.data, e.data + e.numBytes));
    return events;
}

class BrokenMidi : public FuzzRegressions
{
protected:
    void SetUp() override
    {
        FuzzRegressions::SetUp();
        proc->prepareToPlay (48000.0, 512);
    }

    void setTower (int row, float plain)
    {
        auto* p = proc->towerParams[(size_t) row];
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    /** The processor's timer: tells the parameter tree what controllers moved, among others. */
    void tick() { static_cast<juce::Timer&> (*proc).timerCallback(); }

    /** One block with the given events (raw bytes at their samples); returns its output. */
    std::vector<std::pair<int, Bytes>> run (const std::vector<std::pair<int, Bytes>>& input, bool bypassed = false)
    {
        juce::MidiBuffer midi;
        for (const auto& [sample, bytes] : input)
            midi.addEvent (bytes.data(), (int) bytes.size(), sample);
        juce::AudioBuffer<float> audio (2, 512);
        if (bypassed)
            proc->processBlockBypassed (audio, midi);
        else
            proc->processBlock (audio, midi);
        return eventsOf (midi);
    }
};

/** Whether a synthesizer can read a message: a system message, or a channel message with every
    data byte its kind needs, each below 0x80. */
bool readable (const Bytes& b)
{
    if (b[0] >= 0xf0)
        return true;
    const int kind = b[0] & 0xf0;
    const size_t needed = kind == 0xc0 || kind == 0xd0 ? 2 : 3;
    return b.size() >= needed
           && std::all_of (b.begin() + 1, b.begin() + (std::ptrdiff_t) needed, [] (juce::uint8 x) { return x < 0x80; });
}
} // namespace

TEST_F (BrokenMidi, TheFilterDropsEveryChannelMessageThatCannotBeRead)
{
    const Bytes note { 0x90, 0x3c, 0x64 };
    const Bytes clock { 0xf8 };
    const auto sysex = juce::MidiMessage::createSysExMessage (Bytes { 0x7d, 0x01, 0x02 }.data(), 3);
    const Bytes sysexBytes (sysex.getRawData(), sysex.getRawData() + sysex.getRawDataSize());

    // Every channel with program changes on is the setting that leaves the input untouched.
    const std::pair<int, bool> settings[] { { 0, true }, { 1, true }, { 0, false } };
    for (const auto& [channel, programChange] : settings)
        for (const auto& broken : brokenMessages)
        {
            SCOPED_TRACE (std::string (broken.what) + ", listening channel " + std::to_string (channel)
                          + (programChange ? ", program changes on" : ", program changes off"));
            proc->midiSettings.channel = channel;
            proc->midiSettings.programChange = programChange;

            juce::MidiBuffer midi;
            midi.addEvent (note.data(), 3, 0);
            midi.addEvent (broken.bytes.data(), (int) broken.bytes.size(), 1);
            midi.addEvent (clock.data(), 1, 2);
            midi.addEvent (sysex, 3);
            ASSERT_EQ (eventsOf (midi)[1].second, broken.bytes);  // the buffer keeps it as it is

            proc->filterMidi (midi);
            const std::vector<std::pair<int, Bytes>> kept { { 0, note }, { 2, clock }, { 3, sysexBytes } };
            EXPECT_EQ (eventsOf (midi), kept);
        }
}

// The fuzzer's find, in both instruments (THE TOWER passing keys with THRU on): a note-on that
// cannot be read among well-formed keys, then the note-off of the key it seems to name.
TEST_F (BrokenMidi, ANoteOnThatCannotBeReadIsNeitherPlayedNorLeftSounding)
{
    for (const int instrument : { 0, 1 })
        for (const int channel : { 0, 1 })
        {
            SCOPED_TRACE ("instrument " + std::to_string (instrument) + ", listening channel "
                          + std::to_string (channel));
            setTower (keld::tarn::rowInstrument, (float) instrument);
            setTower (keld::tarn::rowThru, 1.0f);
            proc->midiSettings.channel = channel;
            proc->midiSettings.programChange = true;

            std::vector<std::pair<int, Bytes>> out;
            const auto hear = [&out] (const std::vector<std::pair<int, Bytes>>& block)
            {
                out.insert (out.end(), block.begin(), block.end());
            };
            hear (run ({ { 10, { 0x90, 0x3c, 0x64 } }, { 10, { 0x90, 0xc0, 0x9b } }, { 10, { 0x90, 0x43, 0x64 } } }));
            for (int i = 0; i < 6; ++i)
                hear (run ({}));
            hear (run ({ { 100, { 0x80, 0x40, 0x00 } }, { 100, { 0x80, 0x3c, 0x00 } }, { 100, { 0x80, 0x43, 0x00 } } }));
            for (int i = 0; i < 4; ++i)
                hear (run ({}));
            hear (run ({}, true));

            // What the synthesizer hears: no message it cannot read, every note it started ended.
            std::map<std::pair<int, int>, int> sounding;
            for (const auto& [sample, bytes] : out)
            {
                ASSERT_TRUE (readable (bytes)) << "a message that cannot be read at sample " << sample;
                if (bytes[0] >= 0xf0)
                    continue;
                const int kind = bytes[0] & 0xf0;
                auto& count = sounding[{ bytes[0] & 0x0f, bytes[1] }];
                if (kind == 0x90 && bytes[2] > 0)
                    ++count;
                else if ((kind == 0x80 || kind == 0x90) && count > 0)
                    --count;
            }
            for (const auto& [key, count] : sounding)
                EXPECT_EQ (count, 0) << "channel " << key.first + 1 << " key " << key.second << " left sounding";
            EXPECT_FALSE (sounding.empty()) << "the well-formed keys were played";
        }
}

TEST_F (BrokenMidi, AControllerThatCannotBeReadIsNeitherLearnedNorApplied)
{
    auto& map = *proc->midiMap;
    const int tempo = keld::tarn::rowTempo;
    setTower (tempo, 100.0f);

    // B0 87 40 is no controller 7 to anyone: it is not learned...
    map.learnTarget = tempo;
    run ({ { 0, { 0xb0, 0x87, 0x40 } }, { 1, { 0xb0, 0x07 } } });
    EXPECT_EQ (map.learnTarget.load(), tempo);
    EXPECT_EQ (map.linkSlots[(size_t) keld::MidiMap::slotOf (1, 7)].load(), 0);

    // ... and moves nothing linked to controller 7, nor does a value byte that is a status.
    map.learnTarget = -1;
    map.linkSlots[(size_t) keld::MidiMap::slotOf (1, 7)] = tempo + 1;
    // What a block plays is checked, and what the parameter tree holds after the processor's
    // timer has told it of the moves.
    run ({ { 0, { 0xb0, 0x87, 0x00 } }, { 1, { 0xb0, 0x07, 0xff } } });
    EXPECT_NEAR (proc->towerValues[(size_t) tempo], 100.0f, 1e-3f);
    tick();
    EXPECT_NEAR (proc->towerRaw[(size_t) tempo]->load(), 100.0f, 1e-3f);

    // The well-formed controller still does.
    run ({ { 0, { 0xb0, 0x07, 0x00 } } });
    const float lowest = proc->towerParams[(size_t) tempo]->getNormalisableRange().start;
    EXPECT_NEAR (proc->towerValues[(size_t) tempo], lowest, 1e-3f);
    tick();
    EXPECT_NEAR (proc->towerRaw[(size_t) tempo]->load(), lowest, 1e-3f);
}

//==============================================================================
// The same bytes in a clip: the framework's file reader keeps a note message's data bytes as the
// file gives them. A note-off on channel 16 with the key byte F8 sent the pairing of notes past
// its table of keys (the fuzzer's find); a key byte C0 on channel 1 stood for key 64 on channel 2;
// a velocity byte C0 made a note louder than MIDI can say. Such a message is no note.

namespace
{
juce::MidiMessageSequence rawEvents (std::initializer_list<std::pair<double, Bytes>> events)
{
    juce::MidiMessageSequence sequence;
    for (const auto& [tick, bytes] : events)
        sequence.addEvent (juce::MidiMessage (bytes.data(), (int) bytes.size(), tick));
    return sequence;
}
} // namespace

TEST (BrokenClipNotes, ANoteMessageThatCannotBeReadIsNoNote)
{
    const auto notes = keld::pairNotes (rawEvents ({
        { 0.0, { 0x90, 0x3c, 0x64 } },    // the clip's one note
        { 0.0, { 0x90, 0xc0, 0x64 } },    // key byte C0 on channel 1
        { 0.0, { 0x91, 0x3e, 0xc0 } },    // velocity byte C0
        { 240.0, { 0x81, 0x40, 0x00 } },  // key 64 on channel 2 ends nothing
        { 240.0, { 0x80, 0x3c, 0x90 } },  // a velocity byte that is a status: no note-off either
        { 240.0, { 0x8f, 0xf8, 0x00 } },  // the fuzzer's note-off
        { 300.0, { 0x9f, 0xf8, 0x40 } },
        { 480.0, { 0x80, 0x3c, 0x00 } },
    }));

    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].note, 60);
    EXPECT_EQ (notes[0].velocity, 100);
    EXPECT_EQ (notes[0].start, 0.0);
    EXPECT_TRUE (notes[0].ended);
    EXPECT_EQ (notes[0].end, 480.0);
}

TEST_F (FuzzRegressions, AClipOfNoteMessagesThatCannotBeReadLoadsOnlyItsNotes)
{
    const auto fileOf = [] (const juce::MidiMessageSequence& track)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);
        file.addTrack (track);
        juce::MemoryOutputStream out;
        file.writeTo (out);
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    };

    // A chord over one bar, with a broken key among it and broken notes past it.
    const auto chord = rawEvents ({
        { 0.0, { 0x90, 0x3c, 0x64 } }, { 0.0, { 0x90, 0x40, 0x64 } }, { 0.0, { 0x90, 0x43, 0x64 } },
        { 0.0, { 0x9f, 0xf8, 0x64 } },
        { 1900.0, { 0x80, 0x3c, 0x00 } }, { 1900.0, { 0x80, 0x40, 0x00 } }, { 1900.0, { 0x80, 0x43, 0x00 } },
        { 1900.0, { 0x8f, 0xf8, 0x00 } },
        { 2400.0, { 0x91, 0xc5, 0x64 } }, { 2500.0, { 0x81, 0xc5, 0x00 } },
    });
    EXPECT_EQ (proc->loadClip (write ("broken.mid", fileOf (chord)), KeldTarnProcessor::clipTown, 0),
               "TOWN  |  BROKEN  |  1 BARS  |  C MAJOR  |  C");
    EXPECT_EQ (proc->currentHeld.material.town, (std::vector<std::vector<int>> { { 60, 64, 67 } }));

    // Nothing but broken notes: no notes at all.
    const auto broken = rawEvents ({ { 0.0, { 0x9f, 0xf8, 0x64 } }, { 480.0, { 0x8f, 0xf8, 0x00 } } });
    EXPECT_EQ (proc->loadClip (write ("none.mid", fileOf (broken)), KeldTarnProcessor::clipTown, 0),
               "CLIP  |  none.mid  |  NO NOTES IN THE CLIP");
    EXPECT_EQ (proc->currentHeld.material.town, (std::vector<std::vector<int>> { { 60, 64, 67 } }));
}
