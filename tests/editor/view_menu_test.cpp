// The view menu behind the skin key: its items and ticks for every skin and width, what each
// chosen id does to the window and the settings file, ids that must do nothing, the handler once
// the editor is gone, and what the next editor opens with.
#include "EditorWindow.h"

#include <climits>
#include <set>
#include <vector>

namespace
{
using namespace keld::test;
using keld::tarn::Skin;
namespace settings = keld::tarn::settings;

/** One item of a menu, as the player sees it. */
struct Item
{
    juce::String text;
    int id = 0;
    bool header = false, enabled = true;
    bool operator== (const Item&) const = default;
};

void PrintTo (const Item& item, std::ostream* os)
{
    *os << (item.header ? "header " : "") << item.id << " \"" << item.text << "\"" << (item.enabled ? "" : " disabled");
}

/** The menu's items in order (no item of it may be a separator or a submenu), and the ids ticked. */
std::vector<Item> itemsOf (const juce::PopupMenu& menu, std::set<int>* ticked = nullptr)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_FALSE (item.isSeparator);
        EXPECT_EQ (item.subMenu, nullptr);
        items.push_back ({ item.text, item.itemID, item.isSectionHeader, item.isEnabled });
        if (ticked != nullptr && item.isTicked)
            ticked->insert (item.itemID);
    }
    return items;
}

std::set<int> tickedIn (const juce::PopupMenu& menu)
{
    std::set<int> ticked;
    itemsOf (menu, &ticked);
    return ticked;
}

/** The settings file as it stands on disk. */
juce::PropertiesFile onDisk()
{
    return juce::PropertiesFile (settingsFile(), juce::PropertiesFile::Options());
}

/** A size item: its id, its factor, and the window it gives. */
struct SizeItem
{
    int id;
    float factor;
    int width, height;
};

const SizeItem sizeItems[] = {
    { 10, 0.7f, 700, 448 },   { 11, 0.85f, 850, 544 }, { 12, 1.0f, 1000, 640 },  { 13, 1.15f, 1150, 736 },
    { 14, 1.3f, 1300, 832 },  { 15, 1.5f, 1500, 960 }, { 16, 1.75f, 1750, 1120 },
};

/** Resizes the window as a drag of its corner would (no menu). */
void drag (KeldTarnEditor& editor, int width)
{
    editor.setSize (width, width * 640 / 1000);
}

class ViewMenuTest : public EditorTest
{
protected:
    void editorChooses (int id) { open().viewMenuHandler() (id); }
};

TEST_F (ViewMenuTest, HoldsTheTwoSkinsThenTheSevenSizesAllEnabled)
{
    auto& editor = open();
    const std::vector<Item> expected {
        { "SKIN", 0, true },
        { "SPACE", 1 },
        { "KELD", 2 },
        { "SIZE  (or drag the bottom-right corner)", 0, true },
        { "70 %", 10 },
        { "85 %", 11 },
        { "100 %", 12 },
        { "115 %", 13 },
        { "130 %", 14 },
        { "150 %", 15 },
        { "175 %", 16 },
    };
    EXPECT_EQ (itemsOf (editor.viewMenu()), expected);
}

TEST_F (ViewMenuTest, TicksTheCurrentSkinAndTheSizeWithinTwoPercentOfTheWidth)
{
    auto& editor = open();
    EXPECT_EQ (tickedIn (editor.viewMenu()), (std::set<int> { 1, 12 })) << "a first start: SPACE at 100 %";

    struct Case
    {
        int width;
        int ticked; // the size item ticked, 0 for none
    };
    const Case cases[] = {
        { 700, 10 },  { 850, 11 },  { 1000, 12 }, { 1150, 13 }, { 1300, 14 }, { 1500, 15 }, { 1750, 16 },
        { 719, 10 },  { 721, 0 },   { 830, 0 },   { 869, 11 },  { 1131, 13 }, { 1169, 13 }, { 1171, 0 },
        { 1240, 0 },  { 1400, 0 },  { 1731, 16 }, { 1729, 0 },
    };
    for (const auto skin : { Skin::keld, Skin::space })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.width) + (skin == Skin::space ? " SPACE" : " KELD"));
            editor.applySkin (skin);
            drag (editor, c.width);
            std::set<int> expected { skin == Skin::space ? 1 : 2 };
            if (c.ticked != 0)
                expected.insert (c.ticked);
            EXPECT_EQ (tickedIn (editor.viewMenu()), expected);
        }
}

