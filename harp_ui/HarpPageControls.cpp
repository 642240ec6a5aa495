// The harp page's controls, module by module, in the order they are made (which is also the order
// of the page's children). Each line binds one control: its parameter row, caption and tooltip.

#include "harp_ui/HarpPage.h"

#include "processor/PluginProcessor.h"
#include "tower/Params.h"

namespace keld::rowandel::ui
{
namespace
{
/** The hold keys' parameters and what they do, key by key. */
constexpr std::array<int, 8> kPerformParams { 52, 53, 54, 55, 56, 57, 58, 59 };

// Shares its index with kPerformParams and holdKeys: entry k describes row kPerformParams[k] (rows
// 52 to 59 are rowFreeze to rowRest) and the HoldKey of that name. The three arrays must therefore
// keep one order.
const std::array<const char*, 8> kPerformTips {
    "FREEZE: the last steps as they were played (FREEZE LENGTH 1 to 8), looped while you hold it; let go and the hand goes on from where it was",
    "OCT +: everything an octave up while you hold it",
    "OCT -: everything an octave down while you hold it",
    "HALF: half the speed while you hold it",
    "DOUBLE: twice the speed while you hold it",
    "REVERSE: the hand (and the lanes) run backwards while you hold it",
    "FILL: every lane full while you hold it (no rests, every step plays, ratchets)",
    "REST: the hand lifts while you hold it; the pattern keeps counting",
};

// Entry i is the tooltip of tabs[i], in Page order: LANES, TIME + ARC, HANDS + CANON, MIDI.
const std::array<const char*, 4> kTabTips {
    "LANES: the harpist's sheet, one lane per thing the hand does, each its own length",
    "TIME: rubber time and the ratchets' shape. KEY: what the ornaments and the canon move in. ARC: the phrase breathes",
    "TWO HANDS, CANON, and OPEN (pressure opens the pattern)",
    "MIDI: the harp's channels, its key range, THRU, CLOCK OUT, and a clip as a pattern",
};
} // namespace

// THE HAND's controls are all recorded with allPages, so showPage never hides them. The order of
// the calls below is the order in which they become children.
void HarpPage::makeHand()
{
    choice (mode, rowMode, "MODE: the hand's path across the strings. UP, DOWN, UP-DOWN (the ends once), UP & DOWN (the ends twice), DOWN-UP, ORDER (as you played them), RANDOM, WALK (a string either way), CONVERGE (outside in), DIVERGE (inside out), THUMB (the lowest between every other), PINKY (the highest between every other), CHORD (all at once, STRUM rolls it)", allPages);
    choice (rate, rowRate, "RATE: one step. 1/64 to a bar; T triplets, . dotted. In a DAW it locks to the host's beats", allPages);
    knob (octaves, rowOctaves, "OCTAVES", "OCTAVES: the chord across 1 to 4 octaves (fainter strings on the harp)", allPages);
    choice (octaveDirection, rowOctDir, "OCTAVE DIRECTION: the octaves go UP, DOWN or BOTH ways from the chord you hold", allPages);
    knob (gate, rowGate, "GATE", "GATE: how long each note sounds, as a share of a step (over 100 % they overlap)", allPages);
    knob (swing, rowSwing, "SWING", "SWING: every second step later (100 % = a dotted feel)", allPages);
    knob (strum, rowStrum, "STRUM", "STRUM (MODE CHORD; dim otherwise): the chord rolled up from the bottom string", allPages);
    choice (velocityFrom, rowVelMode, "VELOCITY FROM: AS PLAYED (each string as hard as you pressed its key) or FIXED (the VELOCITY knob). The VELOCITY lane accents either", allPages);
    knob (velocity, rowVelocity, "VEL", "VELOCITY (FIXED; dim when AS PLAYED)", allPages);
    choice (change, rowChange, "CHANGE: what a new chord does. KEEP PLACE: the hand goes on from the nearest string of the new chord, so a progression sounds like one part. RESTART: from the top. NEXT BEAT / NEXT BAR: the old chord plays to the line, the new one on it", allPages);
    toggle (hold, rowHold, "HOLD: let go of the keys and it keeps going; the next chord you play replaces it. The sustain pedal holds too. Press again to let go", allPages);
    // Set after toggle, which has just written "pill" to the same property; this later value is
    // the one that stays.
    hold.getProperties().set ("style", "acid");
    // TEMPO sits between HOLD and RUN in the child order.
    makeTempo();
    toggle (run, rowRun, "RUN (the standalone): the clock keeps running with no key held, so CLOCK OUT drives a box on the desk", allPages);
}

// Binds the knob to the tower's tempo parameter by its id, not to a harp row, so the harp binder
// and its row clamp are not used here.
void HarpPage::makeTempo()
{
    // The harp's TEMPO is the tower's: both instruments run on one clock.
    const auto& row = keld::tarn::getParamSpec (keld::tarn::rowTempo);
    setKnobStyle (tempo);
    tempo.setTooltip ("TEMPO: the standalone's own clock, the tower's too (in a DAW both follow the host)");
    // The target is the tower's row number as it stands, without the 83 that harpMidiTarget adds
    // to harp rows.
    tempo.getProperties().set ("midiTarget", keld::tarn::rowTempo);
    // Kept in sliderAttachments like every other slider attachment, so it is destroyed before the
    // knob it binds.
    sliderAttachments.push_back (std::make_unique<SliderAttachment> (processor.apvts, row.id, tempo));
    place (tempo, allPages);
    labels.push_back ({ &tempo, "TEMPO", allPages });
}

void HarpPage::makeTabs()
{
    // The tabs are added directly rather than through place, so they show on every page.
    for (size_t i = 0; i < tabs.size(); ++i)
    {
        auto& tab = tabs[i];
        tab.getProperties().set ("style", "tab");
        // A click must not flip the tab itself; showPage sets every tab's state, so only the shown
        // page's tab is lit.
        tab.setClickingTogglesState (false);
        // i is captured by value, so each tab keeps its own page index.
        tab.onClick = [this, i] { showPage ((int) i); };
        addAndMakeVisible (tab);
    }
    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i].setTooltip (kTabTips[i]);
}

