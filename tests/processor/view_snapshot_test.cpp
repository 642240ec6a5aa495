/*
 * Checks the snapshot that the engine writes for the view and the view reads back, with both sides
 * sharing one SpinLock. Writers go through tryWriteView and tryLogViewRow, which return whether
 * they got the lock, and the reader copies the snapshot out with copyView. Each ringer keeps a row
 * log of 64 slots, addressed through slotOfRecentRow. copyPublishedFrom copies the published
 * fields from another snapshot but leaves that log alone.
 */
#include "tower/ViewSnapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using keld::tarn::ViewSnapshot;

TEST (ViewSnapshot, ConstructionValues)
{
    // Every default is checked, so a new field must be added here with its starting value.
    const ViewSnapshot s;
    EXPECT_EQ (s.bellCount, 0);
    for (int b : s.bells)
        EXPECT_EQ (b, 0);
    EXPECT_EQ (s.townIndex, -1);
    EXPECT_EQ (s.bellSource, 0);
    EXPECT_EQ (s.dayPhase, -1.0f);
    EXPECT_EQ (s.dayWeight, 0.0f);
    EXPECT_EQ (s.dayBar, 0);
    EXPECT_EQ (s.dayBars, 0);
    EXPECT_EQ (s.callCount, 0);
    for (const auto& r : s.ringers)
    {
        EXPECT_FALSE (r.on);
        EXPECT_FALSE (r.sounding);
        EXPECT_EQ (r.method, 0);
        EXPECT_EQ (r.place, 0);
        EXPECT_EQ (r.rowLength, 0);
        EXPECT_EQ (r.changesRung, 0);
        EXPECT_EQ (r.changesToRounds, 0);
        EXPECT_EQ (r.leadLength, 1);
        EXPECT_TRUE (r.atStart);
        EXPECT_FALSE (r.coverBell);
        EXPECT_EQ (r.pendingCall, 0);
        EXPECT_EQ (r.rowCount, 0);
        EXPECT_EQ (r.cardStep, 0);
        EXPECT_EQ (r.currentBell, -1);
        EXPECT_EQ (r.touchCursor, 0);
        EXPECT_EQ (r.touchLength, 0);
        for (const auto& row : r.rows)
            for (auto v : row)
                EXPECT_EQ (v, 0);
    }
}

