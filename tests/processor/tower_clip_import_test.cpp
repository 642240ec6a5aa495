/*
 * Tests how MIDI files become clips: pairing note-ons with their ends, guessing a key from a
 * pitch-class histogram, reading bar chords, and `loadClip` for each clip use. The
 * `TowerClipImport` fixture gives each test a fresh processor and writes MIDI files into a `clips`
 * folder under the home directory, at 480 ticks per quarter note. It reads tower rows back in
 * their real units and can set rows with the undo history cleared. Most tests take `Snapshot`s of
 * the held state and all tower values before and after a load. They compare those with the status
 * text, the undo manager and the engine's pending material.
 */
#include "processor/ClipImport.h"
#include "processor/ClipFixtures.h"
#include "processor/PluginProcessor.h"

#include "tower/Params.h"
#include "support/PendingSlotProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
using namespace keld::tarn;
using Use = KeldTarnProcessor::ClipUse;

using keld::test::N;
using keld::test::track;

/** Notes that sound together from `beat` for `length` beats. */
std::vector<N> chord (double beat, double length, std::initializer_list<int> keys, int velocity = 100)
{
    // Every key gets the same start, length and velocity, in the order the keys are listed.
    std::vector<N> notes;
    for (const int key : keys)
        notes.push_back ({ beat, length, key, velocity });
    return notes;
}

// Takes the left side by value, appends the right side and returns the result. This lets chords be
// joined as `chord (...) + chord (...)`.
std::vector<N> operator+ (std::vector<N> a, const std::vector<N>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

using Town = std::vector<std::vector<int>>;

class TowerClipImport : public ::testing::Test
{
protected:
    // Declared before `proc`, so JUCE is initialised before the processor is built and shut down
    // only after it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    // Each test gets a new processor, so held state, tower rows and undo history never carry over
    // between tests.
    std::unique_ptr<KeldTarnProcessor> proc = std::make_unique<KeldTarnProcessor>();
    // Refers into `proc`, so it is valid only while `proc` holds this processor.
    juce::UndoManager& um = proc->undoManager;
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("clips");

    void SetUp() override { folder.createDirectory(); }

    // Converts the parameter's 0..1 value back to its own range. Checks can then use values such
    // as 9.0 for a key of A or 12.0 for a card row.
    float tower (int row) const
    {
        auto* p = proc->towerParams[(size_t) row];
        return p->convertFrom0to1 (p->getValue());
    }

    // Covers rows 0 to 82, the same count `expectOnlyRowsChanged` checks.
    keld::tarn::Values towerNow() const
    {
        keld::tarn::Values v {};
        for (int i = 0; i < 83; ++i)
            v[(size_t) i] = tower (i);
        return v;
    }

    // Sets a row as the host would, then clears the undo history. Later `canUndo`, `undo` and
    // description checks then see only what `loadClip` records.
    void setQuietly (int row, float value)
    {
        auto* p = proc->towerParams[(size_t) row];
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        proc->apvts.copyState();
        um.clearUndoHistory();
    }

    // With 480 ticks per quarter, a note at beat 1.5 sits at tick 720. `format` is passed on so a
    // test can write format 0 files.
    juce::File write (const juce::String& name, const std::vector<juce::MidiMessageSequence>& tracks,
                      int format = 1)
    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        for (const auto& t : tracks)
            midi.addTrack (t);
        return writeFile (name, midi, format);
    }

    // Writes a single-track format 1 file.
    juce::File write (const juce::String& name, const std::vector<N>& notes)
    {
        return write (name, std::vector<juce::MidiMessageSequence> { track (notes) });
    }

    juce::File writeFile (const juce::String& name, const juce::MidiFile& midi, int format = 1)
    {
        return keld::test::writeMidiFile (folder.getChildFile (name), midi, format);
    }

    const Material& material() const { return proc->currentHeld.material; }

    /** Every tower row but `changed` still holds its value from `before`. */
    void expectOnlyRowsChanged (const keld::tarn::Values& before, std::initializer_list<int> changed) const
    {
        for (int row = 0; row < 83; ++row)
        {
            // Rows listed in `changed` are skipped. Every other row must match exactly, and a
            // failure reports the row number.
            if (std::find (changed.begin(), changed.end(), row) == changed.end())
            {
                EXPECT_EQ (tower (row), before[(size_t) row]) << row;
            }
        }
    }
};

/** A held state and the tower's values, to compare whole. */
struct Snapshot
{
    Material material;
    bool townFromClip;
    juce::String clip;
    keld::rowandel::Material lanes;
    juce::String harpClip;
    keld::tarn::Values values;

    // Compares all six fields, so a load that touches any part of the held state or any tower row
    // counts as a change.
    bool operator== (const Snapshot& o) const
    {
        return material == o.material && townFromClip == o.townFromClip && clip == o.clip && lanes == o.lanes
               && harpClip == o.harpClip && values == o.values;
    }
};
} // namespace

