#include "harp/Engine.h"

#include "core/Numbers.h"

#include <algorithm>
#include <cmath>

namespace keld::rowandel
{
namespace
{
/** The canon's note: mirrored around the middle string (and pulled back into the scale) when
    CANON INVERT is on, then moved by CANON INTERVAL in the scale. */
int canonNote (int note, const bool flags[12], bool invert, int axis, int degrees) noexcept
{
    if (invert)
    {
        note = juce::jlimit (0, 127, 2 * axis - note);

        if (! flags[pitchClass (note)])
        {
            bool found = false;
            for (int distance = 1; distance <= 11 && ! found; ++distance)
            {
                for (const int candidate : { note - distance, note + distance })
                {
                    if (candidate >= 0 && candidate <= 127 && flags[pitchClass (candidate)])
                    {
                        note = candidate;
                        found = true;
                        break;
                    }
                }
            }
        }
    }

    return moveDegrees (note, degrees, flags);
}
} // namespace

// ---------------------------------------------------------------------------------------------

void Engine::emitWithCanon (int sample, int note, int velocity, int channel, int length, std::uint8_t kind,
                            const Values& values, double stepBeats)
{
    const auto sendOrQueue = [this] (int at, int n, int vel, int ch, int len, std::uint8_t k)
    {
        // While the clock plays, a note that starts after the step waits in the queue like one
        // for a later block: the clock hands it over when it gets there, after the notes that
        // sound before it, so that a line note between the two still ends the earlier one.
        const bool now = at < blockLength && (clockSample < 0 || at <= clockSample);

        if (now)
        {
            noteOn (std::max (at, 0), n, vel, ch, len, k);
        }
        else if (queuedCount < maxQueued)
        {
            queuedNotes[(size_t) queuedCount++] = { at, n, vel, ch, len, k };
        }
        else if (at < blockLength)
        {
            noteOn (std::max (at, 0), n, vel, ch, len, k); // no room to wait: it plays as placed
        }
        // else: the queue is full and the note is lost
    };

    sendOrQueue (sample, note, velocity, channel, length, kind);

    if (! isOn (values[rowCanonOn]))
        return;

    bool flags[12];
    keyScaleFlags (flags, values);

    const bool invert = isOn (values[rowCanonInvert]) && stringCount > 0 && sortedCount > 0;
    const int axis = sortedCount > 0 ? sortedNotes[(size_t) (sortedCount / 2)] : 0;
    const int degrees = getCanonIntervalDegrees (intValue (values[rowCanonInterval], 0, 14));
    const int copyNote = canonNote (juce::jlimit (0, 127, note), flags, invert, axis, degrees);

    // The delay in steps, then in samples (halves away from zero).
    const int delayChoice = intValue (values[rowCanonDelay], 0, 8);
    const double beatsOfStep = std::max (stepBeats, 1.0e-6);
    double steps = 0.0;
    if (delayChoice <= 5)
        steps = (double) getCanonDelaySteps (delayChoice);
    else if (delayChoice == 6)
        steps = 1.0 / beatsOfStep;
    else if (delayChoice == 7)
        steps = 2.0 / beatsOfStep;
    else
        steps = (double) std::max (beatsPerBar, 1) / beatsOfStep;

    const double delay = std::round (steps * stepBeats * samplesPerBeat);
    const double copySample = juce::jlimit (-2.0e9, 2.0e9, (double) sample + delay);

    const int copyVelocity = roundLimited ((double) velocity * (double) values[rowCanonVelocity], 1, 127);
    const int copyChannel = intValue (values[rowCanonChannel], 1, 16);

    sendOrQueue ((int) copySample, copyNote, copyVelocity, copyChannel, length, noteCanon);
}

// ---------------------------------------------------------------------------------------------

void Engine::noteOn (int sample, int note, int velocity, int channel, int length, std::uint8_t kind)
{
    channel = juce::jlimit (1, 16, channel);
    note = juce::jlimit (0, 127, note);
    length = std::max (length, minNoteSamples);

    // The notes that have ended by now end first.
    endNotesBefore (sample + 1);

    // One note on one channel never overlaps itself: a copy placed ahead shortens (or drops)
    // the new note, a copy still sounding ends where the new one starts.
    for (int i = soundingCount - 1; i >= 0; --i)
    {
        const SoundingNote entry = sounding[(size_t) i];
        if (entry.note != note || entry.channel != channel)
            continue;

        if (entry.start > sample)
        {
            if (entry.start - sample < 2)
                return;
            length = std::min (length, entry.start - 1 - sample);
        }
        else
        {
            endHarpNote (channel, note, std::max (entry.start, std::min (sample, entry.end)));

            for (int j = i + 1; j < soundingCount; ++j)
                sounding[(size_t) (j - 1)] = sounding[(size_t) j];
            --soundingCount;
        }
    }

    if (soundingCount >= maxSounding || ! roomForNote())
        return;

    // A key passed through on this channel and pitch already sounds it: the harp's note joins
    // that note rather than striking it a second time.
    const int vel = juce::jlimit (1, 127, velocity);
    if (! keyPassedHolds (channel, note))
        output.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) vel), sample);
    sounding[(size_t) soundingCount++] = { note, channel, sample, sample + length };

    countHit (note, kind);

    // The take gets the note's end where it ends (endHarpNote): a note can be cut short, and the
    // take's clock may take a new tempo before the note's planned end.
    if (takeActive)
        takeFifo.push (TakeEvent::noteOn (takeClock.beatAt (sample), note, vel, channel));
}

