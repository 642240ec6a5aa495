// The harp's note output: one note never overlaps itself on a channel, the canon (delay, interval
// in the key, mirror, velocity, channel), the queues and their capacities, hit counting, the take,
// standDown and the latch.

#include "harp/Engine.h"

#include "HarpRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace keld::rowandel;
using keld::rowandel::test::HarpRig;

namespace
{
// One note-on or note-off cut down to the fields the tests compare; note-offs keep velocity 0, so
// an off matches whatever release velocity went out with it.
struct Event
{
    int sample;
    bool on;
    int note;
    int velocity;
    int channel;

    bool operator== (const Event&) const = default;
};

// Lets gtest print an Event when a comparison fails, for example "off 60 ch 1 v 0 @100".
std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << (e.on ? "on " : "off ") << e.note << " ch " << e.channel << " v " << e.velocity << " @" << e.sample;
}

// Collects every note-on and note-off in the buffer's own order, which is sample order.
// Controllers, clock bytes and all other messages are skipped, so a Stop or a controller never
// shows up in a compared list.
std::vector<Event> events (const juce::MidiBuffer& buffer)
{
    std::vector<Event> r;
    for (const auto m : buffer)
    {
        const auto msg = m.getMessage();
        if (msg.isNoteOnOrOff())
            r.push_back ({ m.samplePosition, msg.isNoteOn(), msg.getNoteNumber(), msg.isNoteOn() ? (int) msg.getVelocity() : 0, msg.getChannel() });
    }
    return r;
}

/** The note-ons among `all` (the note-offs of notes that ended before a later note-on come out
    as that note-on is written). */
std::vector<Event> noteOnsOf (const std::vector<Event>& all)
{
    std::vector<Event> r;
    for (const auto& e : all)
        if (e.on)
            r.push_back (e);
    return r;
}

/** An engine for direct calls: 48 kHz, 120 BPM, one long block. */
std::unique_ptr<Engine> makeEngine()
{
    // 24000 samples a beat at 48000 Hz is 120 BPM, so a 1/16 step of 0.25 beat is 6000 samples. A
    // block of 1 << 24 samples holds every sample these tests use, so notes and canon copies land
    // in the output and not in the queue. A test that needs the queue shortens the block.
    auto e = std::make_unique<Engine>();
    e->prepare (48000.0);
    e->samplesPerBeat = 24000.0;
    e->beatsPerBar = 4;
    e->blockLength = 1 << 24;
    return e;
}

/** Gives the engine strings (and a detected root) from these keys, as the step would. */
void giveStrings (Engine& e, const Values& v, std::initializer_list<int> keys)
{
    // The keys are cleared first so that no key from an earlier call stays among the strings.
    e.current.clear();
    for (int k : keys)
        e.current.press (k, 100);
    e.buildStrings (v, 0);
}

