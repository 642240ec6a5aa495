// The tower's note output: member channels and bends under MPE OUT, the MPE configuration,
// retriggers, held-over notes, the active list's limit, touches and bypass.

#include "TowerRig.h"

#include "support/AllocationCounter.h"
#include "tower/Engine.h"
#include "tower/Params.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using keld::tarn::Engine;
using keld::tarn::Ringing;
using keld::tarn::Values;
using keld::test::AllocationCounter;

namespace
{
// One MIDI event as its sample in the block and its raw bytes, so whole streams can be compared
// entry by entry.
struct Event
{
    int sample;
    std::vector<int> bytes;
};

// Walks the buffer in its stored order, which for a juce::MidiBuffer is sample order, with events
// at the same sample kept in the order they were added.
std::vector<Event> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<Event> out;
    for (const auto meta : buffer)
        out.push_back ({ meta.samplePosition, std::vector<int> (meta.data, meta.data + meta.numBytes) });
    return out;
}

/** The events, sample and bytes, one by one as expected. */
void expectEvents (const std::vector<Event>& got, const std::vector<Event>& expected, const char* context)
{
    // Stops at a size mismatch before any indexing past the shorter stream.
    ASSERT_EQ (got.size(), expected.size()) << context;
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_EQ (got[i].sample, expected[i].sample) << context << " " << i;
        EXPECT_EQ (got[i].bytes, expected[i].bytes) << context << " " << i;
    }
}

/** A prepared engine standing inside a block of 512 samples, with an empty output, for calling
    the note functions directly. */
struct NoteFixture : ::testing::Test
{
    // Prepares at 48 kHz with 512-sample blocks, then sets the engine up as if inside a block. At
    // 24000 samples per beat one beat lasts half a second, and any offset past 511 lies beyond the
    // block. Tests that loop over cases call SetUp again so each case starts clean.
    void SetUp() override
    {
        engine = std::make_unique<Engine>();
        engine->prepare (48000.0, 512);
        engine->output.clear();
        engine->blockSamples = 512;
        engine->samplesPerBeat = 24000.0;
        values = keld::tarn::defaultValues();
    }

    std::vector<Event> out() const { return eventsOf (engine->output); }

    std::unique_ptr<Engine> engine;
    Values values;
};

using NoteOutput = NoteFixture;

TEST_F (NoteOutput, NoteOnClampsNoteVelocityAndChannel)
{
    // The arguments are ringer, note, velocity, channel, sample offset and length in samples. Note
    // 200 clamps to 127, velocity 0 to 1 so the message stays a note-on, and channel 0 to 1. The
    // second call clamps note -4 to 0, velocity 300 to 127 and channel 20 to 16.
    engine->ringNote (0, 200, 0, 0, 5, 100, values);
    engine->ringNote (0, -4, 300, 20, 6, 100, values);

    const auto e = out();
    ASSERT_EQ (e.size(), 2u);
    EXPECT_EQ (e[0].sample, 5);
    EXPECT_EQ (e[0].bytes, (std::vector<int> { 0x90, 127, 1 }));    // channel 0 -> 1
    EXPECT_EQ (e[1].bytes, (std::vector<int> { 0x9f, 0, 127 }));    // channel 20 -> 16
    ASSERT_EQ (engine->active.size(), 2u);
    // The end is offset plus length: 5 + 100 = 105.
    EXPECT_EQ (engine->active[0].offSample, 105);
}

TEST_F (NoteOutput, ZeroLengthStillSoundsOneSample)
{
    engine->ringNote (0, 60, 100, 1, 10, 0, values);
    ASSERT_EQ (engine->active.size(), 1u);
    // A length of 0 is raised to one sample, so the end is 10 + 1.
    EXPECT_EQ (engine->active[0].offSample, 11);
}

TEST_F (NoteOutput, HugeLengthsDoNotWrapAround)
{
    engine->ringNote (0, 60, 100, 1, 500, INT_MAX, values);
    ASSERT_EQ (engine->active.size(), 1u);
    // 500 + INT_MAX would overflow, so the end is held at INT_MAX.
    EXPECT_EQ (engine->active[0].offSample, INT_MAX);

    // The block end moves it on without releasing it.
    engine->releaseNotes();
    ASSERT_EQ (engine->active.size(), 1u);
    // After releaseNotes the note is still active and its end is still positive.
    EXPECT_GT (engine->active[0].offSample, 0);
}

TEST_F (NoteOutput, MpeTakesMemberChannelsInTurnWithACentreBendBeforeEachNote)
{
    // With MPE OUT each note takes the next member channel in turn, starting at 2. At the same
    // sample it is preceded by a pitch bend of 8192, the centre: low seven bits 0x00 and high
    // seven bits 0x40.
    values[keld::tarn::rowMpe] = 1.0f;
    engine->ringNote (0, 60, 100, 1, 0, 1000, values);
    engine->ringNote (0, 64, 100, 1, 10, 1000, values);
    engine->ringNote (0, 67, 100, 1, 20, 1000, values);

    const auto e = out();
    ASSERT_EQ (e.size(), 6u);
    for (int i = 0; i < 3; ++i)
    {
        const int ch = 2 + i;  // member channels 2, 3, 4
        EXPECT_EQ (e[(size_t) (2 * i)].bytes, (std::vector<int> { 0xe0 + ch - 1, 0x00, 0x40 })) << i;
        EXPECT_EQ (e[(size_t) (2 * i + 1)].bytes[0], 0x90 + ch - 1) << i;
        EXPECT_EQ (e[(size_t) (2 * i)].sample, e[(size_t) (2 * i + 1)].sample);
    }
    // Three notes used channels 2, 3 and 4, so 5 comes next.
    EXPECT_EQ (engine->nextMpeChannel, 5);
}

