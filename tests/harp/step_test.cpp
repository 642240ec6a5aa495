// The harp's step: which strings each MODE walks, CHANGE, the lanes, the performance keys, the
// arc, the opening and the order of the random draws.

#include "harp/Engine.h"
#include "harp/StepRig.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace keld::rowandel;

namespace
{
using namespace keld::rowandel::steptest;

// ---------------------------------------------------------------------------------------------

struct ModeCase
{
    // A case's label, printed with its failure.
    const char* name;
    int mode;
    int octaves;
    int direction;
    // Only ORDER depends on this order; every other mode sorts the strings.
    std::vector<int> keys; // in the order pressed
    // The note of each successive step; its length sets how many steps are played.
    std::vector<int> expected;
};

// Octaves add copies of the keys 12 semitones apart: UP stacks them above, DOWN below, and BOTH
// around the keys. For example UP 3 BOTH on 60 gives strings 48, 60, 72. UP-DOWN does not repeat
// its turning notes (60 64 67 64), while UP & DOWN plays each end twice (60 64 67 67 64 60).
TEST (HarpStep, EachModeWalksItsPathOverOctavesAndDirections)
{
    const std::vector<ModeCase> cases {
        { "UP 1", modeUp, 1, octDirUp, { 60, 64, 67 }, { 60, 64, 67, 60, 64, 67 } },
        { "DOWN 1", modeDown, 1, octDirUp, { 60, 64, 67 }, { 67, 64, 60, 67, 64, 60 } },
        { "UP-DOWN 1", modeUpDown, 1, octDirUp, { 60, 64, 67 }, { 60, 64, 67, 64, 60, 64, 67, 64 } },
        { "UP & DOWN 1", modeUpAndDown, 1, octDirUp, { 60, 64, 67 }, { 60, 64, 67, 67, 64, 60, 60, 64 } },
        { "DOWN-UP 1", modeDownUp, 1, octDirUp, { 60, 64, 67 }, { 67, 64, 60, 64, 67, 64, 60 } },
        { "ORDER 1, pressed G C E", modeOrder, 1, octDirUp, { 67, 60, 64 }, { 67, 60, 64, 67 } },
        { "CONVERGE 1", modeConverge, 1, octDirUp, { 60, 64, 67 }, { 60, 67, 64, 60, 67, 64 } },
        { "DIVERGE 1", modeDiverge, 1, octDirUp, { 60, 64, 67 }, { 64, 67, 60, 64 } },
        { "THUMB 1", modeThumb, 1, octDirUp, { 60, 64, 67 }, { 60, 64, 60, 67, 60, 64 } },
        { "PINKY 1", modePinky, 1, octDirUp, { 60, 64, 67 }, { 60, 67, 64, 67, 60, 67 } },
        { "CONVERGE 2 UP", modeConverge, 2, octDirUp, { 60, 64, 67 }, { 60, 79, 64, 76, 67, 72, 60 } },
        { "THUMB 2 UP", modeThumb, 2, octDirUp, { 60, 64, 67 }, { 60, 64, 60, 67, 60, 72, 60, 76, 60, 79, 60, 64 } },
        { "PINKY 2 DOWN", modePinky, 2, octDirDown, { 60, 64, 67 }, { 48, 67, 52, 67, 55, 67, 60, 67, 64, 67, 48 } },
        { "UP-DOWN 2 BOTH", modeUpDown, 2, octDirBoth, { 60, 64, 67 }, { 48, 52, 55, 60, 64, 67, 64, 60, 55, 52, 48 } },
        { "DOWN-UP 2 UP", modeDownUp, 2, octDirUp, { 60, 64, 67 }, { 79, 76, 72, 67, 64, 60, 64, 67, 72, 76, 79 } },
        { "ORDER 2 UP, pressed E C", modeOrder, 2, octDirUp, { 64, 60 }, { 64, 60, 76, 72, 64 } },
        { "DOWN 3 DOWN", modeDown, 3, octDirDown, { 60, 64, 67 }, { 67, 64, 60, 55, 52, 48, 43, 40, 36, 67 } },
        { "UP & DOWN 3 BOTH", modeUpAndDown, 3, octDirBoth, { 60, 64, 67 }, { 48, 52, 55, 60, 64, 67, 72, 76, 79, 79, 76 } },
        { "DIVERGE 3 UP", modeDiverge, 3, octDirUp, { 60, 64, 67 }, { 76, 79, 72, 84, 67, 88, 64, 91, 60, 76 } },
        { "CONVERGE 3 DOWN", modeConverge, 3, octDirDown, { 60, 64, 67 }, { 36, 67, 40, 64, 43, 60, 48, 55, 52, 36 } },
        { "ORDER 3 DOWN, pressed G C E", modeOrder, 3, octDirDown, { 67, 60, 64 }, { 43, 36, 40, 55, 48, 52, 67, 60, 64, 43 } },
        { "UP 3 BOTH", modeUp, 3, octDirBoth, { 60 }, { 48, 60, 72, 48 } },
        { "one key, UP 2 UP", modeUp, 2, octDirUp, { 60 }, { 60, 72, 60, 72 } },
        { "UP-DOWN, two strings", modeUpDown, 1, octDirUp, { 60, 64 }, { 60, 64, 60, 64 } },
        { "UP & DOWN, two strings", modeUpAndDown, 1, octDirUp, { 60, 64 }, { 60, 64, 64, 60, 60, 64 } },
        { "DOWN-UP, two strings", modeDownUp, 1, octDirUp, { 60, 64 }, { 64, 60, 64, 60 } },
        { "THUMB, one string", modeThumb, 1, octDirUp, { 60 }, { 60, 60, 60 } },
        { "PINKY, one string", modePinky, 1, octDirUp, { 60 }, { 60, 60, 60 } },
        { "CHORD, one string", modeChord, 1, octDirUp, { 60 }, { 60, 60 } },
    };

    for (const auto& c : cases)
    {
        // A fresh rig per case, so no walk position or counter carries over from the previous
        // mode.
        StepRig rig;
        rig.v[rowMode] = (float) c.mode;
        rig.v[rowOctaves] = (float) c.octaves;
        rig.v[rowOctDir] = (float) c.direction;
        // The keys are pressed straight into the engine's held set at velocity 100, one after
        // another.
        for (int k : c.keys)
            rig.e->held.press (k, 100);

        // Both sides go through show, so a failure prints the played and the expected notes in the
        // same form.
        EXPECT_EQ (show (rig.playNotes ((int) c.expected.size())), show (c.expected)) << c.name;
    }
}

// CHORD sounds all strings on each step, lowest first. The second half shows that REVERSE reverses
// the notes but keeps the velocities in string order.
TEST (HarpStep, ChordPlaysEveryStringOnEveryStepAndReverseTurnsItsOrder)
{
    StepRig rig;
    rig.v[rowMode] = (float) modeChord;
    rig.v[rowOctaves] = 2.0f;
    rig.v[rowStrum] = 0.0f;
    rig.e->held.press (60, 90);
    rig.e->held.press (64, 100);
    rig.e->held.press (67, 110);

    // Over two octaves the three keys give six strings, 60 to 79, and both steps must play all
    // six.
    rig.steps (2);
    for (int k = 0; k < 2; ++k)
    {
        std::vector<int> notes;
        for (const auto& m : rig.onsOfStep (k))
            notes.push_back (m.note);
        EXPECT_EQ (show (notes), show ({ 60, 64, 67, 72, 76, 79 }));
    }

    // REVERSE turns the notes round; the i-th note keeps the i-th string's velocity.
    rig.v[rowReverse] = 1.0f;
    rig.step();
    std::vector<int> notes, velocities;
    for (const auto& m : rig.onsOfStep (2))
    {
        notes.push_back (m.note);
        velocities.push_back (m.velocity);
    }
    EXPECT_EQ (show (notes), show ({ 79, 76, 72, 67, 64, 60 }));
    // The velocities keep the string order (90, 100, 110 over each octave), so 79 now sounds at
    // 90: a velocity goes with the position in the chord, not with the note.
    EXPECT_EQ (show (velocities), show ({ 90, 100, 110, 90, 100, 110 }));
}

TEST (HarpStep, ReverseWalksThePathAndTheLanesBackwards)
{
    StepRig rig;
    rig.hold ({ 60, 64, 67 });
    // A four-step octave lane that lifts only its last step by an octave.
    rig.setLane (laneOctave, { 0, 0, 0, 1 });

    EXPECT_EQ (show (rig.playNotes (3)), show ({ 60, 64, 67 }));
    // The first three steps read lane steps 0 to 2, all 0, so no octave is added; the counter then
    // stands at 3.
    EXPECT_EQ (rig.e->laneCounter, 3);

    // The walk turns at its place; the lane counter counts down (3, 2, 1, 0, -1 = 3).
    rig.v[rowReverse] = 1.0f;
    // The lane is read at counters 3, 2, 1, 0 and -1, which wraps to 3, so the first and last of
    // the five notes gain an octave (72 and 79). The stored counter itself goes below zero.
    EXPECT_EQ (show (rig.playNotes (5)), show ({ 72, 67, 64, 60, 79 }));
    EXPECT_EQ (rig.e->laneCounter, -2);
}

// ---------------------------------------------------------------------------------------------

TEST (HarpStep, RandomNeverRepeatsAStringAndDrawsInTheStepsOrder)
{
    // Two strings alternate strictly.
    {
        // The rig's argument seeds the engine's generator, which the juce::Random references below
        // replay with the same seed.
        StepRig rig (3);
        rig.v[rowMode] = (float) modeRandom;
        rig.hold ({ 60, 64 });
        const auto notes = rig.playNotes (12);
        // With two strings, never repeating a string means the notes must alternate strictly.
        for (size_t i = 1; i < notes.size(); ++i)
            EXPECT_NE (notes[i], notes[i - 1]);
    }

    // Three strings: the notes follow the generator drawn three times and then once per step.
    StepRig rig (11);
    rig.v[rowMode] = (float) modeRandom;
    rig.hold ({ 60, 64, 67 });
    const auto notes = rig.playNotes (24);

    // Reference model of RANDOM: three floats are drawn on each step before the string is picked.
    juce::Random reference (11);
    const int strings[] = { 60, 64, 67 };
    int last = -1;
    std::vector<int> expected;
    for (int k = 0; k < 24; ++k)
    {
        reference.nextFloat();
        reference.nextFloat();
        reference.nextFloat();
        // The first pick chooses among all three strings. Later picks choose among two and shift
        // an index at or above the last one up by one, which skips the last string: with last = 1,
        // a draw of 1 becomes 2 and a draw of 0 stays 0.
        int h = 0;
        if (last >= 0)
        {
            h = reference.nextInt (2);
            if (h >= last)
                ++h;
        }
        else
        {
            h = reference.nextInt (3);
        }
        last = h;
        expected.push_back (strings[h]);
    }
    EXPECT_EQ (show (notes), show (expected));
}

TEST (HarpStep, WalkMovesOneStringAtATimeAndTurnsAtTheEnds)
{
    // Seed 5, replayed by the reference below.
    StepRig rig (5);
    rig.v[rowMode] = (float) modeWalk;
    rig.v[rowOctaves] = 2.0f;
    rig.hold ({ 60, 64, 67 });
    // C E G over two octaves upward make these six strings.
    const std::vector<int> strings { 60, 64, 67, 72, 76, 79 };
    const auto notes = rig.playNotes (40);

    juce::Random reference (5);
    int at = 0;
    std::vector<int> expected;
    for (int k = 0; k < 40; ++k)
    {
        // The same three floats per step come first; then nextBool chooses the direction.
        for (int d = 0; d < 3; ++d)
            reference.nextFloat();
        const int move = reference.nextBool() ? 1 : -1;
        // A move past either end is reflected: from 5 a step of +1 goes to 4, and from 0 a step of
        // -1 goes to 1. Since at starts at 0, the first note is always 64.
        at = (at + move < 0 || at + move > 5) ? at - move : at + move;
        expected.push_back (strings[(size_t) at]);
    }
    EXPECT_EQ (show (notes), show (expected));
}

struct DrawCase
{
    const char* name;
    int mode;
    std::vector<int> keys;
    int fourthDraws; // 0 none, 1 nextInt, 2 nextBool
    // REST held down; its case uses -1 for fourthDraws, so the reference below draws nothing at
    // all.
    bool rest = false;
    // Sets a one-step gate lane of 0, so every step is a gate rest.
    bool gateRest = false;
};

// The cases show which steps draw: a played step three floats, RANDOM one nextInt more, WALK with
// two or more strings one nextBool more. A gate rest draws only the three, and the REST key none.
TEST (HarpStep, ThreeDrawsEveryPlayedStepAndAFourthOnlyForRandomAndWalk)
{
    const std::vector<DrawCase> cases {
        { "UP", modeUp, { 60, 64, 67 }, 0 },
        { "CHORD", modeChord, { 60, 64, 67 }, 0 },
        { "THUMB", modeThumb, { 60, 64, 67 }, 0 },
        { "WALK, one string", modeWalk, { 60 }, 0 },
        { "WALK", modeWalk, { 60, 64 }, 2 },
        { "RANDOM", modeRandom, { 60, 64, 67 }, 1 },
        { "RANDOM, one string", modeRandom, { 60 }, 1 },
        { "gate rest chooses no note", modeRandom, { 60, 64, 67 }, 0, false, true },
        { "REST draws nothing", modeRandom, { 60, 64, 67 }, -1, true },
    };

    for (const auto& c : cases)
    {
        StepRig rig (21);
        rig.v[rowMode] = (float) c.mode;
        rig.v[rowRest] = c.rest ? 1.0f : 0.0f;
        if (c.gateRest)
            rig.setLane (laneGate, { 0.0f });
        for (int k : c.keys)
            rig.e->held.press (k, 100);
        // Six steps, mirrored by six rounds of draws in the reference.
        rig.steps (6);

        juce::Random reference (21);
        // A case with fourthDraws of -1 skips the loop, so the reference stays at its seed.
        if (c.fourthDraws >= 0)
        {
            for (int k = 0; k < 6; ++k)
            {
                reference.nextFloat();
                reference.nextFloat();
                reference.nextFloat();
                if (c.fourthDraws == 1)
                    reference.nextInt (2);
                else if (c.fourthDraws == 2)
                    reference.nextBool();
            }
        }
        // Both generators draw one more value; they agree only if the engine made exactly the
        // draws the reference made.
        EXPECT_EQ (rig.e->random.nextInt64(), reference.nextInt64()) << c.name;
    }
}

TEST (HarpStep, TheSameSeedGivesTheSamePerformance)
{
    // Drives a step-rig run with random mode, chance and ornament lanes and the arc's ornaments,
    // all of which draw from the seeded generator.
    const auto perform = [] (int seed)
    {
        StepRig rig (seed);
        rig.v[rowMode] = (float) modeRandom;
        rig.v[rowOctaves] = 2.0f;
        rig.hold ({ 60, 63, 67, 70 });
        rig.setLane (laneChance, { 1.0f, 0.5f, 0.7f });
        rig.setLane (laneOrnament, { 0, 0, 0, 1, 0 });
        rig.v[rowArcOn] = 1.0f;
        rig.v[rowArcOrnaments] = 1.0f;
        rig.v[rowArcBars] = 0.0f;
        rig.steps (64);
        std::vector<int> r;
        // Packs each event into one int, at x 1000 + note x 2 + on. Note x 2 + 1 is at most 255,
        // below 1000, so a change in time, pitch or on/off always changes the value.
        for (const auto& m : rig.midi)
            r.push_back ((int) m.at * 1000 + m.note * 2 + (m.on ? 1 : 0));
        return r;
    };
    EXPECT_EQ (perform (99), perform (99));
    // A different seed must change at least one event.
    EXPECT_NE (perform (99), perform (100));
}

// ---------------------------------------------------------------------------------------------

TEST (HarpStep, ChangeDecidesWhenANewChordTakesOver)
{
    // KEEP PLACE: the walk goes on after the note last played.
    {
        StepRig rig;
        rig.hold ({ 60, 64, 67 });
        EXPECT_EQ (show (rig.playNotes (2)), show ({ 60, 64 }));
        // 71 joins the held C E G, so there are four strings, and KEEP PLACE goes on from 64 to
        // 67, then 71, then wraps to 60.
        rig.hold ({ 71 });
        EXPECT_EQ (show (rig.playNotes (3)), show ({ 67, 71, 60 }));
    }

    // RESTART: the walk and the lanes start again from their first step.
    {
        StepRig rig;
        rig.v[rowChange] = 1.0f;
        rig.setLane (laneOctave, { 0, 0, 1 });
        rig.hold ({ 60, 64, 67 });
        EXPECT_EQ (show (rig.playNotes (2)), show ({ 60, 64 }));
        rig.hold ({ 71 });
        // The walk and the three-step octave lane restart together: 60, 64, then 67 lifted to 79
        // by the lane's third step, then 71.
        EXPECT_EQ (show (rig.playNotes (4)), show ({ 60, 64, 79, 71 }));
    }

    // NEXT BEAT and NEXT BAR at 1/16 in 4/4: a key added before step 5 is taken at the first
    // step of the next beat (8) or bar (16).
    for (const auto& [change, first] : { std::pair { 2, 8 }, std::pair { 3, 16 } })
    {
        // At the default rate of 1/16 four steps make a beat, so after the key arrives before step
        // 5, the count stays 3 through step 7 (NEXT BEAT) or step 15 (NEXT BAR).
        StepRig rig;
        rig.v[rowChange] = (float) change;
        rig.hold ({ 60, 64, 67 });
        rig.steps (5);
        rig.hold ({ 71 });
        for (int k = 5; k < 20; ++k)
        {
            rig.step();
            EXPECT_EQ (rig.e->stringCount, k >= first ? 4 : 3) << "CHANGE " << change << " step " << k;
        }
    }

    // Letting go is taken at once, whatever CHANGE says: the next step finds no strings.
    {
        StepRig rig;
        rig.v[rowChange] = 3.0f;
        rig.hold ({ 60, 64, 67 });
        rig.steps (3);
        for (int k : { 60, 64, 67 })
            rig.release (k);
        // -1 stands for a step that played no note.
        EXPECT_EQ (show (rig.playNotes (1)), show ({ -1 }));
        EXPECT_EQ (rig.e->stringCount, 0);
    }
}

// A change of MODE, OCTAVES or OCTAVE DIRECTION takes effect on the next step, continuing from the
// note last played rather than starting over.
TEST (HarpStep, TurningModeOctavesOrDirectionOverAHeldChordIsHeardAtOnce)
{
    struct Case
    {
        const char* name;
        int mode, octaves, direction;
        std::vector<int> keys;
        // Steps played with the original settings before the row is changed.
        int before;
        // The row changed after those steps, and the value it is set to.
        int row;
        float to;
        std::vector<int> after;
    };
    // After `before` steps one row is turned; the walk goes on from the note last played.
    const std::vector<Case> cases {
        { "UP to DOWN", modeUp, 1, octDirUp, { 60, 64, 67 }, 2, rowMode, (float) modeDown, { 60, 67, 64, 60 } },
        { "OCTAVES 1 to 2", modeUp, 1, octDirUp, { 60, 64, 67 }, 2, rowOctaves, 2.0f, { 67, 72, 76, 79, 60 } },
        { "OCTAVE DIRECTION UP to DOWN", modeUp, 2, octDirUp, { 60, 64, 67 }, 2, rowOctDir, (float) octDirDown, { 67, 48, 52 } },
        { "UP to ORDER, pressed E C G", modeUp, 1, octDirUp, { 64, 60, 67 }, 1, rowMode, (float) modeOrder, { 67, 64, 60, 67 } },
        { "UP to CONVERGE", modeUp, 2, octDirUp, { 60, 64, 67 }, 3, rowMode, (float) modeConverge, { 72, 60, 79, 64 } },
    };

    for (const auto& c : cases)
    {
        StepRig rig;
        rig.v[rowMode] = (float) c.mode;
        rig.v[rowOctaves] = (float) c.octaves;
        rig.v[rowOctDir] = (float) c.direction;
        for (int k : c.keys)
            rig.e->held.press (k, 100);
        rig.steps (c.before);
        // Only one row changes, and nothing else in the engine is reset.
        rig.v[(size_t) c.row] = c.to;
        EXPECT_EQ (show (rig.playNotes ((int) c.after.size())), show (c.after)) << c.name;
    }

    // The same under a latched chord.
    StepRig rig;
    // With HOLD on, syncHold latches the held keys at sample 0, so releasing them afterwards
    // leaves the strings in place.
    rig.v[rowHold] = 1.0f;
    rig.hold ({ 60, 64, 67 });
    rig.e->syncHold (rig.v, 0);
    for (int k : { 60, 64, 67 })
        rig.release (k);
    EXPECT_EQ (show (rig.playNotes (2)), show ({ 60, 64 }));
    rig.v[rowMode] = (float) modeDown;
    // After 60, 64 the walk turns to DOWN from 64: 60, then it wraps to the top, 67, then 64.
    EXPECT_EQ (show (rig.playNotes (3)), show ({ 60, 67, 64 }));
}

// ---------------------------------------------------------------------------------------------

TEST (HarpStep, NoteRolesPickFromTheSortedStrings)
{
    // Note-lane roles 1 to 12 pick a string by its place in the sorted chord, whatever the walk is
    // doing.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> keys; // note, velocity
        // The value written into a one-step note lane.
        int role;
        // Written into the engine's newestKey; -1 means no newest key.
        int newest;
        int note;
        int velocity;
    };
    const std::vector<std::pair<int, int>> cmaj { { 60, 90 }, { 64, 100 }, { 67, 110 } };
    const std::vector<std::pair<int, int>> am7 { { 57, 80 }, { 60, 90 }, { 64, 100 }, { 67, 110 } };
    const std::vector<Case> cases {
        { "BASS", cmaj, 1, -1, 60, 90 },
        { "2ND", cmaj, 2, -1, 64, 100 },
        { "3RD", cmaj, 3, -1, 67, 110 },
        { "4TH wraps an octave up", cmaj, 4, -1, 72, 110 },
        { "5TH wraps an octave up", cmaj, 5, -1, 76, 110 },
        { "TOP", cmaj, 6, -1, 67, 110 },
        { "ROOT", cmaj, 7, -1, 60, 90 },
        { "THIRD", cmaj, 8, -1, 64, 100 },
        { "FIFTH", cmaj, 9, -1, 67, 110 },
        { "SEVENTH falls back to the highest", cmaj, 10, -1, 67, 110 },
        { "NEW", cmaj, 11, 64, 64, 100 },
        { "NEW not a string: the highest", cmaj, 11, 61, 67, 110 },
        { "REPEAT before any note: the lowest", cmaj, 12, -1, 60, 90 },
        { "ROOT of A minor seventh", am7, 7, -1, 57, 80 },
        { "THIRD of A minor seventh (minor)", am7, 8, -1, 60, 90 },
        { "FIFTH of A minor seventh", am7, 9, -1, 64, 100 },
        { "SEVENTH of A minor seventh", am7, 10, -1, 67, 110 },
        { "FIFTH of a chord without one: the lowest", { { 60, 90 }, { 64, 100 } }, 9, -1, 60, 90 },
        { "5TH over two strings", { { 60, 90 }, { 64, 100 } }, 5, -1, 84, 100 },
    };

