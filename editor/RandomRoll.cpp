/*
 * Rolls the sound's values in place for the editor's RANDOM dock. Tower roll: drawRows redraws
 * every row of a ticked part. Fix-ups then run only for ticked parts: RINGERS, CARDS, METHODS and
 * ROPE get values the tower can play with the material it holds, and TOWN re-voices or replaces
 * the progression. Harp roll: rollHarp walks the ticked names and sends each one either to a lane
 * roll or to a method of a HarpRoll. A HarpRoll holds the harp values, the odds worked out from
 * the amount, and the shared generator.
 */
#include "editor/RandomRoll.h"

#include "tower/Cards.h"
#include "tower/Ringing.h"
#include "tower/Theory.h"

#include <algorithm>
#include <cmath>

namespace keld::tarn
{
namespace
{
/** newTown's degree moves. */
constexpr int moves[] = { 3, 4, -3, 2, 5, -2 };

/** A value fit to roll from: the row's default when it is not a number. */
float finiteOr (float value, float fallback)
{
    // NaN and both infinities fall back, so no draw or clamp ever starts from a value that is not
    // a number.
    return std::isfinite (value) ? value : fallback;
}
} // namespace

std::vector<std::vector<int>> newTown (int key, int scale, juce::Random& random)
{
    // One coin decides the length of the progression before any chord is built.
    const int chords = random.nextFloat() < 0.5f ? 4 : 8;
    const int k = std::clamp (key, 0, 11);
    const int s = std::clamp (scale, 0, numScales - 1);
    const auto& steps = scaleSteps (s);

    std::vector<std::vector<int>> town;
    int degree = 0;
    for (int c = 0; c < chords; ++c)
    {
        // The degree is folded into 0..6 even when it is negative: -3 gives ((-3 % 7) + 7) % 7 =
        // 4. This keeps every root inside the one octave above 48 + key.
        const int root = 48 + k + steps[(size_t) (((degree % 7) + 7) % 7)];
        int rootPc = 0;
        const auto tones = chordTones (root, k, (Scale) s, 0.0f, rootPc);
        std::vector<int> chord;
        for (int i = 0; i < tones.size(); ++i)
            chord.push_back (roll::intoMidiRange (root + tones[i]));
        town.push_back (std::move (chord));
        // The degree only adds up; its value mod 7 is all that counts. One move is still drawn
        // after the last chord.
        degree += moves[random.nextInt (6)];
    }
    return town;
}

namespace roll
{
namespace
{
namespace h = keld::rowandel; // the harp's rows, spelled out: the tower has rows of the same names

bool ticked (const juce::StringArray& names, const char* part)
{
    // An exact, case-sensitive match against the ticked names.
    return names.contains (part);
}

//--------------------------------------------------------------------------------------------------
// The tower.

void drawRows (Values& tower, const juce::StringArray& towerNames, float t, juce::Random& random)
{
    for (int row = 0; row < numParams; ++row)
    {
        // Rows of unticked parts are left exactly as they were, and no draw is taken for them.
        if (! towerNames.contains (partOf (row)))
            continue;
        const auto& spec = getParamSpec (row);
        auto& v = tower[(size_t) row];
        // A row that is not a number is reset to its default before it moves.
        v = finiteOr (v, spec.defaultValue);
        // One draw per ticked row. For a switch or a choice it is the chance of change; for any
        // other row it is the target's place in the range.
        const float u = random.nextFloat();
        if (spec.kind == ParamKind::toggle || spec.kind == ParamKind::choice)
        {
            // With odds t, a new value is drawn uniformly from 0..max, so it may repeat the old
            // one.
            if (u < t)
                v = (float) random.nextInt ((int) spec.max + 1);
        }
        else
        {
            v = moveRow (spec, v, t, u);
        }
    }
}

void fixRingers (Values& tower)
{
    for (int r = 0; r < numRingers; ++r)
    {
        auto& rate = tower[(size_t) ringerRow (r, fieldRate)];
        auto& octave = tower[(size_t) ringerRow (r, fieldOctave)];
        auto& velocity = tower[(size_t) ringerRow (r, fieldVelocity)];
        rate = std::clamp (rate, 2.0f, 8.0f); // 1/4 .. 1/32: never a whole or half note
        octave = std::clamp (octave, -2.0f, 2.0f);
        // Only a floor: a rolled velocity above 48 stays as drawn.
        velocity = std::max (velocity, 48.0f);
    }
}

/** A card that rings: some length, and an over or a knot within it. */
bool rings (const Card& card)
{
    if (card.length < 1)
        return false;
    // The length is capped at maxSteps so the scan never reads past the step array.
    const int n = std::min (card.length, Card::maxSteps);
    return std::any_of (card.steps.begin(), card.steps.begin() + n, [] (auto s) { return s != Card::under; });
}

void fixCards (Values& tower, const Material& material)
{
    for (int r = 0; r < numRingers; ++r)
    {
        auto& card = tower[(size_t) ringerRow (r, fieldCard)];
        const int kind = (int) card;
        const bool own = kind == (int) CardKind::clip || kind == (int) CardKind::mine;
        // Only the ringer's own card in the material is checked; any built-in card kind is left
        // alone.
        if (own && ! rings (material.cards[(size_t) r]))
            card = (float) CardKind::twill;
    }
}

void fixMethods (Values& tower, const Material& material)
{
    for (int r = 0; r < numRingers; ++r)
    {
        auto& method = tower[(size_t) ringerRow (r, fieldMethod)];
        const auto& clip = material.ringerClips[(size_t) r];
        // Written as ! (beats > 0.0) so that a NaN length also counts as no clip.
        if ((int) method == Ringing::clip && (clip.notes.empty() || ! (clip.beats > 0.0)))
            method = (float) Ringing::bob;
    }
    constexpr int touchMine = 8, touchOff = 0;
    auto& touch = tower[(size_t) rowTouch];
    // The rolled TOUCH asks for the user's own touch, but none is stored, so it falls back to the
    // off value.
    if ((int) touch == touchMine && material.myTouch.empty())
        touch = (float) touchOff;
}

/** A clip's town keeps its chords and their pitch classes: now and then a chord's lowest note
    goes up an octave or its highest down one. */
void revoice (std::vector<std::vector<int>>& town, float t, juce::Random& random)
{
    for (auto& chord : town)
    {
        if (chord.empty() || ! (random.nextFloat() < t))
            continue;
        // Sorted first so that front and back are the lowest and highest notes.
        std::sort (chord.begin(), chord.end());
        if (random.nextBool())
            chord.front() += 12;
        else
            chord.back() -= 12;
        for (auto& note : chord)
            note = intoMidiRange (note);
        // Sorted again because the moved note is now out of place: {48, 52, 55} with the lowest
        // raised gives {60, 52, 55}, then {52, 55, 60}.
        std::sort (chord.begin(), chord.end());
    }
}

//--------------------------------------------------------------------------------------------------
// The harp.

/** The harp roll's odds at one amount. */
struct Odds
{
    // Each chance is linear in the amount h. At h = 0 the values are spread 0.2, on 0.5, pick
    // 0.35, nudge 0.3, minor 0.35, flag 0, invert 0. At h = 1 they are 1, 0.9, 1, 1, 0.675, 0.5,
    // 0.4. So even a zero amount still changes some rows, but it never flips a flag.
    explicit Odds (float h)
        : spread (0.8f * h + 0.2f),
          on (0.4f * h + 0.5f),
          pick (0.65f * h + 0.35f),
          nudge (0.7f * h + 0.3f),
          minor (0.325f * h + 0.35f),
          flag (0.5f * h),
          invert (0.4f * h)
    {
    }
    float spread, on, pick, nudge, minor, flag, invert;
};

class HarpRoll
{
public:
    // Holds references only; the values and the generator must outlive the roll.
    HarpRoll (rowandel::Values& values, float h, juce::Random& r) : harp (values), odds (h), random (r) {}

