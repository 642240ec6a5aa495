/*
 * Checks the factory preset list and the text reader that builds it. Helpers at the top find
 * parameter rows by id with getParamSpec over numParams rows, compare a preset's values with each
 * row's default, and collect the indices of presets that pass a predicate. The reader tests give
 * factory::readValues and factory::readTown short strings. Each bad input must produce exactly one
 * error and leave the values or town as they were. The list tests then pin down the count, names,
 * changed rows, towns and groups of the presets that getFactoryPresets returns, mostly by index
 * into that list.
 */
#include "tower/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using keld::tarn::getFactoryPresets;
using keld::tarn::getParamSpec;
using keld::tarn::Material;
using keld::tarn::numParams;
using keld::tarn::Preset;
using keld::tarn::Values;
namespace factory = keld::tarn::factory;

namespace
{
using Town = std::vector<std::vector<int>>;

// Searches the parameter table by id in row order. An unknown id records a non-fatal failure and
// returns row 0, so the calling expectation still runs but reads row 0.
int rowOf (const char* id)
{
    for (int row = 0; row < numParams; ++row)
        if (getParamSpec (row).id == id)
            return row;

    ADD_FAILURE() << "no row " << id;
    return 0;
}

// The default that the parameter table gives for a row. Every changed-row count and fixed-row
// check in this file measures against it.
float def (int row)
{
    return getParamSpec (row).defaultValue;
}

/** The rows of `values` that differ from the table defaults, by id. */
std::map<std::string, float> changedRows (const Values& values)
{
    std::map<std::string, float> changed;

    // Uses a plain != on floats, so a preset that explicitly writes a row's default value is not
    // counted as changing it. The map is keyed by id, so comparisons ignore row order.
    for (int row = 0; row < numParams; ++row)
        if (values[(size_t) row] != def (row))
            changed[getParamSpec (row).id.toStdString()] = values[(size_t) row];

    return changed;
}

// Goes through rowOf, so a misspelt id reads row 0 after recording a failure.
float value (const Preset& p, const char* id)
{
    return p.values[(size_t) rowOf (id)];
}

bool on (const Preset& p, const char* id)
{
    // Toggle rows hold 0 or 1, and the 0.5 threshold reads them as booleans.
    return value (p, id) > 0.5f;
}

// Takes a plain function pointer, so only lambdas without captures fit. It returns list indices,
// in ascending order because they are held in a std::set.
std::set<int> presetsWhere (bool (*test) (const Preset&))
{
    std::set<int> found;
    const auto& list = getFactoryPresets();

    for (int i = 0; i < (int) list.size(); ++i)
        if (test (list[(size_t) i]))
            found.insert (i);

    return found;
}

// The town that Material::makeDefault produces: four chords of three MIDI notes, each chord lowest
// note first. The town tests compare against it to show that a failed read writes nothing.
const Town defaultTown = { { 57, 60, 64 }, { 53, 57, 60 }, { 48, 52, 55 }, { 55, 59, 62 } };
} // namespace

// -------------------------------------------------------------------------------------------
// The written list

TEST (TowerFactoryPresets, WrittenListReadsWithoutErrors)
{
    // readErrors reports problems in the written preset list itself, joined one per line so that
    // every bad entry shows in the failure message.
    const auto errors = factory::readErrors();
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
}

