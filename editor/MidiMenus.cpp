// The MIDI LEARN menu of a control and the MIDI menu of the header's MIDI key (see MidiMenus.h).

#include "editor/MidiMenus.h"

#include "editor/PluginEditor.h"
#include "processor/MidiMap.h"
#include "processor/PluginProcessor.h"
#include "processor/FrameServices.h"

#include <algorithm>
#include <vector>

namespace keld::tarn::ui
{
namespace
{
// The same item text and the same effect (clearing the waiting target) appear in both the learn
// menu and the links menu.
const char* const cancelText = "CANCEL MIDI LEARN";

// A learn is waiting while the map's learn target is zero or more; -1 means nothing waits, which
// is what every cancel path stores.
bool learnWaits (const KeldTarnProcessor& processor)
{
    return processor.midiMap->learnTarget.load() >= 0;
}

// Channel 0 stands for every channel; 1 to 16 are shown as their own numbers, so 0 reads "OMNI"
// and 5 reads "5".
juce::String channelName (int channel)
{
    return channel == 0 ? juce::String ("OMNI") : juce::String (channel);
}

/** Shows `menu` asynchronously at `target`; a dismissed menu (0) answers nothing. */
void showAt (juce::PopupMenu menu, juce::Component* target, std::function<void (int)> chosen)
{
    // The menu is taken by value, so it stays with the asynchronous call. A dismissed menu gives
    // 0, which never reaches `chosen`; every handler therefore only sees real item ids.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                        [chosen = std::move (chosen)] (int result)
                        {
                            if (result != 0)
                                chosen (result);
                        });
}

void addLinks (juce::PopupMenu& menu, const KeldTarnProcessor& processor, const std::vector<keld::MidiMap::Link>& links)
{
    // At most maxListedLinks rows are written. Any links past that become one summary row.
    const int listed = std::min ((int) links.size(), maxListedLinks);
    for (int i = 0; i < listed; ++i)
    {
        const auto& link = links[(size_t) i];
        // Every listed row shares one id and is disabled, so the list is only a display and can
        // never come back as a choice.
        menu.addItem (linkIds::listed, "CC " + juce::String (link.cc) + "  ch " + juce::String (link.channel) + "   >   "
                                           + processor.describeMidiTarget (link.target),
                      false);
    }
    // With the cap plus 3 links, the summary row reads "... and 3 more".
    if ((int) links.size() > maxListedLinks)
        menu.addItem (linkIds::listed, "... and " + juce::String ((int) links.size() - maxListedLinks) + " more", false);
    if (links.empty())
        menu.addItem (linkIds::listed, "Nothing learned yet", false);
}

void addSettings (juce::PopupMenu& menu, const KeldTarnProcessor& processor)
{
    const int channel = processor.midiSettings.channel.load();
    juce::PopupMenu channels;
    // Each channel's id is its number added to linkIds::omni (OMNI +0, CHANNEL 16 +16).
    // applyMidiLinksChoice subtracts the same base to get back 0 to 16. The tick marks the channel
    // currently stored.
    channels.addItem (linkIds::omni, "OMNI  (every channel)", true, channel == 0);
    for (int n = 1; n <= 16; ++n)
        channels.addItem (linkIds::omni + n, "CHANNEL " + juce::String (n), true, channel == n);

    menu.addSectionHeader ("MIDI SETTINGS  (kept with the project)");
    menu.addSubMenu ("LISTENS ON:  " + channelName (channel), channels);
    menu.addItem (linkIds::programChange, "PROGRAM CHANGE PICKS PRESETS", true, processor.midiSettings.programChange.load());
    // The PORTS item is enabled only in the standalone with frame services present. Otherwise a
    // disabled note stands in its place.
    if (offersPorts (processor))
        menu.addItem (linkIds::ports, "PORTS ...  (the standalone's audio and MIDI devices)");
    else
        menu.addItem (linkIds::hostPorts, "PORTS: the host's (in a DAW or DUNHALO, the host routes MIDI)", false);
}
} // namespace

//==================================================================================================
int firstLinkSlot (const keld::MidiMap& map, int target)
{
    // Slots store target + 1, so the match is against target + 1, not target. The first match
    // wins, and -1 means the target has no link.
    for (int slot = 0; slot < keld::MidiMap::numSlots; ++slot)
        if (map.linkSlots[(size_t) slot].load() == target + 1)
            return slot;
    return -1;
}

juce::PopupMenu learnMenu (const KeldTarnProcessor& processor, int target)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (processor.describeMidiTarget (target) + "  |  MIDI");
    menu.addItem (learnIds::learn, "MIDI LEARN  -  then move a knob or fader on your controller");
    // The slot index packs controller and channel as channel block times numControllers plus CC.
    // The remainder gives the CC, and the quotient plus one gives the 1-based channel.
    if (const int slot = firstLinkSlot (*processor.midiMap, target); slot >= 0)
        menu.addItem (learnIds::forget, "FORGET MIDI  (CC " + juce::String (slot % keld::MidiMap::numControllers)
                                            + ", channel " + juce::String (slot / keld::MidiMap::numControllers + 1) + ")");
    if (learnWaits (processor))
        menu.addItem (learnIds::cancel, cancelText);
    return menu;
}

void applyLearnChoice (KeldTarnProcessor& processor, int target, int result, const StatusFunction& status)
{
    auto& map = *processor.midiMap;
    const auto name = processor.describeMidiTarget (target);
    // Ids this menu never adds fall to the default branch and change nothing.
    switch (result)
    {
        case learnIds::learn:
            // Storing the new target replaces any learn already waiting, so only one target waits
            // at a time.
            map.learnTarget.exchange (target);
            status ("MIDI LEARN  |  " + name + "  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");
            break;
        case learnIds::forget:
            map.forget (target); // every link of the target, then the map file
            status ("MIDI  |  " + name + "  |  FORGOTTEN");
            break;
        case learnIds::cancel:
            map.learnTarget.exchange (-1);
            status ("MIDI LEARN  |  CANCELLED");
            break;
        default:
            break;
    }
}