void Engine::endNotesBefore (int limit)
{
    int kept = 0;
    for (int i = 0; i < soundingCount; ++i)
    {
        const SoundingNote entry = sounding[(size_t) i];
        if (entry.end < limit)
            endHarpNote (entry.channel, entry.note, std::max (entry.end, 0));
        else
            sounding[(size_t) kept++] = entry;
    }
    soundingCount = kept;
}

bool Engine::harpSounds (int channel, int note, int sample) const noexcept
{
    for (int i = 0; i < soundingCount; ++i)
    {
        const auto& entry = sounding[(size_t) i];
        if (entry.note == note && entry.channel == channel && entry.start <= sample)
            return true;
    }
    return false;
}

void Engine::endHarpNote (int channel, int note, int sample)
{
    // A key passed through on this channel and pitch still holds the note: it sounds on until
    // that key is released.
    if (! keyPassedHolds (channel, note))
        output.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), sample);

    // The harp's note ends here all the same, and the take, which holds the harp's notes alone,
    // ends it here, on this block's take clock.
    if (takeActive)
        takeFifo.push (TakeEvent::noteOff (takeClock.beatAt (sample), note, channel));
}

namespace
{
    // A note event in a juce::MidiBuffer: its sample (4 bytes), its size (2) and 3 bytes of MIDI.
    constexpr int noteEventBytes = 4 + 2 + 3;

    // The densest steady playing: 48 strings struck four times a step, each with a canon copy;
    // each note's on and off.
    constexpr int densestStepBytes = 48 * 4 * 2 * 2 * noteEventBytes;

    // Room beyond the notes, never taken by them: for what the block appends after the harp's
    // output (the note-offs of an instrument that stood down) and the harp's own stand-down.
    constexpr int fixedOutputRoom = 32768;

    constexpr int largestPreparedBlock = 65536;
} // namespace

int Engine::outputRoomFor (double rate, int maximumBlockSize) noexcept
{
    const int block = std::clamp (maximumBlockSize > 0 ? maximumBlockSize : defaultMaximumBlock, 1, largestPreparedBlock);
    const double densestStepSamples = std::max (rate, 1.0) * 60.0 / maxTempo * getRateBeats (0, 4) * 0.5;
    const double steps = std::ceil ((double) block / densestStepSamples) + 1.0;
    return fixedOutputRoom + (int) steps * densestStepBytes;
}

bool Engine::roomForNote() const noexcept
{
    // Its note-on, and the note-offs of every sounding note and its own, besides what the block
    // keeps for its passed events and its clock.
    const int needed = noteEventBytes * (soundingCount + 2);
    return output.data.size() + needed + outputKeep <= outputRoom - fixedOutputRoom;
}

