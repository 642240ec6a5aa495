// Events on one sample come out in one fixed order, whatever the block size: first the note-offs
// of the notes that end there (the note struck first, first), then the input's events with what
// they cause, a run's Start and the notes that start there, and the MIDI clock last.

#include "harp/Engine.h"

#include "HarpRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace keld::rowandel;
using keld::rowandel::test::HarpRig;

namespace
{
/** Every event at `sample`, described. */
std::vector<std::string> eventsAt (const HarpRig& rig, std::int64_t sample)
{
    std::vector<std::string> v;
    for (const auto& e : rig.out)
        if (e.sample == sample)
            v.push_back (e.message.getDescription().toStdString());
    return v;
}

std::string off (int note) { return juce::MidiMessage::noteOff (1, note, (juce::uint8) 0).getDescription().toStdString(); }
std::string on (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100).getDescription().toStdString(); }
const std::string clockTick = juce::MidiMessage::midiClock().getDescription().toStdString();

const int blockSizes[] = { 1, 37, 512, 1693, 4096, 8192 };
} // namespace

TEST (HarpEventOrder, NotesEndingOnOneSampleEndInTheOrderTheyWereStruck)
{
    // CHORD over 60 and 64 without strum, GATE 0.25: both struck at 192 (60 first), both end at
    // 1692. At 3000 key 60 gives way to 62, so the step at 6192 strikes 64 again but not 60: in a
    // block that holds both 1692 and 6192, 64's new note comes before 60 has been ended.
    for (const int blockSize : blockSizes)
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << blockSize);
        HarpRig rig;
        rig.values[rowMode] = 12; // CHORD
        rig.values[rowOctaves] = 1;
        rig.values[rowStrum] = 0.0f;
        rig.values[rowGate] = 0.25f;
        rig.chordOn (0, { 60, 64 });
        rig.noteOff (3000, 60);
        rig.noteOn (3000, 62);
        rig.run (12000, blockSize);

        EXPECT_EQ (eventsAt (rig, 1692), (std::vector<std::string> { off (60), off (64) }));
        EXPECT_EQ (eventsAt (rig, 6192), (std::vector<std::string> { on (62), on (64) }));
    }
}

TEST (HarpEventOrder, AtOneSampleNoteOffsComeFirstAndTheClockLast)
{
    // UP over 60 and 72 with GATE 1: each note ends where the next starts. CLOCK OUT ticks every
    // 1000 samples from the run's start at 192, so ticks fall on every step.
    for (const int blockSize : blockSizes)
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << blockSize);
        HarpRig rig;
        rig.values[rowGate] = 1.0f;
        rig.values[rowClockOut] = 1.0f;
        rig.noteOn (0, 60);
        rig.run (20000, blockSize);

        EXPECT_EQ (eventsAt (rig, 6192), (std::vector<std::string> { off (60), on (72), clockTick }));
        EXPECT_EQ (eventsAt (rig, 12192), (std::vector<std::string> { off (72), on (60), clockTick }));
    }
}

TEST (HarpEventOrder, EveryEventComesOutInTheSameOrderInBlocksOfAnySize)
{
    // Dense settings in which notes end and start on one sample in many ways: ratchets, strums,
    // ornaments, two hands, the canon on the line's channel, keys passed through by THRU and by
    // the listening channel, the pedal, a chord change, a panic and the clock.
    struct Setting
    {
        const char* name;
        std::function<void (HarpRig&)> set;
    };
    const auto lanes = [] (HarpRig& rig, int lane, std::initializer_list<float> steps)
    {
        Lanes l = rig.harp().lanes;
        int i = 0;
        for (const float v : steps)
            l.at (lane, i++) = v;
        rig.values[(size_t) laneLengthRow (lane)] = (float) steps.size();
        rig.harp().pendingLanes.post (l);
    };
    const Setting settings[] = {
        { "ratchets, strum and the canon on one channel", [&] (HarpRig& rig)
          {
              rig.values[rowMode] = 12;
              rig.values[rowStrum] = 0.7f;
              rig.values[rowGate] = 1.3f;
              rig.values[rowCanonOn] = 1;
              rig.values[rowCanonInterval] = 7; // UNISON
              rig.values[rowCanonChannel] = 1;
              lanes (rig, laneRatchet, { 3, 1, 4, 2, 1 });
          } },
        { "ornaments and two hands on one channel, swing", [&] (HarpRig& rig)
          {
              rig.values[rowSwing] = 0.4f;
              rig.values[rowGate] = 0.9f;
              rig.values[rowHandsOn] = 1;
              rig.values[rowHandsSplit] = 1;
              rig.values[rowLeftChannel] = 1;
              rig.values[rowLeftOctave] = 1;
              lanes (rig, laneOrnament, { 1, 2, 3, 4, 5, 0 });
          } },
        { "THRU, a key refused by the listening channel, clock", [&] (HarpRig& rig)
          {
              rig.values[rowThru] = 1;
              rig.values[rowChannelIn] = 1;
              rig.values[rowClockOut] = 1;
              rig.values[rowGate] = 1.7f;
              rig.noteOn (20000, 72, 90, 2);
              rig.noteOff (50000, 72, 2);
          } },
    };

    for (const auto& s : settings)
    {
        const auto render = [&] (int blockSize)
        {
            HarpRig rig;
            rig.values[rowRate] = 3; // 1/16T
            s.set (rig);
            rig.chordOn (100, { 60, 64, 67 });
            rig.controller (30000, 64, 127);
            rig.chordOff (33000, { 60, 64, 67 });
            rig.chordOn (41000, { 62, 65, 69 });
            rig.controller (47000, 64, 0);
            rig.controller (61000, 123, 0);
            rig.chordOn (64000, { 60, 63 });
            rig.chordOff (80000, { 60, 63 });
            rig.run (100000, blockSize);

            std::vector<std::string> v;
            for (const auto& e : rig.out)
                v.push_back (std::to_string (e.sample) + " " + e.message.getDescription().toStdString());
            return v;
        };

        const auto reference = render (1);
        EXPECT_GT (reference.size(), 100u) << s.name;
        for (const int blockSize : blockSizes)
            EXPECT_EQ (render (blockSize), reference) << s.name << ", blocks of " << blockSize;
    }
}
