#pragma once

// Raw MIDI from outside the instrument (the host's input, a clip file) as the instrument reads it.

#include <juce_audio_basics/juce_audio_basics.h>

namespace keld
{
/** Whether an event is a channel message (status 0x80..0xEF) that cannot be read: a data byte
    its status needs is missing or has its high bit set. Every receiver reads such a byte as a new
    status, so the message means nothing certain (a note or not, which key) and would be read one
    way here and another way by the synthesizer. */
inline bool isBrokenChannelMessage (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes <= 0 || data[0] < 0x80 || data[0] >= 0xf0)
        return false;

    const int needed = juce::MidiMessage::getMessageLengthFromFirstByte (data[0]);
    if (numBytes < needed)
        return true;
    for (int i = 1; i < needed; ++i)
        if (data[i] >= 0x80)
            return true;
    return false;
}
} // namespace keld
