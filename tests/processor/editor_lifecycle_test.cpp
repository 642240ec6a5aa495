#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <memory>

namespace
{
size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/** One life of a processor with an editor opened and closed a few times. */
void oneLife (int editors)
{
    auto proc = std::make_unique<KeldTarnProcessor>();
    proc->prepareToPlay (44100.0, 512);
    for (int e = 0; e < editors; ++e)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (proc->createEditor());
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (proc->statusCallback) << "installed by the editor's constructor";

        proc->reportStatus ("PRESET  |  INIT  |  UNDO BRINGS BACK WHAT YOU HAD");
        auto* ours = dynamic_cast<KeldTarnEditor*> (editor.get());
        ASSERT_NE (ours, nullptr);
        EXPECT_EQ (ours->getStatusText(), "PRESET  |  INIT  |  UNDO BRINGS BACK WHAT YOU HAD");
        proc->reportStatus ("MIDI  |  BOB");
        EXPECT_EQ (ours->getStatusText(), "MIDI  |  BOB");

        editor.reset();
        EXPECT_FALSE (proc->statusCallback) << "cleared by the editor's destructor";

        // With no editor, statuses are dropped.
        proc->reportStatus ("MIDI  |  SINGLE");
    }
}
} // namespace

TEST (EditorLifecycle, EditorInstallsAndClearsTheStatusCallback)
{
    juce::ScopedJuceInitialiser_GUI gui;
    oneLife (3);
}

TEST (EditorLifecycle, RepeatedLivesLeaveNothingBehind)
{
    juce::ScopedJuceInitialiser_GUI gui;
    oneLife (2);  // warm up whatever the framework keeps for the program's life

    const auto before = heapInUse();
    for (int life = 0; life < 6; ++life)
        oneLife (3);
    const auto after = heapInUse();

    // A processor holds more than a megabyte (its engines' take queues alone); an editor some
    // kilobytes. Six lives with eighteen editors may leave no more than framework noise.
    EXPECT_LT (after, before + 64 * 1024) << "before " << before << ", after " << after;
}
