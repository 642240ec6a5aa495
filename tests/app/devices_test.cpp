// The audio devices the standalone frame can play from.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
juce::StringArray deviceTypeNames (juce::AudioDeviceManager& devices)
{
    juce::StringArray names;
    for (auto* type : devices.getAvailableDeviceTypes())
        names.add (type->getTypeName());
    return names;
}

#if JUCE_LINUX || JUCE_BSD
// A JACK server may hold the sound card; the frame must be able to play through it. The framework
// loads libjack only when it scans, so the type is offered whether or not JACK is installed.
TEST (AudioDevices, TheJackDeviceTypeIsOffered)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::AudioDeviceManager devices;
    const auto names = deviceTypeNames (devices);
    EXPECT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ").toStdString();
    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ").toStdString();
}
#endif
} // namespace
