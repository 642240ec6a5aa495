/*
 * Checks the tower's music theory helpers against fixed tables of cases: the capped FixedVec
 * container, the scale step tables, chord tones chosen by a colour amount, bell voicings that move
 * from the previous voicing, the bells that follow held keys, root guessing, chord and note
 * naming. Small helpers at the top turn FixedVecs into std::vectors so gtest can compare and print
 * them, and build FixedVecs from brace lists. The last test runs the audio-thread calls in a loop
 * under an allocation counter and expects no heap allocation at all.
 */
#include "tower/Theory.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace keld::tarn;

namespace
{
// One overload per capacity used below, so EXPECT_EQ can print a mismatched voicing or tone list
// element by element.
std::vector<int> toVector (const FixedVec<int, 8>& v) { return { v.begin(), v.end() }; }
std::vector<int> toVector (const FixedVec<int, 12>& v) { return { v.begin(), v.end() }; }

// Values past the twelfth are dropped, since push ignores anything beyond capacity.
FixedVec<int, 12> tonesOf (std::initializer_list<int> values)
{
    FixedVec<int, 12> v;
    for (int x : values)
        v.push (x);
    return v;
}

// Same as tonesOf, but capped at eight, the most bells a voicing holds.
FixedVec<int, 8> bellsOf (std::initializer_list<int> values)
{
    FixedVec<int, 8> v;
    for (int x : values)
        v.push (x);
    return v;
}

/** The distinct pitch classes of a chord, in the order they first occur. */
FixedVec<int, 12> pitchClassesOf (const std::vector<int>& notes)
{
    FixedVec<int, 12> pcs;
    for (int n : notes)
    {
        // The double modulo keeps the result in 0..11 for negative notes as well: -1 % 12 is -1,
        // plus 12 is 11, and 11 % 12 stays 11.
        const int pc = ((n % 12) + 12) % 12;
        bool seen = false;
        // A linear scan is enough, as there are never more than twelve entries.
        for (int p : pcs)
            seen = seen || p == pc;
        if (! seen)
            pcs.push (pc);
    }
    return pcs;
}
} // namespace

// ---------------------------------------------------------------------------------------------

TEST (FixedVecTest, AppendingPastCapacityIsIgnored)
{
    // Capacity 3 and five pushes: 40 and 50 are silently dropped rather than failing.
    FixedVec<int, 3> v;
    for (int i = 1; i <= 5; ++i)
        v.push (i * 10);
    EXPECT_EQ (v.size(), 3);
    EXPECT_EQ (v[0], 10);
    EXPECT_EQ (v[2], 30);

    FixedVec<int, 3> w;
    w.push (10);
    w.push (20);
    w.push (30);
    // Equality compares contents, so a filled vector and one cut off at capacity are equal when
    // they hold the same items.
    EXPECT_TRUE (v == w);
    w.clear();
    EXPECT_TRUE (w.empty());
    EXPECT_FALSE (v == w);
    // The voicing tests assign whole FixedVecs to `last`; this pins the type as trivially
    // copyable.
    static_assert (std::is_trivially_copyable_v<FixedVec<int, 8>>);
}

TEST (ScaleStepsTest, TableAndLimitedIndex)
{
    // One row per scale index, with index 0 major and index 7 melodic minor, as the clamping
    // checks below rely on.
    const std::vector<std::vector<int>> expected {
        { 0, 2, 4, 5, 7, 9, 11 }, { 0, 2, 3, 5, 7, 8, 10 }, { 0, 2, 3, 5, 7, 9, 10 }, { 0, 1, 3, 5, 7, 8, 10 },
        { 0, 2, 4, 6, 7, 9, 11 }, { 0, 2, 4, 5, 7, 9, 10 }, { 0, 2, 3, 5, 7, 8, 11 }, { 0, 2, 3, 5, 7, 9, 11 },
    };
    for (int s = 0; s < numScales; ++s)
    {
        const auto& steps = scaleSteps (static_cast<Scale> (s));
        EXPECT_EQ (std::vector<int> (steps.begin(), steps.end()), expected[(size_t) s]) << "scale " << s;
    }
    // Addresses are compared, so an out-of-range index must return the very same table: anything
    // below 0 gives major, anything past the end gives melodic minor.
    EXPECT_EQ (&scaleSteps (-3), &scaleSteps (Scale::major));
    EXPECT_EQ (&scaleSteps (99), &scaleSteps (Scale::melodicMinor));
    // The clamp also holds for a Scale value made by casting an out-of-range number.
    EXPECT_EQ (&scaleSteps (static_cast<Scale> (12)), &scaleSteps (Scale::melodicMinor));
}