TEST_F (NoteOutput, MpeWithEveryMemberChannelBusyReusesTheNextInTurn)
{
    values[keld::tarn::rowMpe] = 1.0f;
    // Fifteen long notes fill member channels 2..16, and the turn wraps back to 2. A sixteenth
    // note with every channel still busy takes channel 2 anyway and moves the turn on to 3.
    for (int i = 0; i < 15; ++i)
        engine->ringNote (0, 40 + i, 100, 1, i, 10000, values);
    // After channel 16 the turn wraps to 2.
    EXPECT_EQ (engine->active.back().channel, 16);
    EXPECT_EQ (engine->nextMpeChannel, 2);

    engine->ringNote (0, 90, 100, 1, 20, 10000, values);
    EXPECT_EQ (engine->active.back().channel, 2);
    EXPECT_EQ (engine->nextMpeChannel, 3);
}

TEST_F (NoteOutput, MpeSkipsChannelsStillSoundingAndReusesOnesThatEnded)
{
    values[keld::tarn::rowMpe] = 1.0f;
    engine->ringNote (0, 60, 100, 1, 0, 50, values);    // channel 2, ends at 50
    // Setting the turn back to 2 exposes the search. The next note, at 10, skips channel 2 because
    // its note runs to 50. The note at 60 can reuse channel 2 because that note has ended.
    engine->nextMpeChannel = 2;
    engine->ringNote (0, 62, 100, 1, 10, 100, values);  // 2 still sounds: channel 3
    EXPECT_EQ (engine->active.back().channel, 3);
    engine->nextMpeChannel = 2;
    engine->ringNote (0, 64, 100, 1, 60, 100, values);  // the note on 2 has ended by 60
    EXPECT_EQ (engine->active.back().channel, 2);
}

TEST_F (NoteOutput, JustBendsFollowTheFiveLimitTableAroundTheRoot)
{
    values[keld::tarn::rowMpe] = 1.0f;
    // With JUST tuning under MPE OUT, the bend is the five-limit interval's offset in cents from
    // equal temperament, measured from justRoot by pitch class. It is scaled by 8192/4800,
    // matching the 48-semitone range that configureMpe sets. For example -13.69 cents gives
    // -23.36, rounded to -23, so the bend is 8169.
    values[keld::tarn::rowTuning] = 1.0f;

    struct Case
    {
        int root, note, bend;
    };
    const Case cases[] = {
        { 0, 60, 8192 },  // the root itself
        { 0, 64, 8169 },  // major third: -13.69 cents -> -23.36 -> -23
        { 0, 67, 8195 },  // fifth: +1.96 -> 3.35 -> 3
        { 0, 71, 8172 },  // major seventh: -11.73 -> -20
        { 0, 70, 8222 },  // minor seventh: +17.60 -> 30
        { 9, 60, 8219 },  // C over root A, a minor third: +15.64 -> 26.69 -> 27
        { 4, 3, 8172 },   // a semitone below the root is a major seventh above it
    };

    for (const auto& c : cases)
    {
        engine->output.clear();
        engine->active.clear();
        engine->justRoot = c.root;
        engine->ringNote (0, c.note, 100, 1, 0, 10, values);
        const auto e = out();
        ASSERT_EQ (e.size(), 2u);
        ASSERT_EQ (e[0].bytes[0] & 0xf0, 0xe0);
        // A bend message carries its value as low seven bits then high seven bits.
        EXPECT_EQ (e[0].bytes[1] | (e[0].bytes[2] << 7), c.bend) << c.root << " " << c.note;
    }

    // The worked values of the table, byte for byte.
    engine->output.clear();
    engine->active.clear();
    engine->justRoot = 0;
    engine->ringNote (0, 64, 100, 1, 0, 10, values);
    // 8169 = 0x3f * 128 + 0x69, the two data bytes of the bend message.
    EXPECT_EQ (out()[0].bytes, (std::vector<int> { 0xe0 + engine->active.back().channel - 1, 0x69, 0x3f }));
}

TEST_F (NoteOutput, EqualTuningUnderMpeSendsTheCentreAndNoMpeSendsNoBend)
{
    values[keld::tarn::rowMpe] = 1.0f;
    values[keld::tarn::rowTuning] = 0.0f;
    engine->justRoot = 0;
    // With equal tuning, MPE OUT still sends a bend before each note, always the centre value
    // 8192.
    for (int note : { 61, 64, 70 })
        engine->ringNote (0, note, 100, 1, 0, 10, values);
    for (const auto& e : out())
    {
        if ((e.bytes[0] & 0xf0) == 0xe0)
        {
            EXPECT_EQ (e.bytes[1] | (e.bytes[2] << 7), 8192);
        }
    }

    engine->output.clear();
    engine->active.clear();
    values[keld::tarn::rowMpe] = 0.0f;
    values[keld::tarn::rowTuning] = 1.0f;  // JUST has no effect without MPE OUT
    for (int note : { 61, 64, 70 })
        engine->ringNote (0, note, 100, 3, 0, 10, values);
    const auto e = out();
    ASSERT_EQ (e.size(), 3u);
    for (const auto& ev : e)
        EXPECT_EQ (ev.bytes[0], 0x92);
}

