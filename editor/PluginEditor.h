#pragma once

#include "look/WindowOnly.h"

#include "editor/TowerPanel.h"
#include "harp_ui/HarpPage.h"
#include "look/HistoryPanel.h"
#include "look/IconKey.h"
#include "look/Learnable.h"
#include "look/RandomDock.h"
#include "look/LookAndFeel.h"
#include "look/NameSpot.h"
#include "look/SkinButton.h"
#include "look/TakeChip.h"
#include "look/ThanksPage.h"
#include "tower/Cards.h"
#include "tower/ViewSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class KeldTarnProcessor;

/** KELD TARN's whole window. The frame or host may make and delete editors at any time while the
    processor lives; each one installs its status setter into the processor and clears it first
    thing when it goes.

    Everything is laid out in `content`, one fixed space of 1000 x 640 units scaled to the window.
    The editor's work is split into files by concern:
      EditorFrame.cpp      construction, destruction, status line, settings, skin
      TowerControls.cpp    the control makers, the tower's controls, ringer rows, instrument keys
      ContentLayout.cpp    rectangles of the content, scaling, the view in front
      TowerViewPaint.cpp   the tower view's painting
      Polling.cpp          the look at the processor, at most every 33 ms on the display's frames
                           (HarpPolling.cpp: while the harp page shows)
      TowerPanel.h/.cpp    the live tower display, a component of its own
      Presets.cpp          the preset menu, SAVE and stepping through the programs
      Takes.cpp            TAKE: recording and writing takes (the file itself: TakeFile.cpp)
      Gestures.cpp         mouse gestures as named undo steps, and where a popup-menu click goes
      Keys.cpp             undo, redo and Escape from the keyboard
      ModuleMenus.cpp      the tower view's module menus
      ViewMenu.cpp         the skin key's menu: skins and window sizes
      Calls.cpp            BOB, SINGLE and WRITE (a touch of the player's own)
      MidiMenus.cpp        a control's MIDI LEARN menu and the MIDI key's menu
      RandomDocks.cpp      the RANDOM dock: ROLL and ORIGINAL (the roll itself: RandomRoll.cpp)
      ResetPanel.cpp       the RESET panel (the parts both work on: SoundParts.cpp)
      TowerClicks.cpp      clicks on the loom cards and the town strip: drawing, card and clip menus
      ClipDrops.cpp        MIDI clips dropped on the window, and the harp's clip dialog (ClipFiles.h)
      HistoryWiring.cpp    the HISTORY key's panel of undo steps
      Thanks.cpp           the name spot over the brand and the thanks page it opens
    Members are public so that tests and later work reach them directly; declaration order is
    construction order (and the reverse is destruction order). Message thread only. */
