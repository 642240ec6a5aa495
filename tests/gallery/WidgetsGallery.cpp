// Gallery views of the small widgets: every icon key, the skin button and the take chip.
#include "gallery/Gallery.h"
#include "gallery/Sheet.h"
#include "look/IconKey.h"
#include "look/SkinButton.h"
#include "look/TakeChip.h"

namespace
{
using keld::gallery::Sheet;
using keld::tarn::ui::IconKey;

// Column headings of the sheet, and the names showState reads: "ON HOVER" is toggled and hovered,
// "DISABLED ON" is toggled and disabled.
const juce::StringArray states { "OFF", "HOVER", "DOWN", "ON", "ON HOVER", "DISABLED", "DISABLED ON" };

void showState (juce::Button& button, const juce::String& state)
{
    button.setToggleState (state.contains ("ON") && state != "DISABLED", juce::dontSendNotification);
    button.setEnabled (! state.startsWith ("DISABLED"));
    if (state.contains ("HOVER"))
        button.setState (juce::Button::buttonOver);
    else if (state == "DOWN")
        button.setState (juce::Button::buttonDown);
}

/** A take chip over a real file, so that it shows lit. */
class LitChip : public TakeChip
{
public:
    LitChip()
    {
        // The file gets some content and lastTakeFile returns it, so the chip has a file to show.
        take.getFile().replaceWithText ("MThd");
        lastTakeFile = [this] { return take.getFile(); };
    }

private:
    juce::TemporaryFile take { ".mid" };
};

std::unique_ptr<juce::Component> makeWidgets()
{
    const juce::StringArray rows { "0 RANDOM", "1 UNDO", "2 REDO", "3 HISTORY", "4 RESET", "5 MIDI", "6 SINE",
                                   "SKIN BUTTON", "TAKE CHIP" };
    auto sheet = std::make_unique<Sheet> ("WIDGETS", states, rows, 92, 40);
    // Rows 0 to 6 hold one IconKey kind each, shown in all seven states.
    for (int kind = 0; kind <= 6; ++kind)
        for (int c = 0; c < states.size(); ++c)
            showState (sheet->place (std::make_unique<IconKey> (kind), kind, c, { 32, 26 }), states[c]);
    // The skin button takes only the first three states: OFF, HOVER and DOWN.
    for (int c = 0; c < 3; ++c)
        showState (sheet->place (std::make_unique<SkinButton>(), 7, c, { 26, 26 }), states[c]);

    // A chip whose last take is an empty juce::File, in the OFF column; the lit chip sits in the
    // ON column.
    auto& dim = sheet->place (std::make_unique<TakeChip>(), 8, 0, { 52, 22 });
    dim.lastTakeFile = [] { return juce::File(); };
    sheet->place (std::make_unique<LitChip>(), 8, 3, { 52, 22 });
    return sheet;
}

// A width and height of 0 keep the sheet's own size; it is rendered at scales 1 and 1.75.
const keld::gallery::Registration widgets { { "look-widgets", 0, 0, { 1.0f, 1.75f }, makeWidgets } };
} // namespace
