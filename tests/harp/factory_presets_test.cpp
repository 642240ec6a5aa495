/*
 * Checks the factory preset list against the short texts it is written from: the list's shape and
 * bank order, what chosen texts read as, that every token is read and in range, each bank's
 * feature, the rows no preset touches, and how far apart presets are. Index 0 is INIT, with an
 * empty text, and written presets run from 1 to factory::numWrittenPresets. The helpers split a
 * text into key=value tokens with tokensOf, so a test can ask which keys a text writes and then
 * compare them with the Preset those keys produced.
 */
#include "harp/FactoryPresets.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace keld::rowandel;

namespace
{
// Banks and names in list order, starting at index 1. CUERDAS has 13 names and each other bank has
// 12, so with INIT the list holds 1 + 13 + 8 * 12 = 110 presets.
const std::vector<std::pair<const char*, std::vector<const char*>>> banks {
    { "CUERDAS", { "Snow on Wire", "Glass Stairs", "Dry Creek", "Night Bus", "Hielo Negro", "Ceniza", "Pulgar",
                   "Last Finger", "Llovizna", "Muelle de Noche", "Slow Ferry", "Madrugada", "Lantern Moths" } },
    { "DEDOS", { "Sala de Espera", "Porche de Madera", "Rueda de Carreta", "Escalera de Caracol", "Cascada Seca",
                 "Pedal de Hierro", "Dos Velas", "Recien Llegada", "Gotera", "Puerta Entreabierta", "Copper Rain", "Faro" } },
    { "SURCOS", { "Cerca de Alambre", "Surco Largo", "Marea Baja", "Siete Contra Cinco", "Tren de Carga", "Hilo de Cobre",
                  "Antena", "Static Between Stations", "Canal de Riego", "Compuerta", "Long Way Home", "Granizo" } },
    { "ADORNOS", { "Ventana", "Mordente de Plata", "Trino Lejano", "Vuelta al Patio", "Paso Entre Piedras", "Hojas de Cal",
                   "Sereno", "Polvo de Vidrio", "Salt Road", "Cuerda Floja", "Rezo Bajo", "Kiln" } },
    { "TIEMPO", { "Ball on Concrete", "Fierro Cansado", "Prisa", "Columpio", "Lamina", "Moto en la Lluvia", "Slow Clock",
                  "Last Train Out", "Cinta Vieja", "Respiro Corto", "Telegrama", "Night Shift" } },
    { "ARCO", { "Primera Luz", "Ola de Frio", "Rising Water", "Last Light", "Pulmon", "Cerro Arriba", "Neblina", "Marea",
                "Lamp Flicker", "Vigilia", "Tide Table", "Brasas" } },
    { "DOS MANOS", { "Two Hands at Dawn", "Mano Izquierda", "Trenza", "Bajo y Campana", "Two Rooms", "Hermanos",
                     "Cruce de Vias", "Hand Over Hand", "Duelo Lento", "Interurbano", "Pared Delgada", "Dawn Freight" } },
    { "CANON", { "Ronda de Invierno", "Espejo de Agua", "Sombra", "Eco de Patio", "Cuarta Lejana", "Glass Round",
                 "Nieve Tardia", "Rio al Reves", "Second Shift", "Cuerda y Sombra", "Hall of Doors", "Vias Paralelas" } },
    { "PULSO", { "Mano Pesada", "Presion de Fondo", "Rueda de Mano", "Golpe Suave", "Breathing Glass", "Cuerda Tensa",
                 "Tormenta en Mano", "Volante", "Pressure Front", "Wind on the Mast", "Under the Ice", "Sodium Light" } },
};

/** The tokens of a written text as key -> value; a text names each key once (checked below). */
struct Tokens
{
    // Every key in the order written, repeats included; `values` keeps one entry per key, so the
    // two sizes differ exactly when some key is written twice.
    std::vector<std::string> keys;
    std::map<std::string, std::string> values;

