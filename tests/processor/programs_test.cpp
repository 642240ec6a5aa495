/*
 * Tests the processor's program list and its three ways of loading a sound onto the tower and harp
 * halves: factory programs by index, host program choice, and ".rowandel" sibling preset files. A
 * fixture builds a fresh KeldTarnProcessor for each test, reads and writes parameters in plain
 * units, and collects status messages. The tests then check which parameters and which held state
 * each load replaces and which it keeps. They also check that every load is exactly one undo step,
 * and that bad indices or files change nothing. MIDI program changes and preset-stepping
 * controllers are driven through applyMidiLearn and a hand-run timer tick.
 */
#include "processor/PluginProcessor.h"

#include "harp/FactoryPresets.h"
#include "tower/FactoryPresets.h"
#include "processor/ProgramList.h"
#include "support/PendingSlotProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
namespace harp = keld::rowandel;
namespace tower = keld::tarn;

// INSTRUMENT is the last tower row: towerValues reads rows 0 to 82, and the tower-program test
// compares only rows below 82.
constexpr int instrumentRow = 82;
// The three INSTRUMENT choices, in the order of their plain values as set through setTower.
constexpr int theTower = 0, theHarp = 1, towerIntoHarp = 2;

/** The nine harp rows a program never replaces. */
constexpr std::array<int, 9> keptRows { harp::rowHold,   harp::rowTempo,    harp::rowRun,
                                        harp::rowChannelIn, harp::rowChannelOut, harp::rowLowKey,
                                        harp::rowHighKey, harp::rowThru,     harp::rowClockOut };

// A linear search is enough for nine rows; these rows are excluded from every whole-harp
// comparison.
bool isKept (int row)
{
    return std::find (keptRows.begin(), keptRows.end(), row) != keptRows.end();
}

// Momentary rows are performance keys that loads never write, so comparisons against preset values
// skip them too.
bool isMomentary (int row)
{
    return harp::getParamSpec (row).kind == keld::ParamKind::momentary;
}

/** Values for the kept rows that differ from every default. */
constexpr std::array<float, 9> keptValues { 1.0f, 150.0f, 1.0f, 3.0f, 4.0f, 20.0f, 100.0f, 1.0f, 1.0f };

// Each test gets a new processor and a private temporary folder. The GUI initialiser is declared
// first so the framework is up before the processor is built in the constructor body.
class Programs : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    juce::StringArray statuses;
    std::unique_ptr<KeldTarnProcessor> proc;
    // The temporary file only supplies a unique path; the constructor makes a directory there, and
    // the destructor removes it with everything the test wrote.
    juce::TemporaryFile folderHolder;
    juce::File folder;

    Programs()
    {
        proc = std::make_unique<KeldTarnProcessor>();
        // Every status message the processor emits is appended, so tests can count them and
        // compare their exact text.
        proc->statusCallback = [this] (const juce::String& s) { statuses.add (s); };
        folder = folderHolder.getFile();
        folder.createDirectory();
    }

    ~Programs() override { folder.deleteRecursively(); }

    // Parameters store a 0..1 value; converting through the parameter's own range gives the plain
    // value the specs and presets use.
    static float plainOf (const juce::RangedAudioParameter* p) { return p->convertFrom0to1 (p->getValue()); }

    float towerValue (int row) const { return plainOf (proc->towerParams[(size_t) row]); }
    float harpValue (int row) const { return plainOf (proc->harpParams[(size_t) row]); }

    // Going through setValueNotifyingHost takes the normal listener path, so hand-set values can
    // land in an undo transaction like a user's edits.
    void setTower (int row, float v)
    {
        auto* p = proc->towerParams[(size_t) row];
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    void setHarp (int row, float v)
    {
        auto* p = proc->harpParams[(size_t) row];
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    // Snapshots all 83 tower rows in plain units so whole states can be compared with == before
    // and after a load.
    keld::tarn::Values towerValues() const
    {
        keld::tarn::Values v {};
        for (int i = 0; i < 83; ++i)
            v[(size_t) i] = towerValue (i);
        return v;
    }

    // Snapshots all 69 harp rows the same way.
    keld::rowandel::Values harpValues() const
    {
        keld::rowandel::Values v {};
        for (int i = 0; i < 69; ++i)
            v[(size_t) i] = harpValue (i);
        return v;
    }

    // Every kept value differs from its default, so a load that reset a kept row would show up in
    // expectKeptRows.
    void setKeptRows()
    {
        for (size_t k = 0; k < keptRows.size(); ++k)
            setHarp (keptRows[k], keptValues[k]);
    }

    // The 1e-3 tolerance absorbs the round trip through each parameter's 0..1 mapping; the when
    // text names the load in failure messages.
    void expectKeptRows (const char* when) const
    {
        for (size_t k = 0; k < keptRows.size(); ++k)
            EXPECT_NEAR (harpValue (keptRows[k]), keptValues[k], 1.0e-3) << when << ": harp row " << keptRows[k];
    }

    /** A tolerance for comparing a plain value that went through a parameter's range. */
    static double tolerance (const keld::tarn::ParamSpec& row) { return 1.0e-4 * std::max (1.0f, row.max - row.min); }

    // Compares only the rows a load may replace, using a tolerance scaled to each row's range, for
    // example 1e-4 for a 0..1 row but 0.02 for a 200-wide row.
    void expectHarpValues (const harp::Values& expected, const char* when) const
    {
        for (int row = 0; row < 69; ++row)
        {
            if (isKept (row) || isMomentary (row))
                continue;
            EXPECT_NEAR (harpValue (row), expected[(size_t) row], tolerance (harp::getParamSpec (row)))
                << when << ": harp row " << row << " " << harp::getParamSpec (row).id;
        }
    }

    // Counts undoable transactions; every load test expects this to rise by exactly one, or by
    // none when the load is refused.
    int numSteps() const { return proc->undoManager.getUndoDescriptions().size(); }

    /** A held state that differs from every factory one in each field. */
    void makeHeldUnusual()
    {
        auto& h = proc->currentHeld;
        h.material.bells = { 40, 47, 52 };
        h.material.town = { { 50, 54, 57 } };
        h.townFromClip = true;
        h.clip = "a clip";
        // Non-default lane steps make both a lane reset and a lane preservation visible
        // afterwards.
        h.lanes.at (harp::laneNote, 3) = 7.0f;
        h.lanes.at (harp::laneRatchet, 0) = 3.0f;
        h.harpClip = "harp clip";
        h.name = "MINE";
        h.factory = 12;
    }

    // EXPECT rather than ASSERT, because a helper returning a value cannot use ASSERT; a failed
    // write is still reported.
    juce::File writeFile (const juce::String& name, const juce::String& text) const
    {
        auto f = folder.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText (text));
        return f;
    }

    // timerCallback is reached through the juce::Timer base, where it is public, so the deferred
    // work the timer does runs at once without a message loop.
    void tick() { static_cast<juce::Timer&> (*proc).timerCallback(); }
};

