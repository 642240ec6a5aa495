// Drives the real application's window as a player does: a virtual display, a dummy JACK server as
// the audio device, synthesized mouse and keys (xdotool), a MIDI file dropped the way a file
// manager drops it. After every action it checks what a player would see: the window's pixels
// where the action shows, and the status line and the controls through the application's own test
// hook. It prints every step and stops at the first one that does not take effect.
//
// No step counts on time alone: every action waits (with a deadline) for an effect it can see
// before the next begins, so that the drive passes on a machine busy with other work: a menu shows
// before its keys go, a knob's value has come to rest before it is read, pixels are compared once
// the window drew them, and a setting is on disk before the application quits.

#include <juce_audio_basics/juce_audio_basics.h>

#include "e2e/WindowRig.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <thread>

using keld::e2e::Control;
using keld::e2e::WindowRig;
using keld::e2e::WindowState;

namespace
{
int stepNumber = 0;
WindowRig* theRig = nullptr;

[[noreturn]] void fail (const juce::String& why)
{
    std::printf ("FAILED: %s\n", why.toRawUTF8());
    if (theRig != nullptr)
    {
        std::printf ("%s\n", theRig->report().toRawUTF8());
        std::fflush (stdout);
        theRig->stopAll();
    }
    std::fflush (stdout);
    std::exit (1);
}

/** Ended from outside (CTest's time-out, Ctrl+C): nothing the rig started may stay behind. */
extern "C" void onSignal (int signalNumber)
{
    if (theRig != nullptr)
        theRig->killAll();
    _exit (128 + signalNumber);
}

const double startedAt = juce::Time::getMillisecondCounterHiRes();

/** Seconds since the drive started, for the log. */
double elapsed() { return (juce::Time::getMillisecondCounterHiRes() - startedAt) / 1000.0; }

void step (const juce::String& name)
{
    std::printf ("[%2d] %s  (at %.1f s)\n", ++stepNumber, name.toRawUTF8(), elapsed());
    std::fflush (stdout);
}

void check (bool ok, const juce::String& what)
{
    if (! ok)
        fail (what);
    std::printf ("     ok: %s  (%.1f s)\n", what.toRawUTF8(), elapsed());
    std::fflush (stdout);
}

void pause (double seconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds ((int) (seconds * 1000)));
}

Control need (const WindowRig& rig, const juce::String& name)
{
    Control found;
    if (! rig.waitFor ([&] (const WindowState& w) {
            if (auto* c = w.find (name))
            {
                found = *c;
                return true;
            }
            return false;
        }))
        fail ("no control \"" + name + "\" shows");
    return found;
}

juce::Point<int> centre (const Control& c) { return c.bounds.getCentre(); }

/** How long one action may take to show before it counts as lost (a loaded machine draws late). */
constexpr double actionSeconds = 8.0;

/** Clicks at `at` (found anew by `where` before each click) until `done` holds: a second click
    only when the first left no trace at all in time (an X server under load may lose a click that
    arrives while the window is busy). */
bool clickAtUntil (WindowRig& rig, const juce::String& what, const std::function<juce::Point<int>()>& where,
                   const std::function<bool (const WindowState&)>& done)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        rig.click (where());
        if (rig.waitFor (done, actionSeconds))
            return true;
        std::printf ("     (the click on %s left no trace: once more; view %s, status %s)\n", what.toRawUTF8(),
                     rig.window().view.toRawUTF8(), rig.status().toRawUTF8());
    }
    return false;
}

/** Clicks the control `name` until `done` holds (see clickAtUntil). */
bool clickUntil (WindowRig& rig, const juce::String& name, const std::function<bool (const WindowState&)>& done)
{
    return clickAtUntil (rig, name, [&] { return centre (need (rig, name)); }, done);
}

/** Presses the control `name` once and waits for `done`: for UNDO and REDO, where a second press
    would hide a step that takes two. Twice an action's time: the one press has to do. */
