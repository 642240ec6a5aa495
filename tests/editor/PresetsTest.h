#pragma once
// The preset tests' fixture: an editor over a processor, with the user and sibling preset folders
// emptied for every test, files written into them, the menu as it would open now, and the open
// dialogs and questions found on the (virtual) display.

#include "EditorTest.h"

#include "editor/Presets.h"
#include "processor/ProgramList.h"

#include <functional>
#include <string>
#include <vector>

namespace keld::test
{
class PresetsTest : public EditorTest
{
protected:
    PresetsTest()
    {
        userFolder().deleteRecursively();
        siblingFolder().deleteRecursively();
    }

    ~PresetsTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
    }

    static juce::File userFolder() { return KeldTarnProcessor::getUserPresetFolder(); }
    static juce::File siblingFolder() { return KeldTarnProcessor::getRowandelPresetFolder(); }

    /** `folder`'s child called `name` exactly, as a listing or a dialog gives it (a "~" or ".."
        in it is read as part of the name, never as a path). */
    static juce::File literalChild (const juce::File& folder, const juce::String& name)
    {
        return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
    }

    /** Writes `bytes` as `file`, making its folder. */
    static juce::File writeBytes (const juce::File& file, const std::string& bytes)
    {
        file.getParentDirectory().createDirectory();
        if (bytes.empty()) // the framework would delete the file instead
        {
            file.deleteFile();
            file.create();
        }
        else
            file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    /** A user preset naming only the tower's TEMPO (every other tower row at its default). */
    static std::string tempoPreset (int tempo)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KELD_TARN><PARAM id=\"tempo\" value=\""
               + std::to_string (tempo) + "\"/></KELD_TARN>\r\n";
    }

    static juce::Array<juce::File> userListing()
    {
        return keld::tarn::presets::listFolder (userFolder(), "*.tarn");
    }

    static juce::Array<juce::File> siblingListing()
    {
        return keld::tarn::presets::listFolder (siblingFolder(), "*.rowandel");
    }

    /** The preset menu as a click would open it now. */
    juce::PopupMenu menuNow()
    {
        return keld::tarn::presets::makeMenu (processor().getCurrentProgram(), processor().currentHeld.name,
                                              userListing(), siblingListing());
    }

    /** Chooses item `id` of the menu as it would open now. */
    void choose (KeldTarnEditor& editor, int id)
    {
        editor.presetMenuHandler (userListing(), siblingListing()) (id);
    }

    /** The whole sound as the state tree's text (parameters, name, program, material, lanes). */
    juce::String sound()
    {
        return processor().makeStateTree().toXmlString();
    }

    int undoSteps() { return processor().undoManager.getUndoDescriptions().size(); }

    /** The first component of `Type` inside `root` (depth first), or nullptr. */
    template <typename Type>
    static Type* findInside (juce::Component& root)
    {
        if (auto* found = dynamic_cast<Type*> (&root))
            return found;
        for (auto* child : root.getChildren())
            if (auto* found = findInside<Type> (*child))
                return found;
        return nullptr;
    }

    /** The button of `window` whose text is `text`, or nullptr. */
    static juce::Button* buttonNamed (juce::Component& window, const juce::String& text)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&window); button != nullptr && button->getButtonText() == text)
            return button;
        for (auto* child : window.getChildren())
            if (auto* found = buttonNamed (*child, text))
                return found;
        return nullptr;
    }
};

/** Every item of `menu` (submenus walked into), as the player would see them. */
struct MenuEntry
{
    juce::String text;
    int id = 0;
    bool ticked = false, header = false, separator = false, submenu = false;
    int depth = 0;
};

inline void walkMenu (const juce::PopupMenu& menu, std::vector<MenuEntry>& out, int depth = 0)
{
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        const auto& item = it.getItem();
        out.push_back ({ item.text, item.itemID, item.isTicked, item.isSectionHeader, item.isSeparator,
                         item.subMenu != nullptr, depth });
        if (item.subMenu != nullptr)
            walkMenu (*item.subMenu, out, depth + 1);
    }
}

inline std::vector<MenuEntry> walkMenu (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> out;
    walkMenu (menu, out);
    return out;
}

/** The items directly inside the submenu titled `title` of `menu` (none when it is missing). */
inline std::vector<MenuEntry> submenuItems (const juce::PopupMenu& menu, const juce::String& title)
{
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
        if (it.getItem().text == title && it.getItem().subMenu != nullptr)
        {
            std::vector<MenuEntry> out;
            juce::PopupMenu::MenuItemIterator inner (*it.getItem().subMenu);
            while (inner.next())
                out.push_back ({ inner.getItem().text, inner.getItem().itemID, inner.getItem().isTicked });
            return out;
        }
    return {};
}

/** The id of the item called `text` directly inside submenu `title`, or 0. */
inline int idOf (const juce::PopupMenu& menu, const juce::String& title, const juce::String& text)
{
    for (const auto& entry : submenuItems (menu, title))
        if (entry.text == text)
            return entry.id;
    return 0;
}
} // namespace keld::test
