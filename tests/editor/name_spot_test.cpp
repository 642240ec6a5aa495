// The name spot over the brand opens the thanks page over the window; the page closes on a click,
// on its own keys, and from the editor's Escape; what opens while it shows opens behind it.
#include "editor/EditorWindow.h"

#include "look/NameSpot.h"
#include "tower/Params.h"

namespace
{
using namespace keld::test;
using keld::thanks::NameSpot;

TEST (NameSpotAlone, OnlyAPlainReleaseInsideClicks)
{
    juce::ScopedJuceInitialiser_GUI gui;
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        juce::Point<float> release;
        int clicks;
    };
    const Case cases[] = {
        { "left, inside", ui::leftButton(), { 50, 16 }, 1 },
        { "left, on the last pixel", ui::leftButton(), { 107.4f, 31.4f }, 1 },
        { "left, released outside", ui::leftButton(), { 150, 16 }, 0 },
        { "left, rounded outside", ui::leftButton(), { 107.6f, 16 }, 0 },
        { "right, inside", ui::rightButton(), { 50, 16 }, 0 },
        { "ctrl and left, inside", ui::ctrlLeft(), { 50, 16 }, 0 },
    };
    for (const auto& c : cases)
    {
        NameSpot spot;
        spot.setSize (108, 32);
        int clicks = 0;
        spot.onClick = [&clicks] { ++clicks; };
        spot.mouseUp (ui::mouseEvent (spot, c.release, c.mods, { 50, 16 }));
        EXPECT_EQ (clicks, c.clicks) << c.what;
    }

    NameSpot unset;
    unset.setSize (108, 32);
    unset.mouseUp (ui::mouseEvent (unset, { 50, 16 }, ui::leftButton(), { 50, 16 })); // nothing to call: nothing happens
}

//==================================================================================================
class NameSpotInTheWindow : public EditorWindowTest
{
protected:
    keld::thanks::Page& page() { return editor().thanksPage; }
    NameSpot& spot() { return editor().nameSpot; }
    juce::Point<float> middle() { return spot().getLocalBounds().getCentre().toFloat(); }

    void showPage()
    {
        screen->click (spot(), middle(), ui::leftButton());
        ASSERT_TRUE (editor().thanksShowing());
        ASSERT_TRUE (page().hasKeyboardFocus (false));
    }

    /** A learned MIDI RANDOM action arriving in an audio block, then the processor's timer. */
    void randomByMidi()
    {
        keld::test::randomByMidi (processor());
        ASSERT_TRUE (processor().randomRequested);
    }

    /** The page is the content's front child and holds the keyboard. */
    ::testing::AssertionResult pageInFront()
    {
        if (editor().content.getChildren().getLast() != &page())
            return ::testing::AssertionFailure() << "something came up in front of the page";
        if (! page().hasKeyboardFocus (false))
            return ::testing::AssertionFailure() << "the page lost the keyboard";
        return ::testing::AssertionSuccess();
    }
};

TEST_F (NameSpotInTheWindow, LiesOverTheBrandWithItsTooltipAndHand)
{
    EXPECT_EQ (spot().getParentComponent(), &editor().content);
    EXPECT_TRUE (spot().isVisible());
    EXPECT_EQ (spot().getBounds(), juce::Rectangle<int> (20, 12, KeldTarnEditor::brandWidth() + 8, 32));
    EXPECT_EQ (spot().getTooltip(), "THANK YOU: the people behind this");
    EXPECT_TRUE (spot().getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (page().title, "KELD TARN");
    EXPECT_EQ (page().getParentComponent(), nullptr) << "the page has no parent until it first shows";
    EXPECT_FALSE (editor().thanksShowing());
}

TEST_F (NameSpotInTheWindow, AClickShowsThePageOverTheContentWithTheKeyboard)
{
    screen->click (spot(), middle(), ui::leftButton());
    ASSERT_TRUE (editor().thanksShowing());
    EXPECT_EQ (page().getParentComponent(), &editor().content);
    EXPECT_EQ (editor().content.getChildren().getLast(), &page());
    EXPECT_EQ (page().getBounds(), juce::Rectangle<int> (0, 0, 1000, 640));
    EXPECT_EQ (page().getTimerInterval(), 33);
    EXPECT_TRUE (page().hasKeyboardFocus (false));

    // Its own Escape closes it; the second showing starts over.
    EXPECT_TRUE (key (juce::KeyPress::escapeKey, {}));
    EXPECT_FALSE (editor().thanksShowing());
    EXPECT_FALSE (page().isTimerRunning());
    screen->click (spot(), middle(), ui::leftButton());
    EXPECT_TRUE (editor().thanksShowing());
    EXPECT_EQ (page().clock, 0.0f);

    // A click anywhere on it closes it.
    screen->click (page(), { 700, 400 }, ui::rightButton());
    EXPECT_FALSE (editor().thanksShowing());
}

TEST_F (NameSpotInTheWindow, PopupClicksAndReleasesOutsideDoNotOpenIt)
{
    screen->click (spot(), middle(), ui::rightButton());
    EXPECT_FALSE (editor().thanksShowing()) << "right button";
    screen->click (spot(), middle(), ui::ctrlLeft());
    EXPECT_FALSE (editor().thanksShowing()) << "ctrl-click";
    screen->press (spot(), middle(), ui::leftButton());
    screen->release (editor().content, { 600, 300 }, ui::leftButton());
    EXPECT_FALSE (editor().thanksShowing()) << "released away from the brand";
}

TEST_F (NameSpotInTheWindow, TheEditorsEscapeHidesThePageWhenItHasNoFocus)
{
    screen->click (spot(), middle(), ui::leftButton());
    ASSERT_TRUE (editor().thanksShowing());
    editor().inputBox.grabKeyboardFocus(); // the page lost the keyboard
    ASSERT_FALSE (page().hasKeyboardFocus (false));

    EXPECT_TRUE (editor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor().thanksShowing());
    EXPECT_FALSE (page().isTimerRunning());
}

TEST_F (NameSpotInTheWindow, OpensOverTheHarpPageToo)
{
    setTower (processor(), keld::tarn::rowInstrument, (float) keld::tarn::instrumentHarp);
    editor().timerCallback();
    ASSERT_TRUE (editor().harpPageShowing());
    screen->click (spot(), middle(), ui::leftButton());
    ASSERT_TRUE (editor().thanksShowing());
    EXPECT_EQ (editor().content.getChildren().getLast(), &page()) << "in front of the harp page";
}
} // namespace

