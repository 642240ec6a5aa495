#include "harp/Engine.h"

#include <algorithm>
#include <cmath>

namespace keld::rowandel
{
// ---------------------------------------------------------------------------------------------
// Tables of the step clock, the arc and the canon.

namespace
{
    // RATE in beats; the last entry (-1) stands for one bar.
    constexpr double rateBeatsTable[17] = {
        0.0625,      // 1/64
        1.0 / 12.0,  // 1/32T
        0.125,       // 1/32
        1.0 / 6.0,   // 1/16T
        0.1875,      // 1/32.
        0.25,        // 1/16
        1.0 / 3.0,   // 1/8T
        0.375,       // 1/16.
        0.5,         // 1/8
        2.0 / 3.0,   // 1/4T
        0.75,        // 1/8.
        1.0,         // 1/4
        4.0 / 3.0,   // 1/2T
        1.5,         // 1/4.
        2.0,         // 1/2
        3.0,         // 1/2.
        -1.0         // 1 BAR
    };

    // RUBBER OVER: negative entries are beats, positive ones bars.
    constexpr int rubberCycleTable[4] = { -1, -2, 1, 2 };

    constexpr int arcBarsTable[4] = { 1, 2, 4, 8 };

    constexpr int canonIntervalTable[15] = { -200, -100, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 100, 200 };

    constexpr int canonDelayTable[6] = { 1, 2, 3, 4, 6, 8 };
} // namespace

double getRateBeats (int choice, int beatsPerBar) noexcept
{
    const double beats = rateBeatsTable[std::clamp (choice, 0, 16)];
    return beats < 0.0 ? (double) std::max (beatsPerBar, 1) : beats;
}

double getRubberCycleBeats (int choice, int beatsPerBar) noexcept
{
    const int entry = rubberCycleTable[std::clamp (choice, 0, 3)];
    return entry < 0 ? (double) -entry : (double) entry * (double) std::max (beatsPerBar, 1);
}

int getArcBars (int index) noexcept
{
    return arcBarsTable[std::clamp (index, 0, 3)];
}

int getCanonIntervalDegrees (int choice) noexcept
{
    return canonIntervalTable[std::clamp (choice, 0, 14)];
}

int getCanonDelaySteps (int choice) noexcept
{
    return canonDelayTable[std::clamp (choice, 0, 5)];
}

// ---------------------------------------------------------------------------------------------
// Step clock.

namespace
{
    constexpr int maxStepsPerStretch = 4096;
    constexpr int maxTicksPerStretch = 4096;
    constexpr double ticksPerBeat = 24.0;

    /** Where the steps of the current block fall: step k's beat after swing and rubber time, and
        the sample of a beat inside the stretch being played. */
    struct StepGrid
    {
        double q = 0.25;       // step length, beats
        double swing = 0.0;    // SWING, 0..1
        double cycle = 4.0;    // rubber cycle, beats
        bool bent = false;     // rubber time is in play
        double exponent = 1.0; // 2^(-1.2 x RUBBER)

        double h = 0.0;        // beat at sample l
        int l = 0;
        double m = 22050.0;    // samples per beat

        double timeOf (std::int64_t k) const noexcept
        {
            double t = (double) k * q;
            if ((k & 1) != 0)
                t += swing * 0.5 * q;

            if (bent)
            {
                const double c0 = std::floor (t / cycle + 1.0e-9) * cycle;
                const double f = std::clamp ((t - c0) / cycle, 0.0, 1.0);
                t = c0 + cycle * std::pow (f, exponent);
            }
            return t;
        }

        /** The sample of beat t, not yet limited to a stretch. */
        std::int64_t rawSampleOf (double t) const noexcept
        {
            return (std::int64_t) l + (std::int64_t) std::floor ((t - h) * m + 1.0e-6);
        }

        int sampleOf (double t, int from, int to) const noexcept
        {
            return (int) std::clamp (rawSampleOf (t), (std::int64_t) from, (std::int64_t) to - 1);
        }
    };

    /** The next whole 24th of a beat at or after `beat`. */
    double clockGridAtOrAfter (double beat) noexcept
    {
        return std::ceil (beat * ticksPerBeat - 1.0e-6) / ticksPerBeat;
    }

    /** The grid of the current block at the current values. */
    StepGrid gridOf (const Engine& e, const Values& values, double stepBeats) noexcept
    {
        StepGrid grid;
        grid.q = stepBeats;
        grid.swing = (double) values[rowSwing];
        grid.cycle = getRubberCycleBeats (intValue (values[rowRubberCycle], 0, 3), e.beatsPerBar);
        const double rubber = (double) values[rowRubber];
        grid.bent = grid.cycle > 0.0 && std::abs (rubber) >= 0.0001;
        grid.exponent = std::pow (2.0, -1.2 * rubber);
        grid.h = e.blockStartBeat;
        grid.l = e.blockStartSample;
        grid.m = e.samplesPerBeat;
        return grid;
    }

