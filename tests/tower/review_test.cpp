// Second-reading checks of the tower engine: cases where a small slip in arithmetic order or
// rounding changes what is heard.

#include "TowerRig.h"

#include "tower/Engine.h"
#include "tower/Material.h"
#include "tower/Params.h"

#include <gtest/gtest.h>

#include <vector>

using keld::tarn::Ringing;
using keld::test::TowerRig;
namespace tt = keld::tarn;

namespace
{
/** Ringer A plays its clip at 48 kHz, 120 BPM, HUMAN 0, no town: one clip note on card step 1
    (an OVER step of PLAIN), so its velocity is the clip's velocity x VELOCITY / 100 exactly. */
int clipVelocity (int clipVelocityValue, int ringerVelocity)
{
    TowerRig rig (48000.0, 512);
    rig.values[tt::rowTempo] = 120.0f;
    rig.values[tt::rowHuman] = 0.0f;
    rig.values[tt::rowTownOn] = 0.0f;
    rig.values[tt::ringerRow (0, tt::fieldMethod)] = (float) Ringing::clip;
    rig.values[tt::ringerRow (0, tt::fieldVelocity)] = (float) ringerVelocity;

    auto m = tt::Material::makeDefault();
    m.ringerClips[0].notes = { { 0.25, 0.25, 60, clipVelocityValue } };
    m.ringerClips[0].beats = 4.0;
    rig.useMaterial (m);

    rig.run (24000, 512);
    const auto ons = rig.noteOns();
    return ons.size() == 1 ? ons[0].velocity() : -1;
}
} // namespace

// A clip note's velocity is the note's velocity x VELOCITY / 100, rounded halves to even. Where
// that product is an exact half, the rounding must see the exact half: scaling by VELOCITY / 100
// first leaves a value a hair off the half and rounds it the other way.
TEST (ReviewClipVelocity, ExactHalvesRoundToEven)
{
    struct Case
    {
        int clip, ringer, expected;
    };
    const Case cases[] = {
        { 45, 70, 32 },    // 31.5
        { 90, 35, 32 },    // 31.5
        { 50, 109, 54 },   // 54.5
        { 55, 110, 60 },   // 60.5
        { 75, 14, 10 },    // 10.5
        { 75, 82, 62 },    // 61.5
        { 115, 110, 126 }, // 126.5
        { 100, 96, 96 },   // no half: unchanged
    };
    for (const auto& c : cases)
        EXPECT_EQ (clipVelocity (c.clip, c.ringer), c.expected) << c.clip << " x " << c.ringer << " / 100";
}
