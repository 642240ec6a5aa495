// The window's cost while nothing plays: a still window repaints nothing on either view, nothing of
// ours wakes the program besides the display's frames (the editor's poll and the tower panel keep no
// timer), the tower view hides under the harp page and the harp panel looks at the harp only while
// the harp page shows, and the paints of the content, the harp page and the harp panel draw only
// what meets the clip region they are given (a repaint of a small area, or of the see-through harp
// panel, does not draw everything behind it).
#include "EditorTest.h"

#include "harp/Params.h"
#include "tower/Params.h"
#include "tower/Ringing.h"
#include "ui/UiHarness.h"

#include <type_traits>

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
//==================================================================================================
// What wakes the program: the display's frames, and nothing of ours.

// Timers of their own would wake an idle window besides the frames the window's peer counts anyway.
static_assert (! std::is_base_of_v<juce::Timer, KeldTarnEditor>);
static_assert (! std::is_base_of_v<juce::Timer, keld::tarn::ui::TowerPanel>);

TEST_F (IdleTest, TheDisplaysFramesDriveThePollAtMostEvery33Ms)
{
    auto& editor = open();
    // On screen the window's own frames drive it: a change in the processor reaches the window.
    if (keld::test::ui::hasDisplay())
    {
        keld::test::ui::OnScreen screen (rig);
        processor().currentHeld.name = "RUNG BY THE FRAMES";
        EXPECT_TRUE (pumpUntil ([&editor] { return editor.presetButton.getButtonText() == "RUNG BY THE FRAMES"; }));
    }

    // A frame polls when 33 ms or more have passed since the last poll, and only then.
    const double t = juce::Time::getMillisecondCounterHiRes() + 100000.0;
    const std::pair<double, bool> frames[] = { { t, true },           { t + 10.0, false }, { t + 32.9, false },
                                               { t + 33.0, true },    { t + 40.0, false }, { t + 100.0, true },
                                               { t + 100.0, false } };
    for (const auto& [now, polls] : frames)
        EXPECT_EQ (editor.frame (now), polls) << now - t;
}

TEST_F (IdleTest, AStillTowerViewRepaintsNothingAndAPlayingOneItsLivePartsOnTheSameFrame)
{
    if (! keld::test::ui::hasDisplay())
        GTEST_SKIP() << "needs a display";
    auto& editor = open();
    keld::test::ui::OnScreen screen (rig);
    pump(); // what the window's opening posted
    double now = juce::Time::getMillisecondCounterHiRes() + 100000.0;
    editor.frame (now); // the first poll, which shows the state as it is; the window's own frames may not have run yet
    now += 100.0;
    auto& repaints = Repaints::of (rig);

    for (int frame = 0; frame < 100; ++frame, now += 10.0)
        editor.frame (now);
    EXPECT_TRUE (repaints.areas.isEmpty()) << "a still tower: " << repaints.areas.getBounds().toString();
    EXPECT_FALSE (editor.towerPanel.look (juce::Time::getMillisecondCounter()));

    // The tower plays: the tower panel, the loom cards and the town strip repaint, on the frame on
    // which the poll looks (so one paint draws them all), and nothing else does.
    setTower (processor(), keld::tarn::ringerRow (0, keld::tarn::fieldOn), 1.0f);
    play (processor(), 40, { 60, 64, 67 });
    now += 100.0;
    repaints.areas.clear();
    ASSERT_TRUE (editor.frame (now));
    const auto inRig = [this, &editor] (juce::Rectangle<int> area) {
        return rig.getLocalArea (&editor.content, area).expanded (2);
    };
    EXPECT_TRUE (repaints.areas.intersects (inRig (editor.towerPanel.getBounds())));
    EXPECT_TRUE (repaints.areas.intersects (inRig (editor.rows[0].loomArea)));
    const juce::Rectangle<int> live[] = { inRig (editor.towerPanel.getBounds()), inRig (editor.ringersPanel),
                                          inRig (editor.townPanel) };
    for (const auto& area : repaints.areas)
        EXPECT_TRUE (std::any_of (std::begin (live), std::end (live), [&area] (auto l) { return l.contains (area); }))
            << area.toString();

    repaints.areas.clear();
    EXPECT_FALSE (editor.frame (now + 20.0));
    EXPECT_TRUE (repaints.areas.isEmpty()) << "between polls: " << repaints.areas.getBounds().toString();
    rig.setCachedComponentImage (nullptr);
}

