// Tower clip import: a MIDI clip becomes the town (one chord a bar, with the key it is in), the
// bells, a ringer's card or a ringer's clip, as one named undo step.

#include "processor/PluginProcessor.h"

#include "processor/ClipImport.h"
#include "processor/UndoSteps.h"
#include "tower/Ringing.h"
#include "tower/Theory.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace keld::tarn
{
namespace
{
/** The number of whole bars of four beats `beats` spans, limited to 1..most; an end on a bar
    line opens no further bar. Far-off values are limited before they become integers. */
int barsOf (double beats, int most) noexcept
{
    const double bars = std::ceil (beats / 4.0 - 1.0e-6);
    if (! (bars >= 1.0))
        return 1;
    return bars >= (double) most ? most : (int) bars;
}

/** Krumhansl and Kessler's key profiles, the tonic first. */
constexpr std::array<double, 12> majorProfile { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
constexpr std::array<double, 12> minorProfile { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

/** Pearson's correlation of the histogram turned to `tonic` with `profile`; 0 when either
    side does not vary. */
double correlation (const std::array<double, 12>& histogram, int tonic, const std::array<double, 12>& profile)
{
    double meanX = 0.0, meanY = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        meanX += histogram[(size_t) ((tonic + i) % 12)];
        meanY += profile[(size_t) i];
    }
    meanX /= 12.0;
    meanY /= 12.0;

    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        const double dx = histogram[(size_t) ((tonic + i) % 12)] - meanX;
        const double dy = profile[(size_t) i] - meanY;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }

    if (! (sxx > 0.0) || ! (syy > 0.0))
        return 0.0;
    return sxy / std::sqrt (sxx * syy);
}
} // namespace

double heldClipBeats (double beats) noexcept
{
    return std::clamp (beats, 0.0, farthestClipBeats);
}

std::vector<std::vector<int>> readTown (const Clip& clip)
{
    const int bars = barsOf (clip.length, maxClipTownBars);

    std::vector<std::vector<int>> town;
    town.reserve ((size_t) bars);

    for (int bar = 0; bar < bars; ++bar)
    {
        const double from = 4.0 * bar;
        const double to = from + 4.0;

        // One weight per note number: the time it sounds within the bar.
        std::array<double, 128> weight {};
        for (const auto& note : clip.notes)
        {
            const double overlap = std::min (note.start + note.length, to) - std::max (note.start, from);
            if (overlap > 0.0)
                weight[(size_t) std::clamp (note.note, 0, 127)] += overlap;
        }

        const double heaviest = *std::max_element (weight.begin(), weight.end());

        std::vector<int> chord;
        if (heaviest > 0.0)
            for (int n = 0; n < 128; ++n)
                if (weight[(size_t) n] > 0.0 && weight[(size_t) n] >= 0.25 * heaviest)
                    chord.push_back (n);

        if (chord.size() > 8)
            chord.erase (chord.begin(), chord.end() - 8);

        // A silent bar rings on the chord before it.
        if (chord.empty() && ! town.empty())
            chord = town.back();

        town.push_back (std::move (chord));
    }

    // Silent bars at the start take the first chord that sounds.
    const auto first = std::find_if (town.begin(), town.end(), [] (const auto& c) { return ! c.empty(); });
    if (first != town.end())
        for (auto it = town.begin(); it != first; ++it)
            *it = *first;

    return town;
}

std::array<double, 12> keyHistogram (const Clip& clip)
{
    std::array<double, 12> histogram {};
    for (const auto& note : clip.notes)
        histogram[(size_t) (std::clamp (note.note, 0, 127) % 12)] += note.length;
    return histogram;
}

KeyGuess findKey (const std::array<double, 12>& histogram)
{
    KeyGuess best;
    double bestR = -2.0;

    for (int tonic = 0; tonic < 12; ++tonic)
    {
        for (const bool minor : { false, true })
        {
            const double r = correlation (histogram, tonic, minor ? minorProfile : majorProfile);
            if (r > bestR)
            {
                bestR = r;
                best = { tonic, minor };
            }
        }
    }

    return best;
}

std::vector<int> readBells (const Clip& clip)
{
    std::array<double, 128> weight {};
    std::array<bool, 128> struck {};
    for (const auto& note : clip.notes)
    {
        const auto n = (size_t) std::clamp (note.note, 0, 127);
        weight[n] += note.length + 0.25;
        struck[n] = true;
    }

    std::vector<int> notes;
    for (int n = 0; n < 128; ++n)
        if (struck[(size_t) n])
            notes.push_back (n);

    // Heaviest first by weight alone; equal weights keep ascending note order.
    std::stable_sort (notes.begin(), notes.end(),
                      [&weight] (int a, int b) { return weight[(size_t) a] > weight[(size_t) b]; });

    if (notes.size() > 8)
        notes.resize (8);

    std::sort (notes.begin(), notes.end(), std::greater<int>());
    return notes;
}

Card readCard (const Clip& clip)
{
    Card card;

    // Sixteenths: 16 steps for one bar, 32 for anything longer.
    const double wanted = clip.length > 8.0 ? 32.0 : std::round (clip.length * 4.0);
    card.length = wanted >= 32.0 ? 32 : (wanted >= 1.0 ? (int) wanted : 1);

    std::array<int, Card::maxSteps> loudest {};
    for (const auto& note : clip.notes)
    {
        const double step = std::round (note.start * 4.0);   // halves away from zero
        if (step >= 0.0 && step < (double) card.length)
            loudest[(size_t) step] = std::max (loudest[(size_t) step], note.velocity);
    }

    int top = *std::max_element (loudest.begin(), loudest.end());
    if (top < 1)
        top = 1;

    bool struckAny = false;
    for (int step = 0; step < Card::maxSteps; ++step)
    {
        const int velocity = loudest[(size_t) step];
        std::uint8_t kind = Card::under;
        if (step < card.length && velocity > 0)
        {
            kind = velocity >= 0.9 * top && velocity >= 90 ? Card::knot : Card::over;
            struckAny = true;
        }
        card.steps[(size_t) step] = kind;
    }

    if (! struckAny)
        card.steps[0] = Card::knot;

    return card;
}
} // namespace keld::tarn

