#include "harp/Engine.h"

#include "core/Clock.h"
#include "core/Seeds.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace keld::rowandel
{
namespace
{
    constexpr std::int64_t maxCycleSteps = (std::int64_t) 1 << 40;

    /** Host positions before this beat mean nothing either: limited to it, every position lies
        well above the "nothing fired yet" mark (-1e9 beats) that finding the next step compares
        with. */
    constexpr double earliestBeat = -1.0e8;

    bool latchHolds (const Engine& e, const Values& values) noexcept
    {
        return isOn (values[rowHold]) || e.sustain;
    }

    /** The keys in use: the latched ones while HOLD or the pedal holds them, else the held ones. */
    int keysInUse (const Engine& e, const Values& values) noexcept
    {
        return latchHolds (e, values) ? e.latched.count : e.held.count;
    }

    /** int(0.004 x rate): 192 samples at 48 kHz, 176 at 44.1 kHz. */
    int fourMilliseconds (double rate) noexcept
    {
        return (int) (rate * 4.0 / 1000.0);
    }

    /** Sends MIDI Stop at `sample` when the caller's rule asks for it, or when a Start went out
        that no Stop has followed yet (a clock that starts must stop). */
    void sendStop (Engine& e, int sample, bool wanted)
    {
        if (wanted || e.clockStarted)
        {
            e.output.addEvent (juce::MidiMessage::midiStop(), sample);
            e.clockStarted = false;
        }
    }

    /** The run ends at `sample` (last key released, panic, RUN off with nothing held). */
    void endRun (Engine& e, int sample, bool stopWanted)
    {
        sendStop (e, sample, stopWanted);
        e.running = false;
        e.freeRun = false;
        e.pendingStart = -1;
        e.resync = true;
    }

    /** syncHold may end the run; it sends a Stop for a free run with CLOCK OUT on. A run whose
        clock was started and that ends there without one gets its Stop here. */
    void syncHoldKeepingClock (Engine& e, const Values& values, int sample)
    {
        const bool wasRunning = e.running;
        const bool stopByHold = e.freeRun && isOn (values[rowClockOut]);

        e.syncHold (values, sample);

        if (wasRunning && ! e.running)
        {
            if (stopByHold)
                e.clockStarted = false;
            else
                sendStop (e, sample, false);
        }
    }
} // namespace

// ---------------------------------------------------------------------------------------------
// Preparation.

void Engine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    output.clear();
    outputRoom = outputRoomFor (sampleRate, maximumBlockSize);
    output.ensureSize ((size_t) outputRoom);

    // Notes still sounding on the synthesizer end at the first sample of the next block (a
    // device restart must not leave them hanging); notes not yet started are dropped.
    for (int i = 0; i < soundingCount; ++i)
    {
        sounding[(size_t) i].start = 0;
        sounding[(size_t) i].end = 0;
    }
    queuedCount = 0;

    random.setSeed (harpSeed);

    expectedBeat = -1.0;
    resync = true;
    pendingStart = -1;
    pendingStep = -1;
    pendingStepSample = -1;
    pendingStepEnd = 0.0;
    running = false;
    freeRun = false;
    wasPlaying = false;
    // clockStarted stays: a follower of a clock that was running gets its Stop in the next block.
    freeRunLine.clear();
    freezeCount = 0;
    freezeOn = false;
}


// ---------------------------------------------------------------------------------------------
// The harp's share of one block.

