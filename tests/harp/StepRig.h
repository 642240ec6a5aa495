#pragma once

// Drives the harp's step directly, one step per block, for the step and voicing tests.

#include "harp/Engine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace keld::rowandel::steptest
{
struct Midi
{
    std::int64_t at = 0;
    bool on = false;
    int note = 0;
    int velocity = 0;
    int channel = 1;
};

/** Drives the step directly: every step is one block that starts on the step, at 48 kHz and
    120 BPM, and at the end of each block the due note-offs are written and the rest shifted, as
    the harp's block does. Collects everything with absolute sample positions. */
struct StepRig
{
    std::unique_ptr<Engine> e = std::make_unique<Engine>();
    Values v = defaultValues();
    double q = 0.25; // beats per step (1/16)
    std::int64_t nextStep = 0;
    std::int64_t blockStart = 0;
    std::vector<Midi> midi;

    explicit StepRig (int seed = 7)
    {
        e->prepare (48000.0);
        e->samplesPerBeat = 24000.0;
        e->beatsPerBar = 4;
        e->random.setSeed (seed);
        v[rowGate] = 0.5f;
        v[rowOctaves] = 1.0f;
    }

    int samplesPerStep() const { return (int) std::llround (q * e->samplesPerBeat); }

    void hold (std::initializer_list<int> notes, int velocity = 100)
    {
        for (int n : notes)
            e->held.press (n, velocity);
    }

    void release (int note) { e->held.release (note); }

    /** Plays the next step as one block of one step. */
    void step()
    {
        const std::int64_t k = nextStep++;
        const int n = samplesPerStep();
        e->output.clear();
        e->blockLength = n;
        e->blockStartBeat = (double) k * q;
        e->blockStartSample = 0;

        int kept = 0;
        for (int i = 0; i < e->queuedCount; ++i)
        {
            const auto qn = e->queuedNotes[(size_t) i];
            if (qn.sample < n)
                e->noteOn (std::max (qn.sample, 0), qn.note, qn.velocity, qn.channel, qn.length, qn.kind);
            else
                e->queuedNotes[(size_t) kept++] = qn;
        }
        e->queuedCount = kept;

        e->fireStep (k, 0, q, (double) (k + 1) * q, v);

        kept = 0;
        for (int i = 0; i < e->soundingCount; ++i)
        {
            auto s = e->sounding[(size_t) i];
            if (s.end < n)
            {
                e->output.addEvent (juce::MidiMessage::noteOff (s.channel, s.note, (juce::uint8) 0), std::max (s.end, 0));
            }
            else
            {
                s.start -= n;
                s.end -= n;
                e->sounding[(size_t) kept++] = s;
            }
        }
        e->soundingCount = kept;
        for (int i = 0; i < e->queuedCount; ++i)
            e->queuedNotes[(size_t) i].sample -= n;

        for (const auto metadata : e->output)
        {
            const auto m = metadata.getMessage();
            if (m.isNoteOn())
                midi.push_back ({ blockStart + metadata.samplePosition, true, m.getNoteNumber(), m.getVelocity(), m.getChannel() });
            else if (m.isNoteOff())
                midi.push_back ({ blockStart + metadata.samplePosition, false, m.getNoteNumber(), 0, m.getChannel() });
        }
        blockStart += n;
        e->absoluteSample += n;
    }

    void steps (int count)
    {
        for (int i = 0; i < count; ++i)
            step();
    }

    /** Note-ons of step k, in order. */
    std::vector<Midi> onsOfStep (std::int64_t k) const
    {
        const std::int64_t n = samplesPerStep();
        std::vector<Midi> r;
        for (const auto& m : midi)
            if (m.on && m.at >= k * n && m.at < (k + 1) * n)
                r.push_back (m);
        return r;
    }

    /** The note of each of the next `count` steps (-1 for a silent step, the lowest for a chord). */
    std::vector<int> playNotes (int count)
    {
        std::vector<int> r;
        for (int i = 0; i < count; ++i)
        {
            const auto k = nextStep;
            step();
            const auto ons = onsOfStep (k);
            r.push_back (ons.empty() ? -1 : ons.front().note);
        }
        return r;
    }

    void setLane (int lane, std::vector<float> steps)
    {
        for (size_t i = 0; i < steps.size(); ++i)
            e->lanes.at (lane, (int) i) = steps[i];
        v[(size_t) laneLengthRow (lane)] = (float) steps.size();
        v[(size_t) laneOnRow (lane)] = 1.0f;
    }
};

inline std::string show (const std::vector<int>& notes)
{
    std::string s;
    for (int n : notes)
        s += std::to_string (n) + " ";
    return s;
}
} // namespace keld::rowandel::steptest
