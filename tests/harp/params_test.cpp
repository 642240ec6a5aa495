/*
 * Checks the harp's parameter table, as getParamSpec serves it, against a hand-written copy of all
 * 69 rows, then against rules every row must keep whatever the copy says. A third test pins how
 * out-of-range indices are clamped and which choice text each default names. The last test ties
 * defaultValues() to each row's default. The expected table and the invariant test are
 * independent: a row can match the copy and still break a rule, or the reverse.
 */
#include "harp/Params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace keld::rowandel;

namespace
{
// One expected row, field for field against the ParamSpec that getParamSpec returns for the same
// index.
struct Row
{
    // The index passed to getParamSpec; it is also printed in the trace of a failing row.
    int row;
    const char* id;
    const char* name;
    keld::ParamKind kind;
    // In this table centre is nonzero only for GATE (0.6) and TEMPO (120); TableInvariants
    // requires a nonzero centre to lie strictly inside min and max and to appear only on real
    // rows.
    float min, max, defaultValue, centre;
    const char* choices; // "|"-separated, empty for rows without choices
};

// Short aliases for the five ParamKind values, so each expected row fits on one line;
// TableInvariants uses the same aliases.
constexpr auto R = keld::ParamKind::real, I = keld::ParamKind::integer, T = keld::ParamKind::toggle,
               C = keld::ParamKind::choice, M = keld::ParamKind::momentary;

// The harp table as the instrument's owner wrote it down, row by row.
const Row expected[] = {
    { 0, "mode", "MODE", C, 0, 12, 0, 0,
      "UP|DOWN|UP-DOWN|UP & DOWN|DOWN-UP|ORDER|RANDOM|WALK|CONVERGE|DIVERGE|THUMB|PINKY|CHORD" },
    { 1, "rate", "RATE", C, 0, 16, 5, 0,
      "1/64|1/32T|1/32|1/16T|1/32.|1/16|1/8T|1/16.|1/8|1/4T|1/8.|1/4|1/2T|1/4.|1/2|1/2.|1 BAR" },
    { 2, "octaves", "OCTAVES", I, 1, 4, 2, 0, "" },
    { 3, "octDir", "OCTAVE DIRECTION", C, 0, 2, 0, 0, "UP|DOWN|BOTH" },
    { 4, "gate", "GATE", R, 0.05f, 2, 0.45f, 0.6f, "" },
    { 5, "swing", "SWING", R, 0, 1, 0, 0, "" },
    { 6, "hold", "HOLD", T, 0, 1, 0, 0, "" },
    { 7, "velMode", "VELOCITY FROM", C, 0, 1, 0, 0, "AS PLAYED|FIXED" },
    { 8, "velocity", "VELOCITY", I, 1, 127, 100, 0, "" },
    { 9, "change", "CHANGE", C, 0, 3, 0, 0, "KEEP PLACE|RESTART|NEXT BEAT|NEXT BAR" },
    { 10, "strum", "STRUM", R, 0, 1, 0.3f, 0, "" },
    { 11, "tempo", "TEMPO", R, 40, 240, 120, 120, "" },
    { 12, "run", "RUN", T, 0, 1, 0, 0, "" },
    { 13, "lanesOn", "LANES", T, 0, 1, 1, 0, "" },
    { 14, "lane0On", "NOTE", T, 0, 1, 1, 0, "" },
    { 15, "lane1On", "OCTAVE", T, 0, 1, 1, 0, "" },
    { 16, "lane2On", "VELOCITY", T, 0, 1, 1, 0, "" },
    { 17, "lane3On", "GATE", T, 0, 1, 1, 0, "" },
    { 18, "lane4On", "RATCHET", T, 0, 1, 1, 0, "" },
    { 19, "lane5On", "CHANCE", T, 0, 1, 1, 0, "" },
    { 20, "lane6On", "ORNAMENT", T, 0, 1, 1, 0, "" },
    { 21, "lane0Length", "NOTE LENGTH", I, 1, 32, 16, 0, "" },
    { 22, "lane1Length", "OCTAVE LENGTH", I, 1, 32, 16, 0, "" },
    { 23, "lane2Length", "VELOCITY LENGTH", I, 1, 32, 16, 0, "" },
    { 24, "lane3Length", "GATE LENGTH", I, 1, 32, 16, 0, "" },
    { 25, "lane4Length", "RATCHET LENGTH", I, 1, 32, 16, 0, "" },
    { 26, "lane5Length", "CHANCE LENGTH", I, 1, 32, 16, 0, "" },
    { 27, "lane6Length", "ORNAMENT LENGTH", I, 1, 32, 16, 0, "" },
    { 28, "rubber", "RUBBER", R, -1, 1, 0, 0, "" },
    { 29, "rubberCycle", "RUBBER OVER", C, 0, 3, 2, 0, "1 BEAT|2 BEATS|1 BAR|2 BARS" },
    { 30, "ratchetShape", "RATCHET SHAPE", R, -1, 1, 0, 0, "" },
    { 31, "ratchetFade", "RATCHET FADE", R, 0, 1, 0.25f, 0, "" },
    { 32, "key", "KEY", C, 0, 12, 12, 0, "C|C#|D|D#|E|F|F#|G|G#|A|A#|B|ROOT" },
    { 33, "scale", "SCALE", C, 0, 13, 0, 0,
      "THE CHORD|CHROMATIC|MINOR|DORIAN|PHRYGIAN|LYDIAN|MIXOLYDIAN|LOCRIAN|MAJOR|HARMONIC MINOR|"
      "MELODIC MINOR|MINOR PENTATONIC|MAJOR PENTATONIC|WHOLE TONE" },
    { 34, "arcOn", "ARC", T, 0, 1, 0, 0, "" },
    { 35, "arcBars", "ARC LENGTH", C, 0, 3, 2, 0, "1 BAR|2 BARS|4 BARS|8 BARS" },
    { 36, "arcShape", "ARC SHAPE", C, 0, 3, 0, 0, "SWELL|RISE|FALL|BREATH" },
    { 37, "arcDepth", "ARC DEPTH", R, 0, 1, 0.7f, 0, "" },
    { 38, "arcOctaves", "ARC OCTAVES", T, 0, 1, 1, 0, "" },
    { 39, "arcVelocity", "ARC VELOCITY", T, 0, 1, 1, 0, "" },
    { 40, "arcGate", "ARC GATE", T, 0, 1, 1, 0, "" },
    { 41, "arcOrnaments", "ARC ORNAMENTS", T, 0, 1, 0, 0, "" },
    { 42, "handsOn", "TWO HANDS", T, 0, 1, 0, 0, "" },
    { 43, "handsSplit", "SPLIT", C, 0, 1, 0, 0, "LOW / HIGH|INTERLOCK" },
    { 44, "leftChannel", "LEFT CHANNEL", I, 1, 16, 2, 0, "" },
    { 45, "leftOctave", "LEFT OCTAVE", I, -2, 2, -1, 0, "" },
    { 46, "canonOn", "CANON", T, 0, 1, 0, 0, "" },
    { 47, "canonDelay", "CANON DELAY", C, 0, 8, 6, 0,
      "1 STEP|2 STEPS|3 STEPS|4 STEPS|6 STEPS|8 STEPS|1 BEAT|2 BEATS|1 BAR" },
    { 48, "canonInterval", "CANON INTERVAL", C, 0, 14, 9, 0,
      "2 OCTAVES DOWN|OCTAVE DOWN|SIXTH DOWN|FIFTH DOWN|FOURTH DOWN|THIRD DOWN|SECOND DOWN|UNISON|"
      "SECOND UP|THIRD UP|FOURTH UP|FIFTH UP|SIXTH UP|OCTAVE UP|2 OCTAVES UP" },
    { 49, "canonInvert", "CANON INVERT", T, 0, 1, 0, 0, "" },
    { 50, "canonChannel", "CANON CHANNEL", I, 1, 16, 1, 0, "" },
    { 51, "canonVelocity", "CANON VELOCITY", R, 0, 1, 0.7f, 0, "" },
    { 52, "freeze", "FREEZE", M, 0, 1, 0, 0, "" },
    { 53, "octUp", "OCT +", M, 0, 1, 0, 0, "" },
    { 54, "octDown", "OCT -", M, 0, 1, 0, 0, "" },
    { 55, "half", "HALF", M, 0, 1, 0, 0, "" },
    { 56, "double", "DOUBLE", M, 0, 1, 0, 0, "" },
    { 57, "reverse", "REVERSE", M, 0, 1, 0, 0, "" },
    { 58, "fill", "FILL", M, 0, 1, 0, 0, "" },
    { 59, "rest", "REST", M, 0, 1, 0, 0, "" },
    { 60, "freezeLength", "FREEZE LENGTH", I, 1, 8, 4, 0, "" },
    { 61, "openSource", "OPEN BY", C, 0, 3, 0, 0, "OFF|VELOCITY|AFTERTOUCH|MOD WHEEL" },
    { 62, "openDepth", "OPEN DEPTH", R, 0, 1, 0.6f, 0, "" },
    { 63, "channelIn", "CHANNEL IN", I, 0, 16, 0, 0, "" },
    { 64, "channelOut", "CHANNEL OUT", I, 1, 16, 1, 0, "" },
    { 65, "lowKey", "LOWEST KEY", I, 0, 127, 0, 0, "" },
    { 66, "highKey", "HIGHEST KEY", I, 0, 127, 127, 0, "" },
    { 67, "thru", "THRU", T, 0, 1, 0, 0, "" },
    { 68, "clockOut", "CLOCK OUT", T, 0, 1, 0, 0, "" },
};
} // namespace

