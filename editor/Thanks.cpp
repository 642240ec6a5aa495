// The name spot over the brand, and the thanks page it opens over the content.

#include "editor/PluginEditor.h"

void KeldTarnEditor::buildNameSpot()
{
    nameSpot.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    nameSpot.setTooltip ("THANK YOU: the people behind this");
    content.addAndMakeVisible (nameSpot);
    nameSpot.onClick = [this] { thanksPage.showOver (content); };
}

bool KeldTarnEditor::thanksShowing() const
{
    return thanksPage.isVisible();
}

void KeldTarnEditor::hideThanks()
{
    thanksPage.close();
}

void KeldTarnEditor::keepThanksInFront()
{
    if (! thanksPage.isVisible())
        return;
    // A dock that a MIDI action or a change of INSTRUMENT opened comes in front and takes the
    // keyboard; the page is what the player looks at, so it goes back in front with the keyboard
    // and its Escape closes it first. Focus outside the content (another window, the frame) is
    // left where it is.
    if (content.getChildren().getLast() != &thanksPage)
        thanksPage.toFront (false);
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && focused != &thanksPage && content.isParentOf (focused))
        thanksPage.grabKeyboardFocus();
}
