// The take chip: lit when the last take exists, and the drag of that file out of the window.
#include "look/TakeChip.h"
#include "ui/UiHarness.h"

namespace
{
using namespace keld::test::ui;

/** A chip whose platform drag is recorded instead of started. */
struct RecordingChip : TakeChip
{
    struct Call
    {
        juce::StringArray items;
        bool canMoveFiles;
        std::function<void()> finished;
    };
    std::vector<Call> calls;
    bool platformStarts = true;

    bool startExternalDrag (const juce::StringArray& items, bool canMoveFiles, std::function<void()> finished) override
    {
        calls.push_back ({ items, canMoveFiles, std::move (finished) });
        return platformStarts;
    }
};

/** A take file in a fresh folder, named as takes are (with spaces). */
struct TakeFolder
{
    juce::TemporaryFile folder { "takes" };
    juce::File take;

    TakeFolder()
    {
        folder.getFile().createDirectory();
        take = folder.getFile().getChildFile ("INIT 120bpm 4 bars(2).mid");
        take.replaceWithText ("MThd");
    }

    ~TakeFolder() { folder.getFile().deleteRecursively(); }
};

class TakeChipTest : public LookTest
{
protected:
    TakeFolder takes;
};

TEST_F (TakeChipTest, ReadyOnlyForAnExistingFile)
{
    struct Case
    {
        const char* what;
        std::function<juce::File()> lastTake;
        bool ready;
    };
    const Case cases[] = {
        { "no function", nullptr, false },
        { "an empty path", [] { return juce::File(); }, false },
        { "a missing file", [this] { return takes.folder.getFile().getChildFile ("gone.mid"); }, false },
        { "a folder", [this] { return takes.folder.getFile(); }, false },
        { "the take", [this] { return takes.take; }, true },
    };
    for (Skin skin : { Skin::keld, Skin::space })
    {
        session.setSkin (skin);
        for (const auto& c : cases)
        {
            RecordingChip chip;
            chip.setSize (52, 24);
            chip.lastTakeFile = c.lastTake;
            const auto image = paint (chip);
            // "DRAG" in accent when ready, in dim at alpha 0x80 when not, over the plain field.
            const auto fieldFill = space() ? alpha (palette().well, 0xb2) : palette().face;
            const auto dimText = juce::Colours::transparentBlack.overlaidWith (fieldFill).overlaidWith (alpha (palette().dim, 0x80));
            EXPECT_EQ (countColour (image, palette().accent) >= 5, c.ready) << c.what;
            EXPECT_EQ (countColour (image, palette().accent, 8) == 0, ! c.ready) << c.what;
            if (! c.ready)
            {
                // Thin stems cover few pixels fully: the strongest text pixel comes close to dim at
                // 0x80 over the field, and none goes past it.
                int strongest = 0;
                for (int y = 4; y < 20; ++y)
                    for (int x = 10; x < 42; ++x)
                        strongest = std::max (strongest, (int) image.getPixelAt (x, y).getGreen());
                EXPECT_LE (strongest, dimText.getGreen() + 2) << c.what;
                EXPECT_GE (strongest, dimText.getGreen() - 12) << c.what;
            }
            // The field is drawn unhighlighted either way while the mouse is elsewhere.
            const auto fieldOnly = draw (52, 24, [] (juce::Graphics& g) {
                keld::tarn::LookAndFeel::drawField (g, juce::Rectangle<float> (52, 24).reduced (0.5f), false);
            });
            EXPECT_EQ (image.getPixelAt (26, 2), fieldOnly.getPixelAt (26, 2)) << c.what;

            chip.mouseDrag (mouseEvent (chip, { 40, 12 }, leftButton(), { 10, 12 }));
            EXPECT_EQ (chip.calls.size(), c.ready ? 1u : 0u) << c.what << ": a drag only with a file";
        }
    }
}

TEST_F (TakeChipTest, KeldReferencePixels)
{
    session.setSkin (Skin::keld);
    RecordingChip chip;
    chip.setSize (52, 24);
    EXPECT_TRUE (pixelIs (paint (chip), 26, 2, juce::Colour (0xff242320)));
    EXPECT_EQ (countColour (paint (chip), juce::Colour (0xffe55c2b), 8), 0);
    chip.lastTakeFile = [this] { return takes.take; };
    EXPECT_GE (countColour (paint (chip), juce::Colour (0xffe55c2b)), 5);

    // A take deleted outside the program dims the chip at its next look at the file.
    takes.take.deleteFile();
    chip.checkTakeFile();
    EXPECT_EQ (countColour (paint (chip), juce::Colour (0xffe55c2b), 8), 0);
}

bool lit (juce::Component& chip)
{
    return countColour (paint (chip), keld::tarn::currentPalette().accent) >= 5;
}

/** A recording chip that counts the paints its window asks for. */
struct CountingChip : RecordingChip
{
    int paints = 0;
    bool inTest = false;
    void paint (juce::Graphics& g) override
    {
        paints += inTest ? 0 : 1;
        RecordingChip::paint (g);
    }

