// The editor's frame: construction in its fixed order, the header keys, the status line, the
// settings file, the skin, and the destruction that hands everything back.

#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"
#include "processor/FrameServices.h"

#include <cmath>

namespace
{
using Editor = KeldTarnEditor;

/** A header key: its text (also its tooltip for the icon keys), tooltip, "style" and MIDI learn
    target (-1 for none). */
struct HeaderText
{
    const char* text;
    const char* tooltip;
    const char* style;
    int midiTarget;
};

const HeaderText prevText { "<", "The previous preset (one undo step)", "icon", 100002 };
const HeaderText nextText { ">", "The next preset (one undo step)", "icon", 100001 };
const HeaderText presetText { "", "PRESETS: click for the list. A preset is one undo step: UNDO brings back what you had",
                              "preset", -1 };
const HeaderText saveText { "SAVE",
                            "SAVE as one of MY PRESETS: the tower with its TOWN, the harp with its lanes, and the "
                            "INSTRUMENT (Music / Harbrook / KELD TARN / Presets)",
                            "pill", -1 };

/** The five learnable icon keys, in their order along the header. */
struct IconKeyText
{
    Editor::Key Editor::*key;
    const char* text;
    int midiTarget;
    void (*click) (Editor&);
};

const IconKeyText iconKeys[] = {
    { &Editor::randomKey,
      "RANDOM: pick what changes (BELLS, METHODS, CARDS, RINGERS, ROPE, TOWN) and how much, then ROLL. ORIGINAL "
      "takes you back",
      100000, [] (Editor& e) { e.toggleRandomDock(); } },
    { &Editor::undoKey, "UNDO (cmd-Z)", -1, [] (Editor& e) { e.processorRef.undoStep(); } },
    { &Editor::redoKey, "REDO (cmd-shift-Z)", -1, [] (Editor& e) { e.processorRef.redoStep(); } },
    { &Editor::historyKey, "HISTORY: every change, newest at the top; click one to go back to it", -1,
      [] (Editor& e) { e.toggleHistory(); } },
    { &Editor::resetKey,
      "RESET: choose what goes back to the start, part by part. Everything else stays; UNDO takes it back", -1,
      [] (Editor& e) { e.toggleResetPanel(); } },
};

const char* const midiKeyTooltip =
    "MIDI: what your controller is linked to. Right-click any knob, switch or button > MIDI LEARN; PROGRAM CHANGE "
    "picks a preset";
const char* const skinTooltip = "SKIN (SPACE / KELD) and SIZE (70 to 175 %). You can also drag the bottom-right corner.";

void setUp (juce::Button& button, const HeaderText& t)
{
    button.setButtonText (t.text);
    button.setTooltip (t.tooltip);
    button.getProperties().set ("style", t.style);
    if (t.midiTarget >= 0)
        button.getProperties().set ("midiTarget", t.midiTarget);
}

/** Repaints a component and everything inside it, depth first. */
void repaintAll (juce::Component& c)
{
    c.repaint();
    for (auto* child : c.getChildren())
        repaintAll (*child);
}
} // namespace

