#include "look/TakeChip.h"

#include "look/LookAndFeel.h"

TakeChip::TakeChip() = default;

TakeChip::~TakeChip() = default;

std::optional<juce::File> TakeChip::readyFile() const
{
    if (! lastTakeFile)
        return std::nullopt;
    const auto file = lastTakeFile();
    if (file == juce::File() || ! file.existsAsFile())
        return std::nullopt;
    return file;
}

juce::String TakeChip::dragItem (const juce::File& file)
{
   #if JUCE_LINUX || JUCE_BSD
    return juce::URL (file).toString (false);
   #else
    return file.getFullPathName();
   #endif
}

void TakeChip::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void TakeChip::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void TakeChip::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging || e.getDistanceFromDragStart() < 4)
        return;
    const auto file = readyFile();
    if (! file)
        return;

    dragging = true;
    juce::Component::SafePointer<TakeChip> chip (this);
    const bool started = startExternalDrag ({ dragItem (*file) }, false, [chip] {
        if (chip != nullptr)
            chip->dragging = false;
    });
    if (! started && chip != nullptr)
        dragging = false;
}

bool TakeChip::startExternalDrag (const juce::StringArray& items, bool canMoveFiles, std::function<void()> finished)
{
    // The platform needs the window the drag starts from (and asserts without one).
    if (getPeer() == nullptr)
        return false;
    return juce::DragAndDropContainer::performExternalDragDropOfFiles (items, canMoveFiles, this, std::move (finished));
}

void TakeChip::paint (juce::Graphics& g)
{
    using keld::tarn::LookAndFeel;
    const auto& p = keld::tarn::currentPalette();
    const bool ready = readyFile().has_value();
    const auto b = getLocalBounds().toFloat().reduced (0.5f);
    LookAndFeel::drawField (g, b, ready && isMouseOver (false));
    g.setFont (LookAndFeel::font (11.5f));
    g.setColour (ready ? p.accent : keld::tarn::alpha (p.dim, 0x80));
    g.drawText ("DRAG", b, juce::Justification::centred, true);
}
