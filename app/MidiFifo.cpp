/*
 * Keeps timed MIDI messages in a fixed byte ring whose read and write positions a
 * `juce::AbstractFifo` tracks. Each record is an 8-byte time, a 4-byte size and then the message
 * bytes. `push` reserves the whole record at once and writes it as one byte stream that may wrap
 * past the ring's end. `pop` reads the header, then the body, and releases both together, so the
 * reader never sees half a record; `nextSize` peeks at the size without taking anything.
 */
#include "app/MidiFifo.h"

#include <cstring>

namespace keld::standalone
{
namespace
{
// 12 bytes: the 8-byte time followed by the 4-byte size.
constexpr int headerBytes = (int) (sizeof (std::int64_t) + sizeof (std::int32_t));
}

// At least 14 bytes, so `maxMessageBytes` is at least 14 - 1 - 12 = 1.
MidiFifo::MidiFifo (int capacityBytes)
    : ring ((size_t) juce::jmax (headerBytes + 2, capacityBytes), true),
      capacity (juce::jmax (headerBytes + 2, capacityBytes)),
      fifo (capacity)
{
}

int MidiFifo::maxMessageBytes() const noexcept
{
    // The framework's FIFO keeps one slot free.
    return capacity - 1 - headerBytes;
}

void MidiFifo::copyIn (int start, const void* source, int numBytes) noexcept
{
    // Splits the copy at the ring's end: with capacity 100, start 96 and 8 bytes, 4 go to the end
    // and 4 to the front; without a wrap the second copy is of zero bytes.
    const auto first = juce::jmin (numBytes, capacity - start);
    std::memcpy (ring.get() + start, source, (size_t) first);
    std::memcpy (ring.get(), static_cast<const juce::uint8*> (source) + first, (size_t) (numBytes - first));
}

void MidiFifo::copyOut (int start, void* dest, int numBytes) const noexcept
{
    const auto first = juce::jmin (numBytes, capacity - start);
    std::memcpy (dest, ring.get() + start, (size_t) first);
    std::memcpy (static_cast<juce::uint8*> (dest) + first, ring.get(), (size_t) (numBytes - first));
}

bool MidiFifo::push (std::int64_t timeNs, const juce::uint8* data, int size) noexcept
{
    if (data == nullptr || size <= 0 || size > maxMessageBytes())
        return false;

    const auto total = headerBytes + size;

    if (fifo.getFreeSpace() < total)
        return false;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (total, start1, size1, start2, size2);
    jassert (size1 + size2 == total);

    // The free space is one run of the ring that may wrap, so the record is written as one
    // stream of bytes from start1 on.
    const auto size32 = (std::int32_t) size;
    copyIn (start1, &timeNs, (int) sizeof (timeNs));
    // Each field's offset wraps on its own, because the header itself may straddle the ring's end.
    copyIn ((start1 + (int) sizeof (timeNs)) % capacity, &size32, (int) sizeof (size32));
    copyIn ((start1 + headerBytes) % capacity, data, size);
    fifo.finishedWrite (total);
    return true;
}

bool MidiFifo::pop (Header& header, juce::uint8* bytes) noexcept
{
    if (fifo.getNumReady() < headerBytes)
        return false;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // Only finds where the oldest record starts; nothing is consumed until `finishedRead`.
    fifo.prepareToRead (headerBytes, start1, size1, start2, size2);

    std::int32_t size32 = 0;
    copyOut (start1, &header.timeNs, (int) sizeof (header.timeNs));
    copyOut ((start1 + (int) sizeof (header.timeNs)) % capacity, &size32, (int) sizeof (size32));
    header.size = (int) size32;

    // A record is always written whole, so its bytes are there once its header is.
    jassert (fifo.getNumReady() >= headerBytes + header.size);
    copyOut ((start1 + headerBytes) % capacity, bytes, header.size);
    fifo.finishedRead (headerBytes + header.size);
    return true;
}

bool MidiFifo::hasMessages() const noexcept
{
    return fifo.getNumReady() > 0;
}

int MidiFifo::nextSize() const noexcept
{
    if (fifo.getNumReady() < headerBytes)
        return 0;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead (headerBytes, start1, size1, start2, size2);
    std::int32_t size32 = 0;
    // Skips the time and reads only the size field.
    copyOut ((start1 + (int) sizeof (std::int64_t)) % capacity, &size32, (int) sizeof (size32));
    return (int) size32;
}

void MidiFifo::reset() noexcept
{
    fifo.reset();
}
} // namespace keld::standalone
