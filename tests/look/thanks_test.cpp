// The thanks page: its table, the shrink-to-fit layout, the fade and its timer, the painting,
// the pointer and the keys.
#include "editor/EditorTest.h"
#include "look/Thanks.h"
#include "look/ThanksPage.h"
#include "ui/UiHarness.h"

#include <BinaryData.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace
{
using keld::thanks::Entry;
using keld::thanks::entries;
using keld::thanks::Page;
using Style = Page::Style;
using namespace keld::test::ui;

// Reads a table string as UTF-8, so a character written in several bytes counts as one character;
// the length checks below count characters, not bytes.
juce::String textOf (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

//==================================================================================================
// The table.

TEST (ThanksTable, CountsKindsAndOrder)
{
    // 80 entries: one dedication first, one closing last, and 78 between them that the loop splits
    // into 4 headings and 74 names (1 + 4 + 74 + 1).
    ASSERT_EQ (entries.size(), 80u);

    const auto& dedication = entries.front();
    EXPECT_EQ (dedication.kind, Entry::dedication);
    // The dedication's name may have at most 24 characters, and its sentence must have at least
    // 91.
    EXPECT_LE (textOf (dedication.text).length(), 24) << "a short name";
    EXPECT_GE (textOf (dedication.detail).length(), 91) << "a long sentence, counted in characters";

    const auto& closing = entries.back();
    EXPECT_EQ (closing.kind, Entry::closing);
    EXPECT_FALSE (textOf (closing.text).isEmpty());
    EXPECT_FALSE (textOf (closing.detail).isEmpty());

    // Between them only headings and names; every heading has names under it.
    juce::StringArray headings;
    std::map<juce::String, int> namesUnder;
    std::set<juce::String> seen;
    int names = 0;
    // Starting at 1 and stopping while i + 1 < size leaves out the dedication and the closing,
    // which were checked above.
    for (size_t i = 1; i + 1 < entries.size(); ++i)
    {
        const auto& e = entries[i];
        const auto text = textOf (e.text);
        // An ASSERT here stops the test at the first entry of another kind, so later checks don't
        // pile up failures about the same entry.
        ASSERT_TRUE (e.kind == Entry::heading || e.kind == Entry::name) << "entry " << i;
        EXPECT_TRUE (textOf (e.detail).isEmpty()) << text;
        EXPECT_FALSE (text.trim().isEmpty()) << "entry " << i;
        if (e.kind == Entry::heading)
        {
            headings.add (text);
            continue;
        }
        // A name met before any heading would have no section to count under, so the test stops
        // here rather than reading the last heading of an empty list.
        ASSERT_FALSE (headings.isEmpty()) << "the first section starts right after the dedication";
        ++names;
        ++namesUnder[headings[headings.size() - 1]];
        // Names are compared in capitals, the case the page shows them in, so "Anna" and "ANNA"
        // count as the same name twice.
        EXPECT_TRUE (seen.insert (text.toUpperCase()).second) << "named twice: " << text;
    }
    // The section headings must come in exactly this order.
    EXPECT_EQ (headings, juce::StringArray ({ "FAMILY", "FRIENDS", "COMMUNITY", "INSPIRATION" }));
    EXPECT_EQ (names, 74);
    for (const auto& h : headings)
        EXPECT_GT (namesUnder[h], 0) << h;
}

/** Whether the face draws `c` with a glyph of its own (not the one it gives a missing character). */
bool drawable (juce::Typeface& face, juce::juce_wchar c)
{
    // A space has no outline, so it would fail the glyph checks below although nothing is missing;
    // it counts as drawable.
    if (juce::CharacterFunctions::isWhitespace (c))
        return true;
    juce::Path glyph, missing;
    face.getOutlineForGlyph ((int) c, glyph);
    face.getOutlineForGlyph (0xe000, missing); // a private-use character no text face holds
    // Drawable only when the face gives an outline and it is not the outline it gives the
    // private-use character, so a face that draws a box for a missing character is caught too.
    return ! glyph.isEmpty() && ! (glyph == missing);
}

TEST (ThanksTable, EveryCharacterIsInTheEmbeddedTextFace)
{
    // A plain TEST gets no LookTest set-up, so JUCE's GUI side is brought up here, for the length
    // of the test, before the typeface is built from the embedded font data.
    juce::ScopedJuceInitialiser_GUI gui;
    // The page draws in the window's text face, in capitals where it asks for them.
    auto face = juce::Typeface::createSystemTypefaceFor (BinaryData::SairaCondensedSemiBold_ttf,
                                                        (size_t) BinaryData::SairaCondensedSemiBold_ttfSize);
    ASSERT_NE (face, nullptr);
    // These two ASSERTs check the checker: it must reject one character and accept another, so a
    // pass in the loop below means something.
    ASSERT_FALSE (drawable (*face, 0x4e00)) << "the check itself must reject a character the face lacks";
    ASSERT_TRUE (drawable (*face, 'K'));

    // The page's own fixed lines, including the longer footer with its scroll hint, are checked
    // with the table's lines.
    juce::StringArray texts { "THANK YOU", "KELD TARN exists because of these people.",
                              "SCROLL = MOVE   CLICK OR ESC = CLOSE" };
    for (const auto& e : entries)
        for (const auto& t : { textOf (e.text), textOf (e.text).toUpperCase(), textOf (e.detail) })
            texts.add (t);
    for (const auto& text : texts)
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            // getAndAdvance moves a whole code point at a time, so a character spanning several
            // UTF-8 bytes is checked as one.
            const auto c = p.getAndAdvance();
            EXPECT_TRUE (drawable (*face, c)) << "'" << juce::String::charToString (c) << "' in " << text;
        }
}

//==================================================================================================
// Layout.

void expectBox (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    // Each edge within 1e-3, because the areas come from float products such as 2.6 × 17 that need
    // not match exactly.
    EXPECT_NEAR (actual.getX(), expected.getX(), 1e-3f);
    EXPECT_NEAR (actual.getY(), expected.getY(), 1e-3f);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1e-3f);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1e-3f);
}

class ThanksLayout : public LookTest
{
protected:
    // The page starts without a size; each test sizes it, with setSize or build, and that lays out
    // its items.
    Page page { "KELD TARN" };

    /** The names' font height, which is the base size the layout settled on. */
    float baseSize() const
    {
        // Names are set at the base size, so the first name's font height is the size the layout
        // chose; 0 when there are no names.
        for (const auto& item : page.items)
            if (item.style == Style::name)
                return item.font.getHeight();
        return 0.0f;
    }

