// An audio device type whose devices the test drives itself: `runBlocks` calls the device's callback
// on the test's thread, so a test decides exactly when and how often the frame plays a block.
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

namespace keld::test
{
class TestDevice final : public juce::AudioIODevice
{
public:
    explicit TestDevice (const juce::String& name) : juce::AudioIODevice (name, "Test") {}
    ~TestDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64, 256, 512 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int blockSize) override
    {
        sampleRate = rate;
        bufferSize = blockSize;
        activeOutputs = outputs;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();

        // A device whose sound server has stopped answering: closing waits until it answers.
        if (opened && closeWaitsFor != nullptr)
            closeWaitsFor->wait();

        opened = false;
    }

    /** While set, closing any test device that is open waits for this event. */
    inline static juce::WaitableEvent* closeWaitsFor = nullptr;

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback == nullptr || callback != nullptr)
            return;

        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }

    void stop() override
    {
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** Plays `count` blocks of the device's size (or of `samples` each). */
    void runBlocks (int count, int samples = 0)
    {
        const auto length = samples > 0 ? samples : bufferSize;
        juce::AudioBuffer<float> out (2, length);

        for (int i = 0; i < count && callback != nullptr; ++i)
            callback->audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, length, {});
    }

private:
    juce::AudioIODeviceCallback* callback = nullptr;
    double sampleRate = 48000.0;
    int bufferSize = 512;
    juce::BigInteger activeOutputs;
    bool opened = false;
};

/** Offers the devices "Test A" and "Test B". */
class TestDeviceType final : public juce::AudioIODeviceType
{
public:
    TestDeviceType() : juce::AudioIODeviceType ("Test") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray { "Test A", "Test B" };
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr || asInput ? -1 : getDeviceNames (false).indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return getDeviceNames (false).contains (outputName) ? new TestDevice (outputName) : nullptr;
    }
};

/** The device an `AudioDeviceManager` plays now, when it is a test device. */
inline TestDevice* currentTestDevice (juce::AudioDeviceManager& devices)
{
    return dynamic_cast<TestDevice*> (devices.getCurrentAudioDevice());
}
} // namespace keld::test