// Compares every Held field that loads touch, including myTouch, which makeHeldUnusual leaves as
// it was.
bool sameHeld (const KeldTarnProcessor::Held& a, const KeldTarnProcessor::Held& b)
{
    return a.name == b.name && a.factory == b.factory && a.material.town == b.material.town
        && a.material.bells == b.material.bells && a.material.myTouch == b.material.myTouch
        && a.townFromClip == b.townFromClip && a.clip == b.clip && a.lanes == b.lanes && a.harpClip == b.harpClip;
}
} // namespace

//==============================================================================
TEST_F (Programs, ListHoldsTowerPresetsThenHarpPresetsInNineBanks)
{
    // 149 programs: 40 tower sounds (0..39) followed by 109 harp sounds (40..148).
    const auto& programs = tower::getPrograms();
    ASSERT_EQ (programs.size(), 149u);
    EXPECT_EQ (proc->getNumPrograms(), 149);

    const auto& towerPresets = tower::getFactoryPresets();
    const auto& harpPresets = harp::getFactoryPresets();

    for (int i = 0; i < 149; ++i)
    {
        const auto& p = programs[(size_t) i];
        EXPECT_EQ (proc->getProgramName (i), p.name) << i;
        if (i < 40)
        {
            EXPECT_EQ (p.towerIndex, i);
            EXPECT_EQ (p.harpIndex, -1);
            EXPECT_EQ (p.bank, "THE TOWER");
            EXPECT_EQ (p.name, towerPresets[(size_t) i].name);
        }
        else
        {
            EXPECT_EQ (p.towerIndex, -1);
            // Program i maps to harp preset i - 39, so programs 40..148 cover harp presets 1..109
            // and harp preset 0 is never a program.
            EXPECT_EQ (p.harpIndex, i - 39) << "program 40 is harp preset 1";
            EXPECT_EQ (p.name, harpPresets[(size_t) (i - 39)].name);
            EXPECT_EQ (p.bank, harpPresets[(size_t) (i - 39)].bank);
        }
    }

    // The banks, each by its first and last program and the programs just outside it.
    const std::array<std::tuple<int, int, const char*>, 10> banks { {
        { 0, 39, "THE TOWER" }, { 40, 52, "CUERDAS" }, { 53, 64, "DEDOS" }, { 65, 76, "SURCOS" },
        { 77, 88, "ADORNOS" }, { 89, 100, "TIEMPO" }, { 101, 112, "ARCO" }, { 113, 124, "DOS MANOS" },
        { 125, 136, "CANON" }, { 137, 148, "PULSO" } } };
    // Checking the program just before each bank pins its start; each bank's end is pinned by the
    // next bank's start, and the last bank ends at 148, the list's end.
    for (const auto& [first, last, bank] : banks)
    {
        for (int i = first; i <= last; ++i)
            EXPECT_EQ (programs[(size_t) i].bank, bank) << i;
        if (first > 0)
        {
            EXPECT_NE (programs[(size_t) first - 1].bank, bank) << first;
        }
    }

    EXPECT_EQ (proc->getProgramName (0), "INIT");
    EXPECT_EQ (proc->getProgramName (39), "Night Autobahn");
    EXPECT_EQ (proc->getProgramName (40), "Snow on Wire");
    EXPECT_EQ (proc->getProgramName (148), "Sodium Light");
    // Names outside 0..148 come back empty rather than failing.
    EXPECT_EQ (proc->getProgramName (149), "");
    EXPECT_EQ (proc->getProgramName (-1), "");

    // A host's rename changes nothing.
    proc->changeProgramName (3, "RENAMED");
    // changeProgramName is ignored: names always come from the fixed list.
    EXPECT_EQ (proc->getProgramName (3), programs[3].name);
    // getPrograms returns a reference to the same list every time, so comparing addresses shows
    // that it is built once.
    EXPECT_EQ (&tower::getPrograms(), &programs) << "one list, built once";
}

