// A control's MIDI LEARN menu and the MIDI key's menu: what they offer as the map, a waiting learn
// and the MIDI settings stand; what each choice does to the links, the map file, the settings and
// the status line; answers that come after the window is gone; and learning for real, through the
// processor's blocks and its timer.
#include "editor/EditorWindow.h"

#include "editor/MidiMenus.h"
#include "harp/Params.h"
#include "processor/FrameServices.h"
#include "tower/Params.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace keld::test;
namespace menus = keld::tarn::ui;
using Rows = std::vector<std::string>;

// Learn targets share one id space. Tower parameters come first, harp rows are offset by
// numTowerParams, and actions start at actionBase. The trailing comments give each target's name
// in the menus.
constexpr int tempo = keld::tarn::rowTempo;                                     // "TEMPO"
constexpr int harpFreeze = KeldTarnProcessor::numTowerParams + keld::rowandel::rowFreeze; // "HARP FREEZE"
constexpr int harpRate = KeldTarnProcessor::numTowerParams + keld::rowandel::rowRate;     // "HARP RATE"
constexpr int randomAction = keld::MidiMap::actionBase;                         // "RANDOM"

/** Every item of a menu as one line: "# text" a section header, "---" a separator, "> text" a
    submenu (its items follow, indented), else "id text", with " (off)" when disabled and
    " (tick)" when ticked. */
void describe (const juce::PopupMenu& menu, Rows& out, const std::string& indent = {})
{
    // The iterator walks only this menu's own items. Submenus are described by recursion with two
    // more spaces of indent, so their items follow their "> " line.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        std::string line;
        if (item.isSeparator)
            line = "---";
        else if (item.isSectionHeader)
            line = "# " + item.text.toStdString();
        else
            line = (item.subMenu != nullptr ? "> " : std::to_string (item.itemID) + " ") + item.text.toStdString()
                   + (item.isEnabled ? "" : " (off)") + (item.isTicked ? " (tick)" : "");
        out.push_back (indent + line);
        if (item.subMenu != nullptr)
            describe (*item.subMenu, out, indent + "  ");
    }
}

// Describes a whole menu from the top level.
Rows describe (const juce::PopupMenu& menu)
{
    Rows out;
    describe (menu, out);
    return out;
}

/** The standalone's frame, as the editor sees it: counts the settings dialogs it was asked for. */
struct FakeFrame : keld::standalone::FrameServices
{
    // Registers itself as the current frame for exactly its own lifetime, so the editor offers
    // ports only while one exists.
    FakeFrame() { current() = this; }
    ~FakeFrame() override { current() = nullptr; }
    // Counts requests instead of opening a dialog.
    void showAudioSettingsDialog() override { ++dialogs; }
    int dialogs = 0;
};

