#include "processor/PluginProcessor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <thread>
#include <vector>

namespace
{
using keld::tarn::TakeEvent;

bool earlier (const TakeEvent& a, const TakeEvent& b) { return a.beat < b.beat; }

/** Sorts the take list stably by beat, in a time close to linear for lists as the engines collect
    them: a few runs in time order woven together. Each event joins the first run whose last beat it does not
    precede, the first run staying in place; events that fit no run are sorted apart. The runs are
    then merged, an earlier run first among equal beats: an event refused by a run precedes, by
    beat, everything that run takes later, so equal beats keep their collection order. */
void sortByBeat (std::vector<TakeEvent>& events)
{
    constexpr size_t moreRuns = 3;
    std::array<std::vector<TakeEvent>, moreRuns + 1> runs; // the last: events that fit no run
    size_t kept = 0;
    for (const auto& e : events)
    {
        if (kept == 0 || ! earlier (e, events[kept - 1]))
        {
            events[kept++] = e;
            continue;
        }
        size_t r = 0;
        while (r < moreRuns && ! runs[r].empty() && earlier (e, runs[r].back()))
            ++r;
        runs[r].push_back (e);
    }
    std::stable_sort (runs[moreRuns].begin(), runs[moreRuns].end(), earlier);

    std::vector<TakeEvent> tail;
    for (auto& run : runs)
    {
        if (run.empty())
            continue;
        if (tail.empty())
        {
            tail.swap (run);
            continue;
        }
        std::vector<TakeEvent> merged;
        merged.reserve (tail.size() + run.size());
        std::merge (tail.begin(), tail.end(), run.begin(), run.end(), std::back_inserter (merged), earlier);
        tail.swap (merged);
    }
    events.resize (kept);
    events.insert (events.end(), tail.begin(), tail.end());
    std::inplace_merge (events.begin(), events.begin() + (std::ptrdiff_t) kept, events.end(), earlier);
}
} // namespace

void KeldTarnProcessor::stopTake()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! takeRunning)
        return;

    towerEngine.takeArmed.exchange (false);
    harpEngine.takeArmed.exchange (false);

    // A block that began before the switch-off read the switch on and pushes for the take to its
    // end; one that begins after it pushes nothing more (keld::TakeSwitch). The last drain waits
    // until the blocks counted begun here have ended: at once when no block is in progress (or
    // the device has stopped calling), at most blockWaitLimitMs for a block that is stuck.
    const auto begun = blocksBegun.load (std::memory_order_seq_cst);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (blockWaitLimitMs);
    while (blocksEnded.load (std::memory_order_acquire) < begun && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::microseconds (250));

    drainTake();
    takeRunning = false;

    const auto marker = std::find_if (takeEvents.begin(), takeEvents.end(),
                                      [] (const keld::tarn::TakeEvent& e) { return e.isTempoMarker(); });
    if (marker != takeEvents.end())
        takeTempo = marker->tempo > 0.0f ? (double) marker->tempo : 120.0;

    // Sorting by beat alone puts in place any event an engine collected ahead of an earlier one,
    // while events on the same beat keep the order they were made in.
    sortByBeat (takeEvents);
}
