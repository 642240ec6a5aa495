// The tower panel: its two status lines and row layout as pure functions, its tabs, what it paints
// from a tower playing a held chord (probed in both skins), what it says while no audio device
// runs, and when its timer asks for a repaint.
#include "EditorTest.h"

#include "tower/Params.h"
#include "tower/Theory.h"
#include "ui/DeviceFrame.h"
#include "ui/UiHarness.h"

namespace
{
using namespace keld::test;
using namespace keld::tarn;
using Panel = keld::tarn::ui::TowerPanel;
using keld::test::ui::near;

// Builds a snapshot of five held pitches, with slots past bellCount set to -1. Ringer A is on and
// sounding, with the given method, changes rung and changes left to rounds. In the cases below,
// method 2 prints as BOB.
ViewSnapshot ringing (int method, int changes, int toHome)
{
    ViewSnapshot v;
    v.bellCount = 5;
    v.bells = { 72, 69, 67, 64, 60, -1, -1, -1 };
    v.bellSource = 1;
    auto& r = v.ringers[0];
    r.on = r.sounding = true;
    r.method = method;
    r.changesRung = changes;
    r.changesToRounds = toHome;
    return v;
}

TEST (TowerPanelLines, FirstLineSaysWhatTheRingerDoes)
{
    // Each case changes one base snapshot and names the ringer whose tab the line is for.
    struct Case { const char* what; std::function<void (ViewSnapshot&)> change; int ringer; const char* line; };
    const Case cases[] = {
        { "off", [] (ViewSnapshot& v) { v.ringers[2].on = false; }, 2, "RINGER C IS OFF (IT KEEPS ITS SETTINGS)" },
        { "clip", [] (ViewSnapshot& v) { v.ringers[0].method = 8; }, 0, "CLIP   RINGER A PLAYS ITS CLIP THROUGH ITS CARD" },
        { "held back", [] (ViewSnapshot& v) { v.ringers[0].method = 1; v.ringers[0].sounding = false; }, 0,
          "HUNT   WAITING FOR THE DAY TO RISE" },
        { "no bells", [] (ViewSnapshot& v) { v.bellCount = 0; }, 0, "BOB" },
        { "home in", [] (ViewSnapshot&) {}, 0, "BOB   ROUND 12   HOME IN 5" },
        { "home", [] (ViewSnapshot& v) { v.ringers[0].changesToRounds = 0; }, 0, "BOB   ROUND 12   HOME" },
        { "off the course", [] (ViewSnapshot& v) { v.ringers[0].changesToRounds = -1; }, 0,
          "BOB   ROUND 12   OFF THE COURSE: CALL TO COME HOME" },
        { "cover", [] (ViewSnapshot& v) { v.ringers[0].method = 3; v.ringers[0].coverBell = true; }, 0,
          "GRANDSIRE   ROUND 12   HOME IN 5   (THE TENOR COVERS)" },
        { "cover, off", [] (ViewSnapshot& v) { v.ringers[1].on = false; v.ringers[1].coverBell = true; }, 1,
          "RINGER B IS OFF (IT KEEPS ITS SETTINGS)" },
        { "unknown method", [] (ViewSnapshot& v) { v.ringers[0].method = 42; }, 0, "   ROUND 12   HOME IN 5" },
    };
    for (const auto& c : cases)
    {
        // Every case starts from BOB, round 12, home in 5. Untouched, that prints "BOB   ROUND 12
        // HOME IN 5".
        auto v = ringing (2, 12, 5);
        // B and C copy A, so a case that looks at another tab sees the same ringer unless it
        // changes that one.
        v.ringers[1] = v.ringers[2] = v.ringers[0];
        // An off ringer prints only the off line, even when it is the cover. A changesToRounds of
        // 0 prints HOME and -1 prints the off-the-course call. An unknown method leaves the name
        // empty but keeps the spacing.
        c.change (v);
        EXPECT_EQ (Panel::line1 (v, c.ringer), c.line) << c.what;
    }
}

TEST (TowerPanelLines, SecondLineSaysWhereTheBellsComeFromAndWhereTheDayIs)
{
    // The chord name comes from the same five pitches ringing() holds, so the expected lines
    // follow whatever nameChord returns.
    const auto chord = nameChord ({ 72, 69, 67, 64, 60 });
    struct Case { const char* what; std::function<void (ViewSnapshot&)> change; juce::String line; };
    const Case cases[] = {
        { "keys", [] (ViewSnapshot&) {}, "KEYS   " + chord },
        { "silent", [] (ViewSnapshot& v) { v.bellCount = 0; v.bellSource = 0; }, "SILENT" },
        { "a bob waits", [] (ViewSnapshot& v) { v.ringers[0].pendingCall = 1; }, "BOB   WAITING FOR THE LEAD END" },
        { "a single waits", [] (ViewSnapshot& v) { v.ringers[0].pendingCall = 2; }, "SINGLE   WAITING FOR THE LEAD END" },
        { "town, touch, noon",
          [] (ViewSnapshot& v) {
              // Counts print one-based. Town index 1 shows as BAR 2 and day bar 11 of 16 as "NOON
              // 12 / 16". A touch cursor of 10 in a touch of 8 prints "TOUCH 3 / 8".
              v.bellSource = 3;
              v.townIndex = 1;
              v.ringers[0].touchCursor = 10;
              v.ringers[0].touchLength = 8;
              v.dayPhase = 0.6f;
              v.dayBar = 11;
              v.dayBars = 16;
          },
          "TOWN   " + chord + "   BAR 2   TOUCH 3 / 8   NOON 12 / 16" },
        { "home", [] (ViewSnapshot& v) { v.bellSource = 4; v.townIndex = 0; },
          "HOME (THE END OF THE DAY)   " + chord + "   BAR 1" },
        { "clip bells", [] (ViewSnapshot& v) { v.bellSource = 2; }, "CLIP BELLS   " + chord },
        { "unknown source", [] (ViewSnapshot& v) { v.bellSource = 9; }, "   " + chord },
    };
    for (const auto& c : cases)
    {
        auto v = ringing (2, 0, 0);
        c.change (v);
        EXPECT_EQ (Panel::line2 (v, 0), c.line) << c.what;
    }

    // The pairs pin each word's edges: 0.19 is still DAWN and 0.2 already MORNING; 0.77 is still
    // NOON and 0.78 already DUSK; 0.95 is NIGHT.
    const std::pair<float, const char*> phases[] = { { 0.0f, "DAWN" },  { 0.19f, "DAWN" }, { 0.2f, "MORNING" },
                                                     { 0.5f, "NOON" },  { 0.77f, "NOON" }, { 0.78f, "DUSK" },
                                                     { 0.95f, "NIGHT" }, { 0.99f, "NIGHT" } };
    for (const auto& [position, word] : phases)
    {
        auto v = ringing (2, 0, 0);
        // Source 0 prints SILENT even though the five bells are still in the snapshot, so only the
        // day word and bar follow it.
        v.bellSource = 0;
        v.dayPhase = position;
        v.dayBar = 0;
        v.dayBars = 32;
        EXPECT_EQ (Panel::line2 (v, 0), juce::String ("SILENT   ") + word + " 1 / 32") << position;
    }
}

TEST (TowerPanelLayout, RowsFillTheAreaAtLeastThreeAndAtMostTwelvePixelsApart)
{
    // For height 300 the area is 140. The row height is 140 divided by the rows, held between 3
    // and 12: 20 rows give 7, 5 rows would give 28 and are held at 12, 30 rows keep 4.67. At 3 px
    // only 46 rows fit (140 / 3 = 46.7), so longer logs show their latest 46. A negative area
    // shows no rows.
    struct Case { int height, rows; int top, area; float rowHeight; int shown; };
    const Case cases[] = {
        { 300, 100, 76, 140, 3.0f, 46 },   // more logged than fit: the latest 46
        { 300, 64, 76, 140, 3.0f, 46 },
        { 300, 5, 76, 140, 12.0f, 5 },     // few rows: 12 px each
        { 300, 20, 76, 140, 7.0f, 20 },
        { 300, 30, 76, 140, 140.0f / 30.0f, 30 },
        { 300, 0, 76, 140, 12.0f, 0 },
        { 140, 10, 62, -6, 3.0f, 0 },     // too low for rows
        { 50, 10, 42, -6, 3.0f, 0 },
    };
    for (const auto& c : cases)
    {
        const auto l = Panel::rowLayout (c.height, c.rows);
        EXPECT_EQ (l.top, c.top) << c.height << " " << c.rows;
        EXPECT_EQ (l.area, c.area) << c.height << " " << c.rows;
        EXPECT_FLOAT_EQ (l.rowHeight, c.rowHeight) << c.height << " " << c.rows;
        EXPECT_EQ (l.shown, c.shown) << c.height << " " << c.rows;
    }
}

//==================================================================================================
class TowerPanelTest : public EditorTest, public ::testing::WithParamInterface<Skin>
{
protected:
    // Each instance draws in the skin it was instantiated with, kept in place for the whole test.
    TowerPanelTest()
    {
        setCurrentSkin (GetParam());
        keepCurrentSkin();
    }

