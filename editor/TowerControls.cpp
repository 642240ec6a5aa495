// The tower's controls: the three makers that bind a control to its parameter, the table of every
// tower control with its text and tooltip, the four ringer rows, the calls, the touch, and the
// instrument keys of the header with what their clicks do.

#include "editor/PluginEditor.h"

#include "look/HistoryPanel.h"
#include "processor/PluginProcessor.h"
#include "tower/Params.h"

#include <variant>

namespace
{
using Editor = KeldTarnEditor;
using Row = Editor::RingerRow;

/** One tower control: the member, its parameter row, its text (a switch's text or a knob's label)
    and its tooltip. */
struct TowerControl
{
    // One of the three kinds of editor member. `buildTowerControls` visits it to choose `choice`,
    // `toggle` or `knob`.
    std::variant<Editor::Box Editor::*, Editor::Switch Editor::*, Editor::Knob Editor::*> control;
    // The parameter row given to `getParamSpec`; each maker also stores it as the control's
    // `midiTarget`.
    int row;
    // For a switch, this is set as the button text before `toggle`. For a knob, it is the label,
    // and an empty label records none. Boxes ignore it.
    const char* text;
    const char* tooltip;
};

/** The BELLS, ROPE and TOWN controls, in the order they are made (knob labels keep this order). */
const TowerControl towerControls[] = {
    { &Editor::inputBox, 2, "", "INPUT: FOLLOW rings the keys you hold. CHORD: one key rings the chord that belongs to it in KEY / SCALE" },
    { &Editor::keyBox, 0, "", "KEY: the key CHORD builds in and THE DAY comes home to (a clip loaded AS TOWN sets it); dim when neither is on" },
    { &Editor::scaleBox, 1, "", "SCALE: the scale CHORD builds in; keys outside it give the borrowed chords; dim when neither CHORD nor THE DAY is on" },
    { &Editor::latchButton, 7, "LATCH", "LATCH: the bells stay when you let go; the next chord replaces them" },
    { &Editor::colourKnob, 3, "COLOUR", "COLOUR (INPUT CHORD; dim otherwise): plain triads, then open (sus, add9), dark (7ths, 9ths), tense (11ths, clusters)" },
    { &Editor::bellsKnob, 4, "BELLS", "BELLS (CHORD, TOWN): how many bells hang in the tower, 3 to 8; chord tones double upward to fill them" },
    { &Editor::spreadKnob, 5, "SPREAD", "SPREAD: close to open; every other bell an octave up" },
    { &Editor::lowKnob, 6, "LOW", "LOW: the lowest note a bell may have" },
    { &Editor::tuningBox, 72, "", "TUNING: EQUAL, or JUST (every bell tuned to the chord's root: pure thirds and fifths). JUST reaches the synth with MPE OUT" },
    { &Editor::mpeButton, 73, "MPE OUT", "MPE OUT: every note on its own channel (2 to 16) with its own bend, so JUST tuning reaches an MPE synth (NIMBA, VELMORA ...)" },
    { &Editor::swingKnob, 10, "SWING", "SWING: every second step later" },
    { &Editor::humanKnob, 12, "HUMAN", "HUMAN: a ringer is a little late (never early), softer and louder" },
    { &Editor::weightKnob, 13, "WEIGHT", "WEIGHT: low bells ring longer, as a heavy tenor does" },
    { &Editor::tempoKnob, 9, "TEMPO", "TEMPO: the standalone's clock (in a DAW the tower follows the host)" },
    { &Editor::gapButton, 11, "GAP", "GAP: the open handstroke, a beat of air before every other row, as a real tower rings" },
    { &Editor::thruButton, 14, "THRU", "THRU: the keys you play also go out, under the bells" },
    { &Editor::callKeysButton, 15, "CALL KEYS", "CALL KEYS: C0 calls BOB, D0 calls SINGLE from any keyboard (notes below C1 never become bells)" },
    { &Editor::townButton, 8, "TOWN", "TOWN: with no key held, the tower rings the town's chord on each bar while the host plays" },
    { &Editor::dayButton, 69, "DAY", "THE DAY: across the DAY LENGTH the tension rises to noon and lets go at dusk: chords darken, ringers B C D join, the cards fill in; the last bar comes home to the key's own chord, and a new day starts every ringer from rounds" },
    { &Editor::dayLengthBox, 70, "", "DAY LENGTH: how many bars one day lasts (a whole track's arc)" },
    { &Editor::dayDepthKnob, 71, "", "DAY DEPTH: how far THE DAY leans on everything" },
};

/** One control of a ringer row: the member, its field (a main field, or a clip field), and its
    tooltip as the name before the ringer's letter and the text after it. */
struct RingerControl
{
    // The same three kinds as in `TowerControl`, but as members of one `RingerRow`, so one table
    // serves all four rows.
    std::variant<Editor::Box Row::*, Editor::Switch Row::*, Editor::Knob Row::*> control;
    bool clipField; // the field is one of the two clip rows (REVERSE, RE-KEY)
    // Combined with the ringer number by `ringerRow` or `ringerClipRow` to give the parameter row.
    int field;
    // The tooltip is `name` + the ringer's letter + `tail`: "GATE " + "B" + ": how long..." gives
    // "GATE B: how long...". OCTAVE has an empty tail, so its tooltip is just "OCTAVE A".
    const char* name;
    const char* tail;
};

// Ringer knobs get no label, since `buildRingerRow` passes an empty one to `knob`.
const RingerControl ringerControls[] = {
    { &Row::onButton, false, keld::tarn::fieldOn, "RINGER ", ": on / off (OFF keeps every setting)" },
    { &Row::methodBox, false, keld::tarn::fieldMethod, "METHOD ", ": how the order changes each round. ROUNDS, HUNT, BOB, GRANDSIRE are real change ringing; ADD / SHED grow and shrink; MIRROR goes there and back; FIRE rings every bell at once" },
    { &Row::cardBox, false, keld::tarn::fieldCard, "CARD ", ": the loom card that says ring (over), rest (under) or accent (knot) on each step" },
    { &Row::rateBox, false, keld::tarn::fieldRate, "RATE ", ": one step of the card" },
    { &Row::octaveKnob, false, keld::tarn::fieldOctave, "OCTAVE ", "" },
    { &Row::gateKnob, false, keld::tarn::fieldGate, "GATE ", ": how long each bell sounds, as a share of a step (over 100 % they overlap)" },
    { &Row::velocityKnob, false, keld::tarn::fieldVelocity, "VELOCITY ", ": knots ring at this, the other steps a little softer" },
    { &Row::channelKnob, false, keld::tarn::fieldChannel, "CHANNEL ", ": the MIDI channel this ringer sends on (one instrument per ringer, if you like)" },
    { &Row::shiftKnob, false, keld::tarn::fieldShift, "SHIFT ", ": the twill. Every pass the card starts this many steps later, so a short card weaves a long pattern" },
    { &Row::pulsesKnob, false, keld::tarn::fieldPulses, "PULSES ", " (EUCLID): hits spread as evenly as they go" },
    { &Row::stepsKnob, false, keld::tarn::fieldSteps, "STEPS ", " (EUCLID): the card's length" },
    { &Row::rotateKnob, false, keld::tarn::fieldRotate, "ROTATE ", " (EUCLID): where the card starts" },
    { &Row::strumKnob, false, keld::tarn::fieldStrum, "STRUM ", " (FIRE): the chord rolled up from the tenor" },
    { &Row::reverseButton, true, keld::tarn::fieldReverse, "REVERSE ", " (CLIP): the clip plays backwards" },
    { &Row::rekeyButton, true, keld::tarn::fieldRekey, "RE-KEY ", " (CLIP): the clip's notes move onto the bells (the chord you hold, or the town's)" },
};

/** The instrument keys: their text, the instrument's name, and the tooltip's first part. */
struct Instrument
{
    // Used in the undo step's name and in the status line that `instrumentClicked` shows.
    const char* name;
    // Followed by `instrumentTooltipEnd` to make the key's full tooltip.
    const char* tooltip;
};

// The order is the instrument parameter's value: `instrumentClicked` compares a key's index 0 to 2
// with it, and 1 and 2 choose the harp view.
const Instrument instruments[] = {
    { "THE TOWER", "THE TOWER: chords rung in changes, the bells, the ringers, the town" },
    { "THE HARP", "THE HARP: an arp played by hand. The keys you hold are its strings; the lanes, the arc, two hands and the canon play them (KELD ROWANDEL lives here now)" },
    { "TOWER INTO HARP", "TOWER INTO HARP: the tower's bells are the harp's strings. The tower rings the chords, the harp's hand plays them" },
};

const char* const instrumentTooltipEnd = ". One undo step; right-click > MIDI LEARN";
// The view flip is added hidden by `buildCallsAndInstruments`.
const char* const viewFlipTooltip = "TOWER INTO HARP: both play. Look at the harp, or back at the tower (nothing changes in the sound)";

/** The header's text buttons that are not parameters: text, tooltip, MIDI learn target (-1 none). */
struct PlainButton
{
    const char* tooltip;
    // A value of -1 leaves the button without a `midiTarget` property; any other value is stored
    // as it stands.
    int midiTarget;
};

const PlainButton bobText { "BOB (C0 on your keyboard with CALL KEYS on): the line turns at each ringer's next lead end, and can still come home", 100003 };
const PlainButton singleText { "SINGLE (D0 with CALL KEYS on): a smaller turn, two bells swap at the lead end. Calls never break the music", 100004 };
const PlainButton writeText { "WRITE your own touch: letters P, B, S, one per lead end (for example PPBPS). It becomes TOUCH = MINE", -1 };
// Used by `takeButton` in `buildTowerControls`, not by `plain`.
const PlainButton takeText { "TAKE: record what the tower rings (press again to stop). It is saved as a MIDI clip, whole bars, tempo and bars in its name (Music / Harbrook / KELD TARN / Takes); DRAG pulls it into your DAW", -1 };
const char* const touchTooltip = "TOUCH: the calls written down and rung by themselves, one per lead end (P plain, B bob, S single), round and round. MINE is the touch you WRITE";
const char* const takeChipTooltip = "DRAG the last take into your DAW or the Finder";

// Merges several lambdas into one callable, so each `std::visit` below gets one lambda per kind of
// control.
template <typename... F>
struct Overload : F...
{
    using F::operator()...;
};
// The deduction guide lets `Overload { ... }` be written without template arguments.
template <typename... F>
Overload (F...) -> Overload<F...>;
} // namespace

