// The PERFORM row's hold keys over a real processor: a press holds the key's parameter at 1 until
// the release, each as its own change gesture; popup clicks and the keyboard change nothing; a
// key destroyed mid-hold lets go.
#include "harp_ui/HarpPage.h"

#include "processor/PluginProcessor.h"
#include "ui/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using keld::rowandel::ui::HarpPage;
using keld::rowandel::ui::HoldKey;
namespace ui = keld::test::ui;

/** Every value a parameter takes and every gesture start and end, in order. */
struct Recorder : juce::AudioProcessorParameter::Listener
{
    // Every value the listened parameter reports, in arrival order, so a test can compare the
    // whole sequence against an expected vector.
    std::vector<float> values;
    // A press counts one start and one end by itself, so a press and a release together add two to
    // each.
    int gestureStarts = 0, gestureEnds = 0;

    // The parameter index is ignored, since each test listens to one parameter at most.
    void parameterValueChanged (int, float v) override { values.push_back (v); }
    void parameterGestureChanged (int, bool starting) override { (starting ? gestureStarts : gestureEnds) += 1; }
};

class HoldKeys : public keld::test::ui::LookTest
{
protected:
    KeldTarnProcessor processor;
    // Built from processor, which is declared above and so constructed first; members are
    // destroyed in reverse, so the page goes before the processor its keys write to.
    std::unique_ptr<HarpPage> page = makePage();
    Recorder recorder;

    std::unique_ptr<HarpPage> makePage()
    {
        auto p = std::make_unique<HarpPage> (processor, nullptr);
        p->setBounds (0, 0, 1000, 640);
        return p;
    }

    // Removes the recorder from every harp parameter, whichever one the test listened to.
    void TearDown() override
    {
        for (auto* p : processor.harpParams)
            p->removeListener (&recorder);
    }

    juce::AudioProcessorParameter& listenTo (int row)
    {
        // Rows index harpParams directly; the hold keys' rows are 52 to 59.
        auto& p = *processor.harpParams[(size_t) row];
        p.addListener (&recorder);
        return p;
    }

    // Reads the processor's raw atomic rather than the parameter, so a held key reads exactly 1
    // and a released one 0.
    float value (int row) const { return processor.harpRaw[(size_t) row]->load(); }

    static void press (HoldKey& key, juce::ModifierKeys mods, juce::Point<float> at = { 10, 10 })
    {
        // The press passes the same point as its position and as its last argument.
        key.mouseDown (ui::mouseEvent (key, at, mods, at));
    }

    static void release (HoldKey& key, juce::ModifierKeys mods, juce::Point<float> at = { 10, 10 })
    {
        // A release carries no buttons, so they are stripped from mods; its last argument stays
        // {10, 10}, the press's default point, while `at` may lie far off the key.
        key.mouseUp (ui::mouseEvent (key, at, mods.withoutMouseButtons(), { 10, 10 }));
    }
};

TEST_F (HoldKeys, EachKeyHoldsItsOwnParameterWhileHeld)
{
    // Key k drives row 52 + k, e.g. key 3 drives row 55.
    for (size_t k = 0; k < 8; ++k)
    {
        const int row = 52 + (int) k;
        SCOPED_TRACE (page->holdKeys[k].getButtonText());
        press (page->holdKeys[k], ui::leftButton());
        // While one key is down, only its own row reads 1 and the other seven stay at 0.
        for (int other = 52; other < 60; ++other)
            EXPECT_EQ (value (other), other == row ? 1.0f : 0.0f);
        release (page->holdKeys[k], ui::leftButton());
        EXPECT_EQ (value (row), 0.0f);
    }
}

TEST_F (HoldKeys, APressAndAReleaseAreTwoGesturesOfTheirOwn)
{
    // rowFreeze is key 0's row.
    listenTo (keld::rowandel::rowFreeze);
    press (page->holdKeys[0], ui::leftButton());
    // The press writes 1 and already closes its gesture, so nothing is left open until the
    // release.
    EXPECT_EQ (recorder.values, std::vector<float> ({ 1.0f }));
    EXPECT_EQ (recorder.gestureStarts, 1);
    EXPECT_EQ (recorder.gestureEnds, 1);

    release (page->holdKeys[0], ui::leftButton(), { -300, 40 }); // let go far off the key
    EXPECT_EQ (recorder.values, std::vector<float> ({ 1.0f, 0.0f }));
    EXPECT_EQ (recorder.gestureStarts, 2);
    EXPECT_EQ (recorder.gestureEnds, 2);
}

TEST_F (HoldKeys, PopupClicksChangeNothing)
{
    listenTo (keld::rowandel::rowRest);
    auto& rest = page->holdKeys[7];
    for (const auto& mods : { ui::rightButton(), ui::ctrlLeft() })
    {
        // Right button and ctrl with left are both popup clicks.
        press (rest, mods);
        release (rest, mods);
        // A popup press released without ctrl has nothing to let go either.
        press (rest, mods);
        release (rest, ui::leftButton());
    }
    EXPECT_TRUE (recorder.values.empty());
    EXPECT_EQ (recorder.gestureStarts, 0);
    EXPECT_EQ (value (keld::rowandel::rowRest), 0.0f);
}

