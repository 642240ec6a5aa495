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
    // Only what changed is repainted: a lane whose steps, LENGTH or switch moved, the cells a
    // playing step left and reached, the whole grid when LANES moved.
    auto& view = harpPage->lanes;
    const HarpValues harp { processorRef };
    const auto& lanes = processorRef.currentHeld.lanes;

    if (const float lanesOn = harp (rowLanesOn); std::memcmp (&lanesOn, view.shownSettings.data(), sizeof lanesOn) != 0)
    {
        view.shownSettings[0] = lanesOn;
        view.repaint();
    }

    for (int lane = 0; lane < numLanes; ++lane)
    {
        // Compared bit for bit, so that a step that is not a number repaints once, not every tick.
        auto& shown = view.shownLanes[(size_t) lane];
        const float* steps = lanes.steps.data() + lane * stepsPerLane;
        const std::array<float, 2> settings { harp (laneLengthRow (lane)), harp (laneOnRow (lane)) };
        float* shownSettings = view.shownSettings.data() + 1 + 2 * lane;
        if (std::memcmp (steps, shown.data(), sizeof shown) != 0 || std::memcmp (settings.data(), shownSettings, sizeof settings) != 0)
        {
            std::memcpy (shown.data(), steps, sizeof shown);
            std::memcpy (shownSettings, settings.data(), sizeof settings);
            view.repaintLane (lane);
        }

        const int playing = harpPage->panel.view.laneSteps[(size_t) lane];
        if (int& shownStep = view.playSteps[(size_t) lane]; playing != shownStep)
        {
            for (int step : { shownStep, playing })
                if (step >= 0 && step < stepsPerLane)
                    view.repaintCell (lane, step);
            shownStep = playing;
        }
    }
}
