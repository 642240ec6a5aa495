// The tower's block: keys, call keys, LATCH, THRU, panic, MPE switching, tempo and clock in the
// standalone and under a host, THE DAY, the bell sources, new bells, calls, the snapshot.

#include "TowerRig.h"

#include "support/PendingSlotProbe.h"
#include "tower/Engine.h"
#include "tower/Params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <thread>
#include <vector>

using keld::tarn::Engine;
using keld::tarn::Ringing;
using keld::test::RigEvent;
using keld::test::TowerRig;
namespace tt = keld::tarn;

namespace
{
std::vector<int> bellsOf (const TowerRig& rig)
{
    const auto& b = rig.engine->currentBells;
    return std::vector<int> (b.items, b.items + b.count);
}

std::set<int> pitchClasses (const std::vector<int>& notes)
{
    std::set<int> out;
    for (int n : notes)
        out.insert (((n % 12) + 12) % 12);
    return out;
}

//==============================================================================
// Keys, call keys, LATCH, THRU, panic.

TEST (TowerKeys, CallKeysCallAndNeverBecomeBellsOrPassThrough)
{
    TowerRig rig (48000.0, 512);
    rig.values[tt::rowThru] = 1.0f;
    rig.block (512);  // the town starts ringer A (BOB on 5 bells)
    ASSERT_EQ (rig.engine->ringers[0].ringing.bells, 5);

    rig.noteOn (rig.now + 10, 24);   // C0: BOB
    rig.noteOff (rig.now + 20, 24);
    rig.noteOn (rig.now + 30, 30);   // another key below C1: nothing
    rig.noteOn (rig.now + 40, 35);
    rig.noteOff (rig.now + 50, 35);
    rig.block (512);

    EXPECT_EQ (rig.engine->callCount, 1);
    EXPECT_EQ (rig.engine->ringers[0].ringing.pendingCall, 1);  // waits for the lead end
    EXPECT_EQ (rig.engine->heldCount, 0);
    EXPECT_EQ (rig.engine->bellSource, tt::BellSource::town);  // still the town
    for (const auto& e : rig.events)
        EXPECT_FALSE ((e.isNoteOn() || e.isNoteOff()) && e.note() <= 35) << e.note();

    rig.noteOn (rig.now + 5, 26);    // D0: SINGLE
    rig.block (512);
    EXPECT_EQ (rig.engine->callCount, 2);
    EXPECT_EQ (rig.engine->ringers[0].ringing.pendingCall, 2);
    EXPECT_EQ (rig.engine->viewSnapshot.callCount, 2);
    EXPECT_EQ (rig.engine->viewSnapshot.ringers[0].pendingCall, 2);
}

TEST (TowerKeys, WithCallKeysOffLowNotesAreKeys)
{
    TowerRig rig (48000.0, 512);
    rig.values[tt::rowCallKeys] = 0.0f;
    rig.noteOn (0, 24);
    rig.block (512);
    EXPECT_EQ (rig.engine->callCount, 0);
    EXPECT_EQ (bellsOf (rig), (std::vector<int> { 36, 24 }));
    EXPECT_EQ (rig.engine->bellSource, tt::BellSource::keys);
}

TEST (TowerKeys, CallsReachOnlyRingersThatCanTakeThem)
{
    struct Case
    {
        int method;
        int keys;     // held keys give this many bells
        bool on;
        bool takes;
    };
    const Case cases[] = {
        { Ringing::bob, 5, true, true },
        { Ringing::bob, 3, true, false },       // three working bells: a call changes nothing
        { Ringing::hunt, 5, true, false },
        { Ringing::grandsire, 4, true, true },  // rings BOB on four working bells
        { Ringing::grandsire, 3, true, false }, // rings BOB on three
        { Ringing::fire, 5, true, true },
        { Ringing::rounds, 5, false, false },   // RINGER off
    };

    for (const auto& c : cases)
    {
        TowerRig rig (48000.0, 512);
        rig.values[tt::ringerRow (0, tt::fieldMethod)] = (float) c.method;
        rig.values[tt::ringerRow (0, tt::fieldOn)] = c.on ? 1.0f : 0.0f;
        rig.values[tt::ringerRow (0, tt::fieldCard)] = 3.0f;  // BASKET: the second step is the last for a while
        for (int k = 0; k < c.keys; ++k)
            rig.noteOn (0, 60 + 2 * k);
        rig.block (64);
        rig.engine->pendingCall.store (tt::Call::bob);  // as the editor's BOB key does
        rig.block (64);
        EXPECT_EQ (rig.engine->callCount, 1);
        EXPECT_EQ (rig.engine->ringers[0].ringing.pendingCall, c.takes ? 1 : 0) << c.method << " " << c.keys;
    }
}

TEST (TowerKeys, LatchKeepsTheChordUntilTheNextChordBegins)
{
    TowerRig rig (48000.0, 256);
    rig.values[tt::rowLatch] = 1.0f;
    rig.hold (0, { 57, 60, 64 });
    rig.block (256);
    EXPECT_EQ (bellsOf (rig), (std::vector<int> { 64, 60, 57 }));

    for (int n : { 57, 60, 64 })
        rig.noteOff (rig.now + 3, n);
    rig.block (256);
    rig.block (256);
    EXPECT_EQ (bellsOf (rig), (std::vector<int> { 64, 60, 57 }));
    EXPECT_EQ (rig.engine->bellSource, tt::BellSource::keys);

    rig.noteOn (rig.now + 7, 62);  // the first key of a new chord
    rig.block (256);
    EXPECT_EQ (bellsOf (rig), (std::vector<int> { 74, 62 }));
    rig.noteOff (rig.now + 1, 62);
    rig.noteOn (rig.now + 2, 65);  // while holding nothing: another new chord
    rig.block (256);
    EXPECT_EQ (bellsOf (rig), (std::vector<int> { 77, 65 }));

    rig.noteOff (rig.now + 1, 65);
    rig.block (256);
    rig.values[tt::rowLatch] = 0.0f;  // LATCH off drops the chord at the end of that block
    rig.block (256);
    EXPECT_EQ (rig.engine->latchedCount, 0);
    rig.block (256);
    EXPECT_EQ (rig.engine->bellSource, tt::BellSource::town);  // back to the town
}

TEST (TowerKeys, HeldKeysAreKeptInTheOrderPlayedAndTheLastOneLeadsChord)
{
    TowerRig rig (48000.0, 256);
    rig.values[tt::rowInput] = 1.0f;   // CHORD
    rig.values[tt::rowColour] = 0.0f;
    rig.noteOn (0, 57);
    rig.noteOn (1, 64);
    rig.noteOn (2, 57);                // struck again: moves to the end
    rig.block (256);
    EXPECT_EQ (rig.engine->heldCount, 2);
    EXPECT_EQ (rig.engine->heldKeys[1], 57);
    EXPECT_EQ (pitchClasses (bellsOf (rig)), (std::set<int> { 9, 0, 4 }));  // A minor on the last key, A

    rig.noteOff (rig.now + 1, 57);     // now E leads: E in A minor at colour 0 is E G B
    rig.block (256);
    EXPECT_EQ (pitchClasses (bellsOf (rig)), (std::set<int> { 4, 7, 11 }));
}

TEST (TowerKeys, ThruPassesPlayedNotesAndEverythingElseAlwaysPasses)
{
    for (bool thru : { false, true })
    {
        TowerRig rig (48000.0, 512);
        rig.values[tt::rowThru] = thru ? 1.0f : 0.0f;
        rig.values[tt::ringerRow (0, tt::fieldOn)] = 0.0f;  // keep the output to what passes
        rig.noteOn (100, 60, 90, 3);
        rig.controller (200, 1, 64, 5);
        rig.send (250, { 0xe2, 0x00, 0x50 });
        rig.noteOff (300, 60, 3);
        rig.block (512);

        std::vector<RigEvent> expected;
        if (thru)
            expected.push_back ({ 100, 0, { 0x92, 60, 90 } });
        expected.push_back ({ 200, 0, { 0xb4, 1, 64 } });
        expected.push_back ({ 250, 0, { 0xe2, 0x00, 0x50 } });
        if (thru)
            expected.push_back ({ 300, 0, { 0x82, 60, 0 } });
        EXPECT_EQ (rig.events, expected) << thru;
    }
}

TEST (TowerKeys, PanicSilencesEveryNoteClearsTheKeysAndPassesOn)
{
    for (int cc : { 120, 123 })
    {
        TowerRig rig (48000.0, 512);
        rig.values[tt::rowTempo] = 120.0f;
        rig.values[tt::rowTownOn] = 0.0f;  // so that nothing rings once the keys are gone
        rig.values[tt::rowLatch] = 1.0f;
        rig.values[tt::ringerRow (0, tt::fieldGate)] = 2.0f;  // long notes
        rig.hold (0, { 60, 64, 67 });
        rig.run (24000, 512);  // four steps
        const auto sounding = rig.sounding().size();
        ASSERT_GE (sounding, 2u);

        const auto before = rig.events.size();
        rig.controller (rig.now + 300, cc, 0);
        rig.block (512);

        std::vector<RigEvent> panicBlock (rig.events.begin() + (long) before, rig.events.end());
        int offs = 0;
        for (const auto& e : panicBlock)
        {
            if (e.isNoteOff())
            {
                EXPECT_EQ (e.sample, rig.now - 512);  // at sample 0 of the block
                ++offs;
            }
        }
        EXPECT_EQ (offs, (int) sounding);
        EXPECT_TRUE (rig.sounding().empty());
        EXPECT_EQ (rig.engine->heldCount, 0);
        EXPECT_EQ (rig.engine->latchedCount, 0);
        EXPECT_EQ (rig.engine->carriedCount, 0);
        const bool passed = std::any_of (panicBlock.begin(), panicBlock.end(), [&] (const RigEvent& e)
                                         { return e.isController() && e.data1() == cc && e.sample == rig.now - 512 + 300; });
        EXPECT_TRUE (passed);
    }
}

TEST (TowerKeys, AKeysReleasePassesWherePressWentOutWhateverThruIsBy)
{
    // The tower rings on channel 2: channel 1 holds only what the key passes.
    struct Case
    {
        bool thruAtPress, thruAtRelease;
        bool pressPasses, releasePasses;
    };
    const Case cases[] = {
        { true, true, true, true },
        { true, false, true, true },    // THRU off while the key is held: the synthesizer still hears it end
        { false, false, false, false },
        { false, true, false, true },   // a release whose press never passed goes out with THRU on
    };

    for (const auto& c : cases)
    {
        TowerRig rig (48000.0, 512);
        rig.values[tt::ringerRow (0, tt::fieldChannel)] = 2.0f;
        rig.values[tt::rowThru] = c.thruAtPress ? 1.0f : 0.0f;
        rig.noteOn (100, 60);
        rig.run (2048, 512);
        rig.values[tt::rowThru] = c.thruAtRelease ? 1.0f : 0.0f;
        rig.noteOff (3000, 60);
        rig.run (4096, 512);

        std::vector<RigEvent> expected;
        if (c.pressPasses)
            expected.push_back ({ 100, 0, { 0x90, 60, 100 } });
        if (c.releasePasses)
            expected.push_back ({ 3000, 0, { 0x80, 60, 0 } });
        EXPECT_EQ (rig.filter ([] (const RigEvent& e) { return e.channel() == 1; }), expected)
            << c.thruAtPress << c.thruAtRelease;
        EXPECT_EQ (rig.engine->heldCount, 0);
    }
}

TEST (TowerKeys, OnlyTheReleasesOfPressesTakenAsCallKeysAreSwallowed)
{
    struct Case
    {
        bool callKeysAtPress, callKeysAtRelease;
    };
    const Case cases[] = { { false, false }, { false, true }, { true, true }, { true, false } };

    for (const auto& c : cases)
    {
        TowerRig rig (48000.0, 512);
        rig.values[tt::rowThru] = 1.0f;
        rig.values[tt::ringerRow (0, tt::fieldOn)] = 0.0f;  // only what passes comes out
        rig.values[tt::rowCallKeys] = c.callKeysAtPress ? 1.0f : 0.0f;
        rig.noteOn (100, tt::Engine::bobKey);
        rig.block (512);

        const bool call = c.callKeysAtPress;
        EXPECT_EQ (rig.engine->callCount, call ? 1 : 0);
        EXPECT_EQ (rig.engine->heldCount, call ? 0 : 1);

        rig.values[tt::rowCallKeys] = c.callKeysAtRelease ? 1.0f : 0.0f;
        rig.noteOff (600, tt::Engine::bobKey);
        rig.block (512);
        rig.block (512);

        // A key held as a bell leaves the held keys (the tower stops ringing it) and its release
        // passes with its press; a call key's release goes with its press.
        EXPECT_EQ (rig.engine->heldCount, 0) << c.callKeysAtPress << c.callKeysAtRelease;
        EXPECT_EQ (rig.engine->bellSource, tt::BellSource::town);
        std::vector<RigEvent> expected;
        if (! call)
        {
            expected.push_back ({ 100, 0, { 0x90, (std::uint8_t) tt::Engine::bobKey, 100 } });
            expected.push_back ({ 600, 0, { 0x80, (std::uint8_t) tt::Engine::bobKey, 0 } });
        }
        EXPECT_EQ (rig.events, expected) << c.callKeysAtPress << c.callKeysAtRelease;
    }
}

TEST (TowerKeys, WithThruABellOnAHeldKeysPitchStrikesItAgainAndNeverCutsIt)
{
    // FOLLOW rings the held keys themselves on channel 1, where THRU passes them too.
    TowerRig rig (48000.0, 512);
    rig.values[tt::rowThru] = 1.0f;
    rig.values[tt::rowHuman] = 0.0f;
    const std::vector<int> chord { 60, 64, 67 };
    for (const int note : chord)
        rig.noteOn (100, note);
    for (const int note : chord)
        rig.noteOff (96000, note);
    rig.run (48000 * 4, 512);

    int struckAgain = 0;
    std::map<int, int> sounding;
    for (size_t i = 0; i < rig.events.size(); ++i)
    {
        const auto& e = rig.events[i];
        ASSERT_EQ (e.channel(), 1);
        if (e.isNoteOn())
        {
            EXPECT_EQ (sounding[e.note()], 0) << "a second note-on for " << e.note() << " at " << e.sample;
            ++sounding[e.note()];
            continue;
        }
        if (! e.isNoteOff())
            continue;
        --sounding[e.note()];

        // While its key is held, a pitch ends only to be struck again at once.
        const bool keyHeld = std::find (chord.begin(), chord.end(), e.note()) != chord.end() && e.sample >= 100 && e.sample < 96000;
        if (keyHeld)
        {
            ASSERT_LT (i + 1, rig.events.size());
            const auto& next = rig.events[i + 1];
            EXPECT_TRUE (next.isNoteOn() && next.note() == e.note() && next.sample == e.sample)
                << e.note() << " cut at " << e.sample;
            ++struckAgain;
        }
    }
    EXPECT_GT (struckAgain, 10);  // the tower really rang the keys' own pitches
    EXPECT_TRUE (rig.sounding().empty());
}

//==============================================================================
// MPE switching.

TEST (TowerMpe, SwitchingOnEndsTheNotesThenConfiguresSwitchingOffOnlyEndsThem)
{
    TowerRig rig (48000.0, 512);
    rig.values[tt::rowTempo] = 120.0f;
    rig.values[tt::ringerRow (0, tt::fieldGate)] = 2.0f;
    rig.run (6000 * 2 + 100, 512);
    const auto sounding = rig.sounding().size();
    ASSERT_EQ (sounding, 2u);

    rig.values[tt::rowMpe] = 1.0f;
    auto before = rig.events.size();
    rig.block (512);
    std::vector<RigEvent> block (rig.events.begin() + (long) before, rig.events.end());
    ASSERT_GE (block.size(), 2u + 48u);
    EXPECT_TRUE (block[0].isNoteOff() && block[1].isNoteOff());
    for (size_t i = 2; i < 50; ++i)
    {
        EXPECT_TRUE (block[i].isController()) << i;
        EXPECT_EQ (block[i].sample, block[0].sample);
    }
    EXPECT_EQ (block[2].bytes, (std::vector<std::uint8_t> { 0xb0, 101, 0 }));
    EXPECT_EQ (block[4].bytes, (std::vector<std::uint8_t> { 0xb0, 6, 15 }));
    EXPECT_EQ (block[49].bytes, (std::vector<std::uint8_t> { 0xbf, 6, 48 }));

    // Under MPE OUT every note has its own member channel and a bend before it.
    rig.run (12000, 512);
    for (const auto& e : rig.noteOns())
    {
        if (e.block > rig.blocks - 20)
        {
            EXPECT_GE (e.channel(), 2);
        }
    }

    rig.values[tt::rowMpe] = 0.0f;
    const auto stillSounding = rig.sounding().size();
    before = rig.events.size();
    rig.block (512);
    block.assign (rig.events.begin() + (long) before, rig.events.end());
    int offs = 0;
    for (const auto& e : block)
    {
        EXPECT_FALSE (e.isController());
        offs += e.isNoteOff() ? 1 : 0;
    }
    EXPECT_EQ (offs, (int) stillSounding);
}

TEST (TowerMpe, AMemberChannelTakesANewNoteOnlyAfterItsOldNoteHasEnded)
{
    // FIRE on eight bells, each note exactly one step long: every step needs eight channels of
    // fifteen, so the rotation comes back to a channel at the very sample its last note ends.
    for (const int blockSize : { 64, 512, 6000, 8192 })
    {
        TowerRig rig (48000.0, 8192);
        rig.values[tt::rowTempo] = 120.0f;
        rig.values[tt::rowMpe] = 1.0f;
        rig.values[tt::rowHuman] = 0.0f;
        rig.values[tt::rowWeight] = 0.0f;
        rig.values[tt::ringerRow (0, tt::fieldMethod)] = (float) Ringing::fire;
        rig.values[tt::ringerRow (0, tt::fieldCard)] = (float) tt::CardKind::euclid;  // four of four: every step sounds
        rig.values[tt::ringerRow (0, tt::fieldPulses)] = 4.0f;
        rig.values[tt::ringerRow (0, tt::fieldSteps)] = 4.0f;
        rig.values[tt::ringerRow (0, tt::fieldGate)] = 1.0f;
        rig.hold (0, { 48, 50, 52, 53, 55, 57, 59, 60 });
        rig.run (48000, blockSize);

        // On each member channel: a bend and a note-on only once the channel's note has ended.
        std::map<int, int> sounding;
        int reused = 0;
        for (const auto& e : rig.events)
        {
            if (e.isNoteOff())
                --sounding[e.channel()];
            else if (e.isBend() || e.isNoteOn())
            {
                EXPECT_EQ (sounding[e.channel()], 0) << "channel " << e.channel() << " at " << e.sample << " in blocks of " << blockSize;
                if (e.isNoteOn())
                    ++sounding[e.channel()];
            }
        }
        for (const auto& e : rig.noteOns())
            reused += e.sample % 6000 == 0 && e.sample > 0 ? 1 : 0;
        EXPECT_GT (reused, 50);
    }
}

//==============================================================================
// Tempo and clock.

TEST (TowerClock, TempoComesFromTempoStandaloneAndFromTheHostClamped)
{
    struct Case
    {
        bool standalone;
        float tempoParam;
        double hostTempo;
        double rate;
        double samplesPerBeat;
    };
    const Case cases[] = {
        { true, 240.0f, 90.0, 44100.0, 11025.0 },
        { true, 112.0f, 90.0, 44100.0, 23625.0 },
        { false, 112.0f, 10.0, 48000.0, 144000.0 },   // host 10 BPM -> 20
        { false, 112.0f, 1000.0, 48000.0, 7200.0 },   // host 1000 BPM -> 400
        { false, 112.0f, 120.0, 48000.0, 24000.0 },
    };
    for (const auto& c : cases)
    {
        TowerRig rig (c.rate, 512);
        rig.values[tt::rowTempo] = c.tempoParam;
        if (! c.standalone)
            rig.hosted (true, 0.0, c.hostTempo);
        rig.block (512);
        EXPECT_DOUBLE_EQ (rig.engine->samplesPerBeat, c.samplesPerBeat);
    }
}

TEST (TowerClock, StandaloneTownRingsFromTheFirstBlockOneChordABar)
{
    // 44.1 kHz, 112 BPM: a bar is 94500 samples; the bar line at beat 4 lies inside block 184
    // (94208..94719) of 512-sample blocks.
    TowerRig rig (44100.0, 512);
    rig.values[tt::rowHuman] = 0.0f;
    rig.block (512);
    EXPECT_EQ (rig.engine->bellSource, tt::BellSource::town);
    EXPECT_EQ (rig.engine->townIndex, 0);
    EXPECT_EQ (bellsOf (rig), (std::vector<int> { 64, 60, 57, 52, 45 }));
    EXPECT_EQ (rig.engine->viewSnapshot.townIndex, 0);
    EXPECT_EQ (rig.engine->viewSnapshot.bellCount, 5);

    rig.run (183 * 512, 512);
    EXPECT_EQ (rig.engine->townIndex, 0);
    rig.block (512);  // block 184 holds the bar line
    EXPECT_EQ (rig.engine->townIndex, 1);
    EXPECT_EQ (bellsOf (rig), (std::vector<int> { 65, 60, 57, 53, 45 }));

    // The downbeat itself rings the new chord.
    const auto ons = rig.noteOns();
    const auto downbeat = std::find_if (ons.begin(), ons.end(), [] (const RigEvent& e) { return e.sample >= 94500; });
    ASSERT_NE (downbeat, ons.end());
    EXPECT_EQ (downbeat->sample, 94500);
    EXPECT_TRUE (pitchClasses ({ 53, 57, 60 }).count (downbeat->note() % 12)) << downbeat->note();
}

/** Every note of the town rings a tone of its own bar's chord, whatever the block size: the
    downbeat of each bar rings the new chord. */
class TownBars : public ::testing::TestWithParam<int>
{
};

TEST_P (TownBars, EveryNoteBelongsToItsBarsChord)
{
    TowerRig rig (44100.0, 2048);
    rig.values[tt::rowHuman] = 0.0f;
    rig.values[tt::ringerRow (1, tt::fieldOn)] = 1.0f;  // ringers with other grids as well
    rig.values[tt::ringerRow (2, tt::fieldOn)] = 1.0f;
    rig.values[tt::ringerRow (3, tt::fieldOn)] = 1.0f;
    const double bar = 4.0 * 44100.0 * 60.0 / 112.0;
    rig.run ((std::int64_t) (9 * bar), GetParam());

    const std::vector<std::vector<int>> town = { { 57, 60, 64 }, { 53, 57, 60 }, { 48, 52, 55 }, { 55, 59, 62 } };
    int downbeats = 0;
    for (const auto& e : rig.noteOns())
    {
        const int b = (int) std::floor (e.sample / bar + 1e-9);
        const auto pcs = pitchClasses (town[(size_t) (b % 4)]);
        EXPECT_TRUE (pcs.count (e.note() % 12)) << "note " << e.note() << " at " << e.sample << " in bar " << b;
        if (std::abs (e.sample - b * bar) < 1.0)
            ++downbeats;
    }
    EXPECT_GE (downbeats, 8);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, TownBars, ::testing::Values (1, 64, 512, 1000, 2048));

TEST (TowerClock, HostedStoppedIsSilentAKeyStartsTheOwnClockAndTheHostTakesOver)
{
    TowerRig rig (48000.0, 512);
    rig.values[tt::rowHuman] = 0.0f;
    rig.hosted (false, 12.0);
    rig.run (512 * 20, 512);
    EXPECT_TRUE (rig.noteOns().empty());
    EXPECT_EQ (rig.engine->lastBlockEnd, -1.0);
    EXPECT_EQ (rig.engine->bellSource, tt::BellSource::none);  // the town rings only while the clock runs

    // A key starts the own clock at beat 0 with the steps begun again.
    rig.engine->ringers[0].lastStep = 1234;
    rig.noteOn (rig.now + 100, 60);
    rig.block (512);
    EXPECT_EQ (rig.engine->blockStartBeat, 0.0);
    ASSERT_EQ (rig.noteOns().size(), 1u);
    EXPECT_EQ (rig.noteOns()[0].sample, rig.now - 512);  // step 0 at the block's start
    EXPECT_EQ (rig.engine->ringers[0].lastStep, 0);

    // The host plays: its position takes over.
    rig.hosted (true, 37.5);
    rig.block (512);
    EXPECT_DOUBLE_EQ (rig.engine->blockStartBeat, 37.5);
    EXPECT_FALSE (rig.engine->ownClockRunning);
    EXPECT_EQ (rig.noteOns().back().sample, rig.now - 512);  // 37.5 is on the 1/16 grid

    // A jump realigns the grid: from 10.49 the next 1/16 step is at 10.5, 240 samples on.
    rig.playhead.position = 10.49;
    rig.block (512);
    EXPECT_EQ (rig.noteOns().back().sample, rig.now - 512 + 240);
}

TEST (TowerClock, TheHostStoppingWithNoKeysEndsEveryNote)
{
    TowerRig rig (48000.0, 512);
    rig.values[tt::ringerRow (0, tt::fieldGate)] = 2.0f;
    rig.hosted (true, 0.0);
    rig.run (12000 + 100, 512);
    ASSERT_FALSE (rig.sounding().empty());

    rig.playhead.playing = false;
    rig.block (512);
    EXPECT_TRUE (rig.sounding().empty());
    for (const auto& e : rig.noteOffs())
    {
        if (e.block == rig.blocks - 1)
        {
            EXPECT_EQ (e.sample, rig.now - 512);
        }
    }
    EXPECT_EQ (rig.engine->lastBlockEnd, -1.0);

    rig.run (48000, 512);
    EXPECT_EQ (rig.noteOns().back().block < rig.blocks - 90, true);  // nothing more rings
}

TEST (TowerClock, TheTakeMarkerIsPushedOnceWhenTheTakeStarts)
{
    TowerRig rig (48000.0, 480);
    rig.values[tt::rowTempo] = 120.0f;
    rig.run (48000, 480);  // two beats
    rig.engine->takeArmed.store (true);
    rig.block (480);
    rig.block (480);

    keld::tarn::TakeEvent got[64];
    const int n = rig.engine->takeFifo.read (got, 64);
    ASSERT_GE (n, 1);
    EXPECT_EQ (got[0].note, -1);
    EXPECT_EQ (got[0].channel, 0);
    EXPECT_FALSE (got[0].on);
    EXPECT_NEAR (got[0].beat, 2.0, 1e-9);
    EXPECT_FLOAT_EQ (got[0].tempo, 120.0f);
    for (int i = 1; i < n; ++i)
        EXPECT_NE (got[i].note, -1);
}

//==============================================================================
// Bells.

TEST (TowerBells, BellInputRingsThePartialsOfTheLastKey)
{
    struct Case
    {
        int key, bells;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { 60, 3, { 67, 63, 60 } },
        { 60, 6, { 79, 72, 67, 63, 60, 48 } },
        { 60, 8, { 84, 79, 75, 72, 67, 63, 60, 48 } },
        { 120, 6, { 127, 123, 120, 108 } },
        { 5, 5, { 17, 12, 8, 5 } },
    };
    for (const auto& c : cases)
    {
        TowerRig rig (48000.0, 256);
        rig.values[tt::rowCallKeys] = 0.0f;
        rig.values[tt::rowInput] = 2.0f;
        rig.values[tt::rowBells] = (float) c.bells;
        rig.noteOn (0, 50);
        rig.noteOn (1, c.key);
        rig.block (256);
        EXPECT_EQ (bellsOf (rig), c.expected) << c.key << " " << c.bells;
        EXPECT_EQ (rig.engine->viewSnapshot.bellSource, 1);
    }
}

TEST (TowerBells, ChordInputVoicesTheKeysChordAndClipBellsComeBeforeTheTown)
{
    TowerRig rig (48000.0, 256);
    rig.values[tt::rowInput] = 1.0f;
    rig.values[tt::rowColour] = 0.5f;   // adds the seventh
    rig.noteOn (0, 57);
    rig.block (256);
    EXPECT_EQ (pitchClasses (bellsOf (rig)), (std::set<int> { 9, 0, 4, 7 }));

    auto m = tt::Material::makeDefault();
    m.bells = { 50, 62, 69 };
    rig.useMaterial (m);
    rig.block (256);
    EXPECT_EQ (rig.engine->bellSource, tt::BellSource::keys);  // keys first
    rig.noteOff (rig.now, 57);
    rig.block (256);
    EXPECT_EQ (rig.engine->bellSource, tt::BellSource::clipBells);
    EXPECT_EQ (bellsOf (rig), (std::vector<int> { 69, 62, 50 }));
    EXPECT_EQ (rig.engine->viewSnapshot.townIndex, -1);
}

TEST (TowerBells, NoKeysNoClipBellsAndTownOffMeansNoBells)
{
    TowerRig rig (48000.0, 256);
    rig.values[tt::rowTownOn] = 0.0f;
    rig.run (48000, 256);
    EXPECT_TRUE (rig.noteOns().empty());
    const auto& s = rig.engine->viewSnapshot;
    EXPECT_EQ (s.bellCount, 0);
    for (int b : s.bells)
        EXPECT_EQ (b, -1);
    EXPECT_EQ (s.townIndex, -1);
    EXPECT_EQ (s.bellSource, 0);
}

TEST (TowerBells, WhenNoVoicingFitsTheTowerRests)
{
    // CHORD at LOW 72 with 8 bells spread wide climbs above note 108 in every voicing.
    TowerRig rig (48000.0, 512);
    rig.values[tt::rowInput] = 1.0f;
    rig.values[tt::rowLow] = 72.0f;
    rig.values[tt::rowBells] = 8.0f;
    rig.values[tt::rowSpread] = 1.0f;
    rig.values[tt::ringerRow (3, tt::fieldOn)] = 1.0f;
    rig.noteOn (0, 57);
    rig.run (48000, 512);
    EXPECT_TRUE (rig.engine->currentBells.empty());
    EXPECT_TRUE (rig.noteOns().empty());
    EXPECT_EQ (rig.allocations, 0u);

    // An empty town chord rests too, and shows its index.
    auto m = tt::Material::makeDefault();
    m.town = { {}, { 60, 64, 67 } };
    TowerRig town (48000.0, 512);
    town.useMaterial (m);
    town.run (24000, 512);
    EXPECT_TRUE (town.noteOns().empty());
    EXPECT_EQ (town.engine->viewSnapshot.townIndex, 0);
    EXPECT_EQ (town.engine->viewSnapshot.bellSource, 0);
}

TEST (TowerBells, TheSameChordAgainKeepsThePlaceAnotherSizeRestarts)
{
    TowerRig rig (48000.0, 512);
    rig.hold (0, { 60, 64, 67 });
    rig.run (6000 * 7 + 100, 512);
    const auto place = rig.engine->ringers[0].place;
    const auto changes = rig.engine->ringers[0].ringing.changesRung;
    ASSERT_GT (changes, 0);

    for (int n : { 60, 64, 67 })
        rig.noteOff (rig.now + 1, n);
    rig.hold (rig.now + 2, { 60, 64, 67 });
    rig.block (512);
    EXPECT_EQ (rig.engine->ringers[0].place, place);
    EXPECT_EQ (rig.engine->ringers[0].ringing.changesRung, changes);

    int rowCounts[4];
    for (int r = 0; r < 4; ++r)
        rowCounts[r] = rig.engine->viewSnapshot.ringers[(size_t) r].rowCount;
    rig.noteOn (rig.now + 3, 71);  // four notes: every ringer, on or not, starts again
    rig.block (512);
    rig.block (512);
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ (rig.engine->ringers[r].ringing.bells, 4);
        EXPECT_GE (rig.engine->viewSnapshot.ringers[(size_t) r].rowCount, rowCounts[r] + 1);
    }
    EXPECT_EQ (rig.engine->ringers[1].ringing.changesRung, 0);
}

