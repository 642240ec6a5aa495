#include "look/HistoryPanel.h"

namespace keld::tarn::ui
{
juce::String HistoryPanel::name (const juce::String& label)
{
    return label + juce::String::charToString (separator) + juce::String (juce::Time::currentTimeMillis());
}
} // namespace keld::tarn::ui
