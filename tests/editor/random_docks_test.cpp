// The RANDOM dock in the window: the key, CLOSE and Escape, its place and layout for each
// instrument, its state in the settings file, its rebuilding whenever INSTRUMENT changes, the roll
// and the ORIGINAL / BACK TO RANDOM store as named undo steps, and a MIDI RANDOM through a real
// processor block.
#include "editor/DockTest.h"
#include "editor/EditorWindow.h"

#include "editor/EditorSettings.h"
#include "tower/Params.h"

namespace juce
{
inline void PrintTo (const Rectangle<int>& r, std::ostream* os)
{
    *os << r.toString();
}
} // namespace juce

namespace
{
using namespace keld::test;
namespace tarn = keld::tarn;
using Dock = tarn::ui::RandomDock;

juce::StringArray names (const std::vector<std::unique_ptr<Dock::ChipButton>>& chips, bool tickedOnly)
{
    juce::StringArray out;
    for (const auto& c : chips)
        if (! tickedOnly || c->getToggleState())
            out.add (c->name);
    return out;
}

juce::StringArray quickTexts (const Dock& dock)
{
    juce::StringArray out;
    for (const auto& q : dock.quicks)
        out.add (q.first->getButtonText());
    return out;
}

juce::String storedState (const char* key)
{
    return tarn::settings::open()->getValue (key);
}

class RandomDocks : public DockTest
{
protected:
    Dock& dock()
    {
        EXPECT_NE (e.randomDock, nullptr);
        return *e.randomDock;
    }