TEST (TowerBells, AChangedMethodStartsTheRingerAgain)
{
    TowerRig rig (48000.0, 512);
    rig.run (6000 * 7 + 100, 512);
    ASSERT_GT (rig.engine->ringers[0].ringing.changesRung, 0);
    rig.values[tt::ringerRow (0, tt::fieldMethod)] = (float) Ringing::grandsire;
    rig.block (512);
    EXPECT_EQ (rig.engine->ringers[0].ringing.method, Ringing::grandsire);
    EXPECT_LE (rig.engine->ringers[0].ringing.changesRung, 1);
    EXPECT_EQ (rig.engine->viewSnapshot.ringers[0].method, Ringing::grandsire);
}

//==============================================================================
// THE DAY.

TEST (TowerDay, WeightRisesToNoonFallsByDuskAndIsZeroAtTheEnd)
{
    struct Case
    {
        double beat;
        int bar;
        float weight;
    };
    // 32 bars of four beats, DAY DEPTH 1.
    const Case cases[] = {
        { 0.0, 0, 0.0f }, { 48.0, 12, 0.5f }, { 64.0, 16, 0.740741f }, { 96.0, 24, 1.0f },
        { 108.8, 27, 0.5f }, { 121.6, 30, 0.0f }, { 126.0, 31, 0.0f }, { 128.0 + 48.0, 12, 0.5f },
    };
    for (const auto& c : cases)
    {
        TowerRig rig (48000.0, 512);
        rig.values[tt::rowDayOn] = 1.0f;
        rig.values[tt::rowDayDepth] = 1.0f;
        rig.hosted (true, c.beat);
        rig.block (1);
        EXPECT_NEAR (rig.engine->dayWeight, c.weight, 1e-5) << c.beat;
        EXPECT_EQ (rig.engine->viewSnapshot.dayBar, c.bar) << c.beat;
        EXPECT_EQ (rig.engine->viewSnapshot.dayBars, 32);
        EXPECT_NEAR (rig.engine->viewSnapshot.dayPhase, std::fmod (c.beat, 128.0) / 128.0, 1e-6);
    }

    TowerRig off (48000.0, 512);
    off.hosted (true, 48.0);
    off.block (64);
    EXPECT_EQ (off.engine->viewSnapshot.dayPhase, -1.0f);
    EXPECT_EQ (off.engine->viewSnapshot.dayBars, 0);
    EXPECT_EQ (off.engine->dayWeight, 0.0f);
}

