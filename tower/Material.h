#pragma once

#include "tower/Cards.h"
#include "tower/Params.h"

#include <array>
#include <string>
#include <vector>

namespace keld::tarn
{
/** One note of a ringer clip. Times are in beats from the clip's start. */
struct ClipNote
{
    double start = 0.0;
    double length = 0.25;
    int note = 60;       // 0..127
    int velocity = 100;  // 1..127

    bool operator== (const ClipNote&) const = default;
};

/** A ringer's clip for METHOD CLIP: its notes in the order they were read and its length. */
struct RingerClip
{
    /** The most notes a ringer clip holds: more are not read, and not played. */
    static constexpr int maxNotes = 512;

    std::vector<ClipNote> notes;
    double beats = 0.0;  // the clip's length in beats, 0 when nothing was loaded

    bool operator== (const RingerClip&) const = default;
};

/** The tower's editable material besides its parameters: the town, the bells of a clip, the
    ringers' own cards and clips and the MINE touch. Message thread only; the audio thread gets
    a fixed-size compiled copy (Engine::EngineMaterial). */
struct Material
{
    std::vector<std::vector<int>> town;          // chords as lists of MIDI notes, one a bar
    std::vector<int> bells;                      // bells read from a clip, empty when none
    std::array<Card, numRingers> cards {};              // each ringer's own card (A..D)
    std::array<RingerClip, numRingers> ringerClips {};  // each ringer's clip (A..D)
    std::string myTouch;                         // the MINE touch: P plain, B bob, S single

    /** The material of a new instance: the town Am, F, C, G and nothing else. */
    static Material makeDefault();

    bool operator== (const Material&) const = default;
};
} // namespace keld::tarn