//==============================================================================
TEST (ClipNotePairs, EachNoteOnIsEndedByWhatFollowsItOnItsKeyAndChannel)
{
    // Events in the order the file reader leaves them: on a tick, note-offs ahead of note-ons.
    struct E { int tick; bool on; int key; int channel = 1; };
    // One expected note. `end` is checked only when `ended` is true.
    struct P { double start, end; bool ended; int key; };
    // `most` is the note cap passed to `pairNotes`.
    struct Case { const char* what; std::vector<E> events; size_t most; std::vector<P> notes; };
    // In the first case, 60 is struck at 0 and again at 10, then released at 20. The first note
    // ends at the second strike (0 to 10), and the second ends at the note-off (10 to 20).
    const Case cases[] {
        { "struck again: the first ends there", { { 0, true, 60 }, { 10, true, 60 }, { 20, false, 60 } }, 9,
          { { 0, 10, true, 60 }, { 10, 20, true, 60 } } },
        { "a note-off that ends nothing is forgotten after its tick", { { 0, false, 60 }, { 10, true, 60 } }, 9,
          { { 10, 10, false, 60 } } },
        { "two notes of no length on one tick", { { 5, false, 60 }, { 5, false, 60 }, { 5, true, 60 }, { 5, true, 60 } }, 9,
          { { 5, 5, true, 60 }, { 5, 5, true, 60 } } },
        { "a legato end and a note of no length on one tick",
          { { 0, true, 60 }, { 10, false, 60 }, { 10, false, 60 }, { 10, true, 60 } }, 9,
          { { 0, 10, true, 60 }, { 10, 10, true, 60 } } },
        { "keys and channels are apart",
          { { 0, true, 60 }, { 4, false, 61 }, { 4, false, 60, 2 }, { 8, false, 60 } }, 9, { { 0, 8, true, 60 } } },
        { "past the most notes, a strike still ends a note taken", { { 0, true, 60 }, { 5, true, 60 }, { 9, false, 60 } }, 1,
          { { 0, 5, true, 60 } } },
    };

    for (const auto& c : cases)
    {
        juce::MidiMessageSequence events;
        // Ticks go in as timestamps without conversion. Every note-on has velocity 90, which each
        // paired note must keep.
        for (const auto& e : c.events)
            events.addEvent (e.on ? juce::MidiMessage::noteOn (e.channel, e.key, (juce::uint8) 90)
                                  : juce::MidiMessage::noteOff (e.channel, e.key),
                             e.tick);
        // `pairNotes` returns notes in the order the cases list them, and returns no more notes
        // than `most` allows.
        const auto notes = keld::pairNotes (events, c.most);
        ASSERT_EQ (notes.size(), c.notes.size()) << c.what;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& want = c.notes[i];
            EXPECT_EQ (notes[i].start, want.start) << c.what << " " << i;
            EXPECT_EQ (notes[i].ended, want.ended) << c.what << " " << i;
            // For unended notes the case's `end` is only a placeholder and is not compared.
            if (want.ended)
            {
                EXPECT_EQ (notes[i].end, want.end) << c.what << " " << i;
            }
            EXPECT_EQ (notes[i].note, want.key) << c.what << " " << i;
            EXPECT_EQ (notes[i].velocity, 90) << c.what << " " << i;
        }
    }
}

TEST (ClipKey, KrumhanslSchmucklerOnClearMaterialAndTies)
{
    // Builds a 12-bin pitch-class histogram. Listed classes get their weight and all other bins
    // stay at zero.
    const auto histogram = [] (std::initializer_list<std::pair<int, double>> bins)
    {
        std::array<double, 12> h {};
        for (const auto& [pc, weight] : bins)
            h[(size_t) pc] = weight;
        return h;
    };

    struct Case
    {
        const char* what;
        std::array<double, 12> histogram;
        KeyGuess key;
    };

    // `KeyGuess` is a tonic pitch class (0 = C, 9 = A) and a minor flag. Both the flat histogram
    // and the empty one must read as C major.
    const std::vector<Case> cases {
        { "C E G", histogram ({ { 0, 4 }, { 4, 4 }, { 7, 4 } }), { 0, false } },
        { "A C E", histogram ({ { 9, 4 }, { 0, 4 }, { 4, 4 } }), { 9, true } },
        { "G major scale, G held", histogram ({ { 7, 8 }, { 9, 1 }, { 11, 3 }, { 0, 1 }, { 2, 4 }, { 4, 1 }, { 6, 1 } }), { 7, false } },
        { "F minor triad", histogram ({ { 5, 4 }, { 8, 4 }, { 0, 4 } }), { 5, true } },
        { "C minor triad", histogram ({ { 0, 4 }, { 3, 4 }, { 7, 4 } }), { 0, true } },
        { "all twelve equal", histogram ({ { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 },
                                          { 6, 1 }, { 7, 1 }, { 8, 1 }, { 9, 1 }, { 10, 1 }, { 11, 1 } }), { 0, false } },
        { "nothing", histogram ({}), { 0, false } },
        // D# and A a tritone apart read the same from D# and from A: the earlier tonic wins.
        { "D# and A tie", histogram ({ { 3, 2 }, { 9, 2 } }), { 3, false } },
    };

    for (const auto& c : cases)
    {
        // Each case checks tonic and mode separately, so a report shows which of the two was
        // wrong.
        const auto key = findKey (c.histogram);
        EXPECT_EQ (key.tonic, c.key.tonic) << c.what;
        EXPECT_EQ (key.minor, c.key.minor) << c.what;
    }
}

