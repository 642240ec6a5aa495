#pragma once

#include "tower/Cards.h"
#include "tower/Material.h"
#include "tower/Theory.h"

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
};

static_assert (std::is_trivially_copyable_v<Engine::EngineMaterial>,
               "the compiled material crosses to the audio thread by plain copy");
} // namespace keld::tarn
