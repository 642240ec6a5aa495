#include "harp/Engine.h"

#include "HarpRig.h"
#include "support/AllocationCounter.h"
#include "support/PendingSlotProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

using namespace keld::rowandel;
using keld::rowandel::test::HarpRig;
using keld::rowandel::test::OutEvent;

namespace
{
/** Whether the rig's output holds exactly these bytes at `sample`. */
bool sentAt (const HarpRig& rig, std::int64_t sample, const juce::MidiMessage& m)
{
    for (const auto& e : rig.out)
        if (e.sample == sample && e.message.getRawDataSize() == m.getRawDataSize()
            && std::equal (m.getRawData(), m.getRawData() + m.getRawDataSize(), e.message.getRawData()))
            return true;
    return false;
}

std::vector<int> notesBetween (const HarpRig& rig, std::int64_t from, std::int64_t to)
{
    std::vector<int> v;
    for (const auto& e : rig.out)
        if (e.isNoteOn() && e.sample >= from && e.sample < to)
            v.push_back (e.message.getNoteNumber());
    return v;
}

/** Lanes posted the way the lanes editor posts them. */
void postLanes (Engine& engine, const Lanes& lanes)
{
    engine.pendingLanes.post (lanes);
}

// ---------------------------------------------------------------------------------------------
// Listening channel, key range and THRU.

TEST (HarpBlockInput, ChannelKeyRangeAndThruDecideWhatTheHarpTakesAndWhatPasses)
{
    const struct
    {
        int channelIn, low, high;
        bool thru;
        int channel, note;
        bool taken, passes;
        int wrongChannel, outside;
    } cases[] = {
        { 0, 0, 127, false, 1, 60, true, false, 0, 0 },   // every channel: the harp's
        { 0, 0, 127, false, 9, 60, true, false, 0, 0 },
        { 0, 0, 127, true, 1, 60, true, true, 0, 0 },     // THRU lets the harp's key pass too
        { 2, 0, 127, false, 1, 60, false, true, 1, 0 },   // another channel passes untouched
        { 2, 0, 127, false, 2, 60, true, false, 0, 0 },
        { 2, 0, 127, true, 2, 60, true, true, 0, 0 },
        { 16, 0, 127, false, 15, 60, false, true, 15, 0 },
        { 0, 48, 127, false, 1, 40, false, true, 0, 1 },  // below LOWEST KEY
        { 0, 48, 127, false, 1, 48, true, false, 0, 0 },  // the range is inclusive
        { 0, 0, 72, false, 1, 72, true, false, 0, 0 },
        { 0, 0, 72, false, 1, 80, false, true, 0, 1 },    // above HIGHEST KEY
        { 0, 0, 72, true, 1, 80, false, true, 0, 1 },     // passes once, as not the harp's
        { 3, 48, 127, false, 1, 40, false, true, 1, 0 },  // the channel is checked first
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "CHANNEL IN " << c.channelIn << " range " << c.low << ".." << c.high
                                         << " THRU " << c.thru << " key " << c.note << " on " << c.channel);
        HarpRig rig;
        rig.values[rowChannelIn] = (float) c.channelIn;
        rig.values[rowLowKey] = (float) c.low;
        rig.values[rowHighKey] = (float) c.high;
        rig.values[rowThru] = c.thru ? 1.0f : 0.0f;

        const auto on = juce::MidiMessage::noteOn (c.channel, c.note, (juce::uint8) 90);
        const auto off = juce::MidiMessage::noteOff (c.channel, c.note, (juce::uint8) 0);
        rig.add (10, on);
        rig.block (64);

        EXPECT_EQ (rig.harp().held.contains (c.note), c.taken);
        EXPECT_EQ (sentAt (rig, 10, on), c.passes);
        const auto shown = rig.snapshot();
        EXPECT_EQ (shown.letThroughChannel, c.wrongChannel);
        EXPECT_EQ (shown.outsideKeys, c.outside);

        // The note-off follows its note-on out, whatever the settings are by then.
        rig.values[rowChannelIn] = 0.0f;
        rig.values[rowLowKey] = 0.0f;
        rig.values[rowHighKey] = 127.0f;
        rig.values[rowThru] = 0.0f;
        rig.add (100, off);
        rig.block (64);
        EXPECT_EQ (sentAt (rig, 100, off), c.passes);
        EXPECT_FALSE (rig.harp().held.contains (c.note));
        EXPECT_FALSE (rig.harp().thruNotes.any());
    }
}

/** A key that passes through: its channel and note, held from `from` to `to`. */
struct PassedKey
{
    int channel, note;
    std::int64_t from, to;
};

/** On every channel and pitch of the output: note-ons while the pitch already sounds there, and
    note-offs while a passed key still holds it. */
struct Sharing
{
    int doubleNoteOns = 0;
    int notesEndedUnderAKey = 0;
};

