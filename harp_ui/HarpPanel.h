#pragma once

#include "harp/Engine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

class KeldTarnProcessor;

namespace keld::rowandel::ui
{
/** The live picture of the harp at the top left of the harp page. Every 25 ms, while it shows,
    it copies the harp engine's display snapshot whole (under the engine's view lock, held for
    the copy alone) into `view`, which the page and the editor's polling also read (the arc's
    position, the lanes' play positions). It takes no mouse input.

    Between chords the strings stay in `view` for 1500 ms after they vanish from the engine (not
    while REST is held, and not while keys are let through on another channel), and the time of
    every string's latest hit by each hand is kept, cleared whenever the set of strings changes. */
class HarpPanel : public juce::Component, private juce::Timer
{
public:
    explicit HarpPanel (KeldTarnProcessor& processor);
    ~HarpPanel() override;

    /** Copies the snapshot, keeps or lets go of vanished strings, notes new hits, repaints. Called
        by the timer while the panel is showing. */
    void update();

    /** `update` with `now` as the time in milliseconds (the high-resolution counter's). */
    void update (double now);

    static constexpr int maxStrings = ViewSnapshot::maxStrings;
    static constexpr double lingerMs = 1500.0;

    //==============================================================================================
    // Members, in declaration order.
    KeldTarnProcessor& processor;
    ViewSnapshot view;

    /** The three hit counters (right hand, left hand, canon) of each string as last seen, and the
        time each last changed (0: never). */
    std::array<std::array<std::int32_t, maxStrings>, 3> hitCounts {};
    std::array<std::array<double, maxStrings>, 3> hitTimes {};

    /** The string set the hit times belong to. */
    std::array<std::int32_t, maxStrings> lastNotes {};
    int lastCount = 0;

    /** The hand marker's smoothed x position, -1 until the first marker. */
    float handX = -1.0f;

    /** The last copy that had strings, and when it came. */
    int lingerCount = 0;
    std::array<std::int32_t, maxStrings> lingerNotes {};
    std::array<std::uint8_t, maxStrings> lingerHeld {};
    double lastSeen = 0.0;

private:
    void timerCallback() override;
    void linger (double now);
    void followStringSet();
    void noteHits (double now);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarpPanel)
};
} // namespace keld::rowandel::ui
