// The tower view's own drawing, under its controls: the background, the brand, the status line, the
// field behind the preset name, the four panels, the labels, the loom cards with the step each
// ringer played last, the town's chords and THE DAY's curve, and the record dot. Each part is drawn
// only when it meets the clip region, so a repaint of a small area (a loom card, the status line,
// or a see-through child in front) costs only what lies in it.

#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"
#include "tower/Engine.h"
#include "tower/Params.h"
#include "tower/Theory.h"

#include <algorithm>
#include <cmath>

namespace
{
using Look = keld::tarn::LookAndFeel;
using keld::tarn::alpha;

/** The ringer rows' column heads; entry 0 (the ON switch's column) is never drawn. */
const juce::StringArray& ringerColumns()
{
    // Entry k heads the control heads[k - 1] in paintLabels, so the order must match that array;
    // entry 0 stays empty to keep the lookup one-based.
    static const juce::StringArray columns { "", "METHOD", "CARD", "RATE", "OCT", "GATE", "VEL", "CH", "SHIFT" };
    return columns;
}

/** Where the brand and the status line are drawn; the status line ends a little before the view
    flip while that key shows. */
const juce::Rectangle<int> brandArea { 24, 12, 400, 32 };
// The full status line; statusLineArea cuts its right end short while the view flip shows.
const juce::Rectangle<int> statusArea { 200, 49, 600, 13 };
// Units left clear between the end of the status line and the view flip's left edge.
constexpr int statusBeforeKey = 8;

/** The harp page in front covers everything of the tower view below this line. */
constexpr int harpPageTop = 62;

void paintBrand (juce::Graphics& g)
{
    // Both words lie inside brandArea, so one test covers the whole brand.
    if (! g.clipRegionIntersects (brandArea))
        return;
    const auto& p = keld::tarn::currentPalette();
    const auto face = Look::heading (24.0f);
    g.setFont (face);
    g.setColour (p.text);
    g.drawText ("KELD", juce::Rectangle<int> (24, 12, 120, 32), juce::Justification::centredLeft, true);
    // "TARN" starts at the measured width of "KELD " with its trailing space, so the gap between
    // the words follows the heading font.
    const int w = (int) face.getStringWidthFloat ("KELD ");
    g.setColour (p.accent);
    g.drawText ("TARN", juce::Rectangle<int> (24 + w, 12, 200, 32), juce::Justification::centredLeft, true);
}

void paintStatus (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    // Empty text draws nothing, even inside the clip.
    if (text.isEmpty() || ! g.clipRegionIntersects (area))
        return;
    g.setFont (Look::font (11.0f));
    g.setColour (keld::tarn::currentPalette().accent);
    // One line with a minimum horizontal scale of 0.7: a text too long for the area is squeezed to
    // at most 70% of its width before it is shortened.
    g.drawFittedText (text, area, juce::Justification::centred, 1, 0.7f);
}

/** The field behind the preset name: the button's bounds, 26 units wider on each side. */
void paintPresetField (juce::Graphics& g, juce::Rectangle<int> button)
{
    // Example: a button at x 300 and 100 wide gives a field at x 274 and 152 wide. The max with 0
    // keeps a negative size out of the rectangle.
    const juce::Rectangle<int> r (button.getX() - 26, button.getY(), std::max (button.getWidth() + 52, 0),
                                  std::max (button.getHeight(), 0));
    // One unit of margin is tested as well, so a repaint that touches only the field's edge still
    // redraws it.
    if (! g.clipRegionIntersects (r.expanded (1)))
        return;
    const auto& p = keld::tarn::currentPalette();
    // A glow palette leaves the field to the look's drawField; any other palette gets a pill with
    // corners of half the height, filled with well and outlined with line.
    if (p.glow)
    {
        Look::drawField (g, r.toFloat(), false);
        return;
    }
    const float corner = (float) r.getHeight() * 0.5f;
    g.setColour (p.well);
    g.fillRoundedRectangle (r.toFloat(), corner);
    g.setColour (p.line);
    // The outline is inset half a unit and is one unit smaller, so its 1-unit stroke lies on whole
    // pixels inside the fill.
    g.drawRoundedRectangle ((float) r.getX() + 0.5f, (float) r.getY() + 0.5f, (float) std::max (r.getWidth() - 1, 0),
                            (float) std::max (r.getHeight() - 1, 0), corner, 1.0f);
}

/** A label under a knob, a column head, a caption: 10.5 (drawn at the face's least size), in the
    secondary text colour. */
void label (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification where)
{
    if (! g.clipRegionIntersects (area))
        return;
    g.setFont (Look::font (10.5f));
    g.setColour (keld::tarn::secondaryText (keld::tarn::currentPalette()));
    g.drawText (text, area, where, true);
}

/** An alpha byte for a fraction: 255 at 1.0, else the fraction of 255 rounded. */
int alphaByte (float a)
{
    // Example: 0.55 gives 140.25, rounded to 140; 0.2 gives 51.
    return a >= 1.0f ? 255 : (int) std::lround (a * 255.0f);
}
} // namespace