    /** The name items, row by row (a row: consecutive names at one height). */
    std::vector<std::vector<const Page::Item*>> rows() const
    {
        std::vector<std::vector<const Page::Item*>> all;
        const Page::Item* previous = nullptr;
        for (const auto& item : page.items)
        {
            if (item.style == Style::name)
            {
                // A new row starts at the first name, after anything that is not a name, or when
                // the top edge changes, so a heading between two names at the same y still splits
                // them.
                if (previous == nullptr || previous->style != Style::name || previous->area.getY() != item.area.getY())
                    all.emplace_back();
                all.back().push_back (&item);
            }
            previous = &item;
        }
        return all;
    }
};

TEST_F (ThanksLayout, ATallPageKeepsTheBaseSizeAndCentresTheSheetAboveTheFooter)
{
    // 2000 pixels high leaves room for the whole sheet at the largest base size.
    page.setSize (1000, 2000);
    // The 80 table entries give 82 items, because the dedication and the closing each give a line
    // for their text and one for their detail.
    ASSERT_EQ (page.items.size(), 84u); // two title lines, 2 + 4 + 74 + 2 for the table
    EXPECT_EQ (baseSize(), 17.0f);

    const auto& first = page.items[0];
    EXPECT_EQ (first.text, "THANK YOU");
    EXPECT_EQ (first.style, Style::ruled);
    // The band above the 30-pixel footer is 2000 - 30 = 1970 high; the sheet is centred in it, and
    // down is the offset added to every y.
    const float down = (1970.0f - page.contentHeight) / 2.0f;
    EXPECT_GT (down, 0.0f);
    // x 40 and width 920 leave a 40-pixel margin on each side of 1000; y 34 is the first line's
    // place at base size 17, before centring.
    EXPECT_EQ (first.area, juce::Rectangle<float> (40.0f, 34.0f + down, 920.0f, 18.0f));
    EXPECT_EQ (page.items[1].text, "KELD TARN exists because of these people.");
    EXPECT_EQ (page.items[1].style, Style::small);
    EXPECT_FLOAT_EQ (page.items[1].area.getY(), 52.0f + down);

    // The dedication: the name large, its long sentence in a 600-wide, 38-high line.
    EXPECT_EQ (page.items[2].text, textOf (entries[0].text).toUpperCase());
    EXPECT_EQ (page.items[2].style, Style::large);
    // The dedication name's font is 2.1 × 17 = 35.7 high and its box 2.6 × 17 = 44.2, which is why
    // the sentence below starts at 92 + 44.2.
    EXPECT_EQ (page.items[2].font.getHeight(), 2.1f * 17.0f);
    expectBox (page.items[2].area, { 40.0f, 92.0f + down, 920.0f, 2.6f * 17.0f });
    EXPECT_EQ (page.items[3].style, Style::small);
    // The 600-wide sentence is centred: (1000 - 600) / 2 = 200.
    expectBox (page.items[3].area, { 200.0f, 92.0f + 44.2f + down, 600.0f, 38.0f });

    // The closing line ends the sheet, 24 above its end.
    const auto& last = page.items.back();
    EXPECT_EQ (last.text, textOf (entries.back().detail));
    // Its y is set to 0 so that only x, width and height are compared; the y depends on everything
    // above it.
    expectBox (last.area.withY (0), { 200.0f, 0.0f, 600.0f, 20.0f });
    const auto& closing = page.items[page.items.size() - 2];
    EXPECT_EQ (closing.text, textOf (entries.back().text).toUpperCase());
    EXPECT_EQ (closing.style, Style::large);
    // The closing text's box is 1.9 × 17 = 32.3 high.
    EXPECT_NEAR (closing.area.getHeight(), 1.9f * 17.0f, 1e-4f);
    // The sheet ends 24 below the last line, so contentHeight measured from the offset reaches
    // last.bottom + 24.
    EXPECT_NEAR (last.area.getBottom() + 24.0f, down + page.contentHeight, 1e-3f);

    // Each item's order is its index; the fade-in goes by order, one line after another.
    for (size_t i = 0; i < page.items.size(); ++i)
        EXPECT_EQ (page.items[i].order, (float) i) << "items are placed in order";

    // When everything fits, the footer leaves out the scroll hint.
    EXPECT_EQ (page.footerText(), "CLICK OR ESC = CLOSE");
    EXPECT_EQ (page.scrollLimit(), 0.0f);
    // A wheel move on a page whose scroll limit is 0 still leaves the scroll at 0.
    page.mouseWheelMove (mouseEvent (page, { 500, 500 }, {}, { 500, 500 }), juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
    EXPECT_EQ (page.scroll, 0.0f) << "nothing to scroll";
}

TEST_F (ThanksLayout, AShortPageShrinksToElevenAndScrollsFromTheTop)
{
    // At 200 high the sheet can't fit even at 11, so the smallest size is kept and the page
    // scrolls.
    page.setSize (1000, 200);
    EXPECT_EQ (baseSize(), 11.0f);
    // The first line's 34 scales with the base size: 34 × 11 / 17 = 22.
    EXPECT_FLOAT_EQ (page.items[0].area.getY(), 34.0f * 11.0f / 17.0f) << "no centring";
    EXPECT_GT (page.contentHeight, 170.0f);
    // The scroll limit is whatever the sheet overhangs the band: contentHeight - (200 - 30).
    EXPECT_FLOAT_EQ (page.scrollLimit(), page.contentHeight - 170.0f);
    EXPECT_EQ (page.footerText(), "SCROLL = MOVE   CLICK OR ESC = CLOSE");
}

TEST_F (ThanksLayout, TheLargestBaseSizeThatFitsIsChosen)
{
    // For every height: the size chosen fits the band above the footer (or is 11), and the next
    // larger size, as laid out for another height, would not have fitted.
    std::map<float, float> heightAt; // base size -> sheet height
    std::vector<std::pair<int, float>> chosen;
    for (int h = 200; h <= 1400; h += 20)
    {
        page.setSize (1000, h);
        const float s = baseSize();
        chosen.emplace_back (h, s);
        heightAt[s] = page.contentHeight;
        // Sizes go down from 17 in steps of 0.5: 16.5 gives fmod (0.5, 0.5) = 0, while 16.3 would
        // give 0.2.
        EXPECT_EQ (std::fmod (17.0f - s, 0.5f), 0.0f) << h;
        // The chosen size fits the band above the footer, unless it is the floor of 11, which is
        // kept even when it does not fit.
        EXPECT_TRUE (s == 11.0f || page.contentHeight <= (float) h - 30.0f) << h;
    }
    EXPECT_EQ (chosen.front().second, 11.0f);
    EXPECT_EQ (chosen.back().second, 17.0f);
    for (size_t i = 1; i < chosen.size(); ++i)
        EXPECT_GE (chosen[i].second, chosen[i - 1].second) << "taller pages never get smaller text";
    for (const auto& [h, s] : chosen)
        if (heightAt.count (s + 0.5f) != 0)
        {
            // If size s was chosen for height h and the next size up gave a sheet somewhere, that
            // sheet must overhang h - 30: with 15 chosen at 800, a 15.5 sheet must be taller than
            // 770.
            EXPECT_GT (heightAt[s + 0.5f], (float) h - 30.0f) << h;
        }
}

TEST_F (ThanksLayout, NamesFillCentredRowsOfTheColumn)
{
    for (int width : { 1000, 1400, 700, 420 })
    {
        SCOPED_TRACE (width);
        // build takes the width and height directly, without setSize.
        page.build ((float) width, 100000.0f); // tall enough to keep 17
        ASSERT_EQ (baseSize(), 17.0f);
        // The column is the width less 80, at most 1100: at 1400 that is 1100 with 150 on each
        // side; at 420 it is 340 with 40 on each side.
        const float column = std::min (1100.0f, (float) width - 80.0f), left = ((float) width - column) / 2.0f;
        // 30 is the space between two names' text; each box adds 2 on each side, so the boxes are
        // 26 apart.
        const float gap = 30.0f;
        const auto all = rows();
        ASSERT_FALSE (all.empty());
        size_t names = 0;
        for (size_t r = 0; r < all.size(); ++r)
        {
            const auto& row = all[r];
            names += row.size();
            float span = 0.0f;
            for (size_t i = 0; i < row.size(); ++i)
            {
                const auto& item = *row[i];
                // A name's box is its text width plus 2 pixels of padding on each side.
                EXPECT_FLOAT_EQ (item.area.getWidth() - 4.0f, item.font.getStringWidthFloat (item.text)) << item.text;
                // Name rows are 1.75 × 17 = 29.75 high.
                EXPECT_FLOAT_EQ (item.area.getHeight(), 1.75f * 17.0f);
                EXPECT_EQ (item.text, item.text.toUpperCase());
                if (i > 0)
                {
                    EXPECT_NEAR (item.area.getX() - row[i - 1]->area.getRight(), gap - 4.0f, 1e-3f) << item.text;
                }
                // span is the row's text widths plus the gaps between them, the padding left out.
                span += item.area.getWidth() - 4.0f + (i > 0 ? gap : 0.0f);
            }
            // start and end strip the 2-pixel padding, so they mark where the text begins and
            // ends.
            const float start = row.front()->area.getX() + 2.0f;
            const float end = row.back()->area.getRight() - 2.0f;
            EXPECT_NEAR (end - start, span, 1e-2f);
            if (row.size() > 1)
            {
                // A row of one name may be wider than the column (the next test), so only rows of
                // several names must fit.
                EXPECT_LE (span, column + 1e-3f) << "row " << r << " overflows";
            }
            // Centred: the space left of the row equals the space right of it.
            EXPECT_NEAR (start - left, left + column - end, 1e-2f) << "row " << r << " is centred";

            // The next name of the same section did not fit on this row.
            const bool sameSection = r + 1 < all.size() && row.back() + 1 == all[r + 1].front();
            if (sameSection)
            {
                // Rows are filled greedily: adding the gap and the next name must overflow the
                // column, or that name belonged on this row.
                EXPECT_GT (span + gap + all[r + 1].front()->area.getWidth() - 4.0f, column) << "row " << r << " ended early";
            }
        }
        // All 74 names are laid out, none lost between rows.
        EXPECT_EQ (names, 74u);
    }
}

TEST_F (ThanksLayout, ANameWiderThanTheColumnHasARowOfItsOwn)
{
    // A column one pixel narrower than the widest name.
    page.build (1000.0f, 100000.0f);
    const Page::Item* widest = nullptr;
    for (const auto& item : page.items)
        if (item.style == Style::name && (widest == nullptr || item.area.getWidth() > widest->area.getWidth()))
            widest = &item;
    ASSERT_NE (widest, nullptr);
    const auto text = widest->text;
    // The width of the widest name's text, less one pixel.
    const float column = widest->area.getWidth() - 4.0f - 1.0f;

    // A page 80 wider than that, whose column comes out one pixel narrower than the widest name.
    page.build (column + 80.0f, 100000.0f);
    for (const auto& row : rows())
        if (row.front()->text == text)
        {
            EXPECT_EQ (row.size(), 1u);
            // Even a name wider than its column is centred on the page.
            EXPECT_NEAR (row.front()->area.getCentreX(), (column + 80.0f) / 2.0f, 1e-3f) << "centred all the same";
            return;
        }
    // Reached only if no row starts with the widest name.
    ADD_FAILURE() << "the widest name was not laid out";
}

TEST_F (ThanksLayout, HeadingsDedicationAndClosingStartOnAFreshLine)
{
    // Heights from a sheet that fits easily to one that must scroll.
    for (int height : { 2000, 640, 200 })
    {
        page.setSize (1000, height);
        for (size_t i = 1; i < page.items.size(); ++i)
        {
            const auto& a = page.items[i - 1];
            const auto& b = page.items[i];
            // Names on one row share a y; every other pair of neighbouring items must not overlap:
            // each starts at or below the bottom of the one before.
            const bool sameRow = a.style == Style::name && b.style == Style::name && a.area.getY() == b.area.getY();
            if (! sameRow)
            {
                EXPECT_GE (b.area.getY(), a.area.getBottom() - 1e-3f) << b.text << " after " << a.text;
            }
        }
    }
}

//==================================================================================================
// Showing, the timer and closing.

class ThanksShowing : public LookTest
{
protected:
    // Every test shows the page over a 1000 × 640 host unless it resizes the host first.
    ThanksShowing() { host.setSize (1000, 640); }

    /** Runs `ticks` timer ticks as the timer would, each at the interval the timer runs at then;
        returns those intervals (0 for a tick the timer was not running). */
    std::vector<int> tick (int ticks)
    {
        std::vector<int> intervals;
        for (int i = 0; i < ticks; ++i)
        {
            // The interval is read before the callback, since the callback may change it or stop
            // the timer; 0 marks a tick taken while stopped.
            intervals.push_back (page.isTimerRunning() ? page.getTimerInterval() : 0);
            // The callback is called directly, so no real time passes and the clock moves only by
            // the intervals.
            page.timerCallback();
        }
        return intervals;
    }

    juce::Component host;
    Page page { "KELD TARN" };
};

TEST_F (ThanksShowing, ShowingFillsTheHostInFront)
{
    juce::Component other;
    host.addAndMakeVisible (other);
    EXPECT_EQ (page.getParentComponent(), nullptr);
    EXPECT_FALSE (page.isVisible());
    EXPECT_FALSE (page.isTimerRunning());
    EXPECT_TRUE (page.getWantsKeyboardFocus());

    // Showing makes the page the host's front child at the host's full size, with the 33 ms timer
    // running and the clock at 0.
    page.showOver (host);
    EXPECT_EQ (page.getParentComponent(), &host);
    EXPECT_EQ (host.getChildren().getLast(), &page);
    EXPECT_EQ (page.getBounds(), host.getLocalBounds());
    EXPECT_TRUE (page.isVisible());
    EXPECT_EQ (page.getTimerInterval(), 33);
    EXPECT_EQ (page.clock, 0.0f);
    EXPECT_EQ (page.items.size(), 84u);
    // Showing leaves the page with a close function; one set before showing is kept, as a later
    // test checks.
    EXPECT_TRUE (page.onClose != nullptr);
}

TEST_F (ThanksShowing, TheTimerSlowsAfterThreeSecondsAndRunsOnWhileThePageShows)
{
    page.showOver (host);
    // Well past the last line's fade (order 83, in by 2.35 s) and the footer's (2.3 s).
    const auto intervals = tick (400);
    ASSERT_TRUE (page.isTimerRunning());
    EXPECT_EQ (page.getTimerInterval(), 66);
    for (size_t i = 0; i < intervals.size(); ++i)
        ASSERT_EQ (intervals[i], i <= 90 ? 33 : 66) << "tick " << i + 1; // the 91st tick passes 3 s

    // The clock moves by the interval, not by the time that passed.
    EXPECT_NEAR (page.clock, 0.033f * 91.0f + 0.066f * 309.0f, 1e-3f);
}

// Long after the fade the glow drifts on in steps too small to see: a tick that brings it to its
// next step repaints the page and the picture moves; a tick that does not repaints nothing, and
// painting then would show the same picture.
TEST_F (ThanksShowing, TheGlowKeepsDriftingLongAfterTheFadeRepaintingOnlyWhenItMoves)
{
    page.showOver (host);
    // 200 ticks bring the clock to about 10 s, long past the fade.
    tick (200);
    auto before = paint (page);
    int moves = 0, still = 0;
    for (int i = 0; i < 300; ++i)
    {
        // Collects the areas the page asks to have repainted during the next tick.
        auto& repaints = keld::test::Repaints::of (page);
        tick (1);
        const bool repainted = ! repaints.areas.isEmpty();
        // Letting go of the cached image makes the paint below show the page's state now, not an
        // older picture.
        page.setCachedComponentImage (nullptr);
        const auto after = paint (page);
        const bool moved = differingPixels (before, after) > 0;
        // Repainted exactly when the picture changed: no change missed and no repaint wasted.
        EXPECT_EQ (repainted, moved) << "tick " << i;
        (moved ? moves : still) += 1;
        before = after;
    }
    EXPECT_GT (moves, 20) << "it keeps drifting";
    // More ticks leave the picture unchanged than move it.
    EXPECT_GT (still, moves) << "most ticks repaint nothing";
}

TEST_F (ThanksShowing, OnceClosedOrHiddenNothingOfItWakes)
{
    struct Case
    {
        const char* what;
        std::function<void (Page&)> end;
    };
    const Case cases[] = {
        { "escape", [] (Page& p) { EXPECT_TRUE (p.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "a click", [] (Page& p) { p.mouseUp (mouseEvent (p, { 300, 100 }, leftButton(), { 300, 100 })); } },
        { "the editor's Escape chain", [] (Page& p) { p.close(); } },
        { "hidden by its owner", [] (Page& p) { p.setVisible (false); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        page.showOver (host);
        // Each way of ending is tried during the fade and again long after it.
        for (int ticks : { 10, 200 }) // while it fades in at 33 ms, and long after at 66 ms
        {
            tick (ticks);
            ASSERT_TRUE (page.isTimerRunning());
            c.end (page);
            EXPECT_FALSE (page.isVisible());
            EXPECT_FALSE (page.isTimerRunning());
            // Showing again after each end must bring the fast timer back.
            page.showOver (host);
            EXPECT_EQ (page.getTimerInterval(), 33) << "each showing starts fast again";
        }
        // Each case ends hidden, so the next case starts from the same state.
        page.close();
    }
}

TEST_F (ThanksShowing, WhatRepaintsBehindAShownPageCostsThePageOnlyThatArea)
{
    struct CountingPage : Page
    {
        using Page::Page;
        std::vector<juce::Rectangle<int>> clips;
        void paint (juce::Graphics& g) override
        {
            // The clip each paint is given, to see how much of the page it has to paint.
            clips.push_back (g.getClipBounds());
            Page::paint (g);
        }
    };
    host.setSize (1000, 200);
    // Red, so that anything it paints through the page would show.
    struct Behind : juce::Component // as the live tower display under the page
    {
        int paints = 0;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.fillAll (juce::Colours::red);
        }
    } behind;
    host.addAndMakeVisible (behind);
    // Wholly inside the page's area.
    behind.setBounds (24, 64, 572, 100);
    CountingPage counting { "KELD TARN" };
    counting.showOver (host);
    // An opaque page lets the framework leave what is behind it unpainted.
    EXPECT_TRUE (counting.isOpaque());
    // 100 ticks bring the clock to about 3.6 s, past the fade.
    for (int i = 0; i < 100; ++i) // past the fade
        counting.timerCallback();

    // The first paint covers the whole page, so its clip is the page's bounds.
    const auto first = paint (host);
    ASSERT_EQ (counting.clips.size(), 1u);
    EXPECT_EQ (counting.clips.back(), counting.getLocalBounds());
    EXPECT_EQ (behind.paints, 0) << "nothing behind the opaque page paints";

    // A repaint behind the page, as the framework does it: only that area, clipped to it.
    juce::Image second = first.createCopy();
    {
        juce::Graphics g (second);
        g.reduceClipRegion (behind.getBounds());
        host.paintEntireComponent (g, false);
    }
    // Painting only that area gives the same picture as the whole paint.
    EXPECT_EQ (differingPixels (second, first), 0);
    ASSERT_EQ (counting.clips.size(), 2u);
    EXPECT_EQ (counting.clips.back(), behind.getBounds()) << "the page paints that area alone";
    EXPECT_EQ (behind.paints, 0);
    // The second paint reuses the ground image made for the first rather than drawing a new one.
    EXPECT_EQ (counting.groundsDrawn, 1) << "from the ground's image";
}

TEST_F (ThanksShowing, ASecondShowingReplaysTheFadeFromTheTopOverTheSameLayout)
{
    host.setSize (1000, 200);
    int closes = 0;
    // The owner's close function counts its calls and hides the page.
    page.onClose = [&] {
        ++closes;
        page.setVisible (false);
    };
    page.showOver (host);
    const auto before = page.items;
    const float height = page.contentHeight;
    // 40 ticks, so that the second showing has a fade to restart.
    for (int i = 0; i < 40; ++i)
        page.timerCallback();
    // Page Down scrolls, so that the second showing has a scroll to reset.
    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey)));
    ASSERT_GT (page.scroll, 0.0f);

    // Space closes through the owner's function.
    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (closes, 1) << "the owner's close function is kept";
    EXPECT_FALSE (page.isVisible());
    EXPECT_FALSE (page.isTimerRunning());
    EXPECT_EQ (page.getParentComponent(), &host) << "it stays a child for the next showing";

    page.showOver (host);
    EXPECT_TRUE (page.isVisible());
    EXPECT_EQ (page.clock, 0.0f);
    EXPECT_EQ (page.scroll, 0.0f);
    EXPECT_EQ (page.getTimerInterval(), 33);
    // The same size gives the same layout, box for box.
    EXPECT_EQ (page.contentHeight, height);
    ASSERT_EQ (page.items.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (page.items[i].area, before[i].area);
}

TEST_F (ThanksShowing, AResizeKeepsTheScrollWithinTheNewLimit)
{
    host.setSize (1000, 200);
    page.showOver (host);
    // A wheel move far past the end stops at the scroll limit.
    page.mouseWheelMove (mouseEvent (page, { 10, 10 }, {}, { 10, 10 }), juce::MouseWheelDetails { 0.0f, -100.0f, false, false, false });
    EXPECT_FLOAT_EQ (page.scroll, page.scrollLimit());
    // A taller page has a smaller limit, and the scroll is pulled back to it.
    page.setSize (1000, 300);
    EXPECT_FLOAT_EQ (page.scroll, page.scrollLimit());
    page.setSize (1000, 2000);
    // At 2000 high nothing scrolls, so the scroll returns to 0.
    EXPECT_EQ (page.scroll, 0.0f);
}

//==================================================================================================
// Pointer and keys.

TEST_F (ThanksShowing, KeysWithoutModifiersCloseOrScroll)
{
    host.setSize (1000, 200);
    using Mods = juce::ModifierKeys;
    struct Case
    {
        const char* what;
        int key;
        int mods;
        bool consumed;
        bool closes;
        float scrollFrom, scrollTo; // a scroll limit of -1 stands for the limit
    };
    const Case cases[] = {
        { "return", juce::KeyPress::returnKey, 0, true, true, 0, 0 },
        { "escape", juce::KeyPress::escapeKey, 0, true, true, 0, 0 },
        { "space", juce::KeyPress::spaceKey, 0, true, true, 0, 0 },
        { "down", juce::KeyPress::downKey, 0, true, false, 0, 120 },
        { "up", juce::KeyPress::upKey, 0, true, false, 200, 80 },
        { "page down", juce::KeyPress::pageDownKey, 0, true, false, 0, 500 },
        { "page up", juce::KeyPress::pageUpKey, 0, true, false, 200, 0 },
        { "up at the top", juce::KeyPress::upKey, 0, true, false, 0, 0 },
        { "down at the end", juce::KeyPress::downKey, 0, true, false, -1, -1 },
        { "a letter", 'a', 0, false, false, 0, 0 },
        { "shift+escape", juce::KeyPress::escapeKey, Mods::shiftModifier, false, false, 0, 0 },
        { "ctrl+return", juce::KeyPress::returnKey, Mods::ctrlModifier, false, false, 0, 0 },
        { "alt+space", juce::KeyPress::spaceKey, Mods::altModifier, false, false, 0, 0 },
        { "command+escape", juce::KeyPress::escapeKey, Mods::commandModifier, false, false, 0, 0 },
        { "shift+down", juce::KeyPress::downKey, Mods::shiftModifier, false, false, 0, 0 },
        { "ctrl+page down", juce::KeyPress::pageDownKey, Mods::ctrlModifier, false, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        page.showOver (host);
        // A limit above 200 keeps the start values and the 120-pixel steps in these cases from
        // being clipped.
        ASSERT_GT (page.scrollLimit(), 200.0f);
        // Turns -1 into the scroll limit and clips any other value to it, so "page down" expects
        // min (500, limit).
        const auto limited = [this] (float v) { return v < 0.0f ? page.scrollLimit() : std::min (v, page.scrollLimit()); };
        page.scroll = limited (c.scrollFrom);
        // Only unmodified Return, Escape and Space close the page; arrows move 120 and page keys
        // 500, and any modifier leaves the key to others.
        EXPECT_EQ (page.keyPressed (juce::KeyPress (c.key, juce::ModifierKeys (c.mods), 0)), c.consumed);
        EXPECT_EQ (page.isVisible(), ! c.closes);
        EXPECT_EQ (page.isTimerRunning(), ! c.closes);
        EXPECT_FLOAT_EQ (page.scroll, limited (c.scrollTo));
    }
}

TEST_F (ThanksShowing, AnyReleaseClosesAndTheWheelScrolls)
{
    host.setSize (1000, 200);
    // Any button's release closes the page, with or without modifier keys.
    for (auto mods : { leftButton(), rightButton(), ctrlLeft() })
    {
        page.showOver (host);
        page.mouseUp (mouseEvent (page, { 300, 100 }, mods, { 300, 100 }));
        EXPECT_FALSE (page.isVisible());
        EXPECT_FALSE (page.isTimerRunning());
    }

    page.showOver (host);
    const auto wheel = [this] (float deltaY) {
        page.mouseWheelMove (mouseEvent (page, { 10, 10 }, {}, { 10, 10 }), juce::MouseWheelDetails { 0.0f, deltaY, false, false, false });
        return page.scroll;
    };
    // Each unit of wheel movement is 160 pixels: -0.5 scrolls down 80, 0.25 back up 40, 1.0 stops
    // at 0, and -50 stops at the limit.
    EXPECT_FLOAT_EQ (wheel (-0.5f), 80.0f);
    EXPECT_FLOAT_EQ (wheel (0.25f), 40.0f);
    EXPECT_FLOAT_EQ (wheel (1.0f), 0.0f);
    EXPECT_FLOAT_EQ (wheel (-50.0f), page.scrollLimit());
}

TEST_F (ThanksShowing, OnlyNamesLightUnderThePointerAndOnlyTheyRepaint)
{
    page.showOver (host);
    page.scroll = 0.0f;
    int name = -1, heading = -1;
    for (size_t i = 0; i < page.items.size(); ++i)
    {
        // The first name past item 10, and the first ruled line after THANK YOU at index 0, which
        // is a heading.
        if (page.items[i].style == Style::name && name < 0 && i > 10)
            name = (int) i;
        if (page.items[i].style == Style::ruled && i > 0 && heading < 0)
            heading = (int) i;
    }
    ASSERT_GE (name, 0);
    ASSERT_GE (heading, 0);
    const auto box = page.items[(size_t) name].area;
    const auto at = [this] (juce::Point<float> p) { return mouseEvent (page, p, {}, p); };

    // Records the areas the pointer moves below ask to repaint.
    auto& repaints = keld::test::Repaints::of (page);
    page.mouseMove (at (box.getCentre()));
    EXPECT_EQ (page.hovered, name);
    page.mouseMove (at (box.getTopLeft()));
    EXPECT_EQ (page.hovered, name) << "left and top edges are inside";
    // The repaint covers the name's whole box and spreads at most 3 pixels beyond it.
    EXPECT_TRUE (repaints.areas.getBounds().contains (box.getSmallestIntegerContainer()));
    EXPECT_TRUE (box.getSmallestIntegerContainer().expanded (3).contains (repaints.areas.getBounds()))
        << "only the name's box repaints";

    repaints.areas.clear();
    page.mouseMove (at (box.getCentre().translated (1, 1)));
    // Moving within the name that is already lit repaints nothing.
    EXPECT_TRUE (repaints.areas.isEmpty()) << "the same name: nothing to repaint";

    page.mouseMove (at ({ box.getRight(), box.getCentreY() }));
    // The box's left and top edges count as inside and its right edge as outside.
    EXPECT_EQ (page.hovered, -1) << "the right edge is outside";
    page.mouseMove (at (page.items[(size_t) heading].area.getCentre()));
    EXPECT_EQ (page.hovered, -1) << "headings do not light up";
    page.mouseMove (at (box.getCentre()));
    page.mouseExit (at ({ -5, -5 }));
    EXPECT_EQ (page.hovered, -1);

    // Scrolled, the boxes move up with the sheet.
    page.setSize (1000, 200);
    page.scroll = 100.0f;
    // With the sheet scrolled by 100, a name sits 100 pixels higher on screen than its area says.
    page.mouseMove (at (page.items[(size_t) name].area.getCentre().translated (0, -100)));
    EXPECT_EQ (page.hovered, name);
}

//==================================================================================================
// Painting.

class ThanksPaint : public LookTest
{
protected:
    /** The page as painted, and as painted with no lines at all (the ground and the footer). */
    std::pair<juce::Image, juce::Image> paintWithAndWithout()
    {
        const auto withLines = paint (page);
        const auto lines = page.items;
        // Without items only the ground and the footer are painted; the items are then put back.
        page.items.clear();
        const auto ground = paint (page);
        page.items = lines;
        return { withLines, ground };
    }

    // The green channel serves as a measure of how bright a pixel is.
    static int green (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getGreen(); }

    Page page { "KELD TARN" };
};

TEST_F (ThanksPaint, AtOpeningOnlyTheGroundShows)
{
    page.setSize (1000, 640);
    page.clock = 0.0f;
    const auto [image, ground] = paintWithAndWithout();
    // At clock 0 neither any line nor the footer has begun to fade in.
    EXPECT_EQ (differingPixels (image, ground), 0) << "no line and no footer at 0 s";
    // The bottom and top rows show the vertical gradient's two end colours.
    EXPECT_TRUE (pixelIs (image, 2, 638, juce::Colour (0xff0c0c0b), 1));
    EXPECT_TRUE (pixelIs (image, 2, 1, juce::Colour (0xff161615), 1));
    for (int x : { 250, 500, 750 })
    {
        // Hairlines lie at the quarters: a dark column at x and a faintly lit one at x + 1.
        EXPECT_LT (green (image, x, 100), green (image, x - 1, 100)) << "a dark hairline at " << x;
        EXPECT_GT (green (image, x + 1, 100), green (image, x, 100)) << "lit on its right at " << x;
    }
    // The glow's centre at (500, 224): the warm colour at 0x12 over the ground.
    const auto groundAt224 = juce::Colour (0xff161615).interpolatedWith (juce::Colour (0xff0c0c0b), 224.0f / 640.0f);
    // Checked at x 505, not 500, to keep clear of the hairline columns at 500 and 501.
    EXPECT_TRUE (pixelIs (image, 505, 224, groundAt224.overlaidWith (juce::Colour (0x12fff4dc)), 3));
    // From (40, 600) to the glow's centre is sqrt (460² + 376²), about 594, past its 0.55 × 1000 =
    // 550 radius.
    EXPECT_TRUE (pixelIs (image, 40, 600, juce::Colour (0xff161615).interpolatedWith (juce::Colour (0xff0c0c0b), 600.0f / 640.0f), 2))
        << "no glow beyond its radius";
}

TEST_F (ThanksPaint, TheGlowDrifts)
{
    page.setSize (1000, 640);
    page.items.clear();
    // The glow's x is 1000 × (0.5 + 0.42 sin (0.07 t)): at 22.44 s the angle is about π/2, giving
    // 920; at 67.32 s about 3π/2, giving 80.
    for (const auto& [clock, centre] : std::vector<std::pair<float, int>> { { 0.0f, 500 }, { 22.44f, 920 }, { 67.32f, 80 } })
    {
        page.clock = clock;
        const auto image = paint (page);
        int best = 0, from = 0, to = 0;
        for (int x = 0; x < 1000; ++x)
        {
            // Skips the hairline columns, which would break up the run of brightest pixels.
            if (x % 250 == 0 || x % 250 == 1)
                continue; // the hairlines
            const int g = green (image, x, 224);
            // from and to mark the first and last pixels at the brightest green; their middle is
            // taken as the glow's centre.
            if (g > best)
                best = g, from = to = x;
            else if (g == best)
                to = x;
        }
        EXPECT_NEAR ((from + to) / 2, centre, 12) << "at " << clock << " s";
    }
}

TEST_F (ThanksPaint, LinesFadeInOneAfterAnother)
{
    page.setSize (1000, 200); // "THANK YOU" at y 22, not centred, so its rules lie on whole pixels
    page.clock = 0.85f;       // the first line fully in; lines from order 34 on not yet begun
    const auto [image, ground] = paintWithAndWithout();

    const auto boxOf = [this] (size_t i) { return page.items[i].area.getSmallestIntegerContainer(); };
    for (size_t i = 0; i < page.items.size(); ++i)
    {
        // Items run down the sheet, so once one reaches past the bottom the rest do too.
        if (page.items[i].area.getBottom() > 200.0f)
            break; // only lines wholly on the page
        const auto area = boxOf (i);
        int differing = 0;
        for (int y = std::max (0, area.getY()); y < std::min (200, area.getBottom()); ++y)
            for (int x = std::max (0, area.getX()); x < std::min (1000, area.getRight()); ++x)
                differing += image.getPixelAt (x, y) != ground.getPixelAt (x, y) ? 1 : 0;
        if (i < 33)
        {
            EXPECT_GT (differing, 0) << "line " << i << " shows";
        }
        else if (i >= 34)
        {
            EXPECT_EQ (differing, 0) << "line " << i << " has not begun";
        }
    }

    // "THANK YOU" at full strength: its colour brightened by the glow near it, nothing brighter.
    const auto& thanks = page.items[0];
    // At 0.85 s, sin (0.0595) is about 0.0595, putting the glow at about 525.
    const float glowX = 1000.0f * (0.5f + 0.42f * std::sin (0.07f * 0.85f));
    // 0.86 + 0.2 × (1 - 25 / 500) = 1.05: the text colour brightened by 5 percent so near the
    // glow.
    const float factor = 0.86f + 0.2f * (1.0f - std::abs (500.0f - glowX) / 500.0f);
    const auto base = juce::Colour (0xff56544e);
    const auto full = base.withBrightness (base.getBrightness() * factor);
    int brightest = 0;
    const auto text = thanks.area.getSmallestIntegerContainer();
    for (int y = text.getY(); y < text.getBottom(); ++y)
        for (int x = 440; x < 560; ++x)
            brightest = std::max (brightest, (int) image.getPixelAt (x, y).getRed());
    EXPECT_LE (brightest, full.getRed() + 2);
    // Thin strokes rarely cover whole pixels, so the brightest pixel may fall well short of the
    // full colour, but none may pass it.
    EXPECT_GE (brightest, full.getRed() - 12);

    // Its two rules: 56 x 1 at the line's middle, 18 px clear of the text.
    const float half = thanks.font.getStringWidthFloat (thanks.text) / 2.0f;
    // The middle of the 18-high line that starts at y 22.
    const int ruleY = 22 + 9;
    // The left rule starts 18 + 56 = 74 left of the text; the right one 18 to its right.
    for (const float start : { 500.0f - half - 74.0f, 500.0f + half + 18.0f })
    {
        // x0 is the first whole pixel of the 56-pixel rule and x1 the last.
        const int x0 = (int) std::ceil (start), x1 = (int) std::floor (start + 56.0f) - 1;
        for (int x : { x0, (x0 + x1) / 2, x1 })
            EXPECT_TRUE (pixelIs (image, x, ruleY, ground.getPixelAt (x, ruleY).overlaidWith (base.withAlpha ((juce::uint8) 153)), 2)) << x;
        // Two pixels past each end of the rule the ground is untouched.
        EXPECT_EQ (image.getPixelAt (x0 - 2, ruleY), ground.getPixelAt (x0 - 2, ruleY));
        EXPECT_EQ (image.getPixelAt (x1 + 2, ruleY), ground.getPixelAt (x1 + 2, ruleY));
        EXPECT_EQ (image.getPixelAt (x0 + 5, ruleY - 2), ground.getPixelAt (x0 + 5, ruleY - 2)) << "one pixel high";
    }
}

TEST_F (ThanksPaint, AHoveredNameIsBrighterAndAHoveredHeadingIsNot)
{
    page.setSize (1000, 640);
    // At 5 s every line has faded in.
    page.clock = 5.0f;
    int name = -1, heading = -1;
    for (size_t i = 0; i < page.items.size(); ++i)
    {
        if (page.items[i].style == Style::name && name < 0)
            name = (int) i;
        if (page.items[i].style == Style::ruled && i > 0 && heading < 0)
            heading = (int) i;
    }
    const auto plain = paint (page);
    page.hovered = heading;
    // Hovering a heading changes no pixel.
    EXPECT_EQ (differingPixels (paint (page), plain), 0);

    page.hovered = name;
    const auto lit = paint (page);
    const auto box = page.items[(size_t) name].area.getSmallestIntegerContainer().expanded (2);
    int brighter = 0, outside = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 1000; ++x)
        {
            const bool changed = lit.getPixelAt (x, y) != plain.getPixelAt (x, y);
            if (! box.contains (x, y))
                outside += changed ? 1 : 0;
            else if (changed)
                brighter += lit.getPixelAt (x, y).getBrightness() > plain.getPixelAt (x, y).getBrightness() ? 1 : -1;
        }
    // Nothing outside the name's box, expanded by 2, changes.
    EXPECT_EQ (outside, 0);
    EXPECT_GT (brighter, 20);
}

TEST_F (ThanksPaint, TheFooterFadesInLastUnderTheSheet)
{
    page.setSize (1000, 640);
    // Without items only the ground and the footer are left to paint.
    page.items.clear(); // the footer alone over the ground
    // The footer is not yet showing at 1.5 s, and showing by 1.8 s.
    for (const auto& [clock, shows] : std::vector<std::pair<float, bool>> { { 1.5f, false }, { 1.8f, true }, { 4.0f, true } })
    {
        page.clock = clock;
        const auto image = paint (page);
        // Ink: footer pixels clearly brighter than the ground a few rows above them.
        juce::Rectangle<int> ink;
        // Rows 616 to 631 lie in the footer's 30-pixel band; each pixel is compared with the same
        // column at row 612, just above.
        for (int y = 616; y < 632; ++y)
            for (int x = 0; x < 1000; ++x)
                if (green (image, x, y) > green (image, x, 612) + 6)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        EXPECT_EQ (! ink.isEmpty(), shows) << clock;
        if (shows)
        {
            EXPECT_NEAR (ink.getCentreX(), 500, 3) << "centred";
        }
    }
}

//==================================================================================================
// The ground's image: the gradient and the glow are drawn once per size and scale, and each tick
// shifts them under the page.

class ThanksGround : public LookTest
{
protected:
    /** The page at `scale` (its items left out, so that the ground, the glow and the hairlines
        show), above the footer's band. */
    juce::Image painted (float scale)
    {
        // The page's own paint, scaled and cut to the part above the footer.
        return above (drawAt (scale, [this] (juce::Graphics& g) { page.paintEntireComponent (g, false); }), scale);
    }

    /** The ground, the glow and the hairlines drawn straight, the glow's centre on the screen's
        whole pixel nearest to the step where the clock puts it. */
    juce::Image direct (float scale)
    {
        // Draws by hand what the page's ground should look like at this clock and scale.
        const float w = (float) page.getWidth(), h = (float) page.getHeight();
        const float step = 0.01f * w; // the glow moves in steps of a hundredth of the width
        // At clock 7.3: sin (0.511) is about 0.489, so 1000 × 0.7054 = 705.4, which rounds to 71
        // steps of 10, or 710.
        const float drift = std::round (w * (0.5f + 0.42f * std::sin (0.07f * page.clock)) / step) * step;
        // Then onto a whole screen pixel: at 1.75, 710 × 1.75 = 1242.5 rounds to 1243, and 1243 /
        // 1.75 is about 710.29.
        const float glowX = std::round (drift * scale) / scale;
        return above (drawAt (scale, [&] (juce::Graphics& g) {
                          g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff161615), 0.0f, juce::Colour (0xff0c0c0b), h));
                          g.fillAll();
                          g.setGradientFill (juce::ColourGradient (juce::Colour (0x12fff4dc), glowX, 0.35f * h, juce::Colour (0x00fff4dc),
                                                                   glowX + 0.55f * w, 0.35f * h, true));
                          g.fillAll();
                          for (int quarter = 1; quarter <= 3; ++quarter)
                          {
                              // The hairline falls on the pixel nearest each quarter of the width.
                              const int x = (int) std::lround (w * (float) quarter / 4.0f);
                              g.setColour (juce::Colour (0x59000000));
                              g.fillRect (x, 0, 1, page.getHeight());
                              g.setColour (juce::Colour (0x06ffffff));
                              g.fillRect (x + 1, 0, 1, page.getHeight());
                          }
                      }),
                      scale);
    }

    juce::Image drawAt (float scale, const std::function<void (juce::Graphics&)>& drawing) const
    {
        // The image size is rounded up: at 1.3, 1000 × 1.3 = 1300 and 640 × 1.3 = 832.
        return draw ((int) std::ceil ((float) page.getWidth() * scale), (int) std::ceil ((float) page.getHeight() * scale),
                     [&] (juce::Graphics& g) {
                         g.addTransform (juce::AffineTransform::scale (scale));
                         drawing (g);
                     });
    }

    juce::Image above (const juce::Image& image, float scale) const
    {
        // Keeps the rows above the footer: at 1.75, (640 - 30) × 1.75 = 1067.5, truncated to 1067.
        return image.getClippedImage ({ 0, 0, image.getWidth(), (int) ((float) (page.getHeight() - 30) * scale) }).createCopy();
    }

    juce::Component host;
    Page page { "KELD TARN" };
};

