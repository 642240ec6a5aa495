// The ringers' steps: the grid, SWING, velocities and lengths, SHIFT, GAP, passing over bells
// another ringer sounds, FIRE with STRUM and its octaves, CLIP with REVERSE and RE-KEY, THE
// DAY's fills, HUMAN.

#include "TowerRig.h"

#include "tower/Engine.h"
#include "tower/Params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using keld::tarn::Engine;
using keld::tarn::Ringing;
using keld::test::RigEvent;
using keld::test::TowerRig;
namespace tt = keld::tarn;

namespace
{
/** A standalone rig at 48 kHz and 120 BPM (24000 samples a beat, a 1/16 step every 6000) with
    HUMAN 0, so every note lands exactly on its step. */
struct ExactRig
{
    ExactRig() : rig (48000.0, 512)
    {
        rig.values[tt::rowTempo] = 120.0f;
        rig.values[tt::rowHuman] = 0.0f;
    }

    void set (int ringer, int field, float value) { rig.values[tt::ringerRow (ringer, field)] = value; }

    TowerRig rig;
};

struct Exact : ::testing::Test, ExactRig
{
};

std::vector<std::int64_t> samplesOf (const std::vector<RigEvent>& events)
{
    std::vector<std::int64_t> out;
    for (const auto& e : events)
        out.push_back (e.sample);
    return out;
}

std::vector<int> velocitiesOf (const std::vector<RigEvent>& events)
{
    std::vector<int> out;
    for (const auto& e : events)
        out.push_back (e.velocity());
    return out;
}

std::vector<int> notesOf (const std::vector<RigEvent>& events)
{
    std::vector<int> out;
    for (const auto& e : events)
        out.push_back (e.note());
    return out;
}

std::vector<RigEvent> onChannel (const std::vector<RigEvent>& events, int channel)
{
    std::vector<RigEvent> out;
    for (const auto& e : events)
        if (e.channel() == channel)
            out.push_back (e);
    return out;
}

//==============================================================================
TEST_F (Exact, TheDefaultSoundRingsTheTownOnTheSixteenthGrid)
{
    rig.values[tt::rowWeight] = 0.0f;
    rig.run (60000, 512);

    struct Note
    {
        std::int64_t sample;
        int note, velocity;
    };
    // Plain Bob on the five bells of A minor (64 60 57 52 45), PLAIN card (K o o o), rows of five:
    // a KNOT every fourth step, OVER at 0.82, the second row (odd) at 0.94.
    const Note expected[] = { { 0, 64, 96 },     { 6000, 60, 79 },  { 12000, 57, 79 }, { 18000, 52, 79 },
                              { 24000, 45, 96 }, { 30000, 60, 74 }, { 36000, 64, 74 }, { 42000, 52, 74 },
                              { 48000, 57, 90 }, { 54000, 45, 74 } };

    const auto played = rig.played();
    ASSERT_GE (played.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ (played[i].sample, expected[i].sample) << i;
        EXPECT_EQ (played[i].note, expected[i].note) << i;
        EXPECT_EQ (played[i].velocity, expected[i].velocity) << i;
        EXPECT_EQ (played[i].channel, 1);
        EXPECT_EQ (played[i].length, 3600) << i;  // GATE 0.6 of a step
    }
}

TEST (RingerGrid, AtFortyFourOneStepsRoundHalfSamplesUp)
{
    // 112 BPM at 44.1 kHz: a 1/16 step is 5906.25 samples.
    TowerRig rig (44100.0, 512);
    rig.values[tt::rowHuman] = 0.0f;
    rig.run (30000, 512);
    const auto starts = samplesOf (rig.noteOns());
    ASSERT_GE (starts.size(), 5u);
    EXPECT_EQ (std::vector<std::int64_t> (starts.begin(), starts.begin() + 5),
              (std::vector<std::int64_t> { 0, 5906, 11813, 17719, 23625 }));
}

TEST_F (Exact, RateAndSwingPlaceTheSteps)
{
    set (0, tt::fieldRate, 2.0f);  // 1/4
    rig.run (24000 * 4, 512);
    EXPECT_EQ (samplesOf (rig.noteOns()), (std::vector<std::int64_t> { 0, 24000, 48000, 72000 }));

    ExactRig swung;
    swung.set (0, tt::fieldRate, 2.0f);
    swung.rig.values[tt::rowSwing] = 0.75f;  // odd steps 0.495 of a step late
    swung.rig.run (24000 * 4, 512);
    EXPECT_EQ (samplesOf (swung.rig.noteOns()), (std::vector<std::int64_t> { 0, 35880, 48000, 83880 }));
}

TEST (RingerGrid, EveryRateChoiceHasItsBeats)
{
    const double beats[] = { 4.0, 2.0, 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ (Engine::getRateBeats (i), beats[i]);
    EXPECT_DOUBLE_EQ (Engine::getRateBeats (-1), 4.0);
    EXPECT_DOUBLE_EQ (Engine::getRateBeats (12), 0.125);
}

TEST_F (Exact, VelocitiesFollowTheCardAndTheRow)
{
    set (0, tt::fieldMethod, (float) Ringing::hunt);
    rig.hold (0, { 60, 64, 67, 71 });
    rig.run (6000 * 8, 512);
    EXPECT_EQ (velocitiesOf (rig.noteOns()), (std::vector<int> { 96, 79, 79, 79, 90, 74, 74, 74 }));
}

TEST_F (Exact, LowerBellsRingLongerByWeight)
{
    struct Case
    {
        float gate, weight;
        std::vector<std::int64_t> lengths;  // bells 0 (treble) to 4 (tenor)
    };
    const Case cases[] = {
        { 1.0f, 1.0f, { 6000, 8250, 10500, 12750, 15000 } },
        { 0.6f, 0.35f, { 3600, 4072, 4545, 5017, 5490 } },
        { 0.6f, 0.0f, { 3600, 3600, 3600, 3600, 3600 } },
    };
    for (const auto& c : cases)
    {
        ExactRig t;
        t.set (0, tt::fieldMethod, (float) Ringing::rounds);
        t.set (0, tt::fieldGate, c.gate);
        t.rig.values[tt::rowWeight] = c.weight;
        t.rig.hold (0, { 60, 62, 64, 65, 67 });
        t.rig.run (6000 * 5 + 20000, 512);
        const auto played = t.rig.played();
        ASSERT_GE (played.size(), 5u);
        for (size_t b = 0; b < 5; ++b)
            EXPECT_EQ (played[b].length, c.lengths[b]) << c.gate << " " << b;
    }
}

TEST_F (Exact, ShiftStartsEveryPassThroughTheCardLater)
{
    set (0, tt::fieldMethod, (float) Ringing::rounds);
    set (0, tt::fieldShift, 1.0f);
    rig.hold (0, { 60, 64, 67, 71 });
    rig.run (6000 * 12, 512);
    // PLAIN (K o o o): pass 0 K o o o, pass 1 o o o K, pass 2 o o K o; rows of four alternate
    // 1.0 and 0.94.
    EXPECT_EQ (velocitiesOf (rig.noteOns()), (std::vector<int> { 96, 79, 79, 79, 74, 74, 74, 90, 79, 79, 96, 79 }));
}

TEST_F (Exact, GapLeavesAStepOfAirAfterEveryOtherRow)
{
    set (0, tt::fieldMethod, (float) Ringing::rounds);
    rig.values[tt::rowGap] = 1.0f;
    rig.hold (0, { 60, 64, 67, 71 });
    rig.run (6000 * 28, 512);

    std::set<std::int64_t> silent;
    const auto starts = samplesOf (rig.noteOns());
    for (std::int64_t s = 0; s < 28; ++s)
        if (std::find (starts.begin(), starts.end(), s * 6000) == starts.end())
            silent.insert (s);
    // Rows of four: after the second row (steps 0-7) step 8 rests though it is a KNOT; then
    // rows at 9-12 and 13-16, rest 17; rows 18-21, 22-25, rest 26.
    EXPECT_EQ (silent, (std::set<std::int64_t> { 8, 17, 26 }));

    // The row after the gap starts from its first place again.
    EXPECT_EQ (notesOf (rig.noteOns())[8], 71);
}

TEST_F (Exact, FireIsNeverGapped)
{
    set (0, tt::fieldMethod, (float) Ringing::fire);
    rig.values[tt::rowGap] = 1.0f;
    rig.hold (0, { 60, 64, 67 });
    rig.run (6000 * 12, 512);
    EXPECT_EQ (rig.noteOns().size(), 36u);
}

TEST_F (Exact, ARingerPassesOverABellAnotherStillSounds)
{
    // A: one long strike a beat; B: short sixteenths on channel 2.
    set (0, tt::fieldMethod, (float) Ringing::rounds);
    set (0, tt::fieldRate, 2.0f);
    set (0, tt::fieldGate, 0.5f);
    set (1, tt::fieldOn, 1.0f);
    set (1, tt::fieldMethod, (float) Ringing::rounds);
    set (1, tt::fieldRate, 6.0f);
    set (1, tt::fieldCard, 0.0f);
    set (1, tt::fieldGate, 0.1f);
    set (1, tt::fieldOctave, 0.0f);
    set (1, tt::fieldChannel, 2.0f);
    rig.values[tt::rowWeight] = 0.0f;
    rig.hold (0, { 60, 64, 67 });
    rig.run (6000 * 3, 512);

    const auto a = onChannel (rig.noteOns(), 1);
    const auto b = onChannel (rig.noteOns(), 2);
    ASSERT_EQ (a.size(), 1u);
    EXPECT_EQ (a[0].note(), 67);
    // B's first place is the treble, which A sounds until 12000: it takes the next bell; at
    // 12000 A's note has ended and B's row starts on the treble again.
    EXPECT_EQ (notesOf (b), (std::vector<int> { 64, 60, 67 }));
}

TEST_F (Exact, WithEveryBellBusyTheRingerStrikesAnyway)
{
    set (0, tt::fieldMethod, (float) Ringing::fire);
    set (0, tt::fieldGate, 2.0f);
    set (1, tt::fieldOn, 1.0f);
    set (1, tt::fieldMethod, (float) Ringing::rounds);
    set (1, tt::fieldRate, 6.0f);
    set (1, tt::fieldCard, 0.0f);
    set (1, tt::fieldOctave, 0.0f);
    set (1, tt::fieldChannel, 2.0f);
    rig.hold (0, { 60, 64, 67 });
    rig.run (6000 * 2, 512);

    // Every bell sounds under A's FIRE: B tries all three places and strikes the third.
    EXPECT_EQ (notesOf (onChannel (rig.noteOns(), 2)), (std::vector<int> { 60, 60 }));
}

//==============================================================================
// FIRE.

struct FireRig : ExactRig
{
    FireRig()
    {
        set (0, tt::fieldMethod, (float) Ringing::fire);
        rig.values[tt::rowWeight] = 0.0f;
        rig.hold (0, { 76, 72, 67, 64, 60 });
    }

    /** The notes of the step at `step` (1/16 steps). */
    std::vector<RigEvent> stepNotes (int step) const
    {
        std::vector<RigEvent> out;
        for (const auto& e : rig.noteOns())
            if (e.sample >= step * 6000 && e.sample < (step + 1) * 6000)
                out.push_back (e);
        return out;
    }
};

struct Fire : ::testing::Test, FireRig
{
};

TEST_F (Fire, StrikesTheWholeRowFromTheLowestBellUp)
{
    rig.run (6000 * 2, 512);
    const auto first = stepNotes (0);
    EXPECT_EQ (notesOf (first), (std::vector<int> { 60, 64, 67, 72, 76 }));
    EXPECT_EQ (samplesOf (first), (std::vector<std::int64_t> (5, 0)));  // STRUM 0: all at once
    EXPECT_EQ (velocitiesOf (first), (std::vector<int> (5, 86)));      // KNOT: 96 x 0.9
    EXPECT_EQ (velocitiesOf (stepNotes (1)), (std::vector<int> (5, 67))); // OVER, odd row: 96 x 0.82 x 0.94 x 0.9
    EXPECT_EQ (rig.engine->ringers[0].currentBell, -1);                 // FIRE leaves it alone
}

TEST_F (Fire, StrumRollsTheRow)
{
    set (0, tt::fieldStrum, 1.0f);
    rig.run (6000, 512);
    // A step of 1/16 over five bells: 0.025 beats, 600 samples apart.
    EXPECT_EQ (samplesOf (stepNotes (0)), (std::vector<std::int64_t> { 0, 600, 1200, 1800, 2400 }));
}

TEST_F (Fire, BobsLiftTheLowestBellsAndSinglesLowerTheHighest)
{
    struct Case
    {
        int offset;
        std::vector<int> notes;
    };
    const Case cases[] = {
        { 2, { 72, 76, 67, 72, 76 } },
        { -3, { 60, 64, 55, 60, 64 } },
        { 5, { 72, 76, 79, 84, 88 } },
    };
    for (const auto& c : cases)
    {
        FireRig f;
        f.rig.block (512);  // step 0
        f.rig.engine->ringers[0].ringing.fireOffset = c.offset;
        f.rig.runTo (6000 * 2, 512);
        EXPECT_EQ (notesOf (f.stepNotes (1)), c.notes) << c.offset;
    }
}

TEST_F (Fire, CallsMoveTheOctavesAtTheNextRow)
{
    rig.block (512);
    rig.noteOn (rig.now + 10, 24);  // BOB
    rig.runTo (6000 + 100, 512);
    rig.noteOn (rig.now + 10, 24);
    rig.runTo (6000 * 4, 512);
    EXPECT_EQ (notesOf (stepNotes (1)), (std::vector<int> { 60, 64, 67, 72, 76 }));  // called after step 0 struck
    EXPECT_EQ (notesOf (stepNotes (2)), (std::vector<int> { 72, 64, 67, 72, 76 }));
    EXPECT_EQ (notesOf (stepNotes (3)), (std::vector<int> { 72, 76, 67, 72, 76 }));
}

//==============================================================================
// CLIP.

struct ClipRig : ExactRig
{
    ClipRig()
    {
        set (0, tt::fieldMethod, (float) Ringing::clip);
        set (0, tt::fieldGate, 1.0f);
    }

    void load (std::vector<tt::ClipNote> notes, double beats = 4.0)
    {
        auto m = tt::Material::makeDefault();
        m.ringerClips[0].notes = std::move (notes);
        m.ringerClips[0].beats = beats;
        rig.useMaterial (m);
    }
};

struct Clip : ::testing::Test, ClipRig
{
};

TEST_F (Clip, PlaysItsNotesEveryPassWithTheirVelocitiesAndLengths)
{
    rig.values[tt::rowTownOn] = 0.0f;  // a clip needs no bells
    load ({ { 0.0, 0.5, 62, 100 }, { 0.25, 0.25, 65, 80 }, { 2.5, 1.0, 69, 127 } });
    rig.run (24000 * 8, 512);

    const auto played = rig.played();
    ASSERT_EQ (played.size(), 6u);
    // PLAIN: the note on step 0 is a KNOT (x 1.12), the one on step 1 an OVER; step 10 an OVER.
    const std::int64_t starts[] = { 0, 6000, 60000, 96000, 102000, 156000 };
    const int velocities[] = { 108, 77, 122, 108, 77, 122 };
    const std::int64_t lengths[] = { 12000, 6000, 24000, 12000, 6000, 24000 };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (played[i].sample, starts[i]) << i;
        EXPECT_EQ (played[i].velocity, velocities[i]) << i;
        EXPECT_EQ (played[i].length, lengths[i]) << i;
    }
    EXPECT_EQ (played[0].note, 62);  // no bells: RE-KEY does nothing
    EXPECT_EQ (rig.engine->viewSnapshot.ringers[0].currentBell, -1);
    EXPECT_EQ (rig.engine->viewSnapshot.ringers[0].method, Ringing::clip);
}

TEST_F (Clip, ReversePlaysTheClipBackwards)
{
    rig.values[tt::rowTownOn] = 0.0f;
    rig.values[tt::ringerClipRow (0, tt::fieldReverse)] = 1.0f;
    load ({ { 0.0, 1.0, 62, 100 } });
    rig.run (24000 * 12, 512);
    EXPECT_EQ (samplesOf (rig.noteOns()), (std::vector<std::int64_t> { 72000, 168000, 264000 }));
}

TEST_F (Clip, RekeyMovesNotesToTheNearestBellPitchClass)
{
    rig.hold (0, { 67, 64, 60 });
    load ({ { 0.0, 0.25, 62, 100 }, { 0.25, 0.25, 61, 100 }, { 0.5, 0.25, 64, 100 }, { 0.75, 0.25, 66, 100 },
            { 1.0, 0.25, 70, 100 } });
    rig.run (24000 * 2, 512);
    EXPECT_EQ (notesOf (rig.noteOns()), (std::vector<int> { 60, 60, 64, 67, 72 }));

    ClipRig plain;
    plain.rig.values[tt::ringerClipRow (0, tt::fieldRekey)] = 0.0f;
    plain.rig.hold (0, { 67, 64, 60 });
    plain.load ({ { 0.0, 0.25, 62, 100 } });
    plain.rig.run (24000, 512);
    EXPECT_EQ (notesOf (plain.rig.noteOns()), (std::vector<int> { 62 }));
}

TEST_F (Clip, TheCardSilencesNotesOnItsRestsAndAnEmptyClipRests)
{
    rig.values[tt::rowTownOn] = 0.0f;
    set (0, tt::fieldCard, 3.0f);  // BASKET: K o . .
    load ({ { 0.0, 0.25, 60, 100 }, { 0.25, 0.25, 61, 100 }, { 0.5, 0.25, 62, 100 }, { 0.75, 0.25, 63, 100 } });
    rig.run (24000, 512);
    EXPECT_EQ (notesOf (rig.noteOns()), (std::vector<int> { 60, 61 }));

    ClipRig empty;
    empty.rig.values[tt::rowTownOn] = 0.0f;
    empty.rig.run (24000, 512);
    EXPECT_TRUE (empty.rig.noteOns().empty());
}

TEST_F (Clip, AHugeNoteLengthIsLimitedNotWrapped)
{
    rig.values[tt::rowTownOn] = 0.0f;
    load ({ { 0.0, 1.0e12, 60, 100 }, { 1.0, -5.0, 61, 100 } });
    rig.run (24000 * 2, 512);
    ASSERT_EQ (rig.noteOns().size(), 2u);
    ASSERT_EQ (rig.engine->active.size(), 1u);  // the negative length lasts one sample
    EXPECT_EQ (rig.engine->active[0].note, 60);
    EXPECT_GT (rig.engine->active[0].offSample, 1 << 29);
    rig.bypass();
    EXPECT_TRUE (rig.sounding().empty());
}

//==============================================================================
// THE DAY's fills.

TEST (DayFill, TheHashIsFixedPerRingerAndStep)
{
    EXPECT_NEAR (Engine::fillHash (0, 0), 0.921736, 1e-6);
    EXPECT_NEAR (Engine::fillHash (1, 0), 0.183627, 1e-6);
    EXPECT_NEAR (Engine::fillHash (2, 0), 0.008560, 1e-6);
    EXPECT_NEAR (Engine::fillHash (3, 0), 0.103120, 1e-6);

    const std::set<int> filledA = { 1, 2, 3, 7, 12, 14 };
    const std::set<int> filledB = { 1, 5, 6, 7, 9, 11, 13, 14, 15 };
    for (int c = 0; c < 16; ++c)
    {
        EXPECT_EQ (Engine::fillHash (c, 0) < 0.5, (bool) filledA.count (c)) << c;
        EXPECT_EQ (Engine::fillHash (c, 1) < 0.5, (bool) filledB.count (c)) << c;
    }
}

TEST (DayFill, AtFullWeightTheChosenRestsSound)
{
    // Noon of a 32-bar day with DEPTH 1: weight 1, so rests whose hash is below 0.5 sound.
    TowerRig rig (48000.0, 48000);
    rig.values[tt::rowHuman] = 0.0f;
    rig.values[tt::rowDayOn] = 1.0f;
    rig.values[tt::rowDayDepth] = 1.0f;
    rig.values[tt::ringerRow (0, tt::fieldCard)] = 3.0f;  // BASKET: K o . .
    rig.hosted (true, 96.0);
    rig.block (48000);  // eight steps in one piece
    std::set<std::int64_t> steps;
    for (const auto& e : rig.noteOns())
        steps.insert (e.sample / 6000);
    // Card steps 2, 3 and 7 are rests filled by the day; 6 stays a rest.
    EXPECT_EQ (steps, (std::set<std::int64_t> { 0, 1, 2, 3, 4, 5, 7 }));
}

//==============================================================================
// HUMAN.

TEST (Human, VelocityAndLatenessStayInTheirRangeAndRepeatAfterPrepare)
{
    auto play = [] (TowerRig& rig)
    {
        rig.values[tt::rowTempo] = 120.0f;
        rig.values[tt::rowHuman] = 1.0f;
        rig.values[tt::ringerRow (0, tt::fieldMethod)] = (float) Ringing::rounds;
        rig.values[tt::ringerRow (0, tt::fieldCard)] = 0.0f;
        rig.hold (0, { 60, 64, 67, 71 });
        rig.run (6000 * 64, 512);
        return rig.played();
    };

    TowerRig first (48000.0, 512);
    const auto a = play (first);
    ASSERT_EQ (a.size(), 64u);
    std::set<int> velocities;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto late = a[i].sample - (std::int64_t) i * 6000;
        EXPECT_GE (late, 0);
        EXPECT_LT (late, 720);  // 0.12 of a step
        const double nominal = 96.0 * (i % 4 == 0 ? 1.0 : 0.82) * ((i / 4) % 2 == 1 ? 0.94 : 1.0);
        EXPECT_LE (std::abs (a[i].velocity - nominal), 18.5);
        velocities.insert (a[i].velocity);
    }
    EXPECT_GT (velocities.size(), 10u);

