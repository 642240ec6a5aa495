// Mouse gestures as named undo steps, through a real window: each gesture is one step named after
// what it changed, undone by one press, whatever the parameter tree's late recording, the combo
// box's separate list window or the wheel do.
#include "editor/EditorWindow.h"

#include "harp/Params.h"
#include "tower/Params.h"

namespace
{
using namespace keld::test;
namespace tarn = keld::tarn;
namespace harp = keld::rowandel;

class Gestures : public EditorWindowTest
{
protected:
    /** A point of the header where nothing but the content's own surface lies. */
    const juce::Point<float> ground { 30.0f, 56.0f };

    float harpRaw (int row) { return processor().harpRaw[(size_t) row]->load(); }

    void showHarpPage()
    {
        setTower (processor(), tarn::rowInstrument, (float) tarn::instrumentHarp);
        editor().timerCallback();
        ASSERT_TRUE (editor().harpPageShowing());
        settle();
    }
};

//==================================================================================================
TEST_F (Gestures, TheHeadersGroundIsTheContentsOwnSurface)
{
    EXPECT_EQ (editor().content.getComponentAt (ground.roundToInt()), &editor().content);
}

TEST_F (Gestures, AKnobDragIsOneStepNamedAfterTheKnobWithBothTexts)
{
    auto& knob = editor().swingKnob;
    const float before = raw (tarn::rowSwing);
    settle();
    const int stepsBefore = steps();

    screen->drag (knob, { 22, 22 }, { 0, -40 }, ui::leftButton());

    const float after = raw (tarn::rowSwing);
    ASSERT_GT (after, before);
    EXPECT_EQ (newest(), "SWING  " + towerText (tarn::rowSwing, before) + " > " + towerText (tarn::rowSwing, after));
    EXPECT_EQ (steps(), stepsBefore + 1);

    undo().undo();
    EXPECT_EQ (raw (tarn::rowSwing), before);
}

TEST_F (Gestures, AKnobDraggedBackToWhereItStartedIsACHANGE)
{
    auto& knob = editor().swingKnob;
    const float before = raw (tarn::rowSwing);
    settle();

    screen->press (knob, { 22, 22 }, ui::leftButton());
    screen->dragTo (knob, { 22, -18 }, ui::leftButton());
    runPastTheNamings(); // the tree records the way up meanwhile (its timer runs at least every 500 ms)
    screen->dragTo (knob, { 22, 22 }, ui::leftButton());
    screen->release (knob, { 22, 22 }, ui::leftButton());

    EXPECT_EQ (raw (tarn::rowSwing), before);
    EXPECT_EQ (newest(), "CHANGE");
}

TEST_F (Gestures, ASwitchClickedAfterAWhileIsNamedAtOnce)
{
    run (1200); // a while: the tree's timer, finding nothing to record, slows down (20 ms a turn, to 500 ms);
                // the click is named at once however far it got
    const int stepsBefore = steps();

    screen->click (editor().latchButton, { 10, 10 }, ui::leftButton());

    EXPECT_EQ (raw (tarn::rowLatch), 1.0f);
    EXPECT_EQ (newest(), "LATCH  " + towerText (tarn::rowLatch, 0.0f) + " > " + towerText (tarn::rowLatch, 1.0f));
    EXPECT_EQ (steps(), stepsBefore + 1);

    undo().undo();
    EXPECT_EQ (raw (tarn::rowLatch), 0.0f);
}

TEST_F (Gestures, AChoiceInAComboBoxsListIsOneNamedStep)
{
    const int method = tarn::ringerRow (0, tarn::fieldMethod);
    setTower (processor(), method, 1.0f); // HUNT
    settle();
    const int stepsBefore = steps();

    auto& box = editor().rows[0].methodBox;
    screen->click (box, { 20, 10 }, ui::leftButton());
    runPastTheNamings(); // the list opens; the release's namings pass with nothing to name
    chooseInMenu (1); // HUNT is highlighted: one down is BOB
    run (50);

    EXPECT_EQ (raw (method), 2.0f);
    EXPECT_EQ (newest(), "METHOD A  HUNT > BOB");
    EXPECT_EQ (steps(), stepsBefore + 1);

    undo().undo();
    EXPECT_EQ (raw (method), 1.0f);
}

TEST_F (Gestures, AComboBoxChangedFromTheKeyboardIsAStepOfItsOwn)
{
    const int method = tarn::ringerRow (0, tarn::fieldMethod);
    auto& box = editor().rows[0].methodBox;
    screen->click (box, { 20, 10 }, ui::leftButton());
    chooseInMenu (1); // BOB (the default) to GRANDSIRE, named
    ASSERT_EQ (newest(), "METHOD A  BOB > GRANDSIRE");

    box.grabKeyboardFocus();
    ASSERT_TRUE (box.hasKeyboardFocus (false));
    EXPECT_TRUE (key (juce::KeyPress::downKey, {}));
    run (100);

    EXPECT_EQ (newest(), "METHOD A  GRANDSIRE > ADD");
    undo().undo();
    EXPECT_EQ (raw (method), 3.0f); // GRANDSIRE: the choice from the list is a step of its own
    undo().undo();
    EXPECT_EQ (raw (method), 2.0f);
}

TEST_F (Gestures, ASwitchToggledFromTheKeyboardIsAStepOfItsOwn)
{
    screen->click (editor().latchButton, { 10, 10 }, ui::leftButton()); // LATCH on, a step
    ASSERT_TRUE (editor().latchButton.hasKeyboardFocus (false));

    EXPECT_TRUE (key (juce::KeyPress::returnKey, {}));
    run (100);

    EXPECT_EQ (raw (tarn::rowLatch), 0.0f);
    EXPECT_EQ (newest(), "LATCH  " + towerText (tarn::rowLatch, 1.0f) + " > " + towerText (tarn::rowLatch, 0.0f));
    undo().undo();
    EXPECT_EQ (raw (tarn::rowLatch), 1.0f);
}

//==================================================================================================
TEST_F (Gestures, ABurstOfWheelTurnsIsOneStepOfItsOwnAfterAReset)
{
    // ROPE set back to its defaults: a named step. SWING is one of its knobs.
    setTower (processor(), tarn::rowSwing, 0.4f);
    setTower (processor(), tarn::rowHuman, 0.7f);
    settle();
    editor().applyModuleChoice ("ROPE", { tarn::rowSwing, tarn::rowHuman }, {}, 1);
    ASSERT_EQ (newest(), "RESET  ROPE");
    const int stepsBefore = steps();

    auto& knob = editor().swingKnob;
    for (int turn = 0; turn < 3; ++turn)
        wheel (knob, { 22, 22 }, 0.1f);

    const float after = raw (tarn::rowSwing);
    ASSERT_GT (after, 0.0f);
    EXPECT_EQ (steps(), stepsBefore + 1);
    EXPECT_EQ (newest(), "SWING  " + towerText (tarn::rowSwing, 0.0f) + " > " + towerText (tarn::rowSwing, after));

    undo().undo(); // the turns only
    EXPECT_EQ (raw (tarn::rowSwing), 0.0f);
    EXPECT_NEAR (raw (tarn::rowHuman), tarn::getParamSpec (tarn::rowHuman).defaultValue, 1e-6f);
    EXPECT_EQ (newest(), "RESET  ROPE");
    undo().undo();
    EXPECT_NEAR (raw (tarn::rowHuman), 0.7f, 1e-6f);
}

TEST_F (Gestures, AWheelBurstEndsWithAPauseAnotherKnobOrAPress)
{
    auto& swing = editor().swingKnob;
    auto& human = editor().humanKnob;
    struct Case { const char* what; std::function<void()> between; int newSteps; };
    for (const auto& c : std::vector<Case> {
             { "turns in a row", [] {}, 1 },
             { "a pause", [] { run (900); }, 2 },
             { "another knob", [&] { wheel (human, { 22, 22 }, 0.1f); }, 3 },
             { "a press", [&] { screen->click (editor().content, ground, ui::leftButton()); }, 2 },
         })
    {
        SCOPED_TRACE (c.what);
        setTower (processor(), tarn::rowSwing, 0.0f);
        settle();
        const int stepsBefore = steps();
        wheel (swing, { 22, 22 }, 0.1f);
        c.between();
        wheel (swing, { 22, 22 }, 0.1f);
        EXPECT_EQ (steps(), stepsBefore + c.newSteps);
        EXPECT_EQ (newest().upToFirstOccurrenceOf ("  ", false, false), "SWING");
    }
}

TEST_F (Gestures, AWheelTurnThatMovesNothingMakesNoStep)
{
    setTower (processor(), tarn::rowSwing, tarn::getParamSpec (tarn::rowSwing).max);
    settle();
    const int stepsBefore = steps();
    wheel (editor().swingKnob, { 22, 22 }, 0.1f);                // at the top already
    wheel (editor().content, { 700, 220 }, 0.1f);                // no knob under the pointer
    EXPECT_EQ (steps(), stepsBefore);
}

//==================================================================================================
TEST_F (Gestures, AGestureIsNamedAfterTheFirstRowItMovedOrCHANGE)
{
    // Changes that arrive during a press (a controller, a preset) count as the gesture's.
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, float>> tower, harp; // rows set to plain values during the press
        std::function<juce::String (Gestures&)> expected;
    };
    const int gateA = tarn::ringerRow (0, tarn::fieldGate);
    for (const auto& c : std::vector<Case> {
             { "three tower rows", { { 20, -1.0f }, { tarn::rowColour, 0.8f }, { tarn::rowSwing, 0.3f } }, {},
               [] (Gestures&) { return juce::String ("COLOUR + 2 MORE"); } },
             { "one tower row", { { gateA, 1.2f } }, {},
               [gateA] (Gestures& t) { return "GATE A  " + t.towerText (gateA, 0.6f) + " > " + t.towerText (gateA, 1.2f); } },
             { "harp rows only", {}, { { harp::rowGate, 1.5f } },
               [] (Gestures& t) { return "HARP GATE  " + t.harpText (harp::rowGate, harp::getParamSpec (harp::rowGate).defaultValue)
                                         + " > " + t.harpText (harp::rowGate, 1.5f); } },
             { "two harp rows", {}, { { harp::rowSwing, 0.3f }, { harp::rowGate, 1.5f } },
               [] (Gestures&) { return juce::String ("HARP GATE + 1 MORE"); } },
             { "tower and harp rows", { { tarn::rowSwing, 0.3f } }, { { harp::rowGate, 1.5f } },
               [] (Gestures& t) { return "SWING  " + t.towerText (tarn::rowSwing, 0.0f) + " > " + t.towerText (tarn::rowSwing, 0.3f); } },
             { "a row moved and back", { { tarn::rowSwing, 0.3f }, { tarn::rowSwing, 0.0f } }, {},
               [] (Gestures&) { return juce::String ("CHANGE"); } },
         })
    {
        SCOPED_TRACE (c.what);
        processor().loadFactoryPreset (0); // INIT: every row at its default
        settle();
        const int stepsBefore = steps();

        screen->press (editor().content, ground, ui::leftButton());
        for (const auto& [row, value] : c.tower)
        {
            setTower (processor(), row, value);
            processor().apvts.copyState(); // recorded step by step, as a long press would be
        }
        for (const auto& [row, value] : c.harp)
            setHarp (processor(), row, value);
        screen->release (editor().content, ground, ui::leftButton());

        EXPECT_EQ (newest(), c.expected (*this));
        EXPECT_EQ (steps(), stepsBefore + 1);
        undo().undo();
        for (const auto& [row, value] : c.tower)
            EXPECT_NEAR (raw (row), tarn::getParamSpec (row).defaultValue, 1e-6f) << tarn::getParamSpec (row).name;
    }
}

