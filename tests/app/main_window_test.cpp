// The application's window on a virtual display: the editor under a title bar with the Options
// button, opened where it was closed (kept on the screen), resized by the editor's corner and the
// window's edges within the work area without moving, and a reset that brings a fresh editor.
#include "FrameSupport.h"
#include "TestDevice.h"

#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"
#include "app/MainWindow.h"
#include "app/PluginHolder.h"
#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace
{
using namespace keld;
using namespace keld::test;

// Each test gets a plugin holder on the test audio devices whose output goes to the fixture's
// recording sink, and an editor with no stored "scale". Without an X display the test is skipped
// in SetUp, so no window is ever built.
class MainWindowTest : public ::testing::Test
{
protected:
    // The display check comes first: GTEST_SKIP here stops the test body from running, so nothing
    // below touches the desktop on a headless machine.
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";

        // These are the same options the frame tests use. The device type makes the holder open
        // "Test A" instead of a real device, and the sink override makes every MIDI message it
        // sends land in `sink`.
        standalone::PluginHolder::Options options;
        options.addDeviceTypes = [] (juce::AudioDeviceManager& devices)
        {
            devices.addAudioDeviceType (std::make_unique<TestDeviceType>());
        };
        // The lambda keeps `this`, so it returns the fixture's own sink. `holder` is declared
        // after `sink`, so it is destroyed first even without TearDown, and the pointer stays
        // valid for the holder's whole life.
        options.sinkOverride = [this] { return &sink; };
        holder = std::make_unique<standalone::PluginHolder> (settings, options);
        editorSettingsFile().deleteFile(); // the editor opens at 100 %
    }

    // The holder goes before the settings file is deleted. Any scale a test stored, or a window
    // wrote while closing, is then removed, so the next test opens at 100 % again.
    void TearDown() override
    {
        // Some tests reset the holder themselves; resetting an empty unique_ptr again does
        // nothing.
        holder.reset();
        editorSettingsFile().deleteFile();
    }

    /** The editor's settings file, where its window's size is stored as "scale". */
    static juce::File editorSettingsFile() { return keld::tarn::settings::open()->getFile(); }

    // Writes the scale the editor will open at. saveIfNeeded puts it into the file that
    // editorSettingsFile() names and TearDown deletes.
    static void storeScale (const juce::String& scale)
    {
        auto file = keld::tarn::settings::open();
        file->setValue ("scale", scale);
        file->saveIfNeeded();
    }

    // Reads back what the editor kept, to check that a chosen scale survives a window that opened
    // smaller.
    static juce::String storedScale() { return keld::tarn::settings::open()->getValue ("scale"); }

    // The primary display's user area, i.e. the screen without panels and docks. Every placement
    // and size check measures against this rectangle.
    juce::Rectangle<int> screen() const
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    // Declared first, so JUCE's GUI is set up before the settings, sink and holder exist and shut
    // down only after all of them are destroyed.
    std::optional<juce::ScopedJuceInitialiser_GUI> gui { std::in_place };
    juce::PropertySet settings;
    RecordingSink sink;
    // Built in SetUp, reset in TearDown, and reset early by tests that check what happens when the
    // holder goes.
    std::unique_ptr<standalone::PluginHolder> holder;
};

// The window hosts the processor's active editor as its content, at exactly the editor's size,
// with an "Options" text button in the title bar.
TEST_F (MainWindowTest, ShowsTheEditorUnderATitleBarWithTheOptionsButton)
{
    standalone::MainWindow window (*holder);

    auto* editor = holder->getProcessor()->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (window.isParentOf (editor));
    EXPECT_EQ (window.getName(), "KELD TARN");
    EXPECT_EQ (window.getContentComponent()->getWidth(), editor->getWidth());
    EXPECT_EQ (window.getContentComponent()->getHeight(), editor->getHeight());

    // Only the window's direct children are searched, and the last text button found wins. A
    // button inside the editor therefore cannot be mistaken for the Options button.
    juce::TextButton* options = nullptr;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            options = button;

    ASSERT_NE (options, nullptr);
    EXPECT_EQ (options->getButtonText(), "Options");
    // The button sits 8 from the left and 6 from the top, is 60 wide, and is 8 shorter than the
    // title bar. With a 30-pixel title bar it spans y 6 to 28.
    EXPECT_EQ (options->getBounds(), juce::Rectangle<int> (8, 6, 60, window.getTitleBarHeight() - 8));
}

