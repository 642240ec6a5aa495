// The preset menu: every program in its place, MY PRESETS and FROM KELD ROWANDEL over folders made
// here (damaged, empty and wrongly encoded files; names with "~", ".", blanks and accents), the
// ticks, what each chosen id does, and the menu's handler once the editor is gone.
#include "PresetsTest.h"

#include "tower/Params.h"

#include <set>

namespace
{
using namespace keld::test;
using keld::tarn::getPrograms;
namespace presets = keld::tarn::presets;

// No members of its own; each test builds what it needs from PresetsTest's helpers.
class PresetMenuTest : public PresetsTest {};

TEST_F (PresetMenuTest, ListsEveryProgramUnderItsInstrumentAndBank)
{
    // walkMenu flattens the menu into entries, each with its text, id, depth and its header,
    // submenu, separator and ticked flags.
    const auto entries = walkMenu (menuNow());
    const auto& programs = getPrograms();

    // THE TOWER's 40 programs at the top level, in list order.
    ASSERT_GE (entries.size(), 42u);
    EXPECT_TRUE (entries[0].header);
    EXPECT_EQ (entries[0].text, "THE TOWER");
    // The ids run from 1 for program 0, so id = index + 1. That leaves 0 for a dismissed menu.
    for (int i = 0; i < 40; ++i)
    {
        const auto& e = entries[(size_t) i + 1];
        EXPECT_EQ (e.id, i + 1);
        EXPECT_EQ (e.text, programs[(size_t) i].name);
        EXPECT_EQ (e.depth, 0);
    }
    // Index 41 follows the first header and the 40 programs.
    EXPECT_TRUE (entries[41].header);
    EXPECT_EQ (entries[41].text, "THE HARP");

    // Then the nine banks, each a submenu of its programs in list order; every harp program once.
    std::vector<juce::String> banks;
    std::set<int> harpIds;
    // The first bank submenu comes straight after THE HARP header.
    size_t i = 42;
    // The banks are the depth-0 submenus that come before MY PRESETS or FROM KELD ROWANDEL, which
    // are submenus too and must stop the walk.
    while (i < entries.size() && entries[i].submenu && entries[i].depth == 0 && entries[i].text != "MY PRESETS"
           && entries[i].text != "FROM KELD ROWANDEL")
    {
        const auto bank = entries[i++].text;
        banks.push_back (bank);
        int previous = 0;
        // A bank's items are the depth-1 entries that follow its title.
        for (; i < entries.size() && entries[i].depth == 1; ++i)
        {
            // Harp programs have indices 40 to 148, so ids 41 to 149.
            const int index = entries[i].id - 1;
            ASSERT_GE (index, 40);
            ASSERT_LT (index, 149);
            EXPECT_EQ (programs[(size_t) index].bank, bank);
            EXPECT_EQ (entries[i].text, programs[(size_t) index].name);
            EXPECT_GT (entries[i].id, previous);
            previous = entries[i].id;
            harpIds.insert (entries[i].id);
        }
    }
    const std::vector<juce::String> bankOrder { "CUERDAS", "DEDOS", "SURCOS", "ADORNOS", "TIEMPO",
                                                "ARCO", "DOS MANOS", "CANON", "PULSO" };
    EXPECT_EQ (banks, bankOrder);
    // As a set it drops repeats, so 109 (149 minus 40) means every harp program shows exactly
    // once.
    EXPECT_EQ (harpIds.size(), 109u);

    // An empty user folder gives no MY PRESETS; FROM KELD ROWANDEL holds only its chooser.
    ASSERT_EQ (entries.size(), i + 3);
    EXPECT_TRUE (entries[i].separator);
    EXPECT_EQ (entries[i + 1].text, "FROM KELD ROWANDEL");
    EXPECT_EQ (entries[i + 2].text, "LOAD A ROWANDEL PRESET...");
    EXPECT_EQ (entries[i + 2].id, presets::rowandelChooserId);
}

/** The user and sibling folders of a player who has collected a bit of everything. */
class PresetFolderTest : public PresetMenuTest
{
protected:
    PresetFolderTest()
    {
        // Each good file is written under its exact name, taken as UTF-8, and holds a preset with
        // nothing but its own tempo.
        for (const auto& f : good)
            writeBytes (literalChild (userFolder(), juce::String::fromUTF8 (f.file)), tempoPreset (f.tempo));

        // These four are still listed but fail to load, each in its own way; refused names them.
        writeBytes (userFolder().getChildFile ("Damaged.tarn"), "<?xml version=\"1.0\"?><KELD_TARN><PARAM id=\"tem");
        writeBytes (userFolder().getChildFile ("Empty.tarn"), "");
        writeBytes (userFolder().getChildFile ("Latin One.tarn"),
                    "<?xml version=\"1.0\"?><KELD_TARN presetName=\"Caf\xe9\"><PARAM id=\"tempo\" value=\"99\"/></KELD_TARN>");
        writeBytes (userFolder().getChildFile ("Other Root.tarn"), "<?xml version=\"1.0\"?><OTHER/>");
        // Valid content but the wrong extension, so it is not listed.
        writeBytes (userFolder().getChildFile ("notes.txt"), tempoPreset (98));
        // Folder.tarn is a folder, and Inner.tarn is not directly in the user folder, so neither
        // is listed.
        writeBytes (userFolder().getChildFile ("Folder.tarn").getChildFile ("Inner.tarn"), tempoPreset (97));

        // Pluck reads, Broken is cut short, and readme.md has the wrong extension.
        writeBytes (siblingFolder().getChildFile ("Pluck.rowandel"),
                    "<?xml version=\"1.0\"?><KELD_ROWANDEL><PARAM id=\"rate\" value=\"3\"/></KELD_ROWANDEL>");
        writeBytes (siblingFolder().getChildFile ("Broken.rowandel"), "<KELD_ROWANDEL><PARAM");
        writeBytes (siblingFolder().getChildFile ("readme.md"), "presets");
    }