TEST_F (ThanksGround, TheShiftedImageDrawsWhatTheGroundAndGlowDrawStraight)
{
    host.setSize (1000, 640);
    page.showOver (host);
    page.items.clear();
    // How many ground images the page should have drawn so far: one more for each scale.
    int grounds = 0;
    for (const float scale : { 1.0f, 1.75f, 1.3f })
    {
        for (const float clock : { 0.0f, 7.3f, 22.44f, 40.1f, 67.32f, 80.9f })
        {
            SCOPED_TRACE (juce::String (scale) + " at " + juce::String (clock) + " s");
            page.clock = clock;
            const auto image = painted (scale), straight = direct (scale);
            // At 1 and 1.75 the shifted image must match the straight drawing pixel for pixel.
            if (scale == 1.0f || scale == 1.75f)
            {
                EXPECT_EQ (differingPixels (image, straight), 0);
                continue;
            }
            // At a scale whose inverse is not exact in floats, the glow's distances are rounded
            // apart in a rare pixel: by one step of a channel at most.
            EXPECT_LE (differingPixels (image, straight), 8);
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    ASSERT_TRUE (near (image.getPixelAt (x, y), straight.getPixelAt (x, y), 1)) << x << ", " << y;
        }
        // One ground image per scale, however many clocks it is shifted for.
        EXPECT_EQ (page.groundsDrawn, ++grounds) << "one image per scale, shifted for every clock";
    }
}

