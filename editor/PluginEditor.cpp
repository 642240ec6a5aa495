/*
 * Puts a status label on a dark window and hands the processor a setter for it, which the
 * constructor installs and the destructor clears, so reports reach the label only while this
 * editor exists.
 */
#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

KeldTarnEditor::KeldTarnEditor (KeldTarnProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    status.setJustificationType (juce::Justification::centredLeft);
    status.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (status);

    setSize (640, 120);

    // The lambda captures `this`, so it is only valid until the destructor clears it.
    processor.statusCallback = [this] (const juce::String& text) { showStatus (text); };
}

KeldTarnEditor::~KeldTarnEditor()
{
    // First of all: the processor must never report to an editor that is going away.
    processor.statusCallback = nullptr;
}

void KeldTarnEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15171c));
}

void KeldTarnEditor::resized()
{
    status.setBounds (getLocalBounds().reduced (16));
}

void KeldTarnEditor::showStatus (const juce::String& text)
{
    // No label listener is notified of the change.
    status.setText (text, juce::dontSendNotification);
}

juce::String KeldTarnEditor::getStatusText() const
{
    return status.getText();
}