void Engine::countHit (int note, std::uint8_t kind) noexcept
{
    // Hits per string for the display: the string of this note, else the first of its pitch class.
    if (stringCount <= 0)
        return;

    const int count = std::min (stringCount, maxStrings);
    int hit = -1;
    for (int s = 0; s < count && hit < 0; ++s)
        if (strings[(size_t) s].note == note)
            hit = s;
    for (int s = 0; s < count && hit < 0; ++s)
        if (pitchClass (strings[(size_t) s].note) == pitchClass (note))
            hit = s;
    if (hit < 0)
        return;

    if (kind == noteLeft)
    {
        ++leftHits[(size_t) hit];
    }
    else if (kind == noteCanon)
    {
        ++canonHits[(size_t) hit];
    }
    else
    {
        ++rightHits[(size_t) hit];
        lastRightString = hit;
    }
}

// ---------------------------------------------------------------------------------------------

void Engine::handOverDue (int before)
{
    while (queuedCount > 0)
    {
        int first = -1;
        for (int i = 0; i < queuedCount; ++i)
        {
            const int at = queuedNotes[(size_t) i].sample;
            if (at < before && (first < 0 || at < queuedNotes[(size_t) first].sample))
                first = i;
        }
        if (first < 0)
            return;

        const QueuedNote due = queuedNotes[(size_t) first];
        for (int j = first + 1; j < queuedCount; ++j)
            queuedNotes[(size_t) (j - 1)] = queuedNotes[(size_t) j];
        --queuedCount;

        // noteOn never queues, so the loop ends.
        noteOn (std::max (due.sample, 0), due.note, due.velocity, due.channel, due.length, due.kind);
    }
}

// ---------------------------------------------------------------------------------------------

void Engine::standDown (juce::MidiBuffer& into)
{
    output.clear();

    // One note-off for each pitch that sounds: a note that a passed key also holds ends with
    // the keys' note-offs below.
    for (int i = 0; i < soundingCount; ++i)
        endHarpNote (sounding[(size_t) i].channel, sounding[(size_t) i].note, 0);

    for (size_t bit = 0; bit < thruNotes.size(); ++bit)
        if (thruNotes.test (bit))
            output.addEvent (juce::MidiMessage::noteOff ((int) (bit / 128) + 1, (int) (bit % 128), (juce::uint8) 0), 0);

    soundingCount = 0;
    queuedCount = 0;
    thruNotes.reset();

    // Keys and strings.
    held.clear();
    latched.clear();
    current.clear();
    stringCount = 0;
    sortedCount = 0;
    pathLength = 0;
    sustain = false;
    latchEngaged = false;
    newestKey = -1;

    // The walk starts again with the next chord.
    startOver();
    restartPath = true;

    // The run ends. A follower of our clock that was started gets its Stop with the note-offs:
    // a clock that starts must stop, even when the harp does not run again.
    if (clockStarted)
    {
        output.addEvent (juce::MidiMessage::midiStop(), 0);
        clockStarted = false;
    }

    running = false;
    freeRun = false;
    resync = true;
    pendingStart = -1;
    pendingStep = -1;
    pendingStepSample = -1;
    pendingStepEnd = 0.0;

    into.addEvents (output, 0, -1, 0);
    output.clear();
}

// ---------------------------------------------------------------------------------------------

void Engine::syncHold (const Values& values, int sample)
{
    if (isOn (values[rowHold]))
    {
        if (! latchEngaged)
        {
            latchEngaged = true;
            latched = held;
        }
        return;
    }

    if (sustain == latchEngaged)
        return;

    latchEngaged = sustain;

    if (latchEngaged)
    {
        latched = held;
        return;
    }

    latched.clear();

    if (held.empty() && ! hostPlaying && ! isOn (values[rowRun]))
    {
        if (freeRun && isOn (values[rowClockOut]))
            output.addEvent (juce::MidiMessage::midiStop(), std::max (sample, 0));

        running = false;
        freeRun = false;
        pendingStart = -1;
        resync = true;
    }
}
} // namespace keld::rowandel
