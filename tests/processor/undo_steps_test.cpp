/*
 * Checks the processor's undo history, where each step is one transaction named by a label plus a
 * millisecond stamp. A step holds the held state from before and after the change, along with
 * every parameter write made inside it. The fixture owns a processor and reads plain parameter
 * values back through each parameter's range. It makes steps in a fixed order: copy, change, name,
 * write values, add. The tests cover the name format, undo and redo of both halves before the
 * parameter tree's timer runs, lane edits and drawing gestures as single steps, and the limits on
 * step count and memory.
 */
#include "processor/PluginProcessor.h"

#include "processor/UndoSteps.h"
#include "support/PendingSlotProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace
{
using keld::rowandel::rowFirstLaneLength;
using keld::rowandel::rowFirstLaneOn;
using keld::rowandel::rowLanesOn;
using Edit = std::function<void (keld::rowandel::Material&, keld::rowandel::Values&)>;

// Row indexes into the tower parameters, used by the tests that write key and tempo.
constexpr int towerKey = 0;
constexpr int towerTempo = 9;

// Each test gets a fresh processor, so its history starts empty and its held state starts as name
// "INIT", factory 0.
class UndoSteps : public ::testing::Test
{
protected:
    // Declared before the processor, so the JUCE GUI runtime exists before the processor is built
    // and outlives it when the fixture is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> proc = std::make_unique<KeldTarnProcessor>();
    // The processor's own undo manager; the reference is only valid while proc holds the same
    // processor.
    juce::UndoManager& um = proc->undoManager;

    float tower (int row) const
    {
        auto* p = proc->towerParams[(size_t) row];
        // getValue is normalised to 0..1, and convertFrom0to1 maps it back through the parameter's
        // range to the plain value that the tests write and compare.
        return p->convertFrom0to1 (p->getValue());
    }

    float harp (int row) const
    {
        auto* p = proc->harpParams[(size_t) row];
        return p->convertFrom0to1 (p->getValue());
    }

    keld::rowandel::Values harpNow() const
    {
        keld::rowandel::Values v {};
        // Reads rows 0 to 68 into a zero-filled Values, so comparing two snapshots covers every
        // row these tests touch.
        for (int i = 0; i < 69; ++i)
            v[(size_t) i] = harp (i);
        return v;
    }

    keld::tarn::Values towerNow() const
    {
        keld::tarn::Values v {};
        for (int i = 0; i < 83; ++i)
            v[(size_t) i] = tower (i);
        return v;
    }

    /** Sets harp rows directly, outside the history, and lets the tree record nothing of it. */
    void setHarpQuietly (int row, float value)
    {
        auto* p = proc->harpParams[(size_t) row];
        // Writes through the host path, which the tree would record as an undoable change if it
        // were left alone.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        // copyState makes the tree take the pending value now instead of on its timer, so
        // clearUndoHistory below discards what it records and later steps start from an empty
        // history.
        proc->apvts.copyState();
        um.clearUndoHistory();
    }

    void clearPendingFlags()
    {
        // Resets what the probe saw on both pending slots, so a later isWaiting or lastPosted
        // reflects only posts made after this call.
        keld::PendingSlotProbe::forget (proc->towerEngine.pendingMaterial);
        keld::PendingSlotProbe::forget (proc->harpEngine.pendingLanes);
    }

    /** A step in the order every caller follows: copy, change, name, write values, add. */
    void makeStep (const juce::String& label, const std::function<void (KeldTarnProcessor::Held&)>& change,
                   const keld::tarn::Values* towerValues = nullptr,
                   const keld::rowandel::Values* harpValues = nullptr)
    {
        // The copy must be taken before change runs, because addHeldStep receives it as the state
        // that undo restores, while currentHeld becomes the redo state.
        const auto before = proc->currentHeld;
        change (proc->currentHeld);
        // The transaction is opened after the held change but before any parameter write, so the
        // writes and the held step land in this one named transaction and not in the previous
        // step.
        um.beginNewTransaction (keld::tarn::undo::stepName (label));
        if (towerValues != nullptr)
            proc->applyValues (*towerValues);
        if (harpValues != nullptr)
            proc->applyHarpValues (*harpValues);
        // Added last, after the parameter writes, so one undo takes back both halves together.
        proc->addHeldStep (before);
    }

    /** Labels of the undoable steps, newest first. */
    juce::StringArray undoLabels() const
    {
        juce::StringArray labels;
        for (const auto& n : um.getUndoDescriptions())
            labels.add (n.upToFirstOccurrenceOf (juce::String::charToString (0x1f), false, false));
        return labels;
    }
};

/** The name is exactly `label`, U+001F and a decimal number (a minus sign may lead). */
bool matchesStamp (const juce::String& name, const juce::String& label)
{
    // An empty label still needs the separator, so "" only matches names that start with U+001F.
    const auto prefix = label + juce::String::charToString (0x1f);
    if (! name.startsWith (prefix))
        return false;
    auto number = name.substring (prefix.length());
    if (number.startsWithChar ('-'))
        number = number.substring (1);
    // Rejects a bare separator and a lone minus sign, e.g. "X\x1f-5" leaves "5" and matches, while
    // "X\x1f-" leaves "" and fails.
    return number.isNotEmpty() && number.containsOnly ("0123456789");
}

// Builds 512 quarter-beat notes back to back, which spans exactly the 128 beats set below; seed
// shifts the last two fields so each ringer's clip differs, keeping them within 36 to 95 and 1 to
// 127.
keld::tarn::RingerClip fullClip (int seed)
{
    keld::tarn::RingerClip clip;
    for (int i = 0; i < 512; ++i)
        clip.notes.push_back ({ i * 0.25, 0.25, 36 + (i + seed) % 60, 1 + (i * 7 + seed) % 127 });
    clip.beats = 128.0;
    return clip;
}
} // namespace

