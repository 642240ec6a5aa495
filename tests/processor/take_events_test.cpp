#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using keld::tarn::TakeEvent;

namespace
{
class TakeEvents : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> proc = std::make_unique<KeldTarnProcessor>();

    /** What the editor's TAKE key does to start a take. */
    void startTake (bool harp)
    {
        proc->drainTake();
        proc->takeEvents.clear();
        proc->takeEvents.reserve (8192);
        proc->takeRunning = true;
        proc->takeFromHarp = harp;
        (harp ? proc->harpEngine.takeArmed : proc->towerEngine.takeArmed).exchange (true);
    }

    keld::tarn::TakeFifo& tower() { return proc->towerEngine.takeFifo; }
    keld::tarn::TakeFifo& harp() { return proc->harpEngine.takeFifo; }

    void tick() { static_cast<juce::Timer&> (*proc).timerCallback(); }

    static std::vector<double> beats (const std::vector<TakeEvent>& events)
    {
        std::vector<double> b;
        for (const auto& e : events)
            b.push_back (e.beat);
        return b;
    }
};
} // namespace

//==============================================================================
TEST_F (TakeEvents, OnlyTheRecordedEngineReachesTheTake)
{
    // No take: whatever waits is thrown away.
    tower().push (TakeEvent::noteOn (0.0, 60, 100, 1));
    harp().push (TakeEvent::noteOn (0.0, 61, 100, 1));
    tick();
    EXPECT_TRUE (proc->takeEvents.empty());
    EXPECT_EQ (tower().getNumReady(), 0);
    EXPECT_EQ (harp().getNumReady(), 0);

    for (const bool fromHarp : { false, true })
    {
        SCOPED_TRACE (fromHarp ? "harp" : "tower");
        tower().push (TakeEvent::noteOn (0.5, 40, 90, 2)); // waiting from before: dropped at the start
        startTake (fromHarp);
        EXPECT_TRUE (proc->takeEvents.empty());
        EXPECT_EQ ((fromHarp ? proc->harpEngine.takeArmed : proc->towerEngine.takeArmed).load(), true);

        tower().push (TakeEvent::noteOn (1.0, 60, 100, 3));
        harp().push (TakeEvent::noteOn (2.0, 72, 80, 4));
        harp().push (TakeEvent::noteOff (2.5, 72, 4));
        tick();

        EXPECT_EQ (tower().getNumReady(), 0);
        EXPECT_EQ (harp().getNumReady(), 0);
        if (fromHarp)
            EXPECT_EQ (beats (proc->takeEvents), (std::vector<double> { 2.0, 2.5 }));
        else
            EXPECT_EQ (beats (proc->takeEvents), (std::vector<double> { 1.0 }));

        proc->stopTake();
        EXPECT_FALSE (proc->takeRunning);
        EXPECT_FALSE (proc->towerEngine.takeArmed.load());
        EXPECT_FALSE (proc->harpEngine.takeArmed.load());
    }
}

TEST_F (TakeEvents, DrainTakesEverythingInOrderAndAFullQueueDropsTheRest)
{
    startTake (false);

    // 20000 pushes between two drains: the first 16383 wait, the rest are lost.
    for (int i = 0; i < 20000; ++i)
        tower().push (TakeEvent::noteOn ((double) i, i % 128, 1 + i % 127, 1));
    proc->drainTake();

    ASSERT_EQ (proc->takeEvents.size(), 16383u);
    for (size_t i = 0; i < proc->takeEvents.size(); ++i)
        ASSERT_EQ (proc->takeEvents[i].beat, (double) i) << i;

    // After the wrap the queue still hands events over in order, across several chunks.
    for (int i = 0; i < 1500; ++i)
        tower().push (TakeEvent::noteOff (20000.0 + i, 1, 1));
    proc->drainTake();
    ASSERT_EQ (proc->takeEvents.size(), 16383u + 1500u);
    for (size_t i = 16383; i < proc->takeEvents.size(); ++i)
        ASSERT_EQ (proc->takeEvents[i].beat, 20000.0 + (double) (i - 16383)) << i;
}

TEST_F (TakeEvents, StopSortsByBeatKeepingTheOrderOfEqualBeats)
{
    startTake (true);

    // As the harp pushes them: each note's off enters with its on, ahead of later notes.
    const std::vector<TakeEvent> pushed {
        TakeEvent::tempoMarker (0.0, 100.0f),
        TakeEvent::noteOn (0.0, 60, 100, 1), TakeEvent::noteOff (1.5, 60, 1),
        TakeEvent::noteOn (1.0, 64, 90, 1), TakeEvent::noteOff (2.0, 64, 1),
        TakeEvent::noteOn (1.5, 67, 80, 1), TakeEvent::noteOff (1.5, 67, 1), // same beat: stays after its on
        TakeEvent::noteOn (2.0, 72, 70, 2), TakeEvent::noteOff (3.0, 72, 2),
    };
    for (const auto& e : pushed)
        harp().push (e);

    proc->stopTake();

    std::vector<std::pair<int, bool>> order;
    for (const auto& e : proc->takeEvents)
        order.push_back ({ e.note, e.on });

    const std::vector<std::pair<int, bool>> expected {
        { -1, false }, { 60, true }, { 64, true },
        { 60, false }, { 67, true }, { 67, false },  // 1.5: in collection order
        { 64, false }, { 72, true },                 // 2.0: in collection order
        { 72, false },
    };
    EXPECT_EQ (order, expected);
    EXPECT_EQ (proc->takeTempo, 100.0);
}

TEST_F (TakeEvents, TempoComesFromTheFirstMarkerCollected)
{
    const struct
    {
        const char* what;
        std::vector<TakeEvent> events;
        double expected;
    } cases[] {
        { "tempo 97.5", { TakeEvent::tempoMarker (0.0, 97.5f), TakeEvent::noteOn (0.0, 60, 1, 1) }, 97.5 },
        { "tempo 0 falls back to 120", { TakeEvent::tempoMarker (0.0, 0.0f) }, 120.0 },
        { "a negative tempo falls back to 120", { TakeEvent::tempoMarker (0.0, -5.0f) }, 120.0 },
        { "first collected, not earliest beat",
          { TakeEvent::noteOn (0.0, 60, 1, 1), TakeEvent::tempoMarker (4.0, 90.0f), TakeEvent::tempoMarker (1.0, 60.0f) }, 90.0 },
        { "no marker keeps the last take's tempo", { TakeEvent::noteOn (0.0, 60, 1, 1) }, 77.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        proc->takeTempo = 77.0;
        startTake (false);
        for (const auto& e : c.events)
            tower().push (e);
        proc->stopTake();
        EXPECT_EQ (proc->takeTempo, c.expected);
        EXPECT_EQ (proc->takeEvents.size(), c.events.size());
    }
}

TEST_F (TakeEvents, StopWithoutATakeChangesNothing)
{
    proc->takeEvents = { TakeEvent::noteOn (2.0, 60, 1, 1), TakeEvent::noteOn (1.0, 61, 1, 1) };
    proc->takeTempo = 88.0;
    proc->towerEngine.takeArmed = true;
    tower().push (TakeEvent::tempoMarker (0.0, 50.0f));

    proc->stopTake();

    EXPECT_EQ (beats (proc->takeEvents), (std::vector<double> { 2.0, 1.0 }));
    EXPECT_EQ (proc->takeTempo, 88.0);
    EXPECT_TRUE (proc->towerEngine.takeArmed.load());
    EXPECT_EQ (tower().getNumReady(), 1);
}
