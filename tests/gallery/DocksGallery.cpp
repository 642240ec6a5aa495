// Gallery views of the RANDOM dock and the RESET panel: each instrument's dock on the window's
// background (the tower's after a roll, the harp's as first opened, TOWER INTO HARP's with the
// original showing), each instrument's RESET panel, the window with a dock open over the tower
// view and over the harp page, and for each instrument the longest texts the window writes in
// the docks' bottom line (every part ticked), wrapped, with the tooltip of any line that cannot
// show its text whole.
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

//==================================================================================================
/** What the window writes in the docks' line with every part of `instrument` ticked: a roll, the
    ORIGINAL switch, and a reset; taken from a window driven as a player would. */
struct LineTexts
{
    juce::String roll, original, reset;
};

LineTexts windowTexts (int instrument)
{
    keld::test::keepCurrentSkin();
    keld::test::EditorOnProcessor rig;
    keld::test::setTower (rig.processor, keld::tarn::rowInstrument, (float) instrument);
    auto& editor = rig.open (1000);
    const auto everything = keld::tarn::parts::partsFor (instrument);

    LineTexts texts;
    editor.toggleRandomDock();
    editor.randomDock->pick (everything);
    editor.randomDock->roll();
    texts.roll = editor.randomDock->message;
    editor.switchOriginal();
    texts.original = editor.randomDock->message;

    editor.toggleResetPanel();
    editor.resetPanel->pick (everything);
    editor.resetPanel->roll();
    texts.reset = editor.resetPanel->message;
    editor.toggleResetPanel();
    return texts;
}

/** One dock with a caption over it, and the line's tooltip under it when the line cannot show its
    text whole (as the tooltip window draws it). */
class LineCase : public juce::Component
{
public:
    static constexpr int captionHeight = 22, tipGap = 8;

    LineCase (juce::String captionText, std::unique_ptr<RandomDock> d) : caption (std::move (captionText)), dock (std::move (d))
    {
        const auto place = KeldTarnEditor::dockBounds ((int) dock->chips.size());
        dock->setBounds (0, captionHeight, place.getWidth(), place.getHeight());
        addAndMakeVisible (*dock);
    }

    void paint (juce::Graphics& g) override
    {
        const auto line = dock->bottomLine();
        g.setFont (keld::tarn::LookAndFeel::font (12.5f));
        g.setColour (keld::tarn::secondaryText (keld::tarn::currentPalette()));
        g.drawText (caption + (line.whole ? "  |  SHOWS WHOLE" : "  |  CUT: THE LINE'S TOOLTIP HOLDS IT"),
                    0, 0, getWidth(), captionHeight - 4, juce::Justification::centredLeft, true);
        if (line.whole)
            return;

        auto& look = dynamic_cast<keld::tarn::LookAndFeel&> (getLookAndFeel());
        const auto tip = look.getTooltipBounds (line.text, {}, { 0, 0, dock->getWidth(), 200 });
        g.saveState();
        g.setOrigin (0, dock->getBottom() + tipGap);
        look.drawTooltip (g, line.text, tip.getWidth(), tip.getHeight());
        g.restoreState();
    }

    static int heightFor (int dockHeight) { return captionHeight + dockHeight + tipGap + 120; }

private:
    juce::String caption;
    std::unique_ptr<RandomDock> dock;
};