    // The name on disk, the menu text expected for it, and a tempo unique to the file, so the
    // value read back shows which file was loaded.
    struct GoodFile
    {
        const char* file;
        const char* item;
        int tempo;
    };
    // Only the final ".tarn" is dropped: Two.Dots keeps its inner dot, .Hidden its leading one,
    // and the leading blank and double space stay.
    static constexpr GoodFile good[] = {
        { "Dawn.tarn", "Dawn", 61 },
        { "~Tilde.tarn", "~Tilde", 62 },
        { ".Hidden.tarn", ".Hidden", 63 },
        { " Blank  Lead.tarn", " Blank  Lead", 64 },
        { "Canci\xc3\xb3n de Cuna.tarn", "Canci\xc3\xb3n de Cuna", 65 },
        { "Two.Dots.tarn", "Two.Dots", 66 },
    };
    // Listed in MY PRESETS but cannot be loaded.
    static constexpr const char* refused[] = { "Damaged", "Empty", "Latin One", "Other Root" };
};

TEST_F (PresetFolderTest, MyPresetsListsEveryTarnFileDirectlyInTheFolder)
{
    const auto menu = menuNow();
    const auto mine = submenuItems (menu, "MY PRESETS");

    std::set<juce::String> expected;
    for (const auto& f : good)
        expected.insert (juce::String::fromUTF8 (f.item));
    for (const char* name : refused)
        expected.insert (name);

    std::set<juce::String> listed;
    for (size_t k = 0; k < mine.size(); ++k)
    {
        // The ids are userBase plus the position in the listing.
        EXPECT_EQ (mine[k].id, presets::userBase + (int) k);
        // Nothing has been loaded yet, so nothing is ticked.
        EXPECT_FALSE (mine[k].ticked);
        listed.insert (mine[k].text);
    }
    EXPECT_EQ (listed, expected);

    const auto sibling = submenuItems (menu, "FROM KELD ROWANDEL");
    ASSERT_EQ (sibling.size(), 3u);
    // The order of the two sibling files is not fixed, so they are compared as a set; their ids
    // still follow their positions.
    EXPECT_EQ ((std::set<juce::String> { sibling[0].text, sibling[1].text }), (std::set<juce::String> { "Pluck", "Broken" }));
    EXPECT_EQ (sibling[0].id, presets::rowandelBase);
    EXPECT_EQ (sibling[1].id, presets::rowandelBase + 1);
    EXPECT_EQ (sibling[2].text, "LOAD A ROWANDEL PRESET...");
    EXPECT_EQ (sibling[2].id, presets::rowandelChooserId);
}

TEST_F (PresetFolderTest, EachItemLoadsItsOwnFileAsOneNamedStep)
{
    auto& editor = open();
    for (const auto& f : good)
    {
        const auto item = juce::String::fromUTF8 (f.item);
        SCOPED_TRACE (item);
        const int steps = undoSteps();

        // idOf finds the id under the named submenu in a menu built afresh.
        choose (editor, idOf (menuNow(), "MY PRESETS", item));

        EXPECT_FLOAT_EQ (raw (keld::tarn::rowTempo), (float) f.tempo);
        EXPECT_EQ (processor().currentHeld.name, item);
        EXPECT_EQ (editor.statusText, "PRESET  |  " + item.toUpperCase());
        // A load adds exactly one undo step, named after the preset.
        EXPECT_EQ (undoSteps(), steps + 1);
        EXPECT_EQ (newestUndoLabel (processor().undoManager), "PRESET  " + item);
    }
}

TEST_F (PresetFolderTest, FilesThatDoNotReadChangeNothingAndSayNothing)
{
    auto& editor = open();
    // A sound and name of the player's own, so any change from a failed load would show.
    keld::test::setTower (processor(), keld::tarn::rowTempo, 140.0f);
    processor().currentHeld.name = "Mine";
    const auto before = sound();
    const int steps = undoSteps();

    const auto menu = menuNow();
    std::vector<int> ids;
    for (const char* name : refused)
        ids.push_back (idOf (menu, "MY PRESETS", name));
    ids.push_back (idOf (menu, "FROM KELD ROWANDEL", "Broken"));

    for (int id : ids)
    {
        SCOPED_TRACE (id);
        // An id of 0 would be a dismissed menu and prove nothing, so every name must be found.
        ASSERT_NE (id, 0);
        // Cleared so that any message the choice leaves can be seen.
        editor.statusText = {};
        choose (editor, id);
        EXPECT_EQ (sound(), before);
        EXPECT_EQ (undoSteps(), steps);
        EXPECT_TRUE (editor.statusText.isEmpty()) << editor.statusText;
    }

    // The menu opens again as before, damaged files and all.
    editor.showPresetMenu();
    // Returns true only because the menu opened again despite the bad files.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // Six good files and four refused ones: all ten are still listed.
    EXPECT_EQ (submenuItems (menuNow(), "MY PRESETS").size(), std::size (good) + std::size (refused));
}

TEST_F (PresetFolderTest, ASiblingPresetGoesOntoTheHarp)
{
    auto& editor = open();
    choose (editor, idOf (menuNow(), "FROM KELD ROWANDEL", "Pluck"));
    // Slot 1 of the harp's raw values is RATE, which the sibling file sets to 3.
    EXPECT_FLOAT_EQ (processor().harpRaw[1]->load(), 3.0f); // RATE
    EXPECT_EQ (processor().currentHeld.name, "Pluck");
    EXPECT_EQ (editor.statusText, "PRESET  |  PLUCK  |  FROM KELD ROWANDEL, ON THE HARP");
}

TEST_F (PresetFolderTest, IdsPointIntoTheListingsTheMenuOpenedWith)
{
    auto& editor = open();
    // The handler is given the listings as they stand now and keeps using them.
    const auto handler = editor.presetMenuHandler (userListing(), siblingListing());
    const auto menu = menuNow();
    const int dawn = idOf (menu, "MY PRESETS", "Dawn");

    // Files that arrive while the menu is open neither shift its ids nor show in it.
    for (const char* late : { "Aaa.tarn", "Zzz.tarn", "Mmm.tarn" })
        writeBytes (userFolder().getChildFile (late), tempoPreset (70));
    handler (dawn);
    EXPECT_EQ (processor().currentHeld.name, "Dawn");

    // An id past the end of a listing, and 0 (the menu dismissed), do nothing.
    const auto before = sound();
    editor.statusText = {};
    // The ids are 0 (dismissed), a negative id, one past each listing by 500, and one past the
    // last program id.
    for (int id : { 0, -1, presets::userBase + 500, presets::rowandelBase + 500, keld::tarn::numPrograms + 1 })
        handler (id);
    EXPECT_EQ (sound(), before);
    EXPECT_TRUE (editor.statusText.isEmpty());
}

//==================================================================================================
/** The ids of the ticked programs and the titles of the ticked submenus. */
std::pair<std::vector<int>, std::vector<juce::String>> ticks (const juce::PopupMenu& menu)
{
    // The first list holds the ticked item ids and the second the ticked submenu titles.
    std::pair<std::vector<int>, std::vector<juce::String>> found;
    for (const auto& e : walkMenu (menu))
        if (e.ticked)
        {
            if (e.submenu)
                found.second.push_back (e.text);
            else
                found.first.push_back (e.id);
        }
    return found;
}

TEST_F (PresetMenuTest, TheLoadedProgramIsTickedAndItsBankWithIt)
{
    struct Case
    {
        int program;
        const char* bank; // "" for a tower program
    };
    // The cases cover both ends of the tower programs and of the harp programs, and the
    // CUERDAS/DEDOS edge at 52 and 53.
    const Case cases[] = { { 0, "" }, { 5, "" }, { 39, "" }, { 40, "CUERDAS" }, { 52, "CUERDAS" },
                           { 53, "DEDOS" }, { 100, "TIEMPO" }, { 137, "PULSO" }, { 148, "PULSO" } };

    auto& editor = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        choose (editor, c.program + 1);
        const auto [items, banks] = ticks (menuNow());
        // Exactly one item is ticked, and for a harp program exactly its bank as well.
        EXPECT_EQ (items, std::vector<int> { c.program + 1 });
        EXPECT_EQ (banks, juce::String (c.bank).isEmpty() ? std::vector<juce::String>() : std::vector<juce::String> { c.bank });
    }
}

