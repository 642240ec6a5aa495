/*
 * Unit tests for the harp's step lanes: the lane-major float layout of Lanes and Material, each
 * lane's neutral value and its tolerance, lane value texts and part names, and rollLane, which
 * redraws one lane's steps and LENGTH row from a juce::Random and switches that lane on. Helpers
 * build start states with every lane switch off or with a lane filled with a marker value, and
 * test membership in the length pool. Several tests replay a roll's draws on a twin generator with
 * the same seed, then compare one more draw from each. That pins down both the result and how many
 * numbers the roll consumed.
 */
#include "harp/Lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace keld::rowandel;

namespace
{
// Clears the LANES row and each lane's own switch row so a test can see which switches a roll
// turns on; LENGTH rows keep their defaults.
Values valuesWithLanesOff()
{
    Values v = defaultValues();
    v[rowLanesOn] = 0.0f;
    for (int lane = 0; lane < numLanes; ++lane)
        v[(size_t) laneOnRow (lane)] = 0.0f;
    return v;
}

// Sets every step of one lane to value, while the other lanes stay neutral. Tests pass markers
// outside a lane's domain, such as 7 on OCTAVE or 99, so any step a roll did not rewrite still
// shows the marker.
Material filled (int lane, float value)
{
    Material m;
    for (int i = 0; i < stepsPerLane; ++i)
        m.at (lane, i) = value;
    return m;
}

// Exact float comparison works because each pool length is a small whole number; 16, the default
// LENGTH, is in the pool and 13 is not.
bool isLengthFromPool (float length)
{
    static const std::set<float> pool { 3, 4, 5, 6, 7, 8, 9, 11, 12, 16 };
    return pool.count (length) == 1;
}
} // namespace

TEST (HarpLanes, LayoutIsLaneMajorAndDefaultIsNeutral)
{
    static_assert (sizeof (Lanes) == sizeof (float) * 7 * 32);
    static_assert (std::is_trivially_copyable_v<Material>);

    const Material m;
    // Lane order is NOTE, OCTAVE, VELOCITY, GATE, RATCHET, CHANCE, ORNAMENT, as LaneOfPart checks,
    // so VELOCITY rests at 0.75, GATE at 0.5, and RATCHET and CHANCE at 1.
    const float neutral[] = { 0.0f, 0.0f, 0.75f, 0.5f, 1.0f, 1.0f, 0.0f };
    for (int lane = 0; lane < numLanes; ++lane)
    {
        EXPECT_TRUE (m.isNeutral (lane)) << lane;
        for (int i = 0; i < stepsPerLane; ++i)
            EXPECT_EQ (m.steps[(size_t) (lane * 32 + i)], neutral[lane]);
    }

    Lanes l;
    l.at (3, 5) = 0.9f;
    EXPECT_EQ (l.steps[3 * 32 + 5], 0.9f);
    EXPECT_FALSE (l == Lanes());
    EXPECT_EQ (Material (l).at (3, 5), 0.9f);
}

TEST (HarpLanes, NeutralToleranceOnEachSide)
{
    // A step 1e-4 or less from neutral keeps the lane neutral; 2e-4 does not. The test stays off
    // the exact edge: 0.75f + 1e-4f lies just beyond it in single precision.
    struct Case { int lane; float offset; bool neutral; };
    const Case cases[] = {
        { laneVelocity, 9.0e-5f, true },  { laneVelocity, -9.0e-5f, true },
        { laneVelocity, 2.0e-4f, false }, { laneVelocity, -2.0e-4f, false },
        { laneNote, 9.0e-5f, true },      { laneNote, -2.0e-4f, false },
        { laneOctave, -9.0e-5f, true },   { laneOctave, 2.0e-4f, false },
        { laneGate, 9.0e-5f, true },      { laneGate, -2.0e-4f, false },
        { laneRatchet, -9.0e-5f, true },  { laneRatchet, 2.0e-4f, false },
        { laneChance, -9.0e-5f, true },   { laneChance, -2.0e-4f, false },
        { laneOrnament, 9.0e-5f, true },  { laneOrnament, 2.0e-4f, false },
    };

    for (const auto& c : cases)
    {
        Material m;
        // Only step 31 moves, so isNeutral has to look at every step of the lane to catch a change
        // of 2e-4.
        m.at (c.lane, 31) = laneNeutralValues[(size_t) c.lane] + c.offset;
        EXPECT_EQ (m.isNeutral (c.lane), c.neutral) << "lane " << c.lane << " offset " << c.offset;
        for (int other = 0; other < numLanes; ++other)
        {
            if (other != c.lane)
            {
                EXPECT_TRUE (m.isNeutral (other));
            }
        }
    }
}

