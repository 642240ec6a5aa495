// Names from outside (a preset's name from a saved state or a file, typed names) become one file
// inside the chosen folder, never a path elsewhere.
#include "editor/SafeFileName.h"

#include <gtest/gtest.h>

namespace
{
using keld::tarn::safeChildFile;
using keld::tarn::safeFileName;

// One input name and the file name safeFileName must make of it, both kept as UTF-8 bytes so the
// accented case survives the trip through juce::String.
struct NameCase
{
    const char* name;
    const char* expected;
};

class SafeFileNames : public ::testing::TestWithParam<NameCase> {};

// The expected names show the pattern. Leading '~', '.' and spaces are stripped, and slashes are
// removed. Inner dots and non-ASCII letters stay. When nothing is left, as with "", "~", ".." or
// only whitespace, the second argument "TAKE" is returned instead.
TEST_P (SafeFileNames, KeepOrdinaryNamesAndDropWhatLeavesTheFolder)
{
    const auto& c = GetParam();
    EXPECT_EQ (safeFileName (juce::String::fromUTF8 (c.name), "TAKE"), juce::String::fromUTF8 (c.expected));
}

INSTANTIATE_TEST_SUITE_P (Names, SafeFileNames,
    ::testing::Values (
        NameCase { "INIT", "INIT" },
        NameCase { "Evening Peal 120bpm", "Evening Peal 120bpm" },
        NameCase { "Canci\xc3\xb3n de Cuna", "Canci\xc3\xb3n de Cuna" },
        NameCase { "Dawn.Bells", "Dawn.Bells" },
        NameCase { "~Dawn", "Dawn" },
        NameCase { "~/Dawn", "Dawn" },
        NameCase { "~root", "root" },
        NameCase { ".hidden", "hidden" },
        NameCase { "../../etc/x", "etcx" },
        NameCase { " . ~ Dawn ", "Dawn" },
        NameCase { "a/b", "ab" },
        NameCase { "", "TAKE" },
        NameCase { "~", "TAKE" },
        NameCase { "..", "TAKE" },
        NameCase { " \t ", "TAKE" }));

// Each name, including ones that climb with "..", point at "." or start from "~/", must give a
// file whose parent is exactly the folder and whose name ends with the extension passed in.
TEST (SafeChildFile, AlwaysLandsDirectlyInTheFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Takes");
    for (const char* name : { "~Dawn", "../x", ".", "~/../../y", "INIT 120bpm 4 bars" })
    {
        // "." reduces to nothing, so it gets the fallback "TAKE" plus ".mid", and still sits in
        // the folder.
        const auto file = safeChildFile (folder, name, ".mid", "TAKE");
        EXPECT_EQ (file.getParentDirectory(), folder) << name;
        EXPECT_TRUE (file.getFileName().endsWith (".mid")) << name;
    }
}
} // namespace
