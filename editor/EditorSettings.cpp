/*
 * Opens the editor's settings file and reads its keys back defensively. Every number goes through
 * one parser that takes only a finite number written in full, and each reader then applies its own
 * default and range. windowSize and scaleText turn a scale into pixels and into stored text. fits,
 * widestFitting and roomOf measure the screen the window is on, so that a size can be chosen whose
 * window fits it.
 */
#include "editor/EditorSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace keld::tarn::settings
{
namespace
{
/** The key's value when it is a finite number written in full (leading and trailing blanks
    allowed); nothing when the key is missing or holds anything else. */
std::optional<double> numberAt (const juce::PropertySet& file, const juce::String& key)
{
    if (! file.containsKey (key))
        return std::nullopt;
    const auto text = file.getValue (key).trim();
    if (text.isEmpty())
        return std::nullopt;
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    // "12abc" stops parsing at 'a' and is rejected; "inf" and "nan" parse but fail the finiteness
    // test.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace

std::unique_ptr<juce::PropertiesFile> open()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "KELD TARN";
    options.folderName = "Harbrook";
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return std::make_unique<juce::PropertiesFile> (options);
}

Skin readSkin (const juce::PropertySet& file)
{
    const double value = numberAt (file, "skin").value_or (1.0);
    // trunc makes 0.5 count as 0, which gives KELD, while -1 gives SPACE.
    return std::trunc (value) != 0.0 ? Skin::space : Skin::keld;
}

float readScale (const juce::PropertySet& file)
{
    const auto value = (float) numberAt (file, "scale").value_or (1.0);
    return std::clamp (value, 0.7f, 1.75f);
}

int readHarpPage (const juce::PropertySet& file)
{
    const double value = numberAt (file, "harpPage").value_or (0.0);
    // For example, 2.9 gives 2, 7 gives 3 and -4 gives 0.
    return (int) std::clamp (std::trunc (value), 0.0, 3.0);
}

bool readHarpView (const juce::PropertySet& file)
{
    return file.getBoolValue ("harpView", false);
}

juce::Point<int> windowSize (float scale)
{
    // nearbyint rounds in the current mode: to nearest, a half to even.
    const float width = 1000.0f * scale;
    const float height = 640.0f * scale;
    // For example, a scale of 1.25 gives 1250 by 800.
    return { (int) std::nearbyint (width), (int) std::nearbyint (height) };
}

juce::String scaleText (double scale)
{
    char text[32];
    // to_chars with no format writes the shortest text that reads back exactly, so a width of 1230
    // is stored as "1.23".
    const auto end = std::to_chars (text, text + sizeof (text), scale).ptr;
    return juce::String (text, (size_t) (end - text));
}

juce::String scaleTextForWidth (int width)
{
    return scaleText (width / 1000.0);
}

bool fits (juce::Point<int> editorSize, const WindowRoom& room)
{
    return editorSize.x + room.around.x <= room.workArea.getWidth()
        && editorSize.y + room.around.y <= room.workArea.getHeight();
}

int widestFitting (const WindowRoom& room)
{
    constexpr int narrowest = 700, widest = 1750;
    const auto sizeAt = [] (int width) { return windowSize ((float) (width / 1000.0)); };

    // The width the height allows (a little over, for the rounding), then down to one that fits.
    const int byHeight = (int) std::ceil ((room.workArea.getHeight() - room.around.y + 1) * 1.5625);
    int width = std::clamp (std::min (room.workArea.getWidth() - room.around.x, byHeight), narrowest, widest);
    // Steps down one pixel at a time until the window fits or the width reaches 700.
    while (width > narrowest && ! fits (sizeAt (width), room))
        --width;
    return width;
}

std::optional<WindowRoom> roomOf (const juce::Component& editor)
{
    const auto* window = editor.getTopLevelComponent();
    const auto* peer = window->getPeer();
    if (peer == nullptr)
        return std::nullopt;

    // Without a frame size from the peer, the frame counts as a zero border.
    const auto frame = peer->getFrameSizeIfPresent() ? *peer->getFrameSizeIfPresent() : juce::BorderSize<int>();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (
        frame.addedTo (window->getScreenBounds()));
    if (display == nullptr)
        return std::nullopt;

    // The editor's bounds in the window's coordinates; whatever the window is larger by is what it
    // adds around the editor.
    const auto shown = window->getLocalArea (&editor, editor.getLocalBounds());
    // A window smaller than the editor in it (not yet grown with it) adds nothing.
    return WindowRoom { display->userArea,
                        { std::max (0, window->getWidth() - shown.getWidth()) + frame.getLeftAndRight(),
                          std::max (0, window->getHeight() - shown.getHeight()) + frame.getTopAndBottom() } };
}
} // namespace keld::tarn::settings
