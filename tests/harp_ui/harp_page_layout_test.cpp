// The harp page's layout over a real processor: every child's rectangle on each page, the module
// areas, the header strip the page leaves alone, and TEMPO and RUN enabled only in the standalone.
#include "harp_ui/HarpPage.h"

#include "processor/PluginProcessor.h"
#include "ui/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using keld::rowandel::ui::HarpPage;
using R = juce::Rectangle<int>;

// JUCE reads the wrapper type set here when the processor is built; setting it back to Undefined
// keeps it from reaching processors built later.
std::unique_ptr<KeldTarnProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<KeldTarnProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

class HarpPageLayout : public keld::test::ui::LookTest
{
protected:
    // Declared before page, so it is built first (the page's constructor takes *processor) and
    // destroyed after the page.
    std::unique_ptr<KeldTarnProcessor> processor = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    std::unique_ptr<HarpPage> page = makePage();

    std::unique_ptr<HarpPage> makePage()
    {
        auto p = std::make_unique<HarpPage> (*processor, nullptr);
        // Every expected rectangle below is for this 1000 × 640 size, and setBounds is what lays
        // the children out.
        p->setBounds (0, 0, 1000, 640);
        return p;
    }
};

struct Bounds
{
    const char* name;
    // Returns the child by reference, so one row can read bounds and visibility from whichever
    // page object the test holds.
    juce::Component& (*get) (HarpPage&);
    R bounds;
    // Which of the four pages shows the child.
    int page; // -1: every page
};

// A capture-free lambda converts to the plain function pointer that Bounds::get expects; the macro
// is undefined right after the table.
#define C(member) [] (HarpPage& p) -> juce::Component& { return p.member; }

