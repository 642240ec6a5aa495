// The harp page's own painting, under its children: the background below the header strip, the
// module panels of the page shown with their notes, the ARC picture, the PERFORM row's panel and
// caption, the captions under the knobs and the take dot. Colours come from the current skin at
// each paint; nothing is kept between paints. Each part is drawn only when it meets the clip
// region: the harp panel in front repaints the page behind it while it moves, and that costs only
// what lies behind the panel.

#include "harp_ui/HarpPage.h"

#include "core/Values.h"
#include "harp/Engine.h"
#include "harp/Params.h"
#include "look/LookAndFeel.h"
#include "look/Palette.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <vector>

namespace keld::rowandel::ui
{
namespace
{
using keld::tarn::LookAndFeel;

/** The page leaves the strip above this line unpainted: the editor's header shows through. */
constexpr int headerStrip = 62;

/** Module panels of the pages below the tabs, in painting order. */
struct ModulePanel
{
    int page;
    juce::Rectangle<int> HarpPage::*area;
    const char* title;
};

const ModulePanel modulePanels[] = {
    { HarpPage::timeArcPage, &HarpPage::timeArea, "TIME" },
    { HarpPage::timeArcPage, &HarpPage::keyArea, "KEY" },
    { HarpPage::timeArcPage, &HarpPage::arcArea, "ARC" },
    { HarpPage::handsCanonPage, &HarpPage::handsArea, "TWO HANDS" },
    { HarpPage::handsCanonPage, &HarpPage::canonArea, "CANON" },
    { HarpPage::handsCanonPage, &HarpPage::openArea, "OPEN" },
    { HarpPage::midiPage, &HarpPage::midiArea, "MIDI" },
};

/** A help note: fitted text, top left, in the note colour. */
struct Note
{
    juce::String text;
    float size;
    juce::Rectangle<int> area;
    int lines;
};

/** `area` less `inset` on each side, `height` high, `top` below the area's top; a width of 0
    when the area is too narrow, so the note draws nothing. */
juce::Rectangle<int> noteArea (juce::Rectangle<int> area, int inset, int top, int height)
{
    return { area.getX() + inset, area.getY() + top, std::max (0, area.getWidth() - 2 * inset), height };
}

std::vector<Note> notesOf (const HarpPage& page)
{
    switch (page.page)
    {
        case HarpPage::timeArcPage:
            return { { "FOR THE ORNAMENTS AND THE CANON.\nTHE CHORD: ALWAYS IN THE KEY OF WHAT YOU HOLD.", 10.5f,
                       noteArea (page.keyArea, 16, 128, 40), 3 } };
        case HarpPage::handsCanonPage:
            return { { "THE RIGHT HAND PLAYS ON CHANNEL OUT (MIDI PAGE).", 10.5f,
                       noteArea (page.handsArea, 16, page.handsArea.getHeight() - 40, 28), 2 },
                     { "PRESS HARDER: MORE OCTAVES, MORE RATCHETS.", 10.5f,
                       noteArea (page.openArea, 16, page.openArea.getHeight() - 40, 28), 2 } };
        case HarpPage::midiPage:
            return { { page.hostNote(), 11.0f, noteArea (page.midiArea, 30, 120, 70), 4 } };
        default:
            return {};
    }
}
} // namespace

//==================================================================================================
void HarpPage::paint (juce::Graphics& g)
{
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (0, headerStrip, getWidth(), std::max (0, getHeight() - headerStrip));
        LookAndFeel::drawBackground (g, getLocalBounds());
    }
    if (g.clipRegionIntersects (handArea))
        LookAndFeel::drawPanel (g, handArea.toFloat(), 4.0f, "THE HAND");
    paintModules (g);
    paintPerformRow (g);
    paintCaptions (g);

    const juce::Point<int> centre (takeButton.getX() + 8, takeButton.getY() + takeButton.getHeight() / 2);
    if (g.clipRegionIntersects (juce::Rectangle<int> (8, 8).withCentre (centre)) && isTaking && isTaking())
    {
        g.setColour (keld::tarn::currentPalette().accent);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (centre.toFloat()));
    }
}

void HarpPage::paintModules (juce::Graphics& g) const
{
    for (const auto& module : modulePanels)
        if (module.page == page && g.clipRegionIntersects (this->*module.area))
            LookAndFeel::drawPanel (g, (this->*module.area).toFloat(), 4.0f, module.title);

    if (page == timeArcPage && g.clipRegionIntersects (arcArea))
        paintArc (g);
    paintNotes (g);
}

void HarpPage::paintNotes (juce::Graphics& g) const
{
    // The notes lie inside their modules: a clip that meets none of them draws none.
    const bool meets = g.clipRegionIntersects (keyArea) || g.clipRegionIntersects (handsArea)
                       || g.clipRegionIntersects (openArea) || g.clipRegionIntersects (midiArea)
                       || g.clipRegionIntersects (arcArea);
    if (! meets)
        return;

    g.setColour (keld::tarn::secondaryText (keld::tarn::currentPalette()));
    for (const auto& note : notesOf (*this))
    {
        if (! g.clipRegionIntersects (note.area))
            continue;
        g.setFont (LookAndFeel::font (note.size));
        g.drawFittedText (note.text, note.area, juce::Justification::topLeft, note.lines);
    }

    if (page == timeArcPage)
    {
        g.setFont (LookAndFeel::font (10.5f));
        g.drawText ("ARC OPENS", juce::Rectangle<int> (arcArea.getX() + 16, arcArea.getBottom() - 54, 200, 12),
                    juce::Justification::centredLeft, true);
    }
}

