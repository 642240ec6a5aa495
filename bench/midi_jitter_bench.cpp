// How evenly the MIDI of a held chord leaves the standalone frame. THE HARP plays C, E and G at 1/16
// and 112 BPM (a note every 133.93 ms, sample-exact inside the processor) from a device of 48 kHz and
// blocks of 512 samples, which a thread calls in real time for 15 seconds. The time each note-on
// reaches the MIDI output is taken from the steady clock; the figure is the standard deviation of
// the intervals between them, in ms. For the frame's path it also gives how late the notes left
// after the time they were meant for (the sender thread waking up), and its constant latency.
//
// Two paths, each with steady callbacks and with callbacks late by up to 3 ms (a busy machine):
// - BlockAtOnce: what JUCE 7.0.5's standalone player does (MidiOutput::sendBlockOfMessagesNow): every
//   event of a block is sent when the block's callback runs, whatever its sample position;
// - Timed: the frame's player: every event leaves at the time of its sample, one latency later.
#include "app/FramePlayer.h"
#include "app/PluginHolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numeric>
#include <random>

#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace
{
using namespace keld::standalone;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double seconds = 15.0;

/** Takes the time at which each note-on reaches it, and how long after the time it was meant for. */
class OnsetClock final : public MidiSink
{
public:
    void send (const juce::uint8* data, int size, std::int64_t meantFor) override
    {
        const auto now = nowNs();
        if (size == 3 && (data[0] & 0xf0) == 0x90 && data[2] > 0)
        {
            const std::lock_guard lock (mutex);
            onsets.push_back (now);
            lateness.push_back ((double) (now - meantFor) * 1.0e-6);
        }
    }

    std::vector<std::int64_t> take()
    {
        const std::lock_guard lock (mutex);
        return onsets;
    }

    /** The largest lateness of all but the latest 1 % of the notes, and of all of them (ms). */
    std::pair<double, double> latenessP99AndMax()
    {
        const std::lock_guard lock (mutex);
        auto sorted = lateness;
        std::sort (sorted.begin(), sorted.end());
        if (sorted.empty())
            return {};
        return { sorted[(size_t) ((double) (sorted.size() - 1) * 0.99)], sorted.back() };
    }

private:
    std::mutex mutex;
    std::vector<std::int64_t> onsets;
    std::vector<double> lateness;
};

/** JUCE 7.0.5's standalone path: the block's MIDI goes out when its callback runs. */
class BlockAtOncePlayer final : public juce::AudioIODeviceCallback
{
public:
    BlockAtOncePlayer (juce::AudioProcessor& p, MidiSink& s) : processor (p), sink (s) {}

    juce::MidiBuffer input;

    void audioDeviceAboutToStart (juce::AudioIODevice*) override
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        midi.ensureSize (1 << 16);
    }

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        midi.clear();
        midi.addEvents (input, 0, -1, 0);
        input.clear();
        juce::AudioBuffer<float> audio (outputs, numOutputs, numSamples);
        processor.processBlock (audio, midi);

        for (const auto event : midi)
            sink.send (event.data, event.numBytes, nowNs());
    }

    void audioDeviceStopped() override {}

private:
    juce::AudioProcessor& processor;
    MidiSink& sink;
    juce::MidiBuffer midi;
};

/** A device that only reports its rate and block size. */
class BenchDevice final : public juce::AudioIODevice
{
public:
    BenchDevice() : juce::AudioIODevice ("Bench", "Bench") {}
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

/** Calls `callback` once a block in real time for `seconds`, each call late by up to `lateMs`. */
void playDevice (juce::AudioIODeviceCallback& callback, double lateMs)
{
    sched_param realtime {};
    realtime.sched_priority = sched_get_priority_min (SCHED_FIFO) + 2;
    pthread_setschedparam (pthread_self(), SCHED_FIFO, &realtime);

    std::mt19937 random (20240601);
    std::uniform_real_distribution<double> late (0.0, lateMs * 1.0e6);
    juce::AudioBuffer<float> out (2, blockSize);
    const auto blockNs = blockSize * 1.0e9 / sampleRate;
    const auto blocks = (int) (seconds * sampleRate / blockSize);
    const auto start = std::chrono::steady_clock::now();

    for (int k = 0; k < blocks; ++k)
    {
        const auto due = start + std::chrono::nanoseconds ((std::int64_t) (k * blockNs + late (random)));
        std::this_thread::sleep_until (due);
        callback.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, blockSize, {});
    }
}

