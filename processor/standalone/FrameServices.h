#pragma once

namespace keld::standalone
{
/** What the standalone frame offers the editor: the editor's MIDI menu opens the frame's audio and
    MIDI settings through it. Only the standalone application has a frame; in a plug-in host and
    in the tests `current()` is nullptr. Header only, so that the editor can ask without linking
    the frame. Message thread only. */
class FrameServices
{
public:
    virtual ~FrameServices() = default;

    /** Opens the audio and MIDI settings dialog (or brings it to the front). */
    virtual void showAudioSettingsDialog() = 0;

    /** The frame of the running application, or nullptr. */
    static FrameServices*& current() noexcept
    {
        static FrameServices* frame = nullptr;
        return frame;
    }
};
} // namespace keld::standalone
