/*
 * Tests turning MIDI notes into the harp's step lanes, first by calling patternFromNotes on note
 * lists, then by loading written files through loadHarpClip. The fixture owns a processor, its
 * undo manager and a clips folder under the home directory. Before each test it quietly sets RATE
 * to 1/16, and it offers helpers that write MIDI files from note tracks and read harp rows in
 * plain units. The import tests check the status string, the lanes in currentHeld, the rows
 * switched on, the engine's pending slot and the undo history. A file that fails must leave all of
 * these as they were.
 */
#include "processor/ClipImport.h"
#include "processor/ClipFixtures.h"
#include "processor/PluginProcessor.h"
#include "support/PendingSlotProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
using namespace keld::rowandel;

// Choice indices of the harp's RATE row. The statuses below show choice 5 as 1/16 and 8 as 1/8,
// and setRate (16) shows 1 BAR.
constexpr int rate1_64 = 0;
constexpr int rate1_16 = 5;
constexpr int rate1_8 = 8;

using keld::test::N;
using keld::test::track;

class HarpClipImport : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> proc = std::make_unique<KeldTarnProcessor>();
    // Declared after proc, so it is bound only once the processor exists; moving it above proc
    // would bind it to an unbuilt object.
    juce::UndoManager& um = proc->undoManager;
    // The folder's own name shows in a status when the folder itself is loaded ("CLIPS").
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("clips");

    void SetUp() override
    {
        folder.createDirectory();
        // Done quietly so that each test starts with an empty undo history.
        setRate (rate1_16);
    }

    float harp (int row) const
    {
        auto* p = proc->harpParams[(size_t) row];
        // Plain units, so rows compare as choice indices, step counts or switch values rather than
        // normalised positions.
        return p->convertFrom0to1 (p->getValue());
    }

    keld::rowandel::Values harpNow() const
    {
        keld::rowandel::Values v {};
        // Snapshot of all 69 harp rows, taken so a test can compare every row before and after a
        // load.
        for (int i = 0; i < 69; ++i)
            v[(size_t) i] = harp (i);
        return v;
    }

    /** Sets a harp row outside the history. */
    void setQuietly (int row, float value)
    {
        auto* p = proc->harpParams[(size_t) row];
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        proc->apvts.copyState();
        // Clearing the history is what lets the tests expect canUndo to be false unless a load
        // adds a step of its own.
        um.clearUndoHistory();
    }

    void setRate (int choice) { setQuietly (rowRate, (float) choice); }

    juce::File write (const juce::String& name, const std::vector<juce::MidiMessageSequence>& tracks,
                      int ticks = 480, int format = 1)
    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (ticks);
        for (const auto& t : tracks)
            midi.addTrack (t);
        // Format 0 writes a single-track file; the default is format 1.
        return writeFile (name, midi, format);
    }

    juce::File writeFile (const juce::String& name, const juce::MidiFile& midi, int format = 1)
    {
        return keld::test::writeMidiFile (folder.getChildFile (name), midi, format);
    }

    /** The lanes after a successful import of `notes` as one track. */
    void expectLoads (const juce::String& name, const std::vector<N>& notes)
    {
        const auto status = proc->loadHarpClip (write (name, { track (notes) }));
        // "HOLD ANY CHORD" ends only a successful status; failures end in "NOT A MIDI FILE" or "NO
        // NOTES IN IT".
        ASSERT_TRUE (status.contains ("HOLD ANY CHORD")) << status;
    }

    float lane (int l, int step) const { return proc->currentHeld.lanes.at (l, step); }
};

// A false return fails the calling test, but p is still returned, so later checks run on whatever
// patternFromNotes left in it.
ClipPattern pattern (const std::vector<ClipNote>& notes, double stepBeats = 0.25)
{
    ClipPattern p;
    EXPECT_TRUE (patternFromNotes (notes, stepBeats, p));
    return p;
}
} // namespace

