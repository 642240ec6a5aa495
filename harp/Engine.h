#pragma once

#include "core/Clock.h"
#include "core/PendingSlot.h"
#include "core/Playhead.h"
#include "core/TakeQueue.h"
#include "core/ViewHandOff.h"
#include "harp/Lanes.h"
#include "harp/Params.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <type_traits>

namespace keld::rowandel
{
// ---------------------------------------------------------------------------------------------
// Scales.

/** The SCALE choice. */
enum class Scale : int
{
    theChord = 0,
    chromatic,
    minor,
    dorian,
    phrygian,
    lydian,
    mixolydian,
    locrian,
    major,
    harmonicMinor,
    melodicMinor,
    minorPentatonic,
    majorPentatonic,
    wholeTone
};

constexpr int numScales = 14;

/** The semitone steps above the key of a fixed scale, and their number in `count`. THE CHORD,
    which is made from the held notes, and values outside 0..13 have no steps (nullptr, 0). */
const int* getScaleSteps (Scale scale, int& count) noexcept;

/** Sets `flags` to the pitch classes of `scale` over `key` (0..11; other values wrap). THE CHORD
    is the pitch classes of `notes` with every gap of three or more empty semitones given one
    passing tone, chosen from the chord's root, in four passes; with no notes it is chromatic
    and it ignores the key. A scale outside 0..13 leaves every flag clear. */
void scaleFlags (bool flags[12], int key, Scale scale, const int* notes, int count) noexcept;

/** Moves `note` by scale degrees in the scale of `flags`: +-100 is an octave and +-200 two
    (in semitones), 0 leaves it, any other count moves that many degrees up (positive) or down,
    each degree one semitone and then on past notes outside the scale while within 1..126. The
    note stays within 0..127. Shared by the canon and the ornaments. */
int moveDegrees (int note, int degrees, const bool flags[12]) noexcept;

// ---------------------------------------------------------------------------------------------
/** Rounds to the nearest whole number, halves to even, and limits the result to lo..hi (a value
    that is not a number gives lo). */
inline int roundLimited (double value, int lo, int hi) noexcept
{
    if (! (value >= (double) lo))
        return lo;
    if (value >= (double) hi)
        return hi;
    return juce::jlimit (lo, hi, (int) std::nearbyint (value));
}

// Tables of the step clock, the arc and the canon.

/** Beats of a RATE choice (1 BAR = `beatsPerBar`, at least 1). */
double getRateBeats (int choice, int beatsPerBar) noexcept;

/** Beats of a RUBBER OVER choice. */
double getRubberCycleBeats (int choice, int beatsPerBar) noexcept;

/** Bars of an ARC LENGTH choice: 1, 2, 4 or 8. */
int getArcBars (int index) noexcept;

/** Scale degrees of a CANON INTERVAL choice (+-100 an octave, +-200 two). */
int getCanonIntervalDegrees (int choice) noexcept;

/** Steps of the CANON DELAY choices 0..5. */
int getCanonDelaySteps (int choice) noexcept;

// ---------------------------------------------------------------------------------------------
/** The harp's display state: a plain record the audio thread writes once per block while it holds
    the engine's viewLock (a busy lock skips that block's write), and that the harp panel copies
    whole under the same lock. Nothing else writes it. */
struct ViewSnapshot
{
    static constexpr int maxStrings = 48;