Sharing sharingOf (const HarpRig& rig, const std::vector<PassedKey>& keys)
{
    Sharing r;
    bool sounding[16][128] {};
    for (const auto& e : rig.out)
    {
        const int channel = e.message.getChannel();
        const int note = e.message.getNoteNumber();
        if (e.isNoteOn())
        {
            r.doubleNoteOns += sounding[channel - 1][note] ? 1 : 0;
            sounding[channel - 1][note] = true;
        }
        else if (e.isNoteOff())
        {
            sounding[channel - 1][note] = false;
            for (const auto& k : keys)
                if (k.channel == channel && k.note == note && e.sample > k.from && e.sample < k.to)
                    ++r.notesEndedUnderAKey;
        }
    }
    return r;
}

TEST (HarpBlockInput, KeysPassedThroughAndTheHarpsNotesShareAPitchAsOneNote)
{
    // Keys that pass on the channel the harp plays on, held for a while as the harp strikes the
    // same pitches: each pitch is one note for the synthesizer, struck when the first of them
    // starts and ended when the last ends.
    struct Case
    {
        const char* name;
        int channelIn, highKey;
        bool thru;
        int harpChannel;                  // the channel of the keys the harp takes
        std::vector<PassedKey> passed;
    };
    const std::vector<Case> cases {
        { "THRU: the harp's own chord passes", 0, 127, true, 1,
          { { 1, 60, 0, 96000 }, { 1, 64, 0, 96000 }, { 1, 67, 0, 96000 } } },
        { "keys on another channel than CHANNEL IN pass on the harp's channel", 2, 127, false, 2,
          { { 1, 60, 10000, 80000 }, { 1, 64, 20000, 70000 }, { 1, 67, 30500, 31000 } } },
        { "keys above HIGHEST KEY pass on the harp's channel", 0, 71, false, 1,
          { { 1, 72, 10000, 80000 }, { 1, 76, 20000, 70000 }, { 1, 79, 30500, 31000 } } },
    };

    for (const auto& c : cases)
    {
        for (const int blockSize : { 64, 512, 8192 })
        {
            SCOPED_TRACE (testing::Message() << c.name << ", blocks of " << blockSize);
            HarpRig rig;
            rig.values[rowChannelIn] = (float) c.channelIn;
            rig.values[rowHighKey] = (float) c.highKey;
            rig.values[rowThru] = c.thru ? 1.0f : 0.0f;
            rig.values[rowGate] = 1.5f; // long notes, so that a key often meets a sounding one

            rig.chordOn (0, { 60, 64, 67 }, 100, c.harpChannel);
            rig.chordOff (96000, { 60, 64, 67 }, c.harpChannel);
            for (const auto& k : c.passed)
            {
                if (k.channel != c.harpChannel || k.from != 0)
                    rig.noteOn (k.from, k.note, 90, k.channel);
                if (k.channel != c.harpChannel || k.to != 96000)
                    rig.noteOff (k.to, k.note, k.channel);
            }
            rig.run (120000, blockSize);

            const auto shared = sharingOf (rig, c.passed);
            EXPECT_EQ (shared.doubleNoteOns, 0);
            EXPECT_EQ (shared.notesEndedUnderAKey, 0);
            EXPECT_EQ (rig.hangingNotes(), 0);

            // The harp's notes of the pitches no key passes still sound, step by step.
            int otherNotes = 0;
            for (const auto& e : rig.noteOns())
                otherNotes += std::none_of (c.passed.begin(), c.passed.end(), [&] (const PassedKey& k)
                                            { return k.note == e.message.getNoteNumber(); }) ? 1 : 0;
            EXPECT_GE (otherNotes, 6);
        }
    }
}

TEST (HarpBlockInput, APitchEndsWhenTheLastOfTheKeyAndTheHarpsNoteEnds)
{
    // The harp takes key 60 on channel 2 and plays it alone (one string) on channel 1 at 192,
    // 6192, 12192 ..., each note 3000 long; a key refused by CHANNEL IN 2 plays 60 on channel 1.
    HarpRig rig;
    rig.values[rowChannelIn] = 2;
    rig.values[rowOctaves] = 1;
    rig.values[rowGate] = 0.5f;
    rig.noteOn (0, 60, 100, 2);
    rig.noteOff (17000, 60, 2);
    rig.noteOn (1000, 60, 90, 1);   // inside the harp's note: no new note-on,
    rig.noteOff (2000, 60, 1);      // and its release does not end the harp's note
    rig.noteOn (4000, 60, 90, 1);   // between the harp's notes: it sounds; the harp's next note
    rig.noteOff (10000, 60, 1);     // joins it, and the key's release ends it
    rig.noteOn (11000, 60, 90, 1);  // the harp's note at 12192 joins; released while that note
    rig.noteOff (13000, 60, 1);     // sounds, the pitch ends with the harp's note at 15192
    rig.run (24000, 512);

    std::vector<std::pair<std::int64_t, bool>> got;
    for (const auto& e : rig.out)
        if (e.message.getChannel() == 1 && e.message.getNoteNumber() == 60)
            got.push_back ({ e.sample, e.isNoteOn() });

    const std::vector<std::pair<std::int64_t, bool>> expected {
        { 192, true }, { 3192, false }, { 4000, true }, { 10000, false }, { 11000, true }, { 15192, false }
    };
    EXPECT_EQ (got, expected);
    EXPECT_EQ (rig.hangingNotes(), 0);
}

