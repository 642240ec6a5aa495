// The harp page: construction, the three control makers and page switching. The controls of
// each module are made in HarpPageControls.cpp, laid out in HarpPageLayout.cpp; the module menu
// is in HarpPageModules.cpp.

#include "harp_ui/HarpPage.h"

#include "processor/PluginProcessor.h"

namespace keld::rowandel::ui
{
// onStatus is declared, and so initialised, before lanes. The lambda still checks it on each call,
// so an empty status function is never invoked.
HarpPage::HarpPage (KeldTarnProcessor& owner, std::function<void (const juce::String&)> status)
    : processor (owner),
      onStatus (std::move (status)),
      panel (owner),
      lanes (owner, [this] (const juce::String& text) { if (onStatus) onStatus (text); })
{
    // The panel is the first child, so every control made after it lies above it.
    addAndMakeVisible (panel);
    makeHand();
    makeTabs();
    // LanesView takes its place in the child order between the tabs and the TIME + ARC controls,
    // on the LANES page.
    place (lanes, lanesPage);
    makeTimeArcPage();
    makeHandsCanonPage();
    makeMidiPage();
    makePerformRow();
    // Runs last: place has made every control visible, and this hides the other three pages'
    // controls before the page is first shown.
    showPage (lanesPage);
}

HarpPage::~HarpPage() = default;

//==================================================================================================
void HarpPage::choice (juce::ComboBox& box, int index, const juce::String& tooltip, int onPage)
{
    const auto& choices = getParamSpec (index).choices;
    for (int i = 0; i < choices.size(); ++i)
        box.addItem (choices[i], i + 1);
    box.setTooltip (tooltip);
    boxAttachments.push_back (bindHarpBox (processor, box, index));
    place (box, onPage);
}

void HarpPage::setKnobStyle (Knob& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setPopupDisplayEnabled (true, true, nullptr, 2000);
}

void HarpPage::knob (Knob& slider, int index, const juce::String& label, const juce::String& tooltip, int onPage)
{
    setKnobStyle (slider);
    slider.setTooltip (tooltip);
    sliderAttachments.push_back (bindHarpSlider (processor, slider, index));
    place (slider, onPage);
    // Only labelled knobs get a caption; makeTempo pushes TEMPO's caption itself.
    if (label.isNotEmpty())
        labels.push_back ({ &slider, label, onPage });
}

void HarpPage::toggle (Toggle& button, int index, const juce::String& tooltip, int onPage)
{
    button.setClickingTogglesState (true);
    button.getProperties().set ("style", "pill");
    button.setTooltip (tooltip);
    if (button.getButtonText().isEmpty())
        button.setButtonText (getParamSpec (index).name);
    buttonAttachments.push_back (bindHarpButton (processor, button, index));
    place (button, onPage);
}

void HarpPage::place (juce::Component& component, int onPage)
{
    addAndMakeVisible (component);
    // showPage shows or hides only components recorded here. Those added with addAndMakeVisible
    // alone, such as the tabs, stay visible.
    placed.emplace_back (&component, onPage);
}

//==================================================================================================
void HarpPage::showPage (int p)
{
    // Out-of-range pages are clamped: 7 shows MIDI and -1 shows LANES.
    page = juce::jlimit ((int) lanesPage, (int) midiPage, p);

    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i].setToggleState ((int) i == page, juce::dontSendNotification);

    for (auto& [component, onPage] : placed)
        if (onPage != allPages)
            component->setVisible (onPage == page);

    if (onPageChanged)
        onPageChanged (page);
    repaint();
}
} // namespace keld::rowandel::ui
