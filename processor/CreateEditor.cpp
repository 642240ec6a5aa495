// The one place below the window that knows the window: the processor makes its editor here. This
// source alone of processor/ is built without KELD_WINDOWLESS (CMakeLists.txt).
#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

juce::AudioProcessorEditor* KeldTarnProcessor::createEditor() { return new KeldTarnEditor (*this); }
