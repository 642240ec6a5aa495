/*
 * Checks how the processor's MIDI map reads, writes and uses its XML map file under the user's
 * Music folder. A link is stored in a slot per channel and controller number, and it holds a
 * target: parameter rows 0 to 151 (tower rows, then harp rows from 83), actions as 100000 plus an
 * action index 0 to 4, or the dead target. Links get into the map through the file read at
 * construction, `fromTree`, `loadDefault`, or the fixture's direct slot writes. `saveDefault`,
 * `fromTree` with saving on, and the forget calls write the file that the next processor reads.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <vector>

using Link = keld::MidiMap::Link;

namespace
{
constexpr int tempoRow = 9;          // tower TEMPO, id "tempo"
constexpr int harpModeTarget = 83;   // harp row 0, id "harp_mode"
// The target that action links get when their action index is outside 0..4; it names nothing and
// does nothing.
constexpr int dead = keld::MidiMap::deadActionTarget;

// The path the tests expect `defaultFile` to return, and the file every test here reads or writes.
juce::File mapFile()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Harbrook").getChildFile ("KELD TARN").getChildFile ("MIDI Map.xml");
}

/** Every test starts without a map file, so the processor it makes starts with no links. */
class MidiMapFile : public ::testing::Test
{
protected:
    // Kept alive for the whole test, so JUCE is set up before the processor is built.
    juce::ScopedJuceInitialiser_GUI gui;

    // Deletes the whole maker folder, so no map file is left over from an earlier test or run.
    MidiMapFile()
    {
        juce::File::getSpecialLocation (juce::File::userMusicDirectory)
            .getChildFile ("Harbrook").deleteRecursively();
    }

    // Each new processor reads the map file when it is built, so making one after a save shows
    // what was written.
    static std::unique_ptr<KeldTarnProcessor> makeProcessor() { return std::make_unique<KeldTarnProcessor>(); }

    // Builds a three-byte controller message and feeds its raw bytes to `handle`, the same path
    // incoming MIDI takes.
    static void controller (keld::MidiMap& map, int channel, int cc, int value)
    {
        const auto m = juce::MidiMessage::controllerEvent (channel, cc, value);
        map.handle (m.getRawData(), m.getRawDataSize());
    }

    // Writes the slot directly, without saving. Slots hold target + 1 because 0 marks an empty
    // slot, so target 0 still counts as a link.
    static void link (keld::MidiMap& map, int channel, int cc, int target)
    {
        map.linkSlots[(size_t) keld::MidiMap::slotOf (channel, cc)].store (target + 1);
    }
};
} // namespace

//==============================================================================
TEST_F (MidiMapFile, DefaultFileLivesUnderTheMakerFolderInMusic)
{
    auto proc = makeProcessor();
    // `params` lists the tower parameters first and then the harp parameters, so map index 83 is
    // harp row 0.
    EXPECT_EQ (proc->midiMap->defaultFile(), mapFile());
    EXPECT_EQ (proc->midiMap->folderName, "KELD TARN");
    EXPECT_EQ ((int) proc->midiMap->params.size(), 152);
    EXPECT_EQ (proc->midiMap->params[tempoRow], proc->towerParams[tempoRow]);
    EXPECT_EQ (proc->midiMap->params[83], proc->harpParams[0]);
    EXPECT_TRUE (proc->midiMap->getLinks().empty());
}

