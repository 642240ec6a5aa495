/*
 * Shows a DRAG field that lights while the file named by `lastTakeFile` exists, and drags that
 * file out to other programs. `readyFile` asks `lastTakeFile` and stores the answer in
 * `checkedFile`, `ready` and `checked`. `isReady` reuses that answer unless the named file
 * changed. A one-second timer checks again while the chip is showing and repaints on a change, and
 * hovering or starting a drag looks again at once. A drag sets `dragging` until the platform's
 * finished callback clears it, so further drag events start no second drag.
 */
#include "look/TakeChip.h"

#include "look/LookAndFeel.h"

namespace
{
constexpr int checkEveryMs = 1000;

bool isReadyFile (const juce::File& file)
{
    // The default File stands for no take and is rejected before the disk is asked.
    return file != juce::File() && file.existsAsFile();
}
} // namespace

TakeChip::TakeChip()
{
    startTimer (checkEveryMs);
}

TakeChip::~TakeChip() = default;

std::optional<juce::File> TakeChip::readyFile()
{
    checkedFile = lastTakeFile ? lastTakeFile() : juce::File();
    ready = isReadyFile (checkedFile);
    checked = true;
    return ready ? std::optional<juce::File> (checkedFile) : std::nullopt;
}

bool TakeChip::isReady()
{
    // Looks at the disk only on the first call or when the callback now names a different file;
    // otherwise the last answer stands until the next look.
    if (! checked || (lastTakeFile ? lastTakeFile() : juce::File()) != checkedFile)
        readyFile();
    return ready;
}

void TakeChip::checkTakeFile()
{
    const bool wasReady = ready;
    readyFile();
    if (ready != wasReady)
        repaint();
}

void TakeChip::timerCallback()
{
    // A chip that is not showing skips the disk check each second.
    if (isShowing())
        checkTakeFile();
}

juce::String TakeChip::dragItem (const juce::File& file)
{
   #if JUCE_LINUX || JUCE_BSD
    // On Linux and BSD the drag item is the file's URL; elsewhere it is the full path.
    return juce::URL (file).toString (false);
   #else
    return file.getFullPathName();
   #endif
}

void TakeChip::mouseEnter (const juce::MouseEvent&)
{
    readyFile(); // about to be used: look now
    repaint();
}

void TakeChip::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void TakeChip::mouseDrag (const juce::MouseEvent& e)
{
    // The mouse must move 4 pixels first, and a drag already running ignores further drag events.
    if (dragging || e.getDistanceFromDragStart() < 4)
        return;
    const bool wasReady = ready;
    const auto file = readyFile();
    if (! file)
    {
        if (wasReady)
            repaint(); // gone since the last look
        return;
    }

    dragging = true;
    // The chip may be gone when the drag finishes, so the callback clears `dragging` only through
    // a SafePointer.
    juce::Component::SafePointer<TakeChip> chip (this);
    const bool started = startExternalDrag ({ dragItem (*file) }, false, [chip] {
        if (chip != nullptr)
            chip->dragging = false;
    });
    // A drag that did not start clears `dragging` at once, so the next drag event can try again.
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
    const bool lit = isReady();
    const auto b = getLocalBounds().toFloat().reduced (0.5f);
    LookAndFeel::drawField (g, b, lit && isMouseOver (false));
    g.setFont (LookAndFeel::font (11.5f));
    g.setColour (lit ? p.accent : keld::tarn::alpha (p.dim, 0x80));
    g.drawText ("DRAG", b, juce::Justification::centred, true);
}
