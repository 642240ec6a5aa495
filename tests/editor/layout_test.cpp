// Where everything lies in the content's 1000 x 640 space (the header follows the brand's measured
// width in the skin's own face), that every control stands inside its panel and shows its label
// whole at every size, how the space is scaled to the window, and where docks will go.
#include "EditorTest.h"

#include "ui/UiHarness.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace keld::test;
using R = juce::Rectangle<int>;
using Skin = keld::tarn::Skin;

// Each test of this fixture runs once for every skin listed where the suite is instantiated, and
// GetParam() yields that run's skin.
class LayoutTest : public EditorTest, public ::testing::WithParamInterface<Skin>
{
protected:
    // Sets the run's skin before open(), so the editor is built under that skin and measures its
    // brand in that skin's face. keepCurrentSkin() is called between the two steps.
    KeldTarnEditor& openInSkin()
    {
        keld::tarn::setCurrentSkin (GetParam());
        keepCurrentSkin();
        return open();
    }
};

/** One control's expected bounds. */
struct Place
{
    // Label streamed after a failed comparison, so the message names the control that moved.
    const char* what;
    // Picks the control out of whichever editor it is given, so one table serves any editor
    // instance and is read only after opening.
    std::function<juce::Component&(KeldTarnEditor&)> control;
    // Expected bounds in the control's parent coordinates, the space getBounds() reports.
    R bounds;
};

