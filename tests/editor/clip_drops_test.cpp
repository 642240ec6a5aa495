// MIDI clips dropped on the window and chosen for the harp: which drops the window takes, the clip
// menu's exact texts, the role and ringer each item hands to the clip import, the statuses of files
// that are no clip (no undo step, nothing changed), a file left exactly as it was, a drop through
// the window's own drag-and-drop entry points and through XDND as a file manager drags, drags judged
// afresh whatever was refused before, and LOAD A CLIP... through the framework's dialog.
#include "editor/XdndSource.h" // first: it brings the X headers with the framework's

#include "editor/ClipTest.h"

#include "editor/ClipFiles.h"
#include "tower/Params.h"

#include <filesystem>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace keld::test;
namespace fs = std::filesystem;

/** The folder the tests' clips are written to, emptied for every test (under the temporary home). */
juce::File clipFolder()
{
    // Every fixture in this file deletes this folder before and after its test, so no file one
    // test writes is seen by the next.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Clips");
}

/** A file of `bytes` bytes (sparse when large), or an empty one. */
juce::File writeSized (const juce::File& file, juce::int64 bytes)
{
    // The parent folder is made first, since the tests write into a folder that the constructor
    // has just deleted.
    file.getParentDirectory().createDirectory();
    // Deleting before creating means every byte of the resized file is zero. Without it, bytes an
    // earlier file left at this path would survive a resize that grows the file.
    file.deleteFile();
    file.create();
    // resize_file throws on failure, which fails the test. Growing to keld::tarn::clips::maxBytes
    // + 1 writes no data, so the "huge" files cost almost no disk.
    fs::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) bytes);
    return file;
}

// What a file is on disk: its bytes, its modification time and its permissions. Two readings of
// one file compare equal only when a test left all three alone. Access time is not kept, so
// reading the file in between counts as no change.
struct FileFacts
{
    juce::MemoryBlock bytes;
    fs::file_time_type modified;
    fs::perms mode;

    // last_write_time and status throw when the path is missing, so this is only called on files
    // that exist.
    static FileFacts of (const juce::File& file)
    {
        FileFacts facts;
        file.loadFileAsData (facts.bytes);
        const auto path = file.getFullPathName().toStdString();
        facts.modified = fs::last_write_time (path);
        facts.mode = fs::status (path).permissions();
        return facts;
    }

    bool operator== (const FileFacts& o) const { return bytes == o.bytes && modified == o.modified && mode == o.mode; }
};

/** What one item of the clip menu hands to the processor, done on a fresh processor of its own. */
juce::String loadOnTwin (KeldTarnProcessor& twin, const juce::File& file, int id)
{
    // The ids follow the clip menu. For example, 12 maps to clipCard for ringer 12 % 10 = 2 (C),
    // and 21 maps to clipRingerClip for ringer 1 (B). Ids 1 and 2 (town, bells) pass ringer 0. Id
    // 30 goes to the harp's own import, not to loadClip.
    if (id == 30)
        return twin.loadHarpClip (file);
    const auto use = id == 1 ? KeldTarnProcessor::clipTown
                   : id == 2 ? KeldTarnProcessor::clipBells
                   : id < 20 ? KeldTarnProcessor::clipCard
                             : KeldTarnProcessor::clipRingerClip;
    return twin.loadClip (file, use, id >= 10 ? id % 10 : 0);
}

// Every id the clip menu carries, in menu order; the expected list in
// TheClipMenuNamesTheFileAndEveryRole shows the same ids.
const int clipMenuIds[] = { 1, 2, 10, 11, 12, 13, 20, 21, 22, 23, 30 };

class ClipDrops : public EditorTest
{
protected:
    ClipDrops() { clipFolder().deleteRecursively(); }
    ~ClipDrops() override
    {
        // A menu a test opened would otherwise outlive the editor and the test.
        juce::PopupMenu::dismissAllActiveMenus();
        // Write permission is given back to everything first, undoing the read-only groove and the
        // files whose permissions a test removed, before the folder is deleted.
        clipFolder().setReadOnly (false, true);
        clipFolder().deleteRecursively();
    }