//==============================================================================
TEST (PatternFromNotes, RolesFollowThePlaceAmongTheClipsPitches)
{
    struct Case
    {
        std::vector<int> keys;          // one key a step, from step 0
        std::vector<float> roles;
        std::vector<float> octaves;
    };

    // In these cases the lowest folded pitch takes role 1 and the highest takes 6. Those between
    // take 2, 3, 4, 5 upwards, and any more share 5. With only two pitches the top takes 2, not 6.
    const std::vector<Case> cases {
        { { 60, 64, 67 }, { 1, 2, 6 }, { 0, 0, 0 } },
        { { 67, 60, 64 }, { 6, 1, 2 }, { 0, 0, 0 } },
        { { 60, 64 }, { 1, 2 }, { 0, 0 } },
        { { 60, 60, 60 }, { 1, 1, 1 }, { 0, 0, 0 } },
        { { 60, 62, 64, 65, 67, 69, 71 }, { 1, 2, 3, 4, 5, 5, 6 }, { 0, 0, 0, 0, 0, 0, 0 } },
        { { 60, 62, 64, 65 }, { 1, 2, 3, 6 }, { 0, 0, 0, 0 } },
        // Wide: 79 folds to 55 (two octaves up), 64 to 52 (one); the pitches are 48, 52, 55.
        { { 48, 64, 79 }, { 1, 2, 6 }, { 0, 1, 2 } },
        // Twelve semitones is not wide; thirteen is, and the top folds onto the bass's octave.
        { { 48, 60 }, { 1, 2 }, { 0, 0 } },
        { { 48, 61 }, { 1, 2 }, { 0, 1 } },
        { { 48, 60, 61 }, { 1, 1, 2 }, { 0, 1, 1 } },
        // Folded keys that meet share a role; 96 is five octaves up and held at two.
        { { 36, 48, 96, 50 }, { 1, 1, 1, 2 }, { 0, 1, 2, 1 } },
    };

    for (const auto& c : cases)
    {
        std::vector<ClipNote> notes;
        for (size_t i = 0; i < c.keys.size(); ++i)
            notes.push_back ({ i * 0.25, 0.25, c.keys[i], 100 });

        const auto p = pattern (notes);
        SCOPED_TRACE (::testing::PrintToString (c.keys));
        // notes counts struck steps, not keys read.
        EXPECT_EQ (p.notes, (int) c.keys.size());
        for (size_t i = 0; i < c.keys.size(); ++i)
        {
            EXPECT_EQ (p.lanes.at (laneNote, (int) i), c.roles[i]) << i;
            EXPECT_EQ (p.lanes.at (laneOctave, (int) i), c.octaves[i]) << i;
        }
    }
}

