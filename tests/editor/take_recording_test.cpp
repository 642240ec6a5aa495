// Takes recorded through real audio blocks in a host that plays: the file TAKE leaves holds what
// left the processor while it ran, on the host's bar grid, read back by the framework.

#include "editor/EditorTest.h"
#include "editor/TakeFile.h"
#include "editor/TakeFiles.h"
#include "support/HostPlayhead.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace take = keld::tarn::take;
using keld::test::noteFaults;

namespace
{
struct Note
{
    double tick; // on the host's grid: 960 a beat from the take's bar line
    int channel, note, velocity;
};

class TakeRecording : public keld::test::EditorTest
{
protected:
    static constexpr int blockSize = 512;
    static constexpr double beatsPerSample = 2.0 / 48000.0; // 120 BPM at 48 kHz

    TakeRecording() { processor().setPlayHead (&head); }

    ~TakeRecording() override
    {
        rig.close();
        processor().setPlayHead (nullptr);
        take::folder().deleteRecursively();
    }

    /** Plays `blocks` blocks, `keys` pressed in the first; the processor's timer runs every ten
        blocks (about 100 ms), as its own timer would. While `recording`, the note-ons that leave
        are kept by their beat. */
    void play (int blocks, std::initializer_list<int> keys = {})
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        for (int key : keys)
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        for (int b = 0; b < blocks; ++b)
        {
            processor().processBlock (audio, midi);
            if (recording)
                for (const auto event : midi)
                    if (const auto m = event.getMessage(); m.isNoteOn())
                        played.push_back ({ head.ppq + event.samplePosition * beatsPerSample, m.getChannel(), m.getNoteNumber(),
                                            m.getVelocity() });
            midi.clear();
            head.ppq += blockSize * beatsPerSample;
            if (++blocksPlayed % 10 == 0)
                static_cast<juce::Timer&> (processor()).timerCallback();
        }
    }

    void playUntil (double beat)
    {
        while (head.ppq < beat)
            play (1);
    }

    /** The last take, read back. */
    juce::MidiMessageSequence lastTake (int* timeFormat)
    {
        juce::MemoryBlock data;
        juce::File (processor().lastTakePath).loadFileAsData (data);
        return keld::test::readTake (data.getData(), data.getSize(), timeFormat);
    }

    keld::test::HostPlayhead head;
    bool recording = false;
    int blocksPlayed = 0;
    std::vector<Note> played; // by beat until the take's bar line is known
};

std::vector<Note> noteOnsOf (const juce::MidiMessageSequence& seq)
{
    std::vector<Note> notes;
    for (const auto* held : seq)
        if (held->message.isNoteOn())
            notes.push_back ({ held->message.getTimeStamp(), held->message.getChannel(), held->message.getNoteNumber(),
                               held->message.getVelocity() });
    return notes;
}

void sortNotes (std::vector<Note>& notes)
{
    std::sort (notes.begin(), notes.end(),
               [] (const Note& a, const Note& b) { return std::tie (a.tick, a.channel, a.note) < std::tie (b.tick, b.channel, b.note); });
}
} // namespace

//==================================================================================================
TEST_F (TakeRecording, FourBarsHoldWhatLeftTheProcessorOnTheHostsBars)
{
    const struct
    {
        const char* what;
        int instrument;
        double start;          // where TAKE is pressed
        const char* recording; // its status
        const char* file;      // the file: from the take's bar line, five bars
    } cases[] {
        { "THE TOWER from the middle of the first bar", keld::tarn::instrumentTower, 2.5,
          "TAKE  |  RECORDING WHAT THE TOWER RINGS  |  PRESS TAKE AGAIN TO STOP", "INIT 120bpm 5 bars.mid" },
        { "TOWER INTO HARP from late in the third bar: what the harp plays", keld::tarn::instrumentTowerIntoHarp, 11.7,
          "TAKE  |  RECORDING WHAT THE HARP PLAYS  |  PRESS TAKE AGAIN TO STOP", "INIT 120bpm 5 bars(2).mid" },
    };

    auto& editor = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        head.ppq = 0.0;
        played.clear();
        keld::test::setTower (processor(), keld::tarn::rowInstrument, (float) c.instrument);
        play (1, { 60, 64, 67 });
        playUntil (c.start);

        const double barLine = std::floor (head.ppq / 4.0) * 4.0;
        editor.toggleTake();
        EXPECT_EQ (editor.statusText, c.recording);
        recording = true;
        playUntil (head.ppq + 16.0); // four bars
        recording = false;
        editor.toggleTake();
        play (20); // what plays after the take is not in it

        ASSERT_TRUE (editor.statusText.endsWith ("  |  SAVED IN TAKES  |  DRAG IT OUT")) << editor.statusText;
        ASSERT_GE (played.size(), 16u) << "the instrument played";

        int timeFormat = 0;
        const auto seq = lastTake (&timeFormat);
        EXPECT_EQ (timeFormat, 960);
        ASSERT_GT (seq.getNumEvents(), 0);
        EXPECT_TRUE (seq.getEventPointer (0)->message.isTempoMetaEvent());
        EXPECT_EQ (seq.getEventPointer (0)->message.getTimeStamp(), 0.0);
        EXPECT_EQ (seq.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.5);
        EXPECT_EQ (noteFaults (seq), std::vector<juce::String> {});

        // Every note-on that left while TAKE ran, on its tick from the bar line before the take.
        for (auto& n : played)
            n.tick = (n.tick - barLine) * take::ticksPerBeat;
        auto file = noteOnsOf (seq);
        sortNotes (played);
        sortNotes (file);
        ASSERT_EQ (file.size(), played.size());
        for (size_t i = 0; i < file.size(); ++i)
        {
            EXPECT_NEAR (file[i].tick, played[i].tick, 0.5 + 1.0e-6) << i;
            EXPECT_EQ (file[i].channel, played[i].channel) << i;
            EXPECT_EQ (file[i].note, played[i].note) << i;
            EXPECT_EQ (file[i].velocity, played[i].velocity) << i;
        }
        EXPECT_EQ (juce::File (processor().lastTakePath), take::folder().getChildFile (c.file));
    }
}

/** An hour of a busy harp, drained as the processor's timer drains: nothing is lost and the file
    holds every note, closed. */
TEST_F (TakeRecording, AnHourOfABusyHarpKeepsEveryNote)
{
    keld::test::setUpBusyHarp (processor());
    auto& editor = open();
    play (1, { 48, 55, 60, 64, 67, 71 });

    editor.toggleTake();
    recording = true;
    playUntil (head.ppq + 2.0 * 3600.0); // 7200 beats
    recording = false;
    editor.toggleTake();

    EXPECT_EQ (processor().takeDropped, 0);
    ASSERT_TRUE (editor.statusText.endsWith ("  |  SAVED IN TAKES  |  DRAG IT OUT")) << editor.statusText;
    ASSERT_GT (played.size(), 600000u) << "a busy harp";

    const auto seq = lastTake (nullptr);
    EXPECT_EQ (noteOnsOf (seq).size(), played.size());
    EXPECT_EQ (noteFaults (seq), std::vector<juce::String> {});
}