TEST_F (Programs, InstrumentFollowsTheProgramsHalf)
{
    // INSTRUMENT before the load, then after programs 0 (INIT), 5 (a tower sound), 40 (a harp sound).
    struct Case { int before, program, after; };
    // Read the table this way: INIT always selects THE TOWER. A tower sound keeps TOWER INTO HARP
    // but turns THE HARP into THE TOWER. A harp sound selects THE HARP unless TOWER INTO HARP is
    // already set.
    const Case cases[] = {
        { theTower, 0, theTower },      { theTower, 5, theTower },      { theTower, 40, theHarp },
        { theHarp, 0, theTower },       { theHarp, 5, theTower },       { theHarp, 40, theHarp },
        { towerIntoHarp, 0, theTower }, { towerIntoHarp, 5, towerIntoHarp }, { towerIntoHarp, 40, towerIntoHarp },
    };

    for (const auto& c : cases)
    {
        setTower (instrumentRow, (float) c.before);
        // ASSERT first, so that a set value which failed to land on the intended choice is not
        // mistaken for a load failure.
        ASSERT_EQ ((int) towerValue (instrumentRow), c.before);
        proc->loadFactoryPreset (c.program);
        EXPECT_EQ ((int) towerValue (instrumentRow), c.after) << "from " << c.before << ", program " << c.program;
    }
}

TEST_F (Programs, HarpProgramReplacesOnlyTheHarpAndKeepsTheRigRows)
{
    setKeptRows();
    setHarp (harp::rowFreeze, 1.0f);       // a performance key held down
    setTower (tower::rowTempo, 133.0f);    // a tower value no harp program may touch
    makeHeldUnusual();
    const auto heldBefore = proc->currentHeld;
    const auto towerBefore = towerValues();

    // Program 40 is harp preset 1, hence index 1 below.
    proc->loadFactoryPreset (40);
    const auto& preset = harp::getFactoryPresets()[1];

    expectKeptRows ("program 40");
    expectHarpValues (preset.values, "program 40");
    EXPECT_EQ (harpValue (harp::rowFreeze), 1.0f) << "performance keys are never written";

    auto towerNow = towerValues();
    // INSTRUMENT is copied back before comparing, since a harp program may switch it from THE
    // TOWER to THE HARP.
    towerNow[(size_t) instrumentRow] = towerBefore[(size_t) instrumentRow];
    EXPECT_EQ (towerNow, towerBefore) << "only INSTRUMENT of the tower may change";

    const auto& held = proc->currentHeld;
    EXPECT_TRUE (held.lanes == preset.lanes);
    // A factory harp program clears the harp clip but keeps the tower's clip and townFromClip
    // flag.
    EXPECT_EQ (held.harpClip, "");
    EXPECT_EQ (held.name, preset.name);
    EXPECT_EQ (held.factory, 40);
    EXPECT_EQ (held.material.town, heldBefore.material.town) << "tower material untouched";
    EXPECT_EQ (held.material.bells, heldBefore.material.bells);
    EXPECT_TRUE (held.townFromClip);
    EXPECT_EQ (held.clip, "a clip");
}

