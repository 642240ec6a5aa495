// The RANDOM roll as pure functions: seeded property runs over every part and amount (unticked rows
// and material equal, values in range and finite, the fix-ups kept, notes inside 0..127), the
// odds at amount 0, the worked examples of a row's move, and the new towns.
#include "editor/RandomRoll.h"
#include "editor/SoundParts.h"
#include "tower/Cards.h"
#include "tower/Ringing.h"
#include "tower/Theory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
using namespace keld::tarn;
namespace harp = keld::rowandel;
using keld::ParamKind;

constexpr int ringerAOn = 16;
constexpr int touchMine = 8;

/** A generator for test number `n`: the framework's generator made from a small seed starts with
    small numbers, so the seeds are spread over its whole state first. */
juce::Random seeded (int n)
{
    // The seed is n + 1 so that test 0 does not multiply to zero; the product is taken in unsigned
    // 64-bit arithmetic and shifted right by 16, which spreads neighbouring test numbers across
    // the generator's state.
    return juce::Random ((juce::int64) ((juce::uint64) (n + 1) * 0x9E3779B97F4A7C15ull >> 16));
}

bool whole (float v)
{
    // Infinity also passes this test, so checkRow asserts finiteness before it asks for wholeness.
    return v == std::floor (v);
}

//==================================================================================================
// Starting points: every row somewhere in its range, the material in one of its states.

Values anyTower (juce::Random& r)
{
    Values v {};
    for (int row = 0; row < numParams; ++row)
    {
        const auto& s = getParamSpec (row);
        // nextFloat lies in [0, 1), so x lands anywhere from min up to just below max.
        const float x = s.min + (s.max - s.min) * r.nextFloat();
        // Rows that are not real are rounded, so integer and choice rows start on a whole value,
        // which may then be max itself.
        v[(size_t) row] = s.kind == ParamKind::real ? x : std::round (x);
    }
    return v;
}

harp::Values anyHarp (juce::Random& r)
{
    harp::Values v {};
    for (int row = 0; row < harp::numParams; ++row)
    {
        const auto& s = harp::getParamSpec (row);
        const float x = s.min + (s.max - s.min) * r.nextFloat();
        // Momentary rows always start at 0 and are not drawn from their range.
        v[(size_t) row] = s.kind == ParamKind::real ? x : s.kind == ParamKind::momentary ? 0.0f : std::round (x);
    }
    return v;
}

/** Cards empty or ringing, clips loaded or not, a touch or none, a town reaching the ends of the
    MIDI range. */
Material anyMaterial (juce::Random& r)
{
    auto m = Material::makeDefault();
    for (int i = 0; i < numRingers; ++i)
    {
        auto& card = m.cards[(size_t) i];
        // A length of 0 is included, so some cards start empty.
        card.length = r.nextInt (33); // 0 .. 32
        if (r.nextBool())
            card.steps[(size_t) r.nextInt (32)] = Card::knot;
        if (r.nextBool())
            m.ringerClips[(size_t) i] = { { ClipNote { 0.0, 1.0, 60, 100 } }, r.nextBool() ? 4.0 : 0.0 };
    }
    if (r.nextBool())
        m.myTouch = "PBS";
    // Bells are fixed, and the town holds chords at both ends of 0..127 plus an empty chord, so a
    // revoice is pushed against both MIDI limits.
    m.bells = { 40, 52 };
    m.town.push_back ({ 0, 7, 127 });
    m.town.push_back ({ 120, 124, 127 });
    m.town.push_back ({});
    return m;
}

/** A chord's pitch classes, sorted (kept by octave moves). */
std::multiset<int> pitchClasses (const std::vector<int>& chord)
{
    std::multiset<int> pcs;
    for (int n : chord)
        pcs.insert (((n % 12) + 12) % 12);
    return pcs;
}

/** The amounts the property runs use, the odd ones included. */
const float amounts[] = { 0.0f, 0.3f, 1.0f, -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN() };

