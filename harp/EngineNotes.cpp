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

    // One note on one channel never overlaps itself: a copy placed ahead shortens (or drops)
    // the new note, a copy already sounding ends where the new one starts.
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
            const int offAt = std::max (entry.start, std::min (sample, entry.end));
            output.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), offAt);

            for (int j = i + 1; j < soundingCount; ++j)
                sounding[(size_t) (j - 1)] = sounding[(size_t) j];
            --soundingCount;
        }
    }

    if (soundingCount >= maxSounding)
        return;

    const int vel = juce::jlimit (1, 127, velocity);
    output.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) vel), sample);
    sounding[(size_t) soundingCount++] = { note, channel, sample, sample + length };

    countHit (note, kind);

    if (takeActive)
    {
        const auto beatOf = [this] (double s) { return (s - (double) blockStartSample) / samplesPerBeat + blockStartBeat; };
        takeFifo.push (TakeEvent::noteOn (beatOf ((double) sample), note, vel, channel));
        takeFifo.push (TakeEvent::noteOff (beatOf ((double) sample + (double) length), note, channel));
    }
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

    for (int i = 0; i < soundingCount; ++i)
    {
        const auto& s = sounding[(size_t) i];
        output.addEvent (juce::MidiMessage::noteOff (s.channel, s.note, (juce::uint8) 0), 0);
    }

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