TEST_F (NoteOutput, ConfigureMpeSendsTheFortyEightControllersInOrder)
{
    // Sends three controllers per channel at sample 0: 101 and 100 select a registered parameter
    // and 6 sets its value. Channel 1 gets parameter 6 = 15, the MPE configuration with 15 member
    // channels. Channels 2..16 each get parameter 0 = 48, a pitch bend range of 48 semitones. That
    // makes 16 × 3 = 48 events.
    engine->configureMpe();
    const auto e = out();
    ASSERT_EQ (e.size(), 48u);

    std::vector<std::vector<int>> expected;
    auto rpn = [&] (int ch, int number, int value)
    {
        expected.push_back ({ 0xb0 + ch - 1, 101, 0 });
        expected.push_back ({ 0xb0 + ch - 1, 100, number });
        expected.push_back ({ 0xb0 + ch - 1, 6, value });
    };
    rpn (1, 6, 15);
    for (int c = 2; c <= 16; ++c)
        rpn (c, 0, 48);

    for (size_t i = 0; i < e.size(); ++i)
    {
        EXPECT_EQ (e[i].sample, 0);
        EXPECT_EQ (e[i].bytes, expected[i]) << i;
    }
}

TEST_F (NoteOutput, RetriggerEndsTheSoundingNoteBeforeTheNewNoteOn)
{
    engine->ringNote (0, 60, 90, 1, 0, 1000, values);
    // The same pitch on the same channel is still sounding. The old note gets a note-off at the
    // new note's sample, placed before the new note-on, and only one active entry remains, ending
    // at 100 + 1000.
    engine->ringNote (1, 60, 100, 1, 100, 1000, values);

    const auto e = out();
    ASSERT_EQ (e.size(), 3u);
    EXPECT_EQ (e[1].sample, 100);
    EXPECT_EQ (e[1].bytes, (std::vector<int> { 0x80, 60, 0 }));
    EXPECT_EQ (e[2].sample, 100);
    EXPECT_EQ (e[2].bytes, (std::vector<int> { 0x90, 60, 100 }));
    ASSERT_EQ (engine->active.size(), 1u);
    EXPECT_EQ (engine->active[0].offSample, 1100);

    // Another channel is another note: no retrigger.
    engine->ringNote (0, 60, 100, 2, 200, 10, values);
    EXPECT_EQ (engine->active.size(), 2u);
}

TEST_F (NoteOutput, RetriggerOfANoteThatHasEndedKeepsItsOwnEnd)
{
    engine->ringNote (0, 60, 90, 1, 0, 50, values);   // ends at 50, not released yet
    // The first note's end at 50 comes before the new note at 300, so its note-off stays at 50 and
    // is not moved to 300.
    engine->ringNote (0, 60, 90, 1, 300, 50, values);
    const auto e = out();
    ASSERT_EQ (e.size(), 3u);
    EXPECT_EQ (e[1].sample, 50);   // not stretched to the new note's 300
    EXPECT_EQ (e[1].bytes[0], 0x80);
    EXPECT_EQ (e[2].sample, 300);
}

TEST_F (NoteOutput, AnEarlyEndNeverComesBeforeTheNoteOn)
{
    // A later note of the same pitch struck first (another ringer rang ahead in the block), then
    // an earlier one: the later note may not be cut off before it begins.
    engine->ringNote (0, 60, 90, 1, 400, 100, values);
    // The retrigger's note-off for the note at 400 would fall at 100. It is moved to 400 so it
    // follows that note's own note-on. No note-off at 150 appears because releaseNotes is not
    // called.
    engine->ringNote (1, 60, 90, 1, 100, 50, values);

    const auto e = out();
    ASSERT_EQ (e.size(), 3u);
    EXPECT_EQ (e[0].sample, 100);  // the new note
    EXPECT_EQ (e[1].sample, 400);  // the note at 400 goes on and ends there...
    EXPECT_EQ (e[1].bytes[0], 0x90);
    EXPECT_EQ (e[2].sample, 400);  // ...after its note-on
    EXPECT_EQ (e[2].bytes[0], 0x80);
}

TEST_F (NoteOutput, StruckNotesSoundInTheOrderTheySoundNotTheOrderStruck)
{
    // Ringers are worked one after another, so a later ringer may strike a note that sounds before
    // one struck already. Each note then cuts, and is cut by, the notes around it as it will be
    // heard: one pitch on one channel is always on, off, on, off.
    struct Strike
    {
        int ringer, note, offset, length;
    };
    struct Case
    {
        const char* name;
        std::vector<Strike> strikes;       // in the order struck
        std::vector<Event> expected;       // the block's stream, releases included
    };
    // Worked through the three-strike case: sorted by sample the notes are ringer 1 at 100 to
    // 1100, ringer 2 at 250 to 290, and ringer 0 at 400 to 430. The note at 100 is cut at 250. The
    // note at 250 ends at its own 290, before 400. The note at 400 ends at 430.
    const Case cases[] = {
        { "a later ringer's earlier note is cut where the other note sounds",
          { { 0, 67, 333, 1000 }, { 1, 67, 211, 1000 } },
          { { 211, { 0x90, 67, 91 } }, { 333, { 0x80, 67, 0 } }, { 333, { 0x90, 67, 90 } } } },
        { "an earlier note that ends before the other sounds keeps its length",
          { { 0, 67, 333, 1000 }, { 1, 67, 211, 50 } },
          { { 211, { 0x90, 67, 91 } }, { 261, { 0x80, 67, 0 } }, { 333, { 0x90, 67, 90 } } } },
        { "three strikes out of order",
          { { 0, 60, 400, 30 }, { 1, 60, 100, 1000 }, { 2, 60, 250, 40 } },
          { { 100, { 0x90, 60, 91 } }, { 250, { 0x80, 60, 0 } }, { 250, { 0x90, 60, 92 } },
            { 290, { 0x80, 60, 0 } }, { 400, { 0x90, 60, 90 } }, { 430, { 0x80, 60, 0 } } } },
        { "on one sample the ringers strike in their order",
          { { 3, 60, 50, 100 }, { 0, 60, 50, 200 } },
          { { 50, { 0x90, 60, 90 } }, { 50, { 0x80, 60, 0 } }, { 50, { 0x90, 60, 93 } }, { 150, { 0x80, 60, 0 } } } },
        { "other pitches and channels are left alone",
          { { 0, 60, 300, 100 }, { 1, 62, 100, 500 } },
          { { 100, { 0x90, 62, 91 } }, { 300, { 0x90, 60, 90 } }, { 400, { 0x80, 60, 0 } } } },
    };

    for (const auto& c : cases)
    {
        SetUp();
        for (const auto& s : c.strikes)
            engine->strikeNote (s.ringer, s.note, 90 + s.ringer, 1, s.offset, s.length, values);
        EXPECT_TRUE (out().empty()) << c.name;  // nothing sounds before every ringer has struck
        // Sounds the queued notes in sample order, ringers in their own order on a shared sample.
        // releaseNotes then sends the note-offs due within the block.
        engine->soundStruckNotes (values);
        engine->releaseNotes();

        expectEvents (out(), c.expected, c.name);
    }
}