// ---------------------------------------------------------------------------------------------

struct ChordCase
{
    // Case label printed on failure; `tones` are semitone offsets above the root, so ninths and
    // elevenths go past 12, and the trailing 2 is the low ninth.
    const char* what;
    int note;
    int key;
    Scale scale;
    float colour;
    std::vector<int> tones;
};

TEST (ChordTonesTest, ColoursInAndOutOfTheScale)
{
    // The cases pin the bands: below 0.2 a plain triad; 0.2 to under 0.45 a suspended chord for
    // scale notes (sus2 or sus4 by the ninth and the colour, add9 when neither fits); then seventh
    // at 0.45, ninth by 0.62, eleventh by 0.8, low ninth by 0.93.
    const std::vector<ChordCase> cases {
        // A in A minor: the colour stacks seventh, ninth, eleventh and the low ninth.
        { "Am triad", 57, 9, Scale::minor, 0.0f, { 0, 3, 7 } },
        { "Am just below the band", 57, 9, Scale::minor, 0.19f, { 0, 3, 7 } },
        { "Am7", 57, 9, Scale::minor, 0.5f, { 0, 3, 7, 10 } },
        { "Am9", 57, 9, Scale::minor, 0.7f, { 0, 3, 7, 10, 14 } },
        { "Am11", 57, 9, Scale::minor, 0.85f, { 0, 3, 7, 10, 14, 17 } },
        { "Am11 + low ninth", 57, 9, Scale::minor, 0.95f, { 0, 3, 7, 10, 14, 17, 2 } },
        { "Am7 at 0.45", 57, 9, Scale::minor, 0.45f, { 0, 3, 7, 10 } },
        { "Am9 at 0.62", 57, 9, Scale::minor, 0.62f, { 0, 3, 7, 10, 14 } },
        { "Am11 at 0.8", 57, 9, Scale::minor, 0.8f, { 0, 3, 7, 10, 14, 17 } },
        { "Am at 0.93", 57, 9, Scale::minor, 0.93f, { 0, 3, 7, 10, 14, 17, 2 } },
        // The suspended band 0.2 <= colour < 0.45.
        { "A at 0.2: ninth 14, sus2", 57, 9, Scale::minor, 0.2f, { 0, 2, 7 } },
        { "C sus2", 60, 9, Scale::minor, 0.25f, { 0, 2, 7 } },
        { "C at 0.32 leaves sus2 for sus4", 60, 9, Scale::minor, 0.32f, { 0, 5, 7 } },
        { "C sus4", 60, 9, Scale::minor, 0.4f, { 0, 5, 7 } },
        { "C leaves the band at 0.45", 60, 9, Scale::minor, 0.45f, { 0, 4, 7, 11 } },
        { "E: ninth 13, so sus4 at 0.25", 64, 9, Scale::minor, 0.25f, { 0, 5, 7 } },
        { "E: sus4 at 0.4", 64, 9, Scale::minor, 0.4f, { 0, 5, 7 } },
        { "F: sus2 at 0.25", 65, 9, Scale::minor, 0.25f, { 0, 2, 7 } },
        { "F: eleventh 18, add9 at 0.4", 65, 9, Scale::minor, 0.4f, { 0, 4, 7, 14 } },
        { "G# harmonic minor: ninth 13, eleventh 16, add9", 68, 9, Scale::harmonicMinor, 0.25f, { 0, 3, 6, 13 } },
        // Other degrees.
        { "B in C major: half-diminished", 59, 0, Scale::major, 0.5f, { 0, 3, 6, 10 } },
        { "D in C major: minor triad", 62, 0, Scale::major, 0.0f, { 0, 3, 7 } },
        { "C in C lydian: the raised eleventh", 60, 0, Scale::lydian, 0.85f, { 0, 4, 7, 11, 14, 18 } },
        { "key given past an octave", 57, 21, Scale::minor, 0.0f, { 0, 3, 7 } },
        // Notes outside the scale: no suspended band.
        { "C# in C major", 61, 0, Scale::major, 0.0f, { 0, 4, 7 } },
        { "C# in C major, band colour", 61, 0, Scale::major, 0.25f, { 0, 4, 7 } },
        { "C# in C major at 0.5", 61, 0, Scale::major, 0.5f, { 0, 3, 7 } },
        { "C# in C major at 0.62", 61, 0, Scale::major, 0.62f, { 0, 3, 7, 10 } },
        { "C# in C major at 0.9", 61, 0, Scale::major, 0.9f, { 0, 3, 7, 10, 14 } },
        { "C# in C major at 1", 61, 0, Scale::major, 1.0f, { 0, 3, 7, 10, 14 } },
    };

    // root starts at -1, so a chordTones call that never sets it fails the root check.
    for (const auto& c : cases)
    {
        int root = -1;
        const auto tones = chordTones (c.note, c.key, c.scale, c.colour, root);
        EXPECT_EQ (toVector (tones), c.tones) << c.what;
        // The root is always the note's own pitch class, whatever the key or scale.
        EXPECT_EQ (root, ((c.note % 12) + 12) % 12) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------

struct VoiceCase
{
    // `tones` are pitch classes (values above 11 are reduced), bells is clamped to 1..8 and spread
    // to 0..1, low is the bass floor, and expected lists MIDI notes from the top down.
    const char* what;
    std::vector<int> tones;
    int root;
    int bells;
    float spread;
    int low;
    std::vector<int> previous;
    std::vector<int> expected;
};

TEST (VoiceTest, Voicings)
{
    // Doubled notes merge, so a result can hold fewer notes than bells; it is empty when there are
    // no tones, when every candidate lies above 108, or when one pitch class cannot fill eight
    // bells.
    const std::vector<VoiceCase> cases {
        { "A minor, close", { 9, 0, 4 }, 9, 6, 0.0f, 45, {}, { 64, 60, 57, 52, 48, 45 } },
        { "A minor, open: the doubled 60 merges", { 9, 0, 4 }, 9, 6, 1.0f, 45, {}, { 76, 69, 60, 52, 45 } },
        { "A minor, default spread", { 9, 0, 4 }, 9, 6, 0.3f, 45, {}, { 64, 60, 57, 52, 45 } },
        { "five bells, open", { 9, 0, 4 }, 9, 5, 1.0f, 45, {}, { 69, 60, 52, 45 } },
        { "eight bells, 2.5 lifts two", { 9, 0, 4 }, 9, 8, 0.625f, 45, {}, { 72, 69, 64, 60, 52, 45 } },
        { "two bells, 0.5 lifts none", { 9, 0, 4 }, 9, 2, 0.5f, 45, {}, { 48, 45 } },
        { "tones given above an octave", { 21, 12, 16 }, 9, 3, 0.0f, 45, {}, { 52, 48, 45 } },
        { "bells below 1 count as 1", { 9, 0, 4 }, 9, 0, 0.0f, 45, {}, { 45 } },
        { "bells above 8 count as 8", { 9, 0, 4 }, 9, 12, 0.0f, 45,
          {}, { 72, 69, 64, 60, 57, 52, 48, 45 } },
        { "spread outside 0..1 is limited", { 9, 0, 4 }, 9, 6, 3.0f, 45, {}, { 76, 69, 60, 52, 45 } },
        { "root not among the tones: the lowest bass wins the tie", { 0, 4, 7 }, 2, 3, 0.0f, 45, {}, { 55, 52, 48 } },
        { "root bass above LOW costs its distance", { 0, 4, 7 }, 0, 3, 0.0f, 49, {}, { 67, 64, 60 } },
        { "a shorter previous voicing repeats its last note", { 0, 4, 7 }, 0, 3, 0.0f, 48, { 60 }, { 64, 60, 55 } },
        { "no tones", {}, 0, 6, 0.3f, 45, {}, {} },
        { "every candidate above 108", { 9, 0, 4 }, 9, 8, 1.0f, 72, {}, {} },
        { "every candidate above 108, with a previous voicing", { 9, 0, 4 }, 9, 8, 1.0f, 72, { 64, 60, 57 }, {} },
        { "one pitch class on eight bells", { 0 }, 0, 8, 0.3f, 45, {}, {} },
    };

    for (const auto& c : cases)
    {
        // Rebuilt per case, since FixedVec cannot be brace-initialised from the case's
        // std::vector.
        FixedVec<int, 12> tones;
        for (int t : c.tones)
            tones.push (t);
        FixedVec<int, 8> previous;
        for (int p : c.previous)
            previous.push (p);
        EXPECT_EQ (toVector (voice (tones, c.root, c.bells, c.spread, c.low, previous)), c.expected) << c.what;
    }
}

TEST (VoiceTest, DefaultTownWalkedTwiceMovesLeast)
{
    // The town's chords as the tower voices them: distinct pitch classes, rooted by chordRoot,
    // each voicing moving from the last one (BELLS 6, SPREAD 0.3, LOW 45).
    const std::vector<std::vector<int>> town { { 57, 60, 64 }, { 53, 57, 60 }, { 48, 52, 55 }, { 55, 59, 62 } };
    const std::vector<std::vector<int>> expected {
        { 64, 60, 57, 52, 45 }, { 65, 60, 57, 53, 45 }, { 67, 64, 60, 55, 48 }, { 67, 62, 59, 55, 47 },
        { 69, 64, 60, 57, 48 }, { 69, 65, 60, 57, 48 }, { 67, 64, 60, 55, 48 }, { 67, 62, 59, 55, 47 },
    };

    // Starts empty, so the first bar is voiced with no previous voicing to move from.
    FixedVec<int, 8> last;
    for (size_t bar = 0; bar < expected.size(); ++bar)
    {
        // Eight bars over four chords walk the town twice; the second walk differs from the first
        // because it starts from the fourth bar's voicing instead of nothing.
        const auto& chord = town[bar % town.size()];
        const int root = chordRoot (chord.data(), (int) chord.size());
        const auto bells = voice (pitchClassesOf (chord), root, 6, 0.3f, 45, last);
        EXPECT_EQ (toVector (bells), expected[bar]) << "bar " << bar;
        // An empty voicing leaves `last` as it was, so the next chord still moves from the last
        // notes that sounded.
        if (! bells.empty())
            last = bells;
    }
}

TEST (VoiceTest, EmptyVoicingKeepsNoStaleNotes)
{
    // A full previous voicing must not leak into an empty result.
    const auto previous = bellsOf ({ 100, 90, 80, 70, 60, 50, 40, 30 });
    // Eight bells, full spread and a low of 72 push every candidate above 108, so the result is
    // empty despite the full previous voicing.
    const auto bells = voice (tonesOf ({ 9, 0, 4 }), 9, 8, 1.0f, 72, previous);
    EXPECT_EQ (bells.size(), 0);
    EXPECT_TRUE (bells.empty());
    // Checks the iterators too, so a count reset that left stale items reachable would still fail.
    EXPECT_TRUE (bells.begin() == bells.end());
}

// ---------------------------------------------------------------------------------------------

TEST (FollowBellsTest, Cases)
{
    // The cases show the rule: keys are merged and sorted from high to low, a lone key gains its
    // octave above, and past eight keys only the highest eight remain.
    const struct
    {
        const char* what;
        std::vector<int> notes;
        std::vector<int> expected;
    } cases[] {
        { "one key gets its octave", { 60 }, { 72, 60 } },
        { "a repeated key is one key", { 60, 60, 60 }, { 72, 60 } },
        { "two keys an octave apart", { 72, 60 }, { 72, 60 } },
        { "sorted and merged", { 64, 60, 67, 64 }, { 67, 64, 60 } },
        { "twelve keys keep the highest eight", { 48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68, 70 },
          { 70, 68, 66, 64, 62, 60, 58, 56 } },
        { "no keys", {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (toVector (followBells (c.notes.data(), (int) c.notes.size())), c.expected) << c.what;

    // Only the first 128 notes are read.
    std::vector<int> many (128, 60);
    // The 129th note, 100, lies past the 128 read, so the result is that of 60 alone.
    many.push_back (100);
    EXPECT_EQ (toVector (followBells (many.data(), (int) many.size())), (std::vector<int> { 72, 60 }));

    // A null pointer or a negative count yields an empty result rather than a read.
    EXPECT_TRUE (followBells (nullptr, 4).empty());
    const int one = 60;
    EXPECT_TRUE (followBells (&one, -1).empty());
}

// The tie cases fix which of two equally scored roots wins, by note order and by the lowest note;
// an empty list gives 0.
TEST (ChordRootTest, ScoresAndTies)
{
    const struct
    {
        const char* what;
        std::vector<int> notes;
        int root;
    } cases[] {
        { "no notes", {}, 0 },
        { "C major", { 60, 64, 67 }, 0 },
        { "A minor in any octave", { 57, 60, 64 }, 9 },
        { "first inversion still finds C", { 64, 67, 72 }, 0 },
        { "bare fifth", { 57, 64 }, 9 },
        { "C6 / Am7 tie: C first wins", { 60, 64, 67, 69 }, 0 },
        { "same notes, A first wins", { 69, 60, 64, 67 }, 9 },
        { "the lowest note breaks the C6 / Am7 tie", { 60, 64, 67, 57 }, 9 },
        { "one note", { 62 }, 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (chordRoot (c.notes.data(), (int) c.notes.size()), c.root) << c.what;
}

// A single note is named as a power chord and an empty list gives an empty string.
TEST (NameChordTest, Symbols)
{
    const struct
    {
        std::vector<int> notes;
        const char* name;
    } cases[] {
        { { 57, 60, 64 }, "Am" },
        { { 55, 59, 62, 65 }, "G7" },
        { { 48, 55 }, "C5" },
        { { 48, 50, 55 }, "Csus2" },
        { { 60, 64, 67, 74 }, "Cadd9" },
        { { 60, 64, 67, 70, 74 }, "C7(9)" },
        { { 60, 64, 67, 71, 74 }, "Cmaj7(9)" },
        { { 59, 62, 65 }, "Bdim" },
        { { 60, 64, 67, 71 }, "Cmaj7" },
        { { 60, 65, 67 }, "Csus4" },
        { { 62, 67, 69 }, "Dsus4" },
        { { 60, 63, 66, 69 }, "Cdim" },
        { { 57, 60, 64, 67 }, "Am7" },
        { { 59, 62, 65, 69 }, "Dm" },  // B D F A: the root guess prefers D over the bass
        { { 66, 70, 73 }, "F#" },
        { { 60 }, "C5" },
        { {}, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nameChord (c.notes), juce::String (c.name));
}

// Octaves count from -2: 0 is C-2, 60 is C3 (60 / 12 - 2), and 127 is G8 (127 / 12 - 2 = 8, 127 %
// 12 = 7, G).
TEST (NoteNameTest, OctavesAroundTheEdges)
{
    const struct
    {
        int note;
        const char* name;
    } cases[] {
        { 0, "C-2" }, { 11, "B-2" }, { 12, "C-1" }, { 23, "B-1" }, { 24, "C0" }, { 35, "B0" },
        { 36, "C1" }, { 57, "A2" }, { 60, "C3" }, { 61, "C#3" }, { 127, "G8" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (noteName (c.note), juce::String (c.name)) << c.note;
}

// ---------------------------------------------------------------------------------------------

TEST (TheoryAudioThreadTest, AllocatesNothing)
{
    const int keys[] { 48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68, 70 };
    FixedVec<int, 8> last;
    int sink = 0;

    // Created only after the key array and `last` exist, so only allocations made inside the loop
    // count.
    keld::test::AllocationCounter counter;
    for (int s = 0; s < numScales; ++s)
    {
        for (int note = 40; note < 80; ++note)
        {
            int root = 0;
            // The colour cycles through 0.0 to 0.9 with the note, so every colour band is reached
            // in each scale.
            const auto tones = chordTones (note, 9, static_cast<Scale> (s), (float) (note % 10) / 10.0f, root);
            FixedVec<int, 12> pcs;
            // Adding the root turns the chord's offsets into pitch classes, the form voice
            // expects.
            for (int t : tones)
                pcs.push ((t + root) % 12);
            // The bell count runs from 3 to 8 as the note changes.
            const auto bells = voice (pcs, root, 3 + note % 6, 0.3f, 45, last);
            if (! bells.empty())
                last = bells;
            // chordRoot is also fed the voicing's raw items and count, and every result adds to
            // sink.
            sink += chordRoot (bells.items, bells.count);
        }
    }
    sink += followBells (keys, 12).count;
    sink += chordRoot (keys, 12);
    EXPECT_EQ (counter.count(), 0u);
    // Checks that the calls really produced results, and the sum keeps them in use.
    EXPECT_GT (sink, 0);
}