TEST_F (Programs, TowerProgramsReplaceTheTowerAndOnlyInitResetsTheHarp)
{
    setKeptRows();
    setHarp (harp::rowRate, 9.0f);
    makeHeldUnusual();
    const auto lanesBefore = proc->currentHeld.lanes;
    const auto harpBefore = harpValues();

    // Program 5: the tower's values (INSTRUMENT apart) and material; the harp is left alone.
    proc->loadFactoryPreset (5);
    {
        const auto& preset = tower::getFactoryPresets()[5];
        // Rows 0..81 come straight from the preset; INSTRUMENT follows the rules tested in
        // InstrumentFollowsTheProgramsHalf.
        for (int row = 0; row < 82; ++row)
            EXPECT_NEAR (towerValue (row), preset.values[(size_t) row], tolerance (tower::getParamSpec (row))) << row;

        const auto& held = proc->currentHeld;
        EXPECT_EQ (held.material.town, preset.material.town);
        EXPECT_EQ (held.material.bells, preset.material.bells);
        // A tower program takes its material from the preset, so the clip link is dropped.
        EXPECT_FALSE (held.townFromClip);
        EXPECT_EQ (held.clip, "");
        EXPECT_TRUE (held.lanes == lanesBefore);
        EXPECT_EQ (held.harpClip, "harp clip");
        // A tower program other than INIT leaves every harp parameter and the harp lanes as they
        // were.
        EXPECT_EQ (harpValues(), harpBefore);
        EXPECT_EQ (held.name, preset.name);
        EXPECT_EQ (held.factory, 5);
    }

    // Program 0 (INIT) from TOWER INTO HARP: THE TOWER, harp defaults but for the rig, default lanes.
    setTower (instrumentRow, (float) towerIntoHarp);
    proc->loadFactoryPreset (0);
    EXPECT_EQ ((int) towerValue (instrumentRow), theTower);
    expectKeptRows ("program 0");
    expectHarpValues (harp::defaultValues(), "program 0");
    // INIT resets the lanes to a default-constructed material, unlike other tower programs.
    EXPECT_TRUE (proc->currentHeld.lanes == harp::Material {});
    EXPECT_EQ (proc->currentHeld.harpClip, "");
    EXPECT_EQ (proc->currentHeld.name, "INIT");
    EXPECT_EQ (proc->currentHeld.factory, 0);
    EXPECT_EQ (proc->currentHeld.material.town, tower::Material::makeDefault().town);
}

TEST_F (Programs, OneUndoRestoresAWholeProgramLoad)
{
    // Program 7 is a tower sound, program 60 a harp sound: undo each at once, with no timer run
    // in between, and both halves (parameters and held state) come back together.
    // Each load changes the tower's values (at least INSTRUMENT) and, but for 7, the harp's.
    for (const auto& [program, instrument] : { std::pair { 7, towerIntoHarp }, std::pair { 60, theTower }, std::pair { 0, towerIntoHarp } })
    {
        SCOPED_TRACE (program);
        setTower (instrumentRow, (float) instrument);
        setTower (tower::rowTempo, 97.0f);
        setHarp (harp::rowGate, 1.7f);
        setHarp (harp::rowMode, 4.0f);
        makeHeldUnusual();

        // Whatever was set by hand lands in a step of its own.
        proc->undoManager.beginNewTransaction ("by hand");
        // copyState flushes the hand-set parameter values into the state tree, so they are
        // recorded in the "by hand" transaction and not merged into the load's step.
        proc->apvts.copyState();

        const auto heldBefore = proc->currentHeld;
        const auto towerBefore = towerValues();
        const auto harpBefore = harpValues();
        const int stepsBefore = numSteps();

        proc->loadFactoryPreset (program);
        const auto heldAfter = proc->currentHeld;
        const auto towerAfter = towerValues();
        const auto harpAfter = harpValues();

        EXPECT_EQ (numSteps(), stepsBefore + 1);
        const auto name = proc->undoManager.getUndoDescription();
        // The description is "PRESET  " plus the program name, then the 0x1f control character;
        // anything after that character is not compared.
        EXPECT_TRUE (name.startsWith ("PRESET  " + proc->getProgramName (program) + juce::String::charToString (0x1f))) << name;
        EXPECT_NE (towerAfter, towerBefore);
        // Program 7 is a tower sound that leaves the harp alone, so only the other loads must
        // change harp values.
        EXPECT_TRUE (program == 7 || harpAfter != harpBefore);

        // A single undo must bring back parameters and held state together, with no timer tick in
        // between.
        ASSERT_TRUE (proc->undoManager.undo());
        EXPECT_TRUE (sameHeld (proc->currentHeld, heldBefore));
        EXPECT_EQ (towerValues(), towerBefore);
        EXPECT_EQ (harpValues(), harpBefore);

        ASSERT_TRUE (proc->undoManager.redo());
        EXPECT_TRUE (sameHeld (proc->currentHeld, heldAfter));
        EXPECT_EQ (towerValues(), towerAfter);
        EXPECT_EQ (harpValues(), harpAfter);
    }

    // The last load in the loop was INIT, redone, so its step is the one on top.
    EXPECT_EQ (proc->undoManager.getUndoDescription().upToFirstOccurrenceOf (juce::String::charToString (0x1f), false, false),
               "PRESET  INIT");
    EXPECT_EQ (tower::getPrograms()[7].name, "Houndstooth Engine");
}

