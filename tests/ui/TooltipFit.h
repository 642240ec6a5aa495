#pragma once
// Whether a tooltip's lines fit the window the framework gives it: the tooltip is drawn by the
// look, at the size the look's getTooltipBounds gives, on a canvas that reaches past that box, so
// that any line the window would cut shows as ink beyond it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace keld::test::ui
{
/** What of the tooltip of `text` falls outside its window when the mouse is at `mouse` in `area`
    (the tooltip window's parent's bounds): the box, and the number of inked pixels drawn beyond
    it to the right or below (0 when every line shows whole). */
struct TooltipFit
{
    juce::Rectangle<int> box;
    int inkOutside = 0;
};

inline TooltipFit tooltipFit (juce::LookAndFeel& look, const juce::String& text, juce::Point<int> mouse,
                              juce::Rectangle<int> area)
{
    constexpr int margin = 64; // the text starts inside the box, so only the right and the bottom can spill
    TooltipFit fit;
    fit.box = look.getTooltipBounds (text, mouse, area);
    const int w = fit.box.getWidth(), h = fit.box.getHeight();
    juce::Image image (juce::Image::ARGB, std::max (1, w + margin), std::max (1, h + margin), true);
    {
        juce::Graphics g (image);
        look.drawTooltip (g, text, w, h);
    }
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = y < h ? w : 0; x < image.getWidth(); ++x)
            fit.inkOutside += pixels.getPixelColour (x, y).getAlpha() > 0 ? 1 : 0;
    return fit;
}
} // namespace keld::test::ui