void Engine::processBlock (const Values& values, const juce::MidiBuffer& input, int numSamples,
                           const Playhead& playhead)
{
    const int n = std::max (0, numSamples);

    // The take switch as this block sees it, before anything is pushed (step 6 follows it).
    takeSwitch.enterShare (takeArmed, takeActive);

    // 1. New lanes from the message thread, taken only by a single try of the lock.
    pendingLanes.tryTake (lanes);
    takeClock.enterBlock (playhead.sample);

    // 2.
    output.clear();
    blockLength = n;
    beatsPerBar = std::max (1, playhead.numerator);

    // 3. Tempo. A tempo that is no number (a broken host) plays at 120, as the tower does.
    const double tempo = playableTempo (playhead.standalone ? (double) values[rowTempo] : playhead.tempo);
    samplesPerBeat = sampleRate * 60.0 / tempo;

    // Notes that end on the block's first sample end before anything else is written there;
    // the room the block's passed events and clock may need is kept from new notes.
    endNotesBefore (1);
    outputKeep = roomToKeep (input, n);

    // 4.
    syncHoldKeepingClock (*this, values, 0);

    // 5. Transport.
    followTransport (values, playhead);

    // 6. Take: the switch follows the message thread's as the block began; a new take begins with
    //    a tempo marker at the beat of this block's first sample, where the take's clock starts;
    //    a later block marks a new tempo there too.
    if (followTakeSwitch (takeSwitch, takeActive))
    {
        const double beat = running ? blockStartBeat - (double) blockStartSample / samplesPerBeat : 0.0;
        takeClock.start (beat, samplesPerBeat);
        takeFifo.push (TakeEvent::tempoMarker (beat, (float) tempo));
    }
    else if (takeActive)
    {
        followTakeTempo (takeClock, takeFifo, samplesPerBeat, tempo);
    }

    // 7. Notes held over from earlier blocks that fall in this one are handed to noteOn by the
    //    step clock as it passes their samples (runSteps), in time order with the steps' own
    //    notes: handed all at once here, one placed after a step would reach noteOn before that
    //    step's notes and end an earlier note of its pitch too late.

    // 8. and 9. The steps between the events, each event at its own sample.
    playBetweenEvents (input, n, values, stepLengthOf (values));

    // 10. Note-offs that fall in this block; the rest move on by one block.
    releaseDueNotes (n);

    // 11. Shifts into the next block's samples.
    for (int i = 0; i < queuedCount; ++i)
        queuedNotes[(size_t) i].sample -= n;
    if (pendingStart >= 0)
        pendingStart = std::max (0, pendingStart - n);
    if (pendingStepSample >= 0)
        pendingStepSample = std::max (0, pendingStepSample - n);

    // 12. Beats at the block's end.
    advanceBeats (n);

    // 13. Stopped with nothing held: the harp forgets its last chord.
    if (! running && pendingStart < 0 && keysInUse (*this, values) == 0 && ! current.empty())
    {
        current.clear();
        stringCount = 0;
        sortedCount = 0;
        stringsDirty = true;
    }

    // 14. The display snapshot, skipped when the panel is copying it.
    publishView (values);
}

void Engine::followTransport (const Values& values, const Playhead& playhead)
{
    const bool clockOut = isOn (values[rowClockOut]);
    const bool runOn = isOn (values[rowRun]);

    // A run that was ended from outside the block (standDown) with its clock started owes the
    // follower a Stop: it goes out first.
    if (! running && pendingStart < 0 && clockStarted)
        sendStop (*this, 0, false);

    hostPlaying = ! playhead.standalone && playhead.playing;

    if (hostPlaying)
    {
        followHost (std::clamp (finiteOr (playhead.position, 0.0), earliestBeat, farthestBeat), clockOut);
    }
    else if (wasPlaying)
    {
        // The host stopped: its run ends, and a free run may take over at once.
        sendStop (*this, 0, clockOut);
        running = false;
        freeRun = false;
        resync = true;

        if (runOn || (keysInUse (*this, values) > 0 && pendingStart < 0))
            pendingStart = 0;
    }
    else if (freeRun)
    {
        blockStartBeat = freeRunBeat;
        blockStartSample = 0;
        running = true;

        if (! runOn && keysInUse (*this, values) == 0)
            endRun (*this, 0, clockOut);
    }
    else
    {
        running = false;
        if (runOn || (keysInUse (*this, values) > 0 && pendingStart < 0))
            pendingStart = 0;
    }
    wasPlaying = hostPlaying;
}