    /** The first step at or after `startBeat` that has not been played yet; the clock's grid
        follows when the time base jumped ahead of it. */
    void findNextStep (Engine& e, const StepGrid& grid, double startBeat, double stepBeats) noexcept
    {
        auto k = (std::int64_t) std::floor ((startBeat - grid.cycle) / grid.q) - 2;
        for (;;)
        {
            const double t = grid.timeOf (k);
            if (t >= startBeat - 1.0e-9 && t > e.lastFiredBeat + 1.0e-9)
                break;
            ++k;
        }
        e.stepIndex = k;
        e.resync = false;
        e.stepBeatsMemo = stepBeats;

        if (startBeat - 1.0e-9 > e.nextClockBeat)
            e.nextClockBeat = clockGridAtOrAfter (startBeat);
    }

    /** The late step waiting at pendingStepSample plays there, unless the next regular step
        comes first (or on the same sample); either way it is forgotten. */
    void playLateStep (Engine& e, const StepGrid& grid, int from, double stepBeats, const Values& values)
    {
        const int o = std::max (e.pendingStepSample, from);
        if (grid.rawSampleOf (grid.timeOf (e.stepIndex)) > (std::int64_t) o)
        {
            e.handOverDue (o + 1);
            e.clockSample = o;
            e.fireStep (e.pendingStep, o, stepBeats, e.pendingStepEnd, values);
            e.clockSample = -1;
        }

        e.pendingStep = -1;
        e.pendingStepSample = -1;
        e.pendingStepEnd = 0.0;
    }

    /** MIDI clock over the stretch, 24 ticks a beat. Switched off it still follows the grid, so
        that switching it on lands on a whole 24th. */
    void sendClockTicks (Engine& e, const StepGrid& grid, int from, int to, double endBeat, bool clockOut)
    {
        if (! clockOut)
        {
            e.nextClockBeat = clockGridAtOrAfter (endBeat);
            return;
        }

        for (int i = 0; i < maxTicksPerStretch && e.nextClockBeat < endBeat - 1.0e-9; ++i)
        {
            const int at = grid.sampleOf (e.nextClockBeat, from, to);
            e.endNotesBefore (at + 1);
            e.output.addEvent (juce::MidiMessage::midiClock(), at);
            // The next 24th, taken from the grid index so that long runs do not drift.
            e.nextClockBeat = (std::floor (e.nextClockBeat * ticksPerBeat + 0.5) + 1.0) / ticksPerBeat;
        }
    }
} // namespace

void Engine::runSteps (int from, int to, const Values& values, double stepBeats)
{
    const bool clockOut = isOn (values[rowClockOut]);

    // 1. A run waiting to start begins at its sample, on beat 0 and with the step memory reset.
    if (pendingStart >= 0 && pendingStart < to)
        from = startPendingRun (from, clockOut);

    // 2. Held-over notes are handed over as the stretch passes them, also while no run plays.
    if (from >= to || ! running)
    {
        handOverDue (to);
        return;
    }

    const StepGrid grid = gridOf (*this, values, stepBeats);

    // 3. The stretch in beats.
    const double endBeat = (double) (to - grid.l) / grid.m + grid.h;
    const double startBeat = (double) (from - grid.l) / grid.m + grid.h;

    // 4. After a jump of the time base or a change of step length: the first step at or after the
    //    stretch's start that has not been played yet.
    if (resync || std::abs (stepBeats - stepBeatsMemo) > 1.0e-9)
        findNextStep (*this, grid, startBeat, stepBeats);

    // 5. A step that found no strings, struck late by the first key: it plays unless the next
    //    regular step comes first (or at the same sample).
    if (pendingStepSample >= 0 && pendingStepSample < to)
        playLateStep (*this, grid, from, stepBeats, values);

    // 6. Every step due in the stretch. Steps beyond the cap stay due for the next stretch.
    for (int i = 0; i < maxStepsPerStretch; ++i)
    {
        const double t = grid.timeOf (stepIndex);
        if (t >= endBeat - 1.0e-9)
            break;

        // Notes held over to this step's sample sound first, as they would at a block's start.
        const int at = grid.sampleOf (t, from, to);
        handOverDue (at + 1);
        clockSample = at;
        fireStep (stepIndex, at, stepBeats, grid.timeOf (stepIndex + 1), values);
        clockSample = -1;
        lastFiredBeat = t;
        ++stepIndex;
    }

    // The rest of the held-over notes that start in the stretch.
    handOverDue (to);

    // 7. MIDI clock, 24 ticks a beat.
    sendClockTicks (*this, grid, from, to, endBeat, clockOut);
}

int Engine::startPendingRun (int from, bool clockOut)
{
    const int p = std::max (from, pendingStart);
    pendingStart = -1;
    running = true;
    freeRun = true;
    blockStartBeat = 0.0;
    blockStartSample = p;
    freeRunBeat = 0.0;
    freeRunLine.clear(); // the new run's beat line starts here
    resync = true;

    lastStepBeat = -1.0;
    startOver();

    lastFiredBeat = -1.0e9;
    nextClockBeat = 0.0;

    if (clockOut)
    {
        endNotesBefore (p + 1);
        output.addEvent (juce::MidiMessage::midiStart(), p);
        clockStarted = true;
    }
    return p;
}
} // namespace keld::rowandel
