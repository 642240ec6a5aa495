// The application's window on a virtual display: the editor under a title bar with the Options
// button, opened where it was closed (kept on the screen), and a reset that brings a fresh editor.
#include "FrameSupport.h"
#include "TestDevice.h"

#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"
#include "processor/standalone/MainWindow.h"
#include "processor/standalone/PluginHolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace keld;
using namespace keld::test;

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";

        standalone::PluginHolder::Options options;
        options.addDeviceTypes = [] (juce::AudioDeviceManager& devices)
        {
            devices.addAudioDeviceType (std::make_unique<TestDeviceType>());
        };
        options.sinkOverride = [this] { return &sink; };
        holder = std::make_unique<standalone::PluginHolder> (settings, options);
    }

    void TearDown() override { holder.reset(); }

    juce::Rectangle<int> screen() const
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    std::optional<juce::ScopedJuceInitialiser_GUI> gui { std::in_place };
    juce::PropertySet settings;
    RecordingSink sink;
    std::unique_ptr<standalone::PluginHolder> holder;
};

TEST_F (MainWindowTest, ShowsTheEditorUnderATitleBarWithTheOptionsButton)
{
    standalone::MainWindow window (*holder);

    auto* editor = holder->getProcessor()->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (window.isParentOf (editor));
    EXPECT_EQ (window.getName(), "KELD TARN");
    EXPECT_EQ (window.getContentComponent()->getWidth(), editor->getWidth());
    EXPECT_EQ (window.getContentComponent()->getHeight(), editor->getHeight());

    juce::TextButton* options = nullptr;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            options = button;

    ASSERT_NE (options, nullptr);
    EXPECT_EQ (options->getButtonText(), "Options");
    EXPECT_EQ (options->getBounds(), juce::Rectangle<int> (8, 6, 60, window.getTitleBarHeight() - 8));
}

TEST_F (MainWindowTest, OpensWhereItWasClosedKeptOnTheScreen)
{
    struct Row
    {
        const char* name;
        std::optional<juce::Point<int>> stored;
    };

    for (const auto& row : { Row { "nothing stored", std::nullopt }, Row { "on the screen", juce::Point<int> (130, 90) },
                             Row { "past the right and bottom", juce::Point<int> (100000, 100000) },
                             Row { "past the left and top", juce::Point<int> (-5000, -5000) } })
    {
        settings.clear();
        if (row.stored)
        {
            settings.setValue ("windowX", row.stored->x);
            settings.setValue ("windowY", row.stored->y);
        }

        juce::Rectangle<int> placed;
        {
            standalone::MainWindow window (*holder);
            placed = window.getBounds();
            const auto area = screen();

            if (row.stored && row.stored->x == 130)
            {
                EXPECT_EQ (placed.getPosition(), *row.stored) << row.name;
            }
            else if (! row.stored)
            {
                EXPECT_EQ (placed.getCentre(), area.getCentre()) << row.name;
            }

            EXPECT_TRUE (area.contains (placed)) << row.name << ": " << placed.toString() << " in " << area.toString();
        }

        EXPECT_EQ (settings.getIntValue ("windowX", -1), placed.getX()) << row.name;
        EXPECT_EQ (settings.getIntValue ("windowY", -1), placed.getY()) << row.name;
    }
}

TEST_F (MainWindowTest, ResetToDefaultStateBringsAFreshEditorOnAFreshProcessor)
{
    standalone::MainWindow window (*holder);
    setPlain (*holder->getProcessor(), "tempo", 90.0f);

    window.runMenuItem (standalone::MainWindow::resetState);

    auto* processor = holder->getProcessor();
    ASSERT_NE (processor, nullptr);
    EXPECT_FLOAT_EQ (plainValue (*processor, "tempo"), 112.0f);
    auto* editor = processor->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (window.isParentOf (editor));
}
juce::DialogWindow* findDialog (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (dialog->getName() == title)
                return dialog;
    return nullptr;
}

int countDialogs (const juce::String& title)
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            count += dialog->getName() == title ? 1 : 0;
    return count;
}

TEST_F (MainWindowTest, TheSettingsDialogShowsTheDevicesOnceAndClosesWithTheFrame)
{
    auto window = std::make_unique<standalone::MainWindow> (*holder);
    window->runMenuItem (standalone::MainWindow::audioSettings);

    auto* dialog = findDialog ("Audio/MIDI Settings");
    ASSERT_NE (dialog, nullptr);
    auto* content = dialog->getContentComponent();
    ASSERT_NE (content, nullptr);
    juce::AudioDeviceSelectorComponent* selector = nullptr;
    for (auto* child : content->getChildren())
        if (auto* s = dynamic_cast<juce::AudioDeviceSelectorComponent*> (child))
            selector = s;
    EXPECT_NE (selector, nullptr);

    // The editor's way in (the frame's services) brings the same dialog to the front.
    ASSERT_EQ (standalone::FrameServices::current(), holder.get());
    standalone::FrameServices::current()->showAudioSettingsDialog();
    EXPECT_EQ (countDialogs ("Audio/MIDI Settings"), 1);

    // Quitting with the dialog open (the window goes, then the holder) closes it before the devices go.
    juce::Component::SafePointer<juce::DialogWindow> open (dialog);
    window.reset();
    EXPECT_NE (open.getComponent(), nullptr);
    holder.reset();
    EXPECT_EQ (open.getComponent(), nullptr);
}