    for (const auto& c : cases)
    {
        StepRig rig;
        for (const auto& [note, velocity] : c.keys)
            rig.e->held.press (note, velocity);
        // Set directly, because the NEW cases name a key that need not be held (61).
        rig.e->newestKey = c.newest;
        // A one-step lane, so the first step takes this role.
        rig.setLane (laneNote, { (float) c.role });
        rig.step();
        const auto ons = rig.onsOfStep (0);
        // Exactly one note is expected, since the default mode plays one string per step.
        ASSERT_EQ (ons.size(), 1u) << c.name;
        EXPECT_EQ (ons[0].note, c.note) << c.name;
        EXPECT_EQ (ons[0].velocity, c.velocity) << c.name;
    }

    // REPEAT plays the last note again, and a role does not move the walk.
    StepRig rig;
    rig.hold ({ 60, 64, 67 });
    rig.setLane (laneNote, { 0, 12, 12, 1, 0 });
    // Steps 0 to 4 read roles 0, REPEAT, REPEAT, BASS, 0. The three role steps all give 60, and
    // the fifth step's 64 shows the walk did not move while a role picked the note.
    EXPECT_EQ (show (rig.playNotes (5)), show ({ 60, 60, 60, 60, 64 }));
}

// In the table below the walk advances only on MODE steps: 60, 64, 67, 60 with the octave lane
// added, while BASS steps give 60, lifted to 72 on step 5.
TEST (HarpStep, LanesOfDifferentLengthsDriftAndSwitchedOffLanesAreNeutral)
{
    StepRig rig;
    rig.hold ({ 60, 64, 67 });
    rig.setLane (laneOctave, { 0, 1 });
    rig.setLane (laneNote, { 0, 0, 1 });
    // step:    0   1   2   3   4   5
    // octave:  0   1   0   1   0   1
    // role:  MODE MODE BASS MODE MODE BASS
    EXPECT_EQ (show (rig.playNotes (6)), show ({ 60, 76, 60, 79, 60, 72 }));

    rig.v[(size_t) laneOnRow (laneOctave)] = 0.0f;
    // With the octave lane off, the note lane still runs: steps 6 and 7 walk on to 64 and 67, and
    // step 8 is BASS.
    EXPECT_EQ (show (rig.playNotes (3)), show ({ 64, 67, 60 }));

    rig.v[rowLanesOn] = 0.0f;
    // With every lane off, the next MODE step in the walk is 60, so the plain walk plays 60, 64,
    // 67.
    EXPECT_EQ (show (rig.playNotes (3)), show ({ 60, 64, 67 }));
}

