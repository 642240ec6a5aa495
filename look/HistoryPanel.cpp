/*
 * Builds the history list from the undo manager's undo and redo descriptions and keeps a copy of
 * both to tell when they change. The timer and each click call reload, which rebuilds the cached
 * row texts only on a change, so painting just draws strings. A click moves through the history
 * one step at a time, then reports a status line through onStatus. The list box asks this panel,
 * as its model, for row count, painting and clicks. The constructor needs the list's model set
 * before the first reload, and the destructor detaches it.
 */
#include "look/HistoryPanel.h"

#include "look/LookAndFeel.h"
#include "look/Palette.h"

namespace keld::tarn::ui
{
namespace
{
constexpr int rowHeight = 24;
constexpr int pollMs = 200;

/** "BACK 2 STEPS", "FORWARD 1 STEP": a status text's count and its noun. */
juce::String steps (const juce::String& prefix, int n)
{
    // For example steps ("UNDO  |  BACK ", 2) gives "UNDO  |  BACK 2 STEPS", and n of 1 gives "...
    // 1 STEP".
    return prefix + juce::String (n) + (n == 1 ? " STEP" : " STEPS");
}

/** Calls `move` while `further` holds, at most `most` times, stopping at the first that finds
    nothing to do; how many moved. */
template <typename Further, typename Move>
int moveWhile (int most, Further further, Move move)
{
    int done = 0;
    // The condition is checked before each move, so no move is made once the target is met, and
    // `most` bounds the loop even if the condition never turns false.
    while (done < most && further() && move())
        ++done;
    return done;
}
} // namespace

//==================================================================================================
juce::String HistoryPanel::timeOf (const juce::String& stamped)
{
    const auto millis = keld::tarn::undo::millisOf (stamped);
    // A name with no stamp, or a stamp of 0 or less, gets an empty time, and its row draws no
    // time.
    return millis > 0 ? juce::Time (millis).formatted ("%H:%M:%S") : juce::String();
}

//==================================================================================================
HistoryPanel::HistoryPanel (juce::UndoManager& manager) : undoManager (manager)
{
    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (list);
    // Called here so that the scroll bar has the skin's colours from the start, because the
    // framework calls it only when the look-and-feel changes.
    lookAndFeelChanged();

    closeButton.getProperties().set ("style", "pill");
    closeButton.setTooltip ("Close HISTORY (ESC)");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    setWantsKeyboardFocus (true);
    // The first read happens before the timer starts, so the rows exist before the first paint.
    reload();
    startTimer (pollMs);
}

HistoryPanel::~HistoryPanel()
{
    // Stopping the timer and detaching the model first keeps any callback or list query from
    // reaching the panel while its members are destroyed.
    stopTimer();
    list.setModel (nullptr);
}

//==================================================================================================
void HistoryPanel::reload()
{
    auto undo = undoManager.getUndoDescriptions();
    auto redo = undoManager.getRedoDescriptions();
    // The empty check forces the first build even when both lists are empty: the OPENED row must
    // still be made.
    if (! rowTexts.empty() && undo == undoNames && redo == redoNames)
        return;

    undoNames = std::move (undo);
    redoNames = std::move (redo);
    makeRowTexts();
    list.updateContent();
    if (list.getHeight() > 0) // before the first layout the list starts at the top (see resized)
        list.scrollToEnsureRowIsOnscreen (currentRow());
    list.repaint();
}

void HistoryPanel::makeRowTexts()
{
    // The row comes from redoNames, which is already the new list, so it indexes the rows built
    // below. For example, with 2 redo and 3 undo steps the rows are redo[1], redo[0], undo[0]
    // (NOW, row 2), undo[1], undo[2] and OPENED.
    const int now = currentRow();
    rowTexts.clear();
    rowTexts.reserve ((size_t) (redoNames.size() + undoNames.size() + 1));
    // The redo names are walked backwards so that the farthest redo is row 0 and the nearest sits
    // just above NOW.
    for (int i = redoNames.size(); --i >= 0;)
        rowTexts.push_back ({ labelOf (redoNames[i]).toUpperCase(), timeOf (redoNames[i]) });
    for (const auto& step : undoNames)
        rowTexts.push_back ({ labelOf (step).toUpperCase(), timeOf (step) });
    rowTexts.push_back ({ "OPENED", {} });
    // The index is always valid: the current row is at most R + U, and the OPENED row makes R + U
    // + 1 entries.
    rowTexts[(size_t) now].label = "NOW   " + rowTexts[(size_t) now].label;
}

juce::String HistoryPanel::rowLabel (int row) const
{
    return juce::isPositiveAndBelow (row, (int) rowTexts.size()) ? rowTexts[(size_t) row].label : juce::String();
}

juce::String HistoryPanel::rowTime (int row) const
{
    return juce::isPositiveAndBelow (row, (int) rowTexts.size()) ? rowTexts[(size_t) row].time : juce::String();
}

void HistoryPanel::timerCallback()
{
    reload();
}

//==================================================================================================
int HistoryPanel::getNumRows()
{
    // This matches rowTexts' size, because both count from the same name lists.
    return redoNames.size() + undoNames.size() + 1;
}

void HistoryPanel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    const int now = currentRow();
    // Rows past OPENED are ignored. A click on the current row reaches the undo branch with below
    // equal to U, so nothing moves.
    if (row < 0 || row > now + undoNames.size())
        return;

