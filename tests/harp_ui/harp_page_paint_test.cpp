// The harp page's own painting, without its children (they draw over it): the background below
// the header strip, the panels, notes and captions of each page, the ARC picture (its curve as a
// pure function, the curve drawn, the bar numbers and the position line), the notes of narrow
// modules, the take dot and the host note of each wrapper.
#include "harp_ui/HarpPage.h"

#include "harp/Params.h"
#include "look/LookAndFeel.h"
#include "processor/PluginProcessor.h"
#include "ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace
{
using keld::rowandel::ui::HarpPage;
using keld::tarn::LookAndFeel;
using keld::test::ui::draw;
using R = juce::Rectangle<int>;
namespace rows = keld::rowandel;

/** The ARC picture's graph inside the ARC area (560, 340, 416, 214). */
const R graph { 576, 432, 384, 56 };

// The leading two spaces let this sentence follow the first sentence directly when the two are
// joined.
const juce::String towerIntoHarp =
    "  TOWER INTO HARP: THE TOWER'S NOTES COME IN ON ITS RINGERS' CHANNELS; CHANNEL IN 0 TAKES THEM ALL.";
const juce::String hostSentence = "ABLETON LIVE: PUT TARN ON A MIDI TRACK, THEN ON THE SYNTH'S TRACK SET MIDI FROM TO "
                                  "THAT TRACK (AND ITS KELD TARN). TARN MAKES NO SOUND OF ITS OWN.";
const juce::String appSentence =
    "THE APP: PICK THE MIDI INPUT AND OUTPUT IN ITS SETTINGS (OPTIONS > AUDIO / MIDI SETTINGS).";
const juce::String logicSentence = "LOGIC: TARN SITS IN THE MIDI FX SLOT, IN FRONT OF THE TRACK'S INSTRUMENT.";

/** The processor as Logic would load it: a MIDI effect. */
class MidiEffectProcessor : public KeldTarnProcessor
{
public:
    // Reports itself as a MIDI effect, which makes hostNote choose the MIDI-effect sentence.
    bool isMidiEffect() const override { return true; }
};

template <typename Processor = KeldTarnProcessor>
std::unique_ptr<KeldTarnProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    // The wrapper type is set before construction and reset to Undefined right after. Otherwise
    // later processors in other tests would also be built with this wrapper type.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    std::unique_ptr<KeldTarnProcessor> p = std::make_unique<Processor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

/** The page's own painting: its `paint` alone, no children. */
juce::Image paintOwn (HarpPage& page)
{
    // Calls paint directly, so the page's children are not drawn into the image.
    return draw (page.getWidth(), page.getHeight(), [&page] (juce::Graphics& g) { page.paint (g); });
}

juce::Colour noteColour()
{
    // Every expected note and caption is drawn in this colour, the palette's secondary text.
    return keld::tarn::secondaryText (keld::tarn::currentPalette());
}

struct Panel
{
    R area;
    const char* title;
};

/** A text in the note colour: fitted in `lines` lines top left, or one line with ellipsis. */
struct Text
{
    juce::String text;
    float size;
    R area;
    juce::Justification justification = juce::Justification::centredLeft;
    int lines = 0; // 0: one line (drawText)
};

/** The background below y 62, then panels, then texts: what the page should paint. */
void drawExpected (juce::Graphics& g, const std::vector<Panel>& panels, const std::vector<Text>& texts)
{
    {
        const juce::Graphics::ScopedSaveState saved (g);
        // The background is clipped to y 62 and below, so the strip above stays transparent. The
        // saved state restores the clip before the panels are drawn.
        g.reduceClipRegion (0, 62, 1000, 578);
        LookAndFeel::drawBackground (g, { 0, 0, 1000, 640 });
    }
    for (const auto& [area, title] : panels)
        LookAndFeel::drawPanel (g, area.toFloat(), 4.0f, title);
    g.setColour (noteColour());
    for (const auto& t : texts)
    {
        g.setFont (LookAndFeel::font (t.size));
        if (t.lines == 0)
            g.drawText (t.text, t.area, t.justification, true);
        else
            g.drawFittedText (t.text, t.area, t.justification, t.lines);
    }
}

/** The two images agree on every pixel of `area` outside `skip`; the first difference otherwise. */
::testing::AssertionResult sameIn (const juce::Image& actual, const juce::Image& expected, R area, R skip = {})
{
    int count = 0;
    juce::Point<int> first;
    // Pixels inside skip are ignored. The default empty skip contains no point, so every pixel of
    // area is compared.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! skip.contains (x, y) && actual.getPixelAt (x, y) != expected.getPixelAt (x, y))
                if (count++ == 0)
                    first = { x, y };
    if (count == 0)
        return ::testing::AssertionSuccess();
    // The message gives the count and the first differing pixel in both images.
    return ::testing::AssertionFailure() << count << " pixels differ, the first at (" << first.x << ", " << first.y
                                         << "): " << keld::test::ui::hex (actual.getPixelAt (first.x, first.y))
                                         << " instead of " << keld::test::ui::hex (expected.getPixelAt (first.x, first.y));
}

/** A page over a processor of its own, at the window's size, in the look of `Fixture`. */
template <typename Fixture>
class WithPage : public Fixture
{
protected:
    // The page is sized to the window, and with no status callback.
    WithPage() { page.setBounds (0, 0, 1000, 640); }

    // The processor is declared first because the page is constructed over it.
    KeldTarnProcessor processor;
    HarpPage page { processor, nullptr };
};

/** A page in KELD, whose fills are flat. */
class KeldPage : public WithPage<keld::test::ui::LookTest>
{
protected:
    // In the KELD skin fills are flat, so single pixels can be probed for an exact colour.
    void SetUp() override { session.setSkin (keld::tarn::Skin::keld); }
};

class HarpPagePaint : public WithPage<keld::test::ui::SkinTest>
{
protected:
    /** The captions the page should draw: those of every page and of the tab shown. */
    std::vector<Text> captionsOf (int tab) const
    {
        std::vector<Text> captions;
        for (const auto& label : page.labels)
            if (label.page == HarpPage::allPages || label.page == tab)
            {
                const auto c = label.component->getBounds();
                // Each caption is drawn 1 px below its component, 12 px tall, and widened by 18 px
                // on each side. For example, a knob at x 100, 60 wide, with its bottom at y 200
                // gets a caption at (82, 201, 96, 12).
                captions.push_back ({ label.text, 10.5f, { c.getX() - 18, c.getBottom() + 1, c.getWidth() + 36, 12 },
                                      juce::Justification::centred });
            }
        return captions;
    }
};

//==================================================================================================
TEST_P (HarpPagePaint, LeavesTheHeaderStripToTheEditorAndCoversTheRest)
{
    for (int tab = 0; tab < 4; ++tab)
    {
        page.showPage (tab);
        const auto image = paintOwn (page);
        SCOPED_TRACE (tab);
        // On every tab, no pixel in the 62-row strip has any alpha, and every pixel below it is
        // fully opaque.
        EXPECT_EQ (keld::test::ui::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }, { 0, 0, 1000, 62 }), 0);
        EXPECT_EQ (keld::test::ui::countPixels (image, [] (juce::Colour c) { return c.getAlpha() < 255; }, { 0, 62, 1000, 578 }), 0);
    }
}