TEST_F (NoteOutput, StruckNotesKeepTheRootOfTheBellsTheyWereStruckOn)
{
    values[keld::tarn::rowMpe] = 1.0f;
    values[keld::tarn::rowTuning] = 1.0f;
    engine->justRoot = 0;
    // Each strike keeps the justRoot in force when it was struck. The first E, over C, bends to
    // 8169. The second, struck after the root changed to 4, is the root itself and bends to 8192,
    // even though both are sounded only afterwards.
    engine->strikeNote (0, 64, 100, 1, 10, 100, values);  // a major third over C
    engine->justRoot = 4;                                 // the bells change at a bar line
    engine->strikeNote (0, 64, 100, 1, 300, 100, values); // the root over E
    engine->soundStruckNotes (values);

    const auto e = out();
    ASSERT_EQ (e.size(), 4u);
    EXPECT_EQ (e[0].bytes[1] | (e[0].bytes[2] << 7), 8169);
    EXPECT_EQ (e[2].bytes[1] | (e[2].bytes[2] << 7), 8192);
}

TEST_F (NoteOutput, AMemberChannelsOldNoteOffGoesOutBeforeItsNextNote)
{
    // The rotation comes back to channel 2 at the sample its note ends.
    values[keld::tarn::rowMpe] = 1.0f;
    engine->blockSamples = 8192;
    // Channel 2's first note ends at 6000, exactly where the second note reuses channel 2. 0x81 is
    // a note-off on channel 2. With blockSamples at 8192 both ends fall inside the block, so the
    // stream must run off, centre bend and on at 6000, then off at 7000.
    engine->ringNote (0, 60, 100, 1, 0, 6000, values);
    engine->nextMpeChannel = 2;
    engine->ringNote (1, 84, 67, 1, 6000, 1000, values);
    engine->releaseNotes();

    const auto e = out();
    ASSERT_EQ (e.size(), 6u);
    EXPECT_EQ (e[2].sample, 6000);
    EXPECT_EQ (e[2].bytes, (std::vector<int> { 0x81, 60, 0 }));
    EXPECT_EQ (e[3].bytes, (std::vector<int> { 0xe1, 0x00, 0x40 }));
    EXPECT_EQ (e[4].bytes, (std::vector<int> { 0x91, 84, 67 }));
    EXPECT_EQ (e[5].sample, 7000);
    EXPECT_EQ (e[5].bytes, (std::vector<int> { 0x81, 84, 0 }));
}

TEST_F (NoteOutput, FiveHundredAndTwelveNotesAtMostTheOldestMakesRoom)
{
    const auto capacity = engine->active.capacity();
    // 512 notes spread over four channels of 128 pitches, so none of them retriggers another.
    for (int i = 0; i < 512; ++i)
        engine->ringNote (0, i % 128, 100, 1 + i / 128, 0, 100000, values);
    ASSERT_EQ (engine->active.size(), 512u);

    engine->output.clear();
    AllocationCounter counter;
    // The list is full. The new note drops the oldest entry, note 0 on channel 1, with a note-off
    // at the new note's sample, and neither allocates nor grows the list.
    engine->ringNote (0, 100, 100, 5, 77, 1000, values);
    EXPECT_EQ (counter.count(), 0u);

    const auto e = out();
    ASSERT_EQ (e.size(), 2u);
    EXPECT_EQ (e[0].sample, 77);
    EXPECT_EQ (e[0].bytes, (std::vector<int> { 0x80, 0, 0 }));  // the oldest: note 0, channel 1
    EXPECT_EQ (e[1].bytes, (std::vector<int> { 0x94, 100, 100 }));
    EXPECT_EQ (engine->active.size(), 512u);
    EXPECT_EQ (engine->active.capacity(), capacity);
    // The front is now note 1, so the active list stays in the order notes were struck.
    EXPECT_EQ (engine->active.front().note, 1);
}

