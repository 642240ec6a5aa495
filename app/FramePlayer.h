#pragma once

#include "app/MidiFifo.h"
#include "app/MidiSender.h"
#include "app/OutputClock.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace keld::standalone
{
/** Plays a processor from an audio device: MIDI from the enabled inputs goes into the next block,
    the output is silent, and the block's MIDI leaves through a `MidiSender`, each event at the
    time of its sample plus one constant latency.

    Whenever the device stops (quit, a reset, another audio device or MIDI output chosen), the
    player first sends what still waits, then runs one bypassed block, in which the processor ends
    every note it is sounding, and sends those note-offs before the stop returns. So no note is
    left hanging on the synthesizer.

    The processor is changed only while the player is not attached to a device. The audio thread
    never waits, allocates or throws here: input and output travel through fixed queues, and the
    processor's callback lock is only tried. */
class FramePlayer : public juce::AudioIODeviceCallback,
                    public juce::MidiInputCallback
{
public:
    /** Asked at every start of the device for where the MIDI goes; nullptr sends it nowhere. The
        sink must stay valid until the device stops. */
    using SinkSource = std::function<MidiSink*()>;

    /** The clock the player reads: the steady clock, or a test's own. */
    using TimeSource = std::int64_t (*)() noexcept;

    explicit FramePlayer (SinkSource, TimeSource = &nowNs);
    ~FramePlayer() override;

    /** The processor to play, or nullptr. Only while the player is not attached to a device. */
    void setProcessor (juce::AudioProcessor*);
    juce::AudioProcessor* getProcessor() const noexcept { return processor; }

    /** The delay between a sample's place in the stream and its MIDI leaving. */
    std::int64_t getLatencyNs() const noexcept { return clock.latencyNs(); }

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;

    /** Room for the MIDI of one block, and for the input that waits for the next. */
    static constexpr int midiBufferBytes = 1 << 16;

private:
    void collectInput (std::int64_t now, int numSamples) noexcept;
    void playChunk (int start, int numSamples) noexcept;
    void endSoundingNotes();

    SinkSource sinkSource;
    TimeSource timeSource;
    MidiSink* sink = nullptr;
    juce::AudioProcessor* processor = nullptr;
    bool prepared = false;
    int maxChunk = 512;

    juce::AudioBuffer<float> audio;
    juce::MidiBuffer blockInput, midi;

    MidiFifo input { midiBufferBytes };
    juce::SpinLock inputWriters;
    std::vector<juce::uint8> inputBytes;
    std::int64_t lastCallbackNs = 0;

    OutputClock clock;
    MidiSender sender;

    JUCE_DECLARE_NON_COPYABLE (FramePlayer)
};
} // namespace keld::standalone