    // Each test gets one open editor. As a member initializer it runs before the constructor's
    // body, so the editor opens before the folder is emptied.
    KeldTarnEditor& e = open();
    // The state tree's text covers the whole sound, so comparing two of them finds any change a
    // load made.
    juce::String sound() { return processor().makeStateTree().toXmlString(); }
    // One undo description per step, so a load that counts as one step raises this by exactly one.
    int steps() { return processor().undoManager.getUndoDescriptions().size(); }
};

//==================================================================================================
TEST_F (ClipDrops, OnlyDragsHoldingAMidiFileNameAreTaken)
{
    struct Case
    {
        juce::StringArray files;
        bool taken;
    };
    // The paths need not exist: the names alone decide. So "beats.mid" is taken even when it is a
    // folder. One clip name among other files is enough, the extension's case does not matter, and
    // "mid", "amid", ".mid.txt" and ".midi2" are not extensions of a clip. An empty list is
    // refused.
    const Case cases[] = {
        { { "/t/a.txt", "/t/B.MID" }, true }, { { "/t/x.midi" }, true },           { { "/t/y.SMF" }, true },
        { { "/t/z.Mid" }, true },             { { "/t/beats.mid" }, true },        // a folder so named too
        { { "/t/a.txt", "/t/b.wav" }, false }, { { "/t/mid" }, false },             { { "/t/a.mid.txt" }, false },
        { { "/t/amid" }, false },             { {}, false },                       { { "/t/a.midi2" }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (", "));
        EXPECT_EQ (e.isInterestedInFileDrag (c.files), c.taken);
    }
}

TEST_F (ClipDrops, TheClipMenuNamesTheFileAndEveryRole)
{
    // The file need not exist for its menu to be built.
    const auto menu = e.clipMenu (juce::File ("/t/groove.mid"));
    std::vector<std::pair<int, std::string>> items;
    for (const auto& entry : walkMenu (menu))
        items.push_back ({ entry.id, entry.separator ? "-" : (entry.header ? "# " : "") + entry.text.toStdString() });

    const std::vector<std::pair<int, std::string>> expected {
        { 0, "# CLIP  GROOVE  (THE FILE IS NEVER CHANGED)" },
        { 1, "AS TOWN  -  its chords bar by bar, and its key" },
        { 2, "AS BELLS  -  its notes, held as the bells" },
        { 10, "AS CARD  A  -  its rhythm on ringer A's rope" },
        { 11, "AS CARD  B  -  its rhythm on ringer B's rope" },
        { 12, "AS CARD  C  -  its rhythm on ringer C's rope" },
        { 13, "AS CARD  D  -  its rhythm on ringer D's rope" },
        { 20, "AS RINGER  A  -  ringer A plays it, through its card (REVERSE, RE-KEY bend it)" },
        { 21, "AS RINGER  B  -  ringer B plays it, through its card (REVERSE, RE-KEY bend it)" },
        { 22, "AS RINGER  C  -  ringer C plays it, through its card (REVERSE, RE-KEY bend it)" },
        { 23, "AS RINGER  D  -  ringer D plays it, through its card (REVERSE, RE-KEY bend it)" },
        { 0, "-" },
        { 30, "AS THE HARP'S LANES  -  its shape, accents and lengths; hold any chord and the harp plays that riff" },
    };
    EXPECT_EQ (items, expected);
    for (const auto& entry : walkMenu (menu))
        EXPECT_FALSE (entry.ticked);

    // Only the last extension is dropped from the header's name: "Two Bars.Riff.MIDI" shows as TWO
    // BARS.RIFF, upper-cased.
    EXPECT_EQ (walkMenu (e.clipMenu (juce::File ("/t/Two Bars.Riff.MIDI"))).front().text,
               "CLIP  TWO BARS.RIFF  (THE FILE IS NEVER CHANGED)");
}

