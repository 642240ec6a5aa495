#pragma once
// One message of the XDND protocol, as a file manager sends it to the window a drag is over.

#include <X11/Xlib.h>

namespace keld::test
{
/** Sends the XDND message `type` ("XdndEnter", "XdndPosition", ...) from the drag's `source`
    window to `target`, with the message's data words 1 to 4, and flushes it to the server. */
inline void sendXdnd (Display* display, Window source, Window target, const char* type, long l1, long l2, long l3, long l4)
{
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.display = display;
    e.xclient.window = target;
    e.xclient.message_type = XInternAtom (display, type, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long) source;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent (display, target, False, NoEventMask, &e);
    XFlush (display);
}
} // namespace keld::test
