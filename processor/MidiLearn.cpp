/*
 * Connects the processor to the MIDI map. It builds the map over the tower parameters followed by
 * the harp parameters and hands each block's MIDI to it. It also names link targets for status
 * text. On the message thread, runMidi turns what the audio thread posted into map-file writes,
 * preset loads, change-ringing calls and status lines. It takes each posted atomic with exchange,
 * so a learned link, action or program change is handled once, and only the latest of each kind is
 * seen.
 */
#include "processor/PluginProcessor.h"

#include "processor/ProgramList.h"

#include <array>

namespace
{
/** The joint program list: 40 tower programs, then 109 harp programs. */

const std::array<const char*, keld::MidiMap::numActions> actionNames {
    "RANDOM", "NEXT PRESET", "PREVIOUS PRESET", "BOB", "SINGLE"
};
} // namespace

//==============================================================================
void KeldTarnProcessor::setUpMidiMap()
{
    // Tower parameters come first and harp parameters after them, so map target i is tower row i
    // and target numTowerParams + i is harp row i, as describeMidiTarget reads them.
    std::vector<juce::RangedAudioParameter*> list;
    list.reserve ((size_t) numParams);
    list.insert (list.end(), towerParams.begin(), towerParams.end());
    list.insert (list.end(), harpParams.begin(), harpParams.end());

    // The name is the map's folder name, so the map file lives in Music / "Harbrook" / "KELD TARN"
    // / "MIDI Map.xml".
    midiMap = std::make_unique<keld::MidiMap> (std::move (list), "KELD TARN");
    // Loads the links without writing the file back; with no file the map starts empty.
    midiMap->loadDefault();
}

void KeldTarnProcessor::applyMidiLearn (juce::MidiBuffer& midi)
{
    // The map only reads the buffer, so every event still reaches the engines after it.
    if (midiMap != nullptr)
        midiMap->process (midi);
}

//==============================================================================
juce::String KeldTarnProcessor::getMidiActionName (int action)
{
    // An out-of-range action number gives an empty name rather than indexing past the table.
    if (action < 0 || action >= keld::MidiMap::numActions)
        return {};
    return actionNames[(size_t) action];
}

juce::String KeldTarnProcessor::describeMidiTarget (int target) const
{
    if (target >= 0 && target < numTowerParams)
        return keld::tarn::getParamSpec (target).name;

    if (target >= numTowerParams && target < numParams)
        return "HARP " + keld::rowandel::getParamSpec (target - numTowerParams).name;

    // A link read with a bad action number points at actionBase + numActions, which falls outside
    // this range and is described as an empty string.
    if (target >= keld::MidiMap::actionBase && target < keld::MidiMap::actionBase + keld::MidiMap::numActions)
        return getMidiActionName (target - keld::MidiMap::actionBase);

    return {};
}

//==============================================================================
void KeldTarnProcessor::runMidi()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (midiMap == nullptr)
        return;

    auto& map = *midiMap;

    // What mapped controllers moved on the audio thread reaches the host and the editor now.
    map.announceMoves();

    // A learned link: into the file, then reported.
    if (const int k = map.lastLearned.exchange (0); k > 0)
    {
        // lastLearned holds slot + 1, so zero means nothing new. For example, k = 131 gives slot
        // 130, reported as CC 2 (130 % 128) on channel 2 (130 / 128 + 1).
        const int slot = k - 1;
        const int target = map.linkSlots[(size_t) slot].load() - 1;
        // The file is written before the status line, so the report never names a link the file
        // lacks.
        map.saveDefault();
        reportStatus ("MIDI  |  " + describeMidiTarget (target)
                      + "  <  CC " + juce::String (slot % keld::MidiMap::numControllers)
                      + ", CHANNEL " + juce::String (slot / keld::MidiMap::numControllers + 1));
    }

    // Both are taken even if neither is used; a value posted twice before this pass survives only
    // as the later one.
    const int action = map.pendingAction.exchange (-1);
    const int program = map.pendingProgram.exchange (-1);

    // Program numbers run 0..127 from the message, so any number at or past the factory count is
    // dropped.
    if (program >= 0 && program < keld::tarn::numPrograms)
    {
        loadFactoryPreset (program);
        reportStatus ("MIDI  |  PROGRAM " + juce::String (program) + "  |  " + currentHeld.name.toUpperCase());
    }

    switch (action)
    {
        case 0: // RANDOM: the editor's timer rolls the RANDOM dock
            randomRequested = true;
            break;

        case 1: // NEXT PRESET
        case 2: // PREVIOUS PRESET
        {
            const int f = currentHeld.factory;
            // Both directions wrap around. Stepping back from factory 0 gives numPrograms - 1, and
            // stepping on from numPrograms - 1 gives 0. A program change in the same pass is
            // loaded first, so this steps from it.
            const int next = action == 1 ? (f + 1) % keld::tarn::numPrograms
                                         : (f + keld::tarn::numPrograms - 1) % keld::tarn::numPrograms;
            loadFactoryPreset (next);
            reportStatus ("MIDI  |  " + currentHeld.name.toUpperCase());
            break;
        }

        case 3: // BOB at each ringer's next lead end
            towerEngine.pendingCall.store (keld::tarn::Call::bob);
            reportStatus ("MIDI  |  BOB");
            break;

        case 4: // SINGLE
            towerEngine.pendingCall.store (keld::tarn::Call::single);
            reportStatus ("MIDI  |  SINGLE");
            break;

        default:
            break;
    }
}
