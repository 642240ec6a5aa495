/*
 * Decides whether a path names a MIDI clip by its extension alone, and checks a file's existence,
 * kind, read access and size, in that order, without opening it. The first failing check gives the
 * status line saying why the file cannot be a clip, and an empty string means it passed.
 * startFolder picks where the clip dialogs open.
 */
#include "editor/ClipFiles.h"

#include <filesystem>
#include <system_error>

namespace keld::tarn::clips
{
bool isClipName (const juce::String& path)
{
    for (const auto* extension : { ".mid", ".midi", ".smf" })
        if (path.endsWithIgnoreCase (extension))
            return true;
    return false;
}

juce::String status (const juce::File& file, const juce::String& why)
{
    return "CLIP  |  " + file.getFileName().toUpperCase() + "  |  " + why;
}

juce::String problemWith (const juce::File& file)
{
    if (! file.exists())
        return status (file, "THE FILE IS GONE");
    if (file.isDirectory())
        return status (file, "A FOLDER, NOT A MIDI FILE");

    // A pipe or a device is never opened: opening a pipe waits for a writer.
    std::error_code error;
    // The error_code keeps a failed query from throwing; a failure reads as false, so the file is
    // turned away.
    if (! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error))
        return status (file, "NOT A MIDI FILE");
    if (! file.hasReadAccess())
        return status (file, "CAN'T OPEN THE FILE");

    const auto bytes = file.getSize();
    // A file of zero bytes stops here, before the upper bound is tested.
    if (bytes <= 0)
        return status (file, "THE FILE IS EMPTY");
    // A file of exactly maxBytes still passes. With maxBytes at 8 * 1024 * 1024 the message reads
    // "OVER 8 MB".
    if (bytes > maxBytes)
        return status (file, "TOO BIG FOR A MIDI CLIP (OVER " + juce::String (maxBytes / (1024 * 1024)) + " MB)");
    return {};
}

juce::File startFolder()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace keld::tarn::clips