TEST (TowerDay, ItDarkensTheChordOnTheBlocksOwnCopyOfTheValues)
{
    // DAY DEPTH 0.7 at beat 48 of 32 bars: weight 0.35, COLOUR 0.25 + 0.21 = 0.46, so CHORD on A
    // gains its seventh.
    TowerRig rig (48000.0, 512);
    rig.values[tt::rowDayOn] = 1.0f;
    rig.values[tt::rowInput] = 1.0f;
    rig.hosted (true, 48.0);
    rig.noteOn (0, 57);
    rig.block (64);
    EXPECT_NEAR (rig.engine->dayWeight, 0.35f, 1e-5);
    EXPECT_EQ (pitchClasses (bellsOf (rig)), (std::set<int> { 9, 0, 4, 7 }));
    EXPECT_FLOAT_EQ (rig.values[tt::rowColour], 0.25f);
}

TEST (TowerDay, TheLastBarComesHomeAndANewDayStartsEveryRingerFromRounds)
{
    TowerRig rig (48000.0, 512);
    rig.values[tt::rowDayOn] = 1.0f;
    rig.values[tt::rowDayBars] = 0.0f;  // 16 bars
    rig.values[tt::rowHuman] = 0.0f;
    rig.values[tt::ringerRow (0, tt::fieldMethod)] = (float) Ringing::hunt;
    rig.hosted (true, 56.0);            // bar 14: the town, chord 14 mod 4 = 2 (C)
    rig.run (24000 * 4 - 1000, 500);
    EXPECT_EQ (rig.engine->bellSource, tt::BellSource::town);
    EXPECT_EQ (rig.engine->townIndex, 2);
    const auto changesBefore = rig.engine->ringers[0].ringing.changesRung;
    ASSERT_GT (changesBefore, 0);

    rig.run (1000 + 24000 * 2, 500);    // into bar 15, the last of the day
    EXPECT_EQ (rig.engine->bellSource, tt::BellSource::home);
    EXPECT_EQ (rig.engine->viewSnapshot.bellSource, 4);
    EXPECT_EQ (rig.engine->viewSnapshot.townIndex, 3);
    EXPECT_EQ (pitchClasses (bellsOf (rig)), (std::set<int> { 9, 0, 4 }));  // A minor, the key's triad

    const auto rows = rig.engine->viewSnapshot.ringers[0].rowCount;
    rig.runTo (24000 * 8 + 700, 512);   // over the bar line at beat 64: a new day
    EXPECT_EQ (rig.engine->bellSource, tt::BellSource::town);
    EXPECT_EQ (rig.engine->townIndex, 0);
    EXPECT_LE (rig.engine->ringers[0].ringing.changesRung, 1);
    EXPECT_GT (rig.engine->viewSnapshot.ringers[0].rowCount, rows);

    // The new day's first note is the treble of the new rounds, on the bar line itself.
    const auto ons = rig.noteOns();
    const auto first = std::find_if (ons.begin(), ons.end(), [] (const RigEvent& e) { return e.sample >= 24000 * 8; });
    ASSERT_NE (first, ons.end());
    EXPECT_EQ (first->sample, 24000 * 8);
    EXPECT_EQ (first->note(), rig.engine->currentBells[0]);
}

