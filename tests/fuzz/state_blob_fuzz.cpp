// Fuzzes the saved state: whatever blob a host or the standalone frame hands back must load, or
// be refused, without harm; what loads must be playable. The first byte chooses the form: 0 the
// blob as given, anything else the rest as the XML text inside a well-formed blob header (so the
// run spends its time in the reader rather than on the header).

#include "fuzz/FuzzProcessor.h"

#include <cstring>

namespace
{
juce::MemoryBlock blobOfText (const void* text, size_t size)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) size);
    out.write (text, size);
    out.writeByte (0);
    out.flush();
    return blob;
}

/** A state tree with something in every part: material, lanes, links and settings. */
juce::ValueTree richState (KeldTarnProcessor& p)
{
    p.loadFactoryPreset (7);
    auto tree = p.makeStateTree();
    auto material = tree.getChildWithName ("MATERIAL");
    material.setProperty ("town", "57 60 64|53 57 60||55 59 62 65", nullptr);
    material.setProperty ("bells", "72 67 64 60", nullptr);
    material.setProperty ("cardA", "01202", nullptr);
    material.setProperty ("cardLengthA", 5, nullptr);
    material.setProperty ("ringerClipA", "0.0000:1.0000:60:100 1.0000:0.5000:64:90 2.5000:1.5000:67:127", nullptr);
    material.setProperty ("ringerClipBeatsA", 4.0, nullptr);
    material.setProperty ("myTouch", "PBPS", nullptr);
    auto harp = tree.getChildWithName ("HARP");
    harp.setProperty ("lane0", "1 2 3 4 5 6 0 12", nullptr);
    harp.setProperty ("lane4", "1 2 3 4", nullptr);

    juce::ValueTree map ("MIDI_MAP");
    map.appendChild (juce::ValueTree ("LINK", { { "channel", 1 }, { "cc", 7 }, { "param", "tempo" } }), nullptr);
    map.appendChild (juce::ValueTree ("LINK", { { "channel", 2 }, { "cc", 64 }, { "action", 3 } }), nullptr);
    tree.appendChild (map, nullptr);
    tree.appendChild (juce::ValueTree ("MIDI_SETTINGS", { { "channel", 3 }, { "programChange", false },
                                                          { "thru", true }, { "outChannel", 9 } }), nullptr);
    return tree;
}
} // namespace

std::vector<juce::MemoryBlock> keld::fuzz::makeSeeds()
{
    auto& rig = keld::fuzz::rig();
    std::vector<juce::MemoryBlock> seeds;

    const auto add = [&] (const juce::MemoryBlock& blob)
    {
        juce::MemoryBlock raw (1, true);
        raw.append (blob.getData(), blob.getSize());
        seeds.push_back (raw);

        // The same state as text in a header made by the program.
        if (blob.getSize() > 9)
        {
            juce::MemoryBlock text (1, false);
            text.fillWith (1);
            text.append (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
            seeds.push_back (text);
        }
    };

    add (rig.freshState);
    for (int program : { 12, 60, 140 })
    {
        rig.reset();
        rig.p().loadFactoryPreset (program);
        juce::MemoryBlock blob;
        rig.p().getStateInformation (blob);
        add (blob);
    }
    rig.reset();
    if (auto xml = richState (rig.p()).createXml())
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        add (blob);
    }
    const char* other = "<?xml version=\"1.0\"?><OTHER><MIDI_SETTINGS channel=\"5\"/></OTHER>";
    add (blobOfText (other, std::strlen (other)));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    auto& rig = keld::fuzz::rig();
    rig.reset();

    if (data[0] == 0)
    {
        rig.p().setStateInformation (data + 1, (int) (size - 1));
    }
    else
    {
        const auto blob = blobOfText (data + 1, size - 1);
        rig.p().setStateInformation (blob.getData(), (int) blob.getSize());
    }

    const int channel = rig.p().midiSettings.channel;
    const int outChannel = rig.p().midiSettings.outChannel;
    keld::fuzz::check (channel >= 0 && channel <= 16, "the listening channel lies outside 0..16");
    keld::fuzz::check (outChannel >= 1 && outChannel <= 16, "the output channel lies outside 1..16");
    for (const auto& link : rig.p().midiMap->getLinks())
        keld::fuzz::check (link.channel >= 1 && link.channel <= 16 && link.cc >= 0 && link.cc <= 127,
                           "a MIDI link lies outside the controller slots");

    rig.afterLoad();

    // What loaded saves and loads again.
    juce::MemoryBlock again;
    rig.p().getStateInformation (again);
    rig.p().setStateInformation (again.getData(), (int) again.getSize());
    rig.checkHeldState();
    return 0;
}