    // A std::map count is only 0 or 1, so this asks whether the key was written at all.
    bool has (const std::string& key) const { return values.count (key) == 1; }
};

// Splits at spaces only, with no quote characters, so a value never holds a space. Each token
// splits at its first "=", so "arc=8:swell:0.6" gives key "arc" and value "8:swell:0.6"; a
// repeated key overwrites its earlier value here.
Tokens tokensOf (const juce::String& text)
{
    Tokens t;
    for (const auto& token : juce::StringArray::fromTokens (text, " ", ""))
    {
        // Two spaces in a row give an empty token, which would otherwise record an empty key.
        if (token.isEmpty())
            continue;
        const auto key = token.upToFirstOccurrenceOf ("=", false, false).toStdString();
        t.keys.push_back (key);
        t.values[key] = token.fromFirstOccurrenceOf ("=", false, false).toStdString();
    }
    return t;
}

// Character i is the token key for lane i, so a text holding "V=..." sets the lane at the position
// of V in this string.
const std::string laneKeys = "NOVGRCA";

/** The lanes a text sets, by lane index. */
std::vector<int> lanesSet (const Tokens& t)
{
    std::vector<int> lanes;
    for (int lane = 0; lane < numLanes; ++lane)
        if (t.has (std::string (1, laneKeys[(size_t) lane])))
            lanes.push_back (lane);
    return lanes;
}

// The lane length is stored as a float row; the cast truncates it to a step count.
int length (const Preset& p, int lane) { return (int) p.values[(size_t) laneLengthRow (lane)]; }

/** True when some step of the lane, within its length, is not the lane's neutral value. */
bool playsSomething (const Preset& p, int lane)
{
    // Only steps below the lane's length count, so a lane of length 0 never plays something.
    for (int step = 0; step < length (p, lane); ++step)
        if (p.lanes.at (lane, step) != laneNeutralValues[(size_t) lane])
            return true;
    return false;
}

float value (const Preset& p, int row) { return p.values[(size_t) row]; }
} // namespace

// INIT must equal the defaults and an empty Material, and presetText returns "" both for INIT and
// for the index one past the end.
TEST (HarpFactoryPresets, ListShapeNamesAndBanks)
{
    const auto& list = getFactoryPresets();
    ASSERT_EQ (list.size(), 110u);
    // Comparing addresses checks that every call hands back the same list object rather than
    // building a new one.
    EXPECT_EQ (&list, &getFactoryPresets());

    EXPECT_EQ (list[0].name, "INIT");
    EXPECT_EQ (list[0].bank, "");
    EXPECT_EQ (list[0].values, defaultValues());
    EXPECT_TRUE (list[0].lanes == Material());
    EXPECT_EQ (factory::presetText (0), "");
    EXPECT_EQ (factory::presetText (110), "");

    // Starts at 1 because index 0 is INIT, which belongs to no bank.
    size_t index = 1;
    for (const auto& [bank, names] : banks)
        for (const char* name : names)
        {
            ASSERT_LT (index, list.size());
            EXPECT_EQ (list[index].bank, bank) << index;
            EXPECT_EQ (list[index].name, name) << index;
            ++index;
        }
    // 13 + 8 * 12 = 109 names walked from index 1 end at 110, the list size.
    EXPECT_EQ (index, 110u);
    EXPECT_EQ (list[1].name, "Snow on Wire");
    EXPECT_EQ (list[109].name, "Sodium Light");
    EXPECT_EQ (list[109].bank, "PULSO");
}

