#pragma once
// Take files in tests: read back by the framework, and the faults a take file must not have.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace keld::test
{
/** The one track of a MIDI file, in ticks (in seconds, by the file's tempo events, when
    `inSeconds`); empty when the bytes are no MIDI file of one track. */
inline juce::MidiMessageSequence readTake (const void* data, size_t size, int* timeFormat = nullptr, bool inSeconds = false)
{
    juce::MemoryInputStream in (data, size, false);
    juce::MidiFile file;
    if (! file.readFrom (in, false) || file.getNumTracks() != 1)
        return {};
    if (timeFormat != nullptr)
        *timeFormat = file.getTimeFormat();
    if (inSeconds)
        file.convertTimestampTicksToSeconds();
    return *file.getTrack (0);
}

inline juce::MidiMessageSequence readTake (const std::vector<std::uint8_t>& bytes, int* timeFormat = nullptr)
{
    return readTake (bytes.data(), bytes.size(), timeFormat);
}

/** The one track of a MIDI file, its times in seconds as a player hears them. */
inline juce::MidiMessageSequence readTakeInSeconds (const std::vector<std::uint8_t>& bytes)
{
    return readTake (bytes.data(), bytes.size(), nullptr, true);
}

/** Faults of a take read back: an event before the one before it, a note end with nothing
    sounding, a note that ends on the tick it starts (a reader puts that end first), a note that
    never ends. Notes of one key are ended oldest first. */
inline std::vector<juce::String> noteFaults (const juce::MidiMessageSequence& seq)
{
    std::vector<juce::String> faults;
    std::map<std::pair<int, int>, std::vector<double>> sounding; // (channel, note) -> start ticks
    double previous = 0.0;
    for (const auto* held : seq)
    {
        const auto& m = held->message;
        const double t = m.getTimeStamp();
        if (t < previous)
            faults.push_back ("backwards at " + juce::String (t));
        previous = t;
        const std::pair<int, int> key { m.getChannel(), m.getNoteNumber() };
        if (m.isNoteOn())
            sounding[key].push_back (t);
        else if (m.isNoteOff())
        {
            auto& starts = sounding[key];
            if (starts.empty())
                faults.push_back ("end with nothing sounding at " + juce::String (t));
            else
            {
                if (starts.front() >= t)
                    faults.push_back ("note of no length at " + juce::String (t));
                starts.erase (starts.begin());
            }
        }
    }
    for (const auto& [key, starts] : sounding)
        if (! starts.empty())
            faults.push_back ("note " + juce::String (key.second) + " never ends");
    return faults;
}
} // namespace keld::test