TEST (ClipTown, SilentBarsAtTheStartTakeTheFirstChord)
{
    Clip clip;
    // A length of 16 beats gives four bars of four beats. Bars 1 and 2 are silent, bar 3 holds 60
    // and 64, and bar 4 holds only 67. The silent leading bars copy bar 3's chord.
    clip.notes = { { 8.0, 4.0, 60, 100 }, { 8.0, 4.0, 64, 100 }, { 13.0, 1.0, 67, 100 } };
    clip.length = 16.0;
    EXPECT_EQ (readTown (clip), (Town { { 60, 64 }, { 60, 64 }, { 60, 64 }, { 67 } }));

    clip.notes.clear();
    // With no notes, all four bars stay present but empty.
    EXPECT_EQ (readTown (clip), (Town { {}, {}, {}, {} }));
}

//==============================================================================
TEST_F (TowerClipImport, BadFilesChangeNothing)
{
    // A valid file is written, then its last five bytes are cut off.
    auto cut = write ("cut.mid", chord (0.0, 4.0, { 60, 64, 67 }));
    {
        juce::MemoryBlock bytes;
        cut.loadFileAsData (bytes);
        cut.replaceWithData (bytes.getData(), bytes.getSize() - 5);
    }

    juce::MidiFile frames;
    // A file timed in SMPTE frames rather than ticks per quarter note.
    frames.setSmpteTimeFormat (25, 40);
    frames.addTrack (track (chord (0.0, 1.0, { 60 })));

    juce::MidiMessageSequence silent;   // note-ons of velocity 0 only
    silent.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 0);
    silent.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 0), 480);

    // Only a controller and a program change, written as format 0, so the reader finds no notes at
    // all.
    juce::MidiMessageSequence controllers;
    controllers.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    controllers.addEvent (juce::MidiMessage::programChange (1, 5), 10);

    auto text = folder.getChildFile ("t.mid");
    text.replaceWithText ("not a clip at all");
    auto empty = folder.getChildFile ("Empty.mid");
    empty.replaceWithText ("");

    struct Case
    {
        juce::File file;
        const char* status;
    };

    // In failure texts the file name keeps its case and extension. Successful loads show the name
    // in capitals without the extension.
    const std::vector<Case> cases {
        { folder.getChildFile ("gone.mid"), "CLIP  |  gone.mid  |  CAN'T OPEN THE FILE" },
        { text, "CLIP  |  t.mid  |  NOT A MIDI FILE" },
        { empty, "CLIP  |  Empty.mid  |  NOT A MIDI FILE" },
        { cut, "CLIP  |  cut.mid  |  NOT A MIDI FILE" },
        { writeFile ("Frames.MID", frames), "CLIP  |  Frames.MID  |  SMPTE TIME IS NOT READ YET" },
        { write ("silent.mid", { silent }), "CLIP  |  silent.mid  |  NO NOTES IN THE CLIP" },
        { write ("cc.mid", { controllers }, 0), "CLIP  |  cc.mid  |  NO NOTES IN THE CLIP" },
    };

    // Non-empty held values, so a failed load that cleared them would show up in the snapshots.
    proc->currentHeld.clip = "before";
    proc->currentHeld.material.bells = { 70, 60 };

    // Each failing file is tried for every clip use except the harp lanes, which have their own
    // texts.
    for (const auto use : { KeldTarnProcessor::clipTown, KeldTarnProcessor::clipBells, KeldTarnProcessor::clipCard,
                            KeldTarnProcessor::clipRingerClip })
    {
        for (const auto& c : cases)
        {
            const Snapshot before { material(), proc->currentHeld.townFromClip, proc->currentHeld.clip,
                                    proc->currentHeld.lanes, proc->currentHeld.harpClip, towerNow() };
            // Drops any waiting material, so `isWaiting` afterwards reflects only this load.
            keld::PendingSlotProbe::forget (proc->towerEngine.pendingMaterial);

            // Each failure must also leave no undo step and no material waiting for the engine.
            EXPECT_EQ (proc->loadClip (c.file, use, 1), c.status) << use;
            const Snapshot after { material(), proc->currentHeld.townFromClip, proc->currentHeld.clip,
                                   proc->currentHeld.lanes, proc->currentHeld.harpClip, towerNow() };
            EXPECT_TRUE (after == before) << c.status << " " << use;
            EXPECT_FALSE (um.canUndo()) << c.status;
            EXPECT_FALSE (proc->towerEngine.pendingMaterial.isWaiting()) << c.status;
        }
    }
}

