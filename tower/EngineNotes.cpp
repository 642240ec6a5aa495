// The tower's note output: every tower note leaves through ringNote and noteOff (the ringers'
// notes are struck first and sound in time order at the end of their work); configureMpe sends
// the MPE set-up; advanceRow moves a ringer's row on, drawing calls from the TOUCH; bypass
// silences the tower; mergeOutput lets what the input passes meet the tower's notes.

#include "tower/Engine.h"

#include "core/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace keld::tarn
{
namespace
{
int statusChannel (int channel) noexcept
{
    return std::clamp (channel, 1, 16) - 1;
}

void addMessage (juce::MidiBuffer& buffer, int status, int data1, int data2, int sample) noexcept
{
    const juce::uint8 bytes[3] = { (juce::uint8) status, (juce::uint8) (data1 & 0x7f), (juce::uint8) (data2 & 0x7f) };
    buffer.addEvent (bytes, 3, sample);
}

/** The change the ringer makes after a row, without the look-ahead that Ringing::next() adds:
    the call is taken where next() takes it (GRANDSIRE holds it for the last two changes of the
    lead, HUNT and BOB at the lead end, the others at once). */
void ringChange (Ringing& g) noexcept
{
    const int L = std::max (g.leadLength, 1);
    Call call = Call::plain;

    if (g.kind == Ringing::grandsire)
    {
        if (g.leadPosition == L - 2)
        {
            g.heldCall = g.pendingCall;
            g.pendingCall = 0;
        }
        if (g.leadPosition >= L - 2)
            call = static_cast<Call> (g.heldCall);
    }
    else if (g.kind == Ringing::hunt || g.kind == Ringing::bob)
    {
        if (g.leadPosition == L - 1)
        {
            call = static_cast<Call> (g.pendingCall);
            g.pendingCall = 0;
        }
    }
    else
    {
        call = static_cast<Call> (g.pendingCall);
        g.pendingCall = 0;
    }

    g.advance (call);
    if (g.leadPosition == 0)
        g.heldCall = 0;
}

/** True where the method takes a call at its next change: BOB at the lead end, GRANDSIRE two
    changes before it, HUNT never, every other method at every change. */
bool takesCallNow (const Ringing& g) noexcept
{
    const int L = std::max (g.leadLength, 1);
    switch (g.kind)
    {
        case Ringing::hunt:      return false;
        case Ringing::bob:       return g.leadPosition == L - 1;
        case Ringing::grandsire: return g.leadPosition == L - 2;
        default:                 return true;
    }
}

/** BOB needs more than three working bells for a call to change anything; the others more than
    one bell. */
bool canTakeCall (const Ringing& g) noexcept
{
    return g.kind == Ringing::bob ? g.workingBells > 3 : g.bells > 1;
}

/** Reads the next touch character into the ringer's pending call (when it can take one) and
    moves the cursor on. */
void takeTouchCall (Ringing& g, int& cursor, const char* calls, int length) noexcept
{
    const int at = ((cursor % length) + length) % length;
    const char c = calls[at];
    cursor = (at + 1) % length;

    if (! canTakeCall (g))
        return;
    if (c == 'S')
        g.pendingCall = (int) Call::single;
    else if (c == 'B')
        g.pendingCall = (int) Call::bob;
}

/** Every field that decides the ringer's further changes under a touch. */
bool sameTouchState (const Ringing& a, int cursorA, const Ringing& b, int cursorB) noexcept
{
    if (cursorA != cursorB || a.leadPosition != b.leadPosition || a.pendingCall != b.pendingCall
        || a.heldCall != b.heldCall || a.rotation != b.rotation || a.addLength != b.addLength
        || a.fireOffset != b.fireOffset || a.swapped != b.swapped || a.mirrored != b.mirrored
        || a.shrinking != b.shrinking || a.rowLength != b.rowLength || a.bells != b.bells
        || a.workingBells != b.workingBells || a.kind != b.kind || a.leadLength != b.leadLength)
        return false;
    for (int i = 0; i < Ringing::maxBells; ++i)
        if (a.row[i] != b.row[i])
            return false;
    return true;
}

/** The changes until the ringer comes back to its start while the touch goes on calling from
    `cursor`; 0 when it is at its start now, -1 when not within the look-ahead. */
int touchChangesToRounds (const Ringing& from, int cursor, const char* calls, int length) noexcept
{
    if (from.atStart())
        return 0;

    Ringing ahead = from;
    const Ringing origin = from;
    const int originCursor = cursor;

    for (int changes = 1; changes <= Ringing::maxLookAhead; ++changes)
    {
        if (ahead.kind != Ringing::hunt && takesCallNow (ahead) && ahead.pendingCall == 0)
            takeTouchCall (ahead, cursor, calls, length);

        ringChange (ahead);

        if (ahead.atStart())
            return changes;

        // Back where the search set out without passing the start: it only goes round again.
        if (sameTouchState (ahead, cursor, origin, originCursor))
            return -1;
    }
    return -1;
}
} // namespace

//==============================================================================
float Engine::justCents (int semitones) noexcept
{
    static constexpr float cents[12] = { 0.0f, 11.73f, 3.91f, 15.64f, -13.69f, -1.96f,
                                         -9.78f, 1.96f, 13.69f, -15.64f, 17.60f, -11.73f };
    return cents[pitchClass (semitones)];
}

int Engine::earlyEndSample (const Active& note, int at) noexcept
{
    return std::max (std::max (std::min (note.offSample, at), note.onSample), 0);
}

void Engine::ringNote (int ringer, int note, int velocity, int channel, int offset, int length,
                       const Values& values) noexcept
{
    note = std::clamp (note, 0, 127);
    velocity = std::clamp (velocity, 1, 127);

    if (offset >= blockSamples)
    {
        if (carriedCount < maxCarried)
        {
            carried[carriedCount++] = { ringer, note, velocity, channel, offset, length };
            return;
        }
        offset = std::max (blockSamples, 1) - 1;  // no room to wait: ring at the block's last sample
    }

    soundNote ({ ringer, note, velocity, channel, std::max (offset, 0), length }, justRoot, values);
}

void Engine::strikeNote (int ringer, int note, int velocity, int channel, int offset, int length,
                         const Values& values) noexcept
{
    if (offset >= blockSamples)
    {
        ringNote (ringer, note, velocity, channel, offset, length, values);  // held over
        return;
    }

    if (struckCount >= maxStruck)
        soundStruckNotes (values);  // no room to wait: what waits sounds now

    const CarriedNote n { ringer, std::clamp (note, 0, 127), std::clamp (velocity, 1, 127), channel, std::max (offset, 0), length };
    struck[struckCount] = { n, justRoot, struckCount };
    ++struckCount;
}

void Engine::soundStruckNotes (const Values& values) noexcept
{
    std::sort (struck, struck + struckCount, [] (const Struck& a, const Struck& b)
    {
        if (a.note.offset != b.note.offset)
            return a.note.offset < b.note.offset;
        if (a.note.ringer != b.note.ringer)
            return a.note.ringer < b.note.ringer;
        return a.order < b.order;
    });

    const int count = struckCount;
    struckCount = 0;
    for (int i = 0; i < count; ++i)
        soundNote (struck[i].note, struck[i].root, values);
}

void Engine::soundNote (const CarriedNote& n, int root, const Values& values) noexcept
{
    const int note = n.note;
    const int offset = n.offset;
    int channel = std::clamp (n.channel, 1, 16);

    if (isOn (values[rowMpe]))
    {
        // A member channel that no note still sounding uses, trying the rotation's next first.
        unsigned used = 0;
        for (const auto& a : active)
            if (a.offSample > offset && a.channel >= 2 && a.channel <= 16)
                used |= 1u << a.channel;

        const int g = std::clamp (nextMpeChannel, 2, 16);
        int chosen = g;
        for (int i = 0; i < 15; ++i)
        {
            const int c = ((g + i - 2) % 15) + 2;
            if ((used & (1u << c)) == 0)
            {
                chosen = c;
                break;
            }
        }
        nextMpeChannel = ((chosen - 1) % 15) + 2;
        channel = chosen;
        freeChannel (channel, offset);

        const bool just = intValue (values[rowTuning], 0, 1) == 1;
        const double cents = just ? (double) justCents (note - root) : 0.0;
        const int value = (int) std::nearbyint (cents / 4800.0 * 8192.0);
        const int bend = value < -8192 ? 0 : std::min (value, 8191) + 8192;
        addMessage (output, 0xe0 | statusChannel (channel), bend & 0x7f, (bend >> 7) & 0x7f, offset);
    }

    // The same note on the same channel ends before it is struck again.
    for (size_t i = 0; i < active.size(); ++i)
    {
        if (active[i].note == note && active[i].channel == channel)
        {
            noteOff (active[i], earlyEndSample (active[i], offset));
            active.erase (active.begin() + (std::ptrdiff_t) i);
            break;
        }
    }

    // Full: the oldest note makes room.
    if ((int) active.size() >= maxActive)
    {
        noteOff (active.front(), earlyEndSample (active.front(), offset));
        active.erase (active.begin());
    }

    addMessage (output, 0x90 | statusChannel (channel), note, n.velocity, offset);

    if (takeActive)
        takeFifo.push (TakeEvent::noteOn (takeClock.beatAt (offset), note, n.velocity, channel));

    const auto off = std::min<juce::int64> ((juce::int64) offset + std::max (n.length, 1),
                                            std::numeric_limits<int>::max());
    active.push_back ({ note, channel, n.ringer, (int) off, offset });
}

void Engine::freeChannel (int channel, int offset) noexcept
{
    size_t kept = 0;
    for (size_t i = 0; i < active.size(); ++i)
    {
        const auto a = active[i];
        if (a.channel == channel && a.offSample <= offset)
            noteOff (a, earlyEndSample (a, offset));
        else
            active[kept++] = a;
    }
    active.resize (kept);
}

void Engine::noteOff (const Active& note, int offset) noexcept
{
    addMessage (output, 0x80 | statusChannel (note.channel), note.note, 0, offset);

    if (takeActive)
        takeFifo.push (TakeEvent::noteOff (takeClock.beatAt (offset), note.note,
                                           std::clamp (note.channel, 1, 16)));
}

void Engine::configureMpe() noexcept
{
    const auto rpn = [this] (int channel, int number, int value)
    {
        const int status = 0xb0 | statusChannel (channel);
        addMessage (output, status, 101, 0, 0);
        addMessage (output, status, 100, number, 0);
        addMessage (output, status, 6, value, 0);
    };

    rpn (1, 6, 15);  // MPE configuration: a lower zone of 15 member channels
    for (int c = 2; c <= 16; ++c)
        rpn (c, 0, 48);  // pitch-bend range: 48 semitones
}

const char* Engine::touchCalls (int touch, int& length) const noexcept
{
    touch = std::clamp (touch, 0, (int) touches.size() - 1);
    if (touch == (int) touches.size() - 1)
    {
        length = std::clamp (material.touchLength, 0, EngineMaterial::maxTouchCalls);
        return material.touch;
    }
    length = (int) std::strlen (touches[(size_t) touch].calls);
    return touches[(size_t) touch].calls;
}

void Engine::advanceRow (int ringer, const Values& values) noexcept
{
    if (ringer < 0 || ringer >= numRingers)
        return;

    auto& rs = ringers[ringer];
    auto& g = rs.ringing;
    const int touch = intValue (values[rowTouch], 0, 8);

    int length = 0;
    const char* calls = touch > 0 ? touchCalls (touch, length) : nullptr;

    if (touch > 0 && length > 0 && g.kind != Ringing::hunt && takesCallNow (g) && g.pendingCall == 0)
        takeTouchCall (g, rs.touchCursor, calls, length);

    g.next();
    tryLogViewRow (viewLock, viewSnapshot, ringer, g.row, g.rowLength);

    if (touch > 0)
        rs.touchChangesToRounds = length > 0 ? touchChangesToRounds (g, rs.touchCursor, calls, length)
                                             : g.changesToRounds;
}

void Engine::bypass (juce::MidiBuffer& out) noexcept
{
    struckCount = 0;

    if (! active.empty() || anyKeyHeard())
    {
        output.clear();
        carriedCount = 0;
        for (const auto& a : active)
            noteOff (a, earlyEndSample (a, 0));
        active.clear();

        // Keys passed through end with the tower: their note-offs would not come this way again.
        passed.clear();
        for (int c = 0; c < 16; ++c)
            for (int p = 0; p < 128; ++p)
                if ((heard[c][p] & heldByKey) != 0)
                    addMessage (passed, 0x80 | c, p, 0, 0);
        mergeOutput (false);
    }
    else if (carriedCount > 0 || heldCount > 0)
    {
        output.clear();
        carriedCount = 0;
    }
    else
    {
        return;
    }

    heldCount = 0;
    holding = false;

    for (const auto meta : output)
        if (meta.samplePosition >= 0)
            out.addEvent (meta.data, meta.numBytes, meta.samplePosition);
}

//==============================================================================
void Engine::mergeOutput (bool thru) noexcept
{
    merged.clear();
    auto key = passed.cbegin();
    auto tower = output.cbegin();

    while (key != passed.cend() || tower != output.cend())
    {
        if (tower == output.cend() || (key != passed.cend() && (*key).samplePosition <= (*tower).samplePosition))
            mergeEvent (*key++, true, thru);
        else
            mergeEvent (*tower++, false, thru);
    }

    output.swapWith (merged);
    passed.clear();
}

void Engine::mergeEvent (const juce::MidiMessageMetadata& event, bool fromKeys, bool thru) noexcept
{
    const auto* d = event.data;
    const int status = event.numBytes >= 3 ? (d[0] & 0xf0) : 0;
    const bool noteOn = status == 0x90 && d[2] > 0;
    const bool noteOff = status == 0x80 || (status == 0x90 && d[2] == 0);

    if (! noteOn && ! noteOff)
    {
        merged.addEvent (d, event.numBytes, event.samplePosition);
        return;
    }

    const int channel = d[0] & 0x0f;
    const int pitch = d[1] & 0x7f;
    auto& holders = heard[channel][pitch];
    const std::uint8_t self = fromKeys ? heldByKey : heldByTower;

    if (noteOn)
    {
        // A note already sounding is struck again: it ends first.
        if (holders != 0)
            addMessage (merged, 0x80 | channel, pitch, 0, event.samplePosition);
        holders |= self;
        merged.addEvent (d, event.numBytes, event.samplePosition);
        return;
    }

    const bool held = (holders & self) != 0;
    holders &= (std::uint8_t) ~self;

    // A key's release passes when its press did; a release of a press that never passed only
    // with THRU on. Neither ends a note the other source still holds.
    if (fromKeys && ! held && ! thru)
        return;
    if (holders != 0)
        return;
    merged.addEvent (d, event.numBytes, event.samplePosition);
}

bool Engine::anyKeyHeard() const noexcept
{
    for (const auto& channel : heard)
        for (const auto holders : channel)
            if ((holders & heldByKey) != 0)
                return true;
    return false;
}
} // namespace keld::tarn
