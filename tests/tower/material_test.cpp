/*
 * Checks Material, the editable source of the tower's town, bells, cards, ringer clips and touch,
 * and its compiled form, Engine::EngineMaterial, which has a fixed size. Each test builds a
 * Material, compiles it through EngineMaterial::from on the heap, and reads back the bounded
 * result. The town is cut to 16 chords of at most 8 notes. Bells become a sorted list of followed
 * bells. Clips are cut to 512 notes with lengths and times made finite. The touch keeps only its
 * upper-case calls, up to 64 of them.
 */
#include "tower/Engine.h"
#include "tower/Material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace keld::tarn;
using EngineMaterial = Engine::EngineMaterial;

namespace
{
// Turns a FixedVec chord or bell list into a vector so a whole list can be compared in one
// expectation. Only the stored entries are copied.
std::vector<int> toVector (const FixedVec<int, 8>& v) { return { v.begin(), v.end() }; }

/** The compiled material is about 50 KB: keep it off the test's stack. */
std::unique_ptr<EngineMaterial> compile (const Material& m)
{
    return std::make_unique<EngineMaterial> (EngineMaterial::from (m));
}

RingerClip clipOf (int notes, double beats, int firstNote = 0)
{
    // Notes start every half beat and last half a beat. Pitches count up from firstNote modulo 128
    // and velocities run 1..127 and wrap, so each copied note can be told apart from its
    // neighbours.
    RingerClip clip;
    for (int i = 0; i < notes; ++i)
        clip.notes.push_back ({ i * 0.5, 0.5, (firstNote + i) % 128, 1 + i % 127 });
    clip.beats = beats;
    return clip;
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
} // namespace

// Copying the compiled form is a plain byte copy, with no user-defined copy anywhere in it.
static_assert (std::is_trivially_copyable_v<EngineMaterial>);

TEST (MaterialTest, DefaultTown)
{
    const auto m = Material::makeDefault();
    EXPECT_EQ (m.town, (std::vector<std::vector<int>> { { 57, 60, 64 }, { 53, 57, 60 }, { 48, 52, 55 }, { 55, 59, 62 } }));
    EXPECT_TRUE (m.bells.empty());
    // A default card has length 1 and every step set to under. A default material has no bells,
    // clip notes or touch.
    for (const auto& card : m.cards)
    {
        EXPECT_EQ (card.length, 1);
        for (auto step : card.steps)
            EXPECT_EQ (step, Card::under);
    }
    for (const auto& clip : m.ringerClips)
    {
        EXPECT_TRUE (clip.notes.empty());
        EXPECT_EQ (clip.beats, 0.0);
    }
    EXPECT_TRUE (m.myTouch.empty());

    const ClipNote fresh;
    // A fresh ClipNote starts at 0, is 0.25 long, and plays note 60 at velocity 100.
    EXPECT_EQ (fresh, (ClipNote { 0.0, 0.25, 60, 100 }));
}

TEST (EngineMaterialTest, EmptyValueAndDefaultCompile)
{
    // A value-initialised EngineMaterial, before any compile, has no town, bells or touch. Its
    // cards have length 1 and its clips are empty, with every note slot a default ClipNote.
    const auto empty = std::make_unique<EngineMaterial>();
    EXPECT_EQ (empty->townCount, 0);
    EXPECT_TRUE (empty->bells.empty());
    EXPECT_EQ (empty->touchLength, 0);
    for (int r = 0; r < keld::tarn::numRingers; ++r)
    {
        EXPECT_EQ (empty->cards[r].length, 1);
        EXPECT_EQ (empty->clips[r].count, 0);
        EXPECT_EQ (empty->clips[r].beats, 0.0);
        for (const auto& note : empty->clips[r].notes)
            ASSERT_EQ (note, ClipNote {});
    }

    const auto compiled = compile (Material::makeDefault());
    ASSERT_EQ (compiled->townCount, 4);
    EXPECT_EQ (toVector (compiled->town[0]), (std::vector<int> { 57, 60, 64 }));
    EXPECT_EQ (toVector (compiled->town[3]), (std::vector<int> { 55, 59, 62 }));
    EXPECT_TRUE (compiled->bells.empty());
    EXPECT_EQ (compiled->touchLength, 0);
    for (int r = 0; r < keld::tarn::numRingers; ++r)
    {
        EXPECT_EQ (compiled->cards[r], Card {});
        EXPECT_EQ (compiled->clips[r].count, 0);
        EXPECT_EQ (compiled->clips[r].beats, 0.0);
    }
}

TEST (EngineMaterialTest, TownKeepsSixteenChordsOfEightNotesInStoredOrder)
{
    Material m;
    for (int i = 0; i < 20; ++i)
        m.town.push_back ({ 40 + i, 44 + i, 47 + i });
    // Chord 2 has ten notes out of order and chord 5 is empty.
    m.town[2] = { 70, 60, 65, 62, 72, 55, 58, 67, 50, 52 };
    m.town[5] = {};

    const auto e = compile (m);
    // Only the first 16 of the 20 chords are kept. Chord 2 keeps its first eight notes unsorted.
    // The empty chord 5 stays in place rather than being dropped, so later chords keep their
    // index: chord 6 is 40+6, 44+6, 47+6.
    ASSERT_EQ (e->townCount, 16);
    EXPECT_EQ (toVector (e->town[2]), (std::vector<int> { 70, 60, 65, 62, 72, 55, 58, 67 }));
    EXPECT_EQ (e->town[5].count, 0);
    EXPECT_EQ (toVector (e->town[15]), (std::vector<int> { 55, 59, 62 }));
    EXPECT_EQ (toVector (e->town[6]), (std::vector<int> { 46, 50, 53 }));
}

TEST (EngineMaterialTest, ClipBellsAreFollowedBells)
{
    const struct
    {
        const char* what;
        std::vector<int> bells;
        std::vector<int> expected;
    } cases[] {
        { "one note and its octave", { 60 }, { 72, 60 } },
        { "ten notes keep the highest eight", { 50, 62, 55, 70, 48, 67, 64, 72, 59, 53 }, { 72, 70, 67, 64, 62, 59, 55, 53 } },
        { "none", {}, {} },
    };
    for (const auto& c : cases)
    {
        Material m;
        m.bells = c.bells;
        EXPECT_EQ (toVector (compile (m)->bells), c.expected) << c.what;
    }

    Material m;
    // Only 128 entries are read. The 128 copies of 40 collapse to 40 and its octave 52, and the 90
    // after them is ignored.
    m.bells.assign (128, 40);
    m.bells.push_back (90);  // entry 129 is not read
    EXPECT_EQ (toVector (compile (m)->bells), (std::vector<int> { 52, 40 }));
}

TEST (EngineMaterialTest, CardsAreCopiedPerRinger)
{
    Material m;
    for (int r = 0; r < 4; ++r)
    {
        m.cards[(size_t) r].length = 5 + r;
        m.cards[(size_t) r].steps[(size_t) r] = Card::knot;
        // Step 31 is set on every card, so a card holds at least 32 steps and all of them are
        // copied.
        m.cards[(size_t) r].steps[31] = Card::over;
    }
    const auto e = compile (m);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ (e->cards[r], m.cards[(size_t) r]) << "ringer " << r;
}

TEST (EngineMaterialTest, ClipNotesAndLengths)
{
    const struct
    {
        const char* what;
        int notes;
        double beats;
        int count;
        double compiledBeats;
    } cases[] {
        { "600 notes keep the first 512", 600, 8.0, 512, 8.0 },
        { "exactly 512", 512, 16.0, 512, 16.0 },
        { "short clip plays over 4 beats", 3, 0.5, 3, 4.0 },
        { "one beat is long enough", 3, 1.0, 3, 1.0 },
        { "just under a beat", 3, 0.999, 3, 4.0 },
        { "negative length", 3, -2.0, 3, 4.0 },
        { "long clip stops at 4096", 3, 10000.0, 3, 4096.0 },
        { "a length but no notes", 0, 8.0, 0, 0.0 },
        { "unreadable length", 3, notANumber, 3, 4.0 },
        { "infinite length", 3, infinity, 3, 4096.0 },
        { "minus infinite length", 3, -infinity, 3, 4.0 },
    };
    for (const auto& c : cases)
    {
        Material m;
        m.ringerClips[2] = clipOf (c.notes, c.beats);
        const auto e = compile (m);
        EXPECT_EQ (e->clips[2].count, c.count) << c.what;
        EXPECT_EQ (e->clips[2].beats, c.compiledBeats) << c.what;
        // Only ringer 2's clip is set, so ringers 0 and 3 must compile empty.
        EXPECT_EQ (e->clips[0].count, 0) << c.what;
        EXPECT_EQ (e->clips[3].count, 0) << c.what;
        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ (e->clips[2].notes[i], m.ringerClips[2].notes[(size_t) i]) << c.what << " note " << i;
    }

    // Each ringer keeps its own clip.
    Material m;
    for (int r = 0; r < 4; ++r)
        m.ringerClips[(size_t) r] = clipOf (1 + r, 4.0 * (r + 1), 30 * r);
    const auto e = compile (m);
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ (e->clips[r].count, 1 + r);
        EXPECT_EQ (e->clips[r].beats, 4.0 * (r + 1));
        EXPECT_EQ (e->clips[r].notes[0].note, 30 * r);
    }
}