TEST (PatternFromNotes, GridOriginLengthAndTheHighestNoteOfAStep)
{
    struct Case
    {
        const char* what;
        std::vector<ClipNote> notes;
        double stepBeats;
        std::vector<int> struck;   // steps that hold a note
        int length;
    };

    // The origin is the bar line at or before the first note: 5.5 beats gives origin 4, and 1.5
    // beats on at 0.25 is step 6. The length rounds the last step up to a multiple of four, from 4
    // to 32. Starts round to the nearest step, with halves going away from zero: 0.1 / 0.25 = 0.4
    // goes to step 0, and 0.375 / 0.25 = 1.5 goes to step 2.
    const std::vector<Case> cases {
        { "first note in bar two: origin 4", { { 5.5, 0.25, 60, 100 } }, 0.25, { 6 }, 8 },
        { "last on step 3", { { 0.0, 0.25, 60, 100 }, { 0.75, 0.25, 60, 100 } }, 0.25, { 0, 3 }, 4 },
        { "last on step 4", { { 0.0, 0.25, 60, 100 }, { 1.0, 0.25, 60, 100 } }, 0.25, { 0, 4 }, 8 },
        { "last on step 31", { { 0.0, 0.25, 60, 100 }, { 7.75, 0.25, 60, 100 } }, 0.25, { 0, 31 }, 32 },
        { "past step 31 dropped", { { 0.0, 0.25, 60, 100 }, { 8.0, 0.25, 60, 100 } }, 0.25, { 0 }, 4 },
        { "0.4 of a step late", { { 0.1, 0.25, 60, 100 } }, 0.25, { 0 }, 4 },
        { "half a step late", { { 0.125, 0.25, 60, 100 } }, 0.25, { 1 }, 4 },
        { "half a step early rounds away from zero", { { 0.0, 0.25, 60, 100 }, { 0.375, 0.25, 60, 100 } }, 0.25, { 0, 2 }, 4 },
        { "unsorted input", { { 1.0, 0.25, 60, 100 }, { 0.5, 0.25, 60, 100 } }, 0.25, { 2, 4 }, 8 },
        { "a bar a step", { { 0.0, 4.0, 60, 100 }, { 4.0, 4.0, 60, 100 } }, 4.0, { 0, 1 }, 4 },
        { "a hair before a bar line counts from that bar line", { { 3.9999999999, 0.25, 60, 100 } }, 0.25, { 0 }, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto p = pattern (c.notes, c.stepBeats);
        EXPECT_EQ (p.length, c.length);
        EXPECT_EQ (p.notes, (int) c.struck.size());
        for (int step = 0; step < 32; ++step)
        {
            const bool struck = std::find (c.struck.begin(), c.struck.end(), step) != c.struck.end();
            EXPECT_EQ (p.lanes.at (laneNote, step), struck ? 1.0f : 0.0f) << step;
            // Past the length, the gate lane stays at 0.5; within it, an unstruck step's gate is
            // 0.
            const float rest = step < c.length ? 0.0f : 0.5f;
            if (! struck)
            {
                EXPECT_EQ (p.lanes.at (laneGate, step), rest) << step;
            }
        }
    }

    // A chord on one step keeps its highest note; equal keys keep the first (its velocity).
    const auto chord = pattern ({ { 0.0, 0.25, 60, 100 }, { 0.0, 0.25, 67, 40 }, { 0.0, 0.25, 64, 127 },
                                  { 0.25, 0.25, 62, 50 }, { 0.25, 0.25, 62, 100 } });
    EXPECT_EQ (chord.notes, 2);
    EXPECT_EQ (chord.lanes.at (laneNote, 0), 2.0f);      // 67 over 62
    EXPECT_EQ (chord.lanes.at (laneNote, 1), 1.0f);
    // Accent is velocity × 0.75 / mean, the mean taken over the kept notes only: (40 + 50) / 2 =
    // 45, so 40 gives 0.667 and 50 gives 0.833.
    EXPECT_FLOAT_EQ (chord.lanes.at (laneVelocity, 0), 40 * 0.75f / 45.0f);
    EXPECT_FLOAT_EQ (chord.lanes.at (laneVelocity, 1), 50 * 0.75f / 45.0f);
}

TEST (PatternFromNotes, AccentsAndLengthsAreLimited)
{
    // The mean of 100, 40, 2 and 58 is 50, so the accents are 1.5, 0.8 × 0.75 = 0.6, 0.03 and
    // 0.87, held within 0.05..1. The gate is half the note's length in steps, held within 0.03..1:
    // 0.001 beats gives 0.002, which is raised to 0.03.
    const auto p = pattern ({ { 0.0, 0.25, 60, 100 },    // mean 50: 1.5, limited to 1
                              { 0.25, 0.125, 60, 40 },   // 0.6
                              { 0.5, 1.0, 60, 2 },       // 0.03, limited to 0.05
                              { 0.75, 0.001, 60, 58 } });
    EXPECT_EQ (p.lanes.at (laneVelocity, 0), 1.0f);
    EXPECT_FLOAT_EQ (p.lanes.at (laneVelocity, 1), 0.6f);
    EXPECT_FLOAT_EQ (p.lanes.at (laneVelocity, 2), 0.05f);
    EXPECT_FLOAT_EQ (p.lanes.at (laneVelocity, 3), 0.87f);

    EXPECT_FLOAT_EQ (p.lanes.at (laneGate, 0), 0.5f);    // one step long
    EXPECT_FLOAT_EQ (p.lanes.at (laneGate, 1), 0.25f);
    EXPECT_FLOAT_EQ (p.lanes.at (laneGate, 2), 1.0f);    // four steps, limited
    EXPECT_FLOAT_EQ (p.lanes.at (laneGate, 3), 0.03f);

    // Only the four lanes are written.
    for (const int l : { laneRatchet, laneChance, laneOrnament })
        EXPECT_TRUE (p.lanes.isNeutral (l)) << l;
}

TEST (PatternFromNotes, MakesNoPatternFromNothing)
{
    // A failed call must leave p untouched, which the name "KEEP" and the default fields checked
    // after the calls show.
    ClipPattern p;
    p.name = "KEEP";
    const std::vector<ClipNote> one { { 0.0, 0.25, 60, 100 } };

    EXPECT_FALSE (patternFromNotes (one, 0.0, p));
    EXPECT_FALSE (patternFromNotes (one, -0.25, p));
    EXPECT_FALSE (patternFromNotes (one, std::nan (""), p));
    EXPECT_FALSE (patternFromNotes ({}, 0.25, p));
    // At 1/64 the 32 steps cover two beats: notes in the second half of the bar miss them.
    EXPECT_FALSE (patternFromNotes ({ { 2.5, 0.25, 60, 100 }, { 3.0, 0.25, 60, 100 } }, 0.0625, p));
    // Times far out of any grid are dropped, not wrapped into it.
    EXPECT_FALSE (patternFromNotes ({ { 0.5, 0.25, 60, 100 }, { 1.0e300, 0.25, 60, 100 } }, 1.0e-300, p));

    EXPECT_EQ (p.length, 0);
    EXPECT_EQ (p.notes, 0);
    EXPECT_EQ (p.name, "KEEP");
    // A default Material means that no lane was written.
    EXPECT_TRUE (p.lanes == Material());
}

//==============================================================================
TEST_F (HarpClipImport, SixteenSixteenthsBecomeTheLanes)
{
    // Lanes the import must leave alone, and rows it must not touch.
    proc->currentHeld.lanes.at (laneRatchet, 3) = 3.0f;
    proc->currentHeld.lanes.at (laneChance, 5) = 0.5f;
    proc->currentHeld.lanes.at (laneOrnament, 7) = 2.0f;
    // Snapshots of the lanes and rows that the import must not change.
    const auto otherLanes = proc->currentHeld.lanes;
    const auto valuesBefore = harpNow();

    std::vector<N> notes;
    for (int i = 0; i < 16; ++i)
        notes.push_back ({ i * 0.25, 0.25, 60 });

    const auto status = proc->loadHarpClip (write ("Riff One.mid", { track (notes) }));
    // The success status names the file upper-cased without its extension, the struck steps, the
    // length and the RATE.
    EXPECT_EQ (status, "CLIP  |  RIFF ONE  |  16 NOTES IN 16 STEPS OF 1/16  |  ITS SHAPE, ACCENTS AND LENGTHS ON THE HARP'S LANES; HOLD ANY CHORD");

    for (int step = 0; step < 32; ++step)
    {
        EXPECT_EQ (lane (laneNote, step), step < 16 ? 1.0f : 0.0f) << step;
        EXPECT_EQ (lane (laneOctave, step), 0.0f) << step;
        // All velocities are equal to their mean, so each accent is exactly 0.75; each note is one
        // step, giving GATE 0.5.
        EXPECT_FLOAT_EQ (lane (laneVelocity, step), 0.75f) << step;
        EXPECT_FLOAT_EQ (lane (laneGate, step), 0.5f) << step;
        for (const int l : { laneRatchet, laneChance, laneOrnament })
            EXPECT_EQ (lane (l, step), otherLanes.at (l, step)) << l << " " << step;
    }

    EXPECT_EQ (proc->currentHeld.harpClip, "Riff One");
    // The import switches GATE and LANES ON fully on, and for the first four lanes sets the switch
    // on and the length to the clip's 16 steps. The other three lanes keep their rows.
    EXPECT_EQ (harp (rowGate), 1.0f);
    EXPECT_EQ (harp (rowLanesOn), 1.0f);
    for (int l = 0; l < 7; ++l)
    {
        EXPECT_EQ (harp (laneOnRow (l)), l < 4 ? 1.0f : valuesBefore[(size_t) laneOnRow (l)]) << l;
        EXPECT_EQ (harp (laneLengthRow (l)), l < 4 ? 16.0f : valuesBefore[(size_t) laneLengthRow (l)]) << l;
    }
    for (int row = 0; row < 69; ++row)
    {
        // Every other row, outside GATE, LANES ON and the two ranges left out, must keep its
        // value.
        if (row != rowGate && row != rowLanesOn && (row < 14 || row > 17) && (row < 21 || row > 24))
        {
            EXPECT_EQ (harp (row), valuesBefore[(size_t) row]) << row;
        }
    }

    // The lanes went to the harp engine's pending slot.
    EXPECT_TRUE (proc->harpEngine.pendingLanes.isWaiting());
    // The lanes posted to the engine are the ones now held.
    EXPECT_TRUE (keld::PendingSlotProbe::lastPosted (proc->harpEngine.pendingLanes) == proc->currentHeld.lanes);
}

TEST_F (HarpClipImport, ReadsTracksTimeFormatsAndUnendedNotes)
{
    // Format 0: one track on two channels. A note left hanging lasts a quarter beat; a key struck
    // twice on one tick ends its first note where it starts, which counts as 0.01 beats.
    {
        // At 96 ticks a beat, 24 ticks is one step. 60 at tick 0 has no end, so it lasts a quarter
        // beat (gate 0.5). The first 62 ends at tick 24 (0.01 beats, gate 0.03) and is kept on
        // step 1 over the second, equal key. 64 lasts 48 ticks, two steps, capped at 1, and takes
        // role 6 as the top pitch.
        juce::MidiMessageSequence seq;
        seq.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        seq.addEvent (juce::MidiMessage::noteOn (3, 62, (juce::uint8) 100), 24);
        seq.addEvent (juce::MidiMessage::noteOn (3, 62, (juce::uint8) 100), 24);
        seq.addEvent (juce::MidiMessage::noteOff (3, 62), 48);
        seq.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 48);
        seq.addEvent (juce::MidiMessage::noteOff (1, 64), 96);

        const auto status = proc->loadHarpClip (write ("zero.midi", { seq }, 96, 0));
        EXPECT_EQ (status, "CLIP  |  ZERO  |  3 NOTES IN 4 STEPS OF 1/16  |  ITS SHAPE, ACCENTS AND LENGTHS ON THE HARP'S LANES; HOLD ANY CHORD");
        EXPECT_FLOAT_EQ (lane (laneGate, 0), 0.5f);
        EXPECT_FLOAT_EQ (lane (laneGate, 1), 0.03f);
        EXPECT_FLOAT_EQ (lane (laneGate, 2), 1.0f);
        EXPECT_EQ (lane (laneNote, 2), 6.0f);
    }

    // Format 1: notes of both tracks count; a repeated key ends the note before it.
    {
        // 60 lasts four steps, so its gate is capped at 1. 73 lies 13 semitones above 60, so it
        // folds down with octave 1, and its 0.125 beats gives gate 0.25.
        const auto status = proc->loadHarpClip (write ("two.mid", { track ({ { 0.0, 1.0, 60 } }),
                                                                    track ({ { 0.25, 0.125, 73 } }) }));
        EXPECT_TRUE (status.startsWith ("CLIP  |  TWO  |  2 NOTES IN 4 STEPS")) << status;
        EXPECT_FLOAT_EQ (lane (laneGate, 0), 1.0f);
        EXPECT_FLOAT_EQ (lane (laneGate, 1), 0.25f);
        EXPECT_FLOAT_EQ (lane (laneOctave, 1), 1.0f);

        juce::MidiMessageSequence struckTwice;
        struckTwice.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        struckTwice.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 40);  // a third of a step on
        // At 480 ticks a beat, tick 40 is a third of a step and rounds to step 0. The first note
        // lasts a third of a step, giving gate 1/6.
        struckTwice.addEvent (juce::MidiMessage::noteOff (1, 60), 960);
        proc->loadHarpClip (write ("again.smf", { struckTwice }));
        EXPECT_FLOAT_EQ (lane (laneGate, 0), 1.0f / 6.0f);   // both on step 0; the first is kept
        // The name drops its ".smf" extension just as it drops ".mid".
        EXPECT_EQ (proc->currentHeld.harpClip, "again");
    }

    // SMPTE timing is read as 960 ticks a beat: tick 960 is beat 1, step 4 at 1/16.
    {
        juce::MidiFile midi;
        midi.setSmpteTimeFormat (25, 40);
        juce::MidiMessageSequence seq;
        seq.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 960);
        // 240 ticks is a quarter beat, giving gate 0.5; with the last step at 4, the length rounds
        // up to 8.
        seq.addEvent (juce::MidiMessage::noteOff (1, 60), 1200);
        midi.addTrack (seq);
        const auto status = proc->loadHarpClip (writeFile ("frames.mid", midi));
        EXPECT_TRUE (status.startsWith ("CLIP  |  FRAMES  |  1 NOTES IN 8 STEPS OF 1/16")) << status;
        EXPECT_EQ (lane (laneNote, 4), 1.0f);
        EXPECT_FLOAT_EQ (lane (laneGate, 4), 0.5f);
    }

    // The step follows RATE: at 1/8 a beat holds two steps; a bar holds four whatever the meter.
    {
        setRate (rate1_8);
        // At 1/8 a step is half a beat, so beat 1.5 is step 3, where 64 takes role 2 over 60.
        EXPECT_TRUE (proc->loadHarpClip (write ("eighths.mid", { track ({ { 0.0, 0.5, 60 }, { 1.5, 0.5, 64 } }) }))
                         .startsWith ("CLIP  |  EIGHTHS  |  2 NOTES IN 4 STEPS OF 1/8  |"));
        EXPECT_EQ (lane (laneNote, 3), 2.0f);

        setRate (16);
        // A step of 4 beats puts beat 8 on step 2, and the 2-beat note is half a step, giving gate
        // 0.25.
        EXPECT_TRUE (proc->loadHarpClip (write ("bars.mid", { track ({ { 0.0, 4.0, 60 }, { 8.0, 2.0, 64 } }) }))
                         .startsWith ("CLIP  |  BARS  |  2 NOTES IN 4 STEPS OF 1 BAR  |"));
        EXPECT_EQ (lane (laneNote, 2), 2.0f);
        EXPECT_FLOAT_EQ (lane (laneGate, 2), 0.25f);
    }
}

