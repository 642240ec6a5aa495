/*
 * Chord and bell-note helpers for the tower. chordTones turns a note into semitone intervals taken
 * from its degree in the key's scale, with a colour amount choosing how many tones to stack. voice
 * turns those tones into bell notes by trying every bass within two octaves and keeping the
 * cheapest layout. followBells builds bells straight from played notes. nameChord uses chordRoot's
 * guess to spell a chord symbol. Sorting and de-duplication run in place on fixed int arrays.
 */
#include "tower/Theory.h"

#include "core/Numbers.h"
#include "core/Scales.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace keld::tarn
{
namespace
{
    /** The SCALE choices, in choice order. */
    constexpr std::array<const std::array<int, 7>*, numScales> scaleTable {
        &scales::major, &scales::minor, &scales::dorian, &scales::phrygian, &scales::lydian,
        &scales::mixolydian, &scales::harmonicMinor, &scales::melodicMinor
    };

    // Indexed by pitch class 0..11, spelled with sharps only.
    constexpr const char* pitchNames[12] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    /** Insertion sort, ascending: the lists here hold at most 128 items and must not allocate. */
    void sortAscending (int* values, int count) noexcept
    {
        for (int i = 1; i < count; ++i)
        {
            const int v = values[i];
            int j = i - 1;
            while (j >= 0 && values[j] > v)
            {
                values[j + 1] = values[j];
                --j;
            }
            values[j + 1] = v;
        }
    }

    /** Drops neighbouring duplicates of a sorted list; returns the new count. */
    int dropDuplicates (int* values, int count) noexcept
    {
        if (count <= 0)
            return 0;
        // Only neighbours are compared, so the list must already be sorted; the first value is
        // always kept.
        int kept = 1;
        for (int i = 1; i < count; ++i)
            if (values[i] != values[kept - 1])
                values[kept++] = values[i];
        return kept;
    }
} // namespace

const std::array<int, 7>& scaleSteps (int scaleIndex) noexcept
{
    // An index out of range is clamped, so 9 gives the last scale and -1 the first.
    return *scaleTable[(size_t) std::clamp (scaleIndex, 0, numScales - 1)];
}

const std::array<int, 7>& scaleSteps (Scale scale) noexcept
{
    return scaleSteps (static_cast<int> (scale));
}

FixedVec<int, 12> chordTones (int note, int key, Scale scale, float colour, int& rootPc) noexcept
{
    const auto& s = scaleSteps (scale);
    const int d = pitchClass (note - key);
    rootPc = pitchClass (note);

    FixedVec<int, 12> tones;

    int degree = -1;
    // degree stays -1 when no scale step equals the note's distance above the key.
    for (int t = 0; t < 7; ++t)
        if (s[(size_t) t] == d)
            degree = t;

    if (degree < 0)
    {
        // A note outside the scale: a plain triad, minor once the colour darkens.
        tones.push (0);
        tones.push (colour < 0.45f ? 4 : 3);
        tones.push (7);
        if (colour >= 0.62f)
            tones.push (10);
        if (colour >= 0.8f)
            tones.push (14);
        return tones;
    }

    const int u = s[(size_t) degree];
    // The k-th scale step above the degree, running on into the next octaves.
    const auto step = [&] (int k) { return 12 * ((degree + k) / 7) + s[(size_t) ((degree + k) % 7)] - u; };
    const int third = step (2);
    const int fifth = step (4);
    const int seventh = step (6);
    const int ninth = step (8);
    const int eleventh = step (10);

    // Colour bands: below 0.2 a plain triad, 0.2 up to 0.45 a suspended chord, then a seventh from
    // 0.45, a ninth from 0.62, an eleventh from 0.8 and a second from 0.93.
    if (colour >= 0.2f && colour < 0.45f)
    {
        // The suspended band: sus2 where the scale has a major second, else sus4 where it has a
        // perfect fourth, else the triad with an added ninth.
        tones.push (0);
        // A ninth of 14 means the scale has a major second above this degree; sus2 is only tried
        // in the lower part of the band, below 0.32.
        if (colour < 0.32f && ninth == 14)
        {
            tones.push (2);
            tones.push (fifth);
        }
        else if (eleventh == 17)
        {
            tones.push (5);
            tones.push (fifth);
        }
        else
        {
            tones.push (third);
            tones.push (fifth);
            tones.push (ninth);
        }
        return tones;
    }

    tones.push (0);
    tones.push (third);
    tones.push (fifth);
    if (colour >= 0.45f)
        tones.push (seventh);
    if (colour >= 0.62f)
        tones.push (ninth);
    if (colour >= 0.8f)
        tones.push (eleventh);
    // The ninth dropped an octave, sitting as an added second inside the first octave.
    if (colour >= 0.93f)
        tones.push (ninth - 12);
    return tones;
}

FixedVec<int, 8> voice (const FixedVec<int, 12>& tones, int rootPc, int bells, float spread, int low,
                        const FixedVec<int, 8>& previous) noexcept
{
    FixedVec<int, 8> best;
    if (tones.empty())
        return best;

    bool inChord[12] {};
    for (int i = 0; i < tones.size(); ++i)
        inChord[pitchClass (tones[i])] = true;

    const int n = std::clamp (bells, 1, 8);
    // Example: 4 bells at spread 0.75 gives 1.5, which rounds to 2 raised notes.
    const double amount = (double) n * (double) std::clamp (spread, 0.0f, 1.0f) * 0.5;
    const int raised = (int) std::nearbyint (amount);  // halves to even: 2.5 lifts 2
    const int root = pitchClass (rootPc);
    const int m = previous.size();

    double bestCost = 0.0;
    bool found = false;

    // Each chord note from low to low + 23 is tried as the bass, and the cheapest layout is kept.
    for (int b = low; b <= low + 23; ++b)
    {
        if (! inChord[pitchClass (b)])
            continue;

        // Stack n chord notes upward from the bass.
        int stack[8] {};
        int stacked = 0;
        // Stacking stops at note 127, so near the top fewer than n notes can be stacked.
        for (int j = b; j <= 127 && stacked < n; ++j)
            if (inChord[pitchClass (j)])
                stack[stacked++] = j;

        // Open the voicing: lift every second note from the bottom an octave, the first `raised`.
        int lifted = 0;
        // Places 1, 3, 5… are lifted, so with raised 2 and six notes stacked, places 1 and 3 go up
        // an octave.
        for (int p = 1; p < stacked && lifted < raised; p += 2, ++lifted)
            stack[p] += 12;

        // A lifted note can land on a note already in the stack; sorting and then dropping
        // duplicates merges the two, which is why fewer bells can come back.
        sortAscending (stack, stacked);
        const int kept = dropDuplicates (stack, stacked);
        if (kept == 0 || stack[kept - 1] > 108)
            continue;

        FixedVec<int, 8> candidate;
        // Filled from the top so the result is highest first.
        for (int i = kept - 1; i >= 0; --i)
            candidate.push (stack[i]);

        double cost = 0.0;
        if (m == 0)
        {
            // Without a previous layout, any bass off the root costs 1000, so the lowest root bass
            // wins; when no bass is the root, the lowest bass wins the tie.
            cost = pitchClass (stack[0]) == root ? (double) (b - low) : 1000.0;
        }
        else
        {
            for (int i = 0; i < candidate.size(); ++i)
                cost += std::abs (candidate[i] - previous[std::min (i, m - 1)]);
            cost += 0.1 * (double) (b - low);
        }

        // The strict comparison keeps the lower bass when two layouts cost the same.
        if (! found || cost < bestCost)
        {
            best = candidate;
            bestCost = cost;
            found = true;
        }
    }

    return best;
}

FixedVec<int, 8> followBells (const int* notes, int count) noexcept
{
    FixedVec<int, 8> result;
    if (notes == nullptr || count <= 0)
        return result;

    // Only the first 128 notes are considered.
    int scratch[128];
    const int taken = std::min (count, 128);
    std::copy (notes, notes + taken, scratch);
    sortAscending (scratch, taken);
    int distinct = dropDuplicates (scratch, taken);

    // One distinct note gets its octave above: 60 alone gives bells 72 and 60.
    if (distinct == 1)
        scratch[distinct++] = scratch[0] + 12;

    // Taken from the top, so only the highest eight distinct notes survive.
    for (int i = distinct - 1; i >= 0 && ! result.full(); --i)
        result.push (scratch[i]);
    return result;
}

int chordRoot (const int* notes, int count) noexcept
{
    if (notes == nullptr || count <= 0)
        return 0;

    int order[12] {};
    int distinct = 0;
    bool present[12] {};
    int lowest = notes[0];
    for (int i = 0; i < count; ++i)
    {
        const int pc = pitchClass (notes[i]);
        if (! present[pc])
        {
            present[pc] = true;
            order[distinct++] = pc;
        }
        lowest = std::min (lowest, notes[i]);
    }
    const int lowestPc = pitchClass (lowest);

    const auto has = [&] (int pc) { return present[pitchClass (pc)]; };

    // Score: fifth 4, a third 4, a seventh 1, bass 1; ties go to the pitch class met first. For C
    // E G with C lowest, C scores 9 while E scores 4 and G scores 0, so C wins.
    int root = order[0];
    int bestScore = -1;
    for (int i = 0; i < distinct; ++i)
    {
        const int e = order[i];
        int score = 0;
        if (has (e + 7))
            score += 4;
        if (has (e + 4) || has (e + 3))
            score += 4;
        if (has (e + 10) || has (e + 11))
            score += 1;
        if (e == lowestPc)
            score += 1;
        if (score > bestScore)
        {
            bestScore = score;
            root = e;
        }
    }
    return root;
}

juce::String nameChord (const std::vector<int>& notes)
{
    if (notes.empty())
        return {};

    bool present[12] {};
    for (const int note : notes)
        present[pitchClass (note)] = true;

    const int r = chordRoot (notes.data(), (int) notes.size());
    const auto has = [&] (int interval) { return present[pitchClass (r + interval)]; };

    juce::String name (pitchNames[pitchClass (r)]);

    const bool majorThird = has (4);
    const bool minorThird = has (3);
    if (! majorThird)
    {
        if (minorThird)
            name << ((has (6) && ! has (7)) ? "dim" : "m");
        else if (has (2))
            name << "sus2";
        else if (has (5))
            name << "sus4";
        else
            name << "5";
    }

    // The seventh follows the quality, giving "m7"; maj7 is only named when there is no minor
    // seventh.
    if (has (10))
        name << "7";
    else if (has (11))
        name << "maj7";

    // An added ninth is named only when there is a third, because without one the second already
    // reads as sus2.
    if ((majorThird || minorThird) && has (2))
        name << ((has (10) || has (11)) ? "(9)" : "add9");

    return name;
}

juce::String noteName (int note)
{
    juce::String name (pitchNames[pitchClass (note)]);
    // Below 24 the octave goes negative: 0 gives "C-2" and 12 gives "C-1"; from 24 on, 60 gives 60
    // / 12 - 2 = 3, "C3".
    if (note < 24)
        name << "-" << (2 - note / 12);
    else
        name << (note / 12 - 2);
    return name;
}
} // namespace keld::tarn
