// Long seeded runs of the tower with random sounds, chords, calls, panics and transports over
// blocks of 1 to 2048 samples: every event inside its block and in order, nothing allocated, the
// active list within 512, nothing left sounding after a panic or bypass. And the same held chord
// rung in blocks of any size gives the same notes at the same samples.

#include "TowerRig.h"

#include "tower/Engine.h"
#include "tower/FactoryPresets.h"
#include "tower/Params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

using keld::tarn::Engine;
using keld::tarn::Ringing;
using keld::test::RigEvent;
using keld::test::TowerRig;
namespace tt = keld::tarn;

namespace
{
/** A random value of a tower row, inside its range and of its kind. */
float randomValue (std::mt19937& rng, int row)
{
    const auto& table = tt::getParamSpec (row);
    if (table.kind == keld::ParamKind::real)
        return std::uniform_real_distribution<float> (table.min, table.max) (rng);
    return (float) std::uniform_int_distribution<int> ((int) table.min, (int) table.max) (rng);
}

/** A random material: a town of 1 to 6 chords (sometimes an empty one), sometimes clip bells,
    random own cards, clips for some ringers and a random own touch. */
tt::Material randomMaterial (std::mt19937& rng)
{
    auto pick = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };
    auto m = tt::Material::makeDefault();

    m.town.clear();
    for (int c = pick (1, 6); c > 0; --c)
    {
        std::vector<int> chord;
        for (int n = pick (0, 5); n > 0; --n)
            chord.push_back (pick (30, 90));
        m.town.push_back (chord);
    }
    if (pick (0, 4) == 0)
        for (int n = pick (1, 10); n > 0; --n)
            m.bells.push_back (pick (20, 110));

    for (int r = 0; r < 4; ++r)
    {
        m.cards[(size_t) r].length = pick (1, 32);
        for (auto& s : m.cards[(size_t) r].steps)
            s = (std::uint8_t) pick (0, 2);
        if (pick (0, 2) == 0)
        {
            auto& clip = m.ringerClips[(size_t) r];
            clip.beats = pick (0, 3) == 0 ? 0.5 : (double) pick (1, 16);
            for (int n = pick (1, 40); n > 0; --n)
                clip.notes.push_back ({ std::uniform_real_distribution<double> (0.0, clip.beats) (rng),
                                        pick (0, 9) == 0 ? 1.0e9 : std::uniform_real_distribution<double> (0.0, 3.0) (rng),
                                        pick (0, 127), pick (1, 127) });
        }
    }
    for (int n = pick (0, 12); n > 0; --n)
        m.myTouch += "BPSx"[pick (0, 3)];
    return m;
}

/** Block sizes from 1 to 2048, most of them small enough to cut steps and bars in many places. */
int randomBlock (std::mt19937& rng)
{
    const int kind = std::uniform_int_distribution<int> (0, 9) (rng);
    if (kind == 0)
        return std::uniform_int_distribution<int> (1, 16) (rng);
    if (kind < 3)
        return std::uniform_int_distribution<int> (1, 2048) (rng);
    return std::uniform_int_distribution<int> (64, 1024) (rng);
}

struct SoakRun
{
    unsigned seed;
    double rate;
    bool hosted;
};

class Soak : public ::testing::TestWithParam<SoakRun>
{
};