    std::int32_t stringCount = 0;                       // strings shown, at most 48
    std::array<std::int32_t, maxStrings> stringNotes {}; // MIDI note of each string, string order
    std::array<std::uint8_t, maxStrings> stringHeld {};  // 1: a held key in its own octave
    std::array<std::int32_t, maxStrings> rightHits {};   // notes per string, only grow
    std::array<std::int32_t, maxStrings> leftHits {};
    std::array<std::int32_t, maxStrings> canonHits {};
    std::int32_t lastRightString = -1;                  // -1 when none or no longer a string
    std::array<std::int32_t, numLanes> laneSteps { -1, -1, -1, -1, -1, -1, -1 }; // -1: not shown
    std::int64_t stepCount = 0;
    std::int64_t cycleSteps = 1;                        // steps until the whole pattern repeats
    std::int64_t homeIn = 1;                            // steps left until it is home again
    float arcPhase = -1.0f;                             // 0..1, -1 when ARC is off
    float arcAmount = 0.0f;
    float openAmount = 0.0f;
    std::uint8_t running = 0;
    std::uint8_t holding = 0;                           // HOLD or pedal, and keys latched
    std::uint8_t frozen = 0;
    std::uint8_t restHeld = 0;
    std::int32_t noteCount = 0;                         // keys in use
    std::int32_t letThroughChannel = 0;                 // channel of the last key not for the harp
    std::int32_t outsideKeys = 0;                       // keys outside the key range since the last taken
    std::int32_t mode = 0;                              // MODE
};

static_assert (std::is_trivially_copyable_v<ViewSnapshot>);

// ---------------------------------------------------------------------------------------------
/** The harp: held keys become strings over octaves, and a clock walks the strings step by step,
    shaped by the lanes, the arc, two hands, the canon and the performance keys. Plain fixed-size
    data throughout: nothing on the audio thread allocates, locks or waits. Large: make it on the
    heap. */
class Engine
{
public:
    static constexpr int maxKeys = 32;
    static constexpr int maxStrings = 48;
    static constexpr int maxPath = 96;
    static constexpr int maxSounding = 256;
    static constexpr int maxQueued = 1024;
    static constexpr int freezeSlots = 8;
    static constexpr int maxFrozenNotes = 32;
    static constexpr int minNoteSamples = 8;

    /** A list of up to 32 keys, in the order its rule keeps them. Keys beyond 32 are not taken. */
    struct KeyList
    {
        struct Key
        {
            int note = 0;      // 0..127
            int velocity = 0;  // 1..127
        };

        std::array<Key, maxKeys> keys {};
        int count = 0;

        void clear() noexcept { count = 0; }
        bool empty() const noexcept { return count <= 0; }
        int indexOf (int note) const noexcept;
        bool contains (int note) const noexcept { return indexOf (note) >= 0; }

        /** A key pressed (again): its old entry goes and it joins at the end, so the list stays
            in the order the keys were last pressed. Ignored when the list is full of others. */
        void press (int note, int velocity) noexcept;

        /** Joins at the end unless already there (or the list is full). */
        void add (int note, int velocity) noexcept;

        /** Removes a key, keeping the others' order. Returns whether it was there. */
        bool release (int note) noexcept;

        /** Same count and the same notes in the same order (velocities are not compared). */
        bool sameNotes (const KeyList& other) const noexcept;

        /** Copies the notes, in list order, into `dest` (room for maxKeys); returns the count. */
        int notes (int* dest) const noexcept;
    };

    /** One string: a key in one of its octaves. */
    struct HarpString
    {
        int note = 0;           // MIDI note 0..127
        int velocity = 0;       // the key's velocity
        std::uint8_t home = 0;  // 1 in the key's own octave, 0 for an octave copy
    };

    /** One note of a step as it was played, for FREEZE. */
    struct FrozenNote
    {
        int note = 0;           // final MIDI note after every shift
        int velocity = 1;       // 1..127
        int channel = 1;        // 1..16
        float offset = 0.0f;    // start, as a fraction of the step
        float length = 0.0f;    // length, as a fraction of the step
        std::uint8_t left = 0;  // 1 when it went to the left hand
    };

    struct FrozenStep
    {
        std::array<FrozenNote, maxFrozenNotes> notes {};
        int count = 0;
    };

