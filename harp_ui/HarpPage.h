#pragma once

#include "look/WindowOnly.h"

#include "harp_ui/HarpBinding.h"
#include "harp_ui/HarpPanel.h"
#include "harp_ui/HoldKey.h"
#include "harp_ui/LanesView.h"
#include "look/Learnable.h"
#include "look/TakeChip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class KeldTarnProcessor;

namespace keld::rowandel::ui
{
/** The harp's half of the editor window: every control of the harp, bound to the harp
    parameters. Above, always shown: the live harp panel and THE HAND. Below, four pages chosen
    by the tabs LANES, TIME + ARC, HANDS + CANON and MIDI. At the bottom, the PERFORM row: eight
    hold keys, FREEZE LENGTH, TAKE and a take chip.

    The editor builds one page over its processor with its status function, sets the callbacks,
    gives it the bounds (0, 0, 1000, 640) and shows or hides it as a whole. The page takes no
    clicks at y 57 or less, so the header above it stays usable. A popup-menu click on the empty
    surface of a module opens its menu: TURN ON / OFF and RESET, each one named undo step.

    The page paints, under its children, the window's background below y 62 (the header shows
    through the strip above), the module panels with their titles, the notes of its pages, the
    ARC picture, the PERFORM row's panel, the captions under the visible knobs and, while a take
    records, a dot on TAKE.

    The page itself sets no alpha and no toggle state after construction except its tabs': the
    editor's polling lights the hold keys and TAKE and dims what the settings make meaningless. */
class HarpPage : public juce::Component
{
public:
    using Knob = keld::tarn::ui::Learnable<juce::Slider>;
    using Toggle = keld::tarn::ui::Learnable<juce::TextButton>;
    using Choice = keld::tarn::ui::Learnable<juce::ComboBox>;

    /** Pages of the lower part; `allPages` marks what every page shows. */
    enum Page : int
    {
        allPages = -1,
        lanesPage = 0,
        timeArcPage = 1,
        handsCanonPage = 2,
        midiPage = 3
    };

    /** One caption to paint under a knob. */
    struct Label
    {
        juce::Component* component = nullptr; // not owned
        juce::String text;
        int page = allPages;
    };

    /** One module of the module menu. */
    struct Module
    {
        juce::String name;         // upper case; the menu's section header
        juce::Rectangle<int> area; // the module's rectangle on the page
        std::vector<int> params;   // harp rows that RESET sets back to their defaults
        int onParam = -1;          // harp row of the module's on / off switch, -1 for none
    };

    HarpPage (KeldTarnProcessor& processor, std::function<void (const juce::String&)> status);
    ~HarpPage() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void resized() override;

    /** Binds a combo box to harp row `index`: its choices as items 1..n, tooltip, MIDI target. */
    void choice (juce::ComboBox& box, int index, const juce::String& tooltip, int onPage);
    /** Binds a rotary knob to harp row `index`, with a caption when `label` is not empty. */
    void knob (Knob& slider, int index, const juce::String& label, const juce::String& tooltip, int onPage);
    /** Binds an on / off button to harp row `index`; an empty text takes the row's name. */
    void toggle (Toggle& button, int index, const juce::String& tooltip, int onPage);
    /** Shows the component as the page's last child and records it with its page. */
    void place (juce::Component& component, int onPage);

    /** Shows page `p` (limited to 0..3) below, lights its tab, tells `onPageChanged`. */
    void showPage (int p);

    /** The height, 0 to 1, of ARC SHAPE `shape` at `p` (0..1 through the arc): RISE, FALL and
        BREATH as the engine shapes them; SWELL for 0 and for any value that is no shape. */
    static double arcShapeAt (int shape, double p);

    /** The ARC picture's curve in `graph`: 121 points from its left to its right edge, on a
        baseline 2 px above its bottom, lifted by up to 52 * `depth` px. */
    static juce::Path arcCurve (juce::Rectangle<float> graph, int shape, float depth);

