// The content's fixed 1000 x 640 space: where every control lies, how the space is scaled to the
// window (and which size the next window opens at), and which view (the tower's or the harp page)
// is in front.

#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"

#include "editor/PollingHelpers.h"
#include "processor/PluginProcessor.h"
#include "tower/Params.h"

#include <algorithm>

namespace
{
using R = juce::Rectangle<int>;

// The panels and the live tower display.
const R bellsArea { 608, 64, 368, 168 };
const R ropeArea { 608, 240, 368, 124 };
const R ringersArea { 24, 372, 952, 188 };
const R townArea { 24, 568, 952, 56 };
const R towerPanelArea { 24, 64, 572, 300 };

/** The next window opens at the size this one has, however it was set (the view menu, the corner,
    the window's edges, a host): stored as "scale" whenever the shown window takes another size,
    and saved with the other settings a moment later or when the editor closes. A size taken while
    the window is not shown is not stored: the editor opening at the stored size, or made to fit a
    screen too small for it before it shows, so that a larger size chosen earlier comes back on a
    screen that holds it. */
void keepShownSize (KeldTarnEditor& editor)
{
    namespace settings = keld::tarn::settings;
    if (editor.settings == nullptr || ! editor.isShowing())
        return;
    if (settings::windowSize (settings::readScale (*editor.settings)) != juce::Point<int> (editor.getWidth(), editor.getHeight()))
        editor.settings->setValue ("scale", settings::scaleTextForWidth (editor.getWidth()));
}
} // namespace

//==================================================================================================
void KeldTarnEditor::resized()
{
    const float s = (float) getWidth() / (float) contentWidth;
    content.setBounds (0, 0, contentWidth, contentHeight);
    content.setTransform (juce::AffineTransform::scale (s));
    keepShownSize (*this);
}

void KeldTarnEditor::Content::resized()
{
    editor.layoutContent();
}

juce::Rectangle<int> KeldTarnEditor::dockBounds (int chips)
{
    const int n = std::max (chips, 1);
    const int perRow = std::min (n, 7);
    const int rowsOfChips = (n + perRow - 1) / perRow;
    return { 24, 500 - 30 * rowsOfChips, 600, 116 + 30 * rowsOfChips };
}

int KeldTarnEditor::brandWidth()
{
    return (int) keld::tarn::LookAndFeel::heading (24.0f).getStringWidthFloat ("KELD TARN");
}

//==================================================================================================
void KeldTarnEditor::layoutContent()
{
    layoutHeader();
    layoutCallsAndTouch();
    layoutBells();
    layoutRope();
    layoutRingers();
    layoutTown();
    layoutDocks();

    if (historyPanel != nullptr)
        historyPanel->setBounds (historyPanelBounds);
}

void KeldTarnEditor::layoutHeader()
{
    const int w = brandWidth();
    nameSpot.setBounds (20, 12, w + 8, 32);
    prevButton.setBounds (w + 38, 16, 24, 26);
    presetButton.setBounds (prevButton.getRight() + 26, 14, 160, 30);
    nextButton.setBounds (presetButton.getRight() + 2, 16, 24, 26);
    saveButton.setBounds (nextButton.getRight() + 8, 17, 46, 24);

    Key* keys[] = { &randomKey, &undoKey, &redoKey, &historyKey, &resetKey };
    for (int k = 0; k < 5; ++k)
        keys[k]->setBounds (794 + 26 * k, 16, 26, 26);
    midiKey.setBounds (924, 16, 26, 26);
    skinButton.setBounds (951, 16, 26, 26);

    const int after = saveButton.getRight();
    instrumentButtons[0].setBounds (after + 26, 17, 66, 24);
    instrumentButtons[1].setBounds (after + 96, 17, 60, 24);
    instrumentButtons[2].setBounds (after + 160, 17, 108, 24);
    viewFlip.setBounds (instrumentButtons[2].getX(), 44, instrumentButtons[2].getWidth(), 15);

    if (harpPage != nullptr)
        harpPage->setBounds (0, 0, contentWidth, contentHeight);
}

