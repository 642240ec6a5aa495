#pragma once

// Reading MIDI clips into the instrument: the rules that turn a clip's notes into the harp's
// lanes and into the tower's town, key, bells and cards. Pure functions over plain notes; the
// processor's loadHarpClip and loadClip read the files and make the undo steps.

#include "harp/Lanes.h"
#include "tower/Cards.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace keld
{
/** A note of a MIDI event list, timed in the list's ticks. */
struct PairedNote
{
    double start = 0.0;   // the tick of its note-on
    double end = 0.0;     // the tick that ends it; only when `ended`
    bool ended = false;   // false when nothing ends it
    int note = 60;
    int velocity = 100;   // 1..127
};

/** The notes of `events` (in time order), one for each note-on above velocity 0, in their
    order, at most `maxNotes` (the list is still read to its end for the notes already taken).
    A note ends at the next note-off of its key and channel (0x80, or 0x90 with velocity 0), or
    where that key is struck again on that channel. A note-off that ends no sounding note ends a
    note-on of its key and channel on the same tick, whichever stands first: a note whose
    note-on and note-off share a tick has no length. A note message whose key or velocity byte
    has its high bit set is no note and is passed over. (The framework's file reader moves every
    note-off ahead of the note-ons of its tick, so the order a file gave them is lost, and keeps
    such bytes as they are.) */
std::vector<PairedNote> pairNotes (const juce::MidiMessageSequence& events, size_t maxNotes = SIZE_MAX);

/** A paired note's start and length in beats of `ticksPerBeat` ticks: a note that nothing ends
    lasts a quarter beat, and none is shorter than `shortest` beats. */
struct NoteBeats
{
    double start = 0.0;
    double length = 0.0;
};
NoteBeats beatsOf (const PairedNote& note, double ticksPerBeat, double shortest) noexcept;
} // namespace keld

namespace keld::rowandel
{
/** One note read from a clip for the harp. */
struct ClipNote
{
    double start = 0.0;   // beats from the start of the file
    double length = 0.0;  // beats
    int note = 60;        // MIDI note
    int velocity = 100;   // 1..127
};

/** A clip read on the harp's step grid: its shape, accents and lengths as lanes. */
struct ClipPattern
{
    Material lanes;       // only NOTE, OCTAVE, VELOCITY and GATE are written
    int length = 0;       // the pattern's length in steps, 1..32 once made
    int notes = 0;        // the number of steps that hold a note
    juce::String name;    // the clip's file name without its extension
};

/** The most notes the harp reads from one file, in track order. */
constexpr int maxClipNotes = 4096;

/** The shortest note the harp reads from a clip, in beats. */
constexpr double minClipNoteBeats = 0.01;

/** Builds `pattern`'s lanes, length and note count from `notes` on a grid of `stepBeats` beats,
    counted from the bar of four beats in which the earliest note starts. Each of the 32 steps
    keeps its highest note: its place among the clip's pitches becomes the NOTE role, the octaves
    above the lowest key (in a clip wider than an octave) the OCTAVE, its velocity against the
    mean the VELOCITY, its length the GATE. Steps below the length without a note are rests.
    Returns false when `stepBeats` is not above 0 or no note lands on the 32 steps; `pattern`'s
    lanes, length and count are reset either way, its name is left alone. */
bool patternFromNotes (std::vector<ClipNote> notes, double stepBeats, ClipPattern& pattern);
} // namespace keld::rowandel

namespace keld::tarn
{
/** The notes of one MIDI file for the tower, aligned to its first bar. */
struct Clip
{
    struct Note
    {
        double start = 0.0;       // beats from the clip's first bar line, never negative
        double length = 0.25;     // beats, at least 1/64
        int note = 60;            // 0..127
        int velocity = 100;       // 1..127
    };

    std::vector<Note> notes;      // in order of start
    double length = 4.0;          // beats: whole bars of four, at least one
    juce::String name;            // the file's name without its extension, in its own case
};

/** The shortest note a tower clip holds, in beats. */
constexpr double minClipNoteBeats = 1.0 / 64.0;

/** The latest time a ringer's clip keeps, in beats: far beyond any clip that means anything
    (the engine plays at most 4096 beats of one), and small enough that the saved state writes
    every time up to it in full. Only a crafted file reaches it. */
constexpr double farthestClipBeats = 1.0e12;

/** A time of a ringer's clip (a note's start or length, or the clip's length, in beats) held to
    the range a ringer clip keeps: 0 to `farthestClipBeats`. Notes that start after the clip's end
    keep their times. The import and the saved state hold to this one range, so a clip saves and
    loads back as it was. `beats` is finite. */
double heldClipBeats (double beats) noexcept;

/** The most chords a town read from a clip holds (one a bar). */
constexpr int maxClipTownBars = 16;

/** The town of a clip: one chord a bar, at most 16 bars. A bar's chord is every note number
    that sounds in it for at least a quarter of the time its heaviest note does (the eight
    highest when more), ascending; a silent bar repeats the bar before it, silent bars at the
    start take the first chord that sounds. */
std::vector<std::vector<int>> readTown (const Clip& clip);

/** The key histogram of a clip: for each pitch class, the summed length of its notes. */
std::array<double, 12> keyHistogram (const Clip& clip);

/** A key: its tonic's pitch class and whether it is minor. */
struct KeyGuess
{
    int tonic = 0;
    bool minor = false;

    bool operator== (const KeyGuess&) const = default;
};

/** The key whose major or minor profile correlates best with `histogram` (C major, C minor,
    C# major, ... B minor in that order; of equal correlations the earlier wins). */
KeyGuess findKey (const std::array<double, 12>& histogram);

/** Up to eight bells from a clip, highest first: the notes with the most weight, each strike
    weighing its length and a quarter beat more. */
std::vector<int> readBells (const Clip& clip);

/** A loom card from a clip's rhythm in sixteenths: 16 steps for one bar, 32 for more; a step
    struck near the clip's loudest (and at 90 or more) is a knot, any other struck step an over.
    A card with no strike gets a knot on its first step. */
Card readCard (const Clip& clip);
} // namespace keld::tarn
