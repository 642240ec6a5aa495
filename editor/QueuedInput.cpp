// Input that waits in the X client's queue. The framework reads X events only when its connection
// to the display becomes readable; but any call that waits for the X server's answer on the message
// thread (the tooltip's look at the pointer, a window's state) also reads the events that came in
// meanwhile and keeps them in the queue, where they wait, unseen, until something else arrives on
// the connection: a click made without moving the mouse could take effect seconds later, with the
// next movement. Each display frame looks whether anything waits there and, if so, sends the window
// a message of no meaning, whose arrival makes the framework read the whole queue.
#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_LINUX || JUCE_BSD
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "editor/QueuedInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace keld::tarn::ui
{
#if JUCE_LINUX || JUCE_BSD
void wakeForQueuedInput (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    if (x->xEventsQueued (display, QueuedAlready) <= 0)
        return;

    static const Atom wake = x->xInternAtom (display, "KELD_TARN_WAKE", False);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) peer->getNativeHandle();
    event.xclient.message_type = wake;
    event.xclient.format = 32;
    x->xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    x->xFlush (display);
}
#else
void wakeForQueuedInput (juce::Component&) {}
#endif
} // namespace keld::tarn::ui