TEST (HarpBlockInput, TheReleaseOfARefusedKeyLeavesTheHarpsKeyOfThatNoteHeld)
{
    // CHANNEL IN 2: the harp holds 60 from channel 2; 60 on channel 1 passes and is released.
    HarpRig rig;
    rig.values[rowChannelIn] = 2;
    rig.noteOn (0, 60, 100, 2);
    rig.noteOn (1000, 60, 90, 1);
    rig.noteOff (2000, 60, 1);
    rig.run (3000, 512);

    EXPECT_TRUE (rig.harp().held.contains (60));
    EXPECT_TRUE (rig.harp().running);

    rig.noteOff (3500, 60, 2);
    rig.run (1000, 512);
    EXPECT_FALSE (rig.harp().held.contains (60));
    EXPECT_FALSE (rig.harp().running);
}

TEST (HarpBlockInput, RefusedKeysAreCountedUntilTheHarpTakesOne)
{
    HarpRig rig;
    rig.values[rowChannelIn] = 2;
    rig.values[rowLowKey] = 48;
    rig.noteOn (0, 60, 100, 1);
    rig.noteOn (1, 40, 100, 2);
    rig.noteOn (2, 41, 100, 2);
    rig.block (32);
    EXPECT_EQ (rig.snapshot().letThroughChannel, 1);
    EXPECT_EQ (rig.snapshot().outsideKeys, 2);

    rig.noteOn (40, 60, 100, 2);
    rig.block (32);
    EXPECT_EQ (rig.snapshot().letThroughChannel, 0);
    EXPECT_EQ (rig.snapshot().outsideKeys, 0);
}

TEST (HarpBlockInput, NotesGivenAsInputBecomeStrings)
{
    // In TOWER INTO HARP the tower's notes are the harp's input: they become its strings and do
    // not pass on by themselves.
    HarpRig rig;
    rig.values[rowOctaves] = 1;
    rig.chordOn (300, { 55, 48, 64, 60 }, 80);
    rig.run (7000);

    std::vector<int> strings;
    for (int i = 0; i < rig.harp().stringCount; ++i)
        strings.push_back (rig.harp().strings[(size_t) i].note);
    EXPECT_EQ (strings, (std::vector<int> { 48, 55, 60, 64 }));

    const auto shown = rig.snapshot();
    EXPECT_EQ (shown.stringCount, 4);
    EXPECT_EQ (shown.stringNotes[0], 48);
    EXPECT_EQ (shown.stringNotes[3], 64);
    EXPECT_EQ (shown.stringHeld[0], 1);
    EXPECT_EQ (shown.noteCount, 4);

    for (const auto& e : rig.out)
        EXPECT_FALSE (e.sample == 300 && e.isNoteOn()) << "the input note passed";
    EXPECT_EQ (rig.noteOnSamples().front(), 492);
}

// ---------------------------------------------------------------------------------------------
// Run start and end in the standalone.

TEST (HarpBlockInput, ReleasingEveryKeyEndsTheRunWithAStop)
{
    HarpRig rig;
    rig.values[rowClockOut] = 1.0f;
    rig.chordOn (1000, { 60, 64, 67 });
    rig.block (2048);
    EXPECT_EQ (rig.starts(), std::vector<std::int64_t> { 1192 });

    rig.chordOff (20000, { 60, 64, 67 });
    rig.run (40000);

    EXPECT_EQ (rig.stops(), std::vector<std::int64_t> { 20000 });
    for (const auto s : rig.noteOnSamples())
        EXPECT_LT (s, 20000);
    for (const auto s : rig.clockTicks())
        EXPECT_LT (s, 20000);
    EXPECT_EQ (rig.hangingNotes(), 0);
    EXPECT_FALSE (rig.harp().running);

    const auto shown = rig.snapshot();
    EXPECT_EQ (shown.stringCount, 0); // the strings are forgotten once it stops
    EXPECT_EQ (shown.running, 0);
    EXPECT_TRUE (rig.harp().current.empty());

    // The next key starts a new run at beat 0.
    rig.noteOn (rig.now + 100, 62);
    rig.run (1000);
    EXPECT_EQ (rig.starts().size(), 2u);
    EXPECT_EQ (rig.starts().back(), rig.now - 1000 + 100 + 192);
}

TEST (HarpBlockInput, AStepOnTheSampleOfAKeyPlaysThatKey)
{
    // RUN on: the run goes from sample 0 with nothing held, 1/16 steps every 6000 samples.
    HarpRig rig;
    rig.values[rowRun] = 1.0f;
    rig.values[rowOctaves] = 1;
    rig.noteOn (6000, 67);
    rig.run (13000);
    EXPECT_EQ (rig.noteOnSamples(), (std::vector<std::int64_t> { 6000, 12000 }));
    EXPECT_EQ (rig.noteOnNotes(), (std::vector<int> { 67, 67 }));
}

