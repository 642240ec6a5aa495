/*
 * Builds the processor around a parameter tree made from the joint layout. It caches each
 * parameter and its raw value pointer in table order, then hands the held material and lanes to
 * the engines. It then sets up MIDI learn and starts a 100 ms timer. On the message thread that
 * timer runs the MIDI pass and drains the take queues. The remaining helpers write whole value
 * arrays into the parameters as undoable gestures, read current plain values back, and post data
 * to the engines' pending slots.
 */
#include "processor/PluginProcessor.h"

#include "processor/ParameterLayout.h"

#include <cmath>
#include <memory>

//==============================================================================
KeldTarnProcessor::KeldTarnProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, "KELD_TARN", createLayout())
{
    // Index i of towerParams and towerRaw is table row i; a missing id shows up only through the
    // debug assertion.
    for (int i = 0; i < numTowerParams; ++i)
    {
        const auto& id = keld::tarn::getParamSpec (i).id;
        towerParams[(size_t) i] = apvts.getParameter (id);
        towerRaw[(size_t) i] = apvts.getRawParameterValue (id);
        jassert (towerParams[(size_t) i] != nullptr && towerRaw[(size_t) i] != nullptr);
    }

    for (int i = 0; i < numHarpParams; ++i)
    {
        const auto id = harpId (i);
        harpParams[(size_t) i] = apvts.getParameter (id);
        harpRaw[(size_t) i] = apvts.getRawParameterValue (id);
        jassert (harpParams[(size_t) i] != nullptr && harpRaw[(size_t) i] != nullptr);
    }

    towerValues = keld::tarn::defaultValues();
    harpValues = keld::rowandel::defaultValues();

    // The engines take the posted copies on the audio thread in a later block.
    postHeld();

    // Must follow the loops above, because the map copies towerParams and harpParams, which are
    // null until filled.
    setUpMidiMap();

    // runMidi and drainTake then run ten times a second.
    startTimer (100);
}

KeldTarnProcessor::~KeldTarnProcessor()
{
    // Stopped first so no callback runs while members are being destroyed.
    stopTimer();
}

//==============================================================================
const juce::String KeldTarnProcessor::getName() const { return "KELD TARN"; }

// prepareToPlay, processBlock and processBlockBypassed: processor/AudioBlock.cpp

void KeldTarnProcessor::releaseResources() {}

double KeldTarnProcessor::getTailLengthSeconds() const { return 0.0; }
bool KeldTarnProcessor::acceptsMidi() const { return true; }
bool KeldTarnProcessor::producesMidi() const { return true; }
bool KeldTarnProcessor::isMidiEffect() const { return false; }

bool KeldTarnProcessor::hasEditor() const { return true; }

// getNumPrograms, getCurrentProgram, setCurrentProgram, getProgramName, changeProgramName:
// processor/Programs.cpp

// getStateInformation, setStateInformation: processor/SavedState.cpp

bool KeldTarnProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto in = layout.getMainInputChannelSet();
    const auto out = layout.getMainOutputChannelSet();
    // The instrument takes no audio input and plays to a stereo or mono output only.
    return in.size() == 0
        && (out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono());
}

void KeldTarnProcessor::timerCallback()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    // MIDI is handled before the take queues are drained.
    runMidi();
    drainTake();
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout KeldTarnProcessor::createLayout()
{
    return keld::makeParameterLayout();
}

juce::String KeldTarnProcessor::harpId (int index)
{
    // The index is clamped, so -1 names row 0 and any index past the end names the last row.
    return keld::harpIdPrefix + keld::rowandel::getParamSpec (juce::jlimit (0, numHarpParams - 1, index)).id;
}

//==============================================================================
namespace
{
/** Writes the rows that differ, each in its own gesture. Returns whether it wrote any. */
template <size_t N>
bool applyWholeArray (const std::array<juce::RangedAudioParameter*, N>& params,
                      const std::array<float, N>& values,
                      const std::function<bool (size_t)>& skip)
{
    bool wrote = false;
    // Every row is compared against the values held before the first write, so listeners reacting
    // to one write cannot change which later rows count as different.
    std::array<float, N> current {};
    for (size_t i = 0; i < N; ++i)
        current[i] = params[i] != nullptr ? keld::plainValueOf (*params[i]) : values[i];

    for (size_t i = 0; i < N; ++i)
    {
        auto* p = params[i];
        if (p == nullptr || (skip && skip (i)))
            continue;
        // Differences of 1e-6 or less are skipped, as in 0.5 against 0.5000005. Written as a
        // negation, it also skips a NaN value.
        if (! (std::abs (values[i] - current[i]) > 1.0e-6f))
            continue;

        // Each row gets its own begin and end gesture; the host receives the normalised form of
        // the plain value.
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (values[i]));
        p->endChangeGesture();
        wrote = true;
    }
    return wrote;
}
} // namespace

