// The editor's settings file: what each key reads back as (including hand-edited and damaged
// files), and what a new editor makes of it.
#include "EditorTest.h"

#include "tower/Params.h"

namespace
{
using namespace keld::test;
using keld::tarn::Skin;
namespace settings = keld::tarn::settings;

// Builds a property set with exactly one key, so each read function sees a single stored value and
// nothing else.
juce::PropertySet holding (const juce::String& key, const juce::String& value)
{
    juce::PropertySet set;
    set.setValue (key, value);
    return set;
}

// One stored text and what readSkin, readScale and readHarpPage must each make of it when it is
// the only value under their key.
struct ReadCase
{
    const char* stored; // nullptr: the key is missing
    Skin skin;
    float scale;
    int harpPage;
};

// The same stored text under each key.
const ReadCase readCases[] = {
    { nullptr, Skin::space, 1.0f, 0 },
    { "1", Skin::space, 1.0f, 1 },
    { "0", Skin::keld, 0.7f, 0 },
    { "5", Skin::space, 1.75f, 3 },
    { "7", Skin::space, 1.75f, 3 },
    { "-2", Skin::space, 0.7f, 0 },
    { "0.5", Skin::keld, 0.7f, 0 },
    { "1.25", Skin::space, 1.25f, 1 },
    { "2.0", Skin::space, 1.75f, 2 },
    { " 1.15 ", Skin::space, 1.15f, 1 },
    { "", Skin::space, 1.0f, 0 },
    { "abc", Skin::space, 1.0f, 0 },
    { "1.5x", Skin::space, 1.0f, 0 },
    { "nan", Skin::space, 1.0f, 0 },
    { "inf", Skin::space, 1.0f, 0 },
    { "-1e400", Skin::space, 1.0f, 0 },
    { "1e9", Skin::space, 1.75f, 3 },
};

// Numbers are held to each key's range: scale to 0.7..1.75 and harpPage to 0..3. For example, "5"
// reads as harpPage 3 and scale 1.75, and "1e9" reads as the top of both ranges. Empty text,
// words, trailing letters, "nan", "inf" and an out-of-range "-1e400" read as if the key were
// missing (space, 1.0, page 0). Surrounding spaces, as in " 1.15 ", are accepted.
TEST (SettingsRead, EveryKeyReadsNumbersHeldToItsRangeAndAnythingElseAsMissing)
{
    for (const auto& c : readCases)
    {
        SCOPED_TRACE (c.stored == nullptr ? "missing" : c.stored);
        // For the missing case the set is empty; otherwise the same text is stored under whichever
        // key is asked for, so one row tests all three readers.
        const auto read = [&] (const char* key) { return c.stored == nullptr ? juce::PropertySet() : holding (key, c.stored); };
        EXPECT_EQ (settings::readSkin (read ("skin")), c.skin);
        EXPECT_FLOAT_EQ (settings::readScale (read ("scale")), c.scale);
        EXPECT_EQ (settings::readHarpPage (read ("harpPage")), c.harpPage);
    }
}

// Any nonzero number reads as true ("3" as well as "1"). Missing, "0" and text that is not a
// number read as false.
TEST (SettingsRead, HarpViewIsAFlag)
{
    EXPECT_FALSE (settings::readHarpView (juce::PropertySet()));
    EXPECT_TRUE (settings::readHarpView (holding ("harpView", "1")));
    EXPECT_TRUE (settings::readHarpView (holding ("harpView", "3")));
    EXPECT_FALSE (settings::readHarpView (holding ("harpView", "0")));
    EXPECT_FALSE (settings::readHarpView (holding ("harpView", "garbage")));
    EXPECT_FALSE (settings::readHarpView (holding ("HARPVIEW", "1"))) << "key names are case-sensitive";
}

// The size is 1000 by 640 scaled and rounded to the nearest pixel. For example, 1.15 gives 1150 by
// 736, and 0.85 gives 850 by 544.
TEST (SettingsRead, WindowSizeRoundsSinglePrecisionProductsToTheNearest)
{
    const std::tuple<float, int, int> sizes[] = {
        { 0.7f, 700, 448 },  { 0.85f, 850, 544 }, { 1.0f, 1000, 640 }, { 1.15f, 1150, 736 },
        { 1.25f, 1250, 800 }, { 1.3f, 1300, 832 }, { 1.5f, 1500, 960 }, { 1.75f, 1750, 1120 },
        { 0.70703125f, 707, 452 }, // 707.03125 and exactly 452.5: a half goes to the even 452
        { 0.71484375f, 715, 458 }, // 714.84375 and exactly 457.5: a half goes to the even 458
    };
    for (const auto& [scale, w, h] : sizes)
    {
        const auto size = settings::windowSize (scale);
        EXPECT_EQ (size.x, w) << scale;
        EXPECT_EQ (size.y, h) << scale;
    }
}

TEST (SettingsRead, AnyWidthStoredAsAScaleComesBackAsThatWidthAtTheCornersHeight)
{
    // A size dragged by the corner is stored as its width over 1000 and must open at exactly that
    // size again: the width, and the height the corner keeps with it (640/1000 of it, rounded).
    for (int width = 700; width <= 1750; ++width)
    {
        // The width is written as thousandths with no trailing zeros: 1147 becomes "1.147" and
        // 1000 becomes "1".
        const auto text = settings::scaleTextForWidth (width);
        const auto size = settings::windowSize (settings::readScale (holding ("scale", text)));
        // For example, width 1147 gives 1147 × 0.64 = 734.08, which rounds to 734. ASSERT stops
        // the loop at the first width that fails, so one bad width does not flood the log.
        ASSERT_EQ (size, juce::Point<int> (width, (int) std::lround (width * 0.64))) << text;
    }
    EXPECT_EQ (settings::scaleTextForWidth (1147), "1.147");
    EXPECT_EQ (settings::scaleTextForWidth (1000), "1");
}

/** A work area and what fits on it: the window (the frame's title bar and borders, 8 wide and 34
    high, and a window manager's frame when there is one) around each of the seven sizes. */
struct FitCase
{
    const char* name;
    juce::Rectangle<int> workArea;
    // What the frame adds to the content: extra width and extra height.
    juce::Point<int> around;
    bool fits[7]; // 70 85 100 115 130 150 175 %
    // Width in pixels of the largest content that fits. It is 700, the smallest size, even when
    // nothing fits.
    int widest;
};

// Worked through for 1280 by 720 with a frame of 8 by 34. Content may be at most 1272 wide and 686
// high. Width 1072 gives height round(686.08) = 686, and 686 + 34 = 720 fits. Width 1073 gives
// 687, and 687 + 34 = 721 does not fit. So the height limits it, and widest is 1072. At 1600 by
// 1200 the width limits it instead: 1600 − 8 = 1592.
const FitCase fitCases[] = {
    { "1280 x 720", { 0, 0, 1280, 720 }, { 8, 34 }, { true, true, true, false, false, false, false }, 1072 },
    { "1366 x 768", { 0, 0, 1366, 768 }, { 8, 34 }, { true, true, true, false, false, false, false }, 1147 },
    { "1600 x 1200", { 0, 0, 1600, 1200 }, { 8, 34 }, { true, true, true, true, true, true, false }, 1592 },
    { "1920 x 1080", { 0, 0, 1920, 1080 }, { 8, 34 }, { true, true, true, true, true, true, false }, 1635 },
    { "1920 x 1080 under a panel of 30, on a second screen", { 1920, 30, 1920, 1050 }, { 8, 34 },
      { true, true, true, true, true, true, false }, 1588 },
    { "1366 x 768 with a window manager's frame", { 0, 0, 1366, 768 }, { 8 + 4, 34 + 26 },
      { true, true, true, false, false, false, false }, 1107 },
    { "2560 x 1440: everything", { 0, 0, 2560, 1440 }, { 8, 34 }, { true, true, true, true, true, true, true }, 1750 },
    { "640 x 480: nothing, the smallest all the same", { 0, 0, 640, 480 }, { 8, 34 },
      { false, false, false, false, false, false, false }, 700 },
};

TEST (WindowFit, EachSizeFitsOrNotAndTheWidestThatFitsIsTheLastThatDoes)
{
    for (const auto& c : fitCases)
    {
        SCOPED_TRACE (c.name);
        // The room pairs the work area with the frame's size; fits and widestFitting both judge a
        // content size against it.
        const settings::WindowRoom room { c.workArea, c.around };
        // Each entry of viewScales is checked in order against the matching flag in fits.
        for (size_t k = 0; k < KeldTarnEditor::viewScales.size(); ++k)
            EXPECT_EQ (settings::fits (settings::windowSize (KeldTarnEditor::viewScales[k]), room), c.fits[k])
                << KeldTarnEditor::viewScales[k];

        const int widest = settings::widestFitting (room);
        EXPECT_EQ (widest, c.widest);
        // The widest width goes back through a scale of width/1000, as it would be stored, to
        // check that the size it opens at still fits.
        const auto atWidest = settings::windowSize ((float) (widest / 1000.0));
        // Only above 700 is the widest size known to fit. At 700 it is the floor returned when
        // nothing fits, as on 640 by 480.
        if (widest > 700)
        {
            EXPECT_TRUE (settings::fits (atWidest, room));
            // The whole window, title bar to the corner, on the work area.
            const juce::Rectangle<int> window (c.workArea.getX(), c.workArea.getY(), atWidest.x + c.around.x,
                                               atWidest.y + c.around.y);
            EXPECT_TRUE (c.workArea.contains (window)) << window.toString();
        }
        // One pixel wider must no longer fit, which shows the widest is the largest. At 1750 there
        // is no larger size to try.
        if (widest < 1750)
        {
            EXPECT_FALSE (settings::fits (settings::windowSize ((float) ((widest + 1) / 1000.0)), room));
        }
    }
}

//==================================================================================================
class SettingsTest : public EditorTest
{
};

// Wraps entries in the XML declaration and PROPERTIES root that a settings file holds on disk.
juce::String fileWith (const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>\n";
}

// Key and value are pasted in as they are, so a case's text must not itself contain quotes.
juce::String entry (const juce::String& key, const juce::String& value)
{
    return "<VALUE name=\"" + key + "\" val=\"" + value + "\"/>";
}

TEST_F (SettingsTest, FirstStartOpensInSpaceAtFullSizeOnTheTowerView)
{
    // The fixture must start each test with no settings file, or the defaults below would not be
    // what is tested.
    ASSERT_FALSE (settingsFile().exists());
    auto& editor = open();
    EXPECT_EQ (keld::tarn::currentSkin(), Skin::space);
    EXPECT_EQ (editor.getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 640);
    EXPECT_FALSE (editor.harpView);
    EXPECT_FALSE (editor.harpShown);
    EXPECT_NE (editor.settings, nullptr);
}

// One settings file's text and the skin, editor size and view a new editor must open with.
struct RestoreCase
{
    const char* what;
    juce::String file;
    Skin skin;
    int width, height;
    bool harpView;
};

TEST_F (SettingsTest, StoredValuesOpenTheWindowAsTheyWereLeftAndDamageOpensItAsNew)
{
    // Readable values open as stored (scale 0.85 gives 850 by 544; scale 2.0 is held to 1750 by
    // 1120). A file that is not XML, is cut off partway through its entry, has another root or is
    // empty opens with every default, including the skin.
    const RestoreCase cases[] = {
        { "scale 0.5", fileWith (entry ("scale", "0.5")), Skin::space, 700, 448, false },
        { "scale 2.0", fileWith (entry ("scale", "2.0")), Skin::space, 1750, 1120, false },
        { "scale 1.25", fileWith (entry ("scale", "1.25")), Skin::space, 1250, 800, false },
        { "scale 0.85", fileWith (entry ("scale", "0.85")), Skin::space, 850, 544, false },
        { "scale text", fileWith (entry ("scale", "big")), Skin::space, 1000, 640, false },
        { "skin 0", fileWith (entry ("skin", "0")), Skin::keld, 1000, 640, false },
        { "skin 5", fileWith (entry ("skin", "5")), Skin::space, 1000, 640, false },
        { "harpView", fileWith (entry ("harpView", "1")), Skin::space, 1000, 640, true },
        { "everything", fileWith (entry ("skin", "0") + entry ("scale", "1.75") + entry ("harpView", "1")), Skin::keld,
          1750, 1120, true },
        { "not XML", "this is not a settings file \x01\x02", Skin::space, 1000, 640, false },
        { "cut short", fileWith (entry ("skin", "0")).substring (0, 60), Skin::space, 1000, 640, false },
        { "another root", "<?xml version=\"1.0\"?><OTHER><VALUE name=\"skin\" val=\"0\"/></OTHER>", Skin::space, 1000,
          640, false },
        { "empty", "", Skin::space, 1000, 640, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The skin is read through a free function, so it carries over between editors. Resetting
        // it to space first keeps a keld from an earlier case from passing for a read one.
        keld::tarn::setCurrentSkin (Skin::space);
        writeSettings (c.file);
        auto& editor = open();
        EXPECT_EQ (keld::tarn::currentSkin(), c.skin);
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        EXPECT_EQ (editor.harpView, c.harpView);
        // Closing before the next case means each open reads the newly written file.
        rig.close();
    }
}

TEST_F (SettingsTest, OpeningAnEditorWritesNothingBack)
{
    // Every value here is out of range, so the editor reads them held to range. The file must
    // still keep the stored text.
    const auto text = fileWith (entry ("harpPage", "7") + entry ("scale", "9") + entry ("skin", "5"));
    writeSettings (text);
    // The comparison is against the text as it landed on disk, not against text, so only what the
    // editor does to the file is measured.
    const auto written = settingsFile().loadFileAsString();
    open();
    // Closing before comparing makes sure any save made when the editor goes has already happened.
    rig.close(); // a settings file saves what changed when it goes
    EXPECT_EQ (settingsFile().loadFileAsString(), written);
}

TEST_F (SettingsTest, TheViewShownIsRememberedForTheNextEditor)
{
    auto& first = open();
    first.instrumentClicked (1); // THE HARP: the harp page is the wish from now on
    EXPECT_TRUE (first.harpView);
    EXPECT_TRUE (settingsFile().existsAsFile()) << "written at once";
    first.instrumentClicked (2); // TOWER INTO HARP keeps the view
    rig.close();

    // The second editor opens with the harp view read from the file, and the flip button offers
    // the other view.
    auto& second = open();
    EXPECT_TRUE (second.harpView);
    EXPECT_EQ (second.viewFlip.getButtonText(), "SEE THE TOWER");
}

TEST_F (SettingsTest, ASkinChosenIsStoredAtOnce)
{
    auto& editor = open();
    editor.applySkin (Skin::keld);
    // A fresh PropertiesFile on the same path reads keld while the editor is still open, so the
    // choice reached the disk before closing.
    EXPECT_EQ (settings::readSkin (juce::PropertiesFile (settingsFile(), juce::PropertiesFile::Options())), Skin::keld);
    rig.close();
    // Setting the live skin back to space means that the keld seen after reopening can only have
    // come from the file.
    keld::tarn::setCurrentSkin (Skin::space);
    open();
    EXPECT_EQ (keld::tarn::currentSkin(), Skin::keld);
}
} // namespace
