// The tower's block: material, keys and calls, panic, MPE switching, tempo and clock, THE DAY,
// the bells, calls, the ringers, held-over notes, releases and the snapshot.
//
// The town changes its chord on the bar line, not at the next block: a block that holds a bar
// line is worked in pieces split there, so a step on or after the bar line rings that bar's
// chord (and THE DAY's home chord and its new day begin exactly there too).

#include "tower/Engine.h"

#include "core/Numbers.h"
#include "core/Seeds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace keld::tarn
{
namespace
{
/** Beats closer than this to a bar line count as on it. */
constexpr double barTolerance = 1.0e-9;

// Folds any value into [0, modulus) for a positive modulus. fmod keeps the sign of `value`, so
// adding `modulus` and taking fmod again lifts negatives: value -1, modulus 16 gives fmod -1, plus
// 16 is 15, fmod 15.
double positiveRemainder (double value, double modulus) noexcept
{
    return std::fmod (std::fmod (value, modulus) + modulus, modulus);
}

/** Removes every copy of `note` from a key list. */
void removeKey (int* keys, int& count, int note) noexcept
{
    // Compacts the list in place and keeps the order of the keys that stay; a note that is not in
    // the list leaves `count` unchanged.
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (keys[i] != note)
            keys[kept++] = keys[i];
    count = kept;
}

bool containsKey (const int* keys, int count, int note) noexcept
{
    return std::find (keys, keys + count, note) != keys + count;
}

/** The pitch classes of chord tones on a root, at most 12. */
FixedVec<int, 12> pitchClassesOf (const FixedVec<int, 12>& tones, int rootPc) noexcept
{
    // Each tone is shifted by the root and reduced to a pitch class; duplicates are kept, so two
    // tones an octave apart give the same class twice.
    FixedVec<int, 12> pcs;
    for (const int tone : tones)
        pcs.push (pitchClass (tone + rootPc));
    return pcs;
}
} // namespace

double Engine::getRateBeats (int choice) noexcept
{
    // Out-of-range choices read the table's ends instead of failing: choice -3 gives 4.0 beats and
    // choice 12 gives 0.125.
    static constexpr double beats[9] = { 4.0, 2.0, 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };
    return beats[std::clamp (choice, 0, 8)];
}

int Engine::getDayBars (int choice) noexcept
{
    // The choice is clamped to 0..3, so choice 2 gives 64 bars and anything above 3 gives 128.
    static constexpr int bars[4] = { 16, 32, 64, 128 };
    return bars[std::clamp (choice, 0, 3)];
}

//==============================================================================
Engine::Engine()
{
    // soundNote ends the oldest note before pushing once the list reaches maxActive, so this
    // reserve covers every later push_back.
    active.reserve ((size_t) maxActive);
    for (auto* buffer : { &output, &passed, &merged })
        buffer->ensureSize ((size_t) outputBytes);
}

void Engine::prepare (double newSampleRate, int maximumBlockSize)
{
    // A zero, negative, NaN or infinite rate falls back to 44100, so samplesPerBeat always comes
    // out finite and positive.
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;

    active.reserve ((size_t) maxActive);
    // Sounding notes survive a prepare but are rebased so each one ends at sample 0 of the next
    // block; an onset in the future is pulled back to 0, which keeps earlyEndSample from landing
    // after the note's end.
    for (auto& a : active)
    {
        a.offSample = 0;
        a.onSample = std::min (a.onSample, 0);
    }

    // Room for the ringers' notes and whatever the block passes through.
    for (auto* buffer : { &output, &passed, &merged })
        buffer->ensureSize ((size_t) outputBytes + (size_t) std::max (maximumBlockSize, 0) * 16);

    // -1 marks that no earlier block ran the clock; runClock hands it to the ringers as
    // previousEnd.
    lastBlockEnd = -1.0;
    carriedCount = 0;
    // Reseeding makes the random draws repeat the same sequence after every prepare.
    random.setSeed (towerSeed);
    for (auto& rs : ringers)
        rs.lastStep = -1;

    // The own clock starts again at beat 0 with the first block.
    ownClockRunning = false;

    // The default material is built only when none is loaded and none is waiting, so a pending
    // material taken at the next processBlock is not replaced.
    if (material.townCount == 0 && ! pendingMaterial.isWaiting())
        material = EngineMaterial::from (Material::makeDefault());
}

//==============================================================================
void Engine::processBlock (const Values& values, const juce::MidiBuffer& input, int numSamples,
                           const Playhead& playhead) noexcept
{
    // The take switch as this block sees it, before anything is pushed.
    takeSwitch.enterShare (takeArmed, takeActive);

    // Material.
    takePendingMaterial();
    takeClock.enterBlock (playhead.sample);

    // Output.
    output.clear();
    passed.clear();
    struckCount = 0;
    // A negative sample count becomes 0, so the clamps into [0, blockSamples] and the loops over
    // the block stay valid.
    blockSamples = std::max (numSamples, 0);

    // Keys, calls and pass-through.
    readInput (values, input);

    // Panic.
    if (panic)
    {
        // Held-over notes are dropped before the sounding ones end, so none of them come back in a
        // later block after the panic.
        panic = false;
        carriedCount = 0;
        endAllNotes();
    }

    // MPE switching.
    const bool mpeOn = isOn (values[rowMpe]);
    // A change of the MPE switch either way ends every note first, so no note started under one
    // channel scheme keeps sounding under the other. The MPE set-up messages go out at sample 0
    // only when it turns on.
    if (mpeOn != mpeWasOn)
    {
        carriedCount = 0;
        endAllNotes();
        if (mpeOn)
            configureMpe();
        mpeWasOn = mpeOn;
    }

    // Tempo.
    double tempo = playhead.standalone ? (double) realValue (values[rowTempo], 40.0f, 240.0f)
                                       : playableTempo (playhead.tempo);
    // For example, 48000 Hz at 120 BPM gives 24000 samples per beat.
    samplesPerBeat = sampleRate * 60.0 / tempo;

    // Clock.
    const BlockTime time = runClock (playhead);

    // Take markers: where the take's clock starts, and where its tempo changes.
    if (followTakeSwitch (takeSwitch, takeActive))
    {
        // On the switch edge the take clock starts at this block's start beat, with a marker for
        // the tempo it starts at. While the take stays active, later tempo changes go through
        // followTakeTempo.
        takeClock.start (time.start, samplesPerBeat);
        takeFifo.push (TakeEvent::tempoMarker (time.start, (float) tempo));
    }
    else if (takeActive)
    {
        followTakeTempo (takeClock, takeFifo, samplesPerBeat, tempo);
    }

    if (! time.clockRuns)
        carriedCount = 0;  // held-over notes go when the clock stops

    // THE DAY, the bells, the calls and the ringers, in pieces split at the bar lines.
    Values local = values;
    // `local` is a working copy: shapeDay rewrites its colour, so the ringers and the snapshot see
    // the lifted colour while `values` stays as received. The numerator is at least 1, so the bar
    // arithmetic never divides by zero.
    ringPieces (local, values, time, std::max (playhead.numerator, 1));

    // The struck notes sound in time order; held-over notes wait on, sounding notes end or move
    // on; what the input passes meets the tower's notes.
    soundStruckNotes (local);
    // This must run after soundStruckNotes: it rebases every active note by blockSamples, and a
    // note added later would keep this block's offsets.
    releaseNotes();
    // The merge comes last so it sees every note-on and note-off the tower wrote in this block.
    mergeOutput (isOn (values[rowThru]));

    // Snapshot.
    publishView (local);
}

Engine::BlockTime Engine::runClock (const Playhead& playhead) noexcept
{
    // The block's length in beats, used as the block's end only when the host's clock drives.
    const double beats = blockSamples / samplesPerBeat;
    BlockTime time;
    time.start = clockBeat;
    bool ownCounts = false;

    if (playhead.standalone)
    {
        // In standalone the own clock always counts. The host's playing state is forgotten, so a
        // later host stop does not trigger the stop branch in followHost.
        hostWasPlaying = false;
        ownCounts = true;
    }
    else
    {
        ownCounts = followHost (playhead, time);
    }

    // By default beat time.start sits at sample 0 of the block; countOwnClock overwrites this
    // origin when the own clock counts. sampleOffsetOf maps beats to samples through it.
    timeOriginBeat = time.start;
    timeOriginSample = 0;

    if (ownCounts)
    {
        time.start = countOwnClock();
        time.clockRuns = true;
    }

    blockStartBeat = time.start;
    // On the own clock the end is where clockBeat stands after counting this block's samples; on
    // the host's clock it is start plus the block length, e.g. 512 samples at 24000 per beat adds
    // about 0.0213 beats.
    time.end = ownCounts ? clockBeat : time.start + beats;
    time.previousEnd = lastBlockEnd;
    // The end is remembered only while the clock runs, so the block after a stop sees previousEnd
    // -1.
    lastBlockEnd = time.clockRuns ? time.end : -1.0;
    return time;
}

bool Engine::followHost (const Playhead& playhead, BlockTime& time) noexcept
{
    const bool keys = holding || latchedCount > 0;

    // A host stop ends the notes only when no key is held or latched; with keys down the own clock
    // takes over and the notes carry on.
    if (! playhead.playing && ! keys && hostWasPlaying)
    {
        carriedCount = 0;
        endAllNotes();
    }
    hostWasPlaying = playhead.playing;

    if (playhead.playing)
    {
        // A non-finite host position counts as beat 0 and is clamped to ±farthestBeat.
        time.start = std::clamp (finiteOr (playhead.position, 0.0), -farthestBeat, farthestBeat);
        ownClockRunning = false;
        time.clockRuns = true;
        return false;
    }

    if (keys)
        return true;  // keys held with the transport stopped: the own clock counts

    // Stopped with no keys: the own clock is marked stopped, so the next keys start it again from
    // beat 0, and the block keeps the last clock beat.
    ownClockRunning = false;
    time.start = clockBeat;
    return false;
}

double Engine::countOwnClock() noexcept
{
    // The own clock counts samples from an origin, so that the beat at any sample comes out the
    // same however the samples were cut into blocks.
    if (! ownClockRunning)
    {
        // A fresh own clock forgets every ringer's last step, so its steps are rung anew from beat
        // 0.
        for (auto& rs : ringers)
            rs.lastStep = -1;
        ownClockSample = 0;
        ownClock.start (0.0, 0, samplesPerBeat);
    }
    else if (! ownClock.runsAt (samplesPerBeat))
    {
        // The clock is re-anchored at the beat and sample it has reached, so the beats already
        // counted stay and only later samples run at the new rate.
        ownClock.start (clockBeat, ownClockSample, samplesPerBeat);  // a new tempo counts on from where the clock stands
    }

    const double start = ownClock.beatAt (ownClockSample);
    timeOriginBeat = ownClock.originBeat;
    timeOriginSample = ownClock.samplesTo (ownClockSample);

    ownClockRunning = true;
    // With 512-sample blocks, after three blocks the counter stands at 1536 and beatAt(1536) is
    // where the fourth block starts, whatever the block sizes were.
    ownClockSample += blockSamples;
    clockBeat = ownClock.beatAt (ownClockSample);
    return start;
}

void Engine::ringPieces (Values& local, const Values& values, const BlockTime& time, int numerator) noexcept
{
    double pieceStart = time.start;
    double pieceBeat = time.start + barTolerance;  // the beat that decides the piece's bar
    // nextBar is the first bar line after the start: numerator 4, start 7.5 gives floor(1.875)+1 =
    // 2, so 8. A start exactly on 8.0 gives 12, so a block that opens on a bar line belongs to
    // that bar.
    double nextBar = (std::floor ((time.start + barTolerance) / numerator) + 1.0) * numerator;

    for (int piece = 0;; ++piece)
    {
        double pieceEnd = time.end;
        bool lastPiece = true;
        // The block splits only where a bar line falls strictly inside the current piece. The 4096
        // cap bounds the loop for a huge block or a small numerator; past it, the rest rings as
        // one piece.
        if (time.clockRuns && nextBar - barTolerance < time.end && nextBar - barTolerance > pieceStart && piece < 4096)
        {
            // The piece stops a tolerance short of the bar line; the next piece decides its chord
            // on nextBar itself, so a step on the bar line rings the new chord.
            pieceEnd = nextBar - barTolerance;
            lastPiece = false;
        }

        shapeDay (local, values, time.clockRuns, pieceBeat, numerator);
        chooseBells (local, time.clockRuns, pieceBeat, numerator);

        // Calls and held-over notes are handled once, in the first piece, so a call reaches the
        // ringers before they ring and held-over notes go in before this block's new steps.
        if (piece == 0)
        {
            distributeCall (local);
            if (time.clockRuns)
                ringDueNotes (local);
        }

        // The first piece carries on from the last block's end; later pieces start at their own
        // start, so no step is rung twice across a split.
        if (time.clockRuns && (! currentBells.empty() || anyClipRinger (local)))
            for (int r = 0; r < numRingers; ++r)
                ringRinger (r, local, pieceStart, pieceEnd, piece == 0 ? time.previousEnd : pieceStart);

        if (lastPiece)
            break;

        pieceStart = pieceEnd;
        pieceBeat = nextBar;
        nextBar += numerator;
    }
}

bool Engine::anyClipRinger (const Values& values) const noexcept
{
    // A clip ringer needs all three: the ringer on, the clip method chosen and clip notes in the
    // material.
    for (int r = 0; r < numRingers; ++r)
        if (isOn (values[ringerRow (r, fieldOn)]) && intValue (values[ringerRow (r, fieldMethod)], 0, 8) == Ringing::clip
            && material.clips[r].count > 0)
            return true;
    return false;
}

//==============================================================================
void Engine::readInput (const Values& values, const juce::MidiBuffer& input) noexcept
{
    const bool callKeys = isOn (values[rowCallKeys]);
    const bool latch = isOn (values[rowLatch]);
    const bool thru = isOn (values[rowThru]);
    // Events stamped outside the block are clamped onto its first or last sample.
    const int lastSample = std::max (blockSamples - 1, 0);

    for (const auto meta : input)
    {
        if (meta.numBytes <= 0)
            continue;

        const auto* d = meta.data;
        const int position = std::clamp (meta.samplePosition, 0, lastSample);
        const int status = d[0] & 0xf0;
        // Only status bytes 0x80..0xEF with three bytes count; shorter or system messages pass
        // through unread.
        const bool channelMessage = d[0] >= 0x80 && d[0] < 0xf0 && meta.numBytes >= 3;
        const bool noteOn = channelMessage && status == 0x90 && d[2] > 0;
        // A note-on with velocity 0 is treated as a release.
        const bool noteOffEvent = channelMessage && (status == 0x80 || (status == 0x90 && d[2] == 0));

        if (noteOn || noteOffEvent)
        {
            readKey (d, meta.numBytes, position, noteOn, callKeys, latch, thru);
        }
        else if (channelMessage && status == 0xb0 && (d[1] == 120 || d[1] == 123))
        {
            // Controllers 120 and 123 drop the held and latched keys and set panic for
            // processBlock; the controller itself still passes on.
            heldCount = 0;
            latchedCount = 0;
            panic = true;
            passed.addEvent (d, meta.numBytes, position);
        }
        else
        {
            passed.addEvent (d, meta.numBytes, position);
        }
    }

    // With latch off, any latched chord is dropped at the end of each block.
    if (! latch)
        latchedCount = 0;
    holding = heldCount > 0;
}

void Engine::readKey (const juce::uint8* d, int numBytes, int position, bool press, bool callKeys, bool latch,
                      bool thru) noexcept
{
    const int note = d[1] & 0x7f;
    // Call-key state is kept per channel and note, so a release is matched with the press on the
    // same channel.
    bool* callKey = note < lowestBellKey ? &callKeyDown[d[0] & 0x0f][note] : nullptr;

    if (press)
    {
        // With CALL KEYS on a key below C1 is a call; its release goes with it, whatever CALL
        // KEYS is by then.
        if (callKey != nullptr)
            *callKey = callKeys;
        // A key below lowestBellKey with CALL KEYS on never sounds or passes, even when it is
        // neither the bob nor the single key.
        if (callKey != nullptr && callKeys)
        {
            // A second call before distributeCall takes the first one replaces it.
            if (note == bobKey)
                pendingCall.store (Call::bob);
            else if (note == singleKey)
                pendingCall.store (Call::single);
            return;
        }

        // The press passes through only with THRU on.
        pressKey (note, latch);
        if (thru)
            passed.addEvent (d, numBytes, position);
        return;
    }

    // The release of a key that was taken as a call is swallowed here.
    if (callKey != nullptr && *callKey)
    {
        *callKey = false;
        return;
    }

    // The release goes on to the output, which lets it pass where its press went out.
    removeKey (heldKeys, heldCount, note);
    // Every release is handed to the merge; mergeEvent drops it there when its press never passed
    // and THRU is off.
    passed.addEvent (d, numBytes, position);
}

void Engine::pressKey (int note, bool latch) noexcept
{
    // With latch, the first key pressed while none are held clears the latched chord; keys pressed
    // while others are down add to it.
    if (latch && ! holding)
        latchedCount = 0;  // a new chord starts

    // Removing the note first keeps one copy per note and moves a pressed-again key to the end, so
    // keys[count-1] is always the latest press. Presses beyond maxKeys are not held.
    removeKey (heldKeys, heldCount, note);
    if (heldCount < maxKeys)
        heldKeys[heldCount++] = note;

    if (latch && ! containsKey (latchedKeys, latchedCount, note) && latchedCount < maxKeys)
        latchedKeys[latchedCount++] = note;

    holding = true;
}

void Engine::shapeDay (Values& local, const Values& values, bool clockRuns, double beat, int numerator) noexcept
{
    // The colour is reset from the caller's values every piece, so the day's lift never builds up
    // across pieces.
    local[(size_t) rowColour] = values[(size_t) rowColour];
    dayActive = isOn (values[rowDayOn]) && clockRuns;

    if (! dayActive)
    {
        dayWeight = 0.0f;
        lastDayBar = -1;
        dayPhase = -1.0f;
        dayBar = 0;
        dayBars = 0;
        return;
    }

    const int bars = getDayBars (intValue (values[rowDayBars], 0, 3));
    // The position in the day, in bars: numerator 4, 16 bars, beat 70 gives 17.5 bars, folded to
    // 1.5, so bar 1 and f = 0.09375. Negative beats fold into range too.
    const double p = positiveRemainder (positiveRemainder (beat / numerator, bars) + bars, bars);
    // The clamp keeps a rounding edge on the top bar inside 0..bars-1.
    const int bar = std::clamp ((int) p, 0, bars - 1);
    const double f = p / bars;

    dayWeight = (float) (day::weight (f) * realValue (values[rowDayDepth], 0.0f, 1.0f));
    local[(size_t) rowColour] = std::min (realValue (values[rowColour], 0.0f, 1.0f) + day::colourLift * dayWeight, 1.0f);

    // A falling bar index means the day wrapped. The first piece after the day starts has
    // lastDayBar -1 and does not count, and ringers with no bells yet are left alone.
    if (lastDayBar >= 0 && bar < lastDayBar)
    {
        // A new day: every ringer that has been started begins again from rounds.
        for (int r = 0; r < numRingers; ++r)
            if (ringers[r].ringing.bells > 0)
                restartRinger (r, ringers[r].ringing.bells, intValue (values[ringerRow (r, fieldMethod)], 0, 8));
    }
    lastDayBar = bar;

    dayPhase = (float) f;
    dayBar = bar;
    dayBars = bars;
}

void Engine::chooseBells (const Values& local, bool clockRuns, double beat, int numerator) noexcept
{
    FixedVec<int, 8> bells;
    BellSource source = BellSource::none;
    int town = -1;

    // Held keys win; the latched chord is used only once every key is up.
    const int* keys = holding ? heldKeys : latchedKeys;
    const int keyCount = holding ? heldCount : latchedCount;

    // The sources go in order: keys, then the clip's bells, then the town, which also needs the
    // clock running.
    if (keyCount > 0)
    {
        source = BellSource::keys;
        bells = bellsFromKeys (local, keys, keyCount);
    }
    else if (! material.bells.empty())
    {
        source = BellSource::clipBells;
        bells = material.bells;
    }
    else if (isOn (local[rowTownOn]) && clockRuns && material.townCount > 0)
    {
        bells = bellsFromTown (local, beat, numerator, source, town);
    }

    bellSource = source;
    townIndex = town;
    takeNewBells (local, bells);
}

FixedVec<int, 8> Engine::bellsFromKeys (const Values& local, const int* keys, int keyCount) const noexcept
{
    // The caller only comes here with keyCount > 0; the last key is the latest press, as pressKey
    // keeps it.
    const int last = keys[keyCount - 1];

    switch (intValue (local[rowInput], 0, 2))
    {
        case 0:  // FOLLOW
            return followBells (keys, keyCount);

        case 1:  // CHORD
            return voiceChordOf (local, last, realValue (local[rowColour], 0.0f, 1.0f));

        default:  // BELL: the partials of one bell struck on the last key
            return bellPartials (last, intValue (local[rowBells], 3, 8));
    }
}

FixedVec<int, 8> Engine::bellPartials (int note, int bellCount) noexcept
{
    static constexpr int partials[8] = { 0, 3, 7, 12, -12, 19, 24, 15 };
    // Counts below 3 are raised to 3; the caller's range of 3..8 keeps i inside the table.
    const int count = std::max (bellCount, 3);
    int notes[8] {};
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        const int p = note + partials[i];
        // Partials outside 0..127 are dropped, so a high note can yield fewer bells than asked
        // for.
        if (p >= 0 && p <= 127)
            notes[n++] = p;
    }
    // An insertion sort; for n ≤ 8 it needs no extra storage.
    for (int i = 1; i < n; ++i)  // highest first
        for (int j = i; j > 0 && notes[j - 1] < notes[j]; --j)
            std::swap (notes[j - 1], notes[j]);

    FixedVec<int, 8> bells;
    for (int i = 0; i < n; ++i)
        bells.push (notes[i]);
    return bells;
}

