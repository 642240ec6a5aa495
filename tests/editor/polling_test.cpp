// The editor's poll: which controls show and how bright, the lit keys, the preset name, the view in
// front and the status line's expiry; each tick called directly, as the timer would.
#include "EditorTest.h"

#include "tower/Params.h"

#include <cstring>

namespace
{
using namespace keld::test;
using namespace keld::tarn;

// Every test here changes the processor's state, then calls timerCallback by hand; the editor
// reads that state only on a tick, so nothing is checked before one.
class PollingTest : public EditorTest
{
protected:
    // Writes one tower row straight into the processor. The editor does not see the new value
    // until its next timerCallback, which is why each set below is followed by one.
    void set (int row, float value)
    {
        setTower (processor(), row, value);
    }
};

// One METHOD and CARD pair, with the ringer controls that must be visible for it.
struct RingerViewCase
{
    int method, card;
    bool euclidKnobs, strum, clipSwitches;
};

// Read across, the rows give the rule: the euclid knobs need an euclid card and no CLIP, STRUM
// needs FIRE on a plain card, and REV/KEY need CLIP whatever the card. For example, FIRE on euclid
// shows the knobs, but FIRE on plain shows only STRUM.
const RingerViewCase ringerViewCases[] = {
    // METHOD         CARD                        PULSES/STEPS/ROTATE STRUM  REV/KEY
    { 7 /* FIRE */, (int) CardKind::euclid, true, false, false },
    { 8 /* CLIP */, (int) CardKind::euclid, false, false, true },
    { 1 /* HUNT */, (int) CardKind::plain, false, false, false },
    { 7 /* FIRE */, (int) CardKind::plain, false, true, false },
    { 8 /* CLIP */, (int) CardKind::plain, false, false, true },
    { 2 /* BOB */, (int) CardKind::euclid, true, false, false },
};

TEST_F (PollingTest, MethodAndCardDecideWhichRingerControlsShow)
{
    auto& editor = open();
    // Two different rows, 0 and 3, so the rule cannot hold for one row index alone.
    for (int ringer : { 0, 3 })
        for (const auto& c : ringerViewCases)
        {
            SCOPED_TRACE (juce::String (ringer) + " " + juce::String (c.method) + " " + juce::String (c.card));
            // Each case writes both METHOD and CARD, so the previous case's values cannot leak
            // into this one.
            set (ringerRow (ringer, fieldMethod), (float) c.method);
            set (ringerRow (ringer, fieldCard), (float) c.card);
            editor.timerCallback();
            const auto& row = editor.rows[(size_t) ringer];
            EXPECT_EQ (row.pulsesKnob.isVisible(), c.euclidKnobs);
            EXPECT_EQ (row.stepsKnob.isVisible(), c.euclidKnobs);
            EXPECT_EQ (row.rotateKnob.isVisible(), c.euclidKnobs);
            EXPECT_EQ (row.strumKnob.isVisible(), c.strum);
            EXPECT_EQ (row.reverseButton.isVisible(), c.clipSwitches);
            EXPECT_EQ (row.rekeyButton.isVisible(), c.clipSwitches);
            // ON, METHOD and SHIFT stay visible in every case, whatever METHOD and CARD hold.
            for (auto* always : { (const juce::Component*) &row.onButton, (const juce::Component*) &row.methodBox,
                                  (const juce::Component*) &row.shiftKnob })
                EXPECT_TRUE (always->isVisible());
        }
}

TEST_F (PollingTest, ARingerSwitchedOffDimsItsRowButNotItsSwitch)
{
    auto& editor = open();
    // Ringer B is switched; ringer A in rows[0] is left on and serves as the control at the end of
    // the loop.
    auto& row = editor.rows[1];
    // Every control of the row except its ON switch.
    const juce::Component* dimmed[] = { &row.methodBox, &row.cardBox, &row.rateBox, &row.octaveKnob,
                                        &row.gateKnob, &row.velocityKnob, &row.channelKnob, &row.shiftKnob,
                                        &row.pulsesKnob, &row.stepsKnob, &row.rotateKnob, &row.strumKnob,
                                        &row.reverseButton, &row.rekeyButton };
    // Off, on, then off again, so the alpha must be set afresh on each tick and not only the first
    // time the ringer goes off.
    for (float on : { 0.0f, 1.0f, 0.0f })
    {
        set (ringerRow (1, fieldOn), on);
        editor.timerCallback();
        for (const auto* c : dimmed)
        {
            // A value above 0.5 counts as on and gives full alpha; off gives 0.75.
            EXPECT_NEAR (c->getAlpha(), on > 0.5f ? 1.0f : 0.75f, 0.01f);
            EXPECT_TRUE (c->isEnabled()) << "dim controls stay usable";
        }
        // The switch itself stays at full alpha in both states.
        EXPECT_FLOAT_EQ (row.onButton.getAlpha(), 1.0f);
        EXPECT_FLOAT_EQ (editor.rows[0].methodBox.getAlpha(), 1.0f) << "ringer A is on";
    }
}

TEST_F (PollingTest, KeyScaleAndColourAreBrightWhereTheyMatter)
{
    struct Case { float input; float day; float keyScale; float colour; };
    // From the cases, KEY and SCALE are bright when INPUT is CHORD or the day is on, while COLOUR
    // is bright only for CHORD. For example, FOLLOW with the day on gives 1.0 for the boxes but
    // 0.75 for COLOUR.
    const Case cases[] = {
        { 0 /* FOLLOW */, 1, 1.0f, 0.75f },
        { 1 /* CHORD */, 0, 1.0f, 1.0f },
        { 0 /* FOLLOW */, 0, 0.75f, 0.75f },
        { 2 /* BELL */, 0, 0.75f, 0.75f },
        { 1 /* CHORD */, 1, 1.0f, 1.0f },
    };
    auto& editor = open();
    for (const auto& c : cases)
    {
        set (rowInput, c.input);
        set (rowDayOn, c.day);
        editor.timerCallback();
        EXPECT_NEAR (editor.keyBox.getAlpha(), c.keyScale, 0.01f) << c.input << " " << c.day;
        EXPECT_NEAR (editor.scaleBox.getAlpha(), c.keyScale, 0.01f) << c.input << " " << c.day;
        EXPECT_NEAR (editor.colourKnob.getAlpha(), c.colour, 0.01f) << c.input << " " << c.day;
    }
}

TEST_F (PollingTest, WriteShowsOnlyForTheOwnTouch)
{
    auto& editor = open();
    // All nine TOUCH values; WRITE must show at 8 and hide again at every other value.
    for (int touch = 0; touch < 9; ++touch)
    {
        set (rowTouch, (float) touch);
        editor.timerCallback();
        EXPECT_EQ (editor.writeButton.isVisible(), touch == 8) << touch;
    }
}

TEST_F (PollingTest, KeysAreLitByTheProcessorsState)
{
    auto& editor = open();
    // The order ends on 0, so the first button must light again after the others were lit. Exactly
    // one button is on, the one whose index equals INSTRUMENT.
    for (int instrument : { 1, 2, 0 })
    {
        set (rowInstrument, (float) instrument);
        editor.timerCallback();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (editor.instrumentButtons[(size_t) i].getToggleState(), i == instrument) << instrument;
    }

    // A learnTarget of 0 or more means a learn is waiting, and -1 means none; the MIDI key follows
    // it on the next tick.
    processor().midiMap->learnTarget = 5;
    editor.timerCallback();
    EXPECT_TRUE (editor.midiKey.getToggleState());
    processor().midiMap->learnTarget = -1;
    editor.timerCallback();
    EXPECT_FALSE (editor.midiKey.getToggleState());

    processor().takeRunning = true;
    editor.timerCallback();
    EXPECT_TRUE (editor.takeButton.getToggleState());
    processor().takeRunning = false;
    editor.timerCallback();
    EXPECT_FALSE (editor.takeButton.getToggleState());
}

TEST_F (PollingTest, PresetButtonShowsTheHeldName)
{
    auto& editor = open();
    editor.timerCallback();
    EXPECT_EQ (editor.presetButton.getButtonText(), processor().currentHeld.name);
    // The name is changed without going through any loader; the tick alone must carry it to the
    // button.
    processor().currentHeld.name = "Evening Peal";
    editor.timerCallback();
    EXPECT_EQ (editor.presetButton.getButtonText(), "Evening Peal");
}

TEST_F (PollingTest, InstrumentFromElsewhereBringsItsViewWithinOneTick)
{
    auto& editor = open();
    set (rowInstrument, 1.0f); // as automation would
    editor.timerCallback();
    EXPECT_TRUE (editor.harpShown);
    // Showing the harp also stores the harp view as the wish in the settings.
    EXPECT_TRUE (settings::readHarpView (*keld::tarn::settings::open()));

    set (rowInstrument, 0.0f);
    editor.timerCallback();
    EXPECT_FALSE (editor.harpShown);
    // INSTRUMENT 0 hides the harp page, yet harpView stays true.
    EXPECT_TRUE (editor.harpView) << "THE TOWER leaves the wish alone";

    // INSTRUMENT 2 also counts as a harp view, and the flip button then offers the way back.
    set (rowInstrument, 2.0f);
    editor.timerCallback();
    EXPECT_TRUE (editor.harpShown);
    EXPECT_TRUE (editor.viewFlip.isVisible());
    EXPECT_EQ (editor.viewFlip.getButtonText(), "SEE THE TOWER");
}

TEST_F (PollingTest, StatusExpiresAfterFiveSecondsUnlessLearnWaits)
{
    auto& editor = open();
    const auto now = juce::Time::getMillisecondCounter();
    struct Case { juce::uint32 age; int learn; bool kept; };
    // The limit is 5 seconds: 4999 ms is kept and 5001 ms goes. Any waiting learn keeps the status
    // whatever its age, including a target of 100000 with 60 s gone.
    const Case cases[] = {
        { 0, -1, true }, { 4999, -1, true }, { 5001, -1, false }, { 60000, -1, false },
        { 6000, 5, true }, { 60000, 100000, true },
    };
    for (const auto& c : cases)
    {
        // Shown again in each case, because the previous case may have cleared it.
        editor.showStatus ("MIDI  |  TEST");
        // Backdates the stamp instead of waiting, using the one now taken above.
        editor.statusStamp = now - c.age;
        processor().midiMap->learnTarget = c.learn;
        editor.timerCallback();
        EXPECT_EQ (editor.statusText.isNotEmpty(), c.kept) << c.age << " " << c.learn;
    }

    // A status kept by a learn goes on the first tick after the learn ends.
    editor.showStatus ("MIDI LEARN  |  TURN A KNOB");
    // 6 s is past the limit; only the waiting learn keeps the text.
    editor.statusStamp = now - 6000;
    processor().midiMap->learnTarget = 3;
    editor.timerCallback();
    EXPECT_TRUE (editor.statusText.isNotEmpty());
    // Once the learn ends, the already expired status goes on the very next tick.
    processor().midiMap->learnTarget = -1;
    editor.timerCallback();
    EXPECT_TRUE (editor.statusText.isEmpty());
}

TEST_F (PollingTest, TheTowerViewCopiesTheSnapshotOfAPlayingTower)
{
    auto& editor = open();
    playBusyTower (processor(), 600);
    editor.timerCallback();
    EXPECT_GT (editor.towerView.bellCount, 2);
    EXPECT_GT (editor.towerView.ringers[0].cardStep, 0);
    EXPECT_GE (editor.towerView.dayPhase, 0.0f);
    // The editor's view must be a byte-for-byte copy of the engine's snapshot after a tick.
    EXPECT_EQ (std::memcmp (&editor.towerView, &processor().towerEngine.viewSnapshot, sizeof (editor.towerView)), 0);

    // While the harp page shows, the tower's snapshot is not copied.
    set (rowInstrument, instrumentHarp);
    editor.timerCallback();
    // The view is taken once the harp is up; further play must leave the card step as it was.
    const auto kept = editor.towerView;
    play (processor(), 20);
    editor.timerCallback();
    EXPECT_EQ (editor.towerView.ringers[0].cardStep, kept.ringers[0].cardStep);
}

TEST_F (PollingTest, APlayingTickRepaintsOnlyTheCardsAndTheStripAndAStillOneNothing)
{
    auto& editor = open();
    // The rig is made visible so that its repaints are recorded.
    rig.setVisible (true);
    playBusyTower (processor(), 600);
    // Two ticks first, so whatever changed during the busy play is taken in before the measured
    // tick.
    editor.timerCallback();
    editor.timerCallback();

    // The only areas a playing tick may repaint are the town strip and every row's loom area. Each
    // recorded rectangle must lie inside their union.
    juce::RectangleList<int> live (editor.townStrip);
    for (const auto& row : editor.rows)
        live.add (row.loomArea);

    auto& repaints = Repaints::of (rig);
    play (processor(), 3); // 32 ms of music
    editor.timerCallback();
    EXPECT_FALSE (repaints.areas.isEmpty());
    for (const auto& area : repaints.areas)
        EXPECT_TRUE (live.containsRectangle (area)) << area.toString();

    // Nothing played since: nothing changed, nothing is repainted.
    repaints.areas.clear();
    // Five still ticks must add no area at all.
    for (int tick = 0; tick < 5; ++tick)
        editor.timerCallback();
    EXPECT_TRUE (repaints.areas.isEmpty()) << repaints.areas.getBounds().toString();
    // Clears the rig's cached component image before the test ends.
    rig.setCachedComponentImage (nullptr);
}
} // namespace
