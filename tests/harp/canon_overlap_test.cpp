// One note on one channel never sounds twice at once, however the notes reach noteOn: canon
// copies placed ahead of later steps, and notes held over into the next block, are handed over
// in the order they sound. The notes are the same in blocks of any size.

#include "harp/Engine.h"
#include "HarpRig.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace keld::rowandel
{
namespace
{
/** One played note: start and end (absolute samples), note, channel, velocity. */
using PlayedNote = std::tuple<std::int64_t, std::int64_t, int, int, int>;

struct Render
{
    int overlaps = 0;       // note-ons of a note/channel that already sounds
    int hanging = 0;        // note-ons never ended
    std::vector<PlayedNote> notes;
};

Render analyse (const test::HarpRig& rig)
{
    Render r;
    std::map<std::pair<int, int>, std::vector<std::pair<std::int64_t, int>>> open;

    for (const auto& e : rig.out)
    {
        const auto key = std::make_pair (e.message.getChannel(), e.message.getNoteNumber());
        if (e.isNoteOn())
        {
            auto& list = open[key];
            if (! list.empty())
                ++r.overlaps;
            list.push_back ({ e.sample, e.message.getVelocity() });
        }
        else if (e.isNoteOff())
        {
            auto& list = open[key];
            if (! list.empty())
            {
                const auto [start, velocity] = list.front();
                list.erase (list.begin());
                r.notes.push_back ({ start, e.sample, key.second, key.first, velocity });
            }
        }
    }
    r.hanging = rig.hangingNotes();
    std::sort (r.notes.begin(), r.notes.end());
    return r;
}

struct Setup
{
    const char* name;
    int delayChoice;   // CANON DELAY: 0 = 1 STEP, 1 = 2 STEPS
    float swing;
    float gate;
    int canonChannel;
};

/** One key 60 at 1/16, OCTAVES 1, the canon at UNISON: pressed at 1,000, released at 60,000,
    then played on until every copy has sounded and ended. */
Render render (const Setup& s, int blockSize)
{
    test::HarpRig rig;
    rig.values[rowRate] = 5; // 1/16
    rig.values[rowOctaves] = 1;
    rig.values[rowGate] = s.gate;
    rig.values[rowSwing] = s.swing;
    rig.values[rowCanonOn] = 1.0f;
    rig.values[rowCanonDelay] = (float) s.delayChoice;
    rig.values[rowCanonInterval] = 7; // UNISON
    rig.values[rowCanonChannel] = (float) s.canonChannel;
    rig.values[rowChannelOut] = 1;

    rig.noteOn (1000, 60);
    rig.noteOff (60000, 60);
    rig.run (120000, blockSize);
    return analyse (rig);
}

const Setup setups[] = {
    { "2 STEPS, GATE 2, copy on the line's channel", 1, 0.0f, 2.0f, 1 },
    { "1 STEP, swing, GATE 2, copy on the line's channel", 0, 0.6f, 2.0f, 1 },
    { "4 STEPS, swing, GATE 2, copy on the line's channel", 3, 0.3f, 2.0f, 1 },
    { "2 STEPS, GATE 2, copy on its own channel", 1, 0.0f, 2.0f, 2 },
    { "1 STEP, short notes, copy on the line's channel", 0, 0.0f, 0.45f, 1 },
};

TEST (HarpCanonOverlap, NoNoteSoundsTwiceAndNoneHangsInBlocksOfAnySize)
{
    for (const auto& s : setups)
    {
        for (const int blockSize : { 24000, 4800, 480, 1 })
        {
            const auto r = render (s, blockSize);
            EXPECT_GE (r.notes.size(), 18u) << s.name << ", blocks of " << blockSize;
            EXPECT_EQ (r.overlaps, 0) << s.name << ", blocks of " << blockSize;
            EXPECT_EQ (r.hanging, 0) << s.name << ", blocks of " << blockSize;
        }
    }
}

TEST (HarpCanonOverlap, TheNotesAreTheSameWhateverTheBlockSize)
{
    for (const auto& s : setups)
    {
        const auto reference = render (s, 1).notes;
        for (const int blockSize : { 24000, 4800, 480, 7 })
            EXPECT_EQ (render (s, blockSize).notes, reference) << s.name << ", blocks of " << blockSize;
    }
}

TEST (HarpCanonOverlap, ALineNoteBetweenAnEarlierNoteAndItsLaterCopyEndsTheEarlierOne)
{
    // 1/16 at 120 BPM and 48 kHz: a step is 6,000 samples, a GATE 2 note 12,000, and the copy of
    // each step at UNISON two steps later meets the line's own note there. Every line note is
    // ended by the next step's note; every copy starts where the line's note of its step starts.
    const auto r = render (setups[0], 24000);
    ASSERT_FALSE (r.notes.empty());

    const std::int64_t first = std::get<0> (r.notes.front());
    for (const auto& n : r.notes)
    {
        const auto start = std::get<0> (n);
        const auto end = std::get<1> (n);
        if (end >= 60000)
            continue;
        EXPECT_EQ ((start - first) % 6000, 0) << "note at " << start;
        EXPECT_LE (end - start, 6000) << "note at " << start;
    }
}

TEST (HarpCanonOverlap, HeldOverNotesReachNoteOnInTimeOrder)
{
    // Two notes held over into this block, the later one queued first: handed over earliest
    // first, the earlier note is ended by the later one at its start.
    auto e = std::make_unique<Engine>();
    e->prepare (48000.0);
    e->queuedNotes[(size_t) e->queuedCount++] = { 300, 64, 90, 1, 1000, Engine::noteCanon };
    e->queuedNotes[(size_t) e->queuedCount++] = { 100, 64, 80, 1, 1000, Engine::noteRight };

    Values v = defaultValues();
    juce::MidiBuffer none;
    e->processBlock (v, none, 512, Engine::Playhead {});

    std::vector<std::tuple<int, bool, int>> got;
    for (const auto m : e->output)
        got.push_back ({ m.samplePosition, m.getMessage().isNoteOn(), m.getMessage().getVelocity() });

    const std::vector<std::tuple<int, bool, int>> expected {
        { 100, true, 80 }, { 300, false, 0 }, { 300, true, 90 }
    };
    EXPECT_EQ (got, expected);
    
    EXPECT_EQ (e->soundingCount, 1);
}
TEST (HarpCanonOverlap, HandingOverInTimeOrderAllocatesNothing)
{
    // Ratchets and canon copies placed ahead wait in the fixed queue; nothing is allocated.
    auto e = std::make_unique<Engine>();
    e->prepare (48000.0);
    Values v = defaultValues();
    v[rowRate] = 5;
    v[rowGate] = 2.0f;
    v[rowCanonOn] = 1.0f;
    v[rowCanonDelay] = 1;
    v[rowCanonInterval] = 7;

    juce::MidiBuffer chord, none;
    for (const int k : { 60, 64, 67 })
        chord.addEvent (juce::MidiMessage::noteOn (1, k, (juce::uint8) 100), 10);

    const Engine::Playhead standalone;
    e->processBlock (v, chord, 480, standalone);
    for (int i = 0; i < 20; ++i)
        e->processBlock (v, none, 480, standalone); // warm-up

    keld::test::AllocationCounter counter;
    int notes = 0;
    for (int i = 0; i < 200; ++i)
    {
        e->processBlock (v, none, 480, standalone);
        for (const auto m : e->output)
            notes += m.getMessage().isNoteOn() ? 1 : 0;
    }
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_GT (notes, 20);
}
} // namespace
} // namespace keld::rowandel
