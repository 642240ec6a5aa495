#include "processor/MidiMap.h"

#include "processor/SavedState.h"

#include <utility>

namespace keld
{

namespace
{
const juce::Identifier mapType { "MIDI_MAP" };
const juce::Identifier linkType { "LINK" };
const juce::Identifier channelId { "channel" };
const juce::Identifier ccId { "cc" };
const juce::Identifier paramId { "param" };
const juce::Identifier actionId { "action" };
} // namespace

MidiMap::MidiMap (std::vector<juce::RangedAudioParameter*> parameters, juce::String folder)
    : params (std::move (parameters)),
      folderName (std::move (folder)),
      moves (params.size()),
      announced (params.size())
{
    clearSlots();
    lastValues.fill (0);
}

void MidiMap::clearSlots() noexcept
{
    for (auto& slot : linkSlots)
        slot.store (0);
}

//==============================================================================
void MidiMap::process (const juce::MidiBuffer& midi)
{
    for (const auto event : midi)
        handle (event.data, event.numBytes);
}

void MidiMap::handle (const juce::uint8* data, int numBytes)
{
    if (data == nullptr || numBytes < 1)
        return;

    const int status = data[0];
    const int kind = status & 0xf0;
    const int channel = (status & 0x0f) + 1;

    if (kind == 0xc0 && numBytes >= 2)
    {
        // A later program change overwrites one the message thread has not taken yet.
        pendingProgram.store (data[1] & 0x7f);
    }
    else if (kind == 0xb0 && numBytes >= 3)
    {
        handleController (channel, data[1] & 0x7f, data[2] & 0x7f);
    }
}

void MidiMap::handleController (int channel, int controller, int value)
{
    const int slot = slotOf (channel, controller);
    const int old = lastValues[(size_t) slot];
    lastValues[(size_t) slot] = (std::uint8_t) value;

    // Learning: this controller takes the target over and moves nothing itself. A cancel from
    // the message thread that lands first wins.
    int target = learnTarget.load();
    if (target >= 0 && learnTarget.compare_exchange_strong (target, -1))
    {
        const int link = target + 1;
        for (auto& s : linkSlots)
            if (s.load (std::memory_order_relaxed) == link)
                s.store (0, std::memory_order_relaxed);

        linkSlots[(size_t) slot].store (link);
        lastLearned.store (slot + 1);
        return;
    }

    const int link = linkSlots[(size_t) slot].load();
    if (link == 0)
        return;

    const bool rising = old < 64 && value >= 64;
    const int linked = link - 1;

    if (linked >= actionBase)
    {
        const int action = linked - actionBase;
        if (rising && action >= 0 && action < numActions)
            pendingAction.store (action);
        return;
    }

    if (linked < 0 || linked >= (int) params.size())
        return;

    auto* p = params[(size_t) linked];
    if (p == nullptr)
        return;

    float normalised = (float) value / 127.0f;
    if (p->isBoolean() || p->getNumSteps() == 2)
    {
        if (! rising)
            return;
        normalised = p->getValue() >= 0.5f ? 0.0f : 1.0f;
    }

    // The parameter's own value only: its listeners take locks and post messages, so they hear
    // of it from the message thread (announceMoves).
    static_cast<juce::AudioProcessorParameter*> (p)->setValue (normalised);
    auto& count = moves[(size_t) linked];
    count.store (count.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

void MidiMap::announceMoves()
{
    for (size_t i = 0; i < params.size(); ++i)
    {
        const auto moved = moves[i].load (std::memory_order_acquire);
        if (moved == announced[i].load (std::memory_order_relaxed))
            continue;

        if (auto* p = params[i])
            p->sendValueChangedMessageToListeners (p->getValue());

        // After the listeners (the parameter tree's copy among them) hold the value: a block that
        // then finds the parameter announced reads that copy.
        announced[i].store (moved, std::memory_order_release);
    }
}

//==============================================================================
std::vector<MidiMap::Link> MidiMap::getLinks() const
{
    std::vector<Link> links;
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const int link = linkSlots[(size_t) slot].load();
        if (link != 0)
            links.push_back ({ slot / numControllers + 1, slot % numControllers, link - 1 });
    }
    return links;
}

juce::ValueTree MidiMap::toTree() const
{
    juce::ValueTree tree (mapType);

    for (const auto& link : getLinks())
    {
        juce::ValueTree child (linkType);
        child.setProperty (channelId, link.channel, nullptr);
        child.setProperty (ccId, link.cc, nullptr);

        if (link.target >= actionBase)
        {
            child.setProperty (actionId, link.target - actionBase, nullptr);
        }
        else if (link.target >= 0 && link.target < (int) params.size() && params[(size_t) link.target] != nullptr)
        {
            child.setProperty (paramId, params[(size_t) link.target]->getParameterID(), nullptr);
        }

        tree.appendChild (child, nullptr);
    }

    return tree;
}

void MidiMap::fromTree (const juce::ValueTree& tree, bool save)
{
    if (! tree.isValid() || tree.getType() != mapType)
        return;

    clearSlots();

    for (const auto& child : tree)
    {
        const int channel = juce::jlimit (1, numChannels, (int) child.getProperty (channelId, 1));
        const int cc = juce::jlimit (0, numControllers - 1, (int) child.getProperty (ccId, 0));

        int target = -1;
        if (child.hasProperty (actionId))
        {
            // Read wide so that no number can wrap into a real action or a parameter; anything
            // outside 0..4 becomes a link that does nothing.
            const auto action = (juce::int64) child.getProperty (actionId);
            target = (action >= 0 && action < numActions) ? actionBase + (int) action
                                                           : deadActionTarget;
        }
        else
        {
            const auto id = child.getProperty (paramId).toString();
            for (size_t i = 0; i < params.size(); ++i)
            {
                if (params[i] != nullptr && params[i]->getParameterID() == id)
                {
                    target = (int) i;
                    break;
                }
            }

            if (target < 0)
                continue;
        }

        linkSlots[(size_t) slotOf (channel, cc)].store (target + 1);
    }

    if (save)
        saveDefault();
}

//==============================================================================
juce::File MidiMap::defaultFile() const
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Harbrook")
        .getChildFile (folderName)
        .getChildFile ("MIDI Map.xml");
}

void MidiMap::saveDefault() const
{
    const auto file = defaultFile();
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && folder.createDirectory().failed())
        return;

    if (auto xml = toTree().createXml())
        xml->writeTo (file); // through a temporary file: the old map stays whole if this fails
}

void MidiMap::loadDefault()
{
    const auto file = defaultFile();
    if (! file.existsAsFile())
        return;

    if (auto xml = keld::state::parseXmlFile (file))
        fromTree (juce::ValueTree::fromXml (*xml), false);
}

void MidiMap::forget (int target)
{
    // Only a slot still holding the target is cleared: a controller learned into one of them
    // meanwhile by the audio thread keeps its new link.
    for (auto& slot : linkSlots)
    {
        int expected = target + 1;
        slot.compare_exchange_strong (expected, 0);
    }

    saveDefault();
}

void MidiMap::forgetAll()
{
    clearSlots();
    saveDefault();
}

} // namespace keld