// Builds the expected table from the brand width w. Only the header chain depends on w. With w =
// 100: prev spans 138–162, preset 188–348, next 350–374, save 382–428, so s = 428 and TOWER starts
// at 454. Every other entry is a fixed place in the 1000 x 640 content.
std::vector<Place> placesFor (int w)
{
    using E = KeldTarnEditor;
    // The header chains from the brand's width W.
    const R prev (w + 38, 16, 24, 26);
    // The preset box sits 26 to the right of prev and 2 higher, so its 30-high box centres on the
    // 26-high arrows.
    const R preset (prev.getRight() + 26, 14, 160, 30);
    // The next arrow follows the preset box with a 2-unit gap, so the arrows flank it almost edge
    // to edge.
    const R next (preset.getRight() + 2, 16, 24, 26);
    // SAVE is 24 high at y 17, the same band as the instrument buttons to its right.
    const R save (next.getRight() + 8, 17, 46, 24);
    // s anchors the three instrument buttons. The view flip sits under TOWER > HARP with the same
    // x and width (s + 160, 108), 44 down.
    const int s = save.getRight();
    // The right-hand keys sit 26 apart from 794 to 924 and do not depend on w. The skin key starts
    // one unit later, at 951. The harp page entry fills the whole content space.
    std::vector<Place> places {
        { "<", [] (E& e) -> juce::Component& { return e.prevButton; }, prev },
        { "preset", [] (E& e) -> juce::Component& { return e.presetButton; }, preset },
        { ">", [] (E& e) -> juce::Component& { return e.nextButton; }, next },
        { "SAVE", [] (E& e) -> juce::Component& { return e.saveButton; }, save },
        { "TOWER", [] (E& e) -> juce::Component& { return e.instrumentButtons[0]; }, { s + 26, 17, 66, 24 } },
        { "HARP", [] (E& e) -> juce::Component& { return e.instrumentButtons[1]; }, { s + 96, 17, 60, 24 } },
        { "TOWER > HARP", [] (E& e) -> juce::Component& { return e.instrumentButtons[2]; }, { s + 160, 17, 108, 24 } },
        { "view flip", [] (E& e) -> juce::Component& { return e.viewFlip; }, { s + 160, 44, 108, 15 } },
        { "RANDOM", [] (E& e) -> juce::Component& { return e.randomKey; }, { 794, 16, 26, 26 } },
        { "UNDO", [] (E& e) -> juce::Component& { return e.undoKey; }, { 820, 16, 26, 26 } },
        { "REDO", [] (E& e) -> juce::Component& { return e.redoKey; }, { 846, 16, 26, 26 } },
        { "HISTORY", [] (E& e) -> juce::Component& { return e.historyKey; }, { 872, 16, 26, 26 } },
        { "RESET", [] (E& e) -> juce::Component& { return e.resetKey; }, { 898, 16, 26, 26 } },
        { "MIDI", [] (E& e) -> juce::Component& { return e.midiKey; }, { 924, 16, 26, 26 } },
        { "skin", [] (E& e) -> juce::Component& { return e.skinButton; }, { 951, 16, 26, 26 } },
        { "harp page", [] (E& e) -> juce::Component& { return *e.harpPage; }, { 0, 0, 1000, 640 } },
        { "SINGLE", [] (E& e) -> juce::Component& { return e.singleButton; }, { 508, 326, 72, 26 } },
        { "BOB", [] (E& e) -> juce::Component& { return e.bobButton; }, { 436, 326, 64, 26 } },
        { "TOUCH", [] (E& e) -> juce::Component& { return e.touchBox; }, { 40, 326, 168, 26 } },
        { "WRITE", [] (E& e) -> juce::Component& { return e.writeButton; }, { 216, 326, 60, 26 } },
        { "INPUT", [] (E& e) -> juce::Component& { return e.inputBox; }, { 624, 102, 88, 26 } },
        { "KEY", [] (E& e) -> juce::Component& { return e.keyBox; }, { 720, 102, 56, 26 } },
        { "SCALE", [] (E& e) -> juce::Component& { return e.scaleBox; }, { 784, 102, 128, 26 } },
        { "LATCH", [] (E& e) -> juce::Component& { return e.latchButton; }, { 920, 102, 40, 26 } },
        { "COLOUR", [] (E& e) -> juce::Component& { return e.colourKnob; }, { 626, 142, 52, 52 } },
        { "BELLS", [] (E& e) -> juce::Component& { return e.bellsKnob; }, { 690, 142, 52, 52 } },
        { "SPREAD", [] (E& e) -> juce::Component& { return e.spreadKnob; }, { 754, 142, 52, 52 } },
        { "LOW", [] (E& e) -> juce::Component& { return e.lowKnob; }, { 818, 142, 52, 52 } },
        { "TUNING", [] (E& e) -> juce::Component& { return e.tuningBox; }, { 864, 144, 96, 24 } },
        { "MPE OUT", [] (E& e) -> juce::Component& { return e.mpeButton; }, { 864, 176, 96, 24 } },
        { "SWING", [] (E& e) -> juce::Component& { return e.swingKnob; }, { 624, 270, 44, 44 } },
        { "HUMAN", [] (E& e) -> juce::Component& { return e.humanKnob; }, { 676, 270, 44, 44 } },
        { "WEIGHT", [] (E& e) -> juce::Component& { return e.weightKnob; }, { 728, 270, 44, 44 } },
        { "TEMPO", [] (E& e) -> juce::Component& { return e.tempoKnob; }, { 780, 270, 44, 44 } },
        { "GAP", [] (E& e) -> juce::Component& { return e.gapButton; }, { 836, 272, 124, 24 } },
        { "THRU", [] (E& e) -> juce::Component& { return e.thruButton; }, { 836, 302, 44, 24 } },
        { "CALL KEYS", [] (E& e) -> juce::Component& { return e.callKeysButton; }, { 888, 302, 72, 24 } },
        { "TOWN", [] (E& e) -> juce::Component& { return e.townButton; }, { 40, 584, 64, 24 } },
        { "DAY", [] (E& e) -> juce::Component& { return e.dayButton; }, { 112, 584, 50, 24 } },
        { "DAY LENGTH", [] (E& e) -> juce::Component& { return e.dayLengthBox; }, { 168, 584, 84, 24 } },
        { "DAY DEPTH", [] (E& e) -> juce::Component& { return e.dayDepthKnob; }, { 256, 580, 32, 32 } },
        { "take chip", [] (E& e) -> juce::Component& { return e.takeChip; }, { 908, 584, 52, 24 } },
        { "TAKE", [] (E& e) -> juce::Component& { return e.takeButton; }, { 846, 584, 56, 24 } },
    };

    // The ringer rows, each 34 lower than the one above.
    for (int r = 0; r < 4; ++r)
    {
        // Each ringer row's baseline y is 426, 460, 494 and 528. Buttons and boxes sit at y - 2,
        // 24 high; knobs sit at y - 6, 32 high.
        const int y = 426 + 34 * r;
        // Takes a pointer to a member of RingerRow and returns a selector for that member of row r
        // in any editor. The generic parameter lets one helper take buttons, boxes and knobs
        // alike, as long as each converts to juce::Component&.
        const auto row = [r] (auto member) {
            return [r, member] (E& e) -> juce::Component& { return e.rows[(size_t) r].*member; };
        };
        using Row = E::RingerRow;
        // The on switch, METHOD, CARD and RATE run left to right, each 6 units after the one
        // before.
        places.push_back ({ "on", row (&Row::onButton), { 40, y - 2, 34, 24 } });
        places.push_back ({ "METHOD", row (&Row::methodBox), { 84, y - 2, 100, 24 } });
        places.push_back ({ "CARD", row (&Row::cardBox), { 190, y - 2, 112, 24 } });
        places.push_back ({ "RATE", row (&Row::rateBox), { 308, y - 2, 62, 24 } });
        // The eight row knobs are 40 apart from x 376, so the last starts at 656 and ends at 690.
        // STRUM and REV take x 576, the sixth knob's place (376 + 40 × 5). Only bounds are checked
        // here, not which of them shows.
        E::Knob Row::* const knobs[] = { &Row::octaveKnob, &Row::gateKnob, &Row::velocityKnob, &Row::channelKnob,
                                        &Row::shiftKnob, &Row::pulsesKnob, &Row::stepsKnob, &Row::rotateKnob };
        for (int k = 0; k < 8; ++k)
            places.push_back ({ "knob", row (knobs[k]), { 376 + 40 * k, y - 6, 34, 32 } });
        places.push_back ({ "STRUM", row (&Row::strumKnob), { 576, y - 6, 34, 32 } });
        places.push_back ({ "REV", row (&Row::reverseButton), { 576, y - 2, 40, 24 } });
        places.push_back ({ "KEY", row (&Row::rekeyButton), { 620, y - 2, 40, 24 } });
    }
    // Each call returns a fresh table with fresh selectors, so one can be built again after the
    // skin changes.
    return places;
}