void HarpPage::makeTimeArcPage()
{
    // Every control made here is recorded with timeArcPage, so it is shown only while that tab is
    // chosen.
    knob (rubber, rowRubber, "RUBBER", "RUBBER: the steps unequal inside each cycle. + rushes (a hand running to the top, a ball bouncing), - drags. It always lands on the cycle's end, so it stays in time with the band", timeArcPage);
    // RUBBER runs -1 to 1 with 0 as its default. The same "bipolar" property is set on RATCHET
    // SHAPE (-1 to 1) and LEFT OCTAVE (-2 to 2).
    rubber.getProperties().set ("bipolar", true);
    choice (rubberOver, rowRubberCycle, "RUBBER OVER: the cycle the rubber bends inside (a beat to two bars)", timeArcPage);
    knob (ratchetShape, rowRatchetShape, "SHAPE", "RATCHET SHAPE: + the repeats close in (accelerate), - they spread out", timeArcPage);
    ratchetShape.getProperties().set ("bipolar", true);
    knob (ratchetFade, rowRatchetFade, "FADE", "RATCHET FADE: each repeat softer than the last", timeArcPage);
    choice (key, rowKey, "KEY: the key the ornaments and the canon move in. ROOT (the default) puts the scale on the root of the chord you hold, so PHRYGIAN follows your hands (THE CHORD needs no key)", timeArcPage);
    choice (scale, rowScale, "SCALE: THE CHORD takes its steps from the chord you hold (its tones, the gaps filled with the dark ones: flat 2, 4, flat 6, flat 7), so it is always in key; or a scale of your own", timeArcPage);
    toggle (arc, rowArcOn, "ARC: on / off (OFF keeps every setting). Over 1 to 8 bars one shape opens and closes the hand: octaves widen, velocity swells, the gate gets longer, the ornaments come in, then it folds back", timeArcPage);
    choice (arcLength, rowArcBars, "ARC LENGTH: the phrase, 1 to 8 bars, on the host's bars", timeArcPage);
    choice (arcShape, rowArcShape, "ARC SHAPE: SWELL (opens and closes), RISE (opens to the end), FALL (open at the start), BREATH (twice)", timeArcPage);
    knob (arcDepth, rowArcDepth, "DEPTH", "ARC DEPTH: how far it opens", timeArcPage);
    toggle (arcOctaves, rowArcOctaves, "ARC OCTAVES: the arc adds up to two octaves of strings", timeArcPage);
    toggle (arcVelocity, rowArcVelocity, "ARC VELOCITY: the arc swells the velocity", timeArcPage);
    toggle (arcGate, rowArcGate, "ARC GATE: the arc lengthens the notes", timeArcPage);
    toggle (arcOrnaments, rowArcOrnaments, "ARC ORNAMENTS: the arc brings in grace notes, mordents and passing notes (in KEY / SCALE)", timeArcPage);
}

