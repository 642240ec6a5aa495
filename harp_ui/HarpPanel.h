#pragma once

#include "look/WindowOnly.h"

#include "harp/Engine.h"
#include "look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class KeldTarnProcessor;

namespace keld::rowandel::ui
{
/** A note's name: its pitch class ("C" to "B", sharps) and its octave, note / 12 - 2 rounded
    towards zero, so 60 is "C3", 0 "C-2", -1 "B-2" and -13 "B-3". */
juce::String noteName (int note);

/** The live picture of the harp at the top left of the harp page. Every 25 ms, while it shows,
    it copies the harp engine's display snapshot whole (under the engine's view lock, held for
    the copy alone) into `view`, which the page and the editor's polling also read (the arc's
    position, the lanes' play positions). It takes no mouse input.

    While no audio device runs no block does, and the engine's snapshot stands as the last block
    left it: the copy is then taken as a harp that plays nothing (no strings, no hand, no steps),
    and the hint says why.

    Between chords the strings stay in `view` for 1500 ms after they vanish from the engine (not
    while REST is held, and not while keys are let through on another channel), and the time of
    every string's latest hit by each hand is kept, cleared whenever the set of strings changes.

    It draws the strings shortening to the right like a harp's, each struck string shaking and
    lit in the colour of the hand that struck it (the canon's strike only glows), the hand, the
    note names, a status line and a hint that says why the harp is silent when it is.

    Cost: it repaints only what moves or changed, so a still panel repaints nothing: a struck or
    still fading string's column (and its name while it turns to the accent and back), the hand
    where it was and where it is, the status line when its text changed (the steps home, ARC n%);
    the whole panel only for a new set of strings, a new hint or a new size. What lies under the
    strings (on a page: the page's background there, then the frame and the title) is drawn once
    per size, place, scale and skin into an image that each paint copies where the clip is; on a
    page the panel is opaque, so nothing behind it paints again when it repaints. The hand glides by time, each time the panel looks, not in its paint: a panel
    that is covered, and so never painted, still comes to rest and stops asking. It keeps no timer of its own: it looks at the snapshot on the display's
    frames (which the window's peer counts anyway), at the first frame at least 25 ms after its
    last look, and only while it is showing; so it adds no wake-up to an idle window. Its paint
    draws only what meets the clip region, and keeps its paths and texts between paints. */
class HarpPanel : public juce::Component
{
public:
    explicit HarpPanel (KeldTarnProcessor& processor);
    ~HarpPanel() override;

    /** Copies the snapshot, keeps or lets go of vanished strings, notes new hits, moves the hand
        on, and repaints what on the panel moves or changed: the status line's area alone when
        nothing else did, else the whole panel. Called about every 25 ms while the panel is
        showing (see `frame`). Returns true when it asked for a repaint. */
    bool update();

    /** `update` with `now` as the time in milliseconds (the high-resolution counter's). */
    bool update (double now);

    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;

    /** `paint` with `now` as the time in milliseconds (the high-resolution counter's). */
    void paintAt (juce::Graphics& g, double now);

    /** The status line (MODE and RATE, the steps, HOLDING, FROZEN, ARC, OPEN) as drawn now. */
    juce::String statusLine() const;

    /** The hint as drawn now: why the harp is silent, or empty. */
    juce::String hint() const;

    /** The hint while no audio device runs, whatever else holds: the harp plays only in the
        device's callbacks, so nothing sounds, held keys, the town and REST alike. */
    static constexpr const char* noDeviceHint =
        "NO AUDIO DEVICE, SO THE HARP CANNOT PLAY\nCHOOSE ONE IN OPTIONS > AUDIO/MIDI SETTINGS";

    /** Where the status line is drawn, in the panel's coordinates. */
    juce::Rectangle<int> statusArea() const;

    /** A frame of the display at `now`: calls `update` when the panel is showing and at least
        `updateMs` have passed since the last look; returns whether it did. */
    bool frame (double now);

    static constexpr int maxStrings = ViewSnapshot::maxStrings;
    static constexpr double lingerMs = 1500.0;
    static constexpr double updateMs = 25.0;

    /** The hand marker's glide: the part of its way to its string that is left after each
        `updateMs` (so 55 % of the way is gone every 25 ms). */
    static constexpr double handLeftPerLook = 0.45;

    //==============================================================================================
    // Members, in declaration order.
    KeldTarnProcessor& processor;
    ViewSnapshot view;

