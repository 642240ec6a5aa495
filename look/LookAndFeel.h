#pragma once

#include "look/WindowOnly.h"

#include "look/LookAndFeelBackground.h"
#include "look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace keld::tarn
{
/** The look of every control of the window, in the current skin.

    The editor owns one, makes it its own and the desktop's default look-and-feel
    (`juce::LookAndFeel::setDefaultLookAndFeel`), so popup menus, alert windows and every font
    made with default options draw in the embedded Saira face; it hands the default back before
    the look is destroyed. After `setCurrentSkin` call `applyColours` and repaint.

    Painters call the static helpers (`font`, `heading`, `drawField`, `drawPanel`,
    `drawBackground`, `tooltipLayout`); they read the current palette at the moment they draw.

    Controls choose their drawing through component properties:
      - buttons: "style" = "pill" (default), "tab", "preset", "icon" or "acid";
      - rotary sliders: "bipolar" = true to fill from the middle of the arc.
*/
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Loads the text face (Saira Condensed SemiBold, embedded) as this look's default
        sans-serif typeface and applies the current skin's colours. */
    LookAndFeel();
    ~LookAndFeel() override;

    /** The text face at height max(14, size), extra kerning 0.06. */
    static juce::Font font (float size);

    /** KELD: `font(size)`. SPACE: the display face (Syncopate Bold, embedded) at height
        max(8.658009, 0.72 * size), extra kerning 0.18. */
    static juce::Font heading (float size);

    /** A control's field: SPACE a translucent well with a thin accent outline (corner 3), KELD a
        pill in `face`, brighter when highlighted. */
    static void drawField (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted);

    /** A panel with an optional title (cornerRadius is KELD's; SPACE uses 3 and corner marks). */
    static void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, const juce::String& title);

    /** A component's background; only the width and height of `area` are used. In SPACE it is
        copied from the desktop's default look's image of it where the context allows (see
        `BackgroundCache`): the editor's look, which holds at most two such images. */
    static void drawBackground (juce::Graphics& g, juce::Rectangle<int> area);

    /** A tooltip's text laid out in 14 px `text`, wrapped by word, with balanced lines. */
    static juce::TextLayout tooltipLayout (const juce::String& text, float maxWidth);

    /** A tooltip as it is drawn: its text laid out and the size of the box around it, the text
        inset `tooltipInset` from its left and right edges and `tooltipInset.y` from its top and
        bottom. */
    struct TooltipBox
    {
        juce::TextLayout text;
        int width = 0, height = 0;
    };
    static constexpr juce::Point<int> tooltipInset { 11, 8 };

    /** The tooltip of `text` in a box at most `maxWidth` wide: the text laid out at most 300 px
        wide, the box as wide as its lines; when that box would be wider than `maxWidth`, the text
        laid out at `maxWidth` less the insets and the box `maxWidth` wide. The window's box
        (`getTooltipBounds`) and the drawing (`drawTooltip`, given that box's width) both come
        from here, so the lines drawn are the lines measured: `tooltipBox (text, box.width)` lays
        out the same lines as the call that gave `box`. */
    static TooltipBox tooltipBox (const juce::String& text, int maxWidth);

    /** Sets the framework colour ids (windows, menus, tooltips, alerts, text editors, text
        buttons, bubbles) from the current skin's palette. */
    void applyColours();

    /** The images of SPACE's background this look keeps (read only, for inspection). */
    const BackgroundCache& backgroundCache() const noexcept { return backgrounds; }

    //==============================================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    int getPopupMenuBorderSize() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    juce::Typeface::Ptr textFace;
    BackgroundCache backgrounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace keld::tarn