    /** The MIDI page's note on where the instrument sits: a sentence for the host it runs in
        (Logic's MIDI FX slot, the standalone application, or any other host), then how the
        tower's notes reach the harp. */
    juce::String hostNote() const;

    /** The modules with a menu on the page shown: THE HAND, then the page's own. */
    std::vector<Module> modules() const;

    /** Opens the menu of one module at the mouse; its choice is applied when it closes. */
    void showModuleMenu (const Module& module);

    /** The menu of a module: its name as header, item 1 TURN OFF / ON (when it has a switch), item
        2 RESET. */
    juce::PopupMenu moduleMenu (const Module& module) const;

    /** Applies menu item `result` of a module (1 the switch, 2 RESET; anything else nothing) as
        one named undo step, and reports it. */
    void applyModuleChoice (const juce::String& name, const std::vector<int>& params, int onParam, int result);

    //==============================================================================================
    // Members, in declaration order: members go in reverse, so the attachments go before the
    // controls they bind.
    std::function<void()> onTake;
    std::function<void()> onLoadClip;
    std::function<juce::File()> lastTakeFile;
    std::function<bool()> isTaking;
    KeldTarnProcessor& processor;
    std::function<void (const juce::String&)> onStatus;
    std::function<void (int)> onPageChanged;

    HarpPanel panel;

    // THE HAND.
    Choice mode, rate, octaveDirection, velocityFrom, change;
    Knob octaves, gate, swing, strum, velocity;
    Knob tempo;
    Toggle hold, run;

    std::array<Toggle, 4> tabs { Toggle ("LANES"), Toggle ("TIME + ARC"), Toggle ("HANDS + CANON"), Toggle ("MIDI") };
    int page = lanesPage;
    LanesView lanes;

    // TIME + ARC.
    Knob rubber, ratchetShape, ratchetFade, arcDepth;
    Choice rubberOver, key, scale, arcLength, arcShape;
    Toggle arc, arcOctaves { "OCTAVES" }, arcVelocity { "VELOCITY" }, arcGate { "GATE" }, arcOrnaments { "ORNAMENTS" };

    // HANDS + CANON, and the MIDI page's knobs.
    Toggle twoHands, canon, invert { "INVERT" };
    Choice split, canonDelay, canonInterval, openBy;
    Knob leftChannel, leftOctave, canonChannel, canonVelocity, openDepth;
    Knob channelIn, channelOut, lowestKey, highestKey;

    // MIDI.
    Toggle thru, clockOut;
    juce::TextButton loadClipButton { "LOAD A CLIP..." };

    // PERFORM.
    std::array<HoldKey, 8> holdKeys { HoldKey ("FREEZE"), HoldKey ("OCT +"), HoldKey ("OCT -"), HoldKey ("HALF"),
                                      HoldKey ("DOUBLE"), HoldKey ("REVERSE"), HoldKey ("FILL"), HoldKey ("REST") };
    Knob freezeLength;
    juce::TextButton takeButton { "TAKE" };
    TakeChip takeChip;

    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<ComboBoxAttachment>> boxAttachments;

    std::vector<Label> labels;
    std::vector<std::pair<juce::Component*, int>> placed;

    juce::Rectangle<int> handArea, lanesArea, timeArea, keyArea, arcArea, handsArea, canonArea, openArea, midiArea,
        performArea;

private:
    void makeHand();
    void makeTempo();
    void makeTabs();
    void makeTimeArcPage();
    void makeHandsCanonPage();
    void makeMidiPage();
    void makePerformRow();
    void makeHoldKey (size_t key);
    void setKnobStyle (Knob& slider);

    void paintModules (juce::Graphics&) const;
    void paintArc (juce::Graphics&) const;
    void paintNotes (juce::Graphics&) const;
    void paintPerformRow (juce::Graphics&) const;
    void paintCaptions (juce::Graphics&) const;

    void layOutHand();
    void layOutTabs();
    void layOutTimeArcPage();
    void layOutHandsCanonPage();
    void layOutMidiPage();
    void layOutPerformRow();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarpPage)
};
} // namespace keld::rowandel::ui
