// The standalone application: the settings file, the plug-in holder and, when the desktop has a
// display, the window. Without a display it plays without a window until it is told to quit.
#include "app/MainWindow.h"
#include "app/PluginHolder.h"
#include "app/TestHook.h"
#include "app/WindowManagerAtoms.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <thread>

#include <unistd.h>

namespace keld::standalone
{
namespace
{
std::atomic<bool> terminationRequested { false };

/** The steady clock in nanoseconds, read the way a signal handler may. */
std::int64_t steadyNowNs() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    return (std::int64_t) now.tv_sec * 1'000'000'000 + now.tv_nsec;
}

/** When the user first asked to quit (0: not yet). Every limit of the quit counts from here. */
std::atomic<std::int64_t> quitAskedNs { 0 };
static_assert (std::atomic<std::int64_t>::is_always_lock_free);

void noteQuitAsked() noexcept
{
    std::int64_t notYet = 0;
    quitAskedNs.compare_exchange_strong (notYet, steadyNowNs());
}

extern "C" void onTerminationSignal (int)
{
    noteQuitAsked();
    terminationRequested = true;
}

/** Ctrl+C (SIGINT), SIGTERM and SIGHUP end the application the way the window's close button
    does, so the notes sounding then are ended too, and the quit's time limit counts from the
    signal. A signal ignored when the application started (as SIGHUP under nohup) stays ignored;
    SIGINT is the framework's until here, which already took it over. */
void catchTerminationSignals()
{
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        struct sigaction previous = {};

        if (sigaction (signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;

        struct sigaction action = {};
        action.sa_handler = onTerminationSignal;
        sigemptyset (&action.sa_mask);
        sigaction (signalNumber, &action, nullptr);
    }
}

bool desktopHasDisplay()
{
   #if JUCE_LINUX || JUCE_BSD
    // Without DISPLAY the framework would try display :0 of this machine, which is not the user's
    // desktop when the application was started over ssh or as a service.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;
   #endif

    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

class StandaloneApp final : public juce::JUCEApplication,
                            private juce::Timer,
                            private juce::ChangeListener
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = applicationName;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return applicationName; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        catchTerminationSignals();
        startTimer (100);

        holder = std::make_unique<PluginHolder> (*properties.getUserSettings());
        deviceRunning = holder->isAudioDeviceRunning();
        holder->getDeviceManager().addChangeListener (this);

        if (desktopHasDisplay())
        {
            window = std::make_unique<MainWindow> (*holder);
            window->setVisible (true);
            testHook = TestHook::startIfAsked (*window);

            if (! deviceRunning)
                std::cerr << applicationName << ": " << noDeviceWords
                          << " Choose one in the window: Options > Audio/MIDI Settings...\n";
        }
        else if (deviceRunning)
        {
            std::cerr << applicationName << ": no display, so no window. Playing with the devices and the state"
                      << " of the last run; Ctrl+C (or SIGTERM) quits.\n";
        }
        else
        {
            std::cerr << applicationName << ": no display, so no window; and " << noDeviceWords
                      << " Choose one in the window (Options > Audio/MIDI Settings...) once the app runs on a"
                      << " display; the choice is kept for later runs in "
                      << properties.getUserSettings()->getFile().getFullPathName() << ". Ctrl+C (or SIGTERM) quits.\n";
        }
    }

    /** Every way of quitting ends here (the window's close button, the system asking, Ctrl+C,
        SIGTERM, SIGHUP, with or without a window). What matters is kept first: the state, the
        window's place, every sounding note ended, the device setup, and the settings file
        written; that saving is never cut short, however slow the disk. What follows may wait on
        the devices: a sound server that has stopped answering holds the audio device's closing
        for as long as it stays stopped, and the rest of the ending (the devices' and the
        framework's destructors) may wait on it too. So the device is given what is left of
        `quitLimitMs` after the user asked to quit, but at least `deviceFloorMs` after the saving,
        and the process ends `endingGraceMs` after that, whatever still waits. When the saving
        left the device only its floor, the terminal says what took the quit's time. */
    void shutdown() override
    {
        noteQuitAsked(); // for a quit that came another way
        const auto savingBeganNs = steadyNowNs();
        saveEverything();

        const QuitTimes times { quitAskedNs.load(), savingBeganNs, steadyNowNs() };
        endAt (times.deviceDeadlineNs() + endingGraceMs * 1'000'000, times);
        closeTheAudioDevice (times);

        holder.reset();
        properties.saveIfNeeded(); // written whole under another name, so an ending in it loses nothing
    }

    void systemRequestedQuit() override
    {
        noteQuitAsked();

        if (holder != nullptr)
            holder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            // Give the dialogs a moment to close, then ask again.
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    void timerCallback() override
    {
        if (terminationRequested.exchange (false))
            quit();
    }

    /** The devices changed (chosen in the settings, closed, restarted): the terminal hears when
        playing stops or starts again for want of an audio device. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        const bool running = holder != nullptr && holder->isAudioDeviceRunning();
        if (running == deviceRunning)
            return;

        deviceRunning = running;
        if (running)
            std::cerr << applicationName << ": playing with the audio device "
                      << holder->getDeviceManager().getCurrentAudioDevice()->getName() << ".\n";
        else
            std::cerr << applicationName << ": " << noDeviceWords << " Choose one in Options > Audio/MIDI Settings...\n";
    }

    /** When each part of the quit began and ended, on the steady clock in nanoseconds. */
    struct QuitTimes
    {
        std::int64_t askedNs, savingBeganNs, savedNs;

        /** What the audio device is given to close after the saving: what is left of the quit's
            limit, but never less than the floor. */
        std::int64_t deviceMs() const
        {
            const auto leftMs = quitLimitMs - (savedNs - askedNs) / 1'000'000;
            return juce::jlimit (deviceFloorMs, quitLimitMs, leftMs);
        }

        std::int64_t deviceDeadlineNs() const { return savedNs + deviceMs() * 1'000'000; }

        /** The device's deadline in whole milliseconds of the quit: `quitLimitMs` unless the
            saving took the time. */
        std::int64_t deviceDeadlineMsOfTheQuit() const { return (savedNs - askedNs) / 1'000'000 + deviceMs(); }

        /** Whether the saving (or what the app was doing when asked to quit) ran so late that
            the device got only its floor. */
        bool savingTookTheTime() const { return quitLimitMs - (savedNs - askedNs) / 1'000'000 < deviceFloorMs; }
    };

    /** The quit's first part, never cut short: the state, the window's place, every sounding
        note ended, the device setup and the settings file. */
    void saveEverything()
    {
        stopTimer();

        if (holder != nullptr)
        {
            holder->getDeviceManager().removeChangeListener (this);
            holder->savePluginState();
        }

        testHook.reset();
        window.reset(); // stores its place

        if (holder != nullptr)
            holder->stopPlayingForGood(); // ends every sounding note and stores the device setup

        TestHook::delaySavingIfAsked(); // only when a test asks
        properties.saveIfNeeded();
    }

    /** The audio device closes within its time; when the saving took the quit's time the
        terminal says so, and a device that did not close is left behind. */
    void closeTheAudioDevice (const QuitTimes& times)
    {
        if (holder == nullptr)
            return;

        const bool closed = holder->closeAudioDeviceWithin ((int) times.deviceMs());
        const auto closingNs = steadyNowNs() - times.savedNs;

        if (times.savingTookTheTime())
            tellWhatTookTheTime (times, closed, closingNs);

        if (! closed)
            leaveWithoutTheDevice (times);
    }

    static double seconds (std::int64_t ns) { return (double) ns / 1e9; }

    /** Everything is stored: from here the process ends at `endNs` even if the ending stops in a
        destructor that waits on a device (a thread of its own watches the time; the audio
        device's closing is given up before, at its own deadline). */
    static void endAt (std::int64_t endNs, const QuitTimes& times)
    {
        // Said with a plain write from a plain buffer: the streams and the strings may be going
        // with the rest of the ending by then.
        static char words[256];
        const int length = std::snprintf (words, sizeof (words),
                                          "%s: the devices did not let go within %.2f s of the quit; quitting without"
                                          " them. The state and the settings are saved.\n",
                                          applicationName, seconds (endNs - times.askedNs));
        std::thread ([length, endNs]
        {
            std::this_thread::sleep_for (std::chrono::nanoseconds (juce::jmax<std::int64_t> (0, endNs - steadyNowNs())));
            [[maybe_unused]] const auto written = ::write (STDERR_FILENO, words, (size_t) juce::jmax (0, length));
            std::_Exit (0);
        }).detach();
    }

    /** The saving took the quit's time: the terminal says how long each part took, so a slow
        disk (or a long task the quit had to wait for) is not taken for a sound server that does
        not answer. An audio device that did not close is told of by `leaveWithoutTheDevice`. */
    static void tellWhatTookTheTime (const QuitTimes& times, bool closed, std::int64_t closingNs)
    {
        char words[256];
        if (closed)
            std::snprintf (words, sizeof (words),
                           "%s: quitting took %.2f s finishing what the app was doing, %.2f s saving the state and"
                           " the settings and %.2f s closing the audio device.\n",
                           applicationName, seconds (times.savingBeganNs - times.askedNs),
                           seconds (times.savedNs - times.savingBeganNs), seconds (closingNs));
        else
            std::snprintf (words, sizeof (words),
                           "%s: quitting took %.2f s finishing what the app was doing and %.2f s saving the state and"
                           " the settings.\n",
                           applicationName, seconds (times.savingBeganNs - times.askedNs),
                           seconds (times.savedNs - times.savingBeganNs));
        std::cerr << words;
    }

    /** The audio device did not close in time: everything is stored, so the process ends here,
        without the framework's own ending (which would close the device again and wait). */
    [[noreturn]] static void leaveWithoutTheDevice (const QuitTimes& times)
    {
        std::cerr << applicationName << ": the audio device did not close within "
                  << (double) times.deviceDeadlineMsOfTheQuit() / 1000.0 << " s of the quit";
        if (times.savingTookTheTime())
            std::cerr << ", " << (double) times.deviceMs() / 1000.0 << " s after the saving";
        std::cerr << " (its sound server does not answer); quitting without closing it. The state and the settings"
                  << " are saved.\n";
        std::cout.flush();
        std::cerr.flush();
        std::_Exit (0);
    }

    /** How long after the user's quit the audio device has to close, but for the time the system
        takes to end its threads (tenths of a second on a busy machine): the state and the settings
        are stored well within it, and an audio device that answers closes well within it. */
    static constexpr std::int64_t quitLimitMs = 2500;
    /** What the audio device is given to close at least, however long the saving took (a slow
        disk, a quit that waited for a long task): one that answers closes well within it. */
    static constexpr std::int64_t deviceFloorMs = 500;
    /** What the rest of the ending may take past the limit (the devices' and the framework's
        destructors after a device that closed just in time). */
    static constexpr std::int64_t endingGraceMs = 250;
    static constexpr const char* noDeviceWords =
        "no audio device is open, so the instrument's clock does not run and nothing plays.";
    bool deviceRunning = false;

    // Made with the application, before the framework opens the display, and kept while it runs.
    WindowManagerAtoms windowManagerAtoms;
    juce::ApplicationProperties properties;
    std::unique_ptr<PluginHolder> holder;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<TestHook> testHook; // only for the end-to-end test
};
} // namespace
} // namespace keld::standalone

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new keld::standalone::StandaloneApp();
}
