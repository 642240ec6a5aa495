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