TEST_F (ClipDrops, EachItemHandsItsRoleAndRingerToTheClipImportAsOneStepAndTheFileStaysAsItWas)
{
    const auto file = writeGroove (clipFolder().getChildFile ("Groove.mid"));
    // Read-only, so the final check can show that no item made the file writable again or wrote to
    // it.
    ASSERT_TRUE (file.setReadOnly (true));
    const auto facts = FileFacts::of (file);
    const auto start = sound();
    // The lanes' page is moved away from 0, so that the harp item's switch to page 0 can be seen
    // and the other items' staying on 3 can be checked.
    e.harpPage->showPage (3);

    for (const int id : clipMenuIds)
    {
        SCOPED_TRACE (id);
        // A fresh processor loads the same file directly. Its status and state tree are what the
        // editor's choice must give.
        KeldTarnProcessor twin;
        const auto expectedStatus = loadOnTwin (twin, file, id);
        const int before = steps();

        e.applyClipChoice (file, id);

        EXPECT_EQ (e.statusText, expectedStatus);
        // The whole sound must match the twin's, which shows that the menu handed on the right
        // role and ringer index and not just a role that works.
        EXPECT_EQ (sound(), twin.makeStateTree().toXmlString()); // the same role, the same ringer
        EXPECT_NE (sound(), start);
        EXPECT_EQ (steps(), before + 1);
        EXPECT_EQ (e.harpPage->page, id == 30 ? 0 : 3);

        // Undoing returns to the start, so every id is tried from the same sound and the same
        // page.
        processor().undoManager.undo();
        EXPECT_EQ (sound(), start);
        e.harpPage->showPage (3);
    }
    EXPECT_TRUE (FileFacts::of (file) == facts);
    // owner_write is still clear, so the read-only mark set above survived every load.
    EXPECT_EQ (FileFacts::of (file).mode & fs::perms::owner_write, fs::perms::none);
}

TEST_F (ClipDrops, AFileThatIsNoClipGetsAStatusAndChangesNothing)
{
    const auto folder = clipFolder();
    const auto garbage = folder.getChildFile ("garbage.mid");
    folder.createDirectory();
    garbage.replaceWithText ("not a MIDI file at all");
    juce::MidiFile silentMidi;
    silentMidi.setTicksPerQuarterNote (480);
    silentMidi.addTrack (juce::MidiMessageSequence());
    const auto silent = writeMidiFile (folder.getChildFile ("silent.mid"), silentMidi);
    const auto vanished = writeGroove (folder.getChildFile ("gone.mid"));
    vanished.deleteFile();
    const auto locked = writeGroove (folder.getChildFile ("locked.mid"));
    // No permissions at all, so opening the file fails for every user but the superuser.
    fs::permissions (locked.getFullPathName().toStdString(), fs::perms::none);
    folder.getChildFile ("beats.mid").createDirectory();
    writeSized (folder.getChildFile ("empty.mid"), 0);
    // One byte over the limit, so the size check rejects it before it is read.
    writeSized (folder.getChildFile ("huge.mid"), keld::tarn::clips::maxBytes + 1);
    // A file of exactly maxBytes zero bytes passes the size check but holds no MIDI data, so its
    // error text comes from the processor's reader.
    writeSized (folder.getChildFile ("big.mid"), keld::tarn::clips::maxBytes); // as big as a clip may be: read, found wanting
    // A pipe is never opened: opening one waits for a writer, and the window would hang.
    ASSERT_EQ (mkfifo (folder.getChildFile ("pipe.mid").getFullPathName().toRawUTF8(), 0644), 0);

    struct Case
    {
        const char* name;
        // For the files the reader itself rejects, the expected text is taken from a twin
        // processor, so these cases check that the editor passes the processor's own words
        // through.
        const char* status; // "" : the processor's own error text
    };
    std::vector<Case> cases {
        { "garbage.mid", "" },
        { "silent.mid", "" },
        { "big.mid", "" },
        { "gone.mid", "CLIP  |  GONE.MID  |  THE FILE IS GONE" },
        { "beats.mid", "CLIP  |  BEATS.MID  |  A FOLDER, NOT A MIDI FILE" },
        { "empty.mid", "CLIP  |  EMPTY.MID  |  THE FILE IS EMPTY" },
        { "pipe.mid", "CLIP  |  PIPE.MID  |  NOT A MIDI FILE" },
        { "huge.mid", "CLIP  |  HUGE.MID  |  TOO BIG FOR A MIDI CLIP (OVER 8 MB)" },
    };
    // The superuser can read the file despite its permissions, so this case is added only for
    // other users.
    if (geteuid() != 0) // the superuser reads any file
        cases.push_back ({ "locked.mid", "CLIP  |  LOCKED.MID  |  CAN'T OPEN THE FILE" });

    const auto start = sound();
    const int before = steps();
    for (const auto& c : cases)
    {
        // One id of each role: town, bells, card C, ringer B and the harp.
        for (const int id : { 1, 2, 12, 21, 30 })
        {
            SCOPED_TRACE (testing::Message() << c.name << " as " << id);
            const auto file = folder.getChildFile (c.name);
            juce::String expected = c.status;
            if (expected.isEmpty())
            {
                KeldTarnProcessor twin;
                expected = loadOnTwin (twin, file, id);
                // A failed load on the twin also leaves no undo step, so the editor's unchanged
                // count is not something the editor alone provides.
                EXPECT_EQ (twin.undoManager.getUndoDescriptions().size(), 0);
            }
            // Cleared for each case, so that a status left by the case before cannot make this one
            // pass.
            e.statusText = {};
            // Page 2 is shown, so that the harp id's switch to page 0 (made even on an error) can
            // be told apart from the other ids' staying put.
            e.harpPage->showPage (2);

            e.applyClipChoice (file, id);

            EXPECT_EQ (e.statusText, expected);
            EXPECT_TRUE (e.statusText.startsWith ("CLIP  |  ")) << e.statusText;
            EXPECT_EQ (sound(), start);
            EXPECT_EQ (steps(), before);
            EXPECT_EQ (e.harpPage->page, id == 30 ? 0 : 2); // the lanes in view even after an error
        }
    }
}

