// The dock of parts, amount and roll: its state text, ticks and roll, the ORIGINAL button, keys,
// layout and painting.
#include "look/Legible.h"
#include "look/RandomDock.h"
#include "ui/UiHarness.h"

namespace juce
{
// Declared in namespace juce so googletest finds it by argument-dependent lookup and prints
// failing rectangles as their toString().
inline void PrintTo (const Rectangle<int>& r, std::ostream* os)
{
    *os << r.toString();
}
} // namespace juce

namespace
{
using namespace keld::test::ui;
using Dock = keld::tarn::ui::RandomDock;

// One chip per name, each with a tooltip of its name plus " TIP", which the tooltip test reads
// back.
std::vector<Dock::Chip> chipsNamed (const juce::StringArray& names)
{
    std::vector<Dock::Chip> chips;
    for (const auto& n : names)
        chips.push_back ({ n, n + " TIP" });
    return chips;
}

// n chips named PART0 to PART(n - 1), for layout tests that only need a count.
std::vector<Dock::Chip> manyChips (int n)
{
    juce::StringArray names;
    for (int i = 0; i < n; ++i)
        names.add ("PART" + juce::String (i));
    return chipsNamed (names);
}

// The names of toggled chips in the dock's chip order, whatever order they were ticked in.
juce::StringArray ticked (const Dock& dock)
{
    juce::StringArray names;
    for (const auto& chip : dock.chips)
        if (chip->getToggleState())
            names.add (chip->name);
    return names;
}

/** Records every report of the dock. */
struct Reports
{
    // Replaces all three dock callbacks with recorders that capture this, so the Reports must
    // outlive any call the dock makes.
    explicit Reports (Dock& dock)
    {
        dock.onRoll = [this] (const juce::StringArray& names, float amount) { rolls.push_back ({ names, amount }); };
        dock.onClose = [this] { ++closes; };
        dock.onOriginal = [this] { ++originals; };
    }
    // One entry per roll: the ticked names and the amount as reported.
    std::vector<std::pair<juce::StringArray, float>> rolls;
    int closes = 0, originals = 0;
};

class RandomDockTest : public LookTest
{
protected:
    // Chips METHODS, CARDS and BELLS, one quick THE LINE ticking the first two, and by default
    // METHODS and CARDS ticked.
    Dock threeParts (const juce::StringArray& tick = { "METHODS", "CARDS" }, Dock::Words words = {})
    {
        return Dock (chipsNamed ({ "METHODS", "CARDS", "BELLS" }), { { "THE LINE", { "METHODS", "CARDS" } } }, tick,
                     std::move (words));
    }
};

//==================================================================================================
TEST_F (RandomDockTest, StateTextsReadBackAsTheCLibraryWould)
{
    struct Case
    {
        const char* text;
        int amount;
        juce::StringArray ticks;
    };
    // Each case gives a state text, the amount it must read back as and the chips left ticked,
    // starting from the default ticks and an amount of 60; negatives hold at 0, text without
    // leading digits reads as 0, and a bar with nothing after it clears every tick.
    const Case cases[] = {
        { "250|BELLS", 100, { "BELLS" } },
        { "-5|", 0, {} },
        { "60", 60, { "METHODS", "CARDS" } },          // no bar: nothing changes
        { "  7x|NOPE", 7, {} },                        // digits end at the x; unknown names skipped
        { "35|BELLS  CARDS", 35, { "CARDS", "BELLS" } }, // an empty name between two spaces is no chip
        { "+12|methods", 12, {} },                     // names compare exactly
        { "x5|BELLS", 0, { "BELLS" } },
        { "99999999999999999999|", 100, {} },          // no overflow: held to 100
        { "-99999999999999999999|", 0, {} },
        { "40|CARDS|BELLS", 40, {} },                  // only the first bar splits
    };
    for (const auto& c : cases)
    {
        // A fresh dock per case, so no case sees another's ticks or amount.
        auto dock = threeParts();
        dock.setState (c.text);
        EXPECT_EQ ((int) dock.amount.getValue(), c.amount) << c.text;
        EXPECT_EQ (ticked (dock), c.ticks) << c.text;
    }
}

TEST_F (RandomDockTest, StateTextWrittenInChipOrder)
{
    auto dock = threeParts ({ "CARDS", "METHODS" });
    // Ticked CARDS then METHODS, yet METHODS comes first: getState writes the amount, a bar, then
    // the ticked names in chip order joined by single spaces.
    EXPECT_EQ (dock.getState(), "60|METHODS CARDS");
    dock.setState ("35|");
    EXPECT_EQ (dock.getState(), "35|");
    dock.setState ("80|BELLS METHODS");
    EXPECT_EQ (dock.getState(), "80|METHODS BELLS");

    // A dock with no ticks reading the text back writes the same text, so the format round-trips.
    auto again = threeParts ({});
    again.setState (dock.getState());
    EXPECT_EQ (again.getState(), dock.getState());
}

TEST_F (RandomDockTest, RollReportsTheTickedChipsAndTheAmount)
{
    auto dock = threeParts ({});
    Reports reports (dock);
    // With nothing ticked ROLL is disabled, while its toggle state stays on.
    EXPECT_FALSE (dock.rollButton.isEnabled());
    EXPECT_TRUE (dock.rollButton.getToggleState()); // drawn lit
    // Return is consumed even while nothing can roll, and neither Return nor roll() reports
    // anything.
    EXPECT_TRUE (dock.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    dock.roll();
    EXPECT_TRUE (reports.rolls.empty());

    dock.pick ({ "BELLS", "METHODS" });
    EXPECT_TRUE (dock.rollButton.isEnabled());
    dock.amount.setValue (35);
    // Return now rolls: names arrive in chip order and 35 on the 0 to 100 slider is reported as
    // 0.35.
    EXPECT_TRUE (dock.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_EQ (reports.rolls.size(), 1u);
    EXPECT_EQ (reports.rolls[0].first, (juce::StringArray { "METHODS", "BELLS" }));
    EXPECT_FLOAT_EQ (reports.rolls[0].second, 0.35f);

    dock.pick ({});
    EXPECT_FALSE (dock.rollButton.isEnabled());

    // No callback set: nothing happens.
    auto silent = threeParts();
    // roll() with ticks but no onRoll set must return without effect.
    silent.roll();
}

TEST_F (RandomDockTest, ClickedChipsTickAndQuickButtonsPick)
{
    // Real clicks need a display, so headless runs skip this test.
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";
    auto dock = threeParts ({});
    dock.setBounds (0, 0, 600, 146);
    OnScreen screen (dock);
    auto& bells = *dock.chips[2];
    screen.click (bells, bells.getLocalBounds().getCentre().toFloat(), leftButton());
    EXPECT_EQ (ticked (dock), juce::StringArray { "BELLS" });
    EXPECT_TRUE (dock.rollButton.isEnabled());
    // A second click on the same chip unticks it, which leaves nothing ticked and ROLL disabled.
    screen.click (bells, bells.getLocalBounds().getCentre().toFloat(), leftButton());
    EXPECT_FALSE (dock.rollButton.isEnabled());

    auto& line = *dock.quicks[0].first;
    // quicks[0] is THE LINE; clicking it ticks exactly its two parts.
    screen.click (line, line.getLocalBounds().getCentre().toFloat(), leftButton());
    EXPECT_EQ (ticked (dock), (juce::StringArray { "METHODS", "CARDS" }));
    EXPECT_TRUE (dock.rollButton.isEnabled());
}

TEST_F (RandomDockTest, QuickTooltipsNameTheirPartsOrEverything)
{
    // Three quicks: a subset, every chip, and one naming only parts that are no chip.
    Dock dock (chipsNamed ({ "A", "B", "C" }),
               { { "TWO", { "A", "C" } }, { "ALL", { "A", "B", "C" } }, { "OTHER THREE", { "X", "Y", "Z" } } }, {}, {});
    // A subset names its parts joined by a comma and a space; the quick covering every chip and
    // the one matching no chip both read as ticking everything.
    EXPECT_EQ (dock.quicks[0].first->getTooltip(), "Tick A, C");
    EXPECT_EQ (dock.quicks[1].first->getTooltip(), "Tick everything");
    EXPECT_EQ (dock.quicks[2].first->getTooltip(), "Tick everything");
    EXPECT_EQ (dock.chips[1]->getTooltip(), "B TIP");
    // Quick buttons carry the style "pill" in their properties.
    EXPECT_EQ (dock.quicks[0].first->getProperties()["style"].toString(), "pill");
}

TEST_F (RandomDockTest, KeysWithoutModifiersOnly)
{
    auto dock = threeParts();
    Reports reports (dock);
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;
    // Escape and Return with command, shift or alt, and a plain 'r', all go unhandled and trigger
    // nothing.
    EXPECT_FALSE (dock.keyPressed (K (K::escapeKey, M::commandModifier, 0)));
    EXPECT_FALSE (dock.keyPressed (K (K::escapeKey, M::shiftModifier, 0)));
    EXPECT_FALSE (dock.keyPressed (K (K::returnKey, M::altModifier, 0)));
    EXPECT_FALSE (dock.keyPressed (K ('r', 0, 'r')));
    EXPECT_EQ (reports.closes, 0);
    EXPECT_TRUE (reports.rolls.empty());

    EXPECT_TRUE (dock.keyPressed (K (K::escapeKey)));
    EXPECT_EQ (reports.closes, 1);

    auto unset = threeParts();
    // Escape is consumed even when no onClose is set.
    EXPECT_TRUE (unset.keyPressed (K (K::escapeKey))); // consumed without a close callback
}

TEST_F (RandomDockTest, AmountWords)
{
    // The word changes at 25, 50 and 80; two spaces separate it from the percentage.
    EXPECT_EQ (Dock::amountText (0), "SUBTLE  0%");
    EXPECT_EQ (Dock::amountText (24), "SUBTLE  24%");
    EXPECT_EQ (Dock::amountText (25), "MILD  25%");
    EXPECT_EQ (Dock::amountText (49), "MILD  49%");
    EXPECT_EQ (Dock::amountText (50), "BOLD  50%");
    EXPECT_EQ (Dock::amountText (79), "BOLD  79%");
    EXPECT_EQ (Dock::amountText (80), "WILD  80%");
    EXPECT_EQ (Dock::amountText (100), "WILD  100%");
}

TEST_F (RandomDockTest, AmountSliderAsBuilt)
{
    auto dock = threeParts();
    // 0 to 100 in steps of 1, starting at 60 and returning to 60 on double-click.
    EXPECT_EQ (dock.amount.getMinimum(), 0.0);
    EXPECT_EQ (dock.amount.getMaximum(), 100.0);
    EXPECT_EQ (dock.amount.getInterval(), 1.0);
    EXPECT_EQ (dock.amount.getValue(), 60.0);
    EXPECT_EQ (dock.amount.getDoubleClickReturnValue(), 60.0);
    EXPECT_TRUE (dock.amount.isVisible());

    Dock::Words words;
    words.showAmount = false;
    auto hidden = threeParts ({}, words);
    EXPECT_FALSE (hidden.amount.isVisible());
    // With AMOUNT hidden the value still round-trips through the state text.
    hidden.setState ("33|");
    EXPECT_EQ (hidden.getState(), "33|"); // kept even though it never shows
}

//==================================================================================================
/** Counts layouts. */
struct CountingDock : Dock
{
    using Dock::Dock;
    void resized() override
    {
        // Counts each layout pass, then runs the dock's own layout.
        ++layouts;
        Dock::resized();
    }
    int layouts = 0;
};

TEST_F (RandomDockTest, OriginalButtonStates)
{
    CountingDock dock (chipsNamed ({ "A", "B" }), {}, {}, {});
    Reports reports (dock);
    dock.setSize (600, 146);
    EXPECT_FALSE (dock.originalButton.isVisible());

    // Reset after setSize so only the setOriginal calls count; the second, identical call must not
    // lay out again.
    dock.layouts = 0;
    dock.setOriginal (true, false);
    dock.setOriginal (true, false);
    EXPECT_EQ (dock.layouts, 1);
    EXPECT_TRUE (dock.originalButton.isVisible());
    EXPECT_EQ (dock.originalButton.getButtonText(), "ORIGINAL");
    EXPECT_FALSE (dock.originalButton.getToggleState());
    // ORIGINAL is 92 wide here and BACK TO RANDOM 128 below; both end at x 408, so the wider label
    // grows leftwards.
    EXPECT_EQ (dock.originalButton.getBounds(), juce::Rectangle<int> (316, 110, 92, 24));
    EXPECT_EQ (dock.originalButton.getTooltip(),
               "ORIGINAL: the sound you had before you rolled (one undo step). Click again: back to the roll");

    dock.setOriginal (true, true);
    EXPECT_EQ (dock.originalButton.getButtonText(), "BACK TO RANDOM");
    EXPECT_TRUE (dock.originalButton.getToggleState());
    EXPECT_EQ (dock.originalButton.getBounds(), juce::Rectangle<int> (280, 110, 128, 24));
    EXPECT_EQ (dock.originalButton.getTooltip(), "BACK TO RANDOM: the last roll again (one undo step)");
    EXPECT_EQ (dock.originalKey, 3);

    // onClick is called directly, which checks the wiring to onOriginal without a display.
    dock.originalButton.onClick();
    EXPECT_EQ (reports.originals, 1);
    dock.setOriginal (false, false);
    EXPECT_FALSE (dock.originalButton.isVisible());
}

//==================================================================================================
TEST_F (RandomDockTest, LayoutAt600)
{
    Dock dock (manyChips (8), { { "ONE", { "PART0" } } }, {}, {});
    dock.setSize (600, 200);
    // Chips are 76 wide on an 82 px step from x 16: the seventh sits at 16 + 6 × 82 = 508 and ends
    // at 584, 16 px from the right edge, so the eighth wraps to a row 30 px lower.
    EXPECT_EQ (dock.chips[0]->getBounds(), juce::Rectangle<int> (16, 38, 76, 24));
    EXPECT_EQ (dock.chips[6]->getBounds(), juce::Rectangle<int> (508, 38, 76, 24));
    EXPECT_EQ (dock.chips[7]->getBounds(), juce::Rectangle<int> (16, 68, 76, 24)); // the eighth starts a row
    // ROLL ends 16 px from the right edge; CLOSE sits 6 px to its left; both are on the bottom row
    // at 200 - 36 = 164.
    EXPECT_EQ (dock.rollButton.getBounds(), juce::Rectangle<int> (496, 164, 88, 24));
    EXPECT_EQ (dock.closeButton.getBounds(), juce::Rectangle<int> (414, 164, 76, 24));
    EXPECT_EQ (dock.quicks[0].first->getBounds(), juce::Rectangle<int> (16, 102, 66, 24));
    // AMOUNT starts after the quick's 66 px, a 6 px gap and the wide dock's 70 px gap, at x 158,
    // and is 160 wide.
    EXPECT_EQ (dock.amount.getBounds(), juce::Rectangle<int> (16 + 66 + 6 + 70, 102, 160, 24));
    EXPECT_TRUE (dock.wide);
}

TEST_F (RandomDockTest, NarrowAndWideDocks)
{
    const auto font = keld::tarn::LookAndFeel::font (12.5f);
    const juce::String longText ("A RATHER LONG QUICK GROUP");
    // The long quick button's expected width: its text in font (12.5) plus 22.
    const int longWidth = (int) font.getStringWidthFloat (longText) + 22;

    struct Case
    {
        int width;
        bool wide;
        int least;
        int gap;
    };
    // 539 and 540 straddle the switch: narrow docks keep quick buttons at least 56 wide with a 4
    // px gap; wide ones at least 66 with a 70 px gap.
    for (const auto& c : { Case { 539, false, 56, 4 }, Case { 540, true, 66, 70 } })
    {
        Dock dock (manyChips (3), { { "X", { "PART0" } }, { longText, { "PART1" } } }, {}, {});
        dock.setSize (c.width, 146);
        EXPECT_EQ (dock.wide, c.wide) << c.width;
        EXPECT_EQ (dock.quicks[0].first->getWidth(), c.least) << c.width;
        EXPECT_EQ (dock.quicks[1].first->getWidth(), std::max (c.least, longWidth)) << c.width;
        const int x = dock.quicks[1].first->getRight() + 6 + c.gap;
        // AMOUNT takes what is left after 96 px on the right, held between 0 and 160, on the row
        // at y 72.
        EXPECT_EQ (dock.amount.getBounds(), juce::Rectangle<int> (x, 72, std::max (0, std::min (160, c.width - x - 96)), 24))
            << c.width;
    }
}

TEST_F (RandomDockTest, ACrowdedQuickRowLeavesTheAmountUsable)
{
    // Six quick buttons of the width of TOWER INTO HARP's: as a wide dock lays them out, AMOUNT
    // would get no width at all; the row takes the narrow dock's form instead.
    std::vector<Dock::Quick> quicks;
    for (const char* text : { "THE LINE", "THE CHORDS", "THE FEEL", "THE LANES", "THE GROOVE", "ALL" })
        quicks.push_back ({ text, { "PART0" } });
    // Eighteen chips and six quick buttons crowd the 600 px dock.
    Dock dock (manyChips (18), quicks, {}, {});
    dock.setSize (600, 206);
    EXPECT_FALSE (dock.wide);
    EXPECT_GE (dock.amount.getWidth(), Dock::leastAmountWidth);
    // An 8 px gap and 60 px for the value must still fit to its right.
    EXPECT_LE (dock.amount.getRight() + 8 + 60, 600); // its value still fits beside it
    for (auto& q : dock.quicks)
        EXPECT_GE (q.first->getWidth(), 56);

    // Without AMOUNT (the RESET panel) the Part's row stays.
    Dock::Words words;
    words.showAmount = false;
    // Without AMOUNT the same quick row keeps its wide form, with buttons at least 66 wide.
    Dock panel (manyChips (18), quicks, {}, words);
    panel.setSize (600, 206);
    EXPECT_TRUE (panel.wide);
    EXPECT_GE (panel.quicks[0].first->getWidth(), 66);
}

TEST_F (RandomDockTest, TinyDocksLayOutWithoutNegativeSizes)
{
    // Sizes from zero up, with BACK TO RANDOM shown so its button is laid out too.
    for (const auto size : { juce::Point<int> (0, 0), { 10, 10 }, { 70, 30 }, { 100, 200 } })
    {
        Dock dock (manyChips (5), { { "Q", { "PART0" } } }, {}, {});
        dock.setOriginal (true, true);
        dock.setSize (size.x, size.y);
        for (auto* c : dock.getChildren())
        {
            EXPECT_GE (c->getWidth(), 0);
            EXPECT_GE (c->getHeight(), 0);
        }
        // Painting at each size must also run through.
        paint (dock);
    }
}

//==================================================================================================
TEST_F (RandomDockTest, PaintsAmountWordsAndTheHintOrMessage)
{
    // Counts pixels brighter than 0.4 inside an area of the dock painted over black.
    auto measure = [] (Dock& dock, const juce::Rectangle<int>& area) {
        return countPixels (paint (dock, juce::Colours::black), [] (juce::Colour c) { return c.getBrightness() > 0.4f; },
                            area);
    };

    {
        auto dock = threeParts();
        dock.setSize (540, 146);
        const auto s = dock.amount.getBounds();
        // The word AMOUNT is painted in the 58 px that end 6 px left of the slider; the value
        // text, at the default 60, in the 90 px after an 8 px gap.
        EXPECT_GT (measure (dock, { s.getX() - 64, s.getY(), 58, s.getHeight() }), 20) << "the word AMOUNT";
        EXPECT_GT (measure (dock, { s.getRight() + 8, s.getY(), 90, s.getHeight() }), 20) << "BOLD  60%";
    }

    auto dock = threeParts();
    dock.setSize (600, 146);
    const juce::Rectangle<int> line (16, 110, 300, 24);
    const auto withHint = paint (dock, juce::Colours::black);
    // With no message the hint is painted in dim made legible on panel at 5, within a tolerance of
    // 12, on the row at y 110.
    EXPECT_GT (countColour (withHint, keld::legible::reach (palette().dim, palette().panel, 5.0f), 12, line), 0);
    dock.message = "RANDOM  METHODS CARDS";
    const auto withMessage = paint (dock, juce::Colours::black);
    // Setting message changes what is painted in place of the hint.
    EXPECT_GT (differingPixels (withHint, withMessage), 0);
}

//==================================================================================================
// The bottom line: one row while the text fits, two rows (broken at a space) under the quick row
// while they hold it, and otherwise the whole text in the line's tooltip.

/** `count` words of `word` joined by single spaces. */
juce::String words (const juce::String& word, int count)
{
    // Joined by single spaces, so every break in the result is exactly one space.
    juce::StringArray all;
    for (int i = 0; i < count; ++i)
        all.add (word);
    return all.joinIntoString (" ");
}

float lineWidthOf (const juce::String& text)
{
    // The bottom line's text measured in font (13).
    return keld::tarn::LookAndFeel::font (13.0f).getStringWidthFloat (text);
}

/** The fewest words of `word` wider than `factor` times `width`. */
juce::String wordsWiderThan (const juce::String& word, float width, float factor)
{
    // Adds one word at a time until the joined text is wider than factor × width; it ends only
    // because each word adds width, so word must not be empty.
    int n = 1;
    while (lineWidthOf (words (word, n)) <= factor * width)
        ++n;
    return words (word, n);
}

/** `text` is `first`, a gap of spaces and `second`. */
::testing::AssertionResult splitAtASpace (const juce::String& text, const Dock::Line& line)
{
    // The gap is whatever lies between first and second in text; it must be non-empty and all
    // whitespace, so a run such as the two spaces after "KEY," counts as one break.
    const auto gap = text.substring (line.first.length(), text.length() - line.second.length());
    if (! text.startsWith (line.first) || ! text.endsWith (line.second) || gap.isEmpty() || gap.trim().isNotEmpty())
        return ::testing::AssertionFailure() << "'" << line.first << "' + '" << line.second << "' from '" << text << "'";
    return ::testing::AssertionSuccess();
}

TEST_F (RandomDockTest, TheBottomLineWrapsWhereThereIsRoomAndTipsWhatCannotShow)
{
    auto dock = threeParts();
    dock.setSize (600, 146);
    const int h = dock.getHeight();
    // The one-row box runs from x 16 at the buttons' row (h - 36) to 28 px short of CLOSE.
    const auto oneRow = juce::Rectangle<int> (16, h - 36, dock.closeButton.getX() - 28, 24);
    const float width = (float) oneRow.getWidth();

    // Fits one row: drawn there, no tooltip.
    dock.message = "RANDOM  METHODS CARDS";
    auto line = dock.bottomLine();
    EXPECT_EQ (line.text, dock.message);
    EXPECT_EQ (line.first, dock.message);
    EXPECT_TRUE (line.second.isEmpty());
    EXPECT_EQ (line.box, oneRow);
    EXPECT_TRUE (line.whole);
    // tipAt gives the tooltip text at a point; empty means no tooltip there.
    EXPECT_TRUE (dock.tipAt (oneRow.getCentre()).isEmpty());

    // Wider than the row but not than two: both rows fit, broken at a gap, in the room between the
    // quick row and the dock's bottom edge, left of CLOSE; still no tooltip.
    for (const auto& text : { wordsWiderThan ("UNDO", width, 1.2f), wordsWiderThan ("TAKES", width, 1.9f),
                              "KEY,  " + wordsWiderThan ("SCALE", width, 1.5f) })
    {
        dock.message = text;
        line = dock.bottomLine();
        EXPECT_TRUE (line.whole) << text;
        EXPECT_FALSE (line.second.isEmpty()) << text;
        EXPECT_TRUE (splitAtASpace (text, line));
        EXPECT_LE (lineWidthOf (line.first), width) << text;
        EXPECT_LE (lineWidthOf (line.second), width) << text;
        EXPECT_FALSE (line.first.endsWithChar (' ')) << text;
        EXPECT_GE (line.box.getY(), dock.amount.getBottom()) << text;
        EXPECT_LE (line.box.getBottom(), h) << text;
        EXPECT_EQ (line.box.getX(), 16);
        EXPECT_EQ (line.box.getWidth(), oneRow.getWidth());
        // Two rows need at least two 14 px lines of height.
        EXPECT_GE (line.box.getHeight(), 2 * 14);
        EXPECT_EQ (line.box.getCentreY(), oneRow.getCentreY()); // centred on the buttons' row
        EXPECT_TRUE (dock.tipAt (line.box.getCentre()).isEmpty()) << text;
        // The first row takes as many words as it can.
        const auto next = line.second.upToFirstOccurrenceOf (" ", false, false);
        // Moving the second row's first word up would overflow, so the break comes as late as the
        // width allows.
        EXPECT_GT (lineWidthOf (line.first + " " + next), width) << text;
    }

    // Wider than two rows: the two rows show what they can, the tooltip holds the whole text, and
    // only over the line.
    const auto tooLong = wordsWiderThan ("NEVER", width, 2.5f);
    dock.message = tooLong;
    line = dock.bottomLine();
    EXPECT_FALSE (line.whole);
    EXPECT_FALSE (line.second.isEmpty());
    EXPECT_LE (lineWidthOf (line.first), width);
    EXPECT_EQ (dock.tipAt (line.box.getCentre()), tooLong);
    EXPECT_EQ (dock.tipAt (line.box.getTopLeft()), tooLong);
    // One pixel above the box gives no tooltip, and neither do CLOSE or the first chip.
    EXPECT_TRUE (dock.tipAt ({ line.box.getX(), line.box.getY() - 1 }).isEmpty());
    EXPECT_TRUE (dock.tipAt (dock.closeButton.getBounds().getCentre()).isEmpty());
    EXPECT_TRUE (dock.tipAt (dock.chips[0]->getBounds().getCentre()).isEmpty());

    // The ORIGINAL button narrows the line; BACK TO RANDOM narrows it more.
    dock.message = wordsWiderThan ("ROLL", width - 100.0f, 1.1f);
    EXPECT_TRUE (dock.bottomLine().second.isEmpty());
    dock.setOriginal (true, true);
    line = dock.bottomLine();
    EXPECT_EQ (line.box.getWidth(), dock.originalButton.getX() - 28);
    EXPECT_FALSE (line.second.isEmpty());
    EXPECT_LE (lineWidthOf (line.first), (float) line.box.getWidth());
    EXPECT_TRUE (line.whole);

    // With no message the hint is the line's text.
    dock.message.clear();
    // An empty message falls back to the fixed hint.
    EXPECT_EQ (dock.bottomLine().text, "TICK WHAT CHANGES, THEN ROLL");
}

TEST_F (RandomDockTest, WithoutRoomOrASpaceTheLineKeepsOneRowAndTipsTheText)
{
    // A dock whose bottom row sits right under the quick row has no room for a second row.
    auto dock = threeParts();
    dock.setSize (600, 100);
    // At 100 high the bottom row sits at 64, leaving less than two 14 px rows below AMOUNT; the
    // assertion stops the test if the layout ever gives more room.
    ASSERT_GT (dock.amount.getBottom() + 2 * 14, dock.getHeight() - 4);
    const float width = (float) (dock.closeButton.getX() - 28);
    dock.message = wordsWiderThan ("UNDO", width, 1.2f);
    auto line = dock.bottomLine();
    EXPECT_TRUE (line.second.isEmpty());
    // With no second row the text keeps the one-row box, is not whole, and the tooltip holds all
    // of it.
    EXPECT_EQ (line.box, juce::Rectangle<int> (16, 64, (int) width, 24));
    EXPECT_FALSE (line.whole);
    EXPECT_EQ (dock.tipAt (line.box.getCentre()), dock.message);

    // One word wider than the row cannot break.
    dock.setSize (600, 146);
    // 200 X's with no space cannot break, so one row shows even with room for two.
    dock.message = juce::String::repeatedString ("X", 200);
    line = dock.bottomLine();
    EXPECT_TRUE (line.second.isEmpty());
    EXPECT_FALSE (line.whole);
    EXPECT_EQ (dock.tipAt (line.box.getCentre()), dock.message);

    // Nothing to show at all in a dock too narrow for the line.
    dock.setSize (200, 146);
    // At 200 wide CLOSE leaves no room, so the box is zero wide and its position gives no tooltip.
    EXPECT_EQ (dock.bottomLine().box.getWidth(), 0);
    EXPECT_EQ (dock.tipAt (dock.bottomLine().box.getPosition()), juce::String());
}

TEST_F (RandomDockTest, PaintsTheSecondRowUnderTheFirst)
{
    // Ink in the upper and lower rows' own bands (above and below the one row's letters, which sit
    // on the buttons' middle) only once the text wraps.
    auto ink = [] (Dock& dock, juce::Rectangle<int> band) {
        // Counts pixels brighter than 0.3 inside a band of the dock painted over black.
        return countPixels (paint (dock, juce::Colours::black), [] (juce::Colour c) { return c.getBrightness() > 0.3f; },
                            band);
    };
    auto dock = threeParts();
    dock.setSize (600, 146);
    const int h = dock.getHeight(), w = dock.closeButton.getX() - 28;
    // 8 px bands at the top (h - 36) and bottom (h - 20) of the 24 px one-row box; a single
    // centred row stays between them.
    const juce::Rectangle<int> upper (16, h - 36, w, 8), lower (16, h - 20, w, 8);

    dock.message = "RANDOM  METHODS CARDS";
    EXPECT_EQ (ink (dock, upper), 0);
    EXPECT_EQ (ink (dock, lower), 0);

    // About 1.6 rows of text wraps, so ink appears in both bands.
    dock.message = wordsWiderThan ("UNDO", (float) w, 1.6f);
    EXPECT_GT (ink (dock, upper), 10);
    EXPECT_GT (ink (dock, lower), 10);
    // In both skins a text of about 1.3 rows puts ink in the lower band.
    for (auto skin : { keld::tarn::Skin::keld, keld::tarn::Skin::space })
    {
        session.setSkin (skin);
        dock.message = wordsWiderThan ("TAKES", (float) w, 1.3f);
        EXPECT_GT (ink (dock, lower), 10);
    }
}
} // namespace
