/*
 * Checks `makeCard`, which builds a `Card` (a fixed array of steps plus a `length`) from a kind,
 * Euclid pulses, steps and rotation, and an own card. Local helpers turn a card into a spaced text
 * of symbols, find stray non-zero steps past `length`, and build cards from value lists. The tests
 * cover fixed patterns and Euclid spacing and rotation. They also cover the clip and mine
 * fallbacks, clamping of over-long lengths, unknown kinds, and that building cards allocates no
 * memory.
 */
#include "tower/Cards.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>

using keld::tarn::Card;
using keld::tarn::CardKind;
using keld::tarn::makeCard;

namespace
{
/** "K o . o" for the steps in use. */
std::string render (const Card& card)
{
    std::string text;

    // Only the first `length` steps are read, so a negative `length` gives an empty string; a
    // value that is none of the three constants shows as `?` and makes any pattern comparison
    // fail.
    for (int i = 0; i < card.length; ++i)
    {
        if (i > 0)
            text += ' ';
        const auto s = card.steps[(size_t) i];
        text += s == Card::knot ? 'K' : (s == Card::over ? 'o' : (s == Card::under ? '.' : '?'));
    }

    return text;
}

int firstNonZeroPastLength (const Card& card)
{
    // `std::max` keeps a negative `length` from indexing before the array; the result is the first
    // non-zero index from `length` onward, or -1 when the whole tail is zero.
    for (int i = std::max (card.length, 0); i < Card::maxSteps; ++i)
        if (card.steps[(size_t) i] != 0)
            return i;
    return -1;
}

Card cardOf (std::initializer_list<std::uint8_t> steps)
{
    // Starts from a default `Card`, writes the values in order and sets `length` to their count;
    // callers keep lists within `Card::maxSteps`.
    Card card;
    int i = 0;
    for (auto s : steps)
        card.steps[(size_t) i++] = s;
    card.length = i;
    return card;
}

Card euclid (int pulses, int steps, int rotate)
{
    // The own card is a default `Card`, so these tests exercise only the Euclid numbers.
    return makeCard (CardKind::euclid, pulses, steps, rotate, Card {});
}
} // namespace

TEST (LoomCards, FixedCardsHoldTheirWovenPatterns)
{
    struct Case { CardKind kind; const char* pattern; };
    const Case cases[] = {
        { CardKind::plain,       "K o o o" },
        { CardKind::twill,       "K o ." },
        { CardKind::brokenTwill, "K o . o . . o o" },
        { CardKind::basket,      "K o . ." },
        { CardKind::satin,       "K . . o . . . o . ." },
        { CardKind::houndstooth, "K o o o . . . . o o o o . . . ." },
        { CardKind::diamond,     "K . o . o o . o . K . o . . o ." },
        { CardKind::herringbone, "K o . . o o . . . o o . . o o ." },
        { CardKind::birdseye,    "K . o . . o . o" },
        { CardKind::monksbelt,   "K o o o o . . o . o . . o o o o . . . ." },
        { CardKind::lace,        "K . . o . K . . o . . ." },
    };

    // The fixed cards ignore the EUCLID numbers and the own card.
    const Card own = cardOf ({ 2, 2, 2, 2, 2 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.kind));
        // The Euclid numbers and the own card here differ from each pattern, so a match shows they
        // were ignored.
        const Card card = makeCard (c.kind, 7, 13, 5, own);
        EXPECT_EQ (render (card), c.pattern);
        // A pattern of n symbols joined by single spaces is 2n-1 characters long, so (size+1)/2
        // recovers n, e.g. "K o ." has 5 characters and length 3.
        EXPECT_EQ (card.length, (int) (std::string (c.pattern).size() + 1) / 2);
        EXPECT_EQ (firstNonZeroPastLength (card), -1);
    }
}