void HarpPage::makeHandsCanonPage()
{
    // Each control here is recorded with handsCanonPage. That includes OPEN BY and OPEN DEPTH,
    // although their rows, 61 and 62, sit next to the performance keys.
    toggle (twoHands, rowHandsOn, "TWO HANDS: on / off (OFF keeps every setting). The line split between two hands on two MIDI channels: send the left hand to another instrument and one arp plays two sounds, woven", handsCanonPage);
    choice (split, rowHandsSplit, "SPLIT: LOW / HIGH (the low half of the strings to the left hand) or INTERLOCK (every other note, the way two players share one fast part)", handsCanonPage);
    knob (leftChannel, rowLeftChannel, "LEFT CH", "LEFT CHANNEL: the MIDI channel the left hand plays on", handsCanonPage);
    knob (leftOctave, rowLeftOctave, "LEFT OCT", "LEFT OCTAVE: the left hand two octaves down to two up", handsCanonPage);
    leftOctave.getProperties().set ("bipolar", true);
    toggle (canon, rowCanonOn, "CANON: on / off (OFF keeps every setting). A copy of the line follows, later, moved in KEY / SCALE or turned upside down: one arp becomes a round", handsCanonPage);
    choice (canonDelay, rowCanonDelay, "CANON DELAY: how far behind it follows (in steps of RATE, beats or a bar)", handsCanonPage);
    choice (canonInterval, rowCanonInterval, "CANON INTERVAL: how far it is moved, in KEY / SCALE (octaves are exact)", handsCanonPage);
    toggle (invert, rowCanonInvert, "INVERT: the canon upside down round the middle of the harp", handsCanonPage);
    knob (canonChannel, rowCanonChannel, "CANON CH", "CANON CHANNEL: the MIDI channel the canon plays on (its own instrument, if you like)", handsCanonPage);
    knob (canonVelocity, rowCanonVelocity, "CANON VEL", "CANON VELOCITY: how loud the canon follows", handsCanonPage);
    choice (openBy, rowOpenSource, "OPEN BY: what opens the pattern as you press harder: VELOCITY (how hard you play the chord), AFTERTOUCH, or the MOD WHEEL. Open means more octaves and more ratchets", handsCanonPage);
    knob (openDepth, rowOpenDepth, "DEPTH", "OPEN DEPTH: how far pressure opens it (dim when OPEN BY is OFF)", handsCanonPage);
}

