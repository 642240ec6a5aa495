#include "app/FramePlayer.h"

namespace keld::standalone
{
namespace
{
/** Input taken into one block, counted as the framework's buffer stores it (6 bytes an event
    besides the message), so that the processor's buffers, sized when it is prepared, never grow. */
constexpr int inputBytesPerBlock = 8192;
constexpr int bytesPerBufferedEvent = 6;
/** Longer messages from an input (large system-exclusive dumps) are not taken. */
constexpr int maxInputMessageBytes = inputBytesPerBlock / 2;
} // namespace

FramePlayer::FramePlayer (SinkSource source, TimeSource clockToRead)
    : sinkSource (std::move (source)),
      timeSource (clockToRead),
      inputBytes ((size_t) input.maxMessageBytes())
{
    blockInput.ensureSize (midiBufferBytes);
    midi.ensureSize (midiBufferBytes);
}

FramePlayer::~FramePlayer()
{
    jassert (! prepared); // detach the player from its device first
    sender.stop (timeSource());
}

void FramePlayer::setProcessor (juce::AudioProcessor* processorToPlay)
{
    jassert (! prepared); // only while no device plays through the player
    processor = processorToPlay;
}

void FramePlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // A start that follows a start without a stop ends the first stream properly.
    endSoundingNotes();

    const auto rate = device->getCurrentSampleRate() > 0.0 ? device->getCurrentSampleRate() : 44100.0;
    maxChunk = juce::jmax (1, device->getCurrentBufferSizeSamples());

    const auto channels = processor == nullptr
                              ? 2
                              : juce::jmax (1, processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    audio.setSize (channels, maxChunk);
    blockInput.ensureSize (midiBufferBytes);
    midi.ensureSize (midiBufferBytes);

    {
        const juce::SpinLock::ScopedLockType writers (inputWriters);
        input.reset();
    }

    lastCallbackNs = timeSource();
    clock.start (rate, maxChunk);

    if (processor != nullptr)
    {
        processor->setRateAndBufferSizeDetails (rate, maxChunk);
        processor->prepareToPlay (rate, maxChunk);
    }

    sink = sinkSource ? sinkSource() : nullptr;

    if (sink != nullptr)
        sender.start (*sink);

    prepared = true;
}

void FramePlayer::audioDeviceStopped()
{
    endSoundingNotes();
}

void FramePlayer::endSoundingNotes()
{
    if (! prepared)
        return;

    prepared = false;
    const auto stopTime = timeSource();
    sender.stop (stopTime);

    if (processor != nullptr)
    {
        midi.clear();
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), maxChunk);

        {
            const juce::ScopedLock processing (processor->getCallbackLock());
            processor->processBlockBypassed (view, midi);
        }

        if (sink != nullptr)
            for (const auto event : midi)
                sink->send (event.data, event.numBytes, stopTime);

        processor->releaseResources();
    }

    sink = nullptr;
}

void FramePlayer::audioDeviceIOCallbackWithContext (const float* const*, int,
                                                    float* const* outputChannelData, int numOutputChannels,
                                                    int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    const auto now = timeSource();

    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (outputChannelData[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);

    if (! prepared || numSamples <= 0)
        return;

    // The device played these samples whatever happens below, so the clock counts them.
    clock.beginBlock (now, numSamples);

    if (processor == nullptr)
        return;

    const juce::GenericScopedTryLock<juce::CriticalSection> processing (processor->getCallbackLock());

    if (! processing.isLocked() || processor->isSuspended())
        return; // the input waits for the next block

    collectInput (now, numSamples);

    for (int start = 0; start < numSamples; start += maxChunk)
        playChunk (start, juce::jmin (maxChunk, numSamples - start));
}

void FramePlayer::collectInput (std::int64_t now, int numSamples) noexcept
{
    // Messages keep their spacing: what arrived since the last callback is spread over this one.
    blockInput.clear();
    const auto span = (double) juce::jmax<std::int64_t> (1, now - lastCallbackNs);
    int used = 0;
    MidiFifo::Header header;

    while (input.hasMessages())
    {
        if (used > 0 && used + input.nextSize() + bytesPerBufferedEvent > inputBytesPerBlock)
            break; // the rest goes into the next block

        if (! input.pop (header, inputBytes.data()))
            break;

        const auto place = (double) (header.timeNs - lastCallbackNs) / span;
        const auto sample = juce::jlimit (0, numSamples - 1, (int) (place * numSamples));
        blockInput.addEvent (inputBytes.data(), header.size, sample);
        used += header.size + bytesPerBufferedEvent;
    }

    lastCallbackNs = now;
}

void FramePlayer::playChunk (int start, int numSamples) noexcept
{
    midi.clear();
    midi.addEvents (blockInput, start, numSamples, -start);

    juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), numSamples);
    processor->processBlock (view, midi);

    if (sink == nullptr)
        return;

    for (const auto event : midi)
        sender.post (clock.timeOf (start + juce::jlimit (0, numSamples - 1, event.samplePosition)),
                     event.data, event.numBytes);
}

void FramePlayer::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();

    if (size > maxInputMessageBytes)
        return;

    const auto arrived = timeSource();
    const juce::SpinLock::ScopedLockType writers (inputWriters);
    input.push (arrived, message.getRawData(), size);
}
} // namespace keld::standalone
