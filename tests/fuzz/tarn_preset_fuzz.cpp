// Fuzzes the ".tarn" user preset reader: any file in the preset folder must load as one undo step
// or be refused, and what loads must be playable and undoable.

#include "fuzz/FuzzProcessor.h"

std::vector<juce::MemoryBlock> keld::fuzz::makeSeeds()
{
    auto& rig = keld::fuzz::rig();
    std::vector<juce::MemoryBlock> seeds;

    // -1 loads no factory preset, so the first seed is the fresh default state; the others save
    // factory programs.
    for (int program : { -1, 3, 21, 50, 101, 133 })
    {
        rig.reset();
        if (program >= 0)
            rig.p().loadFactoryPreset (program);
        // Each program overwrites the same scratch file before it is read back.
        const auto file = rig.scratch.getChildFile ("seed.tarn");
        // Only saves that succeed become seeds.
        if (rig.p().saveUserPreset (file))
        {
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            seeds.push_back (data);
        }
    }
    // A hand-written seed with CRLF line ends, nan and overflowing values, a town with an empty
    // part, a card with a non-digit, a negative card length, clip notes with out-of-range pitch or
    // velocity and a missing field, lowercase touch, and short lanes.
    seeds.push_back (textSeed ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KELD_TARN>"
                               "<PARAM id=\"tempo\" value=\"nan\"/><PARAM id=\"harp_rate\" value=\"1e999\"/>"
                               "<MATERIAL town=\"60 64|\" cardA=\"0129x\" cardLengthA=\"-4\""
                               " ringerClipA=\"0:1:200:0 1:1:60 2:1:-5:300\" myTouch=\"pbxs\"/>"
                               "<HARP lane1=\"3 -5\" lane4=\"0 9\"/></KELD_TARN>\r\n"));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& rig = keld::fuzz::rig();
    rig.reset();

    const auto file = rig.writeScratch ("FUZZ.tarn", data, size);
    // A refused file ends the run; a loaded one is checked after the load, after undo, and again
    // after redo.
    if (rig.p().loadUserPreset (file))
    {
        rig.afterLoad();
        rig.p().undoManager.undo();
        rig.checkHeldState();
        rig.p().undoManager.redo();
        rig.checkHeldState();
    }
    return 0;
}