//==================================================================================================
void KeldTarnEditor::Content::paint (juce::Graphics& g)
{
    // With the harp page in front only the header strip above it shows.
    if (editor.harpPageShowing() && ! g.reduceClipRegion (0, 0, getWidth(), harpPageTop))
        return;

    // Parts are drawn back to front: each later part lies over the earlier ones.
    Look::drawBackground (g, getLocalBounds());
    paintBrand (g);
    paintStatus (g, editor.statusText, editor.statusLineArea());
    paintPresetField (g, editor.presetButton.getBounds());
    editor.paintPanels (g);
    editor.paintLabels (g);
    // Each card runs its own clip test, so only the cards inside the repaint cost anything.
    for (int ringer = 0; ringer < keld::tarn::numRingers; ++ringer)
        editor.paintLoom (g, ringer);
    editor.paintTown (g);
    editor.paintDay (g);
    editor.paintRecordDot (g);
}

juce::Rectangle<int> KeldTarnEditor::statusLineArea() const
{
    // With the view flip hidden, the status line keeps its full width.
    if (! viewFlip.isVisible())
        return statusArea;
    // Example: a flip at x 700 gives end 692 and a width of 492. A flip left of x 208 brings the
    // width to 0.
    const int end = std::min (statusArea.getRight(), viewFlip.getX() - statusBeforeKey);
    return statusArea.withWidth (std::max (0, end - statusArea.getX()));
}

void KeldTarnEditor::paintPanels (juce::Graphics& g) const
{
    // The town panel has no title.
    const std::pair<const juce::Rectangle<int>*, const char*> panels[] = {
        { &bellsPanel, "02  BELLS" }, { &ropePanel, "03  ROPE" }, { &ringersPanel, "04  RINGERS" }, { &townPanel, "" }
    };
    for (const auto& [area, title] : panels)
        if (g.clipRegionIntersects (*area))
            Look::drawPanel (g, area->toFloat(), 4.0f, title);
}

void KeldTarnEditor::paintLabels (juce::Graphics& g) const
{
    // knobLabels pairs each control with its text. A hidden control gets no label, and a label is
    // 15 units high under the control and 14 units wider on each side.
    for (const auto& [control, text] : knobLabels)
        if (control->isVisible())
        {
            const auto b = control->getBounds();
            label (g, text, { b.getX() - 14, b.getBottom(), b.getWidth() + 28, 15 }, juce::Justification::centred);
        }

    // The column heads sit 32 units below the top of the ringers panel, placed over the first
    // row's controls.
    const auto& row = rows[0];
    const int top = ringersPanel.getY() + 32;
    const juce::Component* heads[] = { &row.methodBox, &row.cardBox, &row.rateBox, &row.octaveKnob,
                                       &row.gateKnob, &row.velocityKnob, &row.channelKnob, &row.shiftKnob };
    for (int k = 1; k <= 8; ++k)
    {
        const auto b = heads[k - 1]->getBounds();
        // Each head is 6 units wider than its control on each side and 12 units high.
        label (g, ringerColumns()[k], { b.getX() - 6, top, b.getWidth() + 12, 12 }, juce::Justification::centred);
    }
    label (g, "EUCLID / STRUM", { row.pulsesKnob.getX(), top, 116, 12 }, juce::Justification::centredLeft);
    label (g, "THE CARD (LOOM)", { row.loomArea.getX(), top, row.loomArea.getWidth(), 12 },
           juce::Justification::centredLeft);
}

//==================================================================================================
int KeldTarnEditor::loomHighlight (std::int64_t steps, int length, int shift)
{
    // A count of 0 or less means no step has played yet, so -1 matches no cell. Otherwise the last
    // step played is count - 1, placed on the card with its length and shift. Example: a count of
    // 1 gives step 0.
    if (steps <= 0)
        return -1;
    return keld::tarn::cardPosition (std::max<std::int64_t> (steps - 1, 0), length, shift);
}

void KeldTarnEditor::paintLoom (juce::Graphics& g, int ringer) const
{
    using namespace keld::tarn;
    // The ringer is clamped before it indexes rows and towerView.ringers.
    const int r = juce::jlimit (0, numRingers - 1, ringer);
    const auto value = [this, r] (int field) { return raw (ringerRow (r, field)); };
    const auto card = processorRef.shownCard (r);
    const bool on = value (fieldOn) > 0.5f;
    const auto& seen = towerView.ringers[(size_t) r];

    const auto area = rows[(size_t) r].loomArea;
    if (! g.clipRegionIntersects (area.expanded (1)))
        return;
    const int length = std::max (card.length, 1);
    // length is at least 1, so an empty card still draws one cell. Cells divide the area by at
    // least 16 steps: with a width of 320, an 8-step card gets 20-unit cells covering only 160,
    // and a 32-step card gets 10-unit cells.
    const float cell = (float) area.getWidth() / (float) std::max (card.length, 16);
    const int last = loomHighlight (seen.cardStep, length, (int) value (fieldShift));
    const auto& p = currentPalette();

    for (int s = 0; s < length; ++s)
    {
        // Each box is inset 1 unit on the left and right and 2 units at the top and bottom, and
        // its size floors at 0.
        const juce::Rectangle<float> box ((float) area.getX() + (float) s * cell + 1.0f, (float) area.getY() + 2.0f,
                                          std::max (cell - 2.0f, 0.0f), (float) std::max (area.getHeight() - 4, 0));
        // Only a ringer that is on and sounding marks its last step.
        const bool current = on && seen.sounding && s == last;
        const auto step = card.steps[(size_t) s];
        // Under steps are a fixed translucent well colour. Knots use accent2 and other steps
        // accent, at full alpha for the current step, 0.55 while the ringer is on and 0.2 while it
        // is off.
        if (step == Card::under)
            g.setColour (alpha (p.well, 0xcc));
        else
            g.setColour (alpha (step == Card::knot ? p.accent2 : p.accent, alphaByte (current ? 1.0f : on ? 0.55f : 0.2f)));
        g.fillRect (box);
        if (current)
        {
            g.setColour (p.text);
            // The marker outline lies one unit outside the box.
            g.drawRect (box.expanded (1.0f), 1.0f);
        }
    }
}

