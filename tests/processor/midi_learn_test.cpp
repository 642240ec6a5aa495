#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class MidiLearn : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> proc = std::make_unique<KeldTarnProcessor>();
};
} // namespace

TEST_F (MidiLearn, NotesPassThroughTheLearnPass)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 7);
    proc->applyMidiLearn (midi);
    EXPECT_EQ (midi.getNumEvents(), 2);
}