//==============================================================================
namespace
{
/** Why a clip could not be read, or nothing when it was. */
juce::String readTowerClip (const juce::File& file, keld::tarn::Clip& clip)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return "CAN'T OPEN THE FILE";

    // Notes are paired below, over the whole clip, not by the reader track by track.
    juce::MidiFile midi;
    if (! midi.readFrom (stream, false))
        return "NOT A MIDI FILE";

    const int timeFormat = midi.getTimeFormat();
    if (timeFormat <= 0)
        return "SMPTE TIME IS NOT READ YET";
    const double ticksPerBeat = (double) timeFormat;

    // One clip of every track and channel: events at equal times keep track order, and notes are
    // paired over the whole of it.
    juce::MidiMessageSequence merged;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        merged.addSequence (*midi.getTrack (t), 0.0);

    double latestEnd = 0.0;
    for (const auto& paired : keld::pairNotes (merged))
    {
        const auto beats = keld::beatsOf (paired, ticksPerBeat, keld::tarn::minClipNoteBeats);
        const keld::tarn::Clip::Note note { beats.start, beats.length, paired.note, paired.velocity };
        clip.notes.push_back (note);

        latestEnd = std::max (latestEnd, note.start + note.length);
    }

    if (clip.notes.empty())
        return "NO NOTES IN THE CLIP";

    // The bar the first note starts in becomes the first bar.
    const double offset = 4.0 * std::floor (clip.notes.front().start / 4.0);
    for (auto& note : clip.notes)
        note.start = std::max (note.start - offset, 0.0);

    clip.length = std::max (4.0, 4.0 * std::ceil ((latestEnd - offset) / 4.0 - 1.0e-6));
    clip.name = file.getFileNameWithoutExtension();
    return {};
}
} // namespace

