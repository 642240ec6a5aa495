// For bench/window_cpu.sh: the framework's floor. An empty window of the app's size (a document
// window titled "KELD TARN" around a component that paints its background once), with nothing of
// ours in it: what it costs at rest is what any window of this framework costs on the display.
// Usage: keld_empty_window [scale, default 1.0]
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class Empty final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

class EmptyWindowApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "KELD TARN"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& arguments) override
    {
        const double scale = arguments.isEmpty() ? 1.0 : juce::jlimit (0.5, 2.0, arguments.getDoubleValue());
        window = std::make_unique<juce::DocumentWindow> ("KELD TARN", juce::Colours::black,
                                                         juce::DocumentWindow::minimiseButton
                                                             | juce::DocumentWindow::closeButton);
        auto* content = new Empty();
        content->setSize (juce::roundToInt (1000 * scale), juce::roundToInt (640 * scale));
        window->setContentOwned (content, true);
        window->setVisible (true);
    }

    void shutdown() override { window.reset(); }
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION (EmptyWindowApp)
