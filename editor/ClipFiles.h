#pragma once

#include "look/WindowOnly.h"

// What the window checks of a MIDI clip's file before it hands it to the processor, whether it
// was dropped on the window or chosen in a dialog: the names it takes and what makes a file no
// clip at all. The file is only looked at here (its kind, size and access), never opened.

#include <juce_core/juce_core.h>

namespace keld::tarn::clips
{
/** The file patterns of the clip dialogs. */
inline const char* const patterns = "*.mid;*.midi;*.smf";

/** The largest file read as a clip: a MIDI clip from a DAW is a few hundred kilobytes at most. */
constexpr juce::int64 maxBytes = 8 * 1024 * 1024;

/** Whether `path` ends, in any case, in ".mid", ".midi" or ".smf". */
bool isClipName (const juce::String& path);

/** Why `file` cannot be read as a clip, as a status line ("CLIP  |  <FILE NAME>  |  <WHY>"): it is
    gone, a folder, no plain file (a pipe, a device), unreadable, empty or larger than `maxBytes`;
    empty when none of these holds. Only the file's kind, size and access are asked: nothing is
    opened. */
juce::String problemWith (const juce::File& file);

/** The status line for `file` and `why`. */
juce::String status (const juce::File& file, const juce::String& why);

/** Where the clip dialogs open: the user's Music folder, or the home folder without one. */
juce::File startFolder();
} // namespace keld::tarn::clips