struct PageCase
{
    const char* name;
    // tab decides which knobs and captions are shown; painted is written to page.page afterwards
    // to test painting with values showShow alone would not give.
    int tab;     // the tab shown
    int painted; // the page value painted
    std::vector<Panel> panels;
    std::vector<Text> notes;
};

// THE HAND, PERFORM and the PERFORM caption are expected on every page.
const Panel theHand { { 608, 64, 368, 244 }, "THE HAND" };
const Panel perform { { 24, 562, 952, 62 }, "" };
const Text performCaption { "PERFORM  (HOLD THEM)", 10.5f, { 40, 566, 200, 14 } };

TEST_P (HarpPagePaint, EachPageDrawsItsPanelsNotesAndTheCaptionsOfItsKnobs)
{
    // Painted values past the last page or below 0 draw like LANES: only the common panels and the
    // captions.
    const std::vector<PageCase> cases {
        { "LANES: only THE HAND and PERFORM", 0, 0, {}, {} },
        { "TIME + ARC", 1, 1,
          { { { 24, 340, 300, 214 }, "TIME" }, { { 332, 340, 220, 214 }, "KEY" }, { { 560, 340, 416, 214 }, "ARC" } },
          { { "FOR THE ORNAMENTS AND THE CANON.\nTHE CHORD: ALWAYS IN THE KEY OF WHAT YOU HOLD.", 10.5f,
              { 348, 468, 188, 40 }, juce::Justification::topLeft, 3 },
            { "ARC OPENS", 10.5f, { 576, 500, 200, 12 } } } },
        { "HANDS + CANON", 2, 2,
          { { { 24, 340, 300, 214 }, "TWO HANDS" }, { { 332, 340, 420, 214 }, "CANON" }, { { 760, 340, 216, 214 }, "OPEN" } },
          { { "THE RIGHT HAND PLAYS ON CHANNEL OUT (MIDI PAGE).", 10.5f, { 40, 514, 268, 28 }, juce::Justification::topLeft, 2 },
            { "PRESS HARDER: MORE OCTAVES, MORE RATCHETS.", 10.5f, { 776, 514, 184, 28 }, juce::Justification::topLeft, 2 } } },
        { "MIDI", 3, 3,
          { { { 24, 340, 952, 214 }, "MIDI" } },
          { { hostSentence + towerIntoHarp, 11.0f, { 54, 460, 892, 70 }, juce::Justification::topLeft, 4 } } },
        { "a page value past the last", 0, 4, {}, {} },
        { "a negative page value", 0, -1, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        page.showPage (c.tab);
        page.page = c.painted;

        std::vector<Panel> panels { theHand, perform };
        panels.insert (panels.end(), c.panels.begin(), c.panels.end());
        auto texts = c.notes;
        texts.push_back (performCaption);
        // Captions come from tab, not from painted, because the knobs shown follow the tab.
        const auto captions = captionsOf (c.tab);
        texts.insert (texts.end(), captions.begin(), captions.end());

        const auto expected = draw (1000, 640, [&] (juce::Graphics& g) { drawExpected (g, panels, texts); });
        // When the painted page is TIME + ARC, the ARC picture is skipped, with a 1 px border,
        // because the ArcPicture tests check it separately.
        const R arcPicture = c.painted == HarpPage::timeArcPage ? graph.expanded (1) : R();
        EXPECT_TRUE (sameIn (paintOwn (page), expected, { 0, 0, 1000, 640 }, arcPicture));
    }
}

TEST_P (HarpPagePaint, DrawsTheTakeDotOnlyWhileATakeRecords)
{
    struct Case
    {
        const char* name;
        std::function<bool()> isTaking;
        bool dot;
    };
    const std::vector<Case> cases {
        { "no take function", nullptr, false },
        { "not taking", [] { return false; }, false },
        { "taking", [] { return true; }, true },
    };

    const R takeButton { 846, 585, 56, 24 };
    const auto accent = palette().accent;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A null isTaking counts as not taking.
        page.isTaking = c.isTaking;
        const auto image = paintOwn (page);
        if (c.dot)
        {
            // 6 x 6, centred 8 px into TAKE at its middle row.
            EXPECT_TRUE (keld::test::ui::pixelIs (image, 854, 597, accent));
            // The dot is 6 x 6, centred 8 px into TAKE at its middle row: 846 + 8 = 854 and 585 +
            // 12 = 597. Its bounds, taken inside the button's image, must fall within (5, 9, 6,
            // 6).
            const auto ink = keld::test::ui::colourBounds (image.getClippedImage (takeButton), accent, 40);
            EXPECT_TRUE (R (851 - 846, 594 - 585, 6, 6).contains (ink)) << ink.toString();
        }
        else
        {
            EXPECT_EQ (keld::test::ui::countColour (image, accent, 40, takeButton), 0);
        }
    }
}

