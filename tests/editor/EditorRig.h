#pragma once
// A processor with an editor on it, for the editor's tests, the gallery and the benchmarks: the
// processor can be played with real blocks (keys held), the editor opened in the current skin at
// any size. Header only and free of test frameworks.

#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <initializer_list>
#include <memory>

namespace keld::test
{
/** Sets tower row `row` to the plain value `value`, as a control would. */
inline void setTower (KeldTarnProcessor& p, int row, float value)
{
    auto* parameter = p.towerParams[(size_t) row];
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Sets harp row `row` to the plain value `value`. */
inline void setHarp (KeldTarnProcessor& p, int row, float value)
{
    auto* parameter = p.harpParams[(size_t) row];
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Runs `blocks` audio blocks of 512 samples; `pressed` are played as note-ons (velocity 100,
    channel 1) at the start of the first block and then held. */
inline void play (KeldTarnProcessor& p, int blocks, std::initializer_list<int> pressed = {})
{
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        if (b == 0)
            for (int note : pressed)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        p.processBlock (audio, midi);
    }
}

/** Writes the skin the program shows now into the editor's settings file, so that the next editor
    opens in it (an editor takes its skin from the file). */
inline void keepCurrentSkin()
{
    auto file = keld::tarn::settings::open();
    file->setValue ("skin", keld::tarn::currentSkin() == keld::tarn::Skin::space ? 1 : 0);
    file->saveIfNeeded();
}

/** A busy tower: four ringers of different methods and cards, THE DAY over 16 bars at full
    depth, the key of C held (INPUT CHORD, six bells), played for `blocks` blocks of 512 samples at
    48 kHz; 1800 blocks reach past the middle of the day, where every ringer rings. */
inline void playBusyTower (KeldTarnProcessor& p, int blocks)
{
    for (int r = 0; r < 4; ++r)
        setTower (p, keld::tarn::ringerRow (r, keld::tarn::fieldOn), 1.0f);
    setTower (p, keld::tarn::ringerRow (1, keld::tarn::fieldCard), (float) keld::tarn::CardKind::euclid);
    setTower (p, keld::tarn::rowBells, 6.0f);
    setTower (p, keld::tarn::rowInput, 1.0f); // CHORD
    setTower (p, keld::tarn::rowDayOn, 1.0f);
    setTower (p, keld::tarn::rowDayBars, 0.0f); // 16 bars
    setTower (p, keld::tarn::rowDayDepth, 1.0f);
    play (p, blocks, { 48 });
}

/** A busy harp, as THE HARP: 1/64 steps, four ratchets a step with ornaments, the arc, two hands
    and a canon on channel 3; with six keys held it plays about 190 notes a second. */
inline void setUpBusyHarp (KeldTarnProcessor& p)
{
    using namespace keld::rowandel;
    setTower (p, keld::tarn::rowInstrument, (float) keld::tarn::instrumentHarp);
    setHarp (p, rowRate, 0.0f);
    setHarp (p, rowHandsOn, 1.0f);
    setHarp (p, rowCanonOn, 1.0f);
    setHarp (p, rowCanonChannel, 3.0f);
    setHarp (p, rowArcOn, 1.0f);
    setHarp (p, rowArcOrnaments, 1.0f);
    for (int s = 0; s < stepsPerLane; ++s)
    {
        p.currentHeld.lanes.at (laneRatchet, s) = 4.0f;
        p.currentHeld.lanes.at (laneOrnament, s) = (float) (1 + s % 5);
    }
    p.postHeld();
}

/** A processor prepared at 48 kHz with an editor on it, shown as one component of the editor's
    size. The desktop's default look-and-feel in force before the editor is put back after it. */
class EditorOnProcessor : public juce::Component
{
public:
    EditorOnProcessor()
    {
        processor.prepareToPlay (48000.0, 512);
    }

    ~EditorOnProcessor() override
    {
        close();
    }

    /** Opens the editor; at `width` x 640/1000 of it unless `width` is 0 (the size it chose). The
        framework's splash logo over its corner is hidden, so that pictures show the window. */
    KeldTarnEditor& open (int width = 0)
    {
        close();
        previousDefault = &juce::LookAndFeel::getDefaultLookAndFeel();
        editor.reset (static_cast<KeldTarnEditor*> (processor.createEditor()));
        if (width > 0)
            editor->setSize (width, width * 640 / 1000);
        for (auto* child : editor->getChildren())
            if (dynamic_cast<juce::JUCESplashScreen*> (child) != nullptr)
                child->setVisible (false);
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());
        return *editor;
    }

    void close()
    {
        if (editor == nullptr)
            return;
        editor.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (previousDefault);
    }

    KeldTarnProcessor processor;
    std::unique_ptr<KeldTarnEditor> editor;

private:
    juce::LookAndFeel* previousDefault = nullptr;
};
} // namespace keld::test