/** The instrument's longest line texts, each beside the buttons it can stand beside. */
class LineTextsView : public juce::Component
{
public:
    explicit LineTextsView (int instrument)
    {
        const auto texts = windowTexts (instrument);
        const auto everything = keld::tarn::parts::partsFor (instrument);
        const auto random = [&] (const juce::String& message, bool original, bool showing) {
            auto dock = keld::tarn::parts::makeRandomDock (instrument);
            dock->pick (everything);
            dock->setOriginal (original, showing);
            dock->message = message;
            return dock;
        };
        const auto reset = [&] (const juce::String& message) {
            auto panel = keld::tarn::parts::makeResetPanel (instrument);
            panel->pick (everything);
            panel->message = message;
            return panel;
        };
        add ("RANDOM: A ROLL OF EVERYTHING, BESIDE ORIGINAL", random (texts.roll, true, false));
        add ("RANDOM: A ROLL OF EVERYTHING, WITHOUT ORIGINAL", random (texts.roll, false, false));
        add ("RANDOM: ORIGINAL, BESIDE BACK TO RANDOM", random (texts.original, true, true));
        add ("RANDOM: THE HINT, BESIDE BACK TO RANDOM", random ({}, true, true));
        add ("RESET: THE HINT", reset ({}));
        add ("RESET: EVERYTHING", reset (texts.reset));

        const int dockHeight = KeldTarnEditor::dockBounds ((int) everything.size()).getHeight();
        cellHeight = LineCase::heightFor (dockHeight);
        setSize (2 * margin + columns * cellWidth, top + rows() * cellHeight + margin);
        title = keld::tarn::getParamSpec (keld::tarn::rowInstrument).choices[instrument];
    }

    void resized() override
    {
        for (size_t i = 0; i < cases.size(); ++i)
            cases[i]->setBounds (margin + 16 + (int) (i % columns) * cellWidth, top + (int) (i / columns) * cellHeight,
                                 cellWidth - 24, cellHeight);
    }

    void paint (juce::Graphics& g) override
    {
        keld::tarn::LookAndFeel::drawBackground (g, getLocalBounds());
        keld::tarn::LookAndFeel::drawPanel (g, getLocalBounds().reduced (margin).toFloat(), 10.0f, title);
    }

private:
    static constexpr int margin = 16, top = 60, columns = 2, cellWidth = 640;

    void add (const juce::String& caption, std::unique_ptr<RandomDock> dock)
    {
        cases.push_back (std::make_unique<LineCase> (caption, std::move (dock)));
        addAndMakeVisible (*cases.back());
    }

    int rows() const { return ((int) cases.size() + columns - 1) / columns; }

    std::vector<std::unique_ptr<LineCase>> cases;
    int cellHeight = 0;
    juce::String title;
};

using keld::gallery::Registration;
const Registration randomTower { { "random-dock-tower", 0, 0, { 1.0f }, [] { return randomDock (0); } } };
const Registration randomHarp { { "random-dock-harp", 0, 0, { 1.0f }, [] { return randomDock (1); } } };
const Registration randomBoth { { "random-dock-tower-into-harp", 0, 0, { 1.0f, 1.75f }, [] { return randomDock (2); } } };
const Registration resetTower { { "reset-panel-tower", 0, 0, { 1.0f }, [] { return resetPanel (0); } } };
const Registration resetHarp { { "reset-panel-harp", 0, 0, { 1.0f }, [] { return resetPanel (1); } } };
const Registration resetBoth { { "reset-panel-tower-into-harp", 0, 0, { 1.0f }, [] { return resetPanel (2); } } };
const Registration windowRandom { { "editor-window-random", 0, 0, { 1.0f }, [] { return windowWith (false, 0); } } };
const Registration windowReset { { "editor-window-reset-harp", 0, 0, { 1.0f }, [] { return windowWith (true, 1); } } };
const Registration linesTower { { "dock-line-texts-tower", 0, 0, { 1.0f },
                                  [] { return std::unique_ptr<juce::Component> (std::make_unique<LineTextsView> (0)); } } };
const Registration linesHarp { { "dock-line-texts-harp", 0, 0, { 1.0f },
                                 [] { return std::unique_ptr<juce::Component> (std::make_unique<LineTextsView> (1)); } } };
const Registration linesBoth { { "dock-line-texts-tower-into-harp", 0, 0, { 1.0f, 1.75f },
                                 [] { return std::unique_ptr<juce::Component> (std::make_unique<LineTextsView> (2)); } } };
} // namespace