TEST_F (NoteOutput, NotesPastTheBlockAreHeldOverAndSoundAtTheRightSample)
{
    keld::test::TowerRig rig (48000.0, 512);
    // The rig has its own engine. With the town off, this note is the only one it plays.
    rig.values[keld::tarn::rowTownOn] = 0.0f;   // nothing else rings
    auto& e = *rig.engine;

    rig.block (512);                             // block 0 at 0..511
    e.output.clear();
    e.blockSamples = 512;
    // 700 lies past the 512-sample block, so the note is carried over rather than output now. It
    // sounds in the next block at 700 - 512 = 188.
    e.ringNote (0, 70, 100, 1, 700, 300, rig.values);  // due at 700: sample 188 of the next block
    EXPECT_TRUE (eventsOf (e.output).empty());
    EXPECT_EQ (e.carriedCount, 1);
    e.releaseNotes();

    rig.block (512);
    rig.block (512);
    const auto played = rig.played();
    ASSERT_EQ (played.size(), 1u);
    // The played sample counts from the start of the rig's first block, so 512 + 188.
    EXPECT_EQ (played[0].sample, 512 + 188);
    EXPECT_EQ (played[0].length, 300);
}

TEST_F (NoteOutput, AFullHoldOverQueueRingsAtTheBlocksLastSample)
{
    // maxCarried notes past the block fill the carry queue.
    for (int i = 0; i < Engine::maxCarried; ++i)
        engine->ringNote (0, 60, 100, 1, 600 + i, 10, values);
    EXPECT_EQ (engine->carriedCount, Engine::maxCarried);
    EXPECT_TRUE (out().empty());

    // One more note past the block is not dropped. It is rung at the block's last sample, 511,
    // although it was due at 5000.
    engine->ringNote (0, 61, 100, 1, 5000, 10, values);
    const auto e = out();
    ASSERT_EQ (e.size(), 1u);
    EXPECT_EQ (e[0].sample, 511);
    EXPECT_EQ (e[0].bytes[1], 61);
}

TEST_F (NoteOutput, NotesAndNoteOffsAreRecordedWhileTakeIsActive)
{
    // On the take's clock (beat 8 at this block's first sample), not on the tower's beats.
    engine->takeActive = true;
    engine->takeClock.enterBlock (96000);
    engine->takeClock.start (8.0, 24000.0);
    engine->blockStartBeat = 0.0;
    // The take clock enters its block at 96000 and starts at beat 8 with 24000 samples per beat.
    // Offset 240 is 240 / 24000 = 0.01 beat, so the note lands at 8.01, and the note-off at 480
    // lands at 8.02. blockStartBeat is 0 so that reading the tower's beats would give other
    // values.
    engine->ringNote (0, 60, 99, 3, 240, 100, values);
    engine->noteOff (engine->active[0], 480);

    keld::tarn::TakeEvent got[4];
    // Exactly two events were recorded. The note-off is recorded with velocity 0.
    ASSERT_EQ (engine->takeFifo.read (got, 4), 2);
    EXPECT_DOUBLE_EQ (got[0].beat, 8.01);
    EXPECT_EQ (got[0].note, 60);
    EXPECT_EQ (got[0].velocity, 99);
    EXPECT_EQ (got[0].channel, 3);
    EXPECT_TRUE (got[0].on);
    EXPECT_DOUBLE_EQ (got[1].beat, 8.02);
    EXPECT_EQ (got[1].velocity, 0);
    EXPECT_FALSE (got[1].on);
}

//==============================================================================
// Where what the input passes meets the tower's notes.

using OutputMerge = NoteFixture;

TEST_F (OutputMerge, APitchOnAChannelIsHeldByKeysAndBellsTogether)
{
    struct In
    {
        int sample;
        bool key;  // passed from the input, else a tower note
        std::vector<int> bytes;
    };
    struct Case
    {
        const char* name;
        bool thru;
        std::vector<In> in;
        std::vector<Event> expected;
    };
    // Key events are put in passed and tower notes in output. mergeOutput combines them into
    // output in sample order, key first on a shared sample. A note-on for a pitch already sounding
    // on its channel is preceded by a note-off, and a note-off goes out only once neither the key
    // nor the bell holds that pitch. thru decides only releases whose press never passed.
    const std::vector<int> keyOn { 0x90, 60, 100 }, keyOff { 0x80, 60, 64 }, bellOn { 0x90, 60, 80 }, bellOff { 0x80, 60, 0 };
    const Case cases[] = {
        { "a bell on a held key strikes it again; the bell's end leaves it to the key", true,
          { { 10, true, keyOn }, { 20, false, bellOn }, { 30, false, bellOff }, { 40, true, keyOff } },
          { { 10, keyOn }, { 20, bellOff }, { 20, bellOn }, { 40, keyOff } } },
        { "a key on a sounding bell strikes it again; the key's release leaves it to the bell", true,
          { { 10, false, bellOn }, { 20, true, keyOn }, { 30, true, keyOff }, { 40, false, bellOff } },
          { { 10, bellOn }, { 20, bellOff }, { 20, keyOn }, { 40, bellOff } } },
        { "a key and a bell on one sample: the key first", true,
          { { 10, true, keyOn }, { 10, false, bellOn }, { 20, false, bellOff }, { 30, true, keyOff } },
          { { 10, keyOn }, { 10, bellOff }, { 10, bellOn }, { 30, keyOff } } },
        { "a key whose press passed is released whatever THRU is", false,
          { { 10, true, keyOn }, { 20, true, keyOff } },
          { { 10, keyOn }, { 20, keyOff } } },
        { "a release whose press never passed goes out with THRU on", true,
          { { 20, true, keyOff } },
          { { 20, keyOff } } },
        { "...but never ends a bell", true,
          { { 10, false, bellOn }, { 20, true, keyOff }, { 30, false, bellOff } },
          { { 10, bellOn }, { 30, bellOff } } },
        { "...and is dropped with THRU off", false,
          { { 20, true, keyOff } },
          {} },
        { "a key pressed twice is struck again and ends with its one release", true,
          { { 10, true, keyOn }, { 20, true, keyOn }, { 30, true, keyOff } },
          { { 10, keyOn }, { 20, bellOff }, { 20, keyOn }, { 30, keyOff } } },
        { "another channel is another note; other events pass in time order", true,
          { { 10, true, keyOn }, { 15, true, { 0xb0, 64, 127 } }, { 20, false, { 0x91, 60, 80 } }, { 30, false, { 0x81, 60, 0 } },
            { 40, true, keyOff } },
          { { 10, keyOn }, { 15, { 0xb0, 64, 127 } }, { 20, { 0x91, 60, 80 } }, { 30, { 0x81, 60, 0 } }, { 40, keyOff } } },
    };

    for (const auto& c : cases)
    {
        SetUp();
        for (const auto& e : c.in)
        {
            // Builds the three raw bytes so that each event lands in the chosen buffer at its
            // sample.
            const juce::uint8 bytes[3] = { (juce::uint8) e.bytes[0], (juce::uint8) e.bytes[1], (juce::uint8) e.bytes[2] };
            (e.key ? engine->passed : engine->output).addEvent (bytes, 3, e.sample);
        }
        engine->mergeOutput (c.thru);

        expectEvents (out(), c.expected, c.name);
    }
}