    Panel& panel() { return open().towerPanel; }

    // Renders the panel's own paint into an off-screen image the panel's size, so pixels can be
    // probed.
    static juce::Image painted (Panel& p)
    {
        return keld::test::ui::draw (p.getWidth(), p.getHeight(), [&p] (juce::Graphics& g) { p.paint (g); });
    }
};

TEST_P (TowerPanelTest, TabsChooseTheRingerShown)
{
    auto& p = panel();
    // Panel-local points below depend on this 572 by 300 size: the tabs start 112 px from the
    // right edge.
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (24, 64, 572, 300));
    struct Press { juce::Point<float> at; int selected; };
    // Tabs are 24 px wide on a 26 px pitch from x = 460, so C spans 512 to 535. y 27 is the tabs'
    // last row and 28 lies below them. A press that misses every tab keeps the previous choice,
    // which is why the last press still reads 3.
    const Press presses[] = {
        { { 572 - 112 + 52 + 23, 27 }, 2 }, // C's last pixel
        { { 572 - 112 + 52 + 24, 20 }, 2 }, // the gap after C: nothing
        { { 572 - 112, 8 }, 0 },
        { { 572 - 112 + 26 * 3 + 5, 28 }, 0 }, // below the tabs: nothing
        { { 572 - 112 + 26 * 3 + 5, 15 }, 3 },
        { { 100, 150 }, 3 },
    };
    for (const auto& press : presses)
    {
        p.mouseDown (keld::test::ui::mouseEvent (p, press.at, keld::test::ui::leftButton(), press.at));
        EXPECT_EQ (p.selectedRinger, press.selected) << press.at.toString();
    }
}

