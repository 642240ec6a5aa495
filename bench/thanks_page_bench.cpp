// The thanks page's cost per tick of its glow: one paint of the whole page, as a tick asks for it,
// at 100 % (1000 x 640) and at 175 % (1750 x 1120 pixels), long after the lines have faded in (the
// timer then ticks every 66 ms). The page's first paint (its ground's image) is made before the
// timing starts; a new size or scale makes it once more.

#include "look/LookAndFeel.h"
#include "look/ThanksPage.h"

#include <benchmark/benchmark.h>

namespace
{
void thanksPageTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    keld::tarn::LookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    {
        const float scale = (float) state.range (0) / 1000.0f;
        keld::thanks::Page page ("KELD TARN");
        page.setSize (1000, 640);
        page.setVisible (true);
        for (int i = 0; i < 150; ++i) // past the fade, at the slow tick
            page.timerCallback();
        page.stopTimer();

        juce::Image frame (juce::Image::ARGB, (int) std::lround (1000.0f * scale), (int) std::lround (640.0f * scale), true);
        const auto tick = [&] {
            page.clock += 0.066f;
            juce::Graphics g (frame);
            g.addTransform (juce::AffineTransform::scale (scale));
            page.paintEntireComponent (g, false);
        };
        tick();
        for (auto _ : state)
        {
            tick();
            benchmark::DoNotOptimize (frame.getPixelAt (100, 100));
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
BENCHMARK (thanksPageTick)->Arg (1000)->Arg (1750)->ArgName ("width")->Unit (benchmark::kMicrosecond);
} // namespace
