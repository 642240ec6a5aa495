#pragma once

// The hand-off of non-parameter data (the tower's compiled material, the harp's lanes) from the
// message thread to the audio thread.

#include <juce_core/juce_core.h>

#include <atomic>
#include <type_traits>

namespace keld
{
/** One value waiting to cross from the message thread to the audio thread. The writer copies the
    whole value under the slot's spin lock and raises the flag; the audio thread looks at the flag
    and tries the lock once, taking the copy only when it got the lock. A busy lock leaves the
    flag raised, and the hand-over happens in a later block. Later posts replace a value that has
    not been taken yet. */
template <typename T>
class PendingSlot
{
public:
    static_assert (std::is_trivially_copyable_v<T> || std::is_copy_assignable_v<T>);

    PendingSlot() = default;
    PendingSlot (const PendingSlot&) = delete;
    PendingSlot& operator= (const PendingSlot&) = delete;

    /** Message thread: copies `value` into the slot and raises the flag. Waits only while the
        audio thread copies a value out, which never waits for anything. */
    void post (const T& value) noexcept (std::is_nothrow_copy_assignable_v<T>)
    {
        const juce::SpinLock::ScopedLockType held (lock);
        waitingValue = value;
        flag.exchange (true);
    }

    /** Audio thread: when a value waits and the lock can be taken at once, copies it into `into`,
        lowers the flag and returns true. Never waits. */
    bool tryTake (T& into) noexcept (std::is_nothrow_copy_assignable_v<T>)
    {
        if (! flag.load (std::memory_order_acquire))
            return false;
        if (! lock.tryEnter())
            return false;
        into = waitingValue;
        flag.store (false, std::memory_order_release);
        lock.exit();
        return true;
    }

    /** Whether a posted value waits to be taken. Any thread. */
    bool isWaiting() const noexcept { return flag.load (std::memory_order_acquire); }

private:
    friend struct PendingSlotProbe;  // tests look inside: the value posted last, a busy lock

    juce::SpinLock lock;
    T waitingValue {};
    std::atomic<bool> flag { false };
};
} // namespace keld