TEST_P (TowerPanelTest, APlayingChordShowsItsBellsRowsAndRoundInTheLines)
{
    auto& p = panel();
    playBusyTower (processor(), 1800);
    const auto image = painted (p);
    const auto& palette = currentPalette();

    // The panel paints from its own copy of the snapshot, so the copy must already hold the six
    // bells the engine rang.
    ASSERT_EQ (p.view.bellCount, 6) << "the panel paints from its own copy of the snapshot";
    EXPECT_EQ (p.view.bells[0], processor().towerEngine.viewSnapshot.bells[0]);

    // Six bells 90 px apart, each a circle of 22 with its outline: the treble's in `accent`, the
    // tenor's in `accent2`; the bell ringer A struck last is filled.
    const float slot = 540.0f / 6.0f;
    const auto& a = p.view.ringers[0];
    for (int b = 0; b < 6; ++b)
    {
        const int cx = (int) (16.0f + ((float) b + 0.5f) * slot), cy = 32 + 17;
        // Sampled 6 px right and below the centre: inside a circle of diameter 22, but clear of
        // its outline.
        const auto fill = image.getPixelAt (cx + 6, cy + 6);
        EXPECT_TRUE (near (fill, b == a.currentBell ? palette.accent : palette.well, 3)) << "bell " << b;
        const auto rim = b == 0 ? palette.accent : b == 5 ? palette.accent2 : palette.dim;
        EXPECT_GT (keld::test::ui::countColour (image, rim, 60, { cx - 12, cy - 12, 24, 24 }), 8) << "rim " << b;
    }

    // The rows: the treble's path in `accent` and the tenor's in `accent2` run through the rows'
    // area, and the dot marks the place A strikes next on the latest row.
    const auto layout = Panel::rowLayout (300, a.rowCount);
    ASSERT_GT (layout.shown, 10);
    const juce::Rectangle<int> rowsArea (16, layout.top, 540, (int) ((float) layout.shown * layout.rowHeight));
    EXPECT_GT (keld::test::ui::countColour (image, palette.accent, 30, rowsArea), 200);
    EXPECT_GT (keld::test::ui::countColour (image, palette.accent2, 40, rowsArea), 40);
    // The place is clamped into the row, so a place past the row's end still gives a dot on it.
    const int q = juce::jlimit (0, a.rowLength - 1, a.place);
    // The dot sits on the latest row, whose centre is half a row above the bottom of the shown
    // rows.
    const auto dot = juce::Point<int> ((int) (((float) q + 0.5f) * slot + 16.0f),
                                       (int) (((float) layout.shown - 0.5f) * layout.rowHeight + (float) layout.top));
    EXPECT_TRUE (near (image.getPixelAt (dot.x, dot.y), palette.accent, 3));

    // The lines: A's method and round, the keys' chord and the day.
    EXPECT_TRUE (Panel::line1 (p.view, 0).startsWith ("BOB   ROUND ")) << Panel::line1 (p.view, 0);
    EXPECT_TRUE (Panel::line2 (p.view, 0).startsWith ("KEYS   ")) << Panel::line2 (p.view, 0);
    EXPECT_TRUE (Panel::line2 (p.view, 0).contains (" / 16"));
    EXPECT_GT (keld::test::ui::countColour (image, palette.text, 40, { 16, 214, 540, 20 }), 40) << "line 1";
    EXPECT_GT (keld::test::ui::countColour (image, secondaryText (palette), 40, { 16, 234, 540, 20 }), 40) << "line 2";
}

