// Starts the built standalone application the way a user does, lets it run, and quits it the way
// the desktop's interrupt does. The test program's HOME is a fresh temporary folder, so the app's
// settings land there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
using namespace std::chrono_literals;

struct Exit
{
    bool exited = false;
    int status = 0;
};

/** Waits up to `limit` for the child to end. */
Exit waitFor (pid_t pid, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        int status = 0;
        const pid_t r = waitpid (pid, &status, WNOHANG);
        if (r == pid)
            return { true, status };
        if (r < 0 || std::chrono::steady_clock::now() >= until)
            return {};
        std::this_thread::sleep_for (50ms);
    }
}

/** Starts the app, checks it stays up for `upFor`, then interrupts it and expects a clean exit. */
void oneRun (std::chrono::milliseconds upFor)
{
    const std::string app = KELD_APP_PATH;
    ASSERT_TRUE (std::filesystem::exists (app)) << app;

    char* argv[] = { const_cast<char*> (app.c_str()), nullptr };
    pid_t pid = 0;
    ASSERT_EQ (posix_spawn (&pid, app.c_str(), nullptr, nullptr, argv, environ), 0);

    const auto early = waitFor (pid, upFor);
    if (early.exited)
        FAIL() << "the app ended after less than " << upFor.count() << " ms, status " << early.status;

    ASSERT_EQ (kill (pid, SIGINT), 0);
    const auto end = waitFor (pid, 15s);
    if (! end.exited)
    {
        kill (pid, SIGKILL);
        waitFor (pid, 5s);
        FAIL() << "the app did not quit on an interrupt";
    }
    EXPECT_TRUE (WIFEXITED (end.status)) << "status " << end.status;
    EXPECT_EQ (WEXITSTATUS (end.status), 0);
}
} // namespace

TEST (StandaloneApp, StartsStaysUpAndQuitsCleanlyTwice)
{
    const char* home = std::getenv ("HOME");
    ASSERT_NE (home, nullptr);
    const auto settings = std::filesystem::path (home) / ".config" / "KELD TARN.settings";
    ASSERT_FALSE (std::filesystem::exists (settings)) << "HOME must be fresh";

    oneRun (4000ms);
    EXPECT_TRUE (std::filesystem::exists (settings)) << "the frame stores its settings on quit: " << settings;

    // A second start reads those settings back.
    oneRun (3000ms);
    EXPECT_TRUE (std::filesystem::exists (settings));
}
