#pragma once

// A test rig for the harp engine: the engine on the heap, prepared; input MIDI placed at absolute
// sample positions; blocks of any size with a standalone or host transport; every output event
// collected with its absolute sample position.
//
//     keld::rowandel::test::HarpRig rig;            // 48 kHz, standalone, TEMPO 120
//     rig.values[keld::rowandel::rowRate] = 5;      // 1/16
//     rig.noteOn (1000, 60);
//     rig.run (48000, 512);                         // one second in blocks of 512
//     auto starts = rig.noteOnSamples();            // 1192, 7192, ...

#include "harp/Engine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace keld::rowandel::test
{
/** One event the harp sent, at its absolute sample (samples since the rig's first block). */
struct OutEvent
{
    std::int64_t sample = 0;
    juce::MidiMessage message;

    int status() const { return message.getRawDataSize() > 0 ? (int) message.getRawData()[0] : -1; }
    bool isNoteOn() const { return message.isNoteOn(); }
    bool isNoteOff() const { return message.isNoteOff(); } // velocity-0 note-ons included
};

class HarpRig
{
public:
    static constexpr int statusStart = 0xFA;
    static constexpr int statusClock = 0xF8;
    static constexpr int statusStop = 0xFC;

    explicit HarpRig (double rate = 48000.0, bool prepareNow = true)
        : engine (std::make_unique<Engine>()), sampleRate (rate)
    {
        if (prepareNow)
            engine->prepare (rate);
        input.ensureSize (8192);
    }

    Engine& harp() { return *engine; }

    // --- Input at absolute sample positions -----------------------------------------------------

    /** Queues `message` for the block that holds sample `at` (an earlier `at` goes to the next
        block's first sample). Events at one sample keep the order in which they were added. */
    void add (std::int64_t at, const juce::MidiMessage& message)
    {
        const auto pos = std::upper_bound (pending.begin(), pending.end(), at,
                                           [] (std::int64_t s, const Pending& p) { return s < p.sample; });
        pending.insert (pos, Pending { at, message });
    }

    void noteOn (std::int64_t at, int note, int velocity = 100, int channel = 1)
    {
        add (at, juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity));
    }

    void noteOff (std::int64_t at, int note, int channel = 1)
    {
        add (at, juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0));
    }

    void chordOn (std::int64_t at, std::initializer_list<int> notes, int velocity = 100, int channel = 1)
    {
        for (int n : notes)
            noteOn (at, n, velocity, channel);
    }

    void chordOff (std::int64_t at, std::initializer_list<int> notes, int channel = 1)
    {
        for (int n : notes)
            noteOff (at, n, channel);
    }

    void controller (std::int64_t at, int number, int value, int channel = 1)
    {
        add (at, juce::MidiMessage::controllerEvent (channel, number, value));
    }

    // --- Transport --------------------------------------------------------------------------------

    /** The rig starts standalone. These switch to a host transport; while the host plays, its
        position moves on with every block at the host's tempo (unless `advanceHost` is false). */
    void hostPlay (double position, double bpm = 120.0, int numerator = 4)
    {
        playhead.standalone = false;
        playhead.playing = true;
        playhead.position = position;
        playhead.tempo = bpm;
        playhead.numerator = numerator;
    }

    void hostStop()
    {
        playhead.standalone = false;
        playhead.playing = false;
    }

    void standalone (int numerator = 4)
    {
        playhead = Engine::Playhead {};
        playhead.numerator = numerator;
    }

    // --- Blocks -----------------------------------------------------------------------------------

    /** One block of `n` samples. */
    void block (int n)
    {
        input.clear();
        auto it = pending.begin();
        for (; it != pending.end() && it->sample < now + n; ++it)
            input.addEvent (it->message, (int) std::max<std::int64_t> (0, it->sample - now));
        pending.erase (pending.begin(), it);

        engine->processBlock (values, input, n, playhead);

        for (const auto m : engine->output)
            out.push_back ({ now + m.samplePosition, m.getMessage() });

        now += n;
        if (! playhead.standalone && playhead.playing && advanceHost)
            playhead.position += (double) n * playhead.tempo / (60.0 * sampleRate);
    }

    /** Blocks of `blockSize` (the last one shorter) until `samples` more have been played. */
    void run (std::int64_t samples, int blockSize = 512)
    {
        runUntil (now + samples, blockSize);
    }

    /** Blocks of `blockSize` (the last one shorter) until absolute sample `end`. */
    void runUntil (std::int64_t end, int blockSize = 512)
    {
        while (now < end)
            block ((int) std::min<std::int64_t> (blockSize, end - now));
    }

    // --- Output -----------------------------------------------------------------------------------

    std::vector<OutEvent> noteOns() const
    {
        std::vector<OutEvent> v;
        for (const auto& e : out)
            if (e.isNoteOn())
                v.push_back (e);
        return v;
    }

    std::vector<std::int64_t> noteOnSamples() const
    {
        std::vector<std::int64_t> v;
        for (const auto& e : out)
            if (e.isNoteOn())
                v.push_back (e.sample);
        return v;
    }

    /** Note-on samples with the repeats of one sample (a chord) counted once. */
    std::vector<std::int64_t> stepSamples() const
    {
        auto v = noteOnSamples();
        v.erase (std::unique (v.begin(), v.end()), v.end());
        return v;
    }

    std::vector<int> noteOnNotes() const
    {
        std::vector<int> v;
        for (const auto& e : out)
            if (e.isNoteOn())
                v.push_back (e.message.getNoteNumber());
        return v;
    }

    /** Samples of every event whose first byte is `status` (0xF8 clock, 0xFA start, 0xFC stop). */
    std::vector<std::int64_t> samplesOf (int status) const
    {
        std::vector<std::int64_t> v;
        for (const auto& e : out)
            if (e.status() == status)
                v.push_back (e.sample);
        return v;
    }

    std::vector<std::int64_t> clockTicks() const { return samplesOf (statusClock); }
    std::vector<std::int64_t> starts() const { return samplesOf (statusStart); }
    std::vector<std::int64_t> stops() const { return samplesOf (statusStop); }

    /** Every note-on that has no matching note-off (same note and channel) after it. */
    int hangingNotes() const
    {
        int sounding[16][128] {};
        for (const auto& e : out)
        {
            if (e.isNoteOn())
                ++sounding[e.message.getChannel() - 1][e.message.getNoteNumber()];
            else if (e.isNoteOff() && sounding[e.message.getChannel() - 1][e.message.getNoteNumber()] > 0)
                --sounding[e.message.getChannel() - 1][e.message.getNoteNumber()];
        }
        int n = 0;
        for (auto& channel : sounding)
            for (int c : channel)
                n += c;
        return n;
    }

    /** A copy of the display snapshot, taken the way the harp panel takes it. */
    ViewSnapshot snapshot()
    {
        const juce::SpinLock::ScopedLockType lock (engine->viewLock);
        return engine->viewSnapshot;
    }

    double samplesPerBeat() const { return engine->samplesPerBeat; }

    std::unique_ptr<Engine> engine;
    double sampleRate = 48000.0;
    Values values = defaultValues();
    Engine::Playhead playhead;   // standalone, 4/4 until a host call
    bool advanceHost = true;
    std::int64_t now = 0;        // absolute sample of the next block's first sample
    std::vector<OutEvent> out;   // everything the harp sent, in order

private:
    struct Pending
    {
        std::int64_t sample;
        juce::MidiMessage message;
    };

    std::vector<Pending> pending;
    juce::MidiBuffer input;
};
} // namespace keld::rowandel::test