bool pressOnce (WindowRig& rig, const juce::String& name, const std::function<bool (const WindowState&)>& done)
{
    rig.click (centre (need (rig, name)));
    return rig.waitFor (done, 2 * actionSeconds);
}

/** The part of the window under the header (the view: the tower's or the harp page). */
juce::Rectangle<int> viewArea (const WindowState& w)
{
    return w.editor.withTrimmedTop (w.editor.getHeight() / 10);
}

/** Waits until the pixels in `area` differ from `before` in at least `share` of them. */
bool pixelsChange (const WindowRig& rig, juce::Rectangle<int> area, const std::vector<juce::uint32>& before,
                   double share)
{
    return WindowRig::waitUntil ([&] { return keld::e2e::differ (before, rig.grab (area), share); });
}

/** The control `name` once its value has stopped moving: the same for a whole second (a turn's
    last events may still be on their way to a busy window when its first has shown). */
Control resting (const WindowRig& rig, const juce::String& name)
{
    auto last = need (rig, name);
    int same = 0;
    if (! WindowRig::waitUntil ([&] {
            const auto now = need (rig, name);
            same = now.value == last.value ? same + 1 : 0;
            last = now;
            return same >= 20;
        }, 3 * actionSeconds))
        fail (name + " never came to rest: " + last.text);
    return last;
}

bool near (const juce::String& value, const juce::String& expected)
{
    return std::abs (value.getDoubleValue() - expected.getDoubleValue()) < 1.0e-4;
}

/** Clicks `name` and waits for a status that starts with `expected` (checked); clicks once more
    when the first click left no status at all. */
juce::String clickForStatus (WindowRig& rig, const juce::String& name, const juce::String& expected)
{
    const auto since = rig.statusStamp();
    rig.click (centre (need (rig, name)));
    auto status = rig.waitForStatus (since, actionSeconds);
    if (status.isEmpty())
    {
        std::printf ("     (the click on %s left no status: once more)\n", name.toRawUTF8());
        rig.click (centre (need (rig, name)));
        status = rig.waitForStatus (since, actionSeconds);
    }
    check (status.startsWith (expected), "the status line says \"" + status + "\" (expected \"" + expected + "...\")");
    return status;
}

/** Opens the popup menu of `name` by a click and presses `keys` in it once it shows; checks that
    it closed. */
void chooseInMenu (WindowRig& rig, const juce::String& name, const juce::String& keys)
{
    check (clickUntil (rig, name, [] (const WindowState& w) { return w.menuOpen(); }), "the menu of " + name + " shows");
    rig.keys (keys);
    check (rig.waitFor ([] (const WindowState& w) { return ! w.menuOpen(); }), "the menu closed by " + keys);
}

/** A MIDI file of four bars: a chord progression of whole-bar chords. */
juce::File writeClip (const juce::File& folder)
{
    juce::MidiMessageSequence track;
    const int chords[4][3] = { { 60, 64, 67 }, { 57, 60, 64 }, { 53, 57, 60 }, { 55, 59, 62 } };
    for (int bar = 0; bar < 4; ++bar)
        for (int note : chords[bar])
        {
            track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), bar * 4 * 480.0);
            track.addEvent (juce::MidiMessage::noteOff (1, note), (bar * 4 + 4) * 480.0 - 10);
        }
    track.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    const auto out = folder.getChildFile ("Progression.mid");
    out.deleteFile();
    juce::FileOutputStream stream (out);
    file.writeTo (stream);
    return out;
}

/** The note-ons start at this many different times, a 64th of a beat apart at least. */
int distinctTimes (const std::vector<double>& sortedBeats)
{
    int n = 0;
    for (size_t i = 0; i < sortedBeats.size(); ++i)
        n += i == 0 || sortedBeats[i] - sortedBeats[i - 1] > 1.0 / 64.0 ? 1 : 0;
    return n;
}

/** What a take file holds: its note-ons' times in beats and how many bars of four beats it lasts
    (no file: `read` is false). */
