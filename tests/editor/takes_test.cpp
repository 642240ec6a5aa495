// TAKE in the editor: starting and stopping a take, the file it leaves in the Takes folder, the
// statuses, and what the take chips drag. The engines' pushes are played by hand here; the
// recording through real audio blocks is in take_recording_test.cpp.

#include "editor/EditorTest.h"
#include "editor/TakeFile.h"
#include "editor/TakeFiles.h"
#include "support/FileSizeLimit.h"
#include "ui/UiHarness.h"

#include <algorithm>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using keld::tarn::TakeEvent;
namespace take = keld::tarn::take;

namespace
{
/** While it lives, the calling thread obeys file permissions even when it runs as root (it drops
    its own power to override them; capabilities belong to a thread). */
class PermissionsApply
{
public:
    PermissionsApply()
    {
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        saved = syscall (SYS_capget, &header, before) == 0;
        if (! saved)
            return;
        __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
        std::copy (std::begin (before), std::end (before), std::begin (reduced));
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        syscall (SYS_capset, &header, reduced);
    }

    ~PermissionsApply()
    {
        if (saved)
            syscall (SYS_capset, &header, before);
    }

private:
    __user_cap_header_struct header {};
    __user_cap_data_struct before[_LINUX_CAPABILITY_U32S_3] {};
    bool saved = false;
};

const juce::String recordingTower = "TAKE  |  RECORDING WHAT THE TOWER RINGS  |  PRESS TAKE AGAIN TO STOP";
const juce::String recordingHarp = "TAKE  |  RECORDING WHAT THE HARP PLAYS  |  PRESS TAKE AGAIN TO STOP";
const juce::String nothingPlayed = "TAKE  |  NOTHING PLAYED, NOTHING SAVED";

class Takes : public keld::test::EditorTest
{
protected:
    Takes() { take::folder().getParentDirectory().getParentDirectory().deleteRecursively(); }

    ~Takes() override
    {
        take::folder().setReadOnly (false, true);
        take::folder().getParentDirectory().getParentDirectory().deleteRecursively();
    }

    keld::tarn::TakeFifo& queueOf (bool harp)
    {
        return harp ? processor().harpEngine.takeFifo : processor().towerEngine.takeFifo;
    }

    /** One take of `events`, as the recorded engine would push them while it runs. */
    void recordTake (KeldTarnEditor& editor, const std::vector<TakeEvent>& events)
    {
        editor.toggleTake();
        for (const auto& e : events)
            queueOf (processor().takeFromHarp).push (e);
        editor.toggleTake();
    }

    /** A take of one bar: a tempo marker and a note, at 120 BPM. */
    static std::vector<TakeEvent> oneBar()
    {
        return { TakeEvent::tempoMarker (0.0, 120.0f), TakeEvent::noteOn (0.5, 60, 100, 1), TakeEvent::noteOff (1.0, 60, 1) };
    }

    juce::Array<juce::File> takeFiles() const
    {
        return take::folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    }

    static juce::String savedStatus (const juce::String& name)
    {
        return "TAKE  |  " + name + "  |  SAVED IN TAKES  |  DRAG IT OUT";
    }
};
} // namespace

//==================================================================================================
TEST_F (Takes, StartRecordsTheInstrumentThatPlays)
{
    const struct
    {
        int instrument;
        bool harp;
        const juce::String& status;
    } cases[] { { 0, false, recordingTower }, { 1, true, recordingHarp }, { 2, true, recordingHarp } };

    auto& editor = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.instrument);
        keld::test::setTower (processor(), keld::tarn::rowInstrument, (float) c.instrument);

        // What waits from before the take is not part of it.
        queueOf (false).push (TakeEvent::noteOn (0.0, 50, 100, 1));
        queueOf (true).push (TakeEvent::noteOn (0.0, 51, 100, 1));
        processor().takeEvents = { TakeEvent::noteOn (0.0, 52, 100, 1) };

        editor.toggleTake();
        EXPECT_TRUE (processor().takeRunning);
        EXPECT_EQ (processor().takeFromHarp, c.harp);
        EXPECT_EQ (processor().harpEngine.takeArmed.load(), c.harp);
        EXPECT_EQ (processor().towerEngine.takeArmed.load(), ! c.harp);
        EXPECT_TRUE (processor().takeEvents.empty());
        EXPECT_GE (processor().takeEvents.capacity(), 8192u);
        EXPECT_EQ (queueOf (false).getNumReady() + queueOf (true).getNumReady(), 0);
        EXPECT_EQ (editor.statusText, c.status);

        // The recorded engine stays the same whatever INSTRUMENT does until the take stops.
        keld::test::setTower (processor(), keld::tarn::rowInstrument, (float) ((c.instrument + 1) % 3));
        queueOf (c.harp).push (TakeEvent::noteOn (1.0, 60, 100, 1));
        queueOf (! c.harp).push (TakeEvent::noteOn (1.0, 61, 100, 1));
        editor.toggleTake();
        EXPECT_FALSE (processor().takeRunning);
        EXPECT_FALSE (processor().harpEngine.takeArmed.load());
        EXPECT_FALSE (processor().towerEngine.takeArmed.load());
        ASSERT_EQ (processor().takeEvents.size(), 1u);
        EXPECT_EQ (processor().takeEvents[0].note, 60);
    }
}

