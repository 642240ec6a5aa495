// The editor's look at the processor, at most every 33 ms on the display's frames: the window
// follows what presets, undo, automation, MIDI and the audio thread changed. Everything is compared
// first and written only when it differs, so a tick in which nothing changed repaints and writes
// nothing.

#include "editor/PluginEditor.h"

#include "editor/PollingHelpers.h"
#include "editor/QueuedInput.h"
#include "processor/PluginProcessor.h"
#include "tower/Params.h"
#include "tower/Ringing.h"

using keld::tarn::poll::dimmed;
using keld::tarn::poll::fadeTo;
using keld::tarn::poll::setShown;

bool KeldTarnEditor::frame (double now)
{
    keld::tarn::ui::wakeForQueuedInput (*this);
    if (now - lastPoll < pollMs)
        return false;
    lastPoll = now;
    timerCallback();
    return true;
}

void KeldTarnEditor::timerCallback()
{
    showPresetName();
    pollDocks();
    for (int ringer = 0; ringer < keld::tarn::numRingers; ++ringer)
        showRingerRow (ringer);
    dimBellsControls();
    if (processorRef.randomRequested)
    {
        processorRef.randomRequested = false; // one MIDI RANDOM action, one roll
        randomFromMidi();
    }
    keepThanksInFront(); // the dock just opened, or rebuilt above for a new instrument, goes behind the page
    midiKey.setToggleState (processorRef.midiMap->learnTarget.load() >= 0, juce::dontSendNotification);
    showInstrument();
    updateView();

    const bool takeMoved = processorRef.takeRunning != shownTaking || processorRef.lastTakePath != shownTakePath;
    if (takeMoved)
    {
        shownTaking = processorRef.takeRunning;
        shownTakePath = processorRef.lastTakePath;
    }
    if (harpPageShowing())
    {
        pollHarpPage (takeMoved);
    }
    else
    {
        pollTowerView (takeMoved);
    }
    expireStatus();
    showFrameNotice();
}

void KeldTarnEditor::pollTowerView (bool takeMoved)
{
    {
        const juce::SpinLock::ScopedLockType lock (processorRef.towerEngine.viewLock);
        towerView = processorRef.towerEngine.viewSnapshot;
    }
    repaintChangedLooms();
    repaintChangedTown();
    // The tower panel looks on the same frame, so that what both repaint is painted at once.
    towerPanel.look (juce::Time::getMillisecondCounter());
    takeButton.setToggleState (processorRef.takeRunning, juce::dontSendNotification);
    if (takeMoved)
    {
        takeChip.repaint();
        content.repaint (takeButton.getBounds()); // the record dot
    }
    showWriteButton();
}

void KeldTarnEditor::showWriteButton()
{
    setShown (writeButton, towerViewShown && (int) raw (keld::tarn::rowTouch) == 8); // TOUCH is MINE
}

// The tower view's live drawing (loom cards, town strip, record dot) is repainted where what it is
// drawn from changed: a still tower costs nothing, a playing one only its cards and strip.
void KeldTarnEditor::repaintChangedLooms()
{
    using namespace keld::tarn;
    for (int r = 0; r < numRingers; ++r)
    {
        const auto i = (size_t) r;
        const LoomShown loom { towerView.ringers[i].cardStep,
                               towerView.ringers[i].sounding,
                               { raw (ringerRow (r, fieldOn)) > 0.5f ? 1 : 0, (int) raw (ringerRow (r, fieldCard)),
                                 (int) raw (ringerRow (r, fieldPulses)), (int) raw (ringerRow (r, fieldSteps)),
                                 (int) raw (ringerRow (r, fieldRotate)), (int) raw (ringerRow (r, fieldShift)) },
                               processorRef.currentHeld.material.cards[i] };
        if (loom != shownLooms[i])
        {
            shownLooms[i] = loom;
            content.repaint (rows[i].loomArea);
        }
    }
}

void KeldTarnEditor::repaintChangedTown()
{
    using namespace keld::tarn;
    const TownShown town { towerView.townIndex, towerView.dayPhase, raw (rowDayOn) > 0.5f, raw (rowDayDepth) };
    const auto& chords = processorRef.currentHeld.material.town;
    if (town != shownTown || chords != shownChords)
    {
        shownTown = town;
        if (chords != shownChords)
            shownChords = chords;
        content.repaint (townStrip);
    }
}

float KeldTarnEditor::raw (int row) const
{
    return processorRef.towerRaw[(size_t) row]->load();
}

void KeldTarnEditor::showRingerRow (int ringer)
{
    using namespace keld::tarn;
    auto& row = rows[(size_t) ringer];
    const bool on = raw (ringerRow (ringer, fieldOn)) > 0.5f;
    const int method = (int) raw (ringerRow (ringer, fieldMethod));
    const bool clip = method == Ringing::clip;
    const bool fire = method == Ringing::fire;
    const bool euclid = (int) raw (ringerRow (ringer, fieldCard)) == (int) CardKind::euclid;
    const bool view = towerViewShown; // under the harp page they stay hidden

    for (auto* euclidKnob : { &row.pulsesKnob, &row.stepsKnob, &row.rotateKnob })
        setShown (*euclidKnob, view && euclid && ! clip);
    setShown (row.strumKnob, view && fire && ! euclid);
    setShown (row.reverseButton, view && clip);
    setShown (row.rekeyButton, view && clip);

    juce::Component* dimmable[] = { &row.methodBox, &row.cardBox, &row.rateBox, &row.octaveKnob, &row.gateKnob,
                                    &row.velocityKnob, &row.channelKnob, &row.shiftKnob, &row.pulsesKnob,
                                    &row.stepsKnob, &row.rotateKnob, &row.strumKnob, &row.reverseButton,
                                    &row.rekeyButton };
    for (auto* c : dimmable)
        fadeTo (*c, on ? 1.0f : dimmed);
}

void KeldTarnEditor::dimBellsControls()
{
    using namespace keld::tarn;
    const bool chord = (int) raw (rowInput) == 1;
    const bool day = raw (rowDayOn) > 0.5f;
    fadeTo (keyBox, chord || day ? 1.0f : dimmed);
    fadeTo (scaleBox, chord || day ? 1.0f : dimmed);
    fadeTo (colourKnob, chord ? 1.0f : dimmed);
}

void KeldTarnEditor::showPresetName()
{
    const auto& name = processorRef.currentHeld.name;
    if (presetButton.getButtonText() != name)
    {
        presetButton.setButtonText (name);
        presetButton.repaint();
    }
}

void KeldTarnEditor::showInstrument()
{
    const int instrument = currentInstrument();
    for (int i = 0; i < 3; ++i)
        instrumentButtons[(size_t) i].setToggleState (instrument == i, juce::dontSendNotification);
}

void KeldTarnEditor::expireStatus()
{
    if (statusText.isEmpty() || processorRef.midiMap->learnTarget.load() >= 0)
        return;
    if (juce::Time::getMillisecondCounter() - statusStamp <= 5000)
        return;
    statusText.clear();
    repaintStatusLine();
}