TEST_P (Soak, RandomSoundsChordsAndBlocksKeepEveryRule)
{
    const auto run = GetParam();
    std::mt19937 rng (run.seed);
    auto pick = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };

    TowerRig rig (run.rate, 2048);
    for (int row = 0; row < tt::numParams; ++row)
        rig.values[(size_t) row] = randomValue (rng, row);
    rig.values[tt::rowTempo] = (float) pick (60, 240);
    rig.values[tt::rowThru] = 0.0f;  // only the tower's own notes in the output
    rig.values[tt::rowTownOn] = pick (0, 3) > 0 ? 1.0f : 0.0f;
    rig.values[tt::rowDayOn] = pick (0, 2) == 0 ? 1.0f : 0.0f;
    for (int r = 0; r < 4; ++r)
    {
        // Mostly busy ringers on fast grids.
        rig.values[tt::ringerRow (r, tt::fieldOn)] = pick (0, 3) > 0 ? 1.0f : 0.0f;
        rig.values[tt::ringerRow (r, tt::fieldRate)] = (float) pick (3, 8);
    }
    rig.useMaterial (randomMaterial (rng));
    if (run.hosted)
        rig.hosted (true, std::uniform_real_distribution<double> (-8.0, 200.0) (rng), pick (40, 300), pick (1, 7));

    std::set<int> held;
    int panics = 0;
    const std::int64_t total = (std::int64_t) (run.rate * 120.0);  // two minutes
    while (rig.now < total)
    {
        const int n = randomBlock (rng);

        // The player: chords on and off, call keys, now and then a panic.
        const int what = pick (0, 99);
        const std::int64_t at = rig.now + pick (0, n - 1);
        if (what < 6)
        {
            for (int k = pick (1, 6); k > 0; --k)
            {
                const int note = pick (20, 110);
                rig.noteOn (at, note, pick (1, 127));
                held.insert (note);
            }
        }
        else if (what < 10 && ! held.empty())
        {
            for (int note : held)
                rig.noteOff (at, note);
            held.clear();
        }
        else if (what < 11)
        {
            rig.noteOn (at, pick (0, 1) == 0 ? 24 : 26);
        }
        else if (what < 12)
        {
            rig.engine->pendingCall.store ((tt::Call) pick (1, 2));
        }

        // The sound changes under the player's hands.
        if (pick (0, 9) == 0)
        {
            const int row = pick (0, tt::numParams - 1);
            if (row != tt::rowTempo && row != tt::rowThru)
                rig.values[(size_t) row] = randomValue (rng, row);
        }

        // The host's transport stops, starts and jumps.
        if (run.hosted && pick (0, 199) == 0)
        {
            rig.playhead.playing = ! rig.playhead.playing;
            if (pick (0, 1) == 0)
                rig.playhead.position = std::uniform_real_distribution<double> (0.0, 500.0) (rng);
        }

        if (pick (0, 299) == 0)
        {
            // A panic ends every note that sounds before it.
            const auto before = rig.sounding();
            const auto first = rig.events.size();
            rig.controller (rig.now + pick (0, n - 1), pick (0, 1) == 0 ? 120 : 123, 0);
            held.clear();
            rig.block (n);
            std::map<std::pair<int, int>, int> endedAtStart;
            for (size_t i = first; i < rig.events.size(); ++i)
                if (rig.events[i].isNoteOff() && rig.events[i].sample == rig.now - n)
                    ++endedAtStart[{ rig.events[i].channel(), rig.events[i].note() }];
            for (const auto& [key, count] : before)
                EXPECT_GE (endedAtStart[key], count) << "channel " << key.first << " note " << key.second;
            ++panics;
            continue;
        }

        rig.block (n);
    }

    EXPECT_EQ (rig.eventsOutsideBlock, 0);
    EXPECT_EQ (rig.eventsOutOfOrder, 0);
    EXPECT_EQ (rig.allocations, 0u);
    EXPECT_LE (rig.maxActiveSeen, Engine::maxActive);
    EXPECT_GT (rig.noteOns().size(), 100u);  // the run really rang
    EXPECT_GT (panics, 10);

    rig.bypass();
    EXPECT_TRUE (rig.sounding().empty());
    EXPECT_TRUE (rig.engine->active.empty());
    EXPECT_EQ (rig.engine->carriedCount, 0);
    EXPECT_EQ (rig.allocations, 0u);
}

INSTANTIATE_TEST_SUITE_P (Seeds, Soak,
                          ::testing::Values (SoakRun { 1, 44100.0, false }, SoakRun { 2, 48000.0, false },
                                             SoakRun { 3, 44100.0, true }, SoakRun { 4, 48000.0, true },
                                             SoakRun { 5, 44100.0, false }, SoakRun { 6, 48000.0, false },
                                             SoakRun { 7, 44100.0, true }, SoakRun { 8, 48000.0, false },
                                             SoakRun { 9, 44100.0, false }, SoakRun { 10, 48000.0, true },
                                             SoakRun { 11, 44100.0, false }, SoakRun { 12, 48000.0, false },
                                             SoakRun { 13, 44100.0, true }, SoakRun { 14, 48000.0, false },
                                             SoakRun { 15, 44100.0, false }, SoakRun { 16, 48000.0, true }));

