// The harp panel's cost while the harp plays: one `update` (the snapshot copied, the hits timed)
// plus one `paint` of the panel with 48 strings sounding (every string struck by a hand or the
// canon within the last few hundred ms, the hand running, every string held and named), at 100 %
// (572 x 244) and at 175 %, in KELD and in SPACE; and what one repaint of the panel costs in the
// window with the harp page in front (the panel and everything behind it in its area). Times are
// per frame; the panel asks for one every 25 ms while something on it moves, none while it is still.

#include "tests/editor/EditorRig.h"

#include <benchmark/benchmark.h>

namespace
{
using keld::rowandel::ViewSnapshot;

/** 48 held strings, running, with every string's counters as given. */
ViewSnapshot sounding (int strikes)
{
    ViewSnapshot s;
    s.stringCount = 48;
    for (size_t i = 0; i < 48; ++i)
    {
        s.stringNotes[i] = 30 + (int) i;
        s.stringHeld[i] = 1;
        // Each string struck in turn by the right hand, the left hand and the canon.
        s.rightHits[i] = (strikes + (int) i) / 3;
        s.leftHits[i] = (strikes + (int) i + 1) / 3;
        s.canonHits[i] = (strikes + (int) i + 2) / 3;
    }
    s.running = 1;
    s.lastRightString = strikes % 48;
    s.cycleSteps = 32;
    s.homeIn = 32 - strikes % 32;
    s.stepCount = strikes;
    s.arcPhase = 0.5f;
    s.arcAmount = 0.7f;
    return s;
}

void publish (KeldTarnProcessor& p, const ViewSnapshot& s)
{
    const juce::SpinLock::ScopedLockType writing (p.harpEngine.viewLock);
    p.harpEngine.viewSnapshot = s;
}

/** The editor at `width` in skin `skin` (0 KELD, 1 SPACE), THE HARP in front. */
struct HarpInFront
{
    HarpInFront (int width, int skin)
    {
        keld::tarn::setCurrentSkin ((keld::tarn::Skin) skin);
        keld::test::keepCurrentSkin();
        keld::test::setTower (rig.processor, keld::tarn::rowInstrument, (float) keld::tarn::instrumentHarp);
        rig.open (width).timerCallback();
        rig.setVisible (true);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    keld::test::EditorOnProcessor rig;
};

/** One update plus one paint of the panel, at the window's scale, every frame with new strikes. */
void harpPanelUpdatePaint (benchmark::State& state)
{
    HarpInFront window ((int) state.range (0), (int) state.range (1));
    auto& panel = window.rig.editor->harpPage->panel;
    const float scale = (float) state.range (0) / 1000.0f;
    juce::Image frame (juce::Image::ARGB, juce::roundToInt ((float) panel.getWidth() * scale),
                       juce::roundToInt ((float) panel.getHeight() * scale), true);
    int strikes = 3;
    double now = 100000.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        publish (window.rig.processor, sounding (++strikes));
        now += 25.0;
        state.ResumeTiming();

        panel.update (now);
        juce::Graphics g (frame);
        g.addTransform (juce::AffineTransform::scale (scale));
        panel.paintAt (g, now);
        benchmark::DoNotOptimize (frame.getPixelAt (100, 100));
    }
}
BENCHMARK (harpPanelUpdatePaint)->ArgsProduct ({ { 1000, 1750 }, { 0, 1 } })->ArgNames ({ "width", "space" })->Unit (benchmark::kMicrosecond);

/** One repaint of the panel's area in the window, as the platform paints it, with its 48 strings
    at rest: the window's background, the content (nothing of the tower view under the page),
    whatever of the tower view's children lies under the page, the page behind the panel, and the
    panel. */
void harpPanelRepaintInWindow (benchmark::State& state)
{
    HarpInFront window ((int) state.range (0), (int) state.range (1));
    auto& editor = *window.rig.editor;
    auto& panel = editor.harpPage->panel;
    publish (window.rig.processor, sounding (3));
    panel.update (1000.0);
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    const auto area = editor.getLocalArea (&panel, panel.getLocalBounds());
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        g.reduceClipRegion (area);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (frame.getPixelAt (100, 100));
    }
}
BENCHMARK (harpPanelRepaintInWindow)->ArgsProduct ({ { 1000, 1750 }, { 0, 1 } })->ArgNames ({ "width", "space" })->Unit (benchmark::kMicrosecond);
} // namespace