TEST_F (Programs, LoadingPostsTheHeldStateAndForgetsTheRandomOriginal)
{
    // A random original held for comparison must be discarded by any program load.
    proc->originalTowerValues = tower::defaultValues();
    proc->showingOriginal = true;
    // Emptying both pending slots first means that any waiting value afterwards was posted by this
    // load.
    keld::PendingSlotProbe::forget (proc->towerEngine.pendingMaterial);
    keld::PendingSlotProbe::forget (proc->harpEngine.pendingLanes);

    // Program 45 is harp preset 6 (45 - 39).
    proc->loadFactoryPreset (45);

    EXPECT_FALSE (proc->originalTowerValues.has_value());
    EXPECT_FALSE (proc->showingOriginal);
    EXPECT_TRUE (proc->harpEngine.pendingLanes.isWaiting());
    EXPECT_TRUE (keld::PendingSlotProbe::lastPosted (proc->harpEngine.pendingLanes) == static_cast<const harp::Lanes&> (harp::getFactoryPresets()[6].lanes));
    // Even a harp program, which keeps the tower material, posts it again.
    EXPECT_TRUE (proc->towerEngine.pendingMaterial.isWaiting()) << "both halves are posted on every step";
}

TEST_F (Programs, OutOfRangeIndicesChangeNothing)
{
    makeHeldUnusual();
    const auto held = proc->currentHeld;
    const auto towerBefore = towerValues();

    // Negative, just past the end, far past the end, and the most negative int are all refused by
    // both entry points.
    for (const int index : { -1, 149, 1000, std::numeric_limits<int>::min() })
    {
        proc->loadFactoryPreset (index);
        proc->setCurrentProgram (index);
    }

    // A refused index opens no undo transaction at all.
    EXPECT_EQ (numSteps(), 0);
    EXPECT_TRUE (sameHeld (proc->currentHeld, held));
    EXPECT_EQ (towerValues(), towerBefore);
}

TEST_F (Programs, HostChoosingTheCurrentProgramReloadsOnlyARenamedSound)
{
    // A fresh processor reports program 0.
    EXPECT_EQ (proc->getCurrentProgram(), 0);

    proc->setCurrentProgram (7);
    EXPECT_EQ (proc->getCurrentProgram(), 7);
    EXPECT_EQ (proc->currentHeld.name, "Houndstooth Engine");
    const int steps = numSteps();

    // Choosing the program already current does nothing while the held name still matches its
    // program's name.
    proc->setCurrentProgram (7);
    EXPECT_EQ (numSteps(), steps) << "the same program under its own name: nothing";

    // A user preset (or a save) renames the sound; the host's choice then reloads program 7.
    proc->currentHeld.name = "X";
    proc->setCurrentProgram (7);
    EXPECT_EQ (numSteps(), steps + 1);
    EXPECT_EQ (proc->currentHeld.name, "Houndstooth Engine");

    proc->setCurrentProgram (8);
    EXPECT_EQ (proc->getCurrentProgram(), 8);
}

TEST_F (Programs, PresetFoldersLieUnderMusicAndAreNotCreated)
{
    // Both folders derive from the user's music folder; the getters only compute paths and must
    // not create directories.
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    const auto user = KeldTarnProcessor::getUserPresetFolder();
    const auto sibling = KeldTarnProcessor::getRowandelPresetFolder();

    EXPECT_EQ (user, music.getChildFile ("Harbrook").getChildFile ("KELD TARN").getChildFile ("Presets"));
    EXPECT_EQ (sibling, music.getChildFile ("Harbrook").getChildFile ("KELD ROWANDEL").getChildFile ("Presets"));
    EXPECT_FALSE (user.exists());
    EXPECT_FALSE (sibling.exists());
}

