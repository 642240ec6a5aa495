/*
 * Lays out a captioned grid of cells under one titled panel, and owns every component placed in
 * it. The constructor sizes the sheet from the caption counts and the cell size, so the captions
 * must all be given up front. place() positions each component through cell() and keeps it alive,
 * and paint() draws the background, the panel and the captions behind the components.
 */
#pragma once
// A gallery page: the window's background, one titled panel, and a grid of cells with row and
// column captions, each cell holding a component the sheet owns.

#include "look/LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace keld::gallery
{
class Sheet : public juce::Component
{
public:
    // top is the y of the first cell row; the column captions are drawn in the 28 px band above
    // it.
    static constexpr int margin = 16, captionWidth = 120, top = 84;

    Sheet (juce::String sheetTitle, juce::StringArray columnCaptions, juce::StringArray rowCaptions, int cellWidth, int cellHeight)
        : title (std::move (sheetTitle)), columns (std::move (columnCaptions)), rows (std::move (rowCaptions)),
          cellW (cellWidth), cellH (cellHeight)
    {
        setSize (width(), height());
    }

    // Example: 8 columns of 84 px give 32 + 16 + 120 + 672 + 16 = 856 px.
    int width() const { return 2 * margin + 16 + captionWidth + columns.size() * cellW + 16; }
    int height() const { return top + rows.size() * cellH + margin + 16; }

    juce::Rectangle<int> cell (int row, int column) const
    {
        // Cells start to the right of the row captions, at 2 * margin + captionWidth = 152 px. For
        // example, row 1, column 2 of 84 x 72 cells lands at (320, 156).
        return { 2 * margin + captionWidth + column * cellW, top + row * cellH, cellW, cellH };
    }

    /** Takes `component` and places it in a cell, reduced by `inset` (or at `size` centred). */
    template <typename C>
    C& place (std::unique_ptr<C> component, int row, int column, juce::Point<int> size = {})
    {
        auto area = cell (row, column);
        // A size with a positive x centres the component at that size, which may overflow the
        // cell. Otherwise the component fills the cell less 8 px on every side.
        if (size.x > 0)
            area = area.withSizeKeepingCentre (size.x, size.y);
        else
            area = area.reduced (8);
        component->setBounds (area);
        addAndMakeVisible (*component);
        // The reference is taken before the move, because component is empty afterwards.
        auto& placed = *component;
        owned.push_back (std::move (component));
        return placed;
    }

    void paint (juce::Graphics& g) override
    {
        using keld::tarn::LookAndFeel;
        LookAndFeel::drawBackground (g, getLocalBounds());
        LookAndFeel::drawPanel (g, getLocalBounds().reduced (margin).toFloat(), 10.0f, title);

        const auto& p = keld::tarn::currentPalette();
        g.setFont (LookAndFeel::font (12.5f));
        g.setColour (keld::tarn::secondaryText (p));
        for (int c = 0; c < columns.size(); ++c)
            g.drawText (columns[c], cell (0, c).withY (top - 28).withHeight (24), juce::Justification::centred, true);
        for (int r = 0; r < rows.size(); ++r)
            g.drawText (rows[r], cell (r, 0).withX (2 * margin).withWidth (captionWidth - 8), juce::Justification::centredLeft, true);
    }

private:
    juce::String title;
    juce::StringArray columns, rows;
    int cellW, cellH;
    std::vector<std::unique_ptr<juce::Component>> owned;
};
} // namespace keld::gallery
