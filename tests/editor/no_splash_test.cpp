// The framework is used under its GPLv3 terms, which let the program go without the framework's
// splash screen: the build turns it off, so neither the editor nor a window of the framework's
// own (the standalone frame's kind, dialogs) carries one.
#include "editor/EditorTest.h"

namespace
{
int splashScreensIn (juce::Component& component)
{
    int found = dynamic_cast<juce::JUCESplashScreen*> (&component) != nullptr ? 1 : 0;
    for (auto* child : component.getChildren())
        found += splashScreensIn (*child);
    return found;
}

class NoSplash : public keld::test::EditorTest
{
};

TEST_F (NoSplash, TheEditorCarriesNone)
{
    auto& editor = open();
    EXPECT_EQ (splashScreensIn (editor), 0);
}

TEST_F (NoSplash, TheFrameworksWindowsCarryNone)
{
    juce::DocumentWindow window ("KELD TARN", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    EXPECT_EQ (splashScreensIn (window), 0);
}
} // namespace