void Engine::followHost (double position, bool clockOut)
{
    const bool followsOn = wasPlaying && expectedBeat >= 0.0 && std::abs (position - expectedBeat) <= 0.02;
    if (! followsOn)
    {
        // The host started, or jumped: the walk starts over on the host's beat.
        startOver();
        resync = true;
        lastStepBeat = -1.0;
        lastFiredBeat = -1.0e9;
        nextClockBeat = std::ceil (position * 24.0 - 1.0e-6) / 24.0;

        if (! wasPlaying)
        {
            if (clockOut)
            {
                output.addEvent (juce::MidiMessage::midiStart(), 0);
                clockStarted = true;
            }
            else
            {
                sendStop (*this, 0, false); // a free run's clock, switched off since
            }
        }
    }

    blockStartBeat = position;
    blockStartSample = 0;
    running = true;
    freeRun = false;
    pendingStart = -1;
}

double Engine::stepLengthOf (const Values& values) const noexcept
{
    // HALF doubles the step, DOUBLE halves it.
    double q = getRateBeats (intValue (values[rowRate], 0, 16), beatsPerBar);
    if (isOn (values[rowHalf]))
        q *= 2.0;
    if (isOn (values[rowDouble]))
        q *= 0.5;
    return q;
}

void Engine::playBetweenEvents (const juce::MidiBuffer& input, int n, const Values& values, double stepBeats)
{
    // A step on the very sample of an event plays after the event.
    int previous = 0;
    for (const auto metadata : input)
    {
        const int e = n > 0 ? juce::jlimit (0, n - 1, metadata.samplePosition) : 0;
        runSteps (previous, e, values, stepBeats);
        endNotesBefore (e + 1);

        // Channel messages are short and kept inside MidiMessage; longer ones (system
        // exclusive) are not the harp's and pass as raw bytes, so that nothing is allocated.
        if (metadata.numBytes > 3)
            output.addEvent (metadata.data, metadata.numBytes, e);
        else if (metadata.numBytes > 0)
            handleEvent (metadata.getMessage(), e, values);
        previous = e;
    }
    runSteps (previous, n, values, stepBeats);
}

void Engine::releaseDueNotes (int n)
{
    endNotesBefore (n);
    for (int i = 0; i < soundingCount; ++i)
    {
        sounding[(size_t) i].start -= n;
        sounding[(size_t) i].end -= n;
    }
}

int Engine::roomToKeep (const juce::MidiBuffer& input, int n) const noexcept
{
    // Every input event may pass, a key passed through with a note-off before it; the clock
    // ticks 24 times a beat, with a tick, a Start or a Stop more at each event.
    constexpr int clockEventBytes = 4 + 2 + 1;
    const int events = input.getNumEvents();
    const int ticks = (int) std::ceil ((double) n * 24.0 / samplesPerBeat) + 2 * events + 4;
    return 2 * input.data.size() + clockEventBytes * ticks;
}

void Engine::advanceBeats (int n) noexcept
{
    double endBeat = (double) (n - blockStartSample) / samplesPerBeat + blockStartBeat;
    if (freeRun)
    {
        // Measured from the tempo's beat line, not summed, so that hours of blocks do not drift.
        if (! freeRunLine.runsAt (samplesPerBeat))
            freeRunLine.start (blockStartBeat, absoluteSample + blockStartSample, samplesPerBeat);
        endBeat = freeRunLine.beatAt (absoluteSample + n);
        freeRunBeat = endBeat;
    }
    else
    {
        freeRunLine.clear();
    }
    expectedBeat = hostPlaying ? endBeat : -1.0;
    absoluteSample += n;
}

