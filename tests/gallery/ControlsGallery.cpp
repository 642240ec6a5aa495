// Gallery views of the look itself: buttons in every style and state, knobs, linear sliders,
// combo boxes, a popup menu, a tooltip, panels, fields and the text colours.
#include "gallery/Gallery.h"
#include "gallery/KnobCases.h"
#include "gallery/Sheet.h"

namespace
{
using keld::gallery::Sheet;
using keld::tarn::LookAndFeel;

// These captions are also matched by substring below. "ON" turns the toggle on, "HOVER" forces the
// hover state, a "DISABLED" prefix disables the button and "DOWN" forces the pressed state, so
// renaming a column changes what it draws.
const juce::StringArray buttonStates { "OFF", "HOVER", "DOWN", "ON", "ON HOVER", "DISABLED", "DISABLED ON" };

struct ButtonRow
{
    const char* caption;
    const char* style;
    const char* text;
};

// An empty style leaves the "style" property unset, which shows the look's default button.
const ButtonRow buttonRows[] = {
    { "PILL", "pill", "RINGERS" },
    { "ACID", "acid", "HOLD" },
    { "TAB", "tab", "LANES" },
    { "PRESET", "preset", "Evening Peal" },
    { "ICON", "icon", "UNDO" },
    { "NO STYLE", "", "BOB" },
};

std::unique_ptr<juce::Component> makeButtons()
{
    juce::StringArray captions;
    for (const auto& row : buttonRows)
        captions.add (row.caption);
    auto sheet = std::make_unique<Sheet> ("BUTTONS", buttonStates, captions, 112, 44);
    for (int r = 0; r < (int) std::size (buttonRows); ++r)
        for (int c = 0; c < buttonStates.size(); ++c)
        {
            auto button = std::make_unique<juce::TextButton> (buttonRows[r].text);
            if (*buttonRows[r].style != 0)
                button->getProperties().set ("style", buttonRows[r].style);
            const auto& state = buttonStates[c];
            // For example, "ON HOVER" is toggled on, enabled and forced to hover, while "DISABLED
            // ON" is toggled on but disabled.
            button->setToggleState (state.contains ("ON") && state != "DISABLED", juce::dontSendNotification);
            button->setEnabled (! state.startsWith ("DISABLED"));
            // No pointer is ever over these buttons, so hover and pressed are set directly on the
            // button once it has been placed.
            auto& placed = sheet->place (std::move (button), r, c, { 96, 26 });
            if (state.contains ("HOVER"))
                placed.setState (juce::Button::buttonOver);
            else if (state == "DOWN")
                placed.setState (juce::Button::buttonDown);
        }
    return sheet;
}

using keld::gallery::KnobCase;

const KnobCase knobCases[] = {
    { "0", 0.0, false, true },         { "0.3", 0.3, false, true },      { "1", 1.0, false, true },
    { "BIPOLAR 0.5", 0.5, true, true }, { "BIPOLAR 0.2", 0.2, true, true }, { "BIPOLAR 0.85", 0.85, true, true },
    { "DISABLED 0.6", 0.6, false, false },
};

std::unique_ptr<juce::Component> makeKnobs()
{
    juce::StringArray columns;
    for (const auto& k : knobCases)
        columns.add (k.caption);
    // Each pair is a row caption and the square pixel size each knob in that row is placed at.
    const std::pair<const char*, int> sizes[] = { { "SMALL 40", 40 }, { "SMALL 60 (56)", 60 }, { "BIG 61 (57)", 61 }, { "BIG 84", 84 } };
    // The row captions are built from the four sizes in the same order, so the captions line up
    // with sizes[r].
    auto sheet = std::make_unique<Sheet> ("KNOBS", columns, juce::StringArray { sizes[0].first, sizes[1].first, sizes[2].first, sizes[3].first }, 104, 100);
    for (int r = 0; r < (int) std::size (sizes); ++r)
        for (int c = 0; c < (int) std::size (knobCases); ++c)
            sheet->place (keld::gallery::makeKnob (knobCases[c]), r, c, { sizes[r].second, sizes[r].second });
    return sheet;
}

std::unique_ptr<juce::Component> makeSliders()
{
    // Every slider's range ends at 1.0 and only the minimum changes. The three values fill the
    // LOW, MIDDLE and HIGH columns.
    struct Row
    {
        const char* caption;
        double minimum;
        double values[3];
        bool enabled;
    };
    const Row rows[] = {
        { "0 TO 1", 0.0, { 0.0, 0.35, 1.0 }, true },
        { "-1 TO 1", -1.0, { 0.0, -0.5, 0.7 }, true },
        { "DISABLED", 0.0, { 0.2, 0.5, 0.9 }, false },
    };
    auto sheet = std::make_unique<Sheet> ("SLIDERS", juce::StringArray { "LOW", "MIDDLE", "HIGH" },
                                          juce::StringArray { rows[0].caption, rows[1].caption, rows[2].caption }, 200, 44);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            auto slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
            slider->setRange (rows[r].minimum, 1.0);
            slider->setValue (rows[r].values[c], juce::dontSendNotification);
            slider->setEnabled (rows[r].enabled);
            sheet->place (std::move (slider), r, c, { 180, 24 });
        }
    return sheet;
}

