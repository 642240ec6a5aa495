// Programs and presets: the 149 factory programs as the host's programs, loading a program as
// one named undo step, the user preset folder, and the sibling product's harp presets.

#include "processor/PluginProcessor.h"

#include "harp/FactoryPresets.h"
#include "processor/ParameterLayout.h"
#include "processor/SavedState.h"
#include "tower/FactoryPresets.h"
#include "processor/ProgramList.h"
#include "processor/UndoSteps.h"

#include <array>

namespace
{
using keld::tarn::instrumentHarp;
using keld::tarn::instrumentTower;
using keld::tarn::instrumentTowerIntoHarp;

juce::File presetFolder (const char* product)
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Harbrook")
        .getChildFile (product)
        .getChildFile ("Presets");
}

/** A number read from a sibling preset for harp row `row`: missing or not finite, the row's
    default; otherwise limited to the row's range (before it is narrowed to a float). */
float harpRowValue (int row, const juce::var& value)
{
    const auto& spec = keld::rowandel::getParamSpec (row);
    const auto number = keld::state::finiteNumber (value);
    if (! number)
        return spec.defaultValue;
    return (float) juce::jlimit ((double) spec.min, (double) spec.max, *number);
}
} // namespace

//==============================================================================
int KeldTarnProcessor::getNumPrograms()
{
    return (int) keld::tarn::getPrograms().size();
}

int KeldTarnProcessor::getCurrentProgram()
{
    return currentHeld.factory;
}

void KeldTarnProcessor::setCurrentProgram (int index)
{
    // Choosing the program that is loaded, under its own name, changes nothing; once another
    // preset, a state or a save has renamed the sound, choosing it again reloads it.
    if (index == currentHeld.factory && getProgramName (index) == currentHeld.name)
        return;

    loadFactoryPreset (index);
}

const juce::String KeldTarnProcessor::getProgramName (int index)
{
    const auto& programs = keld::tarn::getPrograms();
    if (index < 0 || index >= (int) programs.size())
        return {};
    return programs[(size_t) index].name;
}

void KeldTarnProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void KeldTarnProcessor::loadFactoryPreset (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto& programs = keld::tarn::getPrograms();
    if (index < 0 || index >= (int) programs.size())
        return;

    const auto& program = programs[(size_t) index];
    const Held before = currentHeld;

    // Whatever the tree still holds belongs to the step before this one.
    flushParametersToUndo();
    undoManager.beginNewTransaction (keld::tarn::undo::stepName ("PRESET  " + program.name));

    const int instrument = (int) keld::plainValueOf (*towerParams[(size_t) keld::tarn::rowInstrument]);

    if (program.towerIndex < 0)
    {
        const auto& preset = keld::rowandel::getFactoryPresets()[(size_t) program.harpIndex];

        auto values = preset.values;
        keepRig (values);
        applyHarpValues (values);
        letTheHarpPlay();

        currentHeld.lanes = preset.lanes;
        currentHeld.harpClip = {};
    }
    else
    {
        const auto& preset = keld::tarn::getFactoryPresets()[(size_t) program.towerIndex];
        const bool init = program.towerIndex == 0;

        // The preset's own INSTRUMENT is not used: a tower sound keeps feeding the harp when it
        // does now, except INIT, which starts over with the tower alone.
        auto values = preset.values;
        values[(size_t) keld::tarn::rowInstrument] =
            (float) (instrument == instrumentTowerIntoHarp && ! init ? instrumentTowerIntoHarp : instrumentTower);
        applyValues (values);

        currentHeld.material = preset.material;
        currentHeld.townFromClip = false;
        currentHeld.clip = {};

        if (init)
        {
            auto harp = keld::rowandel::defaultValues();
            keepRig (harp);
            applyHarpValues (harp);

            currentHeld.lanes = {};
            currentHeld.harpClip = {};
        }
    }

    currentHeld.name = program.name;
    currentHeld.factory = index;

    addHeldStep (before);

    originalTowerValues.reset();
    showingOriginal = false;
}

//==============================================================================
juce::File KeldTarnProcessor::getUserPresetFolder()
{
    return presetFolder ("KELD TARN");
}

juce::File KeldTarnProcessor::getRowandelPresetFolder()
{
    return presetFolder ("KELD ROWANDEL");
}

bool KeldTarnProcessor::loadRowandelPreset (const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto xml = keld::state::parseXmlFile (file);
    if (xml == nullptr)
        return false;

    const auto root = juce::ValueTree::fromXml (*xml);
    if (! root.isValid() || ! root.hasType ("KELD_ROWANDEL"))
        return false;

    // Parameters: ids without the "harp_" prefix, over the table defaults.
    auto values = keld::rowandel::defaultValues();
    for (const auto& child : root)
    {
        if (! child.hasProperty ("id") || ! child.hasProperty ("value"))
            continue;

        const auto id = child.getProperty ("id").toString();
        const auto& value = child.getProperty ("value");
        for (int row = 0; row < numHarpParams; ++row)
            if (keld::rowandel::getParamSpec (row).id == id)
                values[(size_t) row] = harpRowValue (row, value);
    }

    keepRig (values);

    const auto stem = file.getFileNameWithoutExtension();
    const Held before = currentHeld;

    flushParametersToUndo();
    undoManager.beginNewTransaction (keld::tarn::undo::stepName ("PRESET  " + stem + "  (ROWANDEL)"));

    applyHarpValues (values);
    letTheHarpPlay();

    Held read = currentHeld;
    harpFromTree (root.getChildWithName ("MATERIAL"), read);
    currentHeld.lanes = read.lanes;
    currentHeld.harpClip = read.harpClip;
    currentHeld.name = stem;

    addHeldStep (before);

    originalTowerValues.reset();
    showingOriginal = false;
    return true;
}
