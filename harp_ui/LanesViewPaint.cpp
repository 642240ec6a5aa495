// The lanes view's drawing: the panel with its headings, then each lane's 32 cells with their
// marks, dimmed beyond the lane's LENGTH and while the lane is off, and the playing step outlined.

#include "harp_ui/LanesView.h"

#include "harp_ui/LanesViewGeometry.h"
#include "look/LookAndFeel.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace keld::rowandel::ui
{
namespace
{
using keld::tarn::LookAndFeel;

/** A lane that is off, or all lanes with LANES off. */
constexpr float offOpacity = 0.45f;
/** The share of their alpha that steps beyond LENGTH keep. */
constexpr float beyondLength = 0.28f;

/** The texts drawn in the cells, made once. */
struct Marks
{
    // There are 13 roles for NOTE's values 0..12, and 6 ornaments for ORNAMENT's 0..5, with 0
    // drawn blank. The numbers head every fourth step.
    std::array<juce::String, 13> roles { "-", "B", "2", "3", "4", "5", "T", "R", "3d", "5h", "7h", "N", "=" };
    std::array<juce::String, 6> ornaments { "", "g", "m", "tr", "~", "p" };
    std::array<juce::String, 8> stepNumbers { "1", "5", "9", "13", "17", "21", "25", "29" };
    juce::String length { "LENGTH" };
    juce::String title { "02  THE LANES" };
};

// A function-local static, built on the first paint and reused after that.
const Marks& marks()
{
    static const Marks m;
    return m;
}

float harpValue (const KeldTarnProcessor& p, int row)
{
    return p.harpRaw[(size_t) row]->load();
}

/** A whole value of `v` held to lowest..highest (halves away from zero). */
int wholeIn (float v, int lowest, int highest)
{
    // NaN gives the lowest value. Clamping to ±1000 before rounding keeps the int cast in range.
    // For example, RATCHET 3.5 gives 4, and 0.4 rounds to 0, then is held to 1.
    if (std::isnan (v))
        return lowest;
    return juce::jlimit (lowest, highest, (int) std::round (juce::jlimit (-1000.0f, 1000.0f, v)));
}
} // namespace

void LanesView::paint (juce::Graphics& g)
{
    // Only lanes whose row band meets the clip are painted, so repainting one cell redraws one
    // lane.
    LookAndFeel::drawPanel (g, getLocalBounds().toFloat(), 4.0f, marks().title);
    paintHeadings (g);

    const bool lanesOn = harpValue (processor, rowLanesOn) > 0.5f;
    const auto clip = g.getClipBounds();
    for (int lane = 0; lane < numLanes; ++lane)
        if (clip.intersects (juce::Rectangle<int> (0, firstRowY + rowPitch * lane, getWidth(), rowPitch)))
            paintLane (g, lane, lanesOn);
}

void LanesView::paintHeadings (juce::Graphics& g)
{
    const auto& p = keld::tarn::currentPalette();
    g.setFont (LookAndFeel::font (10.5f));
    g.setColour (keld::tarn::secondaryText (p));
    // The LENGTH heading sits over the slider column.
    g.drawText (marks().length, juce::Rectangle<float> (100.0f, 24.0f, 42.0f, 12.0f), juce::Justification::centred, false);

    // Number i is placed at gridX + 4 i s and is two steps wide. At a width of 952, "5" starts at
    // x = 246.5.
    const float s = stepWidth (getWidth());
    for (size_t i = 0; i < marks().stepNumbers.size(); ++i)
        g.drawText (marks().stepNumbers[i], juce::Rectangle<float> ((float) gridX + (float) (4 * i) * s, 24.0f, juce::jmax (0.0f, 2.0f * s), 12.0f),
                    juce::Justification::centredLeft, false);
}

void LanesView::paintLane (juce::Graphics& g, int lane, bool lanesOn)
{
    // A lane is drawn as on only if both LANES and its own switch are on. Steps at or past the
    // truncated LENGTH are dimmed, and a lane that is off never shows a playing step.
    const bool on = lanesOn && harpValue (processor, laneOnRow (lane)) > 0.5f;
    const int length = (int) harpValue (processor, laneLengthRow (lane));
    const auto clip = g.getClipBounds().toFloat();

    for (int step = 0; step < stepsPerLane; ++step)
    {
        const auto cell = cellBounds (lane, step, getWidth());
        // The cell is grown by 1 px so that the playing outline, drawn half a pixel outside the
        // cell, is redrawn with it.
        if (cell.expanded (1.0f).intersects (clip))
            paintCell (g, lane, step, cell, step < length, on && step == playSteps[(size_t) lane], on ? 1.0f : offOpacity);
    }
}

void LanesView::paintCell (juce::Graphics& g, int lane, int step, juce::Rectangle<float> cell, bool inLength, bool playing,
                           float opacity) const
{
    const auto& p = keld::tarn::currentPalette();
    const float v = processor.currentHeld.lanes.at (lane, step);
    const float neutral = laneNeutralValues[(size_t) lane];
    const bool isNeutral = std::abs (v - neutral) < 0.0001f;
    // The alpha factors multiply: a step beyond LENGTH on a lane that is off gets 0.28 × 0.45 =
    // 0.126.
    const float a = (inLength ? 1.0f : beyondLength) * opacity;
    const float x = cell.getX(), y = cell.getY(), cw = cell.getWidth(), ch = cell.getHeight();
    const float middle = y + ch / 2.0f, bottom = cell.getBottom();
    // The playing step's mark uses the text colour instead of the accent, and neutral marks are
    // fainter.
    const auto mark = (playing ? p.text : p.accent).withAlpha ((isNeutral ? 0.45f : 0.9f) * a);
    const auto guide = [&] (float lineY)
    {
        g.setColour (p.dim.withAlpha (0.35f * a));
        g.fillRect (x, std::trunc (lineY), cw, 1.0f);
    };

    g.setColour (p.well.withAlpha (0.75f * a));
    g.fillRect (cell);

    g.setColour (mark);
    switch (lane)
    {
        case laneOctave:
        {
            // The bar grows from the middle line by a quarter of the height for each octave. With
            // ch = 21, +2 fills 10.5 px upward, and -1 fills 5.25 px downward.
            const float b = ch * v / 4.0f;
            if (b > 0.0f)
                g.fillRect (x + 2.0f, middle - b, cw - 4.0f, b);
            else if (b < 0.0f)
                g.fillRect (x + 2.0f, middle, cw - 4.0f, -b);
            guide (middle);
            break;
        }
        case laneVelocity:
        case laneGate:
        case laneChance:
        {
            // The bar rises from the bottom, with the value held to 0..1. A GATE at 0 also gets a
            // line across the middle to mark a rest.
            const float bar = ch * juce::jlimit (0.0f, 1.0f, v);
            g.fillRect (x, bottom - bar, cw, bar);
            if (lane == laneGate && v <= 0.0f)
            {
                g.setColour (p.accent2.withAlpha (0.8f * a));
                g.drawLine (x + 4.0f, middle, x + cw - 4.0f, middle, 1.2f);
            }
            // The guide marks the neutral height, except on CHANCE.
            if (lane != laneChance)
                guide (bottom - ch * neutral);
            break;
        }
        case laneRatchet:
        {
            // The r ticks are evenly spaced, with tick i centred at (i + 0.5) cw / r. For r = 2
            // and cw = 22.625, the centres are at 5.66 and 16.97.
            const int r = wholeIn (v, 1, 4);
            for (int i = 0; i < r; ++i)
                g.fillRect (x + ((float) i + 0.5f) * cw / (float) r - 1.0f, y + 4.0f, 2.0f, ch - 8.0f);
            break;
        }
        default: // NOTE and ORNAMENT: a letter
        {
            // wholeIn keeps NaN or out-of-range values from indexing outside the arrays. Neutral
            // letters are drawn in the dim colour instead of the mark colour.
            const auto& text = lane == laneNote ? marks().roles[(size_t) wholeIn (v, 0, 12)]
                                                : marks().ornaments[(size_t) wholeIn (v, 0, 5)];
            if (isNeutral)
                g.setColour (p.dim.withAlpha (0.5f * a));
            g.setFont (LookAndFeel::font (11.0f));
            g.drawText (text, cell, juce::Justification::centred, true);
            break;
        }
    }

    if (playing)
    {
        // Playing is only set on a lane that is on, so this outline is drawn at full strength.
        g.setColour (p.text.withAlpha (opacity));
        g.drawRect (juce::Rectangle<float> (x - 0.5f, y - 0.5f, juce::jmax (0.0f, cw + 1.0f), juce::jmax (0.0f, ch + 1.0f)), 1.0f);
    }
}

void LanesView::repaintCell (int lane, int step)
{
    // The 2 px margin also covers the playing outline.
    repaint (cellBounds (lane, step, getWidth()).expanded (2.0f).getSmallestIntegerContainer());
}

void LanesView::repaintLane (int lane)
{
    // The union of the first and last cells covers the lane's whole row of cells.
    const auto first = cellBounds (lane, 0, getWidth()), last = cellBounds (lane, stepsPerLane - 1, getWidth());
    repaint (first.getUnion (last).expanded (2.0f).getSmallestIntegerContainer());
}
} // namespace keld::rowandel::ui
