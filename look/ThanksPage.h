#pragma once

#include "look/WindowOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace keld::thanks
{
/** The thanks page: a dark sheet over the whole window that lists `entries` (look/Thanks.h) under a
    slowly drifting warm glow, fading its lines in one after another.

        page.showOver (editorContent);   // fills it, replays the fade, takes the keyboard focus

    The sheet is laid out at the largest base size from 17 down to 11 (in steps of 0.5) that fits
    the page above its footer, and centred there; at 11 it stands even when taller, and then
    scrolls (wheel, arrow keys, Page Up and Page Down). A click anywhere, Return, Escape or Space
    closes it (keys only without modifiers). Names light up under the pointer.

    The page animates for as long as it shows: the 33 ms timer starts at every showing, drops to
    66 ms once the clock passes 3 s (the lines have faded in by then) and keeps the glow drifting
    until the page is closed or hidden, which stops it; a hidden page wakes for nothing.

    Cost: what does not move (the ground's gradient with the glow over it, which only slides
    sideways) is drawn once per size and scale of a showing into an image twice the page's width;
    each paint shifts that image under the page by whole pixels and draws the hairlines, the lines
    and the footer over it, only where they meet the clip. A line that has faded in is kept as an
    image of its own and drawn again only when its colour changes (a step of the glow's nearness
    every few ticks, the pointer) or the sheet scrolls. The page is opaque, so nothing behind
    it paints, and what repaints behind it costs the page only that area. Hidden, it lets the image
    go. Message thread only. */
class Page : public juce::Component, public juce::Timer
{
public:
    /** How an item is coloured, and whether it reacts to the pointer. */
    enum class Style
    {
        large = 1, // the dedicated name and the closing line's main text
        small = 2, // the sentence under the title, the dedication's sentence, the closing line's second text
        ruled = 3, // "THANK YOU" and the section headings, with a rule on each side
        name = 4   // a name in a row; the only style that lights up under the pointer
    };

    /** One laid-out line. */
    struct Item
    {
        juce::String text;            // as drawn (in capitals where the layout asks for it)
        juce::Font font;
        juce::Rectangle<float> area;  // in sheet pixels, before scrolling
        Style style = Style::small;
        float order = 0.0f;           // placing counter (0, 1, 2, ...): when it fades in
        juce::GlyphArrangement glyphs; // the text fitted into the whole-pixel box of `area`

        /** The line once faded in, as last drawn: an image on the screen's pixels (offset by
            `origin` from the page's), for its colour, its scroll step and the scale. */
        struct Ink
        {
            juce::Image image;
            juce::Point<int> origin;
            juce::Colour colour;
            float down = 0.0f, scale = 0.0f;
        };
        Ink ink;
    };

    /** `title` is the instrument's name, shown in the sentence under "THANK YOU". */
    explicit Page (const juce::String& title);
    ~Page() override;

    /** Shows the page over `host`, filling it: adds it to `host` in front when it is not its child
        yet, lays it out for the size, starts the fade from the top, and takes the keyboard focus. */
    void showOver (juce::Component& host);

    /** Lays the sheet out for a page of `width` x `height` (done by `resized`). */
    void build (float width, float height);

    /** The plain text face at `size`, with extra kerning `kerning`. */
    static juce::Font engraved (float size, float kerning);

    /** Stops the timer and calls `onClose` (a click, Return, Escape, Space, the editor's Escape). */
    void close();

    /** How far the sheet can scroll: its height less the page's above the footer, at least 0. */
    float scrollLimit() const;

    /** The footer's text: with the scroll hint when the sheet is taller than its band. */
    const juce::String& footerText() const;

    //==============================================================================================
    std::function<void()> onClose;   // what closing does; set by the first `showOver`
    juce::String title;
    std::vector<Item> items;
    float scroll = 0.0f;             // pixels scrolled down, 0 .. scrollLimit()
    float clock = 0.0f;              // seconds since the page was last shown, by the timer
    float contentHeight = 0.0f;      // height of the laid-out sheet
    int hovered = -1;                // index in `items` of the name under the pointer; -1 none
    int groundsDrawn = 0;            // how often the ground's image was drawn (for tests)
    int inksDrawn = 0;               // how often a line's image was drawn (for tests)
    bool keepsInk = true;            // false: every line drawn straight at every paint (to compare)

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void timerCallback() override;
    void visibilityChanged() override;

private:
    float glowOnItsSteps() const;
    float glowCentre (float scale) const;
    bool fading() const;
    juce::Point<int> groundSize (float scale) const;
    void makeGround (float scale);
    void paintGround (juce::Graphics& g, float scale, float glowX);
    void paintItem (juce::Graphics& g, Item& item, bool lit, float glowX, float scale);
    static void paintGlyphs (juce::Graphics& g, const Item& item, juce::Colour colour, float r, float down);
    void paintInk (juce::Graphics& g, Item& item, juce::Colour colour, float down, float scale);
    void makeInk (Item& item, juce::Colour colour, float down, float scale);
    void paintFooter (juce::Graphics& g) const;
    void scrollTo (float position);
    void setHovered (int index);
    juce::Rectangle<int> onScreen (int index) const;

    juce::Image ground; // see `makeGround`
    float groundScale = 0.0f;
    juce::Rectangle<int> groundFor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page)
};
} // namespace keld::thanks
