#pragma once

#include "look/WindowOnly.h"

// The parts of the sound that the RANDOM dock rolls and the RESET panel puts back, part by part:
// their names per INSTRUMENT, their chips' tooltips, which rows each owns, the two docks as the
// editor builds them, and RESET's own work as pure functions over the values and the material.

#include "harp/Lanes.h"
#include "harp/Params.h"
#include "look/RandomDock.h"
#include "processor/PluginProcessor.h"
#include "tower/Material.h"
#include "tower/Params.h"

#include <memory>
#include <vector>

namespace keld::tarn::parts
{
/** BELLS, METHODS, CARDS, RINGERS, ROPE, TOWN. */
const juce::StringArray& towerParts();

/** MODE, the seven lanes NOTE to ORNAMENT, TIME, ARC, HANDS, CANON. */
const juce::StringArray& harpParts();

/** The parts of INSTRUMENT `instrument`: the tower's, the harp's, or for TOWER INTO HARP (and
    nothing else) both, the tower's first. Anything out of range counts as THE TOWER. */
juce::StringArray partsFor (int instrument);

/** A part's chip tooltip; any other text is its own tooltip. */
juce::String partTip (const juce::String& part);

/** The entries of `names` that occur in `allowed` (exact comparison), in the order of `names`. */
juce::StringArray onlyFrom (const juce::StringArray& names, const juce::StringArray& allowed);

/** The harp rows a part owns: a module's rows (MODE, TIME, ARC, HANDS, CANON), or a lane's switch
    and LENGTH; none for anything else. LEFT CHANNEL and CANON CHANNEL belong to no part. */
std::vector<int> harpRowsOf (const juce::String& part);

/** The RANDOM dock for `instrument`: a chip per part, its quick groups, its first ticks (a stored
    state replaces them) and the RANDOM words. */
std::unique_ptr<ui::RandomDock> makeRandomDock (int instrument);

/** The RESET panel for `instrument`: the same chips, RESET's quick groups, first ticks and
    words (no AMOUNT). */
std::unique_ptr<ui::RandomDock> makeResetPanel (int instrument);

/** RESET of the tower parts `towerNames`: their rows to their defaults and their share of the
    material back to the start (TOWN: the default town, no longer a clip's; BELLS: no clip bells;
    CARDS: the own cards empty; METHODS: the ringer clips and the own touch empty). */
void resetTower (Values& tower, Material& material, bool& townFromClip, const juce::StringArray& towerNames);

/** RESET of the harp parts `harpNames`: a module's rows to their defaults; a lane's switch and
    LENGTH to their defaults and its steps to its neutral value. LANES and the other lanes stay. */
void resetHarp (rowandel::Values& harp, rowandel::Material& lanes, const juce::StringArray& harpNames);

/** Makes what a dock changed one undo step named `label`: the values `tower` and `harp` written
    and the processor's current Held (already changed) recorded against `before`. */
void applyStep (KeldTarnProcessor& processor, const juce::String& label, const Values& tower,
                const rowandel::Values& harp, const KeldTarnProcessor::Held& before);
} // namespace keld::tarn::parts
