// The harp page's construction over a real processor: every child in making order with its
// tooltip, MIDI-learn target, style and page; the makers' rules; captions; page switching; the
// callbacks the controls carry.
#include "harp_ui/HarpPage.h"

#include "processor/PluginProcessor.h"
#include "tower/Params.h"
#include "ui/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace
{
using keld::rowandel::ui::HarpPage;

/** A real processor and a page over it, with the look installed. */
class HarpPageTest : public keld::test::ui::LookTest
{
protected:
    // A real processor with its default parameter values. Each test gets a fresh one, so no test
    // sees another's changes.
    KeldTarnProcessor processor;
    // Every string the page passes to its status function, in order. The page's own status
    // function is the lambda below, which appends to this.
    std::vector<juce::String> statuses;
    // Made in the fixture's member initialisers, which run in declaration order. `statuses` is
    // declared first, so it already exists when the lambda first writes to it.
    std::unique_ptr<HarpPage> page = std::make_unique<HarpPage> (processor, [this] (const juce::String& s) { statuses.push_back (s); });
};

// Chooses which checks a child gets. Boxes are checked as ComboBoxes and knobs as Sliders. Among
// text buttons, only `toggle` must flip its state when clicked; tabs, buttons and hold keys must
// not.
enum class Kind { other, box, knob, toggle, tab, button, holdKey };
// A page of -1 differs from this. A -1 child is recorded in `placed` with page -1 and is also
// visible on every page, while a shownAlways child has no entry in `placed` at all.
constexpr int shownAlways = -2; // not recorded in `placed`: shown on every page

struct Child
{
    // Reaches the member of a given page. The C macro below fills it with a lambda that captures
    // nothing, so it converts to a plain function pointer.
    juce::Component& (*get) (HarpPage&);
    Kind kind;
    const char* text;    // a button's text
    // The harp's rows use 83 + row; for example, 85 is row 2. The tempo knob uses 9 and is checked
    // against the tower's tempo row.
    int target;          // "midiTarget", -1 for none
    const char* tooltip; // empty for none
    const char* style;   // empty for none
    // Expected value of the "bipolar" property, which is false when the property is absent.
    bool bipolar;
    int page;            // the page recorded in `placed`, or shownAlways
};

#define C(member) [] (HarpPage& p) -> juce::Component& { return p.member; }

// The page's children in the order the page adds them. The first test compares child index i with
// entry i, so any change to how the page is built must be copied here in the same order.
const std::vector<Child>& children()
{
    // Built once on first use and shared by every test. Its entries are only recipes that reach
    // members, so it holds no particular page.
    static const std::vector<Child> table {
        { C (panel), Kind::other, "", -1, "", "", false, shownAlways },
        { C (mode), Kind::box, "", 83, "MODE: the hand's path across the strings. UP, DOWN, UP-DOWN (the ends once), UP & DOWN (the ends twice), DOWN-UP, ORDER (as you played them), RANDOM, WALK (a string either way), CONVERGE (outside in), DIVERGE (inside out), THUMB (the lowest between every other), PINKY (the highest between every other), CHORD (all at once, STRUM rolls it)", "", false, -1 },
        { C (rate), Kind::box, "", 84, "RATE: one step. 1/64 to a bar; T triplets, . dotted. In a DAW it locks to the host's beats", "", false, -1 },
        { C (octaves), Kind::knob, "", 85, "OCTAVES: the chord across 1 to 4 octaves (fainter strings on the harp)", "", false, -1 },
        { C (octaveDirection), Kind::box, "", 86, "OCTAVE DIRECTION: the octaves go UP, DOWN or BOTH ways from the chord you hold", "", false, -1 },
        { C (gate), Kind::knob, "", 87, "GATE: how long each note sounds, as a share of a step (over 100 % they overlap)", "", false, -1 },
        { C (swing), Kind::knob, "", 88, "SWING: every second step later (100 % = a dotted feel)", "", false, -1 },
        { C (strum), Kind::knob, "", 93, "STRUM (MODE CHORD; dim otherwise): the chord rolled up from the bottom string", "", false, -1 },
        { C (velocityFrom), Kind::box, "", 90, "VELOCITY FROM: AS PLAYED (each string as hard as you pressed its key) or FIXED (the VELOCITY knob). The VELOCITY lane accents either", "", false, -1 },
        { C (velocity), Kind::knob, "", 91, "VELOCITY (FIXED; dim when AS PLAYED)", "", false, -1 },
        { C (change), Kind::box, "", 92, "CHANGE: what a new chord does. KEEP PLACE: the hand goes on from the nearest string of the new chord, so a progression sounds like one part. RESTART: from the top. NEXT BEAT / NEXT BAR: the old chord plays to the line, the new one on it", "", false, -1 },
        { C (hold), Kind::toggle, "HOLD", 89, "HOLD: let go of the keys and it keeps going; the next chord you play replaces it. The sustain pedal holds too. Press again to let go", "acid", false, -1 },
        { C (tempo), Kind::knob, "", 9, "TEMPO: the standalone's own clock, the tower's too (in a DAW both follow the host)", "", false, -1 },
        { C (run), Kind::toggle, "RUN", 95, "RUN (the standalone): the clock keeps running with no key held, so CLOCK OUT drives a box on the desk", "pill", false, -1 },
        { C (tabs[0]), Kind::tab, "LANES", -1, "LANES: the harpist's sheet, one lane per thing the hand does, each its own length", "tab", false, shownAlways },
        { C (tabs[1]), Kind::tab, "TIME + ARC", -1, "TIME: rubber time and the ratchets' shape. KEY: what the ornaments and the canon move in. ARC: the phrase breathes", "tab", false, shownAlways },
        { C (tabs[2]), Kind::tab, "HANDS + CANON", -1, "TWO HANDS, CANON, and OPEN (pressure opens the pattern)", "tab", false, shownAlways },
        { C (tabs[3]), Kind::tab, "MIDI", -1, "MIDI: the harp's channels, its key range, THRU, CLOCK OUT, and a clip as a pattern", "tab", false, shownAlways },
        { C (lanes), Kind::other, "", -1, "", "", false, 0 },
        { C (rubber), Kind::knob, "", 111, "RUBBER: the steps unequal inside each cycle. + rushes (a hand running to the top, a ball bouncing), - drags. It always lands on the cycle's end, so it stays in time with the band", "", true, 1 },
        { C (rubberOver), Kind::box, "", 112, "RUBBER OVER: the cycle the rubber bends inside (a beat to two bars)", "", false, 1 },
        { C (ratchetShape), Kind::knob, "", 113, "RATCHET SHAPE: + the repeats close in (accelerate), - they spread out", "", true, 1 },
        { C (ratchetFade), Kind::knob, "", 114, "RATCHET FADE: each repeat softer than the last", "", false, 1 },
        { C (key), Kind::box, "", 115, "KEY: the key the ornaments and the canon move in. ROOT (the default) puts the scale on the root of the chord you hold, so PHRYGIAN follows your hands (THE CHORD needs no key)", "", false, 1 },
        { C (scale), Kind::box, "", 116, "SCALE: THE CHORD takes its steps from the chord you hold (its tones, the gaps filled with the dark ones: flat 2, 4, flat 6, flat 7), so it is always in key; or a scale of your own", "", false, 1 },
        { C (arc), Kind::toggle, "ARC", 117, "ARC: on / off (OFF keeps every setting). Over 1 to 8 bars one shape opens and closes the hand: octaves widen, velocity swells, the gate gets longer, the ornaments come in, then it folds back", "pill", false, 1 },
        { C (arcLength), Kind::box, "", 118, "ARC LENGTH: the phrase, 1 to 8 bars, on the host's bars", "", false, 1 },
        { C (arcShape), Kind::box, "", 119, "ARC SHAPE: SWELL (opens and closes), RISE (opens to the end), FALL (open at the start), BREATH (twice)", "", false, 1 },
        { C (arcDepth), Kind::knob, "", 120, "ARC DEPTH: how far it opens", "", false, 1 },
        { C (arcOctaves), Kind::toggle, "OCTAVES", 121, "ARC OCTAVES: the arc adds up to two octaves of strings", "pill", false, 1 },
        { C (arcVelocity), Kind::toggle, "VELOCITY", 122, "ARC VELOCITY: the arc swells the velocity", "pill", false, 1 },
        { C (arcGate), Kind::toggle, "GATE", 123, "ARC GATE: the arc lengthens the notes", "pill", false, 1 },
        { C (arcOrnaments), Kind::toggle, "ORNAMENTS", 124, "ARC ORNAMENTS: the arc brings in grace notes, mordents and passing notes (in KEY / SCALE)", "pill", false, 1 },
        { C (twoHands), Kind::toggle, "TWO HANDS", 125, "TWO HANDS: on / off (OFF keeps every setting). The line split between two hands on two MIDI channels: send the left hand to another instrument and one arp plays two sounds, woven", "pill", false, 2 },
        { C (split), Kind::box, "", 126, "SPLIT: LOW / HIGH (the low half of the strings to the left hand) or INTERLOCK (every other note, the way two players share one fast part)", "", false, 2 },
        { C (leftChannel), Kind::knob, "", 127, "LEFT CHANNEL: the MIDI channel the left hand plays on", "", false, 2 },
        { C (leftOctave), Kind::knob, "", 128, "LEFT OCTAVE: the left hand two octaves down to two up", "", true, 2 },
        { C (canon), Kind::toggle, "CANON", 129, "CANON: on / off (OFF keeps every setting). A copy of the line follows, later, moved in KEY / SCALE or turned upside down: one arp becomes a round", "pill", false, 2 },
        { C (canonDelay), Kind::box, "", 130, "CANON DELAY: how far behind it follows (in steps of RATE, beats or a bar)", "", false, 2 },
        { C (canonInterval), Kind::box, "", 131, "CANON INTERVAL: how far it is moved, in KEY / SCALE (octaves are exact)", "", false, 2 },
        { C (invert), Kind::toggle, "INVERT", 132, "INVERT: the canon upside down round the middle of the harp", "pill", false, 2 },
        { C (canonChannel), Kind::knob, "", 133, "CANON CHANNEL: the MIDI channel the canon plays on (its own instrument, if you like)", "", false, 2 },
        { C (canonVelocity), Kind::knob, "", 134, "CANON VELOCITY: how loud the canon follows", "", false, 2 },
        { C (openBy), Kind::box, "", 144, "OPEN BY: what opens the pattern as you press harder: VELOCITY (how hard you play the chord), AFTERTOUCH, or the MOD WHEEL. Open means more octaves and more ratchets", "", false, 2 },
        { C (openDepth), Kind::knob, "", 145, "OPEN DEPTH: how far pressure opens it (dim when OPEN BY is OFF)", "", false, 2 },
        { C (channelIn), Kind::knob, "", 146, "CHANNEL IN: the channel the harp listens to (0: every channel). Other channels go past, as they are", "", false, 3 },
        { C (channelOut), Kind::knob, "", 147, "CHANNEL OUT: the channel the hand plays on", "", false, 3 },
        { C (lowestKey), Kind::knob, "", 148, "LOWEST KEY: keys below it go past, as they are (a bass under the arp)", "", false, 3 },
        { C (highestKey), Kind::knob, "", 149, "HIGHEST KEY: keys above it go past, as they are (a melody over the arp)", "", false, 3 },
        { C (thru), Kind::toggle, "THRU", 150, "THRU: the keys the harp gets also go out, under the arp", "pill", false, 3 },
        { C (clockOut), Kind::toggle, "CLOCK OUT", 151, "CLOCK OUT: MIDI clock (24 a beat), START and STOP go out with the notes. In the standalone, pick the MIDI output in its settings, and RUN keeps the clock going with no key held", "pill", false, 3 },
        { C (loadClipButton), Kind::button, "LOAD A CLIP...", -1, "A CLIP AS A PATTERN: a MIDI file read on the RATE's grid into NOTE, OCTAVE, VELOCITY and GATE: its shape, accents and lengths. Hold any chord and it plays that riff. The file is never changed. One undo step. You can also drop a clip anywhere", "pill", false, 3 },
        { C (holdKeys[0]), Kind::holdKey, "FREEZE", 135, "FREEZE: the last steps as they were played (FREEZE LENGTH 1 to 8), looped while you hold it; let go and the hand goes on from where it was. Right-click > MIDI LEARN: a pad holds it while you hold the pad", "pill", false, shownAlways },
        { C (holdKeys[1]), Kind::holdKey, "OCT +", 136, "OCT +: everything an octave up while you hold it. Right-click > MIDI LEARN: a pad holds it while you hold the pad", "pill", false, shownAlways },
        { C (holdKeys[2]), Kind::holdKey, "OCT -", 137, "OCT -: everything an octave down while you hold it. Right-click > MIDI LEARN: a pad holds it while you hold the pad", "pill", false, shownAlways },
        { C (holdKeys[3]), Kind::holdKey, "HALF", 138, "HALF: half the speed while you hold it. Right-click > MIDI LEARN: a pad holds it while you hold the pad", "pill", false, shownAlways },
        { C (holdKeys[4]), Kind::holdKey, "DOUBLE", 139, "DOUBLE: twice the speed while you hold it. Right-click > MIDI LEARN: a pad holds it while you hold the pad", "pill", false, shownAlways },
        { C (holdKeys[5]), Kind::holdKey, "REVERSE", 140, "REVERSE: the hand (and the lanes) run backwards while you hold it. Right-click > MIDI LEARN: a pad holds it while you hold the pad", "pill", false, shownAlways },
        { C (holdKeys[6]), Kind::holdKey, "FILL", 141, "FILL: every lane full while you hold it (no rests, every step plays, ratchets). Right-click > MIDI LEARN: a pad holds it while you hold the pad", "pill", false, shownAlways },
        { C (holdKeys[7]), Kind::holdKey, "REST", 142, "REST: the hand lifts while you hold it; the pattern keeps counting. Right-click > MIDI LEARN: a pad holds it while you hold the pad", "pill", false, shownAlways },
        { C (freezeLength), Kind::knob, "", 143, "FREEZE LENGTH: how many of the last steps FREEZE loops, 1 to 8", "", false, -1 },
        { C (takeButton), Kind::button, "TAKE", -1, "TAKE: record what the harp plays (press again to stop). It is saved as a MIDI clip, whole bars, tempo and bars in its name (Music / Harbrook / KELD TARN / Takes); DRAG pulls it into your DAW", "pill", false, shownAlways },
        { C (takeChip), Kind::other, "", -1, "DRAG the last take into your DAW or the Finder", "", false, shownAlways },
    };
    return table;
}

#undef C

// Components that are not tooltip clients, such as plain containers, give an empty string, which
// matches an empty `tooltip` in the table.
juce::String tooltipOf (juce::Component& c)
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        return client->getTooltip();
    return {};
}