TEST_F (HarpClipImport, ANoteOnAndOffOnOneTickIsTheShortestNote)
{
    // Files as other tools write them. A note whose note-on and note-off share a tick lasts
    // 0.01 beats (the shortest GATE), however the file wrote its note-off, and is not paired with
    // the key's next strike (a full GATE) or left without an end (a quarter beat, GATE 0.5). A
    // note-off on another channel ends nothing; a legato strike still ends the note before it.
    struct Step { int step; float gate; };
    // The steps and gates that every same-tick convention must give.
    const Step expected[] { { 0, 0.03f }, { 4, 0.03f }, { 6, 0.5f }, { 8, 0.5f }, { 9, 0.25f }, { 12, 0.75f } };
    for (const auto& convention : keld::test::sameTickConventions())
    {
        SCOPED_TRACE (convention.name);
        const auto file = keld::test::writeRawMidiFile (folder.getChildFile ("Tick.mid"), 96,
                                                        { keld::test::sameTickTrack (convention) },
                                                        convention.runningStatus);
        const auto status = proc->loadHarpClip (file);
        EXPECT_TRUE (status.startsWith ("CLIP  |  TICK  |  6 NOTES IN 16 STEPS OF 1/16")) << status;
        for (const auto& e : expected)
            EXPECT_FLOAT_EQ (lane (laneGate, e.step), e.gate) << e.step;
    }
}

