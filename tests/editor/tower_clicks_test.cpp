// Presses on the tower view's loom cards and town strip: drawing a step, the card menu (LENGTH and
// the fills) and the town's clip menu, each change one named undo step that takes back both the
// card and CARD; the menus' exact texts; a popup click opening the card's or the strip's own menu
// and nothing else.
#include "editor/ClipTest.h"

#include "tower/Params.h"

namespace
{
using namespace keld::test;
namespace tarn = keld::tarn;
using tarn::Card;

constexpr int mine = (int) tarn::CardKind::mine;

// Row of the tower that holds ringer `ringer`'s CARD parameter; tests read it back with `raw` and
// compare it with a `CardKind` cast to int.
int cardRow (int ringer) { return tarn::ringerRow (ringer, tarn::fieldCard); }

/** A card of the given steps (0 UNDER, 1 OVER, 2 KNOT). */
Card cardOf (std::initializer_list<int> steps)
{
    // Only the first `steps.size()` steps are written, and `length` is set to that count, so later
    // steps keep a default `Card`'s values: cardOf ({ 2, 1, 0 }) is KNOT, OVER, UNDER with length
    // 3.
    Card card;
    card.length = (int) steps.size();
    int i = 0;
    for (const int s : steps)
        card.steps[(size_t) i++] = (std::uint8_t) s;
    return card;
}

class TowerClicks : public EditorTest
{
protected:
    // Opened by the member initialiser, so every test body starts with the editor already open and
    // `e` refers to it.
    KeldTarnEditor& e = open();

    juce::UndoManager& undo() { return processor().undoManager; }
    // Tests take this count before and after an action to prove it made exactly one undo step, or
    // none.
    int steps() { return undo().getUndoDescriptions().size(); }
    juce::String newest() { return newestUndoLabel (undo()); }
    // What the processor derives for the ringer from its CARD choice (for example PLAIN or TWILL),
    // as opposed to `own`, the card stored in the held material, which only MINE shows.
    Card shown (int ringer) { return processor().shownCard (ringer); }
    Card own (int ringer) { return processor().currentHeld.material.cards[(size_t) ringer]; }

    void settle()
    {
        // `copyState` first pushes the parameters' current values into the state tree, so the
        // setup's parameter change is recorded before its transaction is closed.
        processor().apvts.copyState();
        // Closes the setup as its own step; without it the test's edit could join the same
        // transaction, and one undo would also take back the setup.
        undo().beginNewTransaction();
    }

    /** Gives ringer `ringer` the own card `card` with CARD MINE, as a finished step. */
    void setOwnCard (int ringer, const Card& card)
    {
        processor().currentHeld.material.cards[(size_t) ringer] = card;
        // CARD is set to MINE after the card is stored, and `settle` makes both one finished step.
        setTower (processor(), cardRow (ringer), (float) mine);
        settle();
    }

    /** The centre of cell `cell` of ringer `ringer`'s loom, as painted for a card of `length`. */
    juce::Point<float> cellCentre (int ringer, int cell, int length)
    {
        const auto area = e.rows[(size_t) ringer].loomArea.toFloat();
        // Cards of up to 16 steps are painted in 16 equal cells; longer ones use one cell per
        // step. A 5-step card's cell 4 is centred at 4.5/16 of the width, and a 32-step card's
        // cells are 1/32 wide.
        const float width = area.getWidth() / (float) std::max (length, 16);
        return { area.getX() + width * ((float) cell + 0.5f), area.getCentreY() };
    }