/** The harp row a control is bound to, from its MIDI-learn target. */
int harpRowOf (const Child& child) { return child.target - 83; }

//==================================================================================================
TEST_F (HarpPageTest, EveryChildInMakingOrderWithItsTooltipTargetStyleAndPage)
{
    // Equal counts, together with the index check below, mean the page has no child that the table
    // lacks and lacks none that the table has.
    ASSERT_EQ (page->getNumChildComponents(), (int) children().size());

    // Walks `placed` in step with the table, skipping the shownAlways entries. `placed` must
    // therefore list every other child in making order with nothing in between.
    size_t placedIndex = 0;
    for (int i = 0; i < (int) children().size(); ++i)
    {
        const auto& expected = children()[(size_t) i];
        auto& c = expected.get (*page);
        SCOPED_TRACE (testing::Message() << "child " << i << " " << expected.text << " " << expected.tooltip);

        EXPECT_EQ (page->getChildComponent (i), &c);
        EXPECT_EQ (tooltipOf (c), juce::String (expected.tooltip));
        const auto& props = c.getProperties();
        // A control with no "midiTarget" property reads as -1, the table's mark for none.
        EXPECT_EQ ((int) props.getWithDefault ("midiTarget", -1), expected.target);
        // A missing "style" property reads as an empty var, whose string is empty, the table's
        // mark for none.
        EXPECT_EQ (props["style"].toString(), juce::String (expected.style));
        EXPECT_EQ ((bool) props.getWithDefault ("bipolar", false), expected.bipolar);

        if (expected.page == shownAlways)
            continue;
        // An ASSERT, so a `placed` list that is too short stops the loop before it indexes past
        // the end.
        ASSERT_LT (placedIndex, page->placed.size());
        EXPECT_EQ (page->placed[placedIndex].first, &c);
        EXPECT_EQ (page->placed[placedIndex].second, expected.page);
        ++placedIndex;
    }
    // Every entry of `placed` was matched, so it holds nothing beyond the table's children.
    EXPECT_EQ (placedIndex, page->placed.size());
}