TEST_P (TowerPanelTest, EachBellsPathRunsThroughItsPlaceInEveryRowAndBreaksWhereItIsMissing)
{
    auto& p = panel();
    // Five bells, eight rows (row[place] = bell); the sixth row has four places and no treble.
    const std::vector<std::vector<int>> rows { { 0, 1, 2, 3, 4 }, { 1, 0, 3, 2, 4 }, { 1, 3, 0, 4, 2 }, { 3, 1, 4, 0, 2 },
                                               { 3, 4, 1, 2, 0 }, { 4, 3, 1, 2 },    { 4, 2, 3, 1, 0 }, { 2, 4, 1, 3, 0 } };
    // Eight rows fit at 300 px height, 140 / 8 = 17.5, held at 12 px each, as the asserts below
    // confirm.
    ViewSnapshot v = ringing (1, 8, 2);
    auto& a = v.ringers[0];
    for (const auto& row : rows)
        a.logRow (row.data(), (int) row.size());
    a.place = 1;
    a.rowLength = 5;
    {
        // Writes the engine's snapshot under its view lock; the next paint takes these rows into
        // the panel's copy.
        const juce::SpinLock::ScopedLockType lock (processor().towerEngine.viewLock);
        processor().towerEngine.viewSnapshot = v;
    }
    const auto image = painted (p);
    const auto& palette = currentPalette();

    const auto layout = Panel::rowLayout (300, 8);
    ASSERT_EQ (layout.shown, 8);
    ASSERT_FLOAT_EQ (layout.rowHeight, 12.0f);
    const float slot = 540.0f / 5.0f;
    // A path passes through its point, where the row's and the place's centre lines meet: one of
    // the four pixels around that point shows it.
    const auto shows = [&image] (juce::Point<int> at, juce::Colour colour, int tolerance) {
        for (const auto& d : { juce::Point<int> (-1, -1), juce::Point<int> (0, -1), juce::Point<int> (-1, 0), juce::Point<int> (0, 0) })
            if (near (image.getPixelAt (at.x + d.x, at.y + d.y), colour, tolerance))
                return true;
        return false;
    };
    // Place 0 in row 0, for example, maps to x = 16 + 0.5 · 108 = 70 and y = top + 6.
    const auto pointOf = [&] (int place, int row) {
        return juce::Point<int> ((int) (((float) place + 0.5f) * slot + 16.0f), (int) (((float) row + 0.5f) * 12.0f + (float) layout.top));
    };
    for (int j = 0; j < 8; ++j)
        for (int place = 0; place < (int) rows[(size_t) j].size(); ++place)
        {
            // In the latest row, place 1 holds the tenor, but the accent dot covers it.
            if (j == 7 && place == a.place)
                continue; // under the dot
            const int bell = rows[(size_t) j][(size_t) place];
            const auto at = pointOf (place, j);
            SCOPED_TRACE ("row " + juce::String (j) + " place " + juce::String (place));
            // The treble's colour must appear exactly at the treble's points, and the tenor's
            // exactly at the tenor's.
            EXPECT_EQ (shows (at, palette.accent, 40), bell == 0);
            EXPECT_EQ (shows (at, palette.accent2, 70), bell == 4); // drawn at alpha 0xD9
        }

    // The treble stands at the back in the fifth and the seventh row; the sixth lacks it, so its
    // path breaks there instead of running straight down the back.
    EXPECT_FALSE (shows (pointOf (4, 5), palette.accent, 80));

    // The dot on the latest row at the place A strikes next.
    EXPECT_TRUE (near (image.getPixelAt ((int) (1.5f * slot + 16.0f), (int) (7.5f * 12.0f + (float) layout.top)), palette.accent, 3));
}

