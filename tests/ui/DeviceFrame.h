#pragma once
// The standalone's frame as the editor sees it, with an audio device that runs or not and a
// standing notice of the test's choosing: the application's frame while it lives.

#include "processor/FrameServices.h"

namespace keld::test::ui
{
struct DeviceFrame : keld::standalone::FrameServices
{
    /** The frame's notice while no audio device runs. */
    static constexpr const char* noDeviceNotice =
        "NO AUDIO DEVICE  |  NOTHING PLAYS UNTIL ONE RUNS  |  CHOOSE ONE IN OPTIONS > AUDIO/MIDI SETTINGS";

    DeviceFrame() { current() = this; }
    ~DeviceFrame() override { current() = nullptr; }
    void showAudioSettingsDialog() override {}
    juce::String getStandingNotice() const override { return notice; }
    bool isAudioDeviceRunning() const override { return running; }

    /** A device stops or starts, and the frame's notice with it. */
    void setRunning (bool isRunning)
    {
        running = isRunning;
        notice = isRunning ? juce::String() : juce::String (noDeviceNotice);
    }

    bool running = false;
    juce::String notice { noDeviceNotice };
};
} // namespace keld::test::ui