TEST_F (TowerClipImport, TownTakesItsChordsAndKeyFromTheClip)
{
    // Values away from what the clip will set, so a change in key, scale or the town switch is
    // visible.
    setQuietly (rowKey, 5.0f);
    setQuietly (rowScale, 4.0f);
    setQuietly (rowTownOn, 0.0f);
    const auto values = towerNow();

    // The status gives the use, the clip name, the bar count, the key and one chord name per bar.
    // The held clip name stays `ceg`, not capitalised.
    EXPECT_EQ (proc->loadClip (write ("ceg.mid", chord (0.0, 4.0, { 60, 64, 67 })), KeldTarnProcessor::clipTown, 0),
               "TOWN  |  CEG  |  1 BARS  |  C MAJOR  |  C");
    EXPECT_EQ (material().town, (Town { { 60, 64, 67 } }));
    EXPECT_TRUE (proc->currentHeld.townFromClip);
    EXPECT_EQ (proc->currentHeld.clip, "ceg");
    // C major sets key 0 and scale 0 and turns the town on. The minor load below gives scale 1.
    EXPECT_EQ (tower (rowKey), 0.0f);
    EXPECT_EQ (tower (rowScale), 0.0f);
    EXPECT_EQ (tower (rowTownOn), 1.0f);
    expectOnlyRowsChanged (values, { rowKey, rowScale, rowTownOn });
    // A successful load leaves the new material waiting for the tower engine.
    EXPECT_TRUE (proc->towerEngine.pendingMaterial.isWaiting());

    // Chords at beats 0 and 4 fill bars 1 and 2, so the town has two bars, both A minor.
    EXPECT_EQ (proc->loadClip (write ("Minor Song.mid", chord (0.0, 2.0, { 57, 60, 64 }) + chord (4.0, 4.0, { 57, 60, 64 })),
                               KeldTarnProcessor::clipTown, 0),
               "TOWN  |  MINOR SONG  |  2 BARS  |  A MINOR  |  Am Am");
    EXPECT_EQ (tower (rowKey), 9.0f);
    EXPECT_EQ (tower (rowScale), 1.0f);

    // Bar by bar: a short note under a quarter of the heaviest drops out; a silent bar repeats the
    // bar before it; a note across a bar line weighs in both bars by its overlap (65 reaches
    // exactly a quarter of 67 in the last bar).
    const auto bars = chord (0.0, 4.0, { 60, 64, 67 }) + chord (0.0, 0.5, { 72 })
                      + std::vector<N> { { 8.0, 5.0, 65 }, { 8.0, 4.0, 69 }, { 8.0, 4.0, 72 }, { 12.0, 4.0, 67 } };
    // 65 is held from beat 8 to 13, so it has one beat in bar 4, against 67's four. One beat is
    // exactly a quarter of four, so 65 stays in bar 4's chord.
    EXPECT_EQ (proc->loadClip (write ("bars.mid", bars), KeldTarnProcessor::clipTown, 0),
               "TOWN  |  BARS  |  4 BARS  |  C MAJOR  |  C C F " + nameChord ({ 65, 67 }));
    EXPECT_EQ (material().town, (Town { { 60, 64, 67 }, { 60, 64, 67 }, { 65, 69, 72 }, { 65, 67 } }));

    // Ten equal notes in a bar: the eight highest.
    proc->loadClip (write ("ten.mid", chord (0.0, 4.0, { 60, 61, 62, 63, 64, 65, 66, 67, 68, 69 })), KeldTarnProcessor::clipTown, 0);
    EXPECT_EQ (material().town, (Town { { 62, 63, 64, 65, 66, 67, 68, 69 } }));

    // Twenty bars: sixteen chords, but the key from all twenty. The first sixteen bars alone
    // would read A minor; the long C major chords of the last four decide it.
    std::vector<N> twenty;
    // Sixteen bars of quarter-beat A minor chords, then four bars of whole-bar C major chords.
    for (int bar = 0; bar < 16; ++bar)
        twenty = twenty + chord (bar * 4.0, 0.25, { 57, 60, 64 });
    for (int bar = 16; bar < 20; ++bar)
        twenty = twenty + chord (bar * 4.0, 4.0, { 60, 64, 67 });
    juce::StringArray sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.add ("Am");
    EXPECT_EQ (proc->loadClip (write ("long.mid", twenty), KeldTarnProcessor::clipTown, 0),
               "TOWN  |  LONG  |  16 BARS  |  C MAJOR  |  " + sixteen.joinIntoString (" "));
    // The town keeps only sixteen bars. The status still reads C major, because the key takes in
    // all twenty bars.
    EXPECT_EQ (material().town.size(), 16u);

    // Notes before beat 64, the first sixteen bars of four beats, read on their own as A minor.
    Clip firstSixteen;
    for (const auto& n : twenty)
        if (n.beat < 64.0)
            firstSixteen.notes.push_back ({ n.beat, n.length, n.key, n.velocity });
    EXPECT_EQ (findKey (keyHistogram (firstSixteen)), (KeyGuess { 9, true }));
}