TEST (HarpFactoryPresets, KeyPresetTextsAndWhatTheyRead)
{
    // The exact written texts of some presets. A change to a preset's text shows up here before it
    // shows up as a change in sound.
    const std::vector<std::pair<int, const char*>> rows {
        { 1, "m=up r=1/16 o=2 g=0.22 V=8363 G=4424 O=000+ C=88868" },
        { 6, "m=div r=1/8 o=2 g=0.95 d=both V=6474 G=8402 rub=0.3 rc=2bar O=00-" },
        { 11, "m=chord r=1/2 o=1 g=1.7 st=0.85 V=846 O=0-0+ arc=8:swell:0.6" },
        { 15, "r=1/8 o=2 g=0.55 sw=0.25 N=b3F4b3Ft V=7464 O=-00000+ G=84444404 C=88878" },
        { 43, "m=thumb r=1/8T o=1 g=0.6 A=g.m. sc=phryg V=8565 G=4480" },
        { 54, "m=up r=1/8 o=1 g=0.5 R=1213 rs=0.8 rf=0.4 O=00+P" },
        { 63, "m=ud r=1/16 o=2 g=0.35 arc=8:swell:0.9 ao=1" },
        { 68, "m=rnd r=1/16 o=2 g=0.25 arc=4:swell:0.7 aoct=0 C=8868 O=00+0- R=1113" },
        { 75, "m=up r=1/8 o=2 g=0.5 hands=lh:2:-1 V=846 G=4480" },
        { 87, "m=up r=1/16 o=2 g=0.35 canon=2s:0:inv R=11121 G=8440482" },
        { 88, "m=ud r=1/16 o=2 g=0.3 canon=1s:-o canonvel=0.5 G=84404 R=11121 rub=0.4 rc=bar" },
        { 97, "m=down r=1/16 o=2 g=0.3 canon=8s:+2 hands=il:2:0 G=44440" },
        { 108, "m=down r=1/16 o=1 g=0.4 open=vel:0.8 d=down O=-0" },
    };
    // Each text must match character for character, spaces and token order included.
    for (const auto& [index, text] : rows)
        EXPECT_EQ (factory::presetText (index), text) << index;

    // What some of them read as.
    const auto& list = getFactoryPresets();
    // One stored row value a preset must read as. Values are stored row values, not the written
    // numbers: "r=1/8" reads as rate 8 and "arc=8" as arc bars 3.
    struct Expect
    {
        int preset;
        int row;
        float value;
    };
    // Compared with exact float equality, so 0.95f must be exactly what the reader stored for
    // "g=0.95".
    const Expect expected[] = {
        { 6, rowMode, modeDiverge }, { 6, rowRate, 8 }, { 6, rowOctDir, 2 }, { 6, rowGate, 0.95f },
        { 6, rowRubber, 0.3f }, { 6, rowRubberCycle, 3 }, { 6, laneLengthRow (laneOctave), 3 },
        { 11, rowMode, modeChord }, { 11, rowRate, 14 }, { 11, rowOctaves, 1 }, { 11, rowGate, 1.7f }, { 11, rowStrum, 0.85f },
        { 11, rowArcOn, 1 }, { 11, rowArcBars, 3 }, { 11, rowArcShape, 0 }, { 11, rowArcDepth, 0.6f },
        { 15, rowMode, modeUp }, { 15, rowSwing, 0.25f }, { 15, laneLengthRow (laneNote), 8 },
        { 43, rowMode, modeThumb }, { 43, rowRate, 6 }, { 43, rowScale, 4 },
        { 54, rowRatchetShape, 0.8f }, { 54, rowRatchetFade, 0.4f },
        { 75, rowHandsOn, 1 }, { 75, rowHandsSplit, 0 }, { 75, rowLeftChannel, 2 }, { 75, rowLeftOctave, -1 },
        { 87, rowCanonOn, 1 }, { 87, rowCanonDelay, 1 }, { 87, rowCanonInterval, 7 }, { 87, rowCanonInvert, 1 },
        { 88, rowCanonDelay, 0 }, { 88, rowCanonInterval, 1 }, { 88, rowCanonInvert, 0 }, { 88, rowCanonVelocity, 0.5f },
        { 88, rowRubber, 0.4f }, { 88, rowRubberCycle, 2 },
        { 97, rowCanonDelay, 5 }, { 97, rowCanonInterval, 8 }, { 97, rowHandsSplit, 1 }, { 97, rowLeftChannel, 2 }, { 97, rowLeftOctave, 0 },
        { 108, rowOpenSource, 1 }, { 108, rowOpenDepth, 0.8f }, { 108, rowOctDir, 1 }, { 108, rowOctaves, 1 },
    };
    for (const auto& e : expected)
        EXPECT_EQ (value (list[(size_t) e.preset], e.row), e.value) << list[(size_t) e.preset].name << " row " << e.row;

    // The first steps of a lane. For preset 6, "O=00-" gives 0, 0, -1, and the digits of "G=8402"
    // give 1, 0.5, 0, 0.25.
    const struct
    {
        int preset;
        int lane;
        std::vector<float> steps;
    } laneExpected[] = {
        { 6, laneOctave, { 0, 0, -1 } },
        { 6, laneGate, { 1, 0.5f, 0, 0.25f } },
        { 15, laneNote, { 1, 3, 9, 4, 1, 3, 9, 6 } },
        { 43, laneOrnament, { 1, 0, 2, 0 } },
        { 54, laneRatchet, { 1, 2, 1, 3 } },
        { 54, laneOctave, { 0, 0, 1, 2 } },
        { 108, laneOctave, { -1, 0 } },
    };
    // Only the listed steps are checked; steps past them are left to other tests.
    for (const auto& e : laneExpected)
        for (size_t i = 0; i < e.steps.size(); ++i)
            EXPECT_EQ (list[(size_t) e.preset].lanes.at (e.lane, (int) i), e.steps[i]) << list[(size_t) e.preset].name << " step " << i;
}

