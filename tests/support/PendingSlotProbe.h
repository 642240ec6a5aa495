#pragma once

#include "core/PendingSlot.h"

namespace keld
{
/** What tests see of a pending slot beyond its own interface. Single-threaded use only, except
    `lockOf`, which lets a test make the lock busy the way a posting message thread does. */
struct PendingSlotProbe
{
    /** The value posted last, taken or not. */
    template <typename T>
    static const T& lastPosted (const PendingSlot<T>& slot) noexcept { return slot.waitingValue; }

    /** Lowers the flag without taking the value, so that a test can see whether a later post
        raises it again. */
    template <typename T>
    static void forget (PendingSlot<T>& slot) noexcept { slot.flag.store (false); }

    template <typename T>
    static juce::SpinLock& lockOf (PendingSlot<T>& slot) noexcept { return slot.lock; }
};
} // namespace keld
