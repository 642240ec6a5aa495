/*
 * Builds the loom cards a ringer plays and maps a ringer's running step count onto a position in
 * its card. Fixed cards are compiled as constants, either listed step by step or read from pattern
 * texts. makeCard picks one by kind, computes a Euclidean card, or checks and tidies the ringer's
 * own card, using a fixed card when the own one fails the check. cardPosition depends only on a
 * card's length, not its steps.
 */
#include "tower/Cards.h"

#include <algorithm>
#include <initializer_list>

namespace keld::tarn
{
namespace
{
constexpr bool isBlank (char c) noexcept
{
    return c == ' ' || c == '\t';
}

/** Reads a pattern text: "K" a KNOT, "o" an OVER, any other non-blank character an UNDER;
    blanks separate steps. At most 32 steps are read; a text without steps gives one OVER. */
constexpr Card parsePattern (const char* text) noexcept
{
    Card card;
    int count = 0;

    for (const char* c = text; *c != 0 && count < Card::maxSteps; ++c)
    {
        if (isBlank (*c))
            continue;

        card.steps[(size_t) count++] = *c == 'K' ? Card::knot : (*c == 'o' ? Card::over : Card::under);
    }

    if (count == 0)
    {
        card.steps[0] = Card::over;
        count = 1;
    }

    card.length = count;
    return card;
}

// Fills steps from the front in list order; the rest stay UNDER from the zero-initialised array.
constexpr Card stepsOf (std::initializer_list<std::uint8_t> steps) noexcept
{
    Card card;
    int count = 0;

    for (auto s : steps)
        card.steps[(size_t) count++] = s;

    card.length = count;
    return card;
}

constexpr Card plainCard  = stepsOf ({ Card::knot, Card::over, Card::over, Card::over });
constexpr Card twillCard  = stepsOf ({ Card::knot, Card::over, Card::under });
constexpr Card basketCard = stepsOf ({ Card::knot, Card::over, Card::under, Card::under });
constexpr Card mineEmptyCard = stepsOf ({ Card::knot, Card::under, Card::under, Card::under });

// In these texts '.' reads as an UNDER. Diamond and lace carry a second KNOT inside the cycle.
constexpr Card brokenTwillCard = parsePattern ("K o . o . . o o");
constexpr Card satinCard       = parsePattern ("K . . o . . . o . .");
constexpr Card houndstoothCard = parsePattern ("K o o o . . . . o o o o . . . .");
constexpr Card diamondCard     = parsePattern ("K . o . o o . o . K . o . . o .");
constexpr Card herringboneCard = parsePattern ("K o . . o o . . . o o . . o o .");
constexpr Card birdseyeCard    = parsePattern ("K . o . . o . o");
constexpr Card monksbeltCard   = parsePattern ("K o o o o . . o . o . . o o o o . . . .");
constexpr Card laceCard        = parsePattern ("K . . o . K . . o . . .");

// The reading rule, checked where the cards are compiled.
static_assert (parsePattern ("").length == 1 && parsePattern ("").steps[0] == Card::over);
static_assert (parsePattern ("   ").length == 1 && parsePattern ("   ").steps[0] == Card::over);
static_assert (parsePattern ("Kox").length == 3 && parsePattern ("Kox").steps[2] == Card::under);
static_assert (parsePattern ("oooooooooooooooooooooooooooooooooooooooo").length == Card::maxSteps);
static_assert (brokenTwillCard.length == 8 && satinCard.length == 10 && houndstoothCard.length == 16
               && diamondCard.length == 16 && herringboneCard.length == 16 && birdseyeCard.length == 8
               && monksbeltCard.length == 20 && laceCard.length == 12);

// Returned for a kind value outside the enum.
Card singleOver() noexcept
{
    Card card;
    card.steps[0] = Card::over;
    card.length = 1;
    return card;
}

/** The own card with its length limited to the card and the steps past it cleared. */
Card tidied (const Card& own) noexcept
{
    Card card = own;
    // A length of 0 or below becomes 1, one above 32 becomes 32. Clearing the tail lets cards that
    // play alike compare equal under the defaulted ==.
    card.length = std::clamp (own.length, 1, Card::maxSteps);

    for (int i = card.length; i < Card::maxSteps; ++i)
        card.steps[(size_t) i] = Card::under;

    return card;
}

bool anyStruck (const Card& own) noexcept
{
    // A length of 0 or less finds nothing struck.
    const int length = std::min (own.length, Card::maxSteps);

    for (int i = 0; i < length; ++i)
        if (own.steps[(size_t) i] != Card::under)
            return true;

    return false;
}

Card euclid (int pulses, int steps, int rotate) noexcept
{
    Card card;
    // Fewer than 2 steps gives a one-step card. Pulses are clamped to 0..length, and 0 pulses
    // leaves every step UNDER.
    const int length = steps < 2 ? 1 : std::min (steps, Card::maxSteps);
    const int p = std::clamp (pulses, 0, length);
    card.length = length;

    if (p == 0)
        return card;

    // Phase of step 0; the modulo is taken first so that no rotation can overflow.
    const int start = ((rotate % length) + length) % length;

    for (int i = 0; i < length; ++i)
    {
        const int phase = (start + i) % length;

        // A step strikes where (phase x pulses) mod length is below pulses. With 3 pulses in 8
        // steps and no rotation, phases 0, 3 and 6 give 0, 1 and 2, so steps 0, 3 and 6 strike,
        // step 0 as the KNOT. A rotation moves the KNOT with the pattern.
        if ((phase * p) % length < p)
            card.steps[(size_t) i] = phase == 0 ? Card::knot : Card::over;
    }

    return card;
}
} // namespace

Card makeCard (CardKind kind, int pulses, int steps, int rotate, const Card& own) noexcept
{
    switch (kind)
    {
        case CardKind::plain:        return plainCard;
        case CardKind::twill:        return twillCard;
        case CardKind::brokenTwill:  return brokenTwillCard;
        case CardKind::basket:       return basketCard;
        case CardKind::satin:        return satinCard;
        case CardKind::houndstooth:  return houndstoothCard;
        case CardKind::diamond:      return diamondCard;
        case CardKind::herringbone:  return herringboneCard;
        case CardKind::birdseye:     return birdseyeCard;
        case CardKind::monksbelt:    return monksbeltCard;
        case CardKind::lace:         return laceCard;
        case CardKind::euclid:       return euclid (pulses, steps, rotate);

        case CardKind::clip:
            // An own card of positive length with at least one struck step is played tidied;
            // otherwise PLAIN.
            return (own.length >= 1 && anyStruck (own)) ? tidied (own) : plainCard;

        case CardKind::mine:
            // Unlike CLIP, an own card of two or more steps is kept even when all are UNDER. A
            // one-step card needs its step struck, else the fixed empty card is used.
            if (own.length >= 2 || (own.length == 1 && own.steps[0] != Card::under))
                return tidied (own);
            return mineEmptyCard;
    }

    return singleOver();
}
int cardPosition (std::int64_t step, int length, int shift) noexcept
{
    // Rounds toward negative infinity, so a negative step belongs to the pass before.
    const auto floorDiv = [] (std::int64_t a, std::int64_t b) {
        const auto q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    };
    const auto positiveMod = [] (std::int64_t a, std::int64_t b) {
        const auto m = a % b;
        return m < 0 ? m + b : m;
    };
    const std::int64_t L = std::clamp (length, 1, Card::maxSteps);
    // The pass is reduced mod L before multiplying, so the product stays small. The outer positive
    // modulo folds negative sums back. With L 4 and shift 1, step 5 is pass 1, position 1 + 1 = 2;
    // step -1 is pass -1 and also lands on 2.
    return (int) positiveMod (floorDiv (step, L) % L * shift + positiveMod (step, L), L);
}
} // namespace keld::tarn