TEST (SoakLimits, ThousandsOfLongNotesStayWithinTheActiveList)
{
    // Four ringers play clips of long notes on their own MPE member channels: far more than 512
    // notes would overlap, so the oldest make room.
    TowerRig rig (48000.0, 2048);
    rig.values[tt::rowTempo] = 240.0f;
    rig.values[tt::rowMpe] = 1.0f;
    rig.values[tt::rowTownOn] = 0.0f;
    auto m = tt::Material::makeDefault();
    std::mt19937 rng (5);
    for (int r = 0; r < 4; ++r)
    {
        rig.values[tt::ringerRow (r, tt::fieldOn)] = 1.0f;
        rig.values[tt::ringerRow (r, tt::fieldMethod)] = (float) Ringing::clip;
        rig.values[tt::ringerRow (r, tt::fieldCard)] = 0.0f;
        rig.values[tt::ringerRow (r, tt::fieldGate)] = 2.0f;
        m.ringerClips[(size_t) r].beats = 1.0;
        for (int i = 0; i < 64; ++i)
            m.ringerClips[(size_t) r].notes.push_back ({ i / 64.0, 500.0, std::uniform_int_distribution<int> (0, 127) (rng), 100 });
    }
    rig.useMaterial (m);

    int blocksAtLimit = 0;
    rig.afterBlock = [&] (TowerRig& t) { blocksAtLimit += t.engine->active.size() == (size_t) Engine::maxActive ? 1 : 0; };
    rig.run (48000 * 4, 1024);

    EXPECT_EQ (rig.maxActiveSeen, Engine::maxActive);
    EXPECT_GT (blocksAtLimit, 100);
    EXPECT_EQ (rig.allocations, 0u);
    EXPECT_EQ (rig.eventsOutOfOrder, 0);
    EXPECT_EQ (rig.eventsOutsideBlock, 0);
    rig.bypass();
    EXPECT_TRUE (rig.sounding().empty());
}

//==============================================================================
// What every output channel keeps: one pitch is on, then off, then on again; never two note-ons
// in a row, and never a note-off while the note's other source still holds it.

/** Note-ons onto a channel and pitch already sounding. */
int doubleNoteOns (const std::vector<RigEvent>& events)
{
    std::map<std::pair<int, int>, int> on;
    int doubles = 0;
    for (const auto& e : events)
    {
        auto& count = on[{ e.channel(), e.note() }];
        if (e.isNoteOn())
            doubles += count++ > 0 ? 1 : 0;
        else if (e.isNoteOff() && count > 0)
            --count;
    }
    return doubles;
}

const tt::Preset& factoryPreset (const char* name)
{
    for (const auto& p : tt::getFactoryPresets())
        if (p.name == name)
            return p;
    ADD_FAILURE() << "no factory preset " << name;
    return tt::getFactoryPresets().front();
}

TEST (OneChannel, FourRingersOnOnePitchStrikeInTheOrderTheySound)
{
    // Four ringers on channel 1 over one held key: bells of one pitch struck by two ringers in one
    // block sound one after the other, however the ringers were worked.
    const auto& preset = factoryPreset ("Four Ropes");
    for (const int blockSize : { 64, 512, 4096 })
    {
        TowerRig rig (48000.0, 4096);
        rig.values = preset.values;
        rig.values[tt::rowTownOn] = 0.0f;  // the tower falls silent once the key is let go
        rig.useMaterial (preset.material);
        rig.hold (0, { 60 });
        rig.noteOff (48000 * 30, 60);
        rig.run (48000 * 33, blockSize);

        EXPECT_GT (rig.noteOns().size(), 400u);
        EXPECT_EQ (doubleNoteOns (rig.events), 0) << "blocks of " << blockSize;
        for (const auto& p : rig.played())
            EXPECT_GT (p.length, 0) << "note " << p.note << " at " << p.sample << " in blocks of " << blockSize;
    }
}