TEST_F (Gestures, AHarpKnobsStepCarriesTheHarpPrefix)
{
    showHarpPage();
    auto& knob = editor().harpPage->gate;
    const float before = harpRaw (harp::rowGate);

    screen->drag (knob, { 20, 20 }, { 0, -30 }, ui::leftButton());

    const float after = harpRaw (harp::rowGate);
    ASSERT_NE (after, before);
    EXPECT_EQ (newest(), "HARP GATE  " + harpText (harp::rowGate, before) + " > " + harpText (harp::rowGate, after));
    undo().undo();
    EXPECT_EQ (harpRaw (harp::rowGate), before);
}

TEST_F (Gestures, APressThatChangesNothingLeavesTheHistoryAlone)
{
    settle();
    const auto before = undo().getUndoDescriptions();
    const int serial = editor().gestureSerial;

    screen->click (editor().content, ground, ui::leftButton()); // the header's background
    screen->click (editor().swingKnob, { 22, 22 }, ui::leftButton()); // a knob pressed, not turned
    runPastTheNamings();

    EXPECT_EQ (undo().getUndoDescriptions(), before);
    EXPECT_EQ (editor().gestureSerial, serial + 2);
}

TEST_F (Gestures, AStepNamedDuringTheGestureKeepsItsName)
{
    setTower (processor(), tarn::rowDayOn, 1.0f);
    settle();
    screen->press (editor().content, ground, ui::leftButton());
    editor().applyModuleChoice ("TOWN", {}, { tarn::rowTownOn, tarn::rowDayOn }, 101); // DAY off
    screen->release (editor().content, ground, ui::leftButton());
    runPastTheNamings();
    EXPECT_EQ (newest(), "DAY  OFF");
}