//==============================================================================
TEST_F (UndoSteps, StepNamesCarryTheLabelAndTheTimeInMilliseconds)
{
    // Covers a one-letter label, an empty label, and labels with spaces and a pipe, which must all
    // pass through unchanged.
    for (const char* label : { "X", "", "DRAW NOTE", "LOAD  |  1" })
    {
        // The two clock reads bracket the call, so the stamp must fall between them.
        const auto from = juce::Time::currentTimeMillis();
        const auto name = keld::tarn::undo::stepName (label);
        const auto to = juce::Time::currentTimeMillis();

        EXPECT_TRUE (matchesStamp (name, label)) << name;
        // Parses everything after the first separator as a 64-bit integer of milliseconds.
        const auto stamp = name.fromFirstOccurrenceOf (juce::String::charToString (0x1f), false, false).getLargeIntValue();
        EXPECT_GE (stamp, from) << label;
        EXPECT_LE (stamp, to) << label;
    }

    // The transaction carries exactly the stamped name.
    makeStep ("RENAME", [] (auto& h) { h.name = "A"; });
    // makeStep names its transaction with stepName, so the undo description carries the stamp too.
    EXPECT_TRUE (matchesStamp (um.getUndoDescription(), "RENAME")) << um.getUndoDescription();
}

// Read-back rules shown by the cases: without a separator the whole name is the label and the time
// is 0. An empty label or an empty name reads as "CHANGE", and a stamp that is not a number reads
// as 0.
TEST (UndoStepNames, LabelAndTimeReadBack)
{
    namespace undo = keld::tarn::undo;
    const auto sep = juce::String::charToString (undo::separator);
    struct Case
    {
        juce::String name, label;
        juce::int64 millis;
    };
    const Case cases[] = {
        { "X" + sep + "1700000000000", "X", 1700000000000 },
        { sep + "1700000000000", "CHANGE", 1700000000000 },
        { "", "CHANGE", 0 },
        { "plain name", "plain name", 0 },
        { "X" + sep + "-5", "X", -5 },
        { "X" + sep + "junk", "X", 0 },
        { "A" + sep + "12" + sep + "B", "A", 12 }, // the first separator counts
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (undo::labelOf (c.name), c.label) << c.name;
        EXPECT_EQ (undo::millisOf (c.name), c.millis) << c.name;
    }

    const auto stamped = undo::stepName ("TEMPO  120 > 96");
    EXPECT_EQ (undo::labelOf (stamped), "TEMPO  120 > 96");
    // A one-minute tolerance only checks that the stamp is the current wall-clock time in
    // milliseconds, not seconds.
    EXPECT_NEAR ((double) undo::millisOf (stamped), (double) juce::Time::currentTimeMillis(), 60000.0);
}