// Checks that the brand width is the heading face's measured width, then compares every control's
// bounds against the table built from that width. Then it checks the panels and loom areas, which
// the editor holds as plain rectangles.
TEST_P (LayoutTest, EveryControlLiesWhereTheTableSaysForTheMeasuredBrandWidth)
{
    auto& editor = openInSkin();
    const int w = KeldTarnEditor::brandWidth();
    // The cast truncates, so a measured width of 131.7 must give brandWidth() == 131.
    EXPECT_EQ (w, (int) keld::tarn::LookAndFeel::heading (24.0f).getStringWidthFloat ("KELD TARN"));
    // A floor of 60 fails a failed or zero measurement, which would otherwise make the table agree
    // with a broken header.
    EXPECT_GT (w, 60);
    for (const auto& p : placesFor (w))
        EXPECT_EQ (p.control (editor).getBounds(), p.bounds) << p.what;

    // The panels are rectangles in content coordinates, compared directly rather than through a
    // component.
    EXPECT_EQ (editor.bellsPanel, R (608, 64, 368, 168));
    EXPECT_EQ (editor.ropePanel, R (608, 240, 368, 124));
    EXPECT_EQ (editor.ringersPanel, R (24, 372, 952, 188));
    EXPECT_EQ (editor.townPanel, R (24, 568, 952, 56));
    EXPECT_EQ (editor.townStrip, R (300, 582, 534, 28));
    // Each row's loom area starts at 702 and ends at 960, on the row's baseline y, 20 high.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ (editor.rows[(size_t) r].loomArea, R (702, 426 + 34 * r, 258, 20)) << r;
}

