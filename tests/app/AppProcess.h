// Starts the built standalone application the way a user does, in a home folder of the test's own
// (HOME, the configuration and music folders), on a given display or none, with its error output
// kept in a file; then watches it and quits it the way the desktop or a terminal does.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace keld::test
{
namespace fs = std::filesystem;

struct Exit
{
    bool exited = false;
    int status = 0;
};

/** Waits up to `limit` for the child to end. */
inline Exit waitFor (pid_t pid, std::chrono::milliseconds limit)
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
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
}

inline std::string readFile (const fs::path& path)
{
    std::ifstream in (path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline fs::path freshHome()
{
    std::string pattern = (fs::temp_directory_path() / "keld-app-home-XXXXXX").string();
    const char* made = mkdtemp (pattern.data());
    return made != nullptr ? fs::path (made) : fs::path();
}

/** This environment without the variables named, plus `added` ("NAME=value" each). */
inline std::vector<std::string> environmentWith (const std::vector<std::string>& removedPrefixes,
                                                 const std::vector<std::string>& added)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        bool removed = false;
        for (const auto& prefix : removedPrefixes)
            removed = removed || entry.rfind (prefix, 0) == 0;
        if (! removed)
            env.push_back (entry);
    }
    env.insert (env.end(), added.begin(), added.end());
    return env;
}

/** The strings as the C array that exec wants (ending in a null), pointing into `strings`. */
inline std::vector<char*> cStrings (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}

/** Runs `argv` with the environment `env`, its error output (and, with `bothOutputs`, its
    standard output) into `errorsFile`. Returns the child's id, or -1. */
inline pid_t spawnWith (std::vector<std::string> argv, std::vector<std::string> env, const fs::path& errorsFile,
                        bool bothOutputs = false)
{
    auto args = cStrings (argv);
    auto envp = cStrings (env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (bothOutputs)
        posix_spawn_file_actions_adddup2 (&actions, STDERR_FILENO, STDOUT_FILENO);

    pid_t pid = -1;
    const auto spawned = posix_spawn (&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    return spawned == 0 ? pid : -1;
}

/** The application, started in `home` on `display` (nullopt: DISPLAY unset), with `extra`
    ("NAME=value" each) added to its environment; nothing of a JACK server, a test hook or a
    slowed saving of this environment reaches it. Killed, if it still runs, when this goes. */
class AppProcess
{
public:
    AppProcess (const fs::path& homeToUse, const std::optional<std::string>& display,
                const std::vector<std::string>& extra = {})
        : home (homeToUse), errorsFile (home / "stderr.txt")
    {
        std::vector<std::string> added { "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                         "XDG_MUSIC_DIR=" + (home / "Music").string() };
        if (display)
            added.push_back ("DISPLAY=" + *display);
        added.insert (added.end(), extra.begin(), extra.end());

        pid = spawnWith ({ KELD_APP_PATH },
                         environmentWith ({ "DISPLAY=", "HOME=", "XDG_CONFIG_HOME=", "XDG_MUSIC_DIR=", "JACK_",
                                            "KELD_TARN_TEST_HOOK=", "KELD_TARN_TEST_SLOW_SAVING_MS=" },
                                          added),
                         errorsFile);
    }

    ~AppProcess()
    {
        if (running())
        {
            kill (pid, SIGKILL);
            waitFor (pid, std::chrono::seconds (5));
        }
    }

    bool started() const { return pid > 0; }
    bool running() const { return pid > 0 && ! ended.exited; }

    /** Waits up to `limit` for the application to end by itself; true if it did. */
    bool endsWithin (std::chrono::milliseconds limit)
    {
        if (running())
            ended = waitFor (pid, limit);
        return ended.exited;
    }

    /** Sends `signal`, and returns at once. */
    void send (int signal)
    {
        if (running())
            kill (pid, signal);
    }

    /** Sends `signal` and waits for the application to end; false when it did not within 15 s. */
    bool quit (int signal)
    {
        if (! running())
            return false;
        kill (pid, signal);
        return endsWithin (std::chrono::seconds (15));
    }

    /** The exit status, once it ended by exiting; -1 otherwise. */
    int exitStatus() const { return ended.exited && WIFEXITED (ended.status) ? WEXITSTATUS (ended.status) : -1; }

    /** What it has written to its error output so far. */
    std::string errors() const { return readFile (errorsFile); }

private:
    fs::path home, errorsFile;
    pid_t pid = -1;
    Exit ended;
};
} // namespace keld::test