TEST_F (ThanksGround, MadeOncePerShowingAndSizeReusedAcrossTicksAndLetGoWhenHidden)
{
    host.setSize (1000, 640);
    page.showOver (host);
    const auto tickAndPaint = [this] (int ticks) {
        for (int i = 0; i < ticks; ++i)
        {
            page.timerCallback();
            paint (page);
        }
    };
    // 120 ticks cover the fade and the slow drift after it.
    tickAndPaint (120); // the fade and the slow drift after it
    EXPECT_EQ (page.groundsDrawn, 1);

    host.setSize (900, 600); // the window resized while the page shows
    // Resizing the host does not resize the page, so its bounds are set to match the host here.
    page.setBounds (host.getLocalBounds());
    tickAndPaint (3);
    EXPECT_EQ (page.groundsDrawn, 2) << "a new size, a new image";

    page.close();
    page.showOver (host);
    tickAndPaint (3);
    EXPECT_EQ (page.groundsDrawn, 3) << "hidden, the page let its image go";

    // Switches to the other skin.
    keld::tarn::setCurrentSkin (keld::tarn::currentSkin() == keld::tarn::Skin::space ? keld::tarn::Skin::keld
                                                                                      : keld::tarn::Skin::space);
    tickAndPaint (3);
    EXPECT_EQ (page.groundsDrawn, 3) << "the page's colours are its own whatever the skin";
}

