// The editor's frame: header keys, window limits, the look it installs and hands back, the status
// line, and undo and redo from the header.
#include "EditorTest.h"
#include "ui/UiHarness.h"

#include "tower/Params.h"

namespace
{
using namespace keld::test;
using Editor = KeldTarnEditor;

// One expected header key: how to reach it on a given editor, and the text, tooltip, "style"
// property and "midiTarget" property it must carry.
struct HeaderCase
{
    const char* what;
    // Takes the editor as an argument, so the one table can be checked against whichever editor
    // the fixture opens.
    std::function<juce::Button&(Editor&)> key;
    const char* text;
    const char* tooltip;
    const char* style; // "" for none
    int midiTarget;    // -1 for none
};

const char* const randomText =
    "RANDOM: pick what changes (BELLS, METHODS, CARDS, RINGERS, ROPE, TOWN) and how much, then ROLL. ORIGINAL takes "
    "you back";
const char* const historyText = "HISTORY: every change, newest at the top; click one to go back to it";
const char* const resetText =
    "RESET: choose what goes back to the start, part by part. Everything else stays; UNDO takes it back";

// The test below walks all eleven rows in order; RANDOM, UNDO, REDO, HISTORY and RESET expect the
// same string as both text and tooltip.
const HeaderCase headerCases[] = {
    { "<", [] (Editor& e) -> juce::Button& { return e.prevButton; }, "<", "The previous preset (one undo step)", "icon", 100002 },
    { "preset", [] (Editor& e) -> juce::Button& { return e.presetButton; }, "INIT",
      "PRESETS: click for the list. A preset is one undo step: UNDO brings back what you had", "preset", -1 },
    { ">", [] (Editor& e) -> juce::Button& { return e.nextButton; }, ">", "The next preset (one undo step)", "icon", 100001 },
    { "SAVE", [] (Editor& e) -> juce::Button& { return e.saveButton; }, "SAVE",
      "SAVE as one of MY PRESETS: the tower with its TOWN, the harp with its lanes, and the INSTRUMENT (Music / "
      "Harbrook / KELD TARN / Presets)",
      "pill", -1 },
    { "RANDOM", [] (Editor& e) -> juce::Button& { return e.randomKey; }, randomText, randomText, "", 100000 },
    { "UNDO", [] (Editor& e) -> juce::Button& { return e.undoKey; }, "UNDO (cmd-Z)", "UNDO (cmd-Z)", "", -1 },
    { "REDO", [] (Editor& e) -> juce::Button& { return e.redoKey; }, "REDO (cmd-shift-Z)", "REDO (cmd-shift-Z)", "", -1 },
    { "HISTORY", [] (Editor& e) -> juce::Button& { return e.historyKey; }, historyText, historyText, "", -1 },
    { "RESET", [] (Editor& e) -> juce::Button& { return e.resetKey; }, resetText, resetText, "", -1 },
    { "MIDI", [] (Editor& e) -> juce::Button& { return e.midiKey; }, "MIDI",
      "MIDI: what your controller is linked to. Right-click any knob, switch or button > MIDI LEARN; PROGRAM CHANGE "
      "picks a preset",
      "", -1 },
    { "skin", [] (Editor& e) -> juce::Button& { return e.skinButton; }, "skin",
      "SKIN (SPACE / KELD) and SIZE (70 to 175 %). You can also drag the bottom-right corner.", "", -1 },
};

// Adds nothing to EditorTest; it gives these tests their own group name.
class FrameTest : public EditorTest
{
};

TEST_F (FrameTest, HeaderKeysCarryTheirTextsTooltipsStylesAndTargets)
{
    auto& editor = open();
    editor.timerCallback(); // the preset name
    for (const auto& c : headerCases)
    {
        // Tags any failure with the row's name, since one loop checks every row.
        SCOPED_TRACE (c.what);
        auto& key = c.key (editor);
        EXPECT_EQ (key.getButtonText(), c.text);
        EXPECT_EQ (key.getTooltip(), c.tooltip);
        EXPECT_EQ (key.getProperties()["style"].toString(), c.style);
        // getVarPointer gives null when the property was never set, so a key without a target
        // compares as -1, the table's "none".
        const auto* target = key.getProperties().getVarPointer ("midiTarget");
        EXPECT_EQ (target == nullptr ? -1 : (int) *target, c.midiTarget);
        // Each key must be a direct child of the content component, not of the editor itself.
        EXPECT_EQ (key.getParentComponent(), &editor.content);
        EXPECT_TRUE (key.isVisible());
    }

    // The six icon keys are numbered 0 to 5 in header order, from RANDOM to MIDI.
    const std::pair<keld::tarn::ui::IconKey*, int> kinds[] = { { &editor.randomKey, 0 }, { &editor.undoKey, 1 },
                                                               { &editor.redoKey, 2 },   { &editor.historyKey, 3 },
                                                               { &editor.resetKey, 4 },  { &editor.midiKey, 5 } };
    for (const auto& [key, kind] : kinds)
        EXPECT_EQ (key->kind, kind) << key->getButtonText();

    EXPECT_EQ (editor.takeChip.getTooltip(), "DRAG the last take into your DAW or the Finder");
}

TEST_F (FrameTest, WindowIsResizableWithinItsLimitsAtTheContentsRatio)
{
    auto& editor = open();
    // The default size of 1000 by 640 sets the ratio: 1000 / 640 = 1.5625.
    EXPECT_EQ (editor.getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 640);
    EXPECT_TRUE (editor.isResizable());
    auto* limits = editor.getConstrainer();
    ASSERT_NE (limits, nullptr);
    // Both limits keep that ratio: 700 / 1.5625 = 448 and 1750 / 1.5625 = 1120, which is 70 % and
    // 175 % of the default width.
    EXPECT_EQ (limits->getMinimumWidth(), 700);
    EXPECT_EQ (limits->getMinimumHeight(), 448);
    EXPECT_EQ (limits->getMaximumWidth(), 1750);
    EXPECT_EQ (limits->getMaximumHeight(), 1120);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 1.5625);
}