TEST (TowerFactoryPresets, ReaderRejectsEveryBadPairAndLeavesTheRowAlone)
{
    struct Case { const char* text; const char* why; };
    // Each text holds a single pair. The reader must report exactly one error and leave every row
    // at its default. The last three cases show that setting a row to its own default is itself an
    // error. They also show that ringer B's defaults differ from ringer A's: B's octave defaults
    // to -1 and its shift to 1.
    const std::vector<Case> cases = {
        { "colur=0.5", "unknown id" },
        { "rE_on=on", "unknown id" },
        { "colour 0.5", "no '='" },
        { "colour=", "empty value" },
        { "colour=1.5", "real above range" },
        { "colour=-0.1", "real below range" },
        { "colour=0.5x", "trailing text" },
        { "colour=nan", "not a number in range" },
        { "bells=9", "integer above range" },
        { "rA_octave=-4", "integer below range" },
        { "rA_octave=\xe2\x88\x92" "1", "typographic minus" },
        { "rA_velocity=0", "velocity 0" },
        { "bells=4.5", "integer not whole" },
        { "rA_card=TARTAN", "unknown choice" },
        { "key=d", "choice text is case-sensitive" },
        { "rA_rate=3", "choice given as a number" },
        { "gap=yes", "toggle other than on/off" },
        { "bells=6", "equals the default" },
        { "rB_octave=-1", "equals ringer B's own default" },
        { "rB_shift=1", "equals ringer B's own default" },
    };

    for (const auto& c : cases)
    {
        // Each case starts from fresh defaults, so a partial write by one case cannot be masked by
        // the next.
        auto values = keld::tarn::defaultValues();
        const auto errors = factory::readValues (c.text, values);

        EXPECT_EQ (errors.size(), 1) << c.text << " (" << c.why << "): " << errors.joinIntoString ("; ");
        EXPECT_EQ (values, keld::tarn::defaultValues()) << c.text;
    }
}

TEST (TowerFactoryPresets, ReaderRejectsRepeatsAndRowsOutOfOrder)
{
    auto values = keld::tarn::defaultValues();
    // A repeated id is one error, but the first occurrence has already been written, so bells is
    // left at 7 rather than the default.
    auto errors = factory::readValues ("bells=7; bells=8", values);
    EXPECT_EQ (errors.size(), 1);
    EXPECT_EQ (values[(size_t) keld::tarn::rowBells], 7.0f);

    values = keld::tarn::defaultValues();
    // Pairs must follow table order. colour comes after rA_gate here, is rejected with one error,
    // and is not written.
    errors = factory::readValues ("rA_gate=0.5; colour=0.5", values);
    EXPECT_EQ (errors.size(), 1);
    EXPECT_EQ (values[(size_t) keld::tarn::rowColour], def (keld::tarn::rowColour));
}

TEST (TowerFactoryPresets, ReaderSetsPlainUnits)
{
    auto values = keld::tarn::defaultValues();
    // Pairs are split on ';' with surrounding spaces ignored. A choice is matched by its display
    // text and stored as its index, for example key=A# stores 10, rA_rate=1/16T stores 7 and
    // dayBars=64 BARS stores 2. Toggles store 0 or 1.
    const auto errors = factory::readValues (
        " key=A#; scale=HARMONIC MINOR ;townOn=off; gap=on; rA_rate=1/16T; rA_octave=-1; "
        "rB_gate=1.2; rC_card=BROKEN TWILL; touch=TWO PLAIN, A BOB; dayBars=64 BARS",
        values);

    ASSERT_TRUE (errors.isEmpty()) << errors.joinIntoString ("; ");
    const std::map<std::string, float> expected = {
        { "key", 10 }, { "scale", 6 }, { "gap", 1 }, { "rA_rate", 7 }, { "rA_octave", -1 },
        { "rB_gate", 1.2f }, { "rC_card", 2 }, { "townOn", 0 }, { "touch", 3 }, { "dayBars", 2 },
    };
    // townOn=off appears among the changed rows, so townOn's default is on.
    EXPECT_EQ (changedRows (values), expected);

    values = keld::tarn::defaultValues();
    // Empty text and a null pointer both read as no pairs: no errors and nothing written.
    EXPECT_TRUE (factory::readValues ("", values).isEmpty());
    EXPECT_TRUE (factory::readValues (nullptr, values).isEmpty());
    EXPECT_EQ (values, keld::tarn::defaultValues());
}