FixedVec<int, 8> Engine::bellsFromTown (const Values& local, double beat, int numerator, BellSource& source,
                                        int& town) const noexcept
{
    const int chords = std::min (material.townCount, EngineMaterial::maxTownChords);
    const double bar = std::floor (std::clamp (beat, -farthestBeat, farthestBeat) / numerator);
    // The town cycles by bar: 3 chords, beat -2, numerator 4 gives bar -1, which folds to chord 2.
    town = (int) positiveRemainder (bar, chords);
    town = std::clamp (town, 0, chords - 1);

    // The day's last bar overrides the town with the key's own chord voiced from key + 48, at
    // colour 0.
    if (dayActive && dayBar == dayBars - 1)
    {
        // The last bar of the day comes home to the key's own chord.
        source = BellSource::home;
        const int key = intValue (local[rowKey], 0, 11);
        return voiceChordOf (local, key + 48, 0.0f);
    }

    const auto& chord = material.town[town];
    if (chord.empty())
    {
        // An empty chord gives no bells; takeNewBells then empties the bells but keeps each
        // ringer's state.
        source = BellSource::none;
        return {};
    }

    source = BellSource::town;
    FixedVec<int, 12> pcs;
    // Pitch classes are kept once each, in the order first met, while the root is found from the
    // full chord.
    bool seen[12] {};
    for (const int note : chord)
    {
        const int pc = pitchClass (note);
        if (! seen[pc])
        {
            seen[pc] = true;
            pcs.push (pc);
        }
    }
    return voiceOnBells (local, pcs, chordRoot (chord.items, chord.count));
}