TEST_F (OutputMerge, BypassEndsThePassedKeysWithTheBells)
{
    const juce::uint8 keyOn[3] = { 0x90, 60, 100 }, otherKey[3] = { 0x92, 70, 100 };
    engine->passed.addEvent (keyOn, 3, 10);
    engine->passed.addEvent (otherKey, 3, 11);
    // Keys 60 on channel 1 and 70 on channel 3 have passed, and a bell sounds 60 on channel 1.
    engine->ringNote (0, 60, 90, 1, 20, 5000, values);
    engine->releaseNotes();
    engine->mergeOutput (true);

    juce::MidiBuffer out;
    out.ensureSize (1024);
    AllocationCounter counter;
    // Bypass appends one note-off at sample 0 for each pitch and channel still sounding into the
    // caller's buffer. The buffer is sized beforehand so the counter can show that nothing is
    // allocated.
    engine->bypass (out);
    EXPECT_EQ (counter.count(), 0u);

    const auto e = eventsOf (out);
    ASSERT_EQ (e.size(), 2u);  // one note-off for each pitch still sounding
    EXPECT_EQ (e[0].bytes, (std::vector<int> { 0x82, 70, 0 }));
    EXPECT_EQ (e[1].bytes, (std::vector<int> { 0x80, 60, 0 }));
    for (const auto& ev : e)
        EXPECT_EQ (ev.sample, 0);

    out.clear();
    // The first bypass cleared what was sounding, so a second call sends nothing.
    engine->bypass (out);  // nothing left
    EXPECT_TRUE (eventsOf (out).empty());
}

//==============================================================================
// Touches.

struct TouchFixture : NoteFixture
{
    /** Starts ringer A on `method` and `bells` bells under TOUCH `touch`. */
    void start (int method, int bells, int touch)
    {
        // Sets the touch row and restarts ringer A with the given bell count and method.
        values[keld::tarn::rowTouch] = (float) touch;
        engine->restartRinger (0, bells, method);
    }

    Ringing& ringing() { return engine->ringers[0].ringing; }
};

using Touch = TouchFixture;

/** Rows of a reference ringer given the call for each change (0 plain). */
std::vector<std::vector<int>> referenceRows (int method, int bells, const std::vector<int>& callAtChange)
{
    // A standalone Ringing supplies the expected rows. A non-zero entry is set as pendingCall
    // before that change, and each row is copied after next().
    Ringing g;
    g.restart (bells, method);
    std::vector<std::vector<int>> rows;
    for (int call : callAtChange)
    {
        if (call != 0)
            g.pendingCall = call;
        g.next();
        rows.emplace_back (g.row, g.row + g.rowLength);
    }
    return rows;
}

TEST_F (Touch, BobSingleOnBobCallsAtSuccessiveLeadEnds)
{
    // Touch 4 is read as B and S in turn, and each call lands at a lead end: changes 11, 23 and 35
    // in the reference. After B, S, B the cursor wraps back to S at index 1.
    start (Ringing::bob, 6, 4);  // "BOB, SINGLE"
    std::vector<int> calls (36, 0);
    calls[11] = 1;  // bob at the first lead end
    calls[23] = 2;  // single at the second
    calls[35] = 1;  // bob at the third
    const auto expected = referenceRows (Ringing::bob, 6, calls);

    for (size_t i = 0; i < calls.size(); ++i)
    {
        engine->advanceRow (0, values);
        EXPECT_EQ (std::vector<int> (ringing().row, ringing().row + ringing().rowLength), expected[i]) << i;
    }
    EXPECT_EQ (engine->ringers[0].touchCursor, 1);  // B S B: back at S
}

TEST_F (Touch, OnRoundsEveryChangeTakesTheNextCall)
{
    // On rounds every change takes the next call. After these nine changes the row is back to
    // 12345 and the touch's count of changes to rounds is 0.
    start (Ringing::rounds, 5, 4);  // "BS"
    const char* expected[] = { "23451", "13452", "34521", "34512", "45123", "45213", "52134", "51234", "12345" };
    for (const char* row : expected)
    {
        engine->advanceRow (0, values);
        std::string got;
        for (int i = 0; i < ringing().rowLength; ++i)
            got += (char) ('1' + ringing().row[i]);
        EXPECT_EQ (got, row);
    }
    EXPECT_EQ (engine->ringers[0].touchChangesToRounds, 0);  // back in rounds
}

