#include "editor/TakeFile.h"

#include "editor/SafeFileName.h"

#include <cmath>
#include <limits>
#include <memory>

namespace keld::tarn::take
{
namespace
{
constexpr int numChannels = 16;
constexpr int numNotes = 128;
const char* const fallbackName = "TAKE";

/** The track's bytes as they are written: each event after its delta time, a channel event
    without its status byte when it repeats the previous one's. Bytes go straight into a buffer
    that grows ahead of them (a long take holds millions of events). */
class Track
{
public:
    explicit Track (size_t expectedEvents) : data (expectedEvents * 4 + 64) {}

    void tempo (std::int64_t tick, int microseconds)
    {
        auto* out = delta (room(), tick);
        for (int b : { 0xFF, 0x51, 0x03, microseconds >> 16, microseconds >> 8, microseconds })
            *out++ = (std::uint8_t) b;
        written (out);
        status = -1;
    }

    void channelEvent (std::int64_t tick, int statusByte, int data1, int data2)
    {
        auto* out = delta (room(), tick);
        if (statusByte != status)
            *out++ = (std::uint8_t) statusByte;
        status = statusByte;
        *out++ = (std::uint8_t) data1;
        *out++ = (std::uint8_t) data2;
        written (out);
    }

    /** The end of the track, right after its last event; returns the track's bytes. */
    std::vector<std::uint8_t> end()
    {
        auto* out = delta (room(), lastTick);
        for (int b : { 0xFF, 0x2F, 0x00 })
            *out++ = (std::uint8_t) b;
        written (out);
        data.resize (used);
        return std::move (data);
    }

    std::int64_t lastTick = 0;

private:
    static constexpr size_t maxEventBytes = 16; // a delta of up to ten bytes, then at most six

    std::uint8_t* room()
    {
        if (used + maxEventBytes > data.size())
            data.resize (data.size() * 2 + maxEventBytes);
        return data.data() + used;
    }

    void written (const std::uint8_t* end) { used = (size_t) (end - data.data()); }

    /** The time since the last event as a variable-length number; never backwards. */
    std::uint8_t* delta (std::uint8_t* out, std::int64_t tick)
    {
        auto value = (std::uint64_t) std::max<std::int64_t> (0, tick - lastTick);
        lastTick = std::max (lastTick, tick);

        int shift = 0;
        while (shift < 63 && (value >> (shift + 7)) != 0)
            shift += 7;
        for (; shift > 0; shift -= 7)
            *out++ = (std::uint8_t) (((value >> shift) & 0x7F) | 0x80);
        *out++ = (std::uint8_t) (value & 0x7F);
        return out;
    }

    std::vector<std::uint8_t> data;
    size_t used = 0;
    int status = -1;
};

/** The tick of `beat` from the take's bar line `origin`, to the nearest tick; never before it. */
std::int64_t tickOf (double beat, double origin)
{
    const double ticks = (beat - origin) * ticksPerBeat;
    return ticks > 0.0 ? (std::int64_t) (ticks + 0.5) : 0;
}

/** A tempo the file holds from `tick` on. */
struct TempoChange
{
    std::int64_t tick;
    int microseconds;
};

/** The take's tempo at tick 0, then each tempo marker's from its tick: markers on one tick give the
    last one's, a tempo the file already holds is not written again, and a marker without a tempo
    changes nothing. */
std::vector<TempoChange> tempoChanges (const std::vector<TakeEvent>& sortedEvents, double bpm, double barStart)
{
    std::vector<TempoChange> changes { { 0, microsecondsPerQuarter (bpm) } };
    for (const auto& e : sortedEvents)
    {
        if (! e.isTempoMarker() || ! (e.tempo > 0.0f))
            continue;
        const TempoChange change { tickOf (e.beat, barStart), microsecondsPerQuarter (e.tempo) };
        if (change.tick <= changes.back().tick)
        {
            changes.back().microseconds = change.microseconds;
            if (changes.size() > 1 && changes[changes.size() - 2].microseconds == change.microseconds)
                changes.pop_back();
        }
        else if (change.microseconds != changes.back().microseconds)
            changes.push_back (change);
    }
    return changes;
}

/** The notes of the take as they are written: how many of each (channel, note) sound, the tick
    of each one's latest start, and the note ends that wait one tick because they fell on it. */
class Notes
{
public:
    Notes (Track& t, double barStart) : track (t), origin (barStart) {}

    void add (const TakeEvent& e)
    {
        const auto tick = tickOf (e.beat, origin);
        reach (tick);

        const int channel = std::clamp ((int) e.channel, 1, numChannels);
        const int slot = (channel - 1) * numNotes + (e.note & 0x7F);
        if (e.on)
        {
            track.channelEvent (tick, 0x90 | (channel - 1), e.note & 0x7F, std::clamp ((int) e.velocity, 1, 127));
            ++sounding[(size_t) slot];
            lastStart[(size_t) slot] = tick;
        }
        else if (sounding[(size_t) slot] > 0)
        {
            --sounding[(size_t) slot];
            if (lastStart[(size_t) slot] < tick)
                end (slot, tick);
            else
            {
                waiting.push_back (slot);
                waitingTick = tick + 1;
            }
        }
    }

    /** A new tempo from `tick` on, after the note ends that wait for an earlier tick. */
    void tempo (const TempoChange& change)
    {
        reach (change.tick);
        track.tempo (change.tick, change.microseconds);
    }

