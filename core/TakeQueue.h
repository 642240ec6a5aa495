#pragma once

// Take events and the one-way queue that carries them from an engine (audio thread) to the
// processor's take list (message thread). One queue per engine: the engine's block is the only
// writer, KeldTarnProcessor::drainTake the only reader. No locks, no allocation, no waiting.

#include "core/Clock.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace keld
{

/** One recorded event, copied whole between the threads. */
struct TakeEvent
{
    double beat = 0.0;       // time in beats, on the take's clock (TakeClock)
    std::int32_t note = 0;   // 0..127; -1 marks a tempo marker
    std::int32_t velocity = 0; // 1..127 for a note-on; 0 for a note-off and for a marker
    std::int32_t channel = 1;  // 1..16 for a note event; 0 in a marker
    bool on = false;         // true for a note-on
    float tempo = 0.0f;      // BPM, in a marker only

    bool isTempoMarker() const noexcept { return note < 0; }

    static TakeEvent tempoMarker (double beatValue, float bpm) noexcept
    {
        TakeEvent e;
        e.beat = beatValue;
        e.note = -1;
        e.velocity = 0;
        e.channel = 0;
        e.on = false;
        e.tempo = bpm;
        return e;
    }

    static TakeEvent noteOn (double beatValue, int noteNumber, int vel, int chan) noexcept
    {
        TakeEvent e;
        e.beat = beatValue;
        e.note = noteNumber;
        e.velocity = vel;
        e.channel = chan;
        e.on = true;
        return e;
    }

    static TakeEvent noteOff (double beatValue, int noteNumber, int chan) noexcept
    {
        TakeEvent e;
        e.beat = beatValue;
        e.note = noteNumber;
        e.velocity = 0;
        e.channel = chan;
        e.on = false;
        return e;
    }
};

/** Single-writer, single-reader queue of take events over a fixed array.
    At most capacity - 1 events wait (one slot always stays free). */
class TakeFifo
{
public:
    static constexpr int capacity = 16384;

    TakeFifo() noexcept = default;
    TakeFifo (const TakeFifo&) = delete;
    TakeFifo& operator= (const TakeFifo&) = delete;

    /** What a full queue dropped: every event, and the tempo markers among them. */
    struct Dropped
    {
        int events = 0;
        int markers = 0;
    };

    /** Writer side (audio thread). Copies the event into the next free slot and then publishes
        it; drops it when the queue is full, and counts it (a tempo marker as a marker). Never
        waits, never allocates. */
    bool push (const TakeEvent& event) noexcept
    {
        if (fifo.getFreeSpace() < 1)
        {
            (event.isTempoMarker() ? droppedMarkers : droppedNotes).fetch_add (1, std::memory_order_relaxed);
            return false;
        }

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 > 0)
            slots[(size_t) start1] = event;
        else if (size2 > 0)
            slots[(size_t) start2] = event;
        else
            return false;

        fifo.finishedWrite (1);
        return true;
    }

    /** Reader side (message thread). Copies up to maxCount of the oldest waiting events, in queue
        order, into dest and releases them. Returns how many were copied. */
    int read (TakeEvent* dest, int maxCount) noexcept
    {
        if (dest == nullptr || maxCount <= 0)
            return 0;

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (maxCount, start1, size1, start2, size2);

        for (int i = 0; i < size1; ++i)
            dest[i] = slots[(size_t) (start1 + i)];
        for (int i = 0; i < size2; ++i)
            dest[size1 + i] = slots[(size_t) (start2 + i)];

        const int n = size1 + size2;
        fifo.finishedRead (n);
        return n;
    }

    /** Reader side. What was dropped for a full queue since the last call: each drop is told
        once. */
    Dropped collectDropped() noexcept
    {
        const int markers = droppedMarkers.exchange (0, std::memory_order_relaxed);
        const int notes = droppedNotes.exchange (0, std::memory_order_relaxed);
        return { notes + markers, markers };
    }

    int getNumReady() const noexcept { return fifo.getNumReady(); }
    int getFreeSpace() const noexcept { return fifo.getFreeSpace(); }

private:
    std::array<TakeEvent, (size_t) capacity> slots {};
    juce::AbstractFifo fifo { capacity };
    std::atomic<int> droppedNotes { 0 };
    std::atomic<int> droppedMarkers { 0 };
};