TEST_F (HarpPageTest, ButtonsShowTheirTextsAndToggleOnlyWhereTheyShould)
{
    for (const auto& expected : children())
    {
        // Only TextButtons are checked here: toggles, tabs, hold keys and plain buttons. Knobs,
        // boxes and the other children fail the cast and are skipped.
        auto* button = dynamic_cast<juce::TextButton*> (&expected.get (*page));
        if (button == nullptr)
            continue;
        SCOPED_TRACE (expected.text);
        EXPECT_EQ (button->getButtonText(), juce::String (expected.text));
        // A tab therefore changes page on a click without flipping itself; showPage lights it
        // instead.
        EXPECT_EQ (button->getClickingTogglesState(), expected.kind == Kind::toggle);
    }
}

TEST_F (HarpPageTest, ComboBoxesListTheirRowsChoicesAsItemsOneToN)
{
    for (const auto& expected : children())
    {
        if (expected.kind != Kind::box)
            continue;
        // A reference cast throws std::bad_cast if the child is not a ComboBox, which fails the
        // test rather than skipping the child.
        auto& box = dynamic_cast<juce::ComboBox&> (expected.get (*page));
        // The row comes from the MIDI-learn target. For example, the MODE box's 83 is row 0.
        const auto& choices = keld::rowandel::getParamSpec (harpRowOf (expected)).choices;
        SCOPED_TRACE (expected.tooltip);
        ASSERT_EQ (box.getNumItems(), choices.size());
        for (int k = 0; k < choices.size(); ++k)
        {
            // Items are numbered from 1 because ComboBox keeps id 0 to mean nothing is selected.
            EXPECT_EQ (box.getItemId (k), k + 1);
            EXPECT_EQ (box.getItemText (k), choices[k]);
        }
        // The box shows the parameter's choice: choice k is item k + 1.
        const int current = (int) processor.harpRaw[(size_t) harpRowOf (expected)]->load();
        EXPECT_EQ (box.getSelectedId(), current + 1);
    }

    // A choice written to the parameter shows in its box.
    auto* modeParam = processor.harpParams[keld::rowandel::rowMode];
    // Choice 4 should select item 5, the fifth MODE choice. It is checked with no dispatch loop
    // run, so the box must follow the parameter synchronously when the change is made on this
    // thread.
    modeParam->setValueNotifyingHost (modeParam->convertTo0to1 (4.0f));
    EXPECT_EQ (page->mode.getSelectedId(), 5);
    EXPECT_EQ (page->mode.getText(), "DOWN-UP");
}

