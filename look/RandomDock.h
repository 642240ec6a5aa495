#pragma once

#include "look/WindowOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace keld::tarn::ui
{
/** The strip of tickable parts the editor opens over the bottom of the tower view, as the RANDOM
    dock (tick what changes, set AMOUNT, ROLL) and as the RESET panel (tick what goes back, RESET).
    It knows nothing of parameters or sounds: it shows one chip per part, quick buttons that tick a
    group at once, the AMOUNT slider, the action and close buttons and an ORIGINAL button, and
    reports through its three callbacks. The owner builds it when it opens and destroys it when it
    closes (never from inside one of its callbacks); the ticks and the amount travel between
    openings as the state text. Message thread only.

    The line at the bottom left shows the last action's `message`, or the hint while there is
    none. A text wider than the line wraps at a space onto a second row where the dock has room
    under its quick row; a text that two rows cannot hold ends in an ellipsis, and the line's
    tooltip then holds it whole.

        RandomDock dock (chips, quicks, { "METHODS", "CARDS" }, {});
        dock.onRoll = [] (const juce::StringArray& ticked, float amount) { ... };
        dock.setState (settings.getValue ("random"));
*/
class RandomDock : public juce::Component,
                   public juce::TooltipClient
{
public:
    /** One tickable part: its upper-case name (the chip's text and what a roll reports). */
    struct Chip
    {
        juce::String name;
        juce::String tooltip;
    };

    /** A quick-pick button: its label and the chip names it ticks. */
    struct Quick
    {
        juce::String text;
        juce::StringArray names;
    };

    /** The dock's texts; made by default, they are the RANDOM dock's. */
    struct Words
    {
        juce::String title { "RANDOM" };
        juce::String action { "ROLL" };
        juce::String close { "CLOSE" };
        juce::String actionTip { "ROLL (RETURN): roll again. Every roll is one undo step" };
        juce::String closeTip { "Close RANDOM (ESC; the RANDOM key opens it again)" };
        juce::String hint { "TICK WHAT CHANGES, THEN ROLL" };
        bool showAmount = true;
    };

    /** The bottom line as it shows: its whole text, the one or two rows drawn of it (`second`
        empty for one), the box they are drawn in, and whether every character of the text shows. */
    struct Line
    {
        juce::String text, first, second;
        juce::Rectangle<int> box;
        bool whole = true;
    };

    /** A chip: a toggling pill that knows its part's name. */
    class ChipButton : public juce::TextButton
    {
    public:
        juce::String name;
    };

    /** Builds the dock with one chip per part (at least one), the quick buttons, and the chips
        named in `ticked` ticked. */
    RandomDock (std::vector<Chip> chips, std::vector<Quick> quicks, const juce::StringArray& ticked, Words words);
    ~RandomDock() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    /** Reports the ticked chips (in chip order) and the amount (0..1) through `onRoll`; nothing
        when no chip is ticked. ROLL, Return and a MIDI RANDOM call it. */
    void roll();

    /** Ticks exactly the chips whose names are in `names` (exact comparison). */
    void pick (const juce::StringArray& names);

    /** Shows or hides the ORIGINAL button and makes it read ORIGINAL or, while the original is
        `showing`, BACK TO RANDOM (lit, wider). Repeated calls with the same flags do nothing. */
    void setOriginal (bool visible, bool showing);

    /** The bottom line for the current message (or hint), size and ORIGINAL button. */
    Line bottomLine() const;

    /** The line's tooltip at `position` (dock coordinates): the whole text while the mouse is
        over a line that cannot show all of it, else nothing. */
    juce::String tipAt (juce::Point<int> position) const;
    juce::String getTooltip() override;

    /** The state text: the amount as a whole number, "|", the ticked names joined by spaces. */
    juce::String getState() const;

    /** Reads a state text back: the amount as the C library's atoi would (held to 0..100), then
        the names, which tick their chips; a text without "|" changes nothing. */
    void setState (const juce::String& text);

    /** The amount's word and value as drawn beside the slider: SUBTLE below 25, MILD below 50,
        BOLD below 80, else WILD; two spaces, the amount and "%". */
    static juce::String amountText (int amount);

    /** The least width the AMOUNT slider is given when the quick row leaves room for it. */
    static constexpr int leastAmountWidth = 60;

    std::function<void (const juce::StringArray&, float)> onRoll;
    std::function<void()> onClose;
    std::function<void()> onOriginal;

    std::vector<std::unique_ptr<ChipButton>> chips;
    std::vector<std::pair<std::unique_ptr<juce::TextButton>, juce::StringArray>> quicks;
    juce::TextButton rollButton, closeButton, originalButton;
    juce::Slider amount;
    juce::String message;     // the last action's result, shown in place of the hint
    Words words;
    bool wide = true;         // the word AMOUNT is drawn before the slider
    int originalKey = -1;     // the last setOriginal, as showing + 2 x visible

private:
    void ticksChanged();
    /** Lays the quick buttons out at least `least` wide and the slider `gap` after them; returns
        the slider's width. */
    int layoutQuickRow (juce::Rectangle<int> row, int least, int gap);
    void layoutChips (juce::Rectangle<int>& work);
    void layoutBottomRow();
    /** Where the amount's words are drawn, beside the slider. */
    juce::Rectangle<int> amountTextArea() const;
    /** The bottom line's one row, left of the ORIGINAL (or CLOSE) button. */
    juce::Rectangle<int> lineRow() const;
    /** Where a second row may go: from under the quick row down to the dock's bottom edge. */
    juce::Rectangle<int> lineRoom() const;

    int shownValue = -1;      // the amount `shownAmount` was made for
    juce::String shownAmount; // its words, made again only when the amount changed
    Line shownLine;           // the bottom line as last painted, made again when its text or place changed
    juce::Rectangle<int> shownLineRow, shownLineRoom;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandomDock)
};
} // namespace keld::tarn::ui
