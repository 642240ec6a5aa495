#pragma once

// The tower's display state: written by the audio thread, copied by the editor.
// The record is plain fixed-size data. The audio thread only ever tries the engine's viewLock and
// skips its write when the lock is busy; the editor holds the lock while it copies the record.

#include "core/ViewHandOff.h"
#include "tower/Params.h"
#include "tower/Ringing.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <type_traits>

namespace keld::tarn
{
/** Where the tower's bells come from; the snapshot's `bellSource` holds it as a number. */
enum class BellSource : int
{
    none = 0,
    keys = 1,
    clipBells = 2,
    town = 3,
    home = 4
};

struct ViewSnapshot
{
    static constexpr int maxBells = Ringing::maxBells;
    static constexpr int rowLogSize = 64;
    static constexpr std::uint8_t noBell = 255;

    struct RingerView
    {
        bool on = false;          // RINGER is on
        bool sounding = false;    // on, and let in by THE DAY
        int method = 0;           // CLIP (8) when METHOD is CLIP, else the method actually rung
        int place = 0;            // next place to strike
        int rowLength = 0;        // places in the current row
        int changesRung = 0;      // changes since the ringer was started
        int changesToRounds = 0;  // changes left to rounds; -1 when not within 4096
        int leadLength = 1;       // changes per lead
        bool atStart = true;      // the row is at its start (rounds)
        bool coverBell = false;   // GRANDSIRE rings with a cover bell
        int pendingCall = 0;      // the call waiting: 0 none, 1 BOB, 2 SINGLE

        std::array<std::array<std::uint8_t, maxBells>, rowLogSize> rows {}; // last rows, bell indices
        std::array<std::uint8_t, rowLogSize> rowLengths {};                  // length of each logged row
        int rowCount = 0;         // rows logged so far; row k is in slot k mod 64

        std::int64_t cardStep = 0; // the ringer's card step counter
        int currentBell = -1;      // the bell index last struck by a place method; -1 after a clip note
        int touchCursor = 0;       // position in the touch text
        int touchLength = 0;       // length of the touch text

        /** Logs one row into the next slot: entry i of the row, or 255 at and past its length. */
        void logRow (const int* row, int length) noexcept
        {
            const int n = juce::jlimit (0, maxBells, length);
            auto& slot = rows[(size_t) (rowCount & (rowLogSize - 1))];
            for (int i = 0; i < maxBells; ++i)
                slot[(size_t) i] = (i < n && row != nullptr) ? (std::uint8_t) juce::jlimit (0, 254, row[i]) : noBell;
            rowLengths[(size_t) (rowCount & (rowLogSize - 1))] = (std::uint8_t) n;
            ++rowCount;
        }

        /** The slot holding the row logged `back` rows before the newest (0 = newest), or -1 when
            that row was never logged or has been overwritten. */
        int slotOfRecentRow (int back) const noexcept
        {
            if (back < 0 || back >= rowLogSize || back >= rowCount)
                return -1;
            return (rowCount - 1 - back) & (rowLogSize - 1);
        }
    };

    int bellCount = 0;                     // current bells, 0..8
    std::array<int, maxBells> bells {};    // MIDI notes, highest first; -1 past bellCount
    int townIndex = -1;                    // town chord index for town or home bells, else -1
    int bellSource = 0;                    // BellSource: 0 none, 1 keys, 2 clip bells, 3 town, 4 home
    float dayPhase = -1.0f;                // THE DAY's phase 0..1; -1 when not active
    float dayWeight = 0.0f;                // THE DAY's weight, 0 when not active
    int dayBar = 0;                        // THE DAY's bar, 0 when not active
    int dayBars = 0;                       // bars of the day; 0 when not active
    std::array<RingerView, numRingers> ringers {};
    int callCount = 0;                     // calls taken since the engine was made

    /** Copies every field except the row logs (rows, rowLengths, rowCount) of each ringer: what
        the block's publish writes. */
    void copyPublishedFrom (const ViewSnapshot& from) noexcept
    {
        bellCount = from.bellCount;
        bells = from.bells;
        townIndex = from.townIndex;
        bellSource = from.bellSource;
        dayPhase = from.dayPhase;
        dayWeight = from.dayWeight;
        dayBar = from.dayBar;
        dayBars = from.dayBars;
        for (size_t r = 0; r < ringers.size(); ++r)
        {
            auto& to = ringers[r];
            const auto& f = from.ringers[r];
            to.on = f.on;
            to.sounding = f.sounding;
            to.method = f.method;
            to.place = f.place;
            to.rowLength = f.rowLength;
            to.changesRung = f.changesRung;
            to.changesToRounds = f.changesToRounds;
            to.leadLength = f.leadLength;
            to.atStart = f.atStart;
            to.coverBell = f.coverBell;
            to.pendingCall = f.pendingCall;
            to.cardStep = f.cardStep;
            to.currentBell = f.currentBell;
            to.touchCursor = f.touchCursor;
            to.touchLength = f.touchLength;
        }
        callCount = from.callCount;
    }
};

static_assert (std::is_trivially_copyable_v<ViewSnapshot>, "the snapshot is copied whole between threads");

/** Audio-thread row log of one ringer after a change or a restart. Skipped (and not counted) when
    the lock is busy. */
inline bool tryLogViewRow (juce::SpinLock& lock, ViewSnapshot& snapshot, int ringer, const int* row, int length) noexcept
{
    if (ringer < 0 || ringer >= numRingers)
        return false;
    return tryWriteView (lock, snapshot, [&] (ViewSnapshot& s) { s.ringers[(size_t) ringer].logRow (row, length); });
}

} // namespace keld::tarn