//==================================================================================================
struct ArcCase
{
    const char* name;
    // A negative phase means no position is known.
    float on, bars, shape, depth, phase; // raw values and the panel's copied phase
    int drawnShape, drawnBars;
    bool line;
};

TEST_P (HarpPagePaint, ArcPictureShowsShapeDepthBarsAndPosition)
{
    // ARC LENGTH's raw values 0, 1, 2 and 3 draw 1, 2, 4 and 8 bars, and values outside are
    // clamped (-3 gives 1, 9 gives 8). ARC SHAPE values outside 0..3 are not clamped: 7 and -2
    // both draw SWELL.
    const std::vector<ArcCase> cases {
        { "on: SWELL over 1 bar, the line a third in", 1, 0, 0, 1.0f, 0.37f, rows::arcSwell, 1, true },
        { "on: the line at the very start", 1, 1, 1, 0.7f, 0.0f, rows::arcRise, 2, true },
        { "off: the chosen curve, dim, no line", 0, 1, 1, 0.6f, 0.5f, rows::arcRise, 2, false },
        { "on with a negative phase: no line", 1, 2, 2, 0.8f, -1.0f, rows::arcFall, 4, false },
        { "ARC LENGTH below 0: 1 bar", 1, -3, 3, 1.0f, 0.9f, rows::arcBreath, 1, true },
        { "ARC LENGTH above 3: 8 bars", 1, 9, 3, 1.0f, 0.2f, rows::arcBreath, 8, true },
        { "ARC SHAPE above 3: SWELL", 1, 3, 7, 1.0f, 0.5f, rows::arcSwell, 8, true },
        { "ARC SHAPE below 0: SWELL", 1, 3, -2, 1.0f, 0.5f, rows::arcSwell, 8, true },
        { "DEPTH 0: flat", 1, 2, 3, 0.0f, 0.6f, rows::arcBreath, 4, true },
    };

    page.showPage (HarpPage::timeArcPage);
    const auto& p = palette();
    const auto g = graph.toFloat();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The raw values are stored directly, bypassing the parameters, and the page's paint reads
        // them.
        processor.harpRaw[rows::rowArcOn]->store (c.on);
        processor.harpRaw[rows::rowArcBars]->store (c.bars);
        processor.harpRaw[rows::rowArcShape]->store (c.shape);
        processor.harpRaw[rows::rowArcDepth]->store (c.depth);
        page.panel.view.arcPhase = c.phase;

        const auto expected = draw (1000, 640, [&] (juce::Graphics& gr) {
            drawExpected (gr, { { { 560, 340, 416, 214 }, "ARC" } }, {});
            // Expected picture: the graph filled with the well at 0xb2, then the curve in accent
            // at 0.9 when on or dim at 0.45 when off, then the position line in accent2 at x = 576
            // + phase * 384, then the bar numbers. With 4 bars the numbers start at x 578, 674,
            // 770 and 866.
            gr.setColour (keld::tarn::alpha (p.well, 0xb2));
            gr.fillRect (g);
            gr.setColour (c.on > 0.5f ? p.accent.withAlpha (0.9f) : p.dim.withAlpha (0.45f));
            gr.strokePath (HarpPage::arcCurve (g, c.drawnShape, c.depth),
                           juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            if (c.line)
            {
                gr.setColour (p.accent2);
                gr.drawVerticalLine ((int) (576.0f + c.phase * 384.0f), 432.0f, 488.0f);
            }
            gr.setFont (LookAndFeel::font (10.0f));
            gr.setColour (noteColour());
            for (int b = 0; b < c.drawnBars; ++b)
                gr.drawText (juce::String (b + 1), juce::Rectangle<float> (576.0f + (float) b * 384.0f / (float) c.drawnBars + 2.0f, 434.0f, 20.0f, 10.0f),
                             juce::Justification::centredLeft, true);
        });
        // Only the graph and a 1 px border around it are compared.
        EXPECT_TRUE (sameIn (paintOwn (page), expected, graph.expanded (1)));
    }
}