void Engine::publishView (const Values& values) noexcept
{
    // What the panel shows of the lanes: where each one stands, and how long until the whole
    // pattern is home again.
    const bool lanesOn = isOn (values[rowLanesOn]);
    const bool lanesShown = running && stringCount > 0 && shownLaneCounter >= -1000000000LL;
    std::array<std::int32_t, numLanes> laneSteps {};
    std::int64_t cycle = std::max (pathLength, 1);

    for (int lane = 0; lane < numLanes; ++lane)
    {
        const bool on = lanesOn && isOn (values[laneOnRow (lane)]);
        const int len = intValue (values[laneLengthRow (lane)], 1, stepsPerLane);

        laneSteps[(size_t) lane] = (on && lanesShown) ? (int) (((shownLaneCounter % len) + len) % len) : -1;

        if (on && ! lanes.isNeutral (lane))
            cycle = std::min (std::lcm (cycle, (std::int64_t) len), maxCycleSteps);
    }

    tryWriteView (viewLock, viewSnapshot, [&] (ViewSnapshot& s)
    {
        s.stringCount = std::min (stringCount, ViewSnapshot::maxStrings);
        for (int i = 0; i < s.stringCount; ++i)
        {
            s.stringNotes[(size_t) i] = strings[(size_t) i].note;
            s.stringHeld[(size_t) i] = strings[(size_t) i].home;
        }
        s.rightHits = rightHits;
        s.leftHits = leftHits;
        s.canonHits = canonHits;
        if (lastRightString >= s.stringCount)
            lastRightString = -1;
        s.lastRightString = lastRightString;
        s.laneSteps = laneSteps;
        s.stepCount = stepCounter;
        s.cycleSteps = cycle;
        s.homeIn = cycle - ((stepCounter % cycle) + cycle) % cycle;
        s.arcPhase = arcPhase;
        s.arcAmount = arcValue;
        s.openAmount = openValue;
        s.running = running ? 1 : 0;
        s.holding = (latchHolds (*this, values) && ! latched.empty()) ? 1 : 0;
        s.frozen = freezeOn ? 1 : 0;
        s.restHeld = isOn (values[rowRest]) ? 1 : 0;
        s.noteCount = keysInUse (*this, values);
        s.letThroughChannel = wrongChannel;
        s.outsideKeys = outsideKeys;
        s.mode = intValue (values[rowMode], 0, 12);
    });
}

// ---------------------------------------------------------------------------------------------
// One incoming event.

void Engine::handleEvent (const juce::MidiMessage& message, int sample, const Values& values)
{
    if (message.isNoteOn())
    {
        pressKey (message, sample, values);
        return;
    }

    if (message.isNoteOff())
    {
        releaseKey (message, sample, values);
        return;
    }

    if (message.isController())
    {
        handleController (message, sample, values);
        return;
    }

    if (message.isChannelPressure())
        pressure = (float) message.getChannelPressureValue() / 127.0f;
    else if (message.isAftertouch())
        pressure = (float) message.getAfterTouchValue() / 127.0f;

    output.addEvent (message, sample);
}

void Engine::pressKey (const juce::MidiMessage& message, int e, const Values& values)
{
    const int channel = message.getChannel();
    const int note = message.getNoteNumber();
    const int velocity = std::max (1, (int) message.getVelocity());

    // Not for the harp: another channel, or outside the key range. It passes unchanged and its
    // note-off will follow it.
    const int channelIn = intValue (values[rowChannelIn], 0, 16);
    if (channelIn != 0 && channel != channelIn)
    {
        passThrough (message, e);
        refusedKeys.set (thruBit (channel, note));
        wrongChannel = channel;
        return;
    }

    if (note < intValue (values[rowLowKey], 0, 127) || note > intValue (values[rowHighKey], 0, 127))
    {
        passThrough (message, e);
        refusedKeys.set (thruBit (channel, note));
        ++outsideKeys;
        return;
    }

    // The harp's key.
    if (isOn (values[rowThru]))
        passThrough (message, e);
    wrongChannel = 0;
    outsideKeys = 0;

    const bool hold = isOn (values[rowHold]);
    const bool firstKey = hold ? latched.empty() : (sustain ? latched.empty() : held.empty());

    if (hold || sustain)
    {
        if (held.empty())
            latched.clear(); // a new chord replaces the latched one
        latched.add (note, velocity);
    }

    held.press (note, velocity);
    newestKey = note;
    lastVelocity = velocity;

    if (firstKey)
        startOnFirstKey (e);
}

