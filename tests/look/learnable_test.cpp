// Learnable controls leave popup-menu clicks (right button, or ctrl held) to the MIDI-learn
// listener: the control neither moves nor clicks nor opens. Events go through a real window, so the
// framework's own dispatch (listeners, a combo box's label) is what is tested.
#include "look/IconKey.h"
#include "look/Learnable.h"
#include "ui/UiHarness.h"

namespace
{
using namespace keld::test::ui;
using keld::tarn::ui::Learnable;

/** Stands in for the editor: counts popup-menu presses anywhere below the window. */
struct LearnListener : juce::MouseListener
{
    // Only presses that isPopupClick accepts are counted. pressed keeps the component of the last
    // such press, so the test can check that it landed on the control or a child.
    int popupPresses = 0;
    juce::Component* pressed = nullptr;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (keld::tarn::ui::isPopupClick (e))
        {
            ++popupPresses;
            pressed = e.eventComponent;
        }
    }
};

// One parameter of LearnableControls: a label, a function giving the modifiers, and whether those
// modifiers make a popup click.
struct Click
{
    const char* what;
    juce::ModifierKeys (*mods)();
    bool popup;

    // googletest uses PrintTo to show the label instead of raw bytes in failure messages.
    friend void PrintTo (const Click& click, std::ostream* os) { *os << click.what; }
};

// Only the left click is plain. The right button, and ctrl with left, both count as popup clicks.
const Click clicks[] = {
    { "left", leftButton, false },
    { "right", rightButton, true },
    { "ctrl+left", ctrlLeft, true },
};

class LearnableControls : public LookTest, public ::testing::WithParamInterface<Click>
{
protected:
    // A failed assertion in SetUp stops the test before its body, so a missing display fails at
    // this point instead of partway through a test.
    void SetUp() override { ASSERT_TRUE (hasDisplay()) << "run under xvfb-run"; }

    /** Puts `control` in a window with the learn listener on it. */
    struct Stage
    {
        juce::Component root;
        LearnListener learn;
        std::unique_ptr<OnScreen> screen;

        // The control sits at (20, 20, 160, 80) in a 200 x 120 root. The second argument of
        // addMouseListener is true, so the listener hears events on every component below the
        // window, including children such as a combo box's label.
        explicit Stage (juce::Component& control)
        {
            root.setSize (200, 120);
            control.setBounds (20, 20, 160, 80);
            root.addAndMakeVisible (control);
            screen = std::make_unique<OnScreen> (root);
            screen->window().addMouseListener (&learn, true);
        }

        // This runs before the members are destroyed, while screen still owns the window, so learn
        // is removed before the window or learn itself goes.
        ~Stage() { screen->window().removeMouseListener (&learn); }

        // A popup click must yield exactly one counted press, on the control or one of its
        // descendants. A plain click must yield none.
        void expectLearned (const Click& click, juce::Component& control)
        {
            EXPECT_EQ (learn.popupPresses, click.popup ? 1 : 0) << click.what;
            if (click.popup)
            {
                EXPECT_TRUE (learn.pressed == &control || control.isParentOf (learn.pressed)) << click.what;
            }
        }
    };
};

TEST_P (LearnableControls, KnobTurnsOnlyOnAPlainDrag)
{
    const auto& click = GetParam();
    Learnable<juce::Slider> knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5, juce::dontSendNotification);
    int dragStarts = 0, dragEnds = 0;
    knob.onDragStart = [&] { ++dragStarts; };
    knob.onDragEnd = [&] { ++dragEnds; };
    Stage stage (knob);

    // The drag moves 40 px up from (80, 40). A plain vertical drag raises the knob's value.
    stage.screen->drag (knob, { 80, 40 }, { 0, -40 }, click.mods());

    stage.expectLearned (click, knob);
    if (click.popup)
    {
        // A popup drag must neither move the knob nor start a change gesture.
        EXPECT_DOUBLE_EQ (knob.getValue(), 0.5) << click.what;
        EXPECT_EQ (dragStarts, 0) << click.what;
    }
    else
    {
        EXPECT_GT (knob.getValue(), 0.55) << click.what;
        EXPECT_EQ (dragStarts, 1);
        EXPECT_EQ (dragEnds, 1);
    }
}