    /** With odds `p`, the row takes an entry of `list` (uniformly; repeats weigh more). */
    void pick (int row, float p, std::initializer_list<int> list)
    {
        // The chance draw is always taken; the index draw only when the pick happens.
        if (random.nextFloat() < p)
            harp[(size_t) row] = (float) *(list.begin() + random.nextInt ((int) list.size()));
    }

    /** With odds pNudge, the row moves by up to `width` either way, held to lo..hi and its range;
        an integer row is rounded, a half away from zero. */
    void nudge (int row, float lo, float hi, float width)
    {
        if (random.nextFloat() > odds.nudge)
            return;
        const auto& spec = rowandel::getParamSpec (row);
        auto& v = harp[(size_t) row];
        // The offset is uniform in -width..width around the current (finite) value.
        const float moved = finiteOr (v, spec.defaultValue) + (2.0f * random.nextFloat() - 1.0f) * width;
        // The bounds are the narrower of the caller's lo..hi and the row's own range. Example:
        // GATE at h = 1 moves up to ±1.28 and is held to 0.12..1.4, or tighter if the row's range
        // is narrower.
        const float low = std::max (spec.min, lo), high = std::min (spec.max, hi);
        v = moved < low ? low : std::min (moved, high);
        if (spec.kind == ParamKind::integer)
            v = std::round (v);
    }

