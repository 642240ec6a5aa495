// The window's cost while nothing plays: a still window repaints nothing on either view, the harp
// panel looks at the harp only while the harp page shows, and the paints of the content, the harp page
// and the harp panel draw only what meets the clip region they are given (a repaint of a small
// area, or of the see-through harp panel, does not draw everything behind it).
#include "EditorTest.h"

#include "harp/Params.h"
#include "tower/Params.h"
#include "ui/UiHarness.h"

namespace
{
using namespace keld::test;

/** The software renderer, counting every call that draws: fills, paths, glyphs, images, lines. */
class CountingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    int calls = 0;

    void fillRect (const juce::Rectangle<int>& r, bool replace) override { ++calls; LowLevelGraphicsSoftwareRenderer::fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override { ++calls; LowLevelGraphicsSoftwareRenderer::fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& list) override { ++calls; LowLevelGraphicsSoftwareRenderer::fillRectList (list); }
    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override { ++calls; LowLevelGraphicsSoftwareRenderer::fillPath (path, t); }
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override { ++calls; LowLevelGraphicsSoftwareRenderer::drawImage (image, t); }
    void drawLine (const juce::Line<float>& line) override { ++calls; LowLevelGraphicsSoftwareRenderer::drawLine (line); }
    void drawGlyph (int glyph, const juce::AffineTransform& t) override { ++calls; LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t); }
};

/** The drawing calls of `paint` on a `size` image, clipped to `clip` when it is not empty. */
int drawingCalls (juce::Rectangle<int> size, juce::Rectangle<int> clip, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    CountingRenderer renderer (image);
    juce::Graphics g (renderer);
    if (! clip.isEmpty())
        g.reduceClipRegion (clip);
    paint (g);
    return renderer.calls;
}

class IdleTest : public EditorTest
{
protected:
    KeldTarnEditor& openHarp()
    {
        auto& editor = open();
        setTower (processor(), keld::tarn::rowInstrument, (float) keld::tarn::instrumentHarp);
        editor.timerCallback();
        EXPECT_TRUE (editor.harpPageShowing());
        return editor;
    }

    /** One 25 ms tick of the harp panel at `now`, painted as the window would paint it. */
    static void panelTick (KeldTarnEditor& editor, double now)
    {
        auto& panel = editor.harpPage->panel;
        panel.update (now);
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (image);
        panel.paintAt (g, now);
    }
};

TEST_F (IdleTest, TheHarpPanelLooksAtTheHarpOnlyWhileTheHarpPageShows)
{
    if (! keld::test::ui::hasDisplay())
        GTEST_SKIP() << "needs a display";
    auto& editor = open();
    keld::test::ui::OnScreen screen (rig);
    auto& panel = editor.harpPage->panel;
    EXPECT_FALSE (editor.harpPageShowing());
    EXPECT_FALSE (panel.frame (1000.0));

    setTower (processor(), keld::tarn::rowInstrument, (float) keld::tarn::instrumentHarp);
    editor.timerCallback();
    EXPECT_TRUE (panel.frame (2000.0));

    setTower (processor(), keld::tarn::rowInstrument, (float) keld::tarn::instrumentTower);
    editor.timerCallback();
    EXPECT_FALSE (panel.frame (3000.0));
}