// Two kinds of answer that do nothing: a dialog cancelled (an empty File), and menu ids that name
// no item.
TEST_F (ClipDrops, ACancelledHarpDialogOrAnyOtherAnswerDoesNothing)
{
    const auto file = writeGroove (clipFolder().getChildFile ("Groove.mid"));
    const auto start = sound();
    e.harpPage->showPage (1);
    e.harpClipChosen (juce::File());
    e.clipChosen (juce::File(), KeldTarnProcessor::clipTown, 0);
    // The ids sit just outside each valid range (1 and 2, 10 to 13, 20 to 23, 30), plus 0 and a
    // negative id.
    for (const int id : { 0, 3, 9, 14, 19, 24, 29, 31, -1 })
        e.applyClipChoice (file, id);
    EXPECT_EQ (e.statusText, "");
    EXPECT_EQ (sound(), start);
    EXPECT_EQ (steps(), 0);
    // Page 1 stays in view, since no answer reached the harp import.
    EXPECT_EQ (e.harpPage->page, 1);
}

//==================================================================================================
// Drops and dialogs on a real window.

class ClipDropsOnScreen : public EditorWindowTest
{
protected:
    ClipDropsOnScreen() { clipFolder().deleteRecursively(); }
    ~ClipDropsOnScreen() override { clipFolder().deleteRecursively(); }

    juce::String sound() { return rig.processor.makeStateTree().toXmlString(); }

    /** Runs the message loop until every message posted so far has been handled. */
    static ::testing::AssertionResult drainMessages()
    {
        // The flag is shared, so the queued lambda still has it to write to if pumpUntil gives up
        // before the message runs.
        auto handled = std::make_shared<bool> (false);
        // Posted messages are handled in order, so when this one has run, every message posted
        // before it has been handled too.
        juce::MessageManager::callAsync ([handled] { *handled = true; });
        return pumpUntil ([handled] { return *handled; });
    }

    /** The popup menu on screen now, or nullptr (the message loop is not run). */
    static juce::Component* shownMenu()
    {
        auto& desktop = juce::Desktop::getInstance();
        // Desktop components are searched from the highest index down, for a visible one the
        // framework has named "menu".
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
                return c;
        return nullptr;
    }
};