// After switching skin on an open editor, brandWidth() is read again, so the table is built from
// the new face's width. The header must already stand there, with no resize in between.
TEST_P (LayoutTest, TheHeaderFollowsTheBrandAtOnceWhenTheSkinChanges)
{
    auto& editor = openInSkin();
    // Takes the other of the two skins, so the switch is a real change whichever skin this run
    // opened in.
    const auto other = GetParam() == Skin::space ? Skin::keld : Skin::space;
    editor.applySkin (other);
    const int w = KeldTarnEditor::brandWidth();
    for (const auto& p : placesFor (w))
        EXPECT_EQ (p.control (editor).getBounds(), p.bounds) << p.what;
    // A direct check of where the chain starts, in case the table and the header happen to agree
    // some other way.
    EXPECT_EQ (editor.prevButton.getX(), w + 38);
}

// Runs both tests once per skin; skinName turns each parameter into the instance's name.
INSTANTIATE_TEST_SUITE_P (Skins, LayoutTest, ::testing::Values (Skin::keld, Skin::space), keld::test::ui::skinName);

//==================================================================================================
// Every control stands inside the panel that holds it, at every size the view menu offers, on the
// tower view and on the harp page; and every button's label shows whole.

/** A panel (in its parent's coordinates) and the controls that stand in it. */
struct Holder
{
    // Used only in failure messages.
    juce::String name;
    const juce::Component* parent; // the component whose coordinates `area` is in
    // The panel's rectangle, copied when the holder is built, so a holder shows the panel as it
    // stood then.
    R area;
    // Controls that must lie wholly inside area, each with the label reported if one crosses it.
    std::vector<std::pair<const char*, const juce::Component*>> controls;
};

// Reads every panel's bounds from the editor as they stand now, so calling it after a resize gives
// the resized layout. Every area is in the content's coordinates; the tower panel is a component,
// so its getBounds() is used.
std::vector<Holder> towerHolders (const KeldTarnEditor& e)
{
    const auto* c = &e.content;
    std::vector<Holder> holders {
        { "tower panel", c, e.towerPanel.getBounds(),
          { { "BOB", &e.bobButton }, { "SINGLE", &e.singleButton }, { "TOUCH", &e.touchBox }, { "WRITE", &e.writeButton } } },
        { "BELLS", c, e.bellsPanel,
          { { "INPUT", &e.inputBox }, { "KEY", &e.keyBox }, { "SCALE", &e.scaleBox }, { "LATCH", &e.latchButton },
            { "COLOUR", &e.colourKnob }, { "BELLS", &e.bellsKnob }, { "SPREAD", &e.spreadKnob }, { "LOW", &e.lowKnob },
            { "TUNING", &e.tuningBox }, { "MPE OUT", &e.mpeButton } } },
        { "ROPE", c, e.ropePanel,
          { { "SWING", &e.swingKnob }, { "HUMAN", &e.humanKnob }, { "WEIGHT", &e.weightKnob }, { "TEMPO", &e.tempoKnob },
            { "GAP", &e.gapButton }, { "THRU", &e.thruButton }, { "CALL KEYS", &e.callKeysButton } } },
        { "RINGERS", c, e.ringersPanel, {} },
        { "TOWN", c, e.townPanel,
          { { "TOWN", &e.townButton }, { "DAY", &e.dayButton }, { "DAY LENGTH", &e.dayLengthBox },
            { "DAY DEPTH", &e.dayDepthKnob }, { "TAKE", &e.takeButton }, { "take chip", &e.takeChip } } },
    };
    // Every control of every row, shown or not (which of them show depends on METHOD and CARD).
    for (const auto& row : e.rows)
        holders[3].controls.insert (holders[3].controls.end(),
            { { "on", &row.onButton }, { "METHOD", &row.methodBox }, { "CARD", &row.cardBox }, { "RATE", &row.rateBox },
              { "OCTAVE", &row.octaveKnob }, { "GATE", &row.gateKnob }, { "VELOCITY", &row.velocityKnob },
              { "CHANNEL", &row.channelKnob }, { "SHIFT", &row.shiftKnob }, { "PULSES", &row.pulsesKnob },
              { "STEPS", &row.stepsKnob }, { "ROTATE", &row.rotateKnob }, { "STRUM", &row.strumKnob },
              { "REV", &row.reverseButton }, { "KEY", &row.rekeyButton } });
    // The rows loop above fills holders[3] by index, so RINGERS must stay fourth in the list.
    return holders;
}

