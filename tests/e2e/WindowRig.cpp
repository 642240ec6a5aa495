/*
 * Runs the application end to end on a private Xvfb display with its own JACK server, all inside a
 * temporary root holding a private home folder and a hook folder. `start()` must come before
 * `startApp()`, because the application is launched with that display, server and device settings.
 * The application writes a "status" file and a "controls" file into the hook folder; `window()`,
 * `status()` and the wait methods re-read these files to observe it. Input goes through xdotool
 * commands run as child processes, screen pixels come back through `XGetImage`, and file drops are
 * played as an XDND exchange from a hidden source window. `stopAll()`, also run by the destructor,
 * stops the children in order and deletes the root.
 */
#include "e2e/WindowRig.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "support/XdndMessage.h"

#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process environment, read by `environmentWith` as the base for each child's environment.
extern char** environ;

namespace keld::e2e
{
namespace
{
// Truncates to whole milliseconds, so 0.05 sleeps 50 ms.
void pause (double seconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds ((int) (seconds * 1000)));
}

// Builds "NAME=value" strings: inherited entries named in `extra` are dropped and `extra` is
// appended. An extra value therefore replaces an inherited one instead of appearing twice.
std::vector<std::string> environmentWith (const juce::StringPairArray& extra)
{
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        const auto name = entry.upToFirstOccurrenceOf ("=", false, false);
        // Nothing of the desktop this runs from may reach the rig's programs.
        if (extra.containsKey (name) || name.startsWith ("XDG_") || name == "DISPLAY" || name.startsWith ("JACK_"))
            continue;
        out.push_back (*e);
    }
    for (const auto& key : extra.getAllKeys())
        out.push_back ((key + "=" + extra[key]).toStdString());
    return out;
}

// The status file reads "stamp<tab>text"; the stamp is the part before the first tab, read as a
// 64-bit number.
juce::int64 parseStamp (const juce::String& statusFile)
{
    return statusFile.upToFirstOccurrenceOf ("\t", false, false).getLargeIntValue();
}
} // namespace

//==================================================================================================
const Control* WindowState::find (const juce::String& name) const
{
    // Every control is tried by name before any is tried by caption, so a name match wins over a
    // control whose text happens to equal it.
    for (const auto& c : controls)
        if (c.name == name)
            return &c;
    for (const auto& c : controls)
        if (c.text == name)
            return &c;
    return nullptr;
}

bool WindowState::menuOpen() const
{
    for (const auto& c : controls)
        if (c.kind == "popup" && c.name == "menu")
            return true;
    return false;
}

bool Process::running() const
{
    // `waitpid` with `WNOHANG` gives 0 while the child lives. Once it has exited, this call reaps
    // it, and a later `stop()` then sees `waitpid` fail and returns false.
    return pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0;
}

// Sends SIGTERM and then polls every 50 ms, `seconds * 20` times (5.0 gives 100 polls). Success
// means a normal exit with status 0; after the last poll the child gets SIGKILL and the result is
// false. `pid` ends at -1 on every path, so a second call returns false at once.
bool Process::stop (double seconds)
{
    if (pid <= 0)
        return false;

    kill (pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < (int) (seconds * 20); ++i)
    {
        const auto done = waitpid (pid, &status, WNOHANG);
        if (done == pid)
        {
            pid = -1;
            return WIFEXITED (status) && WEXITSTATUS (status) == 0;
        }
        if (done < 0)
        {
            pid = -1;
            return false;
        }
        pause (0.05);
    }
    kill (pid, SIGKILL);
    waitpid (pid, &status, 0);
    pid = -1;
    return false;
}

//==================================================================================================
WindowRig::WindowRig()
{
    // `createTempFile` yields an unused path, made a directory here; home, its .config and the
    // hook folder exist before any child is spawned.
    root = juce::File::createTempFile ("keld-e2e");
    root.createDirectory();
    homeFolder = root.getChildFile ("home");
    hookFolder = root.getChildFile ("hook");
    homeFolder.getChildFile (".config").createDirectory();
    hookFolder.createDirectory();
}

WindowRig::~WindowRig()
{
    stopAll();
}

// Sends SIGKILL to each live child without waiting, reaping or resetting `pid`, and touches
// nothing else.
void WindowRig::killAll() const noexcept
{
    for (const auto* p : { &app, &jack, &xvfb })
        if (p->pid > 0)
            kill (p->pid, SIGKILL);
}