TEST_F (Takes, StopWritesTheFileTheChipsDrag)
{
    auto& editor = open();
    auto events = oneBar();
    recordTake (editor, events);

    const auto first = take::folder().getChildFile ("INIT 120bpm 1 bar.mid");
    EXPECT_EQ (editor.statusText, savedStatus ("INIT 120BPM 1 BAR"));
    EXPECT_EQ (processor().lastTakePath, first.getFullPathName());
    juce::MemoryBlock written;
    ASSERT_TRUE (first.loadFileAsData (written));
    const auto expected = take::fileBytes (events, 120.0);
    EXPECT_TRUE (written.matches (expected.data(), expected.size()));
    EXPECT_EQ (editor.takeChip.lastTakeFile(), first);
    EXPECT_EQ (editor.harpPage->lastTakeFile(), first);

    // The same again is the second of its name; the first stays.
    recordTake (editor, events);
    const auto second = take::folder().getChildFile ("INIT 120bpm 1 bar(2).mid");
    EXPECT_EQ (editor.statusText, savedStatus ("INIT 120BPM 1 BAR(2)"));
    EXPECT_EQ (editor.takeChip.lastTakeFile(), second);
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_TRUE (second.existsAsFile());

    // Its name follows the preset, the take's tempo and its bars.
    processor().currentHeld.name = "Dawn Peal";
    recordTake (editor, { TakeEvent::tempoMarker (2.0, 97.5f), TakeEvent::noteOn (2.0, 60, 100, 1), TakeEvent::noteOff (12.0, 60, 1) });
    EXPECT_EQ (editor.statusText, savedStatus ("DAWN PEAL 98BPM 3 BARS"));
    EXPECT_TRUE (take::folder().getChildFile ("Dawn Peal 98bpm 3 bars.mid").existsAsFile());
}

TEST_F (Takes, ANewTakeUnderADeletedOnesNameLightsTheChipsAtOnce)
{
    // The chips look at the disk once a second; a take written under the name of one deleted
    // outside the program (the same path, so nothing else tells them) lights them at once.
    auto& editor = open();
    const auto lit = [] (TakeChip& chip) {
        chip.setSize (52, 24);
        return keld::test::ui::countColour (keld::test::ui::paint (chip), keld::tarn::currentPalette().accent) >= 5;
    };
    recordTake (editor, oneBar());
    const juce::File first (processor().lastTakePath);
    ASSERT_TRUE (lit (editor.takeChip));

    first.deleteFile();
    editor.takeChip.checkTakeFile();
    editor.harpPage->takeChip.checkTakeFile();
    ASSERT_FALSE (lit (editor.takeChip));
    ASSERT_FALSE (lit (editor.harpPage->takeChip));

    recordTake (editor, oneBar());
    ASSERT_EQ (processor().lastTakePath, first.getFullPathName());
    EXPECT_TRUE (lit (editor.takeChip));
    EXPECT_TRUE (lit (editor.harpPage->takeChip));
}

TEST_F (Takes, NothingPlayedKeepsTheLastTake)
{
    auto& editor = open();
    recordTake (editor, oneBar());
    const auto last = processor().lastTakePath;
    const auto files = takeFiles();

    const std::vector<TakeEvent> nothing[] {
        {},
        { TakeEvent::tempoMarker (0.0, 120.0f) },
        { TakeEvent::tempoMarker (0.0, 120.0f), TakeEvent::noteOff (1.0, 60, 1) },
    };
    for (const auto& events : nothing)
    {
        SCOPED_TRACE ((int) events.size());
        recordTake (editor, events);
        EXPECT_EQ (editor.statusText, nothingPlayed);
        EXPECT_EQ (processor().lastTakePath, last);
        EXPECT_EQ (takeFiles(), files);
        EXPECT_EQ (editor.takeChip.lastTakeFile(), juce::File (last)) << "the chip still drags the earlier take";
    }
}