// ---------------------------------------------------------------------------------------------

TEST (HarpStep, FreezeRepeatsTheLastPlayedStepsAndHoldsTheCounters)
{
    // FREEZE LENGTH sets how many of the last played steps repeat. While frozen, neither the lane
    // counter nor the step counter moves.
    struct Case
    {
        const char* name;
        int played;
        int length;
        std::vector<int> frozen;
    };
    // Over two octaves the strings are 60 to 79. After six steps the last three are 72, 76, 79.
    // After five steps the last one is 76. With only two played, a length of four still loops just
    // those two.
    const std::vector<Case> cases {
        { "four of four", 4, 4, { 60, 64, 67, 72, 60, 64 } },
        { "two of four played", 2, 4, { 60, 64, 60, 64 } },
        { "last three of six", 6, 3, { 72, 76, 79, 72 } },
        { "one", 5, 1, { 76, 76, 76 } },
    };

    for (const auto& c : cases)
    {
        StepRig rig;
        rig.v[rowOctaves] = 2.0f;
        rig.v[rowFreezeLength] = (float) c.length;
        rig.hold ({ 60, 64, 67 });
        rig.steps (c.played);
        const auto lanes = rig.e->laneCounter;
        const auto stepsPlayed = rig.e->stepCounter;

        rig.v[rowFreeze] = 1.0f;
        EXPECT_EQ (show (rig.playNotes ((int) c.frozen.size())), show (c.frozen)) << c.name;
        EXPECT_TRUE (rig.e->freezeOn);
        EXPECT_EQ (rig.e->laneCounter, lanes) << c.name;
        EXPECT_EQ (rig.e->stepCounter, stepsPlayed) << c.name;
    }

    // Let go: the walk goes on from where it stood.
    StepRig rig;
    rig.v[rowOctaves] = 2.0f;
    rig.hold ({ 60, 64, 67 });
    rig.steps (4);
    rig.v[rowFreeze] = 1.0f;
    rig.steps (3);
    rig.v[rowFreeze] = 0.0f;
    // After 60, 64, 67, 72 and three frozen steps, the walk goes on at 76, as if the freeze never
    // happened.
    EXPECT_EQ (show (rig.playNotes (2)), show ({ 76, 79 }));
    EXPECT_FALSE (rig.e->freezeOn);

    // With nothing recorded FREEZE does nothing; from the first played step on it repeats it.
    StepRig fresh;
    fresh.v[rowFreeze] = 1.0f;
    fresh.hold ({ 60, 64, 67 });
    // The first step plays normally and is recorded; each frozen step after it repeats that one
    // step.
    EXPECT_EQ (show (fresh.playNotes (3)), show ({ 60, 60, 60 }));
}

