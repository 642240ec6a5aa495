// The view menu behind the header's skin key: the two skins and seven window sizes. A skin chosen
// there is the whole window's at once; a size resizes the editor where it stands. Both are stored
// in the editor's settings file at once ("skin", "scale"); a size dragged by the corner is not.

#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace
{
using keld::tarn::Skin;

/** The skin items: id, text, skin. */
struct SkinItem
{
    int id;
    const char* text;
    Skin skin;
};

const SkinItem skinItems[] = {
    { 1, "SPACE", Skin::space },
    { 2, "KELD", Skin::keld },
};

/** The size items' ids: the first size factor's, then one more for each. */
constexpr int firstSizeId = 10;

/** The window's scale as the menu reads it: its width over the content's. */
double scaleOf (const juce::Component& editor)
{
    return editor.getWidth() / (double) KeldTarnEditor::contentWidth;
}

/** `value` as the shortest text that reads back as exactly `value` (the framework's own text for a
    double drops the last digit of some, 1.3f among them). */
juce::String exactText (double value)
{
    char text[32];
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    return juce::String (text, (size_t) (end - text));
}

juce::String percentText (float factor)
{
    return juce::String (std::lround (factor * 100.0f)) + " %";
}
} // namespace

juce::PopupMenu KeldTarnEditor::viewMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("SKIN");
    for (const auto& item : skinItems)
        menu.addItem (item.id, item.text, true, keld::tarn::currentSkin() == item.skin);

    menu.addSectionHeader ("SIZE  (or drag the bottom-right corner)");
    const double scale = scaleOf (*this);
    for (size_t k = 0; k < viewScales.size(); ++k)
        menu.addItem (firstSizeId + (int) k, percentText (viewScales[k]), true, std::abs (scale - viewScales[k]) < 0.02);
    return menu;
}

void KeldTarnEditor::showViewMenu()
{
    viewMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&skinButton), viewMenuHandler());
}

std::function<void (int)> KeldTarnEditor::viewMenuHandler()
{
    return [safe = juce::Component::SafePointer<KeldTarnEditor> (this), factors = viewScales] (int id) {
        if (safe == nullptr || id < 1)
            return;

        for (const auto& item : skinItems)
            if (item.id == id)
                safe->applySkin (item.skin);

        if (id < firstSizeId || id >= firstSizeId + (int) factors.size())
            return;

        const float factor = std::clamp (factors[(size_t) (id - firstSizeId)], 0.7f, 1.75f);
        const auto size = keld::tarn::settings::windowSize (factor);
        safe->setSize (size.x, size.y);
        if (safe->settings != nullptr)
        {
            safe->settings->setValue ("scale", exactText ((double) factor));
            safe->settings->saveIfNeeded();
        }
    };
}
