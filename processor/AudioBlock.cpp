// The processor's audio block: the main road from held keys to rung and played notes.
//
// Once per block, in this order: the count of blocks begun and the take switches, the MIDI
// filter, the MIDI-learn pass, the parameter copy (one tempo for both instruments, with what the
// learn pass moved), the playhead, silent audio, the change of instrument (the note-offs of the
// instrument that was left), the tower's share, the harp's share, the hand-over of the last
// engine's output as the block's MIDI and the count of blocks ended. Nothing here allocates,
// waits or throws: the buffers are sized in prepareToPlay and exchanged rather than copied where
// the data allows.

#include "processor/PluginProcessor.h"

#include "processor/MidiBytes.h"
#include "processor/ParameterLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
using keld::tarn::instrumentHarp;
using keld::tarn::instrumentTower;
using keld::tarn::instrumentTowerIntoHarp;

// Bytes reserved in the side buffer: the note-offs of both engines' stand-downs.
constexpr int sideRoom = 32768;

/** Whether one incoming event passes the filter of listening channel `channel` (0 every
    channel) with program changes on or off. A channel message that cannot be read never
    passes. */
bool passesFilter (const juce::uint8* data, int numBytes, int channel, bool programChange) noexcept
{
    if (numBytes <= 0)
        return false;

    const int status = data[0];
    if (status >= 0xf0 || status < 0x80)
        return true;
    if (keld::isBrokenChannelMessage (data, numBytes))
        return false;
    if (channel != 0 && (status & 0x0f) + 1 != channel)
        return false;
    if ((status & 0xf0) == 0xc0 && ! programChange)
        return false;
    return true;
}

/** Whether `buffer` holds one of the storages reserved in prepareToPlay. */
bool holdsReserved (const juce::MidiBuffer& buffer, const std::array<const juce::uint8*, 3>& reserved) noexcept
{
    const auto* storage = buffer.data.begin();
    return storage != nullptr && std::find (reserved.begin(), reserved.end(), storage) != reserved.end();
}

} // namespace

//==============================================================================
void KeldTarnProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;

    // The tower: rate, buffers, its notes ended at the start of the next block, clock, ringers'
    // step grids and generator afresh, the default material when it has none and none waits.
    towerEngine.prepare (rate, samplesPerBlock);
    postMaterial (currentHeld.material);

    // The harp: rate, output room, generator and step clock afresh; what it was sounding or
    // holding over is forgotten.
    harpEngine.prepare (rate, samplesPerBlock);
    postLanes (currentHeld.lanes);

    // The harp's output changes places with the block's buffer every block, and the filter's
    // scratch buffer with the block's buffer too: all of them come back to the harp as its
    // output, so each is reserved as the harp's output is. The host's own buffer, whose room
    // nobody knows, is swapped out for the spare when it reaches the harp (processBlock).
    const auto harpRoom = (size_t) keld::rowandel::Engine::outputRoomFor (rate, samplesPerBlock);
    scratchMidi.ensureSize (harpRoom);
    harpSpare.ensureSize (harpRoom);
    reservedMidi = { harpEngine.output.data.begin(), harpSpare.data.begin(), scratchMidi.data.begin() };

    sideBuffer.ensureSize (sideRoom);
    lastInstrument = -1;
}

//==============================================================================
KeldTarnProcessor::BlockPlayhead KeldTarnProcessor::readPlayhead() const
{
    BlockPlayhead p;
    p.standalone = wrapperType == juce::AudioProcessor::wrapperType_Standalone;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (const auto bpm = position->getBpm())
                p.tempo = *bpm;
            if (const auto signature = position->getTimeSignature())
                p.numerator = std::max (1, signature->numerator);
            if (const auto ppq = position->getPpqPosition())
                p.position = *ppq;
            p.playing = position->getIsPlaying();
        }
    }
    p.sample = samplesDone;
    return p;
}

void KeldTarnProcessor::enterTakeClocks() noexcept
{
    towerEngine.takeClock.enterBlock (samplesDone);
    harpEngine.takeClock.enterBlock (samplesDone);
}

void KeldTarnProcessor::beginBlock() noexcept
{
    // Counted before the switches are read, and both in the one order of sequentially consistent
    // operations that stopTake's switch-off and its read of the count take part in: a block that
    // reads a take's switch on is a block stopTake counts and waits for.
    blocksBegun.fetch_add (1, std::memory_order_seq_cst);
    towerEngine.takeSwitch.read (towerEngine.takeArmed, towerEngine.takeActive);
    harpEngine.takeSwitch.read (harpEngine.takeArmed, harpEngine.takeActive);
}

