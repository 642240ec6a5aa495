#include "tower/Engine.h"

#include <algorithm>
#include <cmath>

namespace keld::tarn
{
namespace
{
    /** A clip time read from a file may be NaN or infinite; those become finite values inside
        the clip range (NaN the fresh note's value). Finite values pass unchanged. */
    double finiteClipTime (double value, double valueForNaN) noexcept
    {
        if (std::isnan (value))
            return valueForNaN;
        if (std::isinf (value))
            return value > 0.0 ? Engine::EngineMaterial::maxClipBeats : 0.0;
        return value;
    }

    /** A clip with notes plays over at least 1 beat (4 when shorter, or unreadable), at most 4096. */
    double clipLength (double beats) noexcept
    {
        if (std::isnan (beats) || beats < 1.0)
            return 4.0;
        return std::min (beats, Engine::EngineMaterial::maxClipBeats);
    }
} // namespace

Engine::EngineMaterial Engine::EngineMaterial::from (const Material& m)
{
    EngineMaterial out {};

    for (const auto& chord : m.town)
    {
        if (out.townCount >= maxTownChords)
            break;
        auto& slot = out.town[out.townCount++];
        for (const int note : chord)
        {
            if (slot.full())
                break;
            slot.push (note);
        }
    }

    if (! m.bells.empty())
        out.bells = followBells (m.bells.data(), (int) std::min<size_t> (m.bells.size(), 128));

    for (int r = 0; r < numRingers; ++r)
    {
        out.cards[r] = m.cards[(size_t) r];

        const auto& clip = m.ringerClips[(size_t) r];
        auto& slot = out.clips[r];
        const int taken = (int) std::min<size_t> (clip.notes.size(), (size_t) RingerClip::maxNotes);
        for (int i = 0; i < taken; ++i)
        {
            ClipNote note = clip.notes[(size_t) i];
            note.start = finiteClipTime (note.start, 0.0);
            note.length = finiteClipTime (note.length, ClipNote {}.length);
            slot.notes[i] = note;
        }
        slot.count = taken;
        slot.beats = taken > 0 ? clipLength (clip.beats) : 0.0;
    }

    for (const char c : m.myTouch)
    {
        if (out.touchLength >= maxTouchCalls)
            break;
        if (c == 'B' || c == 'P' || c == 'S')
            out.touch[out.touchLength++] = c;
    }

    return out;
}
} // namespace keld::tarn
