#include "processor/PluginProcessor.h"

// The MIDI-learn pass over each incoming block. First version: the buffer passes through.
void KeldTarnProcessor::applyMidiLearn (juce::MidiBuffer& midi)
{
    juce::ignoreUnused (midi);
}
