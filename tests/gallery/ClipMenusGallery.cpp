// Gallery views of the tower view's own menus: a loom card's menu with its LENGTH submenu (the
// card's length ticked), the town strip's menu of MIDI clips with clip bells loaded, and the menu a
// dropped MIDI file opens.
#include "editor/EditorRig.h"
#include "gallery/DrawnMenu.h"
#include "gallery/Gallery.h"
#include "tower/Params.h"

namespace
{
using keld::gallery::DrawnMenu;

/** The card menu of ringer B, whose own card of eight steps plays (CARD MINE), with its LENGTH
    submenu drawn beside it. */
class CardMenuView : public juce::Component
{
public:
    explicit CardMenuView (KeldTarnEditor& editor)
        : menu (editor.loomMenu (1)), lengths (submenu (editor.loomMenu (1), "LENGTH"))
    {
        addAndMakeVisible (menu);
        addAndMakeVisible (lengths);
        lengths.setTopLeftPosition (menu.getRight() + 4, 24);
        setSize (lengths.getRight(), std::max (menu.getBottom(), lengths.getBottom()));
    }

private:
    static juce::PopupMenu submenu (const juce::PopupMenu& menu, const juce::String& title)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == title && it.getItem().subMenu != nullptr)
                return *it.getItem().subMenu;
        return {};
    }

    DrawnMenu menu, lengths;
};

std::unique_ptr<juce::Component> makeCardMenu()
{
    keld::test::keepCurrentSkin();
    keld::test::EditorOnProcessor rig;
    auto& editor = rig.open();
    rig.processor.currentHeld.material.cards[1] = { { 2, 1, 0, 1, 2, 0, 1, 1 }, 8 };
    keld::test::setTower (rig.processor, keld::tarn::ringerRow (1, keld::tarn::fieldCard), (float) keld::tarn::CardKind::mine);
    return std::make_unique<CardMenuView> (editor);
}

std::unique_ptr<juce::Component> makeTownMenu()
{
    keld::test::keepCurrentSkin();
    keld::test::EditorOnProcessor rig;
    auto& editor = rig.open();
    rig.processor.currentHeld.material.bells = { 76, 72, 69, 64 };
    return std::make_unique<DrawnMenu> (editor.townMenu());
}

std::unique_ptr<juce::Component> makeClipMenu()
{
    keld::test::keepCurrentSkin();
    keld::test::EditorOnProcessor rig;
    return std::make_unique<DrawnMenu> (rig.open().clipMenu (juce::File ("/clips/Evensong Groove.mid")));
}

const keld::gallery::Registration cardMenu { { "card-menu", 0, 0, { 1.0f }, makeCardMenu } };
const keld::gallery::Registration townMenu { { "town-clips-menu", 0, 0, { 1.0f }, makeTownMenu } };
const keld::gallery::Registration clipMenu { { "dropped-clip-menu", 0, 0, { 1.0f }, makeClipMenu } };
} // namespace