/** A popup menu as the look draws it, without opening a window. */
class MenuPicture : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        // A reference dynamic_cast throws std::bad_cast unless the component uses this look, so
        // the picture works only under it.
        auto& look = dynamic_cast<LookAndFeel&> (getLookAndFeel());
        look.drawPopupMenuBackground (g, getWidth(), getHeight());
        // Rows are taken from the top of the area inside the border: a 24-pixel header, four
        // 24-pixel items, a 10-pixel separator and one last 24-pixel item.
        const int border = look.getPopupMenuBorderSize();
        auto area = getLocalBounds().reduced (border);
        look.drawPopupMenuSectionHeader (g, area.removeFromTop (24), "MIDI LEARN");
        const std::tuple<const char*, bool, bool, bool> items[] = {
            { "LEARN TEMPO", true, false, false }, { "FORGET TEMPO", true, true, false },
            { "CANCEL LEARNING", false, false, false }, { "LISTEN ON CHANNEL 1", true, false, true } };
        // Arguments to drawPopupMenuItem, in order: separator, active, highlighted, ticked, has
        // submenu, text, shortcut text, icon and text colour. The four items mix inactive,
        // highlighted and ticked states.
        for (const auto& [text, active, highlighted, ticked] : items)
            look.drawPopupMenuItem (g, area.removeFromTop (24), false, active, highlighted, ticked, false, text, {}, nullptr, nullptr);
        // An area 10 pixels high drawn as a separator.
        look.drawPopupMenuItem (g, area.removeFromTop (10), true, false, false, false, false, {}, {}, nullptr, nullptr);
        // The last item is drawn as having a submenu, so it shows the submenu arrow.
        look.drawPopupMenuItem (g, area.removeFromTop (24), false, true, false, false, true, "PROGRAM CHANGE", {}, nullptr, nullptr);
    }
};

/** A tooltip as the look draws it, at the size the look gives it. */
class TooltipPicture : public juce::Component
{
public:
    explicit TooltipPicture (juce::String tip) : text (std::move (tip)) {}

    void paint (juce::Graphics& g) override
    {
        auto& look = dynamic_cast<LookAndFeel&> (getLookAndFeel());
        // Only the size the look would give the tooltip is used; its position is reset to the
        // corner.
        const auto bounds = look.getTooltipBounds (text, { 0, 0 }, getLocalBounds()).withPosition (0, 0);
        look.drawTooltip (g, text, bounds.getWidth(), bounds.getHeight());
    }

private:
    juce::String text;
};

