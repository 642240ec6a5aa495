#include "harp/Engine.h"

#include "HarpRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace keld::rowandel;
using keld::rowandel::test::HarpRig;

namespace
{
// ---------------------------------------------------------------------------------------------
// Tables.

TEST (HarpTables, RateBeatsForEveryChoice)
{
    const double expected[] = { 0.0625, 1.0 / 12.0, 0.125, 1.0 / 6.0, 0.1875, 0.25, 1.0 / 3.0, 0.375,
                                0.5, 2.0 / 3.0, 0.75, 1.0, 4.0 / 3.0, 1.5, 2.0, 3.0 };
    for (int choice = 0; choice < 16; ++choice)
        EXPECT_DOUBLE_EQ (getRateBeats (choice, 4), expected[choice]) << "choice " << choice;

    // 1 BAR is the bar, at least one beat; choices past the end take the bar, below 0 the first.
    EXPECT_EQ (getRateBeats (16, 4), 4.0);
    EXPECT_EQ (getRateBeats (16, 3), 3.0);
    EXPECT_EQ (getRateBeats (16, 7), 7.0);
    EXPECT_EQ (getRateBeats (16, 1), 1.0);
    EXPECT_EQ (getRateBeats (16, 0), 1.0);
    EXPECT_EQ (getRateBeats (16, -2), 1.0);
    EXPECT_EQ (getRateBeats (20, 3), 3.0);
    EXPECT_EQ (getRateBeats (-1, 4), 0.0625);
}

TEST (HarpTables, RubberCyclesArcBarsAndCanon)
{
    EXPECT_EQ (getRubberCycleBeats (0, 4), 1.0);
    EXPECT_EQ (getRubberCycleBeats (1, 4), 2.0);
    EXPECT_EQ (getRubberCycleBeats (2, 4), 4.0);
    EXPECT_EQ (getRubberCycleBeats (3, 4), 8.0);
    EXPECT_EQ (getRubberCycleBeats (2, 3), 3.0);
    EXPECT_EQ (getRubberCycleBeats (3, 3), 6.0);
    EXPECT_EQ (getRubberCycleBeats (2, 0), 1.0);
    EXPECT_EQ (getRubberCycleBeats (7, 4), 8.0);
    EXPECT_EQ (getRubberCycleBeats (-3, 4), 1.0);

    const int bars[] = { 1, 2, 4, 8 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (getArcBars (i), bars[i]);
    EXPECT_EQ (getArcBars (-1), 1);
    EXPECT_EQ (getArcBars (9), 8);

    const int degrees[] = { -200, -100, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 100, 200 };
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (getCanonIntervalDegrees (i), degrees[i]);
    EXPECT_EQ (getCanonIntervalDegrees (-4), -200);
    EXPECT_EQ (getCanonIntervalDegrees (40), 200);

    const int steps[] = { 1, 2, 3, 4, 6, 8 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (getCanonDelaySteps (i), steps[i]);
    EXPECT_EQ (getCanonDelaySteps (-1), 1);
    EXPECT_EQ (getCanonDelaySteps (8), 8);
}

// ---------------------------------------------------------------------------------------------
// The RATE grid.

/** RATE choices as exact fractions of a beat (1 BAR in 4/4). */
struct Fraction
{
    std::int64_t num, den;
};

constexpr Fraction rateFractions[17] = { { 1, 16 }, { 1, 12 }, { 1, 8 }, { 1, 6 }, { 3, 16 }, { 1, 4 },
                                         { 1, 3 },  { 3, 8 },  { 1, 2 }, { 2, 3 }, { 3, 4 },  { 1, 1 },
                                         { 4, 3 },  { 3, 2 },  { 2, 1 }, { 3, 1 }, { 4, 1 } };

/** One key held from `keyAt`: the harp plays one note per step. */
std::vector<std::int64_t> stepsOf (HarpRig& rig, std::int64_t keyAt, std::int64_t length, int blockSize)
{
    rig.values[rowOctaves] = 1;
    rig.noteOn (keyAt, 60);
    rig.run (length, blockSize);
    return rig.stepSamples();
}

TEST (HarpClock, EveryRateFallsOnItsGridAt44100And48000)
{
    for (const int rate : { 44100, 48000 })
    {
        const std::int64_t spb = rate / 2; // 120 BPM
        const std::int64_t start = (std::int64_t) (0.004 * rate);

        for (int choice = 0; choice <= 16; ++choice)
        {
            const auto [num, den] = rateFractions[choice];
            const std::int64_t length = start + 3 * spb * num / den + 1; // four steps

            for (const int blockSize : { 512, 333 })
            {
                HarpRig rig ((double) rate);
                rig.values[rowRate] = (float) choice;
                const auto steps = stepsOf (rig, 0, length, blockSize);

                std::vector<std::int64_t> expected;
                for (std::int64_t k = 0; k < 4; ++k)
                    expected.push_back (start + k * num * spb / den); // floor of the exact sample
                EXPECT_EQ (steps, expected) << "rate " << rate << " choice " << choice << " blocks " << blockSize;
            }
        }
    }
}

TEST (HarpClock, SwingDelaysTheOddSteps)
{
    // RATE 1/16 at 120 BPM and 48 kHz: a step every 6000 samples, the odd ones late by SWING x 3000.
    const struct { float swing; std::int64_t late; } cases[] = { { 0.0f, 0 }, { 0.5f, 1500 }, { 1.0f, 3000 }, { 0.25f, 750 } };

    for (const auto& c : cases)
    {
        HarpRig rig;
        rig.values[rowSwing] = c.swing;
        const auto steps = stepsOf (rig, 0, 192 + 6 * 6000, 512);

        ASSERT_GE (steps.size(), 6u);
        for (std::int64_t k = 0; k < 6; ++k)
            EXPECT_EQ (steps[(size_t) k], 192 + 6000 * k + ((k & 1) ? c.late : 0)) << "swing " << c.swing << " step " << k;
    }
}

TEST (HarpClock, RubberTimeBendsEachCycleAndKeepsItsEnds)
{
    // RATE 1/4 in 4/4 at 48 kHz: step k of a cycle of C beats falls at C x (k q / C)^e, e = 2^(-1.2 RUBBER).
    const struct { float rubber; int cycleChoice; double cycleBeats; } cases[] = {
        { 1.0f, 2, 4.0 },    // rushes over a bar
        { -1.0f, 2, 4.0 },   // drags over a bar
        { 0.5f, 3, 8.0 },    // over two bars
        { 0.6f, 1, 2.0 },    // over two beats
    };

    for (const auto& c : cases)
    {
        HarpRig rig;
        rig.values[rowRate] = 11; // 1/4
        rig.values[rowRubber] = c.rubber;
        rig.values[rowRubberCycle] = (float) c.cycleChoice;
        const auto steps = stepsOf (rig, 0, 192 + (std::int64_t) (2 * c.cycleBeats * 24000) + 1, 512);

        const double e = std::pow (2.0, -1.2 * (double) c.rubber);
        const int perCycle = (int) c.cycleBeats;
        ASSERT_EQ (steps.size(), (size_t) (2 * perCycle + 1)) << "rubber " << c.rubber;

        for (int k = 0; k <= 2 * perCycle; ++k)
        {
            const int cycle = k / perCycle;
            const double f = (double) (k % perCycle) / c.cycleBeats;
            const double beat = cycle * c.cycleBeats + c.cycleBeats * std::pow (f, e);
            EXPECT_EQ (steps[(size_t) k], 192 + (std::int64_t) std::floor (beat * 24000.0 + 1.0e-6))
                << "rubber " << c.rubber << " step " << k;
        }
        // Every cycle starts on time.
        EXPECT_EQ (steps[(size_t) perCycle], 192 + (std::int64_t) (c.cycleBeats * 24000));
    }

    // The worked values: RUBBER 1 over a bar of 1/4 steps rushes to 0, 2.1878, 2.9582, 3.5292 beats.
    HarpRig rig;
    rig.values[rowRate] = 11;
    rig.values[rowRubber] = 1.0f;
    const auto steps = stepsOf (rig, 0, 192 + 96001, 512);
    const std::vector<std::int64_t> expected { 192, 192 + 52506, 192 + 70997, 192 + 84700, 192 + 96000 };
    EXPECT_EQ (steps, expected);
}

TEST (HarpClock, RubberBelowItsThresholdIsStraightTime)
{
    for (const float rubber : { 0.00009f, -0.00009f, 0.0f })
    {
        HarpRig rig;
        rig.values[rowRate] = 11;
        rig.values[rowRubber] = rubber;
        const auto steps = stepsOf (rig, 0, 192 + 72001, 512);
        const std::vector<std::int64_t> expected { 192, 24192, 48192, 72192 };
        EXPECT_EQ (steps, expected) << "rubber " << rubber;
    }
}

TEST (HarpClock, HalfAndDoubleChangeTheStepLength)
{
    const struct { bool half, dbl; std::int64_t step; } cases[] = {
        { false, false, 6000 }, { true, false, 12000 }, { false, true, 3000 }, { true, true, 6000 }
    };
    for (const auto& c : cases)
    {
        HarpRig rig;
        rig.values[rowHalf] = c.half ? 1.0f : 0.0f;
        rig.values[rowDouble] = c.dbl ? 1.0f : 0.0f;
        const auto steps = stepsOf (rig, 0, 192 + 3 * c.step + 1, 512);
        const std::vector<std::int64_t> expected { 192, 192 + c.step, 192 + 2 * c.step, 192 + 3 * c.step };
        EXPECT_EQ (steps, expected) << "half " << c.half << " double " << c.dbl;
    }
}

TEST (HarpClock, TempoIsClampedTo20To400)
{
    // RATE 1/16: a quarter of a beat at the clamped tempo.
    const struct { bool standalone; double tempo; std::int64_t step; } cases[] = {
        { true, 500.0, 1800 },     // 400 BPM: 7200 samples a beat
        { true, 10.0, 36000 },     // 20 BPM: 144000 samples a beat
        { true, 240.0, 3000 },
        { false, 1000.0, 1800 },
        { false, 5.0, 36000 },
        { false, 90.0, 8000 },
    };

    for (const auto& c : cases)
    {
        HarpRig rig;
        rig.values[rowOctaves] = 1;
        if (c.standalone)
        {
            rig.values[rowTempo] = (float) c.tempo;
            rig.noteOn (0, 60);
            rig.run (192 + 3 * c.step + 1);
            const std::vector<std::int64_t> expected { 192, 192 + c.step, 192 + 2 * c.step, 192 + 3 * c.step };
            EXPECT_EQ (rig.stepSamples(), expected) << "TEMPO " << c.tempo;
        }
        else
        {
            // One block: the host's own position moves at its own tempo between blocks.
            rig.values[rowTempo] = 120.0f; // not read under a host
            rig.hostPlay (0.0, c.tempo);
            rig.noteOn (0, 60);
            rig.block ((int) (3 * c.step + 1));
            const std::vector<std::int64_t> expected { 0, c.step, 2 * c.step, 3 * c.step };
            EXPECT_EQ (rig.stepSamples(), expected) << "host tempo " << c.tempo;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Starting, and finding the step again.

TEST (HarpClock, StandaloneRunStartsFourMillisecondsAfterTheFirstKey)
{
    for (const double rate : { 48000.0, 44100.0 })
    {
        HarpRig rig (rate);
        rig.values[rowClockOut] = 1.0f;
        rig.chordOn (1000, { 60, 64, 67 });
        rig.block (2048);

        const std::int64_t start = 1000 + (std::int64_t) (0.004 * rate); // 1192 or 1176
        ASSERT_FALSE (rig.noteOns().empty());
        EXPECT_EQ (rig.noteOns().front().sample, start);
        EXPECT_EQ (rig.starts(), std::vector<std::int64_t> { start });
        ASSERT_FALSE (rig.clockTicks().empty());
        EXPECT_EQ (rig.clockTicks().front(), start);

        // Start comes first at its sample, then the step's note, then the first tick.
        std::vector<int> order;
        for (const auto& e : rig.out)
            if (e.sample == start)
                order.push_back (e.isNoteOn() ? 0x90 : e.status());
        ASSERT_GE (order.size(), 3u);
        EXPECT_EQ (order.front(), HarpRig::statusStart);
        EXPECT_EQ (order.back(), HarpRig::statusClock);
    }
}

TEST (HarpClock, ARunStartingLateInABlockCarriesIntoTheNext)
{
    // A key 100 samples before the block's end starts the run 92 samples into the next block.
    HarpRig rig;
    rig.values[rowClockOut] = 1.0f;
    rig.values[rowOctaves] = 1;
    rig.noteOn (412, 60);
    rig.run (604 + 6000 * 2 + 1, 512);

    EXPECT_EQ (rig.starts(), std::vector<std::int64_t> { 604 });
    const std::vector<std::int64_t> expected { 604, 6604, 12604 };
    EXPECT_EQ (rig.stepSamples(), expected);
    const auto ticks = rig.clockTicks();
    ASSERT_GE (ticks.size(), 13u);
    for (size_t j = 0; j < 13; ++j)
        EXPECT_EQ (ticks[j], 604 + 1000 * (std::int64_t) j);
}

TEST (HarpClock, ClockTicks24ToTheBeatAndJoinsTheGridWhenSwitchedOnMidRun)
{
    HarpRig rig;
    rig.values[rowOctaves] = 1;
    rig.noteOn (0, 60); // the run starts at 192
    rig.run (10000, 480);
    EXPECT_TRUE (rig.clockTicks().empty());
    EXPECT_TRUE (rig.starts().empty());

    rig.values[rowClockOut] = 1.0f;
    rig.run (50000, 480);

    const auto ticks = rig.clockTicks();
    ASSERT_FALSE (ticks.empty());
    EXPECT_EQ (ticks.front(), 10192); // the first 24th of the run's beat in the new block
    for (size_t j = 1; j < ticks.size(); ++j)
        EXPECT_EQ (ticks[j] - ticks[j - 1], 1000);
    EXPECT_EQ (ticks.size(), 50u);
    EXPECT_TRUE (rig.starts().empty()); // no Start in the middle of a run
}

TEST (HarpClock, TicksStayOnTheExactGridOverALongRun)
{
    // At 44.1 kHz and 120 BPM a tick is 918.75 samples: after an hour of blocks every tick is still
    // on floor(start + j x 918.75).
    HarpRig rig (44100.0);
    rig.values[rowClockOut] = 1.0f;
    rig.values[rowRun] = 1.0f; // runs from sample 0 with no key
    const std::int64_t hour = 44100LL * 3600;
    rig.run (hour, 4096);

    const auto ticks = rig.clockTicks();
    ASSERT_EQ ((std::int64_t) ticks.size(), (hour * 4 + 3674) / 3675); // every tick before the end
    for (std::int64_t j = 0; j < (std::int64_t) ticks.size(); j += 997)
        EXPECT_EQ (ticks[(size_t) j], j * 3675 / 4) << "tick " << j;
    EXPECT_EQ (ticks.back(), ((std::int64_t) ticks.size() - 1) * 3675 / 4);
}

TEST (HarpClock, ChangingRateMidRunContinuesOnTheNewGridWithoutRepeats)
{
    HarpRig rig;
    rig.values[rowOctaves] = 1;
    rig.noteOn (0, 60);
    rig.runUntil (192 + 15000, 500); // 1/16 steps at 192, 6192, 12192

    rig.values[rowRate] = 8; // 1/8: the run's grid of 12000
    rig.runUntil (192 + 60001, 500);

    const std::vector<std::int64_t> expected { 192, 6192, 12192, 24192, 36192, 48192, 60192 };
    EXPECT_EQ (rig.stepSamples(), expected);

    // Back to 1/16 right after a 1/8 step: the next 1/16 time not yet passed, no repeat.
    HarpRig back;
    back.values[rowOctaves] = 1;
    back.values[rowRate] = 8;
    back.noteOn (0, 60);
    back.runUntil (192 + 12001, 500); // steps at 192 and 12192; the block ends at 12193 + ...
    back.values[rowRate] = 5;
    back.runUntil (192 + 30001, 500);
    const std::vector<std::int64_t> backExpected { 192, 12192, 18192, 24192, 30192 };
    EXPECT_EQ (back.stepSamples(), backExpected);
}

TEST (HarpClock, OneBarFollowsTheTimeSignature)
{
    const struct { int numerator; std::int64_t bar; } cases[] = { { 3, 72000 }, { 1, 24000 }, { 0, 24000 }, { 5, 120000 } };
    for (const auto& c : cases)
    {
        HarpRig rig;
        rig.standalone (c.numerator);
        rig.values[rowRate] = 16;
        const auto steps = stepsOf (rig, 0, 192 + 2 * c.bar + 1, 1024);
        const std::vector<std::int64_t> expected { 192, 192 + c.bar, 192 + 2 * c.bar };
        EXPECT_EQ (steps, expected) << "numerator " << c.numerator;
    }
}

// ---------------------------------------------------------------------------------------------
// The step clock on its own: a prepared engine with its timing set by hand.

struct ClockFixture : ::testing::Test
{
    void SetUp() override
    {
        engine = std::make_unique<Engine>();
        engine->prepare (48000.0);
        engine->samplesPerBeat = 24000.0;
        engine->beatsPerBar = 4;
        values = defaultValues();
    }

    /** The engine as at the start of a block of `n` samples, running from beat `beat`. */
    void runningAt (double beat, int n)
    {
        engine->output.clear();
        engine->blockLength = n;
        engine->running = true;
        engine->blockStartBeat = beat;
        engine->blockStartSample = 0;
    }

    std::vector<int> samplesOfStatus (int status) const
    {
        std::vector<int> v;
        for (const auto m : engine->output)
            if (m.numBytes > 0 && m.data[0] == status)
                v.push_back (m.samplePosition);
        return v;
    }

    std::unique_ptr<Engine> engine;
    Values values;
};

TEST_F (ClockFixture, RefindsTheFirstStepAtOrAfterTheStretchThatWasNotPlayed)
{
    // No strings: every step only notes itself as the late step, which shows which steps fired.
    runningAt (1.1, 48000);
    engine->resync = true;
    engine->runSteps (0, 1, values, 0.25);
    EXPECT_EQ (engine->stepIndex, 5);        // beat 1.25 is the first step at or after 1.1
    EXPECT_FALSE (engine->resync);
    EXPECT_EQ (engine->stepBeatsMemo, 0.25);
    EXPECT_NEAR (engine->nextClockBeat, 27.0 / 24.0, 1e-12); // the next 24th after beat 1.1

    // A step that already fired is never found again, even when the time base says so.
    runningAt (1.0, 48000);
    engine->resync = true;
    engine->lastFiredBeat = 1.25;
    engine->runSteps (0, 1, values, 0.25);
    EXPECT_EQ (engine->stepIndex, 6);

    // Negative steps (a host's count-in) with swing: step -1 is odd and swung.
    runningAt (-0.3, 48000);
    engine->resync = true;
    engine->lastFiredBeat = -1.0e9;
    values[rowSwing] = 1.0f;
    engine->runSteps (0, 1, values, 0.25);
    EXPECT_EQ (engine->stepIndex, -1); // -0.25 + 0.125 = -0.125 is the first at or after -0.3
}

TEST_F (ClockFixture, AtMost4096StepsAndTicksPerStretch)
{
    // 1/64 halved at 400 BPM: 56.25 samples a step; a million samples hold 17,777 steps.
    engine->samplesPerBeat = 7200.0;
    values[rowClockOut] = 1.0f;
    runningAt (0.0, 2000000);
    engine->resync = true;
    engine->nextClockBeat = 0.0;
    engine->runSteps (0, 2000000, values, 1.0 / 128.0);

    EXPECT_EQ (engine->stepIndex, 4096);
    EXPECT_EQ (samplesOfStatus (0xF8).size(), 4096u); // 6,666 were due

    // What stayed due fires from the first sample of the next stretch, on.
    engine->output.clear();
    engine->runSteps (2000000 - 10, 2000000, values, 1.0 / 128.0);
    EXPECT_EQ (engine->stepIndex, 8192);
    const auto ticks = samplesOfStatus (0xF8);
    ASSERT_EQ (ticks.size(), 2571u); // ticks 0 .. 6666 were due
    EXPECT_EQ (ticks.front(), 2000000 - 10);
}

TEST_F (ClockFixture, PendingRunStartsAtItsSampleOnBeatZero)
{
    values[rowClockOut] = 1.0f;
    engine->output.clear();
    engine->blockLength = 4096;
    engine->pendingStart = 100;
    engine->laneCounter = 9;
    engine->stepCounter = 9;
    engine->lastNote = 64;
    engine->freezeCount = 3;

    engine->runSteps (0, 4096, values, 0.25);

    EXPECT_TRUE (engine->running);
    EXPECT_TRUE (engine->freeRun);
    EXPECT_EQ (engine->pendingStart, -1);
    EXPECT_EQ (engine->blockStartBeat, 0.0);
    EXPECT_EQ (engine->blockStartSample, 100);
    EXPECT_EQ (engine->laneCounter, 0);
    EXPECT_EQ (engine->stepCounter, 0);
    EXPECT_EQ (engine->lastNote, -1);
    EXPECT_EQ (engine->freezeCount, 0);
    EXPECT_EQ (samplesOfStatus (0xFA), std::vector<int> { 100 });
    EXPECT_EQ (samplesOfStatus (0xF8), (std::vector<int> { 100, 1100, 2100, 3100 }));
    EXPECT_EQ (engine->stepIndex, 1); // step 0 fired at 100; step 1 (6100) lies beyond the block
    EXPECT_TRUE (engine->clockStarted);

    // A pending start beyond the stretch waits.
    engine->running = false;
    engine->pendingStart = 5000;
    engine->output.clear();
    engine->runSteps (0, 4096, values, 0.25);
    EXPECT_FALSE (engine->running);
    EXPECT_EQ (engine->pendingStart, 5000);
    EXPECT_TRUE (engine->output.isEmpty());
}
} // namespace
