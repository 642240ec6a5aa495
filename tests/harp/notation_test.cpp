/*
 * Tests factory::readNotation, which reads blank-separated key=value tokens onto a Values and a
 * Material and returns the tokens it could not take in whole. Each Case starts from startValues
 * and a default Material and reads its text. It then checks every parameter row and every lane
 * step against the start state with only the listed changes, and checks the reported tokens in
 * order. A case therefore proves both what a token sets and that nothing else moved. A reported
 * token may still have written rows, as the clamped numbers show.
 */
#include "harp/FactoryPresets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace keld::rowandel;

namespace
{
struct RowValue
{
    int row;
    float value;
};

struct StepValue
{
    int lane;
    int step;
    float value;
};

/** One text read onto a fresh preset. Every row and step not listed must keep its start value;
    `reported` lists the tokens the reader must report, in order. */
struct Case
{
    std::string text;
    std::vector<RowValue> rows;
    std::vector<StepValue> steps;
    std::vector<std::string> reported;
    bool fromOff = false;  // start with LANES and every lane switch off and every LENGTH 7
};

// With fromOff, every LENGTH also starts at 7, so a lane text of another length, or a switch that
// comes on, shows as a change.
Values startValues (bool fromOff)
{
    Values v = defaultValues();
    if (fromOff)
    {
        v[rowLanesOn] = 0.0f;
        for (int lane = 0; lane < numLanes; ++lane)
        {
            v[(size_t) laneOnRow (lane)] = 0.0f;
            v[(size_t) laneLengthRow (lane)] = 7.0f;
        }
    }
    return v;
}

void check (const Case& c)
{
    // Puts the text on every failure raised within this check.
    SCOPED_TRACE ("text: \"" + c.text + "\"");

    Values values = startValues (c.fromOff);
    Material lanes;
    // The bytes go through fromUTF8, so the multi-byte cases below are read as UTF-8 characters.
    const auto reported = factory::readNotation (juce::String::fromUTF8 (c.text.c_str()), values, lanes);

    // The expected state is the start state with the listed rows overwritten; a later entry for
    // the same row wins.
    Values expectedValues = startValues (c.fromOff);
    for (const auto& r : c.rows)
        expectedValues[(size_t) r.row] = r.value;
    // Every row is compared, not only the listed ones, so a stray write fails.
    for (int row = 0; row < numParams; ++row)
        EXPECT_EQ (values[(size_t) row], expectedValues[(size_t) row]) << "row " << row << " " << getParamSpec (row).name;

    // Unlisted steps must equal a default Material, since the read starts from one.
    Material expectedLanes;
    for (const auto& s : c.steps)
        expectedLanes.at (s.lane, s.step) = s.value;
    for (int lane = 0; lane < numLanes; ++lane)
        for (int step = 0; step < stepsPerLane; ++step)
            EXPECT_EQ (lanes.at (lane, step), expectedLanes.at (lane, step)) << laneNames[(size_t) lane] << " step " << step;

    std::vector<std::string> got;
    for (const auto& t : reported)
        got.push_back (t.toStdString());
    // Order matters: tokens must be reported as they appear in the text.
    EXPECT_EQ (got, c.reported);
}

void checkAll (const std::vector<Case>& cases)
{
    for (const auto& c : cases)
        check (c);
}

// Builds steps 0 to n-1 of one lane, in order, from values.
std::vector<StepValue> laneSteps (int lane, std::vector<float> values)
{
    std::vector<StepValue> steps;
    for (size_t i = 0; i < values.size(); ++i)
        steps.push_back ({ lane, (int) i, values[i] });
    return steps;
}

std::vector<StepValue> join (std::vector<std::vector<StepValue>> parts)
{
    std::vector<StepValue> all;
    for (auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}
} // namespace

TEST (HarpNotation, AWholePresetText)
{
    const std::string text = "m=up r=1/16 o=2 g=0.22 V=8363 G=4424 O=000+ C=88868";
    // Each lane text writes one step per character and sets that lane's LENGTH to the count.
    // V=8363 gives 8/8, 3/8, 6/8, 3/8 with length 4, and C=88868 gives length 5 with 0.75 at step
    // 3. m=up, r=1/16 and o=2 move no row, so they match the defaults.
    const auto steps = join ({ laneSteps (laneVelocity, { 1.0f, 0.375f, 0.75f, 0.375f }),
                               laneSteps (laneGate, { 0.5f, 0.5f, 0.25f, 0.5f }),
                               laneSteps (laneOctave, { 0.0f, 0.0f, 0.0f, 1.0f }),
                               laneSteps (laneChance, { 1.0f, 1.0f, 1.0f, 0.75f, 1.0f }) });

    checkAll ({
        // From the defaults: the lanes are on already; only GATE and the four lengths move.
        { text,
          { { rowGate, 0.22f }, { laneLengthRow (laneVelocity), 4 }, { laneLengthRow (laneGate), 4 },
            { laneLengthRow (laneOctave), 4 }, { laneLengthRow (laneChance), 5 } },
          steps, {} },
        // From switched-off lanes: the four lanes that were read, and LANES, come on; the others stay off.
        { text,
          { { rowGate, 0.22f }, { rowLanesOn, 1 },
            { laneOnRow (laneVelocity), 1 }, { laneOnRow (laneGate), 1 }, { laneOnRow (laneOctave), 1 }, { laneOnRow (laneChance), 1 },
            { laneLengthRow (laneVelocity), 4 }, { laneLengthRow (laneGate), 4 },
            { laneLengthRow (laneOctave), 4 }, { laneLengthRow (laneChance), 5 } },
          steps, {}, true },
    });
}

TEST (HarpNotation, ListValues)
{
    // An unknown value is reported and leaves the row unchanged. A value matching an entry exactly
    // wins; failing that, the first entry equal when case is ignored wins, as sc=Mpent and
    // sc=MPENT show. With a repeated key, the later token wins.
    checkAll ({
        { "m=thumb", { { rowMode, 10 } }, {}, {} },
        { "m=Chord", { { rowMode, 12 } }, {}, {} },
        { "m=upward", {}, {}, { "m=upward" } },
        { "m", {}, {}, { "m" } },  // no '=': all key, empty value, no entry
        { "r=bar", { { rowRate, 16 } }, {}, {} },
        { "r=1/16t", { { rowRate, 3 } }, {}, {} },
        { "r=1/2.", { { rowRate, 15 } }, {}, {} },
        { "r=1/64", { { rowRate, 0 } }, {}, {} },
        { "r=1", {}, {}, { "r=1" } },
        { "r=BAR", {}, {}, { "r=BAR" } },  // only exactly "bar" is the bar; "1 BAR" holds a blank
        { "d=both", { { rowOctDir, 2 } }, {}, {} },
        { "ch=bar", { { rowChange, 3 } }, {}, {} },
        { "rc=2beat", { { rowRubberCycle, 1 } }, {}, {} },
        { "key=c#", { { rowKey, 1 } }, {}, {} },
        { "key=root key=B", { { rowKey, 11 } }, {}, {} },
        { "key=H", {}, {}, { "key=H" } },
        { "sc=mpent", { { rowScale, 11 } }, {}, {} },
        { "sc=Mpent", { { rowScale, 12 } }, {}, {} },
        { "sc=MPENT", { { rowScale, 11 } }, {}, {} },  // no exact entry: the first ignoring case
        { "sc=whole", { { rowScale, 13 } }, {}, {} },
        { "sc=", {}, {}, { "sc=" } },
    });
}

TEST (HarpNotation, NumbersAndFlags)
{
    // A number is read from the start of the value, and an empty value or a lone '-' reads 0. The
    // result is held to the row's range and the token reported when it had to be held, so g=5
    // stores 2 and g= stores 0.05. Sixty nines hold to the maximum, and the tiny .000…1 holds to
    // the minimum. ao, aoct, avel and agate store 1 for any nonzero number and 0 for zero.
    checkAll ({
        { "g=0.22", { { rowGate, 0.22f } }, {}, {} },
        { "g=", { { rowGate, 0.05f } }, {}, { "g=" } },         // nothing read is 0, limited to the minimum
        { "g=5", { { rowGate, 2.0f } }, {}, { "g=5" } },
        { "g=0.5x", {}, {}, { "g=0.5x" } },                     // another character: GATE unchanged
        { "g=1-2", { { rowGate, 1.0f } }, {}, { "g=1-2" } },    // read from its start
        { "g=-", { { rowGate, 0.05f } }, {}, { "g=-" } },
        { "g=" + std::string (60, '9'), { { rowGate, 2.0f } }, {}, { "g=" + std::string (60, '9') } },
        { "rub=-" + std::string (60, '9'), { { rowRubber, -1.0f } }, {}, { "rub=-" + std::string (60, '9') } },
        { "g=." + std::string (60, '0') + "1", { { rowGate, 0.05f } }, {}, { "g=." + std::string (60, '0') + "1" } },
        { "g=.5", { { rowGate, 0.5f } }, {}, {} },
        { "g=1.", { { rowGate, 1.0f } }, {}, {} },
        { "o=3", { { rowOctaves, 3 } }, {}, {} },
        { "o=2.5", { { rowOctaves, 2.5f } }, {}, {} },          // stored without rounding
        { "o=0", { { rowOctaves, 1 } }, {}, { "o=0" } },
        { "sw=0.5 st=1", { { rowSwing, 0.5f }, { rowStrum, 1.0f } }, {}, {} },
        { "rub=-0.4", { { rowRubber, -0.4f } }, {}, {} },
        { "rub=-2", { { rowRubber, -1.0f } }, {}, { "rub=-2" } },
        { "rs=0.8 rf=0.4", { { rowRatchetShape, 0.8f }, { rowRatchetFade, 0.4f } }, {}, {} },
        { "canonvel=0.5", { { rowCanonVelocity, 0.5f } }, {}, {} },
        { "vf=90", { { rowVelMode, 1 }, { rowVelocity, 90 } }, {}, {} },
        { "vf=500", { { rowVelMode, 1 }, { rowVelocity, 127 } }, {}, { "vf=500" } },
        { "vf=x", { { rowVelMode, 1 } }, {}, { "vf=x" } },      // FIXED whatever the value
        { "ao=1", { { rowArcOrnaments, 1 } }, {}, {} },
        { "ao=7", { { rowArcOrnaments, 1 } }, {}, {} },
        { "aoct=0", { { rowArcOctaves, 0 } }, {}, {} },
        { "avel=-3", { { rowArcVelocity, 1 } }, {}, {} },
        { "agate=0x", { { rowArcGate, 0 } }, {}, { "agate=0x" } },
        { "ao=on", {}, {}, { "ao=on" } },                       // nothing read is 0, and ao is 0 already
        { "aoct=on", { { rowArcOctaves, 0 } }, {}, { "aoct=on" } },
    });
}

TEST (HarpNotation, SubFieldForms)
{
    // Sub-fields are split on ':' and their count must match, so a missing field rejects the token
    // and writes no row; so does a name outside a field's list. Out-of-range numbers are held and
    // reported, but the token still writes: arc=1:BREATH:2 stores depth 1, and hands=lh:20:-5
    // stores channel 16 and octave -2. Empty numbers read 0, so hands=lh:: stores channel 1. A
    // later canon token sets all four rows again, so an invert from an earlier one returns to 0.
    checkAll ({
        { "arc=8:swell:0.6", { { rowArcOn, 1 }, { rowArcBars, 3 }, { rowArcShape, 0 }, { rowArcDepth, 0.6f } }, {}, {} },
        { "arc=1:BREATH:2", { { rowArcOn, 1 }, { rowArcBars, 0 }, { rowArcShape, 3 }, { rowArcDepth, 1.0f } }, {}, { "arc=1:BREATH:2" } },
        { "arc=8:swell", {}, {}, { "arc=8:swell" } },
        { "arc=8:swell:0.6:", {}, {}, { "arc=8:swell:0.6:" } },  // a trailing ':' makes a fourth, empty field
        { "arc=3:swell:0.6", {}, {}, { "arc=3:swell:0.6" } },
        { "arc=8:wave:0.6", {}, {}, { "arc=8:wave:0.6" } },
        { "arc=8:swell:deep", {}, {}, { "arc=8:swell:deep" } },
        { "arc=", {}, {}, { "arc=" } },

        { "hands=lh:20:-5", { { rowHandsOn, 1 }, { rowHandsSplit, 0 }, { rowLeftChannel, 16 }, { rowLeftOctave, -2 } }, {}, { "hands=lh:20:-5" } },
        { "hands=IL:3:1", { { rowHandsOn, 1 }, { rowHandsSplit, 1 }, { rowLeftChannel, 3 }, { rowLeftOctave, 1 } }, {}, {} },
        { "hands=lh:2", {}, {}, { "hands=lh:2" } },
        { "hands=xx:2:0", {}, {}, { "hands=xx:2:0" } },
        { "hands=lh::", { { rowHandsOn, 1 }, { rowHandsSplit, 0 }, { rowLeftChannel, 1 }, { rowLeftOctave, 0 } }, {}, { "hands=lh::" } },

        { "canon=1b:+3", { { rowCanonOn, 1 }, { rowCanonDelay, 6 }, { rowCanonInterval, 9 }, { rowCanonInvert, 0 } }, {}, {} },
        { "canon=2s:0:inv canon=1b:+3", { { rowCanonOn, 1 }, { rowCanonDelay, 6 }, { rowCanonInterval, 9 }, { rowCanonInvert, 0 } }, {}, {} },
        { "canon=bar:-2o:inv", { { rowCanonOn, 1 }, { rowCanonDelay, 8 }, { rowCanonInterval, 0 }, { rowCanonInvert, 1 } }, {}, {} },
        { "canon=8s:+O", { { rowCanonOn, 1 }, { rowCanonDelay, 5 }, { rowCanonInterval, 13 } }, {}, {} },
        { "canon=1b:+3:INV", {}, {}, { "canon=1b:+3:INV" } },
        { "canon=2s", {}, {}, { "canon=2s" } },
        { "canon=2s:+7", {}, {}, { "canon=2s:+7" } },
        { "canon=5s:0", {}, {}, { "canon=5s:0" } },
        { "canon=2s:0:inv:", {}, {}, { "canon=2s:0:inv:" } },

        { "open=mw:0.3", { { rowOpenSource, 3 }, { rowOpenDepth, 0.3f } }, {}, {} },
        { "open=off:0.2", { { rowOpenSource, 0 }, { rowOpenDepth, 0.2f } }, {}, {} },
        { "open=vel:1.5", { { rowOpenSource, 1 }, { rowOpenDepth, 1.0f } }, {}, { "open=vel:1.5" } },
        { "open=at", {}, {}, { "open=at" } },
        { "open=wheel:0.3", {}, {}, { "open=wheel:0.3" } },
        { "open=at:0.3:1", {}, {}, { "open=at:0.3:1" } },
    });
}

TEST (HarpNotation, LaneTexts)
{
    // Expected rows for a complete lane text: only its LENGTH moves, since the default lanes are
    // already on.
    const auto whole = [] (int lane, int length)
    {
        return std::vector<RowValue> { { laneLengthRow (lane), (float) length } };
    };

    std::string digits32, digits33;
    std::vector<float> eighths32;
    // Digits cycle from 0 to 8, so step i holds (i % 9) / 8: step 8 is '8', or 1.0, and step 9
    // wraps to '0', or 0.0. digits32 is the longest lane text that reads, and digits33 is one
    // character too long.
    for (int i = 0; i < 33; ++i)
    {
        const char c = (char) ('0' + i % 9);
        if (i < 32)
        {
            digits32 += c;
            eighths32.push_back ((float) (i % 9) / 8.0f);
        }
        digits33 += c;
    }
    // 31 ASCII steps and a two-byte character: 32 characters but 33 bytes.
    const std::string thirtyOnePlusAccent = std::string (31, '8') + "\xc3\xa9";

    // Broken texts keep the steps before the break but move no LENGTH and no switch, so N=bxm from
    // switched-off lanes leaves LENGTH 7 and the switches off. In V=8888 V=44x the second text
    // writes 0.5 twice and then breaks, so steps 2 and 3 keep 1 and LENGTH keeps 4. The two-byte
    // text counts 32 characters, so it is not rejected as too long; its last character breaks the
    // read after 31 steps.
    checkAll ({
        { "N=mb2345tRHFSn=", whole (laneNote, 13), laneSteps (laneNote, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }), {} },
        { "N=b==", whole (laneNote, 3), laneSteps (laneNote, { 1, 12, 12 }), {} },  // the value runs from the first '='
        { "O=+-0MP", whole (laneOctave, 5), laneSteps (laneOctave, { 1, -1, 0, -2, 2 }), {} },
        { "V=012345678", whole (laneVelocity, 9), laneSteps (laneVelocity, { 0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1 }), {} },
        { "G=80", whole (laneGate, 2), laneSteps (laneGate, { 1, 0 }), {} },
        { "R=1234", whole (laneRatchet, 4), laneSteps (laneRatchet, { 1, 2, 3, 4 }), {} },
        { "C=4", whole (laneChance, 1), laneSteps (laneChance, { 0.5f }), {} },
        { "A=.gmtup", whole (laneOrnament, 6), laneSteps (laneOrnament, { 0, 1, 2, 3, 4, 5 }), {} },
        { "V=" + digits32, whole (laneVelocity, 32), laneSteps (laneVelocity, eighths32), {} },

        // Broken off: the steps before the break stay written, length and switches do not move.
        { "N=bxm", {}, laneSteps (laneNote, { 1 }), { "N=bxm" }, true },
        { "O=+x", {}, laneSteps (laneOctave, { 1 }), { "O=+x" } },
        { "V=" + thirtyOnePlusAccent, {}, laneSteps (laneVelocity, std::vector<float> (31, 1.0f)), { "V=" + thirtyOnePlusAccent } },
        { "V=8888 V=44x", whole (laneVelocity, 4), laneSteps (laneVelocity, { 0.5f, 0.5f, 1, 1 }), { "V=44x" } },
        { "R=0", {}, {}, { "R=0" } },  // not a ratchet
        { "V=9", {}, {}, { "V=9" } },  // beyond eighths
        { "A=G", {}, {}, { "A=G" } },  // characters are compared exactly
        { "O=p", {}, {}, { "O=p" } },

        // Empty or too long: nothing at all.
        { "V=", {}, {}, { "V=" } },
        { "V=" + digits33, {}, {}, { "V=" + digits33 } },
        { "N", {}, {}, { "N" } },
    });
}