class KeldTarnEditor : public juce::AudioProcessorEditor,
                       public juce::FileDragAndDropTarget,
                       public juce::TextDragAndDropTarget
{
public:
    using Box = keld::tarn::ui::Learnable<juce::ComboBox>;
    using Switch = keld::tarn::ui::Learnable<juce::TextButton>;
    using Knob = keld::tarn::ui::Learnable<juce::Slider>;
    using Key = keld::tarn::ui::Learnable<keld::tarn::ui::IconKey>;

    /** The fixed space the whole window is drawn in; `resized` scales it to the window. */
    static constexpr int contentWidth = 1000;
    static constexpr int contentHeight = 640;

    explicit KeldTarnEditor (KeldTarnProcessor&);
    ~KeldTarnEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    // Words are never read: refused, and forgotten as a refused file drag is.
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDropped (const juce::String&, int, int) override {}

    /** The poll (Polling.cpp): one look at the processor that brings the window up to date. The
        editor keeps no timer for it: `frame` calls it on the display's frames, which the window's
        peer counts anyway, so an idle window wakes no more often than the peer does. Tests call it
        directly. */
    void timerCallback();

    /** A frame of the display at `now` (milliseconds, the high-resolution counter's): polls when
        at least `pollMs` have passed since the last poll; returns whether it did. */
    bool frame (double now);

    static constexpr double pollMs = 33.0;

    //==============================================================================================
    /** The tower view's component: 1000 x 640 units, parent of every control of the window. */
    class Content : public juce::Component
    {
    public:
        explicit Content (KeldTarnEditor& owner) : editor (owner) {}
        void paint (juce::Graphics& g) override;
        void resized() override;

        KeldTarnEditor& editor;
    };

    /** One ringer's row of controls; the editor sets them up (TowerControls.cpp). */
    struct RingerRow
    {
        Switch onButton;
        Box methodBox, cardBox, rateBox;
        Knob octaveKnob, gateKnob, velocityKnob, channelKnob, shiftKnob, pulsesKnob, stepsKnob, rotateKnob, strumKnob;
        Switch reverseButton { "REV" };
        Switch rekeyButton { "KEY" };
        juce::Rectangle<int> loomArea; // where the ringer's loom card is drawn
    };

    //==============================================================================================
    // Frame (EditorFrame.cpp)

    /** Sets the status line's text; it stays up to 5 s (longer while MIDI learn waits). */
    void showStatus (const juce::String& text);

    /** Shows the standalone frame's standing notice (no audio device runs) whenever the status
        line has nothing else to say, and takes it away as soon as it no longer holds. Polled. */
    void showFrameNotice();

    /** Makes `skin` current for the whole program, stores it in the settings and redraws the
        window in it, laying the header out again (the brand's width depends on the face). */
    void applySkin (keld::tarn::Skin skin);

    /** The last take's file (none before the first take); the take chips drag it out. */
    juce::File lastTakeFile() const;

    //==============================================================================================
    // Tower controls (TowerControls.cpp)

    /** The three control makers: each binds a control to tower row `row` of the parameter tree,
        with its tooltip and its "midiTarget" (the row), and adds it to `content`. */
    void choice (Box& box, int row, const juce::String& tooltip);
    void toggle (Switch& button, int row, const juce::String& tooltip);
    void knob (Knob& slider, int row, const juce::String& label, const juce::String& tooltip);

    /** A click on instrument key `index` (0 TOWER, 1 HARP, 2 TOWER > HARP). */
    void instrumentClicked (int index);

    /** A click on the view flip: the other view of TOWER INTO HARP (no undo step). */
    void viewFlipClicked();

    //==============================================================================================
    // Layout and views (ContentLayout.cpp)

    /** Places every control of the content and stores the panel rectangles. */
    void layoutContent();

    /** Shows the tower view or the harp page, as INSTRUMENT and the harp-view wish ask. */
    void updateView();

    /** Where a RANDOM dock or RESET panel of `chips` part chips goes (at most seven a row; every
        dock ends at y 616), and where the history panel goes. */
    static juce::Rectangle<int> dockBounds (int chips);
    static inline const juce::Rectangle<int> historyPanelBounds { 656, 64, 320, 400 };

    /** The width of the brand "KELD TARN" in the heading face of the current skin. */
    static int brandWidth();

    /** INSTRUMENT as a whole number: 0 THE TOWER (also for anything out of range), 1 THE HARP,
        2 TOWER INTO HARP. */
    int currentInstrument() const;

    /** Whether the harp page is the view on screen (else the tower view is). */
    bool harpPageShowing() const;

    /** The tower view's own children, those the harp page covers: every child of the content but
        the header's keys, the harp page and what opens later over both views (docks, panels, the
        thanks page), and but the ringers' optional knobs and keys and WRITE, which follow the
        tower's settings as well. Gathered once the window is built. */
    std::vector<juce::Component*> towerViewChildren;

    /** Shows or hides the tower view's children (with the ringers' optional controls and WRITE as
        the settings have them); `updateView` hides them under the harp page, so that nothing of
        the tower view paints or looks behind it. */
    void showTowerView (bool shown);
    bool towerViewShown = true;

    //==============================================================================================
    // The tower view's painting (TowerViewPaint.cpp); Content::paint calls them in this order.
    /** Where the status line is drawn in `content`: from x 200, 600 wide, but ending before the
        view flip wherever that key shows (TOWER INTO HARP), so the key hides none of its words. */
    juce::Rectangle<int> statusLineArea() const;
    void paintPanels (juce::Graphics& g) const;
    void paintLabels (juce::Graphics& g) const;
    /** Ringer `ringer`'s loom card in its row's loom area, the step it played last outlined. */
    void paintLoom (juce::Graphics& g, int ringer) const;
    void paintTown (juce::Graphics& g) const;
    void paintDay (juce::Graphics& g) const;
    void paintRecordDot (juce::Graphics& g) const;

    /** The card position a ringer that has started `steps` steps played last (the engine's own
        rule, SHIFT included), or -1 before its first step. */
    static int loomHighlight (std::int64_t steps, int length, int shift);

    //==============================================================================================
    // Presets (Presets.cpp). Menus, choosers and the replace question open asynchronously; what
    // they answer goes to the functions below through a safe pointer, so nothing happens once the
    // editor is gone. Tests call those functions directly.

    void stepPreset (int delta);          // "<" (-1) and ">" (+1): the neighbouring factory program
    void showPresetMenu();                // the preset button: the menu, fresh at every click
    void savePreset();                    // SAVE: a save dialog in the user preset folder
    void chooseRowandelPreset();          // LOAD A ROWANDEL PRESET...: an open dialog

    /** The preset menu's result handler over the two listings the menu was built from. */
    std::function<void (int)> presetMenuHandler (juce::Array<juce::File> user, juce::Array<juce::File> rowandel);

    /** SAVE's dialog chose `chosen` (none when cancelled): writes it as ".tarn", asking first when
        that file exists. */
    void presetFileChosen (const juce::File& chosen);

    /** The sibling dialog chose `chosen` (none when cancelled). */
    void rowandelFileChosen (const juce::File& chosen);

    //==============================================================================================
    // Takes (Takes.cpp)

    /** TAKE (the tower view's and the harp page's): starts recording what the instrument plays,
        or ends the take and writes it as a MIDI file in the Takes folder. */
    void toggleTake();

    //==============================================================================================
    // The view menu (ViewMenu.cpp): the skin key's menu of the two skins and seven window sizes.

    /** The window sizes the menu offers, as factors of the content's 1000 x 640, in menu order. */
    static constexpr std::array<float, 7> viewScales { 0.7f, 0.85f, 1.0f, 1.15f, 1.3f, 1.5f, 1.75f };

    void showViewMenu();                  // the skin key: the menu, attached to the key

    /** The menu as it would open now: SPACE (id 1) and KELD (2), the current skin ticked; the
        sizes (ids 10 to 16), each ticked when the window's width is within 2 % of it. */
    juce::PopupMenu viewMenu() const;

    /** The menu's result handler: a skin through `applySkin`, a size set where the editor stands
        and stored as "scale"; nothing for any other id or once the editor is gone. */
    std::function<void (int)> viewMenuHandler();

    //==============================================================================================
    // Mouse gestures and undo naming (Gestures.cpp). The editor listens to the mouse events of all
    // its children: every plain press opens a gesture (the values it starts from, a new undo step)
    // and its release names the step after what changed; a popup-menu click opens a menu instead.
    // A control's own change made without a press (a combo box's list, a key) and a burst of
    // mouse-wheel turns on one knob are named steps of their own too.

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** Names the undo step that is open after the parameters that changed since the gesture
        began, unless it is empty or has a name already. */
    void nameGesture();

    /** The label of the open gesture: one tower row's name with its old and new texts, the first
        of several with how many more, "HARP " and the same for the harp when no tower row
        changed, else "CHANGE". */
    juce::String gestureLabel() const;

    /** Where a press goes. */
    struct PressRoute
    {
        enum Kind
        {
            plain,       // a gesture
            learnMenu,   // the MIDI LEARN menu of the control carrying `target`
            moduleMenu,  // the module menu of `moduleZones()[zone]`
            ownMenu      // a loom card's or the town strip's own menu (contentClicked)
        };
        Kind kind = plain;
        int target = -1;
        int zone = -1;
    };
    PressRoute routePress (const juce::MouseEvent& e) const;

    /** Lets the gestures follow the controls' own changes; made once every control exists. */
    void watchGestures();

    //==============================================================================================
    // Keys (Keys.cpp): cmd-Z undo, cmd-shift-Z and cmd-Y redo, Escape closes what is open.
    bool keyPressed (const juce::KeyPress& key) override;

    //==============================================================================================
    // The tower view's module menus (ModuleMenus.cpp).

    /** One module of the tower view: its name, its area in the content, and the tower rows used as
        its switches (empty: the switches are found among its controls). */
    struct ModuleZone
    {
        juce::String name;
        juce::Rectangle<int> rect;
        std::vector<int> params;
    };

    /** BELLS, ROPE, RINGERS and TOWN, in the order popup clicks test them (the panels' areas). */
    std::vector<ModuleZone> moduleZones() const;

    /** The tower rows of the visible controls whose centres lie in the zone, in child order, and
        those among them that switch a part on ("...On" switches). */
    void collectModule (const ModuleZone& zone, std::vector<int>& params, std::vector<int>& switches) const;

    /** Opens the zone's menu at the mouse; nothing when the zone holds no tower control. */
    void showModuleMenu (const ModuleZone& zone);

    /** A module menu: the zone's name, TURN OFF / TURN ON for each switch as it stands (ids 100
        and up), RESET (id 1). */
    juce::PopupMenu moduleMenu (const ModuleZone& zone, const std::vector<int>& switches) const;

    /** Carries out menu item `result` of a module as one named undo step and reports it; any
        other result does nothing. */
    void applyModuleChoice (const juce::String& name, const std::vector<int>& params, const std::vector<int>& switches,
                            int result);

    //==============================================================================================
    // Calls and touch (Calls.cpp)

    void callBob();                       // BOB: one bob at the ringers' next lead end
    void callSingle();                    // SINGLE: one single there
    void writeMyTouch();                  // WRITE: the "WRITE A TOUCH" dialog, asynchronous

    /** RING IT in the WRITE dialog with `calls` in its field: the touch written (its letters P, B
        and S, at most 64) becomes the MINE touch and TOUCH MINE (OFF when it is empty), as one
        named undo step. Tests call it directly. */
    void myTouchWritten (const juce::String& calls);

    //==============================================================================================
    // MIDI menus (MidiMenus.cpp; the menus themselves are in MidiMenus.h).

    /** A popup-menu click on a control carrying `target`: its MIDI LEARN menu at `clicked`. */
    void showLearnMenu (int target, juce::Component& clicked);

    /** The MIDI key: the MIDI menu at the key, fresh at every click. */
    void showMidiLinks();

    /** The MIDI menu's result handler: nothing once the editor is gone. */
    std::function<void (int)> midiLinksHandler();

    //==============================================================================================
    // The RANDOM dock (RandomDocks.cpp) and the RESET panel (ResetPanel.cpp): one dock class in two
    // roles, at most one of them open, built for the INSTRUMENT of the moment.
    void toggleRandomDock();              // the RANDOM key, Escape, its CLOSE
    void toggleResetPanel();              // the RESET key, Escape, its CANCEL
    bool randomDockOpen() const;
    bool resetPanelOpen() const;
    void randomFromMidi();                // a learned RANDOM action: open the dock if closed, roll
    void rebuildOpenDocks();              // an open dock or panel built again for INSTRUMENT now

    /** ROLL: the ticked parts `names` drawn afresh by `amount` (0..1) as one undo step named
        "RANDOM  " and the names; the sound before the first roll is kept for ORIGINAL. */
    void rollParts (const juce::StringArray& names, float amount);

    /** ORIGINAL / BACK TO RANDOM: switches between the sound before the rolls and the last roll,
        one undo step each. */
    void switchOriginal();

    /** RESET: the ticked parts `names` back to their defaults as one undo step named "RESET  "
        and the names; "NOTHING TICKED" when there are none. */
    void resetParts (const juce::StringArray& names);

    /** The tick's share: the ORIGINAL button follows the processor's RANDOM stores, and an open
        dock or panel is built again when INSTRUMENT changed (by a key, UNDO, a preset, MIDI or
        the host). */
    void pollDocks();

    /** Gives the open dock or panel its place (layoutContent), or brings it above the harp page
        (updateView). */
    void layoutDocks();
    void frontDocks();

    //==============================================================================================
    // The tower view's clicks (TowerClicks.cpp) and MIDI clips (ClipDrops.cpp). Menus and dialogs
    // open asynchronously; their answers go to the functions below through a safe pointer, so
    // nothing happens once the editor is gone. Tests call those functions directly. A clip's use
    // is a `KeldTarnProcessor::ClipUse` (town, bells, card, ringer clip) with ringer 0..3.

    /** A press on the content's own surface: a loom card draws (plain click) or opens its menu
        (popup click), the town strip opens the clip menu; anywhere else nothing. */
    void contentClicked (const juce::MouseEvent& e);

    void showLoomMenu (int ringer);       // the card menu of ringer 0..3, at the mouse
    juce::PopupMenu loomMenu (int ringer) const;
    /** The card menu's answer: 1 to 3 fill the card (UNDER, OVER, KNOT), 100 + n gives it n steps. */
    void applyLoomChoice (int ringer, int result);

    void showTownMenu();                  // the MIDI clips menu, at the mouse
    juce::PopupMenu townMenu() const;
    /** The clips menu's answer: a dialog for a clip's use, or the clip's bells let go. */
    void applyTownChoice (int result);
    void letGoOfClipBells();

    /** A dialog for one clip, read as `use` for `ringer` when chosen. */
    void chooseClip (int use, int ringer);
    /** A clip chosen or dropped (none when cancelled): read as `use`, or why it cannot be. */
    void clipChosen (const juce::File& file, int use, int ringer);

    /** The menu of what a dropped clip becomes, at `where` in the editor. */
    void showClipMenu (const juce::File& file, juce::Point<int> where);
    juce::PopupMenu clipMenu (const juce::File& file) const;
    void applyClipChoice (const juce::File& file, int result);

    void chooseHarpClip();                // the harp page's LOAD A CLIP...: a dialog
    /** A clip chosen for the harp's lanes (none when cancelled); the harp page turns to its lanes. */
    void harpClipChosen (const juce::File& file);

    /** Opens a clip dialog in the editor's one chooser slot; `chosen` gets its answer. */
    void openClipChooser (const juce::String& title, std::function<void (KeldTarnEditor&, const juce::File&)> chosen);

    //==============================================================================================
    // The history panel (HistoryWiring.cpp): the undo steps, opened and closed by the HISTORY key,
    // its own CLOSE and Escape; laid out at `historyPanelBounds` above every other view and dock.
    void toggleHistory();                 // opens or closes the panel, the key's lit state following
    bool historyOpen() const;             // whether the panel is open

    //==============================================================================================
    // The thanks page (Thanks.cpp), for the Escape chain and the editor's timer.
    bool thanksShowing() const;
    void hideThanks();
    void keepThanksInFront(); // what opened behind the page while it shows stays behind it

    //==============================================================================================
    // Members, in construction order.
    KeldTarnProcessor& processorRef;
    keld::tarn::LookAndFeel lookAndFeel;
    Content content { *this };

    // Header.
    Switch prevButton { "<" };
    Switch nextButton { ">" };
    juce::TextButton presetButton;
    juce::TextButton saveButton { "SAVE" };
    keld::tarn::ui::IconKey midiKey { keld::tarn::ui::IconKey::midi, "MIDI" };
    SkinButton skinButton { "skin" };
    Key randomKey { keld::tarn::ui::IconKey::random };
    Key undoKey { keld::tarn::ui::IconKey::undo };
    Key redoKey { keld::tarn::ui::IconKey::redo };
    Key historyKey { keld::tarn::ui::IconKey::history };
    Key resetKey { keld::tarn::ui::IconKey::reset };

    keld::tarn::ui::TowerPanel towerPanel { processorRef }; // the live tower display

    std::array<Switch, 3> instrumentButtons { Switch { "TOWER" }, Switch { "HARP" }, Switch { "TOWER > HARP" } };
    juce::TextButton viewFlip;
    bool harpShown = false;              // the harp page is the view in front
    bool harpView = false;               // the harp page is wanted in TOWER INTO HARP
    std::unique_ptr<keld::rowandel::ui::HarpPage> harpPage;

    // Calls and touch.
    Switch bobButton { "BOB" };
    Switch singleButton { "SINGLE" };
    Box touchBox;
    juce::TextButton writeButton { "WRITE" };

    // BELLS, ROPE and TOWN.
    Box inputBox, keyBox, scaleBox, tuningBox;
    Switch mpeButton, latchButton, gapButton, thruButton, callKeysButton, townButton;
    Knob colourKnob, bellsKnob, spreadKnob, lowKnob, swingKnob, humanKnob, weightKnob, tempoKnob;
    Switch dayButton;
    Box dayLengthBox;
    Knob dayDepthKnob;
    juce::TextButton takeButton { "TAKE" };
    TakeChip takeChip;
    juce::Rectangle<int> townStrip;      // the town's chord cells and THE DAY curve

    std::array<RingerRow, 4> rows;       // ringers A to D

    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> boxAttachments;
    std::vector<std::pair<juce::Component*, juce::String>> knobLabels; // drawn under their knobs

    // The RANDOM dock and the RESET panel while open, and the INSTRUMENT they were built for.
    std::unique_ptr<keld::tarn::ui::RandomDock> randomDock, resetPanel;
    int dockInstrument = -1;

    // The history panel while it is open (HistoryWiring.cpp); a child of `content`.
    std::unique_ptr<keld::tarn::ui::HistoryPanel> historyPanel;

    juce::TooltipWindow tooltipWindow { nullptr, 650 };

    // The thanks page and the spot over the brand that opens it (Thanks.cpp).
    keld::thanks::NameSpot nameSpot;
    keld::thanks::Page thanksPage { "KELD TARN" };

    std::unique_ptr<juce::PropertiesFile> settings;  // the editor's settings file
    std::unique_ptr<juce::FileChooser> chooser;      // the one file chooser open at a time
    std::unique_ptr<juce::AlertWindow> replaceQuestion; // SAVE's "replace it?", while it is asked
    std::unique_ptr<juce::AlertWindow> touchDialog;     // WRITE's dialog, while it is open

    juce::String statusText;             // the status line
    juce::uint32 statusStamp = 0;        // millisecond counter when it was set
    juce::String frameNotice;            // the frame's standing notice, while the status line shows it
    keld::tarn::ViewSnapshot towerView {}; // the editor's copy of the tower's display state
    juce::Rectangle<int> bellsPanel, ropePanel, ringersPanel, townPanel;

    // The gesture under way (Gestures.cpp).
    std::array<float, 83> gestureTower {}; // every tower parameter's plain value when it began
    std::array<float, 69> gestureHarp {};  // the same for the harp
    int gestureSerial = 0;                 // counts gestures; a late naming compares it

    /** Follows the controls' own changes and the parameters' gestures (Gestures.cpp). Made at the
        end of the constructor; declared after the controls, so it lets go of them before they go. */
    class GestureWatch;
    struct GestureWatchDeleter
    {
        void operator() (GestureWatch*) const;
    };
    std::unique_ptr<GestureWatch, GestureWatchDeleter> gestureWatch;

private:
    juce::Time openedPress;               // the press whose gesture is open
    /** A run of wheel turns on one knob: one undo step of its own. */
    struct WheelBurst
    {
        juce::Component* control = nullptr;
        int serial = -1;                  // the gesture it opened
        juce::String name;                // the step's stamped name
        juce::uint32 last = 0;            // millisecond counter of its last turn
    };
    WheelBurst wheelBurst;

    /** A release's second naming, 300 ms later: one shot, started again by the next release (whose
        own press made the earlier one pointless), gone with the editor. */
    struct LateNaming : juce::Timer
    {
        std::function<void()> fire;
        void timerCallback() override
        {
            stopTimer();
            fire();
        }
    };
    LateNaming lateNaming;

    /** Opens a gesture: the values it starts from, a new serial, a new undo step (after the tree
        recorded what it still holds, unless `recordFirst` is false). */
    void openGesture (bool recordFirst = true);
    void openPressAt (juce::Time pressTime);
    void controlChanged (juce::Component& control);
    void parameterGestureBegins();
    bool wheelContinues (const juce::Component& control) const;
    juce::RangedAudioParameter* parameterOf (int target) const;

    // What the poll last saw, so that it repaints only what changed.
    bool shownTaking = false;
    juce::String shownTakePath;
    std::array<float, 5> shownArc {}; // what the harp page's ARC picture was drawn from

    /** What a ringer's loom card was last drawn from. */
    struct LoomShown
    {
        std::int64_t steps = 0;
        bool sounding = false;
        std::array<int, 6> settings {}; // ON, CARD, PULSES, STEPS, ROTATE, SHIFT
        keld::tarn::Card card {};
        bool operator== (const LoomShown&) const = default;
    };
    /** What the town strip was last drawn from, besides the town's chords. */
    struct TownShown
    {
        int townIndex = -1;
        float dayPhase = -1.0f;
        bool dayOn = false;
        float dayDepth = 0.0f;
        bool operator== (const TownShown&) const = default;
    };
    std::array<LoomShown, 4> shownLooms {};
    TownShown shownTown;
    std::vector<std::vector<int>> shownChords;

    void layoutHeader();
    void layoutCallsAndTouch();
    void layoutBells();
    void layoutRope();
    void layoutRingers();
    void layoutTown();

    void repaintStatusLine();
    float raw (int row) const; // a tower parameter's plain value
    void showPresetName();
    void showRingerRow (int ringer);
    void dimBellsControls();
    void showWriteButton();
    void gatherTowerViewChildren();
    void pollTowerView (bool takeMoved);
    void repaintChangedLooms();
    void repaintChangedTown();
    void pollHarpPage (bool takeMoved);
    void dimHarpControls();
    void feedLanesView();
    void showInstrument();
    void expireStatus();

    void buildHeader();
    void buildCallsAndInstruments();
    void buildTowerControls();
    void buildRingerRow (int ringer);
    void buildHarpPage();
    void buildNameSpot();
    void restoreSettings();

    double lastPoll = 0.0; // when `frame` last polled
    juce::VBlankAttachment frames { this, [this] { frame (juce::Time::getMillisecondCounterHiRes()); } }; // last: it calls `frame` until it goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeldTarnEditor)
};
