#pragma once

// A test rig for the tower engine: feeds it blocks of any size with MIDI input placed at
// absolute sample positions, a standalone or hosted playhead, and collects what it sends with
// absolute sample positions. It also watches the rules every block must keep: events inside the
// block and in order, no allocation inside the engine, the active list within its capacity.

#include "support/AllocationCounter.h"
#include "tower/Engine.h"
#include "tower/Params.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace keld::test
{
/** One event the engine sent, at its absolute sample. */
struct RigEvent
{
    std::int64_t sample = 0;   // absolute sample position
    int block = 0;             // index of the block that sent it
    std::vector<std::uint8_t> bytes;

    int status() const { return bytes.empty() ? 0 : (bytes[0] & 0xf0); }
    int channel() const { return bytes.empty() ? 0 : (bytes[0] & 0x0f) + 1; }
    int data1() const { return bytes.size() > 1 ? bytes[1] : -1; }
    int data2() const { return bytes.size() > 2 ? bytes[2] : -1; }
    bool isNoteOn() const { return status() == 0x90 && data2() > 0; }
    bool isNoteOff() const { return status() == 0x80 || (status() == 0x90 && data2() == 0); }
    bool isBend() const { return status() == 0xe0; }
    bool isController() const { return status() == 0xb0; }
    int note() const { return data1(); }
    int velocity() const { return data2(); }
    int bend() const { return data1() | (data2() << 7); }

    bool operator== (const RigEvent& other) const { return sample == other.sample && bytes == other.bytes; }
};

class TowerRig
{
public:
    using Engine = keld::tarn::Engine;

    explicit TowerRig (double rate = 48000.0, int maximumBlock = 2048)
        : engine (std::make_unique<Engine>()), values (keld::tarn::defaultValues()), sampleRate (rate),
          maxBlock (maximumBlock)
    {
        input.ensureSize (65536);
        engine->prepare (sampleRate, maxBlock);
    }

    /** A fresh default material (the town Am, F, C, G) in the engine, as a preset would post it. */
    void useMaterial (const keld::tarn::Material& m)
    {
        engine->material = Engine::EngineMaterial::from (m);
    }

    //==============================================================================
    // Input, at absolute sample positions (placed into the block that holds them).

    void send (std::int64_t at, std::vector<std::uint8_t> bytes) { pending.push_back ({ at, std::move (bytes) }); }
    void noteOn (std::int64_t at, int note, int velocity = 100, int channel = 1)
    {
        send (at, { (std::uint8_t) (0x90 | (channel - 1)), (std::uint8_t) note, (std::uint8_t) velocity });
    }
    void noteOff (std::int64_t at, int note, int channel = 1)
    {
        send (at, { (std::uint8_t) (0x80 | (channel - 1)), (std::uint8_t) note, 0 });
    }
    void controller (std::int64_t at, int number, int value, int channel = 1)
    {
        send (at, { (std::uint8_t) (0xb0 | (channel - 1)), (std::uint8_t) number, (std::uint8_t) value });
    }
    void hold (std::int64_t at, std::initializer_list<int> notes)
    {
        for (int n : notes)
            noteOn (at, n);
    }

    //==============================================================================
    // Transport.

    /** Standalone (the default): the engine's own clock always runs at TEMPO. */
    void standalone() { playhead.standalone = true; }

    /** Hosted with a transport: the position moves on with every block while playing. */
    void hosted (bool playing, double position = 0.0, double tempo = 120.0, int numerator = 4)
    {
        playhead.standalone = false;
        playhead.playing = playing;
        playhead.position = position;
        playhead.tempo = tempo;
        playhead.numerator = numerator;
    }

    //==============================================================================
    /** Runs one block of `n` samples. */
    void block (int n)
    {
        input.clear();
        std::stable_sort (pending.begin(), pending.end(),
                          [] (const auto& a, const auto& b) { return a.first < b.first; });
        auto it = pending.begin();
        while (it != pending.end() && it->first < now + n)
        {
            input.addEvent (it->second.data(), (int) it->second.size(), (int) std::max<std::int64_t> (it->first - now, 0));
            ++it;
        }
        pending.erase (pending.begin(), it);

        {
            AllocationCounter counter;
            engine->processBlock (values, input, n, playhead);
            allocations += counter.count();
        }

        collect (engine->output, n);
        maxActiveSeen = std::max (maxActiveSeen, (int) engine->active.size());

        if (afterBlock)
            afterBlock (*this);

        now += n;
        ++blocks;
        if (! playhead.standalone && playhead.playing)
            playhead.position += n * std::clamp (playhead.tempo, 20.0, 400.0) / (60.0 * sampleRate);
    }

    /** Runs `total` samples in blocks of `size` (the last one shorter). */
    void run (std::int64_t total, int size)
    {
        while (total > 0)
        {
            const int n = (int) std::min<std::int64_t> (size, total);
            block (n);
            total -= n;
        }
    }

    /** Runs until the absolute sample `until`, in blocks of `size`. */
    void runTo (std::int64_t until, int size) { run (until - now, size); }

    /** Runs `total` samples in blocks whose sizes come from `sizes` in turn. */
    void run (std::int64_t total, const std::vector<int>& sizes)
    {
        size_t i = 0;
        while (total > 0)
        {
            const int n = (int) std::min<std::int64_t> (sizes[i++ % sizes.size()], total);
            block (n);
            total -= n;
        }
    }

    /** The processor's bypass: the tower's note-offs land at the start of the next block. */
    void bypass()
    {
        juce::MidiBuffer out;
        out.ensureSize (65536);
        {
            AllocationCounter counter;
            engine->bypass (out);
            allocations += counter.count();
        }
        for (const auto meta : out)
            events.push_back ({ now + meta.samplePosition, blocks, { meta.data, meta.data + meta.numBytes } });
    }

    //==============================================================================
    // Reading the output.

    std::vector<RigEvent> noteOns() const { return filter ([] (const RigEvent& e) { return e.isNoteOn(); }); }
    std::vector<RigEvent> noteOffs() const { return filter ([] (const RigEvent& e) { return e.isNoteOff(); }); }
    std::vector<RigEvent> filter (const std::function<bool (const RigEvent&)>& keep) const
    {
        std::vector<RigEvent> out;
        for (const auto& e : events)
            if (keep (e))
                out.push_back (e);
        return out;
    }

    /** Notes (channel, note) that are on at the end of the output so far, with how often. */
    std::map<std::pair<int, int>, int> sounding() const
    {
        std::map<std::pair<int, int>, int> on;
        for (const auto& e : events)
        {
            const auto key = std::make_pair (e.channel(), e.note());
            if (e.isNoteOn())
                ++on[key];
            else if (e.isNoteOff() && on[key] > 0)
                --on[key];
        }
        for (auto it = on.begin(); it != on.end();)
            it = it->second == 0 ? on.erase (it) : std::next (it);
        return on;
    }

    /** The length in samples of each note, matched note-on to the next note-off of the same
        channel and note. Returns {start sample, note, length} in note-on order. */
    struct Played
    {
        std::int64_t sample;
        int note;
        int velocity;
        int channel;
        std::int64_t length;
    };
    std::vector<Played> played() const
    {
        std::vector<Played> out;
        std::map<std::pair<int, int>, std::vector<size_t>> open;
        for (const auto& e : events)
        {
            const auto key = std::make_pair (e.channel(), e.note());
            if (e.isNoteOn())
            {
                open[key].push_back (out.size());
                out.push_back ({ e.sample, e.note(), e.velocity(), e.channel(), -1 });
            }
            else if (e.isNoteOff() && ! open[key].empty())
            {
                auto& o = out[open[key].front()];
                o.length = e.sample - o.sample;
                open[key].erase (open[key].begin());
            }
        }
        return out;
    }

    std::unique_ptr<Engine> engine;
    keld::tarn::Values values;
    Engine::Playhead playhead;
    double sampleRate;
    int maxBlock;

    std::int64_t now = 0;            // absolute sample of the next block
    int blocks = 0;                  // blocks run so far
    std::vector<RigEvent> events;    // everything the engine sent
    std::size_t allocations = 0;     // heap allocations inside the engine's calls
    int maxActiveSeen = 0;
    int eventsOutsideBlock = 0;      // events placed before 0 or at/after the block length
    int eventsOutOfOrder = 0;        // events earlier than the one before them in a block
    std::function<void (TowerRig&)> afterBlock;  // runs after every block (for checks)

private:
    void collect (const juce::MidiBuffer& out, int n)
    {
        int last = -1;
        for (const auto meta : out)
        {
            if (meta.samplePosition < 0 || meta.samplePosition >= std::max (n, 1))
                ++eventsOutsideBlock;
            if (meta.samplePosition < last)
                ++eventsOutOfOrder;
            last = meta.samplePosition;
            events.push_back ({ now + meta.samplePosition, blocks, { meta.data, meta.data + meta.numBytes } });
        }
    }

    juce::MidiBuffer input;
    std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> pending;
};
} // namespace keld::test