    /** A note whose note-on was sent and whose note-off is due. */
    struct SoundingNote
    {
        int note = 0;
        int channel = 1;
        int start = 0;  // sample offset in the current block
        int end = 0;    // sample offset of the note-off; may lie beyond the block
    };

    /** A note (or canon copy) that falls in a later block. */
    struct QueuedNote
    {
        int sample = 0;  // offset from the start of the current block
        int note = 0;
        int velocity = 0;
        int channel = 1;
        int length = 0;  // samples
        std::uint8_t kind = 0;
    };

    /** Note kinds. */
    enum NoteKind : std::uint8_t
    {
        noteRight = 0,  // the right hand, or the only hand
        noteLeft = 1,
        noteCanon = 2
    };

    /** What the processor's block knows of the host's playhead (or the standalone's). */
    using Playhead = keld::Playhead;

    Engine() = default;
    Engine (const Engine&) = delete;
    Engine& operator= (const Engine&) = delete;

    // --- Preparation and the block -------------------------------------------------------------

    /** The largest block assumed when preparation is not told one. */
    static constexpr int defaultMaximumBlock = 4096;

    /** Before playing (never during a block): the rate, the output's room for the largest block
        of `maximumBlockSize` samples, a reseeded random generator, the clock reset; sounding
        notes end at the first sample of the next block and queued notes are forgotten. */
    void prepare (double newSampleRate, int maximumBlockSize = defaultMaximumBlock);

    /** Bytes reserved in the output by prepare(): room for the densest playing over a block of
        `maximumBlockSize` samples at `rate` (every step of 1/64 at DOUBLE and 400 BPM striking
        48 strings four times with their canon copies, each note's on and off), and 32 KiB more
        that notes never take, for the stand-down's note-offs and what the block appends after
        the harp's output. Passed events and the clock share the notes' room. */
    static int outputRoomFor (double rate, int maximumBlockSize) noexcept;

    /** The harp's share of one audio block: takes posted lanes, follows the transport, reads
        `input` event by event, plays the steps into `output` and publishes the snapshot. */
    void processBlock (const Values& values, const juce::MidiBuffer& input, int numSamples,
                       const Playhead& playhead);

    /** One incoming event at sample `sample` of the block: keys, sustain, pressure, panic. */
    void handleEvent (const juce::MidiMessage& message, int sample, const Values& values);

    // --- Strings and scales --------------------------------------------------------------------

    /** Rebuilds the strings and the sorted notes from `current` over OCTAVES + `extra` octaves
        (1..6) in OCTAVE DIRECTION, sorted by note except in ORDER, and keeps the root the
        current keys are heard in. */
    void buildStrings (const Values& values, int extra) noexcept;

    /** The root pitch class that a set of notes is heard in; 0 for none. */
    static int detectRoot (const int* notes, int count) noexcept;

    /** The pitch classes of KEY (the detected root for ROOT) and SCALE over the current keys: the
        scale the canon and the ornaments move in. */
    void keyScaleFlags (bool flags[12], const Values& values) const noexcept;

    // --- Step clock ----------------------------------------------------------------------------

    /** Plays the stretch [from, to) of the current block with steps of `stepBeats`. */
    void runSteps (int from, int to, const Values& values, double stepBeats);

    // --- Step ----------------------------------------------------------------------------------

    /** Plays step `stepIndex` at sample `sample` of the current block. */
    void fireStep (std::int64_t stepIndex, int sample, double stepBeats, double endBeat, const Values& values);

    // --- Note output ---------------------------------------------------------------------------

    /** Sends one step note now or in a later block, and its canon copy. */
    void emitWithCanon (int sample, int note, int velocity, int channel, int length, std::uint8_t kind,
                        const Values& values, double stepBeats);

    /** Writes one note-on now (into a take that records as well) and schedules its note-off. The
        note is dropped when 256 notes sound, or when the output has no room left for its note-on
        and for the note-off of every note then sounding (so the output never grows and every
        note that starts also ends). */
    void noteOn (int sample, int note, int velocity, int channel, int length, std::uint8_t kind);