TEST (HarpLanes, ValueTexts)
{
    struct Case { int lane; float value; const char* text; };
    // Percentages are taken against the lane's neutral value: VELOCITY 1.0 / 0.75 reads 133% and
    // GATE 0.5 reads 100%. GATE at or below 0.001 reads REST, yet 0.0025 reads 0%. RATCHET 7 reads
    // 4X and ORNAMENT 99 reads PASSING like 5, while NaN on OCTAVE reads 0. Lane numbers 9 and -1
    // still format, as percentages.
    const Case cases[] = {
        { 0, 12.6f, "REPEAT" }, { 0, 2.5f, "2ND" },   { 0, 3.5f, "4TH" },   { 0, -1.0f, "MODE" },
        { 0, 10.0f, "SEVENTH" },
        { 1, 0.0f, "0" },       { 1, 1.0f, "+1" },    { 1, -2.0f, "-2" },   { 1, 3.0f, "+3" },
        { 1, -0.4f, "0" },
        { 2, 0.75f, "100%" },   { 2, 1.0f, "133%" },  { 2, 0.0f, "0%" },
        { 3, 0.001f, "REST" },  { 3, 0.0f, "REST" },  { 3, 0.5f, "100%" },  { 3, 0.0025f, "0%" },
        { 4, 0.0f, "1X" },      { 4, 7.0f, "4X" },    { 4, 2.5f, "2X" },
        { 5, 0.5f, "50%" },     { 5, 0.005f, "0%" },  { 5, 0.015f, "2%" },
        { 6, 5.0f, "PASSING" }, { 6, 0.0f, "NONE" },  { 6, 3.0f, "TRILL" }, { 6, 99.0f, "PASSING" },
        { 9, 0.25f, "25%" },    { -1, 1.0f, "100%" },
        { 1, std::nanf (""), "0" }, { 1, 1.0e30f, "+1000000000000000" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (laneValueText (c.lane, c.value), juce::String (c.text)) << c.lane << " " << c.value;
}

TEST (HarpLanes, LaneOfPart)
{
    const char* names[] = { "NOTE", "OCTAVE", "VELOCITY", "GATE", "RATCHET", "CHANCE", "ORNAMENT" };
    // Matching is exact: lower case, a trailing blank, an empty string or an unknown name all give
    // -1.
    for (int lane = 0; lane < numLanes; ++lane)
        EXPECT_EQ (laneOfPart (names[lane]), lane);

    for (const char* other : { "gate", "MODE", "", "GATE ", "BELLS" })
        EXPECT_EQ (laneOfPart (other), -1) << other;
}

TEST (HarpLanes, RollSwitchesTheLaneOnEvenWhenNothingChanged)
{
    for (int lane = 0; lane < numLanes; ++lane)
    {
        for (int seed = 0; seed < 20; ++seed)
        {
            Values v = valuesWithLanesOff();
            Material m;
            juce::Random r (seed);
            // At amount 0 on an untouched lane the roll may change nothing, yet it must still
            // switch on this lane and the LANES row, and no other lane.
            rollLane (v, m, lane, 0.0f, r);
            EXPECT_EQ (v[rowLanesOn], 1.0f);
            EXPECT_EQ (v[(size_t) laneOnRow (lane)], 1.0f);
            for (int other = 0; other < numLanes; ++other)
                if (other != lane)
                {
                    EXPECT_EQ (v[(size_t) laneOnRow (other)], 0.0f);
                    EXPECT_TRUE (m.isNeutral (other));
                }
        }
    }
}

TEST (HarpLanes, RollIsReproducibleFromTheSeed)
{
    for (int lane = 0; lane < numLanes; ++lane)
    {
        for (float amount : { 0.0f, 0.4f, 1.0f })
        {
            Values v1 = defaultValues(), v2 = defaultValues();
            Material m1, m2;
            juce::Random r1 (1234 + lane), r2 (1234 + lane);
            rollLane (v1, m1, lane, amount, r1);
            rollLane (v2, m2, lane, amount, r2);
            // Equal results show the roll depends only on its inputs and its generator; equal next
            // draws show both rolls consumed the same count of numbers.
            EXPECT_TRUE (m1 == m2);
            EXPECT_EQ (v1, v2);
            EXPECT_EQ (r1.nextInt (1 << 30), r2.nextInt (1 << 30));
        }
    }
}

// The numbers are drawn in a fixed order and only where a rule uses them: replaying the order
// on a twin generator gives the same lane, and leaves the twin at the same point.
TEST (HarpLanes, RollDrawsInTheDocumentedOrder)
{
    // Eleven entries with 8 twice, indexed by nextInt (11), so 8 comes up two times in eleven and
    // every other length once in eleven.
    const int pool[] = { 3, 4, 5, 6, 7, 8, 8, 9, 11, 12, 16 };

    for (int seed = 1; seed <= 50; ++seed)
    {
        // OCTAVE at amount 0.8: branches with a bool, with one more float, and with no draw.
        {
            // At a = 0.8 the length is redrawn when the first float is below 0.75 * 0.8 + 0.25 =
            // 0.85; otherwise it stays 16. Each step changes when its float is below 0.85 * 0.8 +
            // 0.15 = 0.83. Then l above 0.36 gives 0, l below 0.048 gives +2 or -2 by a bool, and
            // otherwise +1 or -1, with +1 when the next float is below 0.6.
            const float a = 0.8f;
            Values v = defaultValues();
            Material m = filled (laneOctave, 7.0f);
            juce::Random r (seed), twin (seed);
            rollLane (v, m, laneOctave, a, r);

            float length = 16.0f;
            if (twin.nextFloat() < 0.75f * a + 0.25f)
                length = (float) pool[twin.nextInt (11)];
            EXPECT_EQ (v[(size_t) laneLengthRow (laneOctave)], length);

            for (int i = 0; i < 32; ++i)
            {
                float expected = 7.0f;
                if (twin.nextFloat() < 0.85f * a + 0.15f)
                {
                    const float l = twin.nextFloat();
                    if (l > 0.45f * a)
                        expected = 0.0f;
                    else if (l < 0.06f * a)
                        expected = twin.nextBool() ? 2.0f : -2.0f;
                    else
                        expected = twin.nextFloat() < 0.6f ? 1.0f : -1.0f;
                }
                EXPECT_EQ (m.at (laneOctave, i), expected) << "seed " << seed << " step " << i;
            }
            EXPECT_EQ (r.nextInt (1 << 30), twin.nextInt (1 << 30)) << "seed " << seed;
        }

        // GATE at amount 1: the 0.5 branch draws nothing more; then at least half of the length sounds.
        {
            Values v = defaultValues();
            Material m;
            juce::Random r (seed), twin (seed);
            rollLane (v, m, laneGate, 1.0f, r);

            // At amount 1 both thresholds are 1 (0.75 + 0.25 for the length, 0.85 + 0.15 per
            // step), and nextFloat stays below 1. Both tests therefore always pass, and their
            // floats are discarded here.
            twin.nextFloat();
            const int length = pool[twin.nextInt (11)];
            EXPECT_EQ (v[(size_t) laneLengthRow (laneGate)], (float) length);

            float steps[32];
            for (auto& s : steps)
            {
                twin.nextFloat();
                // l picks the step: below 0.22 a rest, below 0.45 a long gate from 0.85 up to 1,
                // below 0.6 exactly 0.5, else 0.25 up to 0.5. Only the two ranged cases draw
                // another float.
                const float l = twin.nextFloat();
                if (l < 0.22f)
                    s = 0.0f;
                else if (l < 0.45f)
                    s = 0.85f + 0.15f * twin.nextFloat();
                else if (l < 0.6f)
                    s = 0.5f;
                else
                    s = 0.25f + 0.25f * twin.nextFloat();
            }
            int sounding = 0;
            for (int i = 0; i < length; ++i)
                sounding += steps[i] > 0.0f ? 1 : 0;
            // Rests turn into 0.5 from the first step on, only within the length and with no draw,
            // until at least half the length sounds. For length 5 with two sounding steps, 4 < 5
            // turns the first rest, then 6 >= 5 stops.
            for (int i = 0; i < length && 2 * sounding < length; ++i)
                if (steps[i] <= 0.0f)
                {
                    steps[i] = 0.5f;
                    ++sounding;
                }

            for (int i = 0; i < 32; ++i)
                EXPECT_EQ (m.at (laneGate, i), steps[i]) << "seed " << seed << " step " << i;
            EXPECT_EQ (r.nextInt (1 << 30), twin.nextInt (1 << 30)) << "seed " << seed;
        }

        // NOTE: one more bool after the 32 steps decides the first step.
        {
            Values v = defaultValues();
            Material m;
            juce::Random r (seed), twin (seed);
            rollLane (v, m, laneNote, 0.0f, r);

            // At amount 0 the length is redrawn below 0.25 and a step changes below 0.15. A
            // changed step draws a new note only if its next float is exactly 0; otherwise it goes
            // back to neutral.
            if (twin.nextFloat() < 0.25f)
                twin.nextInt (11);
            for (int i = 0; i < 32; ++i)
                if (twin.nextFloat() < 0.15f)
                    if (twin.nextFloat() <= 0.0f)
                        twin.nextInt (10);
            // The trailing bool overwrites step 0 with 1 or 0, whatever the loop left there.
            EXPECT_EQ (m.at (laneNote, 0), twin.nextBool() ? 1.0f : 0.0f) << "seed " << seed;
            EXPECT_EQ (r.nextInt (1 << 30), twin.nextInt (1 << 30)) << "seed " << seed;
        }
    }
}

TEST (HarpLanes, RolledValuesStayInTheirDomains)
{
    for (int seed = 0; seed < 200; ++seed)
    {
        for (float a : { 0.0f, 0.5f, 1.0f })
        {
            juce::Random r (seed);
            Values v = defaultValues();
            Material m;
            for (int lane = 0; lane < numLanes; ++lane)
                rollLane (v, m, lane, a, r);

            for (int lane = 0; lane < numLanes; ++lane)
            {
                const float length = v[(size_t) laneLengthRow (lane)];
                EXPECT_TRUE (length == 16.0f || isLengthFromPool (length)) << length;
            }

            EXPECT_TRUE (m.at (laneNote, 0) == 0.0f || m.at (laneNote, 0) == 1.0f);
            for (int i = 0; i < stepsPerLane; ++i)
            {
                const float note = m.at (laneNote, i);
                EXPECT_TRUE (std::set<float> ({ 0, 1, 2, 3, 6, 7, 8, 9, 11, 12 }).count (note)) << note;
                EXPECT_TRUE (std::set<float> ({ -2, -1, 0, 1, 2 }).count (m.at (laneOctave, i)));
                const float vel = m.at (laneVelocity, i);
                // VELOCITY is neutral, a softer value in [0.45, 0.75), or an accent in [0.92, 1].
                EXPECT_TRUE (vel == 0.75f || (vel >= 0.45f && vel < 0.75f) || (vel >= 0.92f && vel <= 1.0f)) << vel;
                const float gate = m.at (laneGate, i);
                EXPECT_TRUE (gate >= 0.0f && gate <= 1.0f) << gate;
                EXPECT_TRUE (std::set<float> ({ 1, 2, 3, 4 }).count (m.at (laneRatchet, i)));
                const float chance = m.at (laneChance, i);
                EXPECT_TRUE (chance == 1.0f || (chance >= 0.4f && chance <= 0.9f)) << chance;
                EXPECT_TRUE (std::set<float> ({ 0, 1, 2, 3, 4, 5 }).count (m.at (laneOrnament, i)));
            }

            const int length = (int) v[(size_t) laneLengthRow (laneGate)];
            int sounding = 0;
            for (int i = 0; i < length; ++i)
                sounding += m.at (laneGate, i) > 0.0f ? 1 : 0;
            EXPECT_GE (2 * sounding, length) << "seed " << seed << " amount " << a;
        }
    }
}

TEST (HarpLanes, FullAmountRenewsEveryStepAndTheLength)
{
    for (int lane = 0; lane < numLanes; ++lane)
        for (int seed = 0; seed < 30; ++seed)
        {
            Values v = defaultValues();
            // 13 lies outside the pool and 99 outside every lane's domain, so neither may survive
            // a roll at amount 1.
            v[(size_t) laneLengthRow (lane)] = 13.0f; // not in the pool
            Material m = filled (lane, 99.0f);
            juce::Random r (seed);
            rollLane (v, m, lane, 1.0f, r);
            EXPECT_TRUE (isLengthFromPool (v[(size_t) laneLengthRow (lane)]));
            for (int i = 0; i < stepsPerLane; ++i)
                EXPECT_NE (m.at (lane, i), 99.0f) << "lane " << lane << " step " << i;
        }
}

TEST (HarpLanes, ZeroAmountOnlyReturnsStepsToNeutral)
{
    // At amount 0 a changed NOTE, OCTAVE, RATCHET, CHANCE or ORNAMENT step takes its neutral value.
    const std::pair<int, float> lanes[] = { { laneNote, 5.0f }, { laneOctave, 2.0f }, { laneRatchet, 3.0f },
                                            { laneChance, 0.5f }, { laneOrnament, 4.0f } };
    for (const auto& [lane, start] : lanes)
    {
        int changed = 0;
        for (int seed = 0; seed < 40; ++seed)
        {
            Values v = defaultValues();
            Material m = filled (lane, start);
            juce::Random r (seed);
            rollLane (v, m, lane, 0.0f, r);
            // NOTE step 0 is skipped because a trailing bool sets it to 0 or 1.
            for (int i = (lane == laneNote ? 1 : 0); i < stepsPerLane; ++i)
            {
                const float s = m.at (lane, i);
                EXPECT_TRUE (s == start || s == laneNeutralValues[(size_t) lane]) << "lane " << lane << " " << s;
                changed += s != start ? 1 : 0;
            }
        }
        // About 15 % of the steps change; far from none and far from all.
        EXPECT_GT (changed, 40 * 31 / 20);
        // The bounds count 31 steps per seed, 40 * 31 = 1240: more than 62, a twentieth, and fewer
        // than 413, a third by integer division.
        EXPECT_LT (changed, 40 * 31 / 3);
    }
}

TEST (HarpLanes, RollLimitsItsLaneAndLength)
{
    // A lane number outside 0..6 rolls the nearest lane.
    {
        Values v = valuesWithLanesOff(), w = valuesWithLanesOff();
        Material m, n;
        juce::Random r1 (7), r2 (7);
        // Lane 12 must roll exactly as ORNAMENT, and -3 below exactly as NOTE, given the same seed
        // and start state.
        rollLane (v, m, 12, 1.0f, r1);
        rollLane (w, n, laneOrnament, 1.0f, r2);
        EXPECT_TRUE (m == n);
        EXPECT_EQ (v, w);
    }
    {
        Values v = valuesWithLanesOff(), w = valuesWithLanesOff();
        Material m, n;
        juce::Random r1 (7), r2 (7);
        rollLane (v, m, -3, 1.0f, r1);
        rollLane (w, n, laneNote, 1.0f, r2);
        EXPECT_TRUE (m == n);
        EXPECT_EQ (v, w);
    }

    // A GATE LENGTH beyond 32 is read as 32: the fix-up never writes past the GATE lane.
    for (float badLength : { 1000.0f, 33.0f, -4.0f, std::nanf ("") })
        for (int seed = 0; seed < 60; ++seed)
        {
            Values v = defaultValues();
            v[(size_t) laneLengthRow (laneGate)] = badLength;
            // An all-rest GATE lane makes the half-sounding pass write. RATCHET follows GATE in
            // the lane-major layout, so its marker 3 would change if that pass wrote past step 31.
            Material m = filled (laneGate, 0.0f);
            for (int i = 0; i < stepsPerLane; ++i)
                m.at (laneRatchet, i) = 3.0f;
            juce::Random r (seed);
            rollLane (v, m, laneGate, 0.0f, r);
            for (int i = 0; i < stepsPerLane; ++i)
                ASSERT_EQ (m.at (laneRatchet, i), 3.0f);
        }
}