// Every module area here is a rectangle in the harp page's own coordinates, hence the page as each
// holder's parent.
std::vector<Holder> harpHolders (const keld::rowandel::ui::HarpPage& p)
{
    return {
        { "THE HAND", &p, p.handArea,
          { { "MODE", &p.mode }, { "RATE", &p.rate }, { "HOLD", &p.hold }, { "OCTAVES", &p.octaves }, { "GATE", &p.gate },
            { "SWING", &p.swing }, { "STRUM", &p.strum }, { "OCTAVE DIRECTION", &p.octaveDirection },
            { "CHANGE", &p.change }, { "VELOCITY FROM", &p.velocityFrom }, { "VEL", &p.velocity },
            { "TEMPO", &p.tempo }, { "RUN", &p.run } } },
        { "LANES", &p, p.lanesArea, { { "lanes", &p.lanes } } },
        { "TIME", &p, p.timeArea,
          { { "RUBBER", &p.rubber }, { "RUBBER OVER", &p.rubberOver }, { "RATCHET SHAPE", &p.ratchetShape },
            { "RATCHET FADE", &p.ratchetFade } } },
        { "KEY", &p, p.keyArea, { { "KEY", &p.key }, { "SCALE", &p.scale } } },
        { "ARC", &p, p.arcArea,
          { { "ARC", &p.arc }, { "ARC LENGTH", &p.arcLength }, { "ARC SHAPE", &p.arcShape }, { "ARC DEPTH", &p.arcDepth },
            { "ARC OCTAVES", &p.arcOctaves }, { "ARC VELOCITY", &p.arcVelocity }, { "ARC GATE", &p.arcGate },
            { "ARC ORNAMENTS", &p.arcOrnaments } } },
        { "TWO HANDS", &p, p.handsArea,
          { { "TWO HANDS", &p.twoHands }, { "SPLIT", &p.split }, { "LEFT CHANNEL", &p.leftChannel },
            { "LEFT OCTAVE", &p.leftOctave } } },
        { "CANON", &p, p.canonArea,
          { { "CANON", &p.canon }, { "CANON DELAY", &p.canonDelay }, { "CANON INTERVAL", &p.canonInterval },
            { "INVERT", &p.invert }, { "CANON CHANNEL", &p.canonChannel }, { "CANON VELOCITY", &p.canonVelocity } } },
        { "OPEN", &p, p.openArea, { { "OPEN BY", &p.openBy }, { "OPEN DEPTH", &p.openDepth } } },
        { "MIDI", &p, p.midiArea,
          { { "CH IN", &p.channelIn }, { "CH OUT", &p.channelOut }, { "LOWEST", &p.lowestKey },
            { "HIGHEST", &p.highestKey }, { "THRU", &p.thru }, { "CLOCK OUT", &p.clockOut },
            { "LOAD A CLIP...", &p.loadClipButton } } },
        { "PERFORM", &p, p.performArea,
          { { "FREEZE", &p.holdKeys[0] }, { "FREEZE LENGTH", &p.freezeLength }, { "OCT +", &p.holdKeys[1] },
            { "OCT -", &p.holdKeys[2] }, { "HALF", &p.holdKeys[3] }, { "DOUBLE", &p.holdKeys[4] },
            { "REVERSE", &p.holdKeys[5] }, { "FILL", &p.holdKeys[6] }, { "REST", &p.holdKeys[7] },
            { "take chip", &p.takeChip }, { "TAKE", &p.takeButton } } },
    };
}

// Linear search by pointer identity across all holders. A control listed under any panel counts,
// whichever panel it is.
bool listed (const std::vector<Holder>& holders, const juce::Component* child)
{
    for (const auto& h : holders)
        for (const auto& [what, control] : h.controls)
            if (control == child)
                return true;
    return false;
}

