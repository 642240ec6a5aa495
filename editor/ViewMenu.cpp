// The view menu behind the header's skin key: the two skins and seven window sizes. A skin chosen
// there is the whole window's at once; a size resizes the editor where it stands. Both are stored
// in the editor's settings file at once ("skin", "scale"; a size dragged by the corner is stored
// as the window takes it, see ContentLayout.cpp). A size whose window would not fit on the work
// area of the screen the window is on is greyed and cannot be chosen: the view menu, the header
// and the corner would otherwise end up off the screen, out of reach.

#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"

#include <algorithm>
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

/** Whether the window fits on its screen with the editor at `size`: always while the editor is in
    no window on the desktop (nothing to measure it against). */
bool fitsOnItsScreen (const juce::Component& editor, juce::Point<int> size)
{
    const auto room = keld::tarn::settings::roomOf (editor);
    return ! room || keld::tarn::settings::fits (size, *room);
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
        menu.addItem (firstSizeId + (int) k, percentText (viewScales[k]),
                      fitsOnItsScreen (*this, keld::tarn::settings::windowSize (viewScales[k])),
                      std::abs (scale - viewScales[k]) < 0.02);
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
        if (! fitsOnItsScreen (*safe, size))
            return; // greyed in the menu; the window may have moved to a smaller screen since
        safe->setSize (size.x, size.y);
        if (safe->settings != nullptr)
        {
            safe->settings->setValue ("scale", keld::tarn::settings::scaleText ((double) factor));
            safe->settings->saveIfNeeded();
        }
    };
}
