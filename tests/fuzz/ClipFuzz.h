#pragma once

// The MIDI clip readers, one fuzz program per use. The first byte is the use's number (the ringer
// for a card or ringer clip, where 4..7 try indices past D; the harp's RATE for its lanes); the
// rest is the file. A clip must load as one undo step or be refused, and what loads must be
// playable and undoable.

#include "fuzz/FuzzProcessor.h"

namespace keld::fuzz
{
inline juce::MemoryBlock midiFileBytes (const juce::MidiFile& file)
{
    juce::MemoryBlock data;
    juce::MemoryOutputStream out (data, false);
    file.writeTo (out);
    out.flush();
    return data;
}

/** The seed clips' ticks per quarter note (at namespace scope: a local may not be a default
    argument's value). */
constexpr int seedPpq = 480;

/** Clips of every shape the readers care about, as standard MIDI files. */
inline std::vector<juce::MemoryBlock> clipSeeds()
{
    std::vector<juce::MemoryBlock> seeds;

    const auto withTrack = [&] (const juce::MidiMessageSequence& track, int timeFormat = seedPpq)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (timeFormat);
        file.addTrack (track);
        if (timeFormat < 0)
            file.setSmpteTimeFormat (25, 40);
        return file;
    };
    const auto note = [] (juce::MidiMessageSequence& s, int channel, int key, int velocity, double start, double length)
    {
        s.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) velocity), start * seedPpq);
        if (length > 0.0)
            s.addEvent (juce::MidiMessage::noteOff (channel, key), (start + length) * seedPpq);
    };

    {
        // Four bars of chords.
        juce::MidiMessageSequence s;
        const int chords[4][3] { { 57, 60, 64 }, { 53, 57, 60 }, { 48, 52, 55 }, { 55, 59, 62 } };
        for (int bar = 0; bar < 4; ++bar)
            for (int k : chords[bar])
                note (s, 1, k, 90, bar * 4.0, 3.9);
        s.updateMatchedPairs();
        seeds.push_back (midiFileBytes (withTrack (s)));
    }
    {
        // One bar of sixteenths with accents, starting late, no note-off on the last.
        juce::MidiMessageSequence s;
        for (int i = 0; i < 16; ++i)
            note (s, 2, 60 + (i * 5) % 19, i % 4 == 0 ? 120 : 70, 5.5 + i * 0.25, i == 15 ? 0.0 : 0.2);
        s.updateMatchedPairs();
        seeds.push_back (midiFileBytes (withTrack (s)));
    }
    {
        // Two tracks on several channels, a controller and a key struck again before its end.
        juce::MidiFile file;
        file.setTicksPerQuarterNote (96);
        juce::MidiMessageSequence a, b;
        a.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
        a.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        a.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 80), 48);
        a.addEvent (juce::MidiMessage::noteOff (1, 48), 200);
        b.addEvent (juce::MidiMessage::noteOn (10, 79, (juce::uint8) 127), 24);
        b.addEvent (juce::MidiMessage::noteOff (10, 79), 30);
        b.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
        file.addTrack (a);
        file.addTrack (b);
        seeds.push_back (midiFileBytes (file));
    }
    {
        // Twenty bars of a long melody (more bars than the town or a ringer clip keeps).
        juce::MidiMessageSequence s;
        for (int i = 0; i < 160; ++i)
            note (s, 1, 40 + (i * 7) % 48, 1 + (i * 13) % 127, i * 0.5, 0.4);
        s.updateMatchedPairs();
        seeds.push_back (midiFileBytes (withTrack (s)));
    }
    {
        // SMPTE time.
        juce::MidiMessageSequence s;
        note (s, 1, 60, 100, 0.0, 1.0);
        seeds.push_back (midiFileBytes (withTrack (s, -1)));
    }
    {
        // Only velocity-0 note-ons.
        juce::MidiMessageSequence s;
        s.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 0);
        seeds.push_back (midiFileBytes (withTrack (s)));
    }
    return seeds;
}

inline std::vector<juce::MemoryBlock> clipSeedsWithUseByte (std::initializer_list<int> firstBytes)
{
    std::vector<juce::MemoryBlock> seeds;
    for (const auto& clip : clipSeeds())
        for (int first : firstBytes)
        {
            juce::MemoryBlock seed (1, false);
            seed[0] = (char) first;
            seed.append (clip.getData(), clip.getSize());
            seeds.push_back (seed);
        }
    return seeds;
}

inline int runClip (const std::uint8_t* data, std::size_t size, KeldTarnProcessor::ClipUse use)
{
    if (size == 0)
        return 0;

    auto& rig = keld::fuzz::rig();
    rig.reset();
    auto& p = rig.p();

    int index = 0;
    if (use == KeldTarnProcessor::clipCard || use == KeldTarnProcessor::clipRingerClip)
        index = data[0] % 8;
    else if (use == KeldTarnProcessor::clipHarpLanes)
        p.harpParams[(size_t) keld::rowandel::rowRate]->setValueNotifyingHost ((float) (data[0] % 17) / 16.0f);

    const auto file = rig.writeScratch ("Fuzz Clip.mid", data + 1, size - 1);
    const auto status = p.loadClip (file, use, index);
    check (status.isNotEmpty(), "a clip load returned no status text");

    if (p.undoManager.canUndo())
    {
        rig.afterLoad();
        p.undoManager.undo();
        rig.checkHeldState();
    }
    return 0;
}
} // namespace keld::fuzz
