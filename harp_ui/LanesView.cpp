// The lanes view: its fifteen controls and their bindings, where its parts lie, the value rules
// of the lanes, and its tooltips. Drawing, painting and the menus are in LanesView*.cpp.

#include "harp_ui/LanesView.h"

#include "harp_ui/LanesViewGeometry.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace keld::rowandel::ui
{
namespace
{
/** What each lane's steps mean, by lane. */
const std::array<const char*, numLanes> laneSentences {
    "NOTE: which string, by role. - is the MODE's next string; B the bass, 2 .. 5 counted up from it, T the top; R 3d 5h 7h the chord's root, third, fifth, seventh; N the key you pressed last; = the string again. A pattern written for a triad still makes sense on a six-note chord",
    "OCTAVE: this step two octaves down to two up",
    "VELOCITY: the middle line is as played (or FIXED); above it accents, below it softer",
    "GATE: the middle line is the GATE knob; down to the bottom rests (the hand waits on its string), up to twice as long",
    "RATCHET: the step struck 1 to 4 times (TIME: their SHAPE and FADE)",
    "CHANCE: how likely the step plays (a missed step still moves the hand)",
    "ORNAMENT: what a player's hand adds, in KEY / SCALE: g a grace note from below, m a mordent, tr a trill, ~ a turn, p a passing note toward the next string",
};

// Makes a toggle flip its own state when clicked, gives it a "style" property of "pill" and sets
// its tooltip; used for the master LANES switch and for each lane's switch.
void makeSwitch (LanesView::Toggle& toggle, const juce::String& tooltip)
{
    toggle.setClickingTogglesState (true);
    toggle.getProperties().set ("style", "pill");
    toggle.setTooltip (tooltip);
}
} // namespace

// The attachments are declared after the controls, so they are destroyed before the controls they
// bind, and the vectors keep each one alive as long as the view.
LanesView::LanesView (KeldTarnProcessor& owner, std::function<void (const juce::String&)> statusFunction)
    : processor (owner), status (std::move (statusFunction))
{
    makeSwitch (lanesToggle, "LANES: on / off. OFF plays the plain arp; every lane keeps its steps");
    buttonAttachments.push_back (bindHarpButton (processor, lanesToggle, rowLanesOn));
    addAndMakeVisible (lanesToggle);

    for (int lane = 0; lane < numLanes; ++lane)
        makeLaneControls (lane);
}

LanesView::~LanesView() = default;

// Each lane gets its switch, bound to laneOnRow, and its LENGTH bar, bound to laneLengthRow.
void LanesView::makeLaneControls (int lane)
{
    const juce::String name (laneNames[(size_t) lane]);

    auto& toggle = laneToggles[(size_t) lane];
    toggle.setButtonText (name);
    makeSwitch (toggle, name + " on / off (OFF keeps its steps). Right-click the lane's steps for more");
    buttonAttachments.push_back (bindHarpButton (processor, toggle, laneOnRow (lane)));
    addAndMakeVisible (toggle);

    auto& length = lengthSliders[(size_t) lane];
    length.setSliderStyle (juce::Slider::LinearBarVertical);
    length.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    length.setMouseDragSensitivity (160);
    length.setVelocityBasedMode (false);
    // A bar slider jumps to the pointer unless told not to; the length is dragged, 160 px for the
    // whole range, so a click alone never changes it.
    length.setSliderSnapsToMousePosition (false);
    length.setTooltip (name + " LENGTH: 1 to 32 steps (drag up and down). Lanes of different lengths drift apart and come round slowly");
    sliderAttachments.push_back (bindHarpSlider (processor, length, laneLengthRow (lane)));
    addAndMakeVisible (length);
}

void LanesView::resized()
{
    // The master switch stays 16 px from the right edge. Lane k's controls sit at y = 40 + 25 k,
    // in line with its cells at cellY + rowPitch k, and inside the 16..140 label column. For
    // example, lane 2 starts at y = 90.
    lanesToggle.setBounds (getWidth() - 86, 9, 70, 22);
    for (int lane = 0; lane < numLanes; ++lane)
    {
        laneToggles[(size_t) lane].setBounds (16, 40 + 25 * lane, 82, 21);
        lengthSliders[(size_t) lane].setBounds (104, 39 + 25 * lane, 34, 23);
    }
}

//==================================================================================================
int LanesView::laneAt (int y) noexcept
{
    // Lane rows run from y = 38 to 212: y = 62 gives lane 0, y = 63 gives lane 1, and y = 213
    // gives -1.
    if (y < firstRowY || y >= firstRowY + rowPitch * numLanes)
        return -1;
    return (y - firstRowY) / rowPitch;
}

int LanesView::stepAt (int x, int width) noexcept
{
    // For a 952 px view, x must lie in 148..935. A view 164 px wide or narrower leaves no grid at
    // all, because its right edge falls to 148. Inside the grid, stepUnder turns x into a step.
    if (x < gridX || x >= juce::jmax (gridMinWidth, width) - gridRightMargin)
        return -1;
    return stepUnder (x, width);
}

juce::Rectangle<float> LanesView::cellBounds (int lane, int step, int width) noexcept
{
    // For a width of 952, s = 24.625, so step 3 of lane 1 starts at x = 222.875, y = 65, and is
    // 22.625 x 21. Each cell is 2 px narrower than its slot, and jmax keeps that width from going
    // negative.
    const float s = stepWidth (width);
    return { (float) cellX + (float) step * s, (float) (cellY + rowPitch * lane), juce::jmax (0.0f, s - 2.0f), (float) cellHeight };
}

float LanesView::valueAtHeight (int lane, int y) noexcept
{
    const auto& range = laneRanges[(size_t) lane];
    // u is 1 at the row's top (heightTopY + 25 k) and 0 at 23 px below it, and heights outside the
    // row are clamped. For GATE (lane 3, top 114), y = 134 gives u ≈ 0.13, but y = 135 gives u ≈
    // 0.087, which is below 0.12, so it rests at 0.
    const float u = juce::jlimit (0.0f, 1.0f, 1.0f - (float) (y - (heightTopY + rowPitch * lane)) / (float) heightSpan);
    if (lane == laneGate && u < gateRestBelow)
        return 0.0f;
    return range.lowest + u * (range.highest - range.lowest);
}

float LanesView::limitToLane (int lane, float value) noexcept
{
    const auto& range = laneRanges[(size_t) lane];
    // The value is clamped first, then rounded, so an OCTAVE value of 2.7 gives 2 and -0.5 gives
    // -1.
    const float held = juce::jlimit (range.lowest, range.highest, value);
    return range.stepped ? std::round (held) : held;
}

juce::String LanesView::getTooltip()
{
    // Takes the mouse position at the moment the tooltip is asked for.
    return tooltipAt (getMouseXYRelative());
}

juce::String LanesView::tooltipAt (juce::Point<int> position)
{
    const int lane = laneAt (position.y);
    if (lane < 0)
        return {};

    const juce::String sentence (laneSentences[(size_t) lane]);
    // The 140..147 strip between the labels and the grid gives no tooltip: it is outside the label
    // test, and stepAt rejects it.
    if (position.x >= labelX && position.x < labelRight)
        return sentence;

    const int step = stepAt (position.x, getWidth());
    if (step < 0)
        return {};

    // Read straight from the processor's current held lanes, not from the polled shownLanes, so
    // the tooltip shows a step just drawn.
    const float value = processor.currentHeld.lanes.at (lane, step);
    return juce::String (laneNames[(size_t) lane]) + "  STEP " + juce::String (step + 1) + ":  "
           + laneValueText (lane, value) + "\n" + sentence;
}
} // namespace keld::rowandel::ui
