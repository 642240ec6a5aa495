#pragma once

#include "look/WindowOnly.h"

// A take as a Standard MIDI File: the bytes its events become, the name it gets and the folder it
// is kept in. The bytes are a pure function of the events and the tempo; only `write` touches
// the disk.

#include "core/TakeQueue.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace keld::tarn::take
{
constexpr int ticksPerBeat = 960;
constexpr int beatsPerBar = 4;
constexpr int ticksPerBar = ticksPerBeat * beatsPerBar;

/** Where a take lies on the beat line: it starts at the bar line at or before its first event
    and holds `bars` whole bars of four beats up to its last event. */
struct Span
{
    double barStart = 0.0;
    int bars = 0;

    /** The bars the file and its name count: at least one. */
    int shownBars() const noexcept { return std::max (1, bars); }
};

/** Whether any event starts a note; a take without one writes no file. */
bool hasNoteStart (const std::vector<TakeEvent>& events);

/** The take's bar line and bar count. Its start is the earlier of the first tempo marker and the
    earliest note event (the earliest note event when there is no marker); its end is the latest
    event, markers included. */
Span spanOf (const std::vector<TakeEvent>& events);

/** The tempo event's microseconds per quarter note: 60,000,000 / bpm rounded, or 3,000,000 for a
    tempo of 20 BPM or less. */
int microsecondsPerQuarter (double bpm);

/** The whole file: format 1, one track, 960 ticks a quarter note; the tempo `bpm` at tick 0, then
    the notes from the take's bar line in the order of `sortedEvents` (sorted by beat, as the
    processor leaves a stopped take), with running status, and a tempo event on each tick where
    a tempo marker brings a new tempo (the last marker's of a tick; ahead of the tick's notes),
    so that every note sounds at the second it was played. A note end without a started note is
    left out; a note end never shares the tick of its note's start (it moves one tick on). Notes
    still sounding at the end close on the last tick of the last bar, or right after the last
    written event when that lies later; the track ends right after its last event. */
std::vector<std::uint8_t> fileBytes (const std::vector<TakeEvent>& sortedEvents, double bpm);

/** The take's file name without extension, as in "INIT 120bpm 4 bars": the preset name made safe
    as a file name (a fixed name when nothing of it is left), the tempo rounded, the bars shown. */
juce::String name (const juce::String& presetName, double bpm, int bars);

/** Music / Harbrook / KELD TARN / Takes in the user's Music folder. Not created here. */
juce::File folder();

/** The first file of "<name>.mid", "<name>(2).mid", "<name>(3).mid" ... in `folder` that does not
    exist yet. */
juce::File freeFile (const juce::File& folder, const juce::String& name);

/** Writes `bytes` as the new file `file` through one buffered stream. Returns whether all of it
    reached the disk; when a write fails after the file was opened, the partial file is removed. */
bool write (const juce::File& file, const std::vector<std::uint8_t>& bytes);
} // namespace keld::tarn::take