TEST (TowerFactoryPresets, TownReader)
{
    Town town;
    // Chords are separated by '/' and notes by spaces, with spacing around '/' optional. Chords
    // may differ in size, here three and four notes.
    EXPECT_TRUE (factory::readTown ("50 53 57 60 / 55 59 62 / 48 52 55 59/57 60 64 67", town).isEmpty());
    EXPECT_EQ (town, (Town { { 50, 53, 57, 60 }, { 55, 59, 62 }, { 48, 52, 55, 59 }, { 57, 60, 64, 67 } }));

    // A town needs exactly four non-empty chords of whole MIDI notes up to 127, each ascending.
    // Nine notes in one chord is too many, and empty text fails.
    const std::vector<const char*> bad = {
        "57 60 64 / 53 57 60 / 48 52 55",                          // three chords
        "57 60 64 / 53 57 60 / 48 52 55 / 55 59 62 / 57 60 64",    // five
        "57 60 64 / / 48 52 55 / 55 59 62",                        // an empty chord
        "57 60 128 / 53 57 60 / 48 52 55 / 55 59 62",              // not a MIDI note
        "57 60 64 / 53 x 60 / 48 52 55 / 55 59 62",                // not a number
        "57 60 64 / 53 57 60.5 / 48 52 55 / 55 59 62",             // not whole
        "64 60 57 / 53 57 60 / 48 52 55 / 55 59 62",               // not lowest first
        "57 60 64 / 53 57 60 / 48 50 52 53 55 57 59 60 62 / 55 59 62", // nine notes
        "",
    };

    for (const auto* text : bad)
    {
        // Every case starts from defaultTown and is compared with it after the failed read, which
        // proves readTown writes nothing on error.
        Town kept = defaultTown;
        EXPECT_FALSE (factory::readTown (text, kept).isEmpty()) << text;
        EXPECT_EQ (kept, defaultTown) << text;
    }
}

// -------------------------------------------------------------------------------------------
// The list

TEST (TowerFactoryPresets, InitIsTheDefaultSound)
{
    const auto& list = getFactoryPresets();
    // The list holds 40 presets and is the same object on every call, so references to it stay
    // valid across calls.
    ASSERT_EQ (list.size(), 40u);
    EXPECT_EQ (&list, &getFactoryPresets());

    const auto& init = list.front();
    // INIT comes first and must match every table default and the default material, town included.
    EXPECT_EQ (init.name, "INIT");
    EXPECT_EQ (list.back().name, "Night Autobahn");

    for (int row = 0; row < numParams; ++row)
        EXPECT_EQ (init.values[(size_t) row], def (row)) << getParamSpec (row).id;

    EXPECT_TRUE (init.material == Material::makeDefault());
    EXPECT_EQ (init.material.town, defaultTown);
}

TEST (TowerFactoryPresets, NamesInOrderAndRowsChangedByEach)
{
    struct Entry { const char* name; int changed; };
    // The order matters because later tests address presets by index, for example 17 is One Day in
    // Fog. changed is the changedRows count, so rows written at their default value are not
    // counted.
    const std::vector<Entry> table = {
        { "INIT", 0 }, { "Plain Bob at Dusk", 9 }, { "Grandsire Over the Square", 15 },
        { "Glass Additive", 13 }, { "Four Ropes", 22 }, { "Fired Chords", 10 }, { "Satin Rain", 20 },
        { "Houndstooth Engine", 16 }, { "Cold Tenor", 11 }, { "Night Shed", 15 }, { "Monksbelt", 14 },
        { "Mirror Well", 15 }, { "Fog Peal", 18 }, { "Open Handstroke", 6 }, { "Bob Course", 3 },
        { "The Long Walk", 18 }, { "Dawn to Dusk", 16 }, { "One Day in Fog", 25 }, { "Long Day", 27 },
        { "Cold Morning", 17 }, { "True Thirds", 17 }, { "Bell Partials", 16 }, { "Iron Bell", 10 },
        { "Just Bells", 15 }, { "Woven Doubles", 14 }, { "Singles at Night", 15 },
        { "Handstroke Touch", 7 }, { "Night Watch", 28 }, { "Clear Signal", 25 },
        { "Motor City Grid", 27 }, { "Cosmic Freeway", 26 }, { "Back Alley Circuit", 20 },
        { "Continental Rails", 26 }, { "Counting Machine", 27 }, { "Neon Glass", 29 },
        { "Robot Workshop", 24 }, { "Data Room", 23 }, { "Grand Tour Cycle", 26 },
        { "Radio Beacon", 23 }, { "Night Autobahn", 21 },
    };

    const auto& list = getFactoryPresets();
    ASSERT_EQ (list.size(), table.size());

    for (size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_EQ (list[i].name, table[i].name) << "preset " << i;
        EXPECT_EQ ((int) changedRows (list[i].values).size(), table[i].changed) << "preset " << i << " " << table[i].name;
    }
}

