// MIDI clips dropped on the window, and the harp page's clip dialog. A dropped file opens the clip
// menu at the drop point, where the player picks what the clip becomes: the town, the bells, a
// ringer's card or clip, or the harp's lanes. The processor reads the file (only reads it), makes
// the change as one named undo step and words the status; a file that is no clip at all (gone, a
// folder, empty, too big) is reported here and never reaches it.

#include "editor/PluginEditor.h"

#include "editor/ClipFiles.h"
#include "processor/PluginProcessor.h"
#include "tower/Params.h"

namespace
{
using Editor = KeldTarnEditor;
namespace clips = keld::tarn::clips;

/** Has the window forget the component that a drag `target` refuses has come over.

    The window asks its drop targets about a drag only when the drag comes over another component
    than the last one it came over, and forgets that component only when a drag leaves the window
    or is dropped on a target that took it. A refused drag that is dropped does neither (XDND ends
    a drop with no leave): the next drag over the same component found no target, and no target was
    asked, whatever files it held, until a drag came over another component. Told at once that the
    refused drag has left, the window asks afresh at the drag's next position and at its drop: every
    drag is judged on its own files. Called while the window asks, when the drag has no target (the
    editor is the window's only one and answers every position of a drag alike): the leave reaches
    no one. */
void forgetRefusedDrag (juce::Component& target, const juce::StringArray& files, const juce::String& text = {})
{
    if (auto* peer = target.getPeer())
    {
        juce::ComponentPeer::DragInfo gone;
        gone.files = files; // of the refused drag's kind: a drag of no files is one of text
        gone.text = text;
        peer->handleDragExit (gone);
    }
}

/** The clip menu's items: a card's and a ringer clip's ids are the first ringer's. */
enum ClipItem
{
    clipAsTown = 1,
    clipAsBells = 2,
    clipAsCard = 10,
    clipAsRingerClip = 20,
    clipAsHarpLanes = 30
};
} // namespace

//==================================================================================================
bool KeldTarnEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (clips::isClipName (path))
            return true;
    forgetRefusedDrag (*this, files);
    return false;
}

bool KeldTarnEditor::isInterestedInTextDrag (const juce::String& text)
{
    // The window is asked about a drag only when it comes over another component: a refused
    // drag of words left unforgotten would keep the next file drag at that point from being asked.
    forgetRefusedDrag (*this, {}, text);
    return false;
}

void KeldTarnEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    int first = -1, clipCount = 0;
    for (int i = files.size(); --i >= 0;)
        if (clips::isClipName (files[i]))
        {
            first = i;
            ++clipCount;
        }
    if (first < 0)
        return;

    if (! juce::File::isAbsolutePath (files[first]))
    {
        showStatus (clips::status (juce::File::getCurrentWorkingDirectory().getChildFile (files[first]), "CAN'T OPEN THE FILE"));
        return;
    }

    const juce::File file (files[first]);
    if (const auto problem = clips::problemWith (file); problem.isNotEmpty())
    {
        showStatus (problem);
        return;
    }

    // Files of other kinds were never offered: the sentence counts the clips among the files.
    if (clipCount > 1)
        showStatus (clips::status (file, "ONE CLIP AT A TIME: THE FIRST OF " + juce::String (clipCount) + " FILES"));
    showClipMenu (file, { x, y });
}

//==================================================================================================
juce::PopupMenu KeldTarnEditor::clipMenu (const juce::File& file) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("CLIP  " + file.getFileNameWithoutExtension().toUpperCase() + "  (THE FILE IS NEVER CHANGED)");
    menu.addItem (clipAsTown, "AS TOWN  -  its chords bar by bar, and its key");
    menu.addItem (clipAsBells, "AS BELLS  -  its notes, held as the bells");
    for (int r = 0; r < keld::tarn::numRingers; ++r)
        menu.addItem (clipAsCard + r, "AS CARD  " + keld::tarn::ringerLetter (r) + "  -  its rhythm on ringer " + keld::tarn::ringerLetter (r) + "'s rope");
    for (int r = 0; r < keld::tarn::numRingers; ++r)
        menu.addItem (clipAsRingerClip + r, "AS RINGER  " + keld::tarn::ringerLetter (r) + "  -  ringer " + keld::tarn::ringerLetter (r)
                                                + " plays it, through its card (REVERSE, RE-KEY bend it)");
    menu.addSeparator();
    menu.addItem (clipAsHarpLanes,
                  "AS THE HARP'S LANES  -  its shape, accents and lengths; hold any chord and the harp plays that riff");
    return menu;
}

void KeldTarnEditor::showClipMenu (const juce::File& file, juce::Point<int> where)
{
    // A file dropped from another application leaves that one in front, and a menu of a window in
    // the background closes at once: the window comes forward for its answer.
    if (auto* top = getTopLevelComponent(); top != nullptr && top->isOnDesktop())
        top->toFront (true);

    const auto at = localPointToGlobal (where);
    clipMenu (file).showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }),
                                   [safe = juce::Component::SafePointer<Editor> (this), file] (int result)
                                   {
                                       if (safe != nullptr)
                                           safe->applyClipChoice (file, result);
                                   });
}

void KeldTarnEditor::applyClipChoice (const juce::File& file, int result)
{
    if (result == clipAsHarpLanes)
    {
        harpClipChosen (file);
        return;
    }

    const int n = keld::tarn::numRingers;
    if (result == clipAsTown)
        clipChosen (file, KeldTarnProcessor::clipTown, 0);
    else if (result == clipAsBells)
        clipChosen (file, KeldTarnProcessor::clipBells, 0);
    else if (result >= clipAsCard && result < clipAsCard + n)
        clipChosen (file, KeldTarnProcessor::clipCard, result - clipAsCard);
    else if (result >= clipAsRingerClip && result < clipAsRingerClip + n)
        clipChosen (file, KeldTarnProcessor::clipRingerClip, result - clipAsRingerClip);
}

//==================================================================================================
void KeldTarnEditor::chooseHarpClip()
{
    openClipChooser ("A MIDI clip as the harp's pattern",
                     [] (Editor& editor, const juce::File& file) { editor.harpClipChosen (file); });
}

void KeldTarnEditor::harpClipChosen (const juce::File& file)
{
    if (file == juce::File())
        return; // cancelled

    const auto problem = clips::problemWith (file);
    showStatus (problem.isNotEmpty() ? problem : processorRef.loadHarpClip (file));

    // The lanes in view, whatever the processor made of the file.
    if (harpPage != nullptr)
        harpPage->showPage (0);
}

void KeldTarnEditor::openClipChooser (const juce::String& title, std::function<void (Editor&, const juce::File&)> chosen)
{
    chooser = std::make_unique<juce::FileChooser> (title, clips::startFolder(), clips::patterns, false);
    const int mode = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync (mode, [safe = juce::Component::SafePointer<Editor> (this), chosen = std::move (chosen)] (const juce::FileChooser& c)
                          {
                              if (safe != nullptr)
                                  chosen (*safe, c.getResult());
                          });
}
