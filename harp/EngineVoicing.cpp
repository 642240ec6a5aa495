/*
 * Turns one step's notes into MIDI events. voiceStep gathers the step's shared settings into a
 * Voice through voiceOf, then plays either an ornament (a lone note with an ornament) or ratcheted
 * hits with an optional strum. Both paths send every note through sendToHand, which picks the
 * hand, applies octave shifts, emits through the canon and records the note in the current freeze
 * slot. The Voice must be built before playing because it reads the sorted notes, the arc value
 * and stepSamples.
 */
#include "harp/Engine.h"

#include <algorithm>
#include <cmath>

namespace keld::rowandel
{
namespace
{
/** Whole samples of a share of the step, truncated. */
int part (double share, int samples) noexcept
{
    // Truncates, so part (0.12, 1000) gives 120 samples.
    return (int) (share * (double) samples);
}
} // namespace

void Engine::voiceStep (const StepNotes& step, int sample, double stepBeats, const Values& values)
{
    const Voice voice = voiceOf (step, sample, stepBeats, values);
    const int mode = intValue (values[rowMode], modeUp, modeChord);

    // Ornaments apply only to a step holding exactly one note; chords always take the hit path.
    if (step.count == 1 && step.ornament != ornamentNone)
        playOrnament (step, voice, mode, values);
    else
        playHits (step, voice, mode, values);
}

Engine::Voice Engine::voiceOf (const StepNotes& step, int sample, double stepBeats, const Values& values) const noexcept
{
    Voice v;
    v.sample = sample;
    v.stepBeats = stepBeats;
    // Each octave source adds or removes 12 semitones, e.g. lane +1 with OCT UP gives +24.
    v.octaveShift = 12 * step.octaveLane + (isOn (values[rowOctUp]) ? 12 : 0) - (isOn (values[rowOctDown]) ? 12 : 0);

    const bool arcOn = isOn (values[rowArcOn]);
    // Centres the arc around half its depth, so the arc lowers velocity and gate as well as
    // raising them.
    const double arcOffset = (double) arcValue - 0.5 * (double) values[rowArcDepth];
    v.velocityScale = arcOn && isOn (values[rowArcVelocity]) ? 1.0 + 0.6 * arcOffset : 1.0;
    const double gateScale = arcOn && isOn (values[rowArcGate]) ? std::max (0.15, 1.0 + 1.2 * arcOffset) : 1.0;

    // A GATE lane of 4 (0.5) doubles to 1.0 and leaves GATE as set, e.g. lane 0.5 with GATE 0.3
    // gives 0.3 of a step.
    v.gateFraction = 2.0 * (double) step.gateLane * (double) values[rowGate] * gateScale;
    // The 1e9 cap keeps a huge gate from overflowing the int cast; at least minNoteSamples is
    // always kept.
    v.gateLength = std::max (minNoteSamples, (int) std::min (v.gateFraction * (double) stepSamples, 1.0e9));

    v.twoHands = isOn (values[rowHandsOn]);
    v.split = intValue (values[rowHandsSplit], splitLowHigh, splitInterlock);
    // The middle of the sorted held notes, e.g. index 2 of five notes.
    v.splitNote = sortedCount > 0 ? sortedNotes[(size_t) (sortedCount / 2)] : 0;
    v.channelOut = intValue (values[rowChannelOut], 1, 16);
    v.leftChannel = intValue (values[rowLeftChannel], 1, 16);
    v.leftShift = 12 * intValue (values[rowLeftOctave], -2, 2);
    v.fixedVelocity = intValue (values[rowVelMode], 0, 1) == velocityFixed;
    v.fixedValue = intValue (values[rowVelocity], 1, 127);
    return v;
}

int Engine::Voice::velocity (const StepNotes& step, int i, double hitScale) const noexcept
{
    const int base = fixedVelocity ? fixedValue : step.velocities[(size_t) i];
    // A VELOCITY lane of 6 (0.75) leaves the base as played; base 100 with lane 1.0 gives 133,
    // limited to 127.
    return roundLimited ((double) base * (double) step.velocityLane / 0.75 * velocityScale * hitScale, 1, 127);
}

void Engine::sendToHand (const Voice& voice, int offset, int note, int velocity, int length, const Values& values)
{
    // The channel and octave of the note's hand, the step's octave shift, then out through the
    // canon and into the step's freeze slot.
    bool left = false;
    if (voice.twoHands)
    {
        // Low/high compares against the middle held note; interlock alternates hands by the parity
        // of the step counter.
        if (voice.split == splitLowHigh)
            left = sortedCount > 0 && note < voice.splitNote;
        else
            left = (stepCounter & 1) != 0;
    }

    int channel = voice.channelOut;
    if (left)
    {
        note += voice.leftShift;
        channel = voice.leftChannel;
    }
    // The left hand's octave is added before the step's shift, then the sum is limited to the MIDI
    // range.
    note = juce::jlimit (0, 127, note + voice.octaveShift);
    velocity = juce::jlimit (1, 127, velocity);

    emitWithCanon (voice.sample + offset, note, velocity, channel, length, left ? noteLeft : noteRight, values, voice.stepBeats);

    const int s = stepSamples;
    FrozenStep& record = freezeRing[(size_t) freezeWrite];
    // Offset and length are stored as fractions of the step; notes past maxFrozenNotes still sound
    // but are not recorded.
    if (record.count < maxFrozenNotes)
        record.notes[(size_t) record.count++] = { note, velocity, channel,
                                                   (float) ((double) offset / (double) s),
                                                   (float) ((double) length / (double) s),
                                                   (std::uint8_t) (left ? 1 : 0) };
}

void Engine::playOrnament (const StepNotes& step, const Voice& voice, int mode, const Values& values)
{
    const int s = stepSamples;
    bool flags[12];
    keyScaleFlags (flags, values);

    // The scale notes next above and below the note.
    const int N = step.notes[0];
    // Without a scale note above, U stays 127; D likewise stays 0 below.
    int U = 127;
    for (int x = N + 1; x <= 127; ++x)
        if (flags[x % 12])
        {
            U = x;
            break;
        }
    int D = 0;
    for (int x = N - 1; x >= 0; --x)
        if (flags[x % 12])
        {
            D = x;
            break;
        }

    const int v = voice.velocity (step, 0, 1.0);
    // Neighbour notes sound softer, e.g. 100 becomes 82.
    const int w = std::max (1, (int) std::nearbyint (0.82 * (double) v));
    const int G = voice.gateLength;
    // The last note ends at the gate but never past the step; every final length keeps at least 8
    // samples.
    const int held = std::min (s, G); // the ornament's last note lasts to the end of the gate
    const auto send = [&] (int offset, int note, int velocity, int length)
    {
        sendToHand (voice, offset, note, velocity, length, values);
    };

    switch (step.ornament)
    {
        case ornamentGrace:
            send (0, D, w, part (0.11, s));
            send (part (0.12, s), N, v, std::max (8, held - part (0.12, s)));
            break;

        case ornamentMordent:
            send (0, N, v, part (0.15, s));
            send (part (0.167, s), U, w, part (0.15, s));
            send (part (0.333, s), N, w, std::max (8, held - part (0.333, s)));
            break;

        case ornamentTrill:
        {
            const int trill[5] = { N, U, N, U, N };
            for (int k = 0; k < 5; ++k)
            {
                // Notes fall on sixths of the step and the last one starts at 4/6; the first four
                // last 90% of a sixth.
                const int offset = (int) ((double) k * (double) s / 6.0);
                const int length = k < 4 ? (int) (0.9 * (double) s / 6.0)
                                         : std::max (8, held - part (0.6666667, s));
                send (offset, trill[k], k == 0 ? v : w, length);
            }
            break;
        }

        case ornamentTurn:
            send (0, U, w, part (0.22, s));
            send (part (0.25, s), N, v, part (0.22, s));
            send (part (0.5, s), D, w, part (0.22, s));
            send (part (0.75, s), N, w, std::max (8, held - part (0.75, s)));
            break;

        case ornamentPassing:
        default:
        {
            // The passing pair is cut to the gate; the second note moves one scale degree toward
            // passingDirection.
            const int P = std::min (part (0.46, s), G);
            send (0, N, v, P);
            send (part (0.5, s), moveDegrees (N, passingDirection (step, mode), flags), w, P);
            break;
        }
    }
}

int Engine::passingDirection (const StepNotes& step, int mode) const noexcept
{
    // Toward the next note of the path where MODE walks one; else the way the line went.
    const int N = step.notes[0];
    int direction = lastDirection;
    if (step.role == roleMode && pathLength > 0 && mode != modeRandom && mode != modeWalk)
    {
        // Wraps pathPos into range even when negative, e.g. -1 with length 4 reads index 3.
        const int next = strings[(size_t) path[(size_t) (((pathPos % pathLength) + pathLength) % pathLength)]].note;
        if (N < next)
            direction = 1;
        else if (N > next)
            direction = -1;
    }
    return direction;
}

void Engine::playHits (const StepNotes& step, const Voice& voice, int mode, const Values& values)
{
    // Hits (ratchets), with a strum across a chord.
    const int s = stepSamples;
    const int m = juce::jlimit (1, 4, step.hits);
    // RATCHET SHAPE 0 gives even spacing; shape 1 gives e = 0.5, so four hits land at 0, 0.5, 0.71
    // and 0.87 of the step and crowd toward its end.
    const double e = std::pow (2.0, -(double) values[rowRatchetShape]);
    const double strum = (mode == modeChord && step.role == roleMode) ? 0.5 * (double) values[rowStrum] : 0.0;
    const double fade = (double) values[rowRatchetFade];
    const int c = step.count;

    const auto hitTime = [&] (int j)
    {
        // The end of the last hit is the step's end exactly, so the gaps always sum to s.
        if (j >= m)
            return s;
        if (e == 1.0) // even spacing, in exact whole-number arithmetic
            return (int) ((double) j * (double) s / (double) m);
        return (int) (std::pow ((double) j / (double) m, e) * (double) s);
    };

    for (int j = 0; j < m; ++j)
    {
        const int a = hitTime (j);
        const int z = hitTime (j + 1);
        // A ratcheted note covers at most 92% of its gap, so it ends before the next hit starts.
        const int length = m == 1 ? voice.gateLength
                                  : std::max (minNoteSamples, (int) ((double) (z - a) * std::min (voice.gateFraction, 0.92)));
        // Fades linearly, e.g. fade 0.6 over four hits gives 1, 0.85, 0.7 and 0.55.
        const double hitScale = 1.0 - (double) j * fade / (double) m;

        for (int i = 0; i < c; ++i)
        {
            // Strum delays each chord note by a share of the gap and shortens it by the same
            // amount, so all notes of a hit end together.
            const int o = c < 2 ? 0 : (int) ((double) i * (double) (z - a) * strum / (double) c);
            sendToHand (voice, a + o, step.notes[(size_t) i], voice.velocity (step, i, hitScale),
                        std::max (minNoteSamples, length - o), values);
        }
    }
}
} // namespace keld::rowandel
