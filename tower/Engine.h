#pragma once

#include "core/Clock.h"
#include "core/PendingSlot.h"
#include "core/Playhead.h"
#include "core/TakeQueue.h"
#include "core/Values.h"
#include "tower/Cards.h"
#include "tower/Material.h"
#include "tower/Params.h"
#include "tower/Ringing.h"
#include "tower/Theory.h"
#include "tower/ViewSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace keld::tarn
{
/** One TOUCH choice: its name and its calls (B bob, S single, P plain). MINE has no calls of
    its own: it rings the material's touch. */
struct TouchChoice
{
    const char* name;
    const char* calls;
};

/** The TOUCH choices, in choice order. */
inline constexpr std::array<TouchChoice, 9> touches { {
    { "OFF", "" },
    { "BOB EVERY LEAD", "B" },
    { "BOB AND REST", "BP" },
    { "TWO PLAIN, A BOB", "PPB" },
    { "BOB, SINGLE", "BS" },
    { "SINGLES", "S" },
    { "BOB BOB SINGLE", "BBS" },
    { "THE LONG WALK", "PPBPPSPB" },
    { "MINE", "" },
} };

/** THE DAY's curve: its weight rises to noon over the first three quarters of the day and falls
    to nothing by dusk, a fifth later, and stays at nothing for the last twentieth; at full weight
    it raises COLOUR by 0.6; ringer B, C and D join once the weight reaches 1, 2 and 3 x 0.22. */
namespace day
{
constexpr double noon = 0.75;
constexpr double fall = 0.2;
constexpr double dusk = 0.95;  // noon + fall
constexpr float colourLift = 0.6f;
constexpr float joinStep = 0.22f;

/** The weight at position `f` (0..1) of the day, before DAY DEPTH: a smooth rise to 1 at noon, a
    smooth fall to 0 by dusk, then 0. */
inline double weight (double f) noexcept
{
    const auto smooth = [] (double x) { return x * x * (3.0 - 2.0 * x); };
    if (f < noon)
        return smooth (std::clamp (f / noon, 0.0, 1.0));
    if (f < dusk)
        return 1.0 - smooth (std::clamp ((f - noon) / fall, 0.0, 1.0));
    return 0.0;
}
} // namespace day

/** The tower's ringing engine. Plain C++ with fixed capacities: after prepare() nothing on the
    audio thread allocates, locks (other than by a single try) or throws.

    Once per audio block the processor calls processBlock(): the engine takes a posted material,
    reads the held keys and calls from the block's MIDI, keeps its clock and THE DAY, chooses the
    bells, lets the four ringers ring their steps into `output` and publishes the snapshot. The
    processor then hands `output` on as the block's MIDI. */
class Engine
{
public:
    /** The material compiled for the audio thread: one fixed block of plain data, no pointers,
        taken over by a single copy and read without allocation or locking. */
    struct EngineMaterial
    {
        static constexpr int maxTownChords = 16;
        static constexpr int maxTouchCalls = 64;
        static constexpr double maxClipBeats = 4096.0;

        /** One ringer's clip. */
        struct ClipSlot
        {
            ClipNote notes[RingerClip::maxNotes] {};
            int count = 0;
            double beats = 0.0;  // 0 for a clip without notes, else 1..4096
        };

        FixedVec<int, 8> town[maxTownChords] {};  // chords in stored note order
        int townCount = 0;
        FixedVec<int, 8> bells {};                // the clip's bells, highest first
        Card cards[numRingers] {};
        ClipSlot clips[numRingers] {};
        char touch[maxTouchCalls] {};             // 'B', 'P' or 'S'
        int touchLength = 0;

        /** Compiles a material. Message thread: the result is posted to the engine. */
        static EngineMaterial from (const Material& m);
    };

    //==============================================================================
    // Shared with the message thread.

    /** Sample rate of the device, set by the processor's preparation. */
    double sampleRate = 44100.0;

    /** The tower's random generator; seeded randomly here, with a fixed seed at every
        preparation. */
    juce::Random random;

    /** The material rung now (audio thread), and its pending slot: the message thread posts a
        new one; the block takes it at its start with a single try (takePendingMaterial). */
    EngineMaterial material {};
    PendingSlot<EngineMaterial> pendingMaterial;

    /** The call for the next lead end (plain: none), stored by the call keys, the editor's keys
        and the MIDI actions. */
    std::atomic<Call> pendingCall { Call::plain };

    /** The call keys, with CALL KEYS on: C0 calls BOB, D0 SINGLE, and no key below C1 becomes a
        bell. */
    static constexpr int bobKey = 24;
    static constexpr int singleKey = 26;
    static constexpr int lowestBellKey = 36;

    /** Take recording: the message thread's switch, the block's own copy of it, the queue of
        recorded events (this engine writes, the processor drains) and the clock they are stamped
        on (not the tower's beats, which stop and start again with the keys and follow a host's
        jumps). The switch is read once a block, as the block begins (TakeSwitch). */
    std::atomic<bool> takeArmed { false };
    bool takeActive = false;
    TakeSwitch takeSwitch;
    TakeFifo takeFifo;
    TakeClock takeClock;

    /** The display snapshot: the block only tries viewLock and skips a busy write; the editor
        holds it while it copies the record. */
    juce::SpinLock viewLock;
    ViewSnapshot viewSnapshot {};

    /** Audio thread, at the start of the block: takes a posted material when the flag is set and
        the lock is free at once. Returns whether it took one. Never waits. */
    bool takePendingMaterial() noexcept { return pendingMaterial.tryTake (material); }

    //==============================================================================
    // Ringing: preparation, the block, note output.

    static constexpr int maxActive = 512;       // sounding notes
    static constexpr int maxCarried = 256;      // notes held over to a later block
    static constexpr int maxStruck = 2048;      // notes struck in one block, waiting to sound
    static constexpr int maxKeys = 128;         // held and latched keys
    static constexpr int outputBytes = 32768;   // room reserved in the output buffer
    static constexpr int maxNoteSamples = 1 << 30; // longest note, so sample sums stay in range

    /** What the processor's block knows of the playhead (the host's, or the standalone's). */
    using Playhead = keld::Playhead;

    /** A sounding note. Sample positions are relative to the current block and move back by the
        block length at every block end. */
    struct Active
    {
        int note = 0;       // 0..127
        int channel = 1;    // as sent
        int ringer = 0;     // 0..3
        int offSample = 0;  // where its note-off is due
        int onSample = 0;   // where its note-on went out (an early end never comes before it)
    };

    /** A note due in a later block. */
    struct CarriedNote
    {
        int ringer = 0;
        int note = 0;
        int velocity = 0;
        int channel = 1;
        int offset = 0;   // samples from the start of the current block
        int length = 0;   // samples
    };

    /** A note struck in the current block, waiting to sound in time order: the note, the root of
        the bells it was struck on (for JUST) and the order in which it was struck. */
    struct Struck
    {
        CarriedNote note {};
        int root = 0;
        int order = 0;
    };

    /** One ringer's step state around its change-ringing state. */
    struct RingerState
    {
        Ringing ringing {};
        int place = 0;                   // the next place of the row to strike
        std::int64_t cardStep = 0;       // steps taken so far: the index into the card
        std::int64_t lastStep = -1;      // the last step handled on the step grid; -1 none
        double lastRate = 0.0;           // the RATE in beats of the last block
        bool gapPending = false;         // GAP: the next step is silent
        int touchCursor = 0;             // position in the touch text
        int touchChangesToRounds = 0;    // changes to rounds under the touch
        int currentBell = -1;            // the bell index last struck by a place method
    };

    Engine();

    /** Before playing, never during a block: sets the rate, sizes every buffer (the output for
        blocks of up to `maximumBlockSize` samples, the active list), ends every sounding note at
        the start of the next block, forgets held-over notes, reseeds the random generator with
        the fixed seed and resets the clock and every ringer's step grid. When no material was ever
        taken and none is waiting, installs the default one. */
    void prepare (double newSampleRate, int maximumBlockSize);

    /** The tower's share of one audio block: `input` is the block's (filtered) MIDI; the tower's
        MIDI for the block is in `output` afterwards. */
    void processBlock (const Values& values, const juce::MidiBuffer& input, int numSamples,
                       const Playhead& playhead) noexcept;

    /** Rings one note at `offset` samples into the block for `length` samples (held over when the
        offset lies past the block). Under MPE OUT the note gets its own member channel and a
        pitch bend (just intonation with TUNING JUST). */
    void ringNote (int ringer, int note, int velocity, int channel, int offset, int length,
                   const Values& values) noexcept;

    /** Strikes one note for the current block: the ringers' steps and the held-over notes come
        here. A note inside the block waits until every ringer has struck its steps and then sounds
        as ringNote sounds it, in time order (soundStruckNotes), so that a note struck by a later
        ringer but sounding earlier meets the others as it will be heard; a note past the block is
        held over by ringNote at once. */
    void strikeNote (int ringer, int note, int velocity, int channel, int offset, int length,
                     const Values& values) noexcept;

    /** Sounds the struck notes, earliest first; notes on one sample in ringer order, then in the
        order struck. */
    void soundStruckNotes (const Values& values) noexcept;

    /** A note-off for `note` at `offset`; the caller removes it from `active`. */
    void noteOff (const Active& note, int offset) noexcept;

    /** The MPE configuration at sample 0: one lower zone of 15 member channels and a pitch-bend
        range of 48 semitones on channels 2 to 16. */
    void configureMpe() noexcept;

    /** One change of a ringer's row, taking the TOUCH's next call where the method takes one. */
    void advanceRow (int ringer, const Values& values) noexcept;

    /** Silences the tower: ends every sounding note and every key passed through at sample 0,
        forgets held-over notes and held keys, and appends the resulting events to `out`. Leaves
        `out` untouched when nothing was sounding, passed, held over or held. */
    void bypass (juce::MidiBuffer& out) noexcept;

    /** The 5-limit just deviation from equal temperament, in cents, `semitones` above the root. */
    static float justCents (int semitones) noexcept;

    /** The beats of a RATE choice (limited to 0..8): 4, 2, 1, 2/3, 1/2, 1/3, 1/4, 1/6, 1/8. */
    static double getRateBeats (int choice) noexcept;

    /** The bars of a DAY LENGTH choice (limited to 0..3): 16, 32, 64, 128. */
    static int getDayBars (int choice) noexcept;

    //==============================================================================
    // Audio-thread state.

    // Note output.
    std::vector<Active> active;          // oldest first; room for maxActive reserved
    juce::MidiBuffer output;             // the block's events: the tower's, then merged with what passes
    CarriedNote carried[maxCarried] {};
    int carriedCount = 0;
    int blockSamples = 0;
    int nextMpeChannel = 2;              // the member channel tried first, 2..16
    int justRoot = 0;                    // root pitch class of the current bells
    double blockStartBeat = 0.0;
    double samplesPerBeat = 1.0;
    RingerState ringers[numRingers] {};
    Struck struck[maxStruck] {};         // this block's struck notes, in the order struck
    int struckCount = 0;

    // What the synthesizer has been sent, per channel and pitch: which sources hold each note.
    // The input's passed events and the tower's own are two streams merged at the block's end.
    static constexpr std::uint8_t heldByKey = 1;    // a key whose note-on was passed through
    static constexpr std::uint8_t heldByTower = 2;  // a tower note
    std::uint8_t heard[16][128] {};
    juce::MidiBuffer passed;             // the input's events passed on in this block
    juce::MidiBuffer merged;             // where the two streams meet

    // Keys.
    int heldKeys[maxKeys] {};
    int heldCount = 0;
    int latchedKeys[maxKeys] {};
    int latchedCount = 0;
    bool holding = false;
    bool callKeyDown[16][lowestBellKey] {};  // presses taken as call keys, per channel and note

    // Bells.
    FixedVec<int, 8> currentBells {};
    FixedVec<int, 8> lastVoicing {};
    BellSource bellSource = BellSource::none;
    int townIndex = -1;                  // the town chord of the bells, -1 when not from the town

    // Clock.
    double clockBeat = 0.0;              // the own clock's beat at the start of the next block
    bool ownClockRunning = false;
    double lastBlockEnd = -1.0;          // where the last running block ended; -1 not running
    bool hostWasPlaying = false;
    juce::int64 ownClockSample = 0;      // the own clock's samples up to the start of the next block
    BeatLine ownClock;                   // the own clock's beat at each of them
    double timeOriginBeat = 0.0;         // this block's time base for sample offsets: a step at
    juce::int64 timeOriginSample = 0;    // beat t is at llround ((t - beat) x spb) - sample

    // THE DAY.
    float dayWeight = 0.0f;
    int lastDayBar = -1;
    bool dayActive = false;
    float dayPhase = -1.0f;
    int dayBar = 0;
    int dayBars = 0;

    bool mpeWasOn = false;
    bool panic = false;
    int callCount = 0;                   // calls taken so far

    //==============================================================================
    // Block internals (audio thread).

    /** The keys, calls, panic controllers and pass-through of one block's input. */
    void readInput (const Values& values, const juce::MidiBuffer& input) noexcept;
    /** THE DAY at a beat; works on the block's own copy of the values (COLOUR). */
    void shapeDay (Values& local, const Values& values, bool clockRuns, double beat, int numerator) noexcept;
    /** Chooses the bells at a beat and restarts the ringers when they change. */
    void chooseBells (const Values& local, bool clockRuns, double beat, int numerator) noexcept;
    /** Hands a waiting call to every ringer that can take one. */
    void distributeCall (const Values& values) noexcept;
    /** Rings the held-over notes that fall inside this block. */
    void ringDueNotes (const Values& values) noexcept;
    /** Ends every sounding note at sample 0 and empties the active list. */
    void endAllNotes() noexcept;
    /** Moves the held-over notes and the sounding notes on to the next block, sending the
        note-offs that fall inside this one. */
    void releaseNotes() noexcept;
    /** Merges the input's passed events into the tower's output, in time order (on one sample the
        passed ones first). Per channel and pitch it knows who holds the note: a note-on onto a
        note already sounding goes out as a note-off and a new note-on (struck again); a note-off
        while the other source still holds the note is held back; a key's note-off goes out when
        its note-on did, and otherwise only with `thru` and when no tower note holds the pitch. */
    void mergeOutput (bool thru) noexcept;
    void publishView (const Values& values) noexcept;
    /** Starts a ringer from rounds and logs its row. */
    void restartRinger (int ringer, int count, int method) noexcept;
    /** The sample inside this block of beat `t` (llround on the block's time base), limited to
        0..blockSamples; blockSamples itself is held over to the next block. */
    int sampleOffsetOf (double t) const noexcept;
    /** Where an early end of `note` goes: at `at`, or at its own end when that comes first, and
        never before its note-on. */
    static int earlyEndSample (const Active& note, int at) noexcept;

    /** One ringer's steps between two beats of the block; `previousEnd` is where the time
        before them ended (-1 when the clock was not running). */
    void ringRinger (int ringer, const Values& values, double from, double to, double previousEnd) noexcept;
    void takeStep (int ringer, const Values& values, double t, double rate) noexcept;
    void strikePlace (int ringer, const Values& values, int offset, int stepKind, double rate) noexcept;
    void strikeFire (int ringer, const Values& values, int offset, int stepKind, double rate) noexcept;
    void playClip (int ringer, const Values& values, double from, double to, double rate) noexcept;
    /** True when a note of another ringer on `pitch` (sounding, or struck in this block) lasts
        past `offset`. */
    bool soundedByOther (int ringer, int pitch, int offset) const noexcept;
    /** THE DAY's fill value of card step `step` of a ringer, 0..1. */
    static double fillHash (std::int64_t step, int ringer) noexcept;
    /** The calls of a TOUCH choice: the table's, or the material's own for MINE. */
    const char* touchCalls (int touch, int& length) const noexcept;
    /** Whether THE DAY lets a ringer ring now. */
    bool dayLetsIn (int ringer) const noexcept;
    /** Whether THE DAY fills the rest at card step `step` of a ringer. */
    bool dayFills (std::int64_t step, int ringer) const noexcept;

private:
    /** Where the block lies on the tower's beat line. */
    struct BlockTime
    {
        double start = 0.0;         // the beat of the block's first sample
        double end = 0.0;           // the beat where it ends
        double previousEnd = -1.0;  // where the block before it ended; -1 when the clock was not running
        bool clockRuns = false;
    };

    BlockTime runClock (const Playhead& playhead) noexcept;
    /** Follows a host's transport; returns whether the own clock counts instead. */
    bool followHost (const Playhead& playhead, BlockTime& time) noexcept;
    /** Counts the own clock on by this block; returns the beat of its first sample. */
    double countOwnClock() noexcept;
    void ringPieces (Values& local, const Values& values, const BlockTime& time, int numerator) noexcept;
    bool anyClipRinger (const Values& values) const noexcept;
    /** A key's press or release: a call key's, or a held key's with its way to the output. */
    void readKey (const juce::uint8* data, int numBytes, int position, bool press, bool callKeys, bool latch,
                  bool thru) noexcept;
    void pressKey (int note, bool latch) noexcept;
    /** One note of the tower's own at `offset`, inside the block: MPE channel and bend, the end
        of whatever it cuts, the note-on, the take event, the active entry. */
    void soundNote (const CarriedNote& n, int root, const Values& values) noexcept;
    /** Under MPE OUT: the notes on a member channel that have ended by `offset` send their
        note-offs now, before the channel's next note. */
    void freeChannel (int channel, int offset) noexcept;
    void mergeEvent (const juce::MidiMessageMetadata& event, bool fromKeys, bool thru) noexcept;
    bool anyKeyHeard() const noexcept;

    FixedVec<int, 8> bellsFromKeys (const Values& local, const int* keys, int keyCount) const noexcept;
    static FixedVec<int, 8> bellPartials (int note, int bellCount) noexcept;
    FixedVec<int, 8> bellsFromTown (const Values& local, double beat, int numerator, BellSource& source,
                                    int& town) const noexcept;
    /** The chord `note` has in KEY and SCALE at `colour`, laid out on the bells. */
    FixedVec<int, 8> voiceChordOf (const Values& local, int note, float colour) const noexcept;
    FixedVec<int, 8> voiceOnBells (const Values& local, const FixedVec<int, 12>& pitchClasses, int rootPc) const noexcept;
    /** New bells restart the ringers whose bell count or method no longer fits. */
    void takeNewBells (const Values& local, const FixedVec<int, 8>& bells) noexcept;
};

static_assert (std::is_trivially_copyable_v<Engine::EngineMaterial>,
               "the compiled material crosses to the audio thread by plain copy");
} // namespace keld::tarn
