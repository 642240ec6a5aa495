#pragma once

#include "look/WindowOnly.h"
// The preset menu's pieces that need no editor: its item ids, the folder listings it is built
// over, and the menu itself. The editor (Presets.cpp) shows it and acts on the chosen id.

#include <juce_gui_basics/juce_gui_basics.h>

namespace keld::tarn::presets
{
/** Menu item ids: programs are their list index + 1 (1 to 149); the k-th user preset is
    `userBase` + k, the k-th sibling preset `rowandelBase` + k; 0 is a dismissed menu. */
constexpr int userBase = 1000;
constexpr int rowandelChooserId = 2999;
constexpr int rowandelBase = 3000;

/** At most this many user presets are listed, so that their ids stay below the sibling chooser's. */
constexpr int maxUserPresets = rowandelChooserId - userBase;

/** A name for a preset file when the sound's name leaves nothing usable ("~", "..", blanks). */
inline const char* const fallbackName = "My Preset";

/** The harp banks, in the order of the menu's submenus. */
const juce::StringArray& harpBanks();

/** The files directly in `folder` that match `pattern` ("*.tarn"), in the order the folder lists
    them; none when the folder is missing. */
juce::Array<juce::File> listFolder (const juce::File& folder, const juce::String& pattern);

/** The preset menu: THE TOWER's programs, THE HARP's banks as submenus, then MY PRESETS (only when
    `user` holds files) and FROM KELD ROWANDEL. A program is ticked when it is `currentProgram`
    and still carries its own name `currentName`; a bank is ticked when it holds the tick. */
juce::PopupMenu makeMenu (int currentProgram, const juce::String& currentName,
                          const juce::Array<juce::File>& user, const juce::Array<juce::File>& rowandel);

/** The file SAVE writes for a file chosen in its dialog: in the chosen file's folder, the chosen
    name up to its last dot, made safe (never a path out of that folder), with ".tarn". */
juce::File fileToWrite (const juce::File& chosen);
} // namespace keld::tarn::presets