TEST_F (Takes, AnyPresetNameStaysInTheTakesFolder)
{
    const std::pair<const char*, const char*> cases[] {
        { "~Dawn", "Dawn 120bpm 1 bar.mid" },
        { "~", "TAKE 120bpm 1 bar.mid" },
        { "../../../Dawn", "Dawn 120bpm 1 bar(2).mid" },
        { ".hidden", "hidden 120bpm 1 bar.mid" },
        { "a/b\\c", "abc 120bpm 1 bar.mid" },
    };
    auto& editor = open();
    for (const auto& [preset, file] : cases)
    {
        SCOPED_TRACE (preset);
        processor().currentHeld.name = preset;
        recordTake (editor, oneBar());
        EXPECT_EQ (juce::File (processor().lastTakePath), take::folder().getChildFile (file));
        EXPECT_TRUE (take::folder().getChildFile (file).existsAsFile());
    }
    EXPECT_EQ (takeFiles().size(), (int) std::size (cases));
}

//==================================================================================================
// A take that cannot be written is said to be not saved, leaves no file and keeps the last take.

TEST_F (Takes, ATakeThatCannotBeWrittenIsNotSaved)
{
    const struct
    {
        const char* what;
        std::function<void()> spoil;
    } cases[] {
        { "the Takes folder is read-only", []
          {
              take::folder().createDirectory();
              take::folder().setReadOnly (true, false);
          } },
        { "the Takes folder cannot be made", []
          {
              take::folder().deleteRecursively();
              take::folder().create(); // a file where the folder should be
          } },
    };

    auto& editor = open();
    recordTake (editor, oneBar());
    const auto last = processor().lastTakePath;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.spoil();
        {
            PermissionsApply asUser;
            ASSERT_FALSE (take::folder().getChildFile ("probe").create().wasOk()) << "the folder must refuse files";
            recordTake (editor, oneBar());
        }
        EXPECT_EQ (editor.statusText, "TAKE  |  NOT SAVED  |  INIT 120BPM 1 BAR CANNOT BE WRITTEN IN TAKES");
        EXPECT_EQ (processor().lastTakePath, last);
        EXPECT_EQ (editor.takeChip.lastTakeFile(), juce::File (last));
        for (const auto& file : takeFiles())
            EXPECT_EQ (file, juce::File (last)) << "no new file";
        take::folder().setReadOnly (false, false);
        take::folder().deleteRecursively();
    }
}

TEST_F (Takes, AWriteThatFailsMidwayIsNotSavedAndLeavesNoFile)
{
    auto& editor = open();
    recordTake (editor, oneBar());
    const auto last = processor().lastTakePath;

    // A long take, and a disk that takes only its first 1000 bytes.
    std::vector<TakeEvent> events { TakeEvent::tempoMarker (0.0, 120.0f) };
    for (int i = 0; i < 2000; ++i)
    {
        events.push_back (TakeEvent::noteOn (i * 0.5, 40 + i % 40, 100, 1));
        events.push_back (TakeEvent::noteOff (i * 0.5 + 0.25, 40 + i % 40, 1));
    }
    {
        keld::test::FileSizeLimit small (1000);
        recordTake (editor, events);
    }

    EXPECT_EQ (editor.statusText, "TAKE  |  NOT SAVED  |  INIT 120BPM 250 BARS CANNOT BE WRITTEN IN TAKES");
    EXPECT_EQ (processor().lastTakePath, last);
    EXPECT_EQ (takeFiles(), juce::Array<juce::File> { juce::File (last) });
}

//==================================================================================================
TEST_F (Takes, EventsTheQueueDroppedAreReported)
{
    auto& editor = open();

    // More than the queue holds between two drains: the take keeps what it held and says what it lost.
    editor.toggleTake();
    auto& queue = queueOf (false);
    queue.push (TakeEvent::tempoMarker (0.0, 120.0f));
    for (int i = 0; i < 20000; ++i)
        queue.push (i % 2 == 0 ? TakeEvent::noteOn (i * 0.25, 60, 100, 1) : TakeEvent::noteOff (i * 0.25, 60, 1));
    editor.toggleTake();

    EXPECT_EQ (processor().takeEvents.size(), (size_t) keld::tarn::TakeFifo::capacity - 1);
    EXPECT_EQ (editor.statusText, savedStatus ("INIT 120BPM 1024 BARS") + "  |  3618 NOTE EVENTS LOST");

    // What the next take's queue drops is its own.
    editor.toggleTake();
    for (int i = 0; i < keld::tarn::TakeFifo::capacity; ++i)
        queue.push (TakeEvent::noteOn (0.0, 60, 100, 1));
    editor.toggleTake();
    EXPECT_TRUE (editor.statusText.endsWith ("  |  1 NOTE EVENT LOST")) << editor.statusText;

    recordTake (editor, oneBar());
    EXPECT_EQ (editor.statusText, savedStatus ("INIT 120BPM 1 BAR(2)"));
}

