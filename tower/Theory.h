#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace keld::tarn
{
/** A list of at most N items in fixed storage: the items, then the count. Appending past N is
    ignored. Plain data, so it can be copied to the audio thread by a plain copy. */
template <typename T, int N>
struct FixedVec
{
    static_assert (N > 0, "a FixedVec needs room for at least one item");

    T items[N] {};
    int count = 0;

    static constexpr int capacity() noexcept { return N; }
    int size() const noexcept { return count; }
    bool empty() const noexcept { return count <= 0; }
    bool full() const noexcept { return count >= N; }
    void clear() noexcept { count = 0; }

    /** Appends an item; ignored when the list is full. */
    void push (const T& item) noexcept
    {
        if (count < N)
            items[count++] = item;
    }

    T& operator[] (int index) noexcept { return items[index]; }
    const T& operator[] (int index) const noexcept { return items[index]; }

    T* begin() noexcept { return items; }
    T* end() noexcept { return items + count; }
    const T* begin() const noexcept { return items; }
    const T* end() const noexcept { return items + count; }

    /** True when both hold the same count of equal items (storage past the count is ignored). */
    friend bool operator== (const FixedVec& a, const FixedVec& b) noexcept
    {
        if (a.count != b.count)
            return false;
        for (int i = 0; i < a.count; ++i)
            if (! (a.items[i] == b.items[i]))
                return false;
        return true;
    }
};

/** The tower's SCALE choice, in the order of its choice texts. */
enum class Scale : int
{
    major = 0,
    minor = 1,
    dorian = 2,
    phrygian = 3,
    lydian = 4,
    mixolydian = 5,
    harmonicMinor = 6,
    melodicMinor = 7
};

constexpr int numScales = 8;

/** The seven semitone steps above the key of a scale; an index outside 0..7 is limited to it. */
const std::array<int, 7>& scaleSteps (Scale scale) noexcept;
const std::array<int, 7>& scaleSteps (int scaleIndex) noexcept;

/** The chord that `note` has in `key` and `scale`, shaped by `colour` (0..1): its tones as
    semitones above the note, the first 0. `rootPc` receives the note's pitch class. */
FixedVec<int, 12> chordTones (int note, int key, Scale scale, float colour, int& rootPc) noexcept;

/** Lays chord tones (taken as pitch classes) out on `bells` bells from `low` upward, moving as
    little as possible from `previous` (or in root position when `previous` is empty). Returns
    MIDI notes, highest first. Doubled notes merge, so fewer bells than asked can come back, and
    none at all when every layout would climb above note 108. */
FixedVec<int, 8> voice (const FixedVec<int, 12>& tones, int rootPc, int bells, float spread, int low,
                        const FixedVec<int, 8>& previous) noexcept;

/** Bells from played notes: distinct notes, highest eight, highest first; a single note gets its
    octave above as a second bell. */
FixedVec<int, 8> followBells (const int* notes, int count) noexcept;

/** A best guess at the root pitch class of a set of notes (0 when there are none). */
int chordRoot (const int* notes, int count) noexcept;

/** A chord symbol such as "Am7" or "Dsus4"; empty for no notes. */
juce::String nameChord (const std::vector<int>& notes);

/** A note name with 60 = "C3"; 0 is "C-2", 127 is "G8". */
juce::String noteName (int note);
} // namespace keld::tarn