// The position is read from the holder's settings ("windowX"/"windowY") when the window is built,
// and written back when it closes.
TEST_F (MainWindowTest, OpensWhereItWasClosedKeptOnTheScreen)
{
    struct Row
    {
        const char* name;
        std::optional<juce::Point<int>> stored;
    };

    // Four stored states: none at all, a point well on the screen, a point far past the
    // bottom-right, and one far past the top-left.
    for (const auto& row : { Row { "nothing stored", std::nullopt }, Row { "on the screen", juce::Point<int> (130, 90) },
                             Row { "past the right and bottom", juce::Point<int> (100000, 100000) },
                             Row { "past the left and top", juce::Point<int> (-5000, -5000) } })
    {
        // Each window writes its position when it closes, so the previous row's position must be
        // cleared before the next row sets its own.
        settings.clear();
        if (row.stored)
        {
            settings.setValue ("windowX", row.stored->x);
            settings.setValue ("windowY", row.stored->y);
        }

        // Captured inside the scope, so it can be compared with what the window wrote once it was
        // destroyed.
        juce::Rectangle<int> placed;
        {
            standalone::MainWindow window (*holder);
            placed = window.getBounds();
            const auto area = screen();

            // Only the on-screen point must be kept as it is. The two far-off rows are checked
            // only by the containment test below, which requires the window to be pulled wholly
            // onto the work area.
            if (row.stored && row.stored->x == 130)
            {
                EXPECT_EQ (placed.getPosition(), *row.stored) << row.name;
            }
            else if (! row.stored)
            {
                // With no stored position the window is centred on the work area.
                EXPECT_EQ (placed.getCentre(), area.getCentre()) << row.name;
            }

            // Every row, including the centred one, must leave the whole window, title bar
            // included, inside the user area.
            EXPECT_TRUE (area.contains (placed)) << row.name << ": " << placed.toString() << " in " << area.toString();
        }

        // The -1 default makes a key the window failed to write show up as a mismatch.
        EXPECT_EQ (settings.getIntValue ("windowX", -1), placed.getX()) << row.name;
        EXPECT_EQ (settings.getIntValue ("windowY", -1), placed.getY()) << row.name;
    }
}

