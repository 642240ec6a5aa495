#pragma once

// What the end-to-end drive of the real application stands on: a virtual display of its own, a
// dummy JACK server as the audio device, the built application started in a throw-away home, its
// test hook's files, synthesized input through xdotool and the screen's pixels.

#include <juce_graphics/juce_graphics.h>

struct _XDisplay;

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace keld::e2e
{
/** One control of the window as the application's test hook lists it. */
struct Control
{
    juce::String name, kind, value, text, target;
    juce::Rectangle<int> bounds; // on the screen
};

/** What the test hook says of the window: the editor's rectangle, skin and view, and its controls. */
struct WindowState
{
    juce::Rectangle<int> editor;
    juce::String skin, view;
    juce::StringArray open; // the panels open over the view: random, reset, history, thanks
    unsigned long nativeWindow = 0; // the X window the editor is drawn in
    std::vector<Control> controls;

    /** The first showing control named `name` (or whose text is `name`), or none. */
    const Control* find (const juce::String& name) const;
    /** Whether a popup menu of the application shows. */
    bool menuOpen() const;
};

/** A running process of the rig's (Xvfb, jackd, the application). */
struct Process
{
    pid_t pid = -1;
    bool running() const;
    /** Asks it to end (SIGTERM) and waits up to `seconds`; kills it after that. True when it ended
        by itself with exit status 0. */
    bool stop (double seconds = 10.0);
};

class WindowRig
{
public:
    WindowRig();
    ~WindowRig();

    /** Stops the application, the JACK server and the display, and removes the rig's files. */
    void stopAll();
    /** Kills what the rig started, at once; safe to call from a signal handler. */
    void killAll() const noexcept;

    /** Starts the display and the JACK server, and writes the application's device setup; false when
        either did not come up. */
    bool start();

    /** Starts the application and waits for its window and hook. False when it did not come up. */
    bool startApp();
    /** Quits the application as a desktop session would (SIGTERM: it saves what it has). */
    bool quitApp();

    // What the hook shows.
    WindowState window() const;
    juce::String status() const;        // the status line's text
    juce::int64 statusStamp() const;    // when it was last set (changes with every new status)

    /** Waits up to `seconds` for `condition`, reading the hook anew each 50 ms. */
    bool waitFor (const std::function<bool (const WindowState&)>& condition, double seconds = 8.0) const;
    /** Waits for a new status (its stamp moved past `since`) and returns it, or none in time. */
    juce::String waitForStatus (juce::int64 since, double seconds = 8.0) const;
    /** Waits up to `seconds` for `condition` alone (the hook is not read), each 50 ms. */
    static bool waitUntil (const std::function<bool()>& condition, double seconds = 8.0);

    // Input, through xdotool.
    void click (juce::Point<int> at, int button = 1);
    void drag (juce::Point<int> from, juce::Point<int> to);
    void wheel (juce::Point<int> at, bool up, int notches);
    void keys (const juce::String& keyList); // e.g. "Down Down Return"
    void moveAway();

    /** The screen's pixels in `area`. */
    std::vector<juce::uint32> grab (juce::Rectangle<int> area) const;

    /** Drops `file` on the window at `at` the way a file manager does (XDND, text/uri-list). */
    bool dropFile (const juce::File& file, juce::Point<int> at);

    /** What the hook and the application's terminal said last, for a failure's report. */
    juce::String report() const;

    juce::File home() const { return homeFolder; }
    juce::File takesFolder() const;

private:
    bool run (const juce::StringArray& command) const;
    /** The xdotool command that moves the pointer to `at` and waits until it is there. */
    juce::StringArray moveTo (juce::Point<int> at) const;
    Process spawn (const juce::StringArray& command, const juce::StringPairArray& extraEnvironment,
                   const juce::File& log) const;
    void writeDeviceSetup() const;

    juce::TemporaryFile scratch;
    juce::File root, homeFolder, hookFolder;
    juce::String displayName, jackName;
    Process xvfb, jack, app;
    _XDisplay* display = nullptr;
};

/** Two grabs differ in at least `share` of their pixels. */
bool differ (const std::vector<juce::uint32>& a, const std::vector<juce::uint32>& b, double share = 0.001);
} // namespace keld::e2e