TEST (LoomCards, EuclidCases)
{
    struct Case { int pulses, steps, rotate; const char* pattern; };
    // Rotation is taken modulo the step count: 9 and -15 both reduce to 1 for 8 steps, 2147483647
    // reduces to 7 (the same as -1), and the most negative int reduces to 0.
    const Case cases[] = {
        { 5, 8, 0,   "K . o . o o . o" },
        { 5, 8, 1,   ". o . o o . o K" },
        { 3, 8, 0,   "K . . o . . o ." },
        { 4, 16, 0,  "K . . . o . . . o . . . o . . ." },
        { 5, 13, 0,  "K . . o . . o . o . . o ." },
        { 4, 11, 3,  "o . . o . . o . K . ." },
        { 5, 16, 2,  ". . o . . o . . o . . o . . K ." },
        { 7, 16, 0,  "K . . o . o . o . . o . o . o ." },
        { 3, 16, 1,  ". . . . . o . . . . o . . . . K" },
        { 3, 4, 0,   "K . o o" },
        // Pulses above the steps strike every step; the knot stays at phase 0.
        { 9, 8, 0,   "K o o o o o o o" },
        { 9, 8, 3,   "o o o o o K o o" },
        // One step (or fewer) is a single knot.
        { 1, 1, 0,   "K" },
        { 5, 1, 7,   "K" },
        { 5, 0, 0,   "K" },
        { 5, -4, 0,  "K" },
        // No pulses: every step rests, the length still counts.
        { 0, 8, 0,   ". . . . . . . ." },
        { -3, 4, 2,  ". . . ." },
        // Rotations wrap, whatever their sign or size.
        { 5, 8, -1,  "o K . o . o o ." },
        { 5, 8, 9,   ". o . o o . o K" },
        { 5, 8, -15, ". o . o o . o K" },
        { 5, 8, 2147483647, "o K . o . o o ." },
        { 5, 8, -2147483647 - 1, "K . o . o o . o" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pulses " << c.pulses << ", steps " << c.steps << ", rotate " << c.rotate);
        const Card card = euclid (c.pulses, c.steps, c.rotate);
        EXPECT_EQ (render (card), c.pattern);
        EXPECT_EQ (firstNonZeroPastLength (card), -1);
    }

    // More than 32 steps is limited to the card.
    const Card longest = euclid (4, 40, 0);
    // The step count is clamped before the pulses are spread: 4 pulses over 32 steps fall every 8
    // steps, not every 10 as in a cut-down 40-step card.
    EXPECT_EQ (longest.length, 32);
    EXPECT_EQ (render (longest), "K . . . . . . . o . . . . . . . o . . . . . . . o . . . . . . .");
}

TEST (LoomCards, EuclidSpreadsPulsesAndRotatesLeft)
{
    // The sweep includes pulse counts above the step count, which must strike every step.
    for (int steps = 1; steps <= 32; ++steps)
    {
        for (int pulses = 1; pulses <= 32; ++pulses)
        {
            SCOPED_TRACE (testing::Message() << "pulses " << pulses << ", steps " << steps);
            const Card base = euclid (pulses, steps, 0);
            ASSERT_EQ (base.length, steps);
            EXPECT_EQ (firstNonZeroPastLength (base), -1);

            int struck = 0, knots = 0;
            for (int i = 0; i < steps; ++i)
            {
                // A knot also counts as struck, so the total must equal min(pulses, steps), e.g. 9
                // pulses on 8 steps give 8.
                struck += base.steps[(size_t) i] != Card::under;
                knots += base.steps[(size_t) i] == Card::knot;
            }
            EXPECT_EQ (struck, std::min (pulses, steps));
            EXPECT_EQ (knots, 1);
            EXPECT_EQ (base.steps[0], Card::knot);

            // Strikes are spread evenly: gaps between strikes differ by at most one.
            int minGap = steps, maxGap = 0, last = -1, first = -1;
            for (int i = 0; i < steps; ++i)
            {
                if (base.steps[(size_t) i] == Card::under)
                    continue;
                if (last >= 0)
                {
                    minGap = std::min (minGap, i - last);
                    maxGap = std::max (maxGap, i - last);
                }
                else
                {
                    first = i;
                }
                last = i;
            }
            // Measures the gap across the end of the card, e.g. 8 steps with first 0 and last 7
            // give a wrap gap of 1; a single strike gives a wrap gap equal to `steps`.
            const int wrapGap = steps - last + first;
            minGap = std::min (minGap, wrapGap);
            maxGap = std::max (maxGap, wrapGap);
            EXPECT_LE (maxGap - minGap, 1);

            // ROTATE r turns the card r steps to the left.
            for (int rotate : { 1, 3, steps - 1, steps + 2 })
            {
                const Card turned = euclid (pulses, steps, rotate);
                for (int i = 0; i < steps; ++i)
                    ASSERT_EQ (turned.steps[(size_t) i], base.steps[(size_t) ((i + rotate) % steps)]) << "rotate " << rotate;
            }
        }
    }
}

TEST (LoomCards, ClipFallsBackToPlainWithoutAStruckStep)
{
    const Card fresh;   // a ringer's card before any clip: one UNDER
    // With no step struck in the own card, clip gives the plain pattern.
    EXPECT_EQ (render (makeCard (CardKind::clip, 5, 8, 0, fresh)), "K o o o");

    EXPECT_EQ (render (makeCard (CardKind::clip, 5, 8, 0, cardOf ({ 0, 0, 0, 0, 0, 0, 0, 0 }))), "K o o o");

    // A struck step beyond the own card's length does not count.
    Card hiddenStrike = cardOf ({ 0, 0 });
    // Index 5 lies past `length` 2, so this strike is ignored.
    hiddenStrike.steps[5] = Card::over;
    EXPECT_EQ (render (makeCard (CardKind::clip, 5, 8, 0, hiddenStrike)), "K o o o");

    Card noLength = cardOf ({ 1, 1 });
    // A zero length hides both struck values, so this still falls back.
    noLength.length = 0;
    EXPECT_EQ (render (makeCard (CardKind::clip, 5, 8, 0, noLength)), "K o o o");

    const Card loaded = cardOf ({ 0, 0, 1, 0 });
    // Any struck step within `length` keeps the own card unchanged.
    EXPECT_EQ (makeCard (CardKind::clip, 5, 8, 0, loaded), loaded);

    const Card single = cardOf ({ 2 });
    EXPECT_EQ (makeCard (CardKind::clip, 5, 8, 0, single), single);
}

TEST (LoomCards, MineFallsBackOnlyForAnEmptyCard)
{
    const Card fresh;
    const Card empty = makeCard (CardKind::mine, 5, 8, 0, fresh);
    // The mine fallback differs from the clip fallback "K o o o".
    EXPECT_EQ (render (empty), "K . . .");
    EXPECT_EQ (firstNonZeroPastLength (empty), -1);

    // A drawn card of rests is kept: the ringer is silent on purpose.
    const Card rests = cardOf ({ 0, 0, 0, 0, 0, 0, 0, 0 });
    // Unlike clip, which fell back for the same all-rest card, mine keeps it because its `length`
    // is non-zero.
    EXPECT_EQ (makeCard (CardKind::mine, 5, 8, 0, rests), rests);

    const Card drawn = cardOf ({ 1, 0, 2, 0, 0, 1 });
    EXPECT_EQ (makeCard (CardKind::mine, 5, 8, 0, drawn), drawn);

    const Card singleOver = cardOf ({ 1 });
    EXPECT_EQ (makeCard (CardKind::mine, 5, 8, 0, singleOver), singleOver);

    Card noLength = cardOf ({ 1, 1 });
    noLength.length = 0;
    // Zero length counts as empty even when the array holds struck values.
    EXPECT_EQ (render (makeCard (CardKind::mine, 5, 8, 0, noLength)), "K . . .");
}

TEST (LoomCards, OwnCardsComeBackWithinTheCard)
{
    // Stray steps past the own card's length are not handed on.
    Card stray = cardOf ({ 1, 0, 2 });
    stray.steps[10] = Card::over;
    stray.steps[31] = Card::knot;

    for (auto kind : { CardKind::clip, CardKind::mine })
    {
        const Card card = makeCard (kind, 5, 8, 0, stray);
        // Both kinds return the first three steps and zero the stray values at 10 and 31.
        EXPECT_EQ (render (card), "o . K");
        EXPECT_EQ (firstNonZeroPastLength (card), -1);
    }

    // A length beyond the card is limited to it.
    Card overlong = cardOf ({ 1 });
    overlong.length = 1000;
    for (auto kind : { CardKind::clip, CardKind::mine })
        EXPECT_EQ (makeCard (kind, 5, 8, 0, overlong).length, Card::maxSteps);
}

TEST (LoomCards, UnknownKindIsASingleOver)
{
    for (int kind : { -1, 14, 99 })
    {
        // Out-of-range values are cast straight to `CardKind`; the own card's steps must not leak
        // into the result.
        const Card card = makeCard (static_cast<CardKind> (kind), 5, 8, 0, cardOf ({ 2, 2, 2 }));
        EXPECT_EQ (render (card), "o") << kind;
        EXPECT_EQ (firstNonZeroPastLength (card), -1);
    }
}

TEST (LoomCards, MakingCardsAllocatesNothing)
{
    const Card own = cardOf ({ 1, 0, 2, 0 });
    int sum = 0;

    keld::test::AllocationCounter counter;

    // The loop runs kinds from -1 through `numCardKinds` and step counts 0 to 33 with pulses of
    // half the steps, e.g. 33 steps with 16 pulses, all while the counter is in scope.
    for (int kind = -1; kind <= keld::tarn::numCardKinds; ++kind)
        for (int steps = 0; steps <= 33; ++steps)
            for (int rotate = -3; rotate <= 3; ++rotate)
                sum += makeCard (static_cast<CardKind> (kind), steps / 2, steps, rotate, own).length;

    EXPECT_EQ (counter.count(), 0u);
    // A positive sum shows the calls produced cards with real lengths.
    EXPECT_GT (sum, 0);
}