// Every field of every row is compared, so any change to an id, name, range, default, centre, unit
// or choice list must be made here as well.
TEST (HarpParams, EveryRowMatchesTheTable)
{
    // ASSERT rather than EXPECT: with a row missing or extra, the loop below would compare rows
    // against the wrong index, so the test stops here.
    ASSERT_EQ (std::size (expected), (size_t) numParams);

    for (const auto& e : expected)
    {
        // Each failure inside the loop is labelled with the row's index and id, e.g. "row 11
        // tempo".
        SCOPED_TRACE (juce::String ("row ") + juce::String (e.row) + " " + e.id);
        const auto& p = getParamSpec (e.row);
        EXPECT_EQ (p.id, juce::String (e.id));
        EXPECT_EQ (p.name, juce::String (e.name));
        EXPECT_EQ (p.kind, e.kind);
        EXPECT_FLOAT_EQ (p.min, e.min);
        EXPECT_FLOAT_EQ (p.max, e.max);
        EXPECT_FLOAT_EQ (p.defaultValue, e.defaultValue);
        EXPECT_FLOAT_EQ (p.centre, e.centre);
        // Only the TEMPO row carries a unit ("BPM"); every other row must have an empty one.
        EXPECT_EQ (p.unit, juce::String (e.row == rowTempo ? "BPM" : ""));
        // The spec's choices are joined with "|" and compared with the literal string, so a row
        // without choices must yield an empty list to match "".
        EXPECT_EQ (p.choices.joinIntoString ("|"), juce::String (e.choices));
    }
}