FixedVec<int, 8> Engine::voiceChordOf (const Values& local, int note, float colour) const noexcept
{
    int rootPc = 0;
    const auto tones = chordTones (note, intValue (local[rowKey], 0, 11), (Scale) intValue (local[rowScale], 0, 7), colour, rootPc);
    return voiceOnBells (local, pitchClassesOf (tones, rootPc), rootPc);
}

FixedVec<int, 8> Engine::voiceOnBells (const Values& local, const FixedVec<int, 12>& pitchClasses, int rootPc) const noexcept
{
    return voice (pitchClasses, rootPc, intValue (local[rowBells], 3, 8), realValue (local[rowSpread], 0.0f, 1.0f),
                  intValue (local[rowLow], 24, 72), lastVoicing);
}

void Engine::takeNewBells (const Values& local, const FixedVec<int, 8>& bells) noexcept
{
    // The same bells as before change nothing, so ringers keep their place across pieces that ring
    // the same chord.
    if (bells == currentBells)
        return;

    currentBells = bells;
    if (bells.empty())
        return;  // a ringer keeps its state while there are no bells

    // lastVoicing and justRoot keep the last non-empty bells, so a gap without bells does not
    // reset them.
    lastVoicing = bells;
    justRoot = chordRoot (bells.items, bells.count);

    const int n = bells.count;
    for (int r = 0; r < numRingers; ++r)
    {
        const int method = intValue (local[ringerRow (r, fieldMethod)], 0, 8);
        // A ringer restarts only when its bell count or method differs; a new chord with the same
        // count keeps its place in the method.
        if (ringers[r].ringing.bells != n || ringers[r].ringing.method != method)
            restartRinger (r, n, method);
    }
}

