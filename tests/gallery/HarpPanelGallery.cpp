// Gallery views of the live harp panel on the harp page: strings sounding (both hands and the
// canon striking, the hand running, the arc and HOLD on), the empty panel, a resting harp (every
// GATE step 0) and 48 strings. Each snapshot is made here and handed to the panel as the engine
// would hand it; the strikes are timed just before the picture, so they show fading.
#include "gallery/Gallery.h"
#include "harp/Params.h"
#include "harp_ui/HarpPage.h"
#include "look/LookAndFeel.h"
#include "processor/PluginProcessor.h"
#include "tower/Params.h"

namespace
{
using keld::rowandel::ViewSnapshot;

enum class Scene
{
    playing,
    empty,
    resting,
    many
};

class HarpPanelView : public juce::Component
{
public:
    explicit HarpPanelView (Scene scene)
    {
        auto* instrument = processor.towerParams[keld::tarn::rowInstrument];
        instrument->setValueNotifyingHost (instrument->convertTo0to1 ((float) keld::tarn::instrumentHarp));
        addAndMakeVisible (page);
        setSize (1000, 640);

        switch (scene)
        {
            case Scene::playing: playing(); break;
            case Scene::resting: resting(); break;
            case Scene::many:    many(); break;
            case Scene::empty:   page.panel.update(); break;
        }
    }

    void resized() override { page.setBounds (getLocalBounds()); }
    void paint (juce::Graphics& g) override { keld::tarn::LookAndFeel::drawBackground (g, getLocalBounds()); }

private:
    /** Strings of `notes`, every third one not held (an octave above the keys). */
    static ViewSnapshot strings (const std::vector<int>& notes)
    {
        ViewSnapshot s;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            s.stringNotes[i] = notes[i];
            s.stringHeld[i] = i % 3 == 2 ? 0 : 1;
        }
        s.stringCount = (int) notes.size();
        return s;
    }

    void publish (const ViewSnapshot& s)
    {
        auto& engine = processor.harpEngine;
        const juce::SpinLock::ScopedLockType writing (engine.viewLock);
        engine.viewSnapshot = s;
    }

    /** Hands `s` to the panel `agoMs` milliseconds before now. */
    void show (const ViewSnapshot& s, double agoMs)
    {
        publish (s);
        page.panel.update (juce::Time::getMillisecondCounterHiRes() - agoMs);
    }

    void playing()
    {
        processor.setHarpParameterPlain (keld::rowandel::rowHandsOn, 1.0f);
        processor.setHarpParameterPlain (keld::rowandel::rowCanonOn, 1.0f);
        auto s = strings ({ 48, 52, 55, 60, 64, 67, 72, 76, 79, 84, 88, 91 });
        s.running = 1;
        s.holding = 1;
        s.cycleSteps = 24;
        s.homeIn = 17;
        s.stepCount = 151;
        s.arcPhase = 0.4f;
        s.arcAmount = 0.62f;
        s.mode = keld::rowandel::modeUpDown;
        s.noteCount = 3;
        show (s, 400.0);

        s.leftHits[1] = 1; // the left hand, a while ago
        s.canonHits[4] = 1;
        s.lastRightString = 6;
        show (s, 260.0);
        s.rightHits[6] = 1;
        s.leftHits[2] = 1;
        show (s, 120.0);
        s.rightHits[8] = 1; // the right hand, just now; the canon follows on another string
        s.canonHits[10] = 1;
        s.lastRightString = 8;
        show (s, 10.0);
        page.panel.handX = ((float) 6 + 0.5f + 0.55f * 2.0f) * (528.0f / 12.0f) + 22.0f; // gliding from the last string
    }

    void resting()
    {
        for (int step = 0; step < keld::rowandel::stepsPerLane; ++step)
            processor.currentHeld.lanes.at (keld::rowandel::laneGate, step) = 0.0f;
        show (strings ({ 57, 60, 64, 69, 72, 76 }), 2000.0);
    }

    void many()
    {
        std::vector<int> notes;
        for (int i = 0; i < 48; ++i)
            notes.push_back (31 + i + i / 3);
        auto s = strings (notes);
        s.running = 1;
        s.stepCount = 12;
        s.mode = keld::rowandel::modeRandom;
        s.openAmount = 0.35f;
        show (s, 400.0);
        for (int i : { 3, 17, 29, 40 })
            s.rightHits[(size_t) i] = 1;
        for (int i : { 8, 22 })
            s.leftHits[(size_t) i] = 1;
        s.canonHits[33] = 1;
        s.lastRightString = 40;
        show (s, 30.0);
        page.panel.handX = -1.0f;
    }

    KeldTarnProcessor processor;
    keld::rowandel::ui::HarpPage page { processor, nullptr };
};

const keld::gallery::Registration playing { { "harp-panel-playing", 1000, 640, { 1.0f, 1.75f },
                                              [] { return std::make_unique<HarpPanelView> (Scene::playing); } } };
const keld::gallery::Registration empty { { "harp-panel-empty", 1000, 640, { 1.0f },
                                            [] { return std::make_unique<HarpPanelView> (Scene::empty); } } };
const keld::gallery::Registration resting { { "harp-panel-resting", 1000, 640, { 1.0f },
                                              [] { return std::make_unique<HarpPanelView> (Scene::resting); } } };
const keld::gallery::Registration many { { "harp-panel-48-strings", 1000, 640, { 1.0f, 1.75f },
                                           [] { return std::make_unique<HarpPanelView> (Scene::many); } } };
} // namespace
