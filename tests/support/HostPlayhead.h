// A host's playhead for tests: a fixed tempo and metre, playing (or standing) at a position the
// test moves.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace keld::test
{
struct HostPlayhead : juce::AudioPlayHead
{
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = true;
    int beatsPerBar = 4;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { beatsPerBar, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};
} // namespace keld::test
