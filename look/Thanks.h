#pragma once

#include "look/WindowOnly.h"

#include <array>
#include <cstdint>

namespace keld::thanks
{
/** One row of the thanks page's table. */
struct Entry
{
    /** What the row is: a section heading, a name, the dedication, or (any other value) the
        closing line. */
    enum Kind : std::int32_t
    {
        heading = 0,
        name = 1,
        closing = 3,
        dedication = 4
    };

    std::int32_t kind;
    const char* text;   // the heading, the name, the dedicated name, or the closing line's main text (UTF-8)
    const char* detail; // the dedication's sentence or the closing line's second text; "" otherwise
};

/** Everything the thanks page lists, in its order: the dedication; the sections FAMILY, FRIENDS,
    COMMUNITY and INSPIRATION, each a heading followed by its names (74 names in all); the closing
    line. Names are written as they are spelled; the page draws them in capitals. */
extern const std::array<Entry, 80> entries;
} // namespace keld::thanks