TEST_P (TowerPanelTest, WithoutBellsAHintTakesTheirPlace)
{
    // A fresh editor has rung nothing, so the panel falls back to its hint.
    auto& p = panel();
    const auto image = painted (p);
    const auto& palette = currentPalette();
    // The hint's text colour fills much of the area where bells and rows would be.
    EXPECT_GT (keld::test::ui::countColour (image, secondaryText (palette), 40, { 16, 36, 540, 180 }), 100);
    EXPECT_EQ (keld::test::ui::countColour (image, palette.accent, 20, { 16, 36, 540, 30 }), 0) << "no bells";
    EXPECT_EQ (Panel::line2 (p.view, 0), "SILENT");
}

TEST_P (TowerPanelTest, TheTimerAsksForARepaintOnlyWhenTheTowerMovedOrAFlashEnds)
{
    auto& p = panel();
    const juce::uint32 now = 1000000;
    // The first call sets the baseline; its result is not checked.
    p.refresh (now);
    EXPECT_FALSE (p.refresh (now + 33)) << "a still tower: nothing to paint";

    play (processor(), 3, { 60, 64, 67 });
    EXPECT_TRUE (p.refresh (now + 66));
    EXPECT_FALSE (p.refresh (now + 99)) << "nothing new since";

    // A call taken: the paint starts a 400 ms flash, whose end is painted too.
    processor().towerEngine.pendingCall = Call::bob;
    play (processor(), 1);
    painted (p);
    const auto taken = p.lastCallTime;
    EXPECT_TRUE (p.refresh (taken)); // the snapshot changed, and the flash is on
    // 399 ms after the flash started, it is still running and nothing new has come, so no repaint
    // is asked for.
    EXPECT_FALSE (p.refresh (taken + 399));
    // Exactly 400 ms on, the flash ends and its end is painted.
    EXPECT_TRUE (p.refresh (taken + 400)) << "the flash ends";
    EXPECT_FALSE (p.refresh (taken + 433));
}