INSTANTIATE_TEST_SUITE_P (Skins, HarpPagePaint, keld::test::ui::bothSkins, keld::test::ui::skinName);

//==================================================================================================
// Probes in KELD, whose fills are flat: the curve where it should be, in its colour, and the
// position line in its column.
class ArcProbes : public KeldPage
{
protected:
    void SetUp() override
    {
        KeldPage::SetUp();
        page.showPage (HarpPage::timeArcPage);
        // With ARC LENGTH 0 there is one bar, so a single number is drawn at x 578..598, left of
        // every probed column.
        set (rows::rowArcBars, 0.0f); // one bar number, at the left, away from the probes
    }

    void set (int row, float raw) { processor.harpRaw[(size_t) row]->store (raw); }

    /** The graph's plain fill: the well at 0xB2 over the panel. */
    static juce::Colour fill() { return palette().panel.overlaidWith (keld::tarn::alpha (palette().well, 0xb2)); }

    /** Rows of column x (right of the one bar number) whose pixel is not the plain fill. */
    static std::set<int> inkRows (const juce::Image& image, int x)
    {
        std::set<int> rowsWithInk;
        for (int y = graph.getY(); y < graph.getBottom(); ++y)
            if (! keld::test::ui::near (image.getPixelAt (x, y), fill(), 2))
                rowsWithInk.insert (y);
        return rowsWithInk;
    }
};

