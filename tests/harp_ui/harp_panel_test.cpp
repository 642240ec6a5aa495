// The harp panel's copy of the engine's display snapshot: taken whole, vanished strings kept a
// little while between chords, the hits of each hand timed, the timing forgotten with a new chord.
// Its drawing, painted headless from snapshots made here: the status line and the hint, the empty
// view, note names, the strings' geometry and colours, the canon's glow, the narrow panel; and its
// cost: a held chord played through real blocks lights the struck strings, and once nothing moves
// the panel asks for no repaint; the hand glides by time, so a covered panel that is never painted
// comes to rest too; a change only the status line shows repaints the status line alone.
#include "harp_ui/HarpPanel.h"

#include "editor/EditorTest.h"
#include "harp/Params.h"
#include "look/LookAndFeel.h"
#include "processor/PluginProcessor.h"
#include "tower/Params.h"
#include "ui/DeviceFrame.h"
#include "ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>

namespace
{
using keld::rowandel::ViewSnapshot;
using keld::rowandel::ui::HarpPanel;
using keld::tarn::LookAndFeel;
using keld::test::ui::draw;
namespace harp = keld::rowandel;

/** A time at which string i's shake, sin (i + 52 T), is at its widest for string 1. */
const double widestForString1 = 1000.0 * (juce::MathConstants<double>::halfPi - 1.0 + 20.0 * juce::MathConstants<double>::pi) / 52.0;

class HarpPanelTest : public keld::test::ui::LookTest
{
public:
    KeldTarnProcessor processor;
    HarpPanel panel { processor };

    /** Writes the engine's snapshot as the audio thread would. */
    void publish (const ViewSnapshot& s)
    {
        auto& engine = processor.harpEngine;
        const juce::SpinLock::ScopedLockType writing (engine.viewLock);
        engine.viewSnapshot = s;
    }

    static ViewSnapshot strings (std::initializer_list<int> notes)
    {
        ViewSnapshot s;
        for (int n : notes)
        {
            s.stringNotes[(size_t) s.stringCount] = n;
            s.stringHeld[(size_t) s.stringCount] = 1;
            ++s.stringCount;
        }
        return s;
    }