TEST_F (HarpPageTest, KnobsAreRotaryDragKnobsWithoutTextBoxesOnTheirRowsRange)
{
    for (const auto& expected : children())
    {
        if (expected.kind != Kind::knob)
            continue;
        auto& knob = dynamic_cast<juce::Slider&> (expected.get (*page));
        SCOPED_TRACE (expected.tooltip);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);

        // The tempo knob is the one knob bound to the tower's row, not to a harp row, so its range
        // comes from the tower's spec.
        const auto& row = expected.target == 9 ? keld::tarn::getParamSpec (keld::tarn::rowTempo)
                                               : keld::rowandel::getParamSpec (harpRowOf (expected));
        EXPECT_FLOAT_EQ ((float) knob.getMinimum(), row.min);
        EXPECT_FLOAT_EQ ((float) knob.getMaximum(), row.max);
    }
}

TEST_F (HarpPageTest, AttachmentsAndCaptions)
{
    // One attachment per knob, toggle and box in the table: 20 knobs, 12 toggles and 14 boxes.
    // Tabs, hold keys and the two buttons have none.
    EXPECT_EQ (page->sliderAttachments.size(), 20u);
    EXPECT_EQ (page->buttonAttachments.size(), 12u);
    EXPECT_EQ (page->boxAttachments.size(), 14u);

    struct Caption { juce::Component* component; const char* text; int page; };
    // In making order, one caption for each of the 20 knobs. Captions may share a text ("DEPTH"
    // twice) because they sit on different pages. A -1 page matches the knob's own page in the
    // table.
    const std::vector<Caption> expected {
        { &page->octaves, "OCTAVES", -1 }, { &page->gate, "GATE", -1 }, { &page->swing, "SWING", -1 },
        { &page->strum, "STRUM", -1 }, { &page->velocity, "VEL", -1 }, { &page->tempo, "TEMPO", -1 },
        { &page->rubber, "RUBBER", 1 }, { &page->ratchetShape, "SHAPE", 1 }, { &page->ratchetFade, "FADE", 1 },
        { &page->arcDepth, "DEPTH", 1 },
        { &page->leftChannel, "LEFT CH", 2 }, { &page->leftOctave, "LEFT OCT", 2 }, { &page->canonChannel, "CANON CH", 2 },
        { &page->canonVelocity, "CANON VEL", 2 }, { &page->openDepth, "DEPTH", 2 },
        { &page->channelIn, "CH IN", 3 }, { &page->channelOut, "CH OUT", 3 }, { &page->lowestKey, "LOWEST", 3 },
        { &page->highestKey, "HIGHEST", 3 },
        { &page->freezeLength, "STEPS", -1 },
    };
    // An ASSERT, so a different count stops the test before the loop indexes past the end of
    // either list.
    ASSERT_EQ (page->labels.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (page->labels[i].component, expected[i].component) << i;
        EXPECT_EQ (page->labels[i].text, juce::String (expected[i].text)) << i;
        EXPECT_EQ (page->labels[i].page, expected[i].page) << i;
    }
}

