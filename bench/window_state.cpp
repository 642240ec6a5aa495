// For bench/window_cpu.sh: writes the standalone app's settings file with a saved state whose
// INSTRUMENT is the one asked for (0 THE TOWER, 1 THE HARP, 2 TOWER INTO HARP), so that the app
// opens on that instrument's view. Usage: keld_window_state <settings file> <instrument>
#include "processor/PluginProcessor.h"
#include "tower/Params.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: keld_window_state <settings file> <instrument 0..2>\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI gui;
    const int instrument = juce::jlimit (0, 2, juce::String (argv[2]).getIntValue());

    KeldTarnProcessor processor;
    auto* parameter = processor.towerParams[keld::tarn::rowInstrument];
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) instrument));
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (juce::File (juce::String (argv[1])), options);
    settings.setValue ("filterState", state.toBase64Encoding());
    return settings.saveIfNeeded() ? 0 : 1;
}
