// The RESET panel: its words and groups, and for every part the rows and material it puts back and
// everything it keeps, as one named undo step that UNDO takes back.
#include "editor/DockTest.h"

#include "editor/EditorSettings.h"
#include "tower/Params.h"

#include <set>

namespace
{
using namespace keld::test;
namespace tarn = keld::tarn;
namespace harp = keld::rowandel;

class ResetPanel : public DockTest
{
protected:
    // Records a failure when the editor has no reset panel.
    tarn::ui::RandomDock& panel()
    {
        EXPECT_NE (e.resetPanel, nullptr);
        return *e.resetPanel;
    }
};

TEST_F (ResetPanel, WordsGroupsAndFirstTicks)
{
    struct Case
    {
        int instrument;
        juce::StringArray quicks;
        juce::StringArray ticked;
    };
    // These are the seven lane parts, which start ticked for instrument 1.
    const juce::StringArray lanes { "NOTE", "OCTAVE", "VELOCITY", "GATE", "RATCHET", "CHANCE", "ORNAMENT" };
    const Case cases[] = {
        { 0, { "THE RINGING", "EVERYTHING" }, { "METHODS", "CARDS", "RINGERS", "ROPE" } },
        { 1, { "THE LANES", "EVERYTHING" }, lanes },
        { 2, { "THE RINGING", "THE LANES", "EVERYTHING" }, { "METHODS", "CARDS", "RINGERS", "ROPE" } },
    };
    for (const auto& c : cases)
    {
        setInstrument (c.instrument);
        // Removing the stored "reset" setting makes each instrument open with its first ticks.
        e.settings->removeValue ("reset");
        // The RESET key opens the panel here, and the second click at the end of the loop closes
        // it again.
        e.resetKey.onClick();
        auto& p = panel();
        juce::StringArray quicks, ticked, chips;
        for (const auto& q : p.quicks)
            quicks.add (q.first->getButtonText());
        for (const auto& chip : p.chips)
        {
            chips.add (chip->name);
            if (chip->getToggleState())
                ticked.add (chip->name);
            EXPECT_EQ (chip->getTooltip(), tarn::parts::partTip (chip->name));
        }
        EXPECT_EQ (chips, tarn::parts::partsFor (c.instrument));
        EXPECT_EQ (quicks, c.quicks);
        EXPECT_EQ (ticked, c.ticked);
        // The last quick button is EVERYTHING.
        EXPECT_EQ (p.quicks.back().first->getTooltip(), "Tick everything");
        e.resetKey.onClick();
    }

    e.toggleResetPanel();
    auto& p = panel();
    EXPECT_EQ (p.words.title, "RESET");
    EXPECT_EQ (p.rollButton.getButtonText(), "RESET");
    EXPECT_EQ (p.rollButton.getTooltip(), "RESET (RETURN): what is ticked goes back to the start, as one undo step");
    EXPECT_EQ (p.closeButton.getButtonText(), "CANCEL");
    EXPECT_EQ (p.closeButton.getTooltip(), "CANCEL (ESC): nothing changes. The RESET key opens it again");
    EXPECT_EQ (p.words.hint,
               "EVERYTHING ELSE STAYS (KEY, SCALE, HOLD, CHANNELS, THE MIDI MAP, MY PRESETS, SKIN, SIZE). UNDO TAKES IT BACK.");
    EXPECT_FALSE (p.amount.isVisible());
    EXPECT_FALSE (p.originalButton.isVisible());
    EXPECT_TRUE (e.resetKey.getToggleState());
    // A timer tick must not show ORIGINAL on the reset panel.
    e.timerCallback();
    EXPECT_FALSE (p.originalButton.isVisible()) << "the tick leaves the panel's ORIGINAL alone";
}

//==================================================================================================
/** What RESET of one part must put back: its tower and harp rows (all others stay) and whether it
    touches each share of the material. */
struct PartReset
{
    // The part name is the one passed to resetParts, and it also appears in the undo step's name.
    const char* part;
    std::set<int> towerRows;
    std::set<int> harpRows;
    // Each flag marks one share of the material that the part resets.
    bool town = false, bells = false, cards = false, methods = false;
    // The lane index is -1 when the part resets no lane.
    int lane = -1;
};

std::set<int> towerRowsOf (const char* part)
{
    std::set<int> rows;
    for (int r = 0; r < tarn::numParams; ++r)
        if (tarn::partOf (r) == part)
            rows.insert (r);
    return rows;
}

// The listed fields are collected for each of four ringers, and the rows in "more" are added
// unchanged.
std::set<int> ringerFields (std::initializer_list<int> fields, std::initializer_list<int> more = {})
{
    std::set<int> rows (more);
    for (int r = 0; r < 4; ++r)
        for (int f : fields)
            rows.insert (tarn::ringerRow (r, f));
    return rows;
}

TEST_F (ResetPanel, EachPartPutsBackItsRowsAndMaterialAndKeepsTheRest)
{
    using namespace tarn;
    const PartReset table[] = {
        { "BELLS", { 3, 4, 5, 6 }, {}, false, true },
        { "ROPE", { 10, 11, 12, 13 }, {} },
        { "RINGERS", ringerFields ({ fieldOn, fieldRate, fieldOctave, fieldGate, fieldVelocity }), {} },
        { "CARDS", ringerFields ({ fieldCard, fieldShift, fieldPulses, fieldSteps, fieldRotate }), {}, false, false, true },
        { "METHODS", ringerFields ({ fieldMethod, fieldStrum }, { rowTouch, 74, 76, 78, 80 }), {}, false, false, false, true },
        { "TOWN", {}, {}, true },
        { "MODE", {}, { 0, 2, 3 } },
        { "TIME", {}, { 1, 4, 5, 10, 28, 29, 30, 31 } },
        { "ARC", {}, { 34, 35, 36, 37, 38, 39, 40, 41 } },
        { "HANDS", {}, { 42, 43, 45 } },  // never LEFT CHANNEL (44)
        { "CANON", {}, { 46, 47, 48, 49, 51 } }, // never CANON CHANNEL (50)
        { "NOTE", {}, { 14, 21 }, false, false, false, false, 0 },
        { "OCTAVE", {}, { 15, 22 }, false, false, false, false, 1 },
        { "VELOCITY", {}, { 16, 23 }, false, false, false, false, 2 },
        { "GATE", {}, { 17, 24 }, false, false, false, false, 3 },
        { "RATCHET", {}, { 18, 25 }, false, false, false, false, 4 },
        { "CHANCE", {}, { 19, 26 }, false, false, false, false, 5 },
        { "ORNAMENT", {}, { 20, 27 }, false, false, false, false, 6 },
    };
    // Everything is first moved off its default so that any reset becomes visible.
    farFromDefaults();
    const auto start = soundOf (processor());

    for (const auto& t : table)
    {
        // Every part with tower rows except METHODS must list exactly the rows that partOf assigns
        // to it.
        if (t.towerRows.size() > 0 && juce::String (t.part) != "METHODS")
        {
            EXPECT_EQ (towerRowsOf (t.part), t.towerRows) << t.part;
        }
        const int stepsBefore = steps();
        // Each part is reset alone, and it must add one undo step named "RESET  " (with two
        // spaces) followed by the part.
        e.resetParts ({ t.part });
        EXPECT_EQ (steps(), stepsBefore + 1) << t.part;
        EXPECT_EQ (newest(), juce::String ("RESET  ") + t.part);
        const auto now = soundOf (processor());

        for (int row = 0; row < numParams; ++row)
        {
            const auto& s = getParamSpec (row);
            // Rows owned by the part return to their default, and every other row keeps its start
            // value.
            EXPECT_FLOAT_EQ (now.tower[(size_t) row], t.towerRows.count (row) ? s.defaultValue : start.tower[(size_t) row])
                << t.part << ": " << s.name;
        }
        for (int row = 0; row < harp::numParams; ++row)
        {
            const auto& s = harp::getParamSpec (row);
            EXPECT_FLOAT_EQ (now.harp[(size_t) row], t.harpRows.count (row) ? s.defaultValue : start.harp[(size_t) row])
                << t.part << ": HARP " << s.name;
        }

        const auto& m = now.held.material;
        const auto& was = start.held.material;
        EXPECT_EQ (m.town, t.town ? Material::makeDefault().town : was.town) << t.part;
        // Resetting TOWN also clears townFromClip, while every other part leaves it set.
        EXPECT_EQ (now.held.townFromClip, ! t.town) << t.part;
        EXPECT_EQ (now.held.clip, "groove") << "the clip's name stays";
        EXPECT_EQ (m.bells, t.bells ? std::vector<int> {} : was.bells) << t.part;
        for (size_t r = 0; r < 4; ++r)
        {
            EXPECT_EQ (m.cards[r], t.cards ? Card {} : was.cards[r]) << t.part;
            EXPECT_EQ (m.ringerClips[r], t.methods ? RingerClip {} : was.ringerClips[r]) << t.part;
        }
        EXPECT_EQ (m.myTouch, t.methods ? std::string() : was.myTouch) << t.part;
        for (int lane = 0; lane < harp::numLanes; ++lane)
            for (int step = 0; step < harp::stepsPerLane; ++step)
                EXPECT_EQ (now.held.lanes.at (lane, step),
                           lane == t.lane ? harp::laneNeutralValues[(size_t) lane] : start.held.lanes.at (lane, step))
                    << t.part << " lane " << lane;

        // Undoing after each part makes every row of the table start from the same sound.
        processor().undoManager.undo();
        EXPECT_TRUE (sameSound (soundOf (processor()), start)) << t.part;
    }
}

TEST_F (ResetPanel, EverythingAtOnceIsOneStep)
{
    setInstrument (tarn::instrumentTowerIntoHarp);
    farFromDefaults();
    const auto start = soundOf (processor());
    e.toggleResetPanel();
    panel().pick (tarn::parts::partsFor (tarn::instrumentTowerIntoHarp));
    const int stepsBefore = steps();
    panel().roll();
    EXPECT_EQ (steps(), stepsBefore + 1);
    // The step's name lists every part of instrument 2, joined by spaces.
    const auto label = "RESET  " + tarn::parts::partsFor (2).joinIntoString (" ");
    EXPECT_EQ (newest(), label);
    EXPECT_EQ (panel().message, label + "  (UNDO takes it back)");
    // The panel stays open after the reset, and its message adds the UNDO hint.
    EXPECT_TRUE (e.resetPanelOpen()) << "the panel stays open";

    // What no part holds stays: KEY, SCALE, INPUT, TEMPO, the channels, HOLD, LANES, the rig.
    const auto now = soundOf (processor());
    // These rows belong to no part, so even a full reset keeps them.
    for (int row : { 0, 1, 2, 7, 8, 9, 14, 15, 23, 36, 49, 62, 69, 70, 71, 72, 73, 75, 77, 79, 81 })
        EXPECT_EQ (now.tower[(size_t) row], start.tower[(size_t) row]) << tarn::getParamSpec (row).name;
    for (int row : { 6, 7, 8, 9, 11, 12, 13, 32, 33, 44, 50, 60, 61, 62, 63, 64, 65, 66, 67, 68 })
        EXPECT_EQ (now.harp[(size_t) row], start.harp[(size_t) row]) << harp::getParamSpec (row).name;

    processor().undoManager.undo();
    EXPECT_TRUE (sameSound (soundOf (processor()), start));
}

TEST_F (ResetPanel, NothingTickedChangesNothing)
{
    e.toggleResetPanel();
    panel().pick ({});
    // With nothing ticked the RESET button is disabled, and calling resetParts directly only sets
    // the message without adding an undo step.
    EXPECT_FALSE (panel().rollButton.isEnabled());
    const int stepsBefore = steps();
    e.resetParts ({});
    EXPECT_EQ (panel().message, "NOTHING TICKED");
    EXPECT_EQ (steps(), stepsBefore);
}

TEST_F (ResetPanel, ResetLeavesTheRandomStoresAlone)
{
    farFromDefaults();
    const auto start = soundOf (processor());
    e.toggleRandomDock();
    e.randomDock->pick (tarn::parts::towerParts());
    e.randomDock->roll();

    e.toggleResetPanel();
    // Opening the reset panel closes the random dock.
    EXPECT_FALSE (e.randomDockOpen());
    e.resetParts ({ "ROPE", "TOWN" });
    e.toggleRandomDock();
    // After a reset, the random dock still offers ORIGINAL, and it brings back the sound from
    // before the roll.
    EXPECT_TRUE (e.randomDock->originalButton.isVisible());
    e.randomDock->originalButton.onClick();
    EXPECT_TRUE (sameSound (soundOf (processor()), start));
}

TEST_F (ResetPanel, TicksSurviveClosingAndTheHiddenAmountIsKept)
{
    e.toggleResetPanel();
    // The state reads amount|parts, and the amount is kept even though its slider is hidden.
    panel().setState ("35|TOWN BELLS");
    e.toggleResetPanel();
    // The parts are stored in panel order rather than in the order they were given.
    EXPECT_EQ (tarn::settings::open()->getValue ("reset"), "35|BELLS TOWN");
    e.toggleResetPanel();
    EXPECT_EQ (panel().getState(), "35|BELLS TOWN");
    // Return resets what is ticked.
    EXPECT_TRUE (panel().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (newest(), "RESET  BELLS TOWN");
}
} // namespace
