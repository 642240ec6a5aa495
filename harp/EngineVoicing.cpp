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
    return (int) (share * (double) samples);
}

enum Ornament : int
{
    ornamentNone = 0,
    ornamentGrace,
    ornamentMordent,
    ornamentTrill,
    ornamentTurn,
    ornamentPassing
};

constexpr int splitLowHigh = 0;
constexpr int splitInterlock = 1;
constexpr int velocityFixed = 1;
} // namespace

void Engine::voiceStep (const StepNotes& step, int sample, double stepBeats, const Values& values)
{
    const int s = stepSamples;
    const int mode = intValue (values[rowMode], modeUp, modeChord);

    // Shared values of the step.
    const int octaveShift = 12 * step.octaveLane + (isOn (values[rowOctUp]) ? 12 : 0) - (isOn (values[rowOctDown]) ? 12 : 0);

    const bool arcOn = isOn (values[rowArcOn]);
    const double arcOffset = (double) arcValue - 0.5 * (double) values[rowArcDepth];
    const double velocityScale = arcOn && isOn (values[rowArcVelocity]) ? 1.0 + 0.6 * arcOffset : 1.0;
    const double gateScale = arcOn && isOn (values[rowArcGate]) ? std::max (0.15, 1.0 + 1.2 * arcOffset) : 1.0;

    const double gateFraction = 2.0 * (double) step.gateLane * (double) values[rowGate] * gateScale;
    const int gateLength = std::max (minNoteSamples, (int) std::min (gateFraction * (double) s, 1.0e9));

    const bool twoHands = isOn (values[rowHandsOn]);
    const int split = intValue (values[rowHandsSplit], splitLowHigh, splitInterlock);
    const int splitNote = sortedCount > 0 ? sortedNotes[(size_t) (sortedCount / 2)] : 0;
    const int channelOut = intValue (values[rowChannelOut], 1, 16);
    const int leftChannel = intValue (values[rowLeftChannel], 1, 16);
    const int leftShift = 12 * intValue (values[rowLeftOctave], -2, 2);
    const bool fixedVelocity = intValue (values[rowVelMode], 0, 1) == velocityFixed;
    const int fixedValue = intValue (values[rowVelocity], 1, 127);
    const auto shapedVelocity = [&] (int base, double hitScale)
    {
        return roundLimited ((double) base * (double) step.velocityLane / 0.75 * velocityScale * hitScale, 1, 127);
    };

    FrozenStep& record = freezeRing[(size_t) freezeWrite];

    // The hand router: the channel and octave of a note's hand, the step's octave shift, then out
    // through the canon and into the step's freeze slot.
    const auto sendToHand = [&] (int offset, int note, int velocity, int length)
    {
        bool left = false;
        if (twoHands)
        {
            if (split == splitLowHigh)
                left = sortedCount > 0 && note < splitNote;
            else
                left = (stepCounter & 1) != 0;
        }

        int channel = channelOut;
        if (left)
        {
            note += leftShift;
            channel = leftChannel;
        }
        note = juce::jlimit (0, 127, note + octaveShift);
        velocity = juce::jlimit (1, 127, velocity);

        emitWithCanon (sample + offset, note, velocity, channel, length, left ? noteLeft : noteRight, values, stepBeats);

        if (record.count < maxFrozenNotes)
            record.notes[(size_t) record.count++] = { note, velocity, channel,
                                                       (float) ((double) offset / (double) s),
                                                       (float) ((double) length / (double) s),
                                                       (std::uint8_t) (left ? 1 : 0) };
    };

    const auto baseVelocity = [&] (int i) { return fixedVelocity ? fixedValue : step.velocities[(size_t) i]; };

    // One note with an ornament.
    if (step.count == 1 && step.ornament != ornamentNone)
    {
        bool flags[12];
        keyScaleFlags (flags, values);

        // The degree mover in the ornaments' scale.
        const auto moveDegreesInScale = [&flags] (int note, int degrees) { return moveDegrees (note, degrees, flags); };

        const int N = step.notes[0];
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

        const int v = shapedVelocity (baseVelocity (0), 1.0);
        const int w = std::max (1, (int) std::nearbyint (0.82 * (double) v));
        const int G = gateLength;
        const int held = std::min (s, G); // the ornament's last note lasts to the end of the gate

        switch (step.ornament)
        {
            case ornamentGrace:
                sendToHand (0, D, w, part (0.11, s));
                sendToHand (part (0.12, s), N, v, std::max (8, held - part (0.12, s)));
                break;

            case ornamentMordent:
                sendToHand (0, N, v, part (0.15, s));
                sendToHand (part (0.167, s), U, w, part (0.15, s));
                sendToHand (part (0.333, s), N, w, std::max (8, held - part (0.333, s)));
                break;

            case ornamentTrill:
            {
                const int trill[5] = { N, U, N, U, N };
                for (int k = 0; k < 5; ++k)
                {
                    const int offset = (int) ((double) k * (double) s / 6.0);
                    const int length = k < 4 ? (int) (0.9 * (double) s / 6.0)
                                             : std::max (8, held - part (0.6666667, s));
                    sendToHand (offset, trill[k], k == 0 ? v : w, length);
                }
                break;
            }

            case ornamentTurn:
                sendToHand (0, U, w, part (0.22, s));
                sendToHand (part (0.25, s), N, v, part (0.22, s));
                sendToHand (part (0.5, s), D, w, part (0.22, s));
                sendToHand (part (0.75, s), N, w, std::max (8, held - part (0.75, s)));
                break;

            case ornamentPassing:
            default:
            {
                int direction = lastDirection;
                if (step.role == 0 && pathLength > 0 && mode != modeRandom && mode != modeWalk)
                {
                    const int next = strings[(size_t) path[(size_t) (((pathPos % pathLength) + pathLength) % pathLength)]].note;
                    if (N < next)
                        direction = 1;
                    else if (N > next)
                        direction = -1;
                }

                const int P = std::min (part (0.46, s), G);
                sendToHand (0, N, v, P);
                sendToHand (part (0.5, s), moveDegreesInScale (N, direction), w, P);
                break;
            }
        }
        return;
    }

    // Hits (ratchets), with a strum across a chord.
    const int m = juce::jlimit (1, 4, step.hits);
    const double e = std::pow (2.0, -(double) values[rowRatchetShape]);
    const double strum = (mode == modeChord && step.role == 0) ? 0.5 * (double) values[rowStrum] : 0.0;
    const double fade = (double) values[rowRatchetFade];
    const int c = step.count;

    const auto hitTime = [&] (int j)
    {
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
        const int length = m == 1 ? gateLength
                                  : std::max (minNoteSamples, (int) ((double) (z - a) * std::min (gateFraction, 0.92)));
        const double hitScale = 1.0 - (double) j * fade / (double) m;

        for (int i = 0; i < c; ++i)
        {
            const int o = c < 2 ? 0 : (int) ((double) i * (double) (z - a) * strum / (double) c);
            const int velocity = shapedVelocity (baseVelocity (i), hitScale);
            sendToHand (a + o, step.notes[(size_t) i], velocity, std::max (minNoteSamples, length - o));
        }
    }
}
} // namespace keld::rowandel