TEST_F (HarpClipImport, ReadsAtMost4096NotesInTrackOrder)
{
    // The first track fills the 4096 notes on step 1; the second track's note on step 2 is never
    // read.
    std::vector<N> many (4096, N { 0.25, 0.25, 60 });
    // All 4096 notes start at beat 0.25 and collapse onto step 1, so only one step is struck. The
    // 4096 cut is why the second track adds nothing.
    const auto status = proc->loadHarpClip (write ("many.mid", { track (many), track ({ { 0.5, 0.25, 72 } }) }));
    EXPECT_TRUE (status.startsWith ("CLIP  |  MANY  |  1 NOTES IN 4 STEPS")) << status;
    EXPECT_EQ (lane (laneNote, 2), 0.0f);

    // A hundred thousand notes are read quickly and cut the same way.
    std::vector<N> flood;
    for (int i = 0; i < 100000; ++i)
        flood.push_back ({ i * 0.25, 0.125, 36 + i % 48 });
    const auto start = std::chrono::steady_clock::now();
    const auto floodStatus = proc->loadHarpClip (write ("flood.mid", { track (flood) }));
    EXPECT_TRUE (floodStatus.startsWith ("CLIP  |  FLOOD  |  32 NOTES IN 32 STEPS")) << floodStatus;
    // Only a loose time bound, to catch reading that grows far worse than linear.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (20));
}