/** Every single part, then every part at once. */
std::vector<juce::StringArray> selections (const juce::StringArray& all)
{
    // For n parts this yields n + 1 selections; the tower run's final count of 150 × 6 × 7 relies
    // on seven of them.
    std::vector<juce::StringArray> out;
    for (const auto& part : all)
        out.push_back ({ part });
    out.push_back (all);
    return out;
}

//==================================================================================================
/** A row after a roll: finite, inside its range, whole unless real; equal to what it was unless a
    ticked part owns it. */
void checkRow (const keld::ParamSpec& s, float v, float was, bool mayChange)
{
    // ASSERT returns only from this helper, which keeps a NaN or infinity from also producing
    // range and equality failures.
    ASSERT_TRUE (std::isfinite (v)) << s.name;
    EXPECT_GE (v, s.min) << s.name;
    EXPECT_LE (v, s.max) << s.name;
    if (s.kind != ParamKind::real)
    {
        EXPECT_TRUE (whole (v)) << s.name << " " << v;
    }
    if (! mayChange)
    {
        EXPECT_EQ (v, was) << s.name << " belongs to no ticked part";
    }
}

void checkTowerRoll (const Values& before, const Values& after, const Material& was, const Material& now,
                     bool fromClip, const juce::StringArray& ticked)
{
    // Each part check below applies only when that part is ticked.
    const auto has = [&] (const char* part) { return ticked.contains (part); };
    for (int row = 0; row < numParams; ++row)
        checkRow (getParamSpec (row), after[(size_t) row], before[(size_t) row],
                  row == ringerAOn || ticked.contains (partOf (row)));
    EXPECT_EQ (after[ringerAOn], 1.0f) << "ringer A always rings";

    for (int r = 0; r < numRingers; ++r)
    {
        const float rate = after[(size_t) ringerRow (r, fieldRate)];
        const float octave = after[(size_t) ringerRow (r, fieldOctave)];
        const float velocity = after[(size_t) ringerRow (r, fieldVelocity)];
        // Rolled ringers stay within rate 2..8 and octave -2..2, and their velocity is at least
        // 48.
        if (has ("RINGERS"))
        {
            EXPECT_TRUE (rate >= 2 && rate <= 8);
            EXPECT_TRUE (octave >= -2 && octave <= 2);
            EXPECT_GE (velocity, 48.0f);
        }
        const int card = (int) after[(size_t) ringerRow (r, fieldCard)];
        const auto& own = now.cards[(size_t) r];
        // A card rings only if its length is at least 1 and some step within its first min(length,
        // 32) steps is not under.
        const bool ringing = own.length >= 1
                             && std::any_of (own.steps.begin(), own.steps.begin() + std::min (own.length, 32),
                                             [] (auto s) { return s != Card::under; });
        // A CLIP or MINE card is only required to ring when CARDS was ticked.
        if (has ("CARDS") && (card == (int) CardKind::clip || card == (int) CardKind::mine))
        {
            EXPECT_TRUE (ringing) << "an empty own card is never played";
        }
        const auto& clip = now.ringerClips[(size_t) r];
        // A ringer may be left on the CLIP method only if its clip has notes and a positive beat
        // count.
        if (has ("METHODS") && (int) after[(size_t) ringerRow (r, fieldMethod)] == Ringing::clip)
        {
            EXPECT_TRUE (! clip.notes.empty() && clip.beats > 0.0) << "CLIP only with a clip";
        }
    }
    // The touch value touchMine is allowed only when a touch of the ringer's own is stored.
    if (has ("METHODS") && (int) after[rowTouch] == touchMine)
    {
        EXPECT_FALSE (now.myTouch.empty());
    }
    if (has ("ROPE"))
    {
        EXPECT_LE (after[rowSwing], 0.5f);
    }

    // The material: only the town, and only with TOWN.
    EXPECT_EQ (now.bells, was.bells);
    EXPECT_EQ (now.cards, was.cards);
    EXPECT_EQ (now.ringerClips, was.ringerClips);
    EXPECT_EQ (now.myTouch, was.myTouch);
    if (! has ("TOWN"))
    {
        EXPECT_EQ (now.town, was.town);
        return;
    }
    for (const auto& chord : now.town)
        for (int note : chord)
            EXPECT_TRUE (note >= 0 && note <= 127) << note;
    // A town from a clip is only revoiced: it keeps the same chord count, and each chord keeps its
    // pitch classes and comes out sorted unless it is unchanged.
    if (fromClip)
    {
        ASSERT_EQ (now.town.size(), was.town.size());
        for (size_t c = 0; c < now.town.size(); ++c)
        {
            EXPECT_EQ (pitchClasses (now.town[c]), pitchClasses (was.town[c]));
            EXPECT_TRUE (std::is_sorted (now.town[c].begin(), now.town[c].end()) || now.town[c] == was.town[c]);
        }
    }
    else
    {
        // A new town has 4 or 8 three-note chords, each with its lowest note within the octave
        // starting at 48 + KEY.
        EXPECT_TRUE (now.town.size() == 4 || now.town.size() == 8);
        const int key = (int) after[rowKey];
        for (const auto& chord : now.town)
        {
            ASSERT_EQ (chord.size(), 3u);
            EXPECT_TRUE (chord[0] >= 48 + key && chord[0] <= 59 + key) << chord[0];
        }
    }
}