//==============================================================================
TEST_F (UndoSteps, AddingAStepKeepsTheCurrentStateAndPostsBothHalves)
{
    // Cleared first, so the waiting checks below prove that addHeldStep itself posted both halves.
    clearPendingFlags();
    const auto before = proc->currentHeld;

    proc->currentHeld.name = "A";
    proc->currentHeld.factory = 7;
    proc->currentHeld.material.town = { { 50, 53, 57 } };
    proc->currentHeld.townFromClip = true;
    proc->currentHeld.clip = "town clip";
    proc->currentHeld.lanes.at (2, 5) = 0.25f;
    proc->currentHeld.harpClip = "harp clip";
    const auto made = proc->currentHeld;

    // The caller opens the transaction; addHeldStep only adds to whichever transaction is current.
    um.beginNewTransaction (keld::tarn::undo::stepName ("T"));
    proc->addHeldStep (before);

    // Left exactly as the caller made it, one action in the named transaction, both halves posted.
    EXPECT_EQ (proc->currentHeld.name, "A");
    EXPECT_EQ (proc->currentHeld.factory, 7);
    EXPECT_EQ (proc->currentHeld.material, made.material);
    EXPECT_EQ (proc->currentHeld.lanes, made.lanes);
    // A single action, even though name, factory, material, clip and lanes all changed.
    EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 1);
    EXPECT_TRUE (proc->towerEngine.pendingMaterial.isWaiting());
    EXPECT_TRUE (proc->harpEngine.pendingLanes.isWaiting());
    EXPECT_EQ (keld::PendingSlotProbe::lastPosted (proc->towerEngine.pendingMaterial).townCount, 1);
    EXPECT_EQ (keld::PendingSlotProbe::lastPosted (proc->harpEngine.pendingLanes), made.lanes);

    // Undo puts back every field and posts both halves again, whichever changed.
    clearPendingFlags();
    // Undo posts both the material and the lanes even if only one of them differed, so both
    // engines always follow the restored state.
    ASSERT_TRUE (um.undo());
    EXPECT_EQ (proc->currentHeld.name, "INIT");
    EXPECT_EQ (proc->currentHeld.factory, 0);
    EXPECT_EQ (proc->currentHeld.material, before.material);
    EXPECT_FALSE (proc->currentHeld.townFromClip);
    EXPECT_TRUE (proc->currentHeld.clip.isEmpty());
    EXPECT_EQ (proc->currentHeld.lanes, before.lanes);
    EXPECT_TRUE (proc->currentHeld.harpClip.isEmpty());
    EXPECT_TRUE (proc->towerEngine.pendingMaterial.isWaiting());
    EXPECT_TRUE (proc->harpEngine.pendingLanes.isWaiting());
    EXPECT_EQ (keld::PendingSlotProbe::lastPosted (proc->towerEngine.pendingMaterial).townCount, (int) before.material.town.size());
    EXPECT_EQ (keld::PendingSlotProbe::lastPosted (proc->harpEngine.pendingLanes), before.lanes);

    clearPendingFlags();
    ASSERT_TRUE (um.redo());
    EXPECT_EQ (proc->currentHeld.name, "A");
    EXPECT_EQ (proc->currentHeld.factory, 7);
    EXPECT_EQ (proc->currentHeld.material, made.material);
    EXPECT_TRUE (proc->currentHeld.townFromClip);
    EXPECT_EQ (proc->currentHeld.clip, "town clip");
    EXPECT_EQ (proc->currentHeld.lanes, made.lanes);
    EXPECT_EQ (proc->currentHeld.harpClip, "harp clip");
    EXPECT_TRUE (proc->towerEngine.pendingMaterial.isWaiting());
    EXPECT_TRUE (proc->harpEngine.pendingLanes.isWaiting());
    EXPECT_EQ (keld::PendingSlotProbe::lastPosted (proc->harpEngine.pendingLanes), made.lanes);
}

TEST_F (UndoSteps, AStepIsMadeEvenWhenNothingChanged)
{
    // No field changes, yet the step is still recorded, and undoing it leaves the initial state.
    makeStep ("SAME", [] (auto&) {});
    EXPECT_EQ (um.getUndoDescriptions().size(), 1);
    ASSERT_TRUE (um.undo());
    EXPECT_EQ (proc->currentHeld.name, "INIT");
}

