// An editor's life over a processor: it installs its status setter and clears it first thing when
// it goes; twenty editors made and deleted over one processor leave nothing behind, and nothing
// calls into an editor that is gone.
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
/** Fills this thread's cache of freed small blocks in the C library's heap: up to seven of each
    size class up to 1032 bytes, kept for reuse, which mallinfo2 counts as in use. Filled before
    each reading, it adds the same to every one instead of what the sizes a life happened to free
    last left in it (a heap-hungrier editor frees more sizes, and the figure wandered by kilobytes
    with no block kept). */
void fillFreedBlockCache()
{
    constexpr int perSize = 7, sizeClasses = 64;
    std::array<void*, (size_t) (perSize * sizeClasses)> blocks {};
    for (int c = 0; c < sizeClasses; ++c)
        for (int i = 0; i < perSize; ++i)
            blocks[(size_t) (c * perSize + i)] = std::malloc ((size_t) (24 + 16 * c));
    for (auto* b : blocks)
        std::free (b);
}

std::int64_t heapInUse()
{
    fillFreedBlockCache();
    const auto info = mallinfo2();
    return (std::int64_t) (info.uordblks + info.hblkhd);
}

/** The framework's editor with nothing of ours in it: the yardstick for what any editor's life
    leaves in the framework's own caches. */
struct BareEditor : juce::AudioProcessorEditor
{
    explicit BareEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (640, 120); }
};

/** One tick of the editor's poll, as its timer would run it. */
void pollOnce (juce::AudioProcessorEditor& editor)
{
    if (auto* ours = dynamic_cast<KeldTarnEditor*> (&editor))
        ours->timerCallback();
}

/** One life of a processor with our editor opened and closed `editors` times. */
void oneLife (int editors)
{
    auto proc = std::make_unique<KeldTarnProcessor>();
    proc->prepareToPlay (44100.0, 512);
    for (int e = 0; e < editors; ++e)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (proc->createEditor());
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (proc->statusCallback) << "installed by the editor's constructor";

        pollOnce (*editor);
        proc->reportStatus ("PRESET  |  INIT  |  UNDO BRINGS BACK WHAT YOU HAD");
        auto* ours = dynamic_cast<KeldTarnEditor*> (editor.get());
        ASSERT_NE (ours, nullptr);
        EXPECT_EQ (ours->statusText, "PRESET  |  INIT  |  UNDO BRINGS BACK WHAT YOU HAD");
        proc->reportStatus ("MIDI  |  BOB");
        EXPECT_EQ (ours->statusText, "MIDI  |  BOB");

        editor.reset();
        EXPECT_FALSE (proc->statusCallback) << "cleared by the editor's destructor";

        // With no editor, statuses are dropped, and what the processor's own timer does reaches
        // no editor either (a MIDI action, a learned link); pending messages find nothing.
        proc->reportStatus ("MIDI  |  SINGLE");
        proc->timerCallback();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
    }
}

/** The same life with the framework's bare editor. */
void bareLife (int editors)
{
    auto proc = std::make_unique<KeldTarnProcessor>();
    proc->prepareToPlay (44100.0, 512);
    for (int e = 0; e < editors; ++e)
        std::make_unique<BareEditor> (*proc).reset();
}

/** Heap growth over one call of `f`, with pending messages handled afterwards. */
template <typename F>
std::int64_t growth (F&& f)
{
    const auto before = heapInUse();
    f();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return heapInUse() - before;
}
} // namespace

TEST (EditorLifecycle, TwentyEditorsOverOneProcessorEachInstallAndClearTheStatusCallback)
{
    juce::ScopedJuceInitialiser_GUI gui;
    oneLife (20);
}

TEST (EditorLifecycle, RepeatedLivesLeaveNothingBehind)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Warm up whatever the framework keeps for the program's life.
    oneLife (2);
    bareLife (2);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    // The processor alone: more than a megabyte each (the engines' take queues alone), so one
    // that stayed behind would show at once.
    std::int64_t processorsOnly = 0;
    for (int life = 0; life < 6; ++life)
        processorsOnly += growth ([] { oneLife (0); });
    EXPECT_LT (processorsOnly, 32 * 1024);

    // With editors: the framework's own editor leaves a little in its caches on every life, so
    // ours is measured against it, life by life in turn.
    std::int64_t ours = 0, bare = 0;
    for (int life = 0; life < 6; ++life)
    {
        bare += growth ([] { bareLife (3); });
        ours += growth ([] { oneLife (3); });
    }
    EXPECT_LT (ours, bare + 16 * 1024) << "ours " << ours << ", the framework's " << bare;
}
