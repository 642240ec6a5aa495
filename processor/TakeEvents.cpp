#include "processor/PluginProcessor.h"

#include <algorithm>

void KeldTarnProcessor::stopTake()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! takeRunning)
        return;

    towerEngine.takeArmed.exchange (false);
    harpEngine.takeArmed.exchange (false);

    // Let a block in progress on the audio thread finish its pushes before the last drain.
    juce::Thread::sleep (30);

    drainTake();
    takeRunning = false;

    const auto marker = std::find_if (takeEvents.begin(), takeEvents.end(),
                                      [] (const keld::tarn::TakeEvent& e) { return e.isTempoMarker(); });
    if (marker != takeEvents.end())
        takeTempo = marker->tempo > 0.0f ? (double) marker->tempo : 120.0;

    // Harp note-offs enter the queue when their note starts; sorting by beat alone puts them in
    // place while events on the same beat keep the order they were made in.
    std::stable_sort (takeEvents.begin(), takeEvents.end(),
                      [] (const keld::tarn::TakeEvent& a, const keld::tarn::TakeEvent& b) { return a.beat < b.beat; });
}
