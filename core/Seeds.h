#pragma once

#include <cstdint>

namespace keld
{
/** The fixed seeds the engines' random generators start from at every preparation, so that a
    prepared processor plays the same way every time. (Before the first preparation each engine
    is seeded at random.) */
constexpr std::int64_t towerSeed = 0x4b454c44;  // "KELD"
constexpr std::int64_t harpSeed = 0x4b454c44;   // "KELD"
} // namespace keld
