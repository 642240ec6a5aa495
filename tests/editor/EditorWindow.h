#pragma once
// The editor in a real window: mouse, wheel and key events go through the window's peer as the
// platform sends them (hit testing, the editor's own mouse listening, focus), and the message loop
// runs when a test asks (the parameter tree's timer, asynchronous menus and calls). Needs a display
// (./build.sh test gives one; by hand: xvfb-run -a).

#include "editor/EditorTest.h"
#include "ui/UiHarness.h"

#include <memory>
#include <optional>

namespace keld::test
{
namespace ui = keld::test::ui;

class EditorWindowTest : public EditorTest
{
protected:
    void SetUp() override
    {
        if (! ui::hasDisplay())
            GTEST_SKIP() << "needs a display";
        open();
        screen.emplace (rig);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        run (50);
        screen.reset();
    }

    static void run (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    /** Runs the message loop until the parameter tree's timer (which records at least every
        500 ms) and the last release's late naming (300 ms after it) have fired, however long
        that takes on a busy machine. */
    static void runPastTheNamings() { EXPECT_TRUE (pumpPastTimers (500)) << "the timers never fired"; }

    KeldTarnEditor& editor() { return *rig.editor; }
    juce::UndoManager& undo() { return rig.processor.undoManager; }
    int steps() { return undo().getUndoDescriptions().size(); }
    juce::String newest() { return newestUndoLabel (undo()); }

public:
    /** The display text of tower row `row` for its plain value `plain`, as a step's name shows it. */
    juce::String towerText (int row, float plain)
    {
        auto* p = rig.processor.towerParams[(size_t) row];
        return p->getText (p->convertTo0to1 (plain), 24).trim();
    }

    juce::String harpText (int row, float plain)
    {
        auto* p = rig.processor.harpParams[(size_t) row];
        return p->getText (p->convertTo0to1 (plain), 24).trim();
    }

protected:
    /** Makes whatever was changed one finished step, as the end of an earlier gesture would. */
    void settle()
    {
        rig.processor.apvts.copyState();
        undo().beginNewTransaction();
    }

    /** The popup menu shown now, or nullptr. */
    static juce::Component* openMenu()
    {
        run (50);
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
                return c;
        return nullptr;
    }

    /** Chooses the item `downs` steps down from where the open menu's highlight starts. */
    static void chooseInMenu (int downs)
    {
        auto* menu = openMenu();
        ASSERT_NE (menu, nullptr);
        for (int i = 0; i < downs; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        run (100);
    }

    /** One turn of the mouse wheel over a point local to `target`. */
    void wheel (juce::Component& target, juce::Point<float> local, float deltaY)
    {
        screen->move (target, local); // over it first, as a hand is before it turns the wheel
        const auto inWindow = screen->window().getLocalPoint (&target, local);
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        wheelTime += 100;
        screen->peer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inWindow, wheelTime, details);
    }

    /** A key as the window's peer delivers it, with `mods` held. */
    bool key (int keyCode, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        const bool used = screen->peer()->handleKeyPress (keyCode, 0);
        juce::ModifierKeys::currentModifiers = {};
        return used;
    }

    std::optional<ui::OnScreen> screen;

private:
    juce::int64 wheelTime = juce::Time::currentTimeMillis();
};
} // namespace keld::test