/** `area` of `from`'s coordinates in the window's pixels. */
juce::Rectangle<float> inWindow (const KeldTarnEditor& editor, const juce::Component* from, R area)
{
    // getLocalArea maps through every transform between the two components, the content's scale
    // included. In float, at scale 1.75, the point (624, 102) becomes (1092, 178.5).
    return editor.getLocalArea (from, area.toFloat());
}

/** Whether `inner` lies inside `outer`, to a thousandth of a pixel. */
bool inside (juce::Rectangle<float> inner, juce::Rectangle<float> outer)
{
    // contains() accepts shared edges, and the 0.001 margin on every side absorbs float rounding
    // from the scale transform. A control flush with its panel's edge therefore still passes.
    return outer.expanded (0.001f).contains (inner);
}

// A suite of its own, so these tests get their own instantiation while still using openInSkin().
class PanelTest : public LayoutTest
{
};

// First proves the tables list every control they should, so the containment check cannot pass by
// leaving one out. Then, at every view scale, it checks each control against its panel in window
// pixels, and checks that the tabs and live panel cross no harp module.
TEST_P (PanelTest, EveryControlStandsInsideItsPanelAtEverySize)
{
    auto& editor = openInSkin();
    // Asserted because the page is dereferenced next, and harpHolders needs a live page.
    ASSERT_NE (editor.harpPage, nullptr);
    auto& page = *editor.harpPage;

    // The tables hold every control below the header (the tower panel is a panel itself) and
    // every child of the harp page but its tabs and the live panel, which stand in no module.
    const auto tower = towerHolders (editor);
    const auto harp = harpHolders (page);
    juce::StringArray missed;
    // On the tower view only visible children at or below the top of the bellsPanel count. The
    // header row above it is left out, as is the tower panel, which is a holder in its own right.
    for (auto* child : editor.content.getChildren())
        if (child->isVisible() && child->getY() >= editor.bellsPanel.getY() && child != &editor.towerPanel
            && ! listed (tower, child))
            missed.add ("tower view " + child->getBounds().toString());
    // The live panel and the tabs belong to no module. They are exempt from the listing check and
    // are later required to cross no module.
    std::vector<const juce::Component*> outside { &page.panel };
    for (const auto& tab : page.tabs)
        outside.push_back (&tab);
    // Every child of the harp page is checked, shown or not.
    for (auto* child : page.getChildren())
        if (std::find (outside.begin(), outside.end(), child) == outside.end() && ! listed (harp, child))
            missed.add ("harp page " + child->getBounds().toString());
    // Gathers every miss into one message, so a single failure names all the unlisted controls
    // with their bounds.
    EXPECT_TRUE (missed.isEmpty()) << "controls the tables miss: " << missed.joinIntoString ("; ");

    for (const float scale : KeldTarnEditor::viewScales)
    {
        // Each scale from the view menu gives a window size. The width is asserted so a size the
        // editor refused stops the loop, instead of checking the same layout again.
        const auto size = keld::tarn::settings::windowSize (scale);
        editor.setSize (size.x, size.y);
        ASSERT_EQ (editor.getWidth(), size.x);
        // The failure label, e.g. 0.7 gives "70 %".
        const auto percent = juce::String (juce::roundToInt (scale * 100.0f)) + " %";

        // The panels as they stand after the resize.
        const auto towerNow = towerHolders (editor);
        const auto harpNow = harpHolders (page);
        for (const auto* holders : { &towerNow, &harpNow })
            for (const auto& h : *holders)
            {
                // The panel and, below, each control are mapped into the window's pixels, so
                // controls whose parent is not the panel's parent still compare in one space.
                const auto panel = inWindow (editor, h.parent, h.area);
                for (const auto& [what, control] : h.controls)
                {
                    // The control's bounds are in its own parent's coordinates, so they are mapped
                    // from that parent.
                    const auto bounds = inWindow (editor, control->getParentComponent(), control->getBounds());
                    EXPECT_TRUE (inside (bounds, panel))
                        << what << " at " << bounds.toString() << " crosses " << h.name << " at " << panel.toString()
                        << " (" << percent << ")";
                }
            }

        // What stands in no module crosses none.
        for (const auto* free : outside)
            for (const auto& h : harpNow)
                EXPECT_FALSE (inWindow (editor, &page, free->getBounds()).intersects (inWindow (editor, &page, h.area)))
                    << free->getBounds().toString() << " crosses " << h.name << " (" << percent << ")";
    }
}