//==============================================================================
TEST_F (Programs, SiblingPresetLoadsOntoTheHarpAsOneStep)
{
    setKeptRows();
    setHarp (harp::rowFreeze, 1.0f);
    setHarp (harp::rowSwing, 0.8f);                 // not in the file: back to its default
    setTower (instrumentRow, (float) theTower);
    // Program 9 is a tower sound loaded with THE TOWER, so the sibling load below has to switch
    // INSTRUMENT.
    proc->loadFactoryPreset (9);
    makeHeldUnusual();
    // The factory number is set back to 9 after makeHeldUnusual so the sibling load can be shown
    // to keep it.
    proc->currentHeld.factory = 9;
    proc->undoManager.beginNewTransaction ("by hand");
    proc->apvts.copyState();

    const auto heldBefore = proc->currentHeld;
    const auto towerBefore = towerValues();
    const auto harpBefore = harpValues();
    const int stepsBefore = numSteps();

    const auto file = writeFile ("Glass Rain.rowandel",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<KELD_ROWANDEL>\n"
        "  <PARAM id=\"rate\" value=\"8\"/>\n"
        "  <PARAM id=\"octaves\" value=\"3\"/>\n"
        "  <PARAM id=\"gate\" value=\"1.25\"/>\n"
        "  <PARAM id=\"tempo\" value=\"61\"/>\n"           // a kept row: the file does not move it
        "  <PARAM id=\"freeze\" value=\"1\"/>\n"
        "  <PARAM id=\"harp_mode\" value=\"3\"/>\n"        // prefixed: not a sibling id
        "  <PARAM id=\"velocity\"/>\n"                     // no value
        "  <PARAM value=\"5\"/>\n"                         // no id
        "  <PARAM id=\"nosuch\" value=\"5\"/>\n"
        "  <OTHER id=\"strum\" value=\"0.9\"/>\n"          // any child with id and value counts
        "  <MATERIAL lane0=\"1.0000 2.0000 30.0000\" lane4=\"2.0000 -1.0000\" lane6=\"5.0000\" clip=\"Riff\"/>\n"
        "</KELD_ROWANDEL>\n");

    ASSERT_TRUE (proc->loadRowandelPreset (file));

    // Rows missing from the file go to their defaults. Only rate, octaves, gate and strum are
    // taken from the file: tempo is a kept row, freeze is momentary, and the rest lack a value, an
    // id or a known id.
    auto expected = harp::defaultValues();
    expected[harp::rowRate] = 8.0f;
    expected[harp::rowOctaves] = 3.0f;
    expected[harp::rowGate] = 1.25f;
    expected[harp::rowStrum] = 0.9f;
    expectHarpValues (expected, "sibling preset");
    expectKeptRows ("sibling preset");
    EXPECT_EQ (harpValue (harp::rowFreeze), 1.0f);

    // Loading a sibling preset from THE TOWER selects THE HARP.
    EXPECT_EQ ((int) towerValue (instrumentRow), theHarp);
    auto towerNow = towerValues();
    towerNow[(size_t) instrumentRow] = towerBefore[(size_t) instrumentRow];
    EXPECT_EQ (towerNow, towerBefore);

    const auto& held = proc->currentHeld;
    // The held name is the file name without its extension.
    EXPECT_EQ (held.name, "Glass Rain");
    EXPECT_EQ (held.factory, 9) << "a sibling preset keeps the program number";
    EXPECT_EQ (held.harpClip, "Riff");
    // lane0 is the note lane: its third value of 30 is clamped to 12, and step 3, which the file
    // does not give, falls back to 0 instead of the 7 set by makeHeldUnusual.
    EXPECT_EQ (held.lanes.at (harp::laneNote, 0), 1.0f);
    EXPECT_EQ (held.lanes.at (harp::laneNote, 1), 2.0f);
    EXPECT_EQ (held.lanes.at (harp::laneNote, 2), 12.0f) << "limited to the lane's range";
    EXPECT_EQ (held.lanes.at (harp::laneNote, 3), 0.0f) << "steps not given take the default";
    // lane4 is the ratchet lane, where -1 for step 1 ends as 1; lane6 is the ornament lane; the
    // velocity lane is absent, so it keeps its default 0.75.
    EXPECT_EQ (held.lanes.at (harp::laneRatchet, 0), 2.0f);
    EXPECT_EQ (held.lanes.at (harp::laneRatchet, 1), 1.0f);
    EXPECT_EQ (held.lanes.at (harp::laneOrnament, 0), 5.0f);
    EXPECT_EQ (held.lanes.at (harp::laneVelocity, 0), 0.75f);
    EXPECT_EQ (held.material.bells, heldBefore.material.bells) << "tower material untouched";
    EXPECT_TRUE (held.townFromClip);
    EXPECT_EQ (held.clip, "a clip");

    EXPECT_EQ (numSteps(), stepsBefore + 1);
    // Sibling loads are described with the file's name and a "(ROWANDEL)" tag, ahead of the same
    // separator character.
    EXPECT_TRUE (proc->undoManager.getUndoDescription().startsWith (
        "PRESET  Glass Rain  (ROWANDEL)" + juce::String::charToString (0x1f)));

    ASSERT_TRUE (proc->undoManager.undo());
    EXPECT_TRUE (sameHeld (proc->currentHeld, heldBefore));
    EXPECT_EQ (towerValues(), towerBefore);
    EXPECT_EQ (harpValues(), harpBefore);
}

TEST_F (Programs, SiblingPresetWithoutMaterialResetsTheLanes)
{
    makeHeldUnusual();
    setTower (instrumentRow, (float) towerIntoHarp);
    // A file with no MATERIAL element resets the lanes and the harp clip, rather than keeping the
    // held ones.
    const auto file = writeFile ("Plain.rowandel", "<KELD_ROWANDEL><PARAM id=\"mode\" value=\"2\"/></KELD_ROWANDEL>");

    ASSERT_TRUE (proc->loadRowandelPreset (file));
    EXPECT_TRUE (proc->currentHeld.lanes == harp::Material {});
    EXPECT_EQ (proc->currentHeld.harpClip, "");
    EXPECT_EQ (proc->currentHeld.name, "Plain");
    EXPECT_EQ (harpValue (harp::rowMode), 2.0f);
    EXPECT_EQ ((int) towerValue (instrumentRow), towerIntoHarp) << "TOWER INTO HARP stays";
}

