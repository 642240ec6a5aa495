/*
 * Sends MIDI messages at their times from a thread of its own. The audio thread pushes into the
 * fifo through post. run pops one message at a time into current and bytes, waits on the condition
 * variable until its time, and sends it through the sink with the mutex released. stop sets
 * stopRequested under the mutex, wakes and joins the thread, and only then sends what was held and
 * what is still queued, leaving out note-ons.
 */
#include "app/MidiSender.h"

#include <chrono>

#if defined(__linux__)
 #include <pthread.h>
 #include <sched.h>
 #include <sys/prctl.h>
#endif

namespace keld::standalone
{
void MidiOutputSink::send (const juce::uint8* data, int size, std::int64_t)
{
    output.sendMessageNow (juce::MidiMessage (data, size));
}

std::int64_t nowNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The buffer is sized once to the largest message the fifo can hold, so each pop can copy any
// message into it.
MidiSender::MidiSender (int capacityBytes)
    : fifo (capacityBytes),
      bytes ((size_t) fifo.maxMessageBytes())
{
}

MidiSender::~MidiSender()
{
    stop (nowNs());
}

void MidiSender::start (MidiSink& sinkToUse)
{
    // Stopping first sends an old run's queue to its old sink before reset clears that queue.
    stop (nowNs());
    fifo.reset();
    sink = &sinkToUse;
    stopRequested = false;
    holdingCurrent = false;
    thread = std::thread ([this] { run(); });
}

bool MidiSender::post (std::int64_t timeNs, const juce::uint8* data, int size) noexcept
{
    return fifo.push (timeNs, data, size);
}

void MidiSender::run()
{
   #if defined(__linux__)
    // Wake at the time asked, not up to the default 50 microseconds after it, and before the
    // ordinary threads of a busy machine, where the system allows it (as it does for audio users).
    prctl (PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    sched_param realtime {};
    realtime.sched_priority = sched_get_priority_min (SCHED_FIFO) + 1;
    pthread_setschedparam (pthread_self(), SCHED_FIFO, &realtime);
   #endif

    using Clock = std::chrono::steady_clock;
    std::unique_lock lock (mutex);

    while (! stopRequested)
    {
        if (! holdingCurrent)
            holdingCurrent = fifo.pop (current, bytes.data());

        if (! holdingCurrent)
        {
            wake.wait_for (lock, std::chrono::nanoseconds (pollNs), [this] { return stopRequested; });
            continue;
        }

        // Message times come from nowNs, which reads the same steady clock, so they map straight
        // to its time points. A time already past makes wait_until return at once.
        const auto due = Clock::time_point (std::chrono::nanoseconds (current.timeNs));

        // This is true only on a stop. The held message then stays in current for stop to send or
        // drop.
        if (wake.wait_until (lock, due, [this] { return stopRequested; }))
            break;

        // Sending without the mutex lets stop set its flag without waiting on a slow sink.
        lock.unlock();
        sendNow (bytes.data(), current.size, current.timeNs);
        lock.lock();
        holdingCurrent = false;
    }
}

void MidiSender::stop (std::int64_t stopTimeNs)
{
    if (! thread.joinable())
        return;

    {
        const std::lock_guard lock (mutex);
        stopRequested = true;
    }
    wake.notify_all();
    thread.join();

    // What was due later goes out now, in order; a note that has not begun stays silent.
    if (holdingCurrent && ! startsANote (bytes.data(), current.size))
        sendNow (bytes.data(), current.size, stopTimeNs);

    holdingCurrent = false;
    MidiFifo::Header header;

    while (fifo.pop (header, bytes.data()))
        if (! startsANote (bytes.data(), header.size))
            sendNow (bytes.data(), header.size, stopTimeNs);
}

void MidiSender::sendNow (const juce::uint8* data, int size, std::int64_t timeNs)
{
    if (sink != nullptr)
        sink->send (data, size, timeNs);
}

bool MidiSender::startsANote (const juce::uint8* data, int size) noexcept
{
    // This matches a note-on on any channel with a velocity above zero. For example, 0x90 0x40
    // 0x00 is a note-off and still goes out.
    return size >= 3 && (data[0] & 0xF0) == 0x90 && data[2] > 0;
}
} // namespace keld::standalone
