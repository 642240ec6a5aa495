/*
 * Builds the tower's parameter table once and answers questions about its rows. buildTable sizes a
 * vector to numParams and fills it by row number: the global rows, then each ringer's thirteen
 * main rows made from a base row per field and stamped with the ringer's letter, then each
 * ringer's two clip rows. getParamSpec keeps the built table in a function-local static and clamps
 * the index. partOf groups rows by where their index falls, and defaultValues reads every row's
 * default through getParamSpec.
 */
#include "tower/Params.h"

#include <algorithm>
#include <vector>

namespace keld::tarn
{
namespace
{
using namespace keld::rows;

/** Turns a ringer's base row into its own: "rA_method", "METHOD A". */
ParamSpec stamped (ParamSpec p, int ringer)
{
    const juce::String letter = ringerLetter (ringer);
    // The id takes the letter as a prefix and the name takes it as a suffix, so ids of different
    // ringers never collide.
    p.id = "r" + letter + "_" + p.id;
    p.name = p.name + " " + letter;
    return p;
}

// Only on, method, card, rate, octave, gate, velocity and shift come from the ringer's defaults;
// channel, pulses, steps, rotate and strum have the same default for all four ringers.
ParamSpec ringerField (int field, const RingerDefaults& d)
{
    switch (field)
    {
        case fieldOn:       return toggle ("on", "RINGER", d.on);
        case fieldMethod:   return choice ("method", "METHOD",
                                           { "ROUNDS", "HUNT", "BOB", "GRANDSIRE", "ADD", "SHED", "MIRROR", "FIRE", "CLIP" },
                                           d.method);
        case fieldCard:     return choice ("card", "CARD",
                                           { "PLAIN", "TWILL", "BROKEN TWILL", "BASKET", "SATIN", "HOUNDSTOOTH", "DIAMOND",
                                             "HERRINGBONE", "BIRDSEYE", "MONKSBELT", "LACE", "EUCLID", "CLIP", "MINE" },
                                           d.card);
        case fieldRate:     return choice ("rate", "RATE",
                                           { "1/1", "1/2", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32" },
                                           d.rate);
        case fieldOctave:   return integer ("octave", "OCTAVE", -3, 3, d.octave, "");
        case fieldGate:     return real ("gate", "GATE", 0.05f, 2.0f, d.gate, "", 0.6f);
        case fieldVelocity: return integer ("velocity", "VELOCITY", 1, 127, d.velocity, "");
        case fieldChannel:  return integer ("channel", "CHANNEL", 1, 16, 1, "");
        case fieldShift:    return integer ("shift", "SHIFT", 0, 7, d.shift, "");
        case fieldPulses:   return integer ("pulses", "PULSES", 1, 32, 5, "");
        case fieldSteps:    return integer ("steps", "STEPS", 1, 32, 8, "");
        case fieldRotate:   return integer ("rotate", "ROTATE", 0, 31, 0, "");
        case fieldStrum:    return real ("strum", "STRUM", 0.0f, 1.0f, 0.0f, "", 0.0f);
        default:            break;
    }

    // A field outside 0..12 asserts in a debug build and yields an empty row: kind real, range
    // 0..1, default 0.
    jassertfalse;
    return {};
}

std::vector<ParamSpec> buildTable()
{
    // Sized up front so that set can assign each row at its row number, whatever order the calls
    // come in.
    std::vector<ParamSpec> t ((size_t) numParams);
    auto set = [&t] (int row, ParamSpec p) { t[(size_t) row] = std::move (p); };

    // The default index 9 picks "A"; the scale below defaults to index 1, "MINOR".
    set (rowKey,      choice ("key", "KEY", { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 9));
    set (rowScale,    choice ("scale", "SCALE",
                              { "MAJOR", "MINOR", "DORIAN", "PHRYGIAN", "LYDIAN", "MIXOLYDIAN", "HARMONIC MINOR",
                                "MELODIC MINOR" },
                              1));
    set (rowInput,    choice ("input", "INPUT", { "FOLLOW", "CHORD", "BELL" }, 0));
    set (rowColour,   real ("colour", "COLOUR", 0.0f, 1.0f, 0.25f, "", 0.0f));
    set (rowBells,    integer ("bells", "BELLS", 3, 8, 6, ""));
    set (rowSpread,   real ("spread", "SPREAD", 0.0f, 1.0f, 0.3f, "", 0.0f));
    set (rowLow,      integer ("low", "LOW", 24, 72, 45, ""));
    set (rowLatch,    toggle ("latch", "LATCH", false));
    set (rowTownOn,   toggle ("townOn", "TOWN", true));
    // The skew centre equals the default, so the control's midpoint sits at 112 BPM.
    set (rowTempo,    real ("tempo", "TEMPO", 40.0f, 240.0f, 112.0f, "BPM", 112.0f));
    set (rowSwing,    real ("swing", "SWING", 0.0f, 0.75f, 0.0f, "", 0.0f));
    set (rowGap,      toggle ("gap", "GAP", false));
    set (rowHuman,    real ("human", "HUMAN", 0.0f, 1.0f, 0.1f, "", 0.0f));
    set (rowWeight,   real ("weight", "WEIGHT", 0.0f, 1.0f, 0.35f, "", 0.0f));
    set (rowThru,     toggle ("thru", "THRU", false));
    set (rowCallKeys, toggle ("callKeys", "CALL KEYS", true));

    // Ringer rows are ringer-major at 16 + 13r + f: ringer B's METHOD is row 30, and D's STRUM is
    // row 67, just before rowTouch at 68.
    for (int r = 0; r < numRingers; ++r)
        for (int f = 0; f < ringerRowCount; ++f)
            set (ringerRow (r, f), stamped (ringerField (f, ringerDefaults[(size_t) r]), r));

    set (rowTouch,    choice ("touch", "TOUCH",
                              { "OFF", "BOB EVERY LEAD", "BOB AND REST", "TWO PLAIN, A BOB", "BOB, SINGLE", "SINGLES",
                                "BOB BOB SINGLE", "THE LONG WALK", "MINE" },
                              0));
    set (rowDayOn,    toggle ("dayOn", "DAY", false));
    set (rowDayBars,  choice ("dayBars", "DAY LENGTH", { "16 BARS", "32 BARS", "64 BARS", "128 BARS" }, 1));
    set (rowDayDepth, real ("dayDepth", "DAY DEPTH", 0.0f, 1.0f, 0.7f, "", 0.0f));
    set (rowTuning,   choice ("tuning", "TUNING", { "EQUAL", "JUST" }, 0));
    set (rowMpe,      toggle ("mpe", "MPE OUT", false));
    set (rowInstrument, choice ("instrument", "INSTRUMENT", { "THE TOWER", "THE HARP", "TOWER INTO HARP" }, 0));

    // Clip rows interleave per ringer at 74 + 2r + field: A's REVERSE is 74 and D's RE-KEY is 81,
    // just before rowInstrument at 82.
    for (int r = 0; r < numRingers; ++r)
    {
        set (ringerClipRow (r, fieldReverse), stamped (toggle ("reverse", "REVERSE", false), r));
        set (ringerClipRow (r, fieldRekey),   stamped (toggle ("rekey", "RE-KEY", true), r));
    }

    return t;
}
} // namespace

const ParamSpec& getParamSpec (int index)
{
    // A function-local static is initialised on the first call only, and C++ makes that
    // initialisation thread-safe.
    static const std::vector<ParamSpec> table = buildTable();
    // Out-of-range indices return a boundary row rather than failing: -5 gives row 0 and 100 gives
    // row 82.
    return table[(size_t) std::max (std::min (index, numParams - 1), 0)];
}

juce::String partOf (int index)
{
    if (index < 0 || index >= numParams)
        return {};

    // The field is the offset modulo 13. For example, row 30 gives (30 - 16) % 13 = 1, which is
    // METHOD, so it returns "METHODS".
    if (index >= firstRingerRow && index < firstRingerRow + numRingers * ringerRowCount)
    {
        switch ((index - firstRingerRow) % ringerRowCount)
        {
            case fieldOn: case fieldRate: case fieldOctave: case fieldGate: case fieldVelocity:
                return "RINGERS";
            case fieldCard: case fieldShift: case fieldPulses: case fieldSteps: case fieldRotate:
                return "CARDS";
            case fieldMethod: case fieldStrum:
                return "METHODS";
            default:
                // CHANNEL belongs to no part, so the RANDOM roll and the RESET panel pass it by.
                return {};   // CHANNEL
        }
    }

    // The offset's parity picks the field: row 76 gives 2 % 2 = 0, REVERSE, which is in "METHODS",
    // while every RE-KEY row gets an empty part.
    if (index >= firstRingerClipRow && index < firstRingerClipRow + 2 * numRingers)
        return (index - firstRingerClipRow) % 2 == fieldReverse ? "METHODS" : juce::String();

    // Global rows not named here, such as key, scale, tempo and instrument, belong to no part.
    switch (index)
    {
        case rowColour: case rowBells: case rowSpread: case rowLow:
            return "BELLS";
        case rowSwing: case rowGap: case rowHuman: case rowWeight:
            return "ROPE";
        case rowTouch:
            return "METHODS";
        default:
            return {};
    }
}

Values defaultValues()
{
    Values values {};

    // Going through getParamSpec builds the table if this is the first call.
    for (int i = 0; i < numParams; ++i)
        values[(size_t) i] = getParamSpec (i).defaultValue;

    return values;
}
} // namespace keld::tarn