/** Plays the device on a thread of its own, of real-time priority where the system allows it, as
    an audio device's thread is. */
void runDevice (juce::AudioIODeviceCallback& callback, double lateMs)
{
    std::thread device ([&] { playDevice (callback, lateMs); });
    device.join();
}

std::unique_ptr<juce::AudioProcessor> harpWithAChord()
{
    auto processor = createStandaloneProcessor();
    for (auto* p : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() == "instrument")
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (1.0f)); // THE HARP
    return processor;
}

/** What one measurement plays: the processor, the clock at the output and the device. */
struct Session
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<juce::AudioProcessor> processor = harpWithAChord();
    OnsetClock onsets;
    BenchDevice device;
};

/** C, E and G pressed. */
std::vector<juce::MidiMessage> chord()
{
    std::vector<juce::MidiMessage> keys;
    for (const auto note : { 60, 64, 67 })
        keys.push_back (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    return keys;
}

void report (benchmark::State& state, const std::vector<std::int64_t>& onsets)
{
    std::vector<double> gaps;
    for (size_t i = 1; i < onsets.size(); ++i)
        gaps.push_back ((double) (onsets[i] - onsets[i - 1]) * 1.0e-6);

    if (gaps.empty())
    {
        state.SkipWithError ("no notes");
        return;
    }

    const auto mean = std::accumulate (gaps.begin(), gaps.end(), 0.0) / (double) gaps.size();
    double square = 0.0;
    for (auto g : gaps)
        square += (g - mean) * (g - mean);

    state.counters["notes"] = (double) onsets.size();
    state.counters["mean_ms"] = mean;
    state.counters["sd_ms"] = std::sqrt (square / (double) gaps.size());
    state.counters["min_ms"] = *std::min_element (gaps.begin(), gaps.end());
    state.counters["max_ms"] = *std::max_element (gaps.begin(), gaps.end());
}

void BM_BlockAtOnce (benchmark::State& state)
{
    const auto lateMs = (double) state.range (0);
    for (auto _ : state)
    {
        Session session;
        BlockAtOncePlayer player (*session.processor, session.onsets);
        player.audioDeviceAboutToStart (&session.device);
        for (auto& key : chord())
            player.input.addEvent (key, 0);

        runDevice (player, lateMs);
        report (state, session.onsets.take());
    }
}

void BM_Timed (benchmark::State& state)
{
    const auto lateMs = (double) state.range (0);
    for (auto _ : state)
    {
        Session session;
        FramePlayer player ([&session] { return &session.onsets; });
        player.setProcessor (session.processor.get());
        player.audioDeviceAboutToStart (&session.device);
        for (auto& key : chord())
            player.handleIncomingMidiMessage (nullptr, key);

        runDevice (player, lateMs);
        std::this_thread::sleep_for (std::chrono::milliseconds (50)); // the last block's notes leave
        player.audioDeviceStopped();
        report (state, session.onsets.take());
        state.counters["latency_ms"] = (double) player.getLatencyNs() * 1.0e-6;
        const auto [p99, worst] = session.onsets.latenessP99AndMax();
        state.counters["late_p99_ms"] = p99;
        state.counters["late_max_ms"] = worst;
    }
}
} // namespace

// The argument is how late, at most, each callback comes (ms).
BENCHMARK (BM_BlockAtOnce)->Arg (0)->Arg (3)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (BM_Timed)->Arg (0)->Arg (3)->Iterations (1)->Unit (benchmark::kSecond);
