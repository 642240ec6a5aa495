// A bare X server, with no window manager and none of its atoms (a small device's display, Xvfb as
// `xvfb-run` starts it): the application and the test programs create the atoms the framework
// needs before it opens the display, so their windows, popup menus and dialogs come up there as
// anywhere. Each test starts an Xvfb of its own and checks the server is bare before anything
// connects to it.
#include "AppProcess.h"
#include "FrameSupport.h"
#include "TestDevice.h"

#include "processor/standalone/MainWindow.h"
#include "processor/standalone/PluginHolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <dlfcn.h>
#include <poll.h>

namespace
{
using namespace std::chrono_literals;
using namespace keld::test;

//==============================================================================
/** An Xvfb of the test's own; it picks a free display number itself. */
class BareServer
{
public:
    BareServer()
    {
        const char* xvfb = "/usr/bin/Xvfb";
        if (access (xvfb, X_OK) != 0)
            return;

        int fds[2];
        if (pipe (fds) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> argv { xvfb, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24" };
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back (a.data());
        args.push_back (nullptr);
        const auto spawned = posix_spawn (&pid, xvfb, &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        close (fds[1]);

        if (spawned != 0)
        {
            pid = -1;
            close (fds[0]);
            return;
        }

        // Xvfb writes its display number once it accepts connections.
        std::string number;
        pollfd wait { fds[0], POLLIN, 0 };
        while (poll (&wait, 1, 10000) > 0)
        {
            char c = 0;
            if (read (fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close (fds[0]);

        if (! number.empty())
            name = ":" + number;
    }

    ~BareServer()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            if (! waitFor (pid, 5s).exited)
            {
                kill (pid, SIGKILL);
                waitFor (pid, 5s);
            }
        }
    }

    /** ":<n>", or empty when no server started. */
    const std::string& display() const { return name; }

private:
    pid_t pid = -1;
    std::string name;
};

//==============================================================================
/** Looks at a display without changing it: X loaded at run time, as the framework loads it. */
class XLook
{
public:
    using Window = unsigned long;
    using Atom = unsigned long;

    explicit XLook (const std::string& displayName)
    {
        library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;

        load (openDisplay, "XOpenDisplay");
        load (closeDisplay, "XCloseDisplay");
        load (internAtom, "XInternAtom");
        load (rootWindow, "XDefaultRootWindow");
        load (queryTree, "XQueryTree");
        load (getProperty, "XGetWindowProperty");
        load (xfree, "XFree");

        if (openDisplay != nullptr && closeDisplay != nullptr && internAtom != nullptr && rootWindow != nullptr
            && queryTree != nullptr && getProperty != nullptr && xfree != nullptr)
            display = openDisplay (displayName.c_str());
    }

    ~XLook()
    {
        if (display != nullptr)
            closeDisplay (display);
        if (library != nullptr)
            dlclose (library);
    }

    bool connected() const { return display != nullptr; }

    /** The atom called `name`, or 0 when the server has none (never creates it). */
    Atom existingAtom (const char* name) const { return internAtom (display, name, 1); }

    /** A top-level window whose name (WM_NAME, of any text type) is `title`, or 0. */
    Window findTopLevel (const std::string& title) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        if (queryTree (display, rootWindow (display), &root, &parent, &children, &count) == 0)
            return 0;

        constexpr Atom wmName = 39;
        for (unsigned int i = 0; i < count && found == 0; ++i)
            if (text (children[i], wmName) == title)
                found = children[i];

        if (children != nullptr)
            xfree (children);
        return found;
    }

    /** The text in `window`'s property `property`, of whatever 8-bit type. */
    std::string text (Window window, Atom property) const
    {
        constexpr Atom anyType = 0;
        Atom actualType = 0;
        int actualFormat = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string result;

        if (getProperty (display, window, property, 0, 256, 0, anyType, &actualType, &actualFormat, &items, &after, &data) == 0
            && data != nullptr)
        {
            if (actualFormat == 8)
                result.assign ((const char*) data, items);
            xfree (data);
        }
        return result;
    }

    /** The atoms in `window`'s property `property` (of type ATOM); empty when it has none. */
    std::vector<Atom> atomList (Window window, Atom property) const
    {
        constexpr Atom xaAtom = 4;
        Atom actualType = 0;
        int actualFormat = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> atoms;

        if (property != 0
            && getProperty (display, window, property, 0, 64, 0, xaAtom, &actualType, &actualFormat, &items, &after, &data) == 0
            && data != nullptr)
        {
            if (actualType == xaAtom && actualFormat == 32)
                atoms.assign ((const Atom*) data, (const Atom*) data + items);
            xfree (data);
        }
        return atoms;
    }

private:
    template <typename Function>
    void load (Function& f, const char* symbol)
    {
        f = reinterpret_cast<Function> (dlsym (library, symbol));
    }

    void* library = nullptr;
    void* display = nullptr;
    void* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (void*) = nullptr;
    Atom (*internAtom) (void*, const char*, int) = nullptr;
    Window (*rootWindow) (void*) = nullptr;
    int (*queryTree) (void*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*getProperty) (void*, Window, Atom, long, long, int, Atom, Atom*, int*, unsigned long*, unsigned long*,
                        unsigned char**) = nullptr;
    int (*xfree) (void*) = nullptr;
};

/** A bare server and a look at it; skips the test where Xvfb or X cannot be had. */
#define KELD_START_BARE_SERVER(server, look)                                                         \
    BareServer server;                                                                               \
    if (server.display().empty())                                                                    \
        GTEST_SKIP() << "needs Xvfb";                                                                \
    XLook look (server.display());                                                                   \
    ASSERT_TRUE (look.connected()) << server.display();                                              \
    ASSERT_EQ (look.existingAtom ("WM_PROTOCOLS"), 0u) << "the server is bare: no window manager atoms"; \
    ASSERT_EQ (look.existingAtom ("_NET_WM_STATE"), 0u)

constexpr const char* childMark = "KELD_BARE_DISPLAY_CHILD";

//==============================================================================
// Run by the next test in a program of its own on the bare server (skipped in any other run): the
// frame's window with the instrument, a popup menu on it and the audio and MIDI settings dialog.
TEST (BareDisplayChild, OpensTheWindowAPopupMenuAndTheSettingsDialog)
{
    if (std::getenv (childMark) == nullptr)
        GTEST_SKIP() << "started on a bare X server by BareDisplay.TestProgramsOpenWindowsPopupMenusAndDialogs";

    juce::ScopedJuceInitialiser_GUI gui;
    juce::PropertySet settings;
    RecordingSink sink;
    keld::standalone::PluginHolder::Options options;
    options.addDeviceTypes = [] (juce::AudioDeviceManager& devices) { devices.addAudioDeviceType (std::make_unique<TestDeviceType>()); };
    options.sinkOverride = [&sink] { return &sink; };
    auto holder = std::make_unique<keld::standalone::PluginHolder> (settings, options);
    auto window = std::make_unique<keld::standalone::MainWindow> (*holder);
    window->setVisible (true);

    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (300); };
    settle();

    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (window.get()));
    settle();

    window->runMenuItem (keld::standalone::MainWindow::audioSettings);
    settle();

    // A round trip to the server: an error it sent for any of these has arrived by now.
    juce::Desktop::getMousePosition();
    settle();

    EXPECT_GE (juce::Desktop::getInstance().getNumComponents(), 3) << "the window, the menu and the dialog";
    juce::PopupMenu::dismissAllActiveMenus();
    window.reset();
    holder.reset();
}

TEST (BareDisplay, TestProgramsOpenWindowsPopupMenusAndDialogs)
{
    KELD_START_BARE_SERVER (server, look);

    const auto home = freshHome();
    const auto output = home / "child.txt";
    const auto env = environmentWith ({ "DISPLAY=", "CTEST_RESOURCE_GROUP", childMark },
                                      { "DISPLAY=" + server.display(), std::string (childMark) + "=1" });
    const auto self = fs::read_symlink ("/proc/self/exe").string();
    const auto child = spawnWith ({ self, "--gtest_filter=BareDisplayChild.*" }, env, output, true);
    ASSERT_GT (child, 0);

    const auto end = waitFor (child, 120s);
    if (! end.exited)
    {
        kill (child, SIGKILL);
        waitFor (child, 5s);
    }
    const auto said = readFile (output);
    ASSERT_TRUE (end.exited) << said;
    EXPECT_TRUE (WIFEXITED (end.status) && WEXITSTATUS (end.status) == 0) << said;
    EXPECT_NE (said.find ("[  PASSED  ] 1 test"), std::string::npos) << said;
    EXPECT_EQ (said.find ("SKIPPED"), std::string::npos) << said;

    std::error_code ignored;
    fs::remove_all (home, ignored);
}

TEST (BareDisplay, TheAppOpensItsWindowWithTheWindowManagersProtocols)
{
    KELD_START_BARE_SERVER (server, look);

    const auto home = freshHome();
    AppProcess app (home, server.display());
    ASSERT_TRUE (app.started());

    XLook::Window window = 0;
    for (int i = 0; i < 300 && window == 0 && app.running(); ++i)
    {
        window = look.findTopLevel ("KELD TARN");
        if (window == 0)
            app.endsWithin (50ms);
    }
    ASSERT_NE (window, 0u) << "no window; errors:\n" << app.errors();

    // The framework looked the atoms up when it opened the display: the window carries its
    // protocols only if they existed by then.
    const auto protocols = look.atomList (window, look.existingAtom ("WM_PROTOCOLS"));
    const auto deleteWindow = look.existingAtom ("WM_DELETE_WINDOW");
    EXPECT_NE (deleteWindow, 0u);
    EXPECT_NE (std::find (protocols.begin(), protocols.end(), deleteWindow), protocols.end())
        << "the window's WM_PROTOCOLS lack WM_DELETE_WINDOW";

    EXPECT_FALSE (app.endsWithin (1000ms)) << app.errors();
    EXPECT_TRUE (app.quit (SIGINT));
    EXPECT_EQ (app.exitStatus(), 0) << app.errors();

    std::error_code ignored;
    fs::remove_all (home, ignored);
}
} // namespace
