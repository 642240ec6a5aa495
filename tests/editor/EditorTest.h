#pragma once
// The editor's test fixture: a fresh settings file for every test, a processor at 48 kHz, and
// helpers to find controls, read the undo history and wait for what arrives asynchronously.

#include "editor/EditorRig.h"
#include "look/HistoryPanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace keld::test
{
/** The editor's settings file (which need not exist). */
inline juce::File settingsFile()
{
    return keld::tarn::settings::open()->getFile();
}

/** Writes the settings file as the given XML text (a damaged file is fine). */
inline void writeSettings (const juce::String& xml)
{
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText (xml);
}

/** Every area repainted inside a component, as it reaches that component: set as its cached image
    (which the component owns), it sees each repaint of the component or of any visible component
    inside it, in the component's own coordinates. While it is set, the component paints nothing:
    it is for counting only. */
class Repaints : public juce::CachedComponentImage
{
public:
    /** Starts counting the repaints that reach `top` (which must be visible). */
    static Repaints& of (juce::Component& top)
    {
        auto* r = new Repaints (top);
        top.setCachedComponentImage (r);
        r->areas.clear(); // setting it repaints the component once
        return *r;
    }

    juce::RectangleList<int> areas;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.add (top.getLocalBounds());
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}

private:
    explicit Repaints (juce::Component& component) : top (component) {}
    juce::Component& top;
};

/** The tower view's controls (the content's own children, not the harp page's) whose
    "midiTarget" is `target`. */
inline std::vector<juce::Component*> towerControlsWithTarget (KeldTarnEditor& editor, int target)
{
    std::vector<juce::Component*> found;
    for (auto* c : editor.content.getChildren())
    {
        const auto* v = c->getProperties().getVarPointer ("midiTarget");
        if (v != nullptr && (int) *v == target)
            found.push_back (c);
    }
    return found;
}

/** The label of the newest undo step (its name up to the stamp's separator), or "" for none. */
inline juce::String newestUndoLabel (juce::UndoManager& undo)
{
    const auto names = undo.getUndoDescriptions();
    if (names.isEmpty())
        return {};
    return names[0].upToFirstOccurrenceOf (juce::String::charToString (keld::tarn::ui::HistoryPanel::separator), false,
                                           false);
}

/** A RANDOM action learned on controller 22 of channel 1, sent through one audio block, and the
    processor's timer run over it: what a controller's RANDOM key does. */
inline void randomByMidi (KeldTarnProcessor& p)
{
    p.midiMap->linkSlots[(size_t) keld::MidiMap::slotOf (1, 22)].store (100000 + 1);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 22, 127), 0);
    p.processBlock (audio, midi);
    static_cast<juce::Timer&> (p).timerCallback();
}

/** Lets the message loop run, so that asynchronous calls and modal callbacks arrive. */
inline void pump (int milliseconds = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until `done` (however busy the machine), for at most ten seconds. */
inline ::testing::AssertionResult pumpUntil (const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return ::testing::AssertionFailure() << "still waiting after ten seconds";
        pump (10);
    }
    return ::testing::AssertionSuccess();
}

/** Runs the message loop until every timer due within `milliseconds` from now has fired (however
    busy the machine), for at most ten seconds: a timer of the test's own, started now with a
    longer interval, fires after all of them (the framework calls due timers in the order they
    fall due). For what a timer the test cannot see does, such as the editor's late naming. */
inline ::testing::AssertionResult pumpPastTimers (int milliseconds)
{
    struct Marker : juce::Timer
    {
        bool fired = false;
        void timerCallback() override
        {
            stopTimer();
            fired = true;
        }
    } marker;
    marker.startTimer (milliseconds + 1);
    return pumpUntil ([&marker] { return marker.fired; });
}

/** The modal component in front (a dialog, a question) if it is a `Type`, or nullptr. */
template <typename Type>
Type* modal()
{
    return dynamic_cast<Type*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
}

class EditorTest : public ::testing::Test
{
protected:
    EditorTest()
    {
        settingsFile().deleteFile();
        keld::tarn::setCurrentSkin (keld::tarn::Skin::space);
    }

    ~EditorTest() override
    {
        rig.close();
        keld::tarn::setCurrentSkin (keld::tarn::Skin::space);
    }

    KeldTarnEditor& open (int width = 0) { return rig.open (width); }
    KeldTarnProcessor& processor() { return rig.processor; }
    float raw (int row) { return rig.processor.towerRaw[(size_t) row]->load(); }

    juce::ScopedJuceInitialiser_GUI gui;
    EditorOnProcessor rig;
};
} // namespace keld::test