// The application stops before the JACK server it plays through, and the display connection closes
// before Xvfb goes. The root is deleted last, taking the logs and private home with it.
void WindowRig::stopAll()
{
    app.stop (5.0);
    jack.stop (5.0);
    if (display != nullptr)
        XCloseDisplay (display);
    display = nullptr;
    xvfb.stop (5.0);
    root.deleteRecursively();
}

// The `argv` and `envp` arrays point into the local string vectors, which live until
// `posix_spawnp` returns. The child gets standard output appended to `log`, standard error joined
// to it, and standard input from /dev/null. A failed spawn yields pid -1.
Process WindowRig::spawn (const juce::StringArray& command, const juce::StringPairArray& extraEnvironment,
                          const juce::File& log) const
{
    auto environment = environmentWith (extraEnvironment);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    std::vector<std::string> arguments;
    for (const auto& a : command)
        arguments.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto logPath = log.getFullPathName().toStdString();
    // O_APPEND lets several spawns share one log; it is also why `start()` deletes the `jack_lsp`
    // log between tries.
    posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);

    Process p;
    if (posix_spawnp (&p.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        p.pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return p;
}

// Blocks until the command ends, appending its output to input.log; true only on a normal exit
// with status 0.
bool WindowRig::run (const juce::StringArray& command) const
{
    juce::StringPairArray env;
    env.set ("DISPLAY", displayName);
    env.set ("HOME", homeFolder.getFullPathName());
    auto p = spawn (command, env, root.getChildFile ("input.log"));
    if (p.pid <= 0)
        return false;
    int status = 0;
    waitpid (p.pid, &status, 0);
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

// Display numbers start at 90 plus the pid modulo 400 (pid 12345 starts at 435), and numbers with
// an X socket or lock file are skipped. For each one, Xvfb is spawned and the display opened every
// 0.1 s, up to 100 times while Xvfb runs. On failure that Xvfb is stopped and the next number
// tried.
bool WindowRig::start()
{
    // A display of our own: Xvfb picks a free number and says which.
    for (int number = 90 + (int) (getpid() % 400); displayName.isEmpty(); ++number)
    {
        if (juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists()
            || juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
            continue;
        xvfb = spawn ({ "Xvfb", ":" + juce::String (number), "-screen", "0", "1920x1200x24", "-noreset", "-nolisten",
                        "tcp" },
                      {}, root.getChildFile ("xvfb.log"));
        for (int i = 0; i < 100 && display == nullptr && xvfb.running(); ++i)
        {
            pause (0.1);
            display = XOpenDisplay ((":" + juce::String (number)).toRawUTF8());
        }
        if (display != nullptr)
            displayName = ":" + juce::String (number);
        else
            xvfb.stop (1.0);
    }

    // The window manager's atoms, which the framework only looks up on a bare server.
    for (const char* atom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                              "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE" })
        XInternAtom (display, atom, False);
    // Waits until the server has handled every intern request, so the atoms exist before the
    // application connects.
    XSync (display, False);

    // A JACK server with a dummy sound card: the instrument's clock.
    jackName = "keld-e2e-" + juce::String (getpid());
    // The server name carries this process's pid, so rigs running side by side use separate
    // servers. The dummy driver runs at 48000 Hz with 512-frame periods, the same values
    // `writeDeviceSetup` stores.
    juce::StringPairArray jackEnv;
    jackEnv.set ("JACK_NO_AUDIO_RESERVATION", "1");
    jack = spawn ({ "jackd", "--no-realtime", "-n", jackName, "-d", "dummy", "-r", "48000", "-p", "512" }, jackEnv,
                  root.getChildFile ("jackd.log"));
    bool jackRuns = false;
    // Readiness means `jack_lsp`, told not to start a server of its own, exits cleanly and lists
    // system:playback_1. The probe runs every 0.1 s, at most 100 times, while jackd lives.
    for (int i = 0; i < 100 && ! jackRuns && jack.running(); ++i)
    {
        juce::StringPairArray env;
        env.set ("JACK_DEFAULT_SERVER", jackName);
        env.set ("JACK_NO_START_SERVER", "1");
        auto lsp = spawn ({ "jack_lsp" }, env, root.getChildFile ("jack_lsp.log"));
        int status = 0;
        waitpid (lsp.pid, &status, 0);
        jackRuns = WIFEXITED (status) && WEXITSTATUS (status) == 0
                   && root.getChildFile ("jack_lsp.log").loadFileAsString().contains ("system:playback_1");
        root.getChildFile ("jack_lsp.log").deleteFile();
        if (! jackRuns)
            pause (0.1);
    }

    // Written even when a step failed; the result needs both the display and the JACK server.
    writeDeviceSetup();
    return display != nullptr && jackRuns;
}

void WindowRig::writeDeviceSetup() const
{
    // Points the saved audio setup at JACK's "system" output with no input, at the server's rate
    // and buffer size.
    homeFolder.getChildFile (".config/KELD TARN.settings")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n"
                          "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                          "audioInputDeviceName=\"\" audioDeviceRate=\"48000\" audioDeviceBufferSize=\"512\"/>\n"
                          "  </VALUE>\n</PROPERTIES>\n");
}

// Old status and controls files are removed so a wait cannot be satisfied by lines from an earlier
// run. The configuration folder is the same one `writeDeviceSetup` filled, and the hook folder is
// passed in an environment variable. The wait, up to 30 s, ends once the editor reports non-empty
// bounds and a control named or captioned "preset" exists.
bool WindowRig::startApp()
{
    hookFolder.getChildFile ("status").deleteFile();
    hookFolder.getChildFile ("controls").deleteFile();

    juce::StringPairArray env;
    env.set ("DISPLAY", displayName);
    env.set ("HOME", homeFolder.getFullPathName());
    env.set ("XDG_CONFIG_HOME", homeFolder.getChildFile (".config").getFullPathName());
    env.set ("JACK_DEFAULT_SERVER", jackName);
    env.set ("JACK_NO_START_SERVER", "1");
    env.set ("KELD_TARN_TEST_HOOK", hookFolder.getFullPathName());
    app = spawn ({ KELD_APP_PATH }, env, root.getChildFile ("app.log"));
    if (app.pid <= 0)
        return false;

    return waitFor ([] (const WindowState& w) { return ! w.editor.isEmpty() && w.find ("preset") != nullptr; }, 30.0);
}

bool WindowRig::quitApp()
{
    // SIGTERM with up to 20 s to exit; true only on a clean exit with status 0.
    return app.stop (20.0);
}

juce::File WindowRig::takesFolder() const
{
    return homeFolder.getChildFile ("Music/Harbrook/KELD TARN/Takes");
}

//==================================================================================================
WindowState WindowRig::window() const
{
    // Parses the controls file line by line, fields split by tabs. An "editor" line holds bounds
    // as "x y w h", skin, view, space-separated open names and the native window id. Any other
    // line holds name, kind, bounds, value, text and target. A missing file gives an empty state.
    WindowState state;
    juce::StringArray lines;
    lines.addLines (hookFolder.getChildFile ("controls").loadFileAsString());
    for (const auto& line : lines)
    {
        juce::StringArray f;
        f.addTokens (line, "\t", {});
        if (f.size() >= 4 && f[0] == "editor")
        {
            juce::StringArray r;
            r.addTokens (f[1], " ", {});
            state.editor = { r[0].getIntValue(), r[1].getIntValue(), r[2].getIntValue(), r[3].getIntValue() };
            state.skin = f[2];
            state.view = f[3];
            state.open.addTokens (f[4], " ", {});
            // An empty open field would otherwise yield one empty name.
            state.open.removeEmptyStrings();
            state.nativeWindow = (unsigned long) f[5].getLargeIntValue();
        }
        else if (f.size() >= 5)
        {
            juce::StringArray r;
            r.addTokens (f[2], " ", {});
            Control c;
            c.name = f[0];
            c.kind = f[1];
            c.bounds = { r[0].getIntValue(), r[1].getIntValue(), r[2].getIntValue(), r[3].getIntValue() };
            c.value = f[3];
            c.text = f[4];
            c.target = f[5];
            state.controls.push_back (c);
        }
    }
    return state;
}

juce::String WindowRig::report() const
{
    juce::StringArray appLog;
    appLog.addLines (root.getChildFile ("app.log").loadFileAsString());
    // Keeps only the last 20 lines of the application log, or all lines when there are fewer.
    appLog.removeRange (0, appLog.size() - 20);
    return "status: " + status() + "\ncontrols:\n" + hookFolder.getChildFile ("controls").loadFileAsString()
           + "the application's last lines:\n" + appLog.joinIntoString ("\n") + "\nthe JACK server's:\n"
           + root.getChildFile ("jackd.log").loadFileAsString();
}

juce::String WindowRig::status() const
{
    // The text after the stamp, with trailing whitespace trimmed; empty when the file is missing.
    return hookFolder.getChildFile ("status").loadFileAsString().fromFirstOccurrenceOf ("\t", false, false).trimEnd();
}

juce::int64 WindowRig::statusStamp() const
{
    return parseStamp (hookFolder.getChildFile ("status").loadFileAsString());
}

bool WindowRig::waitFor (const std::function<bool (const WindowState&)>& condition, double seconds) const
{
    // Re-reads the controls file on every poll, every 50 ms, so 30 s allows 600 tries.
    for (int i = 0; i < (int) (seconds * 20); ++i)
    {
        if (condition (window()))
            return true;
        pause (0.05);
    }
    return false;
}

bool WindowRig::waitUntil (const std::function<bool()>& condition, double seconds)
{
    for (int i = 0; i < (int) (seconds * 20); ++i)
    {
        if (condition())
            return true;
        pause (0.05);
    }
    return false;
}

// Returns once the stamp differs from `since` and text follows it, so a caller takes
// `statusStamp()` before acting and passes it here. On timeout the result is empty.
juce::String WindowRig::waitForStatus (juce::int64 since, double seconds) const
{
    for (int i = 0; i < (int) (seconds * 20); ++i)
    {
        const auto text = hookFolder.getChildFile ("status").loadFileAsString();
        if (parseStamp (text) != since && text.fromFirstOccurrenceOf ("\t", false, false).trim().isNotEmpty())
            return text.fromFirstOccurrenceOf ("\t", false, false).trimEnd();
        pause (0.05);
    }
    return {};
}

//==================================================================================================
juce::StringArray WindowRig::moveTo (juce::Point<int> at) const
{
    // xdotool's --sync waits for the pointer to leave where it was: when it is there already, it
    // waits many seconds for a motion that never comes.
    ::Window rootWindow = 0, child = 0;
    // -1 keeps `there` false when the query fails, unless the target is also (-1, -1).
    int x = -1, y = -1, wx = 0, wy = 0;
    unsigned int mask = 0;
    const bool there = display != nullptr
                       && XQueryPointer (display, DefaultRootWindow (display), &rootWindow, &child, &x, &y, &wx, &wy, &mask)
                       && juce::Point<int> (x, y) == at;
    juce::StringArray command { "xdotool", "mousemove" };
    if (! there)
        command.add ("--sync");
    command.addArray ({ juce::String (at.x), juce::String (at.y) });
    return command;
}

void WindowRig::click (juce::Point<int> at, int button)
{
    // A player's click holds the button down for a moment; a press and release in the same instant
    // is lost by the window about one time in three.
    auto command = moveTo (at);
    // Button numbers are X's: 1 is the left button.
    command.addArray ({ "sleep", "0.1", "mousedown", juce::String (button), "sleep", "0.08", "mouseup", juce::String (button) });
    run (command);
    pause (0.2);
}

void WindowRig::drag (juce::Point<int> from, juce::Point<int> to)
{
    auto command = moveTo (from);
    command.addArray ({ "sleep", "0.1", "mousedown", "1" });
    for (int k = 1; k <= 10; ++k)
    {
        // Multiplying before dividing keeps integer steps exact: from (0,0) to (100,50), step 3 is
        // (30,15), and step 10 lands on `to` itself.
        const auto p = from + (to - from) * k / 10;
        command.addArray ({ "sleep", "0.03", "mousemove", juce::String (p.x), juce::String (p.y) });
    }
    command.addArray ({ "sleep", "0.1", "mouseup", "1" });
    run (command);
    pause (0.2);
}

void WindowRig::wheel (juce::Point<int> at, bool up, int notches)
{
    auto command = moveTo (at);
    // X reports wheel notches as clicks of button 4 (up) and 5 (down), sent here 60 ms apart.
    command.addArray ({ "sleep", "0.1", "click", "--repeat", juce::String (notches), "--delay", "60", up ? "4" : "5" });
    run (command);
    pause (0.2);
}

void WindowRig::keys (const juce::String& keyList)
{
    // `keyList` is space-separated xdotool key names, typed 150 ms apart.
    juce::StringArray command { "xdotool", "key", "--delay", "150" };
    command.addTokens (keyList, " ", {});
    pause (0.3); // menus open asynchronously
    run (command);
    pause (0.2);
}

void WindowRig::moveAway()
{
    // Parks the pointer near the top-left corner of the screen.
    run (moveTo ({ 5, 5 }));
}

// Reads a screen region row by row as raw pixel values in the server's format. The result is empty
// when `XGetImage` fails.
std::vector<juce::uint32> WindowRig::grab (juce::Rectangle<int> area) const
{
    std::vector<juce::uint32> pixels;
    auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                             (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve ((size_t) area.getWidth() * (size_t) area.getHeight());
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            pixels.push_back ((juce::uint32) XGetPixel (image, x, y));
    XDestroyImage (image);
    return pixels;
}

// A size mismatch or an empty grab counts as different. Otherwise the share of changed pixels
// decides: a 100×100 region with `share` 0.01 needs at least 100 changed pixels.
bool differ (const std::vector<juce::uint32>& a, const std::vector<juce::uint32>& b, double share)
{
    if (a.size() != b.size() || a.empty())
        return true;
    size_t different = 0;
    for (size_t i = 0; i < a.size(); ++i)
        different += a[i] != b[i] ? 1 : 0;
    return (double) different >= share * (double) a.size();
}

//==================================================================================================
bool WindowRig::dropFile (const juce::File& file, juce::Point<int> at)
{
    // The window id comes from the controls file; 0 means none has been reported yet.
    const auto target = (::Window) window().nativeWindow;
    if (target == 0)
        return false;

    const auto atom = [this] (const char* name) { return XInternAtom (display, name, False); };
    const Atom uriList = atom ("text/uri-list"), selection = atom ("XdndSelection");

    // A 1×1 window placed off-screen acts as the drag source and owner of XdndSelection; it is
    // destroyed before returning.
    auto source = XCreateSimpleWindow (display, DefaultRootWindow (display), -10, -10, 1, 1, 0, 0, 0);
    XSetSelectionOwner (display, selection, source, CurrentTime);

    const auto send = [&] (const char* type, long l1, long l2, long l3, long l4)
    {
        keld::test::sendXdnd (display, source, target, type, l1, l2, l3, l4);
    };

    // Each entry of a text/uri-list ends with CR LF.
    const auto uri = ("file://" + file.getFullPathName() + "\r\n").toStdString();
    bool finished = false, dropped = false, served = false;

    // Serves the selection the target asks for, and notes its answers, until `done` or for up to
    // `seconds`.
    const auto serve = [&] (double seconds, const bool& done)
    {
        // Polls every 10 ms, `seconds * 100` times, until `done` turns true. `done` refers to
        // `served` or `finished`, which the loop itself sets. Only a request for text/uri-list
        // receives data; any other target gets a reply with property None.
        for (int i = 0; i < (int) (seconds * 100) && ! done; ++i)
        {
            while (XPending (display) > 0)
            {
                XEvent e {};
                XNextEvent (display, &e);
                if (e.type == SelectionRequest)
                {
                    const auto& request = e.xselectionrequest;
                    XEvent reply {};
                    reply.xselection.type = SelectionNotify;
                    reply.xselection.display = display;
                    reply.xselection.requestor = request.requestor;
                    reply.xselection.selection = request.selection;
                    reply.xselection.target = request.target;
                    reply.xselection.time = request.time;
                    reply.xselection.property = None;
                    if (request.target == uriList)
                    {
                        XChangeProperty (display, request.requestor, request.property, uriList, 8, PropModeReplace,
                                         reinterpret_cast<const unsigned char*> (uri.data()), (int) uri.size());
                        reply.xselection.property = request.property;
                        served = true;
                    }
                    XSendEvent (display, request.requestor, False, NoEventMask, &reply);
                    XFlush (display);
                }
                else if (e.type == ClientMessage && e.xclient.message_type == atom ("XdndFinished"))
                {
                    finished = true;
                }
            }
            pause (0.01);
        }
    };

    // The XDND version, 3, sits in the top byte, and the offered type follows. The position packs
    // x into the high 16 bits and y into the low 16.
    send ("XdndEnter", 3L << 24, (long) uriList, 0, 0);
    send ("XdndPosition", 0, ((long) at.x << 16) | (long) at.y, CurrentTime, (long) atom ("XdndActionCopy"));
    // The drop is sent only after the target has fetched the file's name during the position step.
    serve (10.0, served); // a window busy elsewhere asks late
    if (served)
    {
        send ("XdndDrop", 0, CurrentTime, 0, 0);
        dropped = true;
        serve (10.0, finished);
    }
    XDestroyWindow (display, source);
    XFlush (display);
    if (! served)
        std::printf ("     (the window never asked for the dropped file's name)\n");
    // True once the drop was sent, whether or not XdndFinished arrived.
    return dropped;
}
} // namespace keld::e2e
