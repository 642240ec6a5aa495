// Gallery views of the view menu behind the skin key, as it opens over a window of 700, 1000 and
// 1750 pixels (the menu grows with the window; the current skin and the window's size ticked).
#include "editor/EditorRig.h"
#include "gallery/DrawnMenu.h"
#include "gallery/Gallery.h"

namespace
{
std::unique_ptr<juce::Component> makeMenu (int width)
{
    keld::test::keepCurrentSkin();
    keld::test::EditorOnProcessor rig;
    return std::make_unique<keld::gallery::DrawnMenu> (rig.open (width).viewMenu());
}

const keld::gallery::Registration menu70 { { "view-menu-070", 0, 0, { 0.7f }, [] { return makeMenu (700); } } };
const keld::gallery::Registration menu100 { { "view-menu-100", 0, 0, { 1.0f }, [] { return makeMenu (1000); } } };
const keld::gallery::Registration menu175 { { "view-menu-175", 0, 0, { 1.75f }, [] { return makeMenu (1750); } } };
} // namespace