/** Runs the message loop until `done` holds, for at most two seconds; whether it came to hold. */
bool runUntil (const std::function<bool()>& done)
{
    // Two seconds from now on JUCE's millisecond counter. The condition is checked before each
    // slice, so a condition that already holds returns true at once.
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        // Runs the message loop in 5 ms slices. Asynchronous work, such as an alert window
        // deleting itself after a button click, only happens here.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// Searches only the dialog's direct children and returns the first text button with exactly this
// label, or nullptr. The row answers below dereference the result unchecked; the two asserts
// before them guard that.
juce::TextButton* buttonIn (juce::Component& dialog, const juce::String& text)
{
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// The reset menu item only asks. The processor is replaced only when the user picks RESET in the
// question; CANCEL and Escape leave it and its state alone.
TEST_F (MainWindowTest, ResetToDefaultStateAsksFirstAndOnlyRESETResets)
{
    struct Row
    {
        const char* name;
        // A plain function pointer: the captureless lambdas in the rows convert to it.
        void (*answer) (juce::AlertWindow&);
        bool resets;
    };

    for (const auto& row : {
             // The three ways to answer. The Escape row calls keyPressed through Component&, whose
             // keyPressed is public, and the call still dispatches to the alert's own override.
             Row { "CANCEL", [] (juce::AlertWindow& q) { buttonIn (q, "CANCEL")->triggerClick(); }, false },
             Row { "Escape", [] (juce::AlertWindow& q) { static_cast<juce::Component&> (q).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); }, false },
             Row { "RESET", [] (juce::AlertWindow& q) { buttonIn (q, "RESET")->triggerClick(); }, true },
         })
    {
        SCOPED_TRACE (row.name);
        standalone::MainWindow window (*holder);
        // 90 differs from the tempo a fresh processor has (112 below), so the check after the
        // answer shows whether a reset happened.
        setPlain (*holder->getProcessor(), "tempo", 90.0f);
        auto* before = holder->getProcessor();

        // This only opens the modal question; the tempo and processor checks that follow prove
        // nothing has been replaced yet.
        window.runMenuItem (standalone::MainWindow::resetState);

        // Nothing is gone yet: the question names what would go back to the start.
        EXPECT_EQ (holder->getProcessor(), before);
        EXPECT_FLOAT_EQ (plainValue (*holder->getProcessor(), "tempo"), 90.0f);
        // A SafePointer becomes null once the alert is deleted. That is how the loop below knows
        // the question has closed.
        juce::Component::SafePointer<juce::AlertWindow> question (window.getResetQuestion());
        ASSERT_NE (question.getComponent(), nullptr);
        EXPECT_TRUE (question->isCurrentlyModal());
        EXPECT_TRUE (question->isVisible());
        EXPECT_EQ (question->getName(), "RESET TO DEFAULT STATE");
        // What the shown question says: the alert sets its description from the title and the
        // message it lays out and paints.
        const auto shown = question->getDescription();
        // The description is the title, then ". ", then the message. The parts below are searched
        // in that text, not in the drawn pixels.
        EXPECT_TRUE (shown.startsWith ("RESET TO DEFAULT STATE. ")) << shown;
        for (const auto* part : { "the sound of THE TOWER and THE HARP", "THE TOWN", "the cards", "the MIDI links",
                                  "the HISTORY", "UNDO cannot bring them back",
                                  "Your presets, takes and audio and MIDI settings stay." })
            EXPECT_TRUE (shown.contains (part)) << part;
        ASSERT_NE (buttonIn (*question, "RESET"), nullptr);
        ASSERT_NE (buttonIn (*question, "CANCEL"), nullptr);

        // The answer only starts the closing. The alert goes on a later message, so the loop below
        // waits for it.
        row.answer (*question);
        ASSERT_TRUE (runUntil ([&] { return question == nullptr; })) << "the question closes";
        EXPECT_EQ (window.getResetQuestion(), nullptr);

        // After RESET this is a new processor. Either way the window must host that processor's
        // active editor, so a reset swaps the editor inside the same window.
        auto* processor = holder->getProcessor();
        ASSERT_NE (processor, nullptr);
        EXPECT_FLOAT_EQ (plainValue (*processor, "tempo"), row.resets ? 112.0f : 90.0f);
        auto* editor = processor->getActiveEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (window.isParentOf (editor));
    }
}

// Destroying the window while the question is open must delete the question without running its
// RESET action.
TEST_F (MainWindowTest, ClosingTheWindowWithTheResetQuestionOpenResetsNothing)
{
    auto window = std::make_unique<standalone::MainWindow> (*holder);
    setPlain (*holder->getProcessor(), "tempo", 90.0f);
    window->runMenuItem (standalone::MainWindow::resetState);
    juce::Component::SafePointer<juce::AlertWindow> question (window->getResetQuestion());
    ASSERT_NE (question.getComponent(), nullptr);

    // The question goes with the window at once, as the check that follows shows. The loop after
    // it lets the modal manager drop its entry; its result is not checked.
    window.reset();
    EXPECT_EQ (question.getComponent(), nullptr);
    runUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    EXPECT_FLOAT_EQ (plainValue (*holder->getProcessor(), "tempo"), 90.0f);
}

// Looks through the desktop's top-level components and returns the first DialogWindow whose name
// is `title`, or nullptr.
juce::DialogWindow* findDialog (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (dialog->getName() == title)
                return dialog;
    return nullptr;
}

// Counts every such dialog, so a second show request that opened a copy would be caught.
int countDialogs (const juce::String& title)
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            count += dialog->getName() == title ? 1 : 0;
    return count;
}

// The settings dialog is owned by the holder, not the window. A second show request reuses it, and
// it closes when the holder goes.
TEST_F (MainWindowTest, TheSettingsDialogShowsTheDevicesOnceAndClosesWithTheFrame)
{
    auto window = std::make_unique<standalone::MainWindow> (*holder);
    window->runMenuItem (standalone::MainWindow::audioSettings);

    auto* dialog = findDialog ("Audio/MIDI Settings");
    ASSERT_NE (dialog, nullptr);
    auto* content = dialog->getContentComponent();
    ASSERT_NE (content, nullptr);
    juce::AudioDeviceSelectorComponent* selector = nullptr;
    // The device selector must be a direct child of the dialog's content.
    for (auto* child : content->getChildren())
        if (auto* s = dynamic_cast<juce::AudioDeviceSelectorComponent*> (child))
            selector = s;
    EXPECT_NE (selector, nullptr);

    // The editor's way in (the frame's services) brings the same dialog to the front.
    ASSERT_EQ (standalone::FrameServices::current(), holder.get());
    // The editor's route in, through the frame services, must bring forward the dialog already
    // open rather than make another.
    standalone::FrameServices::current()->showAudioSettingsDialog();
    EXPECT_EQ (countDialogs ("Audio/MIDI Settings"), 1);

    // Quitting with the dialog open (the window goes, then the holder) closes it before the devices go.
    juce::Component::SafePointer<juce::DialogWindow> open (dialog);
    // Destroying the window leaves the dialog open; destroying the holder then closes it, before
    // the holder's device manager is destroyed.
    window.reset();
    EXPECT_NE (open.getComponent(), nullptr);
    holder.reset();
    EXPECT_EQ (open.getComponent(), nullptr);
}

