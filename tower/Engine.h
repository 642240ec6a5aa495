#pragma once

#include "tower/Cards.h"
#include "tower/Material.h"
#include "tower/TakeQueue.h"
#include "tower/Theory.h"
#include "tower/ViewSnapshot.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <type_traits>

namespace keld::tarn
{
/** The tower's ringing engine. For now it holds the compiled material that the audio thread
    rings from; the engine's state and its block functions come with the note output. */
class Engine
{
public:
    /** The material compiled for the audio thread: one fixed block of plain data, no pointers,
        taken over by a single copy and read without allocation or locking. */
    struct EngineMaterial
    {
        static constexpr int maxTownChords = 16;
        static constexpr int maxClipNotes = 512;
        static constexpr int maxTouchCalls = 64;
        static constexpr int numRingers = 4;
        static constexpr double maxClipBeats = 4096.0;

        /** One ringer's clip. */
        struct ClipSlot
        {
            ClipNote notes[maxClipNotes] {};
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

    /** The material rung now (audio thread), and its pending slot: the message thread copies a
        new one into pendingMaterial under materialLock and raises materialPending; the block
        takes it with a single try of the lock (takePendingMaterial). */
    EngineMaterial material {};
    juce::SpinLock materialLock;
    EngineMaterial pendingMaterial {};
    std::atomic<bool> materialPending { false };

    /** The call for the next lead end: 0 none, 1 BOB, 2 SINGLE. */
    std::atomic<int> pendingCall { 0 };

    /** Take recording: the message thread's switch, the block's own copy of it, and the queue of
        recorded events (this engine writes, the processor drains). */
    std::atomic<bool> takeArmed { false };
    bool takeActive = false;
    TakeFifo takeFifo;

    /** The display snapshot: the block only tries viewLock and skips a busy write; the editor
        holds it while it copies the record. */
    juce::SpinLock viewLock;
    ViewSnapshot viewSnapshot {};

    /** Audio thread, at the start of the block: takes a posted material when the flag is set and
        the lock is free at once. Returns whether it took one. Never waits. */
    bool takePendingMaterial() noexcept
    {
        if (! materialPending.load (std::memory_order_acquire))
            return false;
        if (! materialLock.tryEnter())
            return false;
        material = pendingMaterial;
        materialPending.store (false);
        materialLock.exit();
        return true;
    }
};

static_assert (std::is_trivially_copyable_v<Engine::EngineMaterial>,
               "the compiled material crosses to the audio thread by plain copy");
} // namespace keld::tarn