TEST (HarpNotation, TokensAndKeys)
{
    // A bad token is reported alone and the tokens after it still read, as bogus shows. Keys such
    // as hold, tempo and freeze are reported as unknown although rows of those names exist.
    checkAll ({
        { "", {}, {}, {} },
        { "   ", {}, {}, {} },
        { "  g=0.5   o=3  ", { { rowGate, 0.5f }, { rowOctaves, 3 } }, {}, {} },
        { "g=0.5 g=0.7", { { rowGate, 0.7f } }, {}, {} },                // later tokens win
        { "g=0.5\to=3", {}, {}, { "g=0.5\to=3" } },                      // only blanks split tokens
        { "M=up", {}, {}, { "M=up" } },                                  // keys are case-sensitive
        { "G=0.5", {}, laneSteps (laneGate, { 0 }), { "G=0.5" } },       // the GATE lane (a rest, then a break), not GATE
        { "x=1 =5 hold=1 tempo=90 run=1", {}, {}, { "x=1", "=5", "hold=1", "tempo=90", "run=1" } },
        { "freeze=1 clock=1 thru=1", {}, {}, { "freeze=1", "clock=1", "thru=1" } },
        { "m=ud bogus g=0.3", { { rowMode, 2 }, { rowGate, 0.3f } }, {}, { "bogus" } },
    });
}

