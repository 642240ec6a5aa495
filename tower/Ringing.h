#pragma once

#include <juce_core/juce_core.h>

#include <type_traits>

namespace keld::tarn
{
/** A call rung at a lead end (or at once by the simple methods). */
enum class Call : int
{
    plain = 0,
    bob = 1,
    single = 2
};

/** One ringer's change-ringing state: the row it rings (an order of bell indices, 0 the treble,
    n-1 the tenor), where it stands in the lead, the call waiting to be rung and how far it is
    from rounds. A plain value with fixed storage: copied freely, nothing on the heap, safe to use
    on the audio thread.

    The place methods (HUNT, BOB, GRANDSIRE) permute the working bells by places made; the
    simple methods (ROUNDS, ADD, SHED, MIRROR, FIRE, CLIP) rebuild their row from a rotation, a
    swap of the two front bells, a mirror flag and a length. */
struct Ringing
{
    /** The METHOD choices, in choice order. */
    enum Method : int
    {
        rounds = 0,
        hunt = 1,
        bob = 2,
        grandsire = 3,
        add = 4,
        shed = 5,
        mirror = 6,
        fire = 7,
        clip = 8
    };

    static constexpr int maxBells = 8;
    /** The longest plain look-ahead made when counting the changes back to the start. */
    static constexpr int maxLookAhead = 4096;

    int bells = 0;                // n, 1..8 once started
    int workingBells = 0;         // w: the bells the place methods permute (n, or n-1 with a cover)
    int method = rounds;          // the METHOD choice the ringer was started with
    int kind = rounds;            // the method rung (BOB when GRANDSIRE has too few bells)
    bool coverBell = false;       // GRANDSIRE on an even number: the last bell stays behind
    int row[maxBells] {};         // entry p: the bell rung at place p
    int rowLength = 0;            // places used in row
    int leadPosition = 0;         // the next change within the lead, 0..leadLength-1
    int leadLength = 1;           // changes per lead
    int pendingCall = 0;          // Call waiting to be rung, 0 none
    int heldCall = 0;             // GRANDSIRE: the call taken for the last two changes of the lead
    int changesRung = 0;          // changes rung since the ringer was started
    int changesToRounds = 0;      // plain changes back to the start, -1 when not within 4096
    int rotation = 0;             // simple rows: rotation 0..n-1
    int addLength = 0;            // ADD and SHED: bells in the current row
    int fireOffset = 0;           // FIRE: -n..n bells moved an octave
    bool swapped = false;         // simple rows: bells 0 and 1 exchanged wherever they stand
    bool mirrored = false;        // MIRROR: in its returning row
    bool shrinking = false;       // ADD and SHED: losing a bell per change

    /** Starts from rounds for `count` bells (clamped to 1..8) and a METHOD choice. */
    void restart (int count, int methodChoice) noexcept;

    /** Rebuilds the row of a simple method from rotation, swapped, mirrored and addLength. */
    void buildSimpleRow() noexcept;

    /** Makes one change with the given call; a call where the method takes none rings plain.
        The change is not counted (see next()). */
    void advance (Call call) noexcept;

    /** The change after a completed row: takes the waiting call where the method rings it,
        makes the change, counts it and recomputes changesToRounds. */
    void next() noexcept;

    /** True when the ringer is back where restart() left it. */
    bool atStart() const noexcept;

    /** True for HUNT, BOB and GRANDSIRE, which permute the row by places made. */
    static constexpr bool isPlaceMethod (int k) noexcept { return k == hunt || k == bob || k == grandsire; }
};

static_assert (std::is_trivially_copyable_v<Ringing>, "a ringer is copied as a plain value");
} // namespace keld::tarn
