#include "harp/Lanes.h"

#include <cmath>

namespace keld::rowandel
{
namespace
{
const char* const roleNames[] = { "MODE", "BASS", "2ND", "3RD", "4TH", "5TH", "TOP",
                                  "ROOT", "THIRD", "FIFTH", "SEVENTH", "NEW", "REPEAT" };
const char* const ornamentNames[] = { "NONE", "GRACE", "MORDENT", "TRILL", "TURN", "PASSING" };

// Pools the roll draws from. Repeated entries make a value more likely.
constexpr int lengthPool[] = { 3, 4, 5, 6, 7, 8, 8, 9, 11, 12, 16 };
constexpr int rolePool[] = { 1, 1, 6, 3, 2, 7, 9, 12, 11, 8 };   // BASS BASS TOP 3RD 2ND ROOT FIFTH REPEAT NEW THIRD
constexpr int ornamentPool[] = { 1, 1, 2, 5, 4, 3 };             // GRACE GRACE MORDENT PASSING TURN TRILL

/** Nearest whole number, halves to even. Values that are not finite read as 0, and the result is
    kept to a range a long long holds, so odd inputs never fail. */
long long roundEven (float value) noexcept
{
    if (! std::isfinite (value))
        return 0;
    const double limited = juce::jlimit (-1.0e15, 1.0e15, (double) value);
    return (long long) std::nearbyint (limited);
}

juce::String percent (float product)
{
    return juce::String ((juce::int64) roundEven (product)) + "%";
}
} // namespace

bool Lanes::isNeutral (int lane) const noexcept
{
    lane = juce::jlimit (0, numLanes - 1, lane);
    const float neutral = laneNeutralValues[(size_t) lane];
    for (int step = 0; step < stepsPerLane; ++step)
        if (! (std::abs (at (lane, step) - neutral) <= laneNeutralTolerance))
            return false;
    return true;
}

juce::String laneValueText (int lane, float value)
{
    switch (lane)
    {
        case laneNote:
            return roleNames[juce::jlimit (0LL, 12LL, roundEven (value))];

        case laneOctave:
        {
            const long long m = roundEven (value);
            return m > 0 ? "+" + juce::String ((juce::int64) m) : juce::String ((juce::int64) m);
        }

        case laneVelocity:
            return percent (value / 0.75f * 100.0f);

        case laneGate:
            if (value <= 0.001f)
                return "REST";
            return percent (value * 200.0f);

        case laneRatchet:
            return juce::String ((juce::int64) juce::jlimit (1LL, 4LL, roundEven (value))) + "X";

        case laneOrnament:
            return ornamentNames[juce::jlimit (0LL, 5LL, roundEven (value))];

        case laneChance:
        default:
            return percent (value * 100.0f);
    }
}

int laneOfPart (const juce::String& part)
{
    for (int lane = 0; lane < numLanes; ++lane)
        if (part == laneNames[(size_t) lane])
            return lane;
    return -1;
}

namespace
{
/** A new value for one step of `lane`, by its lane's rule, at amount `a`; `l` is the step's first
    draw. Further numbers are drawn only on the branches that use them. */
float rollStep (int lane, float a, float l, juce::Random& random)
{
    switch (lane)
    {
        case laneNote:
            return l > 0.55f * a ? 0.0f : (float) rolePool[random.nextInt ((int) std::size (rolePool))];

        case laneOctave:
            if (l > 0.45f * a)
                return 0.0f;
            if (l < 0.06f * a)
                return random.nextBool() ? 2.0f : -2.0f;
            return random.nextFloat() < 0.6f ? 1.0f : -1.0f;

        case laneVelocity:
        {
            const float t = random.nextFloat();
            return l < 0.2f * a + 0.25f ? 0.92f + 0.08f * t : 0.45f + 0.3f * t;
        }

        case laneGate:
            if (l < 0.22f * a)
                return 0.0f;
            if (l < 0.45f * a)
                return 0.85f + 0.15f * random.nextFloat();
            if (l < 0.6f)
                return 0.5f;
            return 0.25f + 0.25f * random.nextFloat();

        case laneRatchet:
            if (l > 0.3f * a)
                return 1.0f;
            if (l < 0.06f * a)
                return 4.0f;
            if (l < 0.12f * a)
                return 3.0f;
            return 2.0f;

        case laneChance:
            return l > 0.4f * a ? 1.0f : 0.4f + 0.5f * random.nextFloat();

        case laneOrnament:
        default:
            return l > 0.25f * a ? 0.0f : (float) ornamentPool[random.nextInt ((int) std::size (ornamentPool))];
    }
}

/** A rolled GATE lane sounds on at least half of its first `length` steps: rests from the start
    become half gates until it does. */
void soundHalfTheGates (Material& lanes, int length)
{
    int sounding = 0;
    for (int i = 0; i < length; ++i)
        if (lanes.at (laneGate, i) > 0.0f)
            ++sounding;

    for (int i = 0; i < length && 2 * sounding < length; ++i)
    {
        if (lanes.at (laneGate, i) <= 0.0f)
        {
            lanes.at (laneGate, i) = 0.5f;
            ++sounding;
        }
    }
}
} // namespace

void rollLane (Values& values, Material& lanes, int lane, float amount, juce::Random& random)
{
    lane = juce::jlimit (0, numLanes - 1, lane);
    const float a = amount;
    auto& lengthValue = values[(size_t) laneLengthRow (lane)];

    // 1. Length.
    if (random.nextFloat() < 0.75f * a + 0.25f)
        lengthValue = (float) lengthPool[random.nextInt ((int) std::size (lengthPool))];

    const int length = intValue (lengthValue, 1, stepsPerLane);

    // 2. Steps: each step either keeps its value or draws a new one by its lane's rule.
    for (int i = 0; i < stepsPerLane; ++i)
    {
        if (! (random.nextFloat() < 0.85f * a + 0.15f))
            continue;

        const float l = random.nextFloat();
        lanes.at (lane, i) = rollStep (lane, a, l, random);
    }

    // 3. A rolled NOTE lane begins on the bass or on the mode's own note.
    if (lane == laneNote)
        lanes.at (lane, 0) = random.nextBool() ? 1.0f : 0.0f;

    // 4. A rolled GATE lane sounds on at least half of its length.
    if (lane == laneGate)
        soundHalfTheGates (lanes, length);

    // 5. What was rolled is heard.
    values[(size_t) laneOnRow (lane)] = 1.0f;
    values[rowLanesOn] = 1.0f;
}
} // namespace keld::rowandel
