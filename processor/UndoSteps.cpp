// Undo steps: every change of the sound is one named transaction in the processor's undo
// manager. Parameter changes are recorded by the parameter tree; the held state (material,
// lanes, names) is recorded by a swap action that keeps the state before and after.

#include "processor/UndoSteps.h"

#include "processor/PluginProcessor.h"

#include <limits>
#include <memory>

namespace
{
/** The memory a held state keeps beyond its own object: the town's chords, the clip bells, the
    ringer clips' notes and the texts. The undo manager's unit is the byte (the parameter tree's
    own actions count `sizeof` of themselves), so a step that carries four full clips weighs what
    it really costs and the history stays bounded. */
size_t heapBytes (const KeldTarnProcessor::Held& held)
{
    const auto textBytes = [] (const juce::String& s) { return s.isEmpty() ? (size_t) 0 : s.getNumBytesAsUTF8() + 1; };

    const auto& m = held.material;
    size_t bytes = m.town.capacity() * sizeof (m.town[0]);
    for (const auto& chord : m.town)
        bytes += chord.capacity() * sizeof (int);

    bytes += m.bells.capacity() * sizeof (int);

    for (const auto& clip : m.ringerClips)
        bytes += clip.notes.capacity() * sizeof (keld::tarn::ClipNote);

    if (m.myTouch.capacity() > std::string().capacity())
        bytes += m.myTouch.capacity() + 1;

    return bytes + textBytes (held.name) + textBytes (held.clip) + textBytes (held.harpClip);
}

} // namespace

//==============================================================================
namespace keld::tarn::undo
{
juce::String stepName (const juce::String& label)
{
    return label + juce::String::charToString (separator) + juce::String (juce::Time::currentTimeMillis());
}

juce::String labelOf (const juce::String& stamped)
{
    const auto label = stamped.upToFirstOccurrenceOf (juce::String::charToString (separator), false, false);
    return label.isEmpty() ? juce::String ("CHANGE") : label;
}

juce::int64 millisOf (const juce::String& stamped)
{
    const int at = stamped.indexOfChar (separator);
    return at < 0 ? 0 : stamped.substring (at + 1).getLargeIntValue();
}
} // namespace keld::tarn::undo

//==============================================================================
void KeldTarnProcessor::addHeldStep (const Held& before)
{
    JUCE_ASSERT_MESSAGE_THREAD

    /** Swaps the whole held state between before and after; both halves go to the engines on
        every swap. */
    class HeldSwap : public juce::UndoableAction
    {
    public:
        HeldSwap (KeldTarnProcessor* owner, const Held& beforeState, const Held& afterState)
            : processor (owner), before (beforeState), after (afterState)
        {
        }

        bool perform() override
        {
            // The step is made after the change: the first perform finds the current state
            // already as it should be, and already posted.
            if (firstPerform)
            {
                firstPerform = false;
                return true;
            }

            processor->currentHeld = after;
            processor->postHeld();
            return true;
        }

        bool undo() override
        {
            processor->currentHeld = before;
            processor->postHeld();
            return true;
        }

        int getSizeInUnits() override
        {
            const auto bytes = sizeof (*this) + heapBytes (before) + heapBytes (after);
            return (int) juce::jmin (bytes, (size_t) std::numeric_limits<int>::max() / 4);
        }

    private:
        KeldTarnProcessor* processor;
        Held before;
        Held after;
        bool firstPerform = true;
    };

    // Parameter values written for this step (by whatever means) are recorded now, in the
    // transaction that is open, not later on the tree's timer, where they could land in the next
    // step or be missed by an immediate undo.
    flushParametersToUndo();

    postHeld();
    undoManager.perform (new HeldSwap (this, before, currentHeld));
}

//==============================================================================
void KeldTarnProcessor::editLane (int lane, const juce::String& label,
                                  const std::function<void (keld::rowandel::Material&, keld::rowandel::Values&)>& edit)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const Held before = currentHeld;
    auto values = currentHarpValues();

    edit (currentHeld.lanes, values);

    if (lane >= 0 && lane < keld::rowandel::numLanes)
    {
        auto& lanesOn = values[(size_t) keld::rowandel::rowLanesOn];
        lanesOn = juce::jmax (lanesOn, values[(size_t) (keld::rowandel::rowFirstLaneOn + lane)]);
    }

    // Anything still waiting in the tree belongs to the step before this one.
    flushParametersToUndo();
    undoManager.beginNewTransaction (keld::tarn::undo::stepName (label));
    applyHarpValues (values);
    addHeldStep (before);
}

void KeldTarnProcessor::endLaneEdit (const juce::String& label)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! laneEditBefore.has_value())
        return;

    const Held before = std::move (*laneEditBefore);
    laneEditBefore.reset();

    std::array<bool, (size_t) keld::rowandel::numLanes> changed {};
    bool anyChanged = false;

    for (int lane = 0; lane < keld::rowandel::numLanes; ++lane)
    {
        for (int step = 0; step < keld::rowandel::stepsPerLane; ++step)
        {
            // A step that is not a number never equals anything, so it counts as changed.
            if (! (before.lanes.at (lane, step) == currentHeld.lanes.at (lane, step)))
            {
                changed[(size_t) lane] = true;
                anyChanged = true;
                break;
            }
        }
    }

    if (! anyChanged)
        return;

    auto values = currentHarpValues();
    for (int lane = 0; lane < keld::rowandel::numLanes; ++lane)
        if (changed[(size_t) lane])
            values[(size_t) (keld::rowandel::rowFirstLaneOn + lane)] = 1.0f;
    values[(size_t) keld::rowandel::rowLanesOn] = 1.0f;

    flushParametersToUndo();
    undoManager.beginNewTransaction (keld::tarn::undo::stepName (label));
    applyHarpValues (values);
    addHeldStep (before);
}

//==============================================================================
void KeldTarnProcessor::setHarpParameterPlain (int index, float value)
{
    JUCE_ASSERT_MESSAGE_THREAD

    jassert (index >= 0 && index < numHarpParams);
    auto* p = harpParams[(size_t) index];
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (value));
    p->endChangeGesture();

    // Recorded now, in the transaction the caller has open.
    flushParametersToUndo();
}

//==============================================================================
bool KeldTarnProcessor::undoStep()
{
    JUCE_ASSERT_MESSAGE_THREAD

    flushParametersToUndo();
    return undoManager.undo();
}

bool KeldTarnProcessor::redoStep()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A move made after the undo and still waiting in the tree is newer than the steps to redo:
    // recorded now it wipes them, as it would a moment later on the tree's timer.
    flushParametersToUndo();
    return undoManager.redo();
}