TEST (OneChannel, KeysPassedThroughAndBellsShareTheirChannels)
{
    // A player on channels 1 and 2 with THRU, CALL KEYS and the ringers' channels changing under
    // the hands; the ringers ring the keys themselves (FOLLOW) on those channels.
    std::mt19937 rng (21);
    auto pick = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };

    TowerRig rig (48000.0, 2048);
    rig.values[tt::rowThru] = 1.0f;
    rig.values[tt::rowTownOn] = 0.0f;  // silent once every key is let go
    rig.values[tt::rowTempo] = 200.0f;
    for (int r = 0; r < 4; ++r)
    {
        rig.values[tt::ringerRow (r, tt::fieldOn)] = 1.0f;
        rig.values[tt::ringerRow (r, tt::fieldRate)] = (float) pick (4, 8);
        rig.values[tt::ringerRow (r, tt::fieldGate)] = 1.5f;
    }

    // Keys whose press passed: from when, until when.
    std::map<std::pair<int, int>, std::pair<std::int64_t, std::int64_t>> passedKeys;
    const auto keyHeldAt = [&] (const RigEvent& e)
    {
        const auto it = passedKeys.find ({ e.channel(), e.note() });
        return it != passedKeys.end() && it->second.first < e.sample && e.sample < it->second.second;
    };

    std::set<std::pair<int, int>> down;  // what the player holds, by channel and note
    for (int block = 0; block < 3000; ++block)
    {
        const int n = randomBlock (rng);
        const std::int64_t at = rig.now + pick (0, n - 1);
        const int what = pick (0, 19);
        if (what < 3)
        {
            const std::pair<int, int> key { pick (1, 2), pick (0, 9) == 0 ? pick (24, 35) : pick (55, 70) };
            if (down.insert (key).second)
            {
                rig.noteOn (at, key.second, 100, key.first);
                if (rig.values[tt::rowThru] > 0.5f && (key.second >= 36 || rig.values[tt::rowCallKeys] < 0.5f))
                    passedKeys[key] = { at, std::numeric_limits<std::int64_t>::max() };
            }
        }
        else if (what < 6 && ! down.empty())
        {
            auto it = down.begin();
            std::advance (it, pick (0, (int) down.size() - 1));
            rig.noteOff (at, it->second, it->first);
            if (const auto p = passedKeys.find (*it); p != passedKeys.end())
                p->second.second = at;
            down.erase (it);
        }
        else if (what == 6)
        {
            rig.values[tt::rowThru] = (float) pick (0, 1);
        }
        else if (what == 7)
        {
            rig.values[tt::rowCallKeys] = (float) pick (0, 1);
        }
        else if (what == 8)
        {
            rig.values[tt::ringerRow (pick (0, 3), tt::fieldChannel)] = (float) pick (1, 2);
        }

        const auto first = rig.events.size();
        rig.block (n);

        // A note-off on a key's pitch while the key holds it only comes as part of striking it again.
        for (size_t i = first; i < rig.events.size(); ++i)
        {
            const auto& e = rig.events[i];
            if (e.isNoteOff() && keyHeldAt (e))
            {
                const bool struckAgain = i + 1 < rig.events.size() && rig.events[i + 1].isNoteOn()
                                         && rig.events[i + 1].note() == e.note() && rig.events[i + 1].channel() == e.channel()
                                         && rig.events[i + 1].sample == e.sample;
                EXPECT_TRUE (struckAgain) << "channel " << e.channel() << " note " << e.note() << " cut at " << e.sample;
            }
        }
        for (auto it = passedKeys.begin(); it != passedKeys.end();)
            it = it->second.second < rig.now ? passedKeys.erase (it) : std::next (it);
    }

    // Every key let go, every bell rung out: nothing hangs.
    for (const auto& key : down)
        rig.noteOff (rig.now, key.second, key.first);
    rig.run (48000 * 4, 512);

    EXPECT_EQ (doubleNoteOns (rig.events), 0);
    EXPECT_TRUE (rig.sounding().empty());
    EXPECT_EQ (rig.engine->heldCount, 0);
    EXPECT_EQ (rig.allocations, 0u);
    EXPECT_EQ (rig.eventsOutOfOrder, 0);
    EXPECT_GT (rig.noteOns().size(), 1000u);
}

//==============================================================================
// The same held chord, rung in blocks of any size.

struct Sound
{
    const char* name;
    double rate;
    std::function<void (tt::Values&, tt::Material&)> set;
};

