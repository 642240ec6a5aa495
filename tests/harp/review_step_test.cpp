// The step's length in samples is the distance to the next step on the clock's grid, whatever the
// block size: ornaments, ratchets and gate lengths, which are shares of it, land on the same
// samples when the same music is played in blocks of any size.

#include "harp/Engine.h"

#include "HarpRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace keld::rowandel;
using keld::rowandel::test::HarpRig;

namespace
{
/** Every event as "sample text", for comparing whole renders. */
std::vector<std::string> render (int blockSize, void (*setUp) (HarpRig&))
{
    HarpRig rig;
    setUp (rig);
    rig.chordOn (100, { 60, 64, 67 });
    rig.run (150000, blockSize);
    rig.chordOff (rig.now, { 60, 64, 67 });
    rig.run (30000, blockSize);

    std::vector<std::string> r;
    for (const auto& e : rig.out)
        r.push_back (std::to_string (e.sample) + " " + e.message.getDescription().toStdString());
    return r;
}

void setLane (HarpRig& rig, int lane, std::vector<float> steps)
{
    for (size_t i = 0; i < steps.size(); ++i)
        rig.harp().lanes.at (lane, (int) i) = steps[i];
    rig.values[(size_t) laneLengthRow (lane)] = (float) steps.size();
    rig.values[(size_t) laneOnRow (lane)] = 1.0f;
}
} // namespace

TEST (HarpReviewStep, ATrillLandsOnSixthsOfTheWholeStepInBlocksOfAnySize)
{
    // 1/8T at 120 BPM and 48 kHz: every step is 8000 samples, so the trill's notes fall at
    // int(k x 8000 / 6) = 0, 1333, 2666, 4000, 5333 from the step's start, in every block size.
    const std::int64_t offsets[5] = { 0, 1333, 2666, 4000, 5333 };
    for (const int blockSize : { 64, 100, 441, 512, 8000 })
    {
        HarpRig rig;
        rig.values[rowOctaves] = 1.0f;
        rig.values[rowRate] = 6.0f;
        rig.values[rowGate] = 0.5f;
        setLane (rig, laneOrnament, { 3.0f });
        rig.noteOn (0, 64);
        rig.run (24 * 8000 + 192, blockSize);

        const auto ons = rig.noteOnSamples();
        ASSERT_EQ (ons.size(), 24u * 5u) << "blocks of " << blockSize;
        for (size_t i = 0; i < ons.size(); ++i)
            EXPECT_EQ (ons[i], 192 + 8000 * (std::int64_t) (i / 5) + offsets[i % 5])
                << "blocks of " << blockSize << ", note " << i;
        EXPECT_EQ (rig.harp().stepSamples, 8000) << "blocks of " << blockSize;
    }
}

TEST (HarpReviewStep, TheSameMusicInBlocksOfAnySizeGivesTheSameSamples)
{
    struct Case
    {
        const char* name;
        void (*setUp) (HarpRig&);
    };
    const std::vector<Case> cases {
        { "ornaments over 1/16", [] (HarpRig& rig) {
              rig.values[rowGate] = 0.8f;
              setLane (rig, laneOrnament, { 1, 2, 3, 4, 5, 0 });
          } },
        { "ratchets and strum over a chord at 1/8T", [] (HarpRig& rig) {
              rig.values[rowMode] = (float) modeChord;
              rig.values[rowRate] = 6.0f;
              rig.values[rowStrum] = 0.7f;
              setLane (rig, laneRatchet, { 1, 2, 3, 4 });
          } },
        { "long gates, gate and ornament lanes at 1/32. with two hands", [] (HarpRig& rig) {
              rig.values[rowRate] = 4.0f;
              rig.values[rowGate] = 1.3f;
              rig.values[rowHandsOn] = 1.0f;
              setLane (rig, laneGate, { 0.5f, 0.25f, 1.0f });
              setLane (rig, laneOrnament, { 0, 3, 0, 1 });
          } },
    };

    for (const auto& c : cases)
    {
        const auto reference = render (48000, c.setUp);
        ASSERT_GT (reference.size(), 40u) << c.name;
        for (const int blockSize : { 1, 64, 441, 512, 4096 })
            EXPECT_EQ (render (blockSize, c.setUp), reference) << c.name << ", blocks of " << blockSize;
    }
}
