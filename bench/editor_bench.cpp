// The window's cost while the music plays: a full repaint of the whole window at 100 % and at
// 175 % (every panel, control, loom card and the town strip, as the platform asks after the window
// was covered; and the same with the harp page in front), and one tick of the editor's 33 ms poll,
// with the tower playing a held chord with four ringers and THE DAY; one paint of the tower panel.
// Times are per frame (or per tick); at 30 frames a second the budget of one frame is 33 ms.

#include "tests/editor/EditorRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace
{
/** The editor over a busy tower in skin `skin` (0 KELD, 1 SPACE), opened at `width`, its poll
    run once. */
struct Playing
{
    Playing (int width, int skin)
    {
        keld::tarn::setCurrentSkin ((keld::tarn::Skin) skin);
        keld::test::keepCurrentSkin();
        keld::test::playBusyTower (rig.processor, 1800);
        rig.open (width).timerCallback();
        rig.setVisible (true);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    keld::test::EditorOnProcessor rig;
};

/** Paints the window (clipped to `areas` in content units when there are any), as the platform
    does for a repaint; with the harp page in front when `harp`. */
void paintFrames (benchmark::State& state, const std::function<juce::RectangleList<int> (KeldTarnEditor&)>& areas,
                  bool harp = false)
{
    Playing playing ((int) state.range (0), (int) state.range (1));
    auto& editor = *playing.rig.editor;
    if (harp)
    {
        editor.instrumentClicked (keld::tarn::instrumentHarp);
        editor.timerCallback();
    }
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::RectangleList<int> clip;
    for (const auto& r : areas (editor))
        clip.add (r.transformedBy (editor.content.getTransform()).getSmallestIntegerContainer());
    if (clip.isEmpty())
        clip.add (editor.getLocalBounds());
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        g.reduceClipRegion (clip);
        editor.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (frame.getPixelAt (500, 500));
    }
}

/** The whole window: at 100 % and 175 %, in KELD and in SPACE. */
void fullRepaint (benchmark::State& state)
{
    paintFrames (state, [] (KeldTarnEditor&) { return juce::RectangleList<int>(); });
}
BENCHMARK (fullRepaint)->ArgsProduct ({ { 1000, 1750 }, { 0, 1 } })->ArgNames ({ "width", "space" })->Unit (benchmark::kMicrosecond);

/** The whole window with the harp page in front (its lanes page): the tower view under it and the
    page over it. */
void harpFullRepaint (benchmark::State& state)
{
    paintFrames (state, [] (KeldTarnEditor&) { return juce::RectangleList<int>(); }, true);
}
BENCHMARK (harpFullRepaint)->ArgsProduct ({ { 1000, 1750 }, { 0, 1 } })->ArgNames ({ "width", "space" })->Unit (benchmark::kMicrosecond);

/** What a tick repaints while the tower plays: the four loom cards and the town strip. */
void playingTickRepaint (benchmark::State& state)
{
    paintFrames (state, [] (KeldTarnEditor& e) {
        juce::RectangleList<int> live (e.townStrip);
        for (const auto& row : e.rows)
            live.add (row.loomArea);
        return live;
    });
}
BENCHMARK (playingTickRepaint)->ArgsProduct ({ { 1000, 1750 }, { 0, 1 } })->ArgNames ({ "width", "space" })->Unit (benchmark::kMicrosecond);

/** One tick of the editor's poll: with 33 ms of music played since the last (range 1), or with
    nothing changed (range 0). Only the poll is timed, by the steady clock around it: pausing the
    library's timer for the music instead read the thread's CPU clock twice within each timed tick,
    a system call that on this machine costs more than the poll itself (about 1.5 us a read). */
void pollTick (benchmark::State& state)
{
    const bool playingMusic = state.range (0) != 0;
    Playing playing (1000, 1);
    auto& p = playing.rig.processor;
    auto& editor = *playing.rig.editor;
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        if (playingMusic)
            for (int b = 0; b < 3; ++b)
                p.processBlock (audio, midi);
        const auto start = std::chrono::steady_clock::now();
        editor.timerCallback();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime (std::chrono::duration<double> (end - start).count());
    }
}
BENCHMARK (pollTick)->Arg (0)->Arg (1)->ArgName ("playing")->UseManualTime()->Unit (benchmark::kMicrosecond);

/** One paint of the tower panel (572 x 300 at 100 %) over six bells with 64 rows logged. */
void towerPanelPaint (benchmark::State& state)
{
    Playing playing (1000, (int) state.range (0));
    auto& panel = playing.rig.editor->towerPanel;
    juce::Image frame (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        panel.paint (g);
        benchmark::DoNotOptimize (frame.getPixelAt (100, 100));
    }
    state.counters["rows"] = (double) std::min (panel.view.ringers[0].rowCount, 64);
}
BENCHMARK (towerPanelPaint)->Arg (0)->Arg (1)->ArgName ("space")->Unit (benchmark::kMicrosecond);
} // namespace