TEST_P (LearnableControls, LinearSliderDoesNotJumpToAPopupClick)
{
    const auto& click = GetParam();
    Learnable<juce::Slider> slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5, juce::dontSendNotification);
    Stage stage (slider);

    // (150, 40) lies near the right end of the 160 px slider, so a plain click moves the value
    // above 0.8.
    stage.screen->click (slider, { 150, 40 }, click.mods());

    stage.expectLearned (click, slider);
    if (click.popup)
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.5) << click.what;
    else
        EXPECT_GT (slider.getValue(), 0.8) << click.what << ": a plain click snaps to the pointer";
}

TEST_P (LearnableControls, TextButtonClicksOnlyOnAPlainClick)
{
    const auto& click = GetParam();
    Learnable<juce::TextButton> button ("BOB");
    button.setClickingTogglesState (true);
    int clicked = 0;
    button.onClick = [&] { ++clicked; };
    Stage stage (button);

    // The press and release are sent separately, so the button's state can be checked while it is
    // held.
    stage.screen->press (button, { 80, 40 }, click.mods());
    if (click.popup)
    {
        EXPECT_NE (button.getState(), juce::Button::buttonDown) << click.what << ": not drawn pressed while held";
    }
    stage.screen->release (button, { 80, 40 }, click.mods());

    stage.expectLearned (click, button);
    EXPECT_EQ (clicked, click.popup ? 0 : 1) << click.what;
    // Because clicking toggles the state, a plain click turns the toggle on. A popup click must
    // leave it off.
    EXPECT_EQ (button.getToggleState(), ! click.popup) << click.what;
    EXPECT_NE (button.getState(), juce::Button::buttonDown) << click.what << ": never left drawn pressed";
}

TEST_P (LearnableControls, IconKeyClicksOnlyOnAPlainClick)
{
    const auto& click = GetParam();
    Learnable<keld::tarn::ui::IconKey> key (keld::tarn::ui::IconKey::midi, "MIDI");
    int clicked = 0;
    key.onClick = [&] { ++clicked; };
    Stage stage (key);

    stage.screen->click (key, { 80, 40 }, click.mods());

    stage.expectLearned (click, key);
    EXPECT_EQ (clicked, click.popup ? 0 : 1) << click.what;
    // The click must not change which icon the key draws.
    EXPECT_EQ (key.kind, keld::tarn::ui::IconKey::midi);
}

TEST_P (LearnableControls, ComboBoxOpensOnlyOnAPlainClick)
{
    const auto& click = GetParam();
    Learnable<juce::ComboBox> box;
    // Item IDs start at 1, so 2 selects the second item.
    box.addItemList ({ "ROUNDS", "HUNT", "BOB" }, 1);
    box.setSelectedId (2, juce::dontSendNotification);
    Stage stage (box);

    // Once on the box's own arrow, once on its label (a child that passes its events on).
    for (const auto point : { juce::Point<float> (150, 40), juce::Point<float> (30, 40) })
    {
        // The count is reset for each point, so expectLearned sees only this click.
        stage.learn.popupPresses = 0;
        stage.screen->click (box, point, click.mods());
        stage.expectLearned (click, box);
        EXPECT_EQ (box.isPopupActive(), ! click.popup) << click.what << " at " << point.toString();
        // Neither kind of click picks an item, so the selection stays 2.
        EXPECT_EQ (box.getSelectedId(), 2);
        // The popup is closed so that the second click starts from a closed box.
        box.hidePopup();
    }
}

// Each instance is named after its click's label, with + replaced by _ because googletest names
// allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Clicks, LearnableControls, ::testing::ValuesIn (clicks),
                          [] (const auto& param) { return juce::String (param.param.what).replace ("+", "_").toStdString(); });