/** A processor made as the given wrapper makes it. */
std::unique_ptr<KeldTarnProcessor> processorFor (juce::AudioProcessor::WrapperType type)
{
    // The wrapper type only affects the next processor constructed, and it is reset afterwards so
    // later processors are made as undefined.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<KeldTarnProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

/** The settings rows of a MIDI menu with the listening channel OMNI and program change on. */
Rows settingsRows (const std::string& ports)
{
    // The settings section as it reads with OMNI (id 1000) ticked, channels 1–16 as ids 1001–1016
    // unticked, and program change (1020) ticked. The ports line passed in comes last.
    Rows rows { "# MIDI SETTINGS  (kept with the project)", "> LISTENS ON:  OMNI", "  1000 OMNI  (every channel) (tick)" };
    for (int n = 1; n <= 16; ++n)
        rows.push_back ("  " + std::to_string (1000 + n) + " CHANNEL " + std::to_string (n));
    rows.push_back ("1020 PROGRAM CHANGE PICKS PRESETS (tick)");
    rows.push_back (ports);
    return rows;
}

// Outside the standalone with a frame, the ports line is disabled, under id 1063.
const std::string hostPorts = "1063 PORTS: the host's (in a DAW or DUNHALO, the host routes MIDI) (off)";
// In the standalone with a frame, the ports line is enabled, under id 1041.
const std::string appPorts = "1041 PORTS ...  (the standalone's audio and MIDI devices)";

class MidiMenus : public EditorTest
{
protected:
    // The links and the map file are cleared in the constructor body. From then on, "no file" from
    // savedLinks() means this test has written nothing.
    MidiMenus()
    {
        map().forgetAll(); // whatever an earlier test left in the map file
        map().defaultFile().deleteFile();
    }

    // Opened by the member initialiser, which runs before the constructor body.
    KeldTarnEditor& e = open();

    keld::MidiMap& map() { return *processor().midiMap; }
    // A slot holds target + 1, so 0 means empty. The slot comes from the channel and controller:
    // the 48-links test reads slot i as CC i % 128 on channel i / 128 + 1, so channel 3, CC 20 is
    // slot 276.
    void link (int channel, int cc, int target) { map().linkSlots[(size_t) keld::MidiMap::slotOf (channel, cc)] = target + 1; }
    // An empty slot reads as -1.
    int linkOf (int channel, int cc) { return map().linkSlots[(size_t) keld::MidiMap::slotOf (channel, cc)].load() - 1; }
    int linkCount() { return (int) map().getLinks().size(); }

    // Collects every status text in order, so a test can tell nothing was said from something said
    // twice.
    menus::StatusFunction record = [this] (const juce::String& text) { said.add (text); };
    juce::StringArray said;

    /** The links in the map file as "channel cc param-or-action", or "no file". */
    Rows savedLinks()
    {
        // Reads the map file as the map wrote it. A LINK with no param attribute is shown as
        // "action N", e.g. "4 1 action 0" for the first action.
        const auto file = map().defaultFile();
        if (! file.existsAsFile())
            return { "no file" };
        const auto xml = juce::parseXML (file);
        if (xml == nullptr || ! xml->hasTagName ("MIDI_MAP"))
            return { "not a map" };
        Rows links;
        for (const auto* child : xml->getChildWithTagNameIterator ("LINK"))
            links.push_back (child->getStringAttribute ("channel").toStdString() + " " + child->getStringAttribute ("cc").toStdString()
                             + " " + child->getStringAttribute ("param", "action " + child->getStringAttribute ("action")).toStdString());
        return links;
    }

    /** One block of 512 samples carrying controller messages (channel, controller, value). */
    void sendControllers (std::initializer_list<std::array<int, 3>> messages)
    {
        // Events go at samples 0, 1, 2…, so the messages reach the processor in the order given.
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        int at = 0;
        for (const auto& m : messages)
            midi.addEvent (juce::MidiMessage::controllerEvent (m[0], m[1], m[2]), at++);
        processor().processBlock (audio, midi);
    }

    /** The editor's poll as the status line would see it `age` ms after the text was set. */
    void tickAfter (juce::uint32 age)
    {
        // Backdates the status stamp by age, so the poll judges the text that old without waiting
        // in real time.
        e.statusStamp = juce::Time::getMillisecondCounter() - age;
        e.timerCallback();
    }
};

//==================================================================================================
// A control's MIDI LEARN menu.

struct LearnMenuCase
{
    const char* what;
    // The learn target whose menu is built.
    int target;
    // Links made for this target before the menu is built.
    std::vector<std::array<int, 2>> links; // channel, cc: links of the target
    int waiting;                           // the learn waiting, -1 none
    // The menu as describe() renders it.
    Rows rows;
};

// Each case sets its own links and waiting learn. The lower slot wins when a target has two links:
// CC 74 on channel 1 is slot 74, below CC 20 on channel 3 at slot 276. Channel 16, CC 127 is the
// last slot, 2047.
const LearnMenuCase learnMenuCases[] = {
    { "no link, nothing waits", tempo, {}, -1,
      { "# TEMPO  |  MIDI", "1 MIDI LEARN  -  then move a knob or fader on your controller" } },
    { "two links: the lower slot's is shown", tempo, { { 3, 20 }, { 1, 74 } }, -1,
      { "# TEMPO  |  MIDI", "1 MIDI LEARN  -  then move a knob or fader on your controller",
        "2 FORGET MIDI  (CC 74, channel 1)" } },
    { "a learn waits for another target", tempo, {}, harpFreeze,
      { "# TEMPO  |  MIDI", "1 MIDI LEARN  -  then move a knob or fader on your controller", "3 CANCEL MIDI LEARN" } },
    { "the last slot, and a learn waiting for this target", harpFreeze, { { 16, 127 } }, harpFreeze,
      { "# HARP FREEZE  |  MIDI", "1 MIDI LEARN  -  then move a knob or fader on your controller",
        "2 FORGET MIDI  (CC 127, channel 16)", "3 CANCEL MIDI LEARN" } },
    { "an action", randomAction, { { 2, 0 } }, -1,
      { "# RANDOM  |  MIDI", "1 MIDI LEARN  -  then move a knob or fader on your controller",
        "2 FORGET MIDI  (CC 0, channel 2)" } },
};

// Every case starts from an empty map. The harp rate link on channel 5, CC 9 is made each time, so
// a menu that listed other targets' links would fail.
TEST_F (MidiMenus, TheLearnMenuOffersWhatTheTargetAndAWaitingLearnAllow)
{
    for (const auto& c : learnMenuCases)
    {
        SCOPED_TRACE (c.what);
        map().forgetAll();
        link (5, 9, harpRate); // another target's link is no part of this menu
        for (const auto& l : c.links)
            link (l[0], l[1], c.target);
        map().learnTarget = c.waiting;
        // Id 1 is learn, 2 forget (only when the target has a link), and 3 cancel (only while any
        // learn waits).
        EXPECT_EQ (describe (menus::learnMenu (processor(), c.target)), c.rows);
    }
}

// Learning replaces a learn already waiting for another target and says so, but writes no map file
// until a controller is actually learned.
TEST_F (MidiMenus, LearnMakesTheTargetWaitInPlaceOfAnyOther)
{
    map().learnTarget = harpFreeze;
    menus::applyLearnChoice (processor(), tempo, menus::learnIds::learn, record);
    EXPECT_EQ (map().learnTarget.load(), tempo);
    EXPECT_EQ (said, juce::StringArray ("MIDI LEARN  |  TEMPO  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER"));
    EXPECT_EQ (savedLinks(), Rows { "no file" }); // learning itself writes nothing yet
}

// Forget drops all three tempo links, keeps the other two and writes the map file. The waiting
// learn for harp rate is left alone.
TEST_F (MidiMenus, ForgetClearsEveryLinkOfTheTargetAndSavesTheRest)
{
    link (1, 74, tempo);
    link (3, 20, tempo);
    link (16, 127, tempo);
    link (2, 7, harpFreeze);
    link (4, 1, randomAction);
    map().learnTarget = harpRate;

    menus::applyLearnChoice (processor(), tempo, menus::learnIds::forget, record);

    EXPECT_EQ (linkCount(), 2);
    EXPECT_EQ (linkOf (2, 7), harpFreeze);
    EXPECT_EQ (linkOf (4, 1), randomAction);
    EXPECT_EQ (map().learnTarget.load(), harpRate); // a waiting learn is not this choice's
    EXPECT_EQ (said, juce::StringArray ("MIDI  |  TEMPO  |  FORGOTTEN"));
    // The file lists the remaining links in slot order: channel 2 CC 7 at slot 135, then channel 4
    // CC 1 at slot 385. The action is written by its offset from actionBase.
    EXPECT_EQ (savedLinks(), (Rows { "2 7 harp_freeze", "4 1 action 0" }));
}

// Cancel ends a learn waiting for any target, not only this menu's target, and keeps the links.
TEST_F (MidiMenus, CancelInAnyControlsMenuEndsTheWaitingLearn)
{
    link (1, 74, tempo);
    map().learnTarget = harpFreeze;
    menus::applyLearnChoice (processor(), tempo, menus::learnIds::cancel, record);
    EXPECT_EQ (map().learnTarget.load(), -1);
    EXPECT_EQ (linkOf (1, 74), tempo);
    EXPECT_EQ (said, juce::StringArray ("MIDI LEARN  |  CANCELLED"));
}

// 0 is a dismissed menu and -1 an info line; 4, 1000 and 1020 are ids a learn menu does not have.
// Through the handler and through applyLearnChoice alike, none of them changes the learn or the
// links, says anything or writes a file.
TEST_F (MidiMenus, ADismissedLearnMenuOrAnItemItLacksDoesNothing)
{
    link (1, 74, tempo);
    map().learnTarget = harpFreeze;
    for (const int result : { 0, -1, 4, 1000, 1020 })
    {
        // The handler is built with the live colour knob, so only the result decides what it does.
        menus::learnMenuHandler (processor(), tempo, &e.colourKnob, record) (result);
        menus::applyLearnChoice (processor(), tempo, result, record);
    }
    EXPECT_EQ (map().learnTarget.load(), harpFreeze);
    EXPECT_EQ (linkOf (1, 74), tempo);
    EXPECT_TRUE (said.isEmpty());
    EXPECT_EQ (savedLinks(), Rows { "no file" });
}

// A handler answers while its control exists. Once the control is deleted, even a handler made
// earlier does nothing: the learn stays on tempo and only the first status was said.
TEST_F (MidiMenus, ALearnMenuAnswersOnlyWhileItsControlLives)
{
    auto control = std::make_unique<juce::Component>();
    auto handler = menus::learnMenuHandler (processor(), tempo, control.get(), record);
    auto stale = menus::learnMenuHandler (processor(), harpFreeze, control.get(), record);

    // The live handler's learn sets the target and says one status.
    handler (menus::learnIds::learn);
    EXPECT_EQ (map().learnTarget.load(), tempo);

    control.reset();
    stale (menus::learnIds::learn);
    stale (menus::learnIds::cancel);
    EXPECT_EQ (map().learnTarget.load(), tempo);
    EXPECT_EQ (said.size(), 1);
}

//==================================================================================================
// The MIDI menu.

TEST_F (MidiMenus, TheMidiMenuWithNothingLearned)
{
    // With nothing learned, the list shows one disabled line and Forget all is disabled. There is
    // no cancel, because no learn waits.
    Rows expected { "# Right-click any knob, switch or button > MIDI LEARN",
                    "-1 Nothing learned yet (off)",
                    "---",
                    "-1 PROGRAM CHANGE picks a factory preset (off)",
                    "-1 C0 = BOB, D0 = SINGLE (with CALL KEYS on) (off)",
                    "1 Forget all MIDI learn (off)",
                    "---" };
    const auto settings = settingsRows (hostPorts);
    expected.insert (expected.end(), settings.begin(), settings.end());
    EXPECT_EQ (describe (menus::midiLinksMenu (processor())), expected);
}

// Links are listed by slot: CC 2 on channel 1 (slot 2), CC 74 on channel 1 (slot 74), then CC 20
// on channel 3 (slot 276), whatever order they were made in. CANCEL (id 2) appears only while a
// learn waits.
TEST_F (MidiMenus, TheMidiMenuListsLinksInSlotOrderAndOffersCancelWhileALearnWaits)
{
    link (3, 20, harpFreeze);
    link (1, 74, tempo);
    link (1, 2, randomAction);
    map().learnTarget = harpRate;
    Rows expected { "# Right-click any knob, switch or button > MIDI LEARN",
                    "-1 CC 2  ch 1   >   RANDOM (off)",
                    "-1 CC 74  ch 1   >   TEMPO (off)",
                    "-1 CC 20  ch 3   >   HARP FREEZE (off)",
                    "---",
                    "-1 PROGRAM CHANGE picks a factory preset (off)",
                    "-1 C0 = BOB, D0 = SINGLE (with CALL KEYS on) (off)",
                    "2 CANCEL MIDI LEARN",
                    "1 Forget all MIDI learn",
                    "---" };
    const auto settings = settingsRows (hostPorts);
    expected.insert (expected.end(), settings.begin(), settings.end());
    EXPECT_EQ (describe (menus::midiLinksMenu (processor())), expected);
}

// The list stops at 48 links and adds a disabled count of the rest. Filling every slot (2048)
// leaves 2000 unlisted. The "nothing learned" line must be gone and Forget all offered.
TEST_F (MidiMenus, TheMidiMenuListsAtMost48LinksAndCountsTheRest)
{
    struct Case
    {
        int links, listed;
        const char* more; // the line after the listed links, or "" for none
    };
    for (const auto& c : { Case { 1, 1, "" }, Case { 48, 48, "" }, Case { 49, 48, "-1 ... and 1 more (off)" },
                           Case { 50, 48, "-1 ... and 2 more (off)" }, Case { 2048, 48, "-1 ... and 2000 more (off)" } })
    {
        SCOPED_TRACE (c.links);
        map().forgetAll();
        // Slot i gets target i % numParams, stored plus one, so every slot is filled and the
        // targets cycle through every parameter.
        for (int slot = 0; slot < c.links; ++slot)
            map().linkSlots[(size_t) slot] = 1 + slot % KeldTarnProcessor::numParams;

        const auto rows = describe (menus::midiLinksMenu (processor()));
        // Guarantees the rows indexed below exist: the header, the listed links and the line after
        // them.
        ASSERT_GT (rows.size(), (size_t) c.listed + 2);
        // Slot 0 is CC 0 on channel 1, linked to target 0.
        EXPECT_EQ (rows[1], "-1 CC 0  ch 1   >   " + processor().describeMidiTarget (0).toStdString() + " (off)");
        for (int i = 0; i < c.listed; ++i)
            EXPECT_EQ (rows[(size_t) i + 1].rfind ("-1 CC " + std::to_string (i % 128) + "  ch " + std::to_string (i / 128 + 1) + "   >   ", 0), 0u)
                << rows[(size_t) i + 1];
        // Directly after the listed links comes either the count of the rest or the separator.
        const auto after = rows[(size_t) c.listed + 1];
        EXPECT_EQ (after, *c.more != 0 ? std::string (c.more) : std::string ("---"));
        EXPECT_NE (std::find (rows.begin(), rows.end(), "1 Forget all MIDI learn"), rows.end());
        EXPECT_EQ (std::find (rows.begin(), rows.end(), "-1 Nothing learned yet (off)"), rows.end());
    }
}

// Channel 0 stands for OMNI, and the ticked id is 1000 + channel. The program change line is
// ticked only when it is on.
TEST_F (MidiMenus, TheSettingsShowTheListeningChannelAndProgramChangeAsTheyStand)
{
    struct Case
    {
        int channel;
        bool programChange;
        const char* submenu;
        int tickedId;
    };
    for (const auto& c : { Case { 0, true, "> LISTENS ON:  OMNI", 1000 }, Case { 1, false, "> LISTENS ON:  1", 1001 },
                           Case { 10, true, "> LISTENS ON:  10", 1010 }, Case { 16, false, "> LISTENS ON:  16", 1016 } })
    {
        SCOPED_TRACE (c.channel);
        processor().midiSettings.channel = c.channel;
        processor().midiSettings.programChange = c.programChange;
        const auto rows = describe (menus::midiLinksMenu (processor()));
        const auto sub = std::find (rows.begin(), rows.end(), c.submenu);
        ASSERT_NE (sub, rows.end());
        std::vector<int> ticked;
        // Walks the submenu's indented rows and collects the ids of the ticked ones. Exactly one
        // id must be ticked.
        for (auto row = sub + 1; row != rows.end() && row->rfind ("  ", 0) == 0; ++row)
            if (row->find ("(tick)") != std::string::npos)
                ticked.push_back (std::stoi (row->substr (2)));
        EXPECT_EQ (ticked, std::vector<int> { c.tickedId });
        EXPECT_NE (std::find (rows.begin(), rows.end(),
                              c.programChange ? "1020 PROGRAM CHANGE PICKS PRESETS (tick)" : "1020 PROGRAM CHANGE PICKS PRESETS"),
                   rows.end());
    }
}

// The ports line is enabled and offersPorts() is true only in the standalone with a frame
// registered. Every other wrapper, with or without a frame, gets the host's disabled line.
TEST_F (MidiMenus, ThePortsItemOpensTheDevicesOnlyInTheStandaloneWithItsFrame)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool frame;
        std::string ports;
    };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, true, appPorts },
        { juce::AudioProcessor::wrapperType_Standalone, false, hostPorts },
        { juce::AudioProcessor::wrapperType_VST3, true, hostPorts },
        { juce::AudioProcessor::wrapperType_AudioUnit, false, hostPorts },
        { juce::AudioProcessor::wrapperType_Undefined, true, hostPorts },
    };
    for (const auto& c : cases)
    {
        // wrapper × 2 + frame gives each case its own trace number.
        SCOPED_TRACE ((int) c.wrapper * 2 + (c.frame ? 1 : 0));
        auto p = processorFor (c.wrapper);
        // The frame exists only during this iteration, and only when the case asks for one.
        std::unique_ptr<FakeFrame> frame (c.frame ? new FakeFrame() : nullptr);
        EXPECT_EQ (describe (menus::midiLinksMenu (*p)).back(), c.ports);
        EXPECT_EQ (menus::offersPorts (*p), c.ports == appPorts);
    }
}