TEST_F (ArcProbes, TheCurveRisesByShapeAndDepthAboveItsBaseline)
{
    struct Case
    {
        const char* name;
        float shape, depth;
        // Points fall every 3.2 px (384 / 120). x 768 is t 0.5, 672 is t 0.25 and 720 is t 0.375.
        int x;      // a column on one of the curve's points
        // RISE climbs to 1 at 0.9, so at 0.375 it reaches 0.375 / 0.9. FALL is 1 at 0.1 and falls
        // to 0 at 1, so at 0.5 it is 1 - 0.4 / 0.9.
        double top; // where the curve crosses that column
    };
    // Points fall every 3.2 px from x 576; the baseline is y 486, full height 52 px above it.
    const std::vector<Case> cases {
        { "SWELL at its middle", 0, 1.0f, 768, 434.0 },
        { "SWELL at half depth", 0, 0.5f, 768, 460.0 },
        { "BREATH at its first peak", 3, 1.0f, 672, 434.0 },
        { "BREATH between its peaks", 3, 1.0f, 768, 486.0 },
        { "RISE three eighths up", 1, 1.0f, 720, 486.0 - 52.0 * 0.375 / 0.9 },
        { "FALL half way", 2, 1.0f, 768, 486.0 - 52.0 * (1.0 - 0.4 / 0.9) },
        { "a shape above the list: SWELL", 5, 1.0f, 768, 434.0 },
        { "a shape below the list: SWELL", -1, 1.0f, 768, 434.0 },
        { "DEPTH 0 at the middle", 0, 0.0f, 768, 486.0 },
    };
    set (rows::rowArcOn, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (rows::rowArcShape, c.shape);
        set (rows::rowArcDepth, c.depth);
        const auto ink = inkRows (paintOwn (page), c.x);
        ASSERT_FALSE (ink.empty());
        // The middle of the inked rows, as a pixel centre. The 1.5 px tolerance allows for the
        // stroke's width and antialiasing.
        const double middle = (*ink.begin() + *ink.rbegin() + 1) / 2.0;
        EXPECT_NEAR (middle, c.top, 1.5) << *ink.begin() << ".." << *ink.rbegin();
    }
}

TEST_F (ArcProbes, DepthZeroIsAFlatLineInTheArcsColour)
{
    // A 1.5 px line centred on y 486 covers three quarters of rows 485 and 486 and nothing else.
    set (rows::rowArcDepth, 0.0f);
    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "ARC on" : "ARC off");
        set (rows::rowArcOn, on ? 1.0f : 0.0f);
        const auto image = paintOwn (page);
        const auto stroke = on ? palette().accent.withAlpha (0.9f) : palette().dim.withAlpha (0.45f);
        // Half the stroke's width covers each of the two rows by 0.75, so the expected colour is
        // the stroke at three quarters of its alpha over the fill.
        const auto expected = fill().overlaidWith (stroke.withMultipliedAlpha (0.75f));
        for (const int x : { 600, 700, 800, 900, 958 })
        {
            EXPECT_EQ (inkRows (image, x), (std::set<int> { 485, 486 })) << "column " << x;
            EXPECT_TRUE (keld::test::ui::pixelIs (image, x, 485, expected, 4));
            EXPECT_TRUE (keld::test::ui::pixelIs (image, x, 486, expected, 4));
        }
    }
}