    /** Writes the note-off of every sounding note that ends before sample `limit`, the oldest
        note first, and forgets those notes. Called before anything is written at a sample (with
        that sample + 1), so that at one sample the note-offs of the notes ending there come
        first, in one order whatever the block size. */
    void endNotesBefore (int limit);

    /** Hands every queued note that starts before sample `before` to noteOn, earliest first (queue
        order among notes on one sample), so that notes reach noteOn in the order they sound. */
    void handOverDue (int before);

    /** Ends every harp note (note-offs appended to `into`) and resets keys, strings and run. */
    void standDown (juce::MidiBuffer& into);

    /** Brings the latch in line with HOLD and the sustain pedal. */
    void syncHold (const Values& values, int sample);

    // --- Step voicing (what a played step hands on) --------------------------------------------

    /** What a step hands its voicing: the chosen notes with their string velocities and the
        step's lane values (after FILL, the arc's ornaments and the opening's ratchets). */
    struct StepNotes
    {
        std::array<int, maxStrings> notes {};
        std::array<int, maxStrings> velocities {};
        int count = 0;
        int role = 0;               // NOTE lane role; 0 is the MODE walk
        int octaveLane = 0;         // -2..2
        float velocityLane = 0.75f; // factor value / 0.75
        float gateLane = 0.5f;      // factor 2 x value
        int hits = 1;               // 1..4
        int ornament = 0;           // Ornament
    };

    /** Plays a step's notes at `sample`: hits and strum, or an ornament around a single note;
        velocities and lengths by the lanes, the arc and RATCHET FADE; the two hands. Every note
        goes through emitWithCanon and into the step's freeze slot. */
    void voiceStep (const StepNotes& step, int sample, double stepBeats, const Values& values);

    // =============================================================================================
    // State. Plain members, read and written by the audio thread unless marked otherwise.

    // Keys and strings.
    KeyList held;      // keys down now, in the order last pressed
    KeyList latched;   // keys the latch (HOLD or the pedal) holds
    KeyList current;   // keys the strings are built from
    bool latchEngaged = false;
    std::array<HarpString, maxStrings> strings {};
    int stringCount = 0;
    std::array<int, maxStrings> sortedNotes {};  // the strings' notes, ascending
    int sortedCount = 0;
    int detectedRoot = 0;                        // pitch class 0..11

    // Timing of the current block.
    double sampleRate = 44100.0;
    double blockStartBeat = 0.0;
    int blockStartSample = 0;
    double samplesPerBeat = 22050.0;
    int beatsPerBar = 4;
    int blockLength = 0;

    // Step clock.
    bool running = false;
    bool freeRun = false;
    std::int64_t stepIndex = 0;
    bool resync = true;
    double stepBeatsMemo = 0.0;
    double lastFiredBeat = -1.0e9;
    int pendingStart = -1;
    std::int64_t pendingStep = -1;
    int pendingStepSample = -1;
    double pendingStepEnd = 0.0;
    double nextClockBeat = 0.0;
    bool clockStarted = false;  // a MIDI Start went out and no Stop since: whoever ends the
                                // run sends a Stop (0xFC) while this is set, and clears it

    // Walk.
    std::array<int, maxPath> path {};
    int pathLength = 0;
    int pathPos = 0;
    int walkString = 0;
    int lastNote = -1;
    int lastDirection = 1;
    int lastString = -1;
    int builtExtra = -1;
    int builtMode = -1;      // MODE, OCTAVES and OCTAVE DIRECTION of the last string build:
    int builtOctaves = -1;   // a change of any of them rebuilds the strings and the path
    int builtOctDir = -1;
    bool stringsDirty = true;
    bool restartPath = true;
    float arcValue = 0.0f;
    float openValue = 0.0f;
    std::int64_t laneCounter = 0;
    std::int64_t stepCounter = 0;
    std::int64_t shownLaneCounter = -1;
    double lastStepBeat = -1.0;
    int stepSamples = 4096;
    std::int64_t lateStep = -1;
    std::int64_t lateSample = 0;
    double lateEnd = 0.0;