    /** Lit as it would paint now, without counting the paint. */
    bool isLit()
    {
        const juce::ScopedValueSetter<bool> quiet (inTest, true);
        return lit (*this);
    }
};

/** Runs the message loop until `done` or `ms` milliseconds have passed; true when `done`. The
    chip looks at its file once a second: ten seconds leave a busy machine room for several looks. */
bool pumpUntil (const std::function<bool()>& done, int ms = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return done();
}

TEST_F (TakeChipTest, ATakeDeletedOutsideDimsTheShowingChipByItself)
{
    // Nothing else repaints the chip while the take stays the same: the chip itself must notice
    // that the file went (and came back), and a drag of the missing file starts nothing.
    ASSERT_TRUE (hasDisplay()) << "run under xvfb-run";
    CountingChip chip;
    chip.setBounds (0, 0, 52, 24);
    chip.lastTakeFile = [this] { return takes.take; };
    OnScreen screen (chip);
    ASSERT_TRUE (pumpUntil ([&] { return chip.paints > 0; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300); // the window's first paints settle
    EXPECT_TRUE (chip.isLit());

    takes.take.deleteFile();
    int seen = chip.paints;
    EXPECT_TRUE (pumpUntil ([&] { return chip.paints > seen && ! chip.isLit(); })) << "repainted dim once the take is gone";
    chip.mouseDrag (mouseEvent (chip, { 40, 12 }, leftButton(), { 10, 12 }));
    EXPECT_TRUE (chip.calls.empty());

    takes.take.replaceWithText ("MThd");
    seen = chip.paints;
    EXPECT_TRUE (pumpUntil ([&] { return chip.paints > seen && chip.isLit(); })) << "repainted lit once it is back";
}

TEST_F (TakeChipTest, TheFileIsLookedAtWhenUsedNotAtEveryPaint)
{
    RecordingChip chip;
    chip.setSize (52, 24);
    chip.lastTakeFile = [this] { return takes.take; };
    EXPECT_TRUE (lit (chip));
    EXPECT_EQ (chip.getTimerInterval(), 1000) << "the look while it shows: once a second";

    // Gone: paints alone keep the last look; the chip looks again when the pointer comes onto it.
    takes.take.deleteFile();
    EXPECT_TRUE (lit (chip));
    chip.mouseEnter (mouseEvent (chip, { 20, 12 }, {}, { 20, 12 }));
    EXPECT_FALSE (lit (chip));

    // Back: the once-a-second look does nothing while the chip is on no window ...
    takes.take.replaceWithText ("MThd");
    chip.timerCallback();
    EXPECT_FALSE (lit (chip));
    // ... and a drag, which looks first, finds the file and lights the chip.
    chip.mouseDrag (mouseEvent (chip, { 40, 12 }, leftButton(), { 10, 12 }));
    EXPECT_EQ (chip.calls.size(), 1u);
    EXPECT_TRUE (lit (chip));

    // The owner naming another file (a new take) is looked at on the next paint.
    takes.take.deleteFile();
    const auto next = takes.folder.getFile().getChildFile ("INIT 120bpm 8 bars.mid");
    next.replaceWithText ("MThd");
    chip.lastTakeFile = [next] { return next; };
    EXPECT_TRUE (lit (chip));
    chip.lastTakeFile = [this] { return takes.take; };
    EXPECT_FALSE (lit (chip));
}

TEST_F (TakeChipTest, HoverHighlightsOnlyAReadyChip)
{
    ASSERT_TRUE (hasDisplay()) << "run under xvfb-run";
    for (Skin skin : { Skin::keld, Skin::space })
    {
        session.setSkin (skin);
        for (bool ready : { false, true })
        {
            RecordingChip chip;
            chip.setBounds (0, 0, 52, 24);
            if (ready)
                chip.lastTakeFile = [this] { return takes.take; };
            OnScreen screen (chip);
            screen.move (chip, { 26, 12 });
            ASSERT_TRUE (chip.isMouseOver());
            const auto field = draw (52, 24, [&] (juce::Graphics& g) {
                keld::tarn::LookAndFeel::drawField (g, juce::Rectangle<float> (52, 24).reduced (0.5f), ready);
            });
            EXPECT_EQ (paint (chip).getPixelAt (26, 2), field.getPixelAt (26, 2)) << "ready " << ready;
            if (skin == Skin::keld && ready)
            {
                EXPECT_TRUE (pixelIs (paint (chip), 26, 2, juce::Colour (0xff343330)));
            }
        }
    }
}

TEST_F (TakeChipTest, DragStartsPastThreePixels)
{
    ASSERT_TRUE (hasDisplay()) << "run under xvfb-run";
    struct Case
    {
        juce::Point<float> by;
        bool starts;
    };
    // The distance from the press, rounded to whole pixels, must reach 4.
    const Case cases[] = {
        { { 3, 0 }, false }, { { 0, -3 }, false }, { { 2, 2 }, false },  { { 2.5f, 2 }, false },
        { { 4, 0 }, true },  { { 0, 4 }, true },   { { 3, 3 }, true },   { { -3.6f, 0 }, true },
    };
    for (const auto& c : cases)
    {
        RecordingChip chip;
        chip.setBounds (20, 20, 52, 24);
        chip.lastTakeFile = [this] { return takes.take; };
        juce::Component root;
        root.setSize (120, 80);
        root.addAndMakeVisible (chip);
        OnScreen screen (root);

        screen.press (chip, { 26, 12 }, leftButton());
        screen.dragTo (chip, juce::Point<float> (26, 12) + c.by, leftButton());
        ASSERT_EQ (chip.calls.size(), c.starts ? 1u : 0u) << c.by.toString();
        EXPECT_EQ (chip.isDragging(), c.starts) << c.by.toString();
        if (c.starts)
        {
            // One item, the take as an encoded URL (its name has spaces), offered as a copy.
            EXPECT_EQ (chip.calls[0].items, juce::StringArray (TakeChip::dragItem (takes.take)));
            EXPECT_FALSE (chip.calls[0].canMoveFiles);
            // Further moves while it runs start nothing.
            screen.dragTo (chip, { 40, 20 }, leftButton());
            screen.dragTo (chip, { 5, 5 }, leftButton());
            EXPECT_EQ (chip.calls.size(), 1u);
        }
        screen.release (chip, { 5, 5 }, leftButton());
    }
}

TEST_F (TakeChipTest, DraggingEndsWithThePlatformsDrag)
{
    RecordingChip chip;
    chip.setSize (52, 24);
    chip.lastTakeFile = [this] { return takes.take; };
    const auto dragTo = [&chip] (float x) { chip.mouseDrag (mouseEvent (chip, { x, 12 }, leftButton(), { 10, 12 })); };

    dragTo (30);
    ASSERT_EQ (chip.calls.size(), 1u);
    EXPECT_TRUE (chip.isDragging());
    dragTo (40);
    EXPECT_EQ (chip.calls.size(), 1u);

    chip.calls[0].finished();
    EXPECT_FALSE (chip.isDragging());
    dragTo (30);
    EXPECT_EQ (chip.calls.size(), 2u) << "a new drag after the last one ended";

    // A drag the platform cannot start leaves the chip ready for the next.
    chip.calls[1].finished();
    chip.platformStarts = false;
    dragTo (30);
    EXPECT_EQ (chip.calls.size(), 3u);
    EXPECT_FALSE (chip.isDragging());
    dragTo (35);
    EXPECT_EQ (chip.calls.size(), 4u);
}

TEST_F (TakeChipTest, TheEndOfADragMayComeAfterTheChipIsGone)
{
    std::function<void()> finished;
    {
        RecordingChip chip;
        chip.setSize (52, 24);
        chip.lastTakeFile = [this] { return takes.take; };
        chip.mouseDrag (mouseEvent (chip, { 30, 12 }, leftButton(), { 10, 12 }));
        ASSERT_EQ (chip.calls.size(), 1u);
        finished = chip.calls[0].finished;
    }
    finished(); // must touch nothing
    EXPECT_TRUE (takes.take.existsAsFile()) << "a copy is dragged; the take stays";
}

TEST_F (TakeChipTest, WithoutAWindowTheDragCannotStart)
{
    // The real platform drag, on a chip that is on no window: refused, and the chip is not left
    // thinking a drag runs.
    TakeChip chip;
    chip.setSize (52, 24);
    int asked = 0;
    chip.lastTakeFile = [&] { ++asked; return takes.take; };
    chip.mouseDrag (mouseEvent (chip, { 30, 12 }, leftButton(), { 10, 12 }));
    EXPECT_EQ (asked, 1);
    EXPECT_FALSE (chip.isDragging());
    chip.mouseDrag (mouseEvent (chip, { 32, 12 }, leftButton(), { 10, 12 }));
    EXPECT_EQ (asked, 2) << "and the next drag tries again";
}

TEST_F (TakeChipTest, DragItemIsAnEncodedFileUrl)
{
    const auto item = TakeChip::dragItem (takes.take);
   #if JUCE_LINUX || JUCE_BSD
    EXPECT_TRUE (item.startsWith ("file:///")) << item;
    EXPECT_TRUE (item.endsWith ("/INIT%20120bpm%204%20bars(2).mid")) << item;
    EXPECT_FALSE (item.containsChar (' ')) << item;
    EXPECT_EQ (juce::URL (item).getLocalFile(), takes.take);
   #else
    EXPECT_EQ (item, takes.take.getFullPathName());
   #endif
}
} // namespace
