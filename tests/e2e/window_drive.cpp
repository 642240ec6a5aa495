// Drives the real application's window as a player does: a virtual display, a dummy JACK server as
// the audio device, synthesized mouse and keys (xdotool), a MIDI file dropped the way a file
// manager drops it. After every action it checks what a player would see: the window's pixels
// where the action shows, and the status line and the controls through the application's own test
// hook. It prints every step and stops at the first one that does not take effect.

#include <juce_audio_basics/juce_audio_basics.h>

#include "e2e/WindowRig.h"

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

void step (const juce::String& name)
{
    std::printf ("[%2d] %s\n", ++stepNumber, name.toRawUTF8());
    std::fflush (stdout);
}

void check (bool ok, const juce::String& what)
{
    if (! ok)
        fail (what);
    std::printf ("     ok: %s\n", what.toRawUTF8());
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

/** Clicks `name` until `done` holds: a second click only when the first left no trace at all in
    time (an X server under load may lose a click that arrives while the window is busy). */
bool clickUntil (WindowRig& rig, const juce::String& name, const std::function<bool (const WindowState&)>& done)
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto before = need (rig, name);
        rig.click (before.bounds.getCentre());
        if (rig.waitFor (done, 6.0))
            return true;
        const auto after = need (rig, name);
        std::printf ("     (the click on %s left no trace: once more; its value %s -> %s, view %s, status %s)\n",
                     name.toRawUTF8(), before.value.toRawUTF8(), after.value.toRawUTF8(),
                     rig.window().view.toRawUTF8(), rig.status().toRawUTF8());
    }
    return false;
}

/** The part of the window under the header (the view: the tower's or the harp page). */
juce::Rectangle<int> viewArea (const WindowState& w)
{
    return w.editor.withTrimmedTop (w.editor.getHeight() / 10);
}

/** Clicks `name` and waits for a status that starts with `expected` (checked); clicks once more
    when the first click left no status at all. */