    // FREEZE.
    std::array<FrozenStep, freezeSlots> freezeRing {};
    int freezeWrite = 0;
    int freezeCount = 0;
    bool freezeOn = false;
    int freezeAnchor = 0;
    int freezeIndex = 0;

    juce::Random random;

    // Note output.
    juce::MidiBuffer output;  // room reserved in prepare()
    std::array<SoundingNote, maxSounding> sounding {};
    int soundingCount = 0;
    std::array<QueuedNote, maxQueued> queuedNotes {};
    int queuedCount = 0;
    std::bitset<16 * 128> thruNotes;  // bit (channel - 1) * 128 + note: passed through unchanged
    std::bitset<16 * 128> refusedKeys; // keys down that the harp refused (channel or key range)
    int outputRoom = 0;   // bytes reserved in output (prepare)
    int outputKeep = 0;   // bytes of the room kept, in this block, for passed events and the clock
    int clockSample = -1;  // while the clock plays a step: its sample. Notes of the step (and their
                           // canon copies) that start later wait in queuedNotes and are handed
                           // over in time order; -1: notes go straight to noteOn

    // Input.
    bool sustain = false;
    float pressure = 0.0f;
    float modWheel = 0.0f;
    int lastVelocity = 100;
    int newestKey = -1;
    int wrongChannel = 0;
    int outsideKeys = 0;
    bool hostPlaying = false;
    bool wasPlaying = false;
    double expectedBeat = -1.0;
    double freeRunBeat = 0.0;
    std::int64_t absoluteSample = 0;
    // The free run's beat line (on absoluteSample): freeRunBeat is measured from it rather than
    // summed block by block, so that a long run keeps its steps and ticks on the exact sample.
    BeatLine freeRunLine;

    // Lanes and their pending slot: the message thread posts, the block takes them at its start
    // with a single try.
    Lanes lanes;
    PendingSlot<Lanes> pendingLanes;

    // Take: armed by the message thread, read once per block as the block begins (TakeSwitch);
    // its events are stamped on the take's own clock, never on the run's beats, which start again
    // with every run.
    std::atomic<bool> takeArmed { false };
    bool takeActive = false;
    TakeSwitch takeSwitch;
    TakeFifo takeFifo;
    TakeClock takeClock;

    // What the display shows of the notes and the arc, kept here as the notes are played and
    // copied into the snapshot by the block's publish.
    std::array<std::int32_t, maxStrings> rightHits {};  // notes per string, only grow
    std::array<std::int32_t, maxStrings> leftHits {};
    std::array<std::int32_t, maxStrings> canonHits {};
    std::int32_t lastRightString = -1;                 // -1 when none or no longer a string
    float arcPhase = -1.0f;                             // 0..1, -1 when ARC is off

    // Display: the block only tries viewLock; the harp panel holds it while it copies.
    juce::SpinLock viewLock;
    ViewSnapshot viewSnapshot;

private:
    /** What the notes of one step's voicing share: where and how long the step is, its octave
        shift, the arc's velocity and gate, and the hands. */
    struct Voice
    {
        int sample = 0;
        double stepBeats = 0.0;
        int octaveShift = 0;
        double velocityScale = 1.0;
        double gateFraction = 0.0;
        int gateLength = 0;
        bool twoHands = false;
        int split = 0;
        int splitNote = 0;
        int channelOut = 1;
        int leftChannel = 1;
        int leftShift = 0;
        bool fixedVelocity = false;
        int fixedValue = 100;

        /** The velocity of note `i` of the step at a hit scaled by RATCHET FADE. */
        int velocity (const StepNotes& step, int i, double hitScale) const noexcept;
    };

