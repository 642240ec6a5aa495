// TAKE: the first press starts recording what the instrument plays, the second ends the take and
// keeps it as a MIDI file in the Takes folder, from where the take chips drag it out. The
// processor collects the events; this file starts and stops it and writes the file.

#include "editor/PluginEditor.h"

#include "editor/TakeFile.h"
#include "processor/PluginProcessor.h"
#include "tower/Params.h"

namespace
{
const char* const recordingTower = "TAKE  |  RECORDING WHAT THE TOWER RINGS  |  PRESS TAKE AGAIN TO STOP";
const char* const recordingHarp = "TAKE  |  RECORDING WHAT THE HARP PLAYS  |  PRESS TAKE AGAIN TO STOP";
const char* const nothingPlayed = "TAKE  |  NOTHING PLAYED, NOTHING SAVED";

/** Starts a take of the tower (THE TOWER) or the harp (THE HARP, TOWER INTO HARP). Returns the
    status text. */
juce::String startTake (KeldTarnProcessor& p, int instrument)
{
    p.drainTake(); // no take runs: whatever waits is thrown away
    p.takeEvents.clear();
    p.takeEvents.reserve (8192);
    p.takeDropped = 0;
    p.takeDroppedMarkers = 0;
    p.takeRunning = true;
    p.takeFromHarp = instrument != keld::tarn::instrumentTower;
    (p.takeFromHarp ? p.harpEngine.takeArmed : p.towerEngine.takeArmed).exchange (true);
    return p.takeFromHarp ? recordingHarp : recordingTower;
}

/** Writes the stopped take as a new file in the Takes folder; it becomes the last take only when
    all of it was written. Returns the status text. */
juce::String writeTake (KeldTarnProcessor& p)
{
    namespace take = keld::tarn::take;
    if (! take::hasNoteStart (p.takeEvents))
        return nothingPlayed;

    const auto name = take::name (p.currentHeld.name, p.takeTempo, take::spanOf (p.takeEvents).bars);
    const auto folder = take::folder();
    if (folder.createDirectory().wasOk())
    {
        const auto file = take::freeFile (folder, name);
        if (take::write (file, take::fileBytes (p.takeEvents, p.takeTempo)))
        {
            p.lastTakePath = file.getFullPathName();
            return "TAKE  |  " + file.getFileNameWithoutExtension().toUpperCase() + "  |  SAVED IN TAKES  |  DRAG IT OUT";
        }
    }
    return "TAKE  |  NOT SAVED  |  " + name.toUpperCase() + " CANNOT BE WRITTEN IN TAKES";
}

/** What the recorded engine's full queue dropped (`dropped` events, `markers` of them tempo
    markers), said after the take's status; nothing when none. A lost marker is a tempo change the
    file does not make: the notes after it play at the tempo before it. */
juce::String lostEvents (int dropped, int markers)
{
    const auto counted = [] (int n, const char* one, const char* many)
    {
        return juce::String (n) + (n == 1 ? one : many);
    };
    const int notes = dropped - markers;
    if (notes <= 0 && markers <= 0)
        return {};
    if (markers <= 0)
        return "  |  " + counted (notes, " NOTE EVENT LOST", " NOTE EVENTS LOST");
    if (notes <= 0)
        return "  |  " + counted (markers, " TEMPO CHANGE LOST", " TEMPO CHANGES LOST");
    return "  |  " + counted (notes, " NOTE EVENT", " NOTE EVENTS") + " AND "
           + counted (markers, " TEMPO CHANGE LOST", " TEMPO CHANGES LOST");
}
} // namespace

void KeldTarnEditor::toggleTake()
{
    auto& p = processorRef;
    if (! p.takeRunning)
    {
        showStatus (startTake (p, currentInstrument()));
        return;
    }

    p.stopTake();
    showStatus (writeTake (p) + lostEvents (p.takeDropped, p.takeDroppedMarkers));

    // The new take may carry the name of one deleted since: the chips look at once rather than
    // at their next once-a-second look.
    takeChip.checkTakeFile();
    if (harpPage != nullptr)
        harpPage->takeChip.checkTakeFile();
}