void Engine::distributeCall (const Values& values) noexcept
{
    // The exchange empties the slot, so each call is handed out once.
    const Call call = pendingCall.exchange (Call::plain);
    if (call == Call::plain)
        return;

    // Every call but plain is counted, even one no ringer can take.
    ++callCount;
    if (call != Call::bob && call != Call::single)
        return;

    for (int r = 0; r < numRingers; ++r)
    {
        auto& g = ringers[r].ringing;
        if (! isOn (values[ringerRow (r, fieldOn)]))
            continue;
        // The same ringers canTakeCall refuses are skipped: hunt, bob with three or fewer working
        // bells, and a single bell.
        if (g.kind == Ringing::hunt || (g.kind == Ringing::bob && g.workingBells <= 3) || g.bells <= 1)
            continue;
        // A later call replaces one the ringer has not rung yet.
        g.pendingCall = (int) call;
    }
}

void Engine::restartRinger (int ringer, int count, int method) noexcept
{
    auto& rs = ringers[ringer];
    // Restarting also clears the place and the touch cursor, so a touch starts again from its
    // first call, and the new row is logged for the view.
    rs.ringing.restart (count, method);
    rs.ringing.changesToRounds = 0;
    rs.place = 0;
    rs.touchCursor = 0;
    rs.touchChangesToRounds = 0;
    tryLogViewRow (viewLock, viewSnapshot, ringer, rs.ringing.row, rs.ringing.rowLength);
}