/** The instrument's editor area in the window, as it stands on the screen. */
juce::Rectangle<int> editorOnScreen (standalone::PluginHolder& holder, standalone::MainWindow& window)
{
    // EXPECT rather than ASSERT, because gtest's ASSERT only works in functions returning void. On
    // failure an empty rectangle comes back and the test goes on, reporting a wrong size.
    auto* editor = dynamic_cast<KeldTarnEditor*> (holder.getProcessor()->getActiveEditor());
    EXPECT_NE (editor, nullptr);
    EXPECT_TRUE (window.isParentOf (editor));
    return editor == nullptr ? juce::Rectangle<int>() : editor->getScreenBounds();
}

// With no stored scale the editor is 1000 by 640. A stored "1.5" gives 1500 by 960. The content is
// exactly as tall as the editor, so the title bar is the window's only extra height.
TEST_F (MainWindowTest, TheInstrumentOpensAt1000By640OrAtTheScaleLastChosen)
{
    {
        standalone::MainWindow window (*holder);
        EXPECT_EQ (editorOnScreen (*holder, window).getWidth(), 1000);
        EXPECT_EQ (editorOnScreen (*holder, window).getHeight(), 640);
        EXPECT_EQ (window.getContentComponent()->getHeight(), 640);
    }

    // Stored after the first window is gone, so the second window reads it when it is built.
    storeScale ("1.5");
    standalone::MainWindow window (*holder);
    EXPECT_EQ (editorOnScreen (*holder, window).getWidth(), 1500);
    EXPECT_EQ (editorOnScreen (*holder, window).getHeight(), 960);
    EXPECT_EQ (window.getContentComponent()->getHeight(), 960);
}

/** What is wrong with `window` on the work area `area`: the whole of it, title bar to the resize
    corner, must lie on it. Empty when all is well. */
std::string offTheWorkArea (juce::Rectangle<int> window, juce::Rectangle<int> area)
{
    // Returns a message rather than a bool, so EXPECT_EQ against "" prints both rectangles when
    // the check fails.
    return area.contains (window) ? "" : window.toString().toStdString() + " is not wholly on " + area.toString().toStdString();
}

/** The items of the view menu's sizes (ids 10 to 16), enabled or not. */
std::vector<bool> sizesEnabled (const KeldTarnEditor& editor)
{
    // The flags come in menu order. Callers index them by id - 10, which matches only while the
    // sizes are the menu's only items with ids from 10 up and appear in id order.
    std::vector<bool> enabled;
    const auto menu = editor.viewMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID >= 10)
            enabled.push_back (it.getItem().isEnabled);
    return enabled;
}

// Null when there is no active editor or it is not the instrument's editor.
KeldTarnEditor* instrumentEditor (standalone::PluginHolder& holder)
{
    return dynamic_cast<KeldTarnEditor*> (holder.getProcessor()->getActiveEditor());
}

// A size item is enabled exactly when the editor at that size, plus the window's frame, fits the
// work area. Picking it keeps the whole window on the area from any start. Picking a greyed size
// changes nothing.
TEST_F (MainWindowTest, OnlySizesWhoseWindowFitsTheWorkAreaCanBeChosenAndEachKeepsTheWholeWindowOnIt)
{
    const auto area = screen();

    // Wherever the window stands at 100 %, every size and the way back to 100 % keep it on.
    struct Start
    {
        const char* name;
        juce::Point<int> (*place) (juce::Rectangle<int> area, juce::Rectangle<int> window);
    };

    for (const auto& start : {
             // Three starts: centred, flush against the bottom-right of the work area, and at its
             // top-left.
             Start { "from the middle", [] (juce::Rectangle<int> a, juce::Rectangle<int> w) { return w.withCentre (a.getCentre()).getPosition(); } },
             Start { "from the bottom-right corner", [] (juce::Rectangle<int> a, juce::Rectangle<int> w) {
                        return a.getBottomRight() - juce::Point<int> (w.getWidth(), w.getHeight()); } },
             Start { "from the top-left corner", [] (juce::Rectangle<int> a, juce::Rectangle<int>) { return a.getTopLeft(); } },
         })
    {
        standalone::MainWindow window (*holder);
        auto* editor = instrumentEditor (*holder);
        ASSERT_NE (editor, nullptr);
        // The frame's extra width and height around the editor (title bar and borders), used to
        // turn an editor size into a window size.
        const juce::Point<int> around (window.getWidth() - editor->getWidth(), window.getHeight() - editor->getHeight());

        int greyed = 0;
        for (int id = 10; id <= 16; ++id)
        {
            SCOPED_TRACE (std::string (start.name) + ", size " + std::to_string (id - 10));
            // Back to 100 % (id 12) before each size, so every choice is made from the same
            // 1000-wide window at the start's place.
            editor->viewMenuHandler() (12); // 100 %
            window.setTopLeftPosition (start.place (area, window.getBounds()));
            ASSERT_EQ (offTheWorkArea (window.getBounds(), area), "");

            // The editor size for item `id`. For example, id 12 reads viewScales[2], the 100 %
            // scale, which is 1000 by 640.
            const auto size = keld::tarn::settings::windowSize (KeldTarnEditor::viewScales[(size_t) (id - 10)]);
            // Both the width and the height must fit. For example, a 1500 by 960 editor with 30 of
            // title bar needs a work area at least 1500 wide and 990 tall.
            const bool fits = size.x + around.x <= area.getWidth() && size.y + around.y <= area.getHeight();
            EXPECT_EQ (sizesEnabled (*editor)[(size_t) (id - 10)], fits) << "greyed when it does not fit";
            greyed += fits ? 0 : 1;

            editor->viewMenuHandler() (id);
            // A size that does not fit leaves the editor at the 1000 set by the 100 % choice
            // above.
            EXPECT_EQ (editor->getWidth(), fits ? size.x : 1000) << "a size that does not fit is not taken";
            EXPECT_EQ (offTheWorkArea (window.getBounds(), area), "");
        }
        // The 175 % editor is 1750 by 1120. Only on a work area too small for that window must at
        // least one size be greyed, so large displays do not fail this check.
        if (area.getWidth() < 1750 + around.x || area.getHeight() < 1120 + around.y)
        {
            EXPECT_GT (greyed, 0) << "175 % does not fit on " << area.toString();
        }
    }
}

