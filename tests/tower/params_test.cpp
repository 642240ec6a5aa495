/*
 * Tests the tower parameter table reached through getParamSpec, numParams, partOf, defaultValues,
 * ringerDefaults and the ringer row helpers. The global rows and each ringer's stamped rows are
 * checked field by field against literal tables. Then rules over the whole table are checked:
 * unique ids, ranges, kind constraints, centre and unit placement. Further tests cover clamping of
 * out-of-range indices, the grouping of rows into parts, and that defaultValues agrees with the
 * rows.
 */
#include "tower/Params.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <thread>
#include <vector>

using keld::tarn::getParamSpec;
using keld::tarn::numParams;
using keld::tarn::ParamSpec;
using keld::tarn::partOf;

namespace
{
using enum keld::ParamKind;

// Builds a juce::StringArray from a braced list of C strings, so the expected choice lists can be
// written inline in the row tables.
juce::StringArray texts (std::initializer_list<const char*> list)
{
    return juce::StringArray (list);
}
} // namespace

// First in the file, so that (run in order) the table is built by these threads.
TEST (TowerParams, ConcurrentFirstCallsShareOneTable)
{
    // One slot per thread, and each thread writes only its own slot, so no lock is needed; joining
    // before the reads makes every write visible here.
    std::vector<const ParamSpec*> seen (8, nullptr);
    std::vector<std::thread> threads;

    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back ([&seen, t] { seen[t] = &getParamSpec (5); });
    for (auto& th : threads)
        th.join();

    for (auto* p : seen)
        EXPECT_EQ (p, &getParamSpec (5));
    // Guards against all threads agreeing on a row that was never filled: the shared row must
    // really be the spread row.
    EXPECT_EQ (seen[0]->id, "spread");
}

TEST (TowerParams, GlobalRows)
{
    // A centre of 0 stands for no centre, and an empty unit for no unit; only tempo sets either
    // here.
    struct Row { int row; const char* id; const char* name; keld::ParamKind kind; float min, max, def, centre; const char* unit; juce::StringArray choices; };
    // Rows 0 to 15, 68 to 73 and 82 are the global rows; the rows between them belong to the
    // ringers and are checked in the next test.
    const std::vector<Row> rows = {
        { 0,  "key", "KEY", choice, 0, 11, 9, 0, "", texts ({ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }) },
        { 1,  "scale", "SCALE", choice, 0, 7, 1, 0, "", texts ({ "MAJOR", "MINOR", "DORIAN", "PHRYGIAN", "LYDIAN", "MIXOLYDIAN", "HARMONIC MINOR", "MELODIC MINOR" }) },
        { 2,  "input", "INPUT", choice, 0, 2, 0, 0, "", texts ({ "FOLLOW", "CHORD", "BELL" }) },
        { 3,  "colour", "COLOUR", real, 0, 1, 0.25f, 0, "", {} },
        { 4,  "bells", "BELLS", integer, 3, 8, 6, 0, "", {} },
        { 5,  "spread", "SPREAD", real, 0, 1, 0.3f, 0, "", {} },
        { 6,  "low", "LOW", integer, 24, 72, 45, 0, "", {} },
        { 7,  "latch", "LATCH", toggle, 0, 1, 0, 0, "", {} },
        { 8,  "townOn", "TOWN", toggle, 0, 1, 1, 0, "", {} },
        { 9,  "tempo", "TEMPO", real, 40, 240, 112, 112, "BPM", {} },
        { 10, "swing", "SWING", real, 0, 0.75f, 0, 0, "", {} },
        { 11, "gap", "GAP", toggle, 0, 1, 0, 0, "", {} },
        { 12, "human", "HUMAN", real, 0, 1, 0.1f, 0, "", {} },
        { 13, "weight", "WEIGHT", real, 0, 1, 0.35f, 0, "", {} },
        { 14, "thru", "THRU", toggle, 0, 1, 0, 0, "", {} },
        { 15, "callKeys", "CALL KEYS", toggle, 0, 1, 1, 0, "", {} },
        { 68, "touch", "TOUCH", choice, 0, 8, 0, 0, "", texts ({ "OFF", "BOB EVERY LEAD", "BOB AND REST", "TWO PLAIN, A BOB", "BOB, SINGLE", "SINGLES", "BOB BOB SINGLE", "THE LONG WALK", "MINE" }) },
        { 69, "dayOn", "DAY", toggle, 0, 1, 0, 0, "", {} },
        { 70, "dayBars", "DAY LENGTH", choice, 0, 3, 1, 0, "", texts ({ "16 BARS", "32 BARS", "64 BARS", "128 BARS" }) },
        { 71, "dayDepth", "DAY DEPTH", real, 0, 1, 0.7f, 0, "", {} },
        { 72, "tuning", "TUNING", choice, 0, 1, 0, 0, "", texts ({ "EQUAL", "JUST" }) },
        { 73, "mpe", "MPE OUT", toggle, 0, 1, 0, 0, "", {} },
        { 82, "instrument", "INSTRUMENT", choice, 0, 2, 0, 0, "", texts ({ "THE TOWER", "THE HARP", "TOWER INTO HARP" }) },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.row);
        const auto& p = getParamSpec (r.row);
        EXPECT_EQ (p.id, r.id);
        EXPECT_EQ (p.name, r.name);
        EXPECT_EQ (p.kind, r.kind);
        EXPECT_FLOAT_EQ (p.min, r.min);
        EXPECT_FLOAT_EQ (p.max, r.max);
        EXPECT_FLOAT_EQ (p.defaultValue, r.def);
        EXPECT_FLOAT_EQ (p.centre, r.centre);
        EXPECT_EQ (p.unit, r.unit);
        EXPECT_EQ (p.choices, r.choices);
    }
}