TEST (HarpStep, FreezeReplaysAGateRestAsSilence)
{
    StepRig rig;
    rig.hold ({ 60, 64, 67 });
    // A gate of 0.001 rests the step, so every second step is silent.
    rig.setLane (laneGate, { 0.5f, 0.001f });
    // A rest chooses no note, so the walk waits; both counters and the ring move on.
    EXPECT_EQ (show (rig.playNotes (4)), show ({ 60, -1, 64, -1 }));
    EXPECT_EQ (rig.e->laneCounter, 4);
    EXPECT_EQ (rig.e->stepCounter, 4);
    // The rests are recorded in the ring as well, so four steps give a count of four.
    EXPECT_EQ (rig.e->freezeCount, 4);

    rig.v[rowFreezeLength] = 2.0f;
    rig.v[rowFreeze] = 1.0f;
    // Freezing the last two recorded steps replays 64 and the rest after it.
    EXPECT_EQ (show (rig.playNotes (4)), show ({ 64, -1, 64, -1 }));
}

TEST (HarpStep, RestKeyMovesTheCountersInSilenceAndLeavesTheRing)
{
    StepRig rig;
    rig.hold ({ 60, 64, 67 });
    rig.steps (2);
    const int count = rig.e->freezeCount;
    const int write = rig.e->freezeWrite;

    rig.v[rowRest] = 1.0f;
    EXPECT_EQ (show (rig.playNotes (3)), show ({ -1, -1, -1 }));
    // Three silent steps move both counters from 2 to 5, while the ring keeps its count and write
    // position.
    EXPECT_EQ (rig.e->laneCounter, 5);
    EXPECT_EQ (rig.e->stepCounter, 5);
    EXPECT_EQ (rig.e->freezeCount, count);
    EXPECT_EQ (rig.e->freezeWrite, write);

    rig.v[rowRest] = 0.0f;
    // The walk waited during the rest, so it goes on from 64: 67, then 60.
    EXPECT_EQ (show (rig.playNotes (2)), show ({ 67, 60 }));
}

