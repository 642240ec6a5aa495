#pragma once

// The scales the instrument plays in, one table for both engines: each scale's semitone steps
// above its key, rising from 0. The tower offers eight of them as its SCALE, the harp thirteen.

#include <array>

namespace keld::scales
{
inline constexpr std::array<int, 7> major { 0, 2, 4, 5, 7, 9, 11 };
inline constexpr std::array<int, 7> minor { 0, 2, 3, 5, 7, 8, 10 };
inline constexpr std::array<int, 7> dorian { 0, 2, 3, 5, 7, 9, 10 };
inline constexpr std::array<int, 7> phrygian { 0, 1, 3, 5, 7, 8, 10 };
inline constexpr std::array<int, 7> lydian { 0, 2, 4, 6, 7, 9, 11 };
inline constexpr std::array<int, 7> mixolydian { 0, 2, 4, 5, 7, 9, 10 };
inline constexpr std::array<int, 7> locrian { 0, 1, 3, 5, 6, 8, 10 };
inline constexpr std::array<int, 7> harmonicMinor { 0, 2, 3, 5, 7, 8, 11 };
inline constexpr std::array<int, 7> melodicMinor { 0, 2, 3, 5, 7, 9, 11 };
inline constexpr std::array<int, 12> chromatic { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
inline constexpr std::array<int, 5> minorPentatonic { 0, 3, 5, 7, 10 };
inline constexpr std::array<int, 5> majorPentatonic { 0, 2, 4, 7, 9 };
inline constexpr std::array<int, 6> wholeTone { 0, 2, 4, 6, 8, 10 };
} // namespace keld::scales
