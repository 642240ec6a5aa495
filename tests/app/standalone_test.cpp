// Starts the built standalone application the way a user does, with and without a display, lets it
// run, quits it the way the desktop or a terminal does and reads what it stored. Each run gets its
// own fresh HOME, so the app's settings land there. Last, the files the app's test hook writes for
// the window's tests, read while they are rewritten.
#include "AppProcess.h"

#include "app/TestHook.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace keld::test;

/** The application's own settings file under `home`. */
fs::path settingsFile (const fs::path& home) { return home / ".config" / "KELD TARN.settings"; }

/** The value stored under `key` in the frame's settings file, if any. */
std::optional<std::string> storedValue (const fs::path& home, const std::string& key)
{
    const auto text = readFile (settingsFile (home));
    const auto at = text.find ("name=\"" + key + "\"");
    if (at == std::string::npos)
        return std::nullopt;
    const auto valueAt = text.find ("val=\"", at);
    if (valueAt == std::string::npos)
        return std::string();
    const auto start = valueAt + 5;
    return text.substr (start, text.find ('"', start) - start);
}

struct AppRun
{
    std::optional<std::string> display; // nullopt: DISPLAY unset
    int quitSignal = SIGINT;
};

struct Outcome
{
    bool stayedUp = false;
    bool quit = false;
    int exitStatus = -1;
    std::string errors;
};

/** Starts the app in `home`, checks it stays up for `upFor`, then sends the run's signal. */
Outcome runApp (const fs::path& home, const AppRun& run, std::chrono::milliseconds upFor)
{
    AppProcess app (home, run.display);
    Outcome outcome;
    if (! app.started())
        return outcome;

    outcome.stayedUp = ! app.endsWithin (upFor);
    if (outcome.stayedUp)
        outcome.quit = app.quit (run.quitSignal);
    outcome.exitStatus = app.exitStatus();
    outcome.errors = app.errors();
    return outcome;
}

/** A display that nothing serves. */
constexpr const char* unservedDisplay = ":8613";

std::optional<std::string> testDisplay()
{
    const char* d = std::getenv ("DISPLAY");
    return d != nullptr && *d != 0 ? std::optional<std::string> (d) : std::nullopt;
}

struct Case
{
    const char* name;
    enum { ourDisplay, unset, unserved } display;
    int quitSignal;
};

std::ostream& operator<< (std::ostream& os, const Case& c) { return os << c.name; }

class StandaloneRuns : public ::testing::TestWithParam<Case>
{
};

TEST_P (StandaloneRuns, StayUpQuitCleanlyAndStoreTheirSettings)
{
    const auto& c = GetParam();
    ASSERT_TRUE (fs::exists (KELD_APP_PATH)) << KELD_APP_PATH;

    AppRun run;
    run.quitSignal = c.quitSignal;

    if (c.display == Case::ourDisplay)
    {
        run.display = testDisplay();
        if (! run.display)
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    else if (c.display == Case::unserved)
    {
        run.display = unservedDisplay;
    }

    const auto home = freshHome();
    const auto outcome = runApp (home, run, 3000ms);
    const bool windowed = c.display == Case::ourDisplay;

    EXPECT_TRUE (outcome.stayedUp) << "exit status " << outcome.exitStatus << ", errors:\n" << outcome.errors;
    EXPECT_TRUE (outcome.quit) << "the app did not quit on signal " << c.quitSignal;
    EXPECT_EQ (outcome.exitStatus, 0);

    ASSERT_TRUE (fs::exists (settingsFile (home))) << "the frame stores its settings on quit";
    for (const auto* key : { "filterState", "audioSetup", "shouldMuteInput" })
        EXPECT_TRUE (storedValue (home, key).has_value()) << key;
    for (const auto* key : { "windowX", "windowY" })
        EXPECT_EQ (storedValue (home, key).has_value(), windowed) << key;

    const bool noticed = outcome.errors.find ("no display, so no window") != std::string::npos;
    EXPECT_EQ (noticed, ! windowed) << outcome.errors;

    std::error_code ignored;
    fs::remove_all (home, ignored);
}

INSTANTIATE_TEST_SUITE_P (App, StandaloneRuns,
                          ::testing::Values (Case { "WithADisplay", Case::ourDisplay, SIGINT },
                                             Case { "WithADisplayQuitBySigterm", Case::ourDisplay, SIGTERM },
                                             Case { "DisplayUnset", Case::unset, SIGINT },
                                             Case { "DisplayUnsetQuitBySigterm", Case::unset, SIGTERM },
                                             Case { "DisplayUnserved", Case::unserved, SIGINT }),
                          [] (const ::testing::TestParamInfo<Case>& param) { return std::string (param.param.name); });

TEST (StandaloneApp, RunWithoutADisplayKeepsTheStateAndTheWindowPlaceOfTheLastRun)
{
    const auto display = testDisplay();
    if (! display)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    const auto home = freshHome();
    const auto first = runApp (home, { display, SIGINT }, 3000ms);
    ASSERT_EQ (first.exitStatus, 0) << first.errors;
    const auto windowX = storedValue (home, "windowX");
    const auto windowY = storedValue (home, "windowY");
    const auto state = storedValue (home, "filterState");
    ASSERT_TRUE (windowX && windowY && state);

    const auto second = runApp (home, { unservedDisplay, SIGINT }, 2000ms);
    EXPECT_EQ (second.exitStatus, 0) << second.errors;
    EXPECT_EQ (storedValue (home, "windowX"), windowX);
    EXPECT_EQ (storedValue (home, "windowY"), windowY);
    EXPECT_EQ (storedValue (home, "filterState"), state) << "the state read back is the state stored again";

    std::error_code ignored;
    fs::remove_all (home, ignored);
}

// The window's tests read the test hook's files while the app rewrites them: a read between the
// old file going and the new one coming found nothing, and a test read the editor as 0 wide.
TEST (TestHook, ItsFilesAreNeverFoundMissingOrHalfWritten)
{
    const auto home = freshHome();
    const juce::File folder (home.string());
    const juce::String texts[] = { "editor\t0 0 708 482\t" + juce::String::repeatedString ("a", 4000),
                                   "editor\t0 0 1508 994\t" + juce::String::repeatedString ("b", 9000) };
    ASSERT_TRUE (keld::standalone::TestHook::writeWhole (folder, "controls", texts[0]));

    std::atomic<bool> writing { true };
    std::thread writer ([&] {
        for (int i = 1; i <= 3000; ++i)
            keld::standalone::TestHook::writeWhole (folder, "controls", texts[i % 2]);
        writing = false;
    });

    int reads = 0, wrong = 0;
    while (writing)
    {
        const auto text = juce::String (readFile (home / "controls"));
        ++reads;
        wrong += text != texts[0] && text != texts[1] ? 1 : 0;
    }
    writer.join();
    EXPECT_EQ (wrong, 0) << "of " << reads << " reads";

    std::error_code ignored;
    fs::remove_all (home, ignored);
}
} // namespace