//==================================================================================================
void KeldTarnEditor::choice (Box& box, int row, const juce::String& tooltip)
{
    const auto& spec = keld::tarn::getParamSpec (row);
    // JUCE combo box item IDs must not be 0, so choice k gets ID k + 1.
    for (int k = 0; k < spec.choices.size(); ++k)
        box.addItem (spec.choices[k], k + 1);
    box.setTooltip (tooltip);
    // The box is tagged with its parameter row under the same `midiTarget` key that every maker
    // and header key uses.
    box.getProperties().set ("midiTarget", row);
    // The attachment is made after the items exist, so it can select the parameter's current
    // choice. The vector keeps it alive as long as the editor.
    boxAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processorRef.apvts, spec.id, box));
    content.addAndMakeVisible (box);
}

void KeldTarnEditor::toggle (Switch& button, int row, const juce::String& tooltip)
{
    const auto& spec = keld::tarn::getParamSpec (row);
    // Clicking flips the button's state, and that is the change the attachment passes on to the
    // parameter.
    button.setClickingTogglesState (true);
    button.getProperties().set ("style", "pill");
    button.setTooltip (tooltip);
    // A button that already has text keeps it. The tower table and the ringer on-buttons set their
    // text first, so only switches left empty fall back to the parameter's name.
    if (button.getButtonText().isEmpty())
        button.setButtonText (spec.name);
    button.getProperties().set ("midiTarget", row);
    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processorRef.apvts, spec.id, button));
    content.addAndMakeVisible (button);
}

