// The tower view's module menus. A popup-menu click on the tower view's own surface inside BELLS,
// ROPE, RINGERS or the town strip's module opens its menu: turn the module's switches off or on
// (every other setting stays), or RESET all of its settings, each as one named undo step. A
// module's settings are the tower controls shown inside its area, so a hidden control (a ringer's
// STRUM while its METHOD is not FIRE) is no part of it.

#include "editor/PluginEditor.h"

#include "look/MenuSteps.h"
#include "processor/PluginProcessor.h"
#include "tower/Params.h"

#include <algorithm>

namespace
{
/** The MIDI learn target of a control: its own "midiTarget", else the first one found depth first
    among its children, else -1. */
int learnTargetOf (const juce::Component& c)
{
    if (const auto* v = c.getProperties().getVarPointer ("midiTarget"))
        return (int) *v;
    for (const auto* child : c.getChildren())
        if (const int target = learnTargetOf (*child); target >= 0)
            return target;
    return -1;
}

/** A switch's name in a menu or a label: its table name in upper case, cut before its last " ON". */
juce::String switchName (int row)
{
    const auto name = keld::tarn::getParamSpec (row).name.toUpperCase();
    const int on = name.lastIndexOf (" ON");
    return on >= 0 ? name.substring (0, on) : name;
}

bool isOn (float value) { return value >= 0.5f; }
} // namespace

std::vector<KeldTarnEditor::ModuleZone> KeldTarnEditor::moduleZones() const
{
    return { { "BELLS", bellsPanel, {} }, { "ROPE", ropePanel, {} }, { "RINGERS", ringersPanel, {} }, { "TOWN", townPanel, {} } };
}

void KeldTarnEditor::collectModule (const ModuleZone& zone, std::vector<int>& params, std::vector<int>& switches) const
{
    for (const auto* child : content.getChildren())
    {
        if (! child->isVisible())
            continue;
        const auto b = child->getBounds();
        if (! zone.rect.contains (juce::Point<int> (b.getX() + b.getWidth() / 2, b.getY() + b.getHeight() / 2)))
            continue;

        const int row = learnTargetOf (*child);
        if (row < 0 || row >= keld::tarn::numParams || std::find (params.begin(), params.end(), row) != params.end())
            continue;
        params.push_back (row);

        const auto& spec = keld::tarn::getParamSpec (row);
        if (spec.kind == keld::ParamKind::toggle && spec.id.endsWith ("On"))
            switches.push_back (row);
    }
}

juce::PopupMenu KeldTarnEditor::moduleMenu (const ModuleZone& zone, const std::vector<int>& switches) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (zone.name);
    for (size_t k = 0; k < switches.size(); ++k)
    {
        const auto suffix = switches.size() == 1 ? juce::String() : " " + switchName (switches[k]);
        const auto on = isOn (processorRef.towerRaw[(size_t) switches[k]]->load());
        menu.addItem (100 + (int) k, on ? "TURN OFF" + suffix + "  (every setting stays)" : "TURN ON" + suffix);
    }
    menu.addItem (1, "RESET " + zone.name + "  (back to the start; UNDO takes it back)");
    return menu;
}

void KeldTarnEditor::showModuleMenu (const ModuleZone& zone)
{
    std::vector<int> params, switches;
    collectModule (zone, params, switches);
    if (! zone.params.empty())
        switches = zone.params;
    if (params.empty())
        return;

    keld::tarn::ui::showMenuAtMouse (moduleMenu (zone, switches), *this,
                                     [this, name = zone.name, params, switches] (int result)
                                     {
                                         applyModuleChoice (name, params, switches, result);
                                     });
}

void KeldTarnEditor::applyModuleChoice (const juce::String& name, const std::vector<int>& params,
                                        const std::vector<int>& switches, int result)
{
    auto values = keld::tarn::ui::plainValues (processorRef.towerParams);
    juce::String label;

    if (result == 1)
    {
        for (const int row : params)
            values[(size_t) row] = keld::tarn::getParamSpec (row).defaultValue;
        for (const int row : switches)
            values[(size_t) row] = 1.0f;
        label = "RESET  " + name;
    }
    else if (const auto k = (size_t) (result - 100); result >= 100 && k < switches.size())
    {
        const int row = switches[k];
        const bool wasOn = isOn (values[(size_t) row]);
        values[(size_t) row] = wasOn ? 0.0f : 1.0f;
        label = (switches.size() == 1 ? name : switchName (row)) + (wasOn ? "  OFF" : "  ON");
    }
    else
    {
        return;
    }

    keld::tarn::ui::beginNamedStep (processorRef.apvts, processorRef.undoManager, label);
    processorRef.applyValues (values);
    showStatus (label + (label.endsWith ("OFF") ? "   (EVERY SETTING STAYS)" : "   (UNDO TAKES IT BACK)"));
}