std::function<void (int)> learnMenuHandler (KeldTarnProcessor& processor, int target, juce::Component* component,
                                            StatusFunction status)
{
    // The processor is held by reference with no lifetime check of its own. The component's
    // SafePointer is its only guard, and that guard applies only when a component was given; with
    // a null component the choice always goes through.
    return [&processor, target, status = std::move (status), hadComponent = component != nullptr,
            safe = juce::Component::SafePointer<juce::Component> (component)] (int result)
    {
        // The clicked control goes with its window; a menu outliving it must not reach a processor
        // that may be going too.
        if (result == 0 || (hadComponent && safe == nullptr))
            return;
        applyLearnChoice (processor, target, result, status);
    };
}

void showMidiMenu (KeldTarnProcessor& processor, int target, juce::Component* component, StatusFunction status)
{
    // Builds the menu from the map as it is now. A link learned while the menu is open does not
    // show until the next time it opens.
    showAt (learnMenu (processor, target), component, learnMenuHandler (processor, target, component, std::move (status)));
}

//==================================================================================================
bool offersPorts (const KeldTarnProcessor& processor)
{
    // Both conditions must hold: a standalone wrapper alone, without current frame services,
    // offers no ports dialog.
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone
           && keld::standalone::FrameServices::current() != nullptr;
}

juce::PopupMenu midiLinksMenu (const KeldTarnProcessor& processor)
{
    // The links are read once, so the listed rows and whether "Forget all" is enabled agree with
    // each other.
    const auto links = processor.midiMap->getLinks();
    juce::PopupMenu menu;
    menu.addSectionHeader ("Right-click any knob, switch or button > MIDI LEARN");
    addLinks (menu, processor, links);
    menu.addSeparator();
    menu.addItem (linkIds::listed, "PROGRAM CHANGE picks a factory preset", false);
    menu.addItem (linkIds::listed, "C0 = BOB, D0 = SINGLE (with CALL KEYS on)", false);
    if (learnWaits (processor))
        menu.addItem (linkIds::cancel, cancelText);
    menu.addItem (linkIds::forgetAll, "Forget all MIDI learn", ! links.empty());
    menu.addSeparator();
    addSettings (menu, processor);
    return menu;
}

juce::String midiSettingsStatus (const KeldTarnProcessor& processor)
{
    return "MIDI  |  CHANNEL " + channelName (processor.midiSettings.channel.load()) + "  |  PROGRAM CHANGE "
           + (processor.midiSettings.programChange.load() ? "ON" : "OFF");
}

void applyMidiLinksChoice (KeldTarnProcessor& processor, int result, const StatusFunction& status)
{
    auto& settings = processor.midiSettings;
    if (result == linkIds::forgetAll)
    {
        processor.midiMap->forgetAll(); // a waiting learn goes on waiting
        status ("MIDI LEARN  |  ALL LINKS FORGOTTEN");
    }
    else if (result == linkIds::cancel)
    {
        processor.midiMap->learnTarget.exchange (-1);
        status ("MIDI LEARN  |  CANCELLED");
    }
    else if (result >= linkIds::omni && result <= linkIds::omni + 16)
    {
        settings.channel.exchange (result - linkIds::omni);
        status (midiSettingsStatus (processor));
    }
    else if (result == linkIds::programChange)
    {
        bool on = settings.programChange.load();
        // The flip uses compare_exchange_weak. If the value changed in between, `on` is refreshed
        // and the loop flips the newer value, so a concurrent write is toggled rather than
        // overwritten. The loop also retries on spurious failures.
        while (! settings.programChange.compare_exchange_weak (on, ! on))
        {
        }
        status (midiSettingsStatus (processor));
    }
    else if (result == linkIds::ports)
    {
        // Frame services are asked for again here, because they may have gone between opening the
        // menu and the click.
        if (auto* frame = keld::standalone::FrameServices::current())
            frame->showAudioSettingsDialog();
        status ("MIDI  |  PORTS");
    }
}
} // namespace keld::tarn::ui

//==================================================================================================
void KeldTarnEditor::showLearnMenu (int target, juce::Component& clicked)
{
    // Only the status callback checks that the editor still exists. The clicked control's own
    // SafePointer guards the rest inside learnMenuHandler.
    keld::tarn::ui::showMidiMenu (processorRef, target, &clicked,
                                  [safe = juce::Component::SafePointer<KeldTarnEditor> (this)] (const juce::String& text)
                                  {
                                      if (safe != nullptr)
                                          safe->showStatus (text);
                                  });
}

void KeldTarnEditor::showMidiLinks()
{
    // The links menu drops down from the MIDI key itself.
    keld::tarn::ui::showAt (keld::tarn::ui::midiLinksMenu (processorRef), &midiKey, midiLinksHandler());
}

std::function<void (int)> KeldTarnEditor::midiLinksHandler()
{
    // A choice that arrives after the editor went is dropped. The status callback captures `safe`
    // by reference, which works because applyMidiLinksChoice calls it before this lambda returns.
    return [safe = juce::Component::SafePointer<KeldTarnEditor> (this)] (int result)
    {
        if (safe == nullptr)
            return;
        keld::tarn::ui::applyMidiLinksChoice (safe->processorRef, result,
                                              [&safe] (const juce::String& text) { safe->showStatus (text); });
    };
}
