#pragma once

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

    The harp page builds it with the processor and a status function and makes it 952 x 214;
    the editor's polling keeps `playSteps`, `shownLanes` and `shownSettings` up to date. */
class LanesView : public juce::Component, public juce::TooltipClient
{
public:
    using Toggle = keld::tarn::ui::Learnable<juce::TextButton>;

    LanesView (KeldTarnProcessor& processor, std::function<void (const juce::String&)> status);
    ~LanesView() override;

    void resized() override;
    juce::String getTooltip() override;

    /** The tooltip for a point in the view: the lane's sentence over its label column, the step
        and its value over a cell, empty elsewhere. */
    juce::String tooltipAt (juce::Point<int> position);

    /** The lane whose rows hold `y` (0..6), or -1. */
    static int laneAt (int y) noexcept;

    /** The step under `x` in the grid of a view `width` wide, or -1 outside the grid. */
    static int stepAt (int x, int width) noexcept;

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

private:
    void makeLaneControls (int lane);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LanesView)
};
} // namespace keld::rowandel::ui