TEST_P (TowerPanelTest, WithoutAnAudioDeviceItSaysWhyNothingSoundsAndNothingFromTheSnapshot)
{
    auto& p = panel();
    const auto& palette = currentPalette();
    const juce::uint32 now = 1000000;
    // The bells strip and the rows' area for a 300 px high panel, as rowLayout gives them.
    const juce::Rectangle<int> bellsArea { 16, 32, 540, 34 }, rowsArea { 16, 76, 540, 140 };

    // Ringer A ringing, as the snapshot keeps it once the device has stopped.
    playBusyTower (processor(), 1800);
    p.refresh (now);
    auto image = painted (p);
    // Before any DeviceFrame exists, the panel shows no device hint.
    ASSERT_TRUE (p.words().hint.isEmpty());
    ASSERT_GT (keld::test::ui::countColour (image, palette.accent2, 40, rowsArea), 40);

    struct Case { const char* what; std::function<void()> snapshot; int ringer; const char* line1; };
    const Case cases[] = {
        { "the last bells before the device stopped", [] {}, 0, "RINGER A IS SILENT: NO AUDIO DEVICE" },
        { "tab C", [] {}, 2, "RINGER C IS SILENT: NO AUDIO DEVICE" },
        { "never written, as at a start without a device",
          [this] {
              const juce::SpinLock::ScopedLockType lock (processor().towerEngine.viewLock);
              processor().towerEngine.viewSnapshot = ViewSnapshot {};
          },
          0, "RINGER A IS SILENT: NO AUDIO DEVICE" },
    };
    // A frame that has not been set running counts as no audio device, as the checks below show.
    keld::test::ui::DeviceFrame frame;
    // Losing the device is a change in itself, so it asks for one repaint and no second one.
    EXPECT_TRUE (p.refresh (now + 33)) << "the device went: painted again";
    EXPECT_FALSE (p.refresh (now + 66));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The third case empties the snapshot. The panel's words must still come from the missing
        // device, never from the snapshot.
        c.snapshot();
        p.selectedRinger = c.ringer;
        image = painted (p);
        const auto said = p.words();
        EXPECT_EQ (said.hint, Panel::noDeviceHint);
        EXPECT_EQ (said.line1, c.line1);
        EXPECT_EQ (said.line2, "NOTHING PLAYS UNTIL AN AUDIO DEVICE RUNS");
        EXPECT_EQ (keld::test::ui::countColour (image, palette.accent, 20, bellsArea), 0) << "no bells";
        EXPECT_EQ (keld::test::ui::countColour (image, palette.accent2, 40, rowsArea), 0) << "no rows";
        EXPECT_GT (keld::test::ui::countColour (image, secondaryText (palette), 40, { 16, 36, 540, 180 }), 100) << "the hint";
    }

    // A device runs again: the snapshot's words are back at the next look.
    frame.setRunning (true);
    EXPECT_TRUE (p.refresh (now + 99));
    p.selectedRinger = 0;
    painted (p);
    EXPECT_EQ (p.words().hint, Panel::noBellsHint);
    EXPECT_EQ (p.words().line2, "SILENT");
}

TEST_P (TowerPanelTest, NoDeviceIsTheDevicesOwnStateNotTheNoticeThatStands)
{
    auto& p = panel();
    playBusyTower (processor(), 1800);
    struct Case
    {
        const char* what;
        bool running;
        juce::String notice;
    };
    // The notice text is varied independently of the running flag, to show that only the flag
    // decides.
    const Case cases[] = {
        { "a device runs while another notice stands", true, "MIDI OUTPUT GONE  |  CHOOSE ANOTHER" },
        { "the device stopped before the frame's notice came", false, "" },
        { "no device, and the frame says so", false, keld::test::ui::DeviceFrame::noDeviceNotice },
        { "a device runs and all is well", true, "" },
    };
    keld::test::ui::DeviceFrame frame;
    juce::uint32 now = 1000000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        frame.running = c.running;
        frame.notice = c.notice;
        // Each refresh is 33 ms later than the one before, as a timer's ticks would be.
        p.refresh (now += 33);
        painted (p);
        EXPECT_EQ (Panel::frameHasNoAudioDevice(), ! c.running);
        EXPECT_EQ (p.words().hint == Panel::noDeviceHint, ! c.running) << p.words().hint;
        EXPECT_EQ (p.words().line1 == "RINGER A IS SILENT: NO AUDIO DEVICE", ! c.running) << p.words().line1;
    }
}

// Runs every TowerPanelTest once per skin, and names each run by its skin.
INSTANTIATE_TEST_SUITE_P (Skins, TowerPanelTest, ::testing::Values (Skin::keld, Skin::space), keld::test::ui::skinName);
} // namespace
