/*
 * Fixed scale tables and THE CHORD's held notes become twelve pitch-class flags, and moveDegrees
 * steps notes through those flags. The key lists keep held keys in press order. buildStrings lays
 * the current keys over octaves into strings and stores detectedRoot, which keyScaleFlags uses
 * when KEY is ROOT. scaleFlags and detectRoot also meet in THE CHORD, whose passing tones are
 * chosen around the detected root.
 */
#include "harp/Engine.h"

#include "core/Numbers.h"
#include "core/Scales.h"

#include <algorithm>

namespace keld::rowandel
{
namespace
{
template <size_t N>
const int* table (const std::array<int, N>& steps, int& count) noexcept
{
    // Returns a pointer into the scales:: array, and its size N through count.
    count = (int) N;
    return steps.data();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Scales.

const int* getScaleSteps (Scale scale, int& count) noexcept
{
    switch (scale)
    {
        case Scale::chromatic:       return table (scales::chromatic, count);
        case Scale::minor:           return table (scales::minor, count);
        case Scale::dorian:          return table (scales::dorian, count);
        case Scale::phrygian:        return table (scales::phrygian, count);
        case Scale::lydian:          return table (scales::lydian, count);
        case Scale::mixolydian:      return table (scales::mixolydian, count);
        case Scale::locrian:         return table (scales::locrian, count);
        case Scale::major:           return table (scales::major, count);
        case Scale::harmonicMinor:   return table (scales::harmonicMinor, count);
        case Scale::melodicMinor:    return table (scales::melodicMinor, count);
        case Scale::minorPentatonic: return table (scales::minorPentatonic, count);
        case Scale::majorPentatonic: return table (scales::majorPentatonic, count);
        case Scale::wholeTone:       return table (scales::wholeTone, count);
        case Scale::theChord:
        default:
            // THE CHORD and any value with no case get no steps.
            count = 0;
            return nullptr;
    }
}

void scaleFlags (bool flags[12], int key, Scale scale, const int* notes, int count) noexcept
{
    // Every flag is cleared first, so a scale with no steps leaves all of them clear.
    std::fill (flags, flags + 12, false);

    if (scale != Scale::theChord)
    {
        int n = 0;
        const int* steps = getScaleSteps (scale, n);
        for (int i = 0; i < n; ++i)
            flags[pitchClass (key + steps[i])] = true;
        return;
    }

    if (notes == nullptr || count < 1)
    {
        std::fill (flags, flags + 12, true);
        return;
    }

    for (int i = 0; i < count; ++i)
        flags[pitchClass (notes[i])] = true;

    // Every gap of three or more empty semitones above a chord tone gets one passing tone, the
    // first of the flat sixth, flat second, fourth and flat seventh over the root that lies
    // inside it, else the semitone above the tone. Each pass sees the tones the pass added.
    const int root = Engine::detectRoot (notes, count);
    // The candidates are not reduced here; pitchClass is applied where each one is used.
    const int preferred[] = { root + 8, root + 1, root + 5, root + 10 };

    for (int pass = 0; pass < 4; ++pass)
    {
        for (int j = 0; j < 12; ++j)
        {
            // A gap starts at a set flag j with its next three semitones empty.
            if (! flags[j] || flags[(j + 1) % 12] || flags[(j + 2) % 12] || flags[(j + 3) % 12])
                continue;

            // gap is the distance to the next set flag, or 12 when j is the only tone.
            int gap = 12;
            for (int d = 4; d < 12; ++d)
                if (flags[(j + d) % 12])
                {
                    gap = d;
                    break;
                }

            int fill = (j + 1) % 12;
            for (int candidate : preferred)
            {
                // A candidate must lie strictly inside the gap. Example: C E G (flags 0, 4, 7,
                // root 0). j 0 has a gap of 4 and takes 1. j 7 has a gap of 5 and takes 8. Then j
                // 8, added in this pass, has a gap of 4 and takes 10. Result: 0, 1, 4, 7, 8, 10.
                const int d = pitchClass (candidate - j);
                if (d >= 1 && d <= gap - 1)
                {
                    fill = pitchClass (candidate);
                    break;
                }
            }
            // With no candidate inside the gap, the semitone above j is used.
            flags[fill] = true;
        }
    }
}

int moveDegrees (int note, int degrees, const bool flags[12]) noexcept
{
    if (degrees == 0)
        return note;

    if (degrees == 100 || degrees == -100 || degrees == 200 || degrees == -200)
        return juce::jlimit (0, 127, note + (degrees / 100) * 12);

    const int direction = degrees > 0 ? 1 : -1;
    const int limit = direction > 0 ? 127 : 0;

    // Example in C major: 60 up 2 goes to 61 (out of the scale), skips to 62, then to 63, skips to
    // 64. With every flag clear, one degree runs to the edge. The count is taken as long long so
    // that std::abs cannot overflow.
    for (long long moved = 0; moved < std::abs ((long long) degrees); ++moved)
    {
        note += direction;
        while (note >= 1 && note <= 126 && ! flags[pitchClass (note)])
            note += direction;
        note = juce::jlimit (0, 127, note);

        if (note == limit)
            break; // further degrees cannot move it
    }
    return note;
}

// ---------------------------------------------------------------------------------------------
// Key lists.

int Engine::KeyList::indexOf (int note) const noexcept
{
    for (int i = 0; i < count; ++i)
        if (keys[(size_t) i].note == note)
            return i;
    return -1;
}

void Engine::KeyList::press (int note, int velocity) noexcept
{
    // Releasing first moves a repeated key to the end. The release can also free the room its new
    // entry needs.
    release (note);
    if (count < maxKeys)
        keys[(size_t) count++] = { juce::jlimit (0, 127, note), juce::jlimit (1, 127, velocity) };
}

void Engine::KeyList::add (int note, int velocity) noexcept
{
    // An existing entry keeps its place and velocity.
    if (! contains (note) && count < maxKeys)
        keys[(size_t) count++] = { juce::jlimit (0, 127, note), juce::jlimit (1, 127, velocity) };
}

bool Engine::KeyList::release (int note) noexcept
{
    const int index = indexOf (note);
    if (index < 0)
        return false;
    for (int i = index + 1; i < count; ++i)
        keys[(size_t) (i - 1)] = keys[(size_t) i];
    --count;
    return true;
}

bool Engine::KeyList::sameNotes (const KeyList& other) const noexcept
{
    if (count != other.count)
        return false;
    for (int i = 0; i < count; ++i)
        if (keys[(size_t) i].note != other.keys[(size_t) i].note)
            return false;
    return true;
}

int Engine::KeyList::notes (int* dest) const noexcept
{
    for (int i = 0; i < count; ++i)
        dest[i] = keys[(size_t) i].note;
    return count;
}

// ---------------------------------------------------------------------------------------------
// Strings.

void Engine::buildStrings (const Values& values, int extra) noexcept
{
    // OCTAVES is 1..4 before extra is added. DOWN ends at the key's own octave. BOTH centres on
    // it: 4 octaves give offsets -2..1. UP gives 0..n-1.
    const int octaves = juce::jlimit (1, 6, intValue (values[rowOctaves], 1, 4) + extra);
    const int direction = intValue (values[rowOctDir], octDirUp, octDirBoth);

    int lowest = 0;
    if (direction == octDirDown)
        lowest = -(octaves - 1);
    else if (direction == octDirBoth)
        lowest = -(octaves / 2);

    // The first key to reach a note keeps it. Offsets run from low to high, so with keys 48 and 60
    // and a lowest offset of -1, note 48 comes from key 60 as a copy (home 0).
    bool taken[128] {};
    stringCount = 0;

    for (int offset = lowest; offset < lowest + octaves; ++offset)
    {
        for (int k = 0; k < current.count; ++k)
        {
            const auto& key = current.keys[(size_t) k];
            const int note = key.note + 12 * offset;
            if (note < 0 || note > 127 || taken[note])
                continue;
            // Once the strings are full, every later note breaks out as well, so none is added.
            if (stringCount >= maxStrings)
                break;

            taken[note] = true;
            strings[(size_t) stringCount++] = { note, key.velocity, (std::uint8_t) (offset == 0 ? 1 : 0) };
        }
    }

    // ORDER walks the strings as they were laid out: octave by octave, keys in the order pressed.
    if (intValue (values[rowMode], modeUp, modeChord) != modeOrder)
    {
        const auto byNote = [] (const HarpString& a, const HarpString& b) { return a.note < b.note; };
        std::sort (strings.begin(), strings.begin() + stringCount, byNote);
    }

    // sortedNotes is ascending even in ORDER, where strings keeps the layout order.
    sortedCount = stringCount;
    for (int i = 0; i < stringCount; ++i)
        sortedNotes[(size_t) i] = strings[(size_t) i].note;
    std::sort (sortedNotes.begin(), sortedNotes.begin() + sortedCount);

    int keyNotes[maxKeys];
    // The root comes from the current keys, not from their octave copies.
    detectedRoot = detectRoot (keyNotes, current.notes (keyNotes));
}

int Engine::detectRoot (const int* notes, int count) noexcept
{
    if (notes == nullptr || count < 1)
        return 0;

    bool present[12] {};
    int lowest = notes[0];
    // Scores add 2 for a fifth, 2 for a third, 0.5 for a seventh and 0.75 for the lowest note's
    // class. Example: 60 64 69 (C E A) gives C 2.75, E 0 and A 4, so the root is A.
    for (int i = 0; i < count; ++i)
    {
        present[pitchClass (notes[i])] = true;
        lowest = std::min (lowest, notes[i]);
    }

    int best = 0;
    float bestScore = -1.0f;
    for (int r = 0; r < 12; ++r)
    {
        if (! present[r])
            continue;

        const auto has = [&present, r] (int interval) { return present[(r + interval) % 12]; };
        float score = 0.0f;
        if (has (7))
            score += 2.0f;
        if (has (4) || has (3))
            score += 2.0f;
        if (has (10) || has (11))
            score += 0.5f;
        if (r == pitchClass (lowest))
            score += 0.75f;

        if (score > bestScore) // ties keep the lower pitch class
        {
            best = r;
            bestScore = score;
        }
    }
    return best;
}

void Engine::keyScaleFlags (bool flags[12], const Values& values) const noexcept
{
    const int keyChoice = intValue (values[rowKey], 0, 12);
    // Choice 12 stands for ROOT, which uses the root stored by buildStrings.
    const int key = keyChoice > 11 ? detectedRoot : keyChoice;

    // SCALE is read whole but not limited: a value outside 0..13 is a scale with no notes.
    const float scaleValue = values[rowScale];
    // The value is truncated: 2.7 is minor and -0.5 is THE CHORD. 14 or -1 becomes -1, which
    // reaches getScaleSteps' default case and leaves every flag clear.
    const int scale = (scaleValue > -1.0f && scaleValue < (float) numScales) ? (int) scaleValue : -1;

    int keyNotes[maxKeys];
    const int count = current.notes (keyNotes);
    scaleFlags (flags, key, static_cast<Scale> (scale), keyNotes, count);
}
} // namespace keld::rowandel
