#pragma once

#include <cstdint>

namespace keld
{
/** What an engine needs of the playhead for one block: the host's, or the standalone's. The
    processor reads it once per block; the tower and the harp share it. */
struct Playhead
{
    bool standalone = true;  // the wrapper is the standalone frame: the own clock always runs
    bool playing = false;    // the host's transport plays
    double position = 0.0;   // the host's position in quarter notes
    double tempo = 120.0;    // the host's tempo in BPM
    int numerator = 4;       // beats per bar, at least 1
    std::int64_t sample = 0; // the processor's samples before this block: every block counts, it never goes back
};
} // namespace keld
