// Gallery views of the RANDOM dock and the RESET panel: each instrument's dock on the window's
// background (the tower's after a roll, the harp's as first opened, TOWER INTO HARP's with the
// original showing), each instrument's RESET panel, and the window with a dock open over the tower
// view and over the harp page.
#include "editor/EditorRig.h"
#include "editor/SoundParts.h"
#include "gallery/Gallery.h"

namespace
{
using keld::tarn::ui::RandomDock;

/** A dock on the window's background, as wide and high as the window gives it. */
class DockView : public juce::Component
{
public:
    explicit DockView (std::unique_ptr<RandomDock> d) : dock (std::move (d))
    {
        const auto place = KeldTarnEditor::dockBounds ((int) dock->chips.size());
        addAndMakeVisible (*dock);
        setSize (place.getWidth() + 48, place.getHeight() + 48);
    }

    void resized() override { dock->setBounds (getLocalBounds().reduced (24)); }
    void paint (juce::Graphics& g) override { keld::tarn::LookAndFeel::drawBackground (g, getLocalBounds()); }

    std::unique_ptr<RandomDock> dock;
};

std::unique_ptr<juce::Component> randomDock (int instrument)
{
    auto view = std::make_unique<DockView> (keld::tarn::parts::makeRandomDock (instrument));
    auto& dock = *view->dock;
    if (instrument == keld::tarn::instrumentTower)
    {
        dock.amount.setValue (35);
        dock.setOriginal (true, false);
        dock.message = "RANDOM  METHODS CARDS   (KEY, SCALE, INPUT, TEMPO, HOLD AND CHANNELS NEVER CHANGE)";
    }
    else if (instrument == keld::tarn::instrumentTowerIntoHarp)
    {
        dock.pick ({ "BELLS", "TOWN", "VELOCITY", "GATE", "ARC" });
        dock.amount.setValue (85);
        dock.setOriginal (true, true);
        dock.message = "ORIGINAL: WHAT YOU HAD BEFORE YOU ROLLED";
    }
    return view;
}

std::unique_ptr<juce::Component> resetPanel (int instrument)
{
    auto view = std::make_unique<DockView> (keld::tarn::parts::makeResetPanel (instrument));
    if (instrument == keld::tarn::instrumentTowerIntoHarp)
        view->dock->message = "RESET  METHODS CARDS RINGERS ROPE  (UNDO takes it back)";
    return view;
}

/** The window with a dock open, over the tower view or the harp page. */
std::unique_ptr<juce::Component> windowWith (bool reset, int instrument)
{
    keld::test::keepCurrentSkin();
    auto rig = std::make_unique<keld::test::EditorOnProcessor>();
    keld::test::playBusyTower (rig->processor, 600);
    keld::test::setTower (rig->processor, keld::tarn::rowInstrument, (float) instrument);
    auto& editor = rig->open (1000);
    editor.timerCallback();
    if (reset)
        editor.toggleResetPanel();
    else
        editor.toggleRandomDock();
    editor.timerCallback();
    return rig;
}

using keld::gallery::Registration;
const Registration randomTower { { "random-dock-tower", 0, 0, { 1.0f }, [] { return randomDock (0); } } };
const Registration randomHarp { { "random-dock-harp", 0, 0, { 1.0f }, [] { return randomDock (1); } } };
const Registration randomBoth { { "random-dock-tower-into-harp", 0, 0, { 1.0f, 1.75f }, [] { return randomDock (2); } } };
const Registration resetTower { { "reset-panel-tower", 0, 0, { 1.0f }, [] { return resetPanel (0); } } };
const Registration resetHarp { { "reset-panel-harp", 0, 0, { 1.0f }, [] { return resetPanel (1); } } };
const Registration resetBoth { { "reset-panel-tower-into-harp", 0, 0, { 1.0f }, [] { return resetPanel (2); } } };
const Registration windowRandom { { "editor-window-random", 0, 0, { 1.0f }, [] { return windowWith (false, 0); } } };
const Registration windowReset { { "editor-window-reset-harp", 0, 0, { 1.0f }, [] { return windowWith (true, 1); } } };
} // namespace