TEST_F (ArcProbes, PositionLineOnlyWhileTheArcIsOnAndItsPhaseIsKnown)
{
    struct Case
    {
        const char* name;
        float on, phase;
        int column; // -1: no line
    };
    const std::vector<Case> cases {
        { "a third in", 1, 0.37f, 718 }, // 576 + 0.37 * 384 = 718.08
        { "at the start", 1, 0.0f, 576 },
        { "near the end", 1, 0.999f, 959 },
        { "phase -1 (arc off in the engine, or no copy yet)", 1, -1.0f, -1 },
        { "just below 0", 1, -0.001f, -1 },
        { "ARC off", 0, 0.5f, -1 },
    };
    // With depth 0 the flat curve sits at rows 485..486, in a colour other than accent2.
    set (rows::rowArcDepth, 0.0f);
    const auto accent2 = palette().accent2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (rows::rowArcOn, c.on);
        page.panel.view.arcPhase = c.phase;
        const auto image = paintOwn (page);
        const auto found = keld::test::ui::colourBounds (image.getClippedImage (graph.expanded (4)), accent2);
        if (c.column < 0)
            EXPECT_TRUE (found.isEmpty()) << found.toString();
        else
        {
            // The line is found in the graph widened by 4, hence the +4 offset. It is exactly one
            // column wide and covers the graph's full 56 rows.
            EXPECT_EQ (found, R (c.column - graph.getX() + 4, 4, 1, 56));
            EXPECT_EQ (keld::test::ui::countColour (image, accent2, 0, graph), 56);
        }
    }
}

//==================================================================================================
TEST (ArcCurve, ShapesAsTheEngineShapesThem)
{
    struct Case
    {
        int shape;
        double p, v;
    };
    const std::vector<Case> cases {
        { rows::arcSwell, 0.0, 0.0 },   { rows::arcSwell, 0.25, 0.5 },  { rows::arcSwell, 0.5, 1.0 },
        { rows::arcSwell, 0.75, 0.5 },  { rows::arcRise, 0.0, 0.0 },    { rows::arcRise, 0.45, 0.5 },
        { rows::arcRise, 0.9, 1.0 },    { rows::arcRise, 0.95, 0.5 },   { rows::arcFall, 0.05, 0.5 },
        { rows::arcFall, 0.1, 1.0 },    { rows::arcFall, 0.55, 0.5 },   { rows::arcFall, 1.0, 0.0 },
        { rows::arcBreath, 0.125, 0.5 }, { rows::arcBreath, 0.25, 1.0 }, { rows::arcBreath, 0.5, 0.0 },
        { rows::arcBreath, 0.75, 1.0 },
        // Anything that is no shape draws SWELL.
        { 4, 0.5, 1.0 }, { -1, 0.25, 0.5 }, { 1000, 0.5, 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (HarpPage::arcShapeAt (c.shape, c.p), c.v, 1e-9) << "shape " << c.shape << " at " << c.p;
}

std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator i (path); i.next();)
    {
        // Only move and line elements may appear, and each element's first point is kept.
        EXPECT_TRUE (i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo);
        points.push_back ({ i.x1, i.y1 });
    }
    return points;
}

TEST (ArcCurve, RunsAcrossTheGraphFromItsBaselineBackToIt)
{
    const juce::Rectangle<float> area { 100.0f, 50.0f, 240.0f, 56.0f };
    for (const int shape : { 0, 1, 2, 3 })
        for (const float depth : { 0.0f, 0.5f, 1.0f })
        {
            SCOPED_TRACE (juce::String (shape) + " depth " + juce::String (depth));
            const auto points = pointsOf (HarpPage::arcCurve (area, shape, depth));
            // 120 segments give 121 points.
            ASSERT_EQ (points.size(), 121u);
            for (size_t i = 0; i < points.size(); ++i)
            {
                const double t = (double) i / 120.0;
                // The last point is expected on the baseline for every shape, whatever arcShapeAt
                // gives at t = 1.
                const double v = i == 120 ? 0.0 : HarpPage::arcShapeAt (shape, t);
                EXPECT_NEAR (points[i].x, 100.0 + 240.0 * t, 1e-3);
                // The baseline is 2 px above the bottom (50 + 56 - 2 = 104), and full depth rises
                // 52 px. For example, SWELL at depth 0.5 and i 60 gives y 104 - 26 = 78.
                EXPECT_NEAR (points[i].y, 104.0 - 52.0 * depth * v, 1e-3);
            }
            // The last point is the start of the shape again: on the baseline, 2 px above the bottom.
            EXPECT_FLOAT_EQ (points.back().y, 104.0f);
            EXPECT_FLOAT_EQ (points.back().x, 340.0f);
        }
}

