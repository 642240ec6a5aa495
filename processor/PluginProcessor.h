#pragma once

#include "core/Clock.h"
#include "core/Playhead.h"
#include "core/TakeQueue.h"
#include "harp/Engine.h"
#include "harp/Lanes.h"
#include "harp/Params.h"
#include "processor/MidiMap.h"
#include "tower/Engine.h"
#include "tower/Material.h"
#include "tower/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** KELD TARN's processor: owns the parameter tree of 152 parameters, the tower and harp engines,
    the undo history and the held non-parameter state, and hands data between the message thread
    and the audio thread. */
class KeldTarnProcessor : public juce::AudioProcessor,
                          public juce::Timer
{
public:
    static constexpr int numTowerParams = keld::tarn::numParams;   // 83
    static constexpr int numHarpParams = keld::rowandel::numParams; // 69
    static constexpr int numParams = numTowerParams + numHarpParams;

    /** Everything that makes up the sound besides the parameters. Message thread only. */
    struct Held
    {
        juce::String name { "INIT" };                    // name shown for the current sound
        int factory = 0;                                 // last factory program loaded, 0..148
        keld::tarn::Material material = keld::tarn::Material::makeDefault();
        bool townFromClip = false;                       // the town was read from a MIDI clip
        juce::String clip;                               // last clip read into the tower's material
        keld::rowandel::Material lanes;                  // the harp's seven lanes (neutral by default)
        juce::String harpClip;                           // last clip read onto the lanes
    };

    /** What a loaded MIDI clip becomes. */
    enum ClipUse : int
    {
        clipTown = 0,
        clipBells = 1,
        clipCard = 2,        // with a ringer index
        clipRingerClip = 3,  // with a ringer index
        clipHarpLanes = 4
    };

    /** The MIDI settings saved with the state. */
    struct MidiSettings
    {
        std::atomic<int> channel { 0 };          // 0 every channel, else 1..16
        std::atomic<int> outChannel { 1 };       // 1..16, stored and shown only
        std::atomic<bool> programChange { true };
        std::atomic<bool> thru { false };        // stored and shown only
    };

    KeldTarnProcessor();
    ~KeldTarnProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void timerCallback() override;

    //==============================================================================
    /** The parameter layout the tree is made from: 83 tower rows, then 69 harp rows. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** The parameter ID of harp row `index` (limited to 0..68): "harp_" and the row's id. */
    static juce::String harpId (int index);

    /** The name of MIDI action 0..4 ("RANDOM", "NEXT PRESET", "PREVIOUS PRESET", "BOB",
        "SINGLE"); empty for any other number. */
    static juce::String getMidiActionName (int action);

    /** Writes a whole tower value array: only rows that differ by more than 1e-6, each in its
        own change gesture. Message thread. */
    void applyValues (const keld::tarn::Values& values);

    /** Writes a whole harp value array the same way, never touching the performance keys.
        Message thread. */
    void applyHarpValues (const keld::rowandel::Values& values);

    /** Posts the current held material (compiled) and lanes to the engines' pending slots. */
    void postHeld();
    void postMaterial (const keld::tarn::Material& material);
    void postLanes (const keld::rowandel::Lanes& lanes);

    /** Makes one undoable step that swaps the held state from `before` to the current one, in
        the transaction the caller has begun, and posts the current material and lanes to the
        engines. The caller has already changed `currentHeld` and written its parameter values.
        Message thread. */
    void addHeldStep (const Held& before);

    /** One lane edit as one named step: `edit` changes the current lanes (and may change the harp
        values it is given); LANES follows the switch of `lane` (0..6). Message thread. */
    void editLane (int lane, const juce::String& label,
                   const std::function<void (keld::rowandel::Material&, keld::rowandel::Values&)>& edit);

    /** Ends a lane-drawing gesture: makes a step named `label` when the gesture changed any lane
        since `laneEditBefore` was stored, switching the changed lanes and LANES on. Message
        thread. */
    void endLaneEdit (const juce::String& label);

    /** Sets harp row `index` to the plain `value` in one change gesture, even when unchanged.
        Message thread. */
    void setHarpParameterPlain (int index, float value);

    /** UNDO and REDO as the window's keys and shortcuts do them. Parameter moves the tree has not
        recorded yet (a controller's, announced but waiting for the tree's timer) are recorded
        first, in the step that is open: recorded after the undo they would be a new step, which
        wipes the steps to redo. True when there was a step to undo or redo. Message thread. */
    bool undoStep();
    bool redoStep();

    /** Moves waiting take events from both engines' queues into the take list as far as a take
        is running, and adds what the recorded engine's queue dropped to `takeDropped` (its tempo
        markers to `takeDroppedMarkers` too); everything else they hold is thrown away. Message
        thread. */
    void drainTake();

    /** Shows a status text in the editor, when one is open. Message thread. */
    void reportStatus (const juce::String& text);

    /** The MIDI-learn pass over an incoming block: every event goes through the MIDI map, which
        learns controllers, moves mapped parameters (their own values; the timer tells their
        listeners) and posts actions and program changes. The events stay in the buffer. Audio
        thread. */
    void applyMidiLearn (juce::MidiBuffer& midi);

    /** The block's copy of every parameter value into `towerValues` and `harpValues` (the harp's
        TEMPO is the tower's), with the values controllers moved that the parameter tree has not
        taken yet. Audio thread. */
    void copyParameterValues();

    /** The message-thread half of MIDI learn, run by the timer: tells the host and the editor of
        the parameters controllers moved, saves and reports a learned link, loads a program
        change, carries out a MIDI action. Message thread. */
    void runMidi();

    /** The upper-case name of a MIDI learn target: a tower row's name, "HARP " and a harp row's
        name, or an action's name; empty for any other number. */
    juce::String describeMidiTarget (int target) const;

    /** The state tree ("KELD_TARN"): the parameters (performance keys as 0; a controller's move
        the timer has not yet announced as the parameter holds it), presetName,
        factory, version, then MATERIAL and HARP from the current held state; no MIDI learn
        links and no MIDI settings. Changes nothing. Message thread. */
    juce::ValueTree makeStateTree();

    /** Reads a "MATERIAL" tree into `target`'s tower material, townFromClip and clip; an invalid
        tree leaves `target` unchanged. Every number is checked and held to its range. */
    static void materialFromTree (const juce::ValueTree& tree, Held& target);

    /** Sets `target`'s lanes to their defaults and its harp clip to empty, then reads "lane0" to
        "lane6" and "clip" from a valid "HARP" (or sibling "MATERIAL") tree. */
    static void harpFromTree (const juce::ValueTree& tree, Held& target);

    /** Writes the current sound as a ".tarn" user preset (the file's extension becomes ".tarn",
        the current name becomes the file's name, the folder is made when missing; the file is
        replaced in one step). Returns whether it was written. Message thread. */
    bool saveUserPreset (const juce::File& file);

    /** Loads a ".tarn" user preset as one named undo step. Returns false, changing nothing, when
        the file does not parse as XML or its root is not "KELD_TARN". Message thread. */
    bool loadUserPreset (const juce::File& file);

    /** Loads factory program `index` (0..148) as one named undo step: only the half of the
        instrument the program belongs to changes, and never the harp's nine rig settings (HOLD,
        TEMPO, RUN, CHANNEL IN/OUT, LOWEST/HIGHEST KEY, THRU, CLOCK OUT). Tower INIT also resets
        the harp. Any other index is ignored. Message thread. */
    void loadFactoryPreset (int index);

    /** Where the user's ".tarn" presets live: Music / "Harbrook" / "KELD TARN" / "Presets".
        Not created here. */
    static juce::File getUserPresetFolder();

    /** Where the sibling product keeps its ".rowandel" presets: Music / "Harbrook" /
        "KELD ROWANDEL" / "Presets". Not created here. */
    static juce::File getRowandelPresetFolder();

    /** Loads a sibling ".rowandel" preset onto the harp as one named undo step. Returns false,
        changing nothing, when the file does not parse as XML or its root is not
        "KELD_ROWANDEL". Message thread. */
    bool loadRowandelPreset (const juce::File& file);

    /** Ends the running take: stops both engines recording, waits until every block begun before
        that has ended (blockWaitLimitMs at most), collects what the engines still hold, takes the
        tempo from the first marker and sorts the events by beat (stably). Message thread. */
    void stopTake();

    /** How long stopTake waits at most for the block in progress: far longer than a block that is
        late (a loaded machine, a preempted audio thread), short enough not to seem a hang. A block
        that has not ended by then is stuck; the notes it would have ended are closed at the end of
        the take. */
    static constexpr int blockWaitLimitMs = 500;

    /** Reads a MIDI clip (".mid", ".midi", ".smf") on the grid of the harp's RATE onto the NOTE,
        OCTAVE, VELOCITY and GATE lanes as one named undo step. Returns the status text; a file
        that cannot be read or holds no notes on the grid changes nothing. Message thread. */
    juce::String loadHarpClip (const juce::File& file);

    /** Reads a MIDI clip into the tower's material as `use` says (the town with its key, the
        bells, ringer `index`'s card or clip) as one named undo step; the harp's lanes go to
        loadHarpClip. `index` is the ringer, limited to 0..3. Returns the status text; a file that
        cannot be read changes nothing. Message thread. */
    juce::String loadClip (const juce::File& file, ClipUse use, int index);

    // Drawing on the loom cards (CardEdits.cpp). Each edit starts from the card ringer `ringer`
    // (limited to 0..3) shows, makes the result its own card and its CARD MINE, as one named undo
    // step. Message thread.

    /** The card ringer `ringer` shows and rings: its CARD, PULSES, STEPS and ROTATE over its own
        card. */
    keld::tarn::Card shownCard (int ringer) const;

    /** Turns step `step` (UNDER > OVER > KNOT > UNDER); a step outside the card does nothing. */
    void editCardStep (int ringer, int step);

    /** Sets every step of the card to `value` (0 UNDER, 1 OVER, 2 KNOT), its length unchanged. */
    void fillCard (int ringer, juce::uint8 value);

    /** Gives the card `length` steps (limited to 1..32): added steps repeat the pattern, a
        shorter length cuts it. */
    void setCardLength (int ringer, int length);

    /** The playhead values one block works with. */
    using BlockPlayhead = keld::Playhead;

    /** This block's playhead: what the host's playhead gives, else 120 BPM, 4 beats a bar,
        position 0, stopped. Audio thread. */
    BlockPlayhead readPlayhead() const;

    /** Both engines' take clocks at this block's first sample. Audio thread. */
    void enterTakeClocks() noexcept;

    /** The first thing a block does: counts itself begun, then reads both engines' take switches
        for its whole length (keld::TakeSwitch), before anything can be pushed. Audio thread. */
    void beginBlock() noexcept;

    /** The last thing a block does, after everything it pushed: counts itself ended. Audio
        thread. */
    void endBlock() noexcept;

    /** The block's MIDI filter: keeps the events of the listening channel (and every system
        message), drops program changes when they are switched off. Audio thread. */
    void filterMidi (juce::MidiBuffer& midi);

    //==============================================================================
    // Members, by the thread that owns them.

    // Message thread only: the editor's callback, the undo history, the held state and what the
    // RANDOM dock and the take keep.
    std::function<void (const juce::String&)> statusCallback;
    juce::UndoManager undoManager { 30000, 50 };    // before the parameter tree, which records into it
    Held currentHeld;
    std::optional<Held> laneEditBefore;
    std::optional<keld::tarn::Values> originalTowerValues;
    std::optional<keld::rowandel::Values> originalHarpValues;
    std::optional<Held> originalHeld;
    keld::tarn::Values rollTowerValues {};
    keld::rowandel::Values rollHarpValues {};
    Held rollHeld;
    bool showingOriginal = false;
    juce::Random rollRandom;
    bool randomRequested = false;
    bool takeRunning = false;
    bool takeFromHarp = false;
    std::vector<keld::tarn::TakeEvent> takeEvents;
    double takeTempo = keld::defaultTempo;
    int takeDropped = 0;                 // events of the running take its full queue had to drop
    int takeDroppedMarkers = 0;          // the tempo markers among them
    juce::String lastTakePath;

    // Shared: the parameter tree (its values are atomics the block reads), the engines (each
    // hands over through its pending slot, pending call, take switch and queue, and view lock),
    // the MIDI learn map (its atomics) and the MIDI settings.
    juce::AudioProcessorValueTreeState apvts;
    std::array<juce::RangedAudioParameter*, keld::tarn::numParams> towerParams {};
    std::array<std::atomic<float>*, keld::tarn::numParams> towerRaw {};
    keld::tarn::Engine towerEngine;
    std::array<juce::RangedAudioParameter*, keld::rowandel::numParams> harpParams {};
    std::array<std::atomic<float>*, keld::rowandel::numParams> harpRaw {};
    keld::rowandel::Engine harpEngine;
    std::unique_ptr<keld::MidiMap> midiMap;
    MidiSettings midiSettings;

    // Blocks begun and ended (processBlock and processBlockBypassed), each counted by the block
    // alone; stopTake reads them to wait for the block in progress. Lock-free: the block never
    // waits on them.
    std::atomic<std::uint64_t> blocksBegun { 0 };
    std::atomic<std::uint64_t> blocksEnded { 0 };

    /** Tests only, null in the product: when set, processBlock calls it on the audio thread in
        the middle of every block (its take switches read, nothing yet played), so that a test can
        hold a block in progress. Set it before the blocks run. */
    std::function<void()> testPauseInBlock;

    // Audio thread only (and the preparation, which never runs beside a block): the block's copy
    // of the values, its scratch buffers and the instrument it played last.
    keld::tarn::Values towerValues {};
    keld::rowandel::Values harpValues {};
    juce::MidiBuffer sideBuffer;
    juce::MidiBuffer scratchMidi;
    juce::MidiBuffer harpSpare;                           // the harp output's stand-in (AudioBlock.cpp)
    std::array<const juce::uint8*, 3> reservedMidi {};   // storage reserved in prepareToPlay
    int lastInstrument = -1;
    std::int64_t samplesDone = 0;                         // every block's samples: the clock takes are stamped on

private:
    /** Loads the sound of a state tree of the processor's own root: its held state and its
        parameters, with an empty history after. */
    void loadSound (juce::ValueTree& tree);
    /** The plain values the parameters hold now. */
    keld::tarn::Values currentTowerValues() const;
    keld::rowandel::Values currentHarpValues() const;
    /** Gives `harp` the player's rig as it stands, which a sound never replaces: HOLD, TEMPO, RUN,
        CHANNEL IN and OUT, LOWEST and HIGHEST KEY, THRU and CLOCK OUT. */
    void keepRig (keld::rowandel::Values& harp) const;
    /** A harp sound was loaded: INSTRUMENT becomes THE HARP where it was THE TOWER. */
    void letTheHarpPlay();
    void flushParametersToUndo();
    /** Stores `card` as ringer `ringer`'s own card with CARD MINE, as one undo step `label`. */
    void makeOwnCard (int ringer, const keld::tarn::Card& card, const juce::String& label);
    void setUpMidiMap();
    void drainQueue (keld::tarn::TakeFifo& fifo, bool record);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeldTarnProcessor)
};