/** The instrument's editor area in the window, as it stands on the screen. */
juce::Rectangle<int> editorOnScreen (standalone::PluginHolder& holder, standalone::MainWindow& window)
{
    auto* editor = dynamic_cast<KeldTarnEditor*> (holder.getProcessor()->getActiveEditor());
    EXPECT_NE (editor, nullptr);
    EXPECT_TRUE (window.isParentOf (editor));
    return editor == nullptr ? juce::Rectangle<int>() : editor->getScreenBounds();
}

TEST_F (MainWindowTest, TheInstrumentOpensAt1000By640OrAtTheScaleLastChosen)
{
    auto editorSettings = keld::tarn::settings::open();
    editorSettings->getFile().deleteFile();
    {
        standalone::MainWindow window (*holder);
        EXPECT_EQ (editorOnScreen (*holder, window).getWidth(), 1000);
        EXPECT_EQ (editorOnScreen (*holder, window).getHeight(), 640);
        EXPECT_EQ (window.getContentComponent()->getHeight(), 640);
    }

    editorSettings->setValue ("scale", 1.5);
    editorSettings->saveIfNeeded();
    standalone::MainWindow window (*holder);
    EXPECT_EQ (editorOnScreen (*holder, window).getWidth(), 1500);
    EXPECT_EQ (editorOnScreen (*holder, window).getHeight(), 960);
    EXPECT_EQ (window.getContentComponent()->getHeight(), 960);
    editorSettings->getFile().deleteFile();
}

/** What is wrong with `window` on the work area `area`: its title bar (its top edge) and, where
    the window fits, the rest of it must lie on the work area; where it is wider or taller than
    the area, its left or top edge lies on the area's. Empty when all is well. */
std::string offTheWorkArea (juce::Rectangle<int> window, juce::Rectangle<int> area)
{
    std::string wrong;
    const bool fitsAcross = window.getWidth() <= area.getWidth(), fitsDown = window.getHeight() <= area.getHeight();
    if (! area.contains (window.getTopLeft()))
        wrong += " the top-left corner is off;";
    if (fitsAcross && window.getRight() > area.getRight())
        wrong += " the right edge is off;";
    if (! fitsAcross && window.getX() != area.getX())
        wrong += " wider than the area but not at its left;";
    if (fitsDown && window.getBottom() > area.getBottom())
        wrong += " the bottom edge is off;";
    if (! fitsDown && window.getY() != area.getY())
        wrong += " taller than the area but not at its top;";
    return wrong;
}

TEST_F (MainWindowTest, EverySizeChosenInTheViewMenuKeepsTheWindowOnTheScreen)
{
    auto editorSettings = keld::tarn::settings::open();
    editorSettings->getFile().deleteFile();
    const auto area = screen();

    // Wherever the window stands at 100 %, every size and the way back to 100 % keep it on.
    struct Start
    {
        const char* name;
        juce::Point<int> (*place) (juce::Rectangle<int> area, juce::Rectangle<int> window);
    };

    for (const auto& start : {
             Start { "from the middle", [] (juce::Rectangle<int> a, juce::Rectangle<int> w) { return w.withCentre (a.getCentre()).getPosition(); } },
             Start { "from the bottom-right corner", [] (juce::Rectangle<int> a, juce::Rectangle<int> w) {
                        return a.getBottomRight() - juce::Point<int> (w.getWidth(), w.getHeight()); } },
             Start { "from the top-left corner", [] (juce::Rectangle<int> a, juce::Rectangle<int>) { return a.getTopLeft(); } },
         })
    {
        standalone::MainWindow window (*holder);
        auto* editor = dynamic_cast<KeldTarnEditor*> (holder->getProcessor()->getActiveEditor());
        ASSERT_NE (editor, nullptr);

        for (int id = 10; id <= 16; ++id)
        {
            editor->viewMenuHandler() (12); // 100 %
            window.setTopLeftPosition (start.place (area, window.getBounds()));
            ASSERT_EQ (offTheWorkArea (window.getBounds(), area), "") << start.name;

            editor->viewMenuHandler() (id);
            const auto size = keld::tarn::settings::windowSize (KeldTarnEditor::viewScales[(size_t) (id - 10)]);
            ASSERT_EQ (editor->getWidth(), size.x);
            EXPECT_EQ (offTheWorkArea (window.getBounds(), area), "")
                << start.name << ", size " << id - 10 << ": " << window.getBounds().toString() << " on "
                << area.toString();
        }
    }

    editorSettings->getFile().deleteFile();
}
} // namespace