juce::String clickForStatus (WindowRig& rig, const juce::String& name, const juce::String& expected)
{
    const auto since = rig.statusStamp();
    rig.click (centre (need (rig, name)));
    auto status = rig.waitForStatus (since, 6.0);
    if (status.isEmpty())
    {
        std::printf ("     (the click on %s left no status: once more)\n", name.toRawUTF8());
        rig.click (centre (need (rig, name)));
        status = rig.waitForStatus (since);
    }
    check (status.startsWith (expected), "the status line says \"" + status + "\" (expected \"" + expected + "...\")");
    return status;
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

/** The notes a take file holds and how many bars of four beats it lasts (-1: no MIDI file). */
std::pair<int, double> readTake (const juce::File& take)
{
    juce::FileInputStream in (take);
    juce::MidiFile file;
    if (! in.openedOk() || ! file.readFrom (in))
        return { -1, 0.0 };
    int count = 0;
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (auto* e : *file.getTrack (t))
            count += e->message.isNoteOn() ? 1 : 0;
    return { count, file.getLastTimestamp() / (4.0 * file.getTimeFormat()) };
}

/** Opens a panel by its key and closes it again by the same key or by `closeKeys`; `shown` tells
    it is open. */
void openAndClose (WindowRig& rig, const juce::String& key, const juce::String& what,
                   const std::function<bool (const WindowState&)>& shown, const juce::String& closeKeys = {})
{
    step ("open and close " + what);
    const auto before = rig.window();
    const auto pixels = rig.grab (viewArea (before));
    check (clickUntil (rig, key, shown), what + " shows");
    check (keld::e2e::differ (pixels, rig.grab (viewArea (before))), "the window shows it");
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
    pause (0.3);
    check (keld::e2e::differ (pixels, rig.grab (viewArea (w)), 0.05), "the window shows another page");

    step ("TOWER brings the tower view back");
    check (clickUntil (rig, "TOWER", [] (const WindowState& s) { return s.view == "tower"; }),
           "the tower view is in front");

    step ("the preset menu chooses a program");
    rig.click (centre (need (rig, "preset")));
    {
        const auto since = rig.statusStamp();
        rig.keys ("Down Down Return");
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
               "COLOUR moved from " + knob.text + " to " + need (rig, "COLOUR").text);
    }

    step ("a knob turned by the wheel");
    {
        const auto knob = need (rig, "SPREAD");
        rig.wheel (centre (knob), true, 3);
        check (rig.waitFor ([&] (const WindowState& s) { return s.find ("SPREAD")->value != knob.value; }),
               "SPREAD moved from " + knob.text + " to " + need (rig, "SPREAD").text);
    }

    step ("UNDO takes the wheel's turn back, REDO brings it again");
    {
        const auto turned = need (rig, "SPREAD");
        rig.click (centre (need (rig, "undo")));
        check (rig.waitFor ([&] (const WindowState& s) { return s.find ("SPREAD")->value != turned.value; }),
               "SPREAD is back at " + need (rig, "SPREAD").text);
        rig.click (centre (need (rig, "redo")));
        check (rig.waitFor ([&] (const WindowState& s) { return s.find ("SPREAD")->value == turned.value; }),
               "SPREAD is at " + turned.text + " again");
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
        const auto area = need (rig, "loomA").bounds;
        rig.click ({ area.getX() + area.getWidth() / 64, area.getCentreY() });
        check (rig.waitFor ([&] (const WindowState& s) { return mine (s) == before + 1; }), "ringer A's CARD reads MINE");
        rig.click (centre (need (rig, "undo")));
        check (rig.waitFor ([&] (const WindowState& s) { return mine (s) == before; }), "UNDO brings ringer A's card back");
        rig.click (centre (need (rig, "redo")));
        check (rig.waitFor ([&] (const WindowState& s) { return mine (s) == before + 1; }), "REDO draws it again");
    }

    step ("a MIDI file dropped on the window becomes the town");
    {
        const auto clip = writeClip (rig.home());
        const auto since = rig.statusStamp();
        check (rig.dropFile (clip, need (rig, "towerPanel").bounds.getCentre()), "the window took the drop");
        rig.keys ("Down Return"); // the clip menu's first use: AS TOWN
        const auto status = rig.waitForStatus (since);
        check (status.startsWith ("TOWN  |  PROGRESSION  |  4 BARS"), "the status line says \"" + status + "\"");
    }

    step ("a lane step drawn on the harp page, taken back by UNDO");
    {
        check (clickUntil (rig, "HARP", [] (const WindowState& s) { return s.view == "harp"; }),
               "the harp page is in front");
        rig.click (centre (need (rig, "LANES")));
        const auto lanes = need (rig, "lanes").bounds;
        rig.moveAway();
        pause (0.5);
        // Step 5 of the NOTE lane (the window is at 100 %: the view's cells start 149 px in, 40 px down,
        // 21 px high, a 32nd of the width less 164 px wide). Only that cell is compared: the playing
        // step's marks move elsewhere while the harp's clock runs.
        const float stepWidth = (float) (lanes.getWidth() - 164) / 32.0f;
        const auto cell = juce::Rectangle<int> (lanes.getX() + 149 + (int) (4 * stepWidth) + 3, lanes.getY() + 42,
                                                (int) stepWidth - 6, 17);
        const auto at = cell.getCentre();
        pixels = rig.grab (cell);
        rig.click (at);
        rig.moveAway();
        check (rig.waitFor ([&] (const WindowState&) { return keld::e2e::differ (pixels, rig.grab (cell), 0.1); }),
               "the lane shows the drawn step");
        rig.click (centre (need (rig, "undo")));
        rig.moveAway();
        check (rig.waitFor ([&] (const WindowState&) { return ! keld::e2e::differ (pixels, rig.grab (cell), 0.05); }),
               "UNDO takes the step back");
        check (clickUntil (rig, "TOWER", [] (const WindowState& s) { return s.view == "tower"; }),
               "the tower view is back");
    }

    step ("TAKE twice while the tower plays writes the take");
    {
        const auto before = rig.takesFolder().findChildFiles (juce::File::findFiles, false, "*.mid").size();
        clickForStatus (rig, "take", "TAKE");
        const auto started = juce::Time::getMillisecondCounterHiRes();
        pause (4.0);
        clickForStatus (rig, "take", "TAKE");
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        juce::Array<juce::File> takes;
        rig.waitFor ([&] (const WindowState&) {
            takes = rig.takesFolder().findChildFiles (juce::File::findFiles, false, "*.mid");
            return takes.size() > before;
        });
        check (takes.size() == before + 1, "one new take file in " + rig.takesFolder().getFullPathName());
        const auto [notes, bars] = readTake (takes.getLast());
        check (notes > 0, "the take holds " + juce::String (notes) + " notes");
        // Whole bars from the bar line before the first TAKE; at most 240 BPM, a bar of 4 beats
        // lasts at least a second.
        check (bars <= std::ceil (seconds) + 2.0, "it lasts " + juce::String (bars, 2) + " bars, for "
                                                      + juce::String (seconds, 1) + " s of playing");
    }

    step ("the view menu chooses the KELD skin");
    rig.click (centre (need (rig, "skin")));
    rig.keys ("Down Down Return");
    check (rig.waitFor ([] (const WindowState& s) { return s.skin == "KELD"; }), "the window is in KELD");

    step ("the view menu chooses the size 130 %");
    rig.click (centre (need (rig, "skin")));
    rig.keys ("Down Down Down Down Down Down Down Return");
    check (rig.waitFor ([] (const WindowState& s) { return s.editor.getWidth() == 1300; }),
           "the window is 1300 wide: " + juce::String (rig.window().editor.getWidth()));

    step ("HARP again, so that the application comes back on the harp page");
    check (clickUntil (rig, "HARP", [] (const WindowState& s) { return s.view == "harp"; }), "the harp page is in front");
    const auto colour = need (rig, "preset").text;

    step ("quit and start again: size, skin, page and sound come back");
    pause (3.5); // the editor's settings are written 3 s after a change
    check (rig.quitApp(), "the application quit cleanly");
    check (rig.startApp(), "the window shows again");
    w = rig.window();
    check (w.editor.getWidth() == 1300, "the size came back");
    check (w.skin == "KELD", "the skin came back");
    check (w.view == "harp", "the harp page came back");
    check (need (rig, "preset").text == colour, "the sound came back: " + colour);
    check (rig.quitApp(), "the application quit cleanly");

    std::printf ("all %d steps took effect\n", stepNumber);
    return 0;
}