TEST (TowerDay, RingersBCAndDJoinAsTheWeightRises)
{
    struct Case
    {
        double beat;       // 32 bars, DEPTH 1
        bool b, c, d;      // which of them ring
    };
    const Case cases[] = {
        { 8.0, false, false, false },   // weight ~0.02
        { 30.0, true, false, false },   // ~0.27
        { 46.0, true, true, false },    // ~0.47
        { 60.0, true, true, true },     // ~0.68
    };
    for (bool dayOn : { true, false })
    {
        for (const auto& c : cases)
        {
            TowerRig rig (48000.0, 512);
            rig.values[tt::rowDayOn] = dayOn ? 1.0f : 0.0f;
            rig.values[tt::rowDayDepth] = 1.0f;
            for (int r = 1; r < 4; ++r)
            {
                rig.values[tt::ringerRow (r, tt::fieldOn)] = 1.0f;
                rig.values[tt::ringerRow (r, tt::fieldChannel)] = (float) (r + 1);
                rig.values[tt::ringerRow (r, tt::fieldRate)] = 6.0f;
                rig.values[tt::ringerRow (r, tt::fieldCard)] = 0.0f;
            }
            rig.hosted (true, c.beat);
            rig.block (12000);  // one piece at one weight: two 1/16 steps
            std::set<int> channels;
            for (const auto& e : rig.noteOns())
                channels.insert (e.channel());
            EXPECT_TRUE (channels.count (1));
            EXPECT_EQ ((bool) channels.count (2), ! dayOn || c.b) << c.beat;
            EXPECT_EQ ((bool) channels.count (3), ! dayOn || c.c) << c.beat;
            EXPECT_EQ ((bool) channels.count (4), ! dayOn || c.d) << c.beat;
            EXPECT_EQ (rig.engine->viewSnapshot.ringers[1].sounding, ! dayOn || c.b);
        }
    }
}

