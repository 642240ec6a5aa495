// The harp page's module menu: a popup-menu click on the empty surface of a module switches the
// module on or off or sets all its settings back to their defaults, each as one named undo step.

#include "harp_ui/HarpPage.h"

#include "look/MenuSteps.h"
#include "look/PopupClick.h"
#include "processor/PluginProcessor.h"

#include <numeric>

namespace keld::rowandel::ui
{
namespace
{
/** The rows first..last, both included. */
std::vector<int> rows (int first, int last)
{
    // The vector holds last - first + 1 values counting up from first. For example, rows (28, 31)
    // gives {28, 29, 30, 31}.
    std::vector<int> r ((size_t) (last - first + 1));
    std::iota (r.begin(), r.end(), first);
    return r;
}

// area is a pointer to a HarpPage member, so the one static table reads each page's current
// rectangle. An onParam of -1 means the module has no on/off row.
struct ModuleRow
{
    int page;                               // the page that shows it, allPages for every page
    const char* name;
    juce::Rectangle<int> HarpPage::*area;
    std::vector<int> params;
    int onParam;
};

const std::vector<ModuleRow>& moduleTable()
{
    // THE HAND's list skips row 6, so resetting THE HAND leaves that row unchanged.
    static const std::vector<ModuleRow> table {
        { HarpPage::allPages,       "THE HAND",  &HarpPage::handArea,  { 0, 1, 2, 3, 4, 5, 7, 8, 9, 10 }, -1 },
        { HarpPage::timeArcPage,    "TIME",      &HarpPage::timeArea,  rows (28, 31), -1 },
        { HarpPage::timeArcPage,    "KEY",       &HarpPage::keyArea,   rows (32, 33), -1 },
        { HarpPage::timeArcPage,    "ARC",       &HarpPage::arcArea,   rows (34, 41), 34 },
        { HarpPage::handsCanonPage, "TWO HANDS", &HarpPage::handsArea, rows (42, 45), 42 },
        { HarpPage::handsCanonPage, "CANON",     &HarpPage::canonArea, rows (46, 51), 46 },
        { HarpPage::handsCanonPage, "OPEN",      &HarpPage::openArea,  rows (61, 62), -1 },
        { HarpPage::midiPage,       "MIDI",      &HarpPage::midiArea,  rows (63, 68), -1 },
    };
    return table;
}

bool isOn (const KeldTarnProcessor& processor, int row)
{
    // A raw value above 0.5 counts as on.
    return processor.harpRaw[(size_t) row]->load() > 0.5f;
}
} // namespace

// Only THE HAND, which is on allPages, and the modules of the current page are listed, in table
// order.
std::vector<HarpPage::Module> HarpPage::modules() const
{
    std::vector<Module> list;
    for (const auto& row : moduleTable())
        if (row.page == allPages || row.page == page)
            list.push_back ({ row.name, this->*row.area, row.params, row.onParam });
    return list;
}

// The first module in table order whose area contains the click gets the menu. Clicks outside
// every area do nothing.
void HarpPage::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on a control are the control's; only a popup click on the page's own surface counts.
    if (! keld::tarn::ui::isPopupClick (e) || e.eventComponent != this)
        return;

    const auto position = e.getPosition();
    for (const auto& module : modules())
    {
        if (module.area.contains (position))
        {
            showModuleMenu (module);
            return;
        }
    }
}

juce::PopupMenu HarpPage::moduleMenu (const Module& module) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (module.name);
    // Item 1 appears only for modules with an on/off row. Its text reflects the value at the
    // moment the menu is built.
    if (module.onParam != -1)
        menu.addItem (1, isOn (processor, module.onParam) ? "TURN OFF  (every setting stays)" : "TURN ON");
    menu.addItem (2, "RESET " + module.name + "  (one undo step)");
    return menu;
}

void HarpPage::showModuleMenu (const Module& module)
{
    // The name, rows and on row are captured by value because the Module belongs to a temporary
    // list from modules(), which is gone by the time the menu returns.
    keld::tarn::ui::showMenuAtMouse (moduleMenu (module), *this,
        [this, name = module.name, params = module.params, onParam = module.onParam] (int result)
        {
            applyModuleChoice (name, params, onParam, result);
        });
}

void HarpPage::applyModuleChoice (const juce::String& name, const std::vector<int>& params, int onParam, int result)
{
    juce::String label, status;
    // The values start as the full current set, so only the rows changed below differ when the
    // whole set is applied at once.
    auto values = keld::tarn::ui::plainValues (processor.harpParams);

    // If the menu is dismissed or returns any other result, the function returns before an undo
    // step is begun.
    if (result == 1 && onParam >= 0 && onParam < numParams)
    {
        const bool wasOn = isOn (processor, onParam);
        values[(size_t) onParam] = wasOn ? 0.0f : 1.0f;
        label = name + (wasOn ? "  OFF" : "  ON");
        status = wasOn ? name + "  OFF  |  EVERY SETTING KEPT" : name + "  ON";
    }
    else if (result == 2)
    {
        for (int row : params)
            values[(size_t) juce::jlimit (0, numParams - 1, row)] = getParamSpec (row).defaultValue;
        label = "RESET  " + name;
        status = "RESET  |  " + name + "  |  UNDO TAKES IT BACK";
    }
    else
    {
        return;
    }

    // The step is named before the values are written, so the whole change forms one undo step
    // under this label.
    keld::tarn::ui::beginNamedStep (processor.apvts, processor.undoManager, label);
    processor.applyHarpValues (values);

    // onStatus may be empty, in which case no status is shown.
    if (onStatus)
        onStatus (status);
}
} // namespace keld::rowandel::ui
