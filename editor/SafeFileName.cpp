/*
 * Turns a user-given name into one file name directly inside a folder, falling back when nothing
 * is left.
 */
#include "editor/SafeFileName.h"

namespace keld::tarn
{
juce::String safeFileName (const juce::String& name, const juce::String& fallback)
{
    auto kept = juce::File::createLegalFileName (name).trimEnd();
    // Strips leading characters one by one, so "..~ x" becomes "x".
    while (kept.isNotEmpty() && (kept[0] == '~' || kept[0] == '.' || juce::CharacterFunctions::isWhitespace (kept[0])))
        kept = kept.substring (1);
    return kept.isEmpty() ? fallback : kept;
}

juce::File safeChildFile (const juce::File& folder, const juce::String& name,
                          const juce::String& extension, const juce::String& fallback)
{
    return folder.getChildFile (safeFileName (name, fallback) + extension);
}
} // namespace keld::tarn