TEST_F (MidiMapFile, ReadingAtConstructionTakesWhatItCanAndDropsTheRest)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<Link> expected;
    };

    // Only put in front of non-empty texts, so the empty-file case is written as zero bytes.
    const char* head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

    const std::vector<Case> cases {
        { "plain parameter and action links, in slot order",
          "<MIDI_MAP><LINK channel=\"2\" cc=\"1\" action=\"3\"/><LINK channel=\"1\" cc=\"7\" param=\"tempo\"/>"
          "<LINK channel=\"16\" cc=\"127\" param=\"harp_mode\"/></MIDI_MAP>",
          { { 1, 7, tempoRow }, { 2, 1, 100003 }, { 16, 127, harpModeTarget } } },
        { "channel 0 is channel 1, channel 17 is channel 16",
          "<MIDI_MAP><LINK channel=\"0\" cc=\"7\" param=\"tempo\"/><LINK channel=\"17\" cc=\"8\" param=\"tempo\"/></MIDI_MAP>",
          { { 1, 7, tempoRow }, { 16, 8, tempoRow } } },
        { "cc 200 is cc 127, cc -5 is cc 0",
          "<MIDI_MAP><LINK channel=\"3\" cc=\"200\" param=\"tempo\"/><LINK channel=\"4\" cc=\"-5\" action=\"0\"/></MIDI_MAP>",
          { { 3, 127, tempoRow }, { 4, 0, 100000 } } },
        { "missing channel and cc read as channel 1, cc 0",
          "<MIDI_MAP><LINK param=\"harp_mode\"/></MIDI_MAP>",
          { { 1, 0, harpModeTarget } } },
        { "unknown param, and a link with neither param nor action, are dropped",
          "<MIDI_MAP><LINK channel=\"1\" cc=\"1\" param=\"nope\"/><LINK channel=\"1\" cc=\"2\"/>"
          "<LINK channel=\"1\" cc=\"3\" param=\"TEMPO\"/><LINK channel=\"1\" cc=\"4\" param=\"mode\"/></MIDI_MAP>",
          {} },
        { "actions out of 0..4 make dead links, never parameter links",
          "<MIDI_MAP><LINK channel=\"1\" cc=\"1\" action=\"5\"/><LINK channel=\"1\" cc=\"2\" action=\"-1\"/>"
          "<LINK channel=\"1\" cc=\"3\" action=\"-100000\"/><LINK channel=\"1\" cc=\"4\" action=\"-99849\"/>"
          "<LINK channel=\"1\" cc=\"5\" action=\"2147483647\"/><LINK channel=\"1\" cc=\"6\" action=\"99999999999999\"/>"
          "<LINK channel=\"1\" cc=\"8\" action=\"4\"/></MIDI_MAP>",
          { { 1, 1, dead }, { 1, 2, dead }, { 1, 3, dead }, { 1, 4, dead }, { 1, 5, dead }, { 1, 6, dead },
            { 1, 8, 100004 } } },
        { "a later link for the same slot wins; one target may have several controllers",
          "<MIDI_MAP><LINK channel=\"1\" cc=\"9\" param=\"tempo\"/><LINK channel=\"1\" cc=\"9\" param=\"harp_mode\"/>"
          "<LINK channel=\"2\" cc=\"9\" param=\"harp_mode\"/></MIDI_MAP>",
          { { 1, 9, harpModeTarget }, { 2, 9, harpModeTarget } } },
        { "children of any type are read",
          "<MIDI_MAP><WHATEVER channel=\"5\" cc=\"6\" param=\"tempo\"/></MIDI_MAP>",
          { { 5, 6, tempoRow } } },
        { "a root of another type loads nothing",
          "<OTHER><LINK channel=\"1\" cc=\"7\" param=\"tempo\"/></OTHER>",
          {} },
        { "broken XML loads nothing",
          "<MIDI_MAP><LINK channel=\"1\" cc=\"7\" param=\"tempo\"",
          {} },
        { "an empty file loads nothing", "", {} },
    };

    // Each case rewrites the file and then builds a new processor, so the links come only from
    // that file.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The fixture deleted the folder, so it is made again, with its parents, before writing.
        ASSERT_TRUE (mapFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (mapFile().replaceWithText (juce::String (*c.text != 0 ? head : "") + c.text));
        const auto written = mapFile().loadFileAsString();

        auto proc = makeProcessor();
        EXPECT_EQ (proc->midiMap->getLinks(), c.expected);

        // Reading never rewrites the file.
        EXPECT_EQ (mapFile().loadFileAsString(), written);
    }
}