void KeldTarnProcessor::applyValues (const keld::tarn::Values& values)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (applyWholeArray (towerParams, values, {}))
        flushParametersToUndo();
}

void KeldTarnProcessor::applyHarpValues (const keld::rowandel::Values& values)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const bool wrote = applyWholeArray (harpParams, values, [] (size_t row)
    {
        // Momentary harp rows are never written from a value array.
        return keld::rowandel::getParamSpec ((int) row).kind == keld::ParamKind::momentary;
    });
    if (wrote)
        flushParametersToUndo();
}

keld::tarn::Values KeldTarnProcessor::currentTowerValues() const
{
    keld::tarn::Values values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = keld::plainValueOf (*towerParams[i]);
    return values;
}

keld::rowandel::Values KeldTarnProcessor::currentHarpValues() const
{
    keld::rowandel::Values values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = keld::plainValueOf (*harpParams[i]);
    return values;
}

void KeldTarnProcessor::keepRig (keld::rowandel::Values& harp) const
{
    using namespace keld::rowandel;
    // Overwrites these rows of the given array with the live values. When the array is later
    // applied, these rows equal the parameters and are skipped, so they stay as they are.
    for (const int row : { rowHold, rowTempo, rowRun, rowChannelIn, rowChannelOut, rowLowKey, rowHighKey, rowThru, rowClockOut })
        harp[(size_t) row] = keld::plainValueOf (*harpParams[(size_t) row]);
}

void KeldTarnProcessor::letTheHarpPlay()
{
    // Does nothing unless the instrument row, truncated to an int, is the tower.
    if ((int) keld::plainValueOf (*towerParams[(size_t) keld::tarn::rowInstrument]) != keld::tarn::instrumentTower)
        return;

    auto tower = currentTowerValues();
    tower[(size_t) keld::tarn::rowInstrument] = (float) keld::tarn::instrumentHarp;
    // Only the instrument row differs from the live values, so applyWholeArray writes just that
    // one row.
    applyValues (tower);
}

void KeldTarnProcessor::flushParametersToUndo()
{
    // The parameter tree records parameter changes in the undo manager only on its own timer,
    // which may run after a later transaction has begun. Copying the state makes it record them
    // now, in the transaction that is open.
    apvts.copyState();
}

//==============================================================================
void KeldTarnProcessor::postHeld()
{
    postMaterial (currentHeld.material);
    postLanes (currentHeld.lanes);
}

void KeldTarnProcessor::postMaterial (const keld::tarn::Material& material)
{
    // The compiled material is one large plain block; build it off the stack.
    auto compiled = std::make_unique<keld::tarn::Engine::EngineMaterial> (keld::tarn::Engine::EngineMaterial::from (material));
    towerEngine.pendingMaterial.post (*compiled);
}

void KeldTarnProcessor::postLanes (const keld::rowandel::Lanes& lanes)
{
    harpEngine.pendingLanes.post (lanes);
}

//==============================================================================
void KeldTarnProcessor::drainQueue (keld::tarn::TakeFifo& fifo, bool record)
{
    constexpr int chunk = 512;
    // The stack buffer of 512 events is refilled until a read returns nothing, so the queue is
    // emptied on every call.
    keld::tarn::TakeEvent buffer[chunk];

    for (;;)
    {
        const int n = fifo.read (buffer, chunk);
        if (n == 0)
            break;
        // Events are read even when not recording, so they are discarded rather than left in the
        // queue.
        if (record)
            takeEvents.insert (takeEvents.end(), buffer, buffer + n);
    }

    // Drop counts are collected on every call but added to the take only while recording.
    const auto dropped = fifo.collectDropped();
    if (record)
    {
        takeDropped += dropped.events;
        takeDroppedMarkers += dropped.markers;
    }
}

void KeldTarnProcessor::drainTake()
{
    JUCE_ASSERT_MESSAGE_THREAD

    drainQueue (towerEngine.takeFifo, takeRunning && ! takeFromHarp);
    drainQueue (harpEngine.takeFifo, takeRunning && takeFromHarp);
}

void KeldTarnProcessor::reportStatus (const juce::String& text)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (statusCallback)
        statusCallback (text);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host takes ownership of the new processor.
    return new KeldTarnProcessor();
}
