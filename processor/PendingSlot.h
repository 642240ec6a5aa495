#pragma once

// The hand-off of non-parameter data (the tower's compiled material, the harp's lanes) from the
// message thread to the audio thread. The writer copies under the slot's spin lock and raises the
// flag; the audio thread (in its engine) looks at the flag and tries the lock once, taking the
// copy only when it got the lock. A busy lock leaves the flag set and the hand-over happens in a
// later block.

#include <juce_core/juce_core.h>

#include <atomic>

namespace keld
{
/** Writer side (message thread): enter the lock, copy the whole value, raise the flag, leave. */
template <typename Slot, typename Value>
void postPending (juce::SpinLock& lock, Slot& pending, std::atomic<bool>& flag, const Value& value)
{
    const juce::SpinLock::ScopedLockType held (lock);
    pending = value;
    flag.exchange (true);
}

} // namespace keld