// Every choice starts from the same state: three links, a learn waiting for tempo, OMNI, and
// program change on. Each case lists everything the choice may change, so any other change fails
// it. Only forget all writes the file, and only ports asks for the dialog.
TEST_F (MidiMenus, EachMidiMenuChoiceChangesWhatItSaysAndNothingElse)
{
    struct Case
    {
        const char* what;
        int result;
        juce::StringArray status;
        int channel;
        bool programChange;
        int learn;   // the waiting learn after
        int links;   // links left of the three
        Rows saved;
        int dialogs;
    };
    const Case cases[] = {
        { "forget all", 1, { "MIDI LEARN  |  ALL LINKS FORGOTTEN" }, 0, true, tempo, 0, {}, 0 },
        { "cancel", 2, { "MIDI LEARN  |  CANCELLED" }, 0, true, -1, 3, { "no file" }, 0 },
        { "omni", 1000, { "MIDI  |  CHANNEL OMNI  |  PROGRAM CHANGE ON" }, 0, true, tempo, 3, { "no file" }, 0 },
        { "channel 1", 1001, { "MIDI  |  CHANNEL 1  |  PROGRAM CHANGE ON" }, 1, true, tempo, 3, { "no file" }, 0 },
        { "channel 16", 1016, { "MIDI  |  CHANNEL 16  |  PROGRAM CHANGE ON" }, 16, true, tempo, 3, { "no file" }, 0 },
        { "program change", 1020, { "MIDI  |  CHANNEL OMNI  |  PROGRAM CHANGE OFF" }, 0, false, tempo, 3, { "no file" }, 0 },
        { "ports", 1041, { "MIDI  |  PORTS" }, 0, true, tempo, 3, { "no file" }, 1 },
        { "dismissed", 0, {}, 0, true, tempo, 3, { "no file" }, 0 },
        { "the disabled lines", -1, {}, 0, true, tempo, 3, { "no file" }, 0 },
        { "the host's ports line", 1063, {}, 0, true, tempo, 3, { "no file" }, 0 },
        { "beyond the channels", 1017, {}, 0, true, tempo, 3, { "no file" }, 0 },
        { "below the channels", 999, {}, 0, true, tempo, 3, { "no file" }, 0 },
        { "the learn menu's cancel", 3, {}, 0, true, tempo, 3, { "no file" }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        map().forgetAll();
        map().defaultFile().deleteFile();
        link (1, 74, tempo);
        link (3, 20, harpFreeze);
        link (16, 127, randomAction);
        map().learnTarget = tempo;
        processor().midiSettings.channel = 0;
        processor().midiSettings.programChange = true;
        // A fresh frame per case, so the dialog count starts at 0 and the frame is registered
        // while the choice runs.
        FakeFrame frame;
        said.clear();
        // The undo steps before the choice. The settings must add none.
        const int steps = processor().undoManager.getUndoDescriptions().size();

        menus::applyMidiLinksChoice (processor(), c.result, record);

        EXPECT_EQ (said, c.status);
        EXPECT_EQ (processor().midiSettings.channel.load(), c.channel);
        EXPECT_EQ (processor().midiSettings.programChange.load(), c.programChange);
        EXPECT_EQ (map().learnTarget.load(), c.learn);
        EXPECT_EQ (linkCount(), c.links);
        EXPECT_EQ (savedLinks(), c.saved);
        EXPECT_EQ (frame.dialogs, c.dialogs);
        // The tree's state is copied before the undo steps are counted again.
        processor().apvts.copyState();
        EXPECT_EQ (processor().undoManager.getUndoDescriptions().size(), steps); // settings are no undo step
    }
}

// Each program change choice flips the setting. It starts on, so three choices give off, on, off,
// and each one's status reaches the editor's status line.
TEST_F (MidiMenus, ProgramChangeTurnsOverAtEachChoice)
{
    for (const bool expected : { false, true, false })
    {
        e.midiLinksHandler() (menus::linkIds::programChange);
        EXPECT_EQ (processor().midiSettings.programChange.load(), expected);
        EXPECT_EQ (e.statusText, juce::String ("MIDI  |  CHANNEL OMNI  |  PROGRAM CHANGE ") + (expected ? "ON" : "OFF"));
    }
}

// After choosing channel 16, the reopened menu ticks it and no longer ticks OMNI. Row 17 after the
// submenu line is channel 16, since OMNI comes first.
TEST_F (MidiMenus, AChannelChosenShowsTickedWhenTheMenuOpensAgain)
{
    e.midiLinksHandler() (1016);
    EXPECT_EQ (e.statusText, "MIDI  |  CHANNEL 16  |  PROGRAM CHANGE ON");
    const auto rows = describe (menus::midiLinksMenu (processor()));
    const auto sub = std::find (rows.begin(), rows.end(), "> LISTENS ON:  16");
    ASSERT_NE (sub, rows.end());
    EXPECT_EQ (*(sub + 17), "  1016 CHANNEL 16 (tick)");
    EXPECT_EQ (*(sub + 1), "  1000 OMNI  (every channel)");
}

// A handler taken from the editor does nothing once the editor is closed. Links, learn, settings
// and the file all stay as they were.
TEST_F (MidiMenus, TheMidiMenuAnswersNothingOnceTheEditorIsGone)
{
    link (1, 74, tempo);
    map().learnTarget = harpFreeze;
    auto handler = e.midiLinksHandler();
    rig.close();
    for (const int result : { 1, 2, 1016, 1020 })
        handler (result);
    EXPECT_EQ (linkOf (1, 74), tempo);
    EXPECT_EQ (map().learnTarget.load(), harpFreeze);
    EXPECT_EQ (processor().midiSettings.channel.load(), 0);
    EXPECT_TRUE (processor().midiSettings.programChange.load());
    EXPECT_EQ (savedLinks(), Rows { "no file" });
}

//==================================================================================================
// Learning for real: the menu, the processor's blocks and its timer, the editor's poll.

TEST_F (MidiMenus, ALearnedControllerIsListedAndMovesTheParameter)
{
    // 1002 is channel 2, so controllers on any other channel are not heard.
    e.midiLinksHandler() (1002); // listen on channel 2 only
    // Status goes to the editor's own status line, so the poll below sees it.
    menus::learnMenuHandler (processor(), tempo, &e.tempoKnob, [this] (const juce::String& t) { e.showStatus (t); }) (
        menus::learnIds::learn);
    // The poll lights the MIDI key while a learn waits.
    e.timerCallback();
    EXPECT_TRUE (e.midiKey.getToggleState());
    // Six seconds on, the learn's status is still shown because the learn is still waiting.
    tickAfter (6000); // the learn's status stays while the learn waits
    EXPECT_EQ (e.statusText, "MIDI LEARN  |  TEMPO  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");

    const float before = raw (tempo);
    sendControllers ({ { 1, 20, 90 } }); // another channel: not heard
    EXPECT_EQ (map().learnTarget.load(), tempo);
    // The block learns the link and ends the learn, but the learning move sets no value.
    sendControllers ({ { 2, 21, 90 } }); // learned; it moves nothing yet
    EXPECT_EQ (map().learnTarget.load(), -1);
    EXPECT_EQ (raw (tempo), before);

    // The processor's timer reports the new link, writes the map file and lists it in both menus.
    processor().timerCallback();
    EXPECT_EQ (e.statusText, "MIDI  |  TEMPO  <  CC 21, CHANNEL 2");
    EXPECT_EQ (savedLinks(), Rows { "2 21 tempo" });
    const auto rows = describe (menus::midiLinksMenu (processor()));
    EXPECT_EQ (rows[1], "-1 CC 21  ch 2   >   TEMPO (off)");
    EXPECT_EQ (describe (menus::learnMenu (processor(), tempo)).back(), "2 FORGET MIDI  (CC 21, channel 2)");

    // A move plays from its own block; the parameter tree and the knob hear of it at the
    // processor's next timer tick.
    for (const auto& [value, expected] : { std::pair { 127, 240.0f }, std::pair { 0, 40.0f } })
    {
        sendControllers ({ { 2, 21, value } });
        EXPECT_FLOAT_EQ (processor().towerValues[(size_t) tempo], expected);
        processor().timerCallback();
        pump (0);
        EXPECT_FLOAT_EQ (raw (tempo), expected);
        EXPECT_FLOAT_EQ ((float) e.tempoKnob.getValue(), expected);
    }

    // With the learn over, the poll turns the key off, and the report clears after six seconds
    // like any status.
    e.timerCallback();
    EXPECT_FALSE (e.midiKey.getToggleState());
    tickAfter (6000); // the learn has ended: the report goes as any status does
    EXPECT_TRUE (e.statusText.isEmpty());
}

// The freeze is learned from a move at 0, then turned on by a move to 127. Once forgotten, even a
// fall and rise in one block moves nothing, and the file remains but holds no links.
TEST_F (MidiMenus, AHarpControlLearnedFromItsMenuTogglesOnTheRisingController)
{
    menus::applyLearnChoice (processor(), harpFreeze, menus::learnIds::learn, record);
    sendControllers ({ { 1, 64, 0 } });
    processor().timerCallback();
    EXPECT_EQ (savedLinks(), Rows { "1 64 harp_freeze" });
    EXPECT_EQ (describe (menus::midiLinksMenu (processor()))[1], "-1 CC 64  ch 1   >   HARP FREEZE (off)");
    // What the harp plays from the block, then the parameter tree after the processor's timer.
    auto* freeze = processor().harpRaw[(size_t) keld::rowandel::rowFreeze];
    // A reference, so later reads see what each block plays.
    const auto& played = processor().harpValues[(size_t) keld::rowandel::rowFreeze];
    sendControllers ({ { 1, 64, 127 } });
    EXPECT_EQ (played, 1.0f);
    processor().timerCallback();
    EXPECT_EQ (freeze->load(), 1.0f);
    menus::applyLearnChoice (processor(), harpFreeze, menus::learnIds::forget, record);
    sendControllers ({ { 1, 64, 0 }, { 1, 64, 127 } });
    EXPECT_EQ (played, 1.0f); // forgotten: the controller moves nothing
    processor().timerCallback();
    EXPECT_EQ (freeze->load(), 1.0f);
    EXPECT_EQ (savedLinks(), Rows {});
}

//==================================================================================================
// Through a real window.

class MidiMenusOnScreen : public EditorWindowTest
{
protected:
    // The waiting learn of the window's processor, read and reset by the tests below.
    std::atomic<int>& learnTarget() { return rig.processor.midiMap->learnTarget; }
};

// A right-button press, or a left press with ctrl, on a knob or a switch opens its learn menu.
// Dragging 40 up with those modifiers must not change the control's value or add an undo step, and
// the menu's first item must start the learn for the control's midiTarget.
TEST_F (MidiMenusOnScreen, APopupClickOnAControlOpensItsLearnMenuAndLeavesTheControlAlone)
{
    struct Case
    {
        const char* what;
        juce::Component* control;
        juce::ModifierKeys mods;
    };
    const Case cases[] = {
        { "knob, right button", &editor().colourKnob, ui::rightButton() },
        { "knob, ctrl", &editor().colourKnob, ui::ctrlLeft() },
        { "switch, right button", &editor().latchButton, ui::rightButton() },
        { "switch, ctrl", &editor().latchButton, ui::ctrlLeft() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        learnTarget() = -1;
        settle();
        const int before = steps();
        const float colour = raw (keld::tarn::rowColour), latch = raw (keld::tarn::rowLatch);
        const auto centre = c.control->getLocalBounds().getCentre().toFloat();

        // A drag rather than a click, so a knob that turned on a popup press would show it.
        screen->drag (*c.control, centre, { 0.0f, -40.0f }, c.mods);
        chooseInMenu (1); // MIDI LEARN

        // The control's learn target, read from the property it carries.
        const int target = (int) c.control->getProperties()["midiTarget"];
        EXPECT_EQ (learnTarget().load(), target);
        EXPECT_EQ (editor().statusText, "MIDI LEARN  |  " + rig.processor.describeMidiTarget (target)
                                            + "  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");
        EXPECT_EQ (raw (keld::tarn::rowColour), colour);
        EXPECT_EQ (raw (keld::tarn::rowLatch), latch);
        // Undo steps are counted only after runPastTheNamings().
        runPastTheNamings();
        EXPECT_EQ (steps(), before);
    }
}

TEST_F (MidiMenusOnScreen, TheMidiKeyOpensTheMidiMenu)
{
    // (13, 13) is the centre of the 26 x 26 MIDI key.
    screen->click (editor().midiKey, { 13.0f, 13.0f }, ui::leftButton());
    chooseInMenu (2); // past LISTENS ON: to PROGRAM CHANGE PICKS PRESETS
    EXPECT_FALSE (rig.processor.midiSettings.programChange.load());
    EXPECT_EQ (editor().statusText, "MIDI  |  CHANNEL OMNI  |  PROGRAM CHANGE OFF");
}

// The choice is made by key presses on the open menu. Its answer comes with later messages, after
// the screen and the editor are gone, so run() delivers it to nothing and no learn starts.
TEST_F (MidiMenusOnScreen, ALearnMenuAnsweredAfterTheEditorIsGoneDoesNothing)
{
    screen->click (editor().colourKnob, { 20.0f, 20.0f }, ui::rightButton());
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));   // MIDI LEARN, chosen: its answer
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // comes with the next messages
    screen.reset();
    rig.close();
    run (100);
    EXPECT_EQ (learnTarget().load(), -1);
}
} // namespace