//==================================================================================================
TEST_F (Gestures, TheLateNamingNamesWhatTheTreeRecordedAfterTheRelease)
{
    settle();
    screen->click (editor().content, ground, ui::leftButton());
    setTower (processor(), tarn::rowSwing, 0.3f); // recorded after the release
    runPastTheNamings();
    EXPECT_EQ (newest(), "SWING  " + towerText (tarn::rowSwing, 0.0f) + " > " + towerText (tarn::rowSwing, 0.3f));
}

TEST_F (Gestures, ALateNamingOfAnEarlierGestureLeavesTheNextOneAlone)
{
    // The first gesture's late naming falls in the middle of the second one's drag; the second is
    // named after where it ended, not after where it was then.
    screen->click (editor().content, ground, ui::leftButton());
    auto& knob = editor().swingKnob;
    screen->press (knob, { 22, 22 }, ui::leftButton());
    screen->dragTo (knob, { 22, 2 }, ui::leftButton());
    runPastTheNamings();
    screen->dragTo (knob, { 22, -30 }, ui::leftButton());
    screen->release (knob, { 22, -30 }, ui::leftButton());

    EXPECT_EQ (newest(), "SWING  " + towerText (tarn::rowSwing, 0.0f) + " > " + towerText (tarn::rowSwing, raw (tarn::rowSwing)));
}

