// Harp clip import: a MIDI clip read on the grid of the harp's RATE becomes the shape, accents
// and lengths of the NOTE, OCTAVE, VELOCITY and GATE lanes, as one named undo step.

#include "processor/PluginProcessor.h"

#include "processor/ClipImport.h"
#include "processor/UndoSteps.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace keld::rowandel
{
namespace
{
/** The role a place `i` among `n` pitches plays on the NOTE lane. */
float roleOf (int i, int n) noexcept
{
    if (i == 0)
        return 1.0f;      // BASS
    if (i == n - 1 && n >= 3)
        return 6.0f;      // TOP
    if (i <= 3)
        return (float) (i + 1);   // 2ND, 3RD, 4TH
    return 5.0f;          // 5TH
}
} // namespace

namespace
{
using GridNotes = std::array<const ClipNote*, stepsPerLane>;

/** The notes on the grid of `stepBeats` from the bar the first one starts in: each step keeps
    its highest note, of equal keys the one sorted first. `notes` are sorted by start. */
GridNotes notesOnGrid (const std::vector<ClipNote>& notes, double stepBeats)
{
    const double origin = std::floor (notes.front().start / 4.0 + 1.0e-9) * 4.0;

    GridNotes kept {};
    for (const auto& note : notes)
    {
        // Halves away from zero. A step far outside the grid (or not a number) is dropped
        // before it is made an integer.
        const double place = std::round ((note.start - origin) / stepBeats);
        if (! (place >= 0.0 && place <= (double) (stepsPerLane - 1)))
            continue;

        auto& slot = kept[(size_t) place];
        if (slot == nullptr || note.note > slot->note)
            slot = &note;
    }
    return kept;
}

/** What the kept notes span: the last step that holds one, the lowest and highest keys, their
    number and their velocities' sum. */
struct GridSpan
{
    int last = -1;
    int lowest = 0;
    int highest = 0;
    int count = 0;
    double velocitySum = 0.0;
};

GridSpan spanOf (const GridNotes& kept)
{
    GridSpan span;
    for (int step = 0; step < stepsPerLane; ++step)
    {
        if (const auto* note = kept[(size_t) step])
        {
            span.lowest = span.count == 0 ? note->note : std::min (span.lowest, note->note);
            span.highest = span.count == 0 ? note->note : std::max (span.highest, note->note);
            span.velocitySum += note->velocity;
            ++span.count;
            span.last = step;
        }
    }
    return span;
}
} // namespace

bool patternFromNotes (std::vector<ClipNote> notes, double stepBeats, ClipPattern& pattern)
{
    pattern.lanes = Material();
    pattern.length = 0;
    pattern.notes = 0;

    if (! (stepBeats > 0.0) || ! std::isfinite (stepBeats) || notes.empty())
        return false;

    std::stable_sort (notes.begin(), notes.end(),
                      [] (const ClipNote& a, const ClipNote& b) { return a.start < b.start; });

    const auto kept = notesOnGrid (notes, stepBeats);
    const auto span = spanOf (kept);
    if (span.last < 0)
        return false;

    const int length = std::min ((span.last + 4) / 4 * 4, stepsPerLane);
    const double meanVelocity = std::max (span.velocitySum / span.count, 1.0);
    const bool wide = span.highest - span.lowest >= 13;
    const int lowest = span.lowest;

    // In a wide clip every key folds into the octave above the lowest one; OCTAVE carries the
    // octaves it was folded down by.
    const auto pitchOf = [&] (int key) { return wide ? lowest + (key - lowest) % 12 : key; };

    std::vector<int> pitches;
    for (const auto* note : kept)
        if (note != nullptr)
            pitches.push_back (pitchOf (note->note));
    std::sort (pitches.begin(), pitches.end());
    pitches.erase (std::unique (pitches.begin(), pitches.end()), pitches.end());
    const int n = (int) pitches.size();

    for (int step = 0; step < length; ++step)
        pattern.lanes.at (laneGate, step) = 0.0f;

    for (int step = 0; step < stepsPerLane; ++step)
    {
        const auto* note = kept[(size_t) step];
        if (note == nullptr)
            continue;

        const int i = (int) (std::lower_bound (pitches.begin(), pitches.end(), pitchOf (note->note)) - pitches.begin());
        pattern.lanes.at (laneNote, step) = roleOf (i, n);
        pattern.lanes.at (laneOctave, step) = wide ? (float) std::min ((note->note - lowest) / 12, 2) : 0.0f;
        pattern.lanes.at (laneVelocity, step) = (float) std::clamp (note->velocity * 0.75 / meanVelocity, 0.05, 1.0);

        // Not-a-number lengths read as the shortest gate.
        const double gate = note->length / stepBeats * 0.5;
        pattern.lanes.at (laneGate, step) = (float) (gate >= 0.03 ? std::min (gate, 1.0) : 0.03);

        ++pattern.notes;
    }

    pattern.length = length;
    return true;
}
} // namespace keld::rowandel

