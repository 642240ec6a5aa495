#pragma once
// Files dragged onto a window of the test program the way a file manager drags them: another X
// client (a connection of its own to the display) owns the drag's selection and speaks XDND to the
// window (enter, positions, then a drop or a leave), and serves the files as a text/uri-list when
// the window asks for them. The window reads the messages in the framework's message loop, so each
// step runs the loop until the window's answer arrives, with a deadline.
//
// Include it before any header of the framework's (its X headers come with the framework's own),
// and link the program with X11.

#include <gtest/gtest.h> // before the X headers, whose macros clash with its names

#include <juce_core/system/juce_TargetPlatform.h>
#if JUCE_LINUX || JUCE_BSD
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/XdndMessage.h"

#include <functional>
#include <string>

#if JUCE_LINUX || JUCE_BSD
namespace keld::test
{
class XdndSource
{
public:
    XdndSource() : display (XOpenDisplay (nullptr))
    {
        if (display != nullptr)
            source = XCreateSimpleWindow (display, DefaultRootWindow (display), -10, -10, 1, 1, 0, 0, 0);
    }

    ~XdndSource()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, source);
        XCloseDisplay (display);
    }

    XdndSource (const XdndSource&) = delete;
    XdndSource& operator= (const XdndSource&) = delete;

    bool connected() const { return display != nullptr; }

    /** A drag holding `files` (absolute paths) comes over the window of `peer`. */
    void enter (juce::ComponentPeer& peer, const juce::StringArray& files)
    {
        target = (::Window) peer.getNativeHandle();
        uris.clear();
        for (const auto& file : files)
            uris += ("file://" + file + "\r\n").toStdString();
        asked = finished = false;
        XSetSelectionOwner (display, atom ("XdndSelection"), source, CurrentTime);
        send ("XdndEnter", 3L << 24, (long) atom ("text/uri-list"), 0, 0);
    }

    /** The drag moves to `onScreen` (the framework's screen coordinates); waits until the window
        has answered and has asked for the files. */
    ::testing::AssertionResult moveTo (juce::Point<int> onScreen)
    {
        const auto at = juce::Desktop::getInstance().getDisplays().logicalToPhysical (onScreen);
        const int before = statuses;
        send ("XdndPosition", 0, ((long) at.x << 16) | (long) at.y, CurrentTime, (long) atom ("XdndActionCopy"));
        return waitFor ([&] { return statuses > before && asked; }, "the window's answer to a position");
    }

    /** Lets go: waits until the window says it has finished with the drop. */
    ::testing::AssertionResult drop()
    {
        send ("XdndDrop", 0, CurrentTime, 0, 0);
        return waitFor ([&] { return finished; }, "the window to finish the drop");
    }

    /** The drag leaves the window without a drop (the window does not answer a leave: the next
        drag's first answer shows that it was read). */
    void leave() { send ("XdndLeave", 0, 0, 0, 0); }

private:
    Atom atom (const char* name) const { return XInternAtom (display, name, False); }

    void send (const char* type, long l1, long l2, long l3, long l4)
    {
        keld::test::sendXdnd (display, source, target, type, l1, l2, l3, l4);
    }

    /** Runs the framework's message loop and reads the window's answers until `done`, for at most
        ten seconds. */
    ::testing::AssertionResult waitFor (const std::function<bool()>& done, const char* what)
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        for (;;)
        {
            readAnswers();
            if (done())
                return ::testing::AssertionSuccess();
            if (juce::Time::getMillisecondCounter() > end)
                return ::testing::AssertionFailure() << "still waiting for " << what << " after ten seconds";
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }

    void readAnswers()
    {
        while (XPending (display) > 0)
        {
            XEvent e {};
            XNextEvent (display, &e);
            if (e.type == SelectionRequest)
                serve (e.xselectionrequest);
            else if (e.type == ClientMessage && e.xclient.message_type == atom ("XdndStatus"))
                ++statuses;
            else if (e.type == ClientMessage && e.xclient.message_type == atom ("XdndFinished"))
                finished = true;
        }
    }

    void serve (const XSelectionRequestEvent& request)
    {
        XEvent reply {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        if (request.target == atom ("text/uri-list"))
        {
            XChangeProperty (display, request.requestor, request.property, request.target, 8, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (uris.data()), (int) uris.size());
            reply.xselection.property = request.property;
            asked = true;
        }
        XSendEvent (display, request.requestor, False, NoEventMask, &reply);
        XFlush (display);
    }

    ::Display* display = nullptr;
    ::Window source = 0, target = 0;
    std::string uris;
    int statuses = 0;
    bool asked = false, finished = false;
};
} // namespace keld::test
#endif