TEST_F (Programs, SiblingPresetNumbersThatAreNotFiniteTakeTheDefault)
{
    setHarp (harp::rowGate, 1.5f);
    setHarp (harp::rowStrum, 0.9f);
    setHarp (harp::rowOctaves, 4.0f);
    // nan and inf are not finite, and 1e999 overflows to infinity when parsed, so all three give
    // defaults. -1e300 is finite, so it is clamped to rate's low end, 0.
    const auto file = writeFile ("Broken.rowandel",
        "<KELD_ROWANDEL><PARAM id=\"gate\" value=\"nan\"/><PARAM id=\"strum\" value=\"inf\"/>"
        "<PARAM id=\"octaves\" value=\"1e999\"/><PARAM id=\"rate\" value=\"-1e300\"/>"
        "<MATERIAL lane1=\"nan 1.0000 -inf\"/></KELD_ROWANDEL>");

    ASSERT_TRUE (proc->loadRowandelPreset (file));
    EXPECT_FLOAT_EQ (harpValue (harp::rowGate), harp::getParamSpec (harp::rowGate).defaultValue);
    EXPECT_FLOAT_EQ (harpValue (harp::rowStrum), harp::getParamSpec (harp::rowStrum).defaultValue);
    EXPECT_FLOAT_EQ (harpValue (harp::rowOctaves), harp::getParamSpec (harp::rowOctaves).defaultValue);
    EXPECT_EQ (harpValue (harp::rowRate), 0.0f) << "a finite number beyond the range is held at its end";

    const auto& lanes = proc->currentHeld.lanes;
    // In lane1, the octave lane, the nan and -inf steps must not survive as non-finite values; the
    // finite 1.0 between them is kept.
    for (int step = 0; step < harp::stepsPerLane; ++step)
        EXPECT_TRUE (std::isfinite (lanes.at (harp::laneOctave, step))) << step;
    EXPECT_EQ (lanes.at (harp::laneOctave, 1), 1.0f);
}