//==============================================================================
namespace
{
/** The harp's notes of a MIDI file: every note-on above velocity 0 of every track, in track
    order, timed in beats of `ticksPerBeat` ticks, at most maxClipNotes. Each track's notes are
    paired with what ends them on that track. */
std::vector<keld::rowandel::ClipNote> harpNotesOf (const juce::MidiFile& midi, double ticksPerBeat)
{
    std::vector<keld::rowandel::ClipNote> notes;

    for (int t = 0; t < midi.getNumTracks() && (int) notes.size() < keld::rowandel::maxClipNotes; ++t)
    {
        const auto room = (size_t) (keld::rowandel::maxClipNotes - (int) notes.size());
        for (const auto& paired : keld::pairNotes (*midi.getTrack (t), room))
        {
            const auto beats = keld::beatsOf (paired, ticksPerBeat, keld::rowandel::minClipNoteBeats);
            notes.push_back ({ beats.start, beats.length, paired.note, paired.velocity });
        }
    }

    return notes;
}
} // namespace

juce::String KeldTarnProcessor::loadHarpClip (const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD

    using namespace keld::rowandel;

    const auto failure = [&file] (const juce::String& error)
    {
        return "CLIP  |  " + file.getFileName().toUpperCase() + "  |  " + error;
    };

    const float rawRate = harpRaw[(size_t) rowRate]->load();
    const double stepBeats = getRateBeats (keld::intValue (rawRate, 0, 16), 4);

    juce::MidiFile midi;
    {
        juce::FileInputStream stream (file);
        if (! stream.openedOk() || ! midi.readFrom (stream, false))   // notes are paired by harpNotesOf
            return failure ("NOT A MIDI FILE");
    }

    // A file timed in SMPTE frames is read as if it had 960 ticks a quarter note.
    const int timeFormat = midi.getTimeFormat();
    const double ticksPerBeat = timeFormat > 0 ? (double) timeFormat : 960.0;

    ClipPattern pattern;
    if (! patternFromNotes (harpNotesOf (midi, ticksPerBeat), stepBeats, pattern))
        return failure ("NO NOTES IN IT");

    pattern.name = file.getFileNameWithoutExtension();

    const Held before = currentHeld;

    auto values = currentHarpValues();

    for (const int lane : { laneNote, laneOctave, laneVelocity, laneGate })
    {
        for (int step = 0; step < stepsPerLane; ++step)
            currentHeld.lanes.at (lane, step) = pattern.lanes.at (lane, step);

        values[(size_t) laneLengthRow (lane)] = (float) pattern.length;
        values[(size_t) laneOnRow (lane)] = 1.0f;
    }
    values[(size_t) rowLanesOn] = 1.0f;
    values[(size_t) rowGate] = 1.0f;

    currentHeld.harpClip = pattern.name;

    // Anything still waiting in the tree belongs to the step before this one.
    flushParametersToUndo();
    undoManager.beginNewTransaction (keld::tarn::undo::stepName ("CLIP  " + pattern.name + " AS THE HARP'S LANES"));
    applyHarpValues (values);
    addHeldStep (before);

    const auto& rateChoices = getParamSpec (rowRate).choices;
    const int rateIndex = rawRate >= 0.0f && rawRate < (float) rateChoices.size() ? (int) rawRate : -1;
    const auto rateText = rateIndex >= 0 ? rateChoices[rateIndex] : juce::String();

    return "CLIP  |  " + pattern.name.toUpperCase() + "  |  " + juce::String (pattern.notes) + " NOTES IN "
           + juce::String (pattern.length) + " STEPS OF " + rateText
           + "  |  ITS SHAPE, ACCENTS AND LENGTHS ON THE HARP'S LANES; HOLD ANY CHORD";
}