void Engine::passThrough (const juce::MidiMessage& noteOn, int e)
{
    const int channel = noteOn.getChannel();
    const int note = noteOn.getNoteNumber();

    // The harp sounds this pitch on this channel already: the key joins its note. The same key
    // struck again while it sounds ends its old note first.
    if (! harpSounds (channel, note, e))
    {
        if (keyPassedHolds (channel, note))
            output.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), e);
        output.addEvent (noteOn, e);
    }
    thruNotes.set (thruBit (channel, note));
}

void Engine::startOnFirstKey (int e) noexcept
{
    if (running)
    {
        // A chord struck just after a step that fell with nothing held still gets it. 45 % of a
        // step, at most 35 ms; taken as exact decimal fractions, so that the window of a
        // 12000-sample step at 48 kHz is 1680 samples, not a hair more.
        const double window = std::min ((double) stepSamples * 45.0 / 100.0, sampleRate * 35.0 / 1000.0);
        if (lateStep >= 0 && (double) (absoluteSample + e - lateSample) < window)
        {
            pendingStep = lateStep;
            pendingStepSample = e + fourMilliseconds (sampleRate);
            pendingStepEnd = lateEnd;
        }
    }
    else if (pendingStart < 0)
    {
        pendingStart = e + fourMilliseconds (sampleRate); // the run starts 4 ms after the key
    }
}

void Engine::releaseKey (const juce::MidiMessage& message, int e, const Values& values)
{
    const int channel = message.getChannel();
    const int note = message.getNoteNumber();

    // A key that passed lets its note-off pass too, unless one of the harp's notes still holds
    // that pitch on that channel: it then ends with the harp's note.
    if (keyPassedHolds (channel, note))
    {
        thruNotes.reset (thruBit (channel, note));
        if (! harpSounds (channel, note, e))
            output.addEvent (message, e);
    }

    // The release of a key the harp refused is not the release of the harp's key of that note
    // on another channel.
    if (refusedKeys.test (thruBit (channel, note)))
    {
        refusedKeys.reset (thruBit (channel, note));
        return;
    }

    if (held.release (note) && keysInUse (*this, values) == 0 && ! hostPlaying && ! isOn (values[rowRun]))
        endRun (*this, e, freeRun && isOn (values[rowClockOut]));
}

void Engine::handleController (const juce::MidiMessage& message, int e, const Values& values)
{
    const int number = message.getControllerNumber();
    const int value = message.getControllerValue();

    if (number == 64)
    {
        sustain = value >= 64;
        syncHoldKeepingClock (*this, values, e);
        return; // the pedal is the harp's own
    }

    if (number == 123 || number == 120)
    {
        panic (e, values);
        output.addEvent (message, e);

        // Everything on its channel has stopped sounding, passed keys included: the harp's next
        // note of such a pitch strikes it again, and their releases need not pass.
        for (int note = 0; note < 128; ++note)
            thruNotes.reset (thruBit (message.getChannel(), note));
        return;
    }

    if (number == 1)
        modWheel = (float) value / 127.0f;

    output.addEvent (message, e);
}

void Engine::panic (int e, const Values& values)
{
    held.clear();
    latched.clear();
    current.clear();
    stringsDirty = true;

    // Notes that ended before the panic have ended at their own end; the others end here. A note
    // placed ahead of the panic's sample ends at its own start (after its note-on), never before.
    endNotesBefore (e + 1);
    for (int i = 0; i < soundingCount; ++i)
    {
        const auto& s = sounding[(size_t) i];
        endHarpNote (s.channel, s.note, std::max (e, s.start));
    }
    soundingCount = 0;
    queuedCount = 0;

    if (! hostPlaying && ! isOn (values[rowRun]))
        endRun (*this, e, freeRun && isOn (values[rowClockOut]));
}
} // namespace keld::rowandel
