/*
 * Checks that each font embedded in the binary data loads into a JUCE typeface from memory,
 * reports the expected family name, and can lay out and outline text. The test is parameterised
 * over `EmbeddedFace` entries, and `INSTANTIATE_TEST_SUITE_P` supplies one entry per font.
 */
#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
struct EmbeddedFace
{
    const char* label;
    const char* data;
    int size;
    const char* family;

    // Lets gtest print a failing parameter by its label instead of dumping the struct's bytes.
    friend void PrintTo (const EmbeddedFace& face, std::ostream* os) { *os << face.label; }
};

class EmbeddedTypefaces : public ::testing::TestWithParam<EmbeddedFace>
{
};

TEST_P (EmbeddedTypefaces, LoadFromMemoryAndDrawText)
{
    const auto& face = GetParam();
    ASSERT_NE (face.data, nullptr);
    // More than 10000 bytes rules out an empty or truncated asset before it reaches the font
    // loader.
    ASSERT_GT (face.size, 10000);

    auto typeface = juce::Typeface::createSystemTypefaceFor (face.data, (size_t) face.size);
    ASSERT_NE (typeface, nullptr) << face.label;
    EXPECT_EQ (typeface->getName(), juce::String (face.family)) << face.label;

    // The face must really carry outlines: the upper-case alphabet has ink.
    juce::Font font (typeface);
    font.setHeight (20.0f);
    // A face without glyph outlines would measure near zero, so a 20-pixel-high string must be
    // wider than 20 pixels.
    EXPECT_GT (font.getStringWidthFloat ("KELD TARN"), 20.0f);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "KELD TARN", 0.0f, 20.0f);
    juce::Path text;
    glyphs.createPath (text);
    EXPECT_FALSE (text.isEmpty()) << face.label;
}

// Case names come from the family, "Saira" when it starts with that word and "Syncopate"
// otherwise, because gtest names may hold no spaces and must differ.
INSTANTIATE_TEST_SUITE_P (
    Assets,
    EmbeddedTypefaces,
    ::testing::Values (
        EmbeddedFace { "Saira Condensed SemiBold", BinaryData::SairaCondensedSemiBold_ttf,
                       BinaryData::SairaCondensedSemiBold_ttfSize, "Saira Condensed" },
        EmbeddedFace { "Syncopate Bold", BinaryData::SyncopateBold_ttf,
                       BinaryData::SyncopateBold_ttfSize, "Syncopate" }),
    [] (const auto& face) { return std::string (face.param.family).find ("Saira") == 0 ? std::string ("Saira") : std::string ("Syncopate"); });
} // namespace