/** The columns of `image` that hold ink (any alpha), as the first and one past the last. */
juce::Range<int> inkedColumns (const juce::Image& image)
{
    // Read-only access to the pixels; the image is not changed.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // first starts past the last column and end at 0. If nothing is inked, the result collapses to
    // the empty range 0..0.
    int first = image.getWidth(), end = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() > 0)
            {
                first = std::min (first, x);
                end = std::max (end, x + 1);
            }
    // min(first, end) keeps an uninked image from giving a range whose start lies past its end.
    return { std::min (first, end), end };
}

/** The label of a button of `width` x `height` units like `button` (its text, style and state), as
    the look draws it in a window of scale `scale`. */
juce::Range<int> labelInk (juce::LookAndFeel& look, const juce::TextButton& button, int width, float scale)
{
    // Draws into a copy so the real button is never resized. The text, properties and toggle state
    // are copied because the look may read any of them to choose the label's style.
    juce::TextButton probe (button.getButtonText());
    probe.getProperties() = button.getProperties();
    probe.setToggleState (button.getToggleState(), juce::dontSendNotification);
    probe.setSize (width, button.getHeight());
    // The image is sized in window pixels, rounded up: 60 x 24 units at 0.7 gives 42 x 17. It
    // starts fully transparent, so any alpha is ink.
    juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) width * scale),
                       (int) std::ceil ((float) button.getHeight() * scale), true);
    juce::Graphics g (image);
    // The look draws in button units; the transform makes them land at the window's pixel size.
    g.addTransform (juce::AffineTransform::scale (scale));
    // Only the text is drawn, not the background, so the inked columns are the label alone. The
    // two false arguments draw it neither highlighted nor down.
    look.drawButtonText (g, probe, false, false);
    return inkedColumns (image);
}

// For each text button of the tower view below the header, at each view scale, the label drawn at
// the button's width must match the label drawn with 400 spare units. It must also keep a clear
// column at each end.
TEST_P (PanelTest, EveryButtonOfTheTowerViewShowsItsLabelWholeAtEverySize)
{
    auto& editor = openInSkin();
    for (auto* child : editor.content.getChildren())
    {
        const auto* button = dynamic_cast<juce::TextButton*> (child);
        // Skips anything that is not a TextButton, anything in the header row, and buttons with no
        // text.
        if (button == nullptr || child->getY() < editor.bellsPanel.getY() || button->getButtonText().isEmpty())
            continue;
        for (const float scale : KeldTarnEditor::viewScales)
        {
            // With room to spare the whole label draws; in its place it must draw the same.
            const auto whole = labelInk (editor.lookAndFeel, *button, button->getWidth() + 400, scale);
            const auto placed = labelInk (editor.lookAndFeel, *button, button->getWidth(), scale);
            const auto percent = juce::String (juce::roundToInt (scale * 100.0f)) + " %";
            // A one-pixel tolerance allows for anti-aliasing differing with where the label lands.
            EXPECT_NEAR (placed.getLength(), whole.getLength(), 1)
                << button->getButtonText() << " is cut at " << percent << ": " << placed.getLength() << " of "
                << whole.getLength() << " px";
            // The start must be above 0, so column 0 holds no ink.
            EXPECT_GT (placed.getStart(), 0) << button->getButtonText() << " touches its left end at " << percent;
            // end is one past the last inked column. For a 60-unit button at 0.7, floor(42) = 42,
            // so end must be at most 41 and column 41 stays clear.
            EXPECT_LT (placed.getEnd(), (int) std::floor ((float) button->getWidth() * scale))
                << button->getButtonText() << " touches its right end at " << percent;
        }
    }
}

// PanelTest runs once per skin, like LayoutTest.
INSTANTIATE_TEST_SUITE_P (Skins, PanelTest, ::testing::Values (Skin::keld, Skin::space), keld::test::ui::skinName);


//==================================================================================================
class ScaleTest : public EditorTest
{
};