TEST_F (MidiMapFile, DeadActionLinksDoNothingAndStayDead)
{
    auto proc = makeProcessor();
    auto& map = *proc->midiMap;

    juce::ValueTree tree ("MIDI_MAP");
    tree.appendChild (juce::ValueTree ("LINK", { { "channel", 1 }, { "cc", 3 }, { "action", -100000 } }), nullptr);
    tree.appendChild (juce::ValueTree ("LINK", { { "channel", 1 }, { "cc", 4 }, { "action", 12 } }), nullptr);
    // `false` replaces the links without writing the file.
    map.fromTree (tree, false);
    ASSERT_EQ (map.getLinks(), (std::vector<Link> { { 1, 3, dead }, { 1, 4, dead } }));

    const float tempoBefore = proc->towerParams[0]->getValue();
    for (int v : { 0, 127, 0, 127 })
    {
        controller (map, 1, 3, v);
        controller (map, 1, 4, v);
    }
    // Moves on dead links leave no action pending and leave the parameters unchanged.
    EXPECT_EQ (map.pendingAction.load(), -1);
    EXPECT_EQ (proc->towerParams[0]->getValue(), tempoBefore);
    // The dead target has no name, so nothing can label it.
    EXPECT_EQ (proc->describeMidiTarget (dead), "");

    // Written and read back, the links are still dead.
    const auto written = map.toTree();
    // A dead link is written to the tree in a form that is read back as dead again, not dropped
    // and not turned into a live target.
    map.fromTree (written, false);
    EXPECT_EQ (map.getLinks(), (std::vector<Link> { { 1, 3, dead }, { 1, 4, dead } }));
}

TEST_F (MidiMapFile, TreeFormatAndRoundTrip)
{
    auto proc = makeProcessor();
    auto& map = *proc->midiMap;
    link (map, 1, 7, tempoRow);
    link (map, 2, 0, 100001);
    link (map, 16, 127, 151);
    // Still written to the tree, with channel and cc but neither param nor action. On reading back
    // it is dropped.
    link (map, 3, 3, 99999); // a target that is neither a parameter nor an action

    const auto tree = map.toTree();
    ASSERT_EQ (tree.getType().toString(), "MIDI_MAP");
    ASSERT_EQ (tree.getNumChildren(), 4);

    const auto first = tree.getChild (0);
    EXPECT_EQ (first.getType().toString(), "LINK");
    EXPECT_EQ (first.getNumProperties(), 3);
    // Properties come in a fixed order: channel, cc, then param or action.
    EXPECT_EQ (first.getPropertyName (0).toString(), "channel");
    EXPECT_EQ (first.getPropertyName (1).toString(), "cc");
    EXPECT_EQ (first.getPropertyName (2).toString(), "param");
    EXPECT_EQ (first["param"].toString(), "tempo");

    // An action link stores its index (100001 - 100000 = 1) under "action" and has no "param"
    // property.
    EXPECT_EQ ((int) tree.getChild (1)["action"], 1);
    EXPECT_FALSE (tree.getChild (1).hasProperty ("param"));
    EXPECT_EQ (tree.getChild (2).getNumProperties(), 2); // slot order: (3, 3) before (16, 127)
    // Slot (16, 127) holds target 151, the last map row, which is harp row 68.
    EXPECT_EQ (tree.getChild (3)["param"].toString(), proc->harpParams[68]->getParameterID());

    // The known links come back unchanged through the tree and through the XML text.
    const std::vector<Link> known { { 1, 7, tempoRow }, { 2, 0, 100001 }, { 16, 127, 151 } };
    map.fromTree (tree, false);
    EXPECT_EQ (map.getLinks(), known);

    // Also goes through XML text, the same form the map file takes.
    const auto xml = tree.createXml()->toString();
    map.fromTree (juce::ValueTree::fromXml (xml), false);
    EXPECT_EQ (map.getLinks(), known);
}