    /** Ends what still sounds: on the last tick of the take's bars, never before what was
        written already nor on a note's own start. */
    void close (int shownBars)
    {
        writeWaiting();
        const std::int64_t lastBarTick = (std::int64_t) shownBars * ticksPerBar - 1;
        for (int slot = 0; slot < numChannels * numNotes; ++slot)
            for (int n = sounding[(size_t) slot]; n > 0; --n)
                end (slot, std::max ({ lastBarTick, track.lastTick, lastStart[(size_t) slot] + 1 }));
    }

private:
    /** Writes the note ends that wait for a tick before `tick` or on it. */
    void reach (std::int64_t tick)
    {
        if (! waiting.empty() && tick >= waitingTick)
            writeWaiting();
    }

    void end (int slot, std::int64_t tick) { track.channelEvent (tick, 0x80 | (slot / numNotes), slot % numNotes, 0); }

    void writeWaiting()
    {
        for (int slot : waiting)
            end (slot, waitingTick);
        waiting.clear();
    }

    Track& track;
    double origin;
    std::vector<int> sounding = std::vector<int> ((size_t) (numChannels * numNotes), 0);
    std::vector<std::int64_t> lastStart = std::vector<std::int64_t> ((size_t) (numChannels * numNotes), -1);
    std::vector<int> waiting;
    std::int64_t waitingTick = 0;
};

void putWord (std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back ((std::uint8_t) (value >> (8 * i)));
}
} // namespace

//==================================================================================================
bool hasNoteStart (const std::vector<TakeEvent>& events)
{
    return std::any_of (events.begin(), events.end(), [] (const TakeEvent& e) { return e.on && ! e.isTempoMarker(); });
}

Span spanOf (const std::vector<TakeEvent>& events)
{
    double start = std::numeric_limits<double>::infinity();
    double last = -std::numeric_limits<double>::infinity();
    bool markerSeen = false;
    for (const auto& e : events)
    {
        if (! e.isTempoMarker() || ! markerSeen)
            start = std::min (start, e.beat);
        markerSeen = markerSeen || e.isTempoMarker();
        last = std::max (last, e.beat);
    }
    if (events.empty())
        return {};

    Span span;
    span.barStart = std::floor (start * 0.25 + 0.000001) * 4.0;
    span.bars = (int) std::ceil ((std::max (last, span.barStart) - span.barStart) * 0.25 - 0.000001);
    return span;
}

int microsecondsPerQuarter (double bpm)
{
    return bpm > 20.0 ? (int) std::round (60000000.0 / bpm) : 3000000;
}

std::vector<std::uint8_t> fileBytes (const std::vector<TakeEvent>& sortedEvents, double bpm)
{
    const auto span = spanOf (sortedEvents);

    const auto tempi = tempoChanges (sortedEvents, bpm, span.barStart);

    Track track (sortedEvents.size());
    Notes notes (track, span.barStart);
    auto nextTempo = tempi.begin();
    for (const auto& e : sortedEvents)
    {
        if (e.isTempoMarker())
            continue;
        for (const auto tick = tickOf (e.beat, span.barStart); nextTempo != tempi.end() && nextTempo->tick <= tick; ++nextTempo)
            notes.tempo (*nextTempo);
        notes.add (e);
    }
    for (; nextTempo != tempi.end(); ++nextTempo)
        notes.tempo (*nextTempo);
    notes.close (span.shownBars());
    const auto data = track.end();

    std::vector<std::uint8_t> file { 'M', 'T', 'h', 'd' };
    file.reserve (data.size() + 22);
    putWord (file, 6, 4);
    putWord (file, 1, 2);               // format 1
    putWord (file, 1, 2);               // one track
    putWord (file, ticksPerBeat, 2);
    for (char c : { 'M', 'T', 'r', 'k' })
        file.push_back ((std::uint8_t) c);
    putWord (file, (std::uint32_t) data.size(), 4);
    file.insert (file.end(), data.begin(), data.end());
    return file;
}

//==================================================================================================
juce::String name (const juce::String& presetName, double bpm, int bars)
{
    const auto text = safeFileName (presetName, fallbackName) + " " + juce::String ((juce::int64) std::llround (bpm)) + "bpm "
                      + juce::String (std::max (1, bars)) + (bars < 2 ? " bar" : " bars");
    return safeFileName (text, fallbackName); // held to the length of a legal file name
}

juce::File folder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Harbrook")
        .getChildFile ("KELD TARN")
        .getChildFile ("Takes");
}

juce::File freeFile (const juce::File& takes, const juce::String& takeName)
{
    auto file = takes.getChildFile (takeName + ".mid");
    for (int number = 2; file.exists(); ++number)
        file = takes.getChildFile (takeName + "(" + juce::String (number) + ").mid");
    return file;
}

bool write (const juce::File& file, const std::vector<std::uint8_t>& bytes)
{
    auto out = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (! out->openedOk())
        return false;

    bool written = out->write (bytes.data(), bytes.size());
    out->flush();
    written = written && out->getStatus().wasOk();
    out.reset();

    // A short write leaves the stream's status good: the size on disk tells.
    written = written && file.getSize() == (juce::int64) bytes.size();
    if (! written)
        file.deleteFile();
    return written;
}
} // namespace keld::tarn::take