TEST_F (TowerClipImport, ReadsEveryTrackAndChannelAsOneAlignedClip)
{
    // Format 1 with two tracks, starting in the second bar. A note-on left open lasts a quarter
    // beat; a key struck again on its channel ends its first note there; a note ended on another
    // track at the moment it starts lasts the shortest length, 1/64 beat.
    const auto first = track ({ { 5.5, 0.5, 62 }, { 6.0, -1.0, 60, 90, 2 }, { 7.5, -1.0, 67 } });
    // On channel 5, key 64 is struck at 6.5 and again at 7.0, then released at 8.0. That gives 0.5
    // and 1.0 beats. The channel 1 note-off for 67 at 7.5 ends the first track's 67, struck at
    // that same moment.
    juce::MidiMessageSequence second;
    second.addEvent (juce::MidiMessage::noteOn (5, 64, (juce::uint8) 80), 6.5 * 480);
    second.addEvent (juce::MidiMessage::noteOn (5, 64, (juce::uint8) 70), 7.0 * 480);
    second.addEvent (juce::MidiMessage::noteOff (5, 64), 8.0 * 480);
    second.addEvent (juce::MidiMessage::noteOff (1, 67), 7.5 * 480);

    // A placeholder note in ringer B's clip, so a replacement is visible.
    proc->currentHeld.material.ringerClips[1].notes = { { 9.0, 9.0, 9, 9 } };
    setQuietly (ringerRow (1, fieldGate), 0.5f);
    setQuietly (ringerRow (1, fieldCard), 3.0f);
    const auto values = towerNow();

    // The first note, at beat 5.5, lies in the second bar, so every start moves back four beats:
    // 5.5 becomes 1.5. The clip length is one bar.
    EXPECT_EQ (proc->loadClip (write ("Mixed.mid", { first, second }), KeldTarnProcessor::clipRingerClip, 1),
               "RINGER B  |  MIXED  |  5 NOTES, 1.0 BARS  |  REVERSE AND RE-KEY BEND IT");

    const auto& clip = material().ringerClips[1];
    EXPECT_EQ (clip.notes, (std::vector<ClipNote> { { 1.5, 0.5, 62, 100 },
                                                    { 2.0, 0.25, 60, 90 },
                                                    { 2.5, 0.5, 64, 80 },
                                                    { 3.0, 1.0, 64, 70 },
                                                    { 3.5, 1.0 / 64.0, 67, 100 } }));
    EXPECT_EQ (clip.beats, 4.0);
    EXPECT_EQ (proc->currentHeld.clip, "Mixed");

    // A ringer clip turns the ringer on and sets method 8, card 0 and gate 1. Each of these rows
    // started from another value.
    EXPECT_EQ (tower (ringerRow (1, fieldOn)), 1.0f);
    EXPECT_EQ (tower (ringerRow (1, fieldMethod)), 8.0f);
    EXPECT_EQ (tower (ringerRow (1, fieldCard)), 0.0f);
    EXPECT_EQ (tower (ringerRow (1, fieldGate)), 1.0f);
    expectOnlyRowsChanged (values, { ringerRow (1, fieldOn), ringerRow (1, fieldMethod), ringerRow (1, fieldCard),
                                     ringerRow (1, fieldGate) });

    // Format 0: notes that end exactly on beat 8 make two bars, not three.
    EXPECT_EQ (proc->loadClip (write ("two.mid", { track (chord (0.0, 4.0, { 60 }) + chord (4.0, 4.0, { 62 })) }, 0),
                               KeldTarnProcessor::clipRingerClip, 0),
               "RINGER A  |  TWO  |  2 NOTES, 2.0 BARS  |  REVERSE AND RE-KEY BEND IT");
    EXPECT_EQ (material().ringerClips[0].beats, 8.0);
    // Ringer B's five notes from the earlier load stay untouched.
    EXPECT_EQ (material().ringerClips[1].notes.size(), 5u);
}

TEST_F (TowerClipImport, ANoteOnAndOffOnOneTickIsTheShortestNote)
{
    // Files as other tools write them. A note whose note-on and note-off share a tick lasts
    // 1/64 beat, however the file wrote its note-off, and is not paired with the key's next
    // strike (it was a note of three beats) or left without an end (a quarter beat). A note-off
    // on another channel ends nothing; a legato strike still ends the note before it.
    const std::vector<ClipNote> expected { { 0.0, 1.0 / 64.0, 60, 100 }, { 1.0, 1.0 / 64.0, 62, 100 },
                                           { 1.5, 0.25, 67, 100 },       { 2.0, 0.25, 64, 100 },
                                           { 2.25, 0.125, 64, 100 },     { 3.0, 0.375, 60, 100 } };
    // Each convention writes the same notes at 96 ticks per quarter note, with or without running
    // status, and each must read back to the same six notes.
    for (const auto& convention : keld::test::sameTickConventions())
    {
        SCOPED_TRACE (convention.name);
        const auto file = keld::test::writeRawMidiFile (folder.getChildFile ("Tick.mid"), 96,
                                                        { keld::test::sameTickTrack (convention) },
                                                        convention.runningStatus);
        EXPECT_EQ (proc->loadClip (file, KeldTarnProcessor::clipRingerClip, 0),
                   "RINGER A  |  TICK  |  6 NOTES, 1.0 BARS  |  REVERSE AND RE-KEY BEND IT");
        EXPECT_EQ (material().ringerClips[0].notes, expected);
    }
}

TEST_F (TowerClipImport, RingerClipKeeps512NotesAnd16Bars)
{
    // 600 notes over 38 bars: the first 512 stay, even those past the 64 beats the clip keeps.
    std::vector<N> notes;
    // 600 notes a quarter beat apart span 150 beats, 37.5 bars. Keys stay within 40..89 and
    // velocities within 1..127.
    for (int i = 0; i < 600; ++i)
        notes.push_back ({ i * 0.25, 0.25, 40 + i % 50, 1 + i % 127 });

    EXPECT_EQ (proc->loadClip (write ("many.mid", notes), KeldTarnProcessor::clipRingerClip, 3),
               "RINGER D  |  MANY  |  512 NOTES, 16.0 BARS  |  REVERSE AND RE-KEY BEND IT");
    const auto& clip = material().ringerClips[3];
    ASSERT_EQ (clip.notes.size(), 512u);
    // The 512th note starts at beat 127.75, well past the 64 beats the clip length keeps, and is
    // still held.
    EXPECT_EQ (clip.notes.back(), (ClipNote { 511 * 0.25, 0.25, 40 + 511 % 50, 1 + 511 % 127 }));
    EXPECT_EQ (clip.beats, 64.0);

    // Twenty bars are held to sixteen.
    EXPECT_EQ (proc->loadClip (write ("twenty.mid", chord (0.0, 1.0, { 60 }) + chord (79.0, 1.0, { 60 })),
                               KeldTarnProcessor::clipRingerClip, -3),
               "RINGER A  |  TWENTY  |  2 NOTES, 16.0 BARS  |  REVERSE AND RE-KEY BEND IT");
}