//==================================================================================================
// The tower view under the harp page.

TEST_F (IdleTest, TheTowerViewsChildrenHideUnderTheHarpPageAndComeBackAsTheSettingsSay)
{
    using namespace keld::tarn;
    struct Way
    {
        const char* name;
        int instrument;
        std::function<void (KeldTarnEditor&)> toHarp, toTower;
    };
    const auto automation = [this] (int instrument) {
        return [this, instrument] (KeldTarnEditor& e) {
            setTower (processor(), rowInstrument, (float) instrument);
            e.timerCallback();
        };
    };
    const Way ways[] = {
        { "INSTRUMENT by automation, seen by the poll", instrumentHarp, automation (instrumentHarp),
          automation (instrumentTower) },
        { "the instrument keys", instrumentHarp, [] (KeldTarnEditor& e) { e.instrumentClicked (instrumentHarp); },
          [] (KeldTarnEditor& e) { e.instrumentClicked (instrumentTower); } },
        { "the view flip of TOWER INTO HARP", instrumentTowerIntoHarp, [] (KeldTarnEditor& e) { e.viewFlipClicked(); },
          [] (KeldTarnEditor& e) { e.viewFlipClicked(); } },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        rig.close();
        settingsFile().deleteFile();
        for (int r = 0; r < numRingers; ++r)
        {
            setTower (processor(), ringerRow (r, fieldMethod), 0.0f);
            setTower (processor(), ringerRow (r, fieldCard), 0.0f);
        }
        setTower (processor(), rowTouch, 0.0f);
        setTower (processor(), rowInstrument, (float) (way.instrument == instrumentTowerIntoHarp ? way.instrument : instrumentTower));
        auto& editor = open();
        editor.timerCallback();
        ASSERT_FALSE (editor.harpPageShowing());

        // The tower view as it opened: what shows, the tower panel among it.
        std::map<juce::Component*, bool> shown;
        for (auto* child : editor.content.getChildren())
            shown[child] = child->isVisible();
        EXPECT_TRUE (shown[&editor.towerPanel]);
        EXPECT_FALSE (shown[&editor.rows[0].strumKnob]);
        EXPECT_FALSE (shown[&editor.writeButton]);

        way.toHarp (editor);
        ASSERT_TRUE (editor.harpPageShowing());
        for (auto* child : editor.content.getChildren())
        {
            if (child == editor.harpPage.get())
                continue;
            // Below the header strip nothing of the tower view shows; the header's keys do.
            if (child->getY() >= 62)
            {
                EXPECT_FALSE (child->isVisible()) << child->getBounds().toString();
            }
            else
            {
                EXPECT_EQ (child->isVisible(), shown[child]) << child->getBounds().toString();
            }
        }
        EXPECT_FALSE (editor.towerPanel.isShowing());
        EXPECT_FALSE (editor.towerPanel.look (juce::Time::getMillisecondCounter()));

        // Settings that would show ringer A's STRUM and WRITE change under the page: they wait.
        setTower (processor(), ringerRow (0, fieldMethod), (float) Ringing::fire);
        setTower (processor(), rowTouch, 8.0f); // MINE
        editor.timerCallback();
        EXPECT_FALSE (editor.rows[0].strumKnob.isVisible());
        EXPECT_FALSE (editor.writeButton.isVisible());

        // Back on the tower view everything shows as before, and those two at once, as the
        // settings now say (no poll needed).
        way.toTower (editor);
        ASSERT_FALSE (editor.harpPageShowing());
        shown[&editor.rows[0].strumKnob] = shown[&editor.writeButton] = true;
        for (auto* child : editor.content.getChildren())
        {
            if (child != editor.harpPage.get())
            {
                EXPECT_EQ (child->isVisible(), shown[child]) << child->getBounds().toString();
            }
        }
    }
}
} // namespace