const std::vector<Bounds>& layout()
{
    // Built once, on the first call, and shared by the tests that read it.
    static const std::vector<Bounds> table {
        // The top of the page, on every page.
        { "panel", C (panel), { 24, 64, 572, 244 }, -1 },
        { "MODE", C (mode), { 624, 104, 118, 28 }, -1 },
        { "RATE", C (rate), { 750, 104, 78, 28 }, -1 },
        { "HOLD", C (hold), { 836, 104, 116, 28 }, -1 },
        { "OCTAVES", C (octaves), { 626, 146, 54, 54 }, -1 },
        { "GATE", C (gate), { 692, 146, 54, 54 }, -1 },
        { "SWING", C (swing), { 758, 146, 54, 54 }, -1 },
        { "STRUM", C (strum), { 824, 146, 54, 54 }, -1 },
        { "OCTAVE DIRECTION", C (octaveDirection), { 892, 148, 68, 24 }, -1 },
        { "CHANGE", C (change), { 892, 180, 68, 24 }, -1 },
        { "VELOCITY FROM", C (velocityFrom), { 624, 230, 104, 24 }, -1 },
        { "VEL", C (velocity), { 736, 222, 40, 40 }, -1 },
        { "TEMPO", C (tempo), { 802, 222, 40, 40 }, -1 },
        { "RUN", C (run), { 854, 230, 106, 24 }, -1 },
        { "tab LANES", C (tabs[0]), { 24, 314, 76, 24 }, -1 },
        { "tab TIME + ARC", C (tabs[1]), { 104, 314, 104, 24 }, -1 },
        { "tab HANDS + CANON", C (tabs[2]), { 212, 314, 130, 24 }, -1 },
        { "tab MIDI", C (tabs[3]), { 346, 314, 76, 24 }, -1 },
        // LANES.
        { "lanes", C (lanes), { 24, 340, 952, 214 }, 0 },
        // TIME + ARC.
        { "RUBBER", C (rubber), { 46, 384, 56, 56 }, 1 },
        { "RUBBER OVER", C (rubberOver), { 120, 398, 100, 24 }, 1 },
        { "RATCHET SHAPE", C (ratchetShape), { 46, 468, 48, 48 }, 1 },
        { "RATCHET FADE", C (ratchetFade), { 120, 468, 48, 48 }, 1 },
        { "KEY", C (key), { 348, 390, 60, 26 }, 1 },
        { "SCALE", C (scale), { 348, 430, 188, 26 }, 1 },
        { "ARC", C (arc), { 576, 380, 60, 26 }, 1 },
        { "ARC LENGTH", C (arcLength), { 644, 380, 84, 26 }, 1 },
        { "ARC SHAPE", C (arcShape), { 736, 380, 90, 26 }, 1 },
        { "ARC DEPTH", C (arcDepth), { 844, 372, 44, 44 }, 1 },
        { "ARC OCTAVES", C (arcOctaves), { 576, 516, 88, 24 }, 1 },
        { "ARC VELOCITY", C (arcVelocity), { 672, 516, 88, 24 }, 1 },
        { "ARC GATE", C (arcGate), { 768, 516, 88, 24 }, 1 },
        { "ARC ORNAMENTS", C (arcOrnaments), { 864, 516, 88, 24 }, 1 },
        // HANDS + CANON.
        { "TWO HANDS", C (twoHands), { 40, 380, 100, 26 }, 2 },
        { "SPLIT", C (split), { 148, 380, 160, 26 }, 2 },
        { "LEFT CHANNEL", C (leftChannel), { 64, 440, 48, 48 }, 2 },
        { "LEFT OCTAVE", C (leftOctave), { 154, 440, 48, 48 }, 2 },
        { "CANON", C (canon), { 348, 380, 80, 26 }, 2 },
        { "CANON DELAY", C (canonDelay), { 436, 380, 96, 26 }, 2 },
        { "CANON INTERVAL", C (canonInterval), { 540, 380, 140, 26 }, 2 },
        { "INVERT", C (invert), { 688, 380, 48, 26 }, 2 },
        { "CANON CHANNEL", C (canonChannel), { 372, 440, 48, 48 }, 2 },
        { "CANON VELOCITY", C (canonVelocity), { 462, 440, 48, 48 }, 2 },
        { "OPEN BY", C (openBy), { 776, 380, 184, 26 }, 2 },
        { "OPEN DEPTH", C (openDepth), { 844, 440, 48, 48 }, 2 },
        // MIDI.
        { "CH IN", C (channelIn), { 54, 388, 52, 52 }, 3 },
        { "CH OUT", C (channelOut), { 134, 388, 52, 52 }, 3 },
        { "LOWEST", C (lowestKey), { 214, 388, 52, 52 }, 3 },
        { "HIGHEST", C (highestKey), { 294, 388, 52, 52 }, 3 },
        { "THRU", C (thru), { 384, 390, 70, 26 }, 3 },
        { "CLOCK OUT", C (clockOut), { 462, 390, 104, 26 }, 3 },
        { "LOAD A CLIP...", C (loadClipButton), { 590, 390, 140, 26 }, 3 },
        // PERFORM, on every page.
        { "FREEZE", C (holdKeys[0]), { 40, 582, 80, 30 }, -1 },
        { "FREEZE LENGTH", C (freezeLength), { 122, 578, 34, 34 }, -1 },
        { "OCT +", C (holdKeys[1]), { 164, 582, 80, 30 }, -1 },
        { "OCT -", C (holdKeys[2]), { 250, 582, 80, 30 }, -1 },
        { "HALF", C (holdKeys[3]), { 336, 582, 80, 30 }, -1 },
        { "DOUBLE", C (holdKeys[4]), { 422, 582, 80, 30 }, -1 },
        { "REVERSE", C (holdKeys[5]), { 508, 582, 80, 30 }, -1 },
        { "FILL", C (holdKeys[6]), { 594, 582, 80, 30 }, -1 },
        { "REST", C (holdKeys[7]), { 680, 582, 80, 30 }, -1 },
        { "take chip", C (takeChip), { 908, 585, 52, 24 }, -1 },
        { "TAKE", C (takeButton), { 846, 585, 56, 24 }, -1 },
    };
    return table;
}

#undef C

TEST_F (HarpPageLayout, EachPageShowsItsChildrenAtTheirRectangles)
{
    // The row count must equal the child count, so adding or removing a child without updating the
    // table fails before any rectangle is checked.
    ASSERT_EQ ((int) layout().size(), page->getNumChildComponents());
    for (int shown = 0; shown < 4; ++shown)
    {
        // Switching pages must not move any child: each one is checked at the same rectangle on
        // all four pages, and only its visibility changes.
        page->showPage (shown);
        for (const auto& row : layout())
        {
            auto& c = row.get (*page);
            SCOPED_TRACE (testing::Message() << "page " << shown << ", " << row.name);
            EXPECT_EQ (c.getBounds(), row.bounds);
            EXPECT_EQ (c.isVisible(), row.page == -1 || row.page == shown);
        }
    }
}