TEST_F (FrameTest, LookIsTheDesktopDefaultWhileTheEditorLivesAndIsHandedBack)
{
    auto& editor = open();
    const auto* look = &editor.lookAndFeel;
    // While the editor is open, its own lookAndFeel member is the process-wide default, and a
    // row's rekey button resolves to that same object.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), look);
    EXPECT_EQ (&editor.getLookAndFeel(), look);
    EXPECT_EQ (&editor.rows[3].rekeyButton.getLookAndFeel(), look);

    rig.editor.reset(); // the editor alone acts here (the rig would put its own default back)
    // Once the editor is destroyed, the default must no longer point at its destroyed member.
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), look);

    // An editor closed while another look is the default leaves that default alone.
    juce::LookAndFeel_V4 other;
    open();
    // A different look is installed after the editor opens; closing the editor must not overwrite
    // it.
    juce::LookAndFeel::setDefaultLookAndFeel (&other);
    rig.editor.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &other);
    // Puts JUCE's built-in default back so later tests don't see `other`, which dies at the end of
    // this scope.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (FrameTest, StatusTextIsKeptWithItsTimeAndReportedByTheProcessor)
{
    auto& editor = open();
    // The stamp is on the millisecond counter, so it is bracketed between a read before showStatus
    // and one after.
    const auto before = juce::Time::getMillisecondCounter();
    editor.showStatus ("MIDI  |  TEST");
    EXPECT_EQ (editor.statusText, "MIDI  |  TEST");
    EXPECT_GE (editor.statusStamp, before);
    EXPECT_LE (editor.statusStamp, juce::Time::getMillisecondCounter());

    // No dispatch loop runs before the check, so the processor's report must reach the editor's
    // statusText at once.
    processor().reportStatus ("MIDI  |  PROGRAM 3  |  DAWN");
    EXPECT_EQ (editor.statusText, "MIDI  |  PROGRAM 3  |  DAWN");
}