// Reads getParamSpec alone, not the expected table, so these rules hold for whatever rows the
// table holds.
TEST (HarpParams, TableInvariants)
{
    // Ids go into a set; its size equals numParams at the end only if no two rows share an id.
    std::set<juce::String> ids;
    int momentaries = 0;

    for (int i = 0; i < numParams; ++i)
    {
        SCOPED_TRACE (i);
        const auto& p = getParamSpec (i);
        ids.insert (p.id);

        EXPECT_LE (p.min, p.defaultValue);
        EXPECT_LE (p.defaultValue, p.max);
        // Names are stored already in capitals.
        EXPECT_EQ (p.name, p.name.toUpperCase());

        // A centre is allowed only on real rows; every other kind must leave it at 0.
        if (p.kind != R)
        {
            EXPECT_EQ (p.centre, 0.0f);
        }
        else if (p.centre != 0.0f)
        {
            // A real row with a centre needs it strictly inside the range, e.g. TEMPO 40 < 120 <
            // 240.
            EXPECT_TRUE (p.min < p.centre && p.centre < p.max);
        }

        // Choice rows index their texts from 0, so max is the choice count minus one: MODE has 13
        // texts and max 12.
        if (p.kind == C)
        {
            EXPECT_EQ (p.min, 0.0f);
            EXPECT_EQ (p.max, (float) (p.choices.size() - 1));
        }
        else
        {
            // Any row that is not a choice must carry no texts.
            EXPECT_TRUE (p.choices.isEmpty());
        }

        if (p.kind == I || p.kind == C)
        {
            // Integer and choice defaults must be whole numbers, e.g. RATE's default 5.
            EXPECT_EQ (p.defaultValue, std::trunc (p.defaultValue));
        }

        // Toggles and momentaries both span exactly 0 to 1.
        if (p.kind == T || p.kind == M)
        {
            EXPECT_EQ (p.min, 0.0f);
            EXPECT_EQ (p.max, 1.0f);
        }

        // Every momentary lies in the block of numMomentaryRows rows from firstMomentaryRow and
        // defaults to off. Together with the count check at the end, this means every row of that
        // block is a momentary (rows 52 to 59 in the table, eight rows).
        if (p.kind == M)
        {
            ++momentaries;
            EXPECT_GE (i, firstMomentaryRow);
            EXPECT_LT (i, firstMomentaryRow + numMomentaryRows);
            EXPECT_EQ (p.defaultValue, 0.0f);
        }
    }

    EXPECT_EQ ((int) ids.size(), numParams);
    EXPECT_EQ (momentaries, numMomentaryRows);
}