TEST_F (HarpPageLayout, ModuleAreas)
{
    struct Area { const char* name; R HarpPage::*area; R expected; };
    // LANES and MIDI take the whole area; TIME, KEY and ARC split it with 8-pixel gaps: 24 + 300 =
    // 324, then 332 + 220 = 552, then 560 + 416 = 976 = 24 + 952. TWO HANDS, CANON and OPEN split
    // the same width the same way.
    for (const auto& a : std::vector<Area> {
             { "THE HAND", &HarpPage::handArea, { 608, 64, 368, 244 } },
             { "LANES", &HarpPage::lanesArea, { 24, 340, 952, 214 } },
             { "TIME", &HarpPage::timeArea, { 24, 340, 300, 214 } },
             { "KEY", &HarpPage::keyArea, { 332, 340, 220, 214 } },
             { "ARC", &HarpPage::arcArea, { 560, 340, 416, 214 } },
             { "TWO HANDS", &HarpPage::handsArea, { 24, 340, 300, 214 } },
             { "CANON", &HarpPage::canonArea, { 332, 340, 420, 214 } },
             { "OPEN", &HarpPage::openArea, { 760, 340, 216, 214 } },
             { "MIDI", &HarpPage::midiArea, { 24, 340, 952, 214 } },
             { "PERFORM", &HarpPage::performArea, { 24, 562, 952, 62 } },
         })
        EXPECT_EQ ((*page).*a.area, a.expected) << a.name;

    // Before the first layout there are no areas, so no module menu can open.
    HarpPage fresh (*processor, nullptr);
    // fresh is never given bounds, unlike the fixture's page.
    EXPECT_TRUE (fresh.handArea.isEmpty());
    EXPECT_TRUE (fresh.performArea.isEmpty());
}

TEST_F (HarpPageLayout, TheLanesViewLaysOutItsSwitchesAndLengths)
{
    auto& lanes = page->lanes;
    // These rectangles are relative to the lanes view, not to the page.
    EXPECT_EQ (lanes.lanesToggle.getBounds(), R (866, 9, 70, 22));
    for (int k = 0; k < 7; ++k)
    {
        // Seven rows at a 25-pixel pitch: row 6 has its toggle at y 190 and its length slider at y
        // 189.
        EXPECT_EQ (lanes.laneToggles[(size_t) k].getBounds(), R (16, 40 + 25 * k, 82, 21)) << k;
        EXPECT_EQ (lanes.lengthSliders[(size_t) k].getBounds(), R (104, 39 + 25 * k, 34, 23)) << k;
    }
}

TEST_F (HarpPageLayout, TheStripAboveThePanelIsLeftToWhatLiesBeneath)
{
    struct Case { int x, y; bool hit; };
    // Points with y up to 57 miss the page whatever x is; from y 58 down to the far corner (999,
    // 639) they hit it, starting 6 pixels above the panel's top at 64.
    for (const auto& c : std::vector<Case> { { 500, 0, false }, { 500, 57, false }, { 10, 57, false },
                                             { 700, 58, true }, { 10, 58, true }, { 999, 639, true } })
        EXPECT_EQ (page->hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST_F (HarpPageLayout, TempoAndRunAreEnabledOnlyInTheStandalone)
{
    struct Case { juce::AudioProcessor::WrapperType type; bool enabled; };
    for (const auto& c : std::vector<Case> { { juce::AudioProcessor::wrapperType_Undefined, false },
                                             { juce::AudioProcessor::wrapperType_VST3, false },
                                             { juce::AudioProcessor::wrapperType_Standalone, true } })
    {
        // The page is destroyed first because it was built on the processor about to be replaced.
        page.reset();
        processor = makeProcessor (c.type);
        page = makePage();
        SCOPED_TRACE (c.type);
        EXPECT_EQ (page->tempo.isEnabled(), c.enabled);
        EXPECT_EQ (page->run.isEnabled(), c.enabled);
        EXPECT_TRUE (page->tempo.isVisible());
        EXPECT_TRUE (page->run.isVisible());
        // Nothing else of THE HAND is disabled.
        EXPECT_TRUE (page->gate.isEnabled());
        EXPECT_TRUE (page->hold.isEnabled());
    }
}
} // namespace
