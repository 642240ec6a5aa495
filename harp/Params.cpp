/*
 * Builds the harp's parameter table once and serves it by row. buildTable sizes a vector to
 * numParams, then four fillers, one per row range, write each row at its HarpRow constant using
 * the choice, integer, real, toggle and momentary makers. getParamSpec keeps the built table in a
 * function-local static, so the first call builds it and later calls only read it. It also clamps
 * any index into range. defaultValues reads every row's default through getParamSpec, so it always
 * sees the same table.
 */
#include "harp/Params.h"

#include <vector>

namespace keld::rowandel
{
namespace
{
using namespace keld::rows;

using Table = std::vector<ParamSpec>;

/** Rows 0 to 27: how the harp plays, and the lanes' switches and lengths. */
void playRows (Table& t)
{
    // A choice takes an id, a name, its list and a default index into that list; 0 here is UP.
    t[rowMode] = choice ("mode", "MODE",
                         { "UP", "DOWN", "UP-DOWN", "UP & DOWN", "DOWN-UP", "ORDER", "RANDOM", "WALK",
                           "CONVERGE", "DIVERGE", "THUMB", "PINKY", "CHORD" }, 0);
    // Default 5 picks "1/16" from the seventeen entries, and the Values array stores that index as
    // 5.0f.
    t[rowRate] = choice ("rate", "RATE",
                         { "1/64", "1/32T", "1/32", "1/16T", "1/32.", "1/16", "1/8T", "1/16.", "1/8",
                           "1/4T", "1/8.", "1/4", "1/2T", "1/4.", "1/2", "1/2.", "1 BAR" }, 5);
    // An integer row takes id, name, lowest, highest, default and unit; OCTAVES runs 1 to 4 and
    // starts at 2.
    t[rowOctaves] = integer ("octaves", "OCTAVES", 1, 4, 2, "");
    t[rowOctDir] = choice ("octDir", "OCTAVE DIRECTION", { "UP", "DOWN", "BOTH" }, 0);
    // A real row takes id, name, lowest, highest and default, then a unit and one more value; GATE
    // spans 0.05 to 2.0 and starts at 0.45.
    t[rowGate] = real ("gate", "GATE", 0.05f, 2.0f, 0.45f, "", 0.6f);
    t[rowSwing] = real ("swing", "SWING", 0.0f, 1.0f, 0.0f, "", 0.0f);
    t[rowHold] = toggle ("hold", "HOLD", false);
    t[rowVelMode] = choice ("velMode", "VELOCITY FROM", { "AS PLAYED", "FIXED" }, 0);
    t[rowVelocity] = integer ("velocity", "VELOCITY", 1, 127, 100, "");
    t[rowChange] = choice ("change", "CHANGE", { "KEEP PLACE", "RESTART", "NEXT BEAT", "NEXT BAR" }, 0);
    t[rowStrum] = real ("strum", "STRUM", 0.0f, 1.0f, 0.3f, "", 0.0f);
    t[rowTempo] = real ("tempo", "TEMPO", 40.0f, 240.0f, 120.0f, "BPM", 120.0f);
    t[rowRun] = toggle ("run", "RUN", false);
    t[rowLanesOn] = toggle ("lanesOn", "LANES", true);

    // Lane n writes rows laneOnRow(n) = 14 + n and laneLengthRow(n) = 21 + n, so the seven lanes
    // fill rows 14 to 27 between the fixed rows 13 and 28.
    for (int lane = 0; lane < numLanes; ++lane)
    {
        // A juce::String built from the int holds its decimal digits, so lane 3 yields the ids
        // lane3On and lane3Length.
        const juce::String digit (lane);
        // Lane 4 takes RATCHET as its switch's name and RATCHET LENGTH as its length row's name.
        const juce::String name (laneNames[(size_t) lane]);
        t[(size_t) laneOnRow (lane)] = toggle ("lane" + digit + "On", name, true);
        t[(size_t) laneLengthRow (lane)] = integer ("lane" + digit + "Length", name + " LENGTH", 1, 32, 16, "");
    }
}

/** Rows 28 to 51: rubber time, ratchets, key and scale, the arc, two hands and the canon. */
void shapeRows (Table& t)
{
    t[rowRubber] = real ("rubber", "RUBBER", -1.0f, 1.0f, 0.0f, "", 0.0f);
    // Default 2 is 1 BAR.
    t[rowRubberCycle] = choice ("rubberCycle", "RUBBER OVER", { "1 BEAT", "2 BEATS", "1 BAR", "2 BARS" }, 2);
    t[rowRatchetShape] = real ("ratchetShape", "RATCHET SHAPE", -1.0f, 1.0f, 0.0f, "", 0.0f);
    t[rowRatchetFade] = real ("ratchetFade", "RATCHET FADE", 0.0f, 1.0f, 0.25f, "", 0.0f);
    // Default 12 is ROOT, the entry after the twelve pitch names.
    t[rowKey] = choice ("key", "KEY",
                        { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "ROOT" }, 12);
    t[rowScale] = choice ("scale", "SCALE",
                          { "THE CHORD", "CHROMATIC", "MINOR", "DORIAN", "PHRYGIAN", "LYDIAN", "MIXOLYDIAN",
                            "LOCRIAN", "MAJOR", "HARMONIC MINOR", "MELODIC MINOR", "MINOR PENTATONIC",
                            "MAJOR PENTATONIC", "WHOLE TONE" }, 0);
    t[rowArcOn] = toggle ("arcOn", "ARC", false);
    t[rowArcBars] = choice ("arcBars", "ARC LENGTH", { "1 BAR", "2 BARS", "4 BARS", "8 BARS" }, 2);
    t[rowArcShape] = choice ("arcShape", "ARC SHAPE", { "SWELL", "RISE", "FALL", "BREATH" }, 0);
    t[rowArcDepth] = real ("arcDepth", "ARC DEPTH", 0.0f, 1.0f, 0.7f, "", 0.0f);
    t[rowArcOctaves] = toggle ("arcOctaves", "ARC OCTAVES", true);
    t[rowArcVelocity] = toggle ("arcVelocity", "ARC VELOCITY", true);
    t[rowArcGate] = toggle ("arcGate", "ARC GATE", true);
    t[rowArcOrnaments] = toggle ("arcOrnaments", "ARC ORNAMENTS", false);
    t[rowHandsOn] = toggle ("handsOn", "TWO HANDS", false);
    t[rowHandsSplit] = choice ("handsSplit", "SPLIT", { "LOW / HIGH", "INTERLOCK" }, 0);
    t[rowLeftChannel] = integer ("leftChannel", "LEFT CHANNEL", 1, 16, 2, "");
    t[rowLeftOctave] = integer ("leftOctave", "LEFT OCTAVE", -2, 2, -1, "");
    t[rowCanonOn] = toggle ("canonOn", "CANON", false);
    // Default 6 is 1 BEAT.
    t[rowCanonDelay] = choice ("canonDelay", "CANON DELAY",
                               { "1 STEP", "2 STEPS", "3 STEPS", "4 STEPS", "6 STEPS", "8 STEPS", "1 BEAT",
                                 "2 BEATS", "1 BAR" }, 6);
    // Default 9 is THIRD UP; index 7, UNISON, is the middle of the fifteen entries.
    t[rowCanonInterval] = choice ("canonInterval", "CANON INTERVAL",
                                  { "2 OCTAVES DOWN", "OCTAVE DOWN", "SIXTH DOWN", "FIFTH DOWN", "FOURTH DOWN",
                                    "THIRD DOWN", "SECOND DOWN", "UNISON", "SECOND UP", "THIRD UP", "FOURTH UP",
                                    "FIFTH UP", "SIXTH UP", "OCTAVE UP", "2 OCTAVES UP" }, 9);
    t[rowCanonInvert] = toggle ("canonInvert", "CANON INVERT", false);
    t[rowCanonChannel] = integer ("canonChannel", "CANON CHANNEL", 1, 16, 1, "");
    t[rowCanonVelocity] = real ("canonVelocity", "CANON VELOCITY", 0.0f, 1.0f, 0.7f, "", 0.0f);
}

/** Rows 52 to 62: the performance keys, FREEZE LENGTH and the opening. */
void performanceRows (Table& t)
{
    // A momentary row takes only an id and a name. Rows 52 to 59 are the eight performance keys
    // that firstMomentaryRow and numMomentaryRows describe.
    t[rowFreeze] = momentary ("freeze", "FREEZE");
    t[rowOctUp] = momentary ("octUp", "OCT +");
    t[rowOctDown] = momentary ("octDown", "OCT -");
    t[rowHalf] = momentary ("half", "HALF");
    t[rowDouble] = momentary ("double", "DOUBLE");
    t[rowReverse] = momentary ("reverse", "REVERSE");
    t[rowFill] = momentary ("fill", "FILL");
    t[rowRest] = momentary ("rest", "REST");
    t[rowFreezeLength] = integer ("freezeLength", "FREEZE LENGTH", 1, 8, 4, "");
    t[rowOpenSource] = choice ("openSource", "OPEN BY", { "OFF", "VELOCITY", "AFTERTOUCH", "MOD WHEEL" }, 0);
    t[rowOpenDepth] = real ("openDepth", "OPEN DEPTH", 0.0f, 1.0f, 0.6f, "", 0.0f);
}

/** Rows 63 to 68: the rig: channels, key range, THRU and CLOCK OUT. */
void rigRows (Table& t)
{
    // CHANNEL IN starts at 0, one below CHANNEL OUT's lowest value of 1.
    t[rowChannelIn] = integer ("channelIn", "CHANNEL IN", 0, 16, 0, "");
    t[rowChannelOut] = integer ("channelOut", "CHANNEL OUT", 1, 16, 1, "");
    // LOWEST KEY and HIGHEST KEY default to the whole MIDI note range, 0 to 127.
    t[rowLowKey] = integer ("lowKey", "LOWEST KEY", 0, 127, 0, "");
    t[rowHighKey] = integer ("highKey", "HIGHEST KEY", 0, 127, 127, "");
    t[rowThru] = toggle ("thru", "THRU", false);
    t[rowClockOut] = toggle ("clockOut", "CLOCK OUT", false);
}

Table buildTable()
{
    // Sizing first lets each filler assign by row number instead of appending, so the order of the
    // four filler calls does not matter.
    Table t ((size_t) numParams);
    playRows (t);
    shapeRows (t);
    performanceRows (t);
    rigRows (t);
    return t;
}
} // namespace

const ParamSpec& getParamSpec (int index)
{
    // A function-local static is initialised once, even when first calls come at the same time.
    // Nothing changes the vector afterwards, so returned references stay valid.
    static const std::vector<ParamSpec> table = buildTable();
    // Out-of-range indices are clamped, not rejected: -3 returns row 0 (MODE) and 99 returns row
    // 68 (CLOCK OUT).
    return table[(size_t) juce::jlimit (0, numParams - 1, index)];
}

Values defaultValues()
{
    // Zero-initialised first; the loop then overwrites every slot.
    Values v {};
    // Calling getParamSpec builds the table here if no earlier call has done so.
    for (int i = 0; i < numParams; ++i)
        v[(size_t) i] = getParamSpec (i).defaultValue;
    return v;
}
} // namespace keld::rowandel
