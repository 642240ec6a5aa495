// Fuzzes the reader of the sibling product's ".rowandel" harp presets: any file in its folder
// must load onto the harp as one undo step or be refused, and what loads must be playable.

#include "fuzz/FuzzProcessor.h"
#include "harp/FactoryPresets.h"

namespace
{
// Builds the file text the reader expects. The root names the preset, one PARAM per harp row
// carries its spec id and value, and MATERIAL holds one "laneN" attribute per lane with its steps
// separated by spaces.
juce::String rowandelText (const keld::rowandel::Preset& preset)
{
    juce::XmlElement root ("KELD_ROWANDEL");
    root.setAttribute ("presetName", preset.name);
    for (int row = 0; row < keld::rowandel::numParams; ++row)
    {
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", keld::rowandel::getParamSpec (row).id);
        param->setAttribute ("value", preset.values[(size_t) row]);
    }
    auto* material = root.createNewChildElement ("MATERIAL");
    for (int lane = 0; lane < keld::rowandel::numLanes; ++lane)
    {
        juce::StringArray steps;
        for (int step = 0; step < keld::rowandel::stepsPerLane; ++step)
            steps.add (juce::String (preset.lanes.at (lane, step), 4));
        material->setAttribute ("lane" + juce::String (lane), steps.joinIntoString (" "));
    }
    // Every seed carries the same clip attribute.
    material->setAttribute ("clip", "riff");
    return root.toString();
}
} // namespace

std::vector<juce::MemoryBlock> keld::fuzz::makeSeeds()
{
    std::vector<juce::MemoryBlock> seeds;
    const auto& presets = keld::rowandel::getFactoryPresets();
    // Takes every 27th factory preset (0, 27, 54, …) to keep the seed set small while still
    // spanning the list.
    for (size_t i = 0; i < presets.size(); i += 27)
        seeds.push_back (textSeed (rowandelText (presets[i])));
    // A hand-written seed covering hard cases: an infinite value, a negative mode, lane0 with an
    // over-range step, a negative step and nan, an empty lane3, and no presetName.
    seeds.push_back (textSeed ("<KELD_ROWANDEL><PARAM id=\"rate\" value=\"inf\"/><PARAM id=\"mode\" value=\"-7\"/>"
                               "<PARAM id=\"harp_rate\" value=\"3\"/><MATERIAL lane0=\"13 -1 nan\" lane3=\"\"/>"
                               "</KELD_ROWANDEL>"));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& rig = keld::fuzz::rig();
    // Resets the rig so each input starts from the same state and no earlier run leaks into this
    // one.
    rig.reset();

    // Written to a scratch file because the loader takes a file, not bytes.
    const auto file = rig.writeScratch ("FUZZ.rowandel", data, size);
    // A refused file ends the run here; only a load that is accepted goes on to be played and
    // undone.
    if (rig.p().loadRowandelPreset (file))
    {
        rig.afterLoad();
        // Undoing the load must return to a held state that still passes the checks, which holds
        // only if the load went in as one undo step.
        rig.p().undoManager.undo();
        rig.checkHeldState();
    }
    return 0;
}