//==============================================================================
// The parameter tree records its changes late, on its own timer. A step that is undone at once,
// before that timer ran, must still come back whole, and must redo whole.
TEST_F (UndoSteps, AStepWithParameterWritesUndoesAndRedoesBothHalvesAtOnce)
{
    // Snapshots of every row before the step, used to check that undo restores them exactly.
    const auto towerBefore = towerNow();
    const auto harpBefore = harpNow();

    auto towerAfter = towerBefore;
    towerAfter[towerTempo] = 140.0f;
    towerAfter[towerKey] = 5.0f;
    auto harpAfter = harpBefore;
    harpAfter[keld::rowandel::rowRate] = 3.0f;
    harpAfter[keld::rowandel::rowGate] = 0.8f;

    makeStep ("LOAD", [] (auto& h)
    {
        h.name = "PRESET";
        h.factory = 12;
        h.lanes.at (0, 0) = 7.0f;
    }, &towerAfter, &harpAfter);

    ASSERT_EQ (um.getUndoDescriptions().size(), 1);
    // Undone before the tree's timer has flushed the parameter writes, so the undo must rely on
    // what the step itself recorded.
    ASSERT_TRUE (um.undo());  // no timer has run
    EXPECT_EQ (proc->currentHeld.name, "INIT");
    EXPECT_EQ (proc->currentHeld.factory, 0);
    EXPECT_FLOAT_EQ (proc->currentHeld.lanes.at (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (tower (towerTempo), towerBefore[towerTempo]);
    EXPECT_FLOAT_EQ (tower (towerKey), towerBefore[towerKey]);
    EXPECT_FLOAT_EQ (harp (keld::rowandel::rowRate), harpBefore[keld::rowandel::rowRate]);
    // A tolerance is used because the gate value goes through the parameter's normalised range and
    // may not round-trip exactly.
    EXPECT_NEAR (harp (keld::rowandel::rowGate), harpBefore[keld::rowandel::rowGate], 1e-4f);

    // The tree's timer after the undo records nothing new, so the step can still be redone.
    proc->apvts.copyState();
    ASSERT_TRUE (um.canRedo());
    ASSERT_TRUE (um.redo());
    EXPECT_EQ (proc->currentHeld.name, "PRESET");
    EXPECT_EQ (proc->currentHeld.factory, 12);
    EXPECT_FLOAT_EQ (proc->currentHeld.lanes.at (0, 0), 7.0f);
    EXPECT_FLOAT_EQ (tower (towerTempo), 140.0f);
    EXPECT_FLOAT_EQ (tower (towerKey), 5.0f);
    EXPECT_FLOAT_EQ (harp (keld::rowandel::rowRate), 3.0f);
    EXPECT_NEAR (harp (keld::rowandel::rowGate), 0.8f, 1e-4f);
}

TEST_F (UndoSteps, TwoStepsInQuickSuccessionStayTwoSteps)
{
    auto first = towerNow();
    first[towerTempo] = 130.0f;
    auto second = first;
    second[towerTempo] = 150.0f;
    second[towerKey] = 2.0f;

    makeStep ("FIRST", [] (auto& h) { h.name = "ONE"; }, &first);
    makeStep ("SECOND", [] (auto& h) { h.name = "TWO"; }, &second);

    // Two steps made back to back stay separate and are listed newest first.
    EXPECT_EQ (undoLabels(), juce::StringArray ({ "SECOND", "FIRST" }));

    ASSERT_TRUE (um.undo());
    EXPECT_EQ (proc->currentHeld.name, "ONE");
    EXPECT_FLOAT_EQ (tower (towerTempo), 130.0f);
    // Only the second step touched the key, so one undo returns it to its default.
    EXPECT_FLOAT_EQ (tower (towerKey), keld::tarn::getParamSpec (towerKey).defaultValue);

    ASSERT_TRUE (um.undo());
    EXPECT_EQ (proc->currentHeld.name, "INIT");
    EXPECT_FLOAT_EQ (tower (towerTempo), keld::tarn::getParamSpec (towerTempo).defaultValue);

    ASSERT_TRUE (um.redo());
    EXPECT_EQ (proc->currentHeld.name, "ONE");
    EXPECT_FLOAT_EQ (tower (towerTempo), 130.0f);
    ASSERT_TRUE (um.redo());
    EXPECT_EQ (proc->currentHeld.name, "TWO");
    EXPECT_FLOAT_EQ (tower (towerTempo), 150.0f);
    EXPECT_FLOAT_EQ (tower (towerKey), 2.0f);
}

//==============================================================================
TEST_F (UndoSteps, EditLaneSwitchesLanesOnOnlyThroughTheLanesOwnSwitch)
{
    // Each case sets the lane's own switch and LANES quietly, then checks that a lane edit only
    // ever raises LANES and never changes the lane's own switch.
    constexpr int lane = keld::rowandel::laneGate;
    struct Case { float laneOn; float lanesOn; float lanesAfter; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f },  // a lane that is off leaves LANES off
        { 1.0f, 0.0f, 1.0f },  // a lane that is on switches LANES on
        { 0.0f, 1.0f, 1.0f },  // and nothing switches it off
        { 1.0f, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        setHarpQuietly (rowFirstLaneOn + lane, c.laneOn);
        setHarpQuietly (rowLanesOn, c.lanesOn);
        const auto lanesBefore = proc->currentHeld.lanes;

        // The edit writes all 32 steps of the gate lane; the second argument, the harp values, is
        // ignored.
        proc->editLane (lane, "CLEAR", [] (auto& lanes, auto&)
        {
            for (int s = 0; s < 32; ++s)
                lanes.at (lane, s) = 0.9f;
        });

        EXPECT_FLOAT_EQ (harp (rowLanesOn), c.lanesAfter) << c.laneOn << " " << c.lanesOn;
        EXPECT_FLOAT_EQ (harp (rowFirstLaneOn + lane), c.laneOn) << "editLane never switches its lane";
        EXPECT_FLOAT_EQ (proc->currentHeld.lanes.at (lane, 31), 0.9f);
        ASSERT_EQ (undoLabels(), juce::StringArray ({ "CLEAR" }));

        // Undo restores both the lanes and the LANES switch as they were before the edit.
        ASSERT_TRUE (um.undo());
        EXPECT_EQ (proc->currentHeld.lanes, lanesBefore);
        EXPECT_FLOAT_EQ (harp (rowLanesOn), c.lanesOn);
        ASSERT_TRUE (um.redo());
        EXPECT_FLOAT_EQ (proc->currentHeld.lanes.at (lane, 0), 0.9f);
        EXPECT_FLOAT_EQ (harp (rowLanesOn), c.lanesAfter);

        // Clears history and lanes so each case starts from the same state.
        um.clearUndoHistory();
        proc->currentHeld.lanes = {};
    }
}

TEST_F (UndoSteps, EveryLaneEditIsOneNamedStep)
{
    constexpr int lane = keld::rowandel::laneVelocity;
    const auto laneOf = [] (const keld::rowandel::Lanes& l, int step) { return l.at (lane, step); };
    // Rotates only the first `length` steps; positive `by` shifts left. The double modulo keeps
    // the index non-negative, e.g. length 8, s 0, by -1 gives ((0 - 1) % 8 + 8) % 8 = 7.
    const auto rotateBy = [] (int by)
    {
        return Edit ([by] (auto& lanes, auto& values)
        {
            // The length is read from the harp values that editLane hands in, so edits follow the
            // lane's current length, here 8.
            const int length = (int) values[(size_t) (rowFirstLaneLength + lane)];
            std::array<float, 32> old {};
            for (int s = 0; s < 32; ++s)
                old[(size_t) s] = lanes.at (lane, s);
            for (int s = 0; s < length; ++s)
                lanes.at (lane, s) = old[(size_t) (((s + by) % length + length) % length)];
        });
    };

    struct Case { const char* label; Edit edit; };
    const Case cases[] = {
        { "RANDOM", [] (auto& lanes, auto& values)
          {
              // A fixed seed makes the roll repeatable, so redo can be compared against the first
              // result.
              juce::Random random (99);
              keld::rowandel::rollLane (values, lanes, lane, 1.0f, random);
          } },
        { "SHIFT LEFT", rotateBy (1) },
        { "SHIFT RIGHT", rotateBy (-1) },
        { "REVERSE", [] (auto& lanes, auto& values)
          {
              const int length = (int) values[(size_t) (rowFirstLaneLength + lane)];
              // Swaps from both ends toward the middle, so only steps 0 to length - 1 are
              // reversed.
              for (int a = 0, b = length - 1; a < b; ++a, --b)
                  std::swap (lanes.at (lane, a), lanes.at (lane, b));
          } },
        { "CLEAR", [] (auto& lanes, auto&)
          {
              for (int s = 0; s < 32; ++s)
                  lanes.at (lane, s) = keld::rowandel::laneNeutralValues[lane];
          } },
        { "RESET", [] (auto& lanes, auto& values)
          {
              for (int s = 0; s < 32; ++s)
                  lanes.at (lane, s) = keld::rowandel::laneNeutralValues[lane];
              // RESET also changes a harp value, so its undo must restore the length of 8 as well
              // as the lane.
              values[(size_t) (rowFirstLaneLength + lane)] = 16.0f;
          } },
    };

    // Start from a shaped lane, switched off, with LANES off and a short length.
    for (int s = 0; s < 32; ++s)
        proc->currentHeld.lanes.at (lane, s) = 0.1f + 0.02f * (float) s;
    // Lane off, LANES off and length 8, so any switch or length change made by an edit shows up in
    // the undo checks.
    setHarpQuietly (rowFirstLaneOn + lane, 0.0f);
    setHarpQuietly (rowLanesOn, 0.0f);
    setHarpQuietly (rowFirstLaneLength + lane, 8.0f);

    juce::StringArray labels;
    for (const auto& c : cases)
    {
        const auto lanesBefore = proc->currentHeld.lanes;
        const auto valuesBefore = harpNow();

        // Each edit must become exactly one new step, stamped with its label.
        proc->editLane (lane, c.label, c.edit);
        // Inserted at the front because undoLabels lists the newest step first.
        labels.insert (0, c.label);

        const auto lanesAfter = proc->currentHeld.lanes;
        const auto valuesAfter = harpNow();
        EXPECT_TRUE (matchesStamp (um.getUndoDescription(), c.label)) << c.label;
        EXPECT_EQ (undoLabels(), labels) << c.label;

        ASSERT_TRUE (um.undo()) << c.label;
        for (int s = 0; s < 32; ++s)
            EXPECT_FLOAT_EQ (laneOf (proc->currentHeld.lanes, s), laneOf (lanesBefore, s)) << c.label << " " << s;
        EXPECT_EQ (proc->currentHeld.lanes, lanesBefore) << c.label;
        // Undo must restore every harp row, not just the lane data.
        EXPECT_EQ (harpNow(), valuesBefore) << c.label;

        ASSERT_TRUE (um.redo()) << c.label;
        EXPECT_EQ (proc->currentHeld.lanes, lanesAfter) << c.label;
        EXPECT_EQ (harpNow(), valuesAfter) << c.label;
    }

    // The roll switched the lane and LANES on and set a length; all six undo back to the start.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE (um.undo());
    EXPECT_FLOAT_EQ (harp (rowFirstLaneOn + lane), 0.0f);
    EXPECT_FLOAT_EQ (harp (rowLanesOn), 0.0f);
    EXPECT_FLOAT_EQ (harp (rowFirstLaneLength + lane), 8.0f);
    // Step 31 lies beyond length 8, so only CLEAR and RESET changed it, and undoing them restores
    // the shaped value.
    EXPECT_FLOAT_EQ (laneOf (proc->currentHeld.lanes, 31), 0.1f + 0.02f * 31.0f);
}

TEST_F (UndoSteps, AnEditThatChangesNothingIsStillAStep)
{
    proc->editLane (keld::rowandel::laneNote, "NOTHING", [] (auto&, auto&) {});
    EXPECT_EQ (undoLabels(), juce::StringArray ({ "NOTHING" }));
}

TEST_F (UndoSteps, AKnobMovedJustBeforeALaneEditKeepsItsOwnStep)
{
    // A knob turned in its own step, which the tree's timer has not yet recorded.
    auto* swing = proc->harpParams[keld::rowandel::rowSwing];
    // The knob gets its own named transaction; the tree has not yet recorded the value, because
    // its timer has not run.
    um.beginNewTransaction (keld::tarn::undo::stepName ("SWING"));
    swing->beginChangeGesture();
    swing->setValueNotifyingHost (swing->convertTo0to1 (0.4f));
    swing->endChangeGesture();

    // The lane edit must not fold the pending knob value into its own step, so two steps result.
    proc->editLane (keld::rowandel::laneNote, "REVERSE", [] (auto& lanes, auto&) { lanes.at (0, 0) = 3.0f; });
    EXPECT_EQ (undoLabels(), juce::StringArray ({ "REVERSE", "SWING" }));

    ASSERT_TRUE (um.undo());
    EXPECT_FLOAT_EQ (proc->currentHeld.lanes.at (0, 0), 0.0f);
    // The first undo takes back only the lane edit, and the swing value stays.
    EXPECT_NEAR (harp (keld::rowandel::rowSwing), 0.4f, 1e-4f);
    ASSERT_TRUE (um.undo());
    EXPECT_NEAR (harp (keld::rowandel::rowSwing), keld::rowandel::getParamSpec (keld::rowandel::rowSwing).defaultValue, 1e-4f);
}

//==============================================================================
TEST_F (UndoSteps, ADrawingGestureIsOneStepFromItsFirstChangeToTheRelease)
{
    // Lane 0 on, lane 6 off, the drawn lanes 2 and 5 off, LANES off.
    for (int lane = 0; lane < 7; ++lane)
        setHarpQuietly (rowFirstLaneOn + lane, lane == 0 ? 1.0f : 0.0f);
    setHarpQuietly (rowLanesOn, 0.0f);
    // Taken after the quiet setup, so these are the values and lanes that one undo of the gesture
    // must bring back.
    const auto valuesBefore = harpNow();
    const auto lanesBefore = proc->currentHeld.lanes;

    // The lanes view: the state is kept at the first change; each drag writes and posts.
    proc->laneEditBefore = proc->currentHeld;
    for (int s = 0; s < 6; ++s)
    {
        proc->currentHeld.lanes.at (2, s) = 0.3f;
        // Each drag posts the lanes to the engine at once, so it sounds during the gesture.
        proc->postLanes (proc->currentHeld.lanes);
    }
    proc->currentHeld.lanes.at (5, 9) = 0.5f;
    proc->postLanes (proc->currentHeld.lanes);

    // The release compares against the kept state, makes one named step, and clears
    // laneEditBefore.
    proc->endLaneEdit ("DRAW");

    EXPECT_FALSE (proc->laneEditBefore.has_value());
    ASSERT_EQ (um.getUndoDescriptions().size(), 1);
    EXPECT_TRUE (matchesStamp (um.getUndoDescription(), "DRAW")) << um.getUndoDescription();
    for (int lane = 0; lane < 7; ++lane)
    {
        // Lanes 2 and 5 were drawn and are switched on, lane 0 was already on, and the others stay
        // off; LANES is switched on too.
        const float expected = (lane == 0 || lane == 2 || lane == 5) ? 1.0f : 0.0f;
        EXPECT_FLOAT_EQ (harp (rowFirstLaneOn + lane), expected) << lane;
    }
    EXPECT_FLOAT_EQ (harp (rowLanesOn), 1.0f);

    // Released twice: still one step.
    proc->endLaneEdit ("DRAW");
    EXPECT_EQ (um.getUndoDescriptions().size(), 1);

    // One undo takes back every drag and the switches together; redo brings them all back.
    const auto lanesAfter = proc->currentHeld.lanes;
    const auto valuesAfter = harpNow();
    ASSERT_TRUE (um.undo());
    EXPECT_EQ (proc->currentHeld.lanes, lanesBefore);
    EXPECT_EQ (harpNow(), valuesBefore);
    // Undo posts the restored lanes to the engine as well as restoring the held state.
    EXPECT_EQ (keld::PendingSlotProbe::lastPosted (proc->harpEngine.pendingLanes), lanesBefore);
    ASSERT_TRUE (um.redo());
    EXPECT_EQ (proc->currentHeld.lanes, lanesAfter);
    EXPECT_EQ (harpNow(), valuesAfter);
}

TEST_F (UndoSteps, AGestureThatChangedNothingMakesNoStep)
{
    // "unchanged" writes the value the lane already holds. A NaN compares unequal even to itself,
    // so that write counts as a change and makes a step.
    struct Case { const char* what; float value; bool step; };
    const Case cases[] = {
        { "unchanged", 0.75f, false },        // lane 2 is VELOCITY, neutral 0.75
        { "not a number", std::numeric_limits<float>::quiet_NaN(), true },
    };

    for (const auto& c : cases)
    {
        um.clearUndoHistory();
        proc->laneEditBefore = proc->currentHeld;
        proc->currentHeld.lanes.at (2, 4) = c.value;
        // The release always clears the kept state, whether or not it makes a step.
        proc->endLaneEdit ("DRAW");

        EXPECT_FALSE (proc->laneEditBefore.has_value()) << c.what;
        EXPECT_EQ (um.getUndoDescriptions().size(), c.step ? 1 : 0) << c.what;
        proc->currentHeld.lanes = {};
    }

    // Without a gesture under way nothing happens.
    um.clearUndoHistory();
    // laneEditBefore is empty here, so the release has nothing to compare against and records
    // nothing.
    proc->endLaneEdit ("DRAW");
    EXPECT_EQ (um.getUndoDescriptions().size(), 0);
}

//==============================================================================
TEST_F (UndoSteps, SettingAHarpParameterIsAlwaysOneGestureAndUndoesAtOnce)
{
    // Counts gesture starts and ends reported by one parameter, to check that each plain write is
    // wrapped in exactly one gesture.
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        int begins = 0, ends = 0;
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends) += 1; }
    } counter;

    struct Case { int row; float value; float reads; };
    // The third case writes 40 to lane 6's length and reads 32, so the value is limited to the
    // parameter's range; the second case repeats a value and must still make one gesture.
    const Case cases[] = {
        { rowFirstLaneLength, 8.0f, 8.0f },
        { rowFirstLaneLength, 8.0f, 8.0f },    // unchanged, still written
        { rowFirstLaneLength + 6, 40.0f, 32.0f },
        { keld::rowandel::rowGate, 0.45f, 0.45f },
    };

    for (const auto& c : cases)
    {
        auto* p = proc->harpParams[(size_t) c.row];
        counter.begins = counter.ends = 0;
        p->addListener (&counter);
        // The listener is attached only around this call, so only its gestures are counted.
        proc->setHarpParameterPlain (c.row, c.value);
        p->removeListener (&counter);

        EXPECT_EQ (counter.begins, 1) << c.row;
        EXPECT_EQ (counter.ends, 1) << c.row;
        EXPECT_NEAR (harp (c.row), c.reads, 1e-4f) << c.row;
    }

    // A length set as its own step comes back with an undo made at once.
    um.clearUndoHistory();
    const float before = harp (rowFirstLaneLength + 3);
    // Opened by the caller, so the length write inside it can be undone at once, before the tree's
    // timer runs.
    um.beginNewTransaction (keld::tarn::undo::stepName ("GATE LENGTH"));
    proc->setHarpParameterPlain (rowFirstLaneLength + 3, 5.0f);
    ASSERT_TRUE (um.undo());
    EXPECT_FLOAT_EQ (harp (rowFirstLaneLength + 3), before);
}