TEST_F (Gestures, AnEditorClosedBeforeTheLateNamingIsLeftAlone)
{
    settle();
    screen->click (editor().content, ground, ui::leftButton());
    setTower (processor(), tarn::rowSwing, 0.3f);
    screen.reset();
    rig.close();
    runPastTheNamings();
    processor().apvts.copyState();
    EXPECT_EQ (newest(), ""); // recorded, never named
}

TEST_F (Gestures, AHoldKeyPressedAndLetGoIsNeverHeldByUndo)
{
    showHarpPage();
    screen->drag (editor().harpPage->gate, { 20, 20 }, { 0, -30 }, ui::leftButton()); // a step before
    const float gate = harpRaw (harp::rowGate);
    const int stepsBefore = steps();

    auto& freeze = editor().harpPage->holdKeys[0];
    screen->press (freeze, { 10, 10 }, ui::leftButton());
    ASSERT_EQ (harpRaw (harp::rowFreeze), 1.0f);
    screen->release (freeze, { 10, 10 }, ui::leftButton());
    ASSERT_EQ (harpRaw (harp::rowFreeze), 0.0f);
    runPastTheNamings();

    while (steps() > stepsBefore)
    {
        undo().undo();
        EXPECT_EQ (harpRaw (harp::rowFreeze), 0.0f);
    }
    EXPECT_EQ (harpRaw (harp::rowGate), gate); // the step before is whole
    undo().undo();
    EXPECT_EQ (harpRaw (harp::rowFreeze), 0.0f);
    EXPECT_NE (harpRaw (harp::rowGate), gate);
}
} // namespace
