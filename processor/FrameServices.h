#pragma once

#include <juce_core/juce_core.h>

namespace keld::standalone
{
/** What the standalone frame offers the editor: the editor's MIDI menu opens the frame's audio and
    MIDI settings through it, the status line shows the frame's standing notice, and the tower and
    harp panels say so while no audio device runs. Only the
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

    /** Whether an audio device is open and running, as the device itself says. The instrument
        plays only in the device's callbacks: while none runs nothing sounds, and the engines'
        display snapshots stand as the last block left them. */
    virtual bool isAudioDeviceRunning() const { return true; }

    /** Whether the instrument's audio device runs: the frame's answer, and always in a plug-in
        host (which has no frame, and calls the processor only from its running device). */
    static bool audioDeviceRuns()
    {
        const auto* frame = current();
        return frame == nullptr || frame->isAudioDeviceRunning();
    }

    /** The frame of the running application, or nullptr. */
    static FrameServices*& current() noexcept
    {
        static FrameServices* frame = nullptr;
        return frame;
    }
};
} // namespace keld::standalone
