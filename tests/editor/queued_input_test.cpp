// A click that waits, unread, in the X client's queue is read at the next display frame.
#include <gtest/gtest.h> // before the X headers, whose macros clash with its names

#include <juce_core/system/juce_TargetPlatform.h>
#if JUCE_LINUX || JUCE_BSD
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "editor/QueuedInput.h"
#include "ui/UiHarness.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
namespace
{
/** Puts a press and release of the left button at `at` (window coordinates) back into the
    framework's X queue, as a call that waited for the server's answer leaves them: read, queued,
    and nothing more to read on the connection. */
void queueClick (juce::ComponentPeer& peer, juce::Point<int> at)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    for (const int type : { ButtonRelease, ButtonPress }) // put back in front: the press comes out first
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = (::Window) peer.getNativeHandle();
        event.xbutton.x = at.x;
        event.xbutton.y = at.y;
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        event.xbutton.time = juce::Time::getMillisecondCounter();
        XPutBackEvent (display, &event);
    }
}

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace

TEST (QueuedInput, AClickWaitingInTheQueueIsReadAtTheNextFrame)
{
    juce::ScopedJuceInitialiser_GUI gui;
    if (! keld::test::ui::hasDisplay())
        GTEST_SKIP() << "needs a display";

    juce::TextButton button ("KEY");
    button.setBounds (100, 100, 120, 40);
    button.addToDesktop (0);
    button.setVisible (true);
    // Mapped and drawn, and every event about that read (some of them may have been left in the
    // queue by the framework's own calls: the fault itself).
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    pump (300);
    for (int i = 0; i < 40 && XEventsQueued (display, QueuedAlready) > 0; ++i)
    {
        keld::tarn::ui::wakeForQueuedInput (button);
        pump (50);
    }
    ASSERT_EQ (XEventsQueued (display, QueuedAlready), 0);

    auto* peer = button.getPeer();
    ASSERT_NE (peer, nullptr);
    queueClick (*peer, { 60, 20 });
    ASSERT_EQ (XEventsQueued (display, QueuedAlready), 2); // and nothing on the connection to say so

    keld::tarn::ui::wakeForQueuedInput (button);
    pump (300);
    EXPECT_EQ (XEventsQueued (display, QueuedAlready), 0) << "the click was read";

    keld::tarn::ui::wakeForQueuedInput (button); // nothing waits: nothing is sent
    pump (100);
    EXPECT_EQ (XEventsQueued (display, QueuedAlready), 0);
}
#endif
