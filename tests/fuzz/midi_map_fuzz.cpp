// Fuzzes "MIDI Map.xml": whatever the file holds, the map reads what it can, and every
// controller on every channel then moves only what it may, on the audio thread and in the
// message-thread work that follows.

#include "fuzz/FuzzProcessor.h"

std::vector<juce::MemoryBlock> keld::fuzz::makeSeeds()
{
    auto& rig = keld::fuzz::rig();
    rig.reset();
    auto& map = *rig.p().midiMap;

    std::vector<juce::MemoryBlock> seeds;
    const auto addMap = [&] (const juce::ValueTree& tree)
    {
        map.fromTree (tree, true);
        juce::MemoryBlock data;
        map.defaultFile().loadFileAsData (data);
        seeds.push_back (data);
    };

    juce::ValueTree links ("MIDI_MAP");
    links.appendChild (juce::ValueTree ("LINK", { { "channel", 1 }, { "cc", 7 }, { "param", "tempo" } }), nullptr);
    links.appendChild (juce::ValueTree ("LINK", { { "channel", 1 }, { "cc", 64 }, { "param", "harp_hold" } }), nullptr);
    links.appendChild (juce::ValueTree ("LINK", { { "channel", 16 }, { "cc", 127 }, { "param", "instrument" } }), nullptr);
    for (int action = 0; action < 6; ++action)
        links.appendChild (juce::ValueTree ("LINK", { { "channel", 2 }, { "cc", 20 + action }, { "action", action } }), nullptr);
    addMap (links);

    juce::ValueTree every ("MIDI_MAP");
    for (int i = 0; i < KeldTarnProcessor::numParams; i += 5)
        every.appendChild (juce::ValueTree ("LINK", { { "channel", 1 + i % 16 }, { "cc", i % 128 },
                                                      { "param", map.params[(size_t) i]->getParameterID() } }), nullptr);
    addMap (every);

    seeds.push_back (textSeed ("<MIDI_MAP><LINK channel=\"0\" cc=\"200\" param=\"tempo\"/>"
                               "<LINK channel=\"99\" cc=\"-3\" action=\"2147483647\"/><LINK param=\"nothing\"/>"
                               "<LINK channel=\"1e999\" cc=\"nan\" action=\"-2147483648\"/></MIDI_MAP>"));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& rig = keld::fuzz::rig();
    rig.reset();
    auto& p = rig.p();
    auto& map = *p.midiMap;

    map.defaultFile().replaceWithData (data, size);
    map.loadDefault();

    for (const auto& link : map.getLinks())
        keld::fuzz::check (link.channel >= 1 && link.channel <= 16 && link.cc >= 0 && link.cc <= 127,
                           "a MIDI link lies outside the controller slots");
    const auto tree = map.toTree();
    juce::ignoreUnused (tree);

    // Every controller that has a link, on its own channel: up, down, up again (so toggles flip
    // and actions fire), a block each, then the message-thread work they asked for.
    p.prepareToPlay (keld::fuzz::ProcessorRig::defaultRate, keld::fuzz::ProcessorRig::defaultBlock);
    rig.checker.forgetNotes();
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    for (int value : { 127, 0, 100 })
    {
        int position = 0;
        for (const auto& link : map.getLinks())
            rig.midi.addEvent (juce::MidiMessage::controllerEvent (link.channel, link.cc, value), position++ % 512);
        rig.runBlock (512);
        p.runMidi();
        rig.checkHeldState();
    }
    rig.midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    rig.midi.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
    rig.runBlock (512);
    rig.runBlock (512, true);
    rig.checker.checkAllEnded();
    return 0;
}