    // Counted from OPENED, which stays where it is: the row clicked has this many steps below it.
    // No more moves than the steps held and one recorded by the first: a controller that keeps
    // turning could otherwise record a step before every undo.
    const int below = undoNames.size() - (row - now);
    const auto undoCount = [this] { return undoManager.getUndoDescriptions().size(); };
    // The cap is every step held plus one, so a step recorded by the first move can still be
    // undone.
    const int most = undoCount() + undoManager.getRedoDescriptions().size() + 1;

    juce::String text;
    if (row < now)
    {
        const int n = moveWhile (most, [&] { return undoCount() < below; },
                                 [this] { return redoStep ? redoStep() : undoManager.redo(); });
        if (n > 0)
            text = steps ("REDO  |  FORWARD ", n);
    }
    else
    {
        const int n = moveWhile (most, [&] { return undoCount() > below; },
                                 [this] { return undoStep ? undoStep() : undoManager.undo(); });
        if (n > 0)
            text = steps ("UNDO  |  BACK ", n);
    }

    // Reading again at once, rather than waiting for the timer, moves NOW to the row clicked
    // before the status is sent.
    reload();
    if (text.isNotEmpty() && onStatus)
        onStatus (text);
}

//==================================================================================================
void HistoryPanel::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto area = getLocalBounds().toFloat();
    g.setColour (alpha (p.background, 0xf5));
    g.fillRoundedRectangle (area, 3.0f);
    LookAndFeel::drawPanel (g, area, 3.0f, "HISTORY");

    g.setFont (LookAndFeel::font (12.0f));
    g.setColour (secondaryText (p));
    // The hint shares the bottom line with the close button; 120 pixels on the right are kept for
    // the button.
    g.drawText ("CLICK A STEP TO GO THERE", juce::Rectangle<int> (16, getHeight() - 36, std::max (getWidth() - 120, 0), 24),
                juce::Justification::centredLeft, true);
}

void HistoryPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, (int) rowTexts.size()))
        return;

    const auto& p = currentPalette();
    const int now = currentRow();
    // Rows above the current one are redo steps and are drawn in the quiet colour.
    const bool redo = row < now;
    if (row == now)
    {
        // The current row gets a translucent accent fill and a thin accent bar at its left edge.
        g.setColour (alpha (p.accent, p.glow ? 0x29 : 0x38));
        g.fillRoundedRectangle (juce::Rectangle<int> (2, 1, width - 4, height - 2).toFloat(), 3.0f);
        g.setColour (p.accent);
        g.fillRect (2, 5, 2, height - 10);
    }

    const auto& texts = rowTexts[(size_t) row];
    const int textHeight = std::max (height - 2, 0);
    g.setFont (LookAndFeel::font (13.5f));
    g.setColour (redo ? quietText (p) : row == now ? p.text : alpha (p.text, 0xcc));
    // The label stops 88 pixels short of the right edge, leaving room for the right-aligned time.
    g.drawText (texts.label, juce::Rectangle<int> (12, 1, std::max (width - 88, 0), textHeight),
                juce::Justification::centredLeft, true);

    // The OPENED row and unstamped steps have no time, so only the label is drawn.
    if (texts.time.isEmpty())
        return;
    g.setFont (LookAndFeel::font (12.0f));
    g.setColour (redo ? quietText (p) : secondaryText (p));
    g.drawText (texts.time, juce::Rectangle<int> (10, 1, std::max (width - 20, 0), textHeight),
                juce::Justification::centredRight, true);
}

//==================================================================================================
void HistoryPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The list starts below the 40-pixel title area, and 84 is that plus the 44-pixel bottom
    // strip. For example, a height of 300 gives a list 216 high; std::max keeps a short panel's
    // height at zero.
    list.setBounds (12, 40, std::max (w - 24, 0), std::max (h, 84) - 84);
    // The close button sits at the bottom right, on the same line as the hint text.
    closeButton.setBounds (w - 92, h - 36, 76, 24);
    // The history was first read before the panel had its size: show the current row now.
    list.scrollToEnsureRowIsOnscreen (currentRow());
}

void HistoryPanel::lookAndFeelChanged()
{
    // The list's scroll bar in the skin's colours rather than the framework's (a skin change
    // reaches every component through here).
    const auto& p = currentPalette();
    auto& bar = list.getVerticalScrollBar();
    bar.setColour (juce::ScrollBar::thumbColourId, alpha (p.dim, 0x99));
    bar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
}

bool HistoryPanel::keyPressed (const juce::KeyPress& key)
{
    constexpr int mods = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                         | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;
    // Only a bare Escape closes the panel. Any other key, or Escape with a modifier, returns false
    // so that the key is passed on.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || (key.getModifiers().getRawFlags() & mods) != 0)
        return false;
    if (onClose)
        onClose();
    return true;
}
} // namespace keld::tarn::ui