TEST_F (ClipDropsOnScreen, DropsAreSortedBeforeAnyMenuOpens)
{
    const auto folder = clipFolder();
    const auto groove = writeGroove (folder.getChildFile ("groove.mid"));
    const auto caps = writeGroove (folder.getChildFile ("Loud.MID"));
    const auto smf = writeGroove (folder.getChildFile ("old.SMF"));
    folder.getChildFile ("notes.txt").replaceWithText ("hello");
    folder.getChildFile ("beats.mid").createDirectory();
    writeSized (folder.getChildFile ("empty.mid"), 0);
    writeSized (folder.getChildFile ("huge.midi"), keld::tarn::clips::maxBytes + 1);
    const auto path = [&folder] (const char* name) { return folder.getChildFile (name).getFullPathName(); };
    // Only these three hold MIDI data; they are the files checked at the end for having been left
    // as they were.
    const std::vector<juce::File> readable { groove, caps, smf };
    std::vector<FileFacts> facts;
    for (const auto& file : readable)
        facts.push_back (FileFacts::of (file));

    struct Case
    {
        juce::StringArray files;
        const char* status;   // the status once dropped
        const char* loaded;   // the clip read when its menu's AS BELLS is chosen; "" : no menu
    };
    // Only clip names are counted in the "FIRST OF n FILES" status, and the first clip in drop
    // order is used. For example, notes, old.SMF, notes, groove counts 2 and takes old.SMF. A
    // folder named as a clip stops the drop even when a real clip follows it. A relative path
    // cannot be opened. A drop of no clip at all gives no status.
    const Case cases[] = {
        // Files of other kinds are no clips: only clips are counted, and one clip needs no word.
        { { path ("notes.txt"), path ("Loud.MID") }, "", "Loud" },
        { { path ("Loud.MID"), path ("notes.txt"), path ("notes.txt") }, "", "Loud" },
        { { path ("old.SMF") }, "", "old" },
        { { path ("groove.mid"), path ("Loud.MID"), path ("old.SMF") },
          "CLIP  |  GROOVE.MID  |  ONE CLIP AT A TIME: THE FIRST OF 3 FILES", "groove" },
        { { path ("notes.txt"), path ("old.SMF"), path ("notes.txt"), path ("groove.mid") },
          "CLIP  |  OLD.SMF  |  ONE CLIP AT A TIME: THE FIRST OF 2 FILES", "old" },
        { { path ("beats.mid"), path ("groove.mid") }, "CLIP  |  BEATS.MID  |  A FOLDER, NOT A MIDI FILE", "" },
        { { path ("empty.mid") }, "CLIP  |  EMPTY.MID  |  THE FILE IS EMPTY", "" },
        { { path ("huge.midi") }, "CLIP  |  HUGE.MIDI  |  TOO BIG FOR A MIDI CLIP (OVER 8 MB)", "" },
        { { path ("missing.mid") }, "CLIP  |  MISSING.MID  |  THE FILE IS GONE", "" },
        { { "groove.mid" }, "CLIP  |  GROOVE.MID  |  CAN'T OPEN THE FILE", "" },
        { { path ("notes.txt") }, "", "" },
    };

    auto& e = editor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (", "));
        const auto start = sound();
        const int before = steps();
        e.statusText = {};
        // Cleared, so that the clip name checked after AS BELLS comes from this case's file.
        rig.processor.currentHeld.clip = {};

        e.filesDropped (c.files, 400, 300);
        EXPECT_EQ (e.statusText, c.status);
        // A menu is expected only for the cases that name a clip to read. The drop itself must
        // leave the sound and the undo history as they were.
        const bool menu = openMenu() != nullptr;
        EXPECT_EQ (menu, juce::String (c.loaded).isNotEmpty());
        EXPECT_EQ (sound(), start);
        if (! menu)
        {
            EXPECT_EQ (steps(), before);
            continue;
        }

        // Id 2 is AS BELLS in the clip menu.
        chooseInMenu (2); // AS BELLS
        EXPECT_EQ (rig.processor.currentHeld.clip, c.loaded);
        EXPECT_EQ (steps(), before + 1);
        EXPECT_TRUE (e.statusText.startsWith ("BELLS  |  ")) << e.statusText;
        // Undone, so the next case starts from the same sound and the same number of steps.
        undo().undo();
    }
    // Each readable file was opened by at least one case, yet none of its bytes, its time or its
    // permissions changed.
    for (size_t i = 0; i < readable.size(); ++i)
        EXPECT_TRUE (FileFacts::of (readable[i]) == facts[i]) << readable[i].getFileName();
}