TEST_F (FrameTest, UndoAndRedoKeysStepThroughTheHistoryAndSayNothing)
{
    auto& editor = open();
    auto& undo = processor().undoManager;
    // Opens a named transaction; copyState then flushes the parameter into the state tree, so the
    // change is recorded in that step before UNDO is pressed.
    undo.beginNewTransaction ("SWING");
    setTower (processor(), keld::tarn::rowSwing, 0.5f);
    processor().apvts.copyState();
    ASSERT_NEAR (raw (keld::tarn::rowSwing), 0.5f, 1e-6f);

    editor.undoKey.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // clicks arrive as messages
    // One undo brings SWING back to its spec default, the value it had before the transaction.
    EXPECT_NEAR (raw (keld::tarn::rowSwing), keld::tarn::getParamSpec (keld::tarn::rowSwing).defaultValue, 1e-6f);

    editor.redoKey.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_NEAR (raw (keld::tarn::rowSwing), 0.5f, 1e-6f);
    // Neither key writes anything to the status line.
    EXPECT_TRUE (editor.statusText.isEmpty());
}

/** The number of pixels of `image` still of the `backdrop` it was filled with. */
int pixelsOf (const juce::Image& image, juce::Colour backdrop)
{
    // Counts exact colour matches only, so a pixel blended with the backdrop at an edge counts as
    // painted.
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y) == backdrop ? 1 : 0;
    return count;
}

// The editor tells the window it is opaque, so the window paints nothing behind it: every pixel
// must be its own, on both pages, in both skins, at the view menu's sizes and at sizes the corner
// drags to, whose scale leaves the content's edges between pixels. And the content, which paints
// its background over all of it, is not painted over first by the editor's own fill.
TEST_F (FrameTest, TheEditorIsOpaqueAndPaintsEveryPixelOnceAtEverySize)
{
    // A backdrop drawn first; any pixel still equal to it afterwards was never painted over.
    const auto backdrop = juce::Colour (0xffff00ff);
    auto& editor = open();
    EXPECT_TRUE (editor.isOpaque());
    // Every combination is checked: two skins, two pages and six widths, 24 cases in all.
    for (const auto skin : { keld::tarn::Skin::keld, keld::tarn::Skin::space })
    {
        keld::tarn::setCurrentSkin (skin);
        for (const bool harp : { false, true })
        {
            setTower (processor(), keld::tarn::rowInstrument,
                      (float) (harp ? keld::tarn::instrumentHarp : keld::tarn::instrumentTower));
            // The timer picks up the instrument row, so the page switches before the assertion.
            editor.timerCallback();
            ASSERT_EQ (editor.harpPageShowing(), harp);
            for (const int width : { 700, 1000, 1147, 1150, 1333, 1750 })
            {
                // Height follows the ratio: 1147 * 0.64 = 734.08, which rounds to 734, a scale
                // that puts the content's edges between pixels.
                editor.setSize (width, (int) std::round (width * 0.64));
                SCOPED_TRACE (juce::String (width) + (harp ? " harp page" : " tower view") + " skin "
                              + juce::String ((int) skin));
                // Painting the editor with its children must leave no pixel of the backdrop.
                EXPECT_EQ (pixelsOf (keld::test::ui::paint (editor, backdrop), backdrop), 0);

                // Only the editor's own paint, without its children: it may cover at most a
                // one-pixel ring around the border.
                const auto own = keld::test::ui::draw (editor.getWidth(), editor.getHeight(),
                                                       [&editor] (juce::Graphics& g) { editor.paint (g); }, backdrop);
                // The perimeter count allowed for that ring, for example 2 * (1000 + 640) = 3280
                // pixels at the default size.
                const int edges = 2 * (editor.getWidth() + editor.getHeight());
                EXPECT_GE (pixelsOf (own, backdrop), editor.getWidth() * editor.getHeight() - edges)
                    << "the editor fills only what the content leaves part-covered at its edges";
            }
        }
    }
}

} // namespace