//==============================================================================
TEST_F (UndoSteps, SmallStepsAreAllKeptUpToTheUnitLimit)
{
    for (int i = 0; i < 60; ++i)
    {
        um.beginNewTransaction (keld::tarn::undo::stepName ("LENGTH " + juce::String (i)));
        // Cycles the length through 1 to 32, so each step differs from the one before it.
        proc->setHarpParameterPlain (rowFirstLaneLength, (float) (1 + i % 32));
    }
    EXPECT_EQ (um.getUndoDescriptions().size(), 60);
    // Sixty small parameter steps stay well within the unit limit, so none are dropped.
    EXPECT_LE (um.getNumberOfUnitsTakenUpByStoredCommands(), 30000);
}

TEST_F (UndoSteps, TheHistoryKeepsFiftyStepsAndCountsWhatTheyHold)
{
    // Four full clips: each step keeps two copies of them.
    for (int r = 0; r < 4; ++r)
        proc->currentHeld.material.ringerClips[(size_t) r] = fullClip (r);
    // Bytes of the four clips' notes, used to bound the units each kept step takes up.
    const auto clipBytes = (int) (4 * 512 * sizeof (keld::tarn::ClipNote));

    // 120 steps, each changing one note so that every step's state differs from the last.
    for (int i = 0; i < 120; ++i)
        makeStep ("STEP " + juce::String (i), [i] (auto& h)
        {
            h.name = "S" + juce::String (i);
            h.material.ringerClips[0].notes[0].note = 40 + i % 40;
        });

    // Never fewer than 50, and the oldest go first.
    const auto labels = undoLabels();
    // Only the newest 50 of the 120 steps are kept: STEP 119 down to STEP 70.
    ASSERT_EQ (labels.size(), 50);
    EXPECT_EQ (labels[0], "STEP 119");
    EXPECT_EQ (labels[49], "STEP 70");

    // The units kept reflect the clips each step holds, so the limit bounds the memory.
    const int units = um.getNumberOfUnitsTakenUpByStoredCommands();
    // Each step holds its before and after states, so each has two copies of the clips; 50 steps
    // therefore take at least 2 and fewer than 4 times the clip bytes.
    EXPECT_GE (units, 50 * 2 * clipBytes);
    EXPECT_LT (units, 50 * 4 * clipBytes);

    // Every kept step still undoes to its own state.
    for (int i = 119; i >= 70; --i)
    {
        EXPECT_EQ (proc->currentHeld.name, "S" + juce::String (i));
        ASSERT_TRUE (um.undo());
    }
    // Undoing STEP 70 restores the state it recorded as before, which STEP 69 left, and nothing
    // older remains.
    EXPECT_EQ (proc->currentHeld.name, "S69");
    EXPECT_FALSE (um.canUndo());
}