/** A host that ramps its tempo marks each block in the queue the notes share: tempo changes the
    full queue dropped are reported with the lost note events (a file without them plays the notes
    after each at the tempo before it), and the file written from what the queue held opens and
    is whole. */
TEST_F (Takes, LostTempoChangesAreReportedAndTheFileStillOpens)
{
    const struct
    {
        int notes, markers; // pushed after the queue is full
        const char* said;
    } cases[] {
        { 0, 1, "  |  1 TEMPO CHANGE LOST" },
        { 0, 40, "  |  40 TEMPO CHANGES LOST" },
        { 1, 1, "  |  1 NOTE EVENT AND 1 TEMPO CHANGE LOST" },
        { 2500, 300, "  |  2500 NOTE EVENTS AND 300 TEMPO CHANGES LOST" },
        { 7, 0, "  |  7 NOTE EVENTS LOST" },
    };

    auto& editor = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.said);
        editor.toggleTake();
        auto& queue = queueOf (false);

        // A ramp from 120 down, marked every fourth event among notes that start and end, until
        // the queue is full; then what it drops.
        double beat = 0.0;
        float bpm = 120.0f;
        int pushed = 0, notes = 0;
        const auto next = [&] (bool marker)
        {
            const int note = 60 + notes / 2 % 12;
            auto e = TakeEvent::tempoMarker (beat, bpm);
            if (! marker)
                e = notes++ % 2 == 0 ? TakeEvent::noteOn (beat, note, 100, 1) : TakeEvent::noteOff (beat, note, 1);
            beat += 0.125;
            bpm = std::max (60.0f, bpm - 0.01f);
            ++pushed;
            return queue.push (e);
        };
        while (queue.getFreeSpace() > 0)
            ASSERT_TRUE (next (pushed % 4 == 0));
        for (int i = 0; i < std::max (c.notes, c.markers); ++i)
        {
            if (i < c.markers)
            {
                EXPECT_FALSE (next (true));
            }
            if (i < c.notes)
            {
                EXPECT_FALSE (next (false));
            }
        }
        editor.toggleTake();

        EXPECT_TRUE (editor.statusText.startsWith ("TAKE  |  INIT 120BPM ")) << editor.statusText;
        const auto said = juce::String ("  |  SAVED IN TAKES  |  DRAG IT OUT") + c.said;
        EXPECT_TRUE (editor.statusText.endsWith (said)) << editor.statusText;

        juce::MemoryBlock written;
        ASSERT_TRUE (juce::File (processor().lastTakePath).loadFileAsData (written));
        int timeFormat = 0;
        const auto seq = keld::test::readTake (written.getData(), written.getSize(), &timeFormat);
        EXPECT_EQ (timeFormat, take::ticksPerBeat);
        EXPECT_EQ (keld::test::noteFaults (seq), std::vector<juce::String> {});
        int ons = 0, tempi = 0;
        for (const auto* held : seq)
        {
            ons += held->message.isNoteOn() ? 1 : 0;
            tempi += held->message.isTempoMetaEvent() ? 1 : 0;
        }
        EXPECT_GT (ons, 5000) << "the notes the queue held";
        EXPECT_GT (tempi, 1000) << "the tempo changes it held";
    }
}

TEST_F (Takes, BothTakeKeysToggleOneTake)
{
    auto& editor = open();
    editor.takeButton.onClick();
    EXPECT_TRUE (processor().takeRunning);
    for (const auto& e : oneBar())
        queueOf (false).push (e);
    editor.harpPage->onTake();
    EXPECT_FALSE (processor().takeRunning);
    EXPECT_EQ (editor.statusText, savedStatus ("INIT 120BPM 1 BAR"));
}

TEST_F (Takes, ATakeOutlivesTheEditorThatStartedIt)
{
    open().toggleTake();
    rig.close();
    for (const auto& e : oneBar())
        queueOf (false).push (e);
    static_cast<juce::Timer&> (processor()).timerCallback(); // the processor drains without an editor

    auto& editor = open();
    EXPECT_TRUE (processor().takeRunning);
    editor.toggleTake();
    EXPECT_EQ (editor.statusText, savedStatus ("INIT 120BPM 1 BAR"));
    EXPECT_TRUE (take::folder().getChildFile ("INIT 120bpm 1 bar.mid").existsAsFile());
}
