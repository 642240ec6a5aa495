/*
 * Tests the processor as one object on the message thread. It covers the parameter set built from
 * the tower and harp tables, the texts and ranges a host sees, the buses and flags, the state
 * after construction and after preparation, and a block that stays silent and allocates nothing.
 * It also covers the timer's draining of take events and how the value-writing helpers deal with
 * gestures, clamping and undo. A fixture builds a new processor for each test, and two helpers
 * look up a parameter by ID and format a plain value the way a host would. Pending slots are
 * inspected through PendingSlotProbe, which exposes the last posted value and the slot's lock.
 */
#include "processor/PluginProcessor.h"

#include "support/AllocationCounter.h"
#include "support/PendingSlotProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
class ProcessorFrame : public ::testing::Test
{
protected:
    // Declared before proc, so the JUCE message manager exists before the processor is built.
    // Members are destroyed in reverse order, so it also outlives the processor.
    juce::ScopedJuceInitialiser_GUI gui;
    // A new processor for every test. ConstructionState shows that building it already starts the
    // timer and fills both pending slots.
    std::unique_ptr<KeldTarnProcessor> proc = std::make_unique<KeldTarnProcessor>();

    // ASSERT_* can only be used in functions that return void. So a missing ID is recorded as a
    // failure that names the ID, and null is handed back.
    juce::RangedAudioParameter* param (const juce::String& id) const
    {
        auto* p = proc->apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return p;
    }

    // Does what a host does: turns the plain value into the normalised 0..1 form, then asks the
    // parameter for its text. A maximum length of 0 asks for the full text.
    juce::String text (const juce::String& id, float plain) const
    {
        auto* p = param (id);
        return p->getText (p->convertTo0to1 (plain), 0);
    }
};