TEST_F (HarpClipImport, FarOffTimesAreDropped)
{
    // Deltas of the largest size the file format holds put the second note thousands of bars on.
    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    seq.addEvent (juce::MidiMessage::noteOff (1, 60), 120);
    for (int i = 1; i <= 8; ++i)
        seq.addEvent (juce::MidiMessage::controllerEvent (1, 1, i), 0x0fffffff * (double) i);
    // This note-on lies thousands of bars past the first note, so it falls outside the 32 steps
    // and only the first note counts.
    seq.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 0x0fffffff * 8.0);
    const auto status = proc->loadHarpClip (write ("far.mid", { seq }));
    EXPECT_TRUE (status.startsWith ("CLIP  |  FAR  |  1 NOTES IN 4 STEPS")) << status;
}

TEST_F (HarpClipImport, BadFilesChangeNothing)
{
    auto truncated = write ("cut.mid", { track ({ { 0.0, 1.0, 60 }, { 1.0, 1.0, 62 } }) });
    {
        juce::MemoryBlock bytes;
        truncated.loadFileAsData (bytes);
        // Cutting the last five bytes leaves the header claiming more track data than the file
        // holds.
        truncated.replaceWithData (bytes.getData(), bytes.getSize() - 5);
    }

    juce::MidiMessageSequence controllers;
    controllers.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    controllers.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 240);

    juce::MidiMessageSequence silentOns;   // note-ons of velocity 0 are note-offs
    silentOns.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 0);

    auto text = folder.getChildFile ("notes.mid");
    text.replaceWithText ("MThd is not enough to make a file");
    auto empty = folder.getChildFile ("empty.mid");
    empty.replaceWithText ("");

    struct Case
    {
        juce::File file;
        int rate;
        const char* status;
    };

    // Failure statuses keep the extension and upper-case the whole name. The late clip fails
    // because at 1/64 the 32 steps cover only two beats.
    const std::vector<Case> cases {
        { folder.getChildFile ("nothing.mid"), rate1_16, "CLIP  |  NOTHING.MID  |  NOT A MIDI FILE" },
        { folder, rate1_16, "CLIP  |  CLIPS  |  NOT A MIDI FILE" },
        { text, rate1_16, "CLIP  |  NOTES.MID  |  NOT A MIDI FILE" },
        { empty, rate1_16, "CLIP  |  EMPTY.MID  |  NOT A MIDI FILE" },
        { truncated, rate1_16, "CLIP  |  CUT.MID  |  NOT A MIDI FILE" },
        { write ("Cc.Mid", { controllers }), rate1_16, "CLIP  |  CC.MID  |  NO NOTES IN IT" },
        { write ("silent.mid", { silentOns }), rate1_16, "CLIP  |  SILENT.MID  |  NO NOTES IN IT" },
        { write ("late.mid", { track ({ { 2.5, 0.25, 60 }, { 3.75, 0.25, 64 } }) }), rate1_64, "CLIP  |  LATE.MID  |  NO NOTES IN IT" },
    };

    // Values away from the defaults, so that a failed load that reset them would show.
    proc->currentHeld.lanes.at (laneNote, 0) = 3.0f;
    proc->currentHeld.harpClip = "before";

    for (const auto& c : cases)
    {
        setRate (c.rate);
        const auto lanes = proc->currentHeld.lanes;
        const auto values = harpNow();
        // Forgetting the slot before each load lets the isWaiting check below speak for this load
        // alone.
        keld::PendingSlotProbe::forget (proc->harpEngine.pendingLanes);

        EXPECT_EQ (proc->loadHarpClip (c.file), c.status);
        EXPECT_TRUE (proc->currentHeld.lanes == lanes) << c.status;
        EXPECT_EQ (proc->currentHeld.harpClip, "before");
        EXPECT_EQ (harpNow(), values) << c.status;
        EXPECT_FALSE (um.canUndo()) << c.status;
        EXPECT_FALSE (proc->harpEngine.pendingLanes.isWaiting()) << c.status;
    }
}