void KeldTarnEditor::knob (Knob& slider, int row, const juce::String& label, const juce::String& tooltip)
{
    const auto& spec = keld::tarn::getParamSpec (row);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The value pops up while dragging and hovering, and it stays for 2000 ms.
    slider.setPopupDisplayEnabled (true, true, nullptr, 2000);
    slider.setTooltip (tooltip);
    slider.getProperties().set ("midiTarget", row);
    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processorRef.apvts, spec.id, slider));
    content.addAndMakeVisible (slider);
    // Only a knob with a label is recorded, in the order the makers are called; this is why the
    // table's order sets the order of the labels.
    if (label.isNotEmpty())
        knobLabels.emplace_back (&slider, label);
}

//==================================================================================================
void KeldTarnEditor::buildCallsAndInstruments()
{
    // This is the setup shared by header buttons that are not bound to a parameter. The click
    // action is given by the caller, not by an attachment.
    const auto plain = [this] (juce::Button& b, const PlainButton& t, std::function<void()> click) {
        b.getProperties().set ("style", "pill");
        b.setTooltip (t.tooltip);
        if (t.midiTarget >= 0)
            b.getProperties().set ("midiTarget", t.midiTarget);
        b.onClick = std::move (click);
        content.addAndMakeVisible (b);
    };
    plain (bobButton, bobText, [this] { callBob(); });
    plain (singleButton, singleText, [this] { callSingle(); });
    // TOUCH is a parameter, so it goes through `choice` like the tower's boxes.
    choice (touchBox, keld::tarn::rowTouch, touchTooltip);
    plain (writeButton, writeText, [this] { writeMyTouch(); });

    // Three keys, one for each entry of `instruments`.
    for (int i = 0; i < 3; ++i)
    {
        auto& b = instrumentButtons[(size_t) i];
        b.getProperties().set ("style", "pill");
        // A click does not flip the key; `instrumentClicked` decides what changes.
        b.setClickingTogglesState (false);
        b.setTooltip (juce::String (instruments[i].tooltip) + instrumentTooltipEnd);
        // All three keys share the instrument row as their `midiTarget`.
        b.getProperties().set ("midiTarget", keld::tarn::rowInstrument);
        // `i` is captured by value, so each key reports its own index.
        b.onClick = [this, i] { instrumentClicked (i); };
        content.addAndMakeVisible (b);
    }

    viewFlip.getProperties().set ("style", "pill");
    viewFlip.setTooltip (viewFlipTooltip);
    viewFlip.onClick = [this] { viewFlipClicked(); };
    content.addChildComponent (viewFlip);
}