//==================================================================================================
KeldTarnEditor::KeldTarnEditor (KeldTarnProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    tooltipWindow.setOpaque (false); // its rounded corners show the window behind them
    // Every pixel is painted here or by the content: the window need not paint behind it.
    setOpaque (true);

    setLookAndFeel (&lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    addAndMakeVisible (content);
    addAndMakeVisible (tooltipWindow);
    buildNameSpot();

    buildHeader();
    processorRef.statusCallback = [this] (const juce::String& text) { showStatus (text); };

    restoreSettings();
    content.addAndMakeVisible (towerPanel);
    buildCallsAndInstruments();
    buildHarpPage();
    buildTowerControls();

    setResizable (true, true);
    setResizeLimits (700, 448, 1750, 1120);
    getConstrainer()->setFixedAspectRatio ((double) contentWidth / (double) contentHeight);

    addMouseListener (this, true);
    setWantsKeyboardFocus (true);

    setSize (contentWidth, contentHeight);
    if (settings != nullptr)
    {
        const auto size = keld::tarn::settings::windowSize (keld::tarn::settings::readScale (*settings));
        setSize (size.x, size.y);
    }

    // The page restored before its callback is set, so that opening writes nothing back.
    harpPage->showPage (settings != nullptr ? keld::tarn::settings::readHarpPage (*settings) : 0);
    harpPage->onPageChanged = [this] (int page) {
        if (settings == nullptr)
            return;
        settings->setValue ("harpPage", page);
        settings->saveIfNeeded();
    };

    gatherTowerViewChildren();
    updateView();
    watchGestures();
}

KeldTarnEditor::~KeldTarnEditor()
{
    // First of all: the processor must never report into an editor that is going away.
    processorRef.statusCallback = nullptr;

    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void KeldTarnEditor::buildHeader()
{
    auto add = [this] (juce::Component& c) { content.addAndMakeVisible (c); };

    setUp (prevButton, prevText);
    prevButton.onClick = [this] { stepPreset (-1); };
    add (prevButton);
    setUp (nextButton, nextText);
    nextButton.onClick = [this] { stepPreset (1); };
    add (nextButton);
    setUp (presetButton, presetText);
    presetButton.onClick = [this] { showPresetMenu(); };
    add (presetButton);
    setUp (saveButton, saveText);
    saveButton.onClick = [this] { savePreset(); };
    add (saveButton);

    midiKey.setTooltip (midiKeyTooltip);
    midiKey.onClick = [this] { showMidiLinks(); };
    add (midiKey);

    for (const auto& k : iconKeys)
    {
        auto& key = this->*k.key;
        key.setButtonText (k.text);
        key.setTooltip (k.text);
        if (k.midiTarget >= 0)
            key.getProperties().set ("midiTarget", k.midiTarget);
        key.onClick = [this, click = k.click] { click (*this); };
        add (key);
    }

    skinButton.setTooltip (skinTooltip);
    skinButton.onClick = [this] { showViewMenu(); };
    add (skinButton);
}

void KeldTarnEditor::buildHarpPage()
{
    harpPage = std::make_unique<keld::rowandel::ui::HarpPage> (processorRef,
                                                               [this] (const juce::String& text) { showStatus (text); });
    harpPage->onTake = [this] { toggleTake(); };
    harpPage->onLoadClip = [this] { chooseHarpClip(); };
    harpPage->lastTakeFile = [this] { return lastTakeFile(); };
    harpPage->isTaking = [this] { return processorRef.takeRunning; };
    content.addChildComponent (*harpPage);
}

juce::File KeldTarnEditor::lastTakeFile() const
{
    const auto& path = processorRef.lastTakePath;
    return path.isEmpty() ? juce::File() : juce::File (path);
}

void KeldTarnEditor::restoreSettings()
{
    settings = keld::tarn::settings::open();
    keld::tarn::setCurrentSkin (keld::tarn::settings::readSkin (*settings));
    lookAndFeel.applyColours();
    harpView = keld::tarn::settings::readHarpView (*settings);
}

//==================================================================================================
void KeldTarnEditor::paint (juce::Graphics& g)
{
    // The content paints its background over all it covers, but it is scaled, so the framework
    // paints what lies behind it all the same: only the pixels it leaves part-covered at the
    // window's edges are filled here.
    const auto covered = content.getLocalBounds().toFloat().transformedBy (content.getTransform());
    g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom (
        (int) std::ceil (covered.getX()), (int) std::ceil (covered.getY()),
        (int) std::floor (covered.getRight()), (int) std::floor (covered.getBottom())));
    if (! g.isClipEmpty())
        g.fillAll (keld::tarn::currentPalette().background);
}

void KeldTarnEditor::showStatus (const juce::String& text)
{
    statusText = text;
    statusStamp = juce::Time::getMillisecondCounter();
    repaintStatusLine();
}

void KeldTarnEditor::showFrameNotice()
{
    // Another message (or MIDI learn's prompt) has the line: the notice waits until it has gone.
    if (statusText.isNotEmpty() && statusText != frameNotice)
        return;

    auto* frame = keld::standalone::FrameServices::current();
    const auto notice = frame != nullptr ? frame->getStandingNotice() : juce::String();
    if (notice == statusText)
        return;

    frameNotice = notice;
    if (notice.isEmpty())
    {
        statusText.clear();
        repaintStatusLine();
    }
    else
    {
        showStatus (notice);
    }
}

void KeldTarnEditor::repaintStatusLine()
{
    const auto strip = juce::Rectangle<int> (200, 48, 600, 15).getIntersection (content.getLocalBounds());
    if (! strip.isEmpty())
        content.repaint (strip);
}

void KeldTarnEditor::applySkin (keld::tarn::Skin skin)
{
    keld::tarn::setCurrentSkin (skin);
    lookAndFeel.applyColours();
    if (settings != nullptr)
    {
        settings->setValue ("skin", skin == keld::tarn::Skin::space ? 1 : 0);
        settings->saveIfNeeded();
    }

    // Controls that keep colours of their own (a combo box's label) take the new ones, and the
    // header follows the brand, whose width depends on the skin's heading face.
    sendLookAndFeelChange();
    layoutContent();
    repaintAll (content);
    repaint();
}
