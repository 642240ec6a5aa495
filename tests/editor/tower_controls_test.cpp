// Every tower control: one control per parameter row, of the row's kind and range, bound to the
// parameter both ways, with its text, tooltip and MIDI learn target; the instrument keys and the
// view flip.
#include "EditorTest.h"

#include "tower/Params.h"

namespace
{
using namespace keld::test;
using keld::ParamKind;

// Gives the tests below a suite name of their own; they use EditorTest's editor and processor
// helpers unchanged.
class TowerControlsTest : public EditorTest
{
};

/** Moves the control to the other end of its range, as a player would. */
void moveControl (juce::Component& c, const keld::ParamSpec& spec)
{
    // Combo boxes here number their items from 1, so a box on item 1 jumps to the last item and
    // any other box goes back to item 1: a four-item box on id 1 lands on id 4. Buttons flip and
    // sliders swap between min and max. Synchronous notification makes listeners run before the
    // call returns, so the parameter can be read straight after. A component of none of these
    // kinds is left as it is.
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        box->setSelectedId (box->getSelectedId() == 1 ? box->getNumItems() : 1, juce::sendNotificationSync);
    else if (auto* button = dynamic_cast<juce::Button*> (&c))
        button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
    else if (auto* slider = dynamic_cast<juce::Slider*> (&c))
        slider->setValue (slider->getValue() == spec.min ? spec.max : spec.min, juce::sendNotificationSync);
}

/** What the control shows, in the parameter's plain units. */
float shown (juce::Component& c)
{
    // Item ids start at 1, so id minus one is the choice index that the raw parameter holds: id 3
    // reads as 2.
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        return (float) (box->getSelectedId() - 1);
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        return button->getToggleState() ? 1.0f : 0.0f;
    // A component of none of the three kinds makes this reference cast throw std::bad_cast, which
    // fails the test loudly.
    return (float) dynamic_cast<juce::Slider&> (c).getValue();
}

// The instrument row is left out: it has three keys rather than one control, and the instrument
// tests at the end cover it.
TEST_F (TowerControlsTest, EveryRowButInstrumentHasOneControlOfItsKindAndRangeBoundBothWays)
{
    auto& editor = open();
    for (int row = 0; row < keld::tarn::rowInstrument; ++row)
    {
        const auto& spec = keld::tarn::getParamSpec (row);
        SCOPED_TRACE (spec.name);
        // Exactly one control may claim each row as its target; two would mean two controls fight
        // over one parameter.
        const auto found = towerControlsWithTarget (editor, row);
        ASSERT_EQ (found.size(), 1u);
        auto& control = *found[0];
        // The control must sit directly in the editor's content component, not deeper in some
        // other component.
        EXPECT_EQ (control.getParentComponent(), &editor.content);
        // An empty var means the "bipolar" property was never set on any of these controls.
        EXPECT_EQ (control.getProperties()["bipolar"], juce::var());

        switch (spec.kind)
        {
            // A choice row must be a combo box whose ids run 1, 2, 3 … in the spec's order, with
            // the spec's texts, which is what shown() and moveControl() rely on.
            case ParamKind::choice:
            {
                auto* box = dynamic_cast<juce::ComboBox*> (&control);
                ASSERT_NE (box, nullptr);
                ASSERT_EQ (box->getNumItems(), spec.choices.size());
                for (int k = 0; k < spec.choices.size(); ++k)
                {
                    EXPECT_EQ (box->getItemId (k), k + 1);
                    EXPECT_EQ (box->getItemText (k), spec.choices[k]);
                }
                break;
            }
            // A toggle row is a pill-styled TextButton that flips its own state on click.
            case ParamKind::toggle:
            {
                auto* button = dynamic_cast<juce::TextButton*> (&control);
                ASSERT_NE (button, nullptr);
                EXPECT_TRUE (button->getClickingTogglesState());
                EXPECT_EQ (button->getProperties()["style"].toString(), "pill");
                break;
            }
            // Any other kind of row is a rotary knob with no text box, spanning exactly the spec's
            // min and max.
            default:
            {
                auto* slider = dynamic_cast<juce::Slider*> (&control);
                ASSERT_NE (slider, nullptr);
                EXPECT_FLOAT_EQ ((float) slider->getMinimum(), spec.min);
                EXPECT_FLOAT_EQ ((float) slider->getMaximum(), spec.max);
                EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
                EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
                break;
            }
        }

        // The control shows the parameter, and the parameter follows the control.
        EXPECT_NEAR (shown (control), raw (row), 1e-4f);
        // Moving the control must carry the parameter along, which checks the direction from
        // control to parameter.
        moveControl (control, spec);
        EXPECT_NEAR (raw (row), shown (control), 1e-4f);
        // The move must leave the default, or the reset below could not show that the control
        // followed it.
        EXPECT_NE (shown (control), spec.defaultValue);
        // Writing the parameter must move the control back, which checks the other direction. It
        // also leaves the row at its default for later tests.
        setTower (processor(), row, spec.defaultValue);
        EXPECT_NEAR (shown (control), spec.defaultValue, 1e-4f);
    }
}

TEST_F (TowerControlsTest, EveryTooltipStartsWithItsRowsName)
{
    auto& editor = open();
    for (int row = 0; row < keld::tarn::rowInstrument; ++row)
    {
        // The day's on/off row is named "THE DAY" in its tooltip rather than by its spec name.
        const auto name = row == keld::tarn::rowDayOn ? juce::String ("THE DAY") : keld::tarn::getParamSpec (row).name;
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (towerControlsWithTarget (editor, row).at (0));
        ASSERT_NE (client, nullptr);
        const auto tip = client->getTooltip();
        // Three forms pass: the bare name ("OCTAVE C"), the name then a colon ("GATE A: …"), or
        // the name then a bracket ("REVERSE B (CLIP): …").
        EXPECT_TRUE (tip == name || tip.startsWith (name + ":") || tip.startsWith (name + " ("))
            << row << ": " << tip;
    }
}

struct TooltipCase
{
    // The control is picked by a function, so the table can be built before any editor exists and
    // applied to each editor that opens.
    std::function<juce::SettableTooltipClient&(KeldTarnEditor&)> control;
    const char* text;   // "" when the control shows no text of its own
    const char* tooltip;
};

TEST_F (TowerControlsTest, TextsAndTooltipsAreTheInstruments)
{
    using E = KeldTarnEditor;
    // Covers knobs, parameter buttons, the per-ringer buttons of several rows, and the
    // non-parameter buttons, each with its exact wording.
    const TooltipCase cases[] = {
        { [] (E& e) -> juce::SettableTooltipClient& { return e.rows[0].gateKnob; }, "",
          "GATE A: how long each bell sounds, as a share of a step (over 100 % they overlap)" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.rows[2].octaveKnob; }, "", "OCTAVE C" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.rows[1].reverseButton; }, "REV",
          "REVERSE B (CLIP): the clip plays backwards" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.rows[3].rekeyButton; }, "KEY",
          "RE-KEY D (CLIP): the clip's notes move onto the bells (the chord you hold, or the town's)" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.rows[2].onButton; }, "C",
          "RINGER C: on / off (OFF keeps every setting)" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.rows[1].pulsesKnob; }, "",
          "PULSES B (EUCLID): hits spread as evenly as they go" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.latchButton; }, "LATCH",
          "LATCH: the bells stay when you let go; the next chord replaces them" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.callKeysButton; }, "CALL KEYS",
          "CALL KEYS: C0 calls BOB, D0 calls SINGLE from any keyboard (notes below C1 never become bells)" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.mpeButton; }, "MPE OUT",
          "MPE OUT: every note on its own channel (2 to 16) with its own bend, so JUST tuning reaches an MPE synth "
          "(NIMBA, VELMORA ...)" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.dayDepthKnob; }, "",
          "DAY DEPTH: how far THE DAY leans on everything" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.instrumentButtons[1]; }, "HARP",
          "THE HARP: an arp played by hand. The keys you hold are its strings; the lanes, the arc, two hands and the "
          "canon play them (KELD ROWANDEL lives here now). One undo step; right-click > MIDI LEARN" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.instrumentButtons[2]; }, "TOWER > HARP",
          "TOWER INTO HARP: the tower's bells are the harp's strings. The tower rings the chords, the harp's hand "
          "plays them. One undo step; right-click > MIDI LEARN" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.viewFlip; }, "SEE THE HARP",
          "TOWER INTO HARP: both play. Look at the harp, or back at the tower (nothing changes in the sound)" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.bobButton; }, "BOB",
          "BOB (C0 on your keyboard with CALL KEYS on): the line turns at each ringer's next lead end, and can still "
          "come home" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.singleButton; }, "SINGLE",
          "SINGLE (D0 with CALL KEYS on): a smaller turn, two bells swap at the lead end. Calls never break the music" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.writeButton; }, "WRITE",
          "WRITE your own touch: letters P, B, S, one per lead end (for example PPBPS). It becomes TOUCH = MINE" },
        { [] (E& e) -> juce::SettableTooltipClient& { return e.takeButton; }, "TAKE",
          "TAKE: record what the tower rings (press again to stop). It is saved as a MIDI clip, whole bars, tempo and "
          "bars in its name (Music / Harbrook / KELD TARN / Takes); DRAG pulls it into your DAW" },
    };
    auto& editor = open();
    for (const auto& c : cases)
    {
        auto& client = c.control (editor);
        SCOPED_TRACE (client.getTooltip());
        EXPECT_EQ (client.getTooltip(), c.tooltip);
        // Only buttons have their text compared. A knob's empty text field is never checked.
        if (auto* button = dynamic_cast<juce::Button*> (&client))
        {
            EXPECT_EQ (button->getButtonText(), c.text);
        }
    }
}

