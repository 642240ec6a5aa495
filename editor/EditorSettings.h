#pragma once

#include "look/Palette.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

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
} // namespace keld::tarn::settings
