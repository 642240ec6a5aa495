// Gallery views of the history panel: alone over the window's background with a full list (more
// steps than it shows at once, the newest three undone), and open in the window.
#include "editor/EditorRig.h"
#include "gallery/Gallery.h"
#include "look/HistoryPanel.h"
#include "tower/Params.h"

namespace
{
using keld::tarn::ui::HistoryPanel;

/** Twenty-four steps as a session makes them: programs, knob and choice gestures, an unnamed
    change; the newest three undone, so the redo side shows. */
void makeHistory (KeldTarnProcessor& p)
{
    auto gesture = [&p] (const juce::String& label, int row, float value)
    {
        p.undoManager.beginNewTransaction (HistoryPanel::name (label));
        keld::test::setTower (p, row, value);
        p.apvts.copyState();
    };

    p.undoManager.clearUndoHistory();
    for (int round = 0; round < 4; ++round)
    {
        p.loadFactoryPreset (1 + 3 * round);
        gesture ("TEMPO  120 > " + juce::String (96 - 8 * round), keld::tarn::rowTempo, 96.0f - 8.0f * (float) round);
        gesture ("METHOD A  ROUNDS > HUNT", keld::tarn::ringerRow (0, keld::tarn::fieldMethod), 1.0f);
        gesture ("SWING  0 % > 2" + juce::String (round) + " %", keld::tarn::rowSwing, 0.2f + 0.01f * (float) round);
        gesture ("", keld::tarn::rowHuman, 0.1f * (float) round);
        p.loadFactoryPreset (2 + 3 * round);
    }
    for (int u = 0; u < 3; ++u)
        p.undoManager.undo();
}

/** The panel at its size in the window, over the window's background. */
class PanelOnBackground : public juce::Component
{
public:
    PanelOnBackground()
    {
        makeHistory (processor);
        panel = std::make_unique<HistoryPanel> (processor.undoManager);
        addAndMakeVisible (*panel);
        setSize (KeldTarnEditor::historyPanelBounds.getWidth() + 32, KeldTarnEditor::historyPanelBounds.getHeight() + 32);
        panel->setBounds (getLocalBounds().reduced (16));
    }

    void paint (juce::Graphics& g) override { keld::tarn::LookAndFeel::drawBackground (g, getLocalBounds()); }

private:
    KeldTarnProcessor processor;
    std::unique_ptr<HistoryPanel> panel;
};

std::unique_ptr<juce::Component> makeWindowWithHistory()
{
    keld::test::keepCurrentSkin();
    auto rig = std::make_unique<keld::test::EditorOnProcessor>();
    makeHistory (rig->processor);
    auto& editor = rig->open (1000);
    editor.toggleHistory();
    editor.timerCallback();
    return rig;
}

const keld::gallery::Registration panel { { "history-panel", 0, 0, { 1.0f, 1.75f },
                                            [] { return std::make_unique<PanelOnBackground>(); } } };
const keld::gallery::Registration window { { "editor-window-history", 0, 0, { 1.0f }, makeWindowWithHistory } };
} // namespace
