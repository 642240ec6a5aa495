// The pending slot that carries the tower's material and the harp's lanes to the audio thread.

#include "core/PendingSlot.h"

#include "support/PendingSlotProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{
/** A value large enough that a copy torn by a race shows: every entry holds the same number. */
struct Block
{
    std::array<int, 256> entries {};

    static Block of (int n)
    {
        Block b;
        b.entries.fill (n);
        return b;
    }

    bool whole() const
    {
        for (const int e : entries)
            if (e != entries[0])
                return false;
        return true;
    }
};

TEST (PendingSlot, TakesOnlyWhatWasPostedAndOnlyOnce)
{
    keld::PendingSlot<Block> slot;
    auto into = Block::of (-1);

    EXPECT_FALSE (slot.isWaiting());
    EXPECT_FALSE (slot.tryTake (into)) << "nothing posted";
    EXPECT_EQ (into.entries[0], -1) << "a failed take leaves its target alone";

    slot.post (Block::of (1));
    slot.post (Block::of (2));
    EXPECT_TRUE (slot.isWaiting());
    ASSERT_TRUE (slot.tryTake (into));
    EXPECT_EQ (into.entries[0], 2) << "a later post replaces one not yet taken";
    EXPECT_FALSE (slot.isWaiting());

    into = Block::of (-1);
    EXPECT_FALSE (slot.tryTake (into)) << "taken once";
    EXPECT_EQ (into.entries[0], -1);
}

TEST (PendingSlot, ABusyLockLeavesTheValueWaitingForALaterTry)
{
    keld::PendingSlot<Block> slot;
    slot.post (Block::of (7));
    auto into = Block::of (0);

    auto& lock = keld::PendingSlotProbe::lockOf (slot);
    lock.enter();
    EXPECT_FALSE (slot.tryTake (into));
    EXPECT_TRUE (slot.isWaiting());
    EXPECT_EQ (into.entries[0], 0);
    lock.exit();

    EXPECT_TRUE (slot.tryTake (into));
    EXPECT_EQ (into.entries[0], 7);
}

TEST (PendingSlot, AWriterAndAReaderAtFullSpeedNeverTearAValueNorGoBack)
{
    // The message thread posts 1, 2, 3, ... as fast as it can while the audio thread tries to take
    // without pause: whatever it takes is one whole value, never older than one taken before, and
    // the last value posted always arrives.
    constexpr int posts = 100000;
    keld::PendingSlot<Block> slot;
    std::atomic<bool> torn { false }, backwards { false };

    std::thread reader ([&]
    {
        Block into;
        int last = 0;
        while (last < posts)
        {
            if (! slot.tryTake (into))
                continue;
            if (! into.whole())
                torn = true;
            if (into.entries[0] <= last)
                backwards = true;
            last = into.entries[0];
        }
    });

    for (int n = 1; n <= posts; ++n)
        slot.post (Block::of (n));

    reader.join();
    EXPECT_FALSE (torn.load());
    EXPECT_FALSE (backwards.load());
    EXPECT_FALSE (slot.isWaiting());
}
} // namespace