void KeldTarnEditor::paintTown (juce::Graphics& g) const
{
    const auto& p = keld::tarn::currentPalette();
    if (! g.clipRegionIntersects (townStrip))
        return;
    const auto& town = processorRef.currentHeld.material.town;
    const auto strip = townStrip.toFloat();
    g.setFont (Look::font (11.5f));
    // An empty town shows a hint instead of chords.
    if (town.empty())
    {
        g.setColour (keld::tarn::secondaryText (p));
        g.drawText ("NO TOWN: CLICK TO LOAD A CLIP, OR DROP ONE ANYWHERE", townStrip, juce::Justification::centredLeft, true);
        return;
    }

    // At most 16 chords are shown, each in a sixteenth of the strip, so fewer chords leave the
    // right part empty. The 3 units taken off each cell leave a gap between chords.
    const int count = std::min ((int) town.size(), 16);
    const float cell = strip.getWidth() / 16.0f;
    for (int j = 0; j < count; ++j)
    {
        const float x = strip.getX() + (float) j * cell;
        // townIndex marks the chord ringing now, which is drawn highlighted.
        const bool ringing = j == towerView.townIndex;
        g.setColour (ringing ? alpha (p.accent, 0x40) : alpha (p.well, 0xb2));
        g.fillRoundedRectangle (x, strip.getY(), cell - 3.0f, strip.getHeight(), 2.0f);
        g.setColour (ringing ? p.accent : alpha (p.text, 0xcc));
        // The text sits 2 units in from each side of the cell's rounded width.
        const juce::Rectangle<int> text ((int) std::lround (x) + 2, townStrip.getY(),
                                         std::max ((int) std::lround (cell - 3.0f) - 4, 0), townStrip.getHeight());
        g.drawFittedText (keld::tarn::nameChord (town[(size_t) j]), text, juce::Justification::centred, 1, 0.6f);
    }
}

void KeldTarnEditor::paintDay (juce::Graphics& g) const
{
    // The curve draws only while THE DAY is on, over the town strip; it is painted after
    // paintTown, so it lies over the chords.
    if (raw (keld::tarn::rowDayOn) <= 0.5f || ! g.clipRegionIntersects (townStrip))
        return;
    const auto& p = keld::tarn::currentPalette();
    const float x = (float) townStrip.getX(), w = (float) std::max (townStrip.getWidth(), 0);
    const float top = (float) townStrip.getY() + 2.0f, h = (float) std::max (townStrip.getHeight() - 4, 0);
    const float bottom = top + h;
    const float depth = raw (keld::tarn::rowDayDepth);

    juce::Path curve;
    curve.startNewSubPath (x, bottom);
    // 120 segments run from the bottom-left corner. At j = 120, t is 1 and f is 0, so the last
    // point uses weight(0); the others use weight(t). Each point's height is weight x depth x h
    // above the bottom.
    for (int j = 1; j <= 120; ++j)
    {
        const double t = j / 120.0;
        const double f = t - std::floor (t);
        curve.lineTo (x + (float) t * w, bottom - (float) keld::tarn::day::weight (f) * depth * h);
    }
    g.setColour (alpha (p.accent2, 0xbf));
    g.strokePath (curve, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // A negative dayPhase hides the marker. bottom > top holds only while h > 0. The 1-unit
    // marker's x is truncated to a whole unit.
    if (towerView.dayPhase >= 0.0f && bottom > top)
    {
        g.setColour (p.accent2);
        g.fillRect ((float) (int) (x + w * towerView.dayPhase), top, 1.0f, h);
    }
}

void KeldTarnEditor::paintRecordDot (juce::Graphics& g) const
{
    // The dot shows only while the processor's take runs: 6 units across, 5 units in from the take
    // button's left edge and centred on its height by integer halves.
    if (! processorRef.takeRunning)
        return;
    const auto take = takeButton.getBounds();
    if (! g.clipRegionIntersects (take))
        return;
    g.setColour (keld::tarn::currentPalette().accent);
    g.fillEllipse ((float) take.getX() + 5.0f, (float) (take.getY() + take.getHeight() / 2 - 3), 6.0f, 6.0f);
}
