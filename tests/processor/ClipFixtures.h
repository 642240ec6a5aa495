#pragma once

// MIDI clip fixtures built in code for the clip import tests.

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace keld::test
{
/** One note of a fixture: beats from the file's start; a negative length leaves the note-on
    without a note-off. */
struct N
{
    double beat;
    double length;
    int key;
    int velocity = 100;
    int channel = 1;
};

/** A track of notes at `ticks` ticks a beat. */
inline juce::MidiMessageSequence track (const std::vector<N>& notes, int ticks = 480)
{
    juce::MidiMessageSequence seq;
    for (const auto& n : notes)
    {
        seq.addEvent (juce::MidiMessage::noteOn (n.channel, n.key, (juce::uint8) n.velocity), n.beat * ticks);
        if (n.length >= 0.0)
            seq.addEvent (juce::MidiMessage::noteOff (n.channel, n.key), (n.beat + n.length) * ticks);
    }
    seq.sort();
    return seq;
}

/** Writes `midi` as a standard MIDI file of the given format, replacing what was there. */
inline juce::File writeMidiFile (const juce::File& file, const juce::MidiFile& midi, int format = 1)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk());
    EXPECT_TRUE (midi.writeTo (out, format));
    return file;
}
/** One event of a file written byte by byte: its tick and its message. */
struct RawEvent
{
    int tick;
    std::vector<juce::uint8> bytes;
};

/** Writes a standard MIDI file byte by byte, as another tool may write one: format 0 for one
    track, else 1; the events of each track in the order given; with `runningStatus` a status
    byte that repeats the one before it is left out. */
inline juce::File writeRawMidiFile (const juce::File& file, int ticksPerBeat,
                                    const std::vector<std::vector<RawEvent>>& tracks, bool runningStatus)
{
    juce::MemoryOutputStream out;
    out.write ("MThd", 4);
    out.writeIntBigEndian (6);
    out.writeShortBigEndian (tracks.size() == 1 ? 0 : 1);
    out.writeShortBigEndian ((short) tracks.size());
    out.writeShortBigEndian ((short) ticksPerBeat);

    for (const auto& events : tracks)
    {
        juce::MemoryOutputStream body;
        const auto quantity = [&body] (juce::uint32 v)   // a variable-length quantity
        {
            juce::uint8 groups[5];
            int n = 0;
            do { groups[n++] = (juce::uint8) (v & 0x7f); v >>= 7; } while (v != 0);
            while (n-- > 0)
                body.writeByte ((char) (groups[n] | (n > 0 ? 0x80 : 0)));
        };

        int tick = 0;
        juce::uint8 status = 0;
        for (const auto& e : events)
        {
            quantity ((juce::uint32) (e.tick - tick));
            tick = e.tick;
            const bool repeat = runningStatus && e.bytes[0] == status;
            body.write (e.bytes.data() + (repeat ? 1 : 0), e.bytes.size() - (repeat ? 1 : 0));
            status = e.bytes[0];
        }
        quantity (0);
        body.write ("\xff\x2f\x00", 3);   // end of track

        out.write ("MTrk", 4);
        out.writeIntBigEndian ((int) body.getDataSize());
        out << body.getMemoryBlock();
    }

    EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    return file;
}

/** How a file writes the note-off of a note whose note-on and note-off share a tick. */
struct SameTickConvention
{
    const char* name;
    bool offAsZeroVelocity;   // a note-on of velocity 0 rather than a note-off (0x80)
    bool offFirst;            // the note-off stands ahead of the note-on on their tick
    bool runningStatus;
};

inline const std::vector<SameTickConvention>& sameTickConventions()
{
    static const std::vector<SameTickConvention> conventions {
        { "note-offs after their note-ons", false, false, false },
        { "velocity-0 note-ons after their note-ons, running status", true, false, true },
        { "note-offs ahead of their note-ons", false, true, false },
        { "velocity-0 note-ons ahead of their note-ons, running status", true, true, true },
    };
    return conventions;
}

/** One track at 96 ticks a beat, written in `convention`, on channel 1 unless said:
    key 60 with no length at beat 0, struck again at beat 3 for 0.375 beats;
    key 62 with no length at beat 1, never struck again;
    key 67 at beat 1.5 for 0.25 beats, with a note-off of key 67 on channel 2 on its tick;
    key 64 at beat 2 for 0.25 beats, struck again legato there for 0.125 beats. */
inline std::vector<RawEvent> sameTickTrack (const SameTickConvention& convention)
{
    const auto on = [] (int tick, int key, int channel = 1) {
        return RawEvent { tick, { (juce::uint8) (0x90 + channel - 1), (juce::uint8) key, 100 } };
    };
    const auto off = [&convention] (int tick, int key, int channel = 1) {
        return convention.offAsZeroVelocity ? RawEvent { tick, { (juce::uint8) (0x90 + channel - 1), (juce::uint8) key, 0 } }
                                            : RawEvent { tick, { (juce::uint8) (0x80 + channel - 1), (juce::uint8) key, 64 } };
    };
    const auto noLength = [&] (int tick, int key) {
        return convention.offFirst ? std::vector<RawEvent> { off (tick, key), on (tick, key) }
                                   : std::vector<RawEvent> { on (tick, key), off (tick, key) };
    };

    std::vector<RawEvent> events;
    const auto add = [&events] (const std::vector<RawEvent>& more) { events.insert (events.end(), more.begin(), more.end()); };
    add (noLength (0, 60));
    add (noLength (96, 62));
    add ({ off (144, 67, 2), on (144, 67), off (168, 67) });
    add ({ on (192, 64), off (216, 64), on (216, 64), off (228, 64) });
    add ({ on (288, 60), off (324, 60) });
    return events;
}
} // namespace keld::test
