#pragma once

#include <juce_core/juce_core.h>

namespace keld::standalone
{
/** What the standalone frame offers the editor: the editor's MIDI menu opens the frame's audio and
    MIDI settings through it, and the status line shows the frame's standing notice. Only the
    standalone application has a frame; in a plug-in host and in the tests `current()` is nullptr.
    Header only, so that the editor can ask without linking the frame. Message thread only. */
class FrameServices
{
public:
    virtual ~FrameServices() = default;

    /** Opens the audio and MIDI settings dialog (or brings it to the front). */
    virtual void showAudioSettingsDialog() = 0;

    /** A status text that holds for as long as the frame's situation lasts (no audio device
        runs, so nothing plays), for the window to show whenever it has nothing else to say;
        empty when all is well. */
    virtual juce::String getStandingNotice() const { return {}; }

    /** The frame of the running application, or nullptr. */
    static FrameServices*& current() noexcept
    {
        static FrameServices* frame = nullptr;
        return frame;
    }
};
} // namespace keld::standalone
