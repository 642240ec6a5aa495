// The standalone application: the settings file, the plug-in holder and, when the desktop has a
// display, the window. Without a display it plays without a window until it is told to quit.
#include "processor/standalone/MainWindow.h"
#include "processor/standalone/PluginHolder.h"
#include "processor/standalone/TestHook.h"
#include "processor/standalone/WindowManagerAtoms.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>

namespace keld::standalone
{
namespace
{
std::atomic<bool> terminationRequested { false };

extern "C" void onTerminationSignal (int)
{
    terminationRequested = true;
}

/** SIGTERM and SIGHUP end the application the way an interrupt does (the framework looks after
    SIGINT), so the notes sounding then are ended too. A signal ignored when the application
    started (as under nohup) stays ignored. */
void catchTerminationSignals()
{
    for (const auto signalNumber : { SIGTERM, SIGHUP })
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
        written. Then the audio device closes within a time limit; a sound server that has
        stopped answering holds that closing for as long as it stays stopped, so past the limit
        the application leaves without it. */
    void shutdown() override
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
        {
            holder->stopPlayingForGood(); // ends every sounding note and stores the device setup
            properties.saveIfNeeded();

            if (! holder->closeAudioDeviceWithin (deviceCloseLimitMs))
                leaveWithoutTheDevice();
        }

        holder.reset();
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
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

    /** The audio device did not close in time: everything is stored, so the process ends here,
        without the framework's own ending (which would close the device again and wait). */
    [[noreturn]] static void leaveWithoutTheDevice()
    {
        std::cerr << applicationName << ": the audio device did not close within " << deviceCloseLimitMs / 1000
                  << " s (its sound server does not answer); quitting without closing it. The state and the"
                  << " settings are saved.\n";
        std::cout.flush();
        std::cerr.flush();
        std::_Exit (0);
    }

    static constexpr int deviceCloseLimitMs = 3000;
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