struct Take
{
    bool read = false;
    std::vector<double> noteOns;
    double bars = 0.0;
    double bpm = 120.0;       // its first tempo
    double beatsPlayed = 0.0; // the beats that passed between the two presses of TAKE
};

Take readTake (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    Take take;
    if (! in.openedOk() || ! midi.readFrom (in) || midi.getTimeFormat() <= 0)
        return take;
    take.read = true;
    const double tick = 1.0 / midi.getTimeFormat();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (auto* e : *midi.getTrack (t))
            if (e->message.isNoteOn())
                take.noteOns.push_back (e->message.getTimeStamp() * tick);
    std::sort (take.noteOns.begin(), take.noteOns.end());
    take.bars = midi.getLastTimestamp() * tick / 4.0;
    juce::MidiMessageSequence tempos;
    midi.findAllTempoEvents (tempos);
    if (tempos.getNumEvents() > 0 && tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote() > 0.0)
        take.bpm = 60.0 / tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote();
    return take;
}

/** Presses TAKE (`key`), lets the instrument play for `seconds`, presses it again and returns the
    new take file read back, checked to hold notes and to last no longer than it played. */
Take recordTake (WindowRig& rig, const juce::String& key, const juce::String& recording, double seconds)
{
    const auto takeFiles = [&] { return rig.takesFolder().findChildFiles (juce::File::findFiles, false, "*.mid"); };
    const auto before = takeFiles();
    clickForStatus (rig, key, recording);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    pause (seconds); // the playing itself
    clickForStatus (rig, key, "TAKE  |  ");
    const auto played = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    juce::Array<juce::File> added;
    WindowRig::waitUntil ([&] {
        added.clear();
        for (const auto& f : takeFiles())
            if (! before.contains (f))
                added.add (f);
        return ! added.isEmpty();
    });
    check (added.size() == 1, "one new take file in " + rig.takesFolder().getFullPathName());
    auto take = readTake (added[0]);
    take.beatsPlayed = played * take.bpm / 60.0;
    check (take.read, added[0].getFileName() + " is a MIDI file");
    check (! take.noteOns.empty(), "the take holds " + juce::String ((int) take.noteOns.size()) + " notes");
    // Whole bars from the bar line before the first TAKE; at most 240 BPM, a bar of 4 beats
    // lasts at least a second.
    check (take.bars <= std::ceil (played) + 2.0,
           "it lasts " + juce::String (take.bars, 2) + " bars, for " + juce::String (played, 1) + " s of playing");
    std::printf ("     (its note-ons start at %d different times over %.2f beats; %.1f beats at %.0f BPM were played)\n",
                 distinctTimes (take.noteOns), take.noteOns.back() - take.noteOns.front(), take.beatsPlayed, take.bpm);
    return take;
}

/** Opens a panel by its key and closes it again by the same key or by `closeKeys`; `shown` tells
    it is open. */
void openAndClose (WindowRig& rig, const juce::String& key, const juce::String& what,
                   const std::function<bool (const WindowState&)>& shown, const juce::String& closeKeys = {})
{
    step ("open and close " + what);
    const auto area = viewArea (rig.window());
    const auto pixels = rig.grab (area);
    check (clickUntil (rig, key, shown), what + " shows");
    check (pixelsChange (rig, area, pixels, 0.001), "the window shows it");
    const auto closed = [&] (const WindowState& w) { return ! shown (w); };
    if (closeKeys.isNotEmpty())
    {
        rig.keys (closeKeys);
        check (rig.waitFor (closed), what + " closes by " + closeKeys);
    }
    else
    {
        check (clickUntil (rig, key, closed), what + " closes by its key");
    }
}

bool hasText (const WindowState& w, const juce::String& text)
{
    for (const auto& c : w.controls)
        if (c.text == text || c.name == text)
            return true;
    return false;
}

/** The value of `key` in the editor's settings file in the rig's home (empty when none says). */
juce::String editorSetting (const WindowRig& rig, const juce::String& key)
{
    for (const auto& file : rig.home().findChildFiles (juce::File::findFiles, true, "*.settings"))
        if (auto xml = juce::parseXML (file))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == key)
                    return value->getStringAttribute ("val");
    return {};
}

} // namespace

