// A click that waits, unread, in the X client's queue is read at the next display frames, which
// wake the framework as the editor's frames do.
//
// The click is put back into the framework's X queue as a call that waited for the server's answer
// leaves it: read, queued, and nothing more on the connection to say so. The framework reads that
// queue only when the connection becomes readable, so with nothing arriving the click waits; the
// wake (a message to the window itself) arrives and makes it read the queue. A single wake can be
// read into the queue before the framework looks at the connection (the flush that sends it reads
// what has already come back; so does any call that waits for an answer), which is why the editor
// wakes on every frame while anything waits: the tests do the same, until a deadline.
#include <gtest/gtest.h> // before the X headers, whose macros clash with its names

#include <juce_core/system/juce_TargetPlatform.h>
#if JUCE_LINUX || JUCE_BSD
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "editor/EditorTest.h"
#include "editor/QueuedInput.h"
#include "ui/UiHarness.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#if JUCE_LINUX || JUCE_BSD
namespace
{
using keld::test::pumpUntil;

::Display* xDisplay()
{
    return juce::XWindowSystem::getInstance()->getDisplay();
}

/** How many events wait in the framework's queue (no reading from the connection). */
int queued()
{
    return XEventsQueued (xDisplay(), QueuedAlready);
}

/** How many of the queued events `match` accepts, looked at in place: none is taken out. (The look
    also reads what has come in on the connection, as the framework's own calls do, and leaves it
    queued.) */
template <typename Match>
int countQueued (Match match)
{
    struct Look
    {
        Match match;
        int found = 0;
    } look { match };
    XEvent unused {};
    XCheckIfEvent (
        xDisplay(), &unused,
        [] (::Display*, XEvent* event, XPointer arg) -> Bool
        {
            auto& l = *reinterpret_cast<Look*> (arg);
            l.found += l.match (*event) ? 1 : 0;
            return False;
        },
        reinterpret_cast<XPointer> (&look));
    return look.found;
}

/** The wake's messages queued for `window`. */
int wakesQueued (::Window window)
{
    const auto wake = XInternAtom (xDisplay(), "KELD_TARN_WAKE", False);
    return countQueued ([=] (const XEvent& e)
                        { return e.type == ClientMessage && e.xany.window == window && e.xclient.message_type == wake; });
}

/** A window with one button, shown on the display, whose clicks it counts. */
class QueuedInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! keld::test::ui::hasDisplay())
            GTEST_SKIP() << "needs a display";
        button.onClick = [this] { ++clicks; };
        button.setBounds (100, 100, 120, 40);
        button.addToDesktop (0);
        button.setVisible (true);
        ASSERT_NE (button.getPeer(), nullptr);
        ASSERT_TRUE (settle());
    }

    ::Window window() { return (::Window) button.getPeer()->getNativeHandle(); }

    /** Waits until the window is quiet: drawn, every event the server made for it so far read and
        handled, and nothing left to draw, so that nothing more arrives on the connection unless
        the test sends it. Until then it wakes the framework as a frame would. */
    ::testing::AssertionResult settle()
    {
        auto* peer = button.getPeer();
        return pumpUntil (
            [&]
            {
                peer->performAnyPendingRepaintsNow();
                XSync (xDisplay(), False); // everything the server sent so far, into the queue
                if (queued() == 0)
                    return true;
                keld::tarn::ui::wakeForQueuedInput (button);
                return false;
            });
    }

    /** Puts a press and release of the left button at `at` (window coordinates) back into the
        framework's queue, as a call that waited for the server's answer leaves them. */
    void queueClick (juce::Point<int> at)
    {
        for (const int type : { ButtonRelease, ButtonPress }) // put back in front: the press comes out first
        {
            XEvent event {};
            event.xbutton.type = type;
            event.xbutton.display = xDisplay();
            event.xbutton.window = window();
            event.xbutton.x = at.x;
            event.xbutton.y = at.y;
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.same_screen = True;
            event.xbutton.time = juce::Time::getMillisecondCounter();
            XPutBackEvent (xDisplay(), &event);
        }
    }

    /** Our press and release that still wait in the queue. */
    int clickEventsQueued()
    {
        const auto w = window();
        return countQueued ([=] (const XEvent& e)
                            { return (e.type == ButtonPress || e.type == ButtonRelease) && e.xany.window == w; });
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::TextButton button { "KEY" };
    int clicks = 0;
};
} // namespace

TEST_F (QueuedInput, AClickWaitingInTheQueueIsReadAtTheNextFrame)
{
    queueClick ({ 60, 20 });
    ASSERT_EQ (queued(), 2);

    // What the editor does on each of its frames.
    juce::VBlankAttachment frames (&button, [this] { keld::tarn::ui::wakeForQueuedInput (button); });
    EXPECT_TRUE (pumpUntil ([this] { return clicks > 0; })) << queued() << " events still queued";
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (clickEventsQueued(), 0) << "the press and the release were read";
}

// The baseline: with nothing arriving on the connection the framework never looks at its queue,
// however long it runs. A negative check, made sound by the quiet window (see `settle`): the
// framework's own calls may read from the connection meanwhile, but only the framework's handler
// of the connection takes events out of the queue, and nothing arrives to call it.
TEST_F (QueuedInput, WithoutAWakeAClickWaitingInTheQueueWaits)
{
    queueClick ({ 60, 20 });
    for (int frame = 0; frame < 30; ++frame)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (clickEventsQueued(), 2);
}

TEST_F (QueuedInput, TheWakeIsSentOnlyWhileSomethingWaits)
{
    keld::tarn::ui::wakeForQueuedInput (button); // the queue is empty: nothing to send
    XSync (xDisplay(), False);                   // anything sent has come back into the queue
    EXPECT_EQ (wakesQueued (window()), 0);

    queueClick ({ 60, 20 });
    keld::tarn::ui::wakeForQueuedInput (button);
    XSync (xDisplay(), False);
    EXPECT_EQ (wakesQueued (window()), 1);
}
#endif