// getParamSpec clamps its index to the table's ends and returns the same object, so addresses are
// compared: -5 gives row 0 (MODE), and 69 or 1000 give row 68 (clockOut).
TEST (HarpParams, IndexIsClampedAndRowsAreStable)
{
    EXPECT_EQ (&getParamSpec (-5), &getParamSpec (0));
    EXPECT_EQ (getParamSpec (-5).name, juce::String ("MODE"));
    EXPECT_EQ (&getParamSpec (69), &getParamSpec (68));
    EXPECT_EQ (&getParamSpec (1000), &getParamSpec (68));
    EXPECT_EQ (getParamSpec (1000).id, juce::String ("clockOut"));

    // The defaults' texts that the page shows first.
    EXPECT_EQ (getParamSpec (rowRate).choices[(int) getParamSpec (rowRate).defaultValue], juce::String ("1/16"));
    // KEY's default 12 is its last text, ROOT; RATE's default 5 is "1/16" and CANON INTERVAL's
    // default 9 is "THIRD UP".
    EXPECT_EQ (getParamSpec (rowKey).choices[(int) getParamSpec (rowKey).defaultValue], juce::String ("ROOT"));
    EXPECT_EQ (getParamSpec (rowCanonInterval).choices[(int) getParamSpec (rowCanonInterval).defaultValue],
               juce::String ("THIRD UP"));
}

// defaultValues() must hold each row's default at that row's index, for every row.
TEST (HarpParams, DefaultValuesFollowTheRows)
{
    // Values is indexed by row number, as the loop below reads it.
    const Values v = defaultValues();
    for (int i = 0; i < numParams; ++i)
        EXPECT_EQ (v[(size_t) i], getParamSpec (i).defaultValue) << "row " << i;

    // The lane switches and lengths are checked again through laneOnRow and laneLengthRow, so
    // those helpers must map onto rows whose defaults are 1 and 16.
    EXPECT_EQ (v[rowLanesOn], 1.0f);
    for (int lane = 0; lane < numLanes; ++lane)
    {
        EXPECT_EQ (v[(size_t) laneOnRow (lane)], 1.0f);
        EXPECT_EQ (v[(size_t) laneLengthRow (lane)], 16.0f);
    }
}
