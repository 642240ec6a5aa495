// The editor's poll while the harp page shows: the page sets no alpha and no toggle of its own, so
// the editor dims what the harp's settings make meaningless, lights the hold keys and TAKE, and
// feeds the lanes view. Every write is compared first.

#include "editor/PluginEditor.h"
#include "editor/PollingHelpers.h"

#include "harp/Params.h"
#include "processor/PluginProcessor.h"

#include <cstring>

namespace
{
using keld::tarn::poll::dimmed;
using keld::tarn::poll::fadeTo;
using namespace keld::rowandel;

/** The alpha of a harp lane's LENGTH while its lane is off (or LANES is). */
constexpr float lengthDimmed = 0.45f;

struct HarpValues
{
    const KeldTarnProcessor& p;
    float operator() (int row) const { return p.harpRaw[(size_t) row]->load(); }
    bool on (int row) const { return (*this) (row) > 0.5f; }
    int choice (int row) const { return (int) (*this) (row); }
};

/** What the ARC picture is drawn from: ARC, ARC LENGTH, ARC SHAPE and ARC DEPTH as stored, and
    the arc's position where the picture shows it (-1 while it shows none). */
std::array<float, 5> arcPicture (const HarpValues& harp, float phase)
{
    const bool positionShown = harp.on (rowArcOn) && phase >= 0.0f;
    return { harp (rowArcOn), harp (rowArcBars), harp (rowArcShape), harp (rowArcDepth), positionShown ? phase : -1.0f };
}
} // namespace

void KeldTarnEditor::pollHarpPage (bool takeMoved)
{
    auto& page = *harpPage;
    const HarpValues harp { processorRef };

    dimHarpControls();
    for (int k = 0; k < numMomentaryRows; ++k)
        page.holdKeys[(size_t) k].setToggleState (harp.on (firstMomentaryRow + k), juce::dontSendNotification);

    for (int lane = 0; lane < numLanes; ++lane)
        fadeTo (page.lanes.lengthSliders[(size_t) lane],
                harp.on (rowLanesOn) && harp.on (laneOnRow (lane)) ? 1.0f : lengthDimmed);
    feedLanesView();

    page.takeButton.setToggleState (page.isTaking != nullptr && page.isTaking(), juce::dontSendNotification);
    if (takeMoved)
        page.takeChip.repaint();

    // The ARC picture follows its settings and the arc's position (which the harp panel copies).
    // Compared bit for bit, so that a value that is not a number repaints once, not every tick.
    const auto arc = arcPicture (harp, page.panel.view.arcPhase);
    if (page.page == keld::rowandel::ui::HarpPage::timeArcPage && std::memcmp (&arc, &shownArc, sizeof arc) != 0)
        page.repaint (page.arcArea.getIntersection (page.getLocalBounds()));
    shownArc = arc;
}

void KeldTarnEditor::dimHarpControls()
{
    auto& page = *harpPage;
    const HarpValues harp { processorRef };
    const bool arc = harp.on (rowArcOn), hands = harp.on (rowHandsOn), canon = harp.on (rowCanonOn);

    const std::pair<juce::Component*, bool> controls[] = {
        { &page.strum, harp.choice (rowMode) == modeChord },
        { &page.velocity, harp.choice (rowVelMode) == velocityFixed },
        { &page.arcLength, arc }, { &page.arcShape, arc }, { &page.arcDepth, arc }, { &page.arcOctaves, arc },
        { &page.arcVelocity, arc }, { &page.arcGate, arc }, { &page.arcOrnaments, arc },
        { &page.split, hands }, { &page.leftChannel, hands }, { &page.leftOctave, hands },
        { &page.canonDelay, canon }, { &page.canonInterval, canon }, { &page.invert, canon },
        { &page.canonChannel, canon }, { &page.canonVelocity, canon },
        { &page.openDepth, harp.choice (rowOpenSource) != openOff },
    };
    for (const auto& [control, bright] : controls)
        fadeTo (*control, bright ? 1.0f : dimmed);

    // KEY and SCALE matter to the ornaments and the canon.
    const bool ornaments = harp.on (rowLanesOn) && harp.on (laneOnRow (laneOrnament))
                           && ! processorRef.currentHeld.lanes.isNeutral (laneOrnament);
    const bool inUse = ornaments || canon || (arc && harp.on (rowArcOrnaments));
    const bool scaleOfItsOwn = harp.choice (rowScale) >= 2; // neither THE CHORD nor CHROMATIC
    fadeTo (page.scale, inUse ? 1.0f : dimmed);
    fadeTo (page.key, inUse && scaleOfItsOwn ? 1.0f : dimmed);
}

void KeldTarnEditor::feedLanesView()
{
    auto& view = harpPage->lanes;
    const HarpValues harp { processorRef };
    const auto& lanes = processorRef.currentHeld.lanes;

    std::array<std::array<float, stepsPerLane>, numLanes> steps {};
    for (int lane = 0; lane < numLanes; ++lane)
        for (int step = 0; step < stepsPerLane; ++step)
            steps[(size_t) lane][(size_t) step] = lanes.at (lane, step);
    std::array<float, 1 + 2 * numLanes> settings { harp (rowLanesOn) };
    for (int lane = 0; lane < numLanes; ++lane)
    {
        settings[(size_t) (1 + 2 * lane)] = harp (laneLengthRow (lane));
        settings[(size_t) (2 + 2 * lane)] = harp (laneOnRow (lane));
    }
    if (steps != view.shownLanes || settings != view.shownSettings)
    {
        view.shownLanes = steps;
        view.shownSettings = settings;
        view.repaint();
    }

    const auto& playing = harpPage->panel.view.laneSteps;
    if (! std::equal (playing.begin(), playing.end(), view.playSteps.begin()))
    {
        std::copy (playing.begin(), playing.end(), view.playSteps.begin());
        view.repaint();
    }
}
