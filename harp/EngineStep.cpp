#include "harp/Engine.h"

#include "core/Numbers.h"

#include <algorithm>
#include <cmath>

namespace keld::rowandel
{
namespace
{
/** Writes a path of string indices, entry by entry. */
struct PathWriter
{
    int* path;
    int length = 0;

    void add (int index) noexcept { path[length++] = index; }

    /** Every index from `first` to `last`, both included, rising or falling. */
    void run (int first, int last) noexcept
    {
        const int direction = first <= last ? 1 : -1;
        for (int i = first;; i += direction)
        {
            add (i);
            if (i == last)
                break;
        }
    }
};

/** The order in which MODE walks `n` strings; returns the number of entries (at most 2n). */
int buildPath (int mode, int n, int* path) noexcept
{
    if (n <= 0)
        return 0;

    PathWriter w { path };

    switch (mode)
    {
        case modeDown:
            w.run (n - 1, 0);
            break;

        case modeUpDown:
            w.run (0, n - 1);
            if (n >= 3)
                w.run (n - 2, 1);
            break;

        case modeUpAndDown:
            w.run (0, n - 1);
            w.run (n - 1, 0);
            break;

        case modeDownUp:
            w.run (n - 1, 0);
            if (n >= 3)
                w.run (1, n - 2);
            break;

        case modeConverge:
        case modeDiverge:
            for (int lo = 0, hi = n - 1; lo <= hi; ++lo, --hi)
            {
                w.add (lo);
                if (lo != hi)
                    w.add (hi);
            }
            if (mode == modeDiverge)
                std::reverse (path, path + w.length);
            break;

        case modeThumb:
            if (n == 1)
                w.add (0);
            for (int i = 1; i < n; ++i)
            {
                w.add (0);
                w.add (i);
            }
            break;

        case modePinky:
            if (n == 1)
                w.add (0);
            for (int i = 0; i < n - 1; ++i)
            {
                w.add (i);
                w.add (n - 1);
            }
            break;

        case modeChord:
            w.add (0);
            break;

        case modeUp:
        case modeOrder:
        case modeRandom:
        case modeWalk:
        default:
            w.run (0, n - 1);
            break;
    }
    return w.length;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// One step, in its order: its length, the chord it plays, the arc and the opening, the strings,
// then a rest, a frozen step or a played one.

void Engine::fireStep (std::int64_t index, int sample, double stepBeats, double endBeat, const Values& values)
{
    const int mode = intValue (values[rowMode], modeUp, modeChord);

    // 1. The step's length, and its beat.
    const double stepBeat = measureStep (sample, endBeat);

    // 2. and 3. The keys the strings come from, and when a new chord takes over.
    followChord (index, stepBeats, values);

    // 4. and 5. The arc and the opening.
    shapeArc (stepBeat, values);
    shapeOpening (values);

    // 6. The strings and the path, built again when anything they are made from has changed.
    rebuildStrings (mode, values);

    // 7. No strings: the step is remembered, so that a chord struck just after it still gets it.
    if (stringCount <= 0)
    {
        lateStep = index;
        lateSample = absoluteSample + sample;
        lateEnd = endBeat;
        laneCounter = 0;
        stepCounter = 0;
        return;
    }
    lateStep = -1;

    // 8. REST: the pattern moves on in silence.
    if (isOn (values[rowRest]))
    {
        freezeOn = false;
        movePatternOn (values);
        return;
    }

    // 9. FREEZE: the last FREEZE LENGTH played steps again, in their order.
    if (isOn (values[rowFreeze]) && freezeCount > 0)
    {
        replayFrozenStep (sample, stepBeats, values);
        return;
    }

    // 10. A played step.
    playStep (mode, sample, stepBeats, values);
}

double Engine::measureStep (int sample, double endBeat) noexcept
{
    // Up to the sample on which the clock places the next step (the same floor with the same
    // tolerance), so that a whole step is not cut short by a rounding error that would depend on
    // where the block began.
    const double length = std::floor ((endBeat - blockStartBeat) * samplesPerBeat + 1.0e-6)
                          - (double) (sample - blockStartSample);
    stepSamples = length < 9.0 ? minNoteSamples : (int) std::min (length, 1.0e9);

    return (double) (sample - blockStartSample) / samplesPerBeat + blockStartBeat;
}

void Engine::followChord (std::int64_t index, double stepBeats, const Values& values) noexcept
{
    const bool latchedSource = isOn (values[rowHold]) || sustain;
    const KeyList& source = latchedSource ? latched : held;
    bool restart = false;

    if (! source.sameNotes (current))
    {
        const int change = intValue (values[rowChange], changeKeepPlace, changeNextBar);

        if (current.empty())
        {
            current = source;
            stringsDirty = true;
            restart = true;
        }
        else if (source.empty() || change == changeKeepPlace || change == changeRestart)
        {
            current = source;
            stringsDirty = true;
            restart = (change == changeRestart);
        }
        else
        {
            const double unit = change == changeNextBeat ? 1.0 : (double) std::max (beatsPerBar, 1);
            const double here = std::floor ((double) index * stepBeats / unit + 1.0e-6);
            const double before = std::floor (lastStepBeat / unit + 1.0e-6);
            if (lastStepBeat < 0.0 || here != before)
            {
                current = source;
                stringsDirty = true;
            }
        }
    }
    lastStepBeat = (double) index * stepBeats;

    // The walk starts again: the first chord after silence, and every chord under RESTART.
    if (restart)
    {
        restartWalk();
        restartPath = true;
    }
}

void Engine::shapeArc (double stepBeat, const Values& values) noexcept
{
    arcValue = 0.0f;
    arcPhase = -1.0f;
    if (! isOn (values[rowArcOn]))
        return;

    const double arcBeats = (double) std::max (beatsPerBar, 1) * (double) getArcBars (intValue (values[rowArcBars], 0, 3));
    const double p = juce::jlimit (0.0, 1.0, std::fmod (std::fmod (stepBeat, arcBeats) + arcBeats, arcBeats) / arcBeats);

    double a = 0.0;
    switch (intValue (values[rowArcShape], arcSwell, arcBreath))
    {
        case arcSwell:  a = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * p); break;
        case arcRise:   a = p < 0.9 ? p / 0.9 : 1.0 - (p - 0.9) / 0.1; break;
        case arcFall:   a = p < 0.1 ? p / 0.1 : 1.0 - (p - 0.1) / 0.9; break;
        case arcBreath: a = 0.5 - 0.5 * std::cos (4.0 * juce::MathConstants<double>::pi * p); break;
        default: break;
    }

    arcValue = (float) (juce::jlimit (0.0, 1.0, a) * (double) values[rowArcDepth]);
    arcPhase = (float) p;
}

void Engine::shapeOpening (const Values& values) noexcept
{
    double open = 0.0;
    switch (intValue (values[rowOpenSource], openOff, openModWheel))
    {
        case openVelocity:   open = (double) lastVelocity / 127.0; break;
        case openAftertouch: open = (double) pressure; break;
        case openModWheel:   open = (double) modWheel; break;
        default: break;
    }
    openValue = (float) (open * (double) values[rowOpenDepth]);
}

void Engine::rebuildStrings (int mode, const Values& values) noexcept
{
    // The extra octaves of the opening and of the arc.
    int extra = (int) std::nearbyint (2.0 * (double) openValue);
    if (isOn (values[rowArcOn]) && isOn (values[rowArcOctaves]))
        extra += (int) std::nearbyint (2.0 * (double) arcValue);

    const int octaves = intValue (values[rowOctaves], 1, 4);
    const int octDir = intValue (values[rowOctDir], octDirUp, octDirBoth);

    if (! (stringsDirty || extra != builtExtra || mode != builtMode || octaves != builtOctaves || octDir != builtOctDir))
        return;

    const int oldLength = pathLength;
    const int oldPos = pathPos;

    buildStrings (values, extra); // also hears the root of the current keys
    pathLength = buildPath (mode, stringCount, path.data());

    if (restartPath || lastNote < 0 || pathLength == 0)
    {
        pathPos = 0;
        walkString = 0;
    }
    else
    {
        resumeWalk (oldLength, oldPos);
    }

    builtExtra = extra;
    builtMode = mode;
    builtOctaves = octaves;
    builtOctDir = octDir;
    stringsDirty = false;
    restartPath = false;
}

void Engine::resumeWalk (int oldLength, int oldPos) noexcept
{
    // Go on from the note last played: the nearest path entry, then the one at the same share of
    // the path, then the lower index.
    const double f = oldLength < 1 ? 0.0 : (double) oldPos / (double) oldLength;
    int best = 0;
    int bestDistance = 1 << 30;
    double bestShare = 1.0e9;
    for (int i = 0; i < pathLength; ++i)
    {
        const int distance = std::abs (strings[(size_t) path[(size_t) i]].note - lastNote);
        const double share = std::abs ((double) i / (double) pathLength - f);
        if (distance < bestDistance || (distance == bestDistance && share < bestShare))
        {
            best = i;
            bestDistance = distance;
            bestShare = share;
        }
    }
    pathPos = bestDistance == 0 ? (best + 1) % pathLength : best;
    walkString = juce::jlimit (0, stringCount - 1, path[(size_t) best]);
}

void Engine::replayFrozenStep (int sample, double stepBeats, const Values& values)
{
    if (! freezeOn)
    {
        freezeOn = true;
        freezeAnchor = freezeWrite;
        freezeIndex = 0;
    }

    const int k = juce::jlimit (1, std::min (freezeCount, freezeSlots), intValue (values[rowFreezeLength], 1, 8));
    const int slot = (freezeAnchor + (freezeIndex % k) - k + 16) % freezeSlots;
    ++freezeIndex;

    const int s = stepSamples;
    const FrozenStep& frozen = freezeRing[(size_t) slot];
    for (int i = 0; i < frozen.count; ++i)
    {
        const FrozenNote& f = frozen.notes[(size_t) i];
        const int offset = (int) (f.offset * (float) s);
        const int length = std::max (minNoteSamples, (int) (f.length * (float) s));
        emitWithCanon (sample + offset, f.note, f.velocity, f.channel, length,
                       f.left != 0 ? noteLeft : noteRight, values, stepBeats);
    }
}

// ---------------------------------------------------------------------------------------------
// A played step.

void Engine::playStep (int mode, int sample, double stepBeats, const Values& values)
{
    freezeOn = false;
    shownLaneCounter = laneCounter;
    freezeRing[(size_t) freezeWrite].count = 0;

    // 11. and 12. The lanes at this step, and FILL.
    float chance = 1.0f;
    StepNotes step = readLanes (values, chance);

    // 13. Three draws on every played step, used or not, so that one seed gives one performance.
    const float r1 = random.nextFloat(); // chance
    const float r2 = random.nextFloat(); // the arc's ornaments
    const float r3 = random.nextFloat(); // the opening's ratchets

    // 14. A gate of 0.001 or less rests without choosing a note (the lanes view shows REST).
    const bool gateRest = step.gateLane <= 0.001f;

    // 15. The notes of the step.
    if (! gateRest)
        chooseNotes (step, mode, isOn (values[rowReverse]));

    // 16. CHANCE.
    const bool chanceRest = ! gateRest && chance <= r1;
    if (chanceRest && step.count == 1)
        lastNote = step.notes[0];

    if (! gateRest && ! chanceRest)
    {
        // 17. The arc's ornaments and the opening's ratchets.
        addArcOrnament (step, r2, values);
        if ((double) openValue > 0.5 && ((double) openValue - 0.5) * 1.6 > (double) r3)
            step.hits = std::max (step.hits, (double) openValue > 0.85 ? 3 : 2);

        // 18. The voicing.
        voiceStep (step, sample, stepBeats, values);

        // 19. Which way the line went, and where it is (played single notes).
        if (step.count == 1)
            followLine (step.notes[0]);
    }

    // 20. Bookkeeping of every played step, silent or not.
    freezeWrite = (freezeWrite + 1) % freezeSlots;
    freezeCount = std::min (freezeCount + 1, freezeSlots);
    movePatternOn (values);
}

Engine::StepNotes Engine::readLanes (const Values& values, float& chance) const noexcept
{
    // Each lane over its own length.
    const bool lanesOn = isOn (values[rowLanesOn]);
    const auto laneValue = [&] (int lane)
    {
        if (! lanesOn || ! isOn (values[(size_t) laneOnRow (lane)]))
            return laneNeutralValues[(size_t) lane];
        const std::int64_t len = intValue (values[(size_t) laneLengthRow (lane)], 1, stepsPerLane);
        return lanes.at (lane, (int) (((laneCounter % len) + len) % len));
    };

    StepNotes step;
    step.role = roundLimited ((double) laneValue (laneNote), 0, 12);
    step.octaveLane = roundLimited ((double) laneValue (laneOctave), -2, 2);
    step.velocityLane = laneValue (laneVelocity);
    step.gateLane = laneValue (laneGate);
    step.hits = roundLimited ((double) laneValue (laneRatchet), 1, 4);
    chance = laneValue (laneChance);
    step.ornament = roundLimited ((double) laneValue (laneOrnament), ornamentNone, ornamentPassing);

    // FILL.
    if (isOn (values[rowFill]))
    {
        if (step.hits <= 2)
            step.hits = 2;
        chance = 1.0f;
        if (step.gateLane < 0.5f)
            step.gateLane = 0.5f;
    }
    return step;
}

void Engine::chooseNotes (StepNotes& step, int mode, bool reverse) noexcept
{
    const int n = stringCount;

    // CHORD plays every string at once.
    if (mode == modeChord && step.role == roleMode)
    {
        step.count = std::min (n, maxStrings);
        for (int i = 0; i < step.count; ++i)
        {
            const int from = reverse ? step.count - 1 - i : i;
            step.notes[(size_t) i] = strings[(size_t) from].note;
            step.velocities[(size_t) i] = strings[(size_t) i].velocity;
        }
        return;
    }

    int note = 0;
    int velocity = 0;

    if (step.role == roleMode)
    {
        const int h = nextString (mode, reverse);
        lastString = h;
        note = strings[(size_t) h].note;
        velocity = strings[(size_t) h].velocity;
    }
    else
    {
        note = noteOfRole (step.role);
        velocity = velocityNearest (note);
    }

    step.count = 1;
    step.notes[0] = note;
    step.velocities[0] = velocity;
}

int Engine::nextString (int mode, bool reverse) noexcept
{
    const int n = stringCount;
    int h = 0;

    if (mode == modeRandom)
    {
        if (n >= 2 && lastString >= 0 && lastString < n)
        {
            h = random.nextInt (n - 1);
            if (h >= lastString)
                ++h;
        }
        else
        {
            h = random.nextInt (std::max (n, 1));
        }
    }
    else if (mode == modeWalk)
    {
        if (n >= 2)
        {
            const int from = juce::jlimit (0, n - 1, walkString);
            const int move = random.nextBool() ? 1 : -1;
            int to = from + move;
            if (to < 0 || to > n - 1)
                to = from - move;
            walkString = to;
        }
        h = juce::jlimit (0, n - 1, walkString);
    }
    else
    {
        pathPos = ((pathPos % pathLength) + pathLength) % pathLength;
        h = path[(size_t) pathPos];
        pathPos = (pathPos + pathLength + (reverse ? -1 : 1)) % pathLength;
    }

    return juce::jlimit (0, n - 1, h);
}

int Engine::noteOfRole (int role) const noexcept
{
    const int count = sortedCount;
    const int lowest = sortedNotes[0];
    const int highest = sortedNotes[(size_t) (count - 1)];
    const int root = detectedRoot;

    const auto lowestOf = [&] (int pc)
    {
        for (int i = 0; i < count; ++i)
            if (pitchClass (sortedNotes[(size_t) i]) == pitchClass (pc))
                return sortedNotes[(size_t) i];
        return -1;
    };
    const auto firstOf = [&] (std::initializer_list<int> intervals, int fallback)
    {
        for (const int interval : intervals)
            if (const int found = lowestOf (root + interval); found >= 0)
                return found;
        return fallback;
    };

    switch (role)
    {
        case roleBass: return lowest;
        case roleTop:  return highest;
        case roleSecond:
        case roleThird:
        case roleFourth:
        case roleFifth:
        {
            const int k = role - 1;
            return std::min (127, sortedNotes[(size_t) (k % count)] + 12 * (k / count));
        }
        case roleRoot:       return firstOf ({ 0 }, lowest);
        case roleChordThird: return firstOf ({ 4, 3, 2, 5 }, lowest);
        case roleChordFifth: return firstOf ({ 7, 6, 8 }, lowest);
        case roleSeventh:    return firstOf ({ 10, 11, 9 }, highest);
        case roleNew:
        {
            int note = highest;
            for (int i = 0; i < count; ++i)
                if (sortedNotes[(size_t) i] == newestKey)
                    note = newestKey;
            return note;
        }
        case roleRepeat: return lastNote >= 0 ? lastNote : lowest;
        default: return lowest;
    }
}

int Engine::velocityNearest (int note) const noexcept
{
    // The velocity of the first string nearest the note.
    int velocity = 0;
    int nearest = 1 << 30;
    for (int i = 0; i < stringCount; ++i)
    {
        const int distance = std::abs (strings[(size_t) i].note - note);
        if (distance < nearest)
        {
            nearest = distance;
            velocity = strings[(size_t) i].velocity;
        }
    }
    return velocity;
}

void Engine::addArcOrnament (StepNotes& step, float draw, const Values& values) const noexcept
{
    if (step.ornament != ornamentNone || ! isOn (values[rowArcOn]) || ! isOn (values[rowArcOrnaments])
        || ! ((double) draw < 0.45 * (double) arcValue))
        return;

    if ((double) draw < 0.15 * (double) arcValue)
        step.ornament = ornamentMordent;
    else if ((double) draw < 0.3 * (double) arcValue)
        step.ornament = ornamentPassing;
    else
        step.ornament = ornamentGrace;
}

void Engine::followLine (int note) noexcept
{
    if (lastNote >= 0 && lastNote < note)
        lastDirection = 1;
    else if (lastNote > note)
        lastDirection = -1;
    lastNote = note;
}

void Engine::movePatternOn (const Values& values) noexcept
{
    laneCounter += isOn (values[rowReverse]) ? -1 : 1;
    ++stepCounter;
}

void Engine::restartWalk() noexcept
{
    pathPos = 0;
    walkString = 0;
    laneCounter = 0;
    stepCounter = 0;
    lastNote = -1;
}

void Engine::startOver() noexcept
{
    restartWalk();
    stringsDirty = true;
    freezeCount = 0;
    freezeOn = false;
}
} // namespace keld::rowandel