/** Note-ons of one note and channel that start while the same note still sounds there. */
int overlaps (const std::vector<keld::rowandel::test::OutEvent>& out)
{
    // Counters for each channel and note, with channel 1–16 at index 0–15. A note-on counts as an
    // overlap when its counter is already above zero. A note-off with nothing sounding is ignored,
    // so a counter never goes below zero.
    int sounding[16][128] {};
    int n = 0;
    for (const auto& e : out)
    {
        auto& s = sounding[e.message.getChannel() - 1][e.message.getNoteNumber()];
        if (e.isNoteOn())
            n += s++ > 0 ? 1 : 0;
        else if (e.isNoteOff() && s > 0)
            --s;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------

TEST (HarpNoteOutput, NoteOnNeverOverlapsOneNoteOnOneChannel)
{
    // One case gives the list as it is before a note-on of 60 on channel 1 at sample 100, then
    // what must come out: the note-on or not, the new note's end, the offs sent at once, and the
    // list size after.
    struct Case
    {
        const char* name;
        std::vector<Engine::SoundingNote> before;
        int length;
        bool sent;              // the new note-on went out at sample 100
        int end;                // the new note's end
        std::vector<int> offs;  // note-off samples sent now
        int sounding;
    };
    // Each SoundingNote is {note, channel, start, end}. A length of 1000 from sample 100 ends at
    // 1100. A copy at 200 cuts the new note to 199. A copy at 101 leaves no sample, so the new
    // note is dropped. A copy at 102 leaves one sample, ending at 101. A length of 3 is first
    // raised to 8, giving 108, and a copy at 104 then cuts it to 103.
    const std::vector<Case> cases {
        { "a copy 1 sample ahead: the new note is dropped", { { 60, 1, 101, 500 } }, 1000, false, 0, {}, 1 },
        { "a copy 2 samples ahead: cut to one sample", { { 60, 1, 102, 500 } }, 1000, true, 101, {}, 2 },
        { "a copy 100 ahead: cut to 99", { { 60, 1, 200, 900 } }, 1000, true, 199, {}, 2 },
        { "a short note is not lengthened by a copy ahead", { { 60, 1, 2000, 3000 } }, 50, true, 150, {}, 2 },
        { "the cut comes after the raise to 8", { { 60, 1, 104, 200 } }, 3, true, 103, {}, 2 },
        { "still sounding: ended where the new one starts", { { 60, 1, 0, 5000 } }, 1000, true, 1100, { 100 }, 1 },
        { "already over: ended at its own end", { { 60, 1, 0, 50 } }, 1000, true, 1100, { 50 }, 1 },
        { "started on the same sample: ended there", { { 60, 1, 100, 700 } }, 1000, true, 1100, { 100 }, 1 },
        { "another channel is left alone", { { 60, 2, 0, 5000 } }, 1000, true, 1100, {}, 2 },
        { "another note is left alone", { { 61, 1, 0, 5000 } }, 1000, true, 1100, {}, 2 },
        { "one sounding and one ahead", { { 60, 1, 0, 5000 }, { 60, 1, 300, 400 } }, 1000, true, 299, { 100 }, 2 },
        { "a short length is raised to 8", {}, 3, true, 108, {}, 1 },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh engine, so the sounding list holds only that case's notes.
        auto e = makeEngine();
        // The earlier notes are written straight into the list, so none of them adds an event to
        // the output.
        for (const auto& s : c.before)
            e->sounding[(size_t) e->soundingCount++] = s;

        // Sample 100, note 60, velocity 90, channel 1, the case's length, right hand.
        e->noteOn (100, 60, 90, 1, c.length, Engine::noteRight);

        std::vector<Event> expected;
        for (int off : c.offs)
            expected.push_back ({ off, false, 60, 0, 1 });
        if (c.sent)
            expected.push_back ({ 100, true, 60, 90, 1 });
        // The offs come before the new note-on in sample order, the order the buffer reads back
        // in.
        std::sort (expected.begin(), expected.end(), [] (const Event& a, const Event& b) { return a.sample < b.sample; });
        EXPECT_EQ (events (e->output), expected) << c.name;

        // This is an ASSERT because the lines after it index the list with soundingCount - 1.
        ASSERT_EQ (e->soundingCount, c.sounding) << c.name;
        if (c.sent)
        {
            // The new note is appended, so it is the last entry.
            const auto& added = e->sounding[(size_t) (e->soundingCount - 1)];
            EXPECT_EQ (added.start, 100) << c.name;
            EXPECT_EQ (added.end, c.end) << c.name;
        }
    }
}

TEST (HarpNoteOutput, NoteOnLimitsChannelNoteAndVelocity)
{
    struct Case
    {
        int note, velocity, channel;
        Event expected;
    };
    // Note, velocity and channel are held to 0–127, 1–127 and 1–16. Velocity 0 comes out as 1, so
    // the note-on is never read as a note-off.
    for (const auto& c : { Case { -5, 0, 0, { 0, true, 0, 1, 1 } },
                           Case { 130, 300, 17, { 0, true, 127, 127, 16 } },
                           Case { 64, 64, 9, { 0, true, 64, 64, 9 } } })
    {
        auto e = makeEngine();
        e->noteOn (0, c.note, c.velocity, c.channel, 100, Engine::noteRight);
        EXPECT_EQ (events (e->output), std::vector<Event> { c.expected });
    }
}

TEST (HarpNoteOutput, FullListsDropNewNotesSilently)
{
    auto e = makeEngine();
    // Distinct note and channel pairs, i % 128 on channel 1 + i / 128, fill the list without one
    // note ending another.
    for (int i = 0; i < Engine::maxSounding; ++i)
        e->sounding[(size_t) e->soundingCount++] = { i % 128, 1 + i / 128, 0, 1000 };
    // With the list full, this note-on sends nothing and adds nothing.
    e->noteOn (10, 5, 100, 3, 100, Engine::noteRight);
    EXPECT_EQ (e->soundingCount, Engine::maxSounding);
    EXPECT_EQ (e->output.getNumEvents(), 0);

    // A note for a later block joins the queue until it holds 1,024.
    auto q = makeEngine();
    // A 512-sample block puts sample 600 past its end, so the note has to wait in the queue.
    q->blockLength = 512;
    const Values v = defaultValues();
    q->emitWithCanon (600, 60, 100, 1, 100, Engine::noteRight, v, 0.25);
    ASSERT_EQ (q->queuedCount, 1);
    EXPECT_EQ (q->queuedNotes[0].sample, 600);
    // The count is set by hand so the queue looks full without filling it.
    q->queuedCount = Engine::maxQueued;
    q->emitWithCanon (700, 61, 100, 1, 100, Engine::noteRight, v, 0.25);
    EXPECT_EQ (q->queuedCount, Engine::maxQueued);
    EXPECT_EQ (q->output.getNumEvents(), 0);
}

TEST (HarpNoteOutput, RepeatedPitchesNeverOverlapWhileTheHarpPlays)
{
    // One string at GATE 2: each note would last two steps; the next step's note ends it.
    {
        // The rig drives the whole engine through blocks and records what goes out.
        HarpRig rig;
        rig.values[rowOctaves] = 1.0f;
        rig.values[rowGate] = 2.0f;
        rig.noteOn (0, 60);
        rig.run (30000);

        std::vector<Event> seen;
        // Only the first four steps, before sample 19000, are compared.
        for (const auto& e : rig.out)
            if (e.message.isNoteOnOrOff() && e.sample < 19000)
                seen.push_back ({ (int) e.sample, e.isNoteOn(), e.message.getNoteNumber(), e.isNoteOn() ? 100 : 0, 1 });
        // Notes start 192 samples after the key and then one 1/16 step (6000 samples) apart. Each
        // off shares its sample with the next note-on and comes just before it.
        const std::vector<Event> expected { { 192, true, 60, 100, 1 },
                                            { 6192, false, 60, 0, 1 }, { 6192, true, 60, 100, 1 },
                                            { 12192, false, 60, 0, 1 }, { 12192, true, 60, 100, 1 },
                                            { 18192, false, 60, 0, 1 }, { 18192, true, 60, 100, 1 } };
        EXPECT_EQ (seen, expected);
        EXPECT_EQ (overlaps (rig.out), 0);
    }

    // A canon at UNISON one step later on the line's own channel: each copy ends the line's
    // note of the step before where it starts.
    HarpRig rig;
    rig.values[rowOctaves] = 1.0f;
    rig.values[rowGate] = 2.0f;
    rig.values[rowCanonOn] = 1.0f;
    // Delay choice 0 is 1 STEP and interval 7 is UNISON, as in the delay and interval tables
    // below. Channel 1 is the line's own channel.
    rig.values[rowCanonDelay] = 0.0f;
    rig.values[rowCanonInterval] = 7.0f;
    rig.values[rowCanonChannel] = 1.0f;
    rig.chordOn (0, { 60, 64, 67 });
    rig.run (60000, 480);
    // The keys go up at the rig's current sample. The run after that gives every note time to end,
    // so hangingNotes must reach zero.
    rig.chordOff (rig.now, { 60, 64, 67 });
    rig.run (60000, 480);

    EXPECT_EQ (overlaps (rig.out), 0);
    EXPECT_EQ (rig.hangingNotes(), 0);

    // The copy of 60 at 6192 (line step 1 plays 64 there) ends the line's 60 there.
    bool offBeforeCopy = false;
    // Every note-off of 60 at sample 6192 is checked, and the last one decides. Each must be
    // followed at once by the copy's note-on of 60.
    for (size_t i = 0; i + 1 < rig.out.size(); ++i)
        if (rig.out[i].sample == 6192 && rig.out[i].isNoteOff() && rig.out[i].message.getNoteNumber() == 60)
            offBeforeCopy = rig.out[i + 1].isNoteOn() && rig.out[i + 1].message.getNoteNumber() == 60;
    EXPECT_TRUE (offBeforeCopy);
}

TEST (HarpNoteOutput, EveryNoteThatWentOutEndsEvenWhenTheListsOverflow)
{
    // 48 strings struck four times a step, a canon a bar later for every note, two hands: the
    // queue overflows and the sounding list fills; nothing may hang.
    HarpRig rig;
    // Twelve keys at four octaves make 48 strings.
    rig.values[rowMode] = (float) modeChord;
    rig.values[rowOctaves] = 4.0f;
    rig.values[rowRate] = 0.0f; // 1/64
    rig.values[rowGate] = 2.0f;
    rig.values[rowHandsOn] = 1.0f;
    rig.values[rowHandsSplit] = 1.0f;
    rig.values[rowCanonOn] = 1.0f;
    rig.values[rowCanonDelay] = 8.0f;
    rig.values[rowCanonChannel] = 3.0f;
    // A ratchet lane one slot long with a value of 4 strikes every step four times.
    rig.harp().lanes.at (laneRatchet, 0) = 4.0f;
    rig.values[(size_t) laneLengthRow (laneRatchet)] = 1.0f;
    for (int k = 36; k < 48; ++k)
        rig.noteOn (0, k);
    // The queue's highest fill over 250 blocks must reach its limit, or the overflow path is never
    // exercised.
    int mostQueued = 0;
    for (int i = 0; i < 250; ++i)
    {
        rig.block (480);
        mostQueued = std::max (mostQueued, rig.harp().queuedCount);
    }
    EXPECT_EQ (mostQueued, Engine::maxQueued);
    for (int k = 36; k < 48; ++k)
        rig.noteOff (rig.now, k);
    rig.run (200000);

    // More than 5000 note-ons shows the load really ran before overlaps and hanging notes are
    // checked.
    EXPECT_GT (rig.noteOns().size(), 5000u);
    EXPECT_EQ (overlaps (rig.out), 0);
    EXPECT_EQ (rig.hangingNotes(), 0);
}

// ---------------------------------------------------------------------------------------------

TEST (HarpNoteOutput, CanonDelayInStepsBeatsAndBars)
{
    struct Case
    {
        const char* name;
        int choice;
        double stepBeats;
        int beatsPerBar;
        double samplesPerBeat;
        int delay;
    };
    // The delay is steps × step beats × samples a beat: 6 × 0.25 × 24000 = 36000, and 8 × 1/12 ×
    // 24000 = 16000. A bar is beatsPerBar beats: 3 × 24000 = 72000. When beatsPerBar is 0, a bar
    // counts as one beat. The last case gives 0.0625 × 24008 = 1500.5, which rounds to 1501.
    const std::vector<Case> cases {
        { "1 STEP at 1/16", 0, 0.25, 4, 24000.0, 6000 },
        { "6 STEPS at 1/16", 4, 0.25, 4, 24000.0, 36000 },
        { "8 STEPS at 1/32T", 5, 1.0 / 12.0, 4, 24000.0, 16000 },
        { "1 BEAT at 1/16", 6, 0.25, 4, 24000.0, 24000 },
        { "1 BEAT at 1/8T", 6, 1.0 / 3.0, 4, 24000.0, 24000 },
        { "2 BEATS at 1/16", 7, 0.25, 4, 24000.0, 48000 },
        { "2 BEATS at 1/4T", 7, 2.0 / 3.0, 4, 24000.0, 48000 },
        { "1 BAR at 1/64 in 4/4: four beats whatever the rate", 8, 0.0625, 4, 24000.0, 96000 },
        { "1 BAR at 1/2 in 3/4", 8, 2.0, 3, 24000.0, 72000 },
        { "1 BAR with no bar: one beat", 8, 0.25, 0, 24000.0, 24000 },
        { "half a sample rounds away from zero", 0, 0.0625, 4, 24008.0, 1501 },
    };

    for (const auto& c : cases)
    {
        auto e = makeEngine();
        // With a one-sample block, the note at 0 goes out and any later copy must go to the queue.
        // That is why exactly one queued entry is expected.
        e->blockLength = 1;
        e->beatsPerBar = c.beatsPerBar;
        e->samplesPerBeat = c.samplesPerBeat;
        Values v = defaultValues();
        v[rowCanonOn] = 1.0f;
        v[rowCanonDelay] = (float) c.choice;
        e->emitWithCanon (0, 60, 100, 1, 100, Engine::noteRight, v, c.stepBeats);
        ASSERT_EQ (e->queuedCount, 1) << c.name;
        EXPECT_EQ (e->queuedNotes[0].sample, c.delay) << c.name;
        EXPECT_EQ (e->queuedNotes[0].kind, Engine::noteCanon) << c.name;
    }
}

TEST (HarpNoteOutput, CanonMovesInTheKeyAndMirrorsAroundTheMiddleString)
{
    struct Case
    {
        const char* name;
        std::vector<int> keys;
        int key;
        Scale scale;
        int interval;
        bool invert;
        int note;
        int copy;
    };
    const std::vector<int> cmaj { 60, 64, 67 };
    // The axis is the middle string. E4 (64) for C E G mirrors C4 (60) to 68, and 68 is not in C
    // major, so the copy comes down to 67. G4 (67) mirrors to 61, and the note below, 60, wins.
    // Interval choices used here include 0 (2 OCTAVES DOWN), 1 (OCTAVE DOWN), 3 (FIFTH DOWN), 6
    // (SECOND DOWN), 7 (UNISON), 9 (THIRD UP), 12 (SIXTH UP) and 14 (2 OCTAVES UP). Key 12 follows
    // the chord's root.
    const std::vector<Case> cases {
        { "mirror C4 around E4 in C major: G#4 pulled down to G4", cmaj, 0, Scale::major, 7, true, 60, 67 },
        { "mirror of the axis is the axis", cmaj, 0, Scale::major, 7, true, 64, 64 },
        { "mirror G4: C#4, the note below comes first", cmaj, 0, Scale::major, 7, true, 67, 60 },
        { "mirror and then a third up", cmaj, 0, Scale::major, 9, true, 60, 71 },
        { "mirror high: 0 mirrors beyond 127 and is held there", cmaj, 0, Scale::major, 7, true, 0, 127 },
        { "axis of four strings is the upper middle", { 60, 64, 67, 72 }, 0, Scale::major, 7, true, 60, 74 },
        { "mirror pulled up when below is not in the scale", { 60, 64, 67 }, 0, Scale::majorPentatonic, 7, true, 62, 67 },
        { "no strings: no mirror", {}, 0, Scale::major, 7, true, 60, 60 },
        { "THIRD UP in THE CHORD over C E G", cmaj, 12, Scale::theChord, 9, false, 60, 64 },
        { "THIRD UP from E in THE CHORD: Ab", cmaj, 12, Scale::theChord, 9, false, 64, 68 },
        { "SECOND DOWN in C major", cmaj, 0, Scale::major, 6, false, 60, 59 },
        { "FIFTH DOWN in C major", cmaj, 0, Scale::major, 3, false, 60, 53 },
        { "SIXTH UP in C major", cmaj, 0, Scale::major, 12, false, 60, 69 },
        { "OCTAVE DOWN", cmaj, 0, Scale::major, 1, false, 60, 48 },
        { "2 OCTAVES UP held at 127", cmaj, 0, Scale::major, 14, false, 120, 127 },
        { "2 OCTAVES DOWN held at 0", cmaj, 0, Scale::major, 0, false, 10, 0 },
        { "UNISON", cmaj, 0, Scale::major, 7, false, 61, 61 },
        { "KEY ROOT follows the chord: A major over A C E", { 57, 60, 64 }, 12, Scale::major, 8, false, 64, 66 },
        { "a degree up from the top of the keyboard", cmaj, 0, Scale::major, 10, false, 125, 127 },
    };

    for (const auto& c : cases)
    {
        auto e = makeEngine();
        Values v = defaultValues();
        // At one octave the strings are exactly the pressed keys. That fixes the axis and the
        // string positions.
        v[rowOctaves] = 1.0f;
        v[rowCanonOn] = 1.0f;
        v[rowCanonDelay] = 0.0f;
        // Channel 9 keeps the copy apart from the line on channel 1.
        v[rowCanonChannel] = 9.0f;
        v[rowCanonInterval] = (float) c.interval;
        v[rowCanonInvert] = c.invert ? 1.0f : 0.0f;
        v[rowKey] = (float) c.key;
        v[rowScale] = (float) (int) c.scale;
        e->current.clear();
        for (int k : c.keys)
            e->current.press (k, 100);
        e->buildStrings (v, 0);

        // Delay choice 0 is one step of 0.25 beat, 6000 samples. The long block lets the copy go
        // straight to the output.
        e->emitWithCanon (0, c.note, 100, 1, 100, Engine::noteRight, v, 0.25);
        const auto ev = noteOnsOf (events (e->output));
        ASSERT_EQ (ev.size(), 2u) << c.name;
        EXPECT_EQ (ev[0], (Event { 0, true, c.note, 100, 1 })) << c.name;
        EXPECT_EQ (ev[1].channel, 9) << c.name;
        EXPECT_EQ (ev[1].sample, 6000) << c.name;
        EXPECT_EQ (ev[1].note, c.copy) << c.name;
    }
}

TEST (HarpNoteOutput, CanonVelocityChannelAndHits)
{
    struct Case
    {
        float canonVelocity;
        int velocity;
        int copy;
    };
    // The copy's velocity is the note's scaled by CANON VELOCITY and held within 1–127: 100 at 0.7
    // gives 70, 100 at 0.0 still gives 1, and 81 at 0.5 gives 40. The default delay puts the copy
    // 24000 samples after sample 10.
    for (const auto& c : { Case { 0.7f, 100, 70 }, Case { 0.0f, 100, 1 }, Case { 1.0f, 127, 127 }, Case { 0.5f, 81, 40 } })
    {
        auto e = makeEngine();
        Values v = defaultValues();
        v[rowCanonOn] = 1.0f;
        v[rowCanonInterval] = 7.0f;
        v[rowCanonChannel] = 5.0f;
        v[rowCanonVelocity] = c.canonVelocity;
        e->emitWithCanon (10, 60, c.velocity, 1, 100, Engine::noteRight, v, 0.25);
        const auto ev = noteOnsOf (events (e->output));
        ASSERT_EQ (ev.size(), 2u);
        EXPECT_EQ (ev[1], (Event { 24010, true, 60, c.copy, 5 })) << "CANON VELOCITY " << c.canonVelocity;
    }

    // The copy counts for the canon, the line for its hand.
    auto e = makeEngine();
    Values v = defaultValues();
    v[rowOctaves] = 1.0f;
    v[rowCanonOn] = 1.0f;
    v[rowCanonInterval] = 13.0f; // OCTAVE UP: 76 is no string, so its pitch class counts for E4
    giveStrings (*e, v, { 60, 64, 67 });
    // E4 is string 1 of C E G. The left-hand line counts there, and so does the copy at 76, by
    // pitch class. The right hand counts nothing.
    e->emitWithCanon (0, 64, 100, 1, 100, Engine::noteLeft, v, 0.25);
    EXPECT_EQ (e->leftHits[1], 1);
    EXPECT_EQ (e->canonHits[1], 1);
    EXPECT_EQ (e->rightHits[1], 0);
}

TEST (HarpNoteOutput, TheCanonIsNotFrozenButAReplayGetsANewCopy)
{
    auto e = makeEngine();
    Values v = defaultValues();
    v[rowOctaves] = 1.0f;
    v[rowGate] = 0.5f;
    v[rowCanonOn] = 1.0f;
    v[rowCanonDelay] = 0.0f;
    v[rowCanonChannel] = 4.0f;
    v[rowCanonInterval] = 13.0f;
    // A held key with no step rebuild yet: fireStep plays from held at one octave.
    e->held.press (60, 100);

    // A block of one step's length puts the copy, one step later at sample 6000, into the queue.
    e->blockLength = 6000;
    e->fireStep (0, 0, 0.25, 0.25, v);
    // The freeze ring stores the line's note on channel 1 and not the copy, so a replay can make
    // its copy again.
    ASSERT_EQ (e->freezeRing[0].count, 1);
    EXPECT_EQ (e->freezeRing[0].notes[0].channel, 1);
    ASSERT_EQ (e->queuedCount, 1); // the copy falls in the next step's block
    EXPECT_EQ (e->queuedNotes[0].note, 72);

    v[rowFreeze] = 1.0f;
    // Queue, sounding list and output are emptied so only the replayed step's results are seen.
    e->queuedCount = 0;
    e->soundingCount = 0;
    e->output.clear();
    // The second step starts a quarter beat in, at the start of this block.
    e->blockStartBeat = 0.25;
    e->fireStep (1, 0, 0.25, 0.5, v);
    // With FREEZE on, the stored 60 plays again at the block's first sample. A fresh copy an
    // octave up then waits in the queue on the canon channel.
    EXPECT_EQ (events (e->output), (std::vector<Event> { { 0, true, 60, 100, 1 } }));
    ASSERT_EQ (e->queuedCount, 1);
    EXPECT_EQ (e->queuedNotes[0].note, 72);
    EXPECT_EQ (e->queuedNotes[0].channel, 4);
}

TEST (HarpNoteOutput, ACanonThreeBarsLaterCrossesTheBlocksThroughTheQueue)
{
    HarpRig rig;
    rig.values[rowOctaves] = 1.0f;
    rig.values[rowRate] = 14.0f; // 1/2: two beats a step
    rig.values[rowCanonOn] = 1.0f;
    rig.values[rowCanonDelay] = 4.0f; // 6 STEPS: twelve beats, three bars
    rig.values[rowCanonChannel] = 2.0f;
    rig.values[rowCanonInterval] = 13.0f;
    rig.chordOn (0, { 60, 64, 67 });
    // The run uses 512-sample blocks. The first line note is at 192, and twelve beats of 24000
    // samples add 288000. Each later copy comes one two-beat step (48000 samples) after the one
    // before, an octave over 60, 64 and 67.
    rig.run (400000, 512);

    std::vector<std::pair<std::int64_t, int>> canon;
    for (const auto& e : rig.noteOns())
        if (e.message.getChannel() == 2)
            canon.push_back ({ e.sample, e.message.getNoteNumber() });
    ASSERT_GE (canon.size(), 3u);
    EXPECT_EQ (canon[0], std::make_pair (std::int64_t { 192 + 288000 }, 72));
    EXPECT_EQ (canon[1], std::make_pair (std::int64_t { 192 + 288000 + 48000 }, 76));
    EXPECT_EQ (canon[2], std::make_pair (std::int64_t { 192 + 288000 + 96000 }, 79));
}

// ---------------------------------------------------------------------------------------------

TEST (HarpNoteOutput, HitsAreCountedPerStringAndHand)
{
    struct Case
    {
        const char* name;
        int note;
        std::uint8_t kind;
        int string; // -1: nothing counted
        int lastRight;
    };
    // At two octaves the strings are 60 64 67 72 76 79, indexed 0–5. 52 is off the strings, so its
    // pitch class E counts for string 1. 61 has no string of its pitch class. lastRightString
    // moves only for the right hand and stays -1 otherwise.
    const std::vector<Case> cases {
        { "right hand on its string", 64, Engine::noteRight, 1, 1 },
        { "left hand", 76, Engine::noteLeft, 4, -1 },
        { "canon off the strings: the first string of its pitch class", 52, Engine::noteCanon, 1, -1 },
        { "right hand, upper octave", 72, Engine::noteRight, 3, 3 },
        { "no string of that pitch class: nothing", 61, Engine::noteRight, -1, -1 },
    };

    for (const auto& c : cases)
    {
        auto e = makeEngine();
        Values v = defaultValues();
        v[rowOctaves] = 2.0f;
        giveStrings (*e, v, { 60, 64, 67 });
        e->noteOn (0, c.note, 100, 1, 100, c.kind);

        int total = 0;
        // All 48 slots of all three counters are summed, so a count in the wrong slot or the wrong
        // counter is caught.
        for (int i = 0; i < 48; ++i)
            total += e->rightHits[(size_t) i] + e->leftHits[(size_t) i] + e->canonHits[(size_t) i];
        EXPECT_EQ (total, c.string >= 0 ? 1 : 0) << c.name;
        if (c.string >= 0)
        {
            const auto& counters = c.kind == Engine::noteLeft ? e->leftHits : c.kind == Engine::noteCanon ? e->canonHits : e->rightHits;
            EXPECT_EQ (counters[(size_t) c.string], 1) << c.name;
        }
        EXPECT_EQ (e->lastRightString, c.lastRight) << c.name;
    }

    // Without strings nothing is counted; the note still sounds.
    auto e = makeEngine();
    e->noteOn (0, 60, 100, 1, 100, Engine::noteRight);
    EXPECT_EQ (e->rightHits[0], 0);
    EXPECT_EQ (e->output.getNumEvents(), 1);
}

TEST (HarpNoteOutput, TheTakeGetsEachNoteOnAndItsOffInBeats)
{
    // On the take's clock (beat 2 at this block's first sample), not on the run's beats.
    auto e = makeEngine();
    e->takeActive = true;
    // The take's clock reads beat 2 at this block's first sample, 24000 samples a beat. A note at
    // block sample 2400 is at beat 2.1. Its end 1200 samples later is at 2.15. The run's
    // blockStartBeat of 0 must not enter into it.
    e->takeClock.enterBlock (96000);
    e->takeClock.start (2.0, 24000.0);
    e->blockStartBeat = 0.0;
    e->blockStartSample = 100;
    e->noteOn (2400, 60, 0, 3, 1200, Engine::noteRight);

    // The note-on now; its end only when the note ends.
    const auto expectOne = [&e] (bool on, double beat, int velocity)
    {
        keld::tarn::TakeEvent got[4];
        // Exactly one record is waiting each time: the note-on after noteOn, and its off only
        // after the note ends.
        ASSERT_EQ (e->takeFifo.read (got, 4), 1);
        EXPECT_EQ (got[0].on, on);
        EXPECT_DOUBLE_EQ (got[0].beat, beat);
        EXPECT_EQ (got[0].note, 60);
        EXPECT_EQ (got[0].velocity, velocity);
        EXPECT_EQ (got[0].channel, 3);
    };
    expectOne (true, 2.1, 1);
    // The note ends at sample 3600, before 3601, so its off is recorded now. The velocity 0 given
    // to noteOn was recorded as 1.
    e->endNotesBefore (3601);
    expectOne (false, 2.15, 0);

    // Not recording: nothing. A full queue drops the records, the note still sounds.
    e->takeActive = false;
    e->noteOn (3000, 62, 100, 1, 100, Engine::noteRight);
    EXPECT_EQ (e->takeFifo.getNumReady(), 0);

    e->takeActive = true;
    // Pushes until the take's queue refuses, leaving it full.
    while (e->takeFifo.push (keld::tarn::TakeEvent::noteOn (0.0, 1, 1, 1)))
    {
    }
    const int waiting = e->takeFifo.getNumReady();
    e->output.clear();
    e->noteOn (4000, 64, 100, 1, 100, Engine::noteRight);
    // The count does not change, so the note-on record was dropped, while the note itself still
    // went out.
    EXPECT_EQ (e->takeFifo.getNumReady(), waiting);
    EXPECT_EQ (noteOnsOf (events (e->output)), (std::vector<Event> { { 4000, true, 64, 100, 1 } }));
}

/** The take ends a harp note where the note really ends, whatever ends it: its length, the same
    note struck again, a stand-down; also while a key passed through holds the pitch, so that no
    note-off leaves for it. Beats on the take's clock at 1/24000 beat a sample. */
TEST (HarpNoteOutput, TheTakeEndsEachNoteWhereItEnds)
{
    struct TakeNote
    {
        bool on;
        int note;
        double beat;
    };
    // Note 60 starts at sample 2400 (beat 0.1) for `length` samples.
    const struct
    {
        const char* name;
        int length;
        int againAt;     // struck again at this sample; -1: not
        bool passedKey;  // a key passed through holds the pitch
        bool standDown;  // stood down in the block from sample 12000 (beat 0.5)
        std::vector<TakeNote> expected;
    } cases[] {
        { "at its length", 1200, -1, false, false, { { true, 60, 0.1 }, { false, 60, 0.15 } } },
        { "struck again before its end", 4800, 3600, false, false,
          { { true, 60, 0.1 }, { false, 60, 0.15 }, { true, 60, 0.15 }, { false, 60, 0.35 } } },
        { "held by a key passed through", 1200, -1, true, false, { { true, 60, 0.1 }, { false, 60, 0.15 } } },
        { "stood down in a later block", 48000, -1, false, true, { { true, 60, 0.1 }, { false, 60, 0.5 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto e = makeEngine();
        e->takeActive = true;
        e->takeClock.enterBlock (0);
        e->takeClock.start (0.0, 24000.0);
        // The pitch is marked as passed through. The take must still get the harp note's off at
        // 0.15.
        if (c.passedKey)
            e->thruNotes.set (60);
        e->noteOn (2400, 60, 100, 1, c.length, Engine::noteRight);
        if (c.againAt >= 0)
            e->noteOn (c.againAt, 60, 100, 1, c.length, Engine::noteRight);
        if (c.standDown)
        {
            // The clock moves to the block that starts at 12000, so the stand-down's offs carry
            // beat 0.5.
            e->takeClock.enterBlock (12000);
            juce::MidiBuffer into;
            e->standDown (into);
        }
        else
        {
            // Every note here ends before 48000, so this call ends them all in the take.
            e->endNotesBefore (48000);
        }

        std::vector<TakeNote> got;
        keld::tarn::TakeEvent events[16];
        const int n = e->takeFifo.read (events, 16);
        for (int i = 0; i < n; ++i)
            got.push_back ({ events[i].on, events[i].note, events[i].beat });
        EXPECT_EQ (got.size(), c.expected.size());
        // Only the shorter of the two lists is walked, so a size mismatch still reports the
        // matching entries without reading past either list.
        for (size_t i = 0; i < std::min (got.size(), c.expected.size()); ++i)
        {
            EXPECT_EQ (got[i].on, c.expected[i].on) << i;
            EXPECT_EQ (got[i].note, c.expected[i].note) << i;
            EXPECT_NEAR (got[i].beat, c.expected[i].beat, 1.0e-9) << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------

TEST (HarpNoteOutput, StandDownEndsEveryNoteAndForgetsKeysStringsAndRun)
{
    auto e = makeEngine();
    Values v = defaultValues();
    // Every field below is given a value other than the one standDown leaves, so each reset shows.
    giveStrings (*e, v, { 60, 64 });
    e->held.press (60, 100);
    e->latched.press (64, 100);
    e->sounding[(size_t) e->soundingCount++] = { 60, 1, 0, 9000 };
    e->sounding[(size_t) e->soundingCount++] = { 64, 2, 0, 9000 };
    // This entry comes out as note 2 on channel 2 among the expected offs.
    e->thruNotes.set (130);
    // A queued note is dropped by the stand-down, with no note-on and no off.
    e->queuedNotes[(size_t) e->queuedCount++] = { 700, 67, 100, 1, 100, 0 };
    e->sustain = true;
    e->latchEngaged = true;
    e->newestKey = 60;
    e->running = true;
    e->freeRun = true;
    e->resync = false;
    e->pendingStart = 10;
    e->pendingStep = 4;
    e->pendingStepSample = 20;
    e->pendingStepEnd = 1.5;
    e->pathPos = 2;
    e->laneCounter = 9;
    e->stepCounter = 9;
    e->lastNote = 64;
    e->lastDirection = -1;
    e->freezeCount = 5;
    e->freezeOn = true;
    e->stringsDirty = false;
    // A note-on waiting in the engine's output is thrown away, so output is empty after.
    e->output.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100), 5);

    juce::MidiBuffer into;
    // The block's own controller must survive the stand-down.
    into.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 3);
    e->standDown (into);

    std::vector<std::pair<int, int>> offs;
    int others = 0;
    for (const auto m : into)
    {
        const auto msg = m.getMessage();
        if (msg.isNoteOff())
        {
            EXPECT_EQ (m.samplePosition, 0);
            offs.push_back ({ msg.getChannel(), msg.getNoteNumber() });
        }
        else
        {
            ++others;
            EXPECT_TRUE (msg.isController()); // the block's own event stays; no Stop, no note-on
        }
    }
    std::sort (offs.begin(), offs.end());
    // Offs for both sounding notes and the passed-through entry, all at sample 0.
    EXPECT_EQ (offs, (std::vector<std::pair<int, int>> { { 1, 60 }, { 2, 2 }, { 2, 64 } }));
    EXPECT_EQ (others, 1);
    EXPECT_EQ (e->output.getNumEvents(), 0);

    EXPECT_EQ (e->soundingCount, 0);
    EXPECT_EQ (e->queuedCount, 0);
    EXPECT_TRUE (e->thruNotes.none());
    EXPECT_TRUE (e->held.empty() && e->latched.empty() && e->current.empty());
    EXPECT_EQ (e->stringCount, 0);
    EXPECT_EQ (e->sortedCount, 0);
    EXPECT_FALSE (e->sustain || e->latchEngaged);
    EXPECT_EQ (e->newestKey, -1);
    EXPECT_FALSE (e->running || e->freeRun);
    EXPECT_TRUE (e->resync);
    EXPECT_EQ (e->pendingStart, -1);
    EXPECT_EQ (e->pendingStep, -1);
    EXPECT_EQ (e->pendingStepSample, -1);
    EXPECT_EQ (e->pendingStepEnd, 0.0);
    EXPECT_EQ (e->pathPos, 0);
    EXPECT_EQ (e->laneCounter, 0);
    EXPECT_EQ (e->stepCounter, 0);
    EXPECT_EQ (e->lastNote, -1);
    EXPECT_EQ (e->lastDirection, -1); // kept
    EXPECT_EQ (e->freezeCount, 0);
    EXPECT_FALSE (e->freezeOn);
    // Both flags are set, so the strings are rebuilt and the path restarts on the next step.
    EXPECT_TRUE (e->stringsDirty && e->restartPath);
}

TEST (HarpNoteOutput, AfterStandDownTheNextKeyStartsANewRun)
{
    HarpRig rig;
    rig.values[rowHold] = 1.0f;
    rig.values[rowOctaves] = 1.0f;
    // With HOLD on, the keys stay latched after they go up at 3000. GATE 1.5 leaves notes still
    // sounding when standDown is called.
    rig.values[rowGate] = 1.5f;
    rig.chordOn (0, { 60, 64 });
    rig.chordOff (3000, { 60, 64 });
    rig.run (20000);
    ASSERT_GT (rig.harp().soundingCount, 0);
    const auto sounding = rig.harp().soundingCount;

    juce::MidiBuffer into;
    rig.harp().standDown (into);
    // One note-off for each note that was sounding.
    EXPECT_EQ (events (into).size(), (size_t) sounding);
    EXPECT_TRUE (rig.harp().latched.empty());

    const auto key = rig.now + 1000;
    rig.noteOn (key, 72);
    rig.run (20000);
    std::vector<int> after;
    for (const auto& e : rig.noteOns())
        if (e.sample >= key)
            after.push_back (e.message.getNoteNumber());
    ASSERT_FALSE (after.empty());
    // Only 72 plays after the new key, so 60 and 64 left the latch with the stand-down.
    EXPECT_EQ (std::count (after.begin(), after.end(), 72), (long) after.size());

    // The new run starts 4 ms (192 samples) after the key.
    for (const auto& e : rig.noteOns())
        if (e.sample >= key)
        {
            EXPECT_EQ (e.sample, key + 192);
            break;
        }
}

TEST (HarpNoteOutput, SyncHoldFollowsHoldAndThePedal)
{
    struct Case
    {
        const char* name;
        bool hold, pedal, engaged;
        std::vector<int> held, latched;
        bool freeRun, run, clockOut, hostPlaying;
        std::vector<int> latchedAfter;
        bool engagedAfter, runningAfter, stop;
    };
    // Each case sets HOLD, the pedal, the latch state and the keys, then gives the expected latch,
    // engaged flag, run state and whether a Stop goes out. A Stop is sent only when the latch lets
    // go with no key down, in a free run, with CLOCK OUT on, RUN off and no host playing.
    const std::vector<Case> cases {
        { "HOLD on: the latch takes the held keys", true, false, false, { 60, 64 }, {}, true, false, true, false, { 60, 64 }, true, true, false },
        { "HOLD stays on: nothing changes", true, false, true, { 67 }, { 60 }, true, false, true, false, { 60 }, true, true, false },
        { "pedal down: the latch takes the held keys", false, true, false, { 60 }, {}, true, false, true, false, { 60 }, true, true, false },
        { "pedal up with keys down: the latch empties, the run goes on", false, false, true, { 60 }, { 60, 64 }, true, false, true, false, {}, false, true, false },
        { "pedal up with nothing down: the free run ends with a Stop", false, false, true, {}, { 60 }, true, false, true, false, {}, false, false, true },
        { "... without CLOCK OUT: no Stop", false, false, true, {}, { 60 }, true, false, false, false, {}, false, false, false },
        { "... under a host's run: no Stop", false, false, true, {}, { 60 }, false, false, true, false, {}, false, false, false },
        { "... with RUN on: the run goes on", false, false, true, {}, { 60 }, true, true, true, false, {}, false, true, false },
        { "... while the host plays: the run goes on", false, false, true, {}, { 60 }, true, false, true, true, {}, false, true, false },
        { "pedal stays up: nothing", false, false, false, {}, { 60 }, true, false, true, false, { 60 }, false, true, false },
    };

    for (const auto& c : cases)
    {
        auto e = makeEngine();
        Values v = defaultValues();
        v[rowHold] = c.hold ? 1.0f : 0.0f;
        v[rowRun] = c.run ? 1.0f : 0.0f;
        v[rowClockOut] = c.clockOut ? 1.0f : 0.0f;
        e->sustain = c.pedal;
        e->latchEngaged = c.engaged;
        for (int k : c.held)
            e->held.press (k, 100);
        for (int k : c.latched)
            e->latched.press (k, 100);
        // Every case starts running, so whether syncHold ends the run can be read back.
        e->running = true;
        e->freeRun = c.freeRun;
        e->hostPlaying = c.hostPlaying;
        // pendingStart and resync are set away from their reset values, so an ended run shows its
        // reset.
        e->pendingStart = 50;
        e->resync = false;

        // 123 is the sample where a Stop must be placed.
        e->syncHold (v, 123);

        std::vector<int> latched;
        for (int i = 0; i < e->latched.count; ++i)
            latched.push_back (e->latched.keys[(size_t) i].note);
        EXPECT_EQ (latched, c.latchedAfter) << c.name;
        EXPECT_EQ (e->latchEngaged, c.engagedAfter) << c.name;
        EXPECT_EQ (e->running, c.runningAfter) << c.name;
        if (! c.runningAfter)
        {
            EXPECT_FALSE (e->freeRun) << c.name;
            EXPECT_EQ (e->pendingStart, -1) << c.name;
            EXPECT_TRUE (e->resync) << c.name;
        }

        int stops = 0;
        for (const auto m : e->output)
        {
            // Anything in the output must be a MIDI Stop (0xFC) at sample 123.
            EXPECT_EQ (m.getMessage().getRawData()[0], 0xFC) << c.name;
            EXPECT_EQ (m.samplePosition, 123) << c.name;
            ++stops;
        }
        EXPECT_EQ (stops, c.stop ? 1 : 0) << c.name;
    }
}
} // namespace