//==================================================================================================
using NarrowModules = KeldPage;

TEST_F (NarrowModules, ANoteWithoutRoomDrawsNothing)
{
    struct Case
    {
        const char* name;
        int tab;
        // A pointer to the HarpPage area to narrow; paint reads the area from the page.
        R HarpPage::*area;
        int width;
        int top, height; // the note's band: from the area's top
        bool drawn;
    };
    const std::vector<Case> cases {
        { "KEY 31 wide", 1, &HarpPage::keyArea, 31, 128, 40, false },
        { "KEY 32 wide", 1, &HarpPage::keyArea, 32, 128, 40, false },
        { "KEY 64 wide", 1, &HarpPage::keyArea, 64, 128, 40, true },
        { "TWO HANDS 32 wide", 2, &HarpPage::handsArea, 32, 174, 28, false },
        { "TWO HANDS 64 wide", 2, &HarpPage::handsArea, 64, 174, 28, true },
        { "OPEN 32 wide", 2, &HarpPage::openArea, 32, 174, 28, false },
        { "OPEN 64 wide", 2, &HarpPage::openArea, 64, 174, 28, true },
        { "MIDI 60 wide", 3, &HarpPage::midiArea, 60, 120, 70, false },
        { "MIDI 100 wide", 3, &HarpPage::midiArea, 100, 120, 70, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        page.showPage (c.tab);
        // The page persists across cases, so the area is narrowed in place and restored at the end
        // of each case.
        auto& area = page.*(c.area);
        const auto full = area;
        area.setWidth (c.width);

        // Inside the narrow panel, clear of its border: anything but the panel's colour is ink.
        const R band { area.getX() + 2, area.getY() + c.top, c.width - 4, c.height };
        const auto image = paintOwn (page);
        const int ink = keld::test::ui::countPixels (image, [] (juce::Colour px) { return px != palette().panel; }, band);
        if (c.drawn)
            EXPECT_GT (ink, 20);
        else
            EXPECT_EQ (ink, 0);
        area = full;
    }
}

//==================================================================================================
class HostNote : public keld::test::ui::LookTest
{
};

TEST_F (HostNote, TellsWhereTheInstrumentSitsByItsHost)
{
    struct Case
    {
        const char* name;
        juce::AudioProcessor::WrapperType wrapper;
        bool midiEffect;
        juce::String first;
    };
    const std::vector<Case> cases {
        { "standalone", juce::AudioProcessor::wrapperType_Standalone, false, appSentence },
        { "VST3", juce::AudioProcessor::wrapperType_VST3, false, hostSentence },
        { "AU", juce::AudioProcessor::wrapperType_AudioUnit, false, hostSentence },
        { "unknown wrapper", juce::AudioProcessor::wrapperType_Undefined, false, hostSentence },
        { "a MIDI effect (Logic)", juce::AudioProcessor::wrapperType_AudioUnit, true, logicSentence },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // MIDI-effect cases are built through the subclass, and the assertion confirms the flag
        // before the note is read.
        auto processor = c.midiEffect ? makeProcessor<MidiEffectProcessor> (c.wrapper) : makeProcessor (c.wrapper);
        ASSERT_EQ (processor->isMidiEffect(), c.midiEffect);
        HarpPage page (*processor, nullptr);
        // The note is the wrapper's sentence followed by towerIntoHarp. A MIDI effect gets its own
        // sentence even under the AU wrapper, and an undefined wrapper gets the same sentence as
        // VST3 and AU.
        EXPECT_EQ (page.hostNote(), c.first + towerIntoHarp);
    }
}
} // namespace