TEST (HarpBlockInput, AChordStruckJustAfterAStepStillGetsIt)
{
    // RUN on, 1/8 at 120 BPM and 48 kHz: steps every 12000 samples with nothing held. The window
    // is min(0.45 x 12000, 0.035 x 48000) = 1680 samples; 1/64 steps make it 0.45 x 1500 = 675.
    const struct { int rate; std::int64_t after; bool late; } cases[] = {
        { 8, 960, true },     // 20 ms after the step
        { 8, 1679, true },
        { 8, 1680, false },
        { 8, 1920, false },   // 40 ms: waits for the next step
        { 0, 600, true },
        { 0, 700, false },
    };

    for (const auto& c : cases)
    {
        HarpRig rig;
        rig.values[rowRun] = 1.0f;
        rig.values[rowRate] = (float) c.rate;
        rig.values[rowOctaves] = 1;
        const std::int64_t step = c.rate == 8 ? 12000 : 1500;
        const std::int64_t key = 2 * step + c.after;
        rig.chordOn (key, { 60, 64 });
        rig.runUntil (4 * step, 256);

        const auto steps = rig.stepSamples();
        ASSERT_FALSE (steps.empty());
        EXPECT_EQ (steps.front(), c.late ? key + 192 : 3 * step) << "rate " << c.rate << ", " << c.after << " samples late";
        if (c.late)
        {
            ASSERT_GE (steps.size(), 2u);
            EXPECT_EQ (steps[1], 3 * step); // and the grid goes on
        }
    }
}

// ---------------------------------------------------------------------------------------------
// HOLD and the pedal.

TEST (HarpBlockInput, HoldKeepsTheChordUntilANewOneIsStruck)
{
    HarpRig rig;
    rig.values[rowHold] = 1.0f;
    rig.values[rowOctaves] = 1;
    rig.chordOn (0, { 60, 64, 67 });
    rig.chordOff (3000, { 60, 64, 67 });
    rig.run (30000);

    EXPECT_TRUE (rig.harp().running);
    auto later = notesBetween (rig, 12000, 30000);
    EXPECT_EQ (later.size(), 3u);
    EXPECT_EQ (rig.snapshot().holding, 1);
    EXPECT_EQ (rig.snapshot().noteCount, 3);

    rig.noteOn (30100, 72);
    rig.run (30000);
    EXPECT_EQ (notesBetween (rig, 31000, 60000), (std::vector<int> { 72, 72, 72, 72 }));
    EXPECT_EQ (rig.snapshot().noteCount, 1);
}

TEST (HarpBlockInput, ThePedalHoldsLikeHoldAndNeverReachesTheOutput)
{
    HarpRig rig;
    rig.values[rowClockOut] = 1.0f;
    rig.values[rowOctaves] = 1;
    rig.chordOn (0, { 60, 64 });
    rig.controller (2000, 64, 127);
    rig.chordOff (3000, { 60, 64 });
    rig.controller (40000, 64, 0);
    rig.run (60000);

    // Held by the pedal from 3000 to 40000, then the run ends at the pedal's release.
    EXPECT_EQ (notesBetween (rig, 3000, 40000).size(), 6u);
    EXPECT_TRUE (notesBetween (rig, 40000, 60000).empty());
    EXPECT_EQ (rig.stops(), std::vector<std::int64_t> { 40000 });
    EXPECT_FALSE (rig.harp().running);
    EXPECT_EQ (rig.hangingNotes(), 0);
    for (const auto& e : rig.out)
        EXPECT_FALSE (e.message.isController());
}

// ---------------------------------------------------------------------------------------------
// Stop after every clock that started.

TEST (HarpBlockInput, AClockThatStartedAlwaysStops)
{
    // CLOCK OUT on at the start, switched off during the run: the follower was started and hears
    // no more ticks, so the end of the run still sends Stop. Each way a run can end.
    enum Ending { release, pedal, runOff, panic, hostStarts };
    for (const auto ending : { release, pedal, runOff, panic, hostStarts })
    {
        SCOPED_TRACE (testing::Message() << "ending " << (int) ending);
        HarpRig rig;
        rig.values[rowClockOut] = 1.0f;
        rig.values[rowRun] = ending == runOff || ending == hostStarts ? 1.0f : 0.0f;
        const bool keyed = ending != runOff && ending != hostStarts; // RUN alone runs those
        if (ending == pedal)
            rig.controller (0, 64, 127);
        if (keyed)
            rig.noteOn (0, 60);
        rig.run (4096);
        EXPECT_EQ (rig.starts(), std::vector<std::int64_t> { keyed ? 192 : 0 });

        rig.values[rowClockOut] = 0.0f;
        rig.run (4096);
        const auto ticksBefore = rig.clockTicks().size();

        switch (ending)
        {
            case release: rig.noteOff (9000, 60); break;
            case pedal: rig.noteOff (8500, 60); rig.controller (9000, 64, 0); break;
            case panic: rig.controller (9000, 123, 0); break;
            case runOff: rig.values[rowRun] = 0.0f; break;
            case hostStarts: rig.hostPlay (0.0); break;
        }
        rig.runUntil (12288, 512);

        ASSERT_EQ (rig.stops().size(), 1u);
        const std::int64_t stopAt = ending == runOff ? 8192 : ending == hostStarts ? 8192 : 9000;
        EXPECT_EQ (rig.stops().front(), stopAt);
        EXPECT_EQ (rig.clockTicks().size(), ticksBefore);
        EXPECT_FALSE (rig.harp().clockStarted);
    }
}