/** Counts gesture begins and ends on the parameters it listens to. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Plain ints: in these tests the values are set on the test's own thread, so the callbacks
    // arrive there.
    int begins = 0, ends = 0;
    void parameterValueChanged (int, float) override {}
    // Each start adds to begins and each end adds to ends. One written parameter therefore shows
    // as one of each.
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends) += 1; }
};
} // namespace

//==============================================================================
TEST_F (ProcessorFrame, ParameterSetFollowsBothTablesInOrder)
{
    const auto& params = proc->getParameters();
    // 152 parameters: the 83 tower rows come first, then the 69 harp rows.
    ASSERT_EQ (params.size(), 152);

    for (int i = 0; i < 152; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr) << i;
        EXPECT_EQ (p->getVersionHint(), 1) << i;

        // Index 83 is the first harp row, so harp table row i - 83 sits at processor index i.
        const bool harp = i >= 83;
        const auto& row = harp ? keld::rowandel::getParamSpec (i - 83) : keld::tarn::getParamSpec (i);
        // Both tables have rows such as 'tempo', so harp IDs get the 'harp_' prefix and harp names
        // the 'HARP ' prefix. Tower 'tempo' is at 9 and 'harp_tempo' at 94.
        EXPECT_EQ (p->getParameterID(), (harp ? "harp_" : "") + row.id) << i;
        // A maximum length of 100 keeps names from being shortened before they are compared.
        EXPECT_EQ (p->getName (100), (harp ? "HARP " : "") + row.name) << i;
        EXPECT_EQ (p->getLabel(), row.unit) << i;

        // Kind, range and default from the row.
        switch (row.kind)
        {
            // A momentary row is not a parameter type of its own. It is a float parameter like a
            // real row, with the same 0.0001 step.
            case keld::ParamKind::real:
            case keld::ParamKind::momentary:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr) << i;
                EXPECT_FLOAT_EQ (p->getNormalisableRange().start, row.min) << i;
                EXPECT_FLOAT_EQ (p->getNormalisableRange().end, row.max) << i;
                EXPECT_FLOAT_EQ (p->getNormalisableRange().interval, 0.0001f) << i;
                break;
            case keld::ParamKind::integer:
                EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr) << i;
                break;
            case keld::ParamKind::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr) << i;
                break;
            case keld::ParamKind::choice:
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (c, nullptr) << i;
                EXPECT_EQ (c->choices, row.choices) << i;
                break;
            }
            default:
                ADD_FAILURE() << "unexpected kind at " << i;
        }
        // The default is stored normalised, so it is mapped back through the range before it is
        // compared with the row's plain default.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue, 1e-4) << i;
    }

    struct Named { int index; const char* id; const char* name; };
    // These positions are pinned by literal values, so a reordered table cannot pass just because
    // both sides read the same table.
    const Named spots[] = {
        { 0, "key", "KEY" }, { 9, "tempo", "TEMPO" }, { 17, "rA_method", "METHOD A" },
        { 81, "rD_rekey", "RE-KEY D" }, { 82, "instrument", "INSTRUMENT" },
        { 83, "harp_mode", "HARP MODE" }, { 94, "harp_tempo", "HARP TEMPO" },
        { 135, "harp_freeze", "HARP FREEZE" }, { 151, "harp_clockOut", "HARP CLOCK OUT" },
    };
    for (const auto& s : spots)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[s.index]);
        EXPECT_EQ (p->getParameterID(), juce::String (s.id));
        EXPECT_EQ (p->getName (100), juce::String (s.name));
    }

    // The lookup tables point at the same parameters, in table order.
    for (int i = 0; i < 83; ++i)
    {
        // The lookup arrays are indexed by row. The raw pointers must be the same atomics the tree
        // hands out for each row's ID.
        EXPECT_EQ (proc->towerParams[(size_t) i], params[i]);
        EXPECT_EQ (proc->towerRaw[(size_t) i], proc->apvts.getRawParameterValue (keld::tarn::getParamSpec (i).id));
    }
    for (int i = 0; i < 69; ++i)
    {
        // Harp row i maps to processor parameter 83 + i, and its raw value is looked up by the
        // prefixed ID from harpId.
        EXPECT_EQ (proc->harpParams[(size_t) i], params[83 + i]);
        EXPECT_EQ (proc->harpRaw[(size_t) i], proc->apvts.getRawParameterValue (KeldTarnProcessor::harpId (i)));
    }
}

TEST_F (ProcessorFrame, ValueTextsAsTheHostShowsThem)
{
    struct Case { const char* id; float value; const char* text; };
    // Every value goes through the fixture's text helper, so it makes the normalised round trip
    // first. On the momentary rows, 0.5 already reads ON and 0.4 reads OFF.
    const Case cases[] = {
        { "tempo", 112.0f, "112.0 BPM" },
        { "tempo", 240.0f, "240.0 BPM" },
        { "colour", 0.125f, "13%" },
        { "colour", 0.6f, "60%" },
        { "rA_gate", 2.0f, "200%" },
        { "rA_gate", 0.6f, "60%" },
        { "swing", 0.75f, "75%" },
        { "harp_tempo", 112.0f, "112.0 BPM" },
        { "harp_rubber", 0.5f, "+50%" },
        { "harp_rubber", -0.5f, "-50%" },
        { "harp_rubber", 0.0f, "0%" },
        { "harp_rubber", 0.004f, "+0%" },
        { "harp_ratchetShape", -0.25f, "-25%" },
        { "harp_gate", 0.45f, "45%" },
        { "harp_freeze", 0.5f, "ON" },
        { "harp_freeze", 0.4f, "OFF" },
        { "harp_rest", 0.0f, "OFF" },
        // Toggles, integers and choices keep the framework's texts.
        { "latch", 1.0f, "On" },
        { "bells", 6.0f, "6" },
        { "key", 9.0f, "A" },
        { "instrument", 2.0f, "TOWER INTO HARP" },
        { "harp_rate", 5.0f, "1/16" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (text (c.id, c.value), juce::String (c.text)) << c.id << " " << c.value;
}

TEST_F (ProcessorFrame, SkewedRowsPutTheirCentreMidTravelAndTheRestAreLinear)
{
    struct Case { const char* id; float centre; };
    // Each centre must sit at half travel: tempo at 112, the harp tempo at 120, and the gates at
    // 0.6.
    const Case skewed[] = { { "tempo", 112.0f }, { "rA_gate", 0.6f }, { "rD_gate", 0.6f },
                            { "harp_gate", 0.6f }, { "harp_tempo", 120.0f } };
    for (const auto& c : skewed)
        EXPECT_NEAR (param (c.id)->convertTo0to1 (c.centre), 0.5f, 1e-3f) << c.id;

    // These rows have no skew. The midpoint of each range must sit at 0.5, for example 0 on
    // rubber's -1..1.
    for (const char* id : { "colour", "swing", "harp_rubber", "harp_ratchetShape", "harp_strum" })
    {
        auto* p = param (id);
        const auto& r = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (r.skew, 1.0f) << id;
        // Skew 1 together with a midpoint at 0.5 shows the mapping is linear, not merely unskewed
        // in name.
        EXPECT_NEAR (p->convertTo0to1 ((r.start + r.end) * 0.5f), 0.5f, 1e-4f) << id;
    }
}

TEST_F (ProcessorFrame, HarpIdClampsTheRow)
{
    // harpId clamps its row to 0..68, so -3 gives the first ID and 99 the last. Row 21 shows a
    // value from the middle of the table.
    EXPECT_EQ (KeldTarnProcessor::harpId (-3), "harp_mode");
    EXPECT_EQ (KeldTarnProcessor::harpId (0), "harp_mode");
    EXPECT_EQ (KeldTarnProcessor::harpId (21), "harp_lane0Length");
    EXPECT_EQ (KeldTarnProcessor::harpId (68), "harp_clockOut");
    EXPECT_EQ (KeldTarnProcessor::harpId (99), "harp_clockOut");
}

//==============================================================================
TEST_F (ProcessorFrame, BusesAndFlags)
{
    // No input bus at all, and one stereo output bus that starts enabled.
    EXPECT_EQ (proc->getBusCount (true), 0);
    ASSERT_EQ (proc->getBusCount (false), 1);
    auto* out = proc->getBus (false, 0);
    EXPECT_EQ (out->getName(), "Output");
    EXPECT_EQ (out->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (out->isEnabled());

    EXPECT_EQ (proc->getName(), "KELD TARN");
    EXPECT_EQ (proc->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (proc->acceptsMidi());
    EXPECT_TRUE (proc->producesMidi());
    // The processor accepts and produces MIDI yet is not reported as a MIDI effect, and it keeps
    // its audio output bus.
    EXPECT_FALSE (proc->isMidiEffect());
    EXPECT_TRUE (proc->hasEditor());
}

TEST_F (ProcessorFrame, BusLayoutRules)
{
    using Set = juce::AudioChannelSet;
    // hasIn and hasOut decide whether a bus is added at all. This tells a layout with no output
    // bus apart from one whose output is disabled.
    struct Case { Set in; bool hasIn; Set out; bool hasOut; bool supported; };
    // Accepted: a mono or stereo output, with no input bus or a disabled one. Refused: a live
    // input, a disabled or missing output, or more than two channels.
    const Case cases[] = {
        { {}, false, Set::stereo(), true, true },
        { {}, false, Set::mono(), true, true },
        { {}, false, Set::disabled(), true, false },
        { {}, false, {}, false, false },
        { {}, false, Set::create5point1(), true, false },
        { Set::mono(), true, Set::stereo(), true, false },
        { Set::stereo(), true, Set::stereo(), true, false },
        { Set::disabled(), true, Set::stereo(), true, true },
    };
    int i = 0;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        if (c.hasIn)
            layout.inputBuses.add (c.in);
        if (c.hasOut)
            layout.outputBuses.add (c.out);
        EXPECT_EQ (proc->isBusesLayoutSupported (layout), c.supported) << "case " << i;
        ++i;
    }
}

//==============================================================================
TEST_F (ProcessorFrame, ConstructionState)
{
    // No status callback is set until someone assigns one.
    EXPECT_FALSE (proc->statusCallback);
    EXPECT_EQ (proc->getCurrentProgram(), 0);
    EXPECT_EQ (proc->currentHeld.name, "INIT");
    EXPECT_EQ (proc->currentHeld.factory, 0);
    EXPECT_EQ (proc->rollHeld.name, "INIT");
    EXPECT_EQ (proc->lastInstrument, -1);
    EXPECT_FALSE (proc->takeFromHarp);
    EXPECT_FALSE (proc->takeRunning);
    EXPECT_TRUE (proc->takeEvents.empty());
    EXPECT_EQ (proc->takeTempo, 120.0);
    EXPECT_TRUE (proc->lastTakePath.isEmpty());
    EXPECT_FALSE (proc->randomRequested);
    EXPECT_FALSE (proc->showingOriginal);
    EXPECT_FALSE (proc->laneEditBefore.has_value());
    EXPECT_FALSE (proc->originalTowerValues.has_value());
    EXPECT_FALSE (proc->originalHarpValues.has_value());
    EXPECT_FALSE (proc->originalHeld.has_value());
    // Both roll snapshots start with every entry at zero.
    for (float v : proc->rollTowerValues)
        EXPECT_EQ (v, 0.0f);
    for (float v : proc->rollHarpValues)
        EXPECT_EQ (v, 0.0f);

    EXPECT_EQ (proc->midiSettings.channel.load(), 0);
    EXPECT_EQ (proc->midiSettings.outChannel.load(), 1);
    EXPECT_TRUE (proc->midiSettings.programChange.load());
    EXPECT_FALSE (proc->midiSettings.thru.load());

    // The cached value arrays and the tree's raw values both start at each table's plain defaults.
    EXPECT_EQ (proc->towerValues, keld::tarn::defaultValues());
    EXPECT_EQ (proc->harpValues, keld::rowandel::defaultValues());
    for (int i = 0; i < 83; ++i)
        EXPECT_FLOAT_EQ (proc->towerRaw[(size_t) i]->load(), keld::tarn::getParamSpec (i).defaultValue) << i;
    for (int i = 0; i < 69; ++i)
        EXPECT_FLOAT_EQ (proc->harpRaw[(size_t) i]->load(), keld::rowandel::getParamSpec (i).defaultValue) << i;

    // The held material and lanes wait in the engines' pending slots, compiled.
    ASSERT_TRUE (proc->towerEngine.pendingMaterial.isWaiting());
    ASSERT_TRUE (proc->harpEngine.pendingLanes.isWaiting());
    // The held INIT material is posted compiled: four towns, the first with three notes, starting
    // at 57.
    EXPECT_EQ (keld::PendingSlotProbe::lastPosted (proc->towerEngine.pendingMaterial).townCount, 4);
    EXPECT_EQ (keld::PendingSlotProbe::lastPosted (proc->towerEngine.pendingMaterial).town[0].size(), 3);
    EXPECT_EQ (keld::PendingSlotProbe::lastPosted (proc->towerEngine.pendingMaterial).town[0][0], 57);
    // The harp's posted lanes equal a default-constructed Lanes.
    EXPECT_TRUE (keld::PendingSlotProbe::lastPosted (proc->harpEngine.pendingLanes) == keld::rowandel::Lanes {});

    // The parameter tree's state.
    EXPECT_EQ (proc->apvts.state.getType().toString(), "KELD_TARN");
    // The tree records into the processor's own undo manager, which the undo tests below rely on.
    EXPECT_EQ (proc->apvts.undoManager, &proc->undoManager);
    EXPECT_TRUE (proc->isTimerRunning());
    // A 100 ms timer does the message-thread work, such as draining the take queues (see
    // TimerWorksOnTheMessageThreadOnly).
    EXPECT_EQ (proc->getTimerInterval(), 100);
}

TEST_F (ProcessorFrame, UndoKeepsAtLeastFiftyTransactions)
{
    // Sixty steps that each move every tower parameter: far more than the 30000 units the
    // history holds, so it drops old steps down to its minimum of kept transactions.
    for (int i = 0; i < 60; ++i)
    {
        // Each step opens its own transaction, so the manager can count steps as transactions.
        proc->undoManager.beginNewTransaction ("STEP " + juce::String (i));
        keld::tarn::Values values {};
        for (int row = 0; row < 83; ++row)
        {
            const auto& spec = keld::tarn::getParamSpec (row);
            // Alternating max and min makes every row differ from the step before, so each step
            // records a change on all 83 rows.
            values[(size_t) row] = (i % 2 == 0) ? spec.max : spec.min;
        }
        proc->applyValues (values);
    }
    int undone = 0;
    while (proc->undoManager.undo())
        ++undone;
    // At least 50 steps survive the trimming. Fewer than 60 shows the unit limit was actually
    // reached.
    EXPECT_GE (undone, 50);
    EXPECT_LT (undone, 60) << "the history was expected to overflow its units";
}

//==============================================================================
TEST_F (ProcessorFrame, PrepareUsesTheRateAndFallsBackTo44100)
{
    // Both engines take the host's rate.
    proc->prepareToPlay (48000.0, 256);
    EXPECT_EQ (proc->towerEngine.sampleRate, 48000.0);
    EXPECT_EQ (proc->harpEngine.sampleRate, 48000.0);

    // A rate of zero, or any negative rate, falls back to 44100.
    proc->prepareToPlay (0.0, 512);
    EXPECT_EQ (proc->towerEngine.sampleRate, 44100.0);
    EXPECT_EQ (proc->harpEngine.sampleRate, 44100.0);

    proc->prepareToPlay (-5.0, 512);
    EXPECT_EQ (proc->towerEngine.sampleRate, 44100.0);

    // Preparing neither picks an instrument nor empties the pending slots. Both are left for the
    // first block.
    EXPECT_EQ (proc->lastInstrument, -1);
    EXPECT_TRUE (proc->towerEngine.pendingMaterial.isWaiting());
    EXPECT_TRUE (proc->harpEngine.pendingLanes.isWaiting());
}

TEST_F (ProcessorFrame, EveryPreparationReseedsBothEnginesTheSame)
{
    // Draws eight values from each engine's generator, tower first, so one vector captures both
    // seeds.
    auto draws = [] (KeldTarnProcessor& p)
    {
        std::vector<int> d;
        for (int i = 0; i < 8; ++i)
            d.push_back (p.towerEngine.random.nextInt());
        for (int i = 0; i < 8; ++i)
            d.push_back (p.harpEngine.random.nextInt());
        return d;
    };

    // Unprepared processors draw differently from each other.
    auto other = std::make_unique<KeldTarnProcessor>();
    EXPECT_NE (draws (*proc), draws (*other));

    proc->prepareToPlay (44100.0, 512);
    const auto first = draws (*proc);
    proc->prepareToPlay (96000.0, 64);
    // A second preparation at a different rate and block size restarts the same sequence. Another
    // processor prepared once matches it too. So the reseed depends on neither the rate nor the
    // instance.
    EXPECT_EQ (draws (*proc), first);
    other->prepareToPlay (44100.0, 512);
    EXPECT_EQ (draws (*other), first);
}

TEST_F (ProcessorFrame, PrepareInstallsTheDefaultTownWhenTheTowerHasNone)
{
    auto& tower = proc->towerEngine;

    // No town and nothing waiting: the default town goes straight in, and the held material is
    // posted as well.
    ASSERT_TRUE (tower.takePendingMaterial());
    tower.material = {};
    proc->prepareToPlay (44100.0, 512);
    EXPECT_EQ (tower.material.townCount, 4);
    EXPECT_EQ (tower.material.town[3][0], 55);
    // The held material is posted as well, so the first block still finds something waiting in the
    // slot.
    EXPECT_TRUE (tower.pendingMaterial.isWaiting());

    // No town but a material waiting: the block will take that one; nothing is installed.
    proc->currentHeld.material.town = { { 60, 64, 67 } };
    tower.material = {};
    proc->postHeld();
    proc->prepareToPlay (44100.0, 512);
    // The tower stays empty until the slot is taken. After that it holds the posted single town,
    // not the default four.
    EXPECT_EQ (tower.material.townCount, 0);
    ASSERT_TRUE (tower.takePendingMaterial());
    EXPECT_EQ (tower.material.townCount, 1);
}

//==============================================================================
TEST_F (ProcessorFrame, BlockIsSilentAndAllocatesNothing)
{
    proc->prepareToPlay (44100.0, 512);
    // A stereo buffer of the prepared block size. The MIDI buffer is reserved up front, so adding
    // events during the block need not grow it.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);

    // Each of the three blocks is refilled with 0.5. Zeros afterwards therefore show that the
    // block cleared the audio, rather than finding it already silent.
    for (int block = 0; block < 3; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < 512; ++s)
                buffer.setSample (ch, s, 0.5f);

        // The counter's scope covers only the processBlock call. Construction and preparation may
        // allocate freely.
        keld::test::AllocationCounter counter;
        proc->processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0u);

        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < 512; ++s)
                ASSERT_EQ (buffer.getSample (ch, s), 0.0f);
    }
}

//==============================================================================
TEST_F (ProcessorFrame, TimerWorksOnTheMessageThreadOnly)
{
    // Events wait in both take queues with no take running.
    proc->towerEngine.takeFifo.push (keld::tarn::TakeEvent::noteOn (0.0, 60, 100, 1));
    proc->harpEngine.takeFifo.push (keld::tarn::TakeEvent::noteOn (0.0, 62, 100, 1));
    int statuses = 0;
    proc->statusCallback = [&] (const juce::String&) { ++statuses; };

    // Called from another thread, the callback does nothing: both queues keep their event and no
    // status is sent.
    std::thread other ([this] { static_cast<juce::Timer&> (*proc).timerCallback(); });
    other.join();
    EXPECT_EQ (proc->towerEngine.takeFifo.getNumReady(), 1);
    EXPECT_EQ (proc->harpEngine.takeFifo.getNumReady(), 1);
    EXPECT_EQ (statuses, 0);

    // ScopedJuceInitialiser_GUI made the test's thread the message thread. There the same call
    // drains both queues, and with no take running the drained events are dropped.
    static_cast<juce::Timer&> (*proc).timerCallback();
    EXPECT_EQ (proc->towerEngine.takeFifo.getNumReady(), 0);
    EXPECT_EQ (proc->harpEngine.takeFifo.getNumReady(), 0);
    EXPECT_TRUE (proc->takeEvents.empty()) << "no take runs: what waited is thrown away";
    EXPECT_EQ (statuses, 0);
}

TEST_F (ProcessorFrame, DrainRecordsOnlyTheRecordedEngineInOrder)
{
    // Recording from the tower: only its queue's events are kept, yet the harp queue is drained as
    // well.
    proc->takeRunning = true;
    proc->takeFromHarp = false;
    // 1300 events with beats 0, 0.5, 1.0 and so on, and note numbers cycling through 0..127. The
    // check below confirms they arrive in push order.
    for (int i = 0; i < 1300; ++i)
        proc->towerEngine.takeFifo.push (keld::tarn::TakeEvent::noteOn (i * 0.5, i % 128, 100, 1));
    proc->harpEngine.takeFifo.push (keld::tarn::TakeEvent::noteOn (0.0, 62, 100, 1));

    proc->drainTake();
    ASSERT_EQ (proc->takeEvents.size(), 1300u);
    for (int i = 0; i < 1300; ++i)
        ASSERT_EQ (proc->takeEvents[(size_t) i].beat, i * 0.5);
    EXPECT_EQ (proc->harpEngine.takeFifo.getNumReady(), 0);

    // 20000 pushed between two drains: the first 16383 arrive.
    proc->takeEvents.clear();
    proc->takeFromHarp = true;
    for (int i = 0; i < 20000; ++i)
        proc->harpEngine.takeFifo.push (keld::tarn::TakeEvent::noteOn ((double) i, 60, 100, 1));
    proc->drainTake();
    // The queue accepts 16383 events before further pushes are lost. So the kept beats run from 0
    // to 16382.
    ASSERT_EQ (proc->takeEvents.size(), 16383u);
    EXPECT_EQ (proc->takeEvents.back().beat, 16382.0);
}

//==============================================================================
TEST_F (ProcessorFrame, ApplyValuesWritesOnlyWhatDiffersOneGestureEach)
{
    GestureCounter gestures;
    for (auto* p : proc->towerParams)
        p->addListener (&gestures);

    // Writing the defaults over the defaults changes nothing, so no gesture starts.
    auto values = keld::tarn::defaultValues();
    proc->applyValues (values);
    EXPECT_EQ (gestures.begins, 0);

    // A difference of 1e-7 on COLOUR counts as unchanged, so still no gesture.
    values[3] += 1.0e-7f;
    proc->applyValues (values);
    EXPECT_EQ (gestures.begins, 0);

    values = keld::tarn::defaultValues();
    values[3] = 0.75f;  // COLOUR
    proc->applyValues (values);
    // One differing row gives exactly one begin and one end, and the new value lands in the raw
    // atomic.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_FLOAT_EQ (proc->towerRaw[3]->load(), 0.75f);

    // Beyond the range: written as the range's end.
    values[9] = 999.0f;   // TEMPO
    values[4] = -20.0f;   // BELLS
    values[82] = 7.0f;    // INSTRUMENT
    proc->applyValues (values);
    // Three more rows differ, so begins goes from 1 to 4. Each value is clamped to its range: 999
    // to tempo's 240, -20 to bells' 3, and 7 to instrument's 2.
    EXPECT_EQ (gestures.begins, 4);
    EXPECT_FLOAT_EQ (proc->towerRaw[9]->load(), 240.0f);
    EXPECT_FLOAT_EQ (proc->towerRaw[4]->load(), 3.0f);
    EXPECT_FLOAT_EQ (proc->towerRaw[82]->load(), 2.0f);

    // A value that is not a number is never written.
    values = keld::tarn::defaultValues();
    // The rows changed above are read back from the parameters, so that row 5 is the only one
    // differing from the current state.
    for (int i : { 3, 4, 9, 82 })
        values[(size_t) i] = proc->towerParams[(size_t) i]->convertFrom0to1 (proc->towerParams[(size_t) i]->getValue());
    values[5] = std::nanf ("");
    proc->applyValues (values);
    // The NaN row starts no gesture, and the stored value stays a number.
    EXPECT_EQ (gestures.begins, 4);
    EXPECT_FALSE (std::isnan (proc->towerRaw[5]->load()));

    for (auto* p : proc->towerParams)
        p->removeListener (&gestures);
}

TEST_F (ProcessorFrame, ApplyHarpValuesNeverMovesThePerformanceKeys)
{
    GestureCounter gestures;
    for (auto* p : proc->harpParams)
        p->addListener (&gestures);

    auto values = keld::rowandel::defaultValues();
    // Rows 52 to 59 are the performance keys. Setting them to 1 checks that applyHarpValues leaves
    // them at 0 even when asked.
    for (int row = 52; row <= 59; ++row)
        values[(size_t) row] = 1.0f;
    values[0] = 3.0f;     // MODE
    values[28] = -0.5f;   // RUBBER
    proc->applyHarpValues (values);

    // Only MODE and RUBBER take effect, so two gestures.
    EXPECT_EQ (gestures.begins, 2);
    for (int row = 52; row <= 59; ++row)
        EXPECT_EQ (proc->harpRaw[(size_t) row]->load(), 0.0f) << row;
    EXPECT_EQ (proc->harpRaw[0]->load(), 3.0f);
    EXPECT_FLOAT_EQ (proc->harpRaw[28]->load(), -0.5f);

    for (auto* p : proc->harpParams)
        p->removeListener (&gestures);
}

TEST_F (ProcessorFrame, AWriteLandsInTheTransactionThatIsOpen)
{
    auto* colour = param ("colour");
    auto* mode = param ("harp_mode");

    proc->undoManager.beginNewTransaction ("FIRST");
    auto tower = keld::tarn::defaultValues();
    tower[3] = 0.9f;
    proc->applyValues (tower);
    // Recorded at once, not on the tree's own timer.
    EXPECT_GT (proc->undoManager.getNumActionsInCurrentTransaction(), 0);

    proc->undoManager.beginNewTransaction ("SECOND");
    auto harp = keld::rowandel::defaultValues();
    harp[0] = 4.0f;
    proc->applyHarpValues (harp);
    EXPECT_GT (proc->undoManager.getNumActionsInCurrentTransaction(), 0);

    // Undo at once: the second step alone goes back, whole.
    ASSERT_TRUE (proc->undoManager.undo());
    EXPECT_EQ (mode->convertFrom0to1 (mode->getValue()), 0.0f);
    EXPECT_FLOAT_EQ (colour->convertFrom0to1 (colour->getValue()), 0.9f);
    // The second undo reaches the tower step and restores colour's default of 0.25. The redo
    // reapplies only that step, so mode stays at 0.
    ASSERT_TRUE (proc->undoManager.undo());
    EXPECT_FLOAT_EQ (colour->convertFrom0to1 (colour->getValue()), 0.25f);
    ASSERT_TRUE (proc->undoManager.redo());
    EXPECT_FLOAT_EQ (colour->convertFrom0to1 (colour->getValue()), 0.9f);
    EXPECT_EQ (mode->convertFrom0to1 (mode->getValue()), 0.0f);
}

//==============================================================================
TEST_F (ProcessorFrame, PendingSlotIsTakenOnlyWhenTheLockIsFree)
{
    auto& tower = proc->towerEngine;
    ASSERT_TRUE (tower.pendingMaterial.isWaiting());

    // The writer holds the lock: the audio side does not wait and leaves the flag set.
    auto& lock = keld::PendingSlotProbe::lockOf (tower.pendingMaterial);
    lock.enter();
    // With the lock held, taking returns false at once instead of blocking. The waiting flag stays
    // set for a later try.
    EXPECT_FALSE (tower.takePendingMaterial());
    EXPECT_TRUE (tower.pendingMaterial.isWaiting());
    lock.exit();

    // Once the lock is free, the take succeeds, clears the flag and installs the four-town
    // default. A second take then finds nothing.
    EXPECT_TRUE (tower.takePendingMaterial());
    EXPECT_FALSE (tower.pendingMaterial.isWaiting());
    EXPECT_EQ (tower.material.townCount, 4);
    EXPECT_FALSE (tower.takePendingMaterial()) << "nothing new posted";

    // A new held material posted by the message thread arrives whole.
    proc->currentHeld.material.town = { { 60, 64, 67 } };
    // postHeld posts the current held material to the slot. The next take installs it complete,
    // all three notes of its one town.
    proc->postHeld();
    EXPECT_TRUE (tower.takePendingMaterial());
    EXPECT_EQ (tower.material.townCount, 1);
    EXPECT_EQ (tower.material.town[0][2], 67);
}
