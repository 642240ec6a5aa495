#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace keld::standalone
{
/** What the end-to-end test of the window reads from the running application: started only when
    the environment variable KELD_TARN_TEST_HOOK names a folder. Every 100 ms, when anything in it
    changed, it writes into that folder:
      "status"    the editor's status line as shown (empty when none shows);
      "controls"  one line per control of the editor that shows: its name, its kind, its screen
                  rectangle (x y w h), its value and its text, tab-separated; and a first line
                  "editor" with the editor's screen rectangle, the skin, the view in front and what is open
                  over it (random, reset, history, thanks), and its native window; then one line
                  of kind "popup" per window of its own that shows besides the main one (a popup
                  menu is named "menu").
    Each file is written whole under another name and then renamed, so a reader never sees half a
    file nor a moment without one. Without the variable the application makes no hook and writes nothing. */
class TestHook final : private juce::Timer
{
public:
    /** The hook for `window`, or none when the variable is not set. */
    static std::unique_ptr<TestHook> startIfAsked (juce::Component& window);

    /** Exists only for the test of a quit whose saving is slow (a slow disk): when the environment
        variable KELD_TARN_TEST_SLOW_SAVING_MS holds a number of milliseconds, waits that long (10 s
        at most) before the quit writes the settings file. It can only add a delay; without the
        variable (or with anything but a positive number in it) it returns at once. Works with or
        without a window. */
    static void delaySavingIfAsked();

    /** Writes `text` into `folder`'s file `name` whole: into a file beside it first, which then
        takes the old one's place in one rename, so a reader finds either the old text or the new,
        never half a file and never no file. False when it could not be written. */
    static bool writeWhole (const juce::File& folder, const juce::String& name, const juce::String& text);

    ~TestHook() override;

private:
    TestHook (juce::Component& window, const juce::File& folder);
    void timerCallback() override;
    void write (const juce::String& name, const juce::String& text, juce::String& lastWritten);

    juce::Component::SafePointer<juce::Component> window;
    juce::File folder;
    juce::String lastStatus, lastControls;
};
} // namespace keld::standalone