/** The time line a take is stamped on, the same for both engines and every mode: the processor's
    count of samples (Playhead::sample), which only moves forward, read as beats at the block's
    tempo. A take starts the line at its first block, on the beat its tempo marker carries (the
    engine's own beat there, so that a take in a playing host stands on the host's bars); from
    there it follows the samples alone. A host that stops, loops or jumps, or an engine clock
    that starts again at 0 after a silence, leaves it where it is: a looping host's passes lie one
    after another. A new tempo continues the line from where it stands, so that the beats add up
    the samples at each block's tempo. Plain data; audio thread. */
struct TakeClock
{
    /** A tempo closer than this share of the line's to it leaves the line as it is: a host's
        rounding of one tempo, no more than a take file rounds a tempo to (a whole microsecond a
        quarter note, a millionth at 120 BPM); the beats then drift by a millisecond in 17 minutes
        at most. */
    static constexpr double sameTempo = 1.0e-6;

    BeatLine line;                 // beats over the processor's samples
    std::int64_t blockSample = 0;  // the processor's sample at the current block's first

    /** Every block, before the engine makes a note: the block begins at the processor's sample
        `sample`. */
    void enterBlock (std::int64_t sample) noexcept { blockSample = sample; }

    /** The take's first block: the line passes through `beat` at the block's first sample. */
    void start (double beat, double samplesPerBeat) noexcept { line.start (beat, blockSample, samplesPerBeat); }

    /** Every later block of the take, at its tempo: a new one goes on from the block's first
        sample, on the beat the line has reached there. Returns whether the tempo changed here. */
    bool follow (double samplesPerBeat) noexcept
    {
        if (std::abs (samplesPerBeat - line.samplesPerBeat) <= sameTempo * line.samplesPerBeat)
            return false;
        line.start (line.beatAt (blockSample), blockSample, samplesPerBeat);
        return true;
    }

    /** The beat of sample `offset` of the current block. */
    double beatAt (std::int64_t offset) const noexcept { return line.beatAt (blockSample + offset); }
};

/** The take switch as the audio thread holds it for one block: the message thread's takeArmed,
    read once as the block begins, before anything is pushed, and kept to the block's end. A take
    switched off while a block runs so gets all of that block, and a block that begins after the
    switch-off pushes nothing more for it (KeldTarnProcessor::stopTake waits for the blocks begun
    before its switch-off, and only for those). The processor reads it at the start of its block,
    ahead of the note-offs it has the engines send before their shares; an engine run on its own
    reads it at the start of its share. Plain data; audio thread. */
struct TakeSwitch
{
    bool armed = false;     // takeArmed as the block in progress read it
    bool readAhead = false; // the processor read it for the engine's share to come

    /** The start of a block, before anything is pushed: reads takeArmed for the whole block (in
        the single order of all threads' sequentially consistent operations, which the
        processor's count of blocks begun and stopTake's switch-off take part in); a take switched
        off ends here. */
    void read (const std::atomic<bool>& takeArmed, bool& takeActive) noexcept
    {
        armed = takeArmed.load (std::memory_order_seq_cst);
        if (! armed)
            takeActive = false;
        readAhead = true;
    }

    /** The start of the engine's share: keeps what the processor read as the block began, or,
        when nobody did, reads it now. */
    void enterShare (const std::atomic<bool>& takeArmed, bool& takeActive) noexcept
    {
        if (! readAhead)
            read (takeArmed, takeActive);
        readAhead = false;
    }
};

/** Once per block, in the engine's share: brings the engine's own switch in line with the block's
    reading. Returns true in the one block in which recording has just turned on, when the engine
    pushes its tempo marker. */
inline bool followTakeSwitch (const TakeSwitch& reading, bool& active) noexcept
{
    if (reading.armed == active)
        return false;
    active = reading.armed;
    return active;
}

/** Every block of a take after its first, once its tempo is known: the take's clock follows it,
    and a new tempo is marked in the take on the beat where it begins (a block's first sample),
    so that a take file plays each part of the take at its own tempo. One marker a block at most,
    and none while the tempo stays: a host's ramp marks each block it moves in. */
inline void followTakeTempo (TakeClock& clock, TakeFifo& fifo, double samplesPerBeat, double bpm) noexcept
{
    if (clock.follow (samplesPerBeat))
        fifo.push (TakeEvent::tempoMarker (clock.beatAt (0), (float) bpm));
}

} // namespace keld

namespace keld::tarn
{
/** The take's event and queue keep the names the processor and the editor know them by. */
using keld::TakeClock;
using keld::TakeEvent;
using keld::TakeFifo;
using keld::TakeSwitch;
} // namespace keld::tarn
