#include "harp_ui/HarpPanel.h"

#include "processor/PluginProcessor.h"

#include <algorithm>

namespace keld::rowandel::ui
{
HarpPanel::HarpPanel (KeldTarnProcessor& owner)
    : processor (owner)
{
    // A snapshot made by default holds the empty picture: no strings, lastRightString -1,
    // cycleSteps 1, arcPhase -1.
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    startTimer (25);
}

HarpPanel::~HarpPanel()
{
    stopTimer();
}

void HarpPanel::timerCallback()
{
    if (isShowing())
        update();
}

void HarpPanel::update()
{
    update (juce::Time::getMillisecondCounterHiRes());
}

void HarpPanel::update (double now)
{
    {
        auto& engine = processor.harpEngine;
        const juce::SpinLock::ScopedLockType copying (engine.viewLock);
        view = engine.viewSnapshot;
    }

    linger (now);
    followStringSet();
    noteHits (now);
    repaint();
}

void HarpPanel::linger (double now)
{
    const int count = juce::jlimit (0, maxStrings, (int) view.stringCount);
    if (count > 0)
    {
        lingerCount = count;
        lingerNotes = view.stringNotes;
        lingerHeld = view.stringHeld;
        lastSeen = now;
        return;
    }

    const bool keep = lingerCount > 0 && view.restHeld == 0 && view.letThroughChannel == 0 && now - lastSeen < lingerMs;
    if (! keep)
    {
        lingerCount = 0;
        return;
    }

    view.stringCount = lingerCount;
    view.stringNotes = lingerNotes;
    view.stringHeld = lingerHeld;
}

void HarpPanel::followStringSet()
{
    const int count = (int) view.stringCount;
    bool isNew = count != lastCount;
    if (! isNew && count > 0)
        isNew = ! std::equal (view.stringNotes.begin(), view.stringNotes.begin() + std::min (count, maxStrings), lastNotes.begin());

    if (! isNew)
        return;

    for (auto& hand : hitTimes)
        hand.fill (0.0);
    lastCount = count;
    if (count > 0)
        lastNotes = view.stringNotes;
}

void HarpPanel::noteHits (double now)
{
    const std::array<const std::array<std::int32_t, maxStrings>*, 3> counters { &view.rightHits, &view.leftHits, &view.canonHits };
    for (size_t hand = 0; hand < counters.size(); ++hand)
    {
        for (size_t string = 0; string < (size_t) maxStrings; ++string)
        {
            const auto counter = (*counters[hand])[string];
            if (counter != hitCounts[hand][string])
            {
                hitCounts[hand][string] = counter;
                hitTimes[hand][string] = now;
            }
        }
    }
}
} // namespace keld::rowandel::ui