// The content keeps its 1000 x 640 bounds and is scaled by window width / 1000. The 1200 x 700
// case still gets 1.2, so the height plays no part. The controls' own bounds never change.
TEST_F (ScaleTest, ContentIsScaledByTheWindowsWidth)
{
    auto& editor = open();
    const std::tuple<int, int, float> sizes[] = { { 700, 448, 0.7f }, { 1000, 640, 1.0f }, { 1750, 1120, 1.75f },
                                                  { 1200, 700, 1.2f } }; // a host that ignores the ratio
    for (const auto& [w, h, s] : sizes)
    {
        editor.setSize (w, h);
        EXPECT_EQ (editor.content.getBounds(), R (0, 0, 1000, 640)) << w;
        EXPECT_EQ (editor.content.getTransform(), juce::AffineTransform::scale (s)) << w;
        EXPECT_EQ (editor.inputBox.getBounds(), R (624, 102, 88, 26)) << "the layout never changes";
    }

    editor.setSize (1750, 1120);
    // 624 × 1.75 = 1092 and 102 × 1.75 = 178.5, the input box's corner in window pixels.
    const auto at = editor.getLocalPoint (&editor.content, juce::Point<float> (624.0f, 102.0f));
    EXPECT_FLOAT_EQ (at.x, 1092.0f);
    EXPECT_FLOAT_EQ (at.y, 178.5f);
    // Looks up a point 10 pixels inside that corner. The hit may land on a child of the input box,
    // so either the box or a descendant counts.
    auto* found = editor.getComponentAt (1092 + 10, 179 + 10);
    EXPECT_TRUE (found == &editor.inputBox || editor.inputBox.isParentOf (found)) << "a press finds the control";
}

// In a host the tempo knob shows but is disabled; in the standalone it is enabled.
TEST_F (ScaleTest, TempoIsTheStandalonesOnlyButAlwaysShown)
{
    auto& editor = open();
    EXPECT_FALSE (editor.tempoKnob.isEnabled()) << "in a host the tower follows the host's tempo";
    EXPECT_TRUE (editor.tempoKnob.isVisible());
    // The rig's editor is closed before the standalone processor and its editor are made.
    rig.close();

    // The wrapper type applies to the next processor constructed. It is put back to undefined
    // straight after, so later processors are not made as standalone.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    KeldTarnProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    std::unique_ptr<juce::AudioProcessorEditor> inTheApp (standalone.createEditor());
    // The cast relies on createEditor() returning a KeldTarnEditor, as the rest of this file
    // assumes.
    EXPECT_TRUE (static_cast<KeldTarnEditor&> (*inTheApp).tempoKnob.isEnabled());
}

// The dock's height is 146 for one row of up to seven chips and grows by 30 per extra row, while
// the bottom stays at 616. So 8–14 chips give y 440, 15–18 give y 410, and 0 is laid out as one
// chip.
TEST (DockBounds, DocksGrowUpwardsARowForEverySevenChips)
{
    const std::pair<int, R> cases[] = {
        { 1, { 24, 470, 600, 146 } },  { 6, { 24, 470, 600, 146 } },  { 7, { 24, 470, 600, 146 } },
        { 8, { 24, 440, 600, 176 } },  { 9, { 24, 440, 600, 176 } },  { 12, { 24, 440, 600, 176 } },
        { 14, { 24, 440, 600, 176 } }, { 15, { 24, 410, 600, 206 } }, { 18, { 24, 410, 600, 206 } },
        { 0, { 24, 470, 600, 146 } }, // a dock always has a chip
    };
    for (const auto& [chips, bounds] : cases)
    {
        EXPECT_EQ (KeldTarnEditor::dockBounds (chips), bounds) << chips;
        // Checked for every case, so the dock always grows upwards from one fixed bottom edge.
        EXPECT_EQ (KeldTarnEditor::dockBounds (chips).getBottom(), 616);
    }
    // The history panel is a fixed rectangle, unaffected by the chip count.
    EXPECT_EQ (KeldTarnEditor::historyPanelBounds, R (656, 64, 320, 400));
}
} // namespace