void KeldTarnEditor::buildTowerControls()
{
    // Each entry's member pointer is resolved against this editor, and the entry goes to the maker
    // that fits its kind.
    for (const auto& c : towerControls)
        std::visit (Overload {
                        [&] (Box Editor::*box) { choice (this->*box, c.row, c.tooltip); },
                        [&] (Switch Editor::*button) {
                            (this->*button).setButtonText (c.text);
                            toggle (this->*button, c.row, c.tooltip);
                        },
                        [&] (Knob Editor::*slider) { knob (this->*slider, c.row, c.text, c.tooltip); },
                    },
                    c.control);

    takeButton.getProperties().set ("style", "pill");
    takeButton.setTooltip (takeText.tooltip);
    takeButton.onClick = [this] { toggleTake(); };
    content.addAndMakeVisible (takeButton);

    // The chip asks for the file each time through this function, so it always gets the latest
    // take.
    takeChip.lastTakeFile = [this] { return lastTakeFile(); };
    takeChip.setTooltip (takeChipTooltip);
    content.addAndMakeVisible (takeChip);

    for (int ringer = 0; ringer < keld::tarn::numRingers; ++ringer)
        buildRingerRow (ringer);
}

void KeldTarnEditor::buildRingerRow (int ringer)
{
    auto& row = rows[(size_t) ringer];
    const juce::String letter = keld::tarn::ringerLetter (ringer);
    // Setting the letter first keeps `toggle` from replacing it with the parameter's name.
    row.onButton.setButtonText (letter);

    for (const auto& c : ringerControls)
    {
        // The clip fields REVERSE and RE-KEY map through `ringerClipRow`; every other field maps
        // through `ringerRow`.
        const int index = c.clipField ? keld::tarn::ringerClipRow (ringer, c.field) : keld::tarn::ringerRow (ringer, c.field);
        const auto tooltip = c.name + letter + c.tail;
        std::visit (Overload {
                        [&] (Box Row::*box) { choice (row.*box, index, tooltip); },
                        [&] (Switch Row::*button) { toggle (row.*button, index, tooltip); },
                        [&] (Knob Row::*slider) { knob (row.*slider, index, {}, tooltip); },
                    },
                    c.control);
    }
}

//==================================================================================================
void KeldTarnEditor::instrumentClicked (int index)
{
    // The raw value is read and truncated to an index, to compare it with the key that was
    // clicked.
    const int current = (int) processorRef.towerRaw[keld::tarn::rowInstrument]->load();
    // Clicking the current instrument makes no undo step and no parameter change.
    if (index != current)
    {
        // The named transaction is opened before the change, so the change lands in a step that
        // the history shows as this instrument.
        processorRef.undoManager.beginNewTransaction (
            keld::tarn::ui::HistoryPanel::name (juce::String ("INSTRUMENT  ") + instruments[index].name));
        auto* parameter = processorRef.towerParams[keld::tarn::rowInstrument];
        // The gesture brackets the change, so the host sees one edit. The index is converted to
        // the parameter's 0 to 1 range.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
        parameter->endChangeGesture();
        processorRef.apvts.copyState(); // the step holds the change under its name at once

        // THE HARP always shows the harp and THE TOWER never does. TOWER INTO HARP keeps whichever
        // page `harpShown` holds.
        harpView = index == 1 ? true : index == 2 ? harpShown : false;
        showStatus (juce::String ("INSTRUMENT  |  ") + instruments[index].name
                    + (index == 2 ? "  |  THE TOWER RINGS, THE HARP'S HAND PLAYS ITS BELLS" : "")
                    + "  |  UNDO TAKES IT BACK");
        rebuildOpenDocks();
        updateView();
    }
    else if (index == 2)
    {
        // Clicking TOWER INTO HARP while it is current flips between the two pages instead.
        viewFlipClicked();
    }
}

void KeldTarnEditor::viewFlipClicked()
{
    // The flip is taken from the page now shown, `harpShown`, not from `harpView`.
    harpView = ! harpShown;
    updateView();
}
