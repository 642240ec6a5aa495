#include "tower/Ringing.h"

#include <algorithm>

namespace keld::tarn
{
namespace
{
// Places count from 1; place p is bit p-1.
constexpr unsigned placeBit (int place) noexcept { return place >= 1 ? 1u << (place - 1) : 0u; }

/** The places made by one change of HUNT, BOB or GRANDSIRE. `call` is
    already plain wherever the method takes no call. */
unsigned placesMade (int kind, int a, int leadLength, int w, Call call) noexcept
{
    const bool wOdd = (w % 2) != 0;

    if (kind == Ringing::grandsire)
    {
        if (a == 0)
            return placeBit (3);
        if (a == leadLength - 2 && (call == Call::bob || call == Call::single))
            return placeBit (3);
        if (a == leadLength - 1 && call == Call::single)
            return placeBit (1) | placeBit (2) | placeBit (3);
        return (a % 2 != 0) ? placeBit (1) : placeBit (w);
    }

    if (kind == Ringing::bob && a == leadLength - 1)
    {
        if (call == Call::bob && w >= 4)
            return placeBit (1) | placeBit (4) | (wOdd ? placeBit (w) : 0u);
        if (call == Call::single && w >= 4)
            return wOdd ? (placeBit (1) | placeBit (2) | placeBit (3))
                        : (placeBit (1) | placeBit (2) | placeBit (3) | placeBit (4));
        return placeBit (1) | placeBit (2) | (wOdd ? placeBit (w) : 0u);
    }

    // Plain hunt (HUNT throughout, BOB away from its lead end).
    if (a % 2 == 0)
        return wOdd ? placeBit (w) : 0u;
    return wOdd ? placeBit (1) : (placeBit (1) | placeBit (w));
}

bool isMade (unsigned mask, int index) noexcept { return (mask >> index) & 1u; } // index from 0

/** True when two ringers would ring the same plain changes from here on: every field that a
    plain change reads or writes is equal. */
bool sameChangeState (const Ringing& a, const Ringing& b) noexcept
{
    if (a.leadPosition != b.leadPosition || a.rotation != b.rotation || a.addLength != b.addLength
        || a.fireOffset != b.fireOffset || a.swapped != b.swapped || a.mirrored != b.mirrored
        || a.shrinking != b.shrinking || a.rowLength != b.rowLength || a.bells != b.bells
        || a.workingBells != b.workingBells || a.kind != b.kind || a.coverBell != b.coverBell
        || a.leadLength != b.leadLength)
        return false;
    for (int i = 0; i < Ringing::maxBells; ++i)
        if (a.row[i] != b.row[i])
            return false;
    return true;
}
} // namespace

void Ringing::restart (int count, int methodChoice) noexcept
{
    bells = count < 2 ? 1 : std::min (count, maxBells);
    method = kind = methodChoice;
    workingBells = bells;
    coverBell = false;

    if (kind == grandsire)
    {
        if (bells % 2 == 0)
        {
            workingBells = bells - 1;
            coverBell = true;
        }
        if (workingBells <= 4)
        {
            // Too few bells for Grandsire: ring Plain Bob on all of them.
            kind = bob;
            workingBells = bells;
            coverBell = false;
        }
    }

    if (kind == grandsire)
        leadLength = 2 * workingBells;
    else if (kind == hunt || kind == bob)
        leadLength = 2 * bells;
    else
        leadLength = 1;

    leadPosition = 0;
    pendingCall = 0;
    heldCall = 0;
    changesRung = 0;
    changesToRounds = 0;
    rotation = 0;
    fireOffset = 0;
    swapped = false;
    mirrored = false;
    shrinking = (kind == shed);
    addLength = (kind == shed) ? bells : 1;

    if (isPlaceMethod (kind))
    {
        for (int i = 0; i < maxBells; ++i)
            row[i] = i;
        rowLength = bells;
    }
    else
    {
        buildSimpleRow();
    }
}

void Ringing::buildSimpleRow() noexcept
{
    const int n = std::clamp (bells, 0, maxBells);
    const auto s = [this, n] (int c) noexcept
    {
        if (swapped && n >= 2)
        {
            if (c == 0)
                return 1;
            if (c == 1)
                return 0;
        }
        return c;
    };

    for (int i = 0; i < maxBells; ++i)
        row[i] = i;

    if (n <= 0)
    {
        rowLength = 0;
        return;
    }

    const int r = ((rotation % n) + n) % n;

    if (kind == add || kind == shed)
    {
        rowLength = addLength <= 0 ? 1 : std::min (addLength, n);
        for (int i = 0; i < rowLength; ++i)
            row[i] = s ((r + i) % n);
    }
    else if (kind == mirror && mirrored && n > 2)
    {
        // The inner bells counting back down.
        rowLength = n - 2;
        for (int j = 0; j < rowLength; ++j)
            row[j] = s ((n + r - 2 - j) % n);
    }
    else
    {
        rowLength = n;
        for (int i = 0; i < n; ++i)
            row[i] = s ((r + i) % n);
    }
}

void Ringing::advance (Call call) noexcept
{
    const int n = std::clamp (bells, 0, maxBells);

    if (isPlaceMethod (kind))
    {
        const int a = leadPosition;
        const int L = std::max (leadLength, 1);
        const int w = std::clamp (workingBells, 0, n);

        const bool takesCall = kind == grandsire ? (a >= L - 2) : (kind == bob && a == L - 1);
        if (! takesCall)
            call = Call::plain;

        const unsigned mask = placesMade (kind, a, L, w, call);
        for (int p = 0; p < w;)
        {
            if (isMade (mask, p) || p + 1 >= w || isMade (mask, p + 1))
            {
                ++p;
                continue;
            }
            std::swap (row[p], row[p + 1]);
            p += 2;
        }

        leadPosition = (a + 1) % L;
        rowLength = n;
        return;
    }

    const auto advanceRotation = [this, n]() noexcept
    {
        if (n > 0)
            rotation = (rotation + 1) % n;
    };

    switch (kind)
    {
        case add:
        case shed:
            if (call == Call::single)
                shrinking = ! shrinking;
            else if (call == Call::bob)
                advanceRotation();
            addLength += shrinking ? -1 : 1;
            if (addLength > n)
                addLength = 1;
            else if (addLength <= 0)
                addLength = n;
            break;

        case mirror:
            if (call == Call::single)
                swapped = ! swapped;
            else if (call == Call::bob)
                advanceRotation();
            mirrored = ! mirrored;
            break;

        case fire:
            if (call == Call::bob)
                fireOffset = std::min (fireOffset + 1, n);
            else if (call == Call::single)
                fireOffset = std::max (fireOffset - 1, -n);
            break;

        default: // ROUNDS, CLIP and any other value
            if (call == Call::single)
                swapped = ! swapped;
            else if (call == Call::bob)
                advanceRotation();
            break;
    }

    buildSimpleRow();
}

void Ringing::next() noexcept
{
    const int L = std::max (leadLength, 1);
    Call call = Call::plain;

    if (kind == grandsire)
    {
        if (leadPosition == L - 2)
        {
            heldCall = pendingCall;
            pendingCall = 0;
        }
        if (leadPosition >= L - 2)
            call = static_cast<Call> (heldCall);
    }
    else if (kind == hunt || kind == bob)
    {
        if (leadPosition == L - 1)
        {
            call = static_cast<Call> (pendingCall);
            pendingCall = 0;
        }
    }
    else
    {
        call = static_cast<Call> (pendingCall);
        pendingCall = 0;
    }

    advance (call);
    if (leadPosition == 0)
        heldCall = 0;
    ++changesRung;

    if (atStart())
    {
        changesToRounds = 0;
        return;
    }

    // Ring a copy on with plain changes until it comes back to the start. Plain changes follow
    // from the state alone, so once the copy is back where it set out without having passed the
    // start it would only go round the same circle: the start is out of reach and the search
    // ends there rather than ringing the rest of the look-ahead.
    Ringing ahead = *this;
    ahead.pendingCall = 0;
    ahead.heldCall = 0;
    const Ringing origin = ahead;
    changesToRounds = -1;
    for (int changes = 1; changes <= maxLookAhead; ++changes)
    {
        ahead.advance (Call::plain);
        if (ahead.atStart())
        {
            changesToRounds = changes;
            break;
        }
        if (sameChangeState (ahead, origin))
            break;
    }
}

bool Ringing::atStart() const noexcept
{
    const int n = std::clamp (bells, 0, maxBells);

    switch (kind)
    {
        case hunt:
        case bob:
        case grandsire:
            for (int i = 0; i < n; ++i)
                if (row[i] != i)
                    return false;
            return leadPosition == 0;

        case add:
            return addLength == 1 && ! shrinking && rotation == 0 && ! swapped;

        case shed:
            return addLength == n && shrinking && rotation == 0 && ! swapped;

        case mirror:
            return ! mirrored && rotation == 0 && ! swapped;

        case fire:
            return fireOffset == 0;

        default: // ROUNDS, CLIP and any other value
            return rotation == 0 && ! swapped;
    }
}
} // namespace keld::tarn