//==============================================================================
void Engine::ringDueNotes (const Values& values) noexcept
{
    // Notes struck in earlier blocks go out before this block's new steps, in the order they
    // were struck, so the output does not depend on where the blocks begin.
    int kept = 0;
    // Carried notes split into due ones (inside this block) and kept ones, each in its old order.
    // releaseNotes rebases them every block: offset 1000 with 512-sample blocks becomes 488 and is
    // due next block.
    const int count = carriedCount;
    carriedCount = 0;

    CarriedNote due[maxCarried];
    int dueCount = 0;
    for (int i = 0; i < count; ++i)
    {
        if (carried[i].offset < blockSamples)
            due[dueCount++] = carried[i];
        else
            carried[kept++] = carried[i];
    }
    carriedCount = kept;

    for (int i = 0; i < dueCount; ++i)
    {
        const auto& c = due[i];
        strikeNote (c.ringer, c.note, c.velocity, c.channel, c.offset, c.length, values);
    }
}

void Engine::endAllNotes() noexcept
{
    // Each note ends at sample 0, or at its onset if that is later.
    for (const auto& a : active)
        noteOff (a, earlyEndSample (a, 0));
    active.clear();
}

void Engine::releaseNotes() noexcept
{
    // Offsets still waiting move into the next block's frame.
    for (int i = 0; i < carriedCount; ++i)
        carried[i].offset -= blockSamples;

    size_t kept = 0;
    for (size_t i = 0; i < active.size(); ++i)
    {
        auto a = active[i];
        // A note whose end falls in this block ends there; an end already passed becomes sample 0.
        if (a.offSample < blockSamples)
        {
            noteOff (a, std::max (a.offSample, 0));
            continue;
        }
        a.offSample -= blockSamples;
        // The onset is floored at -maxNoteSamples, so long notes cannot push it past the int
        // range.
        a.onSample = std::max (a.onSample - blockSamples, -maxNoteSamples);
        active[kept++] = a;
    }
    active.resize (kept);
}