    void randomByMidi() { keld::test::randomByMidi (processor()); }
};

//==================================================================================================
TEST_F (RandomDocks, TheRandomKeyOpensAndClosesTheDock)
{
    e.randomKey.onClick();
    ASSERT_TRUE (e.randomDockOpen());
    EXPECT_EQ (e.randomDock->getParentComponent(), &e.content);
    EXPECT_TRUE (e.randomDock->isVisible());
    EXPECT_TRUE (e.randomKey.getToggleState());
    EXPECT_EQ (e.randomDock->getBounds(), juce::Rectangle<int> (24, 470, 600, 146));
    EXPECT_EQ (names (dock().chips, false), tarn::parts::towerParts());
    EXPECT_EQ (names (dock().chips, true), (juce::StringArray { "METHODS", "CARDS" }));
    EXPECT_EQ (dock().words.title, "RANDOM");
    EXPECT_FALSE (dock().originalButton.isVisible());
    EXPECT_EQ (dock().chips[0]->getTooltip(), "BELLS: COLOUR, how many bells, SPREAD, LOW");

    e.randomKey.onClick();
    EXPECT_FALSE (e.randomDockOpen());
    EXPECT_FALSE (e.randomKey.getToggleState());
    EXPECT_EQ (storedState ("random"), "60|METHODS CARDS");
}

TEST_F (RandomDocks, ClosedByEscapeAndLaterByItsOwnCloseButton)
{
    e.toggleRandomDock();
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (e.randomDockOpen());

    // CLOSE and the dock's own Escape close it only after the click or key has finished.
    e.toggleRandomDock();
    dock().closeButton.onClick();
    EXPECT_TRUE (e.randomDockOpen());
    EXPECT_TRUE (pumpUntil ([this] { return ! e.randomDockOpen(); }));

    e.toggleRandomDock();
    EXPECT_TRUE (dock().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (pumpUntil ([this] { return ! e.randomDockOpen(); }));
    EXPECT_FALSE (e.randomKey.getToggleState());

    // A close asked for by a dock that is already gone does nothing to the next one.
    e.toggleRandomDock();
    auto close = dock().onClose;
    e.toggleRandomDock();
    close();
    pump();
    EXPECT_FALSE (e.randomDockOpen());
}

//==================================================================================================
TEST_F (RandomDocks, DockBoundsByChipCount)
{
    const std::pair<int, juce::Rectangle<int>> table[] = {
        { 1, { 24, 470, 600, 146 } },  { 6, { 24, 470, 600, 146 } },  { 7, { 24, 470, 600, 146 } },
        { 8, { 24, 440, 600, 176 } },  { 9, { 24, 440, 600, 176 } },  { 12, { 24, 440, 600, 176 } },
        { 14, { 24, 440, 600, 176 } }, { 15, { 24, 410, 600, 206 } }, { 18, { 24, 410, 600, 206 } },
    };
    for (const auto& [chips, bounds] : table)
    {
        EXPECT_EQ (KeldTarnEditor::dockBounds (chips), bounds) << chips;
        EXPECT_EQ (KeldTarnEditor::dockBounds (chips).getBottom(), 616);
    }
}

/** Each instrument's dock and panel, laid out at its place in the window: the chips in rows of
    seven, every control inside the dock, AMOUNT usable. */
TEST_F (RandomDocks, EachInstrumentsDockIsLaidOutInsideItsPlace)
{
    struct Case
    {
        int instrument;
        juce::Rectangle<int> bounds;
        juce::StringArray quicks;
        juce::StringArray ticked;
        bool wordAmount; // the Part's own row fits
    };
    const Case cases[] = {
        { 0, { 24, 470, 600, 146 }, { "THE LINE", "THE CHORDS", "THE FEEL", "ALL" }, { "METHODS", "CARDS" }, true },
        { 1, { 24, 440, 600, 176 }, { "THE LANES", "THE GROOVE", "THE SHAPE", "ALL" }, { "OCTAVE", "VELOCITY", "GATE" }, true },
        { 2, { 24, 410, 600, 206 }, { "THE LINE", "THE CHORDS", "THE FEEL", "THE LANES", "THE GROOVE", "ALL" },
          { "METHODS", "CARDS" }, false },
    };
    for (const auto& c : cases)
    {
        setInstrument (c.instrument);
        e.settings->removeValue ("random"); // the first ticks show only while no state is stored
        e.toggleRandomDock();
        auto& d = dock();
        EXPECT_EQ (d.getBounds(), c.bounds) << c.instrument;
        EXPECT_EQ (names (d.chips, false), tarn::parts::partsFor (c.instrument));
        EXPECT_EQ (quickTexts (d), c.quicks);
        EXPECT_EQ (names (d.chips, true), c.ticked);
        EXPECT_EQ (d.wide, c.wordAmount) << c.instrument;

        const int columns = std::min (7, (int) d.chips.size());
        const int cell = (574 - 6 * columns) / columns;
        for (int i = 0; i < (int) d.chips.size(); ++i)
            EXPECT_EQ (d.chips[(size_t) i]->getBounds(),
                       juce::Rectangle<int> (16 + (cell + 6) * (i % columns), 38 + 30 * (i / columns), cell, 24)) << i;
        EXPECT_GE (d.amount.getWidth(), Dock::leastAmountWidth) << c.instrument;
        const auto inside = d.getLocalBounds().reduced (16, 0);
        for (auto* child : d.getChildren())
            if (child->isVisible())
            {
                EXPECT_TRUE (inside.contains (child->getBounds())) << c.instrument << " " << child->getBounds().toString();
            }
        const int quickRowY = 38 + 30 * (((int) d.chips.size() + 6) / 7) + 4;
        EXPECT_EQ (d.amount.getY(), quickRowY);
        EXPECT_EQ (d.quicks.back().first->getRight() + 6 + (c.wordAmount ? 70 : 4), d.amount.getX());
        EXPECT_EQ (d.rollButton.getBounds(), juce::Rectangle<int> (496, d.getHeight() - 36, 88, 24));

        e.toggleRandomDock();
        e.toggleResetPanel();
        EXPECT_EQ (e.resetPanel->getBounds(), c.bounds);
        EXPECT_TRUE (e.resetPanel->wide) << "the panel keeps the Part's row: it has no AMOUNT";
        for (auto* child : e.resetPanel->getChildren())
            if (child->isVisible())
            {
                EXPECT_TRUE (inside.contains (child->getBounds()));
            }
        e.toggleResetPanel();
    }
}

//==================================================================================================
TEST_F (RandomDocks, TicksAndAmountSurviveClosingAndReopening)
{
    e.toggleRandomDock();
    dock().amount.setValue (35);
    dock().pick ({ "BELLS" });
    e.toggleRandomDock();
    EXPECT_EQ (storedState ("random"), "35|BELLS"); // on disk at once

    e.toggleRandomDock();
    EXPECT_EQ (dock().getState(), "35|BELLS");
    e.toggleRandomDock();

    // A fresh editor reads it too.
    rig.close();
    auto& again = open();
    again.toggleRandomDock();
    EXPECT_EQ (again.randomDock->getState(), "35|BELLS");
}

TEST_F (RandomDocks, RebuiltWheneverInstrumentChanges)
{
    setInstrument (tarn::instrumentTowerIntoHarp);
    e.toggleRandomDock();
    dock().amount.setValue (42);
    dock().pick ({ "BELLS", "VELOCITY", "CANON" });

    // A key: the dock is the harp's now, with the ticks that still name one of its parts.
    e.instrumentClicked (tarn::instrumentHarp);
    ASSERT_TRUE (e.randomDockOpen());
    EXPECT_EQ (dock().chips.size(), 12u);
    EXPECT_EQ (dock().getBounds(), juce::Rectangle<int> (24, 440, 600, 176));
    EXPECT_EQ (dock().getState(), "42|VELOCITY CANON");
    EXPECT_TRUE (dock().hasKeyboardFocus (true) || ! dock().isShowing());

    // UNDO of that change: the tick finds INSTRUMENT back and rebuilds the dock.
    processor().undoManager.undo();
    EXPECT_EQ ((int) raw (tarn::rowInstrument), tarn::instrumentTowerIntoHarp);
    e.timerCallback();
    EXPECT_EQ (dock().chips.size(), 18u);
    EXPECT_EQ (dock().getBounds(), juce::Rectangle<int> (24, 410, 600, 206));
    EXPECT_EQ (dock().getState(), "42|VELOCITY CANON");

    // The host, automation or a preset: the same at the next tick.
    setTower (processor(), tarn::rowInstrument, (float) tarn::instrumentTower);
    e.timerCallback();
    EXPECT_EQ (dock().chips.size(), 6u);
    EXPECT_EQ (dock().getState(), "42|");

    // The RESET panel follows too.
    e.toggleResetPanel();
    setTower (processor(), tarn::rowInstrument, (float) tarn::instrumentHarp);
    e.timerCallback();
    ASSERT_TRUE (e.resetPanelOpen());
    EXPECT_EQ (e.resetPanel->chips.size(), 12u);
    EXPECT_FALSE (e.randomDockOpen());
}

TEST_F (RandomDocks, StaysAboveTheHarpPageAndBelowTheHistory)
{
    e.toggleRandomDock();
    e.toggleHistory();
    setTower (processor(), tarn::rowInstrument, (float) tarn::instrumentHarp);
    e.timerCallback();
    ASSERT_TRUE (e.harpPageShowing());
    const auto& children = e.content.getChildren();
    EXPECT_GT (children.indexOf (e.randomDock.get()), children.indexOf (e.harpPage.get()));
    EXPECT_GT (children.indexOf (e.historyPanel.get()), children.indexOf (e.randomDock.get()));
}

TEST_F (RandomDocks, RandomAndResetExcludeEachOther)
{
    e.toggleRandomDock();
    e.resetKey.onClick();
    EXPECT_FALSE (e.randomDockOpen());
    EXPECT_FALSE (e.randomKey.getToggleState());
    EXPECT_TRUE (e.resetPanelOpen());
    EXPECT_TRUE (e.resetKey.getToggleState());

    e.randomKey.onClick();
    EXPECT_TRUE (e.randomDockOpen());
    EXPECT_FALSE (e.resetPanelOpen());
    EXPECT_FALSE (e.resetKey.getToggleState());
    EXPECT_EQ (storedState ("reset"), "60|METHODS CARDS RINGERS ROPE");
}

//==================================================================================================
TEST_F (RandomDocks, ARollIsOneNamedStepOfParametersAndMaterial)
{
    const auto before = soundOf (processor());
    e.toggleRandomDock();
    const int stepsBefore = steps();
    dock().roll();
    EXPECT_EQ (steps(), stepsBefore + 1);
    EXPECT_EQ (newest(), "RANDOM  METHODS CARDS");
    EXPECT_EQ (dock().message,
               "RANDOM  METHODS CARDS   (KEY, SCALE, INPUT, TEMPO, HOLD AND CHANNELS NEVER CHANGE)");
    EXPECT_TRUE (dock().originalButton.isVisible());
    EXPECT_EQ (dock().originalButton.getButtonText(), "ORIGINAL");
    EXPECT_FALSE (sameSound (soundOf (processor()), before));
    ASSERT_TRUE (processor().originalTowerValues.has_value());

    processor().undoManager.undo();
    EXPECT_TRUE (sameSound (soundOf (processor()), before));
}

TEST_F (RandomDocks, PartsOfOneInstrumentLeaveTheOtherAlone)
{
    farFromDefaults();
    for (int i = 0; i < 20; ++i)
    {
        const auto before = soundOf (processor());
        e.rollParts (tarn::parts::harpParts(), 1.0f);
        auto after = soundOf (processor());
        EXPECT_TRUE (sameSound ({ before.tower, after.harp, { after.held.name, after.held.factory, before.held.material,
                                  before.held.townFromClip, before.held.clip, after.held.lanes, after.held.harpClip } },
                                after));

        const auto middle = soundOf (processor());
        e.rollParts (tarn::parts::towerParts(), 1.0f);
        after = soundOf (processor());
        EXPECT_TRUE (sameSound ({ after.tower, middle.harp, { after.held.name, after.held.factory, after.held.material,
                                  middle.held.townFromClip, middle.held.clip, middle.held.lanes, middle.held.harpClip } },
                                after));
        // KEY, SCALE, INPUT, TEMPO, the channels and HOLD never move.
        for (int row : { 0, 1, 2, 9, 23, 36, 49, 62 })
            EXPECT_EQ (after.tower[(size_t) row], middle.tower[(size_t) row]) << row;
        for (int row : { 6, 11, 44, 50, 63, 64 })
            EXPECT_EQ (after.harp[(size_t) row], before.harp[(size_t) row]) << row;
    }
}

TEST_F (RandomDocks, RollRollOriginalBackToRandom)
{
    farFromDefaults();
    const auto start = soundOf (processor());
    e.toggleRandomDock();
    dock().pick (tarn::parts::towerParts());

    dock().roll();
    dock().roll();
    const auto secondRoll = soundOf (processor());

    // An edit made after the rolls is part of what BACK TO RANDOM brings back.
    setTower (processor(), tarn::rowHuman, 0.123f);
    settle();
    auto edited = soundOf (processor());
    EXPECT_FALSE (sameSound (edited, secondRoll));

    const int stepsBefore = steps();
    dock().originalButton.onClick();
    EXPECT_EQ (steps(), stepsBefore + 1);
    EXPECT_EQ (newest(), "ORIGINAL");
    EXPECT_TRUE (sameSound (soundOf (processor()), start));
    EXPECT_TRUE (processor().showingOriginal);
    EXPECT_EQ (dock().message, "ORIGINAL: WHAT YOU HAD BEFORE YOU ROLLED");
    EXPECT_EQ (dock().originalButton.getButtonText(), "BACK TO RANDOM");
    EXPECT_TRUE (dock().originalButton.getToggleState());

    dock().originalButton.onClick();
    EXPECT_EQ (newest(), "BACK TO RANDOM");
    EXPECT_TRUE (sameSound (soundOf (processor()), edited));
    EXPECT_FALSE (processor().showingOriginal);
    EXPECT_EQ (dock().message, "BACK TO THE ROLL");
    EXPECT_EQ (dock().originalButton.getButtonText(), "ORIGINAL");

    // Undo steps back through them, and leaves the stores alone.
    processor().undoManager.undo();
    EXPECT_TRUE (sameSound (soundOf (processor()), start));
    EXPECT_FALSE (processor().showingOriginal);
    processor().undoManager.undo();
    EXPECT_TRUE (sameSound (soundOf (processor()), edited));
}

TEST_F (RandomDocks, OriginalAfterAnUndoneRollKeepsTheRollForBackToRandom)
{
    farFromDefaults();
    const auto start = soundOf (processor());
    e.toggleRandomDock();
    dock().pick (tarn::parts::partsFor (tarn::instrumentTowerIntoHarp));
    dock().roll();
    const auto rolled = soundOf (processor());
    ASSERT_FALSE (sameSound (rolled, start));

    processor().undoManager.undo(); // the original plays again
    ASSERT_TRUE (sameSound (soundOf (processor()), start));
    e.timerCallback();
    EXPECT_EQ (dock().originalButton.getButtonText(), "ORIGINAL");

    dock().originalButton.onClick();
    EXPECT_EQ (newest(), "ORIGINAL");
    EXPECT_TRUE (sameSound (soundOf (processor()), start));
    EXPECT_TRUE (processor().showingOriginal);

    dock().originalButton.onClick();
    EXPECT_EQ (newest(), "BACK TO RANDOM");
    EXPECT_TRUE (sameSound (soundOf (processor()), rolled));

    // ORIGINAL once more from the roll, and back: the same roll each time.
    dock().originalButton.onClick();
    EXPECT_TRUE (sameSound (soundOf (processor()), start));
    dock().originalButton.onClick();
    EXPECT_TRUE (sameSound (soundOf (processor()), rolled));
}

TEST_F (RandomDocks, OriginalAfterAnUndoneRollAndAnEditStoresTheEdit)
{
    // Only the original itself keeps the last roll: a sound edited since is what BACK TO RANDOM
    // brings back, as after any edit.
    farFromDefaults();
    e.toggleRandomDock();
    dock().pick (tarn::parts::towerParts());
    dock().roll();
    processor().undoManager.undo();
    const auto original = soundOf (processor());
    setTower (processor(), tarn::rowHuman, 0.321f);
    settle();
    const auto edited = soundOf (processor());
    ASSERT_FALSE (sameSound (edited, original));

    dock().originalButton.onClick();
    EXPECT_TRUE (sameSound (soundOf (processor()), original));
    dock().originalButton.onClick();
    EXPECT_TRUE (sameSound (soundOf (processor()), edited));
}

TEST_F (RandomDocks, RollingWhileTheOriginalShowsStartsANewSeriesFromIt)
{
    e.toggleRandomDock();
    dock().roll();
    dock().originalButton.onClick(); // the original plays
    setTower (processor(), tarn::rowWeight, 0.9f);
    settle();
    const auto playing = soundOf (processor());

    dock().roll();
    EXPECT_FALSE (processor().showingOriginal);
    dock().originalButton.onClick();
    EXPECT_TRUE (sameSound (soundOf (processor()), playing));
}

TEST_F (RandomDocks, ThePollKeepsTheOriginalButtonUpToDate)
{
    e.toggleRandomDock();
    dock().roll();
    e.timerCallback();
    EXPECT_TRUE (dock().originalButton.isVisible());

    processor().loadFactoryPreset (3);
    e.timerCallback();
    EXPECT_FALSE (dock().originalButton.isVisible());

    // Without an original the button does nothing but say so.
    const int stepsBefore = steps();
    e.switchOriginal();
    EXPECT_EQ (steps(), stepsBefore);
    EXPECT_EQ (dock().message, "BACK TO THE ROLL");
}

//==================================================================================================
TEST_F (RandomDocks, AMidiRandomThroughABlockRollsAsTheKeyDoes)
{
    farFromDefaults();
    const auto start = soundOf (processor());
    const juce::int64 seed = 0x5eed1234abcdLL;

    e.toggleRandomDock();
    dock().pick ({ "BELLS", "TOWN", "RINGERS" });
    dock().amount.setValue (70);
    e.toggleRandomDock(); // closed: the MIDI action opens it

    processor().rollRandom.setSeed (seed);
    randomByMidi();
    ASSERT_TRUE (processor().randomRequested);
    e.timerCallback();
    EXPECT_FALSE (processor().randomRequested);
    ASSERT_TRUE (e.randomDockOpen());
    EXPECT_EQ (newest(), "RANDOM  BELLS RINGERS TOWN");
    const auto byMidi = soundOf (processor());
    e.timerCallback();
    EXPECT_EQ (newest(), "RANDOM  BELLS RINGERS TOWN") << "one action, one roll";

    processor().undoManager.undo();
    EXPECT_TRUE (sameSound (soundOf (processor()), start));
    processor().rollRandom.setSeed (seed);
    dock().rollButton.onClick();
    EXPECT_TRUE (sameSound (soundOf (processor()), byMidi));
}

/** The bottom line of `dock` shows the window's text (its message, or the hint) whole on one or
    two rows that fit the line's width, under the quick row and left of the buttons; or, where it
    cannot, the line's tooltip holds the text whole. `how` says which. */
::testing::AssertionResult shownOrTipped (const Dock& dock, juce::String& how)
{
    const auto line = dock.bottomLine();
    const auto text = dock.message.isNotEmpty() ? dock.message : dock.words.hint;
    const auto font = keld::tarn::LookAndFeel::font (13.0f);
    const float width = (float) line.box.getWidth();
    const int right = dock.originalButton.isVisible() ? dock.originalButton.getX() : dock.closeButton.getX();
    const int rows = line.second.isEmpty() ? 1 : 2;
    how = (line.whole ? "shows whole on " : "in its tooltip, cut on ") + juce::String (rows) + " row(s) of "
        + juce::String (line.box.getWidth()) + " px: " + text + " (" + juce::String (font.getStringWidthFloat (text), 0)
        + " px)";

    if (line.text != text)
        return ::testing::AssertionFailure() << "the line shows '" << line.text << "'";
    if (line.box.getX() < 16 || line.box.getRight() > right - 12 || line.box.getBottom() > dock.getHeight()
        || (rows == 2 && line.box.getY() < dock.amount.getBottom()))
        return ::testing::AssertionFailure() << "the line's box " << line.box.toString() << " leaves its room";
    if (font.getStringWidthFloat (line.first) > width)
        return ::testing::AssertionFailure() << "the first row is wider than the line: " << line.first;
    if (line.whole)
    {
        const auto shown = rows == 1 ? line.first : line.first + " " + line.second;
        if (font.getStringWidthFloat (rows == 1 ? line.first : line.second) > width
            || shown.removeCharacters (" ") != text.removeCharacters (" "))
            return ::testing::AssertionFailure() << "said to show whole, but shows '" << shown << "'";
        return ::testing::AssertionSuccess();
    }
    if (dock.tipAt (line.box.getCentre()) != text)
        return ::testing::AssertionFailure() << "cut, and its tooltip is '" << dock.tipAt (line.box.getCentre()) << "'";
    return ::testing::AssertionSuccess();
}

/** Every text the window writes in the line of the RANDOM dock and the RESET panel, with every part
    ticked, in each instrument, beside each state of the ORIGINAL button it can stand beside. */
TEST_F (RandomDocks, EveryTextOfTheLineShowsWholeOrInItsTooltip)
{
    juce::String how;
    const auto check = [&] (const Dock& d, const char* what) {
        EXPECT_TRUE (shownOrTipped (d, how)) << what;
        std::cout << "  " << what << ": " << how << "\n";
    };
    const auto reopenRandom = [this] {
        e.toggleRandomDock();
        e.toggleRandomDock();
    };

    for (int instrument : { tarn::instrumentTower, tarn::instrumentHarp, tarn::instrumentTowerIntoHarp })
    {
        std::cout << tarn::getParamSpec (tarn::rowInstrument).choices[instrument] << "\n";
        setInstrument (instrument);
        processor().originalTowerValues.reset();
        processor().showingOriginal = false;
        const auto everything = tarn::parts::partsFor (instrument);

        e.toggleRandomDock();
        dock().pick (everything);
        check (dock(), "RANDOM hint");
        dock().roll();
        check (dock(), "RANDOM roll, beside ORIGINAL");
        processor().originalTowerValues.reset(); // a preset loaded since: the button goes
        e.timerCallback();
        check (dock(), "RANDOM roll, without ORIGINAL");
        dock().roll();
        reopenRandom();
        check (dock(), "RANDOM hint, beside ORIGINAL");
        dock().originalButton.onClick();
        check (dock(), "ORIGINAL, beside BACK TO RANDOM");
        reopenRandom();
        check (dock(), "RANDOM hint, beside BACK TO RANDOM");
        dock().originalButton.onClick();
        check (dock(), "BACK TO RANDOM, beside ORIGINAL");
        e.switchOriginal(); // the same texts come from the handler without a dock's click
        e.switchOriginal();
        e.toggleRandomDock();

        e.toggleResetPanel();
        auto& panel = *e.resetPanel;
        panel.pick (everything);
        check (panel, "RESET hint");
        panel.roll();
        EXPECT_EQ (newest(), "RESET  " + everything.joinIntoString (" "));
        check (panel, "RESET everything");
        e.resetParts ({});
        check (panel, "RESET of nothing");
        e.toggleResetPanel();
    }
}

TEST_F (RandomDocks, AMidiRandomWithNothingTickedOpensTheDockOnly)
{
    auto settings = tarn::settings::open();
    settings->setValue ("random", "60|");
    settings->saveIfNeeded();
    rig.close();
    auto& editor = open();

    const int stepsBefore = steps();
    randomByMidi();
    editor.timerCallback();
    EXPECT_TRUE (editor.randomDockOpen());
    EXPECT_EQ (steps(), stepsBefore);
    EXPECT_FALSE (processor().randomRequested);
}
} // namespace

//==================================================================================================
namespace
{
using keld::test::EditorWindowTest;
using keld::test::ui::leftButton;

class RandomDocksOnScreen : public EditorWindowTest
{
protected:
    void clickOn (juce::Component& c) { screen->click (c, c.getLocalBounds().getCentre().toFloat(), leftButton()); }
};

/** A real click on ROLL: the press opens a gesture of its own, the roll names its step, and the
    release and the later naming leave that name alone; one UNDO takes the whole roll back. */
TEST_F (RandomDocksOnScreen, ClickingRollMakesOneNamedStep)
{
    auto& e = editor();
    const auto before = keld::test::soundOf (rig.processor);
    clickOn (e.randomKey);
    ASSERT_TRUE (e.randomDockOpen());
    settle();

    clickOn (e.randomDock->rollButton);
    runPastTheNamings(); // the parameter tree's timer and the late naming
    EXPECT_EQ (newest(), "RANDOM  METHODS CARDS");
    undo().undo();
    EXPECT_TRUE (keld::test::sameSound (keld::test::soundOf (rig.processor), before));

    // Return rolls even right after a chip was clicked (the chip takes no keys); Escape closes.
    clickOn (*e.randomDock->chips[0]);
    EXPECT_TRUE (key (juce::KeyPress::returnKey, {}));
    EXPECT_EQ (newest(), "RANDOM  BELLS METHODS CARDS");
    EXPECT_TRUE (e.randomDock->chips[0]->getToggleState());
    EXPECT_TRUE (key (juce::KeyPress::escapeKey, {}));
    EXPECT_TRUE (keld::test::pumpUntil ([&e] { return ! e.randomDockOpen(); }));
}

TEST_F (RandomDocksOnScreen, ClickingResetMakesOneNamedStep)
{
    auto& e = editor();
    keld::test::setTower (rig.processor, keld::tarn::rowSwing, 0.6f);
    settle();
    clickOn (e.resetKey);
    ASSERT_TRUE (e.resetPanelOpen());
    clickOn (e.resetPanel->rollButton);
    runPastTheNamings();
    EXPECT_EQ (newest(), "RESET  METHODS CARDS RINGERS ROPE");
    EXPECT_EQ (rig.processor.towerRaw[keld::tarn::rowSwing]->load(), 0.0f);
    undo().undo();
    EXPECT_FLOAT_EQ (rig.processor.towerRaw[keld::tarn::rowSwing]->load(), 0.6f);
}
} // namespace

namespace
{
/** The framework's tooltip window asks what is under the pointer: over a line too long for its two
    rows that is the dock, and the dock answers with the whole text; over a chip, the chip's own. */
TEST_F (RandomDocksOnScreen, TheTooltipWindowGetsTheWholeTextOverACutLine)
{
    auto& e = editor();
    keld::test::setTower (rig.processor, keld::tarn::rowInstrument, (float) keld::tarn::instrumentTowerIntoHarp);
    settle();
    clickOn (e.randomKey);
    ASSERT_TRUE (e.randomDockOpen());
    auto& dock = *e.randomDock;
    dock.pick (keld::tarn::parts::partsFor (keld::tarn::instrumentTowerIntoHarp));
    clickOn (dock.rollButton);
    const auto line = dock.bottomLine();
    ASSERT_FALSE (line.whole) << dock.message;

    screen->move (dock, line.box.getCentre().toFloat());
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    ASSERT_EQ (under, &dock);
    EXPECT_EQ (e.tooltipWindow.getTipFor (*under), dock.message);

    screen->move (*dock.chips[0], dock.chips[0]->getLocalBounds().getCentre().toFloat());
    under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    ASSERT_EQ (under, dock.chips[0].get());
    EXPECT_EQ (e.tooltipWindow.getTipFor (*under), "BELLS: COLOUR, how many bells, SPREAD, LOW");

    // Over the dock but away from the line: no tooltip.
    screen->move (dock, { (float) line.box.getCentreX(), (float) line.box.getY() - 6.0f });
    under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    ASSERT_EQ (under, &dock);
    EXPECT_TRUE (e.tooltipWindow.getTipFor (*under).isEmpty());
}
} // namespace
