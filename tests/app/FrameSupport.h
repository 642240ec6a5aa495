// What the frame's tests share: a MIDI sink that records what the frame sends and when, a check for
// notes left hanging, and a way to set a processor's parameter by its ID.
#pragma once

#include "app/MidiSender.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <mutex>
#include <utility>
#include <vector>

namespace keld::test
{
struct SentMidi
{
    std::vector<juce::uint8> bytes;
    std::int64_t timeNs = 0; // when the frame meant it to leave (at a stop, the stop's time)
    std::int64_t sentNs = 0; // when it reached the sink, on the steady clock

    bool isNoteOn() const { return bytes.size() == 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] > 0; }
    bool isNoteOff() const
    {
        return bytes.size() == 3 && ((bytes[0] & 0xf0) == 0x80 || ((bytes[0] & 0xf0) == 0x90 && bytes[2] == 0));
    }
    std::pair<int, int> key() const { return { bytes[0] & 0x0f, bytes[1] }; }
};

/** Records every message the frame sends. Any thread. */
class RecordingSink final : public standalone::MidiSink
{
public:
    void send (const juce::uint8* data, int size, std::int64_t timeNs) override
    {
        const auto sentAt = standalone::nowNs();
        const std::lock_guard lock (mutex);
        sent.push_back ({ std::vector<juce::uint8> (data, data + size), timeNs, sentAt });
    }

    std::vector<SentMidi> snapshot() const
    {
        const std::lock_guard lock (mutex);
        return sent;
    }

    std::vector<SentMidi> noteOns() const
    {
        std::vector<SentMidi> ons;
        for (auto& m : snapshot())
            if (m.isNoteOn())
                ons.push_back (m);
        return ons;
    }

private:
    mutable std::mutex mutex;
    std::vector<SentMidi> sent;
};

/** The (channel, note) pairs that a stream leaves sounding: more note-ons than later note-offs. */
inline std::vector<std::pair<int, int>> hangingNotes (const std::vector<SentMidi>& stream)
{
    std::map<std::pair<int, int>, int> sounding;

    for (auto& m : stream)
    {
        if (m.isNoteOn())
            ++sounding[m.key()];
        else if (m.isNoteOff() && sounding[m.key()] > 0)
            --sounding[m.key()];
    }

    std::vector<std::pair<int, int>> hanging;
    for (auto& [key, count] : sounding)
        if (count > 0)
            hanging.push_back (key);
    return hanging;
}

inline juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() == id)
                return ranged;

    ADD_FAILURE() << "no parameter " << id;
    return nullptr;
}

/** Sets the parameter with `id` to the plain value `value`, as a host would. */
inline void setPlain (juce::AudioProcessor& processor, const juce::String& id, float value)
{
    if (auto* p = findParameter (processor, id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

inline float plainValue (juce::AudioProcessor& processor, const juce::String& id)
{
    auto* p = findParameter (processor, id);
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : -1.0f;
}
/** How late a simulated device calls back each time: drawn once, evenly between 0 and `maxNs`,
    from a fixed seed, so that every run sees the same callbacks. */
inline std::function<double (int)> seededLateness (double maxNs, unsigned seed)
{
    auto late = std::make_shared<std::vector<double>>();
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> draw (0.0, maxNs);
    for (int i = 0; i < 5000; ++i)
        late->push_back (draw (random));
    return [late] (int callback) { return (*late)[(size_t) callback % late->size()]; };
}
} // namespace keld::test