//==============================================================================
// Material, snapshot and hand-over.

TEST (TowerBlock, APostedMaterialIsTakenOnlyWhenItsLockIsFree)
{
    TowerRig rig (48000.0, 512);
    auto m = tt::Material::makeDefault();
    m.town = { { 50, 53, 57 } };
    const auto compiled = Engine::EngineMaterial::from (m);

    rig.engine->pendingMaterial.post (compiled);
    auto& lock = keld::PendingSlotProbe::lockOf (rig.engine->pendingMaterial);
    lock.enter();
    rig.block (512);
    EXPECT_EQ (rig.engine->material.townCount, 4);  // busy: the old material rings on
    EXPECT_TRUE (rig.engine->pendingMaterial.isWaiting());
    lock.exit();

    rig.block (512);
    EXPECT_EQ (rig.engine->material.townCount, 1);
    EXPECT_FALSE (rig.engine->pendingMaterial.isWaiting());
    EXPECT_EQ (pitchClasses (bellsOf (rig)), (std::set<int> { 2, 5, 9 }));
}

TEST (TowerBlock, ABusyViewLockSkipsThePublishAndTheRowLogWithoutWaiting)
{
    TowerRig rig (48000.0, 512);
    rig.values[tt::rowHuman] = 0.0f;
    rig.run (512, 512);
    const auto rows = rig.engine->viewSnapshot.ringers[0].rowCount;

    rig.engine->viewLock.enter();
    const auto ons = rig.noteOns().size();
    rig.run (6000 * 12, 512);  // rows change in here
    rig.engine->viewLock.exit();
    EXPECT_GT (rig.noteOns().size(), ons);
    EXPECT_EQ (rig.engine->viewSnapshot.ringers[0].rowCount, rows);

    rig.block (512);
    EXPECT_EQ (rig.engine->viewSnapshot.ringers[0].changesRung, rig.engine->ringers[0].ringing.changesRung);
}

