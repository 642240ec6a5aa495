// Fuzzes the MIDI clip reader for one use: town (see ClipFuzz.h).

#include "fuzz/ClipFuzz.h"

std::vector<juce::MemoryBlock> keld::fuzz::makeSeeds()
{
    return clipSeedsWithUseByte ({ 0 });
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    return keld::fuzz::runClip (data, size, KeldTarnProcessor::clipTown);
}