TEST (TowerFactoryPresets, FullRowsOfSomePresets)
{
    struct Full { int index; std::map<std::string, float> changed; };
    // The index selects a preset from the table above. Each map must equal that preset's changed
    // rows exactly, so preset 1 lists the 9 rows its count gives. rB_shift 0 counts as a change
    // because ringer B's default shift is 1.
    const std::vector<Full> cases = {
        { 1, { { "weight", 0.5f }, { "rA_gate", 0.7f }, { "rB_on", 1 }, { "rB_method", 7 }, { "rB_card", 3 },
               { "rB_rate", 1 }, { "rB_gate", 1.2f }, { "rB_velocity", 64 }, { "rB_shift", 0 } } },
        { 17, { { "key", 10 }, { "bells", 8 }, { "swing", 0.12f }, { "weight", 0.9f }, { "rA_method", 6 },
                { "rA_card", 4 }, { "rA_gate", 1.2f }, { "rA_velocity", 80 }, { "rA_shift", 2 }, { "rB_on", 1 },
                { "rB_method", 2 }, { "rB_card", 10 }, { "rB_gate", 1.6f }, { "rB_velocity", 64 }, { "rC_on", 1 },
                { "rC_method", 7 }, { "rC_card", 8 }, { "rC_rate", 2 }, { "rC_octave", -1 }, { "rC_gate", 2 },
                { "rC_velocity", 56 }, { "rC_shift", 0 }, { "dayOn", 1 }, { "dayBars", 2 }, { "dayDepth", 1 } } },
        { 18, { { "key", 7 }, { "scale", 5 }, { "bells", 7 }, { "rA_card", 2 }, { "rA_gate", 0.5f },
                { "rA_velocity", 88 }, { "rA_shift", 1 }, { "rB_on", 1 }, { "rB_method", 3 }, { "rB_card", 6 },
                { "rB_rate", 7 }, { "rB_octave", 1 }, { "rB_gate", 0.35f }, { "rB_velocity", 70 }, { "rB_shift", 3 },
                { "rC_on", 1 }, { "rC_method", 1 }, { "rC_card", 0 }, { "rC_rate", 2 }, { "rC_octave", -1 },
                { "rC_gate", 1.4f }, { "rC_velocity", 60 }, { "rC_shift", 0 }, { "touch", 3 }, { "dayOn", 1 },
                { "dayBars", 3 }, { "dayDepth", 0.75f } } },
        { 20, { { "input", 1 }, { "colour", 0.5f }, { "bells", 5 }, { "rA_method", 7 }, { "rA_card", 2 },
                { "rA_rate", 4 }, { "rA_gate", 1.1f }, { "rA_velocity", 90 }, { "rA_strum", 0.25f }, { "rB_on", 1 },
                { "rB_method", 6 }, { "rB_rate", 6 }, { "rB_octave", 1 }, { "rB_gate", 0.4f }, { "rB_velocity", 72 },
                { "tuning", 1 }, { "mpe", 1 } } },
        { 32, { { "key", 4 }, { "scale", 6 }, { "colour", 0.3f }, { "bells", 4 }, { "spread", 0.4f }, { "human", 0 },
                { "weight", 0 }, { "rA_method", 0 }, { "rA_card", 3 }, { "rA_rate", 5 }, { "rA_octave", -1 },
                { "rA_gate", 0.35f }, { "rA_velocity", 108 }, { "rB_on", 1 }, { "rB_card", 0 }, { "rB_octave", 1 },
                { "rB_gate", 0.5f }, { "rB_velocity", 80 }, { "rB_shift", 0 }, { "rC_on", 1 }, { "rC_method", 7 },
                { "rC_rate", 1 }, { "rC_octave", 0 }, { "rC_gate", 1.8f }, { "rC_velocity", 62 }, { "rC_shift", 0 } } },
        { 33, { { "key", 0 }, { "colour", 0.5f }, { "bells", 4 }, { "human", 0 }, { "weight", 0 }, { "rA_method", 0 },
                { "rA_card", 11 }, { "rA_gate", 0.2f }, { "rA_velocity", 104 }, { "rA_steps", 13 }, { "rB_on", 1 },
                { "rB_method", 0 }, { "rB_card", 11 }, { "rB_rate", 6 }, { "rB_gate", 0.25f }, { "rB_velocity", 116 },
                { "rB_shift", 0 }, { "rB_pulses", 3 }, { "rC_on", 1 }, { "rC_method", 6 }, { "rC_card", 11 },
                { "rC_octave", 2 }, { "rC_gate", 0.15f }, { "rC_shift", 0 }, { "rC_pulses", 4 }, { "rC_steps", 11 },
                { "rC_rotate", 3 } } },
    };

    const auto& list = getFactoryPresets();

    for (const auto& c : cases)
        EXPECT_EQ (changedRows (list[(size_t) c.index].values), c.changed) << "preset " << c.index;
}