std::vector<RigEvent> ringHeldChord (const Sound& sound, const std::vector<int>& sizes, double bars)
{
    TowerRig rig (sound.rate, 2048);
    auto m = tt::Material::makeDefault();
    sound.set (rig.values, m);
    rig.useMaterial (m);
    rig.hold (0, { 57, 60, 64, 67, 71 });
    const double tempo = rig.values[tt::rowTempo];
    rig.run ((std::int64_t) (bars * 4.0 * sound.rate * 60.0 / tempo), sizes);
    rig.bypass();
    return rig.events;
}

class BlockSizes : public ::testing::TestWithParam<Sound>
{
};

TEST_P (BlockSizes, AHeldChordRingsTheSameWhateverTheBlockSize)
{
    const auto& sound = GetParam();
    const auto reference = ringHeldChord (sound, { 512 }, 6.0);
    ASSERT_GT (reference.size(), 40u);

    std::mt19937 rng (17);
    std::vector<int> mixed;
    for (int i = 0; i < 1000; ++i)
        mixed.push_back (std::uniform_int_distribution<int> (1, 2048) (rng));

    const std::vector<std::vector<int>> cuts = { { 1 }, { 7 }, { 64 }, { 441 }, { 2048 }, { 3, 2048, 1, 500 }, mixed };
    for (const auto& sizes : cuts)
    {
        const auto events = ringHeldChord (sound, sizes, 6.0);
        ASSERT_EQ (events.size(), reference.size()) << sound.name << " in blocks of " << sizes[0];
        for (size_t i = 0; i < events.size(); ++i)
        {
            ASSERT_EQ (events[i].sample, reference[i].sample) << sound.name << " " << sizes[0] << " event " << i;
            ASSERT_EQ (events[i].bytes, reference[i].bytes) << sound.name << " " << sizes[0] << " event " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Sounds, BlockSizes,
    ::testing::Values (
        Sound { "default at 44.1", 44100.0, [] (tt::Values&, tt::Material&) {} },
        Sound { "default at 48", 48000.0, [] (tt::Values&, tt::Material&) {} },
        Sound { "swung fire", 44100.0,
                [] (tt::Values& v, tt::Material&)
                {
                    v[tt::ringerRow (0, tt::fieldMethod)] = (float) Ringing::fire;
                    v[tt::ringerRow (0, tt::fieldStrum)] = 0.7f;
                    v[tt::ringerRow (0, tt::fieldCard)] = 2.0f;
                    v[tt::rowSwing] = 0.5f;
                    v[tt::rowHuman] = 0.4f;
                    v[tt::rowTempo] = 97.3f;
                } },
        Sound { "just grandsire under a touch", 48000.0,
                [] (tt::Values& v, tt::Material&)
                {
                    v[tt::ringerRow (0, tt::fieldMethod)] = (float) Ringing::grandsire;
                    v[tt::ringerRow (0, tt::fieldRate)] = 7.0f;
                    v[tt::rowInput] = 1.0f;
                    v[tt::rowBells] = 7.0f;
                    v[tt::rowTouch] = 7.0f;
                    v[tt::rowTuning] = 1.0f;
                    v[tt::rowMpe] = 1.0f;
                    v[tt::rowGap] = 1.0f;
                } },
        Sound { "reversed clip", 44100.0,
                [] (tt::Values& v, tt::Material& m)
                {
                    v[tt::ringerRow (0, tt::fieldMethod)] = (float) Ringing::clip;
                    v[tt::ringerClipRow (0, tt::fieldReverse)] = 1.0f;
                    v[tt::rowHuman] = 0.5f;
                    m.ringerClips[0].beats = 3.0;
                    m.ringerClips[0].notes = { { 0.1, 0.3, 50, 90 }, { 1.37, 0.5, 61, 70 }, { 2.0, 2.0, 73, 127 } };
                } },
        Sound { "four ringers without HUMAN", 48000.0,
                [] (tt::Values& v, tt::Material&)
                {
                    v[tt::rowHuman] = 0.0f;
                    for (int r = 1; r < 4; ++r)
                        v[tt::ringerRow (r, tt::fieldOn)] = 1.0f;
                    v[tt::ringerRow (3, tt::fieldOctave)] = -2.0f;
                    v[tt::ringerRow (3, tt::fieldStrum)] = 0.3f;
                } }),
    [] (const ::testing::TestParamInfo<Sound>& param) { return std::to_string (param.index); });
} // namespace
