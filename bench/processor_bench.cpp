// The cost of the processor's audio block at 48 kHz and 512 samples, the standalone's usual
// setting, with a chord held: the time of one block and its share of the block's real-time
// budget (512 / 48000 s = 10.67 ms). Each case plays for a while before it is timed, so that the
// instruments are in full flow and every buffer has settled.

#include "processor/PluginProcessor.h"
#include "tests/editor/EditorRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double budgetSeconds = blockSize / sampleRate;

using Setup = std::function<void (KeldTarnProcessor&)>;

using keld::test::setTower;

void runBlocks (benchmark::State& state, const Setup& setup, const std::vector<int>& chord)
{
    juce::ScopedJuceInitialiser_GUI gui;

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto proc = std::make_unique<KeldTarnProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    setup (*proc);
    proc->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);

    for (int note : chord)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    // Two seconds of playing before the clock starts.
    std::int64_t warmUpEvents = 0;
    for (int i = 0; i < 200; ++i)
    {
        proc->processBlock (audio, midi);
        warmUpEvents += midi.getNumEvents();
        midi.clear();
    }

    if (warmUpEvents == 0)
    {
        state.SkipWithError ("the case plays nothing");
        return;
    }

    std::int64_t eventsOut = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        midi.clear();
        proc->processBlock (audio, midi);
        eventsOut += midi.getNumEvents();
        benchmark::DoNotOptimize (midi);
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;

    // The block's time as a share of the time the block lasts, in millionths (10000 ppm = 1 %).
    const double secondsPerBlock = elapsed.count() / (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
    state.counters["budget_ppm"] = secondsPerBlock / budgetSeconds * 1.0e6;
    state.counters["events/block"] = benchmark::Counter ((double) eventsOut / (double) state.iterations());
}

//==============================================================================
void BM_DefaultTowerWithAChord (benchmark::State& state)
{
    runBlocks (state, [] (KeldTarnProcessor&) {}, { 60, 64, 67 });
}

void BM_HeavyTower (benchmark::State& state)
{
    // Four ringers at 1/32, eight bells, MPE with just tuning, THE DAY.
    runBlocks (state, [] (KeldTarnProcessor& p)
    {
        using namespace keld::tarn;
        for (int r = 0; r < numRingers; ++r)
        {
            setTower (p, ringerRow (r, fieldOn), 1.0f);
            setTower (p, ringerRow (r, fieldRate), 8.0f);
        }
        setTower (p, rowBells, 8.0f);
        setTower (p, rowMpe, 1.0f);
        setTower (p, rowTuning, 1.0f);
        setTower (p, rowDayOn, 1.0f);
    }, { 48, 55, 60, 64, 67, 71, 74, 79 });
}

void BM_HeavyHarp (benchmark::State& state)
{
    // 1/64 steps, four ratchets a step, ornaments, two hands and a canon.
    runBlocks (state, keld::test::setUpBusyHarp, { 48, 55, 60, 64, 67, 71 });
}

void BM_TowerIntoHarp (benchmark::State& state)
{
    runBlocks (state, [] (KeldTarnProcessor& p)
    {
        setTower (p, keld::tarn::rowInstrument, 2.0f);
    }, { 60, 64, 67 });
}
} // namespace

BENCHMARK (BM_DefaultTowerWithAChord)->Unit (benchmark::kNanosecond);
BENCHMARK (BM_HeavyTower)->Unit (benchmark::kNanosecond);
BENCHMARK (BM_HeavyHarp)->Unit (benchmark::kNanosecond);
BENCHMARK (BM_TowerIntoHarp)->Unit (benchmark::kNanosecond);