TEST (EngineMaterialTest, NonFiniteClipTimesBecomeFinite)
{
    const struct
    {
        double start, length;
        double expectedStart, expectedLength;
    } cases[] {
        { notANumber, notANumber, 0.0, 0.25 },
        { infinity, infinity, 4096.0, 4096.0 },
        { -infinity, -infinity, 0.0, 0.0 },
        { 1.5, 0.75, 1.5, 0.75 },      // finite values pass unchanged
        { -1.5, 12000.0, -1.5, 12000.0 },
    };

    Material m;
    for (const auto& c : cases)
        m.ringerClips[1].notes.push_back ({ c.start, c.length, 64, 90 });
    m.ringerClips[1].beats = 8.0;

    const auto e = compile (m);
    ASSERT_EQ (e->clips[1].count, (int) std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& note = e->clips[1].notes[i];
        EXPECT_TRUE (std::isfinite (note.start) && std::isfinite (note.length)) << "note " << i;
        EXPECT_EQ (note.start, cases[i].expectedStart) << "note " << i;
        EXPECT_EQ (note.length, cases[i].expectedLength) << "note " << i;
        EXPECT_EQ (note.note, 64);
        EXPECT_EQ (note.velocity, 90);
    }
}

TEST (EngineMaterialTest, TouchKeepsUpperCaseCallsOnly)
{
    const struct
    {
        std::string text;
        std::string calls;
    } cases[] {
        { "pbxBS", "BS" },
        { "PBS PBS", "PBSPBS" },
        { "", "" },
        { "bob, single", "" },
        { std::string (100, 'B'), std::string (64, 'B') },
        { std::string (70, 'x') + "PS", "PS" },  // skipped characters do not count toward 64
    };
    for (const auto& c : cases)
    {
        Material m;
        m.myTouch = c.text;
        const auto e = compile (m);
        // touch is read with touchLength rather than as a terminated string.
        EXPECT_EQ (std::string (e->touch, (size_t) e->touchLength), c.calls) << c.text;
    }
}
