// The harp panel's copy of the engine's display snapshot: taken whole, vanished strings kept a
// little while between chords, the hits of each hand timed, the timing forgotten with a new chord.
#include "harp_ui/HarpPanel.h"

#include "processor/PluginProcessor.h"
#include "ui/UiHarness.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{
using keld::rowandel::ViewSnapshot;
using keld::rowandel::ui::HarpPanel;

class HarpPanelTest : public keld::test::ui::LookTest
{
protected:
    KeldTarnProcessor processor;
    HarpPanel panel { processor };

    /** Writes the engine's snapshot as the audio thread would. */
    void publish (const ViewSnapshot& s)
    {
        auto& engine = processor.harpEngine;
        const juce::SpinLock::ScopedLockType writing (engine.viewLock);
        engine.viewSnapshot = s;
    }

    static ViewSnapshot strings (std::initializer_list<int> notes)
    {
        ViewSnapshot s;
        for (int n : notes)
        {
            s.stringNotes[(size_t) s.stringCount] = n;
            s.stringHeld[(size_t) s.stringCount] = 1;
            ++s.stringCount;
        }
        return s;
    }
};

TEST_F (HarpPanelTest, StartsEmptyAndTakesNoClicks)
{
    EXPECT_EQ (panel.view.stringCount, 0);
    EXPECT_EQ (panel.view.lastRightString, -1);
    EXPECT_EQ (panel.view.cycleSteps, 1);
    EXPECT_EQ (panel.view.arcPhase, -1.0f);
    EXPECT_EQ (panel.handX, -1.0f);
    EXPECT_EQ (panel.lingerCount, 0);
    EXPECT_FALSE (panel.isOpaque());
    bool self = true, children = true;
    panel.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST_F (HarpPanelTest, CopiesTheWholeSnapshot)
{
    auto s = strings ({ 60, 64, 67 });
    s.laneSteps = { 3, -1, 5, 0, 1, 2, 15 };
    s.arcPhase = 0.25f;
    s.stepCount = 1234567890123LL;
    s.running = 1;
    s.mode = 7;
    publish (s);
    panel.update (1000.0);
    EXPECT_EQ (panel.view.stringCount, 3);
    EXPECT_EQ (panel.view.laneSteps, s.laneSteps);
    EXPECT_EQ (panel.view.arcPhase, 0.25f);
    EXPECT_EQ (panel.view.stepCount, 1234567890123LL);
    EXPECT_EQ (panel.view.mode, 7);
}

TEST_F (HarpPanelTest, VanishedStringsLingerBetweenChords)
{
    struct Case { const char* what; double after; std::uint8_t rest; int letThrough; int shown; };
    for (const auto& c : std::vector<Case> {
             { "1000 ms later", 1000.0, 0, 0, 3 },
             { "1499 ms later", 1499.0, 0, 0, 3 },
             { "1500 ms later", 1500.0, 0, 0, 0 },
             { "while REST is held", 10.0, 1, 0, 0 },
             { "while keys go past on another channel", 10.0, 0, 4, 0 },
         })
    {
        SCOPED_TRACE (c.what);
        HarpPanel fresh (processor);
        publish (strings ({ 60, 64, 67 }));
        fresh.update (5000.0);

        ViewSnapshot empty;
        empty.restHeld = c.rest;
        empty.letThroughChannel = c.letThrough;
        publish (empty);
        fresh.update (5000.0 + c.after);
        EXPECT_EQ (fresh.view.stringCount, c.shown);
        if (c.shown > 0)
        {
            EXPECT_EQ (fresh.view.stringNotes[2], 67);
            EXPECT_EQ (fresh.view.stringHeld[0], 1);
        }
    }
}

TEST_F (HarpPanelTest, OnceLetGoTheOldStringsDoNotComeBack)
{
    publish (strings ({ 60, 64 }));
    panel.update (0.0);
    ViewSnapshot rest;
    rest.restHeld = 1;
    publish (rest);
    panel.update (100.0);
    EXPECT_EQ (panel.view.stringCount, 0);
    publish (ViewSnapshot {}); // REST let go, still within 1500 ms of the strings
    panel.update (200.0);
    EXPECT_EQ (panel.view.stringCount, 0);
}

TEST_F (HarpPanelTest, HitsAreTimedPerHandAndForgottenWithANewChord)
{
    auto s = strings ({ 60, 64, 67 });
    publish (s);
    panel.update (100.0);

    s.rightHits[1] = 1;
    s.canonHits[2] = 3;
    publish (s);
    panel.update (200.0);
    EXPECT_EQ (panel.hitTimes[0][1], 200.0);
    EXPECT_EQ (panel.hitTimes[2][2], 200.0);
    EXPECT_EQ (panel.hitTimes[1][1], 0.0);

    // Unchanged counters keep their times; a changed one takes the new time.
    s.leftHits[0] = 1;
    publish (s);
    panel.update (300.0);
    EXPECT_EQ (panel.hitTimes[0][1], 200.0);
    EXPECT_EQ (panel.hitTimes[1][0], 300.0);

    // The same count of strings on other notes is a new chord: it starts quiet.
    auto next = strings ({ 62, 65, 69 });
    next.rightHits = s.rightHits;
    next.leftHits = s.leftHits;
    next.canonHits = s.canonHits;
    publish (next);
    panel.update (400.0);
    for (const auto& hand : panel.hitTimes)
        for (double t : hand)
            EXPECT_EQ (t, 0.0);
    EXPECT_EQ (panel.lastCount, 3);
    EXPECT_EQ (panel.lastNotes[0], 62);
}
} // namespace