// Every ringer field is stamped four times, once per ringer A to D, with its own default for each
// ringer.
TEST (TowerParams, RingerRowsAreStampedWithTheirDefaults)
{
    // Main rows are 13 apart, starting at 16 plus the field's position. For example, method has
    // rows 17, 30, 43 and 56. The two clip fields sit after all main rows, alternating from 74.
    struct Field { const char* id; const char* name; keld::ParamKind kind; float min, max, centre; float defaults[4]; int rows[4]; };
    const std::vector<Field> fields = {
        { "on",       "RINGER",   toggle,  0, 1,      0,    { 1, 0, 0, 0 },            { 16, 29, 42, 55 } },
        { "method",   "METHOD",   choice,  0, 8,      0,    { 2, 1, 3, 7 },            { 17, 30, 43, 56 } },
        { "card",     "CARD",     choice,  0, 13,     0,    { 0, 1, 4, 3 },            { 18, 31, 44, 57 } },
        { "rate",     "RATE",     choice,  0, 8,      0,    { 6, 4, 6, 1 },            { 19, 32, 45, 58 } },
        { "octave",   "OCTAVE",   integer, -3, 3,     0,    { 0, -1, 1, -1 },          { 20, 33, 46, 59 } },
        { "gate",     "GATE",     real,    0.05f, 2,  0.6f, { 0.6f, 0.9f, 0.4f, 1.0f }, { 21, 34, 47, 60 } },
        { "velocity", "VELOCITY", integer, 1, 127,    0,    { 96, 84, 72, 70 },        { 22, 35, 48, 61 } },
        { "channel",  "CHANNEL",  integer, 1, 16,     0,    { 1, 1, 1, 1 },            { 23, 36, 49, 62 } },
        { "shift",    "SHIFT",    integer, 0, 7,      0,    { 0, 1, 2, 0 },            { 24, 37, 50, 63 } },
        { "pulses",   "PULSES",   integer, 1, 32,     0,    { 5, 5, 5, 5 },            { 25, 38, 51, 64 } },
        { "steps",    "STEPS",    integer, 1, 32,     0,    { 8, 8, 8, 8 },            { 26, 39, 52, 65 } },
        { "rotate",   "ROTATE",   integer, 0, 31,     0,    { 0, 0, 0, 0 },            { 27, 40, 53, 66 } },
        { "strum",    "STRUM",    real,    0, 1,      0,    { 0, 0, 0, 0 },            { 28, 41, 54, 67 } },
        // The clip rows, kept after the ringers' main rows.
        { "reverse",  "REVERSE",  toggle,  0, 1,      0,    { 0, 0, 0, 0 },            { 74, 76, 78, 80 } },
        { "rekey",    "RE-KEY",   toggle,  0, 1,      0,    { 1, 1, 1, 1 },            { 75, 77, 79, 81 } },
    };
    const char* letters[] = { "A", "B", "C", "D" };

    for (const auto& f : fields)
    {
        for (int r = 0; r < 4; ++r)
        {
            SCOPED_TRACE (testing::Message() << f.id << " " << letters[r]);
            const auto& p = getParamSpec (f.rows[r]);
            // The id is "r", the ringer letter, "_" and the field id, for example rA_method. The
            // name is the field name, a space and the letter, for example "METHOD A".
            EXPECT_EQ (p.id, juce::String ("r") + letters[r] + "_" + f.id);
            EXPECT_EQ (p.name, juce::String (f.name) + " " + letters[r]);
            EXPECT_EQ (p.kind, f.kind);
            EXPECT_FLOAT_EQ (p.min, f.min);
            EXPECT_FLOAT_EQ (p.max, f.max);
            EXPECT_FLOAT_EQ (p.centre, f.centre);
            EXPECT_FLOAT_EQ (p.defaultValue, f.defaults[r]);
        }
    }

    const auto methods = texts ({ "ROUNDS", "HUNT", "BOB", "GRANDSIRE", "ADD", "SHED", "MIRROR", "FIRE", "CLIP" });
    const auto cards = texts ({ "PLAIN", "TWILL", "BROKEN TWILL", "BASKET", "SATIN", "HOUNDSTOOTH", "DIAMOND", "HERRINGBONE",
                                "BIRDSEYE", "MONKSBELT", "LACE", "EUCLID", "CLIP", "MINE" });
    const auto rates = texts ({ "1/1", "1/2", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32" });

    for (int r = 0; r < 4; ++r)
    {
        // 17 + 13 * r is ringer r's method row: r = 2 gives 43. Card and rate follow at +1 and +2.
        EXPECT_EQ (getParamSpec (17 + 13 * r).choices, methods);
        EXPECT_EQ (getParamSpec (18 + 13 * r).choices, cards);
        EXPECT_EQ (getParamSpec (19 + 13 * r).choices, rates);
    }

    // The constant table agrees with the rows built from it.
    for (int r = 0; r < 4; ++r)
    {
        SCOPED_TRACE (r);
        // fields[] is indexed by position in the vector above, so fields[8] is shift; channel,
        // pulses, steps, rotate, strum and the clip fields are not compared with ringerDefaults.
        const auto& d = keld::tarn::ringerDefaults[(size_t) r];
        // on is a bool in ringerDefaults but a 0 or 1 default in the row.
        EXPECT_FLOAT_EQ (d.on ? 1.0f : 0.0f, fields[0].defaults[r]);
        EXPECT_EQ (d.method, (int) fields[1].defaults[r]);
        EXPECT_EQ (d.card, (int) fields[2].defaults[r]);
        EXPECT_EQ (d.rate, (int) fields[3].defaults[r]);
        EXPECT_EQ (d.octave, (int) fields[4].defaults[r]);
        EXPECT_FLOAT_EQ (d.gate, fields[5].defaults[r]);
        EXPECT_EQ (d.velocity, (int) fields[6].defaults[r]);
        EXPECT_EQ (d.shift, (int) fields[8].defaults[r]);
    }

    // The row helpers follow the same numbering.
    using namespace keld::tarn;
    // These match the row table: strum is field 12, so ringer 3 gives 16 + 39 + 12 = 67. Ringer
    // 3's re-key clip row is 81.
    EXPECT_EQ (ringerRow (0, fieldMethod), 17);
    EXPECT_EQ (ringerRow (3, fieldStrum), 67);
    EXPECT_EQ (ringerClipRow (0, fieldReverse), 74);
    EXPECT_EQ (ringerClipRow (3, fieldRekey), 81);
}

TEST (TowerParams, TableInvariants)
{
    // insert reports false in .second when the id is already present, which flags duplicates.
    std::set<juce::String> ids;

    for (int i = 0; i < numParams; ++i)
    {
        SCOPED_TRACE (i);
        const auto& p = getParamSpec (i);

        EXPECT_TRUE (p.id.isNotEmpty());
        EXPECT_TRUE (p.name.isNotEmpty());
        EXPECT_TRUE (ids.insert (p.id).second) << "duplicate id " << p.id;
        // Ids are limited to ASCII letters, digits and underscore; names to capitals, spaces and
        // hyphens, as in "RE-KEY".
        EXPECT_TRUE (p.id.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"));
        EXPECT_EQ (p.name, p.name.toUpperCase());
        EXPECT_TRUE (p.name.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ -"));

        EXPECT_LE (p.min, p.defaultValue);
        EXPECT_LE (p.defaultValue, p.max);
        // The range must be strictly non-empty, and the default must lie inside it.
        EXPECT_LT (p.min, p.max);

        switch (p.kind)
        {
            case choice:
                EXPECT_FLOAT_EQ (p.min, 0.0f);
                // A choice's range runs over its list: key has 12 texts, so max is 11.
                EXPECT_FLOAT_EQ (p.max, (float) (p.choices.size() - 1));
                EXPECT_EQ (p.defaultValue, std::trunc (p.defaultValue));
                for (const auto& t : p.choices)
                    EXPECT_FALSE (t.containsChar ((juce::juce_wchar) 0x2212));
                break;
            case toggle:
                EXPECT_FLOAT_EQ (p.min, 0.0f);
                EXPECT_FLOAT_EQ (p.max, 1.0f);
                EXPECT_TRUE (p.defaultValue == 0.0f || p.defaultValue == 1.0f);
                break;
            case integer:
                EXPECT_EQ (p.min, std::trunc (p.min));
                EXPECT_EQ (p.max, std::trunc (p.max));
                EXPECT_EQ (p.defaultValue, std::trunc (p.defaultValue));
                break;
            case real:
                break;
            // Catches any ParamKind value other than the four kinds the tower uses.
            default:
                ADD_FAILURE() << "kind " << (int) p.kind << " is not a tower kind";
        }

        if (p.kind != choice)
        {
            EXPECT_TRUE (p.choices.isEmpty());
        }

        // Exactly tempo (9) and the four gate rows (21, 34, 47, 60) have a centre, and it must sit
        // strictly inside the range.
        const bool hasCentre = i == 9 || i == 21 || i == 34 || i == 47 || i == 60;
        EXPECT_EQ (p.centre != 0.0f, hasCentre);
        if (hasCentre)
        {
            EXPECT_EQ (p.kind, real);
            EXPECT_GT (p.centre, p.min);
            EXPECT_LT (p.centre, p.max);
        }

        // Tempo is the only row with a unit ("BPM").
        EXPECT_EQ (p.unit.isNotEmpty(), i == 9);
    }

    // Since every id was unique, the set size equals numParams only if no row was skipped.
    EXPECT_EQ ((int) ids.size(), numParams);
}

TEST (TowerParams, IndicesAreLimitedToTheTable)
{
    struct Case { int index; int row; };
    // Indices below 0 clamp to the first row and indices past the end clamp to the last row, 82.
    // The extremes INT_MIN and INT_MAX must clamp the same way.
    const Case cases[] = { { -1, 0 }, { INT_MIN, 0 }, { 83, 82 }, { 1000, 82 }, { INT_MAX, 82 }, { 82, 82 }, { 0, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (&getParamSpec (c.index), &getParamSpec (c.row)) << c.index;

    EXPECT_EQ (getParamSpec (-1).id, "key");
    EXPECT_EQ (getParamSpec (83).id, "instrument");

    EXPECT_EQ (getParamSpec (17).id, "rA_method");
    EXPECT_EQ (getParamSpec (17).name, "METHOD A");
    EXPECT_EQ (getParamSpec (56).name, "METHOD D");
    EXPECT_EQ (getParamSpec (81).id, "rD_rekey");
    EXPECT_EQ (getParamSpec (81).name, "RE-KEY D");
    EXPECT_EQ (getParamSpec (74).id, "rA_reverse");
}

TEST (TowerParams, PartOfRows)
{
    struct Case { int index; const char* part; };
    // Rows with no part, including every out-of-range index, report an empty string.
    const Case cases[] = {
        { 3, "BELLS" }, { 6, "BELLS" }, { 10, "ROPE" }, { 13, "ROPE" },
        { 16, "RINGERS" }, { 19, "RINGERS" }, { 22, "RINGERS" }, { 55, "RINGERS" },
        { 18, "CARDS" }, { 24, "CARDS" }, { 27, "CARDS" }, { 66, "CARDS" },
        { 17, "METHODS" }, { 28, "METHODS" }, { 67, "METHODS" }, { 68, "METHODS" }, { 74, "METHODS" }, { 80, "METHODS" },
        { 0, "" }, { 2, "" }, { 9, "" }, { 15, "" }, { 23, "" }, { 62, "" }, { 69, "" }, { 73, "" },
        { 75, "" }, { 81, "" }, { 82, "" }, { -1, "" }, { 83, "" }, { INT_MIN, "" }, { INT_MAX, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (partOf (c.index), c.part) << c.index;

    std::map<juce::String, int> counts;
    for (int i = 0; i < numParams; ++i)
        ++counts[partOf (i)];

    // The counts add up to 4 + 4 + 20 + 20 + 13 + 22 = 83, so numParams is 83 and each row falls
    // in exactly one part. Methods gets 13 from three fields per ringer plus touch (68).
    const std::map<juce::String, int> expected = {
        { "BELLS", 4 }, { "ROPE", 4 }, { "RINGERS", 20 }, { "CARDS", 20 }, { "METHODS", 13 }, { "", 22 }
    };
    EXPECT_EQ (counts, expected);

    // The four ringers' rows belong to the same parts.
    for (int f = 0; f < 13; ++f)
        for (int r = 1; r < 4; ++r)
            EXPECT_EQ (partOf (16 + 13 * r + f), partOf (16 + f)) << "field " << f;
}

TEST (TowerParams, DefaultValuesFollowTheRows)
{
    // defaultValues is indexed by row. The first loop requires an exact match with each row's
    // defaultValue; the cases then pin sample values.
    const auto values = keld::tarn::defaultValues();

    for (int i = 0; i < numParams; ++i)
        EXPECT_EQ (values[(size_t) i], getParamSpec (i).defaultValue) << i;

    struct Case { int row; float value; };
    // For example, 33 is ringer B's octave at -1, and 56 is ringer D's method at 7, which is FIRE
    // in the method list.
    const Case cases[] = {
        { 0, 9 }, { 1, 1 }, { 3, 0.25f }, { 4, 6 }, { 6, 45 }, { 8, 1 }, { 9, 112 }, { 15, 1 },
        { 16, 1 }, { 17, 2 }, { 21, 0.6f }, { 29, 0 }, { 33, -1 }, { 56, 7 }, { 60, 1 },
        { 70, 1 }, { 71, 0.7f }, { 74, 0 }, { 75, 1 }, { 81, 1 }, { 82, 0 },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (values[(size_t) c.row], c.value) << c.row;
}