TEST_F (HarpPageTest, MakersFollowTheirRulesForEmptyTextsAndCaptions)
{
    // Controls made on a page of their own, which goes before they do (its attachments with it).
    HarpPage::Toggle unnamed, named { "MINE" };
    HarpPage::Knob knob;
    HarpPage other (processor, nullptr);

    // A toggle made without a text takes its row's name; one with a text keeps it.
    other.toggle (unnamed, keld::rowandel::rowCanonInvert, "tip", HarpPage::midiPage);
    other.toggle (named, keld::rowandel::rowThru, "tip", HarpPage::midiPage);
    EXPECT_EQ (unnamed.getButtonText(), "CANON INVERT");
    EXPECT_EQ (named.getButtonText(), "MINE");

    // A knob made with an empty caption adds none.
    const auto captions = other.labels.size();
    // The caption is {}, an empty string, so `labels` must keep the count read just above.
    other.knob (knob, keld::rowandel::rowSwing, {}, "tip", HarpPage::midiPage);
    EXPECT_EQ (other.labels.size(), captions);
    // The maker sets the MIDI-learn target to 83 plus the row, the same rule that harpRowOf
    // reverses.
    EXPECT_EQ ((int) knob.getProperties()["midiTarget"], 83 + keld::rowandel::rowSwing);

    // Made controls are the page's last children, recorded with their page, and shown only there.
    EXPECT_EQ (other.getChildComponent (other.getNumChildComponents() - 1), &knob);
    EXPECT_EQ (other.placed.back().second, (int) HarpPage::midiPage);
    // Showing another page hides the knob, and showing its own page brings it back, because it was
    // placed on the MIDI page.
    other.showPage (HarpPage::lanesPage);
    EXPECT_FALSE (knob.isVisible());
    other.showPage (HarpPage::midiPage);
    EXPECT_TRUE (knob.isVisible());
}