int main()
{
    WindowRig rig;
    theRig = &rig;
    for (const auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
        std::signal (signalNumber, onSignal);

    step ("the application starts on the JACK server and opens its window");
    check (rig.start(), "a virtual display and a JACK server with a dummy sound card run");
    check (rig.startApp(), "the window and its controls show");
    check (! rig.status().startsWith ("NO AUDIO DEVICE"), "the application plays on the JACK server");
    rig.moveAway();
    auto w = rig.window();
    check (w.view == "tower", "the tower view is in front");
    const auto firstPreset = need (rig, "preset").text;

    step ("HARP brings the harp page to the front");
    auto pixels = rig.grab (viewArea (w));
    check (clickUntil (rig, "HARP", [] (const WindowState& s) { return s.view == "harp"; }), "the harp page is in front");
    rig.moveAway();
    check (pixelsChange (rig, viewArea (w), pixels, 0.05), "the window shows another page");

    step ("TOWER brings the tower view back");
    check (clickUntil (rig, "TOWER", [] (const WindowState& s) { return s.view == "tower"; }),
           "the tower view is in front");

    step ("the preset menu chooses a program");
    {
        const auto since = rig.statusStamp();
        chooseInMenu (rig, "preset", "Down Down Return");
        const auto status = rig.waitForStatus (since);
        check (status.startsWith ("PRESET  |  "), "the status line says \"" + status + "\"");
    }
    check (rig.waitFor ([&] (const WindowState& s) { return s.find ("preset")->text != firstPreset; }),
           "the preset's name changed");
    const auto chosen = need (rig, "preset").text;

    step ("> steps to the next program and < back");
    clickForStatus (rig, "next", "PRESET  |  ");
    check (rig.waitFor ([&] (const WindowState& s) { return s.find ("preset")->text != chosen; }),
           "> shows another program");
    clickForStatus (rig, "prev", "PRESET  |  ");
    check (rig.waitFor ([&] (const WindowState& s) { return s.find ("preset")->text == chosen; }), "< shows it again");

    step ("a knob turned by a drag");
    {
        const auto knob = need (rig, "COLOUR");
        rig.drag (centre (knob), centre (knob) + juce::Point<int> (0, -60));
        check (rig.waitFor ([&] (const WindowState& s) { return s.find ("COLOUR")->value != knob.value; }),
               "COLOUR moves from " + knob.text);
        check (resting (rig, "COLOUR").value != knob.value, "COLOUR rests at " + need (rig, "COLOUR").text);
    }

    step ("a knob turned by the wheel, UNDO takes the turn back, REDO brings it again");
    {
        const auto knob = need (rig, "SPREAD");
        rig.wheel (centre (knob), true, 3);
        check (rig.waitFor ([&] (const WindowState& s) { return s.find ("SPREAD")->value != knob.value; }),
               "SPREAD moves from " + knob.text);
        // All three notches: the first may show while the others are still on their way.
        const auto turned = resting (rig, "SPREAD");
        check (turned.value != knob.value, "SPREAD rests at " + turned.text);
        // One press each, and the value exactly as it was: the burst of turns is one step.
        const bool undone = pressOnce (rig, "undo", [&] (const WindowState& s) { return s.find ("SPREAD")->value == knob.value; });
        check (undone, "one UNDO puts SPREAD back at " + knob.value + " (it reads " + need (rig, "SPREAD").value + ")");
        const bool redone = pressOnce (rig, "redo", [&] (const WindowState& s) { return s.find ("SPREAD")->value == turned.value; });
        check (redone, "one REDO puts SPREAD at " + turned.value + " again (it reads " + need (rig, "SPREAD").value + ")");
    }

    openAndClose (rig, "random", "the RANDOM dock",
                  [] (const WindowState& s) { return s.open.contains ("random") && hasText (s, "ROLL"); });
    openAndClose (rig, "reset", "the RESET panel",
                  [] (const WindowState& s) { return s.open.contains ("reset") && hasText (s, "RESET"); }, "Escape");
    openAndClose (rig, "history", "the history panel", [] (const WindowState& s) { return s.open.contains ("history"); });
    openAndClose (rig, "nameSpot", "the thanks page", [] (const WindowState& s) { return s.open.contains ("thanks"); },
                  "Escape");

    step ("a click on a loom card's step makes it ringer A's own card, UNDO takes it back");
    {
        const auto mine = [] (const WindowState& s)
        {
            int n = 0;
            for (const auto& c : s.controls)
                n += c.kind == "combo" && c.text == "MINE" ? 1 : 0;
            return n;
        };
        const auto before = mine (rig.window());
        const auto stepOfA = [&]
        {
            const auto area = need (rig, "loomA").bounds;
            return juce::Point<int> (area.getX() + area.getWidth() / 64, area.getCentreY());
        };
        check (clickAtUntil (rig, "ringer A's loom", stepOfA, [&] (const WindowState& s) { return mine (s) == before + 1; }),
               "ringer A's CARD reads MINE");
        check (pressOnce (rig, "undo", [&] (const WindowState& s) { return mine (s) == before; }),
               "one UNDO brings ringer A's card back");
        check (pressOnce (rig, "redo", [&] (const WindowState& s) { return mine (s) == before + 1; }),
               "one REDO draws it again");
    }

    step ("a MIDI file dropped on the window becomes the town");
    {
        const auto clip = writeClip (rig.home());
        const auto since = rig.statusStamp();
        check (rig.dropFile (clip, need (rig, "towerPanel").bounds.getCentre()), "the window took the drop");
        check (rig.waitFor ([] (const WindowState& s) { return s.menuOpen(); }), "the clip's menu shows");
        rig.keys ("Down Return"); // the clip menu's first use: AS TOWN
        const auto status = rig.waitForStatus (since);
        check (status.startsWith ("TOWN  |  PROGRESSION  |  4 BARS"), "the status line says \"" + status + "\"");
    }

    step ("a lane step drawn on the harp page, taken back by UNDO");
    {
        // The page is compared once drawn: a busy window may list a page's controls a while before
        // its pixels show it.
        const auto area = viewArea (rig.window());
        pixels = rig.grab (area);
        check (clickUntil (rig, "HARP", [] (const WindowState& s) { return s.view == "harp"; }),
               "the harp page is in front");
        rig.moveAway();
        check (pixelsChange (rig, area, pixels, 0.05), "the window shows the harp page");
        if (need (rig, "LANES").value != "1")
        {
            pixels = rig.grab (area);
            check (clickUntil (rig, "LANES", [] (const WindowState& s) { return s.find ("LANES")->value == "1"; }),
                   "the LANES page is chosen");
            rig.moveAway();
            check (pixelsChange (rig, area, pixels, 0.05), "the window shows the LANES page");
        }
        const auto lanes = need (rig, "lanes").bounds;
        // Steps 5 and 6 of the NOTE lane (the window is at 100 %: the view's cells start 149 px in,
        // 40 px down, 21 px high, a 32nd of the width less 164 px wide). An empty step looks like its
        // empty neighbour; a drawn one shows its note instead. Only these cells are compared: the
        // playing step's marks move elsewhere while the harp's clock runs.
        const float stepWidth = (float) (lanes.getWidth() - 164) / 32.0f;
        const auto cellOf = [&] (int index)
        {
            return juce::Rectangle<int> (lanes.getX() + 149 + (int) std::lround (index * stepWidth) + 3, lanes.getY() + 42,
                                         (int) stepWidth - 6, 17);
        };
        const auto cell = cellOf (4), neighbour = cellOf (5);
        const auto shareUnlike = [&]
        {
            const auto a = rig.grab (cell), b = rig.grab (neighbour);
            size_t different = 0;
            for (size_t i = 0; i < a.size() && i < b.size(); ++i)
                different += a[i] != b[i] ? 1 : 0;
            return a.empty() ? 1.0 : (double) different / (double) a.size();
        };
        const auto empty = [&] (const WindowState&) { return shareUnlike() < 0.05; };
        const auto drawn = [&] (const WindowState&) { return shareUnlike() >= 0.1; };
        check (rig.waitFor (empty), "step 5 shows empty, as step 6 does");
        check (clickAtUntil (rig, "the lane's step", [&] { return cell.getCentre(); }, drawn),
               "the lane shows the drawn step");
        rig.moveAway();
        check (pressOnce (rig, "undo", empty), "one UNDO takes the step back");
        check (clickUntil (rig, "TOWER", [] (const WindowState& s) { return s.view == "tower"; }),
               "the tower view is back");
    }

    step ("TAKE twice while the tower plays writes the take");
    recordTake (rig, "take", "TAKE  |  RECORDING WHAT THE TOWER RINGS", 4.0);

    step ("TAKE twice in TOWER INTO HARP, the harp's RUN off: the take's notes are spread in time");
    {
        clickForStatus (rig, "TOWER > HARP", "INSTRUMENT  |  TOWER INTO HARP");
        // The instrument's key again turns the view to the harp page (nothing changes in the sound).
        check (clickUntil (rig, "TOWER > HARP", [] (const WindowState& s) { return s.view == "harp"; }),
               "the harp page is in front");
        if (need (rig, "RUN").value != "0")
            check (clickUntil (rig, "RUN", [] (const WindowState& s) { return s.find ("RUN")->value == "0"; }),
                   "RUN is off");
        check (need (rig, "RUN").value == "0", "the harp's RUN is off");
        const auto take = recordTake (rig, "TAKE", "TAKE  |  RECORDING WHAT THE HARP PLAYS", 4.0);
        // The hand plays the tower's chords all along: its notes spread over the beats played, not
        // crowded into one beat.
        const auto span = take.noteOns.back() - take.noteOns.front();
        check (distinctTimes (take.noteOns) >= 4 && span >= take.beatsPlayed / 3.0,
               "its note-ons are spread over " + juce::String (span, 2) + " of the " + juce::String (take.beatsPlayed, 1)
                   + " beats played");
        check (clickUntil (rig, "TOWER", [] (const WindowState& s) { return s.view == "tower"; }),
               "THE TOWER again: the tower view is back");
    }

    step ("the view menu chooses the KELD skin");
    chooseInMenu (rig, "skin", "Down Down Return");
    check (rig.waitFor ([] (const WindowState& s) { return s.skin == "KELD"; }), "the window is in KELD");

    step ("the view menu chooses the size 130 %");
    chooseInMenu (rig, "skin", "Down Down Down Down Down Down Down Return");
    check (rig.waitFor ([] (const WindowState& s) { return s.editor.getWidth() == 1300; }),
           "the window is 1300 wide: " + juce::String (rig.window().editor.getWidth()));

    step ("HARP again, so that the application comes back on the harp page");
    check (clickUntil (rig, "HARP", [] (const WindowState& s) { return s.view == "harp"; }), "the harp page is in front");
    const auto colour = need (rig, "preset").text;

    step ("quit and start again: size, skin, page and sound come back");
    check (WindowRig::waitUntil ([&] { return near (editorSetting (rig, "scale"), "1.3") && editorSetting (rig, "skin") == "0"; }),
           "the settings file holds the size and the skin");
    check (rig.quitApp(), "the application quit cleanly");
    check (rig.startApp(), "the window shows again");
    check (rig.waitFor ([] (const WindowState& s) { return s.editor.getWidth() == 1300; }), "the size came back");
    w = rig.window();
    check (w.skin == "KELD", "the skin came back");
    check (w.view == "harp", "the harp page came back");
    check (need (rig, "preset").text == colour, "the sound came back: " + colour);
    check (rig.quitApp(), "the application quit cleanly");

    std::printf ("all %d steps took effect\n", stepNumber);
    return 0;
}