TEST (TowerFactoryPresets, EveryValueInRangeAndWholeWhereNotReal)
{
    for (const auto& p : getFactoryPresets())
    {
        for (int row = 0; row < numParams; ++row)
        {
            const auto& spec = getParamSpec (row);
            const float v = p.values[(size_t) row];

            // Every row of every preset must stay within the table's min..max. Any row whose kind
            // is not real must hold a whole number.
            EXPECT_TRUE (v >= spec.min && v <= spec.max) << p.name << " " << spec.id << " = " << v;
            if (spec.kind != keld::ParamKind::real)
            {
                EXPECT_EQ (v, std::trunc (v)) << p.name << " " << spec.id;
            }
        }
    }
}

TEST (TowerFactoryPresets, WhatNoPresetChanges)
{
    using namespace keld::tarn;
    // Rows that no preset may move from its default: latch, town on, thru, call keys, instrument
    // and ringer A's on row. The loops below add each ringer's channel, the 2 * numRingers rows
    // starting at firstRingerClipRow, and seven fields of ringer index 3.
    std::vector<int> fixed = { rowLatch, rowTownOn, rowThru, rowCallKeys, rowInstrument, ringerRow (0, fieldOn) };

    for (int r = 0; r < numRingers; ++r)
        fixed.push_back (ringerRow (r, fieldChannel));
    for (int row = firstRingerClipRow; row < firstRingerClipRow + 2 * numRingers; ++row)
        fixed.push_back (row);
    for (int f : { fieldMethod, fieldOctave, fieldShift, fieldPulses, fieldSteps, fieldRotate, fieldStrum })
        fixed.push_back (ringerRow (3, f));

    for (const auto& p : getFactoryPresets())
    {
        for (int row : fixed)
            EXPECT_EQ (p.values[(size_t) row], def (row)) << p.name << " " << getParamSpec (row).id;

        for (int r = 0; r < numRingers; ++r)
        {
            // Method 8, card values of 12 and above, and touch 8 are the choices the messages name
            // CLIP or MINE. No factory preset may use them.
            EXPECT_NE (p.values[(size_t) ringerRow (r, fieldMethod)], 8.0f) << p.name << ": METHOD CLIP";
            EXPECT_LT (p.values[(size_t) ringerRow (r, fieldCard)], 12.0f) << p.name << ": CARD CLIP or MINE";
        }
        EXPECT_NE (p.values[(size_t) rowTouch], 8.0f) << p.name << ": TOUCH MINE";

        // Only the town may differ from the default material.
        auto material = p.material;
        // Overwriting the town with the default and then comparing the whole material checks that
        // every other part of the material equals the default.
        material.town = Material::makeDefault().town;
        EXPECT_TRUE (material == Material::makeDefault()) << p.name;
    }
}

TEST (TowerFactoryPresets, Towns)
{
    const std::map<int, Town> some = {
        { 2, { { 50, 53, 57, 60 }, { 55, 59, 62, 65 }, { 48, 52, 55, 59 }, { 57, 60, 64, 67 } } },
        { 8, { { 49, 52, 56 }, { 45, 49, 52 }, { 52, 56, 59 }, { 44, 47, 51 } } },
        { 30, { { 52, 55, 59, 62 }, { 50, 54, 57 }, { 52, 55, 59, 62 }, { 48, 52, 55 } } },
        { 33, { { 48, 51, 55, 58 }, { 48, 51, 55, 58 }, { 53, 56, 60, 63 }, { 48, 51, 55, 58 } } },
        { 38, { { 48, 51, 55 }, { 44, 48, 51 }, { 41, 44, 48 }, { 43, 47, 50 } } },
        { 39, { { 53, 57, 60 }, { 48, 52, 55 }, { 46, 50, 53 }, { 53, 57, 60 } } },
    };
    // keepDefault lists exactly the presets whose town equals defaultTown. Every other preset must
    // differ from it, and all must have four chords.
    const std::set<int> keepDefault = { 0, 1, 4, 5, 9, 10, 13, 14, 16, 20, 21, 22, 23, 24, 26 };

    const auto& list = getFactoryPresets();

    for (int i = 0; i < (int) list.size(); ++i)
    {
        const auto& town = list[(size_t) i].material.town;

        EXPECT_EQ (town == defaultTown, keepDefault.count (i) == 1) << "preset " << i;
        ASSERT_EQ (town.size(), 4u) << "preset " << i;

        if (const auto it = some.find (i); it != some.end())
        {
            EXPECT_EQ (town, it->second) << "preset " << i;
        }
    }
}