TEST (TowerBlock, TheSnapshotShowsTheRingers)
{
    TowerRig rig (48000.0, 512);
    rig.values[tt::ringerRow (1, tt::fieldOn)] = 1.0f;
    rig.values[tt::ringerRow (2, tt::fieldMethod)] = (float) Ringing::clip;
    rig.values[tt::ringerRow (3, tt::fieldMethod)] = (float) Ringing::grandsire;
    rig.values[tt::rowTouch] = 7.0f;  // THE LONG WALK
    rig.hold (0, { 60, 64, 67, 71 });
    rig.run (24000, 512);

    const auto& s = rig.engine->viewSnapshot;
    EXPECT_EQ (s.bellCount, 4);
    EXPECT_EQ (s.bellSource, 1);
    EXPECT_TRUE (s.ringers[0].on);
    EXPECT_FALSE (s.ringers[2].on);
    EXPECT_EQ (s.ringers[0].method, Ringing::bob);
    EXPECT_EQ (s.ringers[2].method, Ringing::clip);
    EXPECT_EQ (s.ringers[3].method, Ringing::bob);  // GRANDSIRE on four bells rings BOB
    EXPECT_EQ (s.ringers[0].touchLength, 8);
    EXPECT_EQ (s.ringers[0].leadLength, 8);
    EXPECT_EQ (s.ringers[0].cardStep, rig.engine->ringers[0].cardStep);
    EXPECT_EQ (s.ringers[0].place, rig.engine->ringers[0].place);
    EXPECT_GE (s.ringers[0].currentBell, 0);
}
} // namespace
