#pragma once
// A popup menu drawn as the look draws it when it opens, without opening a window (the gallery
// runs headless): one column, each item at the look's ideal size, section headers half as tall
// again and a quarter wider, as the framework lays them out.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace keld::gallery
{
class DrawnMenu : public juce::Component
{
public:
    explicit DrawnMenu (const juce::PopupMenu& menu)
    {
        auto& look = getLookAndFeel();
        const int border = look.getPopupMenuBorderSizeWithOptions (options);
        int width = 0, y = border;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            int w = 80, h = 16;
            look.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, item.isSectionHeader ? -1 : 0, w, h, options);
            if (item.isSectionHeader)
            {
                h += h / 2;
                w += w / 4;
            }
            rows.push_back ({ item, y, h });
            width = std::max (width, w);
            y += h;
        }
        setSize (width + 2 * border, y + border);
    }

    void paint (juce::Graphics& g) override
    {
        auto& look = getLookAndFeel();
        look.drawPopupMenuBackgroundWithOptions (g, getWidth(), getHeight(), options);
        const int border = look.getPopupMenuBorderSizeWithOptions (options);
        for (const auto& row : rows)
        {
            const juce::Rectangle<int> area (0, row.y, getWidth(), row.height);
            if (row.item.isSectionHeader)
                look.drawPopupMenuSectionHeaderWithOptions (g, area.reduced (border, 0), row.item.text, options);
            else
                look.drawPopupMenuItemWithOptions (g, area, false, row.item, options);
        }
    }

private:
    struct Row
    {
        juce::PopupMenu::Item item;
        int y, height;
    };
    juce::PopupMenu::Options options;
    std::vector<Row> rows;
};
} // namespace keld::gallery
