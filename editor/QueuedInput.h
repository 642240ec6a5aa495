#pragma once

#include "look/WindowOnly.h"

namespace juce
{
class Component;
}

namespace keld::tarn::ui
{
/** Makes the framework read X input that waits, unread, in the client's queue (see the source).
    Message thread only; cheap when nothing waits. Does nothing off X11. */
void wakeForQueuedInput (juce::Component& window);
} // namespace keld::tarn::ui
