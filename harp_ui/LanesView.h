#pragma once

#include "look/WindowOnly.h"

#include "harp/Lanes.h"
#include "harp_ui/HarpBinding.h"
#include "harp_ui/LengthSlider.h"
#include "look/Learnable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class KeldTarnProcessor;

namespace keld::rowandel::ui
{
/** The harp's sheet on the LANES page: the seven lanes (NOTE, OCTAVE, VELOCITY, GATE, RATCHET,
    CHANCE, ORNAMENT) of 32 steps, each with its switch and LENGTH at the left, and the master
    LANES switch at the top right. The view owns those fifteen controls and their attachments.
    The steps themselves live in the processor's current held state.

    The steps are drawn with the mouse: a click sets a step (a stepped lane moves one value on,
    wrapping round; a continuous lane takes the click's height), a drag paints across the steps, a
    double click puts a step back to its lane's neutral value. Each gesture is one named undo step
    and every change reaches the harp engine at once. A popup-menu click opens the step menu on a
    cell, the lane menu on the label column.

    The harp page builds it with the processor and a status function and makes it 952 x 214;
    the editor's polling keeps `playSteps`, `shownLanes` and `shownSettings` up to date. */
class LanesView : public juce::Component, public juce::TooltipClient
{
public:
    using Toggle = keld::tarn::ui::Learnable<juce::TextButton>;

    /** What a lane's steps may hold: its lowest and highest value, and whether only whole values. */
    struct LaneRange
    {
        float lowest, highest;
        bool stepped;
    };
    static constexpr std::array<LaneRange, numLanes> laneRanges { {
        { 0.0f, 12.0f, true },  // NOTE
        { -2.0f, 2.0f, true },  // OCTAVE
        { 0.0f, 1.0f, false },  // VELOCITY
        { 0.0f, 1.0f, false },  // GATE
        { 1.0f, 4.0f, true },   // RATCHET
        { 0.0f, 1.0f, false },  // CHANCE
        { 0.0f, 5.0f, true },   // ORNAMENT
    } };

    LanesView (KeldTarnProcessor& processor, std::function<void (const juce::String&)> status);
    ~LanesView() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;

    /** Draws one cell of `lane` in the rectangle `cell`; `opacity` scales every colour (a lane
        that is off is drawn at 0.45). */
    void paintCell (juce::Graphics& g, int lane, int step, juce::Rectangle<float> cell, bool inLength, bool playing,
                    float opacity = 1.0f) const;

    /** The tooltip for a point in the view: the lane's sentence over its label column, the step
        and its value over a cell, empty elsewhere. */
    juce::String tooltipAt (juce::Point<int> position);

    /** The lane whose rows hold `y` (0..6), or -1. */
    static int laneAt (int y) noexcept;

    /** The step under `x` in the grid of a view `width` wide, or -1 outside the grid. */
    static int stepAt (int x, int width) noexcept;

    /** Where cell `step` of `lane` is drawn in a view `width` wide. */
    static juce::Rectangle<float> cellBounds (int lane, int step, int width) noexcept;

    /** The value a height in the view gives a continuous lane (0 .. top; the lowest rows of the
        GATE lane rest at 0). */
    static float valueAtHeight (int lane, int y) noexcept;

    /** `value` held to the lane's range, a stepped lane's rounded (halves away from zero). */
    static float limitToLane (int lane, float value) noexcept;

    /** Writes one step of the current held lanes as part of a lanes gesture: remembers the state
        before the gesture if none is kept yet, limits the value to the lane, and stores and posts
        it to the harp engine only when it changed. */
    void writeStep (int lane, int step, float value);

    /** Repaints what shows one step, or one lane's cells. */
    void repaintCell (int lane, int step);
    void repaintLane (int lane);

    //==============================================================================================
    // The lane menu and the step menu, opened at the mouse. Their contents and answers are apart
    // from the showing, so that each can be looked at on its own.

    /** What the lane menu knew when it opened. */
    struct LaneMenuContext
    {
        int lane = 0;
        juce::String name;
        int length = 0;
        bool on = false;
    };
    LaneMenuContext laneMenuContext (int lane) const;
    static juce::PopupMenu laneMenu (const LaneMenuContext&);
    void laneMenuChosen (const LaneMenuContext&, int id);

    juce::PopupMenu stepMenu (int lane, int step) const;
    void stepMenuChosen (int lane, int step, int id);

    void showLaneMenu (int lane);
    void showStepMenu (int lane, int step);

    //==============================================================================================
    // Members, in declaration order.
    KeldTarnProcessor& processor;
    std::function<void (const juce::String&)> status;

    Toggle lanesToggle { "LANES" };
    std::array<Toggle, numLanes> laneToggles;
    std::array<LengthSlider, numLanes> lengthSliders;

    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;

    /** The step each lane plays, -1 for none (fed by the editor's polling). */
    std::array<int, numLanes> playSteps { -1, -1, -1, -1, -1, -1, -1 };
    /** The polling's copies of the lanes and of LANES, then LENGTH and switch of each lane. */
    std::array<std::array<float, stepsPerLane>, numLanes> shownLanes {};
    std::array<float, 1 + 2 * numLanes> shownSettings {};

    /** The drawing gesture under way: its lane and clicked step (-1 when none), the value the
        drag draws and the click's value, the click's height, and where the pointer was last. */
    int dragLane = -1;
    int dragStep = -1;
    float dragValue = 0.0f;
    float dragStartValue = 0.0f;
    int dragStartY = 0;
    int lastStep = -1;
    int lastY = 0;
    bool dragging = false;

private:
    void makeLaneControls (int lane);
    void sendStepStatus (int lane, int step, float value);
    void paintLane (juce::Graphics& g, int lane, bool lanesOn);
    void paintHeadings (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LanesView)
};
} // namespace keld::rowandel::ui