    void setTower (int row, float value)
    {
        auto* parameter = processor.towerParams[(size_t) row];
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void setHarp (int row, float value)
    {
        auto* parameter = processor.harpParams[(size_t) row];
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** The panel at `width` x `height` showing `s`, painted at `now`. */
    juce::Image show (const ViewSnapshot& s, int width = 572, int height = 244, double now = 10000.0)
    {
        panel.setSize (width, height);
        publish (s);
        panel.update (now);
        return paintAt (now);
    }

    juce::Image paintAt (double now)
    {
        return draw (panel.getWidth(), panel.getHeight(), [this, now] (juce::Graphics& g) { panel.paintAt (g, now); });
    }

    /** The panel's frame alone: what every picture of it is drawn on. */
    juce::Image frame() const
    {
        return draw (panel.getWidth(), panel.getHeight(), [this] (juce::Graphics& g) {
            LookAndFeel::drawPanel (g, panel.getLocalBounds().toFloat(), 4.0f, "01  THE HARP");
        });
    }

    /** Pixels of `a` and `b` that differ inside `area`. */
    static int differences (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    ++n;
        return n;
    }

    /** The bounds of the pixels of `a` and `b` that differ (empty when none do). */
    static juce::Rectangle<int> differenceBounds (const juce::Image& a, const juce::Image& b)
    {
        juce::RectangleList<int> found;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    found.add ({ x, y, 1, 1 });
        return found.getBounds();
    }

    static juce::Colour noteColour() { return keld::tarn::secondaryText (keld::tarn::currentPalette()); }
};

TEST_F (HarpPanelTest, StartsEmptyAndTakesNoClicks)
{
    EXPECT_EQ (panel.view.stringCount, 0);
    EXPECT_EQ (panel.view.lastRightString, -1);
    EXPECT_EQ (panel.view.cycleSteps, 1);
    EXPECT_EQ (panel.view.arcPhase, -1.0f);
    EXPECT_EQ (panel.handX, -1.0f);
    EXPECT_EQ (panel.lingerCount, 0);
    EXPECT_FALSE (panel.isOpaque());
    bool self = true, children = true;
    panel.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST_F (HarpPanelTest, CopiesTheWholeSnapshot)
{
    auto s = strings ({ 60, 64, 67 });
    s.laneSteps = { 3, -1, 5, 0, 1, 2, 15 };
    s.arcPhase = 0.25f;
    s.stepCount = 1234567890123LL;
    s.running = 1;
    s.mode = 7;
    publish (s);
    panel.update (1000.0);
    EXPECT_EQ (panel.view.stringCount, 3);
    EXPECT_EQ (panel.view.laneSteps, s.laneSteps);
    EXPECT_EQ (panel.view.arcPhase, 0.25f);
    EXPECT_EQ (panel.view.stepCount, 1234567890123LL);
    EXPECT_EQ (panel.view.mode, 7);
}

TEST_F (HarpPanelTest, VanishedStringsLingerBetweenChords)
{
    struct Case { const char* what; double after; std::uint8_t rest; int letThrough; int shown; };
    for (const auto& c : std::vector<Case> {
             { "1000 ms later", 1000.0, 0, 0, 3 },
             { "1499 ms later", 1499.0, 0, 0, 3 },
             { "1500 ms later", 1500.0, 0, 0, 0 },
             { "while REST is held", 10.0, 1, 0, 0 },
             { "while keys go past on another channel", 10.0, 0, 4, 0 },
         })
    {
        SCOPED_TRACE (c.what);
        HarpPanel fresh (processor);
        publish (strings ({ 60, 64, 67 }));
        fresh.update (5000.0);

        ViewSnapshot empty;
        empty.restHeld = c.rest;
        empty.letThroughChannel = c.letThrough;
        publish (empty);
        fresh.update (5000.0 + c.after);
        EXPECT_EQ (fresh.view.stringCount, c.shown);
        if (c.shown > 0)
        {
            EXPECT_EQ (fresh.view.stringNotes[2], 67);
            EXPECT_EQ (fresh.view.stringHeld[0], 1);
        }
    }
}

TEST_F (HarpPanelTest, OnceLetGoTheOldStringsDoNotComeBack)
{
    publish (strings ({ 60, 64 }));
    panel.update (0.0);
    ViewSnapshot rest;
    rest.restHeld = 1;
    publish (rest);
    panel.update (100.0);
    EXPECT_EQ (panel.view.stringCount, 0);
    publish (ViewSnapshot {}); // REST let go, still within 1500 ms of the strings
    panel.update (200.0);
    EXPECT_EQ (panel.view.stringCount, 0);
}

TEST_F (HarpPanelTest, HitsAreTimedPerHandAndForgottenWithANewChord)
{
    auto s = strings ({ 60, 64, 67 });
    publish (s);
    panel.update (100.0);

    s.rightHits[1] = 1;
    s.canonHits[2] = 3;
    publish (s);
    panel.update (200.0);
    EXPECT_EQ (panel.hitTimes[0][1], 200.0);
    EXPECT_EQ (panel.hitTimes[2][2], 200.0);
    EXPECT_EQ (panel.hitTimes[1][1], 0.0);

    // Unchanged counters keep their times; a changed one takes the new time.
    s.leftHits[0] = 1;
    publish (s);
    panel.update (300.0);
    EXPECT_EQ (panel.hitTimes[0][1], 200.0);
    EXPECT_EQ (panel.hitTimes[1][0], 300.0);

    // The same count of strings on other notes is a new chord: it starts quiet.
    auto next = strings ({ 62, 65, 69 });
    next.rightHits = s.rightHits;
    next.leftHits = s.leftHits;
    next.canonHits = s.canonHits;
    publish (next);
    panel.update (400.0);
    for (const auto& hand : panel.hitTimes)
        for (double t : hand)
            EXPECT_EQ (t, 0.0);
    EXPECT_EQ (panel.lastCount, 3);
    EXPECT_EQ (panel.lastNotes[0], 62);
}

//==================================================================================================
// Texts

TEST (NoteName, NamesThePitchClassAndTheOctaveFromMinusTwo)
{
    struct Case { int note; const char* name; };
    for (const auto& c : std::vector<Case> { { 60, "C3" }, { 0, "C-2" }, { 61, "C#3" }, { 127, "G8" }, { 11, "B-2" },
                                             { 12, "C-1" }, { -1, "B-2" }, { -12, "C-3" }, { -13, "B-3" }, { 70, "A#3" } })
        EXPECT_EQ (keld::rowandel::ui::noteName (c.note), juce::String (c.name)) << c.note;
}

TEST_F (HarpPanelTest, TheHintSaysWhyTheHarpIsSilentFirstReasonFirst)
{
    struct Case
    {
        const char* what;
        int instrument;
        std::function<void (ViewSnapshot&)> snapshot;
        std::function<void (HarpPanelTest&)> settings;
        const char* hint;
    };
    const auto none = [] (ViewSnapshot&) {};
    const auto chord = [] (ViewSnapshot& s) { s = strings ({ 60, 64, 67 }); };
    const auto noSettings = [] (HarpPanelTest&) {};
    const auto gateRests = [] (HarpPanelTest& t) {
        t.setHarp (harp::laneLengthRow (harp::laneGate), 4.0f);
        auto& lanes = t.processor.currentHeld.lanes;
        for (int step = 0; step < harp::stepsPerLane; ++step)
            lanes.at (harp::laneGate, step) = step < 4 ? 0.00005f : 0.8f; // beyond LENGTH does not count
    };
    const auto chanceZero = [] (HarpPanelTest& t) {
        t.setHarp (harp::laneLengthRow (harp::laneChance), 32.0f);
        for (int step = 0; step < harp::stepsPerLane; ++step)
            t.processor.currentHeld.lanes.at (harp::laneChance, step) = 0.0f;
    };

    const std::vector<Case> cases {
        { "THE TOWER, even while strings linger", 0, chord, noSettings,
          "THE HARP RESTS: INSTRUMENT IS THE TOWER (PICK THE HARP OR TOWER INTO HARP)" },
        { "REST held", 1, [] (ViewSnapshot& s) { s = strings ({ 60 }); s.restHeld = 1; }, noSettings,
          "REST HELD: THE HAND IS LIFTED (LET GO OF REST)" },
        { "no strings in TOWER INTO HARP", 2, [] (ViewSnapshot& s) { s.letThroughChannel = 5; }, noSettings,
          "THE TOWER'S BELLS ARE ITS STRINGS: HOLD A CHORD, OR LET THE TOWN RING" },
        { "a key let through on another channel", 1, [] (ViewSnapshot& s) { s.letThroughChannel = 5; s.outsideKeys = 2; },
          [] (HarpPanelTest& t) { t.setHarp (harp::rowChannelIn, 2.0f); }, "CHANNEL 5 LET THROUGH: CHANNEL IN IS 2" },
        { "keys outside the key range, none inside", 1, [] (ViewSnapshot& s) { s.outsideKeys = 3; }, noSettings,
          "HOLD A CHORD  (KEYS OUTSIDE LOWEST / HIGHEST KEY GO PAST, AS THEY ARE)" },
        { "keys outside the range beside keys inside", 1, [] (ViewSnapshot& s) { s.outsideKeys = 3; s.noteCount = 1; },
          noSettings, "HOLD A CHORD" },
        { "nothing held", 1, none, noSettings, "HOLD A CHORD" },
        { "every GATE step within LENGTH rests", 1, chord, gateRests,
          "ALL STEPS RESTING: THE GATE LANE IS 0 ON EVERY STEP" },
        { "the GATE lane off", 1, chord,
          [gateRests] (HarpPanelTest& t) { gateRests (t); t.setHarp (harp::laneOnRow (harp::laneGate), 0.0f); }, "" },
        { "LANES off", 1, chord, [gateRests] (HarpPanelTest& t) { gateRests (t); t.setHarp (harp::rowLanesOn, 0.0f); }, "" },
        { "CHANCE 0 on every step", 1, chord, chanceZero, "CHANCE 0 ON EVERY STEP" },
        { "GATE before CHANCE", 1, chord, [gateRests, chanceZero] (HarpPanelTest& t) { gateRests (t); chanceZero (t); },
          "ALL STEPS RESTING: THE GATE LANE IS 0 ON EVERY STEP" },
        { "strings playing", 1, chord, noSettings, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.currentHeld.lanes = harp::Material {};
        for (int row : { (int) harp::rowLanesOn, harp::laneOnRow (harp::laneGate), harp::laneOnRow (harp::laneChance) })
            setHarp (row, 1.0f);
        setHarp (harp::laneLengthRow (harp::laneGate), 16.0f);
        setHarp (harp::laneLengthRow (harp::laneChance), 16.0f);
        setHarp (harp::rowChannelIn, 0.0f);
        setTower (keld::tarn::rowInstrument, (float) c.instrument);
        c.settings (*this);

        ViewSnapshot s;
        c.snapshot (s);
        HarpPanel panelOfCase (processor);
        publish (s);
        panelOfCase.update (1000.0);
        EXPECT_EQ (panelOfCase.hint(), juce::String (c.hint));
    }
}

/** A harp playing a held chord, as the last block before a device stopped leaves the snapshot. */
ViewSnapshot playingChord()
{
    auto s = HarpPanelTest::strings ({ 60, 64, 67 });
    s.running = 1;
    s.lastRightString = 1;
    s.rightHits[1] = 7;
    s.canonHits[2] = 3;
    s.laneSteps = { 3, 3, 3, 3, 3, 3, 3 };
    s.cycleSteps = 8;
    s.homeIn = 5;
    s.holding = 1;
    s.arcPhase = 0.4f;
    s.arcAmount = 0.5f;
    s.openAmount = 0.3f;
    s.noteCount = 3;
    s.mode = harp::modeDown;
    return s;
}

TEST_F (HarpPanelTest, WithoutAnAudioDeviceTheHintSaysSoInEveryInstrumentAndNothingOfTheLastBlockShows)
{
    struct Case
    {
        const char* what;
        int instrument;
        std::function<void (ViewSnapshot&)> snapshot;
        const char* hintWithDevice; // what the same snapshot says once a device runs
    };
    const auto never = [] (ViewSnapshot&) {};
    const Case cases[] = {
        { "THE TOWER, no block yet", 0, never, "THE HARP RESTS: INSTRUMENT IS THE TOWER (PICK THE HARP OR TOWER INTO HARP)" },
        { "THE HARP, no block yet", 1, never, "HOLD A CHORD" },
        { "TOWER INTO HARP with the town on, no block yet", 2, never,
          "THE TOWER'S BELLS ARE ITS STRINGS: HOLD A CHORD, OR LET THE TOWN RING" },
        { "THE HARP playing a chord when the device stopped", 1, [] (ViewSnapshot& s) { s = playingChord(); }, "" },
        { "TOWER INTO HARP playing the bells when the device stopped", 2, [] (ViewSnapshot& s) { s = playingChord(); }, "" },
        { "THE HARP with REST held when the device stopped", 1,
          [] (ViewSnapshot& s) { s = playingChord(); s.restHeld = 1; }, "REST HELD: THE HAND IS LIFTED (LET GO OF REST)" },
    };
    setTower (keld::tarn::rowTownOn, 1.0f);
    setHarp (harp::rowRate, 5.0f);
    const auto baseLine = keld::tarn::currentPalette().line.brighter (0.2f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setTower (keld::tarn::rowInstrument, (float) c.instrument);
        ViewSnapshot s;
        c.snapshot (s);
        publish (s);

        keld::test::ui::DeviceFrame frame;
        HarpPanel p (processor);
        p.setSize (572, 244);
        p.update (1000.0);
        EXPECT_EQ (p.hint(), juce::String (HarpPanel::noDeviceHint));
        EXPECT_EQ (p.statusLine(), s.mode == harp::modeDown ? "DOWN  1/16" : "UP  1/16") << "MODE and RATE alone";
        EXPECT_EQ (p.view.stringCount, 0);
        EXPECT_EQ (p.view.running, 0);
        EXPECT_EQ (p.view.arcPhase, -1.0f) << "the arc's place is not shown";
        for (int step : p.view.laneSteps)
            EXPECT_EQ (step, -1) << "no lane step is shown playing";
        const auto image = draw (572, 244, [&p] (juce::Graphics& g) { p.paintAt (g, 1000.0); });
        EXPECT_EQ (keld::test::ui::countColour (image, baseLine, 0, { 22, 187, 528, 1 }), 0) << "no strings drawn";
        EXPECT_GT (keld::test::ui::countColour (image, keld::tarn::currentPalette().accent2, 40, { 22, 40, 528, 134 }), 100)
            << "the hint drawn large";

        // A device starts: the snapshot is what plays again.
        frame.setRunning (true);
        EXPECT_TRUE (p.update (1025.0));
        EXPECT_EQ (p.hint(), juce::String (c.hintWithDevice));
        EXPECT_EQ (p.view.stringCount, s.stringCount);
    }
}

TEST_F (HarpPanelTest, WhenTheDeviceStopsThePanelSaysWhyAtOnceAndThenStaysStill)
{
    setTower (keld::tarn::rowInstrument, 1.0f);
    setHarp (harp::rowRate, 5.0f);
    publish (playingChord());
    panel.setSize (572, 244);
    panel.update (1000.0);
    ASSERT_EQ (panel.view.stringCount, 3);
    ASSERT_TRUE (panel.hint().isEmpty());

    // The device stops (a JACK server gone): no block writes the snapshot any more.
    keld::test::ui::DeviceFrame frame;
    EXPECT_TRUE (panel.update (1025.0)) << "painted again";
    EXPECT_EQ (panel.hint(), juce::String (HarpPanel::noDeviceHint));
    EXPECT_EQ (panel.view.stringCount, 0) << "the strings are not kept for 1500 ms";
    EXPECT_EQ (panel.lingerCount, 0);
    EXPECT_EQ (panel.statusLine(), "DOWN  1/16");
    for (double now = 1050.0; now < 4000.0; now += 25.0)
        ASSERT_FALSE (panel.update (now)) << "a still panel paints nothing, at " << now;

    // A device runs again and the same blocks go on: their strikes are not taken for new ones.
    frame.setRunning (true);
    EXPECT_TRUE (panel.update (4025.0));
    EXPECT_EQ (panel.view.stringCount, 3);
    EXPECT_TRUE (panel.hint().isEmpty());
    for (const auto& hand : panel.hitTimes)
        for (double t : hand)
            EXPECT_EQ (t, 0.0);
}

TEST_F (HarpPanelTest, TheStatusLineJoinsItsPartsInOrder)
{
    struct Case
    {
        const char* what;
        int rate;
        std::function<void (ViewSnapshot&)> snapshot;
        const char* line;
    };
    const std::vector<Case> cases {
        { "still", 5, [] (ViewSnapshot&) {}, "UP  1/16" },
        { "running the cycle", 5,
          [] (ViewSnapshot& s) { s.running = 1; s.cycleSteps = 8; s.homeIn = 3; s.arcPhase = 0.2f; s.arcAmount = 0.5f; },
          "UP  1/16   |   HOME IN 3 OF 8 STEPS   |   ARC 50%" },
        { "a cycle of one step", 16, [] (ViewSnapshot& s) { s.mode = harp::modeChord; s.running = 1; s.stepCount = 12345678901LL; },
          "CHORD  1 BAR   |   STEP 12345678901" },
        { "everything at once", 0,
          [] (ViewSnapshot& s) {
              s.mode = harp::modeUpAndDown; s.running = 1; s.cycleSteps = 2; s.homeIn = 1; s.holding = 1; s.frozen = 1;
              s.arcPhase = 0.0f; s.arcAmount = 0.004f; s.openAmount = 0.255f;
          },
          "UP & DOWN  1/64   |   HOME IN 1 OF 2 STEPS   |   HOLDING (HOLD OR THE PEDAL; PRESS HOLD TO LET GO)   |   "
          "FROZEN (LET GO OF FREEZE)   |   ARC 0%   |   OPEN 26%" },
        { "OPEN at 1 % is not shown", 5, [] (ViewSnapshot& s) { s.openAmount = 0.01f; }, "UP  1/16" },
        { "a MODE out of range", 5, [] (ViewSnapshot& s) { s.mode = 13; }, "  1/16" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setHarp (harp::rowRate, (float) c.rate);
        auto s = strings ({ 60, 64 });
        c.snapshot (s);
        publish (s);
        panel.update (1000.0);
        EXPECT_EQ (panel.statusLine(), juce::String (c.line));
    }

    // Running without strings: no steps.
    ViewSnapshot empty;
    empty.running = 1;
    empty.stepCount = 9;
    publish (empty);
    panel.update (3000.0);
    setHarp (harp::rowRate, 5.0f);
    EXPECT_EQ (panel.statusLine(), juce::String ("UP  1/16"));
}

//==================================================================================================
// Drawing

class HarpPanelSkinTest : public HarpPanelTest, public ::testing::WithParamInterface<keld::tarn::Skin>
{
protected:
    void SetUp() override { session.setSkin (GetParam()); }
};

TEST_P (HarpPanelSkinTest, TheEmptyViewShowsTheHintLargeAndWhatMakesStringsPerInstrument)
{
    struct Case
    {
        int instrument;
        const char* hint;
        bool quiet;
        const char* second;
    };
    const std::vector<Case> cases {
        { 1, "HOLD A CHORD", true, "THE KEYS YOU HOLD BECOME ITS STRINGS.  DROP A MIDI CLIP: ITS RIFF CAN GO ON THE LANES" },
        { 2, "THE TOWER'S BELLS ARE ITS STRINGS: HOLD A CHORD, OR LET THE TOWN RING", true,
          "WHAT THE TOWER RINGS BECOMES ITS STRINGS; THE HAND PLAYS THEM.  DROP A MIDI CLIP: ITS RIFF CAN GO ON THE LANES" },
        { 0, "THE HARP RESTS: INSTRUMENT IS THE TOWER (PICK THE HARP OR TOWER INTO HARP)", false,
          "THE KEYS YOU HOLD BECOME ITS STRINGS.  DROP A MIDI CLIP: ITS RIFF CAN GO ON THE LANES" },
    };
    setHarp (harp::rowRate, 5.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hint);
        setTower (keld::tarn::rowInstrument, (float) c.instrument);
        const auto image = show (ViewSnapshot {});

        // The whole picture, drawn here as the panel must draw it.
        const auto& p = palette();
        const auto expected = draw (572, 244, [&] (juce::Graphics& g) {
            LookAndFeel::drawPanel (g, { 0.0f, 0.0f, 572.0f, 244.0f }, 4.0f, "01  THE HARP");
            g.setColour (noteColour());
            g.setFont (LookAndFeel::font (11.5f));
            g.drawFittedText ("UP  1/16", { 16, 214, 540, 22 }, juce::Justification::centredLeft, 1, 0.8f);
            g.setColour (c.quiet ? noteColour() : p.accent2);
            g.setFont (LookAndFeel::heading (15.0f));
            g.drawFittedText (c.hint, { 22, 40, 528, 134 }, juce::Justification::centred, 2);
            g.setColour (keld::tarn::quietText (p));
            g.setFont (LookAndFeel::font (11.5f));
            g.drawFittedText (c.second, { 22, 137, 528, 61 }, juce::Justification::centredTop, 2); // s = 158
        });
        EXPECT_EQ (differences (image, expected, { 0, 0, 572, 244 }), 0);
    }
}

TEST_P (HarpPanelSkinTest, ThreeStringsStandInColumnsShorteningToTheRight)
{
    setTower (keld::tarn::rowInstrument, 1.0f);
    const auto image = show (strings ({ 60, 64, 67 }));
    const auto& p = palette();

    // The base line, 1 px under the strings' ends (b = 184), across the panel less 22 a side.
    const auto base = p.line.brighter (0.2f);
    EXPECT_TRUE (keld::test::ui::pixelIs (image, 200, 187, base));
    EXPECT_TRUE (keld::test::ui::pixelIs (image, 22, 187, base));
    EXPECT_TRUE (keld::test::ui::pixelIs (image, 549, 187, base));
    EXPECT_FALSE (keld::test::ui::pixelIs (image, 551, 187, base));

    // Pegs at (x, t - 3): x = 110, 286, 462; t = 40, 73.18, 106.36.
    for (const auto peg : { juce::Point<int> (110, 37), juce::Point<int> (286, 70), juce::Point<int> (462, 103) })
        EXPECT_TRUE (keld::test::ui::near (image.getPixelAt (peg.x, peg.y), p.text, 90)) << peg.toString();

    // The names C3, E3 and G3 in their boxes under the base line.
    const auto names = draw (572, 244, [&] (juce::Graphics& g) {
        LookAndFeel::drawPanel (g, { 0.0f, 0.0f, 572.0f, 244.0f }, 4.0f, "01  THE HARP");
        g.setFont (LookAndFeel::font (9.5f));
        g.setColour (noteColour());
        for (const auto& [x, name] : { std::pair<float, const char*> { 110.0f, "C3" }, { 286.0f, "E3" }, { 462.0f, "G3" } })
            g.drawText (name, juce::Rectangle<float> (x - 16.0f, 188.0f, 32.0f, 12.0f), juce::Justification::centred, true);
    });
    EXPECT_EQ (differences (image, names, { 0, 188, 572, 12 }), 0);
}

TEST_F (HarpPanelTest, OneStringStandsInTheMiddleWithTheNeckHalfAColumnEachSide)
{
    const auto image = show (strings ({ 60 }));
    const auto neck = palette().line.brighter (0.2f);

    // Column 528 wide: the string at 286 (the middle), the neck from 22 to 550 at y 37.
    EXPECT_TRUE (keld::test::ui::near (image.getPixelAt (286, 100), palette().text, 120));
    EXPECT_TRUE (keld::test::ui::pixelIs (image, 30, 37, neck, 8));
    EXPECT_TRUE (keld::test::ui::pixelIs (image, 542, 37, neck, 8));
    const auto plain = frame();
    EXPECT_EQ (differences (image, plain, { 0, 34, 20, 7 }), 0);  // nothing left of the neck
    EXPECT_EQ (differences (image, plain, { 552, 34, 20, 7 }), 0); // nor right of it
}

TEST_F (HarpPanelTest, FromTwentyFiveStringsOnlyHeldStringsAreNamed)
{
    const auto withNames = [this] (int count, bool allHeld) {
        auto s = strings ({});
        for (int i = 0; i < count; ++i)
        {
            s.stringNotes[(size_t) i] = 36 + i;
            s.stringHeld[(size_t) i] = allHeld || i == 0 ? 1 : 0;
        }
        s.stringCount = count;
        return show (s);
    };

    // 24 strings, one held: every string is named, across the whole row.
    auto image = withNames (24, false);
    const auto plain = frame();
    EXPECT_GT (differences (image, plain, { 500, 188, 50, 12 }), 0);

    // 25 strings, only the first held: only its name (centred at 32.56) is drawn.
    image = withNames (25, false);
    EXPECT_GT (differences (image, plain, { 16, 188, 34, 12 }), 0);
    EXPECT_EQ (differences (image, plain, { 50, 188, 522, 12 }), 0);
}

TEST_F (HarpPanelTest, TheCanonGlowsButShakesNothingWhileAHandShakesAndLights)
{
    setTower (keld::tarn::rowInstrument, 1.0f);
    const double now = widestForString1;
    auto s = strings ({ 60, 64, 67 });
    const auto still = show (s, 572, 244, now);

    // A canon hit on string 1 (x 286): a glow around the string, the string itself in place.
    s.canonHits[1] = 1;
    auto glowing = show (s, 572, 244, now);
    const auto changed = differenceBounds (still, glowing);
    EXPECT_FALSE (changed.isEmpty());
    EXPECT_GE (changed.getX(), 283);
    EXPECT_LE (changed.getRight(), 290);
    EXPECT_LE (changed.getY(), 75);     // along the whole string, from its peg
    EXPECT_GE (changed.getBottom(), 182); // to its end

    // A right-hand hit on string 1 now: shaken 5 px to the right at its middle, lit in accent.
    s = strings ({ 60, 64, 67 });
    HarpPanel right (processor);
    right.setSize (572, 244);
    publish (s);
    right.update (now - 1.0);
    s.rightHits[1] = 1;
    publish (s);
    right.update (now);
    const auto shaken = draw (572, 244, [&] (juce::Graphics& g) { right.paintAt (g, now); });
    const int middle = (73 + 184) / 2;
    EXPECT_GT (keld::test::ui::countColour (shaken, palette().accent, 60, { 289, middle - 2, 5, 5 }), 0);
    EXPECT_GT (differences (still, shaken, { 284, middle - 2, 4, 5 }), 0); // it left its place

    // Struck by both hands: the more recent envelope's colour (the left hand's, accent2).
    s.leftHits[1] = 1;
    publish (s);
    right.update (now + 100.0);
    const auto both = draw (572, 244, [&] (juce::Graphics& g) { right.paintAt (g, now + 100.0); });
    EXPECT_GT (keld::test::ui::countColour (both, palette().accent2, 60, { 270, 75, 32, 105 }), 0);
    EXPECT_EQ (keld::test::ui::countColour (both, palette().accent, 30, { 270, 75, 32, 105 }), 0);
}

TEST_F (HarpPanelTest, ANarrowPanelDrawsNoBaseAndEveryStringAtTwentyTwo)
{
    const auto image = show (strings ({ 60, 64, 67 }), 40, 244);
    const auto plain = frame();
    EXPECT_EQ (differences (image, plain, { 0, 187, 40, 1 }), 0); // no base line
    const auto strung = differenceBounds (image.getClippedImage ({ 0, 34, 40, 150 }),
                                          plain.getClippedImage ({ 0, 34, 40, 150 }));
    EXPECT_FALSE (strung.isEmpty());
    EXPECT_GE (strung.getX(), 19);
    EXPECT_LE (strung.getRight(), 26);
}

TEST_F (HarpPanelTest, TheHandGlidesToItsStringByTimeAndAPaintMovesItNot)
{
    auto s = strings ({ 60, 64, 67 });
    s.running = 1;
    s.lastRightString = 0;
    panel.setSize (572, 244);
    publish (s);
    panel.update (1000.0);
    EXPECT_FLOAT_EQ (panel.handX, 110.0f); // the first marker stands on its string

    // 55 % of the way in every 25 ms, however the looks fall; the paints draw it where it is.
    s.lastRightString = 2;
    publish (s);
    panel.update (1025.0);
    EXPECT_NEAR (panel.handX, 110.0f + 0.55f * 352.0f, 1e-3);
    paintAt (1030.0);
    paintAt (1040.0);
    EXPECT_NEAR (panel.handX, 110.0f + 0.55f * 352.0f, 1e-3);
    panel.update (1075.0); // two 25 ms at once
    EXPECT_NEAR (panel.handX, 462.0f - 0.45f * 0.45f * 0.45f * 352.0f, 1e-3);
    panel.update (1075.0); // no time: no move
    EXPECT_NEAR (panel.handX, 462.0f - 0.45f * 0.45f * 0.45f * 352.0f, 1e-3);
}

TEST_F (HarpPanelTest, ACoveredPanelsHandComesToRestWithoutPaintsAndThenItAsksForNothing)
{
    // Covered (by the thanks page), the panel is still showing and looks every 25 ms, but never
    // gets a paint: its hand must arrive all the same, and the panel then stop asking.
    auto s = strings ({ 60, 64, 67 });
    s.running = 1;
    s.lastRightString = 0;
    panel.setSize (572, 244);
    publish (s);
    panel.update (1000.0);
    s.lastRightString = 2;
    publish (s);

    double now = 1000.0;
    int asked = 0;
    for (int look = 0; look < 40; ++look) // a second
    {
        now += 25.0;
        if (panel.update (now))
            ++asked;
    }
    EXPECT_FLOAT_EQ (panel.handX, 462.0f);
    EXPECT_LE (asked, 12) << "about ten looks to come within a quarter pixel, and the one that draws it at rest";
    EXPECT_FALSE (panel.update (now + 25.0));
}

TEST_F (HarpPanelTest, AChangeOnlyTheStatusLineShowsRepaintsOnlyTheStatusLine)
{
    setHarp (harp::rowRate, 5.0f);
    auto s = strings ({ 60, 64, 67 });
    s.running = 1;
    s.lastRightString = 0;
    s.cycleSteps = 8;
    s.homeIn = 3;
    s.arcPhase = 0.2f;
    s.arcAmount = 0.5f;
    panel.setSize (572, 244);
    panel.setVisible (true); // (a hidden component's repaints go nowhere)
    publish (s);
    double now = 1000.0;
    panel.update (now);
    panel.update (now += 25.0);
    const juce::Rectangle<int> statusLine (16, 214, 540, 22);
    EXPECT_EQ (panel.statusArea(), statusLine);

    struct Case
    {
        const char* what;
        std::function<void (ViewSnapshot&)> change;
        juce::Rectangle<int> repainted; // empty: nothing
    };
    const juce::Rectangle<int> nothing, whole (0, 0, 572, 244);
    // In order: each case starts where the one before left off.
    const Case cases[] = {
        { "ARC n% alone", [] (ViewSnapshot& v) { v.arcAmount = 0.52f; }, statusLine },
        { "ARC moved by less than a percent", [] (ViewSnapshot& v) { v.arcAmount = 0.5204f; }, nothing },
        { "the arc's place, which the page draws", [] (ViewSnapshot& v) { v.arcPhase = 0.3f; }, nothing },
        { "the lanes' steps, which the lanes view draws", [] (ViewSnapshot& v) { v.laneSteps[3] = 4; }, nothing },
        { "a step: ARC n%, a step nearer home, the lanes and the arc's place",
          [] (ViewSnapshot& v) { v.arcAmount = 0.55f; ++v.stepCount; v.homeIn = 2; v.laneSteps[3] = 5; v.arcPhase = 0.35f; },
          statusLine },
        { "OPEN n% appears", [] (ViewSnapshot& v) { v.openAmount = 0.4f; }, statusLine },
        { "ARC goes", [] (ViewSnapshot& v) { v.arcPhase = -1.0f; }, statusLine },
        { "a string struck: its line's column and its name", [] (ViewSnapshot& v) { v.rightHits[1] = 1; },
          juce::Rectangle<int> (270, 70, 32, 130) },
    };
    auto& repaints = keld::test::Repaints::of (panel);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change (s);
        publish (s);
        repaints.areas.clear();
        EXPECT_EQ (panel.update (now += 25.0), ! c.repainted.isEmpty());
        EXPECT_EQ (repaints.areas.getBounds().toString(), c.repainted.toString());
        EXPECT_LE (repaints.areas.getNumRectangles(), 2);
    }
    EXPECT_TRUE (panel.statusLine().endsWith ("OPEN 40%"));
    panel.setCachedComponentImage (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Skins, HarpPanelSkinTest, keld::test::ui::bothSkins, keld::test::ui::skinName);

//==================================================================================================
// Cost

TEST_F (HarpPanelTest, AHeldChordLightsTheStruckStringsAndAStillPanelStopsRepainting)
{
    processor.prepareToPlay (48000.0, 512);
    setTower (keld::tarn::rowInstrument, 1.0f); // THE HARP
    setHarp (harp::rowOctaves, 1.0f);          // the chord's own strings
    panel.setSize (572, 244);

    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    const double blockMs = 512.0 / 48.0;
    double now = 1000.0;
    int asked = 0;
    for (int block = 0; block < 96; ++block) // a second of music
    {
        midi.clear();
        if (block == 0)
            for (int note : { 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        processor.processBlock (audio, midi);
        now += blockMs;
        if (panel.update (now))
            ++asked;
        paintAt (now); // as the window would, so the hand glides
    }
    EXPECT_GT (asked, 80);
    ASSERT_EQ (panel.view.stringCount, 3);
    EXPECT_EQ (panel.view.stringNotes[0], 60);

    // The string struck last is lit: its right-hand time is recent and it draws in accent.
    const int last = panel.view.lastRightString;
    ASSERT_GE (last, 0);
    EXPECT_GT (panel.view.rightHits[(size_t) last], 0);
    EXPECT_GT (panel.hitTimes[0][(size_t) last], now - 200.0);
    const auto lit = paintAt (panel.hitTimes[0][(size_t) last]);
    const float x = ((float) last + 0.5f) * 176.0f + 22.0f;
    EXPECT_GT (keld::test::ui::countColour (lit, palette().accent, 70, juce::Rectangle<int> ((int) x - 8, 120, 17, 40)), 0);

    // The clock stops (no more blocks, as with no audio device): the strings stay, the strikes
    // fade, the hand settles, and then nothing asks for a repaint.
    int lastAsked = -1;
    for (int tick = 0; tick < 80; ++tick) // two seconds of 25 ms ticks
    {
        now += 25.0;
        if (panel.update (now))
            lastAsked = tick;
        paintAt (now);
    }
    EXPECT_GE (lastAsked, 0);
    EXPECT_LE (lastAsked, 50) << "a still panel keeps repainting";
    EXPECT_EQ (panel.view.stringCount, 3);

    // A setting its lines show repaints it once.
    setHarp (harp::rowRate, 8.0f);
    EXPECT_TRUE (panel.update (now + 25.0));
    EXPECT_FALSE (panel.update (now + 50.0));
}

/** Step by step through strikes, the hand's glide and the fading, as the window would: after each
    look, the pixels that differ from the last picture lie inside what the look repainted, and the
    repainted area is the strings that moved, not the panel. */
TEST_P (HarpPanelSkinTest, EachLookRepaintsWhatMovedAndNothingElse)
{
    auto s = strings ({ 48, 52, 55, 60, 64, 67, 72, 76 });
    s.running = 1;
    s.lastRightString = 0;
    panel.setSize (572, 244);
    panel.setVisible (true);
    publish (s);
    double now = 1000.0;
    panel.update (now);
    auto& repaints = keld::test::Repaints::of (panel);
    auto before = paintAt (now);

    struct Step
    {
        const char* what;
        std::function<void (ViewSnapshot&)> change;
        int looks;             // 25 ms apart
        int stringsRepainted;  // -1: the last look repainted nothing
    };
    const Step steps[] = {
        { "the right hand strikes string 3 and moves there", [] (ViewSnapshot& v) { ++v.rightHits[3]; v.lastRightString = 3; }, 1, 1 },
        { "it glides and the string shakes", [] (ViewSnapshot&) {}, 6, 1 },
        { "the left hand strikes string 6 while 3 still shakes", [] (ViewSnapshot& v) { ++v.leftHits[6]; }, 1, 2 },
        { "the canon's glow on string 0", [] (ViewSnapshot& v) { ++v.canonHits[0]; }, 3, 3 },
        { "all fade out", [] (ViewSnapshot&) {}, 60, -1 },
    };
    const float column = 528.0f / 8.0f;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change (s);
        publish (s);
        for (int look = 0; look < step.looks; ++look)
        {
            repaints.areas.clear();
            panel.update (now += 25.0);
            const auto after = paintAt (now);
            for (int y = 0; y < 244; ++y)
                for (int x = 0; x < 572; ++x)
                    if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                    {
                        ASSERT_TRUE (repaints.areas.containsPoint ({ x, y })) << "changed at " << x << ", " << y << " after look " << look;
                    }
            before = after;
        }
        if (step.stringsRepainted < 0)
        {
            EXPECT_TRUE (repaints.areas.isEmpty()) << repaints.areas.getBounds().toString();
            continue;
        }
        int columns = 0; // the middle of a string's column, away from its line
        for (int i = 0; i < 8; ++i)
            columns += repaints.areas.intersectsRectangle (
                           juce::Rectangle<float> (22.0f + ((float) i + 0.5f) * column + 14.0f, 30.0f, 4.0f, 150.0f).toNearestInt())
                           ? 1 : 0;
        EXPECT_LE (columns, 1) << "only the hand's way between the strings";
        int pixels = 0;
        for (const auto& r : repaints.areas)
            pixels += r.getWidth() * r.getHeight();
        EXPECT_LT (pixels, 572 * 244 / 4) << "a quarter of the panel at most";
    }
    EXPECT_FALSE (panel.update (now += 25.0)) << "a still panel repaints nothing";
    panel.setCachedComponentImage (nullptr);
}

TEST_F (HarpPanelTest, TheFrameIsDrawnOncePerSizeScaleAndSkinAndCopiedAtEachPaint)
{
    auto s = strings ({ 60, 64, 67 });
    s.running = 1;
    s.lastRightString = 1;
    const auto at = [this] (float scale, double now) {
        return draw ((int) std::ceil (572.0f * scale), (int) std::ceil (244.0f * scale), [&] (juce::Graphics& g) {
            g.addTransform (juce::AffineTransform::scale (scale));
            panel.paintAt (g, now);
        });
    };
    const auto frameAt = [] (float scale) {
        return draw ((int) std::ceil (572.0f * scale), (int) std::ceil (244.0f * scale), [&] (juce::Graphics& g) {
            g.addTransform (juce::AffineTransform::scale (scale));
            LookAndFeel::drawPanel (g, { 0.0f, 0.0f, 572.0f, 244.0f }, 4.0f, "01  THE HARP");
        });
    };
    show (s);
    EXPECT_EQ (panel.framesDrawn, 1);
    double now = 10000.0;
    for (int strike = 0; strike < 10; ++strike)
    {
        ++s.rightHits[(size_t) strike % 3];
        publish (s);
        panel.update (now += 25.0);
        at (1.0f, now);
    }
    EXPECT_EQ (panel.framesDrawn, 1) << "copied, not drawn again";

    // At 175 %: the frame where no string, name, hand or text lies is the frame drawn straight.
    const auto image = at (1.75f, now), frame = frameAt (1.75f);
    EXPECT_EQ (panel.framesDrawn, 2);
    EXPECT_EQ (differences (image, frame, { 0, 0, 1001, 30 }), 0);        // above the hint
    EXPECT_EQ (differences (image, frame, { 0, 60, 30, 300 }), 0);        // left of the strings
    EXPECT_EQ (differences (image, frame, { 972, 60, 29, 300 }), 0);     // right of them
    at (1.75f, now);
    EXPECT_EQ (panel.framesDrawn, 2);

    session.setSkin (space() ? keld::tarn::Skin::keld : keld::tarn::Skin::space);
    at (1.75f, now);
    EXPECT_EQ (panel.framesDrawn, 3) << "a new skin, a new frame";
    panel.setSize (500, 244);
    at (1.75f, now);
    EXPECT_EQ (panel.framesDrawn, 4) << "a new size, a new frame";
}

TEST_P (HarpPanelSkinTest, OnAPageItIsOpaqueAndDrawsThePageUnderItAsThePageWould)
{
    struct PageLike : juce::Component // paints as the harp page does where the panel lies
    {
        void paint (juce::Graphics& g) override { LookAndFeel::drawBackground (g, getLocalBounds()); }
    } page;
    page.setSize (1000, 640);
    EXPECT_FALSE (panel.isOpaque()) << "on its own, what is behind shows";
    page.addAndMakeVisible (panel);
    EXPECT_TRUE (panel.isOpaque());
    panel.setBounds (24, 64, 572, 244);

    auto s = strings ({ 48, 55, 60, 64, 67 });
    s.running = 1;
    s.lastRightString = 2;
    s.rightHits[2] = 1;
    publish (s);
    const double now = 10000.0;
    panel.update (now);

    for (const float scale : { 1.0f, 1.75f })
    {
        SCOPED_TRACE (scale);
        const auto drawn = [scale] (const std::function<void (juce::Graphics&)>& drawing) {
            return draw ((int) std::ceil (1000.0f * scale), (int) std::ceil (640.0f * scale), [&] (juce::Graphics& g) {
                g.addTransform (juce::AffineTransform::scale (scale));
                drawing (g);
            });
        };
        const auto onPage = drawn ([&] (juce::Graphics& g) { page.paintEntireComponent (g, false); });
        const auto straight = drawn ([&] (juce::Graphics& g) {
            page.paint (g);
            g.reduceClipRegion (panel.getBounds()); // as the window clips the panel's paint
            g.setOrigin (panel.getPosition());
            LookAndFeel::drawPanel (g, panel.getLocalBounds().toFloat(), 4.0f, "01  THE HARP");
        });
        // Where no string, name, hand or text lies: the corners, the edges, the title, the margins.
        for (const auto& part : { juce::Rectangle<int> (0, 0, 572, 10), juce::Rectangle<int> (0, 0, 150, 30),
                                  juce::Rectangle<int> (0, 30, 15, 214), juce::Rectangle<int> (557, 30, 15, 214),
                                  juce::Rectangle<int> (0, 238, 572, 6) })
        {
            const auto area = ((part + panel.getPosition()).toFloat() * scale).getSmallestIntegerContainer();
            // (The rounded corners' edge pixels, on the panel's clip edge, may blend a shade apart.)
            EXPECT_LE (differences (onPage, straight, area), 4) << part.toString();
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    ASSERT_TRUE (keld::test::ui::near (onPage.getPixelAt (x, y), straight.getPixelAt (x, y), 1)) << x << ", " << y;
        }
    }
    page.removeChildComponent (&panel);
    EXPECT_FALSE (panel.isOpaque());
}

TEST_F (HarpPanelTest, ItLooksAtTheSnapshotOnFramesOnlyWhileShowingAndEveryTwentyFiveMs)
{
    if (! keld::test::ui::hasDisplay())
        GTEST_SKIP() << "needs a display";
    publish (strings ({ 60, 64 }));
    panel.setSize (572, 244);
    EXPECT_FALSE (panel.frame (1000.0)); // not on screen: nothing copied
    EXPECT_EQ (panel.view.stringCount, 0);

    keld::test::ui::OnScreen screen (panel);
    EXPECT_TRUE (panel.frame (2000.0));
    EXPECT_EQ (panel.view.stringCount, 2);
    EXPECT_FALSE (panel.frame (2010.0)); // the next frame, too soon
    EXPECT_FALSE (panel.frame (2024.9));
    EXPECT_TRUE (panel.frame (2030.0));
    panel.setVisible (false);
    EXPECT_FALSE (panel.frame (3000.0));
}

TEST_F (HarpPanelTest, APaintDrawsOnlyTheStringsThatMeetItsClip)
{
    session.setSkin (keld::tarn::Skin::keld); // a flat panel: SPACE's gradient steps with the clip
    auto s = strings ({});
    for (int i = 0; i < 48; ++i)
        s.stringNotes[(size_t) i] = 30 + i, s.stringHeld[(size_t) i] = 1;
    s.stringCount = 48;
    const auto full = show (s);

    // A paint clipped to one column draws the same pixels there as a full paint, and none outside.
    const juce::Rectangle<int> column (280, 30, 12, 180);
    const auto clipped = draw (572, 244, [&] (juce::Graphics& g) {
        g.reduceClipRegion (column);
        panel.paintAt (g, 10000.0);
    });
    // (The renderer blends the pixels on the clip's edges a shade differently.)
    EXPECT_EQ (differences (full, clipped, column.reduced (1)), 0);
    EXPECT_TRUE (differenceBounds (clipped, juce::Image (juce::Image::ARGB, 572, 244, true)).getIntersection (column)
                 == differenceBounds (clipped, juce::Image (juce::Image::ARGB, 572, 244, true)));
}
} // namespace