    /** A whole press on the content as the window delivers it to the editor: the press's route,
        its gesture and the content's own handling, then the release's naming. */
    void press (juce::Point<float> at, juce::ModifierKeys mods = ui::leftButton())
    {
        // The press position also serves as the mouse-down position, so the release is seen as a
        // click, not a drag.
        const auto down = ui::mouseEvent (e.content, at, mods, at);
        e.mouseDown (down);
        // The release drops the buttons but keeps the other modifiers.
        e.mouseUp (ui::mouseEvent (e.content, at, mods.withoutMouseButtons(), at));
    }
};

//==================================================================================================
TEST_F (TowerClicks, APlainClickOnAStepMakesTheShownCardMineInOneUndoStep)
{
    setTower (processor(), cardRow (0), (float) tarn::CardKind::plain);
    settle();
    const auto ownBefore = own (0);
    const auto plain = shown (0);
    // PLAIN shows four steps: a KNOT, then three OVERs.
    ASSERT_EQ (plain, cardOf ({ 2, 1, 1, 1 }));
    const int before = steps();

    // Cell 2 is the third step, which the undo label numbers from 1 as STEP 3.
    press (cellCentre (0, 2, plain.length));

    auto expected = plain;
    expected.steps[2] = Card::knot;
    EXPECT_EQ (own (0), expected);
    EXPECT_EQ (shown (0), expected);
    // Drawing on a shown card copies it into the ringer's own card and switches CARD to MINE.
    EXPECT_EQ ((int) raw (cardRow (0)), mine);
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (newest(), "CARD A  STEP 3  KNOT");

    // One undo takes back the card and CARD together.
    undo().undo();
    EXPECT_EQ (own (0), ownBefore);
    EXPECT_EQ ((int) raw (cardRow (0)), (int) tarn::CardKind::plain);
    EXPECT_EQ (steps(), before);
}

TEST_F (TowerClicks, ClickingAStepThreeTimesTurnsItRoundInThreeSteps)
{
    // The press cycles UNDER, OVER, KNOT and back to UNDER. Step 4 starts as UNDER, so three
    // presses end on the card it began with, yet each press is still its own undo step.
    setOwnCard (1, cardOf ({ 0, 1, 0, 1, 0 }));
    const int before = steps();
    const auto at = cellCentre (1, 4, 5);

    const char* const words[] = { "OVER", "KNOT", "UNDER" };
    const int values[] = { 1, 2, 0 };
    for (int i = 0; i < 3; ++i)
    {
        press (at);
        EXPECT_EQ (own (1).steps[4], values[i]);
        EXPECT_EQ (newest(), juce::String ("CARD B  STEP 5  ") + words[i]);
    }
    EXPECT_EQ (own (1), cardOf ({ 0, 1, 0, 1, 0 }));
    EXPECT_EQ (steps(), before + 3);
}

TEST_F (TowerClicks, TheStepUnderThePressIsTheOnePainted)
{
    struct Case
    {
        int length;
        float along;  // share of the loom area's width
        int step;     // -1: no step
    };
    // With 3 steps the cells are 1/16 = 0.0625 wide: 0.13 lies in cell 2 (0.13 / 0.0625 = 2.08),
    // while 0.19 lies in cell 3, past the last step. With 24 steps, 0.5 × 24 = 12; with 32 steps,
    // 0.99 × 32 = 31.68, which is step 31.
    const Case cases[] = {
        // A card shorter than 16 steps is drawn in cells of a 16th of the width, from the left.
        { 3, 0.0f, 0 },   { 3, 0.13f, 2 },    { 3, 0.19f, -1 },  { 3, 0.99f, -1 },
        { 16, 0.99f, 15 }, { 24, 0.5f, 12 }, { 32, 0.0f, 0 },   { 32, 0.99f, 31 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.length << " steps at " << c.along);
        Card card;
        card.length = c.length;
        setOwnCard (2, card);
        const int before = steps();
        const auto area = e.rows[2].loomArea.toFloat();
        const float x = area.getX() + area.getWidth() * c.along;
        const int expected = c.step;
        press ({ x, area.getCentreY() });
        if (expected < 0)
        {
            EXPECT_EQ (steps(), before);
            EXPECT_EQ (own (2), card);
        }
        else
        {
            EXPECT_EQ (steps(), before + 1);
            // One press on an untouched step of a fresh card makes it OVER.
            EXPECT_EQ (own (2).steps[(size_t) expected], Card::over);
        }
    }
}

TEST_F (TowerClicks, PressesOutsideTheCardsAndTheStripChangeNothing)
{
    const auto sound = processor().makeStateTree().toXmlString();
    const int before = steps();
    const auto loom = e.rows[3].loomArea;
    // One pixel left of ringer D's loom, a fifth of a pixel below its bottom, and a point
    // elsewhere in the window.
    for (const auto at : { juce::Point<float> ((float) loom.getX() - 1.0f, (float) loom.getCentreY()),
                           juce::Point<float> ((float) loom.getCentreX(), (float) loom.getBottom() + 0.2f),
                           juce::Point<float> (500.0f, 30.0f) })
        press (at);
    processor().editCardStep (0, -1);
    // Both edits are out of range, so they must change neither the state nor the undo history.
    processor().editCardStep (0, shown (0).length); // one past PLAIN's last step
    // The whole state tree as XML is compared, so a change to any parameter or to the material
    // would show.
    EXPECT_EQ (processor().makeStateTree().toXmlString(), sound);
    EXPECT_EQ (steps(), before);
}

//==================================================================================================
TEST_F (TowerClicks, TheCardMenuOffersLengthsAndFills)
{
    for (const int length : { 8, 11 })
    {
        SCOPED_TRACE (length);
        Card card;
        card.length = length;
        card.steps[0] = Card::over;
        setOwnCard (2, card);

        // Headers are prefixed with "# ", and items with one '>' per submenu depth. The 11-step
        // card has no matching LENGTH entry, so none is ticked for it.
        const auto entries = walkMenu (e.loomMenu (2));
        std::vector<std::string> texts;
        for (const auto& entry : entries)
            texts.push_back ((entry.header ? "# " : std::string (entry.depth, '>')) + entry.text.toStdString());
        EXPECT_EQ (texts, (std::vector<std::string> { "# CARD C  (DRAWING ON IT MAKES IT MINE)", "LENGTH", ">3 STEPS",
                                                       ">4 STEPS", ">5 STEPS", ">6 STEPS", ">7 STEPS", ">8 STEPS", ">9 STEPS",
                                                       ">10 STEPS", ">12 STEPS", ">13 STEPS", ">16 STEPS", ">24 STEPS",
                                                       ">32 STEPS", "CLEAR  (every step UNDER)", "ALL OVER", "ALL KNOTS" }));

        const auto lengths = submenuItems (e.loomMenu (2), "LENGTH");
        ASSERT_EQ (lengths.size(), 13u);
        for (const auto& item : lengths)
        {
            // Each LENGTH item's id is 100 plus its step count: "8 STEPS" is 108, which
            // `applyLoomChoice` takes directly in the next test.
            EXPECT_EQ (item.id, 100 + item.text.getIntValue());
            EXPECT_EQ (item.ticked, item.text.getIntValue() == length) << item.text;
        }
        // Entries 2 to 14 are the 13 lengths; 15 to 17 are the fills, with ids 1 to 3.
        EXPECT_EQ (entries[15].id, 1);
        EXPECT_EQ (entries[16].id, 2);
        EXPECT_EQ (entries[17].id, 3);
    }
}

TEST_F (TowerClicks, LengthRepeatsThePatternAndCutsItBack)
{
    // Ringer B's TWILL: knot, over, under.
    ASSERT_EQ ((int) raw (cardRow (1)), (int) tarn::CardKind::twill);
    const auto twill = shown (1);
    ASSERT_EQ (twill, cardOf ({ 2, 1, 0 }));
    const int before = steps();

    // Lengthening repeats the shown pattern: TWILL's KNOT, OVER, UNDER becomes 2,1,0,2,1,0,2,1 for
    // 8 steps.
    e.applyLoomChoice (1, 108);
    EXPECT_EQ (own (1), cardOf ({ 2, 1, 0, 2, 1, 0, 2, 1 }));
    EXPECT_EQ ((int) raw (cardRow (1)), mine);
    EXPECT_EQ (newest(), "CARD B  8 STEPS");

    // Shortening keeps the first steps, so 3 steps gives back exactly TWILL's pattern.
    e.applyLoomChoice (1, 103);
    EXPECT_EQ (own (1), twill);
    EXPECT_EQ (newest(), "CARD B  3 STEPS");
    EXPECT_EQ (steps(), before + 2);

    // Each is one step: two undos give back TWILL and B's own card as it was.
    undo().undo();
    EXPECT_EQ (own (1).length, 8);
    undo().undo();
    EXPECT_EQ ((int) raw (cardRow (1)), (int) tarn::CardKind::twill);
    // The second undo reaches before the first edit, when B's own card was still a default `Card`.
    EXPECT_EQ (own (1), Card {});
}

TEST_F (TowerClicks, FillsSetEveryStepOfTheShownLength)
{
    struct Case
    {
        int result;
        std::uint8_t value;
        const char* label;
    };
    const Case cases[] = { { 1, Card::under, "CARD D  CLEAR" }, { 2, Card::over, "CARD D  ALL OVER" },
                           { 3, Card::knot, "CARD D  ALL KNOTS" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // BASKET shows a 4-step card, so each fill writes those 4 steps and keeps that length.
        setTower (processor(), cardRow (3), (float) tarn::CardKind::basket);
        settle();
        const auto ownBefore = own (3);
        const int before = steps();

        // Result 1 is CLEAR (every step UNDER), 2 is ALL OVER and 3 is ALL KNOTS, matching the
        // menu ids checked above.
        e.applyLoomChoice (3, c.result);
        Card expected;
        expected.length = 4;
        for (int i = 0; i < 4; ++i)
            expected.steps[(size_t) i] = c.value;
        EXPECT_EQ (own (3), expected);
        EXPECT_EQ ((int) raw (cardRow (3)), mine);
        EXPECT_EQ (newest(), c.label);
        EXPECT_EQ (steps(), before + 1);

        undo().undo();
        EXPECT_EQ (own (3), ownBefore);
        EXPECT_EQ ((int) raw (cardRow (3)), (int) tarn::CardKind::basket);
    }
}

TEST_F (TowerClicks, OtherAnswersOfTheCardMenuDoNothingAndLongLengthsStopAt32)
{
    const int before = steps();
    // None of these is a fill id (1 to 3) or in the LENGTH range of 101 and up, so none makes a
    // step.
    for (const int result : { 0, 4, 50, 99, -3 })
        e.applyLoomChoice (0, result);
    EXPECT_EQ (steps(), before);

    // 250 asks for 150 steps, which is held to 32.
    e.applyLoomChoice (0, 250);
    EXPECT_EQ (own (0).length, 32);
    EXPECT_EQ (newest(), "CARD A  32 STEPS");
    // Ringer 9 is held to D, the last ringer, and 101 sets a length of one step.
    e.applyLoomChoice (9, 101); // the ringer held to D
    EXPECT_EQ (own (3).length, 1);
    EXPECT_EQ (newest(), "CARD D  1 STEPS");
}

//==================================================================================================
TEST_F (TowerClicks, TheTownMenuOffersTheClipRolesAndLetsGoOfBellsOnlyWhenThereAreAny)
{
    // Pairs of item id and text. The separator has id 0 and shows as "-"; letting go of the bells
    // has id 3.
    const std::vector<std::pair<int, std::string>> expected {
        { 0, "# MIDI CLIPS  (OR DROP ONE ANYWHERE)" }, { 1, "LOAD A CLIP AS TOWN..." }, { 2, "LOAD A CLIP AS BELLS..." },
        { 10, "LOAD A CLIP AS CARD A..." },  { 11, "LOAD A CLIP AS CARD B..." },  { 12, "LOAD A CLIP AS CARD C..." },
        { 13, "LOAD A CLIP AS CARD D..." },  { 20, "LOAD A CLIP AS RINGER A..." }, { 21, "LOAD A CLIP AS RINGER B..." },
        { 22, "LOAD A CLIP AS RINGER C..." }, { 23, "LOAD A CLIP AS RINGER D..." }, { 0, "-" },
        { 3, "LET GO OF THE CLIP'S BELLS" },
    };
    for (const bool bells : { false, true })
    {
        SCOPED_TRACE (bells);
        processor().currentHeld.material.bells = bells ? std::vector<int> { 72, 67 } : std::vector<int> {};
        std::vector<std::pair<int, std::string>> items;
        const auto menu = e.townMenu();
        juce::PopupMenu::MenuItemIterator it (menu);
        bool letGoEnabled = false;
        while (it.next())
        {
            const auto& item = it.getItem();
            items.push_back ({ item.itemID, item.isSeparator ? "-" : (item.isSectionHeader ? "# " : "") + item.text.toStdString() });
            // Every item must be enabled except id 3, whose state is kept and checked against
            // whether the clip has bells.
            EXPECT_TRUE (item.isEnabled || item.itemID == 3);
            if (item.itemID == 3)
                letGoEnabled = item.isEnabled;
        }
        EXPECT_EQ (items, expected);
        EXPECT_EQ (letGoEnabled, bells);
    }
}

TEST_F (TowerClicks, LettingGoOfTheClipsBellsIsOneStep)
{
    const char* const status = "BELLS  |  THE CLIP'S BELLS LET GO  |  THE KEYS AND THE TOWN RING AGAIN";
    processor().currentHeld.material.bells = { 72, 67, 64 };
    const int before = steps();

    // Choice 3 empties the clip's bells as one step named CLEAR CLIP BELLS.
    e.applyTownChoice (3);
    EXPECT_TRUE (processor().currentHeld.material.bells.empty());
    EXPECT_EQ (newest(), "CLEAR CLIP BELLS");
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (e.statusText, status);

    // Without bells: the same words, and no step.
    e.statusText = {};
    // With no bells left, the same choice repeats the status but adds no undo step.
    e.applyTownChoice (3);
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (e.statusText, status);

    undo().undo();
    // The single undo step restores all three bells in their order.
    EXPECT_EQ (processor().currentHeld.material.bells, (std::vector<int> { 72, 67, 64 }));
}

//==================================================================================================
// Through a real window: the menus that open, and a clip chosen in the framework's own dialog.

class TowerClicksOnScreen : public EditorWindowTest
{
protected:
    static int openMenus()
    {
        // Lets the message loop run so that menus opened by the click are on the desktop before
        // they are counted.
        run (50);
        auto& desktop = juce::Desktop::getInstance();
        int n = 0;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
                ++n;
        return n;
    }
};

TEST_F (TowerClicksOnScreen, APopupClickOnACardOpensItsMenuAloneAndItsAnswerActs)
{
    auto& e = editor();
    const auto at = e.rows[1].loomArea.getCentre().toFloat();
    const int before = steps();

    // Both a right click and a control-left click count as a popup click.
    for (const auto mods : { ui::rightButton(), ui::ctrlLeft() })
    {
        screen->click (e.content, at, mods);
        EXPECT_EQ (openMenus(), 1); // the card's menu, not the RINGERS module's as well
        juce::PopupMenu::dismissAllActiveMenus();
        run (50);
    }
    EXPECT_EQ (steps(), before);

    // Down past LENGTH and CLEAR to ALL OVER.
    screen->click (e.content, at, ui::rightButton());
    // Ringer B shows TWILL's 3 steps, so ALL OVER gives three OVERs.
    chooseInMenu (3);
    EXPECT_EQ (newest(), "CARD B  ALL OVER");
    EXPECT_EQ (rig.processor.currentHeld.material.cards[1], cardOf ({ 1, 1, 1 }));
    EXPECT_EQ (steps(), before + 1);
}

TEST_F (TowerClicksOnScreen, ALeftClickOnACardIsOneNamedStepThatUndoesCardAndCard)
{
    auto& e = editor();
    const auto area = e.rows[0].loomArea.toFloat();
    // PLAIN has fewer than 16 steps, so its cells are 1/16 of the loom's width. At 1.5 cells the
    // click lands on step 1 (STEP 2), an OVER that turns into a KNOT.
    const float cell = area.getWidth() / 16.0f;
    const int before = steps();

    screen->click (e.content, { area.getX() + cell * 1.5f, area.getCentreY() }, ui::leftButton());
    runPastTheNamings(); // the parameter tree's timer and the late naming

    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (newest(), "CARD A  STEP 2  KNOT");
    EXPECT_EQ ((int) raw (cardRow (0)), mine);
    undo().undo();
    EXPECT_EQ ((int) raw (cardRow (0)), (int) tarn::CardKind::plain);
    // Undo leaves ringer A with a default own card and CARD back on PLAIN.
    EXPECT_EQ (rig.processor.currentHeld.material.cards[0], Card {});
}

TEST_F (TowerClicksOnScreen, AnyClickOnTheTownStripOpensTheClipMenuAndItsDialogLoadsTheClip)
{
    auto& e = editor();
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    music.createDirectory();
    // The clip is put in the user's music folder because the dialog is checked below to open
    // there.
    writeGroove (music.getChildFile ("Knock.mid"));

    for (const auto mods : { ui::leftButton(), ui::rightButton() })
    {
        screen->click (e.content, e.townStrip.getCentre().toFloat(), mods);
        EXPECT_EQ (openMenus(), 1);
        juce::PopupMenu::dismissAllActiveMenus();
        run (50);
    }

    // LOAD A CLIP AS CARD C...: down past TOWN, BELLS, CARD A and CARD B.
    screen->click (e.content, e.townStrip.getCentre().toFloat(), ui::leftButton());
    // Fifth item: TOWN, BELLS, CARD A and CARD B come first, so this is LOAD A CLIP AS CARD C.
    chooseInMenu (5);
    auto* browser = clipDialog ("Load a MIDI clip", music);
    ASSERT_NE (browser, nullptr);
    browser->setFileName ("Knock.mid");
    // Counted after the menu and before the dialog closes, so the single step checked below
    // belongs to the load.
    const int before = steps();
    closeDialogWith ("Open");

    EXPECT_EQ (e.statusText, "CARD C  |  KNOCK  |  32 STEPS");
    EXPECT_EQ ((int) raw (cardRow (2)), (int) tarn::CardKind::clip);
    // The status shows the clip's name in capitals, and the card loaded from it begins with a
    // KNOT.
    EXPECT_EQ (rig.processor.currentHeld.material.cards[2].steps[0], Card::knot);
    EXPECT_EQ (steps(), before + 1);

    // A cancelled dialog does nothing.
    e.statusText = {};
    // Choice 1 opens the load dialog for TOWN; cancelling it must leave the status empty and add
    // no step.
    e.applyTownChoice (1);
    closeDialogWith ("Cancel");
    EXPECT_EQ (e.statusText, "");
    EXPECT_EQ (steps(), before + 1);
}
} // namespace