TEST_F (ViewMenuTest, ASkinChosenIsTheWholeWindowsAtOnceAndStored)
{
    struct Case
    {
        Skin from;
        int id;
        Skin to;
    };
    const Case cases[] = {
        { Skin::space, 2, Skin::keld },
        { Skin::keld, 1, Skin::space },
        { Skin::space, 1, Skin::space }, // the current skin is written and repainted all the same
        { Skin::keld, 2, Skin::keld },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        settingsFile().deleteFile();
        keld::tarn::setCurrentSkin (c.from);
        auto& editor = open();
        auto& repaints = Repaints::of (editor);

        editor.viewMenuHandler() (c.id);

        EXPECT_EQ (keld::tarn::currentSkin(), c.to);
        EXPECT_TRUE (repaints.areas.containsRectangle (editor.getLocalBounds())) << "the whole window is repainted";
        editor.setCachedComponentImage (nullptr);
        EXPECT_EQ (editor.lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), keld::tarn::getPalette (c.to).well);
        ASSERT_TRUE (settingsFile().existsAsFile()) << "saved at once";
        EXPECT_EQ (onDisk().getValue ("skin"), c.to == Skin::space ? "1" : "0");

        // The window looks exactly as one opened in that skin: every colour, the header laid out
        // for the skin's brand, the combo boxes' texts.
        const auto switched = ui::paint (editor);
        keld::tarn::setCurrentSkin (c.from);
        open();
        EXPECT_EQ (keld::tarn::currentSkin(), c.to) << "the next editor opens in it";
        EXPECT_EQ (ui::differingPixels (switched, ui::paint (*rig.editor)), 0);
    }
}

TEST_F (ViewMenuTest, TheSkinsLookApart)
{
    // What the test above compares would hold for any skin if both looked alike.
    EXPECT_NE (keld::tarn::getPalette (Skin::keld).well, keld::tarn::getPalette (Skin::space).well);
    keld::tarn::setCurrentSkin (Skin::keld);
    const int keldBrand = KeldTarnEditor::brandWidth();
    keld::tarn::setCurrentSkin (Skin::space);
    EXPECT_NE (keldBrand, KeldTarnEditor::brandWidth()) << "the header is laid out differently in each";
}

TEST_F (ViewMenuTest, ASizeChosenResizesTheWindowWhereItStandsAndIsStored)
{
    auto& editor = open();
    for (const auto& s : sizeItems)
    {
        SCOPED_TRACE (s.id);
        drag (editor, 1240);
        editor.setTopLeftPosition (12, 34);

        editor.viewMenuHandler() (s.id);

        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (12, 34, s.width, s.height));
        EXPECT_EQ (editor.content.getTransform(), juce::AffineTransform::scale ((float) s.width / 1000.0f));
        EXPECT_EQ (onDisk().getDoubleValue ("scale"), (double) s.factor) << "saved at once, as the single-precision factor";
        EXPECT_EQ (tickedIn (editor.viewMenu()), (std::set<int> { 1, s.id }));
    }
    EXPECT_NE ((double) sizeItems[0].factor, 0.7) << "70 % is stored as the float nearest 0.7";
}

TEST_F (ViewMenuTest, AWindowOnTheDesktopKeepsItsPlace)
{
    if (! ui::hasDisplay())
        GTEST_SKIP() << "needs a display";
    auto& editor = open();
    rig.removeChildComponent (&editor);
    editor.addToDesktop (0);
    editor.setBounds (130, 90, 1000, 640);
    editor.setVisible (true);

    editor.viewMenuHandler() (15);
    ASSERT_NE (editor.getPeer(), nullptr);
    EXPECT_EQ (editor.getPeer()->getBounds(), juce::Rectangle<int> (130, 90, 1500, 960));
    editor.removeFromDesktop();
}

TEST_F (ViewMenuTest, DismissedAndUnknownIdsDoNothing)
{
    auto& editor = open();
    const auto before = ui::paint (editor);
    for (const int id : { 0, -1, INT_MIN, 3, 9, 17, 20, 100, INT_MAX })
    {
        SCOPED_TRACE (id);
        editor.viewMenuHandler() (id);
        EXPECT_EQ (keld::tarn::currentSkin(), Skin::space);
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1000, 640));
        EXPECT_FALSE (settingsFile().exists());
    }
    EXPECT_EQ (ui::differingPixels (before, ui::paint (editor)), 0);
}

TEST_F (ViewMenuTest, AnAnswerAfterTheEditorClosedDoesNothing)
{
    auto& editor = open();
    const auto handler = editor.viewMenuHandler();
    rig.close();
    for (const int id : { 1, 2, 10, 12, 16 })
        handler (id);
    EXPECT_EQ (keld::tarn::currentSkin(), Skin::space);
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (ViewMenuTest, WithoutASettingsFileChoicesLastUntilTheWindowCloses)
{
    auto& editor = open();
    editor.settings.reset();
    editor.viewMenuHandler() (2);
    editor.viewMenuHandler() (15);
    EXPECT_EQ (keld::tarn::currentSkin(), Skin::keld);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1500, 960));
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (ViewMenuTest, ASizeTakenWhileTheWindowIsNotShownIsNotStored)
{
    // The editor opening, or made to fit a small screen before its window shows: the size chosen
    // before comes back at the next start, on a screen that holds it.
    editorChooses (15);
    auto& editor = *rig.editor;
    drag (editor, 1200);
    rig.close();
    EXPECT_EQ (open().getWidth(), 1500);
}
//==================================================================================================
class ViewMenuWindowTest : public EditorWindowTest
{
};

