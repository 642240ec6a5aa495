#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace keld::standalone
{
/** A one-way queue of MIDI messages, each with a time in nanoseconds, kept in a fixed ring of
    bytes. One thread writes and one thread reads; neither ever waits or allocates. A message that
    does not fit into the free space is dropped, and the writer is told so. */
class MidiFifo
{
public:
    /** The ring holds `capacityBytes` bytes; each message takes its size plus a small header. */
    explicit MidiFifo (int capacityBytes);

    /** The largest message that fits into an empty queue. */
    int maxMessageBytes() const noexcept;

    /** Writer: adds a message. False (and nothing added) when it is empty or does not fit. */
    bool push (std::int64_t timeNs, const juce::uint8* data, int size) noexcept;

    /** What `pop` hands back besides the bytes. */
    struct Header
    {
        std::int64_t timeNs = 0;
        int size = 0;
    };

    /** Reader: takes the oldest message, copying its bytes into `bytes`, which must have room for
        `maxMessageBytes()`. False when the queue is empty. */
    bool pop (Header& header, juce::uint8* bytes) noexcept;

    /** Reader: true when a message waits. */
    bool hasMessages() const noexcept;

    /** Reader: the number of bytes of the oldest message, 0 when none waits. */
    int nextSize() const noexcept;

    /** Empties the queue. Only while neither side is using it. */
    void reset() noexcept;

private:
    void copyIn (int start, const void* source, int numBytes) noexcept;
    void copyOut (int start, void* dest, int numBytes) const noexcept;

    juce::HeapBlock<juce::uint8> ring;
    int capacity;
    juce::AbstractFifo fifo;

    JUCE_DECLARE_NON_COPYABLE (MidiFifo)
};
} // namespace keld::standalone
