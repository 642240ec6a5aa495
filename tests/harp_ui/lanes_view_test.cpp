// The lanes view's own controls over a real processor: LANES and each lane's switch and LENGTH,
// bound to their parameters; the lane and step tooltips; the LENGTH field's drag and drawing.
#include "harp_ui/LanesView.h"

#include "processor/PluginProcessor.h"
#include "ui/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using keld::rowandel::ui::LanesView;
using keld::rowandel::ui::LengthSlider;
namespace ui = keld::test::ui;
namespace harp = keld::rowandel;

class LanesViewTest : public keld::test::ui::LookTest
{
protected:
    KeldTarnProcessor processor;
    std::vector<juce::String> statuses;
    LanesView view { processor, [this] (const juce::String& s) { statuses.push_back (s); } };

    void SetUp() override { view.setBounds (24, 340, 952, 214); }

    float raw (int row) const { return processor.harpRaw[(size_t) row]->load(); }
};

const juce::StringArray laneNames { "NOTE", "OCTAVE", "VELOCITY", "GATE", "RATCHET", "CHANCE", "ORNAMENT" };

TEST_F (LanesViewTest, FifteenControlsInMakingOrderEachOnItsParameter)
{
    ASSERT_EQ (view.getNumChildComponents(), 15);
    EXPECT_EQ (view.getChildComponent (0), &view.lanesToggle);
    EXPECT_EQ (view.lanesToggle.getButtonText(), "LANES");
    EXPECT_EQ (view.lanesToggle.getTooltip(), "LANES: on / off. OFF plays the plain arp; every lane keeps its steps");
    EXPECT_EQ ((int) view.lanesToggle.getProperties()["midiTarget"], 96);
    EXPECT_EQ (view.lanesToggle.getProperties()["style"].toString(), "pill");
    EXPECT_TRUE (view.lanesToggle.getClickingTogglesState());

    for (int k = 0; k < 7; ++k)
    {
        SCOPED_TRACE (laneNames[k]);
        auto& toggle = view.laneToggles[(size_t) k];
        auto& length = view.lengthSliders[(size_t) k];
        EXPECT_EQ (view.getChildComponent (1 + 2 * k), &toggle);
        EXPECT_EQ (view.getChildComponent (2 + 2 * k), &length);

        EXPECT_EQ (toggle.getButtonText(), laneNames[k]);
        EXPECT_EQ (toggle.getTooltip(), laneNames[k] + " on / off (OFF keeps its steps). Right-click the lane's steps for more");
        EXPECT_EQ ((int) toggle.getProperties()["midiTarget"], 97 + k);
        EXPECT_EQ (toggle.getProperties()["style"].toString(), "pill");
        EXPECT_TRUE (toggle.getClickingTogglesState());
        EXPECT_TRUE (toggle.getToggleState()); // every lane is on by default

        EXPECT_EQ (length.getTooltip(), laneNames[k] + " LENGTH: 1 to 32 steps (drag up and down). Lanes of different lengths drift apart and come round slowly");
        EXPECT_EQ ((int) length.getProperties()["midiTarget"], 104 + k);
        EXPECT_EQ (length.getSliderStyle(), juce::Slider::LinearBarVertical);
        EXPECT_EQ (length.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (length.getMouseDragSensitivity(), 160);
        EXPECT_FALSE (length.getVelocityBasedMode());
        EXPECT_EQ (length.getMinimum(), 1.0);
        EXPECT_EQ (length.getMaximum(), 32.0);
        EXPECT_EQ (length.getValue(), 16.0);
    }
    EXPECT_EQ (view.buttonAttachments.size(), 8u);
    EXPECT_EQ (view.sliderAttachments.size(), 7u);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (view.playSteps[(size_t) k], -1);
}

TEST_F (LanesViewTest, TheControlsFollowTheirParametersBothWays)
{
    view.laneToggles[3].triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (raw (harp::laneOnRow (3)), 0.0f);

    view.lengthSliders[5].setValue (7.0, juce::sendNotificationSync);
    EXPECT_EQ (raw (harp::laneLengthRow (5)), 7.0f);

    processor.setHarpParameterPlain (harp::rowLanesOn, 0.0f);
    EXPECT_FALSE (view.lanesToggle.getToggleState());
    processor.setHarpParameterPlain (harp::laneLengthRow (0), 24.0f);
    EXPECT_EQ (view.lengthSliders[0].getValue(), 24.0);
}

TEST_F (LanesViewTest, TooltipsNameTheLaneOrTheStepUnderThePointer)
{
    processor.currentHeld.lanes.at (harp::laneVelocity, 5) = 0.375f;
    const juce::String gate = "GATE: the middle line is the GATE knob; down to the bottom rests (the hand waits on its string), up to twice as long";
    const juce::String note = "NOTE: which string, by role. - is the MODE's next string; B the bass, 2 .. 5 counted up from it, T the top; R 3d 5h 7h the chord's root, third, fifth, seventh; N the key you pressed last; = the string again. A pattern written for a triad still makes sense on a six-note chord";
    const juce::String ornament = "ORNAMENT: what a player's hand adds, in KEY / SCALE: g a grace note from below, m a mordent, tr a trill, ~ a turn, p a passing note toward the next string";
    const juce::String velocity = "VELOCITY: the middle line is as played (or FIXED); above it accents, below it softer";

    struct Case { int x, y; juce::String tip; };
    for (const auto& c : std::vector<Case> {
             { 100, 115, gate },                                   // the label column, GATE's rows
             { 16, 38, note },                                     // its first pixel
             { 139, 212, ornament },                               // its last pixel
             { 160, 125, "GATE  STEP 1:  100%\n" + gate },
             { 148, 38, "NOTE  STEP 1:  MODE\n" + note },
             { 172, 63, "OCTAVE  STEP 1:  0\n" + juce::String ("OCTAVE: this step two octaves down to two up") },
             { 173, 88, "VELOCITY  STEP 2:  100%\n" + velocity },
             { 148 + 5 * 25, 100, "VELOCITY  STEP 6:  50%\n" + velocity },
             { 935, 212, "ORNAMENT  STEP 32:  NONE\n" + ornament },
             { 936, 100, {} },                                     // right of the grid
             { 140, 100, {} },                                     // between the labels and the grid
             { 15, 100, {} },
             { 60, 5, {} },                                        // above the lanes
             { 160, 37, {} },
             { 160, 213, {} },                                     // below them
         })
        EXPECT_EQ (view.tooltipAt ({ c.x, c.y }), c.tip) << c.x << ", " << c.y;
}

TEST_F (LanesViewTest, AViewTooNarrowForTheGridHasNoStepTooltips)
{
    view.setSize (164, 214);
    for (int x = 140; x < 164; ++x)
        EXPECT_TRUE (view.tooltipAt ({ x, 100 }).isEmpty()) << x;
    EXPECT_FALSE (view.tooltipAt ({ 100, 100 }).isEmpty()); // the label column still explains its lane
}

TEST_F (LanesViewTest, ALengthIsDraggedNeverSetByAClick)
{
    if (! ui::hasDisplay())
        GTEST_SKIP() << "needs a display";
    view.setTopLeftPosition (0, 0);
    ui::OnScreen screen (view);
    auto& length = view.lengthSliders[2];

    screen.click (length, { 17, 2 }, ui::leftButton()); // near its top: a bar slider would jump to 32
    EXPECT_EQ (raw (harp::laneLengthRow (2)), 16.0f);

    screen.drag (length, { 17, 12 }, { 0, -80 }, ui::leftButton()); // half of 160 px: half the range up
    EXPECT_NEAR (raw (harp::laneLengthRow (2)), 16.0f + 15.5f, 1.0f);

    screen.drag (length, { 17, 12 }, { 0, 400 }, ui::leftButton()); // far down: the shortest lane
    EXPECT_EQ (raw (harp::laneLengthRow (2)), 1.0f);

    // A right-click leaves it to the MIDI-learn menu.
    screen.drag (length, { 17, 12 }, { 0, -100 }, ui::rightButton());
    EXPECT_EQ (raw (harp::laneLengthRow (2)), 1.0f);
}

//==================================================================================================
class LengthFieldDrawing : public keld::test::ui::SkinTest
{
protected:
    KeldTarnProcessor processor;
    LanesView view { processor, [] (const juce::String&) {} };
};

TEST_P (LengthFieldDrawing, ShowsItsNumberInTextOrQuietWhenDisabled)
{
    const auto& p = palette();
    view.setBounds (0, 0, 952, 214);
    auto& length = view.lengthSliders[0];
    const auto field = [&] { return ui::paint (length, p.panel); };

    // Nothing of the framework's own drawing: no value box, no bar.
    EXPECT_EQ (length.getNumChildComponents(), 0);

    const auto enabled = field();
    const int textPixels = ui::countColour (enabled, p.text, 24);
    EXPECT_GT (textPixels, 0);

    view.setEnabled (false);
    const auto disabled = field();
    EXPECT_EQ (ui::countColour (disabled, p.text, 24), 0);
    EXPECT_GT (ui::countColour (disabled, keld::tarn::quietText (p), 24), 0);

    // The number is the value: another length draws differently.
    view.setEnabled (true);
    length.setValue (17.0, juce::dontSendNotification);
    EXPECT_GT (ui::differingPixels (field(), enabled), 0);
}

INSTANTIATE_TEST_SUITE_P (Skins, LengthFieldDrawing, ui::bothSkins, ui::skinName);
} // namespace
