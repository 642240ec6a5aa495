#pragma once

#include "look/WindowOnly.h"
// The two menus that connect a MIDI controller to the instrument. A control's MIDI LEARN menu
// (a popup-menu click on any control with a "midiTarget") starts learning for that control,
// forgets its links or cancels a waiting learn. The MIDI menu (the header's MIDI key) lists every
// learned link, forgets them all, and holds the MIDI settings: the channel the instrument listens
// on, whether program change picks a factory program, and in the standalone application the way to
// its audio and MIDI devices. Everything they change lives in the processor: the map's atomics,
// which the audio thread reads, are written with single atomic operations and never under a lock.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KeldTarnProcessor;

namespace keld
{
class MidiMap;
}

namespace keld::tarn::ui
{
/** Where a menu's report goes (the editor's status line, while the editor exists). */
using StatusFunction = std::function<void (const juce::String&)>;

//==================================================================================================
// A control's MIDI LEARN menu.

namespace learnIds
{
constexpr int learn = 1;
constexpr int forget = 2;
constexpr int cancel = 3;
} // namespace learnIds

/** The first slot, from slot 0 upward, that links a controller to `target`, or -1. */
int firstLinkSlot (const keld::MidiMap& map, int target);

/** The menu of `target` as it stands now: its name, MIDI LEARN, FORGET MIDI when the target has a
    link (the first one's controller and channel), CANCEL MIDI LEARN while any learn waits. */
juce::PopupMenu learnMenu (const KeldTarnProcessor& processor, int target);

/** Carries out item `result` of `target`'s menu and reports it; anything else does nothing. */
void applyLearnChoice (KeldTarnProcessor& processor, int target, int result, const StatusFunction& status);

/** The menu's result handler: nothing once `component` (when one was given) is gone, or for a
    dismissed menu. */
std::function<void (int)> learnMenuHandler (KeldTarnProcessor& processor, int target, juce::Component* component,
                                            StatusFunction status);

/** Builds `target`'s menu and shows it asynchronously at `component` (the clicked one). */
void showMidiMenu (KeldTarnProcessor& processor, int target, juce::Component* component, StatusFunction status);

//==================================================================================================
// The MIDI menu.

namespace linkIds
{
constexpr int listed = -1;         // the links and the notes: shown, never chosen
constexpr int forgetAll = 1;
constexpr int cancel = 2;
constexpr int omni = 1000;         // the listening channel n is 1000 + n
constexpr int programChange = 1020;
constexpr int ports = 1041;        // the standalone's audio and MIDI devices
constexpr int hostPorts = 1063;    // inside a host: a note that the host routes MIDI
} // namespace linkIds

/** How many links the menu lists at most; it counts the rest. */
constexpr int maxListedLinks = 48;

/** Whether the processor runs in the standalone application with its frame there to open the
    devices' settings. */
bool offersPorts (const KeldTarnProcessor& processor);

/** The MIDI menu as it stands now. */
juce::PopupMenu midiLinksMenu (const KeldTarnProcessor& processor);

/** "MIDI  |  CHANNEL " (OMNI or the number) "  |  PROGRAM CHANGE " (ON or OFF). */
juce::String midiSettingsStatus (const KeldTarnProcessor& processor);

/** Carries out item `result` of the MIDI menu and reports it; anything else does nothing. */
void applyMidiLinksChoice (KeldTarnProcessor& processor, int result, const StatusFunction& status);
} // namespace keld::tarn::ui