TEST_F (ViewMenuWindowTest, TheNextEditorOpensWithTheLastSkinAndTheSizeTheWindowHadHoweverItWasSet)
{
    struct Case
    {
        const char* what;
        std::vector<int> chosen; // ids, in order
        int draggedTo;           // the corner dragged afterwards, 0 for not
        Skin skin;
        int width, height;
    };
    const Case cases[] = {
        { "nothing chosen", {}, 0, Skin::space, 1000, 640 },
        { "KELD at 150 %", { 2, 15 }, 0, Skin::keld, 1500, 960 },
        { "the last of several", { 2, 11, 1, 13 }, 0, Skin::space, 1150, 736 },
        { "dragged after choosing", { 15 }, 1200, Skin::space, 1200, 768 },
        { "dragged only", { 1 }, 1147, Skin::space, 1147, 734 },
        { "chosen after dragging", { 12 }, 0, Skin::space, 1000, 640 },
        { "back to 100 %", { 10, 12 }, 0, Skin::space, 1000, 640 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (std::string (c.what) != "chosen after dragging")
            settingsFile().deleteFile();
        auto& editor = *rig.editor;
        ASSERT_TRUE (editor.isShowing());
        for (const int id : c.chosen)
            editor.viewMenuHandler() (id);
        if (c.draggedTo > 0)
            drag (editor, c.draggedTo);
        rig.close(); // the settings file saves anything still pending as it goes

        keld::tarn::setCurrentSkin (c.skin == Skin::space ? Skin::keld : Skin::space);
        auto& next = open();
        EXPECT_EQ (keld::tarn::currentSkin(), c.skin);
        EXPECT_EQ (next.getWidth(), c.width);
        EXPECT_EQ (next.getHeight(), c.height);
    }
}

TEST_F (ViewMenuWindowTest, SizesWhoseWindowDoesNotFitTheScreenAreGreyedAndCannotBeChosen)
{
    auto& e = editor();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (e.getScreenBounds());
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;

    int greyed = 0;
    std::vector<Item> expected;
    for (const auto& s : sizeItems)
    {
        const bool fits = s.width <= area.getWidth() && s.height <= area.getHeight();
        greyed += fits ? 0 : 1;
        expected.push_back ({ juce::String (juce::roundToInt (s.factor * 100.0f)) + " %", s.id, false, fits });
    }
    auto items = itemsOf (e.viewMenu());
    items.erase (items.begin(), items.begin() + 4); // the skins and the headers
    EXPECT_EQ (items, expected);
    if (area.getWidth() < 1750 || area.getHeight() < 1120)
    {
        EXPECT_GT (greyed, 0) << "175 % is larger than " << area.toString();
    }

    for (const auto& s : sizeItems)
    {
        SCOPED_TRACE (s.id);
        drag (e, 1000);
        e.viewMenuHandler() (s.id);
        const bool fits = s.width <= area.getWidth() && s.height <= area.getHeight();
        EXPECT_EQ (e.getWidth(), fits ? s.width : 1000);
    }
}

TEST_F (ViewMenuWindowTest, TheSkinKeyOpensTheMenuAttachedToItAndItsChoiceApplies)
{
    auto& key = editor().skinButton;
    screen->click (key, key.getLocalBounds().getCentre().toFloat(), ui::leftButton());
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    const auto keyArea = key.getScreenBounds();
    const auto menuArea = menu->getScreenBounds();
    EXPECT_TRUE (menuArea.getY() == keyArea.getBottom() || menuArea.getBottom() == keyArea.getY())
        << "menu " << menuArea.toString() << ", key " << keyArea.toString();
    EXPECT_EQ (menuArea.getX(), keyArea.getX());

    chooseInMenu (2); // SPACE, then KELD
    EXPECT_EQ (keld::tarn::currentSkin(), Skin::keld);
    EXPECT_EQ (onDisk().getValue ("skin"), "0");
}

TEST_F (ViewMenuWindowTest, ClosingTheEditorWithTheMenuOpenLeavesEverythingAsItWas)
{
    auto& key = editor().skinButton;
    screen->click (key, key.getLocalBounds().getCentre().toFloat(), ui::leftButton());
    ASSERT_NE (openMenu(), nullptr);
    screen.reset();
    rig.close();

    // The framework may keep the menu up until its next event: what is chosen in it then reaches
    // no editor.
    if (openMenu() != nullptr)
        chooseInMenu (2);
    EXPECT_EQ (openMenu(), nullptr);
    EXPECT_EQ (keld::tarn::currentSkin(), Skin::space);
    EXPECT_FALSE (settingsFile().exists());
}
} // namespace
