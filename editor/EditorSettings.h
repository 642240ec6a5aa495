#pragma once

#include "look/WindowOnly.h"

#include "look/Palette.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/** The editor's settings file ("KELD TARN.settings" in the folder Harbrook of the user's
    application data) and how its keys read back. The file is edited by hand or damaged now and
    then: a value that is no number reads as if the key were missing, and numbers are held to their
    ranges, so nothing read here can put the window in a state it could not reach itself. */
namespace keld::tarn::settings
{
/** Opens (or prepares) the settings file: XML, saved 3 s after a change, no inter-process lock. */
std::unique_ptr<juce::PropertiesFile> open();

/** "skin": SPACE for any number other than 0 (a fraction counts by its whole part), KELD for 0;
    SPACE when missing. */
Skin readSkin (const juce::PropertySet& file);

/** "scale": the window's scale, 1 when missing, held to 0.7..1.75. */
float readScale (const juce::PropertySet& file);

/** "harpPage": the harp page's page, 0 when missing, held to 0..3. */
int readHarpPage (const juce::PropertySet& file);

/** "harpView": whether the harp page is wanted in TOWER INTO HARP; false when missing. */
bool readHarpView (const juce::PropertySet& file);

/** "random" and "reset": the RANDOM dock's and the RESET panel's state texts (the amount, "|",
    the ticked parts), empty when missing; read when one opens, written and saved when it closes.
    A text the dock cannot read changes nothing in it. */
inline constexpr const char* randomDockKey = "random";
inline constexpr const char* resetPanelKey = "reset";

/** The window's size at `scale`: 1000 and 640 times the scale in single precision, each rounded
    to the nearest whole pixel (a half to the even neighbour). */
juce::Point<int> windowSize (float scale);

/** The text stored as "scale" for a window `width` wide: the width over 1000, in the fewest
    digits that read back as exactly that number (the framework's own text for a double drops
    the last digit of some). `windowSize` of what it reads back is that width again, at the
    height the corner keeps with it. */
juce::String scaleText (double scale);
juce::String scaleTextForWidth (int width);

/** Where the window is and what it adds around the editor: the work area of the screen it is on
    (what the desktop's panels and docks leave for windows), and the width and height that the
    window (a title bar, borders) and the window manager's frame add to the editor's. */
struct WindowRoom
{
    juce::Rectangle<int> workArea;
    juce::Point<int> around;
};

/** Whether a window around an editor of `editorSize` fits in `room`'s work area. */
bool fits (juce::Point<int> editorSize, const WindowRoom& room);

/** The widest editor from 700 to 1750, at the height `windowSize` gives with it, whose window
    fits in `room`'s work area; 700 when even that does not fit. */
int widestFitting (const WindowRoom& room);

/** The room of the window that `editor` is shown in: its top-level window's screen (the
    desktop's display that holds most of it), and what that window and the window manager's
    frame (its peer's) add around the editor. Nothing while the editor is in no window on the
    desktop or the desktop has no display. */
std::optional<WindowRoom> roomOf (const juce::Component& editor);
} // namespace keld::tarn::settings
