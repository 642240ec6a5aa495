// The ringers' steps: each ringer walks its RATE grid through its loom card and strikes the bell
// at its place in the row (the place methods), the whole row rolled by STRUM (FIRE), or plays
// its own clip through the card (CLIP).

#include "tower/Engine.h"

#include "core/Numbers.h"

#include <algorithm>
#include <cmath>

namespace keld::tarn
{
namespace
{
constexpr double gridTolerance = 1.0e-9;

/** Step numbers beyond this are not meaningful; limited so they stay 64-bit integers. */
constexpr double farthestStep = 1.0e15;

std::int64_t toStep (double value) noexcept
{
    return (std::int64_t) std::clamp (value, -farthestStep, farthestStep);
}

/** The first step of the grid at or after beat `beat` (swing aside). */
std::int64_t firstStepFrom (double beat, double rate) noexcept
{
    return toStep (std::ceil (beat / rate - gridTolerance));
}

/** A length in samples, truncated; limited so that sums of sample positions stay in range. */
int sampleLength (double samples) noexcept
{
    if (! (samples > 0.0))
        return 0;
    if (samples >= (double) Engine::maxNoteSamples)
        return Engine::maxNoteSamples;
    return (int) samples;
}

/** RE-KEY: a pitch outside the bells' pitch classes moves to the nearest one within six
    semitones, down first; one with none that near stays. */
int nearestBellClass (int pitch, const bool (&bellClass)[12]) noexcept
{
    if (bellClass[pitchClass (pitch)])
        return pitch;
    for (int d = 1; d <= 6; ++d)
    {
        if (pitch - d >= 0 && bellClass[pitchClass (pitch - d)])
            return pitch - d;
        if (pitch + d <= 127 && bellClass[pitchClass (pitch + d)])
            return pitch + d;
    }
    return pitch;
}

/** The kind of card step `step`: each pass through the card starts SHIFT steps later. */
int stepKindOf (const Card& card, std::int64_t step, int shift) noexcept
{
    return card.steps[(size_t) cardPosition (step, card.length, shift)];
}
} // namespace

//==============================================================================
double Engine::fillHash (std::int64_t step, int ringer) noexcept
{
    const std::uint64_t h = (std::uint64_t) step * 2654435761ull + (std::uint64_t) (40503 * ringer + 12345);
    auto x = (std::uint32_t) (h ^ (h >> 13));
    x = x * 1540483477u;
    x ^= x >> 15;
    return (double) (x % 65536u) / 65535.0;
}

bool Engine::dayLetsIn (int ringer) const noexcept
{
    // Ringer A always; B, C and D once the weight reaches 0.22, 0.44 and 0.66.
    return ringer == 0 || ! dayActive || dayWeight >= day::joinStep * (float) ringer;
}

bool Engine::dayFills (std::int64_t step, int ringer) const noexcept
{
    return dayWeight > 0.0f && dayWeight / 2.0 > fillHash (step, ringer);
}

bool Engine::soundedByOther (int ringer, int pitch, int offset) const noexcept
{
    for (const auto& a : active)
        if (a.note == pitch && a.ringer != ringer && a.offSample > offset)
            return true;
    for (int i = 0; i < struckCount; ++i)
    {
        const auto& n = struck[i].note;
        if (n.note == pitch && n.ringer != ringer && (juce::int64) n.offset + std::max (n.length, 1) > offset)
            return true;
    }
    return false;
}

//==============================================================================
void Engine::ringRinger (int r, const Values& values, double from, double to, double previousEnd) noexcept
{
    auto& rs = ringers[r];
    const double rate = getRateBeats (intValue (values[ringerRow (r, fieldRate)], 0, 8));

    // The grid: realigned when the time does not follow on or the rate changed.
    if (previousEnd < 0.0 || std::abs (previousEnd - from) > 0.001 || std::abs (rate - rs.lastRate) > 1.0e-9)
        rs.lastStep = firstStepFrom (from, rate) - 1;
    rs.lastRate = rate;

    // Past this piece: the last step before its end, so that a step on the end itself comes
    // with the next piece.
    const auto passPiece = [&] { rs.lastStep = firstStepFrom (to, rate) - 1; };

    // Resting: switched off, or held back by THE DAY.
    if (! isOn (values[ringerRow (r, fieldOn)]) || ! dayLetsIn (r))
    {
        passPiece();
        return;
    }

    const int method = intValue (values[ringerRow (r, fieldMethod)], 0, 8);

    // CLIP plays the ringer's clip.
    if (method == Ringing::clip)
    {
        const auto& clip = material.clips[r];
        if (clip.count > 0 && clip.beats > 0.0)
            playClip (r, values, from, to, rate);
        passPiece();
        return;
    }

    // No bells: the ringer waits where it is.
    const int n = currentBells.count;
    if (n <= 0)
        return;

    // A new bell count or method starts the ringer from rounds.
    if (rs.ringing.bells != n || rs.ringing.method != method)
        restartRinger (r, n, method);

    // The steps of the piece. Steps before `from` are passed over without sound (and without
    // counting); a ringer that waited long jumps straight to the last of them.
    const double swingDelay = (double) realValue (values[rowSwing], 0.0f, 0.75f) * 0.66 * rate;
    auto s = std::max (rs.lastStep + 1, toStep (std::floor ((from - gridTolerance) / rate)) - 1);

    for (;; ++s)
    {
        const double t = (double) s * rate + ((s & 1) != 0 ? swingDelay : 0.0);
        if (! (t < to))
            break;
        rs.lastStep = s;
        if (t < from - gridTolerance)
            continue;
        takeStep (r, values, t, rate);
    }
}

void Engine::takeStep (int r, const Values& values, double t, double rate) noexcept
{
    auto& rs = ringers[r];
    const int offset = sampleOffsetOf (t);

    // The card, built now from the current values.
    const auto card = makeCard ((CardKind) intValue (values[ringerRow (r, fieldCard)], 0, numCardKinds - 1),
                                intValue (values[ringerRow (r, fieldPulses)], 1, 32),
                                intValue (values[ringerRow (r, fieldSteps)], 1, 32),
                                intValue (values[ringerRow (r, fieldRotate)], 0, 31),
                                material.cards[r]);
    const auto c = rs.cardStep++;
    int kind = stepKindOf (card, c, intValue (values[ringerRow (r, fieldShift)], 0, 7));

    // THE DAY fills rests.
    if (kind == Card::under && dayFills (c, r))
        kind = Card::over;

    const bool fire = rs.ringing.kind == Ringing::fire;

    // GAP: the step after every other row is silent. FIRE is never gapped: it only lets a gap
    // left over from a place method go.
    if (rs.gapPending)
    {
        rs.gapPending = false;
        if (! fire)
            return;
    }

    if (kind == Card::under || currentBells.empty() || rs.ringing.rowLength <= 0)
        return;

    if (fire)
        strikeFire (r, values, offset, kind, rate);
    else
        strikePlace (r, values, offset, kind, rate);
}

void Engine::strikePlace (int r, const Values& values, int offset, int stepKind, double rate) noexcept
{
    auto& rs = ringers[r];
    auto& g = rs.ringing;
    const int n = currentBells.count;
    const int octave = intValue (values[ringerRow (r, fieldOctave)], -3, 3);

    // The bell at this place; one another ringer still sounds is passed over for the next place
    // (moving the row on where it ends). The n-th bell tried is struck anyway.
    int b = 0;
    int pitch = 0;
    for (int tries = 1;; ++tries)
    {
        b = std::clamp (g.row[std::clamp (rs.place, 0, Ringing::maxBells - 1)], 0, n - 1);
        pitch = std::clamp (currentBells[b] + 12 * octave, 0, 127);
        if (tries >= n || ! soundedByOther (r, pitch, offset))
            break;

        if (++rs.place >= g.rowLength)
        {
            rs.place = 0;
            advanceRow (r, values);
        }
    }

    rs.currentBell = b;

    const double human = realValue (values[rowHuman], 0.0f, 1.0f);
    const double u1 = random.nextFloat();
    const double u2 = random.nextFloat();

    const double velocity = intValue (values[ringerRow (r, fieldVelocity)], 1, 127)
                                * (stepKind == Card::knot ? 1.0 : 0.82)
                                * ((g.changesRung & 1) != 0 ? 0.94 : 1.0)
                            + (2.0 * u1 - 1.0) * human * 18.0;
    const int lateness = sampleLength (u2 * human * 0.12 * rate * samplesPerBeat);
    const double q = n < 2 ? 0.0 : (double) b / (double) (n - 1);
    const int length = sampleLength (realValue (values[ringerRow (r, fieldGate)], 0.05f, 2.0f) * rate
                                     * (1.0 + realValue (values[rowWeight], 0.0f, 1.0f) * 1.5 * q) * samplesPerBeat);

    strikeNote (r, pitch, (int) std::nearbyint (velocity), intValue (values[ringerRow (r, fieldChannel)], 1, 16),
              offset + lateness, length, values);

    if (++rs.place >= g.rowLength)
    {
        rs.place = 0;
        advanceRow (r, values);
        if (isOn (values[rowGap]) && g.changesRung % 2 == 0)
            rs.gapPending = true;  // a beat of air after every other row
    }
}

void Engine::strikeFire (int r, const Values& values, int offset, int stepKind, double rate) noexcept
{
    const auto& g = ringers[r].ringing;
    const int n = currentBells.count;
    const int octave = intValue (values[ringerRow (r, fieldOctave)], -3, 3);
    const int channel = intValue (values[ringerRow (r, fieldChannel)], 1, 16);
    const double human = realValue (values[rowHuman], 0.0f, 1.0f);
    const double gate = realValue (values[ringerRow (r, fieldGate)], 0.05f, 2.0f);
    const double weight = realValue (values[rowWeight], 0.0f, 1.0f);
    const double strumStep = realValue (values[ringerRow (r, fieldStrum)], 0.0f, 1.0f) * rate * 0.5 / std::max (n, 1);
    const double velocityBase = intValue (values[ringerRow (r, fieldVelocity)], 1, 127)
                                * (stepKind == Card::knot ? 1.0 : 0.82)
                                * ((g.changesRung & 1) != 0 ? 0.94 : 1.0) * 0.9;
    const int f = g.fireOffset;

    // The whole row at once, from the lowest bell up; fireOffset moves the lowest bells up an
    // octave (f > 0) or the highest down (f < 0).
    for (int k = 0; k < n; ++k)
    {
        const int b = n - 1 - k;
        int pitch = currentBells[b] + 12 * octave;
        if (f > 0 && k < f)
            pitch += 12;
        else if (f < 0 && k >= n + f)
            pitch -= 12;

        const double u1 = random.nextFloat();
        const double u2 = random.nextFloat();
        const int lateness = sampleLength (u1 * human * 0.12 * rate * samplesPerBeat);
        const double velocity = velocityBase + (2.0 * u2 - 1.0) * human * 18.0;
        const double q = n < 2 ? 0.0 : (double) b / (double) (n - 1);
        const int length = sampleLength (gate * rate * (1.0 + weight * 1.5 * q) * samplesPerBeat);
        const int strum = sampleLength ((double) k * strumStep * samplesPerBeat);

        strikeNote (r, pitch, (int) std::nearbyint (velocity), channel, offset + strum + lateness, length, values);
    }

    advanceRow (r, values);
}

void Engine::playClip (int r, const Values& values, double from, double to, double rate) noexcept
{
    auto& rs = ringers[r];
    const auto& clip = material.clips[r];
    const double B = clip.beats;
    const int count = std::clamp (clip.count, 0, RingerClip::maxNotes);

    // Built once for the piece: the card and the bells' pitch classes.
    const auto card = makeCard ((CardKind) intValue (values[ringerRow (r, fieldCard)], 0, numCardKinds - 1),
                                intValue (values[ringerRow (r, fieldPulses)], 1, 32),
                                intValue (values[ringerRow (r, fieldSteps)], 1, 32),
                                intValue (values[ringerRow (r, fieldRotate)], 0, 31),
                                material.cards[r]);
    const int shift = intValue (values[ringerRow (r, fieldShift)], 0, 7);
    const bool reverse = isOn (values[ringerClipRow (r, fieldReverse)]);
    const bool rekey = isOn (values[ringerClipRow (r, fieldRekey)]) && ! currentBells.empty();
    bool bellClass[12] {};
    for (const int bell : currentBells)
        bellClass[pitchClass (bell)] = true;

    const int octave = intValue (values[ringerRow (r, fieldOctave)], -3, 3);
    const int channel = intValue (values[ringerRow (r, fieldChannel)], 1, 16);
    const int ringerVelocity = intValue (values[ringerRow (r, fieldVelocity)], 1, 127);
    const double human = realValue (values[rowHuman], 0.0f, 1.0f);
    const double gate = realValue (values[ringerRow (r, fieldGate)], 0.05f, 2.0f);

    // The clip repeats every B beats from beat 0.
    const double firstPass = std::floor (from / B);
    for (int pass = 0; pass < 65536; ++pass)
    {
        const double passStart = (firstPass + pass) * B;
        if (! (passStart < to))
            break;

        for (int i = 0; i < count; ++i)
        {
            const auto& note = clip.notes[i];
            const double s0 = reverse ? std::max (B - note.start - note.length, 0.0) : note.start;
            const double t = passStart + s0;
            if (! (t >= from && t < to))
                continue;

            const auto step = toStep (std::floor (s0 / rate + gridTolerance));
            int kind = stepKindOf (card, step, shift);
            if (kind == Card::under)
            {
                if (! dayFills (step, r))
                    continue;
                kind = Card::over;
            }

            int pitch = note.note + 12 * octave;
            if (rekey)
                pitch = nearestBellClass (pitch, bellClass);

            const double u = random.nextFloat();
            const double velocity = (double) note.velocity * ringerVelocity / 100.0 * (kind == Card::knot ? 1.12 : 1.0)
                                    + (2.0 * u - 1.0) * human * 14.0;
            const int length = sampleLength (gate * note.length * samplesPerBeat);

            strikeNote (r, pitch, (int) std::nearbyint (velocity), channel, sampleOffsetOf (t), length, values);
            rs.currentBell = -1;
        }
    }
}
} // namespace keld::tarn