TEST (HarpStep, FillDoublesSingleHitsForcesChanceAndOpensTheGate)
{
    StepRig rig;
    rig.hold ({ 60 });
    rig.v[rowFill] = 1.0f;
    rig.setLane (laneChance, { 0.0f });
    rig.setLane (laneGate, { 0.0f });
    // FILL overrides both the chance of 0 and the gate of 0 and doubles the single hit.
    rig.step();
    const auto ons = rig.onsOfStep (0);
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0].at, 0);
    // The step at 1/16 is 6000 samples at 120 BPM and 48 kHz, so the second hit falls half a step
    // in, at 3000.
    EXPECT_EQ (ons[1].at, 3000);

    // Gate factor 1 at GATE 0.5 over a half-step hit: int(3000 x 0.5) = 1500 samples.
    ASSERT_EQ (rig.e->freezeRing[0].count, 2);
    // The note's length is kept as a share of the 6000-sample step: 0.25 of it is the 1500
    // samples.
    EXPECT_FLOAT_EQ (rig.e->freezeRing[0].notes[0].length * 6000.0f, 1500.0f);

    // Three and four hits stay.
    StepRig more;
    more.hold ({ 60 });
    more.v[rowFill] = 1.0f;
    more.setLane (laneRatchet, { 3.0f });
    more.step();
    // FILL doubles only a single hit: a ratchet of three plays three.
    EXPECT_EQ (more.onsOfStep (0).size(), 3u);
}