void HarpPage::makeMidiPage()
{
    // CHANNEL IN runs 0 to 16, and 0 is the value the tooltip calls every channel.
    knob (channelIn, rowChannelIn, "CH IN", "CHANNEL IN: the channel the harp listens to (0: every channel). Other channels go past, as they are", midiPage);
    knob (channelOut, rowChannelOut, "CH OUT", "CHANNEL OUT: the channel the hand plays on", midiPage);
    knob (lowestKey, rowLowKey, "LOWEST", "LOWEST KEY: keys below it go past, as they are (a bass under the arp)", midiPage);
    knob (highestKey, rowHighKey, "HIGHEST", "HIGHEST KEY: keys above it go past, as they are (a melody over the arp)", midiPage);
    toggle (thru, rowThru, "THRU: the keys the harp gets also go out, under the arp", midiPage);
    toggle (clockOut, rowClockOut, "CLOCK OUT: MIDI clock (24 a beat), START and STOP go out with the notes. In the standalone, pick the MIDI output in its settings, and RUN keeps the clock going with no key held", midiPage);

    // The clip button has no parameter, so it gets no attachment and no MIDI target; it is placed
    // on midiPage and only calls onLoadClip.
    loadClipButton.getProperties().set ("style", "pill");
    loadClipButton.setTooltip ("A CLIP AS A PATTERN: a MIDI file read on the RATE's grid into NOTE, OCTAVE, VELOCITY and GATE: its shape, accents and lengths. Hold any chord and it plays that riff. The file is never changed. One undo step. You can also drop a clip anywhere");
    // The check happens at click time, so the editor can set onLoadClip after construction; while
    // it is unset, a click does nothing.
    loadClipButton.onClick = [this] { if (onLoadClip) onLoadClip(); };
    place (loadClipButton, midiPage);
}

void HarpPage::makePerformRow()
{
    // The hold keys are made in array order, so FREEZE is the row's first child and REST its
    // eighth.
    for (size_t key = 0; key < holdKeys.size(); ++key)
        makeHoldKey (key);

    // FREEZE LENGTH goes through knob with allPages, so it is bound like the hand's knobs and
    // never hidden.
    knob (freezeLength, rowFreezeLength, "STEPS", "FREEZE LENGTH: how many of the last steps FREEZE loops, 1 to 8", allPages);

    // TAKE is added directly, not placed, and has no parameter; it only calls onTake when that is
    // set.
    takeButton.getProperties().set ("style", "pill");
    takeButton.setTooltip ("TAKE: record what the harp plays (press again to stop). It is saved as a MIDI clip, whole bars, tempo and bars in its name (Music / Harbrook / KELD TARN / Takes); DRAG pulls it into your DAW");
    takeButton.onClick = [this] { if (onTake) onTake(); };
    addAndMakeVisible (takeButton);

    // The chip asks the page on every call, so the editor can set lastTakeFile later; while it is
    // unset, the chip gets a default juce::File.
    takeChip.lastTakeFile = [this] { return lastTakeFile ? lastTakeFile() : juce::File(); };
    takeChip.setTooltip ("DRAG the last take into your DAW or the Finder");
    addAndMakeVisible (takeChip);
}

void HarpPage::makeHoldKey (size_t key)
{
    // A hold key has no attachment; its onHold writes the parameter itself. Its midiTarget is
    // harpMidiTarget of the row, from 135 for FREEZE (83 + 52) to 142 for REST (83 + 59).
    const int index = kPerformParams[key];
    auto& holdKey = holdKeys[key];
    holdKey.getProperties().set ("style", "pill");
    holdKey.setTooltip (juce::String (kPerformTips[key]) + ". Right-click > MIDI LEARN: a pad holds it while you hold the pad");
    holdKey.getProperties().set ("midiTarget", harpMidiTarget (index));

    // Each press and each release is one change gesture of its own.
    auto* parameter = processor.harpParams[(size_t) index];
    holdKey.onHold = [parameter] (bool down)
    {
        // Each call brackets its single write in a begin and end gesture, so a press and its
        // release reach the host as two separate gestures.
        parameter->beginChangeGesture();
        // The plain value 1 (held) or 0 (released) is converted to the parameter's 0-to-1 range
        // before it is set and sent to the host.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (down ? 1.0f : 0.0f));
        parameter->endChangeGesture();
    };
    // Added directly, not through place, so the keys show on every page.
    addAndMakeVisible (holdKey);
}
} // namespace keld::rowandel::ui