TEST_F (ClipDropsOnScreen, AFileThatVanishesBeforeTheMenuAnswersChangesNothing)
{
    auto& e = editor();
    const auto file = writeGroove (clipFolder().getChildFile ("Fleeting.mid"));
    const auto start = sound();

    e.filesDropped ({ file.getFullPathName() }, 300, 200);
    ASSERT_NE (openMenu(), nullptr);
    // The file goes away between the drop and the answer, so this shows that the answer judges the
    // file again and does not rely on what it found at the drop.
    file.deleteFile();
    chooseInMenu (1); // AS TOWN

    EXPECT_EQ (e.statusText, "CLIP  |  FLEETING.MID  |  THE FILE IS GONE");
    EXPECT_EQ (sound(), start);
    EXPECT_EQ (steps(), 0);

    // Made a folder of the same name meanwhile: the same, as a folder.
    writeGroove (file);
    e.filesDropped ({ file.getFullPathName() }, 300, 200);
    ASSERT_NE (openMenu(), nullptr);
    file.deleteFile();
    // The same path is now a folder, so the answer gives the folder's status and not that of a
    // file gone.
    file.createDirectory();
    chooseInMenu (1);
    EXPECT_EQ (e.statusText, "CLIP  |  FLEETING.MID  |  A FOLDER, NOT A MIDI FILE");
    EXPECT_EQ (steps(), 0);
}

TEST_F (ClipDropsOnScreen, ADropThroughTheWindowOpensTheMenuAtTheDropAndLoadsTheClip)
{
    auto& e = editor();
    const auto file = writeGroove (clipFolder().getChildFile ("Evensong.mid"));
    const auto facts = FileFacts::of (file);
    auto* peer = screen->peer();
    ASSERT_NE (peer, nullptr);
    // Drag positions are given in the peer's window, so the editor point is converted to the
    // window's coordinates.
    const auto inWindow = screen->window().getLocalPoint (&e, juce::Point<int> (420, 330));

    // A drag of other kinds of file is refused while it moves over the window and where it is
    // dropped. A drop ends a drag without its leaving the window: the next drag at the same point
    // is judged afresh all the same.
    juce::ComponentPeer::DragInfo refused;
    refused.files = { clipFolder().getChildFile ("a.txt").getFullPathName(), "/t/b.wav" };
    refused.position = inWindow;
    EXPECT_FALSE (peer->handleDragMove (refused));
    EXPECT_FALSE (peer->handleDragDrop (refused));
    // A menu would open through a posted message, so the loop is drained before its absence is
    // checked.
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (shownMenu(), nullptr);

    // Words dragged from a browser or an editor are refused too, and leave nothing behind.
    juce::ComponentPeer::DragInfo words;
    words.text = "three blind mice";
    words.position = inWindow;
    EXPECT_FALSE (peer->handleDragMove (words));
    EXPECT_FALSE (peer->handleDragDrop (words));
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (shownMenu(), nullptr);

    juce::ComponentPeer::DragInfo drop;
    drop.files = { clipFolder().getChildFile ("a.txt").getFullPathName(), file.getFullPathName() };
    drop.position = inWindow;
    EXPECT_TRUE (peer->handleDragMove (drop));
    // One clip among other files makes the drag acceptable, both while it moves and where it is
    // dropped.
    EXPECT_TRUE (peer->handleDragDrop (drop));

    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    const auto dropOnScreen = e.localPointToGlobal (juce::Point<int> (420, 330));
    // A tolerance of four pixels allows for the menu's own placement beside the point.
    EXPECT_LE (std::abs (menu->getScreenX() - dropOnScreen.x), 4) << "the menu opens at the drop point";

    KeldTarnProcessor twin;
    const auto expected = twin.loadClip (file, KeldTarnProcessor::clipTown, 0);
    chooseInMenu (1); // AS TOWN
    EXPECT_EQ (e.statusText, expected);
    // AS TOWN loads the clip's chords and key into the town, and the sound records that the town
    // came from a clip.
    EXPECT_TRUE (rig.processor.currentHeld.townFromClip);
    EXPECT_EQ (rig.processor.currentHeld.material.town, twin.currentHeld.material.town);
    EXPECT_EQ (steps(), 1);
    EXPECT_TRUE (FileFacts::of (file) == facts);
}