TEST (HarpBlockInput, AClockedRunStoodDownStopsItsClockWithTheNoteOffs)
{
    // Standing down happens when the instrument changes: the harp may never run again, so the
    // Stop goes out with the note-offs, not later.
    HarpRig rig;
    rig.values[rowClockOut] = 1.0f;
    rig.noteOn (0, 60);
    rig.run (2048);
    ASSERT_EQ (rig.starts().size(), 1u);

    juce::MidiBuffer offs;
    rig.harp().standDown (offs);
    int stopsInOffs = 0;
    for (const auto meta : offs)
        stopsInOffs += meta.getMessage().isMidiStop() ? 1 : 0;
    EXPECT_EQ (stopsInOffs, 1);
    EXPECT_FALSE (rig.harp().clockStarted);

    rig.run (2048);
    EXPECT_TRUE (rig.stops().empty());
}

TEST (HarpBlockInput, RunEndsWhenRunIsSwitchedOffWithNothingHeld)
{
    HarpRig rig;
    rig.values[rowRun] = 1.0f;
    rig.values[rowClockOut] = 1.0f;
    rig.run (8192);
    EXPECT_TRUE (rig.harp().running);
    EXPECT_EQ (rig.starts(), std::vector<std::int64_t> { 0 });

    rig.values[rowRun] = 0.0f;
    rig.run (512);
    EXPECT_EQ (rig.stops(), std::vector<std::int64_t> { 8192 });
    EXPECT_FALSE (rig.harp().running);
    EXPECT_EQ (rig.clockTicks().back(), 8000);
}

TEST (HarpBlockInput, PanicEndsEverySoundingNoteBeforeItPasses)
{
    for (const int number : { 123, 120 })
    {
        HarpRig rig;
        rig.values[rowGate] = 2.0f; // every note still sounds at the panic
        rig.values[rowOctaves] = 1;
        rig.chordOn (0, { 60, 64, 67 });
        rig.controller (10000, number, 0);
        rig.run (30000);

        // The note-offs of the sounding notes, then the controller, at its sample.
        std::vector<OutEvent> at;
        for (const auto& e : rig.out)
            if (e.sample == 10000)
                at.push_back (e);
        ASSERT_GE (at.size(), 2u);
        EXPECT_TRUE (at.back().message.isControllerOfType (number));
        for (size_t i = 0; i + 1 < at.size(); ++i)
            EXPECT_TRUE (at[i].isNoteOff());

        EXPECT_EQ (rig.hangingNotes(), 0);
        EXPECT_TRUE (notesBetween (rig, 10000, 30000).empty());
        EXPECT_TRUE (rig.harp().held.empty());
        EXPECT_FALSE (rig.harp().running);
    }
}

