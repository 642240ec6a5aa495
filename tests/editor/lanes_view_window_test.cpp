// The lanes view inside the editor: the editor's poll repaints only what changed in it (nothing
// while it is still), and drawing and the lane menu through the real window each make one named
// undo step, the editor's own gesture naming leaving them alone.
#include "editor/EditorWindow.h"

#include "harp/Params.h"
#include "harp_ui/HarpPage.h"
#include "tower/Params.h"

#include <gtest/gtest.h>

namespace
{
using namespace keld::test;
using namespace keld::rowandel;
namespace ui = keld::test::ui;
using keld::rowandel::ui::HarpPage;
using keld::rowandel::ui::LanesView;

class LanesViewPolling : public EditorTest
{
protected:
    KeldTarnEditor& openOnLanes()
    {
        setTower (processor(), keld::tarn::rowInstrument, keld::tarn::instrumentHarp);
        auto& editor = open();
        rig.setVisible (true);
        editor.harpPage->showPage (HarpPage::lanesPage);
        editor.timerCallback();
        editor.timerCallback();
        return editor;
    }

    /** Where cell `step` of `lane` lies in the rig. */
    juce::Rectangle<int> cellInRig (KeldTarnEditor& editor, int lane, int step)
    {
        auto& view = editor.harpPage->lanes;
        return rig.getLocalArea (&view, LanesView::cellBounds (lane, step, view.getWidth()).getSmallestIntegerContainer());
    }

    juce::Rectangle<int> laneInRig (KeldTarnEditor& editor, int lane)
    {
        return cellInRig (editor, lane, 0).getUnion (cellInRig (editor, lane, stepsPerLane - 1));
    }
};

TEST_F (LanesViewPolling, AStillGridRepaintsNothingAndAMovingStepOnlyItsCells)
{
    auto& editor = openOnLanes();
    editor.harpPage->panel.view.laneSteps = { 3, 3, -1, 5, 0, 0, 0 };
    editor.timerCallback();

    auto& repaints = Repaints::of (rig);
    for (int tick = 0; tick < 5; ++tick)
        editor.timerCallback();
    EXPECT_TRUE (repaints.areas.isEmpty()) << repaints.areas.getBounds().toString();

    // NOTE moves from step 3 to 4: those two cells, no more.
    editor.harpPage->panel.view.laneSteps = { 4, 3, -1, 5, 0, 0, 0 };
    editor.timerCallback();
    const auto moved = cellInRig (editor, laneNote, 3).getUnion (cellInRig (editor, laneNote, 4)).expanded (3);
    EXPECT_FALSE (repaints.areas.isEmpty());
    for (const auto& area : repaints.areas)
        EXPECT_TRUE (moved.contains (area)) << area.toString() << " outside " << moved.toString();
    EXPECT_TRUE (repaints.areas.containsRectangle (cellInRig (editor, laneNote, 3)));
    EXPECT_TRUE (repaints.areas.containsRectangle (cellInRig (editor, laneNote, 4)));

    // A step changed elsewhere (undo, a clip): its lane only, within one tick.
    repaints.areas.clear();
    processor().currentHeld.lanes.at (laneGate, 20) = 0.0f;
    editor.timerCallback();
    EXPECT_FALSE (repaints.areas.isEmpty());
    for (const auto& area : repaints.areas)
        EXPECT_TRUE (laneInRig (editor, laneGate).expanded (3).contains (area)) << area.toString();

    // A lane's LENGTH: that lane (and the LENGTH field showing the number).
    repaints.areas.clear();
    setHarp (processor(), laneLengthRow (laneChance), 5.0f);
    editor.timerCallback();
    EXPECT_FALSE (repaints.areas.isEmpty());
    auto& field = editor.harpPage->lanes.lengthSliders[(size_t) laneChance];
    const auto fieldInRig = rig.getLocalArea (&field, field.getLocalBounds());
    for (const auto& area : repaints.areas)
        EXPECT_TRUE (laneInRig (editor, laneChance).expanded (3).contains (area) || fieldInRig.contains (area)) << area.toString();

    repaints.areas.clear();
    editor.timerCallback();
    EXPECT_TRUE (repaints.areas.isEmpty());
    rig.setCachedComponentImage (nullptr);
}

//==================================================================================================
class LanesViewInTheWindow : public EditorWindowTest
{
protected:
    LanesView& showLanes()
    {
        setTower (rig.processor, keld::tarn::rowInstrument, keld::tarn::instrumentHarp);
        editor().timerCallback();
        editor().harpPage->showPage (HarpPage::lanesPage);
        settle();
        return editor().harpPage->lanes;
    }

    static juce::Point<float> cell (int lane, int step, int dy = 10)
    {
        return { 148.0f + 24.625f * (float) step + 12.0f, (float) (38 + 25 * lane + dy) };
    }
};

TEST_F (LanesViewInTheWindow, ADrawingAndAMenuChangeAreTwoStepsUndoneOneByOne)
{
    auto& view = showLanes();
    const int before = steps();

    // A stroke down the CHANCE lane over six steps.
    screen->drag (view, cell (laneChance, 2, 2), { 24.625f * 6.0f, 18.0f }, ui::leftButton(), 3);
    runPastTheNamings(); // past the editor's late naming of the press
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (newest(), "CHANCE  DRAWN");
    const auto drawn = rig.processor.currentHeld.lanes;
    for (int i = 2; i <= 8; ++i)
        EXPECT_LT (drawn.at (laneChance, i), 1.0f) << i;

    // The lane menu from the label column's gap beside CHANCE: TURN OFF.
    screen->click (view, { 100.0f, (float) (38 + 25 * laneChance + 2) }, ui::rightButton());
    chooseInMenu (1);
    runPastTheNamings();
    EXPECT_EQ (rig.processor.harpRaw[(size_t) laneOnRow (laneChance)]->load(), 0.0f);
    EXPECT_EQ (steps(), before + 2);
    EXPECT_EQ (newest(), "CHANCE  OFF");

    undo().undo();
    EXPECT_EQ (rig.processor.harpRaw[(size_t) laneOnRow (laneChance)]->load(), 1.0f);
    EXPECT_TRUE (rig.processor.currentHeld.lanes == drawn) << "the drawing stays";
    undo().undo();
    EXPECT_TRUE (rig.processor.currentHeld.lanes.isNeutral (laneChance));
}
} // namespace