//==================================================================================================
/** What each page shows: the placed controls of that page and those of every page. */
std::set<juce::Component*> expectedVisible (HarpPage& page, int shown)
{
    // Children placed with -1 are counted as visible on every page, just like shownAlways ones.
    std::set<juce::Component*> visible;
    for (const auto& child : children())
        if (child.page == shownAlways || child.page == -1 || child.page == shown)
            visible.insert (&child.get (page));
    return visible;
}

TEST_F (HarpPageTest, ShowPageShowsOnePagesControlsAndLightsOneTab)
{
    std::vector<int> pagesTold;
    // Records each page the page reports, so the test can check that every showPage call reports
    // once.
    page->onPageChanged = [&] (int p) { pagesTold.push_back (p); };

    struct Case { int asked, shown; };
    // A page above 3 is clamped to 3 and one below 0 is clamped to 0: 7 shows 3 and -2 shows 0.
    // The final { 2, 2 } repeats an earlier page to show that it still reports.
    for (const auto& c : std::vector<Case> { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 7, 3 }, { -2, 0 }, { 2, 2 } })
    {
        SCOPED_TRACE (c.asked);
        page->showPage (c.asked);
        EXPECT_EQ (page->page, c.shown);
        // Each call reports the page it actually shows, after clamping, not the page it was asked
        // for.
        EXPECT_EQ (pagesTold.back(), c.shown);

        const auto visible = expectedVisible (*page, c.shown);
        // Runs over every child of the page, not only the table's, so any extra child must stay
        // hidden.
        for (auto* child : page->getChildren())
            EXPECT_EQ (child->isVisible(), visible.count (child) == 1) << tooltipOf (*child);
        // Exactly one of the four tabs is lit: the tab of the page shown.
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ (page->tabs[(size_t) t].getToggleState(), t == c.shown);
    }
    // One report per showPage call, seven calls in all, so a repeated page is reported again.
    EXPECT_EQ (pagesTold.size(), 7u);
}