TEST (RandomRoll, TowerRollsKeepToTheirPartsRangesAndFixUps)
{
    // This generator makes the starting rows and material, while each roll gets its own generator
    // seeded from the loop counter, so the two draws do not interfere.
    auto setup = seeded (1);
    int rolls = 0;
    for (int seed = 0; seed < 150; ++seed)
    {
        for (const float amount : amounts)
        {
            for (const auto& ticked : selections (parts::towerParts()))
            {
                const auto before = anyTower (setup);
                const auto was = anyMaterial (setup);
                const bool fromClip = setup.nextBool();
                auto after = before;
                auto now = was;
                auto random = seeded (seed);
                roll::rollTower (after, now, fromClip, ticked, amount, random);
                checkTowerRoll (before, after, was, now, fromClip, ticked);
                // HasFailure covers the whole test, so the first failing case ends the run and
                // reports the seed, amount and parts needed to replay it.
                if (::testing::Test::HasFailure())
                    FAIL() << "seed " << seed << ", amount " << amount << ", " << ticked.joinIntoString (" ");
                ++rolls;
            }
        }
    }
    // The count is 150 seeds × 6 amounts × 7 selections.
    EXPECT_EQ (rolls, 150 * 6 * 7);
}

//==================================================================================================
/** Each lane's step range. */
const std::pair<float, float> laneRange[] = { { 0, 12 }, { -2, 2 }, { 0, 1 }, { 0, 1 }, { 1, 4 }, { 0, 1 }, { 0, 5 } };