void KeldTarnEditor::layoutCallsAndTouch()
{
    towerPanel.setBounds (towerPanelArea);
    const R panel = towerPanel.getBounds();
    singleButton.setBounds (panel.getRight() - 88, panel.getBottom() - 38, 72, 26);
    bobButton.setBounds (singleButton.getX() - 72, singleButton.getY(), 64, 26);
    touchBox.setBounds (panel.getX() + 16, singleButton.getY(), 168, 26);
    writeButton.setBounds (touchBox.getRight() + 8, singleButton.getY(), 60, 26);
}

void KeldTarnEditor::layoutBells()
{
    bellsPanel = bellsArea;
    inputBox.setBounds (624, 102, 88, 26);
    keyBox.setBounds (inputBox.getRight() + 8, 102, 56, 26);
    scaleBox.setBounds (keyBox.getRight() + 8, 102, 128, 26);
    latchButton.setBounds (scaleBox.getRight() + 8, 102, bellsPanel.getRight() - scaleBox.getRight() - 24, 26);

    Knob* knobs[] = { &colourKnob, &bellsKnob, &spreadKnob, &lowKnob };
    for (int k = 0; k < 4; ++k)
        knobs[k]->setBounds (bellsPanel.getX() + 18 + 64 * k, bellsPanel.getY() + 78, 52, 52);

    tuningBox.setBounds (bellsPanel.getRight() - 112, bellsPanel.getY() + 80, 96, 24);
    mpeButton.setBounds (tuningBox.getX(), tuningBox.getBottom() + 8, 96, 24);
}

void KeldTarnEditor::layoutRope()
{
    ropePanel = ropeArea;
    Knob* knobs[] = { &swingKnob, &humanKnob, &weightKnob, &tempoKnob };
    for (int k = 0; k < 4; ++k)
        knobs[k]->setBounds (624 + 52 * k, k == 0 ? 270 : ropePanel.getY() + 30, 44, 44);

    // The keys keep the margin the knobs keep on the left: CALL KEYS ends 16 inside the panel.
    gapButton.setBounds (836, ropePanel.getY() + 32, 124, 24);
    thruButton.setBounds (836, ropePanel.getY() + 62, 44, 24);
    const int callKeysX = thruButton.getRight() + 8;
    callKeysButton.setBounds (callKeysX, thruButton.getY(), ropePanel.getRight() - 16 - callKeysX, 24);
    // GAP reaches as far as CALL KEYS below it.
    gapButton.setBounds (gapButton.getX(), gapButton.getY(), callKeysButton.getRight() - gapButton.getX(), 24);

    // In a host the tower follows the host's tempo.
    tempoKnob.setEnabled (processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone);
}

void KeldTarnEditor::layoutRingers()
{
    ringersPanel = ringersArea;
    const int m = ringersPanel.getX();
    for (int r = 0; r < 4; ++r)
    {
        auto& row = rows[(size_t) r];
        const int y = ringersPanel.getY() + 54 + 34 * r;
        row.onButton.setBounds (m + 16, y - 2, 34, 24);
        row.methodBox.setBounds (m + 60, y - 2, 100, 24);
        row.cardBox.setBounds (m + 166, y - 2, 112, 24);
        row.rateBox.setBounds (m + 284, y - 2, 62, 24);

        Knob* knobs[] = { &row.octaveKnob, &row.gateKnob, &row.velocityKnob, &row.channelKnob,
                          &row.shiftKnob, &row.pulsesKnob, &row.stepsKnob, &row.rotateKnob };
        for (int k = 0; k < 8; ++k)
            knobs[k]->setBounds (m + 352 + 40 * k, y - 6, 34, 32);

        row.strumKnob.setBounds (row.pulsesKnob.getBounds()); // only one of them shows at a time
        row.reverseButton.setBounds (row.pulsesKnob.getX(), y - 2, 40, 24);
        row.rekeyButton.setBounds (row.stepsKnob.getX() + 4, y - 2, 40, 24);
        row.loomArea = R (m + 678, y, ringersPanel.getRight() - m - 694, 20);
    }
}