TEST_F (Touch, GrandsireTakesTheTouchCallForTheLastTwoChangesOfTheLead)
{
    start (Ringing::grandsire, 5, 1);  // "B"
    std::vector<int> calls (20, 0);
    calls[8] = 1;   // set before change a = L-2 = 8, rung over the last two changes
    calls[18] = 1;
    const auto expected = referenceRows (Ringing::grandsire, 5, calls);
    for (size_t i = 0; i < calls.size(); ++i)
    {
        engine->advanceRow (0, values);
        EXPECT_EQ (std::vector<int> (ringing().row, ringing().row + 5), expected[i]) << i;
    }
}

TEST_F (Touch, HuntNeverTakesATouchCall)
{
    // Hunt takes no call, so the cursor never moves and nothing is set pending.
    start (Ringing::hunt, 6, 1);
    for (int i = 0; i < 30; ++i)
        engine->advanceRow (0, values);
    EXPECT_EQ (engine->ringers[0].touchCursor, 0);
    EXPECT_EQ (ringing().pendingCall, 0);
}

TEST_F (Touch, ACallAlreadyWaitingIsNotReplacedAndTheCursorWaits)
{
    start (Ringing::bob, 6, 5);  // "S"
    for (int i = 0; i < 11; ++i)
        engine->advanceRow (0, values);
    // A bob set from outside is already waiting at the lead end. The touch's S does not replace
    // it, the lead end rings the bob, and the cursor stays at 0 for the next lead.
    ringing().pendingCall = 1;   // a bob from the keys waits at the lead end
    engine->advanceRow (0, values);
    const auto expected = referenceRows (Ringing::bob, 6, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 });
    EXPECT_EQ (std::vector<int> (ringing().row, ringing().row + 6), expected.back());
    EXPECT_EQ (engine->ringers[0].touchCursor, 0);
}

TEST_F (Touch, TheTouchAwareCountFollowsTheTouch)
{
    struct Case
    {
        int touch;
        int afterFirstChange;
    };
    // Plain Bob Minor: plain course 60 changes; a bob every lead comes round in 36; B S B S ...
    // in 108; two plain and a bob, or singles every lead, in 72.
    const Case cases[] = { { 0, 59 }, { 1, 35 }, { 3, 71 }, { 4, 107 }, { 5, 71 }, { 8, 59 } };
    for (const auto& c : cases)
    {
        SetUp();
        start (Ringing::bob, 6, c.touch);
        engine->advanceRow (0, values);
        values[keld::tarn::rowTouch] = (float) c.touch;
        engine->publishView (values);
        EXPECT_EQ (engine->viewSnapshot.ringers[0].changesToRounds, c.afterFirstChange) << c.touch;
    }
}

TEST_F (Touch, TheTouchComesRoundWhereItsCountSaid)
{
    start (Ringing::bob, 6, 4);
    engine->advanceRow (0, values);
    // The count published after the first change must fall by one with each change and reach 0
    // exactly when the ringing is back at its start. The loop is capped at 1000 so a touch that
    // never comes round fails instead of hanging.
    const int predicted = engine->ringers[0].touchChangesToRounds;
    int changes = 0;
    while (! ringing().atStart() && changes < 1000)
    {
        engine->advanceRow (0, values);
        ++changes;
        if (! ringing().atStart())
        {
            EXPECT_EQ (engine->ringers[0].touchChangesToRounds, predicted - changes);
        }
    }
    EXPECT_EQ (changes, predicted);
    EXPECT_EQ (engine->ringers[0].touchChangesToRounds, 0);
}

TEST_F (Touch, MineRingsTheMaterialsOwnCallsAndAnEmptyMineRingsPlain)
{
    keld::tarn::Material m = keld::tarn::Material::makeDefault();
    m.myTouch = "PB";
    // Touch 8 rings the material's own calls, here P then B. The plain change keeps rotation 0 and
    // the bob moves it to 1.
    engine->material = Engine::EngineMaterial::from (m);
    start (Ringing::rounds, 4, 8);
    engine->advanceRow (0, values);  // P
    EXPECT_EQ (ringing().rotation, 0);
    engine->advanceRow (0, values);  // B
    EXPECT_EQ (ringing().rotation, 1);

    // With an empty MINE the count equals the ringing's own and the cursor never moves.
    engine->material = Engine::EngineMaterial::from (keld::tarn::Material::makeDefault());
    start (Ringing::bob, 6, 8);
    for (int i = 0; i < 12; ++i)
        engine->advanceRow (0, values);
    EXPECT_EQ (engine->ringers[0].touchChangesToRounds, ringing().changesToRounds);
    EXPECT_EQ (engine->ringers[0].touchCursor, 0);
}

TEST_F (Touch, ACallTheRingerCannotTakeIsStillReadFromTheTouch)
{
    // Bob on three bells takes no call, yet the cursor still reads the touch. With a one-call
    // touch it wraps back to 0, nothing is left pending, and the rows match a plain course.
    start (Ringing::bob, 3, 1);  // BOB on three bells takes no call
    for (int i = 0; i < 6; ++i)
        engine->advanceRow (0, values);
    EXPECT_EQ (engine->ringers[0].touchCursor, 0);  // "B" has length 1: the cursor wraps
    EXPECT_EQ (ringing().pendingCall, 0);
    const auto plain = referenceRows (Ringing::bob, 3, std::vector<int> (6, 0));
    EXPECT_EQ (std::vector<int> (ringing().row, ringing().row + 3), plain.back());
}