void checkHarpRoll (const harp::Values& before, const harp::Values& after, const harp::Material& was,
                    const harp::Material& now, const juce::StringArray& ticked)
{
    std::set<int> owned;
    bool anyLane = false;
    for (const auto& part : ticked)
    {
        for (int row : parts::harpRowsOf (part))
            owned.insert (row);
        // A part with a lane index of 0 or more is a lane, and rolling any lane may also switch
        // LANES on.
        anyLane = anyLane || harp::laneOfPart (part) >= 0;
    }
    if (anyLane)
        owned.insert (harp::rowLanesOn); // a rolled lane plays: LANES goes on

    for (int row = 0; row < harp::numParams; ++row)
        checkRow (harp::getParamSpec (row), after[(size_t) row], before[(size_t) row], owned.count (row) > 0);
    // Only a changed MODE is checked, so a MODE that stays on CHORD (12) still passes.
    if (after[harp::rowMode] != before[harp::rowMode])
    {
        EXPECT_LE (after[harp::rowMode], 11.0f) << "never CHORD";
    }
    if (after[harp::rowRate] != before[harp::rowRate])
    {
        // A changed RATE must come from the pick list, so rates such as 0, 1 and 4 are never
        // picked.
        EXPECT_TRUE (std::set<float> ({ 2, 3, 5, 6, 7, 8, 9 }).count (after[harp::rowRate]));
    }
    // The roll may switch the ARC, HANDS and CANON modules on but never off.
    for (int row : { harp::rowArcOn, harp::rowHandsOn, harp::rowCanonOn })
        EXPECT_GE (after[(size_t) row], before[(size_t) row]) << "a module is never switched off";


    for (int lane = 0; lane < harp::numLanes; ++lane)
    {
        // A lane changes only when its own name is ticked, but every lane, rolled or not, must
        // stay inside its range.
        const bool rolled = ticked.contains (harp::laneNames[(size_t) lane]);
        for (int step = 0; step < harp::stepsPerLane; ++step)
        {
            const float v = now.at (lane, step);
            if (! rolled)
            {
                EXPECT_EQ (v, was.at (lane, step));
            }
            ASSERT_TRUE (std::isfinite (v));
            EXPECT_TRUE (v >= laneRange[lane].first && v <= laneRange[lane].second) << lane << ": " << v;
        }
    }
}

/** At full amount every continuous row of a rolled module is nudged: it ends inside its bounds. */
void checkNudgedRows (const harp::Values& after, const juce::StringArray& ticked)
{
    // Each bound names the part whose roll moves the row and the interval in which a full-amount
    // nudge leaves it.
    struct Bound
    {
        const char* part;
        int row;
        float lo, hi;
    };
    const Bound bounds[] = {
        { "MODE", harp::rowOctaves, 1, 4 },          { "TIME", harp::rowSwing, 0, 0.7f },
        { "TIME", harp::rowGate, 0.12f, 1.4f },      { "TIME", harp::rowRubber, -0.7f, 0.7f },
        { "TIME", harp::rowRatchetShape, -1, 1 },    { "TIME", harp::rowRatchetFade, 0, 0.8f },
        { "TIME", harp::rowStrum, 0, 1 },            { "ARC", harp::rowArcDepth, 0.3f, 1 },
        { "CANON", harp::rowCanonVelocity, 0.35f, 0.95f },
    };
    for (const auto& b : bounds)
        if (ticked.contains (b.part))
        {
            EXPECT_TRUE (after[(size_t) b.row] >= b.lo && after[(size_t) b.row] <= b.hi)
                << harp::getParamSpec (b.row).name << " " << after[(size_t) b.row];
        }
    if (ticked.contains ("MODE"))
    {
        EXPECT_LE (after[harp::rowMode], 11.0f) << "always picked at full amount, never CHORD";
    }
}

TEST (RandomRoll, HarpRollsKeepToTheirPartsAndRanges)
{
    auto setup = seeded (2);
    for (int seed = 0; seed < 150; ++seed)
    {
        for (const float amount : amounts)
        {
            for (const auto& ticked : selections (parts::harpParts()))
            {
                auto before = anyHarp (setup);
                // Every third seed starts on CHORD and rate 0, so a roll that changes them can be
                // caught by the MODE and RATE checks in checkHarpRoll.
                if (seed % 3 == 0)
                {
                    before[harp::rowMode] = 12; // CHORD: a new MODE is never CHORD
                    before[harp::rowRate] = 0;  // 1/64: a new RATE lies in the pick list
                }
                // Lanes start from a default-made harp material.
                const harp::Material was;
                auto after = before;
                auto now = was;
                auto random = seeded (seed);
                roll::rollHarp (after, now, ticked, amount, random);
                checkHarpRoll (before, after, was, now, ticked);
                // NaN compares false here, so only the 1 and 2 amounts are checked for nudges.
                if (amount >= 1.0f)
                    checkNudgedRows (after, ticked);
                if (::testing::Test::HasFailure())
                    FAIL() << "seed " << seed << ", amount " << amount << ", " << ticked.joinIntoString (" ");
            }
        }
    }
}