    // The block's steps (EngineBlock.cpp).
    void followTransport (const Values& values, const Playhead& playhead);
    void followHost (double position, bool clockOut);
    double stepLengthOf (const Values& values) const noexcept;
    void playBetweenEvents (const juce::MidiBuffer& input, int n, const Values& values, double stepBeats);
    void releaseDueNotes (int n);
    int roomToKeep (const juce::MidiBuffer& input, int n) const noexcept;
    void advanceBeats (int n) noexcept;
    void publishView (const Values& values) noexcept;

    // One incoming event (EngineBlock.cpp).
    void pressKey (const juce::MidiMessage& message, int sample, const Values& values);
    void passThrough (const juce::MidiMessage& noteOn, int sample);
    void startOnFirstKey (int sample) noexcept;
    void releaseKey (const juce::MidiMessage& message, int sample, const Values& values);
    void handleController (const juce::MidiMessage& message, int sample, const Values& values);
    void panic (int sample, const Values& values);

    // The step clock (EngineClock.cpp): a run waiting to start begins; returns its sample.
    int startPendingRun (int from, bool clockOut);

    // The step's parts (EngineStep.cpp).
    double measureStep (int sample, double endBeat) noexcept;
    void followChord (std::int64_t index, double stepBeats, const Values& values) noexcept;
    void shapeArc (double stepBeat, const Values& values) noexcept;
    void shapeOpening (const Values& values) noexcept;
    void rebuildStrings (int mode, const Values& values) noexcept;
    void resumeWalk (int oldLength, int oldPos) noexcept;
    void replayFrozenStep (int sample, double stepBeats, const Values& values);
    void playStep (int mode, int sample, double stepBeats, const Values& values);
    StepNotes readLanes (const Values& values, float& chance) const noexcept;
    void chooseNotes (StepNotes& step, int mode, bool reverse) noexcept;
    int nextString (int mode, bool reverse) noexcept;
    int noteOfRole (int role) const noexcept;
    int velocityNearest (int note) const noexcept;
    void addArcOrnament (StepNotes& step, float draw, const Values& values) const noexcept;
    void followLine (int note) noexcept;
    void movePatternOn (const Values& values) noexcept;
    /** The walk starts at its beginning; with startOver, also the strings and FREEZE. */
    void restartWalk() noexcept;
    void startOver() noexcept;

    // The voicing (EngineVoicing.cpp).
    Voice voiceOf (const StepNotes& step, int sample, double stepBeats, const Values& values) const noexcept;
    void sendToHand (const Voice& voice, int offset, int note, int velocity, int length, const Values& values);
    void playOrnament (const StepNotes& step, const Voice& voice, int mode, const Values& values);
    int passingDirection (const StepNotes& step, int mode) const noexcept;
    void playHits (const StepNotes& step, const Voice& voice, int mode, const Values& values);

    // Note output (EngineNotes.cpp): the display's hit counters.
    void countHit (int note, std::uint8_t kind) noexcept;

    // One pitch on one channel is one note for the synthesizer, however many of the harp's own
    // notes and keys passed through hold it: its note-on goes out when the first starts and its
    // note-off when the last ends (EngineNotes.cpp).
    static std::size_t thruBit (int channel, int note) noexcept
    {
        return (std::size_t) ((juce::jlimit (1, 16, channel) - 1) * 128 + juce::jlimit (0, 127, note));
    }
    bool keyPassedHolds (int channel, int note) const noexcept { return thruNotes.test (thruBit (channel, note)); }
    bool harpSounds (int channel, int note, int sample) const noexcept;
    /** Ends one of the harp's notes at `sample` of the current block: its note-off (none while a
        passed key holds the pitch) and, while a take records, the note's end in the take. */
    void endHarpNote (int channel, int note, int sample);
    bool roomForNote() const noexcept;
};
} // namespace keld::rowandel