TEST_F (TowerClipImport, ARingerClipSavesAndLoadsBackAsImported)
{
    // Notes past the clip's end, and past the longest clip the engine plays (4096 beats), keep
    // their starts and lengths as the file gave them; a saved state loads them back as they were
    // saved, and saves the same again.
    const auto file = write ("Far Notes.mid", chord (0.0, 1.0, { 60 }) + chord (2.5, 6000.0, { 64 })
                                                  + chord (4100.0, 1.0, { 67 }) + chord (5000.0, 0.5, { 72 })
                                                  + chord (123456.25, 2.0, { 74 }));
    // Whatever the far notes' times, the clip length reads 16 bars.
    ASSERT_EQ (proc->loadClip (file, KeldTarnProcessor::clipRingerClip, 2),
               "RINGER C  |  FAR NOTES  |  5 NOTES, 16.0 BARS  |  REVERSE AND RE-KEY BEND IT");
    EXPECT_EQ (material().ringerClips[2].notes, (std::vector<ClipNote> { { 0.0, 1.0, 60, 100 },
                                                                         { 2.5, 6000.0, 64, 100 },
                                                                         { 4100.0, 1.0, 67, 100 },
                                                                         { 5000.0, 0.5, 72, 100 },
                                                                         { 123456.25, 2.0, 74, 100 } }));

    // The state is saved, loaded into a second processor and saved again. The held material must
    // survive the round trip, and the second save must be byte for byte the same as the first.
    juce::MemoryBlock saved;
    proc->getStateInformation (saved);
    auto loaded = std::make_unique<KeldTarnProcessor>();
    loaded->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (loaded->currentHeld.material == material());

    juce::MemoryBlock savedAgain;
    loaded->getStateInformation (savedAgain);
    EXPECT_TRUE (savedAgain == saved);
}

TEST_F (TowerClipImport, BellsAreTheHeaviestEightHighestFirst)
{
    // 48 is struck six times but briefly and still outweighs 72 held for a beat; of 60..68
    // (longer the higher) the three lightest drop out.
    std::vector<N> notes;
    // Six 0.01-beat strikes of 48, half a beat apart.
    for (int i = 0; i < 6; ++i)
        notes.push_back ({ i * 0.5, 0.01, 48 });
    notes.push_back ({ 3.0, 1.0, 72 });
    // Keys 60 to 68 start one beat apart at beats 4 to 12, lasting 0.1 to 0.9 beats. 60, 61 and 62
    // weigh least and drop out.
    for (int k = 60; k <= 68; ++k)
        notes.push_back ({ 4.0 + (k - 60), 0.1 * (k - 59), k });

    const auto values = towerNow();
    EXPECT_EQ (proc->loadClip (write ("bells.mid", notes), KeldTarnProcessor::clipBells, 0),
               "BELLS  |  BELLS  |  C4 G#3 G3 F#3 F3 E3 D#3 C2");
    EXPECT_EQ (material().bells, (std::vector<int> { 72, 68, 67, 66, 65, 64, 63, 48 }));
    // Loading bells changes no tower row and leaves `townFromClip` false.
    EXPECT_EQ (towerNow(), values);
    EXPECT_FALSE (proc->currentHeld.townFromClip);

    // Fewer than eight: all of them.
    EXPECT_EQ (proc->loadClip (write ("three.mid", chord (0.0, 1.0, { 55, 79, 62 })), KeldTarnProcessor::clipBells, 0),
               "BELLS  |  THREE  |  G4 D3 G2");
    EXPECT_EQ (material().bells, (std::vector<int> { 79, 62, 55 }));
}