void KeldTarnEditor::layoutTown()
{
    townPanel = townArea;
    const int top = townPanel.getY() + 16;
    townButton.setBounds (40, 584, 64, 24);
    dayButton.setBounds (townButton.getRight() + 8, top, 50, 24);
    dayLengthBox.setBounds (dayButton.getRight() + 6, top, 84, 24);
    dayDepthKnob.setBounds (dayLengthBox.getRight() + 4, townPanel.getY() + 12, 32, 32);
    takeChip.setBounds (townPanel.getRight() - 68, top, 52, 24);
    takeButton.setBounds (takeChip.getX() - 62, top, 56, 24);
    townStrip = R (dayDepthKnob.getRight() + 12, townPanel.getY() + 14,
                   takeButton.getX() - dayDepthKnob.getRight() - 24, townPanel.getHeight() - 28);
}

//==================================================================================================
int KeldTarnEditor::currentInstrument() const
{
    using namespace keld::tarn;
    const int instrument = (int) processorRef.towerRaw[rowInstrument]->load();
    return instrument == instrumentHarp || instrument == instrumentTowerIntoHarp ? instrument : instrumentTower;
}

bool KeldTarnEditor::harpPageShowing() const
{
    return harpShown && harpPage != nullptr && harpPage->isVisible();
}

void KeldTarnEditor::updateView()
{
    const int instrument = currentInstrument();
    const bool show = instrument == keld::tarn::instrumentTowerIntoHarp ? harpView : instrument == keld::tarn::instrumentHarp;
    // The status line ends before the view flip while it shows: it is laid out anew with the key.
    if (const bool flip = instrument == keld::tarn::instrumentTowerIntoHarp; viewFlip.isVisible() != flip)
    {
        viewFlip.setVisible (flip);
        repaintStatusLine();
    }
    const char* label = show ? "SEE THE TOWER" : "SEE THE HARP";
    if (viewFlip.getButtonText() != label)
    {
        viewFlip.setButtonText (label);
        viewFlip.repaint();
    }

    // Without a harp page there is nothing to show or hide: only the wish is kept.
    const bool pageAsShown = harpPage == nullptr || harpPage->isVisible() == show;
    if (harpShown == show && pageAsShown)
        return;

    harpShown = show;
    if (instrument != keld::tarn::instrumentTower)
        harpView = show;

    if (harpPage != nullptr)
    {
        harpPage->setVisible (show);
        if (show)
            harpPage->toFront (false);
    }
    showTowerView (! harpPageShowing());
    frontDocks();
    // The open panels stay above the harp page.
    if (historyPanel != nullptr)
        historyPanel->toFront (false);
    // So does the thanks page, whatever brought the harp page forward (a preset, UNDO, MIDI).
    if (thanksPage.isVisible())
        thanksPage.toFront (false);

    if (settings != nullptr)
    {
        settings->setValue ("harpView", harpView);
        settings->saveIfNeeded();
    }
    content.repaint();
}

void KeldTarnEditor::gatherTowerViewChildren()
{
    std::vector<const juce::Component*> others { &nameSpot, &prevButton, &nextButton, &presetButton, &saveButton,
                                                 &midiKey, &skinButton, &randomKey, &undoKey, &redoKey,
                                                 &historyKey, &resetKey, &viewFlip, &writeButton, harpPage.get(),
                                                 randomDock.get(), resetPanel.get(), historyPanel.get(), &thanksPage };
    for (const auto& key : instrumentButtons)
        others.push_back (&key);
    for (const auto& row : rows)
        others.insert (others.end(), { &row.pulsesKnob, &row.stepsKnob, &row.rotateKnob, &row.strumKnob,
                                       &row.reverseButton, &row.rekeyButton });

    towerViewChildren.clear();
    for (auto* child : content.getChildren())
        if (std::find (others.begin(), others.end(), child) == others.end())
            towerViewChildren.push_back (child);
}

void KeldTarnEditor::showTowerView (bool shown)
{
    towerViewShown = shown;
    for (auto* child : towerViewChildren)
        keld::tarn::poll::setShown (*child, shown);
    for (int ringer = 0; ringer < keld::tarn::numRingers; ++ringer)
        showRingerRow (ringer);
    showWriteButton();
}
