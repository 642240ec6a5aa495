#pragma once

#include "app/MidiFifo.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace keld::standalone
{
/** Where the frame's MIDI goes: the chosen MIDI output, or a recorder in the tests. Called from the
    sender's own thread, or from the thread that stops the sender; never from two at once. */
class MidiSink
{
public:
    virtual ~MidiSink() = default;

    /** Sends one message now. `timeNs` is the time (steady clock) it was meant to leave at; at a
        stop, the time of the stop. */
    virtual void send (const juce::uint8* data, int size, std::int64_t timeNs) = 0;
};

/** Sends to a MIDI output port of the framework, which the caller keeps open while it is used. */
class MidiOutputSink final : public MidiSink
{
public:
    explicit MidiOutputSink (juce::MidiOutput& outputToUse) : output (outputToUse) {}
    void send (const juce::uint8* data, int size, std::int64_t timeNs) override;

private:
    juce::MidiOutput& output;
};

/** The steady clock in nanoseconds: the time base of every MIDI time in the frame. */
std::int64_t nowNs() noexcept;

/** Sends timed MIDI on its own thread, each message at its time.

    The audio thread posts messages (never waiting, never allocating) with the times at which they
    are to leave; the sender's thread sends them in the order they were posted, none before its
    time. Stopping sends at once whatever still waits, except the note-ons: a note that has not
    started by the stop does not start. */
class MidiSender
{
public:
    explicit MidiSender (int capacityBytes = 1 << 18);
    ~MidiSender();

    /** Starts the thread, sending to `sink` until `stop`. Message thread. */
    void start (MidiSink& sink);

    /** Audio thread: queues one message for `timeNs`. False when the queue is full (it is dropped).
        Only between `start` and `stop`. */
    bool post (std::int64_t timeNs, const juce::uint8* data, int size) noexcept;

    /** Ends the thread and sends at once what still waits (note-ons left out), as of `stopTimeNs`.
        Message thread. */
    void stop (std::int64_t stopTimeNs);

    bool isRunning() const noexcept { return thread.joinable(); }

    /** How long the thread sleeps between looks at an empty queue. */
    static constexpr std::int64_t pollNs = 1'000'000;

private:
    void run();
    void sendNow (const juce::uint8* bytes, int size, std::int64_t timeNs);
    static bool startsANote (const juce::uint8* bytes, int size) noexcept;

    MidiFifo fifo;
    std::vector<juce::uint8> bytes;
    MidiSink* sink = nullptr;

    std::mutex mutex; // between the message thread's stop and the sender's thread only
    std::condition_variable wake;
    bool stopRequested = false;
    MidiFifo::Header current;
    bool holdingCurrent = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (MidiSender)
};
} // namespace keld::standalone