TEST_F (HarpPageTest, AfterConstructionTheLanesPageShowsAndOnlyItsTabIsLit)
{
    // Page 0 is the LANES page, so the lanes view and the controls of every page are what show.
    EXPECT_EQ (page->page, 0);
    const auto visible = expectedVisible (*page, 0);
    for (auto* child : page->getChildren())
        EXPECT_EQ (child->isVisible(), visible.count (child) == 1) << tooltipOf (*child);
    EXPECT_TRUE (page->tabs[0].getToggleState());
    for (int t = 1; t < 4; ++t)
        EXPECT_FALSE (page->tabs[(size_t) t].getToggleState());

    // Nothing else is lit or dimmed by the page itself.
    for (auto& key : page->holdKeys)
        EXPECT_FALSE (key.getToggleState());
    EXPECT_FALSE (page->takeButton.getToggleState());
    // Every child starts fully opaque, including STRUM and VELOCITY, whose tooltips say they can
    // be dimmed.
    for (auto* child : page->getChildren())
        EXPECT_EQ (child->getAlpha(), 1.0f);
}

TEST_F (HarpPageTest, ATabsClickShowsItsPageWithoutTogglingItself)
{
    // triggerClick delivers the click asynchronously, so the message loop runs for 20 ms before
    // the page is checked.
    page->tabs[2].triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (page->page, 2);
    EXPECT_TRUE (page->tabs[2].getToggleState());

    // A second click keeps it shown and lit.
    page->tabs[2].triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (page->page, 2);
    EXPECT_TRUE (page->tabs[2].getToggleState());
}

//==================================================================================================
TEST_F (HarpPageTest, TheHarpsTempoKnobIsTheTowersTempo)
{
    auto* towerTempo = processor.towerParams[keld::tarn::rowTempo];
    // Read before the knob moves, so the check below can show that the harp's own tempo row is
    // left alone.
    const float harpTempoBefore = processor.harpRaw[keld::rowandel::rowTempo]->load();

    page->tempo.setValue (150.0, juce::sendNotificationSync);
    // The tower's tempo parameter holds a normalised value, converted back to BPM to compare with
    // the 150 the knob set.
    EXPECT_NEAR (towerTempo->convertFrom0to1 (towerTempo->getValue()), 150.0f, 1e-3f);
    EXPECT_EQ (processor.harpRaw[keld::rowandel::rowTempo]->load(), harpTempoBefore);

    // And the tower's tempo, however it is set, shows on the knob.
    towerTempo->setValueNotifyingHost (towerTempo->convertTo0to1 (90.0f));
    EXPECT_NEAR (page->tempo.getValue(), 90.0, 1e-3);
}

