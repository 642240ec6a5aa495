#include "harp/Engine.h"

#include "HarpRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using namespace keld::rowandel;
using keld::rowandel::test::HarpRig;

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A host that reports a tempo that is no number at all: the harp plays at 120 BPM, as the tower
// does, rather than spinning for ever looking for its next step.
TEST (HarpHostPlayhead, ATempoThatIsNoNumberPlaysAt120)
{
    for (const double tempo : { nan, inf, -inf })
    {
        HarpRig rig;
        rig.values[rowOctaves] = 1;
        rig.values[rowRate] = 5; // 1/16: 6000 samples at 120 BPM and 48 kHz
        rig.advanceHost = false;
        rig.hostPlay (0.0, tempo);
        rig.noteOn (0, 60);

        // The host's position moves on at 120 BPM; only its tempo field is broken.
        for (int b = 0; b < 48; ++b)
        {
            rig.playhead.position = (double) rig.now / 24000.0;
            rig.block (512);
        }

        const std::vector<std::int64_t> expected { 0, 6000, 12000, 18000, 24000 };
        EXPECT_EQ (rig.stepSamples(), expected) << "host tempo " << tempo;
        EXPECT_DOUBLE_EQ (rig.samplesPerBeat(), 24000.0) << "host tempo " << tempo;
    }
}

// A host position that is no number, or one far beyond any song, neither stalls the block nor
// leaves a note sounding once the host stops and the key is let go.
TEST (HarpHostPlayhead, APositionThatIsNoNumberOrFarOutStillPlaysAndEnds)
{
    for (const double position : { nan, inf, -inf, 1.0e300, -1.0e300, -5.0e9 })
    {
        HarpRig rig;
        rig.values[rowOctaves] = 1;
        rig.advanceHost = false;
        rig.hostPlay (position, 120.0);
        rig.noteOn (0, 60);
        rig.run (24000, 512);

        EXPECT_FALSE (rig.noteOnSamples().empty()) << "position " << position;

        rig.hostStop();
        rig.noteOff (rig.now + 10, 60);
        rig.run (48000, 512);
        EXPECT_EQ (rig.hangingNotes(), 0) << "position " << position;
    }
}
} // namespace
