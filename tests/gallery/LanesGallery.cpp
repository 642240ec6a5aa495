// Gallery views of the lanes view as the LANES page shows it (952 x 214 on the window's
// background): every lane at its neutral steps; lanes drawn, with steps beyond a shorter LENGTH,
// a lane switched off and each lane's playing step outlined; and the whole grid with LANES off.
#include "gallery/Gallery.h"
#include "harp_ui/LanesView.h"
#include "look/LookAndFeel.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
namespace harp = keld::rowandel;

class LanesForTheGallery : public juce::Component
{
public:
    enum class Kind { neutral, drawn, lanesOff };

    explicit LanesForTheGallery (Kind kind)
    {
        if (kind != Kind::neutral)
            draw();
        if (kind == Kind::lanesOff)
            processor.setHarpParameterPlain (harp::rowLanesOn, 0.0f);
        addAndMakeVisible (view);
        setSize (1000, 262);
    }

    void resized() override { view.setBounds (24, 24, 952, 214); }
    void paint (juce::Graphics& g) override { keld::tarn::LookAndFeel::drawBackground (g, getLocalBounds()); }

private:
    /** A pattern in every lane, some lanes shorter, RATCHET off, and where each lane is playing. */
    void draw()
    {
        auto& lanes = processor.currentHeld.lanes;
        for (int i = 0; i < harp::stepsPerLane; ++i)
        {
            lanes.at (harp::laneNote, i) = (float) ((i * 5) % 13);
            lanes.at (harp::laneOctave, i) = (float) ((i % 5) - 2);
            lanes.at (harp::laneVelocity, i) = 0.5f + 0.5f * std::sin ((float) i * 0.4f) * 0.9f;
            lanes.at (harp::laneGate, i) = i % 4 == 3 ? 0.0f : (float) (i % 8) / 8.0f + 0.1f;
            lanes.at (harp::laneRatchet, i) = (float) (1 + (i % 4));
            lanes.at (harp::laneChance, i) = 1.0f - (float) i / 31.0f;
            lanes.at (harp::laneOrnament, i) = (float) (i % 6);
        }
        for (const auto& [lane, length] : { std::pair { 0, 12 }, { 1, 5 }, { 2, 24 }, { 3, 16 }, { 4, 8 }, { 5, 32 }, { 6, 7 } })
            processor.setHarpParameterPlain (harp::laneLengthRow (lane), (float) length);
        processor.setHarpParameterPlain (harp::laneOnRow (harp::laneRatchet), 0.0f);
        view.playSteps = { 9, 2, 9, 9, 1, 9, 2 }; // as the editor's poll copies them from the harp panel
    }

    KeldTarnProcessor processor;
    keld::rowandel::ui::LanesView view { processor, [] (const juce::String&) {} };
};

using Kind = LanesForTheGallery::Kind;
const keld::gallery::Registration neutral { { "lanes-neutral", 0, 0, { 1.0f }, [] { return std::make_unique<LanesForTheGallery> (Kind::neutral); } } };
const keld::gallery::Registration drawn { { "lanes-drawn", 0, 0, { 1.0f, 1.75f }, [] { return std::make_unique<LanesForTheGallery> (Kind::drawn); } } };
const keld::gallery::Registration lanesOff { { "lanes-all-off", 0, 0, { 1.0f }, [] { return std::make_unique<LanesForTheGallery> (Kind::lanesOff); } } };
} // namespace
