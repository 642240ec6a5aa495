#pragma once

#include "harp/FactoryPresets.h"
#include "tower/FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace keld::tarn
{
/** One entry of the joint program list: a tower factory preset or a harp factory preset. */
struct Program
{
    juce::String name;    // the factory preset's name
    juce::String bank;    // "THE TOWER" for a tower program, else the harp preset's bank
    int towerIndex = -1;  // index into the tower factory presets, -1 for a harp program
    int harpIndex = -1;   // index into the harp factory presets, -1 for a tower program
};

/** Number of programs: the 40 tower presets and harp presets 1..109. */
constexpr int numPrograms = factory::numFactoryPresets + keld::rowandel::factory::numWrittenPresets;
static_assert (numPrograms == 149);

/** The program list: the 40 tower factory presets in their order ("INIT" first), then harp
    factory presets 1 to 109 in theirs (the harp's own INIT has no program). Built on the first
    call (thread-safe) and read-only afterwards. Message thread. */
const std::vector<Program>& getPrograms();
} // namespace keld::tarn