TEST_F (PresetMenuTest, ATickNeedsTheProgramsOwnName)
{
    auto& editor = open();
    // Id 45 is program 44, a harp program inside a bank.
    choose (editor, 45);
    const auto programName = getPrograms()[44].name;

    struct Case
    {
        juce::String name;
        bool ticked;
    };
    // Only the exact name ticks; a change of case, a trailing blank or another name does not.
    const Case cases[] = { { programName, true },
                           { programName.toLowerCase(), false },
                           { programName + " ", false },
                           { "Dawn", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Only the name changes and the loaded program stays 44, so the tick depends on the name
        // matching too.
        processor().currentHeld.name = c.name;
        const auto [items, banks] = ticks (menuNow());
        EXPECT_EQ (items.size(), c.ticked ? 1u : 0u);
        EXPECT_EQ (banks.size(), c.ticked ? 1u : 0u);
    }
}

TEST_F (PresetMenuTest, AChoiceAfterTheEditorClosedDoesNothing)
{
    writeBytes (userFolder().getChildFile ("Dawn.tarn"), tempoPreset (61));
    auto& editor = open();
    const auto handler = editor.presetMenuHandler (userListing(), siblingListing());
    // The editor is gone, but the handler made from it outlives it.
    rig.close();

    const auto before = sound();
    // A program, a user preset and the chooser, all of which must now do nothing.
    for (int id : { 6, presets::userBase, presets::rowandelChooserId })
        handler (id);
    EXPECT_EQ (sound(), before);
    EXPECT_EQ (processor().getCurrentProgram(), 0);
}

TEST_F (PresetMenuTest, TheMenuOpensFromThePresetButton)
{
    auto& editor = open();
    // The button opens the menu; dismissAllActiveMenus returning true shows that one was open.
    editor.presetButton.onClick();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pump(); // the dismissed menu answers 0, which does nothing
    EXPECT_EQ (processor().currentHeld.name, "INIT");

    // A menu still open when its editor closes goes quietly.
    const auto before = sound();
    // A second editor opens the menu, then closes while the menu is still up.
    open().showPresetMenu();
    rig.close();
    pump();
    juce::PopupMenu::dismissAllActiveMenus();
    pump();
    EXPECT_EQ (sound(), before);
}

//==================================================================================================
TEST_F (PresetMenuTest, LoadingAProgramOrAUserPresetIsOneStepBackToTheSoundBefore)
{
    writeBytes (userFolder().getChildFile ("Dawn.tarn"), tempoPreset (61));
    auto& editor = open();

    // A sound of the player's own: parameters, material, lanes and name.
    keld::test::setTower (processor(), keld::tarn::rowTempo, 133.0f);
    keld::test::setTower (processor(), keld::tarn::rowColour, 0.25f);
    keld::test::setHarp (processor(), 1, 9.0f);
    auto& held = processor().currentHeld;
    held.name = "Mine";
    held.material.bells = { 60, 64, 67 };
    held.lanes.at (2, 3) = 0.2f;
    processor().postHeld();

    // The first tower program, a later tower one, a harp program inside a bank, the last harp
    // program, and a user preset.
    for (int id : { 1, 6, 45, 149, idOf (menuNow(), "MY PRESETS", "Dawn") })
    {
        SCOPED_TRACE (id);
        const auto before = sound();
        const int steps = undoSteps();
        choose (editor, id);
        // The load must change something, or the undo check below would prove nothing.
        ASSERT_NE (sound(), before);
        EXPECT_EQ (undoSteps(), steps + 1);
        // One undo restores all of it: parameters, material, lanes and name.
        ASSERT_TRUE (processor().undoManager.undo());
        EXPECT_EQ (sound(), before);
    }
}

//==================================================================================================
struct StepCase
{
    // A start program index, a step whose sign alone picks the button, and the program expected
    // after it.
    int from, delta, to;
};

class PresetStepTest : public PresetsTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P (PresetStepTest, StepsWrapAroundTheProgramList)
{
    const auto& c = GetParam();
    auto& editor = open();
    processor().loadFactoryPreset (c.from);
    // NEXT for a positive delta and PREV otherwise; the size of the delta is not used.
    auto& key = c.delta > 0 ? editor.nextButton : editor.prevButton;
    key.onClick();

    EXPECT_EQ (processor().getCurrentProgram(), c.to);
    EXPECT_EQ (processor().currentHeld.name, getPrograms()[(size_t) c.to].name);
    EXPECT_EQ (editor.statusText, "PRESET  |  " + getPrograms()[(size_t) c.to].name.toUpperCase()
                                      + "  |  UNDO BRINGS BACK WHAT YOU HAD");
    EXPECT_EQ (newestUndoLabel (processor().undoManager), "PRESET  " + getPrograms()[(size_t) c.to].name);
}

// The list wraps both ways between 148 and 0, and crosses the tower/harp edge at 39 and 40.
INSTANTIATE_TEST_SUITE_P (Ends, PresetStepTest,
                          ::testing::Values (StepCase { 148, 1, 0 }, StepCase { 0, -1, 148 }, StepCase { 0, 1, 1 },
                                             StepCase { 148, -1, 147 }, StepCase { 39, 1, 40 }, StepCase { 40, -1, 39 }));

TEST_F (PresetMenuTest, StepsCountFromTheLastProgramAfterAUserPreset)
{
    writeBytes (userFolder().getChildFile ("Dawn.tarn"), tempoPreset (61));
    auto& editor = open();
    // Id 8 is program 7.
    choose (editor, 8); // program 7
    choose (editor, idOf (menuNow(), "MY PRESETS", "Dawn"));
    // After a user preset no program is ticked.
    EXPECT_TRUE (ticks (menuNow()).first.empty());

    // The step counts from program 7, the last program loaded, so it lands on 8 and ticks id 9.
    editor.stepPreset (1);
    EXPECT_EQ (processor().getCurrentProgram(), 8);
    EXPECT_EQ (ticks (menuNow()).first, std::vector<int> { 9 });
}
} // namespace
