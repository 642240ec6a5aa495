// The notes of a MIDI clip: note-ons paired with what ends them, for both clip imports.

#include "processor/ClipImport.h"

#include "processor/MidiBytes.h"

#include <algorithm>
#include <array>
#include <limits>

namespace keld
{
std::vector<PairedNote> pairNotes (const juce::MidiMessageSequence& events, size_t maxNotes)
{
    // Per channel and key: the note that sounds, and note-offs that ended none on one tick.
    struct Key
    {
        int sounding = -1;
        double spareTick = std::numeric_limits<double>::quiet_NaN();
        int spare = 0;
    };
    std::array<Key, 16 * 128> keys {};

    std::vector<PairedNote> notes;
    const auto end = [&notes] (int index, double tick)
    {
        notes[(size_t) index].end = tick;
        notes[(size_t) index].ended = true;
    };

    for (const auto* event : events)
    {
        const auto& m = event->message;
        if (isBrokenChannelMessage (m.getRawData(), m.getRawDataSize()))
            continue;   // a key or velocity byte that is a status: no note to anyone

        const bool off = m.isNoteOff (true);
        if (! off && ! m.isNoteOn (false))
            continue;

        const double tick = m.getTimeStamp();
        auto& key = keys[(size_t) ((m.getChannel() - 1) * 128 + m.getNoteNumber())];

        if (key.sounding >= 0)
        {
            end (key.sounding, tick);   // by its note-off, or struck again
            key.sounding = -1;
            if (off)
                continue;
        }
        else if (off)
        {
            key.spare = key.spareTick == tick ? key.spare + 1 : 1;
            key.spareTick = tick;
            continue;
        }

        if (notes.size() >= maxNotes)
            continue;

        notes.push_back ({ tick, tick, false, m.getNoteNumber(), (int) m.getVelocity() });
        if (key.spare > 0 && key.spareTick == tick)
        {
            --key.spare;
            end ((int) notes.size() - 1, tick);
        }
        else
        {
            key.sounding = (int) notes.size() - 1;
        }
    }

    return notes;
}

NoteBeats beatsOf (const PairedNote& note, double ticksPerBeat, double shortest) noexcept
{
    const double start = note.start / ticksPerBeat;
    const double end = note.ended ? note.end / ticksPerBeat : start + 0.25;
    return { start, std::max (end - start, shortest) };
}
} // namespace keld
