// The lanes view's two menus. The lane menu works on a whole lane (its switch, its LENGTH, a
// random roll, shifting, reversing, clearing, resetting); the step menu sets one step to a value
// from a list. Every choice is an undo step of its own, named, so it never joins the drawing
// before it.

#include "harp_ui/LanesView.h"

#include "look/MenuSteps.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace keld::rowandel::ui
{
namespace
{
/** The lengths the LENGTH submenu offers. */
constexpr std::array<int, 16> menuLengths { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 24, 32 };

/** Item ids of the lane menu; the LENGTH submenu's are lengthIds + the length. */
enum LaneMenuId
{
    turnId = 1,
    subtleId,
    wildId,
    shiftLeftId,
    shiftRightId,
    reverseId,
    clearId,
    resetId,
    lengthIds = 100
};

/** Item ids of the step menu: the whole lane, and a value's item (valueIds + the value, or + the
    eighth of the lane's top for a continuous lane). */
constexpr int wholeLaneId = 1, valueIds = 110;
constexpr int eighths = 8;

constexpr float subtleAmount = 0.25f, wildAmount = 0.9f;

/** Whether a step's value lies within 0.01 of a menu value. A step is kept as a float, so one
    drawn at 0.51 reads back as 0.50999999, and its distance from 0.5 as just under 0.01: the
    distance is measured in hundredths with the float's own rounding (well under a millionth)
    taken off, so that a step exactly a hundredth away is not within it. */
bool withinAHundredth (float value, float step)
{
    constexpr double floatRounding = 1.0e-4; // in hundredths
    return std::abs ((double) value - (double) step) * 100.0 < 1.0 - floatRounding;
}

/** The first `length` steps of `lane` (at most all 32) moved round by `by` (1: each step takes
    the value of the step after it) or reversed. */
void rotate (Material& lanes, int lane, int length, int by)
{
    length = juce::jmin (length, stepsPerLane);
    if (length <= 0)
        return;
    std::array<float, stepsPerLane> was {};
    for (int i = 0; i < length; ++i)
        was[(size_t) i] = lanes.at (lane, i);
    for (int i = 0; i < length; ++i)
        lanes.at (lane, i) = was[(size_t) ((((i + by) % length) + length) % length)];
}

void reverse (Material& lanes, int lane, int length)
{
    length = juce::jmin (length, stepsPerLane);
    for (int i = 0, j = length - 1; i < j; ++i, --j)
        std::swap (lanes.at (lane, i), lanes.at (lane, j));
}

void clear (Material& lanes, int lane)
{
    for (int i = 0; i < stepsPerLane; ++i)
        lanes.at (lane, i) = laneNeutralValues[(size_t) lane];
}
} // namespace

//==================================================================================================
LanesView::LaneMenuContext LanesView::laneMenuContext (int lane) const
{
    return { lane, laneNames[(size_t) lane], (int) processor.harpRaw[(size_t) laneLengthRow (lane)]->load(),
             processor.harpRaw[(size_t) laneOnRow (lane)]->load() > 0.5f };
}

juce::PopupMenu LanesView::laneMenu (const LaneMenuContext& c)
{
    juce::PopupMenu lengths;
    for (int length : menuLengths)
        lengths.addItem (lengthIds + length, juce::String (length) + " STEPS", true, length == c.length);

    juce::PopupMenu menu;
    menu.addSectionHeader (c.name + "  (A LANE OFF KEEPS ITS STEPS)");
    menu.addItem (turnId, c.on ? "TURN OFF" : "TURN ON");
    menu.addSubMenu ("LENGTH", lengths);
    menu.addSeparator();
    menu.addItem (subtleId, "RANDOM THIS LANE  -  SUBTLE");
    menu.addItem (wildId, "RANDOM THIS LANE  -  WILD");
    menu.addItem (shiftLeftId, "SHIFT LEFT  (one step earlier)");
    menu.addItem (shiftRightId, "SHIFT RIGHT  (one step later)");
    menu.addItem (reverseId, "REVERSE");
    menu.addItem (clearId, "CLEAR  (every step back to the middle line)");
    menu.addItem (resetId, "RESET " + c.name + "  (CLEAR, 16 STEPS, ON)");
    return menu;
}

void LanesView::laneMenuChosen (const LaneMenuContext& c, int id)
{
    static juce::Random rng; // seeded at random when first used

    const int lane = c.lane, length = c.length;
    const auto& name = c.name;
    auto& undo = processor.undoManager;

    if (id == turnId)
    {
        keld::tarn::ui::beginNamedStep (processor.apvts, undo, name + (c.on ? "  OFF" : "  ON"));
        processor.setHarpParameterPlain (laneOnRow (lane), c.on ? 0.0f : 1.0f);
        status (c.on ? name + "  OFF  |  ITS STEPS KEPT" : name + "  ON");
    }
    else if (id > lengthIds && id <= lengthIds + stepsPerLane)
    {
        keld::tarn::ui::beginNamedStep (processor.apvts, undo, name + "  " + juce::String (id - lengthIds) + " STEPS");
        processor.setHarpParameterPlain (laneLengthRow (lane), (float) (id - lengthIds));
    }
    else if (id == subtleId || id == wildId)
    {
        const float amount = id == subtleId ? subtleAmount : wildAmount;
        processor.editLane (lane, "RANDOM  " + name, [lane, amount] (Material& m, Values& v) { rollLane (v, m, lane, amount, rng); });
        status ("RANDOM  |  " + name + "  |  UNDO TAKES IT BACK");
    }
    else if (id == shiftLeftId || id == shiftRightId)
    {
        const int by = id == shiftLeftId ? 1 : -1;
        processor.editLane (lane, name + (by > 0 ? "  SHIFT LEFT" : "  SHIFT RIGHT"),
                       [lane, length, by] (Material& m, Values&) { rotate (m, lane, length, by); });
    }
    else if (id == reverseId)
    {
        processor.editLane (lane, name + "  REVERSE", [lane, length] (Material& m, Values&) { reverse (m, lane, length); });
    }
    else if (id == clearId)
    {
        processor.editLane (lane, "CLEAR  " + name, [lane] (Material& m, Values&) { clear (m, lane); });
    }
    else if (id == resetId)
    {
        processor.editLane (lane, "RESET  " + name, [lane] (Material& m, Values& v)
        {
            clear (m, lane);
            for (int row : { laneLengthRow (lane), laneOnRow (lane) })
                v[(size_t) row] = getParamSpec (row).defaultValue;
        });
    }

    if (id >= 1)
        repaint();
}

void LanesView::showLaneMenu (int lane)
{
    const auto context = laneMenuContext (lane);
    keld::tarn::ui::showMenuAtMouse (laneMenu (context), *this, [this, context] (int id) { laneMenuChosen (context, id); });
}

//==================================================================================================
juce::PopupMenu LanesView::stepMenu (int lane, int step) const
{
    const auto& range = laneRanges[(size_t) lane];
    const float v = processor.currentHeld.lanes.at (lane, step);

    juce::PopupMenu menu;
    menu.addSectionHeader (juce::String (laneNames[(size_t) lane]) + "  STEP " + juce::String (step + 1));
    if (range.stepped)
    {
        for (int i = (int) range.lowest; i <= (int) range.highest; ++i)
            menu.addItem (valueIds + i, laneValueText (lane, (float) i), true, i == (int) std::round (v));
    }
    else
    {
        for (int m = 0; m <= eighths; ++m)
        {
            const float value = (float) m / (float) eighths * range.highest;
            menu.addItem (valueIds + m, laneValueText (lane, value), true, withinAHundredth (value, v));
        }
    }
    menu.addSeparator();
    menu.addItem (wholeLaneId, "THE WHOLE LANE...");
    return menu;
}

void LanesView::stepMenuChosen (int lane, int step, int id)
{
    if (id < 1)
        return;
    if (id == wholeLaneId)
    {
        showLaneMenu (lane);
        return;
    }

    const auto& range = laneRanges[(size_t) lane];
    const float value = limitToLane (lane, range.stepped ? (float) (id - valueIds)
                                                          : (float) (id - valueIds) * range.highest / (float) eighths);
    processor.laneEditBefore = processor.currentHeld;
    writeStep (lane, step, value);
    processor.endLaneEdit (juce::String (laneNames[(size_t) lane]) + "  STEP " + juce::String (step + 1) + "  "
                           + laneValueText (lane, value));
    repaint();
}

void LanesView::showStepMenu (int lane, int step)
{
    keld::tarn::ui::showMenuAtMouse (stepMenu (lane, step), *this, [this, lane, step] (int id) { stepMenuChosen (lane, step, id); });
}
} // namespace keld::rowandel::ui