void HarpPage::paintPerformRow (juce::Graphics& g) const
{
    if (! g.clipRegionIntersects (performArea))
        return;
    LookAndFeel::drawPanel (g, performArea.toFloat(), 4.0f, {});
    g.setFont (LookAndFeel::font (10.5f));
    g.setColour (keld::tarn::secondaryText (keld::tarn::currentPalette()));
    g.drawText ("PERFORM  (HOLD THEM)", juce::Rectangle<int> (performArea.getX() + 16, performArea.getY() + 4, 200, 14),
                juce::Justification::centredLeft, true);
}

void HarpPage::paintCaptions (juce::Graphics& g) const
{
    // A caption goes with its knob: the knobs of the pages not shown are hidden, and their
    // captions with them.
    g.setFont (LookAndFeel::font (10.5f));
    g.setColour (keld::tarn::secondaryText (keld::tarn::currentPalette()));
    for (const auto& label : labels)
    {
        if (label.component == nullptr || ! label.component->isVisible())
            continue;
        const auto c = label.component->getBounds();
        const juce::Rectangle<int> area (c.getX() - 18, c.getBottom() + 1, c.getWidth() + 36, 12);
        if (g.clipRegionIntersects (area))
            g.drawText (label.text, area, juce::Justification::centred, true);
    }
}

//==================================================================================================
void HarpPage::paintArc (juce::Graphics& g) const
{
    const auto& p = keld::tarn::currentPalette();
    const auto raw = [this] (int row) { return processor.harpRaw[(size_t) row]->load(); };
    const juce::Rectangle<float> graph ((float) arcArea.getX() + 16.0f, (float) arcArea.getY() + 92.0f,
                                        (float) arcArea.getWidth() - 32.0f, 56.0f);

    g.setColour (keld::tarn::alpha (p.well, 0xb2));
    g.fillRect (graph);

    // The curve shows the chosen shape and depth even while the arc is off, quietly.
    const bool on = isOn (raw (rowArcOn));
    if (! g.isClipEmpty())
    {
        const int shape = intValue (raw (rowArcShape), -1, 4); // -1 or 4 when it is no shape
        g.setColour (on ? p.accent.withAlpha (0.9f) : p.dim.withAlpha (0.45f));
        g.strokePath (arcCurve (graph, shape, raw (rowArcDepth)),
                      juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // Where the arc is now, from the harp panel's last copy (negative while the arc is off).
    const float phase = panel.view.arcPhase;
    if (on && phase >= 0.0f)
    {
        g.setColour (p.accent2);
        g.drawVerticalLine ((int) (graph.getX() + phase * graph.getWidth()), graph.getY(), graph.getY() + 56.0f);
    }

    const int bars = getArcBars (intValue (raw (rowArcBars), 0, 3));
    g.setFont (LookAndFeel::font (10.0f));
    g.setColour (keld::tarn::secondaryText (p));
    for (int b = 0; b < bars; ++b)
        g.drawText (juce::String (b + 1),
                    juce::Rectangle<float> (graph.getX() + (float) b * graph.getWidth() / (float) bars + 2.0f,
                                            graph.getY() + 2.0f, 20.0f, 10.0f),
                    juce::Justification::centredLeft, true);
}

double HarpPage::arcShapeAt (int shape, double p)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    switch (shape)
    {
        case arcRise:   return p < 0.9 ? p / 0.9 : 1.0 - (p - 0.9) / 0.1;
        case arcFall:   return p < 0.1 ? p / 0.1 : 1.0 - (p - 0.1) / 0.9;
        case arcBreath: return 0.5 - 0.5 * std::cos (2.0 * twoPi * p);
        default:        return 0.5 - 0.5 * std::cos (twoPi * p);
    }
}

juce::Path HarpPage::arcCurve (juce::Rectangle<float> graph, int shape, float depth)
{
    constexpr int points = 120;
    const float baseline = graph.getY() + 54.0f;

    juce::Path curve;
    curve.startNewSubPath (graph.getX(), baseline);
    for (int i = 1; i <= points; ++i)
    {
        // The last point, t = 1, is back at the start of the shape (p = 0), on the baseline.
        const double t = (double) i / (double) points;
        const double p = t - std::floor (t);
        curve.lineTo (graph.getX() + (float) t * graph.getWidth(),
                      baseline - 52.0f * depth * (float) arcShapeAt (shape, p));
    }
    return curve;
}

//==================================================================================================
juce::String HarpPage::hostNote() const
{
    juce::String where;
    if (processor.isMidiEffect())
        where = "LOGIC: TARN SITS IN THE MIDI FX SLOT, IN FRONT OF THE TRACK'S INSTRUMENT.";
    else if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        where = "THE APP: PICK THE MIDI INPUT AND OUTPUT IN ITS SETTINGS (OPTIONS > AUDIO / MIDI SETTINGS).";
    else
        where = "ABLETON LIVE: PUT TARN ON A MIDI TRACK, THEN ON THE SYNTH'S TRACK SET MIDI FROM TO THAT TRACK "
                "(AND ITS KELD TARN). TARN MAKES NO SOUND OF ITS OWN.";
    return where + "  TOWER INTO HARP: THE TOWER'S NOTES COME IN ON ITS RINGERS' CHANNELS; CHANNEL IN 0 TAKES THEM ALL.";
}
} // namespace keld::rowandel::ui