TEST_F (ThanksGround, ALineKeptAsAnImageDrawsAsItDrawsStraightAndIsDrawnAgainOnlyWhenItChanges)
{
    host.setSize (1000, 640);
    page.showOver (host);
    int name = -1;
    for (size_t i = 0; i < page.items.size() && name < 0; ++i)
        if (page.items[i].style == Style::name)
            name = (int) i;
    // A hovered name, so that one line is drawn differently from the rest.
    page.hovered = name;
    const auto whole = [this] (float scale) {
        return drawAt (scale, [this] (juce::Graphics& g) { page.paintEntireComponent (g, false); });
    };
    for (const float scale : { 1.0f, 1.75f })
    {
        for (const float clock : { 10.0f, 31.3f })
        {
            SCOPED_TRACE (juce::String (scale) + " at " + juce::String (clock) + " s");
            page.clock = clock;
            // keepsInk off draws every line straight; on, lines are kept as images and copied.
            page.keepsInk = false;
            const auto straight = whole (scale);
            page.keepsInk = true;
            const auto kept = whole (scale);
            // Blended once as a whole instead of pass by pass: rounded apart by two steps of a
            // channel at most, and by more than one in a rare pixel.
            int apart = 0, most = 0;
            for (int y = 0; y < kept.getHeight(); ++y)
                for (int x = 0; x < kept.getWidth(); ++x)
                {
                    const auto a = kept.getPixelAt (x, y), b = straight.getPixelAt (x, y);
                    const int d = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                              std::abs (a.getBlue() - b.getBlue()) });
                    most = std::max (most, d);
                    // Counts the pixels that differ by more than one step.
                    apart += d > 1 ? 1 : 0;
                }
            EXPECT_LE (most, 2);
            EXPECT_LT (apart, 200);

            const int drawn = page.inksDrawn;
            // Painting again in the same state copies every kept line, so inksDrawn stays the
            // same.
            EXPECT_EQ (differingPixels (whole (scale), kept), 0);
            EXPECT_EQ (page.inksDrawn, drawn) << "an unchanged line is copied, not drawn";
        }
    }

    // A tick of the slow drift changes the colour of a few lines at most.
    page.clock = 40.0f;
    whole (1.75f);
    const int drawn = page.inksDrawn;
    page.timerCallback();
    whole (1.75f);
    // One tick at 40 s may draw fewer than a quarter of the items again, fewer than 21 of the 84.
    EXPECT_LT (page.inksDrawn - drawn, (int) page.items.size() / 4);
}
} // namespace