    /** The three hit counters (right hand, left hand, canon) of each string as last seen, and the
        time each last changed (0: never). */
    std::array<std::array<std::int32_t, maxStrings>, 3> hitCounts {};
    std::array<std::array<double, maxStrings>, 3> hitTimes {};

    /** The string set the hit times belong to. */
    std::array<std::int32_t, maxStrings> lastNotes {};
    int lastCount = 0;

    /** The hand marker's smoothed x position, -1 until the first marker, and the time it was
        last moved on. */
    float handX = -1.0f;
    double handMoved = 0.0;

    /** The last copy that had strings, and when it came. */
    int lingerCount = 0;
    std::array<std::int32_t, maxStrings> lingerNotes {};
    std::array<std::uint8_t, maxStrings> lingerHeld {};
    double lastSeen = 0.0;

    /** How often the panel's frame was drawn into its image (for tests). */
    int framesDrawn = 0;

private:
    /** What the status line shows: MODE, RATE, the steps as shown (the step count, or the steps
        home and the cycle, or none) and the copy's switches and percentages. */
    struct StatusInputs
    {
        int mode = 0, rate = 0;
        std::array<std::int64_t, 2> steps {};
        std::array<int, 7> flags {};
        bool operator== (const StatusInputs&) const = default;
    };

    /** What the hint is made of, besides the copy: the parameters it reads and what the current
        lanes say. */
    struct HintInputs
    {
        int instrument = 0, channelIn = 0;
        int lanesHint = 0; // 0 none, 1 every GATE step rests, 2 every CHANCE step is 0
        bool noDevice = false; // no audio device runs
        std::array<int, 5> flags {}; // the copy's strings, REST, let-through channel and keys
        bool operator== (const HintInputs&) const = default;
    };

    struct TextInputs
    {
        StatusInputs status;
        HintInputs hint;
        bool operator== (const TextInputs&) const = default;
    };

    /** Geometry of the strings for a panel of the current size. */
    struct Strings
    {
        int n = 0;
        float c = 0.0f, s = 0.0f, b = 0.0f;
        float x (int i) const noexcept { return ((float) i + 0.5f) * c + 22.0f; }
        float t (int i) const noexcept { return n <= 1 ? 40.0f : 40.0f + 0.42f * s * (float) i / (float) (n - 1); }
    };

    void standStill();
    void linger (double now);
    void followStringSet();
    void noteHits (double now);
    void glideHand (double now);

    TextInputs readTextInputs() const;
    void refreshTexts();
    Strings strings() const;
    bool stringChanged (int i, double before) const;
    bool anyStringChanged (double before) const;
    void repaintStrings (double before, double now);
    static juce::Rectangle<int> nameArea (float x, float b);
    std::optional<juce::Point<float>> handCentre() const;
    static juce::Rectangle<int> handArea (std::optional<juce::Point<float>> centre);

    void paintFrame (juce::Graphics& g);
    juce::Point<float> pixelOffset (float scale) const;
    void paintStatus (juce::Graphics& g);
    void paintEmpty (juce::Graphics& g);
    void paintNeck (juce::Graphics& g, const Strings& geometry);
    void paintString (juce::Graphics& g, const Strings& geometry, int i, double now);
    void paintHand (juce::Graphics& g);

    // What the last update asked to be drawn, so that a still panel repaints nothing.
    ViewSnapshot askedView;
    TextInputs askedTexts;
    juce::Rectangle<int> askedBounds;
    std::optional<juce::Point<float>> askedHand;
    double askedAt = 0.0;

    // Kept between paints, so that a paint of an unchanged panel makes no texts or paths anew.
    TextInputs textsFor;
    bool textsMade = false;
    juce::String status, hintText;
    std::array<juce::String, maxStrings> names;
    std::array<std::int32_t, maxStrings> namesFor {};
    int namesCount = -1;
    juce::Path neck, shape;
    struct Fonts
    {
        bool glow = false;
        juce::Font line, name, heading;
    };
    std::unique_ptr<Fonts> fonts;

    // The frame and title as drawn for a size, a scale and a skin (see `paintFrame`).
    juce::Image frameImage;
    float frameScale = 0.0f;
    juce::Rectangle<int> frameFor, framePage;
    juce::Point<float> frameOffset;
    keld::tarn::Skin frameSkin {};

    double lastLook = 0.0;
    juce::VBlankAttachment frames; // last: it calls `frame` until it goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarpPanel)
};
} // namespace keld::rowandel::ui