std::unique_ptr<juce::Component> makeMenus()
{
    auto sheet = std::make_unique<Sheet> ("MENUS", juce::StringArray { "ENABLED", "DISABLED", "EMPTY" },
                                          juce::StringArray { "COMBO BOX", "POPUP MENU", "TOOLTIP" }, 230, 190);
    for (int c = 0; c < 3; ++c)
    {
        auto box = std::make_unique<juce::ComboBox>();
        box->addItemList ({ "GRANDSIRE", "PLAIN BOB", "STEDMAN" }, 1);
        // Item ids start at 1, so id 2 selects PLAIN BOB. The EMPTY column selects nothing and
        // shows the METHOD text, and column 1 is disabled.
        if (c < 2)
            box->setSelectedId (2, juce::dontSendNotification);
        box->setTextWhenNothingSelected ("METHOD");
        box->setEnabled (c != 1);
        sheet->place (std::move (box), 0, c, { 150, 26 });
    }
    // The height is 24 × 6 + 10 + 8, the menu's rows and separator plus 8 pixels left over for the
    // border.
    sheet->place (std::make_unique<MenuPicture>(), 1, 0, { 200, 24 * 6 + 10 + 8 });
    // A long tip that must wrap beside a short one, so the look's sizing is seen at both extremes.
    sheet->place (std::make_unique<TooltipPicture> ("GAP: the open handstroke, a beat of air before every other row, as a real tower rings"),
                  2, 0, { 214, 120 });
    sheet->place (std::make_unique<TooltipPicture> ("RANDOM: roll the parts"), 2, 1, { 214, 120 });
    return sheet;
}

/** Panels, fields and text in every colour the painters use. */
class PanelsPicture : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        // The palette is read on every paint, so the picture follows whichever skin is current.
        const auto& p = keld::tarn::currentPalette();
        LookAndFeel::drawBackground (g, getLocalBounds());
        LookAndFeel::drawPanel (g, { 16, 16, 330, 200 }, 10.0f, "BELLS");
        // A title too long for its panel, to show how it is cut; the panel after it has an empty
        // title.
        LookAndFeel::drawPanel (g, { 362, 16, 330, 200 }, 4.0f, "A TITLE FAR TOO LONG FOR THE PANEL THAT HOLDS IT, SO IT ENDS IN AN ELLIPSIS");
        LookAndFeel::drawPanel (g, { 708, 16, 176, 200 }, 0.0f, {});

        LookAndFeel::drawField (g, { 40, 60, 120, 26 }, false);
        LookAndFeel::drawField (g, { 180, 60, 120, 26 }, true);
        g.setFont (LookAndFeel::font (12.5f));
        g.setColour (keld::tarn::secondaryText (p));
        g.drawText ("FIELD", juce::Rectangle<float> (40, 60, 120, 26), juce::Justification::centred);
        g.drawText ("HIGHLIGHTED", juce::Rectangle<float> (180, 60, 120, 26), juce::Justification::centred);

        const std::pair<const char*, juce::Colour> swatches[] = {
            { "TEXT", p.text }, { "SECONDARY", keld::tarn::secondaryText (p) }, { "QUIET", keld::tarn::quietText (p) },
            { "ACCENT", p.accent }, { "ACCENT 2", p.accent2 } };
        // Swatches go down 22 pixels apart from y 100 (100, 122, 144, 166, 188), each name written
        // in its own colour.
        float y = 100.0f;
        for (const auto& [name, colour] : swatches)
        {
            g.setColour (colour);
            g.drawText (name, juce::Rectangle<float> (40, y, 260, 20), juce::Justification::centredLeft);
            y += 22.0f;
        }

        g.setColour (p.text);
        float hy = 60.0f;
        for (float size : { 11.0f, 12.5f, 15.0f, 22.0f })
        {
            g.setFont (LookAndFeel::heading (size));
            // juce::String with one decimal place writes labels such as "HEADING 12.5". Rows step
            // 34 pixels from y 60.
            g.drawText ("HEADING " + juce::String (size, 1), juce::Rectangle<float> (386, hy, 290, 30), juce::Justification::centredLeft);
            hy += 34.0f;
        }
    }
};

const keld::gallery::Registration buttons { { "look-buttons", 0, 0, { 1.0f }, makeButtons } };
const keld::gallery::Registration knobs { { "look-knobs", 0, 0, { 1.0f }, makeKnobs } };
const keld::gallery::Registration sliders { { "look-sliders", 0, 0, { 1.0f }, makeSliders } };
const keld::gallery::Registration menus { { "look-menus", 0, 0, { 1.0f }, makeMenus } };
// PanelsPicture never sets its own size and paints at fixed coordinates reaching x 884 and y 216.
// Its registration alone gives a size and a second scale, and its lambda converts to the base
// unique_ptr type.
const keld::gallery::Registration panels { { "look-panels", 900, 232, { 1.0f, 1.75f },
                                             [] { return std::unique_ptr<juce::Component> (std::make_unique<PanelsPicture>()); } } };
} // namespace