#if JUCE_LINUX || JUCE_BSD
TEST_F (ClipDropsOnScreen, EveryXdndDragIsJudgedAfreshWhateverCameBeforeItAtThatPoint)
{
    XdndSource source;
    // Without a connection to an X display there is no XDND to drive.
    ASSERT_TRUE (source.connected());
    const auto folder = clipFolder();
    writeGroove (folder.getChildFile ("groove.mid"));
    writeGroove (folder.getChildFile ("Loud.MID"));
    folder.getChildFile ("notes.txt").replaceWithText ("hello");
    folder.getChildFile ("take.wav").replaceWithText ("RIFF");

    struct Drag
    {
        juce::StringArray files; // in the clip folder
        bool dropped;            // let go over the window, or taken away again
        const char* loaded;      // the clip read when its menu's AS BELLS is chosen; "" : no menu
    };
    struct Case
    {
        const char* name;
        std::vector<Drag> drags;
    };
    // Every case ends with a clip dropped over the same point, so each shows that whatever was
    // refused or taken away earlier does not stop the next drag's menu.
    const Case cases[] = {
        { "a refused drop, then a clip", { { { "notes.txt" }, true, "" }, { { "groove.mid" }, true, "groove" } } },
        { "refused drops of two kinds, then a clip",
          { { { "notes.txt" }, true, "" }, { { "notes.txt", "take.wav" }, true, "" }, { { "Loud.MID" }, true, "Loud" } } },
        { "a refused drop, then a clip among other files, then a clip",
          { { { "notes.txt" }, true, "" }, { { "notes.txt", "Loud.MID" }, true, "Loud" }, { { "groove.mid" }, true, "groove" } } },
        { "a refused drag taken away, then a clip", { { { "notes.txt" }, false, "" }, { { "groove.mid" }, true, "groove" } } },
        { "a clip taken away, a refused drop, a clip",
          { { { "groove.mid" }, false, "" }, { { "notes.txt" }, true, "" }, { { "groove.mid" }, true, "groove" } } },
        { "a clip, a refused drop, the clip again",
          { { { "groove.mid" }, true, "groove" }, { { "notes.txt" }, true, "" }, { { "groove.mid" }, true, "groove" } } },
    };

    auto& e = editor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new window for each case, so that drag state the old window kept cannot carry into the
        // next case.
        screen.reset(); // a window of its own: nothing of the case before
        screen.emplace (rig);
        ASSERT_TRUE (drainMessages());

        // As a hand drags: into the tower panel's centre from a little up and to the left, every
        // position over the panel.
        const auto centre = e.towerPanel.getScreenBounds().getCentre();
        const juce::Point<int> path[] = { centre - juce::Point<int> (40, 24), centre - juce::Point<int> (20, 12), centre };
        // Checked at the first point, so that every position of the drag falls on the tower panel
        // and not on some other component.
        ASSERT_EQ (screen->window().getComponentAt (screen->window().getLocalPoint (nullptr, path[0])), &e.towerPanel);

        for (const auto& drag : c.drags)
        {
            SCOPED_TRACE (drag.files.joinIntoString (", ") + (drag.dropped ? " dropped" : " taken away"));
            juce::StringArray paths;
            for (const auto& name : drag.files)
                paths.add (folder.getChildFile (name).getFullPathName());
            const auto start = sound();
            const int before = steps();
            e.statusText = {};
            rig.processor.currentHeld.clip = {};

            source.enter (*screen->peer(), paths);
            for (const auto& at : path)
                ASSERT_TRUE (source.moveTo (at));
            if (! drag.dropped)
            {
                // No answer is waited for here; the next drag's first answer shows that the leave
                // was read.
                source.leave();
                continue;
            }
            ASSERT_TRUE (source.drop());
            // The drop's menu opens through a posted message, so the loop is drained before the
            // menu is looked for.
            ASSERT_TRUE (drainMessages());

            auto* menu = shownMenu();
            EXPECT_EQ (menu != nullptr, juce::String (drag.loaded).isNotEmpty());
            // A drop of one clip or of no clip gives no status, and nothing is loaded until a menu
            // item is chosen.
            EXPECT_EQ (e.statusText, "");
            EXPECT_EQ (sound(), start);
            if (menu == nullptr)
                continue;

            // Two presses of down step through the menu, past the header and AS TOWN, to AS BELLS.
            for (int i = 0; i < 2; ++i) // AS BELLS
                menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            // The menu's choice arrives through the message loop, so the loop is run until the
            // load's undo step appears.
            EXPECT_TRUE (pumpUntil ([&] { return steps() == before + 1; }));
            EXPECT_EQ (rig.processor.currentHeld.clip, drag.loaded);
            undo().undo();
        }
    }
}
#endif