TEST (HarpNotation, ReadingNeverReachesTheKeptRows)
{
    // Every key with a value that reads, at once: the rows no key may set keep their start value,
    // even when they start away from their defaults.
    Values values = defaultValues();
    const int kept[] = { rowHold, rowTempo, rowRun, rowCanonChannel, rowFreeze, rowOctUp, rowOctDown, rowHalf,
                         rowDouble, rowReverse, rowFill, rowRest, rowFreezeLength, rowChannelIn, rowChannelOut,
                         rowLowKey, rowHighKey, rowThru, rowClockOut };
    for (int row : kept)
        values[(size_t) row] = getParamSpec (row).max;
    const Values before = values;

    Material lanes;
    const auto reported = factory::readNotation (
        "m=pinky r=1/4 o=4 d=down g=1 sw=1 st=1 vf=64 ch=beat rub=1 rc=2bar rs=-1 rf=1 key=A sc=lydian "
        "arc=2:fall:1 ao=1 aoct=0 avel=0 agate=0 hands=il:9:2 canon=3s:-6:inv canonvel=1 open=at:1 "
        "N=tb O=P V=8 G=8 R=4 C=0 A=p",
        values, lanes);
    // Every token here must be accepted in full; the joined list shows any that were not.
    EXPECT_TRUE (reported.isEmpty()) << reported.joinIntoString (" ");

    for (int row : kept)
        EXPECT_EQ (values[(size_t) row], before[(size_t) row]) << getParamSpec (row).name;
    // Beyond the kept rows, every row must stay within its spec range after all these keys.
    for (int row = 0; row < numParams; ++row)
    {
        const auto& spec = getParamSpec (row);
        EXPECT_GE (values[(size_t) row], spec.min) << spec.name;
        EXPECT_LE (values[(size_t) row], spec.max) << spec.name;
    }
}

TEST (HarpNotation, TextWithAnOverlongCharacterIsReadWithinItsCharacters)
{
    // E0 8D A5 is an over-long sequence the framework takes in as one character; cutting tokens
    // by its bytes overran the framework's copies of them (seen by the fuzzer under the address
    // sanitizer, which this suite does not run under): what reads still lands within range.
    const char bytes[] = "m=oocv\xe0\x8d\xa5=oocv\xe0\x8d\xa5=1/700v\xe0\x8d\xa5\xe0\x8d\xa5=1/70 r=1/8";
    Values values = defaultValues();
    Material lanes;
    const auto reported = factory::readNotation (juce::String::fromUTF8 (bytes), values, lanes);
    // At least one token must be reported, and no row may leave its spec range, whatever was read.
    EXPECT_FALSE (reported.isEmpty());
    for (int row = 0; row < numParams; ++row)
    {
        const auto& spec = getParamSpec (row);
        EXPECT_GE (values[(size_t) row], spec.min) << spec.name;
        EXPECT_LE (values[(size_t) row], spec.max) << spec.name;
    }
}