TEST_F (Touch, EveryChangeIsLoggedInTheView)
{
    start (Ringing::shed, 5, 0);
    // Each change adds one row to the view's log, and slotOfRecentRow(0) is the newest slot.
    // Positions past the logged row length, here from 4 on, hold 255.
    const int before = engine->viewSnapshot.ringers[0].rowCount;
    engine->advanceRow (0, values);
    const auto& v = engine->viewSnapshot.ringers[0];
    EXPECT_EQ (v.rowCount, before + 1);
    const int slot = v.slotOfRecentRow (0);
    EXPECT_EQ (v.rowLengths[(size_t) slot], 4);
    EXPECT_EQ (v.rows[(size_t) slot][4], 255);
}

//==============================================================================
// Bypass.

using Bypass = NoteFixture;

TEST_F (Bypass, WithNothingSoundingHeldOverOrHeldItLeavesTheBufferUntouched)
{
    juce::MidiBuffer out;
    out.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90), 7);
    // With nothing sounding, carried over or held, bypass adds nothing and leaves the event
    // already in the buffer where it was.
    engine->bypass (out);
    const auto e = eventsOf (out);
    ASSERT_EQ (e.size(), 1u);
    EXPECT_EQ (e[0].sample, 7);
}

TEST_F (Bypass, EndsEverySoundingNoteAtSampleZeroAndForgetsHeldKeys)
{
    engine->ringNote (0, 60, 100, 1, 0, 5000, values);
    engine->ringNote (1, 64, 100, 2, 10, 5000, values);
    engine->ringNote (2, 67, 100, 3, 20, 5000, values);
    // The fourth note is due at 600, past the block, so it is carried over and has not sounded.
    engine->ringNote (2, 70, 100, 3, 600, 50, values);  // held over
    engine->releaseNotes();
    engine->heldKeys[0] = 60;
    engine->heldCount = 1;
    engine->holding = true;
    engine->latchedKeys[0] = 60;
    engine->latchedCount = 1;

    juce::MidiBuffer out;
    out.ensureSize (4096);
    out.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    AllocationCounter counter;
    // Note-offs go out only for the three notes that sounded, at sample 0 and after what the
    // buffer already held. Active notes, carried notes, held keys and holding are cleared, while
    // the latched chord is kept.
    engine->bypass (out);
    EXPECT_EQ (counter.count(), 0u);

    const auto e = eventsOf (out);
    ASSERT_EQ (e.size(), 4u);
    EXPECT_EQ (e[0].bytes[0], 0xb0);  // what was there stays first
    EXPECT_EQ (e[1].bytes, (std::vector<int> { 0x80, 60, 0 }));
    EXPECT_EQ (e[2].bytes, (std::vector<int> { 0x81, 64, 0 }));
    EXPECT_EQ (e[3].bytes, (std::vector<int> { 0x82, 67, 0 }));
    for (size_t i = 1; i < e.size(); ++i)
        EXPECT_EQ (e[i].sample, 0);

    EXPECT_TRUE (engine->active.empty());
    EXPECT_EQ (engine->carriedCount, 0);
    EXPECT_EQ (engine->heldCount, 0);
    EXPECT_FALSE (engine->holding);
    EXPECT_EQ (engine->latchedCount, 1);  // the latched chord stays
}

TEST_F (Bypass, WithOnlyHeldOverNotesOrHeldKeysItClearsThemAndSendsNothing)
{
    // With only a carried note, bypass clears it and sends nothing. The engine's own output for
    // the block does not reach the caller's buffer.
    engine->ringNote (0, 70, 100, 1, 600, 50, values);  // held over only
    engine->output.addEvent (juce::MidiMessage::controllerEvent (1, 1, 1), 0);  // this block's other output
    juce::MidiBuffer out;
    engine->bypass (out);
    EXPECT_TRUE (eventsOf (out).empty());
    EXPECT_EQ (engine->carriedCount, 0);

    engine->heldKeys[0] = 50;
    engine->heldCount = 1;
    engine->holding = true;
    engine->bypass (out);
    EXPECT_TRUE (eventsOf (out).empty());
    EXPECT_EQ (engine->heldCount, 0);
    EXPECT_FALSE (engine->holding);
}

//==============================================================================
TEST_F (NoteOutput, TheNoteFunctionsAllocateNothingAfterPrepare)
{
    // Exercises every note path after prepare under one allocation counter. MPE channels and touch
    // 7 are set, grandsire rings on 8 bells, 600 notes wrap within 700 samples so some are
    // carried, then configureMpe, the row advances, the release and a bypass into a buffer sized
    // beforehand follow.
    values[keld::tarn::rowMpe] = 1.0f;
    values[keld::tarn::rowTouch] = 7.0f;
    engine->restartRinger (0, 8, Ringing::grandsire);
    juce::MidiBuffer reserved;
    reserved.ensureSize (65536);

    AllocationCounter counter;
    for (int i = 0; i < 600; ++i)
        engine->ringNote (i % 4, 30 + i % 60, 100, 1, i % 700, 300, values);
    engine->configureMpe();
    for (int i = 0; i < 200; ++i)
        engine->advanceRow (0, values);
    engine->releaseNotes();
    engine->bypass (reserved);
    EXPECT_EQ (counter.count(), 0u);
}
} // namespace