void KeldTarnProcessor::endBlock() noexcept
{
    // Published after every push of the block: stopTake, reading the count, finds them queued.
    blocksEnded.store (blocksEnded.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

void KeldTarnProcessor::copyParameterValues()
{
    // A value a controller moved is the parameter's own until the message thread has handed it to
    // the parameter tree (MidiMap::announceMoves); the tree's copy is read only once it has it.
    const auto* map = midiMap.get();
    const auto value = [map] (size_t index, const juce::RangedAudioParameter& parameter, const std::atomic<float>& raw)
    {
        return map != nullptr && map->isUnannounced (index) ? keld::plainValueOf (parameter)
                                                            : raw.load (std::memory_order_relaxed);
    };

    for (size_t i = 0; i < towerValues.size(); ++i)
        towerValues[i] = value (i, *towerParams[i], *towerRaw[i]);
    for (size_t i = 0; i < harpValues.size(); ++i)
        harpValues[i] = value ((size_t) numTowerParams + i, *harpParams[i], *harpRaw[i]);
    harpValues[keld::rowandel::rowTempo] = towerValues[keld::tarn::rowTempo];
}

void KeldTarnProcessor::filterMidi (juce::MidiBuffer& midi)
{
    const int channel = midiSettings.channel.load (std::memory_order_relaxed);
    const bool programChange = midiSettings.programChange.load (std::memory_order_relaxed);

    // Every channel and program changes on: the input is left as it is, unless it holds a
    // message that cannot be read.
    if (channel == 0 && programChange
        && std::none_of (midi.cbegin(), midi.cend(),
                         [] (const auto& event) { return keld::isBrokenChannelMessage (event.data, event.numBytes); }))
        return;

    scratchMidi.clear();
    for (const auto event : midi)
        if (passesFilter (event.data, event.numBytes, channel, programChange))
            scratchMidi.addEvent (event.data, event.numBytes, event.samplePosition);

    // The filtered events become the block's; the unfiltered ones wait in the scratch buffer
    // until the next block clears it.
    midi.swapWith (scratchMidi);
}

//==============================================================================
void KeldTarnProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();

    // 0. Counted begun; the take switches hold for the whole block.
    beginBlock();

    // 1. to 3. The listening channel and program changes, MIDI learn on what is left, and one
    //    copy of every parameter for the whole block, taken after the learn pass so that a
    //    controller's move plays from the block it came in; one tempo drives both instruments.
    filterMidi (midi);
    applyMidiLearn (midi);
    copyParameterValues();

    // 4. The playhead, and where this block begins on the clock takes are stamped on (the
    //    tower's note-offs below reach its take before its own block runs).
    const auto playhead = readPlayhead();
    enterTakeClocks();

    // 5. No sound of its own.
    if (! buffer.hasBeenCleared())
        buffer.clear();

    if (testPauseInBlock)
        testPauseInBlock();

    // 6. The instrument that was left ends its notes; they leave after the new one's output.
    //    The tower also ends its notes when THE TOWER turns into TOWER INTO HARP: from then on
    //    its note-offs would go to the harp as released keys, never to the synthesizer that
    //    heard the note-ons.
    const int inst = keld::intValue (towerValues[keld::tarn::rowInstrument], instrumentTower, instrumentTowerIntoHarp);
    sideBuffer.clear();
    if (inst != lastInstrument)
    {
        if (lastInstrument != -1)
        {
            if ((lastInstrument != instrumentHarp && inst == instrumentHarp)
                || (lastInstrument == instrumentTower && inst == instrumentTowerIntoHarp))
                towerEngine.bypass (sideBuffer);
            if (lastInstrument != instrumentTower)
                harpEngine.standDown (sideBuffer);
        }
        lastInstrument = inst;
    }

    // 7. The tower rings from the block's MIDI; its output becomes the block's MIDI (and, in
    //    TOWER INTO HARP, the harp's input).
    if (inst == instrumentTower || inst == instrumentTowerIntoHarp)
    {
        towerEngine.processBlock (towerValues, midi, numSamples, playhead);
        midi.clear();
        midi.addEvents (towerEngine.output, 0, -1, 0);
    }

    // 8. The harp plays from the block's MIDI; its output and the block's MIDI change places.
    if (inst == instrumentHarp || inst == instrumentTowerIntoHarp)
    {
        harpEngine.processBlock (harpValues, midi, numSamples, playhead);
        midi.swapWith (harpEngine.output);

        // The harp keeps writing into reserved room: a storage that is not ours (the host's
        // first buffer) waits in the spare, and the spare's storage takes its place.
        if (! holdsReserved (harpEngine.output, reservedMidi) && holdsReserved (harpSpare, reservedMidi))
            harpEngine.output.swapWith (harpSpare);
    }

    // 9.
    midi.addEvents (sideBuffer, 0, -1, 0);
    samplesDone += numSamples;

    // 10. Counted ended, after the last push.
    endBlock();
}

void KeldTarnProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! buffer.hasBeenCleared())
        buffer.clear();

    // The incoming MIDI passes unchanged; every note either instrument was sounding ends.
    beginBlock();
    enterTakeClocks();
    towerEngine.bypass (midi);
    harpEngine.standDown (midi);
    samplesDone += buffer.getNumSamples();
    endBlock();
}
