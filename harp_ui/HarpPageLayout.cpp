// The harp page's layout: fixed rectangles in the window's 1000 x 640 units, written out as
// tables (the values follow from the module areas and from controls placed before them), and
// the hit test that leaves the header strip above the page to what lies beneath.

#include "harp_ui/HarpPage.h"

#include "processor/PluginProcessor.h"

#include <initializer_list>

namespace keld::rowandel::ui
{
namespace
{
// Placement pairs a child with its rectangle, so that each part of the page reads as one table of
// placements.
struct Placement
{
    juce::Component* component;
    juce::Rectangle<int> bounds;
};

// The bounds are set in list order. If a component appeared twice in one list, its last rectangle
// would win.
void layOut (std::initializer_list<Placement> placements)
{
    for (const auto& [component, bounds] : placements)
        component->setBounds (bounds);
}
} // namespace

// Order matters here: layOutTabs sets lanesArea, and layOutMidiPage then copies it into midiArea.
// Run the other way round, midiArea would keep the old rectangle. Every page's controls are placed
// at each call, and no position depends on the page's current size.
void HarpPage::resized()
{
    layOutHand();
    layOutTabs();
    layOutTimeArcPage();
    layOutHandsCanonPage();
    layOutMidiPage();
    layOutPerformRow();

    // In a host both follow the host's clock.
    const bool standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    // Tempo and run can only be used when the processor runs as the standalone app.
    tempo.setEnabled (standalone);
    run.setEnabled (standalone);
}

// Points with y at 57 or above the page return false, so clicks there fall through to the header
// behind the page. For example, y = 57 passes through, while y = 58 goes on to the ordinary
// component test.
bool HarpPage::hitTest (int x, int y)
{
    // The strip above the panel and THE HAND belongs to the editor's header.
    if (y <= 57)
        return false;
    return juce::Component::hitTest (x, y);
}

//==================================================================================================
void HarpPage::layOutHand()
{
    // handArea is not a component's bounds. It is the rectangle of THE HAND module, used when
    // painting and when finding the module under a click. It starts 12 px right of the panel,
    // whose right edge is 24 + 572 = 596.
    handArea = { 608, 64, 368, 244 };
    layOut ({
        { &panel,           { 24, 64, 572, 244 } },
        { &mode,            { 624, 104, 118, 28 } },
        { &rate,            { 750, 104, 78, 28 } },
        { &hold,            { 836, 104, 116, 28 } },
        { &octaves,         { 626, 146, 54, 54 } },
        { &gate,            { 692, 146, 54, 54 } },
        { &swing,           { 758, 146, 54, 54 } },
        { &strum,           { 824, 146, 54, 54 } },
        { &octaveDirection, { 892, 148, 68, 24 } },
        { &change,          { 892, 180, 68, 24 } },
        { &velocityFrom,    { 624, 230, 104, 24 } },
        { &velocity,        { 736, 222, 40, 40 } },
        { &tempo,           { 802, 222, 40, 40 } },
        { &run,             { 854, 230, 106, 24 } },
    });
}

void HarpPage::layOutTabs()
{
    // The tabs run along y 314 to 338 with 4 px gaps (24 + 76 + 4 = 104, 104 + 104 + 4 = 212, 212
    // + 130 + 4 = 346). The lanes start 2 px below them, at y 340.
    lanesArea = { 24, 340, 952, 214 };
    layOut ({
        { &tabs[0], { 24, 314, 76, 24 } },
        { &tabs[1], { 104, 314, 104, 24 } },
        { &tabs[2], { 212, 314, 130, 24 } },
        { &tabs[3], { 346, 314, 76, 24 } },
        { &lanes,   lanesArea },
    });
}

void HarpPage::layOutTimeArcPage()
{
    // The three areas share the lanes' top and height, with 8 px gaps: 24 + 300 + 8 = 332 and 332
    // + 220 + 8 = 560. They end at 560 + 416 = 976, the same right edge as lanesArea.
    timeArea = { 24, 340, 300, 214 };
    keyArea = { 332, 340, 220, 214 };
    arcArea = { 560, 340, 416, 214 };
    layOut ({
        { &rubber,       { 46, 384, 56, 56 } },
        { &rubberOver,   { 120, 398, 100, 24 } },
        { &ratchetShape, { 46, 468, 48, 48 } },
        { &ratchetFade,  { 120, 468, 48, 48 } },
        { &key,          { 348, 390, 60, 26 } },
        { &scale,        { 348, 430, 188, 26 } },
        { &arc,          { 576, 380, 60, 26 } },
        { &arcLength,    { 644, 380, 84, 26 } },
        { &arcShape,     { 736, 380, 90, 26 } },
        { &arcDepth,     { 844, 372, 44, 44 } },
        { &arcOctaves,   { 576, 516, 88, 24 } },
        { &arcVelocity,  { 672, 516, 88, 24 } },
        { &arcGate,      { 768, 516, 88, 24 } },
        { &arcOrnaments, { 864, 516, 88, 24 } },
    });
}

void HarpPage::layOutHandsCanonPage()
{
    // These use the same 8 px gaps: 24 + 300 + 8 = 332 and 332 + 420 + 8 = 760. The last area ends
    // at 760 + 216 = 976.
    handsArea = { 24, 340, 300, 214 };
    canonArea = { 332, 340, 420, 214 };
    openArea = { 760, 340, 216, 214 };
    layOut ({
        { &twoHands,      { 40, 380, 100, 26 } },
        { &split,         { 148, 380, 160, 26 } },
        { &leftChannel,   { 64, 440, 48, 48 } },
        { &leftOctave,    { 154, 440, 48, 48 } },
        { &canon,         { 348, 380, 80, 26 } },
        { &canonDelay,    { 436, 380, 96, 26 } },
        { &canonInterval, { 540, 380, 140, 26 } },
        { &invert,        { 688, 380, 48, 26 } },
        { &canonChannel,  { 372, 440, 48, 48 } },
        { &canonVelocity, { 462, 440, 48, 48 } },
        { &openBy,        { 776, 380, 184, 26 } },
        { &openDepth,     { 844, 440, 48, 48 } },
    });
}

void HarpPage::layOutMidiPage()
{
    // The MIDI module takes the whole lanes rectangle, so this must run after layOutTabs.
    midiArea = lanesArea;
    layOut ({
        { &channelIn,      { 54, 388, 52, 52 } },
        { &channelOut,     { 134, 388, 52, 52 } },
        { &lowestKey,      { 214, 388, 52, 52 } },
        { &highestKey,     { 294, 388, 52, 52 } },
        { &thru,           { 384, 390, 70, 26 } },
        { &clockOut,       { 462, 390, 104, 26 } },
        { &loadClipButton, { 590, 390, 140, 26 } },
    });
}

void HarpPage::layOutPerformRow()
{
    // The row starts 8 px below the pages' areas, at 340 + 214 + 8 = 562. Hold keys 1 to 7 sit 86
    // px apart, and freezeLength fits between the first two. The take button ends at 846 + 56 =
    // 902, 6 px before the chip.
    performArea = { 24, 562, 952, 62 };
    layOut ({
        { &holdKeys[0],  { 40, 582, 80, 30 } },
        { &freezeLength, { 122, 578, 34, 34 } },
        { &holdKeys[1],  { 164, 582, 80, 30 } },
        { &holdKeys[2],  { 250, 582, 80, 30 } },
        { &holdKeys[3],  { 336, 582, 80, 30 } },
        { &holdKeys[4],  { 422, 582, 80, 30 } },
        { &holdKeys[5],  { 508, 582, 80, 30 } },
        { &holdKeys[6],  { 594, 582, 80, 30 } },
        { &holdKeys[7],  { 680, 582, 80, 30 } },
        { &takeChip,     { 908, 585, 52, 24 } },
        { &takeButton,   { 846, 585, 56, 24 } },
    });
}
} // namespace keld::rowandel::ui
