// Gallery views of the harp page: each of its four tabs, over a processor of its own, on the
// window's background as the editor shows it (the page leaves the header strip to it); and the
// TIME + ARC page with the arc running and a take recording.
#include "gallery/Gallery.h"
#include "harp_ui/HarpPage.h"
#include "look/LookAndFeel.h"
#include "processor/PluginProcessor.h"

namespace
{
class HarpPageView : public juce::Component
{
public:
    explicit HarpPageView (int tab, bool playing = false)
    {
        // A few settings away from INIT, so lit and unlit controls both show.
        set (keld::rowandel::rowArcOn, 1.0f);
        set (keld::rowandel::rowCanonOn, 1.0f);
        set (keld::rowandel::rowThru, 1.0f);
        set (keld::rowandel::laneOnRow (4), 0.0f);
        page.holdKeys[1].setToggleState (true, juce::dontSendNotification); // as the polling lights a held key
        if (playing)
            play();
        page.showPage (tab);
        addAndMakeVisible (page);
        setSize (1000, 640);
    }

    void resized() override { page.setBounds (getLocalBounds()); }
    void paint (juce::Graphics& g) override { keld::tarn::LookAndFeel::drawBackground (g, getLocalBounds()); }

private:
    void set (int row, float plain) { processor.setHarpParameterPlain (row, plain); }

    /** A RISE over 8 bars, a third of the way through, while a take records. */
    void play()
    {
        set (keld::rowandel::rowArcBars, 3.0f);
        set (keld::rowandel::rowArcShape, (float) keld::rowandel::arcRise);
        set (keld::rowandel::rowArcDepth, 0.8f);
        {
            auto& engine = processor.harpEngine;
            const juce::SpinLock::ScopedLockType writing (engine.viewLock);
            engine.viewSnapshot.arcPhase = 0.37f;
        }
        page.panel.update();
        page.isTaking = [] { return true; };
        page.takeButton.setToggleState (true, juce::dontSendNotification); // as the polling lights it
    }

    KeldTarnProcessor processor;
    keld::rowandel::ui::HarpPage page { processor, nullptr };
};

const keld::gallery::Registration lanes { { "harp-page-lanes", 1000, 640, { 0.7f, 1.0f, 1.75f }, [] { return std::make_unique<HarpPageView> (0); } } };
const keld::gallery::Registration timeArc { { "harp-page-time-arc", 1000, 640, { 1.0f }, [] { return std::make_unique<HarpPageView> (1); } } };
const keld::gallery::Registration handsCanon { { "harp-page-hands-canon", 1000, 640, { 1.0f }, [] { return std::make_unique<HarpPageView> (2); } } };
const keld::gallery::Registration arcPlaying { { "harp-page-arc-playing", 1000, 640, { 1.0f }, [] { return std::make_unique<HarpPageView> (1, true); } } };
const keld::gallery::Registration midi { { "harp-page-midi", 1000, 640, { 1.0f }, [] { return std::make_unique<HarpPageView> (3); } } };
} // namespace
