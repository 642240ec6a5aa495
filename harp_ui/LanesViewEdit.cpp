// Drawing the lanes with the mouse: a click sets one step, a drag paints across the steps, a
// double click puts a step back to neutral. The press keeps the state before, every write goes to
// the current held lanes and on to the harp engine at once (the harp plays the new steps while
// the mouse is still down), and the release makes the whole gesture one named undo step.

#include "harp_ui/LanesView.h"

#include "harp_ui/LanesViewGeometry.h"
#include "look/PopupClick.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace keld::rowandel::ui
{
namespace
{
/** A stepped lane's value moved one on (or back) and wrapped round within the lane's range. */
float nextValue (const LanesView::LaneRange& range, float value, bool back)
{
    const int lowest = (int) range.lowest;
    const int count = (int) range.highest - lowest + 1;
    const float held = std::isnan (value) ? range.lowest : juce::jlimit (range.lowest, range.highest, value);
    const int moved = (int) held + (back ? -1 : 1) - lowest;
    return (float) (lowest + ((moved % count) + count) % count);
}

/** Each 10 px upward adds one (division toward zero). */
constexpr int pixelsPerValue = 10;
} // namespace

void LanesView::writeStep (int lane, int step, float value)
{
    if (! processor.laneEditBefore.has_value())
        processor.laneEditBefore = processor.currentHeld;

    const float limited = limitToLane (lane, value);
    auto& stored = processor.currentHeld.lanes.at (lane, step);
    // Written also over a step that is not a number, which compares with nothing.
    if (! (std::abs (limited - stored) < 1.0e-6f))
    {
        stored = limited;
        processor.postLanes (processor.currentHeld.lanes);
    }
}

void LanesView::sendStepStatus (int lane, int step, float value)
{
    status (juce::String (laneNames[(size_t) lane]) + "  STEP " + juce::String (step + 1) + "  " + laneValueText (lane, value));
}

void LanesView::mouseDown (const juce::MouseEvent& e)
{
    const int lane = laneAt (e.y);
    const int step = stepAt (e.x, getWidth());
    const bool popup = keld::tarn::ui::isPopupClick (e);

    if (step < 0)
    {
        if (popup && lane >= 0 && e.x >= labelX && e.x < labelRight)
            showLaneMenu (lane);
        return;
    }
    if (lane < 0)
        return;
    if (popup)
    {
        showStepMenu (lane, step);
        return;
    }

    dragLane = lane;
    dragStep = lastStep = step;
    dragStartY = lastY = e.y;
    dragging = true;
    processor.laneEditBefore = processor.currentHeld; // every click starts from the present state

    const auto& range = laneRanges[(size_t) lane];
    const bool back = e.mods.isShiftDown() || e.mods.isAltDown();
    const float value = range.stepped ? nextValue (range, processor.currentHeld.lanes.at (lane, step), back)
                                      : valueAtHeight (lane, e.y);
    dragValue = dragStartValue = value;
    writeStep (lane, step, value);

    sendStepStatus (lane, step, dragValue);
    repaintCell (lane, step);
}

void LanesView::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || dragLane < 0)
        return;

    const int lane = dragLane;
    const auto& range = laneRanges[(size_t) lane];
    const int stepNow = stepUnder (e.x, getWidth());

    if (range.stepped)
    {
        dragValue = limitToLane (lane, dragStartValue + (float) ((dragStartY - e.y) / pixelsPerValue));
        writeStep (lane, dragStep, dragValue);
        repaintCell (lane, dragStep);
    }

    // Every step between the last position and this one, so a fast stroke leaves no gaps; a
    // continuous lane gets a straight ramp between the two heights.
    const int from = lastStep < 0 ? stepNow : juce::jmin (lastStep, stepNow);
    const int to = lastStep < 0 ? stepNow : juce::jmax (lastStep, stepNow);
    for (int i = from; i <= to; ++i)
    {
        if (range.stepped)
        {
            writeStep (lane, i, dragValue);
        }
        else
        {
            const float t = (lastStep < 0 || stepNow == lastStep) ? 1.0f : (float) (i - lastStep) / (float) (stepNow - lastStep);
            const int y = (int) std::round ((float) lastY + (float) (e.y - lastY) * t);
            writeStep (lane, i, valueAtHeight (lane, y));
        }
        repaintCell (lane, i);
    }

    if (! range.stepped)
        dragValue = valueAtHeight (lane, e.y);
    lastStep = stepNow;
    lastY = e.y;

    sendStepStatus (lane, stepNow, dragValue);
}

void LanesView::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;
    dragging = false;
    // The step switches the drawn lanes and LANES on: the whole grid may change.
    processor.endLaneEdit (juce::String (laneNames[(size_t) dragLane]) + "  DRAWN");
    dragLane = -1;
    repaint();
}

void LanesView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int lane = laneAt (e.y);
    const int step = stepAt (e.x, getWidth());
    if (lane < 0 || step < 0)
        return;

    // Back to exactly what the clicks before it left.
    processor.laneEditBefore = processor.currentHeld;
    const float neutral = laneNeutralValues[(size_t) lane];
    writeStep (lane, step, neutral);
    processor.endLaneEdit (juce::String (laneNames[(size_t) lane]) + "  STEP " + juce::String (step + 1) + "  "
                           + laneValueText (lane, neutral));
    repaint();
}
} // namespace keld::rowandel::ui