    /** A module's switch goes on (never off) with odds pOn; its second row takes a pick. */
    void switchAndPick (int switchRow, int row, std::initializer_list<int> list)
    {
        // Both draws are taken before either is used, so the switch and the pick are decided
        // independently.
        const float d1 = random.nextFloat();
        const float d2 = random.nextFloat();
        if (d1 < odds.on)
            harp[(size_t) switchRow] = 1.0f;
        if (d2 < odds.pick)
            harp[(size_t) row] = (float) *(list.begin() + random.nextInt ((int) list.size()));
    }

    /** With odds `p`, a switch is set by a coin. */
    void flip (int row, float p)
    {
        if (random.nextFloat() < p)
            harp[(size_t) row] = random.nextBool() ? 1.0f : 0.0f;
    }

    void mode()
    {
        pick (h::rowMode, odds.pick, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }); // never CHORD
        nudge (h::rowOctaves, 1.0f, 4.0f, 3.0f * odds.spread);
        // 0 is listed twice, so it comes up with odds 2 in 4 when the pick happens.
        pick (h::rowOctDir, odds.minor, { 0, 0, 1, 2 });
    }

    void time()
    {
        const float o = odds.spread;
        // Weighted list: 5 has 3 in 10, 8 has 2 in 10.
        pick (h::rowRate, odds.pick, { 2, 3, 5, 5, 5, 6, 7, 8, 8, 9 }); // 1/32 .. 1/4T
        nudge (h::rowSwing, 0.0f, 0.7f, 0.7f * o);
        nudge (h::rowGate, 0.12f, 1.4f, 1.28f * o);
        nudge (h::rowRubber, -0.7f, 0.7f, 1.4f * o);
        pick (h::rowRubberCycle, odds.minor, { 0, 1, 2, 2, 3 });
        nudge (h::rowRatchetShape, -1.0f, 1.0f, 2.0f * o);
        nudge (h::rowRatchetFade, 0.0f, 0.8f, 0.8f * o);
        nudge (h::rowStrum, 0.0f, 1.0f, o);
    }

    void arc()
    {
        switchAndPick (h::rowArcOn, h::rowArcBars, { 0, 1, 2, 2, 3 });
        pick (h::rowArcShape, odds.pick, { 0, 1, 2, 3 });
        nudge (h::rowArcDepth, 0.3f, 1.0f, 0.7f * odds.spread);
        for (int row : { h::rowArcOctaves, h::rowArcVelocity, h::rowArcGate, h::rowArcOrnaments })
            flip (row, odds.flag);
    }

    void hands()
    {
        switchAndPick (h::rowHandsOn, h::rowHandsSplit, { 0, 1 });
        pick (h::rowLeftOctave, odds.pick, { -2, -1, -1, 0, 1 });
    }