TEST (ViewSnapshot, RowLogFillsPastTheLengthAndWrapsAfter64Rows)
{
    auto s = std::make_unique<ViewSnapshot>();
    juce::SpinLock lock;

    const int shed[] = { 0, 1, 2, 3 };
    // Logs a four-place row for ringer 1; the call returns true because the lock is free.
    ASSERT_TRUE (keld::tarn::tryLogViewRow (lock, *s, 1, shed, 4));
    const auto& r = s->ringers[1];
    EXPECT_EQ (r.rowCount, 1);
    EXPECT_EQ (r.rowLengths[0], 4);
    // Places past the row's length are filled with 255 up to the eighth slot.
    const std::uint8_t expected[] = { 0, 1, 2, 3, 255, 255, 255, 255 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (r.rows[0][(size_t) i], expected[i]) << i;

    // 69 more rows: slot k mod 64, the count keeps going.
    for (int k = 1; k < 70; ++k)
    {
        // Each later row has six places, so the newest slot must show length 6 and a 255 at index
        // 6.
        const int row[] = { k % 8, (k + 1) % 8, (k + 2) % 8, (k + 3) % 8, (k + 4) % 8, (k + 5) % 8 };
        ASSERT_TRUE (keld::tarn::tryLogViewRow (lock, *s, 1, row, 6));
    }
    EXPECT_EQ (r.rowCount, 70);
    // Row 69 is the newest, and it sits in slot 69 % 64 = 5.
    const int newest = r.slotOfRecentRow (0);
    EXPECT_EQ (newest, 69 % 64);
    EXPECT_EQ (r.rows[(size_t) newest][0], 69 % 8);
    EXPECT_EQ (r.rowLengths[(size_t) newest], 6);
    EXPECT_EQ (r.rows[(size_t) newest][6], 255);
    // 63 rows back from row 69 is row 6, in slot 6; 64 back is older than the log holds, so it
    // gives -1.
    EXPECT_EQ (r.slotOfRecentRow (63), 6);
    EXPECT_EQ (r.slotOfRecentRow (64), -1);

    // Other ringers untouched; out-of-range ringer ignored; lengths limited to eight places.
    EXPECT_EQ (s->ringers[0].rowCount, 0);
    // Ringer index 4 is past the four ringers, so nothing is logged and the call returns false.
    EXPECT_FALSE (keld::tarn::tryLogViewRow (lock, *s, 4, shed, 4));
    const int nine[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    // Nine places are cut to eight, the width of a logged row.
    keld::tarn::tryLogViewRow (lock, *s, 2, nine, 9);
    EXPECT_EQ (s->ringers[2].rowLengths[0], 8);
}

TEST (ViewSnapshot, PublishLeavesTheRowLogAlone)
{
    auto s = std::make_unique<ViewSnapshot>();
    auto fresh = std::make_unique<ViewSnapshot>();
    juce::SpinLock lock;

    const int row[] = { 2, 0, 1 };
    keld::tarn::tryLogViewRow (lock, *s, 0, row, 3);

    fresh->bellCount = 3;
    fresh->bells = { 72, 67, 64, -1, -1, -1, -1, -1 };
    fresh->bellSource = 1;
    fresh->dayPhase = 0.25f;
    fresh->callCount = 7;
    fresh->ringers[0].on = true;
    fresh->ringers[0].place = 2;
    fresh->ringers[0].cardStep = (std::int64_t) 1 << 40;
    fresh->ringers[3].currentBell = 5;
    // A stale row log in the source must not reach the target.
    fresh->ringers[0].rowCount = 99;
    fresh->ringers[0].rows[0][0] = 7;

    // The publish goes through tryWriteView, which runs the lambda under the lock and returns true
    // when it got the lock.
    ASSERT_TRUE (keld::tryWriteView (lock, *s, [&] (ViewSnapshot& v) { v.copyPublishedFrom (*fresh); }));
    EXPECT_EQ (s->bellCount, 3);
    EXPECT_EQ (s->bells[2], 64);
    EXPECT_EQ (s->bellSource, 1);
    EXPECT_EQ (s->dayPhase, 0.25f);
    EXPECT_EQ (s->callCount, 7);
    EXPECT_TRUE (s->ringers[0].on);
    EXPECT_EQ (s->ringers[0].place, 2);
    EXPECT_EQ (s->ringers[0].cardStep, (std::int64_t) 1 << 40);
    EXPECT_EQ (s->ringers[3].currentBell, 5);
    // The row log still holds the single row logged before the publish.
    EXPECT_EQ (s->ringers[0].rowCount, 1);
    EXPECT_EQ (s->ringers[0].rows[0][0], 2);
}

TEST (ViewSnapshot, WritesAreSkippedNotWaitedForWhileTheReaderHoldsTheLock)
{
    auto s = std::make_unique<ViewSnapshot>();
    juce::SpinLock lock;
    std::atomic<bool> holding { false }, release { false };

    // This thread holds the lock until release is set, standing in for a reader in the middle of a
    // copy.
    std::thread reader ([&]
    {
        const juce::SpinLock::ScopedLockType held (lock);
        holding = true;
        while (! release.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    // Waits until the lock is really held before any write is tried.
    while (! holding.load())
        std::this_thread::yield();

    // A hundred blocks' worth of writes while the lock is held: none lands, none waits.
    const int row[] = { 0, 1, 2, 3, 4 };
    int written = 0;
    for (int block = 0; block < 100; ++block)
    {
        // Each try returns false without waiting, so the count stays at zero.
        written += keld::tryWriteView (lock, *s, [] (ViewSnapshot& v) { v.bellCount = 5; }) ? 1 : 0;
        written += keld::tarn::tryLogViewRow (lock, *s, 0, row, 5) ? 1 : 0;
    }
    // The reader is still holding the lock: every call above came back without it.
    EXPECT_TRUE (holding.load());
    release = true;
    reader.join();

    EXPECT_EQ (written, 0);
    EXPECT_EQ (s->bellCount, 0);
    EXPECT_EQ (s->ringers[0].rowCount, 0);

    // Once free, the next write lands and the reader's copy sees it.
    EXPECT_TRUE (keld::tarn::tryLogViewRow (lock, *s, 0, row, 5));
    auto copy = std::make_unique<ViewSnapshot>();
    // copyView reads the snapshot under the same lock, so the copy sees the row just logged.
    keld::copyView (lock, *s, *copy);
    EXPECT_EQ (copy->ringers[0].rowCount, 1);
    EXPECT_EQ (copy->ringers[0].rows[0][4], 4);
}
