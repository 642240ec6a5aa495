#pragma once

// The hand-off of an engine's display snapshot: written by the audio thread, copied by the
// editor. The audio thread only ever tries the engine's view lock and skips its write when the
// lock is busy; the editor holds the lock while it copies the whole record.

#include <juce_core/juce_core.h>

#include <type_traits>

namespace keld
{
/** Audio-thread writer: runs `write (snapshot)` only when `lock` can be taken at once, and
    returns whether it wrote. A busy lock skips the write; it never waits. */
template <typename Snapshot, typename Write>
bool tryWriteView (juce::SpinLock& lock, Snapshot& snapshot, Write&& write) noexcept
{
    static_assert (std::is_trivially_copyable_v<Snapshot>, "a snapshot is copied whole between threads");
    const juce::SpinLock::ScopedTryLockType held (lock);
    if (! held.isLocked())
        return false;
    write (snapshot);
    return true;
}

/** Message-thread reader: holds the lock while it copies the whole record. */
template <typename Snapshot>
void copyView (juce::SpinLock& lock, const Snapshot& snapshot, Snapshot& into) noexcept
{
    const juce::SpinLock::ScopedLockType held (lock);
    into = snapshot;
}
} // namespace keld