TEST (HarpBlockInput, APanicEndsANoteThatHadAlreadyEndedAtItsOwnEnd)
{
    // Key 60 at 0, the first step at 192 lasts GATE x a step of 6000, and controller 123 comes at
    // 3000: a note that ended before the panic ended at its own end, one still sounding ends at
    // the panic; in every block size, the panic's sample in the same block as the end or not.
    const struct
    {
        float gate;
        std::int64_t end;
    } cases[] = { { 0.25f, 1692 }, { 0.46f, 2952 }, { 0.5f, 3000 } };

    for (const auto& c : cases)
    {
        for (const int blockSize : { 512, 1693, 3001, 4096, 8192 })
        {
            SCOPED_TRACE (testing::Message() << "GATE " << c.gate << ", blocks of " << blockSize);
            HarpRig rig;
            rig.values[rowGate] = c.gate;
            rig.noteOn (0, 60);
            rig.controller (3000, 123, 0);
            rig.run (12000, blockSize);

            ASSERT_EQ (rig.out.size(), 3u);
            EXPECT_TRUE (sentAt (rig, 192, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
            EXPECT_TRUE (sentAt (rig, c.end, juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0)));
            EXPECT_TRUE (rig.out.back().message.isControllerOfType (123));
            EXPECT_EQ (rig.out.back().sample, 3000);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The host's transport.

TEST (HarpBlockInput, FollowsTheHostsTransportWithStartAndStop)
{
    HarpRig rig;
    rig.values[rowClockOut] = 1.0f;
    rig.values[rowOctaves] = 1;
    rig.noteOn (0, 60);
    rig.hostPlay (1.1); // steps on the host's grid: the first at beat 1.25
    rig.run (30000, 500);

    EXPECT_EQ (rig.starts(), std::vector<std::int64_t> { 0 });
    const auto steps = rig.stepSamples();
    ASSERT_GE (steps.size(), 4u);
    EXPECT_EQ (steps[0], 3600);
    EXPECT_EQ (steps[1], 9600);
    const auto ticks = rig.clockTicks();
    ASSERT_FALSE (ticks.empty());
    EXPECT_EQ (ticks.front(), 600); // beat 1.125, the next 24th after 1.1
    for (size_t j = 1; j < ticks.size(); ++j)
        EXPECT_EQ (ticks[j] - ticks[j - 1], 1000);
    EXPECT_EQ (rig.snapshot().stepCount, 5);
    EXPECT_EQ (rig.snapshot().running, 1);

    // The host stops: Stop at the block's start; the held key starts a free run there at once.
    rig.hostStop();
    rig.run (10000, 500);
    EXPECT_EQ (rig.stops(), std::vector<std::int64_t> { 30000 });
    ASSERT_EQ (rig.starts().size(), 2u);
    EXPECT_EQ (rig.starts()[1], 30000);
    std::vector<int> order;
    for (const auto& e : rig.out)
        if (e.sample == 30000 && e.status() >= 0xF8)
            order.push_back (e.status());
    EXPECT_EQ (order, (std::vector<int> { HarpRig::statusStop, HarpRig::statusStart, HarpRig::statusClock }));
    EXPECT_EQ (notesBetween (rig, 30000, 30001).size(), 1u);
}

TEST (HarpBlockInput, AHostJumpRestartsTheWalkWithoutAStart)
{
    HarpRig rig;
    rig.values[rowClockOut] = 1.0f;
    rig.values[rowOctaves] = 1;
    rig.chordOn (0, { 60, 64, 67 });
    rig.hostPlay (0.0);
    rig.run (24000, 480); // 4 steps: 60 64 67 60
    EXPECT_EQ (rig.snapshot().stepCount, 4);

    // Within 0.02 beat of where it should be: it follows on, and the step at beat 1 plays.
    rig.playhead.position += 0.015;
    rig.run (480, 480);
    EXPECT_EQ (rig.snapshot().stepCount, 5);

    // A jump: the walk starts over from the first string, no Start.
    rig.playhead.position = 8.0;
    rig.block (480);
    EXPECT_EQ (rig.starts().size(), 1u);
    EXPECT_EQ (rig.snapshot().stepCount, 1);
    EXPECT_EQ (rig.noteOns().back().sample, 24480);
    EXPECT_EQ (rig.noteOns().back().message.getNoteNumber(), 60);

    // The standalone never treats a playhead as the host's.
    HarpRig alone;
    alone.values[rowClockOut] = 1.0f;
    alone.playhead.playing = true;
    alone.playhead.position = 3.3;
    alone.run (4800);
    EXPECT_TRUE (alone.out.empty());
    EXPECT_FALSE (alone.harp().running);
}

// ---------------------------------------------------------------------------------------------
// Pressure for OPEN BY.

TEST (HarpBlockInput, OpeningFollowsItsSource)
{
    const struct
    {
        int source;
        juce::MidiMessage event;
        int velocity;
        float open;
    } cases[] = {
        { 0, juce::MidiMessage::controllerEvent (1, 1, 127), 127, 0.0f },
        { 1, juce::MidiMessage::controllerEvent (1, 7, 10), 127, 1.0f },      // velocity of the key
        { 1, juce::MidiMessage::controllerEvent (1, 7, 10), 64, 64.0f / 127.0f },
        { 2, juce::MidiMessage::channelPressureChange (1, 64), 127, 64.0f / 127.0f },
        { 2, juce::MidiMessage::aftertouchChange (1, 60, 100), 127, 100.0f / 127.0f }, // key pressure
        { 3, juce::MidiMessage::controllerEvent (1, 1, 127), 20, 1.0f },      // mod wheel
        { 3, juce::MidiMessage::controllerEvent (1, 1, 32), 20, 32.0f / 127.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "OPEN BY " << c.source << " " << c.event.getDescription());
        HarpRig rig;
        rig.values[rowOpenSource] = (float) c.source;
        rig.values[rowOpenDepth] = 0.5f;
        rig.add (0, c.event);
        rig.noteOn (10, 60, c.velocity);
        rig.run (1024);

        EXPECT_NEAR (rig.snapshot().openAmount, c.open * 0.5f, 1e-6f);
        EXPECT_TRUE (sentAt (rig, 0, c.event)); // pressure and controllers pass on
    }
}

// ---------------------------------------------------------------------------------------------
// The performance keys, each read from the block's values.

TEST (HarpBlockInput, PerformanceKeysActFromTheBlockInWhichTheyAreHeld)
{
    // UP over C E G (OCTAVES 1), 1/16 steps from 192; the key is held from sample 24192 (step 4)
    // up to 48192 (step 8).
    const struct
    {
        int row;
        std::vector<int> held;   // the notes of steps 4..7 while the key is held
    } cases[] = {
        { rowOctUp, { 76, 79, 72, 76 } },
        { rowOctDown, { 52, 55, 48, 52 } },
        { rowRest, {} },
        { rowReverse, { 64, 60, 67, 64 } }, // the walk turns round after the next step
        { rowFill, { 64, 64, 67, 67, 60, 60, 64, 64 } }, // two hits a step
        { rowFreeze, { 60, 64, 67, 60 } },  // the last four played steps again
        { rowHalf, { 64, 67 } },            // steps twice as long
        { rowDouble, { 64, 67, 60, 64, 67, 60, 64, 67 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (getParamSpec (c.row).name.toStdString());
        HarpRig rig;
        rig.values[rowOctaves] = 1;
        rig.values[rowGate] = 0.25f;
        rig.chordOn (0, { 60, 64, 67 });
        rig.runUntil (24192, 24192);
        EXPECT_EQ (rig.noteOnNotes(), (std::vector<int> { 60, 64, 67, 60 }));

        rig.values[(size_t) c.row] = 1.0f;
        rig.runUntil (48192, 24000);
        EXPECT_EQ (notesBetween (rig, 24192, 48192), c.held);

        const auto shown = rig.snapshot();
        EXPECT_EQ (shown.restHeld, c.row == rowRest ? 1 : 0);
        EXPECT_EQ (shown.frozen, c.row == rowFreeze ? 1 : 0);

        rig.values[(size_t) c.row] = 0.0f;
        rig.runUntil (60192, 512);
        EXPECT_EQ (notesBetween (rig, 48192, 60192).size(), 2u);
        EXPECT_EQ (rig.hangingNotes(), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// The display snapshot and the lanes.

TEST (HarpBlockInput, SnapshotCountsTheWholePatternsCycle)
{
    HarpRig rig;
    rig.values[rowOctaves] = 1;
    Lanes lanes;
    lanes.at (laneNote, 1) = 1.0f;      // NOTE, length 4: not neutral
    lanes.at (laneVelocity, 2) = 0.5f;  // VELOCITY, length 6: not neutral
    rig.values[(size_t) laneLengthRow (laneNote)] = 4;
    rig.values[(size_t) laneLengthRow (laneVelocity)] = 6;
    rig.values[(size_t) laneLengthRow (laneGate)] = 5; // neutral: not in the cycle
    postLanes (rig.harp(), lanes);

    rig.chordOn (0, { 60, 64, 67 });
    rig.runUntil (192 + 6000 * 4 + 1, 700); // five steps

    auto shown = rig.snapshot();
    EXPECT_EQ (shown.cycleSteps, 12); // lcm (3, 4, 6)
    EXPECT_EQ (shown.stepCount, 5);
    EXPECT_EQ (shown.homeIn, 7);
    EXPECT_EQ (shown.laneSteps[(size_t) laneNote], 0);     // the last step shown: counter 4
    EXPECT_EQ (shown.laneSteps[(size_t) laneVelocity], 4);
    EXPECT_EQ (shown.laneSteps[(size_t) laneGate], 4);
    EXPECT_EQ (shown.laneSteps[(size_t) laneChance], 4);
    EXPECT_EQ (shown.mode, 0);
    EXPECT_EQ (shown.running, 1);

    // A lane switched off shows no step and leaves the cycle.
    rig.values[(size_t) laneOnRow (laneVelocity)] = 0.0f;
    rig.block (16);
    shown = rig.snapshot();
    EXPECT_EQ (shown.laneSteps[(size_t) laneVelocity], -1);
    EXPECT_EQ (shown.cycleSteps, 12); // lcm (3, 4)
    rig.values[(size_t) laneLengthRow (laneNote)] = 5;
    rig.block (16);
    EXPECT_EQ (rig.snapshot().cycleSteps, 15);
    EXPECT_EQ (rig.snapshot().homeIn, 10);

    // LANES off: no lane shows, only the path counts.
    rig.values[rowLanesOn] = 0.0f;
    rig.block (16);
    shown = rig.snapshot();
    for (const int step : shown.laneSteps)
        EXPECT_EQ (step, -1);
    EXPECT_EQ (shown.cycleSteps, 3);
    EXPECT_EQ (shown.homeIn, 1);

    // Every lane at its own prime length: a long cycle, counted exactly.
    rig.values[rowLanesOn] = 1.0f;
    Lanes busy;
    const int lengths[] = { 31, 29, 23, 19, 17, 13, 11 };
    for (int lane = 0; lane < numLanes; ++lane)
    {
        busy.at (lane, 0) = laneNeutralValues[(size_t) lane] + 0.5f;
        rig.values[(size_t) laneOnRow (lane)] = 1.0f;
        rig.values[(size_t) laneLengthRow (lane)] = (float) lengths[lane];
    }
    postLanes (rig.harp(), busy);
    rig.values[rowOctaves] = 1;
    rig.block (16);
    EXPECT_EQ (rig.snapshot().cycleSteps, 2865149859LL); // 3 x 31 x 29 x 23 x 19 x 17 x 13 x 11
}

TEST (HarpBlockInput, SnapshotIsSkippedWhileThePanelCopiesIt)
{
    // Nothing of the snapshot changes while the panel holds the lock, not even the hit counters,
    // the last string struck or the arc's phase, though steps play meanwhile: the engine keeps
    // them and the next block's publish brings them.
    HarpRig rig;
    rig.values[rowMode] = 4;
    rig.values[rowArcOn] = 1.0f;
    rig.chordOn (0, { 60, 64, 67 });

    const auto hitsOf = [] (const auto& counters) { return std::accumulate (counters.begin(), counters.end(), 0); };
    {
        const juce::SpinLock::ScopedLockType lock (rig.harp().viewLock);
        rig.block (12000);
        const auto& held = rig.harp().viewSnapshot;
        EXPECT_EQ (held.mode, 0);
        EXPECT_EQ (hitsOf (held.rightHits), 0);
        EXPECT_EQ (held.lastRightString, -1);
        EXPECT_EQ (held.arcPhase, -1.0f);
        EXPECT_EQ (hitsOf (rig.harp().rightHits), 2) << "two steps played under the lock";
    }

    rig.block (64);
    const auto shown = rig.snapshot();
    EXPECT_EQ (shown.mode, 4);
    EXPECT_EQ (shown.rightHits, rig.harp().rightHits);
    EXPECT_EQ (shown.lastRightString, rig.harp().lastRightString);
    EXPECT_GE (shown.lastRightString, 0);
    EXPECT_EQ (shown.arcPhase, rig.harp().arcPhase);
    EXPECT_GE (shown.arcPhase, 0.0f);
}

TEST (HarpBlockInput, PostedLanesAreTakenBySingleTry)
{
    HarpRig rig;
    Lanes posted;
    posted.at (laneOctave, 0) = 2.0f;
    postLanes (rig.harp(), posted);

    // While the message thread holds the lock the old lanes stay and the flag stays raised.
    auto& lock = keld::PendingSlotProbe::lockOf (rig.harp().pendingLanes);
    lock.enter();
    rig.block (128);
    EXPECT_EQ (rig.harp().lanes, Lanes {});
    EXPECT_TRUE (rig.harp().pendingLanes.isWaiting());
    lock.exit();

    rig.block (128);
    EXPECT_EQ (rig.harp().lanes, posted);
    EXPECT_FALSE (rig.harp().pendingLanes.isWaiting());
}

TEST (HarpBlockInput, ANewTakeStartsWithATempoMarker)
{
    HarpRig rig;
    rig.values[rowTempo] = 90.0f;
    rig.noteOn (0, 60);
    rig.run (48000);

    rig.harp().takeArmed.store (true);
    rig.block (512);
    keld::tarn::TakeEvent events[8];
    ASSERT_GE (rig.harp().takeFifo.read (events, 1), 1);
    EXPECT_TRUE (events[0].isTempoMarker());
    EXPECT_FLOAT_EQ (events[0].tempo, 90.0f);
    EXPECT_NEAR (events[0].beat, (48000.0 - 192.0) / 32000.0, 1e-9); // the beat of the block's first sample
    EXPECT_TRUE (rig.harp().takeActive);
}

// ---------------------------------------------------------------------------------------------
// A new preparation (the audio device restarts) while notes sound: they end at the first sample
// of the next block, and a clock that was running gets its Stop there.

TEST (HarpBlockInput, PreparingAgainEndsWhatWasSounding)
{
    HarpRig rig;
    rig.values[rowGate] = 2.0f; // long notes: several still sound when the device restarts
    rig.values[rowClockOut] = 1.0f;
    rig.chordOn (0, { 60, 64, 67 });
    rig.run (12000);
    ASSERT_GT (rig.harp().soundingCount, 0);
    ASSERT_EQ (rig.starts().size(), 1u);

    rig.harp().prepare (48000.0);
    rig.chordOff (rig.now, { 60, 64, 67 });
    rig.run (512);

    EXPECT_EQ (rig.hangingNotes(), 0);
    EXPECT_EQ (rig.stops(), std::vector<std::int64_t> { 12000 });
}

// ---------------------------------------------------------------------------------------------
// Nothing allocates after the preparation.

TEST (HarpBlockInput, BlocksAllocateNothing)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare (48000.0);
    Values values = defaultValues();
    values[rowClockOut] = 1.0f;
    values[rowCanonOn] = 1.0f;
    values[rowThru] = 1.0f;
    values[rowOpenSource] = 1.0f;
    values[(size_t) laneLengthRow (laneRatchet)] = 3;
    Lanes lanes;
    lanes.at (laneRatchet, 0) = 3.0f;
    postLanes (*engine, lanes);

    // The blocks' input, made up front.
    constexpr int n = 512;
    std::vector<juce::MidiBuffer> input (400);
    for (auto& b : input)
        b.ensureSize (1024);
    input[1].addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    input[1].addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 10);
    input[3].addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    input[5].addEvent (juce::MidiMessage::channelPressureChange (1, 80), 3);
    input[5].addEvent (juce::MidiMessage::controllerEvent (1, 1, 40), 4);
    input[9].addEvent (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0), 100);
    const juce::uint8 sysex[] = { 0xF0, 0x7D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xF7 };
    input[11].addEvent (sysex, (int) sizeof (sysex), 7);
    input[40].addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    input[41].addEvent (juce::MidiMessage::noteOn (2, 67, (juce::uint8) 100), 0);
    input[120].addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 5);
    input[130].addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 5);

    std::vector<Engine::Playhead> playheads (input.size());
    for (size_t i = 200; i < playheads.size(); ++i)
    {
        playheads[i].standalone = false;
        playheads[i].playing = i < 300;
        playheads[i].position = i == 250 ? 40.0 : (double) (i - 200) * n / 24000.0;
    }

    engine->takeArmed.store (true);

    keld::test::AllocationCounter counter;
    for (size_t i = 0; i < input.size(); ++i)
        engine->processBlock (values, input[i], n, playheads[i]);
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (engine->lanes == lanes);
}
} // namespace
