// A bare X server, with no window manager and none of its atoms (a small device's display, Xvfb as
// `xvfb-run` starts it): the application and the test programs create the atoms the framework
// needs before it opens the display, so their windows, popup menus and dialogs come up there as
// anywhere. Each test starts an Xvfb of its own and checks the server is bare before anything
// connects to it.
#include "AppProcess.h"
#include "FrameSupport.h"
#include "TestDevice.h"

#include "app/MainWindow.h"
#include "app/PluginHolder.h"

#include <gtest/gtest.h>

#include "XServer.h"

#include <algorithm>

namespace
{
using namespace std::chrono_literals;
using namespace keld::test;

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
