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
} // namespace keld::test
