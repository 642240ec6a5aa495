#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace keld
{

/** MIDI learn: links from the 16 x 128 controller slots to parameters and actions.

    Targets: 0..n-1 the parameter at that index of `params`; 100000..100004 the MIDI actions
    (RANDOM, NEXT PRESET, PREVIOUS PRESET, BOB, SINGLE). A slot holds target + 1, or 0 for none.

    The pass (`process`) runs on the audio thread: it learns, moves mapped parameters and posts
    actions and program changes as atomics. Everything else (the links' tree form, the map file)
    runs on the message thread.

    A mapped controller moves its parameter's own value at once, without a lock or a heap call,
    and tells nobody: the host, the parameter tree and the editor's controls hear of it when the
    message thread calls `announceMoves`. Until then the parameter is "unannounced", and whoever
    reads values for a block must read it from the parameter itself. */
class MidiMap
{
public:
    static constexpr int numChannels = 16;
    static constexpr int numControllers = 128;
    static constexpr int numSlots = numChannels * numControllers; // 2048

    static constexpr int actionBase = 100000;
    static constexpr int numActions = 5;

    /** Where a link read with an action number outside 0..4 points: an action slot that no
        action answers, so the link does nothing. */
    static constexpr int deadActionTarget = actionBase + numActions;

    /** One learned link. */
    struct Link
    {
        int channel = 1;  // 1..16
        int cc = 0;       // 0..127
        int target = 0;

        bool operator== (const Link&) const = default;
    };

    MidiMap (std::vector<juce::RangedAudioParameter*> parameters, juce::String folder);

    /** The slot of a controller: (channel - 1) * 128 + controller. */
    static constexpr int slotOf (int channel, int controller) noexcept
    {
        return (channel - 1) * numControllers + controller;
    }

    //==============================================================================
    // Audio thread.

    /** Hands every event of a block's filtered input to the map, in order. Removes nothing. */
    void process (const juce::MidiBuffer& midi);

    /** One event given as raw bytes. */
    void handle (const juce::uint8* data, int numBytes);

    /** Whether parameter `index` of `params` was moved by a controller since the message thread
        last announced its moves. Any thread. */
    bool isUnannounced (size_t index) const noexcept
    {
        return moves[index].load (std::memory_order_acquire) != announced[index].load (std::memory_order_acquire);
    }

    //==============================================================================
    // Message thread.

    /** Tells the listeners of every parameter a controller moved since the last call (the host,
        the parameter tree, the editor's controls) its value now, without a change gesture. */
    void announceMoves();

    /** Every slot with a link, in slot order. */
    std::vector<Link> getLinks() const;

    /** The "MIDI_MAP" tree of the links: one "LINK" per link. */
    juce::ValueTree toTree() const;

    /** Replaces the links with those of a "MIDI_MAP" tree; with `save`, then writes the map file.
        A tree that is not valid or of another type changes nothing. */
    void fromTree (const juce::ValueTree& tree, bool save);

    /** The map file: Music / "Harbrook" / folderName / "MIDI Map.xml". */
    juce::File defaultFile() const;

    /** Writes the map file (its folder is created with its parents). Silent on failure. */
    void saveDefault() const;

    /** Reads the map file, if there is one with a "MIDI_MAP" root; otherwise changes nothing. */
    void loadDefault();

    /** Clears every slot that holds `target`, then writes the map file. */
    void forget (int target);

    /** Clears every slot, then writes the map file. */
    void forgetAll();

    //==============================================================================
    std::vector<juce::RangedAudioParameter*> params;
    juce::String folderName;
    std::array<std::atomic<int>, numSlots> linkSlots {};
    std::array<std::uint8_t, numSlots> lastValues {};      // audio thread only
    std::atomic<int> learnTarget { -1 };
    std::atomic<int> lastLearned { 0 };
    std::atomic<int> pendingAction { -1 };
    std::atomic<int> pendingProgram { -1 };

private:
    // Per parameter: the audio thread counts the moves it made, the message thread the moves it
    // announced; they differ while a move waits to be announced.
    std::vector<std::atomic<std::uint32_t>> moves, announced;

    void clearSlots() noexcept;
    void handleController (int channel, int controller, int value);

    JUCE_DECLARE_NON_COPYABLE (MidiMap)
};

} // namespace keld