class LearnableGesture : public LookTest
{
};

TEST_F (LearnableGesture, ThePressDecidesForTheWholeGesture)
{
    ASSERT_TRUE (hasDisplay()) << "run under xvfb-run";
    juce::Component root;
    root.setSize (200, 120);
    Learnable<juce::Slider> knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (0.0, 1.0);
    knob.setBounds (20, 20, 160, 80);
    root.addAndMakeVisible (knob);
    int dragStarts = 0, dragEnds = 0;
    knob.onDragStart = [&] { ++dragStarts; };
    knob.onDragEnd = [&] { ++dragEnds; };
    OnScreen screen (root);

    // A plain press keeps its drag when ctrl goes down (the framework's knob then turns finely),
    // and its release ends the change gesture.
    knob.setValue (0.5, juce::dontSendNotification);
    screen.press (knob, { 80, 40 }, leftButton());
    screen.dragTo (knob, { 80, 20 }, ctrlLeft());
    screen.dragTo (knob, { 80, 0 }, ctrlLeft());
    screen.release (knob, { 80, 0 }, ctrlLeft());
    EXPECT_GT (knob.getValue(), 0.5);
    EXPECT_EQ (dragStarts, 1);
    EXPECT_EQ (dragEnds, 1) << "a gesture begun is always ended";

    // A ctrl press stays the learn menu's even when ctrl is let go before the drag.
    knob.setValue (0.5, juce::dontSendNotification);
    screen.press (knob, { 80, 40 }, ctrlLeft());
    screen.dragTo (knob, { 80, 20 }, leftButton());
    screen.dragTo (knob, { 80, 0 }, leftButton());
    screen.release (knob, { 80, 0 }, leftButton());
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);
    // The counters still hold 1 from the first gesture, because the ctrl press neither started nor
    // ended a drag.
    EXPECT_EQ (dragStarts, 1);
    EXPECT_EQ (dragEnds, 1);
}

TEST_F (LearnableGesture, DirectEventsWithoutAWindow)
{
    // The same rule for events handed to the control directly (no window, no listeners).
    Learnable<juce::TextButton> button ("SINGLE");
    button.setSize (80, 24);
    button.setVisible (true);
    int clicked = 0;
    button.onClick = [&] { ++clicked; };
    for (const auto& click : clicks)
    {
        const auto at = juce::Point<float> (40, 12);
        button.mouseDown (mouseEvent (button, at, click.mods(), at));
        // The release carries the same modifiers minus the mouse buttons.
        button.mouseUp (mouseEvent (button, at, click.mods().withoutMouseButtons(), at));
    }
    // Of the three clicks only left is plain, so onClick fires once.
    EXPECT_EQ (clicked, 1);
}

TEST_F (LearnableGesture, APopupDoubleClickLeavesAKnobWhereItIs)
{
    // A knob that goes back to its default on a double-click does so only for plain clicks.
    for (const auto& click : clicks)
    {
        Learnable<juce::Slider> knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setRange (0.0, 1.0);
        knob.setDoubleClickReturnValue (true, 0.0);
        knob.setValue (0.5, juce::dontSendNotification);
        knob.setSize (40, 40);
        const auto at = juce::Point<float> (20, 20);
        // A full press and release come before the double-click call, in the order a real double
        // click arrives.
        knob.mouseDown (mouseEvent (knob, at, click.mods(), at));
        knob.mouseUp (mouseEvent (knob, at, click.mods().withoutMouseButtons(), at));
        knob.mouseDoubleClick (mouseEvent (knob, at, click.mods(), at));
        // A plain click returns the knob to its double-click value of 0.0. A popup click leaves it
        // at 0.5.
        EXPECT_DOUBLE_EQ (knob.getValue(), click.popup ? 0.5 : 0.0) << click.what;
    }
}
} // namespace
