#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KeldTarnProcessor;

/** KELD TARN's window. It keeps a reference to its processor for its whole life, receives the
    processor's status texts while it is open and shows the latest one. */
class KeldTarnEditor : public juce::AudioProcessorEditor
{
public:
    explicit KeldTarnEditor (KeldTarnProcessor&);
    ~KeldTarnEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows a status text in the status line. Message thread. */
    void showStatus (const juce::String& text);

    /** The status text shown now. */
    juce::String getStatusText() const;

private:
    KeldTarnProcessor& processor;
    juce::Label status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeldTarnEditor)
};