// unreadTokens lists what the reader could not use. The rest of the loop covers lane tokens: each
// character is one step, the lane is switched on, and it is not all neutral.
TEST (HarpFactoryPresets, EveryTokenTakesEffectAsWritten)
{
    // A typo must not silently change nothing: every token of every text is known, has a value
    // of its form, is in range and (for a lane) is read whole; no key is written twice.
    const auto& list = getFactoryPresets();
    for (int i = 1; i <= factory::numWrittenPresets; ++i)
    {
        const auto& p = list[(size_t) i];
        SCOPED_TRACE (p.name.toStdString());

        EXPECT_TRUE (factory::unreadTokens (i).isEmpty()) << factory::unreadTokens (i).joinIntoString (" ");

        const auto t = tokensOf (factory::presetText (i));
        // Catches a repeated key, which tokensOf keeps in `keys` but collapses in `values`.
        EXPECT_EQ (t.keys.size(), t.values.size()) << "a key written twice";

        for (int lane : lanesSet (t))
        {
            const auto& text = t.values.at (std::string (1, laneKeys[(size_t) lane]));
            // For example "O=000+" must give the octave lane a length of 4.
            EXPECT_EQ (length (p, lane), (int) text.size()) << laneNames[(size_t) lane];
            // Writing a lane also turns on that lane's on row.
            EXPECT_EQ (value (p, laneOnRow (lane)), 1.0f);
            EXPECT_TRUE (playsSomething (p, lane)) << laneNames[(size_t) lane] << " is all neutral";
        }
    }
}

// Rate, octaves and gate are written in every text. A text without "m" leaves MODE at its default,
// so it must pick every note itself.
TEST (HarpFactoryPresets, EveryPresetSetsRateOctavesAndGateAndAllButThreeSetMode)
{
    const auto& list = getFactoryPresets();
    std::vector<std::string> withoutMode;
    for (int i = 1; i <= factory::numWrittenPresets; ++i)
    {
        const auto& p = list[(size_t) i];
        const auto t = tokensOf (factory::presetText (i));
        EXPECT_TRUE (t.has ("r") && t.has ("o") && t.has ("g")) << p.name;
        if (t.has ("m"))
            continue;

        withoutMode.push_back (p.name.toStdString());
        // A preset that leaves MODE at UP picks every note by its NOTE lane, so the mode never plays.
        ASSERT_TRUE (t.has ("N")) << p.name;
        // A NOTE step of 0 would hand the choice back to MODE, so every step within the length
        // must be nonzero.
        for (int step = 0; step < length (p, laneNote); ++step)
            EXPECT_NE (p.lanes.at (laneNote, step), 0.0f) << p.name << " NOTE step " << step << " is MODE";
    }
    // Exactly three texts leave out MODE, and "Porche de Madera" is one of them.
    EXPECT_EQ (withoutMode.size(), 3u);
    EXPECT_NE (std::find (withoutMode.begin(), withoutMode.end(), "Porche de Madera"), withoutMode.end());
}