TEST_F (HoldKeys, APlainPressIsLetGoEvenWhenCtrlIsDownAtTheRelease)
{
    auto& half = page->holdKeys[3];
    press (half, ui::leftButton());
    EXPECT_EQ (value (keld::rowandel::rowHalf), 1.0f);
    // Ctrl at the release does not turn it into a popup release; the plain press decides.
    release (half, ui::ctrlLeft());
    EXPECT_EQ (value (keld::rowandel::rowHalf), 0.0f);
}

TEST_F (HoldKeys, ADoubleClickHoldsTwiceAndNeverShowsTheButtonPressed)
{
    listenTo (keld::rowandel::rowDouble);
    auto& key = page->holdKeys[4];
    for (int i = 0; i < 2; ++i)
    {
        press (key, ui::leftButton());
        // The key holds its parameter without ever entering the button's down state.
        EXPECT_NE (key.getState(), juce::Button::buttonDown);
        release (key, ui::leftButton());
    }
    EXPECT_EQ (recorder.values, std::vector<float> ({ 1.0f, 0.0f, 1.0f, 0.0f }));
    // Two press and release pairs make four gestures, one start for each write.
    EXPECT_EQ (recorder.gestureStarts, 4);
    EXPECT_FALSE (key.getToggleState());
}

TEST_F (HoldKeys, TheKeyboardChangesNoParameter)
{
    listenTo (keld::rowandel::rowFill);
    auto& fill = page->holdKeys[6];
    // Called through juce::Component, so the key's own keyPressed override runs by virtual
    // dispatch.
    auto& asComponent = static_cast<juce::Component&> (fill);
    asComponent.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    asComponent.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
    // triggerClick is delivered through the message loop, so the loop runs for 20 ms before the
    // check.
    fill.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (recorder.values.empty());
    EXPECT_FALSE (fill.getToggleState());
}

TEST_F (HoldKeys, APageDestroyedMidHoldLetsItsKeysGo)
{
    press (page->holdKeys[1], ui::leftButton()); // OCT +, held
    press (page->holdKeys[2], ui::leftButton()); // OCT -, pressed and let go
    release (page->holdKeys[2], ui::leftButton());
    // Listening only after the release, so the recorder sees just what destroying the page writes.
    listenTo (keld::rowandel::rowOctDown);

    page.reset();
    EXPECT_EQ (value (keld::rowandel::rowOctUp), 0.0f);
    EXPECT_TRUE (recorder.values.empty()); // a key already let go writes nothing more
}

TEST_F (HoldKeys, AKeyHeldByAPadIsNotLetGoByTheWindow)
{
    // A MIDI-learned pad holds REST; the page closing must not cut it.
    auto* rest = processor.harpParams[keld::rowandel::rowRest];
    // Set from outside any key, so no key has anything to let go when the page goes.
    rest->setValueNotifyingHost (1.0f);
    page.reset();
    EXPECT_EQ (value (keld::rowandel::rowRest), 1.0f);
}

//==================================================================================================
// Through a real window: the platform's press, drag and release, as a player makes them.

TEST_F (HoldKeys, ThroughTheWindowAReleaseOffTheKeyStillLetsGo)
{
    if (! ui::hasDisplay())
        GTEST_SKIP() << "needs a display";
    // Puts the page in a real window so the platform delivers the mouse events.
    ui::OnScreen screen (*page);
    auto& freeze = page->holdKeys[0];

    screen.press (freeze, { 20, 15 }, ui::leftButton());
    EXPECT_EQ (value (keld::rowandel::rowFreeze), 1.0f);
    // Dragging far off the key keeps the hold.
    screen.dragTo (freeze, { 400, -200 }, ui::leftButton());
    EXPECT_EQ (value (keld::rowandel::rowFreeze), 1.0f);
    screen.release (freeze, { 400, -200 }, ui::leftButton());
    EXPECT_EQ (value (keld::rowandel::rowFreeze), 0.0f);
    EXPECT_NE (freeze.getState(), juce::Button::buttonDown);
}

TEST_F (HoldKeys, ThroughTheWindowPopupClicksReachTheMenuNotTheKey)
{
    if (! ui::hasDisplay())
        GTEST_SKIP() << "needs a display";
    ui::OnScreen screen (*page);
    auto& reverse = page->holdKeys[5];

    /** The editor's MIDI-learn menu listens to every press in the window. */
    struct LearnListener : juce::MouseListener
    {
        int popupPresses = 0;
        // Counts only the presses that isPopupClick accepts.
        void mouseDown (const juce::MouseEvent& e) override { popupPresses += keld::tarn::ui::isPopupClick (e) ? 1 : 0; }
    } learn;
    // With nested children included, presses on the keys reach this listener too.
    page->addMouseListener (&learn, true);

    for (const auto& mods : { ui::rightButton(), ui::ctrlLeft() })
    {
        screen.click (reverse, { 20, 15 }, mods);
        EXPECT_EQ (value (keld::rowandel::rowReverse), 0.0f);
    }
    // Both popup clicks reached the listener, while neither moved REVERSE.
    EXPECT_EQ (learn.popupPresses, 2);
    page->removeMouseListener (&learn);
}
} // namespace