TEST_F (TowerControlsTest, ButtonsThatAreNoParametersCarryTheirStyleAndTarget)
{
    auto& editor = open();
    // A target of -1 marks a button that must carry no "midiTarget" property at all.
    const std::tuple<juce::Button*, int> buttons[] = {
        { &editor.bobButton, 100003 }, { &editor.singleButton, 100004 }, { &editor.writeButton, -1 },
        { &editor.takeButton, -1 },    { &editor.viewFlip, -1 },         { &editor.instrumentButtons[0], 82 },
        { &editor.instrumentButtons[1], 82 }, { &editor.instrumentButtons[2], 82 },
    };
    for (const auto& [button, target] : buttons)
    {
        SCOPED_TRACE (button->getButtonText());
        EXPECT_EQ (button->getProperties()["style"].toString(), "pill");
        // getVarPointer returns null when the property is absent; that case maps to -1 so it
        // compares with the table.
        const auto* t = button->getProperties().getVarPointer ("midiTarget");
        EXPECT_EQ (t == nullptr ? -1 : (int) *t, target);
        // None of these toggle by themselves; each acts only through its onClick.
        EXPECT_FALSE (button->getClickingTogglesState());
    }
    // The three instrument keys share one learn target, and the lookup by that target finds three
    // controls.
    EXPECT_EQ (towerControlsWithTarget (editor, 82).size(), 3u);
    // A fresh editor has not been switched to TOWER INTO HARP, the only instrument under which the
    // flip shows.
    EXPECT_FALSE (editor.viewFlip.isVisible()) << "THE TOWER shows no view flip";
}

