#include "editor/EditorSettings.h"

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
    return { (int) std::nearbyint (width), (int) std::nearbyint (height) };
}
} // namespace keld::tarn::settings