namespace keld::tarn
{
namespace
{
/** What a clip became: the status text and the end of the undo step's name. */
struct ClipOutcome
{
    juce::String status;
    const char* ending = "";
};

ClipOutcome clipAsTown (const Clip& clip, const juce::String& name, KeldTarnProcessor::Held& held, Values& values)
{
    auto& material = held.material;
    material.town = readTown (clip);
    held.townFromClip = true;

    const auto key = findKey (keyHistogram (clip));
    values[(size_t) rowKey] = (float) key.tonic;
    values[(size_t) rowScale] = key.minor ? 1.0f : 0.0f;
    values[(size_t) rowTownOn] = 1.0f;

    static const char* const keyNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    juce::StringArray chords;
    for (const auto& chord : material.town)
        chords.add (nameChord (chord));

    return { "TOWN  |  " + name + "  |  " + juce::String ((int) material.town.size()) + " BARS  |  "
                 + keyNames[key.tonic] + " " + getParamSpec (rowScale).choices[key.minor ? 1 : 0] + "  |  "
                 + chords.joinIntoString (" "),
             " AS TOWN" };
}

ClipOutcome clipAsBells (const Clip& clip, const juce::String& name, KeldTarnProcessor::Held& held)
{
    auto& bells = held.material.bells;
    bells = readBells (clip);

    juce::StringArray names;
    for (const int bell : bells)
        names.add (noteName (bell));

    return { "BELLS  |  " + name + "  |  " + names.joinIntoString (" "), " AS BELLS" };
}

ClipOutcome clipAsCard (const Clip& clip, const juce::String& name, int ringer, KeldTarnProcessor::Held& held, Values& values)
{
    auto& card = held.material.cards[(size_t) ringer];
    card = readCard (clip);

    values[(size_t) ringerRow (ringer, fieldOn)] = 1.0f;
    values[(size_t) ringerRow (ringer, fieldCard)] = (float) CardKind::clip;

    return { "CARD " + keld::tarn::ringerLetter (ringer) + "  |  " + name + "  |  " + juce::String (card.length) + " STEPS", " AS CARD" };
}

ClipOutcome clipAsRingerClip (const Clip& clip, const juce::String& name, int ringer, KeldTarnProcessor::Held& held,
                              Values& values)
{
    constexpr double maxBeats = 64.0;

    auto& target = held.material.ringerClips[(size_t) ringer];
    target.notes.clear();
    const auto kept = std::min (clip.notes.size(), (size_t) RingerClip::maxNotes);
    target.notes.reserve (kept);
    for (size_t i = 0; i < kept; ++i)
    {
        const auto& note = clip.notes[i];
        target.notes.push_back ({ heldClipBeats (note.start), heldClipBeats (note.length), note.note, note.velocity });
    }
    target.beats = std::min (clip.length, maxBeats);

    values[(size_t) ringerRow (ringer, fieldOn)] = 1.0f;
    values[(size_t) ringerRow (ringer, fieldMethod)] = (float) Ringing::clip;
    values[(size_t) ringerRow (ringer, fieldCard)] = (float) CardKind::plain;
    values[(size_t) ringerRow (ringer, fieldGate)] = 1.0f;

    return { "RINGER " + keld::tarn::ringerLetter (ringer) + "  |  " + name + "  |  " + juce::String ((int) kept) + " NOTES, "
                 + juce::String (target.beats / 4.0, 1) + " BARS  |  REVERSE AND RE-KEY BEND IT",
             " AS RINGER" };
}
} // namespace
} // namespace keld::tarn

juce::String KeldTarnProcessor::loadClip (const juce::File& file, ClipUse use, int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    using namespace keld::tarn;

    if (use == clipHarpLanes)
        return loadHarpClip (file);

    if (use < clipTown || use > clipHarpLanes)
    {
        jassertfalse;   // not a use of a clip
        return {};
    }

    Clip clip;
    if (const auto error = readTowerClip (file, clip); error.isNotEmpty())
        return "CLIP  |  " + file.getFileName() + "  |  " + error;

    const auto name = clip.name.toUpperCase();
    const Held before = currentHeld;

    auto values = currentTowerValues();

    const int ringer = juce::jlimit (0, numRingers - 1, index);

    ClipOutcome outcome;
    switch (use)
    {
        case clipTown:       outcome = clipAsTown (clip, name, currentHeld, values); break;
        case clipBells:      outcome = clipAsBells (clip, name, currentHeld); break;
        case clipCard:       outcome = clipAsCard (clip, name, ringer, currentHeld, values); break;
        case clipRingerClip: outcome = clipAsRingerClip (clip, name, ringer, currentHeld, values); break;
        case clipHarpLanes:
        default:
            break;
    }

    currentHeld.clip = clip.name;

    // Anything still waiting in the tree belongs to the step before this one.
    flushParametersToUndo();
    undoManager.beginNewTransaction (undo::stepName ("CLIP  " + clip.name + outcome.ending));
    applyValues (values);
    addHeldStep (before);

    return outcome.status;
}