TEST_F (TowerClipImport, CardsTakeTheClipsRhythmInSixteenths)
{
    struct Case
    {
        const char* what;
        std::vector<N> notes;
        int index;
        int ringer;
        int length;
        // In the first case, beats 0, 1, 2 and 3 fall on steps 0, 4, 8 and 12, at four steps per
        // beat. Only velocity 120 reaches 0.9 of the loudest (108), so it alone gets kind 2, the
        // kind the cases call a knot.
        std::vector<std::pair<int, int>> steps;   // step, kind; every other step is under
    };

    // In the case "halves away from zero", beat 0.125 is step 0.5, which rounds to 1. Beats 0.375
    // and 0.49 both land on step 2. The case "three bars" drops the note at beat 9 (step 36)
    // because the card ends at 32 steps. Index 7 lands on ringer D.
    const std::vector<Case> cases {
        { "one bar, the loudest knots", { { 0.0, 0.25, 60, 100 }, { 1.0, 0.25, 62, 95 }, { 2.0, 0.25, 64, 80 }, { 3.0, 0.25, 60, 120 } },
          0, 0, 16, { { 0, 1 }, { 4, 1 }, { 8, 1 }, { 12, 2 } } },
        { "within 0.9 of the loudest", { { 0.0, 0.25, 60, 100 }, { 0.25, 0.25, 60, 90 }, { 0.5, 0.25, 60, 89 } },
          1, 1, 16, { { 0, 2 }, { 1, 2 }, { 2, 1 } } },
        { "a chord's loudest note counts", { { 0.0, 0.25, 60, 40 }, { 0.0, 0.25, 64, 127 }, { 1.0, 0.25, 60, 100 } },
          2, 2, 16, { { 0, 2 }, { 1 * 4, 1 } } },
        { "halves away from zero", { { 0.125, 0.25, 60, 100 }, { 0.375, 0.25, 60, 100 }, { 0.49, 0.25, 60, 100 } },
          3, 3, 16, { { 1, 2 }, { 2, 2 } } },
        { "two bars", { { 0.0, 0.25, 60, 100 }, { 4.25, 0.25, 60, 100 }, { 7.75, 0.25, 60, 100 } },
          0, 0, 32, { { 0, 2 }, { 17, 2 }, { 31, 2 } } },
        { "three bars", { { 0.0, 0.25, 60, 100 }, { 9.0, 0.25, 60, 100 } }, 0, 0, 32, { { 0, 2 } } },
        { "all below 90: no knot", { { 0.0, 0.25, 60, 80 }, { 2.0, 0.25, 60, 85 } }, 0, 0, 16, { { 0, 1 }, { 8, 1 } } },
        { "beat 3.9 rounds off the card; the first step becomes a knot", { { 3.9, 0.05, 60, 50 } }, 7, 3, 16, { { 0, 2 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts with every card row at 0, so the change to 12 shows.
        for (int r = 0; r < 4; ++r)
            setQuietly (ringerRow (r, fieldCard), 0.0f);
        const auto values = towerNow();
        const auto name = juce::String ("card ") + juce::String (c.index);

        const auto status = proc->loadClip (write (name + ".mid", c.notes), KeldTarnProcessor::clipCard, c.index);
        // The status names the ringer by letter, A for ringer 0, and ends with the card's step
        // count.
        EXPECT_EQ (status, "CARD " + juce::String::charToString ((juce::juce_wchar) ('A' + c.ringer)) + "  |  "
                               + name.toUpperCase() + "  |  " + juce::String (c.length) + " STEPS");

        // Unlisted steps keep the value a default `Card` gives them.
        Card expected;
        expected.length = c.length;
        for (const auto& [step, kind] : c.steps)
            expected.steps[(size_t) step] = (std::uint8_t) kind;
        EXPECT_EQ (material().cards[(size_t) c.ringer], expected);

        EXPECT_EQ (tower (ringerRow (c.ringer, fieldOn)), 1.0f);
        EXPECT_EQ (tower (ringerRow (c.ringer, fieldCard)), 12.0f);
        expectOnlyRowsChanged (values, { ringerRow (c.ringer, fieldOn), ringerRow (c.ringer, fieldCard) });
    }

    // Ringer D's rows are 55 and 57.
    EXPECT_EQ (tower (55), 1.0f);
    EXPECT_EQ (tower (57), 12.0f);
}

TEST_F (TowerClipImport, OneUndoRestoresTheStateBeforeEachUse)
{
    // Held values and rows that each use might change, so every load differs from `before`.
    proc->currentHeld.clip = "earlier";
    proc->currentHeld.material.bells = { 72, 67 };
    setQuietly (rowTownOn, 0.0f);
    setQuietly (rowKey, 2.0f);
    setQuietly (ringerRow (2, fieldOn), 0.0f);
    setQuietly (ringerRow (2, fieldMethod), 3.0f);
    setQuietly (ringerRow (2, fieldGate), 0.3f);

    const auto file = write ("Step Clip.mid", chord (0.0, 2.0, { 57, 60, 64 }) + chord (4.0, 1.0, { 62, 65 }));

    // The text each use adds to the undo description after the clip name.
    const std::vector<std::pair<Use, const char*>> uses {
        { KeldTarnProcessor::clipTown, " AS TOWN" },
        { KeldTarnProcessor::clipBells, " AS BELLS" },
        { KeldTarnProcessor::clipCard, " AS CARD" },
        { KeldTarnProcessor::clipRingerClip, " AS RINGER" },
    };

    for (const auto& [use, ending] : uses)
    {
        SCOPED_TRACE (ending);
        const Snapshot before { material(), proc->currentHeld.townFromClip, proc->currentHeld.clip,
                                proc->currentHeld.lanes, proc->currentHeld.harpClip, towerNow() };

        proc->loadClip (file, use, 2);
        const Snapshot after { material(), proc->currentHeld.townFromClip, proc->currentHeld.clip,
                               proc->currentHeld.lanes, proc->currentHeld.harpClip, towerNow() };
        EXPECT_FALSE (after == before);
        EXPECT_EQ (proc->currentHeld.clip, "Step Clip");
        // The description starts with the clip name and the use, followed by the character 0x1f.
        EXPECT_TRUE (um.getUndoDescription().startsWith ("CLIP  Step Clip" + juce::String (ending) + juce::String::charToString (0x1f)))
            << um.getUndoDescription();
        // One load makes exactly one undo step.
        EXPECT_EQ (um.getUndoDescriptions().size(), 1);

        // Undo must restore the whole snapshot and redo must bring back the loaded one. The final
        // undo and clear put the next use back at the same starting state.
        ASSERT_TRUE (um.undo());
        const Snapshot undone { material(), proc->currentHeld.townFromClip, proc->currentHeld.clip,
                                proc->currentHeld.lanes, proc->currentHeld.harpClip, towerNow() };
        EXPECT_TRUE (undone == before);

        ASSERT_TRUE (um.redo());
        const Snapshot redone { material(), proc->currentHeld.townFromClip, proc->currentHeld.clip,
                                proc->currentHeld.lanes, proc->currentHeld.harpClip, towerNow() };
        EXPECT_TRUE (redone == after);

        ASSERT_TRUE (um.undo());
        um.clearUndoHistory();
    }
}

TEST_F (TowerClipImport, TheHarpsLanesGoToTheHarpImport)
{
    // A harp rate of 5 before the import.
    proc->harpParams[(size_t) keld::rowandel::rowRate]->setValueNotifyingHost (
        proc->harpParams[(size_t) keld::rowandel::rowRate]->convertTo0to1 (5.0f));
    const auto materialBefore = material();

    // The harp import names the clip with `harpClip` and writes only the harp's lanes. The tower
    // material and the held clip name stay as they were.
    EXPECT_EQ (proc->loadClip (write ("riff.mid", chord (0.0, 0.25, { 60 }) + chord (0.5, 0.25, { 64 })), KeldTarnProcessor::clipHarpLanes, 3),
               "CLIP  |  RIFF  |  2 NOTES IN 4 STEPS OF 1/16  |  ITS SHAPE, ACCENTS AND LENGTHS ON THE HARP'S LANES; HOLD ANY CHORD");
    EXPECT_EQ (proc->currentHeld.harpClip, "riff");
    EXPECT_EQ (proc->currentHeld.lanes.at (keld::rowandel::laneNote, 2), 2.0f);
    EXPECT_TRUE (material() == materialBefore);
    EXPECT_TRUE (proc->currentHeld.clip.isEmpty());

    // A number that is no use of a clip does nothing.
    const auto lanesBefore = proc->currentHeld.lanes;
    um.clearUndoHistory();
    // An unknown use returns an empty string and changes neither the lanes nor the material. It
    // also leaves no undo step.
    EXPECT_EQ (proc->loadClip (folder.getChildFile ("riff.mid"), (Use) 9, 0), juce::String());
    EXPECT_TRUE (proc->currentHeld.lanes == lanesBefore);
    EXPECT_TRUE (material() == materialBefore);
    EXPECT_FALSE (um.canUndo());

    // The harp's own failure texts.
    EXPECT_EQ (proc->loadClip (folder.getChildFile ("gone.mid"), KeldTarnProcessor::clipHarpLanes, 0),
               "CLIP  |  GONE.MID  |  NOT A MIDI FILE");
}

TEST_F (TowerClipImport, FarOffTimesAndFloodsOfNotesAreHeldToTheirLimits)
{
    // The longest deltas the file format holds put a second note thousands of bars on.
    juce::MidiMessageSequence far;
    far.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    far.addEvent (juce::MidiMessage::noteOff (1, 60), 480);
    // 0x0fffffff is the largest delta a MIDI variable-length number holds, about 559,240 beats at
    // 480 ticks per quarter note. Eight such gaps put the note-on for 64 millions of beats on.
    for (int i = 1; i <= 8; ++i)
        far.addEvent (juce::MidiMessage::controllerEvent (1, 1, i), 0x0fffffff * (double) i);
    far.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0x0fffffff * 8.0);
    const auto farFile = write ("far.mid", { far });

    // Only the first sixteen bars count. Bar 1 holds 60, and each silent bar after it repeats it.
    EXPECT_TRUE (proc->loadClip (farFile, KeldTarnProcessor::clipTown, 0).startsWith ("TOWN  |  FAR  |  16 BARS  |  "));
    EXPECT_EQ (material().town, Town (16, { 60 }));
    // The card takes its longest length of 32 steps, with the note at beat 0 as a knot on step 0.
    EXPECT_EQ (proc->loadClip (farFile, KeldTarnProcessor::clipCard, 0), "CARD A  |  FAR  |  32 STEPS");
    EXPECT_EQ (material().cards[0].steps[0], Card::knot);
    EXPECT_EQ (proc->loadClip (farFile, KeldTarnProcessor::clipRingerClip, 0),
               "RINGER A  |  FAR  |  2 NOTES, 16.0 BARS  |  REVERSE AND RE-KEY BEND IT");
    EXPECT_EQ (material().ringerClips[0].beats, 64.0);

    // A hundred thousand notes: every one counts for the town and the bells, and it stays quick.
    std::vector<N> flood;
    // 100,000 notes an eighth beat apart span 12,500 beats. Keys stay within 36..83 and velocities
    // within 1..127.
    for (int i = 0; i < 100000; ++i)
        flood.push_back ({ i * 0.125, 0.125, 36 + (i * 7) % 48, 1 + i % 127 });
    const auto floodFile = write ("flood.mid", flood);

    // The 30-second limit covers all three loads of the flood file.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE (proc->loadClip (floodFile, KeldTarnProcessor::clipTown, 0).startsWith ("TOWN  |  FLOOD  |  16 BARS  |  "));
    EXPECT_EQ (proc->loadClip (floodFile, KeldTarnProcessor::clipBells, 0).upToFirstOccurrenceOf ("  |  ", false, false), "BELLS");
    EXPECT_EQ (material().bells.size(), 8u);
    EXPECT_EQ (proc->loadClip (floodFile, KeldTarnProcessor::clipRingerClip, 0),
               "RINGER A  |  FLOOD  |  512 NOTES, 16.0 BARS  |  REVERSE AND RE-KEY BEND IT");
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (30));
}