// A stored scale too large for the screen opens at the widest size that fits, but the stored
// string itself is left alone.
TEST_F (MainWindowTest, ASizeTooLargeForTheScreenOpensAtTheLargestThatFitsAndIsKeptForALargerOne)
{
    const auto area = screen();

    for (const char* stored : { "1.75", "1.7", "1.5" })
    {
        SCOPED_TRACE (stored);
        storeScale (stored);
        // Clears the window position the previous iteration wrote on closing, so each window opens
        // centred again.
        settings.clear();
        int openedWidth = 0;
        {
            standalone::MainWindow window (*holder);
            window.setVisible (true);
            auto* editor = instrumentEditor (*holder);
            ASSERT_NE (editor, nullptr);
            // room() describes the space the window may use; its work area must be the same user
            // area the tests measure against.
            const auto room = window.room();
            EXPECT_EQ (room.workArea, area);

            const auto wanted = keld::tarn::settings::windowSize (juce::String (stored).getFloatValue());
            const int widest = keld::tarn::settings::widestFitting (room);
            openedWidth = editor->getWidth();
            // For example, "1.75" asks for 1750 wide. If widestFitting gives 1600, the editor
            // opens at 1600; on a screen that holds 1750, it opens at 1750.
            EXPECT_EQ (openedWidth, std::min (wanted.x, widest));
            EXPECT_EQ (offTheWorkArea (window.getBounds(), area), "");
        }
        // Read after the window is closed: opening smaller must not overwrite the choice, so a
        // larger screen gets it back.
        EXPECT_EQ (storedScale(), stored) << "the choice is kept for a screen that holds it";

        // A reset brings a fresh editor at the same fitted size.
        standalone::MainWindow window (*holder);
        window.setVisible (true);
        holder->resetToDefaultState();
        EXPECT_EQ (instrumentEditor (*holder)->getWidth(), openedWidth);
    }
}