TEST_F (HarpClipImport, OneUndoRestoresTheWholeImport)
{
    // A state to come back to: lanes, switches, lengths, GATE and a clip name of its own.
    proc->currentHeld.lanes.at (laneNote, 0) = 4.0f;
    proc->currentHeld.lanes.at (laneGate, 5) = 0.9f;
    proc->currentHeld.lanes.at (laneRatchet, 2) = 2.0f;
    proc->currentHeld.harpClip = "old riff";
    setQuietly (rowGate, 0.6f);
    setQuietly (rowLanesOn, 0.0f);
    setQuietly (laneOnRow (laneOctave), 0.0f);
    setQuietly (laneLengthRow (laneVelocity), 7.0f);
    setQuietly (laneLengthRow (laneRatchet), 5.0f);

    const auto lanes = proc->currentHeld.lanes;
    const auto values = harpNow();

    expectLoads ("new riff.mid", { { 0.0, 0.25, 60 }, { 0.5, 0.25, 64, 80 }, { 1.25, 0.5, 67, 120 } });
    // Only the part of the undo description up to the first 0x1f character is compared; the clip
    // name keeps its case there.
    EXPECT_EQ (um.getUndoDescription().upToFirstOccurrenceOf (juce::String::charToString (0x1f), true, false),
               "CLIP  new riff AS THE HARP'S LANES" + juce::String::charToString (0x1f));
    EXPECT_EQ (um.getUndoDescriptions().size(), 1);
    // The notes land on steps 0, 2 and 5, so the clip is 8 steps long, and that length replaces
    // the 7 set above.
    EXPECT_EQ (harp (laneLengthRow (laneVelocity)), 8.0f);

    ASSERT_TRUE (um.undo());
    EXPECT_TRUE (proc->currentHeld.lanes == lanes);
    EXPECT_EQ (proc->currentHeld.harpClip, "old riff");
    EXPECT_EQ (harpNow(), values);
    EXPECT_FALSE (um.canUndo());
    // Undo posts the old lanes to the engine again, not only to currentHeld.
    EXPECT_TRUE (keld::PendingSlotProbe::lastPosted (proc->harpEngine.pendingLanes) == lanes);

    ASSERT_TRUE (um.redo());
    EXPECT_EQ (proc->currentHeld.harpClip, "new riff");
    // Redo restores 64 on step 2 with role 2, between 60 (role 1) and 67 (role 6).
    EXPECT_EQ (proc->currentHeld.lanes.at (laneNote, 2), 2.0f);
    EXPECT_EQ (harp (rowLanesOn), 1.0f);
}
