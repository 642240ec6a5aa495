#pragma once

#include "look/WindowOnly.h"

#include <juce_core/juce_core.h>

namespace keld::tarn
{
/** A name made safe to use as one file name inside a chosen folder: the framework's legal file
    name, then without leading '~', '.' or blanks (on Linux and macOS a child name starting with
    '~' is read as a path from the home folder, and one starting with '.' is hidden or points up a
    folder). When nothing is left, `fallback`. Message thread or any thread: pure. */
juce::String safeFileName (const juce::String& name, const juce::String& fallback);

/** `folder`'s child named `safeFileName (name, fallback)` with `extension` (".tarn", ".mid"),
    always directly inside `folder`. */
juce::File safeChildFile (const juce::File& folder, const juce::String& name,
                          const juce::String& extension, const juce::String& fallback);
} // namespace keld::tarn