TEST_F (TowerControlsTest, KnobLabelsAreTheEightModuleKnobsInOrder)
{
    auto& editor = open();
    const juce::StringArray expected { "COLOUR", "BELLS", "SPREAD", "LOW", "SWING", "HUMAN", "WEIGHT", "TEMPO" };
    juce::Component* knobs[] = { &editor.colourKnob, &editor.bellsKnob, &editor.spreadKnob, &editor.lowKnob,
                                 &editor.swingKnob,  &editor.humanKnob, &editor.weightKnob, &editor.tempoKnob };
    // The size check comes first so that the loop below never reads past the end of knobLabels.
    ASSERT_EQ (editor.knobLabels.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
    {
        // Each label is paired with the knob it names by pointer, so the order of the pairs is
        // part of what is checked.
        EXPECT_EQ (editor.knobLabels[i].first, knobs[i]);
        EXPECT_EQ (editor.knobLabels[i].second, expected[(int) i]);
    }
}

//==================================================================================================
struct InstrumentCase
{
    // Shown in the trace, so a failure names its case.
    const char* what;
    int from;          // INSTRUMENT before
    bool fromHarpView; // the view wish before
    int press;         // 0 TOWER, 1 HARP, 2 TOWER > HARP
    int after;         // INSTRUMENT after
    const char* step;  // the new undo step's label, "" for none
    // The status text expected after the click, "" when the click writes none.
    const char* status;
    bool harpShown;    // the harp page is the view after
};

// Pressing the key of the instrument already set makes no undo step and writes no status. Under
// TOWER INTO HARP, pressing its key again flips the view instead. Switching into TOWER INTO HARP
// keeps the view wish that was there before. Switching into THE HARP always shows the harp page.
const InstrumentCase instrumentCases[] = {
    { "tower, HARP", 0, false, 1, 1, "INSTRUMENT  THE HARP", "INSTRUMENT  |  THE HARP  |  UNDO TAKES IT BACK", true },
    { "harp, HARP again", 1, true, 1, 1, "", "", true },
    { "tower, TOWER again", 0, false, 0, 0, "", "", false },
    { "tower, TOWER > HARP", 0, false, 2, 2, "INSTRUMENT  TOWER INTO HARP",
      "INSTRUMENT  |  TOWER INTO HARP  |  THE TOWER RINGS, THE HARP'S HAND PLAYS ITS BELLS  |  UNDO TAKES IT BACK", false },
    { "harp, TOWER > HARP", 1, true, 2, 2, "INSTRUMENT  TOWER INTO HARP",
      "INSTRUMENT  |  TOWER INTO HARP  |  THE TOWER RINGS, THE HARP'S HAND PLAYS ITS BELLS  |  UNDO TAKES IT BACK", true },
    { "into harp on the tower, TOWER > HARP again", 2, false, 2, 2, "", "", true },
    { "into harp on the harp, TOWER > HARP again", 2, true, 2, 2, "", "", false },
    { "harp, TOWER", 1, true, 0, 0, "INSTRUMENT  THE TOWER", "INSTRUMENT  |  THE TOWER  |  UNDO TAKES IT BACK", false },
};

TEST_F (TowerControlsTest, InstrumentKeysSwitchAsOneNamedStepOrFlipTheView)
{
    for (const auto& c : instrumentCases)
    {
        SCOPED_TRACE (c.what);
        // The instrument is set before the editor opens, so the editor starts from it.
        setTower (processor(), keld::tarn::rowInstrument, (float) c.from);
        processor().apvts.copyState(); // as the tree's own timer would, long before the click
        auto& editor = open();
        // The view wish is set by hand, and updateView applies it to what the editor shows.
        editor.harpView = c.fromHarpView;
        editor.updateView();
        // The history is cleared after opening, so the newest undo label can only come from the
        // click below.
        processor().undoManager.clearUndoHistory();
        editor.statusText.clear();

        // Calling onClick directly runs the same handler a mouse click would, without needing
        // screen geometry.
        editor.instrumentButtons[(size_t) c.press].onClick();

        EXPECT_EQ ((int) raw (keld::tarn::rowInstrument), c.after);
        EXPECT_EQ (newestUndoLabel (processor().undoManager), c.step);
        // A non-empty label means the case expects an undo step.
        if (*c.step != 0)
        {
            // One action in the open transaction means the parameter change sits under the named
            // step, not in a later one.
            EXPECT_EQ (processor().undoManager.getNumActionsInCurrentTransaction(), 1)
                << "the step holds its change at once, under its name";
        }
        EXPECT_EQ (editor.statusText, c.status);
        EXPECT_EQ (editor.harpShown, c.harpShown);
        // The flip shows only while the instrument is TOWER INTO HARP.
        EXPECT_EQ (editor.viewFlip.isVisible(), c.after == 2);
        // The flip names the view it would switch to, so its text is the opposite of what is
        // shown.
        EXPECT_EQ (editor.viewFlip.getButtonText(), c.harpShown ? "SEE THE TOWER" : "SEE THE HARP");

        if (*c.step != 0)
        {
            // A single undo must restore the instrument the case started from.
            processor().undoManager.undo();
            EXPECT_EQ ((int) raw (keld::tarn::rowInstrument), c.from) << "one undo takes it back";
        }
        // Closing the editor makes the next case open a fresh one with its own starting state.
        rig.close();
    }
}

TEST_F (TowerControlsTest, ViewFlipChangesTheViewWithoutAStep)
{
    // With TOWER INTO HARP set before opening, the editor starts on the tower page, as the assert
    // below requires.
    setTower (processor(), keld::tarn::rowInstrument, 2.0f);
    auto& editor = open();
    processor().undoManager.clearUndoHistory();
    ASSERT_FALSE (editor.harpShown);
    // Each click toggles both the shown page and the stored view wish.
    editor.viewFlip.onClick();
    EXPECT_TRUE (editor.harpShown);
    EXPECT_TRUE (editor.harpView);
    EXPECT_EQ (editor.viewFlip.getButtonText(), "SEE THE TOWER");
    editor.viewFlip.onClick();
    EXPECT_FALSE (editor.harpShown);
    EXPECT_FALSE (editor.harpView);
    // Flipping the view touches no parameter, so it leaves no undo entry and no status.
    EXPECT_TRUE (processor().undoManager.getUndoDescriptions().isEmpty());
    EXPECT_TRUE (editor.statusText.isEmpty());
}
} // namespace
