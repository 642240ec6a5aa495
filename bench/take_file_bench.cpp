// The cost of ending a long take on the message thread: an hour of a busy harp (1/64 steps, four
// ratchets a step, two hands and a canon: about 190 notes a second, 1.3 million events),
// recorded through the processor's blocks as the engine collects it. Timed: the file's bytes from
// the sorted take, and the whole second press of TAKE (its 30 ms wait for the audio thread, the
// drain, the sort, the bytes and the write to disk).

#include "editor/TakeFile.h"
#include "tests/editor/EditorRig.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using keld::tarn::TakeEvent;

/** A standalone processor with a busy harp and an editor on it. */
struct BusyHarp
{
    BusyHarp()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<KeldTarnProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        keld::test::setUpBusyHarp (*processor);
        processor->prepareToPlay (48000.0, 512);
        editor.reset (static_cast<KeldTarnEditor*> (processor->createEditor()));
    }

    ~BusyHarp()
    {
        editor.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** Records an hour (337500 blocks of 512 samples) with TAKE, drained every ten blocks as the
        processor's timer would; returns the take as collected, before it is stopped. */
    std::vector<TakeEvent> recordAnHour()
    {
        editor->toggleTake();
        keld::test::play (*processor, 1, { 48, 55, 60, 64, 67, 71 });
        for (int block = 1; block < 337500; block += 10)
        {
            keld::test::play (*processor, 10);
            processor->drainTake();
        }
        processor->drainTake();
        return processor->takeEvents;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> processor;
    std::unique_ptr<KeldTarnEditor> editor;
};

void BM_FileBytesOfAnHour (benchmark::State& state)
{
    BusyHarp harp;
    harp.recordAnHour();
    harp.editor->toggleTake(); // stopped: the take is sorted
    const auto& events = harp.processor->takeEvents;

    size_t bytes = 0;
    for (auto _ : state)
    {
        const auto file = keld::tarn::take::fileBytes (events, 120.0);
        bytes = file.size();
        benchmark::DoNotOptimize (file.data());
    }
    state.counters["events"] = (double) events.size();
    state.counters["MB"] = (double) bytes / 1.0e6;
}

void BM_StopAnHourLongTake (benchmark::State& state)
{
    BusyHarp harp;
    const auto collected = harp.recordAnHour();
    auto& p = *harp.processor;
    if (p.takeDropped != 0)
        state.SkipWithError ("the take lost events");

    for (auto _ : state)
    {
        state.PauseTiming();
        p.takeEvents = collected;
        p.takeRunning = true;
        p.takeFromHarp = true;
        state.ResumeTiming();

        harp.editor->toggleTake();
    }
    if (! harp.editor->statusText.endsWith ("DRAG IT OUT"))
        state.SkipWithError ("no take was written");
    state.counters["events"] = (double) collected.size();
}
} // namespace

BENCHMARK (BM_FileBytesOfAnHour)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StopAnHourLongTake)->Unit (benchmark::kMillisecond)->Iterations (5);
