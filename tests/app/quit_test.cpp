// Quitting the application in every way (its window's close button, Ctrl+C, SIGTERM; with a window
// and without a display) ends it, even while its JACK server has stopped answering: the state and
// the settings are stored first. Each case prints how long its quit took ("quit took 2.53 s"),
// which tests/app/quit_times.sh collects. Each case starts a dummy JACK server of its own (and,
// with a window, an X server of its own), lets the application join it, stops the server with
// SIGSTOP (or not) and quits; the server goes on and ends with the case, whatever happened.
// Some cases slow the writing of the settings file past the quit's 2.5 s (the app's test seam
// KELD_TARN_TEST_SLOW_SAVING_MS, as a slow disk would): the audio device must still be given time
// to close, and the terminal must name the saving, not the sound server, as what took the time.
#include "AppProcess.h"
#include "JackServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "XServer.h"

namespace
{
using namespace std::chrono_literals;
using namespace keld::test;

fs::path frameSettings (const fs::path& home) { return home / ".config" / "KELD TARN.settings"; }

/** The frame's settings with the JACK server's output as the audio device. */
void writeJackSetup (const fs::path& home)
{
    fs::create_directories (home / ".config");
    std::ofstream (frameSettings (home))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n"
           "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"\""
           " audioDeviceRate=\"48000\" audioDeviceBufferSize=\"512\"/>\n  </VALUE>\n</PROPERTIES>\n";
}

enum class Quit
{
    sigterm,
    ctrlC,
    closeButton
};

struct Case
{
    const char* name;
    bool window;
    Quit quit;
    bool serverStopped;
    int slowSavingMs = 0; // how long the app's saving is slowed (0: not at all)
};

std::ostream& operator<< (std::ostream& os, const Case& c) { return os << c.name; }

class Quitting : public ::testing::TestWithParam<Case>
{
};

TEST_P (Quitting, EndsWithinSecondsWithTheStateAndSettingsStored)
{
    const auto& c = GetParam();
    if (access ("/usr/bin/jackd", X_OK) != 0 || access ("/usr/bin/jack_lsp", X_OK) != 0)
        GTEST_SKIP() << "needs jackd and jack_lsp (jackd2)";

    const auto home = freshHome();
    writeJackSetup (home);

    std::optional<BareServer> x;
    std::optional<XLook> look;
    if (c.window)
    {
        x.emplace();
        if (x->display().empty())
            GTEST_SKIP() << "needs Xvfb";
        look.emplace (x->display());
        ASSERT_TRUE (look->connected());
    }

    JackServer jack (std::string ("quit-") + c.name, home / "jackd.log");
    ASSERT_TRUE (jack.isReady()) << jack.log();

    auto environment = jack.clientEnvironment();
    if (c.slowSavingMs > 0)
        environment.push_back ("KELD_TARN_TEST_SLOW_SAVING_MS=" + std::to_string (c.slowSavingMs));
    AppProcess app (home, c.window ? std::optional<std::string> (x->display()) : std::nullopt, environment);
    ASSERT_TRUE (app.started());

    bool joined = false;
    for (int i = 0; i < 60 && ! joined && app.running(); ++i)
    {
        joined = jack.listsPort ("KELD TARN:");
        if (! joined)
            app.endsWithin (250ms);
    }
    ASSERT_TRUE (joined) << "the app did not join the JACK server:\n" << app.errors() << jack.log();

    XLook::Window window = 0;
    for (int i = 0; c.window && i < 150 && window == 0 && app.running(); ++i)
    {
        window = look->findTopLevel ("KELD TARN");
        if (window == 0)
            app.endsWithin (100ms);
    }
    ASSERT_TRUE (! c.window || window != 0) << "no window:\n" << app.errors();
    app.endsWithin (500ms); // the window settles

    if (c.serverStopped)
    {
        ASSERT_TRUE (jack.stop());
    }

    const auto quitAt = std::chrono::steady_clock::now();
    switch (c.quit)
    {
        case Quit::sigterm:     app.send (SIGTERM); break;
        case Quit::ctrlC:       app.send (SIGINT); break;
        case Quit::closeButton: ASSERT_TRUE (look->askToClose (window)); break;
    }

    // Whatever still waits on the stopped server, the process ends: the time it took is printed
    // here and measured by tests/app/quit_times.sh, not judged by a clock in this test, which a
    // busy machine could stretch. What the quit stored is read while the server is still stopped.
    const bool ended = app.endsWithin (10s);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - quitAt;
    ASSERT_TRUE (ended) << "still running 10 s after the quit:\n" << app.errors();
    std::printf ("%s: quit took %.2f s\n", c.name, took.count());
    const auto settings = readFile (frameSettings (home));
    jack.end();
    ASSERT_TRUE (app.endsWithin (15s)) << app.errors();
    EXPECT_EQ (app.exitStatus(), 0) << app.errors();

    EXPECT_NE (settings.find ("name=\"filterState\""), std::string::npos) << settings;
    EXPECT_NE (settings.find ("deviceType=\"JACK\""), std::string::npos) << settings;
    EXPECT_EQ (settings.find ("name=\"windowX\"") != std::string::npos, c.window) << settings;

    const auto said = app.errors();
    const bool gaveUp = said.find ("did not close") != std::string::npos;
    EXPECT_EQ (gaveUp, c.serverStopped) << said;
    EXPECT_EQ (said.find ("does not answer") != std::string::npos, c.serverStopped) << said;

    // A slow saving is named with its time, and an answering server's device closes after it.
    std::smatch saving;
    const bool savingNamed = std::regex_search (said, saving, std::regex ("([0-9.]+) s saving the state and the settings"));
    EXPECT_EQ (savingNamed, c.slowSavingMs > 0) << said;
    if (savingNamed && c.slowSavingMs > 0)
    {
        EXPECT_GE (std::stod (saving[1]), c.slowSavingMs / 1000.0) << said;
    }
    const bool closedAfterSaving = said.find ("s closing the audio device") != std::string::npos;
    EXPECT_EQ (closedAfterSaving, c.slowSavingMs > 0 && ! c.serverStopped) << said;

    std::error_code ignored;
    fs::remove_all (home, ignored);
}

INSTANTIATE_TEST_SUITE_P (
    App, Quitting,
    ::testing::Values (Case { "NoDisplaySigtermServerStopped", false, Quit::sigterm, true },
                       Case { "NoDisplayCtrlCServerStopped", false, Quit::ctrlC, true },
                       Case { "WindowSigtermServerStopped", true, Quit::sigterm, true },
                       Case { "WindowCtrlCServerStopped", true, Quit::ctrlC, true },
                       Case { "WindowCloseButtonServerStopped", true, Quit::closeButton, true },
                       Case { "WindowCloseButtonServerAnswering", true, Quit::closeButton, false },
                       Case { "NoDisplaySigtermServerAnswering", false, Quit::sigterm, false },
                       Case { "NoDisplaySigtermSlowSaving", false, Quit::sigterm, false, 3000 },
                       Case { "WindowCloseButtonSlowSaving", true, Quit::closeButton, false, 3000 },
                       Case { "NoDisplaySigtermSlowSavingServerStopped", false, Quit::sigterm, true, 3000 }),
    [] (const ::testing::TestParamInfo<Case>& param) { return std::string (param.param.name); });
} // namespace