TEST (TowerFactoryPresets, Groups)
{
    // The presets that set any touch other than 0.
    EXPECT_EQ (presetsWhere ([] (const Preset& p) { return value (p, "touch") != 0; }),
               (std::set<int> { 14, 15, 18, 24, 25, 26, 27, 36 }));
    EXPECT_EQ (presetsWhere ([] (const Preset& p) { return on (p, "tuning") && on (p, "mpe"); }),
               (std::set<int> { 20, 23 }));
    // The AND set and the OR set are equal, so in these presets tuning and mpe are only ever
    // switched on together.
    EXPECT_EQ (presetsWhere ([] (const Preset& p) { return on (p, "tuning") || on (p, "mpe"); }),
               (std::set<int> { 20, 23 }));
    EXPECT_EQ (presetsWhere ([] (const Preset& p) { return value (p, "input") == 2; }),
               (std::set<int> { 21, 22, 23 }));
    EXPECT_EQ (presetsWhere ([] (const Preset& p) { return value (p, "input") == 1; }),
               (std::set<int> { 5, 20 }));
    EXPECT_EQ (presetsWhere ([] (const Preset& p) { return on (p, "rB_on") && on (p, "rC_on") && on (p, "rD_on"); }),
               (std::set<int> { 4, 16 }));
    EXPECT_EQ (presetsWhere ([] (const Preset& p) {
                   // Card 11 on any of the four ringers.
                   return value (p, "rA_card") == 11 || value (p, "rB_card") == 11 || value (p, "rC_card") == 11
                       || value (p, "rD_card") == 11; }),
               (std::set<int> { 7, 28, 29, 31, 33, 36, 38 }));

    const auto& list = getFactoryPresets();

    // THE DAY: length and depth of each preset that turns it on.
    struct Day { int index; float bars, depth; };
    // dayBars holds a choice index, so preset 19 turns THE DAY on with the first length, index 0.
    const std::vector<Day> days = { { 16, 1, 0.85f }, { 17, 2, 1.0f }, { 18, 3, 0.75f }, { 19, 0, 0.9f }, { 27, 1, 0.6f } };
    EXPECT_EQ (presetsWhere ([] (const Preset& p) { return on (p, "dayOn"); }), (std::set<int> { 16, 17, 18, 19, 27 }));
    for (const auto& d : days)
    {
        EXPECT_EQ (value (list[(size_t) d.index], "dayBars"), d.bars) << d.index;
        EXPECT_EQ (value (list[(size_t) d.index], "dayDepth"), d.depth) << d.index;
    }

    // Tempo, and the machine presets from 28 on.
    const std::map<int, float> tempi = { { 28, 128 }, { 29, 126 }, { 30, 124 }, { 31, 130 }, { 34, 118 },
                                         { 35, 116 }, { 36, 130 }, { 37, 120 }, { 38, 92 }, { 39, 104 } };
    for (int i = 0; i < (int) list.size(); ++i)
    {
        const auto it = tempi.find (i);
        EXPECT_EQ (value (list[(size_t) i], "tempo"), it != tempi.end() ? it->second : 112.0f) << "preset " << i;

        // From index 28 onward every preset sets both human and weight to 0.
        if (i >= 28)
        {
            EXPECT_EQ (value (list[(size_t) i], "human"), 0.0f) << "preset " << i;
            EXPECT_EQ (value (list[(size_t) i], "weight"), 0.0f) << "preset " << i;
        }
    }
}