//==================================================================================================
TEST (RandomRoll, AmountZeroStillMovesALittle)
{
    // towerStrength clamps to 0.05..1, so 0 and negative amounts give 0.05 and 7 gives 1.
    EXPECT_EQ (roll::towerStrength (0.0f), 0.05f);
    EXPECT_EQ (roll::towerStrength (-3.0f), 0.05f);
    EXPECT_EQ (roll::towerStrength (0.6f), 0.6f);
    EXPECT_EQ (roll::towerStrength (7.0f), 1.0f);

    constexpr int n = 10000;
    int reverseChanged = 0, methodChanged = 0, arcOn = 0, shapePicked = 0, lowMoved = 0;
    auto random = seeded (77);
    for (int i = 0; i < n; ++i)
    {
        auto tower = defaultValues();
        // Ringer A starts on HUNT so that any change of method can be counted.
        tower[(size_t) ringerRow (0, fieldMethod)] = Ringing::hunt;
        auto material = Material::makeDefault();
        roll::rollTower (tower, material, false, { "METHODS", "BELLS" }, 0.0f, random);
        reverseChanged += tower[(size_t) ringerClipRow (0, fieldReverse)] != 0.0f ? 1 : 0;
        methodChanged += tower[(size_t) ringerRow (0, fieldMethod)] != (float) Ringing::hunt ? 1 : 0;
        // The threshold of 1.5 lies above the largest possible move, because 0.05 × 27 (the
        // distance from 45 to 72) is 1.35.
        lowMoved += std::abs (tower[rowLow] - 45.0f) > 1.5f ? 1 : 0;

        auto harpValues = harp::defaultValues();
        harp::Material lanes;
        // The same generator drives both rolls, so each loop draws fresh numbers for the harp roll
        // too.
        roll::rollHarp (harpValues, lanes, { "ARC" }, 0.0f, random);
        arcOn += harpValues[harp::rowArcOn] == 1.0f ? 1 : 0;
        shapePicked += harpValues[harp::rowArcShape] != 0.0f ? 1 : 0;
    }
    // The tolerances below allow for sampling spread over 10000 runs.
    const auto share = [] (int count) { return (double) count / n; };
    EXPECT_NEAR (share (reverseChanged), 0.05 * 0.5, 0.006);       // redrawn 1 in 20, a new value 1 in 2
    EXPECT_NEAR (share (methodChanged), 0.05 * 8.0 / 9.0, 0.008);  // CLIP without a clip becomes BOB
    EXPECT_NEAR (share (arcOn), 0.5, 0.03);                         // pOn at amount 0
    EXPECT_NEAR (share (shapePicked), 0.35 * 0.75, 0.02);           // pPick at amount 0, 3 of 4 new
    EXPECT_EQ (lowMoved, 0) << "5 % of the way from 45 never moves LOW more than 1";
}

