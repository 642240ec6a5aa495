/*
 * Unit tests for the harp engine cover held-key lists, chord root detection, pitch-class sets for
 * each scale, moving a note by scale degrees, and building the string list from held keys. The
 * helpers in the anonymous namespace turn 12-entry flag arrays into sets, copy string fields out
 * of an Engine, and fill Values with octave, direction and mode rows. They also make an Engine
 * with keys pressed into current. Most tests walk a table of cases through the free functions or
 * through buildStrings, and read stringCount, strings, sortedNotes and detectedRoot only after the
 * build. The last test checks that none of these calls allocate on the heap.
 */
#include "harp/Engine.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using namespace keld::rowandel;

namespace
{
// Collects the indices whose flag is true, so pitch classes compare as sets; flags true at 0, 4
// and 7 give {0, 4, 7}.
std::set<int> flagSet (const bool flags[12])
{
    std::set<int> s;
    for (int i = 0; i < 12; ++i)
        if (flags[i])
            s.insert (i);
    return s;
}

// Fills a local flag array through scaleFlags with the key, scale and optional held notes, then
// converts it to a set. With no notes, data() of the empty vector is passed with a count of 0.
std::set<int> scaleOf (int key, Scale scale, std::vector<int> notes = {})
{
    bool flags[12];
    scaleFlags (flags, key, scale, notes.data(), (int) notes.size());
    return flagSet (flags);
}

// Reads notes in build order and stops at stringCount, so slots past the built strings are never
// compared.
std::vector<int> stringNotes (const Engine& e)
{
    std::vector<int> v;
    for (int i = 0; i < e.stringCount; ++i)
        v.push_back (e.strings[(size_t) i].note);
    return v;
}

// Widens each string's home field to int. In the tables, 1 marks the string at a pressed key's own
// pitch and 0 marks an octave copy.
std::vector<int> homeFlags (const Engine& e)
{
    std::vector<int> v;
    for (int i = 0; i < e.stringCount; ++i)
        v.push_back (e.strings[(size_t) i].home);
    return v;
}

// Only the first sortedCount entries of sortedNotes are meaningful, so the copy stops there.
std::vector<int> sorted (const Engine& e)
{
    return { e.sortedNotes.begin(), e.sortedNotes.begin() + e.sortedCount };
}

// Starts from defaultValues and overrides only the octaves, octave-direction and mode rows, stored
// as floats like every other row.
Values harpValues (int octaves, int direction, int mode = modeUp)
{
    Values v = defaultValues();
    v[rowOctaves] = (float) octaves;
    v[rowOctDir] = (float) direction;
    v[rowMode] = (float) mode;
    return v;
}

// Presses each key into current with velocity 100, in the order given; buildStrings reads these
// keys when it builds the strings.
std::unique_ptr<Engine> engineHolding (std::vector<int> keys)
{
    auto e = std::make_unique<Engine>();
    for (int k : keys)
        e->current.press (k, 100);
    return e;
}
} // namespace

TEST (HarpKeys, ListsKeepTheirOrder)
{
    Engine::KeyList held;
    held.press (60, 90);
    held.press (64, 80);
    held.press (60, 70); // pressed again: moves to the end with its new velocity
    ASSERT_EQ (held.count, 2);
    EXPECT_EQ (held.keys[0].note, 64);
    EXPECT_EQ (held.keys[1].note, 60);
    EXPECT_EQ (held.keys[1].velocity, 70);

    held.press (67, 0); // velocity raised to 1
    EXPECT_EQ (held.keys[2].velocity, 1);

    // release reports true only when the note was held, so a second release of 64 finds nothing
    // and leaves the count at 2.
    EXPECT_TRUE (held.release (64));
    EXPECT_FALSE (held.release (64));
    ASSERT_EQ (held.count, 2);
    EXPECT_EQ (held.keys[0].note, 60);
    EXPECT_EQ (held.keys[1].note, 67);

    // Unlike press, add leaves an existing entry where it is and keeps its first velocity.
    Engine::KeyList latched;
    latched.add (60, 50);
    latched.add (60, 99); // already there: stays as it was
    EXPECT_EQ (latched.count, 1);
    EXPECT_EQ (latched.keys[0].velocity, 50);

    // Same notes in the same order, whatever the velocities.
    Engine::KeyList a, b;
    a.press (60, 10);
    a.press (64, 10);
    b.press (60, 100);
    b.press (64, 20);
    EXPECT_TRUE (a.sameNotes (b));
    // Pressing 60 again moves it after 64 in b, so the order now differs and sameNotes fails.
    b.press (60, 100);
    EXPECT_FALSE (a.sameNotes (b));

    // Keys beyond 32 are not taken; pressing a held one again still moves it.
    Engine::KeyList full;
    // Pressing 20 through 59 fills the 32 slots with 20 through 51; 52 and above are dropped.
    for (int k = 0; k < 40; ++k)
        full.press (20 + k, 100);
    EXPECT_EQ (full.count, 32);
    EXPECT_FALSE (full.contains (52));
    // With the list full, re-pressing 20 still moves it to index 31 and leaves the count at 32.
    full.press (20, 100);
    EXPECT_EQ (full.count, 32);
    EXPECT_EQ (full.keys[31].note, 20);
    full.add (99, 100);
    EXPECT_EQ (full.count, 32);
}