int Engine::sampleOffsetOf (double t) const noexcept
{
    // Beat to block sample: origin beat 8 at sample 0, 24000 samples per beat, t = 8.01 gives 240.
    // The result is clamped to [0, blockSamples]; blockSamples itself is treated as held over by
    // ringNote and strikeNote.
    const double fromOrigin = std::clamp ((t - timeOriginBeat) * samplesPerBeat, -1.0e15, 1.0e15);
    const auto sample = (juce::int64) std::llround (fromOrigin) - timeOriginSample;
    return (int) std::clamp<juce::int64> (sample, 0, blockSamples);
}

//==============================================================================
void Engine::publishView (const Values& values) noexcept
{
    int touchLength = 0;
    const int touch = intValue (values[rowTouch], 0, 8);
    // The touch length is worked out only to fill the view; touchCalls writes it.
    if (touch > 0)
        touchCalls (touch, touchLength);

    tryWriteView (viewLock, viewSnapshot, [&] (ViewSnapshot& s)
    {
        s.bellCount = currentBells.count;
        for (int i = 0; i < ViewSnapshot::maxBells; ++i)
            s.bells[(size_t) i] = i < currentBells.count ? currentBells[i] : -1;
        s.townIndex = townIndex;
        s.bellSource = (int) bellSource;
        // With THE DAY off, its fields read -1, 0, 0, 0 whatever their stored values.
        s.dayPhase = dayActive ? dayPhase : -1.0f;
        s.dayWeight = dayActive ? dayWeight : 0.0f;
        s.dayBar = dayActive ? dayBar : 0;
        s.dayBars = dayActive ? dayBars : 0;

        for (int r = 0; r < numRingers; ++r)
        {
            const auto& rs = ringers[r];
            const auto& g = rs.ringing;
            auto& v = s.ringers[(size_t) r];
            const bool on = isOn (values[ringerRow (r, fieldOn)]);
            v.on = on;
            v.sounding = on && dayLetsIn (r);
            // A clip ringer reports the clip method whatever kind its ringing holds.
            v.method = intValue (values[ringerRow (r, fieldMethod)], 0, 8) == Ringing::clip ? (int) Ringing::clip : g.kind;
            v.place = rs.place;
            v.rowLength = g.rowLength;
            v.changesRung = g.changesRung;
            // Under a touch the view shows the changes to rounds that advanceRow computed with the
            // touch's calls.
            v.changesToRounds = touchLength > 0 ? rs.touchChangesToRounds : g.changesToRounds;
            v.leadLength = g.leadLength;
            v.atStart = g.atStart();
            v.coverBell = g.coverBell;
            v.pendingCall = g.pendingCall;
            v.cardStep = rs.cardStep;
            v.currentBell = rs.currentBell;
            v.touchCursor = rs.touchCursor;
            v.touchLength = touchLength;
        }
        s.callCount = callCount;
    });
}
} // namespace keld::tarn