    void canon()
    {
        switchAndPick (h::rowCanonOn, h::rowCanonDelay, { 0, 1, 2, 3, 4, 5, 6, 7, 8 });
        pick (h::rowCanonInterval, odds.pick, { 0, 1, 3, 4, 5 }); // 2 octaves .. a third down
        flip (h::rowCanonInvert, odds.invert);
        nudge (h::rowCanonVelocity, 0.35f, 0.95f, 0.6f * odds.spread);
    }

private:
    rowandel::Values& harp;
    Odds odds;
    juce::Random& random;
};
} // namespace

//==================================================================================================
int intoMidiRange (int note)
{
    // Moves by whole octaves, so the pitch class is kept: 130 becomes 118 and -5 becomes 7.
    while (note > 127)
        note -= 12;
    while (note < 0)
        note += 12;
    return note;
}

float towerStrength (float amount)
{
    // NaN becomes 0 and then 0.05; 1.5 becomes 1.
    return std::clamp (finiteOr (amount, 0.0f), 0.05f, 1.0f);
}

float moveRow (const ParamSpec& spec, float value, float strength, float u)
{
    const float span = spec.max - spec.min;
    if (spec.kind == ParamKind::integer)
    {
        // Example: an integer row 0..10 at value 2, with u = 0.73 and strength 0.5. The target is
        // nearbyint(7.3) = 7, the value goes to 2 + 5 × 0.5 = 4.5, and nearbyint rounds that to 4.
        const float target = std::nearbyint (spec.min + span * u); // to nearest, a half to even
        return std::nearbyint (std::clamp (value + (target - value) * strength, spec.min, spec.max));
    }
    // The same move without rounding; the clamp keeps it in range.
    return std::clamp (value + (spec.min + span * u - value) * strength, spec.min, spec.max);
}

void rollTower (Values& tower, Material& material, bool townFromClip, const juce::StringArray& towerNames,
                float amount, juce::Random& random)
{
    const float t = towerStrength (amount);
    drawRows (tower, towerNames, t, random);
    // Set after the draw, so it holds whether or not RINGERS was ticked and whatever the draw
    // gave.
    tower[(size_t) ringerRow (0, fieldOn)] = 1.0f; // ringer A always rings

    if (ticked (towerNames, "RINGERS"))
        fixRingers (tower);
    if (ticked (towerNames, "CARDS"))
        fixCards (tower, material);
    if (ticked (towerNames, "METHODS"))
        fixMethods (tower, material);
    // Caps only the top of SWING; lower values are kept.
    if (ticked (towerNames, "ROPE"))
        tower[(size_t) rowSwing] = std::min (tower[(size_t) rowSwing], 0.5f);
    if (ticked (towerNames, "TOWN"))
    {
        if (townFromClip)
            revoice (material.town, t, random);
        else
            material.town = newTown ((int) finiteOr (tower[(size_t) rowKey], 0.0f),
                                    (int) finiteOr (tower[(size_t) rowScale], 0.0f), random);
    }
}

void rollHarp (rowandel::Values& harp, rowandel::Material& lanes, const juce::StringArray& harpNames, float amount,
               juce::Random& random)
{
    // Unlike the tower, a harp amount of 0 stays 0; NaN becomes 0.
    const float h = std::clamp (finiteOr (amount, 0.0f), 0.0f, 1.0f);
    HarpRoll roll (harp, h, random);
    // Parts are rolled in the order they are ticked, which fixes the order of draws. A name that
    // is neither a lane nor a module is skipped.
    for (const auto& part : harpNames)
    {
        if (const int lane = rowandel::laneOfPart (part); lane >= 0)
            rowandel::rollLane (harp, lanes, lane, h, random);
        else if (part == "MODE")
            roll.mode();
        else if (part == "TIME")
            roll.time();
        else if (part == "ARC")
            roll.arc();
        else if (part == "HANDS")
            roll.hands();
        else if (part == "CANON")
            roll.canon();
    }
}
} // namespace roll
} // namespace keld::tarn
