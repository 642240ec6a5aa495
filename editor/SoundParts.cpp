/*
 * Names the parts the RANDOM dock and the RESET panel tick, gives each its tooltip and maps it to
 * its rows, and builds both docks from these lists. It also puts ticked parts back to their
 * defaults and commits a change as one named undo step. The same upper-case names link every table
 * here. A harp part is either a module, listed in moduleRows, or a lane, found through
 * rowandel::laneOfPart. The callers split a mixed tick list with onlyFrom, change copies of the
 * values, and then hand them to applyStep.
 */
#include "editor/SoundParts.h"

#include "look/MenuSteps.h"

#include <map>

namespace keld::tarn::parts
{
namespace
{
using ui::RandomDock;

// The seven lane parts, in the same order as in harpParts. They are used for tooltips, the LANES
// groups and RESET's harp default ticks.
const juce::StringArray lanes { "NOTE", "OCTAVE", "VELOCITY", "GATE", "RATCHET", "CHANCE", "ORNAMENT" };

/** The chip tooltips of the parts that have one of their own (a lane's is made from its name). */
const std::map<juce::String, const char*>& tips()
{
    // Built once, on the first call; parts missing here get their tooltip in partTip.
    static const std::map<juce::String, const char*> table {
        { "BELLS", "BELLS: COLOUR, how many bells, SPREAD, LOW" },
        { "METHODS", "METHODS: each ringer's method (and FIRE's STRUM)" },
        { "CARDS", "CARDS: each ringer's card, SHIFT and EUCLID" },
        { "RINGERS", "RINGERS: which ring, RATE, OCTAVE, GATE, VELOCITY (ringer A always rings; CHANNEL never changes)" },
        { "ROPE", "ROPE: SWING, GAP, HUMAN, WEIGHT" },
        { "TOWN", "TOWN: the progression (a clip's town is re-voiced, never replaced)" },
        { "MODE", "HARP MODE: the hand's path, OCTAVES and their direction" },
        { "TIME", "HARP TIME: RATE, SWING, GATE, STRUM, RUBBER and the ratchets' shape" },
        { "ARC", "HARP ARC: the phrase (on, length, shape, depth, what it opens)" },
        { "HANDS", "HARP HANDS: TWO HANDS, the split and the left hand's octave (never its channel)" },
        { "CANON", "HARP CANON: on, delay, interval, invert, its velocity (never its channel)" },
    };
    return table;
}

/** The rows of each harp module, in table order. */
const std::map<juce::String, std::vector<int>>& moduleRows()
{
    namespace h = keld::rowandel; // spelled out: the tower has rows of the same names
    // The rows RESET puts back for each harp module; the rows of lanes come from harpRowsOf.
    static const std::map<juce::String, std::vector<int>> table {
        { "MODE", { h::rowMode, h::rowOctaves, h::rowOctDir } },
        { "TIME", { h::rowRate, h::rowGate, h::rowSwing, h::rowStrum, h::rowRubber, h::rowRubberCycle,
                    h::rowRatchetShape, h::rowRatchetFade } },
        { "ARC", { h::rowArcOn, h::rowArcBars, h::rowArcShape, h::rowArcDepth, h::rowArcOctaves, h::rowArcVelocity,
                   h::rowArcGate, h::rowArcOrnaments } },
        { "HANDS", { h::rowHandsOn, h::rowHandsSplit, h::rowLeftOctave } },
        { "CANON", { h::rowCanonOn, h::rowCanonDelay, h::rowCanonInterval, h::rowCanonInvert, h::rowCanonVelocity } },
    };
    return table;
}

/** A quick group of a dock, listed when `shown`. */
struct Group
{
    const char* text;
    juce::StringArray names; // empty: every part of the dock
    // Set per instrument, so a group never offers parts the dock does not have.
    bool shown;
};

std::unique_ptr<RandomDock> makeDock (int instrument, const std::vector<Group>& groups,
                                      const juce::StringArray& ticked, RandomDock::Words words)
{
    // One chip per part of the instrument, in list order.
    const auto names = partsFor (instrument);
    std::vector<RandomDock::Chip> chips;
    for (const auto& part : names)
        chips.push_back ({ part, partTip (part) });

    std::vector<RandomDock::Quick> quicks;
    for (const auto& group : groups)
        if (group.shown)
            quicks.push_back ({ group.text, group.names.isEmpty() ? names : group.names });

    // `ticked` is only the starting tick set; the editor may replace it with saved state when the
    // dock opens.
    return std::make_unique<RandomDock> (std::move (chips), std::move (quicks), ticked, std::move (words));
}

int instrumentOf (int instrument)
{
    // Any other value, including an unknown one, is treated as the tower.
    return instrument == instrumentHarp || instrument == instrumentTowerIntoHarp ? instrument : instrumentTower;
}
} // namespace

//==================================================================================================
const juce::StringArray& towerParts()
{
    static const juce::StringArray names { "BELLS", "METHODS", "CARDS", "RINGERS", "ROPE", "TOWN" };
    return names;
}

const juce::StringArray& harpParts()
{
    static const juce::StringArray names { "MODE",   "NOTE", "OCTAVE", "VELOCITY", "GATE",  "RATCHET",
                                           "CHANCE", "ORNAMENT", "TIME", "ARC", "HANDS", "CANON" };
    return names;
}

juce::StringArray partsFor (int instrument)
{
    switch (instrumentOf (instrument))
    {
        case instrumentHarp: return harpParts();
        case instrumentTowerIntoHarp:
        {
            // Tower parts come first, then harp parts, which sets the chip order.
            auto both = towerParts();
            both.addArray (harpParts());
            return both;
        }
        default: return towerParts();
    }
}

juce::String partTip (const juce::String& part)
{
    if (const auto found = tips().find (part); found != tips().end())
        return found->second;
    if (lanes.contains (part))
        return "HARP " + part + ": the lane's steps and its length";
    // A name that has no tip and is not a lane is its own tip.
    return part;
}

juce::StringArray onlyFrom (const juce::StringArray& names, const juce::StringArray& allowed)
{
    // Keeps the order of `names` and any duplicates; names not in `allowed` are dropped.
    juce::StringArray kept;
    for (const auto& name : names)
        if (allowed.contains (name))
            kept.add (name);
    return kept;
}

std::vector<int> harpRowsOf (const juce::String& part)
{
    if (const auto found = moduleRows().find (part); found != moduleRows().end())
        return found->second;
    const int lane = keld::rowandel::laneOfPart (part);
    if (lane >= 0)
        return { keld::rowandel::laneOnRow (lane), keld::rowandel::laneLengthRow (lane) };
    return {};
}

//==================================================================================================
std::unique_ptr<RandomDock> makeRandomDock (int instrument)
{
    const int i = instrumentOf (instrument);
    // Tower-into-harp is neither flag, so it shows every group except THE SHAPE. The harp alone
    // shows THE LANES, THE GROOVE, THE SHAPE and ALL.
    const bool harp = i == instrumentHarp, tower = i == instrumentTower;
    const std::vector<Group> groups {
        { "THE LINE", { "METHODS", "CARDS" }, ! harp },
        { "THE CHORDS", { "BELLS", "TOWN" }, ! harp },
        { "THE FEEL", { "ROPE", "RINGERS" }, ! harp },
        { "THE LANES", lanes, ! tower },
        { "THE GROOVE", { "VELOCITY", "GATE", "RATCHET", "TIME" }, ! tower },
        { "THE SHAPE", { "MODE", "NOTE", "OCTAVE" }, harp },
        { "ALL", {}, true },
    };
    // Every instrument other than the harp, tower-into-harp included, starts with METHODS and
    // CARDS ticked.
    const juce::StringArray ticked = harp ? juce::StringArray { "VELOCITY", "GATE", "OCTAVE" }
                                          : juce::StringArray { "METHODS", "CARDS" };
    return makeDock (i, groups, ticked, {});
}

std::unique_ptr<RandomDock> makeResetPanel (int instrument)
{
    const int i = instrumentOf (instrument);
    const bool harp = i == instrumentHarp, tower = i == instrumentTower;
    const juce::StringArray ringing { "METHODS", "CARDS", "RINGERS", "ROPE" };
    const std::vector<Group> groups {
        { "THE RINGING", ringing, ! harp },
        { "THE LANES", lanes, ! tower },
        { "EVERYTHING", {}, true },
    };

    RandomDock::Words words;
    words.title = "RESET";
    words.action = "RESET";
    words.close = "CANCEL";
    words.actionTip = "RESET (RETURN): what is ticked goes back to the start, as one undo step";
    words.closeTip = "CANCEL (ESC): nothing changes. The RESET key opens it again";
    words.hint = "EVERYTHING ELSE STAYS (KEY, SCALE, HOLD, CHANNELS, THE MIDI MAP, MY PRESETS, SKIN, SIZE). UNDO TAKES "
                 "IT BACK.";
    // A reset has no amount to choose.
    words.showAmount = false;
    // The harp starts with all lanes ticked; the others start with the four ringing parts.
    return makeDock (i, groups, harp ? lanes : ringing, std::move (words));
}

//==================================================================================================
void resetTower (Values& tower, Material& material, bool& townFromClip, const juce::StringArray& towerNames)
{
    // Every row of a ticked part goes back to its default, with no draw.
    for (int row = 0; row < numParams; ++row)
        if (towerNames.contains (partOf (row)))
            tower[(size_t) row] = getParamSpec (row).defaultValue;

    if (towerNames.contains ("TOWN"))
    {
        material.town = Material::makeDefault().town;
        // A default town no longer comes from a clip, so re-voicing will not be used for it until
        // a clip sets the flag again.
        townFromClip = false; // the clip's name stays
    }
    if (towerNames.contains ("BELLS"))
        material.bells.clear();
    if (towerNames.contains ("CARDS"))
        material.cards.fill (Card {}); // every step under, length 1
    if (towerNames.contains ("METHODS"))
    {
        material.ringerClips.fill (RingerClip {});
        material.myTouch.clear();
    }
}

void resetHarp (rowandel::Values& harp, rowandel::Material& laneSteps, const juce::StringArray& harpNames)
{
    for (const auto& part : harpNames)
    {
        for (const int row : harpRowsOf (part))
            harp[(size_t) row] = rowandel::getParamSpec (row).defaultValue;

        // Modules give -1 here, so only lanes get their steps reset.
        const int lane = rowandel::laneOfPart (part);
        if (lane >= 0)
            for (int step = 0; step < rowandel::stepsPerLane; ++step)
                laneSteps.at (lane, step) = rowandel::laneNeutralValues[(size_t) lane];
    }
}

void applyStep (KeldTarnProcessor& processor, const juce::String& label, const Values& tower,
                const rowandel::Values& harp, const KeldTarnProcessor::Held& before)
{
    // The named step is begun before any change, so the tower values, the harp values and the held
    // material land in one undo step. `before` must be the held state captured before the caller
    // changed currentHeld.
    ui::beginNamedStep (processor.apvts, processor.undoManager, label);
    processor.applyValues (tower);
    processor.applyHarpValues (harp);
    processor.addHeldStep (before);
}
} // namespace keld::tarn::parts
