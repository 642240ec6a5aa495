#pragma once

#include <array>
#include <cstdint>

namespace keld::tarn
{
/** A loom card: a cycle of 1..32 steps, each UNDER (0, a rest), OVER (1, a strike) or KNOT
    (2, an accented strike). Steps past the length are UNDER. */
struct Card
{
    static constexpr int maxSteps = 32;

    enum Step : std::uint8_t
    {
        under = 0,
        over = 1,
        knot = 2
    };

    std::array<std::uint8_t, maxSteps> steps {};
    int length = 1;

    bool operator== (const Card&) const = default;
};

/** The CARD choice, in choice order. */
enum class CardKind : int
{
    plain = 0,
    twill = 1,
    brokenTwill = 2,
    basket = 3,
    satin = 4,
    houndstooth = 5,
    diamond = 6,
    herringbone = 7,
    birdseye = 8,
    monksbelt = 9,
    lace = 10,
    euclid = 11,
    clip = 12,
    mine = 13
};

constexpr int numCardKinds = 14;

/** The card for a CARD choice. `pulses`, `steps` and `rotate` shape EUCLID only; `own` is the
    ringer's own card, used by CLIP and MINE. Any other kind gives a single OVER.
    Real-time safe: no allocation, no locks. */
Card makeCard (CardKind kind, int pulses, int steps, int rotate, const Card& own) noexcept;

/** The position in a card `length` steps long (limited to 1..32) that step `step` of a ringer
    plays: each pass through the card starts `shift` steps later than the one before, so a short
    card weaves a long pattern. Pure. */
int cardPosition (std::int64_t step, int length, int shift) noexcept;
} // namespace keld::tarn