TEST_F (ClipDropsOnScreen, LoadAClipDrivesTheFrameworksDialogOntoTheHarpsLanes)
{
    auto& e = editor();
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    const auto file = writeGroove (music.getChildFile ("Riff.mid"));
    const auto facts = FileFacts::of (file);
    // A value of 1 on the instrument row selects THE HARP.
    setTower (rig.processor, keld::tarn::rowInstrument, 1.0f); // THE HARP
    // Called directly, so the editor shows the harp page now without waiting for its timer.
    e.timerCallback();
    ASSERT_TRUE (e.harpPageShowing());
    e.harpPage->showPage (3);
    ASSERT_TRUE (e.harpPage->loadClipButton.isShowing());

    // Cancelled: nothing.
    screen->click (e.harpPage->loadClipButton, { 10, 10 }, ui::leftButton());
    // The dialog must carry this title and open in the music folder where Riff.mid was written.
    ASSERT_NE (clipDialog ("A MIDI clip as the harp's pattern", music), nullptr);
    const auto start = sound();
    closeDialogWith ("Cancel");
    EXPECT_EQ (e.statusText, "");
    EXPECT_EQ (sound(), start);
    // A cancel leaves the page in view as well as the sound.
    EXPECT_EQ (e.harpPage->page, 3);

    screen->click (e.harpPage->loadClipButton, { 10, 10 }, ui::leftButton());
    auto* browser = clipDialog ("A MIDI clip as the harp's pattern", music);
    ASSERT_NE (browser, nullptr);
    browser->setFileName ("Riff.mid");
    KeldTarnProcessor twin;
    // The twin's harp import of the same file gives the status and the lanes the dialog's Open
    // must produce.
    const auto expected = twin.loadHarpClip (file);
    const int before = steps();
    closeDialogWith ("Open");

    EXPECT_EQ (e.statusText, expected);
    EXPECT_TRUE (e.statusText.startsWith ("CLIP  |  RIFF  |  ")) << e.statusText;
    // The harp clip is named after the file, without its extension.
    EXPECT_EQ (rig.processor.currentHeld.harpClip, "Riff");
    EXPECT_TRUE (rig.processor.currentHeld.lanes == twin.currentHeld.lanes);
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (e.harpPage->page, 0);
    EXPECT_TRUE (FileFacts::of (file) == facts);
}

TEST_F (ClipDropsOnScreen, AMenuAnsweredAfterTheEditorClosedDoesNothing)
{
    const auto file = writeGroove (clipFolder().getChildFile ("Late.mid"));
    const auto start = sound();
    editor().filesDropped ({ file.getFullPathName() }, 300, 200);
    ASSERT_NE (openMenu(), nullptr);
    // The editor is gone before the menu is answered, so its answer must reach nothing.
    rig.close();
    chooseInMenu (1); // AS TOWN, with no editor left
    EXPECT_EQ (sound(), start);
    EXPECT_EQ (steps(), 0);
}

TEST_F (ClipDropsOnScreen, ADialogOpenWhenTheEditorClosesGoesWithIt)
{
    editor().chooseHarpClip();
    ASSERT_NE (modal<juce::FileChooserDialogBox>(), nullptr);
    // The window goes first and then the editor, with a file dialog still modal.
    screen.reset();
    rig.close();
    run (50);
    // No modal component is left once the loop has run, so the dialog went with the editor.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
} // namespace