TEST (RandomRoll, RowMovesTowardsTheDrawnTarget)
{
    const auto& low = getParamSpec (rowLow);       // integer 24..72
    const auto& colour = getParamSpec (rowColour); // real 0..1
    const auto& octave = getParamSpec (ringerRow (0, fieldOctave)); // integer -3..3
    // moveRow returns value + strength × (target − value), where target = min + u × (max − min),
    // and integer rows are then rounded half to even: on octave -3..3 with u = 0.75 the target is
    // 1.5, which becomes 2.
    struct Case
    {
        const keld::ParamSpec* spec;
        float value, strength, u, expected;
    };
    const Case cases[] = {
        { &low, 45, 0.6f, 0.5f, 47 },  // target 48: 45 + 3 x 0.6 = 46.8
        { &low, 45, 0.5f, 0.5f, 46 },  // 46.5: a half to even
        { &low, 45, 0.5f, 0.5625f, 48 }, // target 51: 48
        { &low, 72, 1.0f, 0.0f, 24 },
        { &octave, 0, 1.0f, 0.75f, 2 }, // target 1.5 rounds to 2
        { &octave, 0, 1.0f, 0.25f, -2 }, // -1.5 rounds to -2
        { &colour, 0.25f, 0.5f, 1.0f, 0.625f },
        { &colour, 0.25f, 0.05f, 0.0f, 0.2375f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (roll::moveRow (*c.spec, c.value, c.strength, c.u), c.expected) << c.spec->name << " " << c.u;
}

TEST (RandomRoll, FixUpsOfEmptyClipsCardsAndTouch)
{
    auto random = seeded (5);
    int becameBob = 0;
    for (int i = 0; i < 500; ++i)
    {
        auto tower = defaultValues();
        for (int r = 0; r < numRingers; ++r)
        {
            // Every ringer is put on CLIP, and the cards alternate between CLIP and MINE, while
            // the material holds nothing to back either, so every one of them must be replaced.
            tower[(size_t) ringerRow (r, fieldMethod)] = Ringing::clip;
            tower[(size_t) ringerRow (r, fieldCard)] = (float) (r % 2 == 0 ? CardKind::clip : CardKind::mine);
        }
        tower[rowTouch] = touchMine;
        auto material = Material::makeDefault(); // no clips, empty cards, no touch
        roll::rollTower (tower, material, false, { "METHODS", "CARDS" }, 0.0f, random);
        for (int r = 0; r < numRingers; ++r)
        {
            EXPECT_NE (tower[(size_t) ringerRow (r, fieldMethod)], (float) Ringing::clip);
            const int card = (int) tower[(size_t) ringerRow (r, fieldCard)];
            EXPECT_TRUE (card != (int) CardKind::clip && card != (int) CardKind::mine);
        }
        // Only ringer 1 is counted, as a sample of how often CLIP is left on BOB.
        becameBob += tower[(size_t) ringerRow (1, fieldMethod)] == (float) Ringing::bob ? 1 : 0;
        EXPECT_NE (tower[rowTouch], (float) touchMine);
    }
    EXPECT_GT (becameBob, 450) << "mostly left on BOB at amount 0";

    // With a clip and a card of its own, CLIP and MINE stay.
    auto tower = defaultValues();
    tower[(size_t) ringerRow (0, fieldMethod)] = Ringing::clip;
    tower[(size_t) ringerRow (0, fieldCard)] = (float) CardKind::mine;
    auto material = Material::makeDefault();
    // One default note over 4 beats is enough to count as a clip, and a length of 4 with step 3
    // set to over makes the card ring.
    material.ringerClips[0] = { { ClipNote {} }, 4.0 };
    material.cards[0].length = 4;
    material.cards[0].steps[3] = Card::over;
    int kept = 0;
    for (int i = 0; i < 100; ++i)
    {
        auto t = tower;
        auto m = material;
        roll::rollTower (t, m, false, { "METHODS", "CARDS" }, 0.0f, random);
        kept += t[(size_t) ringerRow (0, fieldMethod)] == (float) Ringing::clip && t[(size_t) ringerRow (0, fieldCard)] == (float) CardKind::mine ? 1 : 0;
    }
    // At amount 0 the method and card are rarely redrawn, so more than 80 of 100 rolls should keep
    // both.
    EXPECT_GT (kept, 80);
}

//==================================================================================================
TEST (RandomRoll, NewTownsAreDiatonicTriadsMovingByTheDegreeSteps)
{
    // KEY C, MAJOR: every second chord is one of the moves from the first.
    const std::set<std::vector<int>> seconds { { 53, 57, 60 },  // a move of 3
                                               { 55, 59, 62 },  // 4, or -3
                                               { 52, 55, 59 },  // 2
                                               { 57, 60, 64 } }; // 5, or -2
    // Within 300 seeds every one of the four possible second chords is expected to appear, along
    // with both town lengths.
    std::set<std::vector<int>> secondsSeen;
    std::set<size_t> lengths;
    for (int seed = 0; seed < 300; ++seed)
    {
        auto random = seeded (seed);
        const auto town = newTown (0, 0, random);
        lengths.insert (town.size());
        ASSERT_TRUE (town.size() == 4 || town.size() == 8);
        // A new town always opens on the tonic triad with its root at 48 + KEY, which for C major
        // is 48, 52, 55.
        EXPECT_EQ (town[0], (std::vector<int> { 48, 52, 55 }));
        EXPECT_EQ (seconds.count (town[1]), 1u);
        secondsSeen.insert (town[1]);
        for (const auto& chord : town)
            EXPECT_TRUE (chord[0] >= 48 && chord[0] <= 59);
    }
    EXPECT_EQ (lengths, (std::set<size_t> { 4, 8 }));
    EXPECT_EQ (secondsSeen, seconds);

    // Each chord is the triad its root has in the key and scale; the roots step by a move.
    for (const auto& [key, scale] : { std::pair { 9, 1 }, std::pair { 2, 6 }, std::pair { 11, 3 } })
    {
        // scaleSteps gives each degree's offset from the key, and that offset is how a root is
        // mapped back to its degree.
        const auto& steps = scaleSteps (scale);
        auto random = seeded (key);
        const auto town = newTown (key, scale, random);
        int previous = -1;
        for (const auto& chord : town)
        {
            const int root = chord[0];
            ASSERT_TRUE (root >= 48 + key && root <= 59 + key);
            int rootPc = 0;
            const auto tones = chordTones (root, key, (Scale) scale, 0.0f, rootPc);
            ASSERT_EQ ((int) chord.size(), tones.size());
            for (int i = 0; i < tones.size(); ++i)
                EXPECT_EQ (chord[(size_t) i], root + tones[i]);
            // A root that is not in the scale gives index 7, which the next assert rejects.
            const int degree = (int) (std::find (steps.begin(), steps.end(), root - 48 - key) - steps.begin());
            ASSERT_LT (degree, 7);
            if (previous >= 0)
            {
                // The step between degrees is taken mod 7, so going from degree 5 to degree 1
                // gives (1 − 5 + 7) % 7 = 3.
                EXPECT_TRUE (std::set<int> ({ 2, 3, 4, 5 }).count ((degree - previous + 7) % 7));
            }
            previous = degree;
        }
        EXPECT_EQ (town[0][0], 48 + key);
    }
}

TEST (RandomRoll, RevoicedTownsStayInsideTheMidiRange)
{
    // Notes move by octaves into 0..127: 139 − 12 = 127, while 140 − 12 = 128 is still too high,
    // so a second octave gives 116, and both -1 and -13 end at 11.
    EXPECT_EQ (roll::intoMidiRange (139), 127);
    EXPECT_EQ (roll::intoMidiRange (140), 128 - 12);
    EXPECT_EQ (roll::intoMidiRange (-1), 11);
    EXPECT_EQ (roll::intoMidiRange (-13), 11);
    EXPECT_EQ (roll::intoMidiRange (64), 64);

    // A clip's town rolled again and again drifts no further than the range.
    auto material = Material::makeDefault();
    // The town holds chords at both edges, a single note and an empty chord.
    material.town = { { 0, 4, 7 }, { 121, 124, 127 }, { 60 }, {} };
    const auto first = material.town;
    auto tower = defaultValues();
    auto random = seeded (11);
    for (int i = 0; i < 2000; ++i)
    {
        // The same material is revoiced again on every pass, so any drift would build up across
        // the 2000 rolls.
        roll::rollTower (tower, material, true, { "TOWN" }, 1.0f, random);
        ASSERT_EQ (material.town.size(), first.size());
        for (size_t c = 0; c < first.size(); ++c)
        {
            ASSERT_EQ (pitchClasses (material.town[c]), pitchClasses (first[c]));
            for (int note : material.town[c])
                ASSERT_TRUE (note >= 0 && note <= 127) << note;
        }
    }
}
} // namespace