TEST_F (IdleTest, AStillHarpPageRepaintsNothingOnceTheStrikesHaveFaded)
{
    auto& editor = openHarp();
    rig.setVisible (true);
    setHarp (processor(), keld::rowandel::rowOctaves, 1.0f);
    double now = 5000.0;
    play (processor(), 1, { 60, 64, 67 });
    for (int block = 0; block < 40; ++block)
    {
        play (processor(), 1);
        now += 512.0 / 48.0;
        editor.timerCallback();
        panelTick (editor, now);
    }
    ASSERT_EQ (editor.harpPage->panel.view.stringCount, 3);

    // While it moves, only the panel is repainted.
    auto& repaints = Repaints::of (rig);
    play (processor(), 3);
    now += 32.0;
    editor.timerCallback();
    panelTick (editor, now);
    EXPECT_FALSE (repaints.areas.isEmpty());
    const auto panelArea = rig.getLocalArea (&editor.harpPage->panel, editor.harpPage->panel.getLocalBounds());
    for (const auto& area : repaints.areas)
        EXPECT_TRUE (panelArea.expanded (2).contains (area)) << area.toString();

    // The clock stops (no audio device): the strikes fade within a second or so, then the window
    // repaints nothing while the chord's strings stay on screen.
    for (int tick = 0; tick < 60; ++tick)
    {
        now += 25.0;
        editor.timerCallback();
        panelTick (editor, now);
    }
    repaints.areas.clear();
    for (int tick = 0; tick < 40; ++tick)
    {
        now += 25.0;
        editor.timerCallback();
        panelTick (editor, now);
    }
    EXPECT_TRUE (repaints.areas.isEmpty()) << repaints.areas.getBounds().toString();
    EXPECT_EQ (editor.harpPage->panel.view.stringCount, 3);
    rig.setCachedComponentImage (nullptr);
}

TEST_F (IdleTest, TheContentDrawsOnlyTheHeaderStripWhileTheHarpPageIsInFront)
{
    auto& editor = open();
    const auto size = editor.content.getLocalBounds();
    const auto paintContent = [&editor] (juce::Graphics& g) { editor.content.paint (g); };
    const int towerFull = drawingCalls (size, {}, paintContent);
    EXPECT_GT (towerFull, 100);

    // A small clip on the tower view (a loom card) draws a small part of it.
    const auto loom = editor.rows[0].loomArea;
    EXPECT_LT (drawingCalls (size, loom, paintContent), towerFull / 4);

    setTower (processor(), keld::tarn::rowInstrument, (float) keld::tarn::instrumentHarp);
    editor.timerCallback();
    ASSERT_TRUE (editor.harpPageShowing());
    EXPECT_EQ (drawingCalls (size, { 24, 64, 572, 244 }, paintContent), 0); // under the harp panel
    EXPECT_LT (drawingCalls (size, {}, paintContent), towerFull / 2);      // the header strip alone
}

TEST_F (IdleTest, TheHarpPageAndItsPanelDrawOnlyWhatMeetsTheClip)
{
    auto& editor = openHarp();
    auto& page = *editor.harpPage;
    const auto paintPage = [&page] (juce::Graphics& g) { page.paint (g); };
    const int pageFull = drawingCalls (page.getLocalBounds(), {}, paintPage);

    // Behind the harp panel the page has nothing but its background.
    const int behindPanel = drawingCalls (page.getLocalBounds(), page.panel.getBounds(), paintPage);
    EXPECT_LE (behindPanel, 3);
    EXPECT_LT (behindPanel, pageFull / 10);

    // The panel with 48 strings: a clip of one column draws a few strings, not all of them.
    keld::rowandel::ViewSnapshot s;
    for (int i = 0; i < 48; ++i)
    {
        s.stringNotes[(size_t) i] = 30 + i;
        s.stringHeld[(size_t) i] = 1;
    }
    s.stringCount = 48;
    {
        auto& engine = processor().harpEngine;
        const juce::SpinLock::ScopedLockType writing (engine.viewLock);
        engine.viewSnapshot = s;
    }
    auto& panel = page.panel;
    panel.update (1000.0);
    const auto paintPanel = [&panel] (juce::Graphics& g) { panel.paintAt (g, 1000.0); };
    const int panelFull = drawingCalls (panel.getLocalBounds(), {}, paintPanel);
    EXPECT_GT (panelFull, 48 * 3);
    EXPECT_LT (drawingCalls (panel.getLocalBounds(), { 280, 100, 12, 40 }, paintPanel), panelFull / 8);
}
} // namespace