/** Drags the editor's resize corner from its place by (`dx`, `dy`), as the corner does. */
void dragCorner (juce::AudioProcessorEditor& editor, int dx, int dy)
{
    // Uses the last resize corner among the editor's direct children. If there is none, the ASSERT
    // returns from this void function without dragging.
    juce::ResizableCornerComponent* corner = nullptr;
    for (auto* child : editor.getChildren())
        if (auto* c = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner = c;
    ASSERT_NE (corner, nullptr);

    // The corner's centre, in the corner's own coordinates. The event below names the corner as
    // its component and `from` as the press position, so the drag is measured from there.
    const auto from = corner->getLocalBounds().getCentre().toFloat();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto at = [&] (juce::Point<float> p, int buttons) {
        // Each event carries `from` as its mouse-down position, so a drag handler sees (dx, dy) as
        // the distance dragged.
        return juce::MouseEvent (source, p, juce::ModifierKeys (buttons), 1.0f, 0, 0, 0, 0, corner, corner, juce::Time::getCurrentTime(),
                                 from, juce::Time::getCurrentTime(), 1, false);
    };
    const auto to = from + juce::Point<float> ((float) dx, (float) dy);
    auto& resizer = static_cast<juce::Component&> (*corner);
    // Press with the left button, one drag step straight to the target, then release with no
    // buttons: a single jump rather than a path.
    resizer.mouseDown (at (from, juce::ModifierKeys::leftButtonModifier));
    resizer.mouseDrag (at (to, juce::ModifierKeys::leftButtonModifier));
    resizer.mouseUp (at (to, 0));
}

// The corner grows or shrinks the editor at a fixed 0.64 height-to-width ratio and stops where the
// window meets the work area. The next window opens at the resulting width.
TEST_F (MainWindowTest, TheCornerStopsAtTheWorkAreaAndTheSizeItLeavesComesBackAtTheNextStart)
{
    const auto area = screen();

    struct Row
    {
        const char* name;
        int dx, dy;
        // Zero stands for whatever widestFitting gives for the window's room, since that depends
        // on the screen.
        int width; // 0: the widest that fits
    };

    // For example, dragging 147 by 94 from 1000 by 640 gives 1147 wide, and 1147 times 0.64 rounds
    // to 734. Dragging -223 by -143 gives 777 wide and a height of 497.
    for (const auto& row : { Row { "to 1147 x 734", 147, 94, 1147 }, Row { "smaller, to 777", -223, -143, 777 },
                             Row { "far past the screen", 3000, 3000, 0 }, Row { "past the screen's right only", 3000, 0, 0 } })
    {
        SCOPED_TRACE (row.name);
        // Each row starts from no stored position and no stored scale, i.e. 100 %.
        settings.clear();
        editorSettingsFile().deleteFile(); // 100 %
        int width = 0;
        {
            standalone::MainWindow window (*holder);
            window.setVisible (true);
            // At the work area's top-left, the drags that go far out are stopped by the area's
            // right and bottom edges.
            window.setTopLeftPosition (area.getTopLeft());
            auto* editor = instrumentEditor (*holder);
            ASSERT_NE (editor, nullptr);

            dragCorner (*editor, row.dx, row.dy);
            width = editor->getWidth();
            EXPECT_EQ (width, row.width > 0 ? row.width : keld::tarn::settings::widestFitting (window.room()));
            // The height follows the width rounded to the nearest pixel, never freely.
            EXPECT_EQ (editor->getHeight(), (int) std::lround (width * 0.64));
            EXPECT_EQ (offTheWorkArea (window.getBounds(), area), "");
        }

        // Built after the first window is destroyed, so it reads the size that window left.
        standalone::MainWindow window (*holder);
        auto* editor = instrumentEditor (*holder);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), width) << "opens at the size it was closed at";
        EXPECT_EQ (editor->getHeight(), (int) std::lround (width * 0.64));
    }
}

/** What is wrong with a drag that took `window` from `before` on the work area `area`, having
    dragged `edges`: only the size changes (the edges not dragged stay, and along a side with
    neither edge dragged the top or left edge stays), the whole window stays on the work area, and
    it grew until an edge that may move met the work area's (or to the largest size). Empty when
    all is well. */
std::string wrongDrag (juce::Rectangle<int> before, juce::Rectangle<int> window, juce::Rectangle<int> area,
                       standalone::DraggedEdges edges, int editorWidth)
{
    // Starts with any overhang of the work area, then adds one phrase for each rule broken,
    // separated by "; ".
    std::string wrong = offTheWorkArea (window, area);
    const auto say = [&] (const char* what) { wrong += std::string (wrong.empty() ? "" : "; ") + what; };

    // Which axes the drag changed: `across` for the left or right edge, `down` for the top or
    // bottom edge.
    const bool across = edges.left || edges.right, down = edges.top || edges.bottom;
    // With the ratio fixed, dragging only the top or bottom also changes the width, and the right
    // edge takes it. Dragging only left or right moves the bottom. For example, a top-only drag
    // may move the top and the right edge, but not the left or bottom.
    const bool movesRight = edges.right || (! across && down), movesBottom = edges.bottom || (! down && across);
    if (! edges.left && window.getX() != before.getX())
        say ("the left edge moved");
    if (! edges.top && window.getY() != before.getY())
        say ("the top edge moved");
    if (! movesRight && window.getRight() != before.getRight())
        say ("the right edge moved");
    if (! movesBottom && window.getBottom() != before.getBottom())
        say ("the bottom edge moved");

    // At least one edge allowed to move must end exactly on the matching edge of the work area.
    const bool met = (edges.left && window.getX() == area.getX()) || (edges.top && window.getY() == area.getY())
                  || (movesRight && window.getRight() == area.getRight())
                  || (movesBottom && window.getBottom() == area.getBottom());
    // 1750 is the largest width, so a drag that stops there has not stopped short, even with room
    // to spare.
    if (! met && editorWidth != 1750)
        say ("it stopped short of the work area");

    // An empty string means every rule held. Otherwise the message names both rectangles before
    // the faults.
    return wrong.empty() ? wrong : window.toString().toStdString() + " from " + before.toString().toStdString() + ": " + wrong;
}