TEST_F (HarpPageTest, ControlsMoveTheirParametersBothWays)
{
    page->gate.setValue (1.5, juce::sendNotificationSync);
    // 1.5 is a gate of 150 %, where notes overlap, inside the GATE row's range.
    EXPECT_NEAR (processor.harpRaw[keld::rowandel::rowGate]->load(), 1.5f, 1e-4f);

    page->arc.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // The click is delivered asynchronously, so the loop runs before the check. The ARC toggle
    // then sets its row to 1.
    EXPECT_EQ (processor.harpRaw[keld::rowandel::rowArcOn]->load(), 1.0f);

    page->scale.setSelectedId (5, juce::sendNotificationSync);
    // Item id 5 is choice index 4, so the SCALE row holds 4.
    EXPECT_EQ (processor.harpRaw[keld::rowandel::rowScale]->load(), 4.0f);

    auto* run = processor.harpParams[keld::rowandel::rowRun];
    // 1.0 is the top of the normalised range, so RUN is on and its toggle lights without a click.
    run->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (page->run.getToggleState());
}

TEST_F (HarpPageTest, LoadClipTakeAndTheChipCallOnlyWhatIsSet)
{
    // Unset: nothing happens and the chip gets an empty file.
    page->loadClipButton.triggerClick();
    page->takeButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // The chip's file function is already set while the page's own lastTakeFile is not; with
    // nothing set it gives a default juce::File.
    ASSERT_TRUE (page->takeChip.lastTakeFile);
    EXPECT_EQ (page->takeChip.lastTakeFile(), juce::File());

    // Once the page's callbacks are set, each click calls its own callback exactly once. The chip
    // now reaches the page's lastTakeFile and returns the same file.
    int loads = 0, takes = 0;
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("take.mid");
    page->onLoadClip = [&] { ++loads; };
    page->onTake = [&] { ++takes; };
    page->lastTakeFile = [&] { return file; };

    page->loadClipButton.triggerClick();
    page->takeButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (loads, 1);
    EXPECT_EQ (takes, 1);
    EXPECT_EQ (page->takeChip.lastTakeFile(), file);
    EXPECT_FALSE (page->takeButton.getToggleState()); // the editor's polling lights it, not the click
}

TEST_F (HarpPageTest, TheLanesViewsStatusReachesThePagesStatusWhenSet)
{
    // A status from the lanes view goes through the page's onStatus, which the fixture's lambda
    // records.
    page->lanes.status ("GATE  STEP 1  100%");
    ASSERT_EQ (statuses.size(), 1u);
    EXPECT_EQ (statuses.back(), "GATE  STEP 1  100%");

    page->onStatus = nullptr;
    // onStatus is cleared, so this status reaches nothing and `statuses` keeps its single entry.
    page->lanes.status ("quiet"); // no status function: nothing, and no crash
    EXPECT_EQ (statuses.size(), 1u);
}

TEST_F (HarpPageTest, DestroyingThePageLeavesTheParametersAsTheyWere)
{
    page->gate.setValue (1.2, juce::sendNotificationSync);
    const float gate = processor.harpRaw[keld::rowandel::rowGate]->load();
    // Destroying the page and its attachments writes nothing back, so the gate row keeps its 1.2.
    page.reset();
    EXPECT_EQ (processor.harpRaw[keld::rowandel::rowGate]->load(), gate);

    // A new page over the same processor shows the same state.
    page = std::make_unique<HarpPage> (processor, nullptr);
    // A new page reads its knob from the processor's parameter, so it shows the 1.2 left by the
    // page before it.
    EXPECT_NEAR (page->gate.getValue(), 1.2, 1e-4);
}
} // namespace