    // A prepared engine draws the same again.
    TowerRig second (48000.0, 512);
    second.engine->random.setSeed (99);
    second.engine->prepare (48000.0, 512);
    const auto b = play (second);
    ASSERT_EQ (b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].sample, b[i].sample);
        EXPECT_EQ (a[i].velocity, b[i].velocity);
    }
}

//==============================================================================
// Waiting and resting.

TEST_F (Exact, ARingerThatWaitedLongForBellsComesInOnTheGrid)
{
    rig.values[tt::rowTownOn] = 0.0f;
    rig.run (48000 * 600, 2048);  // ten minutes without bells
    const auto keyAt = rig.now + 100;
    rig.noteOn (keyAt, 60);
    rig.runTo (rig.now + 12000, 512);

    const auto ons = rig.noteOns();
    ASSERT_FALSE (ons.empty());
    // The first step at or after the start of the block that held the key.
    const std::int64_t blockStart = keyAt - 100;
    EXPECT_EQ (ons[0].sample, (blockStart + 5999) / 6000 * 6000);
    EXPECT_EQ (rig.engine->ringers[0].cardStep, (std::int64_t) ons.size());  // waited steps are not counted
    EXPECT_EQ (ons[0].velocity(), 96);                                     // so the card starts on its KNOT
}

TEST_F (Exact, ARingerThatRestedTakesTheStepOnWhichItComesBack)
{
    // Blocks of one step: ringer B rests for two blocks and comes back exactly on step 2.
    set (1, tt::fieldRate, 6.0f);
    set (1, tt::fieldChannel, 2.0f);
    rig.run (6000 * 2, 6000);
    set (1, tt::fieldOn, 1.0f);
    rig.run (6000 * 2, 6000);
    EXPECT_EQ (samplesOf (onChannel (rig.noteOns(), 2)), (std::vector<std::int64_t> { 12000, 18000 }));
}
} // namespace
