/*
 * Binds one harp control to one harp parameter. Each binder passes the control through learnedRow,
 * which clamps the row to the processor's harp count and sets the control's "midiTarget" property.
 * It then returns an attachment on processor.apvts for harpId of that same row.
 */
#include "harp_ui/HarpBinding.h"

#include "processor/PluginProcessor.h"

namespace keld::rowandel::ui
{
namespace
{
int learnedRow (juce::Component& control, int index)
{
    // Clamping before both uses keeps the learn target and the attached parameter on one row; an
    // index past the end binds and learns the last harp row.
    const int row = juce::jlimit (0, KeldTarnProcessor::numHarpParams - 1, index);
    control.getProperties().set ("midiTarget", harpMidiTarget (row));
    return row;
}
} // namespace

std::unique_ptr<SliderAttachment> bindHarpSlider (KeldTarnProcessor& processor, juce::Slider& slider, int index)
{
    const int row = learnedRow (slider, index);
    return std::make_unique<SliderAttachment> (processor.apvts, KeldTarnProcessor::harpId (row), slider);
}

std::unique_ptr<ButtonAttachment> bindHarpButton (KeldTarnProcessor& processor, juce::Button& button, int index)
{
    const int row = learnedRow (button, index);
    return std::make_unique<ButtonAttachment> (processor.apvts, KeldTarnProcessor::harpId (row), button);
}

std::unique_ptr<ComboBoxAttachment> bindHarpBox (KeldTarnProcessor& processor, juce::ComboBox& box, int index)
{
    const int row = learnedRow (box, index);
    return std::make_unique<ComboBoxAttachment> (processor.apvts, KeldTarnProcessor::harpId (row), box);
}
} // namespace keld::rowandel::ui