TEST (HarpStep, ChanceZeroNeverSoundsAndOneAlwaysDoes)
{
    for (const float chance : { 0.0f, 1.0f })
    {
        StepRig rig;
        rig.hold ({ 60, 64, 67 });
        rig.setLane (laneChance, { chance });
        const auto notes = rig.playNotes (16);
        const auto sounding = std::count_if (notes.begin(), notes.end(), [] (int n) { return n >= 0; });
        // 0.5 separates the two cases: chance 1 sounds all 16 steps and chance 0 none.
        EXPECT_EQ (sounding, chance > 0.5f ? 16 : 0);
        EXPECT_EQ (rig.e->stepCounter, 16);
        if (chance < 0.5f)
        {
            // A silenced step still moves the walk and remembers its note.
            EXPECT_EQ (rig.e->lastNote, 60);
            // After 16 silent steps over three strings the walk stands at 16 mod 3 = 1, and its
            // last note, from step 15, is 60.
            EXPECT_EQ (rig.e->pathPos, 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------

TEST (HarpStep, ArcShapesAtTheirPhases)
{
    struct Case
    {
        const char* name;
        int shape;
        // The ARC LENGTH choice, where 0, 1, 2, 3 mean 1, 2, 4, 8 bars; the phases below take four
        // beats to a bar.
        int bars;
        double beat;
        float depth;
        float value;
        // The place in the arc, from 0 to 1: beat / (4 x bars). For example RISE over 4 bars at
        // beat 7.2 gives 7.2 / 16 = 0.45.
        float phase;
    };
    const std::vector<Case> cases {
        { "SWELL start", 0, 0, 0.0, 1.0f, 0.0f, 0.0f },
        { "SWELL quarter", 0, 0, 1.0, 1.0f, 0.5f, 0.25f },
        { "SWELL top", 0, 0, 2.0, 1.0f, 1.0f, 0.5f },
        { "SWELL top, depth 0.5", 0, 0, 2.0, 0.5f, 0.5f, 0.5f },
        { "SWELL over 2 bars", 0, 1, 2.0, 1.0f, 0.5f, 0.25f },
        { "SWELL wraps into the next arc", 0, 0, 6.0, 1.0f, 1.0f, 0.5f },
        { "RISE half way up", 1, 2, 7.2, 1.0f, 0.5f, 0.45f },
        { "RISE at the top", 1, 2, 14.4, 1.0f, 1.0f, 0.9f },
        { "RISE falling", 1, 2, 15.2, 1.0f, 0.5f, 0.95f },
        { "FALL rising", 2, 2, 0.8, 1.0f, 0.5f, 0.05f },
        { "FALL at the top", 2, 2, 1.6, 1.0f, 1.0f, 0.1f },
        { "FALL half way down", 2, 2, 8.8, 1.0f, 0.5f, 0.55f },
        { "BREATH first top", 3, 3, 8.0, 1.0f, 1.0f, 0.25f },
        { "BREATH between", 3, 3, 16.0, 1.0f, 0.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        StepRig rig;
        rig.hold ({ 60 });
        rig.v[rowArcOn] = 1.0f;
        rig.v[rowArcShape] = (float) c.shape;
        rig.v[rowArcBars] = (float) c.bars;
        rig.v[rowArcDepth] = c.depth;
        rig.v[rowArcOctaves] = 0.0f;
        // fireStep is called directly with this block length and start beat, so the arc is read at
        // exactly c.beat.
        rig.e->blockLength = 6000;
        rig.e->blockStartBeat = c.beat;
        rig.e->fireStep (0, 0, 0.25, c.beat + 0.25, rig.v);
        EXPECT_NEAR (rig.e->arcValue, c.value, 1.0e-5) << c.name;
        EXPECT_NEAR (rig.e->arcPhase, c.phase, 1.0e-5) << c.name;
    }

    // ARC off: no arc and no phase.
    StepRig rig;
    rig.hold ({ 60 });
    rig.step();
    EXPECT_EQ (rig.e->arcValue, 0.0f);
    // With the arc off, its value is 0 and its phase -1.
    EXPECT_EQ (rig.e->arcPhase, -1.0f);
}

TEST (HarpStep, ArcOctavesAndTheOpeningAddOctavesToTheStrings)
{
    // ARC OCTAVES: a SWELL over one bar at depth 1 adds round(2 x value) octaves.
    {
        StepRig rig;
        rig.hold ({ 60, 64, 67 });
        rig.v[rowArcOn] = 1.0f;
        rig.v[rowArcBars] = 0.0f;
        rig.v[rowArcDepth] = 1.0f;
        std::vector<int> counts;
        for (int k = 0; k < 16; k += 4)
        {
            // Step k at 1/16 falls on beat k / 4, so steps 0, 4, 8, 12 land on beats 0 to 3.
            rig.nextStep = k;
            rig.step();
            counts.push_back (rig.e->stringCount);
        }
        // beats 0, 1, 2, 3: values 0, 0.5, 1, 0.5 -> 0, 1, 2, 1 extra octaves
        EXPECT_EQ (show (counts), show ({ 3, 6, 9, 6 }));
    }

    // OPEN BY VELOCITY at depth 1: the last key's velocity opens round(2 x velocity / 127).
    struct Case
    {
        int velocity;
        int strings;
    };
    // round(2 x velocity / 127) extra octaves over three strings: 127 gives 2 and 9 strings, 40
    // gives 0.63, which rounds to 1 (6 strings), and 30 gives 0.47, which rounds to 0 (3 strings).
    for (const auto& c : { Case { 127, 9 }, Case { 40, 6 }, Case { 30, 3 } })
    {
        StepRig rig;
        rig.hold ({ 60, 64, 67 });
        rig.v[rowOpenSource] = 1.0f;
        rig.v[rowOpenDepth] = 1.0f;
        rig.e->lastVelocity = c.velocity;
        rig.step();
        EXPECT_EQ (rig.e->stringCount, c.strings) << "velocity " << c.velocity;
        EXPECT_NEAR (rig.e->openValue, c.velocity / 127.0f, 1.0e-6);
    }

    // Aftertouch and the mod wheel, scaled by OPEN DEPTH.
    StepRig rig;
    rig.hold ({ 60 });
    rig.v[rowOpenSource] = 2.0f;
    rig.v[rowOpenDepth] = 0.5f;
    rig.e->pressure = 0.5f;
    rig.e->modWheel = 1.0f;
    rig.step();
    // AFTERTOUCH: a pressure of 0.5 times a depth of 0.5.
    EXPECT_FLOAT_EQ (rig.e->openValue, 0.25f);
    rig.v[rowOpenSource] = 3.0f;
    rig.step();
    // MOD WHEEL: a wheel of 1 times a depth of 0.5.
    EXPECT_FLOAT_EQ (rig.e->openValue, 0.5f);
}

TEST (HarpStep, TheOpeningAddsRatchetsAndTheArcAddsOrnamentsByTheirDraws)
{
    // Full opening (1): three hits whenever 0.8 > r3, else the lane's one.
    {
        StepRig rig (31);
        rig.hold ({ 60 });
        rig.v[rowOpenSource] = 2.0f;
        rig.v[rowOpenDepth] = 1.0f;
        rig.e->pressure = 1.0f;
        rig.steps (32);

        juce::Random reference (31);
        for (int k = 0; k < 32; ++k)
        {
            reference.nextFloat();
            reference.nextFloat();
            const float r3 = reference.nextFloat();
            // The third draw decides the ratchet; the first two are drawn and passed over.
            EXPECT_EQ (rig.onsOfStep (k).size(), (0.5 * 1.6 > (double) r3) ? 3u : 1u) << "step " << k;
        }
    }

    // An arc at its top (value 1) turns NONE into MORDENT (3 notes) below 0.15, PASSING or
    // GRACE (2 notes) below 0.45, else leaves it.
    StepRig rig (41);
    rig.hold ({ 60 });
    rig.v[rowArcOn] = 1.0f;
    rig.v[rowArcDepth] = 1.0f;
    rig.v[rowArcShape] = 1.0f; // RISE over 8 bars: nearly 1 through the step
    rig.v[rowArcBars] = 3.0f;
    rig.v[rowArcOctaves] = 0.0f;
    rig.v[rowArcOrnaments] = 1.0f;
    juce::Random reference (41);
    for (int k = 0; k < 32; ++k)
    {
        // Output and the sounding count are cleared before each call, so only this step's note-ons
        // are counted.
        rig.e->output.clear();
        rig.e->soundingCount = 0;
        rig.e->blockLength = 6000;
        // At beat 28.8 of a 32-beat RISE the phase is 0.9, the arc's top.
        rig.e->blockStartBeat = 28.8;
        rig.e->fireStep (0, 0, 0.25, 29.05, rig.v);
        int ons = 0;
        for (const auto m : rig.e->output)
            ons += m.getMessage().isNoteOn() ? 1 : 0;

        reference.nextFloat();
        // Of the three draws, only the second decides the ornament.
        const double r2 = reference.nextFloat();
        reference.nextFloat();
        const double a = rig.e->arcValue;
        const int expected = r2 < 0.15 * a ? 3 : r2 < 0.45 * a ? 2 : 1;
        EXPECT_EQ (ons, expected) << "step " << k << " r2 " << r2;
    }
}

// ---------------------------------------------------------------------------------------------

TEST (HarpStep, AStepWithoutStringsIsRememberedForALateStart)
{
    StepRig rig;
    // The counters start at 5 to show that the step without strings sets them back to 0.
    rig.e->laneCounter = 5;
    rig.e->stepCounter = 5;
    rig.e->absoluteSample = 1000;
    rig.e->blockLength = 6000;
    rig.e->blockStartBeat = 3.0;
    // setSeed(7) puts the generator back so that, if fireStep draws nothing, the next nextInt64
    // repeats before.
    const auto before = rig.e->random.nextInt64();
    rig.e->random.setSeed (7);

    // Step 12 at sample offset 480 in the block, with the step ending at beat 3.27.
    rig.e->fireStep (12, 480, 0.25, 3.27, rig.v);
    EXPECT_EQ (rig.e->lateStep, 12);
    // The late sample is the block's absolute start plus the offset: 1000 + 480.
    EXPECT_EQ (rig.e->lateSample, 1480);
    EXPECT_DOUBLE_EQ (rig.e->lateEnd, 3.27);
    // Both counters are back at 0 and nothing is written to the output.
    EXPECT_EQ (rig.e->laneCounter, 0);
    EXPECT_EQ (rig.e->stepCounter, 0);
    EXPECT_EQ (rig.e->output.getNumEvents(), 0);
    // An equal value means fireStep drew nothing from the generator.
    EXPECT_EQ (rig.e->random.nextInt64(), before); // nothing drawn

    // The step length: floor((end - start) x samples per beat), at least 8.
    EXPECT_EQ (rig.e->stepSamples, 6000);
    // The step starts at 3.0 + 480 / 24000 = 3.02, so it spans 0.25 beat, or 6000 samples. This
    // call makes it 0.1 sample long, which floors to 0 and is raised to the minimum of 8.
    rig.e->fireStep (12, 0, 0.25, 3.0 + 0.1 / 24000.0, rig.v);
    EXPECT_EQ (rig.e->stepSamples, 8);

    // Keys come: the late step is cleared by the next step that plays.
    rig.hold ({ 60 });
    rig.e->fireStep (13, 0, 0.25, 3.25, rig.v);
    // -1 means no step is waiting for a late start.
    EXPECT_EQ (rig.e->lateStep, -1);
}

TEST (HarpStep, TheStepAllocatesNothing)
{
    // CHORD over four octaves, canon, two hands, arc ornaments, opening and three busy lanes load
    // the step as heavily as this rig allows.
    StepRig rig;
    rig.v[rowMode] = (float) modeChord;
    rig.v[rowOctaves] = 4.0f;
    rig.v[rowCanonOn] = 1.0f;
    rig.v[rowCanonDelay] = 8.0f; // a bar later: through the queue
    rig.v[rowHandsOn] = 1.0f;
    rig.v[rowArcOn] = 1.0f;
    rig.v[rowArcOrnaments] = 1.0f;
    rig.v[rowOpenSource] = 1.0f;
    rig.hold ({ 48, 55, 60, 64, 67, 71 });
    rig.setLane (laneRatchet, { 1, 2, 4 });
    rig.setLane (laneNote, { 0, 1, 0, 6, 12 });
    rig.setLane (laneOrnament, { 0, 1, 2, 3, 4, 5 });
    // Room for the rig's own record of events, so that recording does not allocate while the
    // counter is running.
    rig.midi.reserve (200000);
    rig.steps (8); // warm up

    keld::test::AllocationCounter counter;
    // Every mode from 0 through CHORD, eight steps each, then eight frozen steps, all within the
    // counted span.
    for (int mode = 0; mode <= modeChord; ++mode)
    {
        rig.v[rowMode] = (float) mode;
        rig.steps (8);
    }
    rig.v[rowFreeze] = 1.0f;
    rig.steps (8);
    EXPECT_EQ (counter.count(), 0u);
}
} // namespace