namespace
{
TEST_F (NameSpotInTheWindow, StaysInFrontWhenTheInstrumentChangesUnderIt)
{
    screen->click (spot(), middle(), ui::leftButton());
    ASSERT_TRUE (editor().thanksShowing());
    // A preset, UNDO or a MIDI action turns the harp on while the page shows.
    setTower (processor(), keld::tarn::rowInstrument, (float) keld::tarn::instrumentHarp);
    editor().timerCallback();
    ASSERT_TRUE (editor().harpPageShowing());
    EXPECT_TRUE (editor().thanksShowing());
    EXPECT_EQ (editor().content.getChildren().getLast(), &page()) << "the harp page came up behind the page";
}
} // namespace

namespace
{
TEST_F (NameSpotInTheWindow, AMidiRandomWhileThePageShowsOpensTheDockBehindIt)
{
    showPage();
    randomByMidi();
    editor().timerCallback();
    ASSERT_TRUE (editor().randomDockOpen());
    EXPECT_TRUE (pageInFront());

    // Escape closes the page first; the dock is then there, and the next Escape closes it.
    EXPECT_TRUE (key (juce::KeyPress::escapeKey, {}));
    EXPECT_FALSE (editor().thanksShowing());
    ASSERT_TRUE (editor().randomDockOpen());
    EXPECT_TRUE (editor().randomDock->isShowing());
    key (juce::KeyPress::escapeKey, {});
    run (50);
    EXPECT_FALSE (editor().randomDockOpen());
}

TEST_F (NameSpotInTheWindow, ADockRebuiltForANewInstrumentStaysBehindThePage)
{
    editor().toggleRandomDock();
    showPage();
    // Automation or a MIDI action moves INSTRUMENT while the page shows; the harp view stays off,
    // so only the dock is rebuilt.
    setTower (processor(), keld::tarn::rowInstrument, (float) keld::tarn::instrumentTowerIntoHarp);
    editor().timerCallback();
    ASSERT_TRUE (editor().randomDockOpen());
    ASSERT_FALSE (editor().harpPageShowing());
    EXPECT_TRUE (pageInFront());
    EXPECT_TRUE (key (juce::KeyPress::escapeKey, {}));
    EXPECT_FALSE (editor().thanksShowing());
    EXPECT_TRUE (editor().randomDockOpen());
}

TEST_F (NameSpotInTheWindow, TheEditorsEscapeHidesThePageBeforeTheDocksBehindIt)
{
    for (auto toggle : { &KeldTarnEditor::toggleRandomDock, &KeldTarnEditor::toggleResetPanel, &KeldTarnEditor::toggleHistory })
    {
        (editor().*toggle)();
        showPage();
        editor().inputBox.grabKeyboardFocus(); // neither the page nor what is open behind it has the keyboard
        EXPECT_TRUE (editor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (editor().thanksShowing());
        EXPECT_TRUE (editor().randomDockOpen() || editor().resetPanelOpen() || editor().historyOpen()) << "closed behind the page";
        EXPECT_TRUE (editor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (editor().randomDockOpen() || editor().resetPanelOpen() || editor().historyOpen());
    }
}
} // namespace