TEST_F (MidiMapFile, SavedFileIsReadByTheNextProcessor)
{
    {
        auto proc = makeProcessor();
        link (*proc->midiMap, 1, 7, tempoRow);
        link (*proc->midiMap, 10, 64, 100004);
        proc->midiMap->saveDefault(); // creates Harbrook/KELD TARN with its parents
    }

    ASSERT_TRUE (mapFile().existsAsFile());
    const auto text = mapFile().loadFileAsString();
    // The saved file has the XML header followed by CRLF. The reading test wrote its header with
    // only LF, and both forms load.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("<LINK channel=\"1\" cc=\"7\" param=\"tempo\"/>"));
    EXPECT_TRUE (text.contains ("<LINK channel=\"10\" cc=\"64\" action=\"4\"/>"));

    // A new processor reads the file at construction and gets back exactly the two saved links, in
    // slot order.
    auto next = makeProcessor();
    EXPECT_EQ (next->midiMap->getLinks(), (std::vector<Link> { { 1, 7, tempoRow }, { 10, 64, 100004 } }));
}

TEST_F (MidiMapFile, EveryCutOfTheMapFileLeavesTheLinksAlone)
{
    // A map file cut anywhere before its root closes is not a map: the links stay as they are.
    // (Cut inside "<MIDI_MAP" it used to read as a map without links and forget every one.)
    std::vector<Link> saved;
    {
        auto proc = makeProcessor();
        link (*proc->midiMap, 1, 7, tempoRow);
        link (*proc->midiMap, 10, 64, 100004);
        link (*proc->midiMap, 16, 127, harpModeTarget);
        proc->midiMap->saveDefault();
        saved = proc->midiMap->getLinks();
    }
    juce::MemoryBlock whole;
    ASSERT_TRUE (mapFile().loadFileAsData (whole));
    // 11 is the length of "</MIDI_MAP>", so `closed` is the byte count up to the end of the
    // closing tag. If the tag were missing, lastIndexOf gives -1 and `closed` would be 10.
    const auto closed = (size_t) (whole.toString().lastIndexOf ("</MIDI_MAP>") + 11);
    ASSERT_GT (closed, (size_t) 11);

    // Links of its own, not the file's.
    auto proc = makeProcessor();
    auto& map = *proc->midiMap;
    // Clears every slot and then links channel 2, cc 20 to row 5. These links differ from the
    // saved ones, so any cut that is wrongly read shows up as a change.
    const auto ownLinks = [&map]
    {
        for (auto& slot : map.linkSlots)
            slot.store (0);
        link (map, 2, 20, 5);
    };
    ownLinks();
    const auto own = map.getLinks();

    // The file grows a byte at a time (a plain stream: the framework's writes sync each one).
    std::ofstream out (mapFile().getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    const auto* bytes = static_cast<const char*> (whole.getData());
    std::vector<size_t> read;
    // Each load happens before the next byte is written, so every prefix from 0 bytes to `closed`
    // - 1 bytes is tried. An empty file counts too.
    for (size_t n = 0; n < closed; out.put (bytes[n++]), out.flush())
    {
        map.loadDefault();
        if (map.getLinks() != own)
        {
            read.push_back (n);
            // Puts the own links back after a bad read, so each later cut is checked from the same
            // start.
            ownLinks();
        }
    }
    EXPECT_TRUE (read.empty()) << read.size() << " cuts changed the links, the first at " << (read.empty() ? 0 : read[0]);

    // Closed, it is read.
    map.loadDefault();
    EXPECT_EQ (map.getLinks(), saved);
}

TEST_F (MidiMapFile, FromTreeReplacesLinksAndSavesOnlyWhenAsked)
{
    auto proc = makeProcessor();
    auto& map = *proc->midiMap;
    link (map, 1, 1, 5);
    // Gives a known file text, so the test can tell whether later calls wrote the file.
    map.saveDefault();
    const auto savedText = mapFile().loadFileAsString();

    juce::ValueTree tree ("MIDI_MAP");
    tree.appendChild (juce::ValueTree ("LINK", { { "channel", 4 }, { "cc", 20 }, { "param", "tempo" } }), nullptr);

    // Without save: links replaced, file untouched.
    map.fromTree (tree, false);
    EXPECT_EQ (map.getLinks(), (std::vector<Link> { { 4, 20, tempoRow } }));
    EXPECT_EQ (mapFile().loadFileAsString(), savedText);

    // Not a map: nothing changes and nothing is written.
    for (const auto& other : { juce::ValueTree ("OTHER"), juce::ValueTree() })
    {
        map.fromTree (other, true);
        EXPECT_EQ (map.getLinks(), (std::vector<Link> { { 4, 20, tempoRow } }));
        EXPECT_EQ (mapFile().loadFileAsString(), savedText);
    }

    // With save: the file holds the new links.
    map.fromTree (tree, true);
    EXPECT_TRUE (mapFile().loadFileAsString().contains ("<LINK channel=\"4\" cc=\"20\" param=\"tempo\"/>"));

    // An empty map empties the links.
    map.fromTree (juce::ValueTree ("MIDI_MAP"), true);
    EXPECT_TRUE (map.getLinks().empty());
    // The new processor reads the file written by the empty map and finds no links, which shows
    // the empty map was saved.
    EXPECT_EQ (makeProcessor()->midiMap->getLinks().size(), 0u);
}

TEST_F (MidiMapFile, FolderThatCannotBeMadeWritesNothing)
{
    const auto harbrook = mapFile().getParentDirectory().getParentDirectory();
    ASSERT_TRUE (harbrook.getParentDirectory().createDirectory().wasOk());
    // A plain file named like the maker folder blocks the folder from being made, so the save
    // cannot reach the map file.
    ASSERT_TRUE (harbrook.replaceWithText ("a file where the folder should be"));

    auto proc = makeProcessor();
    link (*proc->midiMap, 1, 7, tempoRow);
    proc->midiMap->saveDefault();
    EXPECT_FALSE (mapFile().exists());
    // The blocking file keeps its text: the failed save overwrote nothing.
    EXPECT_EQ (harbrook.loadFileAsString(), "a file where the folder should be");
    // Removes the blocking file, so it is not left in the Music folder.
    harbrook.deleteFile();
}

TEST_F (MidiMapFile, ForgettingClearsEveryControllerOfATargetAndSaves)
{
    auto proc = makeProcessor();
    auto& map = *proc->midiMap;
    link (map, 1, 1, tempoRow);
    link (map, 2, 1, tempoRow);
    link (map, 3, 1, 100000);

    // `forget` clears every slot whose target is `tempoRow`, here two slots on different channels,
    // and saves. The new processor made on the next line shows the save.
    map.forget (tempoRow);
    EXPECT_EQ (map.getLinks(), (std::vector<Link> { { 3, 1, 100000 } }));
    EXPECT_EQ (makeProcessor()->midiMap->getLinks(), (std::vector<Link> { { 3, 1, 100000 } }));

    map.forgetAll();
    EXPECT_TRUE (map.getLinks().empty());
    EXPECT_TRUE (makeProcessor()->midiMap->getLinks().empty());
}

TEST_F (MidiMapFile, TargetNamesAtTheirEdges)
{
    auto proc = makeProcessor();
    // Edge cases for the target ranges: -1 and 152 fall just outside the 0..151 rows, and 99999
    // and 100005 fall just outside the 100000..100004 actions.
    const struct { int target; juce::String name; } cases[] {
        { -1, "" },
        { 0, keld::tarn::getParamSpec (0).name },
        { tempoRow, "TEMPO" },
        { 82, keld::tarn::getParamSpec (82).name },
        { 83, "HARP MODE" },
        { 151, "HARP " + keld::rowandel::getParamSpec (68).name },
        { 152, "" },
        { 99999, "" },
        { 100000, "RANDOM" },
        { 100001, "NEXT PRESET" },
        { 100002, "PREVIOUS PRESET" },
        { 100003, "BOB" },
        { 100004, "SINGLE" },
        { 100005, "" },
        { std::numeric_limits<int>::min(), "" },
        { std::numeric_limits<int>::max(), "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (proc->describeMidiTarget (c.target), c.name) << c.target;

    // `getMidiActionName` takes the action index, not the target. So 100000 names nothing here,
    // while `describeMidiTarget` names it "RANDOM".
    for (int a : { -1, 5, 100000 })
        EXPECT_EQ (KeldTarnProcessor::getMidiActionName (a), "") << a;
    EXPECT_EQ (KeldTarnProcessor::getMidiActionName (0), "RANDOM");
    EXPECT_EQ (KeldTarnProcessor::getMidiActionName (4), "SINGLE");
}
