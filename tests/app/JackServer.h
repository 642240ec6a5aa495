// A JACK server of a test's own, with a dummy sound card (no sound hardware needed): the audio
// device the application plays by, which the test can stop (SIGSTOP, a server that no longer
// answers) and let go on. It ends with the test whatever happens, stopped or not, and with the test
// program if that is killed.
#pragma once

#include "AppProcess.h"

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace keld::test
{
class JackServer
{
public:
    /** Starts the server "keld-test-<name>" and waits up to 10 s for its ports; `log` gets what it
        says. A name of its own for each test, the same at every run: a server that was killed
        leaves its name registered with JACK (which serves at most eight), and the next server of
        that name takes the entry over. */
    JackServer (const std::string& name, const fs::path& log) : serverName ("keld-test-" + name), logFile (log)
    {
        // A server that failed at its start (seen once while another server was starting on the
        // machine) is tried again.
        for (int attempt = 0; attempt < 3 && ! ready; ++attempt)
            ready = launch();
    }

    ~JackServer() { end(); }

    JackServer (const JackServer&) = delete;
    JackServer& operator= (const JackServer&) = delete;

    /** Whether it came up and serves its dummy card's ports. */
    bool isReady() const { return ready; }

    /** The environment a client of this server needs. */
    std::vector<std::string> clientEnvironment() const
    {
        return { "JACK_DEFAULT_SERVER=" + serverName, "JACK_NO_START_SERVER=1" };
    }

    /** Whether the server lists a port whose name begins with `prefix` (only while it runs). */
    bool listsPort (const std::string& prefix) const
    {
        if (stopped || pid <= 0)
            return false;
        const auto listing = fs::path (logFile).replace_extension (".ports");
        const auto lsp = spawnWith ({ "/usr/bin/jack_lsp" }, environmentWith ({ "JACK_" }, clientEnvironment()), listing,
                                    true);
        if (lsp <= 0 || ! waitFor (lsp, std::chrono::seconds (10)).exited)
        {
            if (lsp > 0)
            {
                kill (lsp, SIGKILL);
                waitFor (lsp, std::chrono::seconds (5));
            }
            return false;
        }
        const auto text = "\n" + readFile (listing);
        return text.find ("\n" + prefix) != std::string::npos;
    }

    /** Stops the server (SIGSTOP): it holds on to its clients and answers none of them. True once
        it is stopped. */
    bool stop()
    {
        if (pid <= 0 || kill (pid, SIGSTOP) != 0)
            return false;
        int status = 0;
        stopped = waitpid (pid, &status, WUNTRACED) == pid && WIFSTOPPED (status);
        return stopped;
    }

    /** Lets it go on (SIGCONT), then ends it. A server that lost a client while it was stopped
        takes some seconds to end, waiting for the client in vain. */
    void end()
    {
        if (pid <= 0)
            return;
        kill (pid, SIGCONT);
        stopped = false;
        if (endWithin (std::chrono::seconds (30)))
            return;

        // Killed, it leaves its name registered: a server of the same name, ended cleanly, clears it.
        kill (pid, SIGKILL);
        waitFor (pid, std::chrono::seconds (5));
        pid = -1;
        if (launch())
            endWithin (std::chrono::seconds (30));
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitFor (pid, std::chrono::seconds (5));
            pid = -1;
        }
    }

    /** What the server said, for a failure's report. */
    std::string log() const { return readFile (logFile); }

private:
    /** Starts the server; true once it serves. */
    bool launch()
    {
        const char* jackd = "/usr/bin/jackd";
        if (access (jackd, X_OK) != 0)
            return false;

        std::vector<std::string> argv { jackd, "--no-realtime", "-n", serverName, "-d", "dummy", "-r", "48000",
                                        "-p", "512" };
        auto env = environmentWith ({ "JACK_" }, { "JACK_NO_AUDIO_RESERVATION=1" });
        auto args = cStrings (argv);
        auto envp = cStrings (env);
        const auto logPath = logFile.string();
        const pid_t parent = getpid();

        pid = fork();
        if (pid == 0)
        {
            // Killed with the test program, even stopped.
            prctl (PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit (1);
            const int out = open (logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            const int in = open ("/dev/null", O_RDONLY);
            if (out >= 0)
            {
                dup2 (out, STDOUT_FILENO);
                dup2 (out, STDERR_FILENO);
            }
            if (in >= 0)
                dup2 (in, STDIN_FILENO);
            execve (jackd, args.data(), envp.data());
            _exit (127);
        }

        for (int i = 0; i < 100 && pid > 0 && ! serves(); ++i)
        {
            if (waitFor (pid, std::chrono::milliseconds (100)).exited)
                pid = -1;
        }
        if (pid > 0 && serves())
            return true;
        if (pid > 0 && ! endWithin (std::chrono::seconds (10)))
        {
            kill (pid, SIGKILL);
            waitFor (pid, std::chrono::seconds (5));
        }
        pid = -1;
        return false;
    }

    /** Asks the server to end (SIGTERM) and waits up to `limit`; true when it ended. */
    bool endWithin (std::chrono::seconds limit)
    {
        kill (pid, SIGTERM);
        if (! waitFor (pid, limit).exited)
            return false;
        pid = -1;
        return true;
    }

    bool serves() const { return listsPort ("system:playback_1"); }

    std::string serverName;
    fs::path logFile;
    pid_t pid = -1;
    bool ready = false, stopped = false;
};
} // namespace keld::test