TEST (HarpRoot, DetectsTheRootAChordIsHeardIn)
{
    struct Case { std::vector<int> notes; int root; const char* what; };
    // Each expected root is a pitch class from 0 to 11. Press order must not matter, as the G and
    // D pair shows.
    const Case cases[] = {
        { { 60, 64, 67 }, 0, "C major triad" },
        { { 57, 60, 64, 67 }, 9, "A minor seventh" },
        { { 55, 62 }, 7, "G and D, a fifth" },
        { { 62, 55 }, 7, "the same, pressed the other way" },
        { { 70 }, 10, "one key" },
        { {}, 0, "no keys" },
        { { 64, 67, 72 }, 0, "C major, first inversion" },
        { { 55, 60, 65 }, 0, "C and F tie, the lower pitch class wins" },
        { { 53, 60, 67 }, 5, "the lowest note breaks the tie" },
        { { 62, 65, 69, 72 }, 2, "D minor seventh" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Engine::detectRoot (c.notes.data(), (int) c.notes.size()), c.root) << c.what;

    // A null pointer with a nonzero count is expected to give 0, the same as no keys.
    EXPECT_EQ (Engine::detectRoot (nullptr, 3), 0);
}

TEST (HarpScales, EveryFixedScale)
{
    struct Case { Scale scale; std::vector<int> steps; };
    const Case cases[] = {
        { Scale::chromatic, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { Scale::minor, { 0, 2, 3, 5, 7, 8, 10 } },
        { Scale::dorian, { 0, 2, 3, 5, 7, 9, 10 } },
        { Scale::phrygian, { 0, 1, 3, 5, 7, 8, 10 } },
        { Scale::lydian, { 0, 2, 4, 6, 7, 9, 11 } },
        { Scale::mixolydian, { 0, 2, 4, 5, 7, 9, 10 } },
        { Scale::locrian, { 0, 1, 3, 5, 6, 8, 10 } },
        { Scale::major, { 0, 2, 4, 5, 7, 9, 11 } },
        { Scale::harmonicMinor, { 0, 2, 3, 5, 7, 8, 11 } },
        { Scale::melodicMinor, { 0, 2, 3, 5, 7, 9, 11 } },
        { Scale::minorPentatonic, { 0, 3, 5, 7, 10 } },
        { Scale::majorPentatonic, { 0, 2, 4, 7, 9 } },
        { Scale::wholeTone, { 0, 2, 4, 6, 8, 10 } },
    };
    // The table holds every scale except theChord, so it must have numScales minus one entries;
    // adding a scale makes this fail until a case is added for it.
    ASSERT_EQ (std::size (cases), (size_t) numScales - 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.scale);
        int count = -1;
        // count starts at -1 so the test can see getScaleSteps overwrite it.
        const int* steps = getScaleSteps (c.scale, count);
        ASSERT_NE (steps, nullptr);
        EXPECT_EQ (std::vector<int> (steps, steps + count), c.steps);

        // Over every key, and the notes given are ignored.
        for (int key = 0; key < 12; ++key)
        {
            std::set<int> expected;
            for (int s : c.steps)
                expected.insert ((key + s) % 12);
            // Expected sets add each step to the key modulo 12; D dorian's step 10 lands on 0. The
            // held notes 61 and 66 must leave fixed scales unchanged.
            EXPECT_EQ (scaleOf (key, c.scale, { 61, 66 }), expected) << "key " << key;
        }
    }

    int count = -1;
    // theChord has no fixed step table: getScaleSteps gives a null pointer and a count of 0.
    EXPECT_EQ (getScaleSteps (Scale::theChord, count), nullptr);
    EXPECT_EQ (count, 0);
    // Scale values past either end of the table give an empty set instead of reading outside it.
    EXPECT_TRUE (scaleOf (0, static_cast<Scale> (14)).empty());
    EXPECT_TRUE (scaleOf (0, static_cast<Scale> (-1)).empty());
    EXPECT_EQ (scaleOf (2, Scale::dorian), (std::set<int> { 2, 4, 5, 7, 9, 11, 0 }));
}

TEST (HarpScales, TheChordFillsItsGaps)
{
    struct Case { std::vector<int> notes; std::set<int> pitchClasses; const char* what; };
    const Case cases[] = {
        // Db fills C..E; Ab fills G..C, and then, in the same pass, Bb fills Ab..C.
        { { 60, 64, 67 }, { 0, 1, 4, 7, 8, 10 }, "C major" },
        { { 57, 60, 64, 67 }, { 0, 2, 4, 7, 9 }, "A minor seventh: only C..E is a gap" },
        { {}, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, "nothing held: chromatic" },
        { { 60 }, { 0, 1, 2, 5, 8, 10 }, "one key, four passes" },
        { { 60, 62, 64, 65, 67, 69, 71 }, { 0, 2, 4, 5, 7, 9, 11 }, "no gap to fill" },
    };

    for (const auto& c : cases)
    {
        // Each case is checked under key 0 and key 7, so the held notes alone must decide the
        // result.
        EXPECT_EQ (scaleOf (0, Scale::theChord, c.notes), c.pitchClasses) << c.what;
        EXPECT_EQ (scaleOf (7, Scale::theChord, c.notes), c.pitchClasses) << c.what << " (the key is not used)";
    }
}

TEST (HarpScales, KeyAndScaleFromTheValues)
{
    // The A minor triad makes detectedRoot 9. The cases labelled KEY ROOT use key value 12 and
    // expect scales built on that root.
    auto e = engineHolding ({ 57, 60, 64 }); // A minor
    Values v = defaultValues();
    e->buildStrings (v, 0);
    ASSERT_EQ (e->detectedRoot, 9);

    struct Case { float key, scale; std::set<int> pitchClasses; const char* what; };
    // The last case shows values are truncated: 5.7 and 12.9 read as key F and major pentatonic,
    // giving 5, 7, 9, 0 and 2.
    const Case cases[] = {
        { 12, 8, { 9, 11, 1, 2, 4, 6, 8 }, "KEY ROOT, MAJOR: A major, not the chord's minor" },
        { 0, 8, { 0, 2, 4, 5, 7, 9, 11 }, "KEY C, MAJOR" },
        { 2, 3, { 2, 4, 5, 7, 9, 11, 0 }, "KEY D, DORIAN" },
        { 12, 0, { 9, 0, 2, 4, 5, 7 }, "THE CHORD over A C E" },
        { 12, 14, {}, "a SCALE past the table has no notes" },
        { 12, -3, {}, "nor one below it" },
        { 5.7f, 12.9f, { 5, 7, 9, 0, 2 }, "values read whole: KEY F, MAJOR PENTATONIC" },
    };

    for (const auto& c : cases)
    {
        v[rowKey] = c.key;
        v[rowScale] = c.scale;
        bool flags[12];
        e->keyScaleFlags (flags, v);
        EXPECT_EQ (flagSet (flags), c.pitchClasses) << c.what;
    }
}

TEST (HarpScales, MoveByDegrees)
{
    bool cMajor[12];
    // Fixed scales take no held notes, so a null pointer with a count of 0 is passed.
    scaleFlags (cMajor, 0, Scale::major, nullptr, 0);
    bool wholeTone[12];
    scaleFlags (wholeTone, 0, Scale::wholeTone, nullptr, 0);
    bool none[12] {};

    struct Case { int note, degrees; const bool* flags; int result; const char* what; };
    // A note outside the scale counts the next scale note in the direction of travel as its first
    // degree. For example, G down five degrees in C major passes F, E, D and C and lands on B, 59.
    // Every result must stay within 0 to 127.
    const Case cases[] = {
        { 64, 1, cMajor, 65, "E up a second is F" },
        { 64, -1, cMajor, 62, "E down a second is D" },
        { 60, 2, cMajor, 64, "C up a third" },
        { 71, 1, cMajor, 72, "B up to C" },
        { 61, 1, cMajor, 62, "from outside the scale to the next scale note" },
        { 61, -1, cMajor, 60, "and down" },
        { 60, 4, cMajor, 67, "a fifth" },
        { 67, -5, cMajor, 59, "G down a sixth is B" },
        { 60, 3, wholeTone, 66, "whole tones" },
        { 60, 0, cMajor, 60, "no move" },
        { 60, 100, cMajor, 72, "an octave" },
        { 60, -200, cMajor, 36, "two octaves down" },
        { 120, 200, cMajor, 127, "octaves stay within 0..127" },
        { 5, -100, cMajor, 0, "and at the bottom" },
        { 127, 1, cMajor, 127, "nothing above 127" },
        { 0, -1, cMajor, 0, "nothing below 0" },
        { 126, 1, cMajor, 127, "127 is reached even outside the scale" },
        { 60, 1, none, 127, "a scale with no notes runs to the top" },
        { 60, -1, none, 0, "or the bottom" },
        { 60, 1000000000, cMajor, 127, "a huge count ends at the top" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (moveDegrees (c.note, c.degrees, c.flags), c.result) << c.what;
}

TEST (HarpStrings, BuiltOverOctavesAndDirections)
{
    struct Case
    {
        std::vector<int> keys;  // in the order pressed
        // extra goes to buildStrings as its second argument and adds octaves to OCTAVES. The total
        // stays between 1 and 6: 4 plus 4 from 30 gives six strings up to 90, and 2 minus 5 gives
        // one.
        int octaves, direction, mode, extra;
        std::vector<int> strings, home;
        const char* what;
    };
    // In ORDER mode each octave repeats the keys in press order, so 64 and 60 over two octaves up
    // give 64, 60, 76, 72. Other modes sort the keys first. BOTH puts the first extra octave below
    // and alternates after that.
    const Case cases[] = {
        { { 60 }, 2, octDirUp, modeUp, 0, { 60, 72 }, { 1, 0 }, "one key and its octave" },
        { { 120 }, 2, octDirUp, modeUp, 0, { 120 }, { 1 }, "132 is no MIDI note" },
        { { 5 }, 2, octDirDown, modeUp, 0, { 5 }, { 1 }, "-7 is no MIDI note" },
        { { 60 }, 2, octDirDown, modeUp, 0, { 48, 60 }, { 0, 1 }, "DOWN" },
        { { 60 }, 2, octDirBoth, modeUp, 0, { 48, 60 }, { 0, 1 }, "BOTH over two octaves is DOWN" },
        { { 60 }, 3, octDirBoth, modeUp, 0, { 48, 60, 72 }, { 0, 1, 0 }, "BOTH over three" },
        { { 60 }, 4, octDirBoth, modeUp, 0, { 36, 48, 60, 72 }, { 0, 0, 1, 0 }, "BOTH over four" },
        { { 60 }, 4, octDirUp, modeUp, 0, { 60, 72, 84, 96 }, { 1, 0, 0, 0 }, "UP over four" },
        { { 30 }, 4, octDirUp, modeUp, 4, { 30, 42, 54, 66, 78, 90 }, { 1, 0, 0, 0, 0, 0 }, "at most six octaves" },
        { { 60 }, 2, octDirUp, modeUp, -5, { 60 }, { 1 }, "at least one octave" },
        { { 60 }, 9, octDirUp, modeUp, 0, { 60, 72, 84, 96 }, { 1, 0, 0, 0 }, "OCTAVES read within 1..4" },
        { { 60, 72 }, 2, octDirUp, modeUp, 0, { 60, 72, 84 }, { 1, 1, 0 }, "a note already a string is not doubled" },
        { { 64, 60 }, 2, octDirUp, modeOrder, 0, { 64, 60, 76, 72 }, { 1, 1, 0, 0 }, "ORDER keeps the order pressed" },
        { { 64, 60 }, 2, octDirUp, modeUp, 0, { 60, 64, 72, 76 }, { 1, 1, 0, 0 }, "other modes sort by note" },
        { { 64, 60 }, 2, octDirDown, modeOrder, 0, { 52, 48, 64, 60 }, { 0, 0, 1, 1 }, "ORDER from the lowest octave" },
        { { 67, 60, 64 }, 1, octDirUp, modeChord, 0, { 60, 64, 67 }, { 1, 1, 1 }, "CHORD sorts too" },
        { {}, 3, octDirUp, modeUp, 0, {}, {}, "no keys, no strings" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto e = engineHolding (c.keys);
        e->buildStrings (harpValues (c.octaves, c.direction, c.mode), c.extra);
        EXPECT_EQ (stringNotes (*e), c.strings);
        EXPECT_EQ (homeFlags (*e), c.home);

        // Whatever the mode, sortedNotes must hold the same notes as the strings in ascending
        // order.
        std::vector<int> expectedSorted = c.strings;
        std::sort (expectedSorted.begin(), expectedSorted.end());
        EXPECT_EQ (sorted (*e), expectedSorted);
    }
}

TEST (HarpStrings, CarryTheirKeysVelocitiesAndTheRoot)
{
    // Each key gets its own velocity so every string's velocity can be traced back to the key it
    // copies.
    auto e = std::make_unique<Engine>();
    e->current.press (64, 30);
    e->current.press (57, 90);
    e->current.press (60, 60);
    e->current.press (67, 110);
    e->buildStrings (harpValues (2, octDirUp), 0);

    // Four keys over two octaves give 8 strings, sorted by note in the up mode. Octave copies keep
    // their key's velocity, so 69 carries the 90 of 57.
    ASSERT_EQ (e->stringCount, 8);
    const int expected[][2] = { { 57, 90 }, { 60, 60 }, { 64, 30 }, { 67, 110 },
                                { 69, 90 }, { 72, 60 }, { 76, 30 }, { 79, 110 } };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (e->strings[(size_t) i].note, expected[i][0]);
        EXPECT_EQ (e->strings[(size_t) i].velocity, expected[i][1]);
    }
    EXPECT_EQ (e->detectedRoot, 9); // A minor seventh

    // A rebuild with other keys replaces everything.
    e->current.clear();
    e->current.press (62, 100);
    // One octave and a single key leave exactly one string; nothing from the earlier build may
    // remain.
    e->buildStrings (harpValues (1, octDirUp), 0);
    EXPECT_EQ (stringNotes (*e), (std::vector<int> { 62 }));
    EXPECT_EQ (sorted (*e), (std::vector<int> { 62 }));
    EXPECT_EQ (e->detectedRoot, 2);
}

TEST (HarpStrings, NeverMoreThanFortyEight)
{
    // Eight keys over OCTAVES 4 and two extra octaves: exactly 48 strings.
    auto e = engineHolding ({ 36, 37, 38, 39, 40, 41, 42, 43 });
    // Eight keys over 4 plus 2 octaves make 8 times 6, which is 48 strings.
    const Values v = harpValues (4, octDirUp);
    e->buildStrings (v, 2);
    EXPECT_EQ (e->stringCount, 48);
    EXPECT_EQ (e->sortedCount, 48);
    // The last string is the highest key five octaves up: 43 plus 60 gives 103.
    EXPECT_EQ (e->strings[47].note, 43 + 60);

    // A ninth key adds none beyond 48: the last octave loses its later keys, in build order.
    e->current.press (44, 100);
    // Nine keys over six octaves would make 54 strings. Six are cut from the top octave, which
    // keeps only 96, 97 and 98, that is 36, 37 and 38 plus 60.
    e->buildStrings (v, 2);
    ASSERT_EQ (e->stringCount, 48);
    std::set<int> notes (e->sortedNotes.begin(), e->sortedNotes.end());
    // All five lower octaves of every key are expected to survive the cut.
    for (int k = 36; k <= 44; ++k)
        for (int o = 0; o < 5; ++o)
            EXPECT_TRUE (notes.count (k + 12 * o)) << k + 12 * o;
    EXPECT_TRUE (notes.count (96) && notes.count (97) && notes.count (98));
    EXPECT_FALSE (notes.count (99));
    // sortedNotes must be strictly ascending, with no duplicates after the cut.
    for (int i = 1; i < 48; ++i)
        EXPECT_LT (e->sortedNotes[(size_t) i - 1], e->sortedNotes[(size_t) i]);

    // Thirty-two keys over six octaves stop at 48 too, without writing past the list.
    auto wide = std::make_unique<Engine>();
    // Keys 40 to 71 over BOTH with 4 plus 2 octaves would far exceed 48 strings; the build must
    // stop at 48.
    for (int k = 0; k < 32; ++k)
        wide->current.press (40 + k, 100);
    wide->buildStrings (harpValues (4, octDirBoth), 2);
    EXPECT_EQ (wide->stringCount, 48);
}

TEST (HarpStrings, NothingAllocates)
{
    auto e = engineHolding ({ 57, 60, 64, 67, 71 });
    const Values v = harpValues (4, octDirBoth, modeOrder);
    bool flags[12];
    const int notes[] = { 57, 60, 64, 67 };

    // Only allocations after the counter is made are counted, so the engine, Values and arrays are
    // set up beforehand.
    keld::test::AllocationCounter counter;
    // The held and latched lists are exercised here as well as current, which feeds buildStrings.
    e->held.press (72, 100);
    e->held.release (57);
    e->latched.add (60, 90);
    e->buildStrings (v, 2);
    (void) Engine::detectRoot (notes, 4);
    scaleFlags (flags, 0, Scale::theChord, notes, 4);
    e->keyScaleFlags (flags, v);
    (void) moveDegrees (60, 3, flags);
    EXPECT_EQ (counter.count(), 0u);
}
