// Fuzzes the harp's compact preset notation: any text, read onto fresh defaults, must leave every
// harp row a finite number within its range and every lane step within its lane's range.

#include "fuzz/FuzzSupport.h"
#include "harp/FactoryPresets.h"

#include <cmath>

namespace
{
// One bound per lane, indexed by lane number. The lane check below reads laneMin[lane] and
// laneMax[lane] for every lane below numLanes, so each table needs an entry for every lane.
constexpr float laneMin[] { 0.0f, -2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
constexpr float laneMax[] { 12.0f, 2.0f, 1.0f, 1.0f, 4.0f, 1.0f, 5.0f };
} // namespace

std::vector<juce::MemoryBlock> keld::fuzz::makeSeeds()
{
    using namespace keld::rowandel;
    std::vector<juce::MemoryBlock> seeds;
    // Seeds every sixth written preset, starting at 1 (1, 7, 13 and so on up to
    // numWrittenPresets), so the corpus starts from real notation without taking every preset.
    for (int i = 1; i <= factory::numWrittenPresets; i += 6)
        seeds.push_back (textSeed (factory::presetText (i)));
    seeds.push_back (textSeed ("m=ud r=1/16 o=3 d=both g=0.8 N=b2t=m3 V=86420 arc=2:swell:0.5"));
    // 1e999 overflows to infinity, and nan, a negative value and odd tokens test that the reader
    // clamps or refuses rather than storing them.
    seeds.push_back (textSeed ("sw=1e999 g=nan vf=-4 canon=2b:+o:inv hands=il:3:-1 R=12345 A=gmtup."));
    seeds.push_back (textSeed (""));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace keld::rowandel;

    const auto text = keld::fuzz::textOf (data, size);
    // Starts from the defaults so that any out-of-range value afterwards can only have come from
    // the text.
    auto values = defaultValues();
    Material lanes;
    // The unread remainder is ignored; the test only asks that whatever was read leaves the values
    // and lanes in range.
    const auto unread = factory::readNotation (text, values, lanes);
    juce::ignoreUnused (unread);

    // The finiteness check comes first so that a NaN gets its own message; NaN would also fail
    // both range comparisons.
    for (int row = 0; row < numParams; ++row)
    {
        const auto& spec = getParamSpec (row);
        const float v = values[(size_t) row];
        keld::fuzz::check (std::isfinite (v), "a harp row is not a finite number");
        keld::fuzz::check (v >= spec.min && v <= spec.max, "a harp row lies outside its range");
    }

    for (int lane = 0; lane < numLanes; ++lane)
        for (int step = 0; step < stepsPerLane; ++step)
        {
            const float v = lanes.at (lane, step);
            keld::fuzz::check (std::isfinite (v), "a lane step is not a finite number");
            keld::fuzz::check (v >= laneMin[lane] && v <= laneMax[lane], "a lane step lies outside its lane's range");
        }
    return 0;
}
