/*
 * Lays out and drives the tick-and-act dock. The constructor builds the chips, the quick buttons,
 * the slider and the pill buttons. Every change of ticks goes through `pick` or a chip click into
 * `ticksChanged`, which enables ROLL only while something is ticked. `resized` places three bands
 * from the top down: the chips, then the quick row with the slider, then the bottom buttons. The
 * bottom line's row and its second-row room are measured from those bounds, so layout must run
 * before `bottomLine` means anything. `paint` caches the amount words and the bottom line, and the
 * dock reports only through the owner's callbacks.
 */
#include "look/RandomDock.h"

#include "look/Legible.h"
#include "look/LookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace keld::tarn::ui
{
namespace
{
// The slider's starting value and its double-click value, which the amount tip names as 60%.
constexpr int defaultAmount = 60;
constexpr float lineFontSize = 13.0f;

const char* const amountTip = "AMOUNT: subtle (a nudge from where it is) .. wild (anything goes). Double-click = 60%";
const char* const originalTip =
    "ORIGINAL: the sound you had before you rolled (one undo step). Click again: back to the roll";
const char* const backToRandomTip = "BACK TO RANDOM: the last roll again (one undo step)";

// Every button of the dock goes through here, so all carry the same "style" property and none
// takes keyboard focus.
void makePill (juce::Button& button, const juce::String& text, const juce::String& tooltip)
{
    button.setButtonText (text);
    button.setTooltip (tooltip);
    button.getProperties().set ("style", "pill");
    // The keys stay with the dock: Return rolls and Escape closes whatever was clicked last
    // (a focused button would take Return as a click of its own).
    button.setWantsKeyboardFocus (false);
}

/** A decimal whole number read as atoi reads one (leading blanks, a sign, digits; anything else
    ends it, nothing gives 0), saturating instead of overflowing. */
int readLeadingInt (const juce::String& text)
{
    // Skips the same blanks atoi skips, then at most one sign; for example "  -42x" gives -42 and
    // "abc" gives 0.
    auto p = text.getCharPointer();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min (value * 10 + (*p - '0'), (long long) std::numeric_limits<int>::max());
    return (int) (negative ? -value : value);
}

bool fits (const juce::Font& font, const juce::String& text, float width)
{
    return font.getStringWidthFloat (text) <= width;
}

/** Where `text` breaks so that its first row is as long as `width` allows: the index of the first
    space after the longest run of whole words that fits, or -1 when even the first word does not. */
int breakFor (const juce::Font& font, const juce::String& text, float width)
{
    int best = -1;
    // Walks each space from left to right and keeps the last one whose prefix still fits; prefixes
    // only grow, so the first that overflows ends the search. A text that begins with a space
    // stops the loop at once and gets -1. Example: "TICK WHAT CHANGES" with room for "TICK WHAT"
    // gives 9.
    for (int i = text.indexOfChar (' '); i > 0; i = text.indexOfChar (i + 1, ' '))
    {
        if (text[i - 1] == ' ')
            continue; // the second space of a gap: the break is at the first
        if (! fits (font, text.substring (0, i), width))
            break;
        best = i;
    }
    return best;
}
} // namespace

// `chipList` is only read; each quick's names are moved out into `quicks`, so that loop takes each
// quick by reference.
RandomDock::RandomDock (std::vector<Chip> chipList, std::vector<Quick> quickList, const juce::StringArray& ticked,
                        Words wordsToUse)
    : words (std::move (wordsToUse))
{
    setWantsKeyboardFocus (true);

    makePill (rollButton, words.action, words.actionTip);
    // ROLL does not toggle on click, so this lit state stays; `ticksChanged` only enables or
    // disables the button.
    rollButton.setToggleState (true, juce::dontSendNotification); // drawn lit
    rollButton.onClick = [this] { roll(); };
    addAndMakeVisible (rollButton);

    makePill (closeButton, words.close, words.closeTip);
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    makePill (originalButton, "ORIGINAL", {});
    originalButton.onClick = [this] {
        if (onOriginal)
            onOriginal();
    };
    addChildComponent (originalButton);

    for (auto& chip : chipList)
    {
        auto button = std::make_unique<ChipButton>();
        button->name = chip.name;
        makePill (*button, chip.name, chip.tooltip);
        button->setClickingTogglesState (true);
        button->onClick = [this] { ticksChanged(); };
        addAndMakeVisible (*button);
        chips.push_back (std::move (button));
    }

    for (auto& quick : quickList)
    {
        auto button = std::make_unique<juce::TextButton>();
        // A quick is described as "everything" by count alone: it names as many names as there are
        // chips, and the names themselves are not compared.
        const auto what = quick.names.size() == (int) chips.size() ? juce::String ("everything")
                                                                    : quick.names.joinIntoString (", ");
        makePill (*button, quick.text, "Tick " + what);
        // The names are copied into the lambda because the next line moves `quick.names` into
        // `quicks`.
        button->onClick = [this, names = quick.names] { pick (names); };
        addAndMakeVisible (*button);
        quicks.emplace_back (std::move (button), std::move (quick.names));
    }

    amount.setSliderStyle (juce::Slider::LinearHorizontal);
    amount.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    amount.setRange (0.0, 100.0, 1.0);
    amount.setValue (defaultAmount, juce::dontSendNotification);
    amount.setDoubleClickReturnValue (true, defaultAmount);
    amount.setTooltip (amountTip);
    amount.setWantsKeyboardFocus (false);
    amount.onValueChange = [this] { repaint (amountTextArea()); };
    // The slider is added hidden and shown only when `words.showAmount` is set; layout still
    // places it either way, since `lineRoom` measures from its bounds.
    addChildComponent (amount);
    amount.setVisible (words.showAmount);

    // `originalKey` starts at -1, so this first call always applies: it hides ORIGINAL and gives
    // it the ORIGINAL text and tip.
    setOriginal (false, false);
    // Sets the first ticks and, through `ticksChanged`, ROLL's enabled state; names that match no
    // chip are ignored.
    pick (ticked);
}

RandomDock::~RandomDock() = default;

//==================================================================================================
void RandomDock::ticksChanged()
{
    // With no chip ticked ROLL is disabled; `roll` checks again itself, because Return reaches it
    // without the button.
    const bool any = std::any_of (chips.begin(), chips.end(), [] (const auto& c) { return c->getToggleState(); });
    rollButton.setEnabled (any);
    repaint();
}

void RandomDock::pick (const juce::StringArray& names)
{
    for (auto& chip : chips)
        chip->setToggleState (names.contains (chip->name), juce::dontSendNotification);
    ticksChanged();
}

void RandomDock::roll()
{
    juce::StringArray ticked;
    for (const auto& chip : chips)
        if (chip->getToggleState())
            ticked.add (chip->name);
    // The slider runs 0..100 in whole steps, so 60 is reported as 0.6.
    if (! ticked.isEmpty() && onRoll)
        onRoll (ticked, (float) amount.getValue() / 100.0f);
}

void RandomDock::setOriginal (bool visible, bool showing)
{
    // Packs both flags into one number: visible and not showing gives 2, visible and showing gives
    // 3, and hidden gives 0 or 1.
    const int key = (showing ? 1 : 0) + 2 * (visible ? 1 : 0);
    if (key == originalKey)
        return;
    originalKey = key;

    originalButton.setVisible (visible);
    originalButton.setButtonText (showing ? "BACK TO RANDOM" : "ORIGINAL");
    originalButton.setToggleState (showing, juce::dontSendNotification);
    originalButton.setTooltip (showing ? backToRandomTip : originalTip);
    // `layoutBottomRow` reads the toggle state for the button's width, and `lineRow` then ends at
    // the button's new left edge.
    resized(); // its width follows its state
    repaint();
}

juce::String RandomDock::getState() const
{
    juce::StringArray ticked;
    for (const auto& chip : chips)
        if (chip->getToggleState())
            ticked.add (chip->name);
    // For example, amount 60 with METHODS and CARDS ticked gives "60|METHODS CARDS", and with
    // nothing ticked gives "60|".
    return juce::String ((int) amount.getValue()) + "|" + ticked.joinIntoString (" ");
}

void RandomDock::setState (const juce::String& text)
{
    if (! text.containsChar ('|'))
        return;
    // Only the text before the first "|" is the amount: "150|X" is held to 100, "-5|" to 0, and
    // "|X" reads as 0.
    const int value = std::clamp (readLeadingInt (text.upToFirstOccurrenceOf ("|", false, false)), 0, 100);
    amount.setValue (value, juce::dontSendNotification);
    // `setValue` sent no notification, so `onValueChange`'s repaint does not run; this repaint
    // stands in for it.
    repaint();
    // Everything after the first "|" is split at spaces and ticks exactly those chips, unticking
    // the rest.
    pick (juce::StringArray::fromTokens (text.fromFirstOccurrenceOf ("|", false, false), " ", ""));
}

juce::String RandomDock::amountText (int value)
{
    // 24 is SUBTLE, 25 MILD, 79 BOLD and 80 WILD; 60 gives "BOLD  60%".
    const char* word = value < 25 ? "SUBTLE" : value < 50 ? "MILD" : value < 80 ? "BOLD" : "WILD";
    return juce::String (word) + "  " + juce::String (value) + "%";
}

//==================================================================================================
void RandomDock::resized()
{
    const int w = getWidth(), h = getHeight();
    // The title band is 38 pixels, or the whole height on a shorter dock; the work area keeps
    // 16-pixel margins at both sides, so w = 600 gives width 568.
    const int top = std::min (38, h);
    juce::Rectangle<int> work (16, top, std::max (0, w - 32), h - top);

    layoutChips (work);
    work.removeFromTop (4);
    // The quick row is 24 high and sits 4 pixels under the gap that follows the last chip row.
    const auto quickRow = work.removeFromTop (24);

    // The quick row as a dock at least 540 wide lays it out; when that leaves the AMOUNT slider
    // too narrow to use (many quick buttons), the row takes the narrow dock's form instead:
    // slimmer buttons and the slider right after them, without the word AMOUNT.
    wide = w >= 540;
    // In the wide form the buttons are at least 66 wide and the slider starts 70 after them,
    // leaving room for the word AMOUNT drawn to its left; in the narrow form these are 56 and 4.
    const int sliderWidth = layoutQuickRow (quickRow, wide ? 66 : 56, wide ? 70 : 4);
    // Example: on a 600-wide dock whose slider would start at x 520, the width is min(160, 600 -
    // 520 - 96), held at 0. That is under 60, so the row is laid out again in the narrow form.
    if (wide && words.showAmount && sliderWidth < leastAmountWidth)
    {
        wide = false;
        layoutQuickRow (quickRow, 56, 4);
    }

    layoutBottomRow();
}

void RandomDock::layoutChips (juce::Rectangle<int>& work)
{
    const int n = (int) chips.size();
    if (n == 0)
        return;
    const int W = work.getWidth();
    // Each column needs 72 pixels plus a 6-pixel gap, the last gap not counted, and there are
    // never more columns than chips. Example: W = 500 with 8 chips gives 506 / 78 = 6 columns, 2
    // rows, and cells (506 - 36) / 6 = 78 wide.
    const int columns = std::min (std::max (1, (W + 6) / 78), n);
    const int rows = (n + columns - 1) / columns;
    const int cellWidth = (W + 6 - 6 * columns) / columns;

    for (int i = 0; i < rows; ++i)
    {
        auto row = work.removeFromTop (24);
        for (int j = 0; j < columns; ++j)
        {
            const int index = i * columns + j;
            // The last row may be short, so its empty cells are skipped; each cell also narrows to
            // what the row has left.
            if (index < n)
                chips[(size_t) index]->setBounds (row.removeFromLeft (std::min (cellWidth, row.getWidth())));
            row.removeFromLeft (6);
        }
        // The gap under every chip row, the last one included, so the quick row starts 6 + 4
        // pixels below the chips.
        work.removeFromTop (6);
    }
}

int RandomDock::layoutQuickRow (juce::Rectangle<int> row, int least, int gap)
{
    const auto font = LookAndFeel::font (12.5f);
    for (auto& quick : quicks)
    {
        const int textWidth = (int) font.getStringWidthFloat (quick.first->getButtonText());
        // Each button is its text width plus 22 pixels, at least `least` wide, and never wider
        // than the row has left, so late buttons can end up 0 wide.
        quick.first->setBounds (row.removeFromLeft (std::min (std::max (least, textWidth + 22), row.getWidth())));
        row.removeFromLeft (6);
    }
    const int x = row.getX() + gap;
    // The slider is at most 160 wide and keeps 96 pixels to the dock's right edge; the width is
    // measured from the dock, not from the row.
    const int width = std::max (0, std::min (160, getWidth() - x - 96));
    amount.setBounds (x, row.getY(), width, row.getHeight());
    return width;
}

void RandomDock::layoutBottomRow()
{
    const int w = getWidth(), h = getHeight();
    // A 24-high row whose bottom sits 12 pixels above the dock's bottom once the dock is at least
    // 36 high; the buttons stack from the right with 6-pixel gaps: ROLL 88, CLOSE 76, then
    // ORIGINAL.
    juce::Rectangle<int> bottom (16, std::max (0, h - 36), std::max (0, w - 32), std::max (0, std::min (36, h) - 12));
    rollButton.setBounds (bottom.removeFromRight (88));
    bottom.removeFromRight (6);
    closeButton.setBounds (bottom.removeFromRight (76));
    bottom.removeFromRight (6);
    // 128 wide for BACK TO RANDOM and 92 for ORIGINAL; the width is set even while the button is
    // hidden.
    originalButton.setBounds (bottom.removeFromRight (originalButton.getToggleState() ? 128 : 92));
}

juce::Rectangle<int> RandomDock::amountTextArea() const
{
    const auto s = amount.getBounds();
    return { s.getRight() + 8, s.getY(), 90, s.getHeight() };
}

juce::Rectangle<int> RandomDock::lineRow() const
{
    // The line starts at x 16 and ends 12 pixels before the leftmost visible bottom button, since
    // 16 + (right - 28) = right - 12.
    const int right = originalButton.isVisible() ? originalButton.getX() : closeButton.getX();
    return { 16, getHeight() - 36, std::max (0, right - 28), 24 };
}

juce::Rectangle<int> RandomDock::lineRoom() const
{
    const int top = amount.getBottom(); // the quick row's, also while the slider is hidden
    // The room reaches to 4 pixels above the dock's bottom, and its height is 0 when the quick row
    // already ends lower.
    return { 16, top, lineRow().getWidth(), std::max (0, getHeight() - 4 - top) };
}

RandomDock::Line RandomDock::bottomLine() const
{
    const auto& text = message.isNotEmpty() ? message : words.hint;
    const auto row = lineRow();
    Line line { text, text, {}, row, true };
    const auto font = LookAndFeel::font (lineFontSize);
    const auto width = (float) row.getWidth();
    // A text that fits returns here with the one-row box and `whole` set.
    if (fits (font, text, width))
        return line;
    line.whole = false;

    // Two rows centred on the one row's middle, kept inside the room under the quick row.
    const auto room = lineRoom();
    // Two font heights, each rounded up, centred on the row; for example a font 15.2 high gives 32
    // pixels, 4 above and 4 below the 24-pixel row.
    auto box = row.withSizeKeepingCentre (row.getWidth(), 2 * (int) std::ceil (font.getHeight()));
    // The box is pulled down to the room's top, then up so its bottom stays in the room; when the
    // room is shorter than the box, the second step leaves it above the room's top, and the next
    // test falls back to one row.
    box.setY (std::min (std::max (box.getY(), room.getY()), room.getBottom() - box.getHeight()));
    const int cut = breakFor (font, text, width);
    // The fallback keeps the one-row box with `whole` false: `drawText` then ends the text in an
    // ellipsis, and `tipAt` offers the whole text.
    if (box.getY() < room.getY() || cut < 0)
        return line;

    line.first = text.substring (0, cut);
    // The space at the break is dropped from the start of the second row.
    line.second = text.substring (cut).trimStart();
    line.box = box;
    // A second row that still overflows is drawn with an ellipsis and keeps `whole` false, so the
    // tooltip stays.
    line.whole = fits (font, line.second, width);
    return line;
}

juce::String RandomDock::tipAt (juce::Point<int> position) const
{
    const auto line = bottomLine();
    // Builds a fresh line rather than using the painted one, so it answers correctly before the
    // first paint too.
    return ! line.whole && line.box.contains (position) ? line.text : juce::String();
}

juce::String RandomDock::getTooltip()
{
    return tipAt (getMouseXYRelative());
}

//==================================================================================================
void RandomDock::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto secondary = keld::legible::reach (p.dim, p.panel, 5.0f);
    const int w = getWidth(), h = getHeight();

    // A nearly opaque fill under the panel drawing, so what lies under the dock shows only
    // faintly.
    g.setColour (alpha (p.background, 0xF0));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    LookAndFeel::drawPanel (g, { 0.0f, 0.0f, (float) w, (float) h }, 3.0f, words.title);

    if (words.showAmount)
    {
        g.setFont (LookAndFeel::font (12.5f));
        const auto s = amount.getBounds();
        if (wide)
        {
            g.setColour (secondary);
            static const juce::String word ("AMOUNT");
            g.drawText (word, s.getX() - 64, s.getY(), 58, s.getHeight(), juce::Justification::centredRight, true);
        }
        const int value = (int) amount.getValue();
        // `amountText` builds a new string, so it is made again only when the whole-number amount
        // changed.
        if (value != shownValue)
        {
            shownValue = value;
            shownAmount = amountText (value);
        }
        g.setColour (p.text);
        g.drawText (shownAmount, amountTextArea(), juce::Justification::centredLeft, true);
    }

    const bool showMessage = message.isNotEmpty();
    const auto row = lineRow(), room = lineRoom();
    // The line is wrapped again only when its text, its row or its room changed; a resize, or
    // ORIGINAL appearing, moves the row and so rebuilds it.
    if ((showMessage ? message : words.hint) != shownLine.text || row != shownLineRow || room != shownLineRoom)
    {
        shownLine = bottomLine();
        shownLineRow = row;
        shownLineRoom = room;
    }
    g.setFont (LookAndFeel::font (lineFontSize));
    g.setColour (showMessage ? alpha (p.text, 0xCC) : secondary);
    auto box = shownLine.box;
    // With two rows, the first goes in the box's top half and the second in what remains; with one
    // row, the whole row box is used.
    if (shownLine.second.isNotEmpty())
        g.drawText (shownLine.first, box.removeFromTop (box.getHeight() / 2), juce::Justification::centredLeft, true);
    g.drawText (shownLine.second.isNotEmpty() ? shownLine.second : shownLine.first, box,
                juce::Justification::centredLeft, true);
}

bool RandomDock::keyPressed (const juce::KeyPress& key)
{
    // Keys with any modifier are left unhandled, so the host or a parent can take them.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (onClose)
            onClose();
        // Escape counts as handled even without `onClose`, so it does not pass on while the dock
        // has focus.
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        roll();
        return true;
    }
    return false;
}
} // namespace keld::tarn::ui