/** Where `place` puts a window at `window` on `area`, moved onto the area if it is too small for that. */
juce::Point<int> startingPlace (juce::Point<int> (*place) (juce::Rectangle<int>, juce::Rectangle<int>),
                                juce::Rectangle<int> area, juce::Rectangle<int> window)
{
    // The start is computed for the window's current size, then placeInWorkArea pulls it onto the
    // area if that start would hang over. This matters for fixed offsets like (412, 86) on a small
    // screen.
    return standalone::placeInWorkArea (window.withPosition (place (area, window)), area).getPosition();
}

// From each start at 70 % and 100 %, a drag of the editor's corner, the window's corner or the
// window's edges may change only the window's size. The window stays on the work area and grows
// until a movable edge meets it.
TEST_F (MainWindowTest, ADragOfTheCornerOrTheEdgesChangesOnlyTheSizeAndStopsAtTheWorkArea)
{
    const auto area = screen();

    // Where the window stands at 70 % or 100 % before the drag.
    struct Start
    {
        const char* name;
        juce::Point<int> (*place) (juce::Rectangle<int> area, juce::Rectangle<int> window);
    };
    // The starts: a fixed offset, the top-left, the centre, near the top-right, near the
    // bottom-left, and 10 from the bottom-right corner.
    const Start starts[] = {
        { "at (412, 86)", [] (juce::Rectangle<int> a, juce::Rectangle<int>) { return a.getTopLeft() + juce::Point<int> (412, 86); } },
        { "at the top-left", [] (juce::Rectangle<int> a, juce::Rectangle<int>) { return a.getTopLeft(); } },
        { "in the middle", [] (juce::Rectangle<int> a, juce::Rectangle<int> w) { return w.withCentre (a.getCentre()).getPosition(); } },
        { "near the right, high", [] (juce::Rectangle<int> a, juce::Rectangle<int> w) {
              return juce::Point<int> (a.getRight() - w.getWidth() - 30, a.getY() + 20); } },
        { "near the bottom, left", [] (juce::Rectangle<int> a, juce::Rectangle<int> w) {
              return juce::Point<int> (a.getX() + 20, a.getBottom() - w.getHeight() - 30); } },
        { "10 from the bottom-right corner", [] (juce::Rectangle<int> a, juce::Rectangle<int> w) {
              return a.getBottomRight() - juce::Point<int> (w.getWidth() + 10, w.getHeight() + 10); } },
    };

    // Where the bottom-right corner is dragged to: past the right edge only, past the bottom only,
    // just past the screen's corner, and far past it.
    struct Target
    {
        const char* name;
        juce::Point<int> (*to) (juce::Rectangle<int> area, juce::Rectangle<int> window);
    };
    // Targets are screen points for the window's bottom-right corner, computed from the window's
    // bounds before the drag.
    const Target targets[] = {
        { "past the right", [] (juce::Rectangle<int> a, juce::Rectangle<int> w) { return juce::Point<int> (a.getRight() + 40, w.getBottom()); } },
        { "past the bottom", [] (juce::Rectangle<int> a, juce::Rectangle<int> w) { return juce::Point<int> (w.getRight(), a.getBottom() + 40); } },
        { "just past the corner", [] (juce::Rectangle<int> a, juce::Rectangle<int>) { return a.getBottomRight() + juce::Point<int> (11, 7); } },
        { "far past the corner", [] (juce::Rectangle<int> a, juce::Rectangle<int>) { return a.getBottomRight() + juce::Point<int> (3000, 3000); } },
    };

    // The window's edges dragged 3000 out by its border, as the window's constrainer takes them.
    const standalone::DraggedEdges edgeDrags[] = {
        { false, false, true, true }, { false, false, false, true }, { false, false, true, false },
        { true, true, false, false }, { true, false, false, false }, { false, true, false, false },
    };

    // Scale strings as stored in the editor's settings file.
    for (const char* scale : { "0.7", "1" })
        for (const auto& start : starts)
        {
            // A window at the start's place, at this scale.
            const auto openWindow = [&]
            {
                // Stored again for every window, because each drag changes the scale that is kept,
                // and the next window would otherwise open at that size.
                storeScale (scale);
                auto window = std::make_unique<standalone::MainWindow> (*holder);
                window->setVisible (true);
                // Every case starts from the same place, pulled onto the area where needed.
                window->setTopLeftPosition (startingPlace (start.place, area, window->getBounds()));
                return window;
            };

            // The editor's own corner, then the window's bottom-right corner, to each target.
            for (const bool byEditor : { true, false })
                for (const auto& target : targets)
                {
                    // Names the scale, start, corner and target, so a failure shows which of the
                    // many combinations broke.
                    SCOPED_TRACE (std::string (scale) + ", " + start.name + ", " + (byEditor ? "the editor's" : "the window's")
                                  + " corner " + target.name);
                    const auto window = openWindow();
                    auto* editor = instrumentEditor (*holder);
                    ASSERT_NE (editor, nullptr);
                    const auto before = window->getBounds();
                    ASSERT_EQ (offTheWorkArea (before, area), "");

                    // The target point on the screen for this case, before the drag changes the
                    // window.
                    const auto to = target.to (area, before);
                    if (byEditor)
                    {
                        // The editor's own bottom-right corner on the screen; the drag covers the
                        // distance from there to the target.
                        const auto corner = editor->getScreenBounds().getBottomRight();
                        dragCorner (*editor, to.x - corner.x, to.y - corner.y);
                    }
                    else
                    {
                        // Stands in for dragging the window's border corner: the constrainer gets
                        // the stretched rectangle with only the bottom and right flagged as
                        // stretching, as the window's resizer would pass it.
                        window->getConstrainer()->setBoundsForComponent (window.get(), before.withRight (to.x).withBottom (to.y),
                                                                        false, false, true, true);
                    }

                    // A corner drag must never move the window's top-left corner.
                    EXPECT_EQ (window->getPosition(), before.getPosition());
                    EXPECT_EQ (wrongDrag (before, window->getBounds(), area, { false, false, true, true }, editor->getWidth()), "");
                    // Both kinds of drag keep the 0.64 ratio.
                    EXPECT_EQ (editor->getHeight(), (int) std::lround (editor->getWidth() * 0.64));
                }

            for (const auto& edges : edgeDrags)
            {
                SCOPED_TRACE (std::string (scale) + ", " + start.name + ", the window's edges" + (edges.top ? " top" : "")
                              + (edges.left ? " left" : "") + (edges.bottom ? " bottom" : "") + (edges.right ? " right" : ""));
                const auto window = openWindow();
                auto* editor = instrumentEditor (*holder);
                ASSERT_NE (editor, nullptr);
                const auto before = window->getBounds();

                // Each chosen edge is pushed 3000 outward, far past any work area, so the
                // constrainer must stop it.
                const auto dragged = before.withLeft (before.getX() - (edges.left ? 3000 : 0))
                                         .withTop (before.getY() - (edges.top ? 3000 : 0))
                                         .withRight (before.getRight() + (edges.right ? 3000 : 0))
                                         .withBottom (before.getBottom() + (edges.bottom ? 3000 : 0));
                // The four flags are passed as the constrainer's stretching flags, in its order:
                // top, left, bottom, right.
                window->getConstrainer()->setBoundsForComponent (window.get(), dragged, edges.top, edges.left, edges.bottom, edges.right);
                EXPECT_EQ (wrongDrag (before, window->getBounds(), area, edges, editor->getWidth()), "");
                // After an edge drag, the content must be exactly as wide as the editor.
                EXPECT_EQ (window->getContentComponent()->getWidth(), editor->getWidth()) << "the window follows the editor";
            }
        }
}
// A window that a window manager left hanging off the work area must not be shrunk by an outward
// drag of the editor's corner. An inward drag still shrinks it normally.
TEST_F (MainWindowTest, AWindowMovedPartlyOffTheWorkAreaIsNotShrunkByACornerDragOutward)
{
    // At 100 %, hanging 200 past the work area's right (as a window manager lets a window be moved).
    const auto area = screen();

    struct Row
    {
        const char* name;
        int dx, dy;
        int width;
    };

    // Outward keeps 1000 wide. Inward by 100 gives 900 wide, and 900 times 0.64 is 576 high.
    for (const auto& row : { Row { "outward: the size stays", 50, 50, 1000 }, Row { "inward: it shrinks", -100, -64, 900 } })
    {
        SCOPED_TRACE (row.name);
        editorSettingsFile().deleteFile();
        standalone::MainWindow window (*holder);
        window.setVisible (true);
        // The right edge lands 200 past the work area's right, 20 below its top.
        window.setTopLeftPosition (area.getRight() - window.getWidth() + 200, area.getY() + 20);
        auto* editor = instrumentEditor (*holder);
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (editor->getWidth(), 1000);

        dragCorner (*editor, row.dx, row.dy);
        // The overhang alone must not make the corner clamp the size down to the room left on
        // screen.
        EXPECT_EQ (editor->getWidth(), row.width);
    }
}
} // namespace