TEST (HarpFactoryPresets, EachBankUsesItsOwnFeature)
{
    const auto& list = getFactoryPresets();
    // The TIEMPO rule counts ratchet timing only when the fade differs from this default, so a
    // fade left at its default does not pass.
    const float defaultFade = getParamSpec (rowRatchetFade).defaultValue;

    // A check run on every preset of one bank; expectedCount can be below the bank's size. DEDOS
    // expects 11 of 12, and the SCALE rule for ADORNOS expects 4.
    struct Rule
    {
        const char* bank;
        const char* rule;
        int expectedCount;
        std::function<bool (const Preset&, const Tokens&)> holds;
    };
    const std::vector<Rule> rules {
        { "DEDOS", "sets a NOTE lane that picks a role", 11,
          [] (const Preset& p, const Tokens& t) { return t.has ("N") && playsSomething (p, laneNote); } },
        { "SURCOS", "sets two or more lanes, no two of one length", 12,
          [] (const Preset& p, const Tokens& t)
          {
              std::set<int> lengths;
              for (int lane : lanesSet (t))
                  lengths.insert (length (p, lane));
              // The lengths must all differ, so the set of lengths is as large as the number of
              // lanes. Lanes of lengths 4, 5 and 4 give a set of 2 against 3 lanes and fail.
              return lanesSet (t).size() >= 2 && lengths.size() == lanesSet (t).size();
          } },
        { "ADORNOS", "sets an ORNAMENT lane that ornaments", 12,
          [] (const Preset& p, const Tokens& t) { return t.has ("A") && playsSomething (p, laneOrnament); } },
        { "ADORNOS", "sets SCALE", 4,
          [] (const Preset&, const Tokens& t) { return t.has ("sc"); } },
        { "TIEMPO", "bends time: rubber, swing, or ratchet shape and fade", 12,
          [defaultFade] (const Preset& p, const Tokens&)
          {
              // Any one of rubber, swing, or the ratchet trio (shape set, fade moved, ratchet lane
              // playing) is enough.
              return value (p, rowRubber) != 0.0f || value (p, rowSwing) > 0.0f
                     || (value (p, rowRatchetShape) != 0.0f && value (p, rowRatchetFade) != defaultFade
                         && playsSomething (p, laneRatchet));
          } },
        { "ARCO", "turns the arc on", 12,
          [] (const Preset& p, const Tokens& t) { return t.has ("arc") && value (p, rowArcOn) == 1.0f; } },
        { "DOS MANOS", "plays two hands", 12,
          [] (const Preset& p, const Tokens& t) { return t.has ("hands") && value (p, rowHandsOn) == 1.0f; } },
        { "CANON", "plays a canon", 12,
          [] (const Preset& p, const Tokens& t) { return t.has ("canon") && value (p, rowCanonOn) == 1.0f; } },
        { "PULSO", "opens by pressure", 12,
          [] (const Preset& p, const Tokens& t)
          { return t.has ("open") && value (p, rowOpenSource) > 0.0f && value (p, rowOpenDepth) > 0.0f; } },
    };

    // A preset that fails its rule is named in the message, which is printed only when the count
    // is off.
    for (const auto& rule : rules)
    {
        int count = 0;
        juce::StringArray failing;
        for (int i = 1; i <= factory::numWrittenPresets; ++i)
            if (list[(size_t) i].bank == rule.bank)
            {
                if (rule.holds (list[(size_t) i], tokensOf (factory::presetText (i))))
                    ++count;
                else
                    failing.add (list[(size_t) i].name);
            }
        EXPECT_EQ (count, rule.expectedCount) << rule.bank << ": " << rule.rule << "; not: "
                                              << failing.joinIntoString (", ");
    }

    // CUERDAS walks each of the thirteen modes once.
    std::set<int> modes;
    // Presets 1 to 13 are CUERDAS; each writes "m", and their 13 mode values must all differ.
    for (int i = 1; i <= 13; ++i)
    {
        EXPECT_TRUE (tokensOf (factory::presetText (i)).has ("m")) << list[(size_t) i].name;
        modes.insert ((int) value (list[(size_t) i], rowMode));
    }
    EXPECT_EQ (modes.size(), 13u);
}

TEST (HarpFactoryPresets, PresetsKeepTheRowsNoPresetSetsAndStayInRange)
{
    // Rows that are performance, routing or host state. Every preset, INIT included, must leave
    // them at their defaults.
    const int kept[] = { rowHold, rowTempo, rowRun, rowCanonChannel, rowFreeze, rowOctUp, rowOctDown, rowHalf,
                         rowDouble, rowReverse, rowFill, rowRest, rowFreezeLength, rowChannelIn, rowChannelOut,
                         rowLowKey, rowHighKey, rowThru, rowClockOut };
    const auto defaults = defaultValues();
    for (const auto& p : getFactoryPresets())
    {
        for (int row : kept)
            EXPECT_EQ (value (p, row), defaults[(size_t) row]) << p.name << " " << getParamSpec (row).name;
        // Every row of every preset lies within its spec's min and max, bounds included.
        for (int row = 0; row < numParams; ++row)
        {
            const auto& spec = getParamSpec (row);
            EXPECT_GE (value (p, row), spec.min) << p.name << " " << spec.name;
            EXPECT_LE (value (p, row), spec.max) << p.name << " " << spec.name;
        }
    }
}

TEST (HarpFactoryPresets, NoTwoPresetsAreNearCopies)
{
    // Distance: the rows that differ plus the lanes that differ in any step. Two presets that
    // differ in fewer than four places would sound alike.
    const auto& list = getFactoryPresets();
    // Counts each differing row once, and each lane once however many of its steps differ.
    const auto distance = [] (const Preset& a, const Preset& b)
    {
        int d = 0;
        for (int row = 0; row < numParams; ++row)
            d += a.values[(size_t) row] != b.values[(size_t) row] ? 1 : 0;
        // Compares all stepsPerLane steps, not only those within the lane's length, so a
        // difference past the length still counts.
        for (int lane = 0; lane < numLanes; ++lane)
            for (int step = 0; step < stepsPerLane; ++step)
                if (a.lanes.at (lane, step) != b.lanes.at (lane, step))
                {
                    ++d;
                    break;
                }
        return d;
    };

    // Every unordered pair, INIT included: 110 * 109 / 2 = 5995 comparisons.
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            EXPECT_GE (distance (list[i], list[j]), 4) << list[i].name << " / " << list[j].name;
}