TEST_F (Programs, EveryCutOfASiblingPresetIsRefused)
{
    // A ".rowandel" cut anywhere before its root closes is not a preset: no step, nothing
    // changed. (Cut inside "<KELD_ROWANDEL" it used to load as the harp's defaults.)
    makeHeldUnusual();
    setHarp (harp::rowRate, 9.0f);
    const auto held = proc->currentHeld;
    const auto harpBefore = harpValues();

    const auto whole = writeFile ("Whole.rowandel",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
        "<KELD_ROWANDEL presetName=\"Whole\" version=\"1.0.0\">\r\n"
        "  <PARAM id=\"rate\" value=\"3.0\"/>\r\n"
        "  <PARAM id=\"gate\" value=\"1.25\"/>\r\n"
        "  <MATERIAL lane0=\"1.0000 2.0000 3.0000\" lane3=\"0.2500 1.0000\"\r\n"
        "            clip=\"Riff\"/>\r\n"
        "</KELD_ROWANDEL>\r\n");
    // The whole file is read back as bytes so prefixes of it can be written exactly.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    // Byte offset just past the closing root tag (16 characters); the text is ASCII, so character
    // and byte offsets agree. The trailing CR LF is never written.
    const auto closed = (size_t) (bytes.toString().lastIndexOf ("</KELD_ROWANDEL>") + 16);

    // The cut file grows a byte at a time (a plain stream: the framework's writes sync each one).
    const auto cut = folder.getChildFile ("Cut.rowandel");
    std::ofstream out (cut.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    std::vector<size_t> loaded;
    // Each pass tries a load with n bytes on disk, then writes byte n and flushes. So loads are
    // tried at every length from 0 (an empty file) up to one byte short of the closed root.
    for (size_t n = 0; n < closed; out.put (static_cast<const char*> (bytes.getData())[n++]), out.flush())
        if (proc->loadRowandelPreset (cut))
            loaded.push_back (n);
    EXPECT_TRUE (loaded.empty()) << loaded.size() << " cuts loaded, the first at " << (loaded.empty() ? 0 : loaded[0]);

    EXPECT_EQ (numSteps(), 0);
    EXPECT_TRUE (sameHeld (proc->currentHeld, held));
    EXPECT_EQ (harpValues(), harpBefore);

    // Closed, it loads.
    ASSERT_TRUE (proc->loadRowandelPreset (cut));
    EXPECT_EQ (harpValue (harp::rowRate), 3.0f);
    EXPECT_EQ (proc->currentHeld.harpClip, "Riff");
}

TEST_F (Programs, FilesThatAreNotSiblingPresetsAreRefusedWhole)
{
    makeHeldUnusual();
    setHarp (harp::rowRate, 9.0f);

    // Refused cases: a KELD_TARN preset, a root whose name only starts with KELD_ROWANDEL, non-XML
    // text, an empty file, a missing file, and a directory.
    const juce::File files[] = {
        writeFile ("Mine.tarn", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KELD_TARN presetName=\"Mine\">"
                                "<PARAM id=\"harp_rate\" value=\"2\"/><HARP lane0=\"3.0000\"/></KELD_TARN>"),
        writeFile ("Other.rowandel", "<KELD_ROWANDEL_X><PARAM id=\"rate\" value=\"2\"/></KELD_ROWANDEL_X>"),
        writeFile ("Text.rowandel", "rate=2 not xml at all"),
        writeFile ("Empty.rowandel", ""),
        folder.getChildFile ("Missing.rowandel"),
        folder,
    };

    const auto held = proc->currentHeld;
    const auto towerBefore = towerValues();
    const auto harpBefore = harpValues();

    for (const auto& f : files)
        EXPECT_FALSE (proc->loadRowandelPreset (f)) << f.getFileName();

    // Refusals open no undo step and leave both halves and the held state untouched.
    EXPECT_EQ (numSteps(), 0);
    EXPECT_TRUE (sameHeld (proc->currentHeld, held));
    EXPECT_EQ (towerValues(), towerBefore);
    EXPECT_EQ (harpValues(), harpBefore);
}

//==============================================================================
TEST_F (Programs, MidiProgramChangeAndPresetActionsLoadPrograms)
{
    // Program change 5 on channel 1, through the learn pass and the timer.
    {
        juce::MidiBuffer midi;
        // JUCE's programChange takes a 0-based program number, so program 5 selects list entry 5;
        // the learn pass only queues it until the timer runs.
        midi.addEvent (juce::MidiMessage::programChange (1, 5), 0);
        proc->applyMidiLearn (midi);
    }
    tick();
    EXPECT_EQ (proc->getCurrentProgram(), 5);
    EXPECT_EQ (proc->currentHeld.name, proc->getProgramName (5));
    ASSERT_EQ (statuses.size(), 1);
    // Program-change loads report "MIDI  |  PROGRAM n  |  " and the program name in capitals.
    EXPECT_EQ (statuses[0], "MIDI  |  PROGRAM 5  |  " + proc->getProgramName (5).toUpperCase());

    // NEXT PRESET and PREVIOUS PRESET on controllers 20 and 21, each fired by a rise through 64.
    constexpr int nextCc = 20, previousCc = 21;
    // Each controller's slot on channel 1 is linked to a preset action by storing the action's
    // value.
    proc->midiMap->linkSlots[(size_t) keld::MidiMap::slotOf (1, nextCc)].store (100001 + 1);
    proc->midiMap->linkSlots[(size_t) keld::MidiMap::slotOf (1, previousCc)].store (100002 + 1);

    // 127 then 0 is a single rise through 64 followed by a fall, so each call fires the action
    // exactly once and leaves the controller ready to fire again.
    const auto fire = [this] (int cc)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 127), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 0), 1);
        proc->applyMidiLearn (midi);
        tick();
    };

    struct Step { int cc; int from; int to; };
    const Step steps[] = {
        { nextCc, 5, 6 },
        { previousCc, 6, 5 },
        { nextCc, 148, 0 },        // wraps forward
        { previousCc, 0, 148 },    // wraps back
        { nextCc, 39, 40 },        // from the tower's last program into the harp's first
    };

    for (const auto& s : steps)
    {
        // Each step starts from its own program, loading it directly only when needed; statuses
        // are cleared afterwards so exactly one message is expected from the fire.
        if (proc->getCurrentProgram() != s.from)
            proc->loadFactoryPreset (s.from);
        statuses.clear();

        fire (s.cc);
        EXPECT_EQ (proc->getCurrentProgram(), s.to) << "from " << s.from;
        EXPECT_EQ (proc->currentHeld.name, proc->getProgramName (s.to));
        ASSERT_EQ (statuses.size(), 1);
        // Preset-stepping statuses carry only the capitalised program name, with no "PROGRAM n"
        // part.
        EXPECT_EQ (statuses[0], "MIDI  |  " + proc->getProgramName (s.to).toUpperCase());
    }

    // Program changes switched off: the filter drops them before they reach the map.
    proc->midiSettings.programChange.store (false);
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, 9), 0);
        // filterMidi runs before the learn pass, as it would in processing, and drops the program
        // change when the setting is off.
        proc->filterMidi (midi);
        proc->applyMidiLearn (midi);
    }
    tick();
    // The program is still 40, where the last preset step left it.
    EXPECT_EQ (proc->getCurrentProgram(), 40);
}
