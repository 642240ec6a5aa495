#include "harp_ui/HarpPanel.h"

#include "harp/Params.h"
#include "look/LookAndFeel.h"
#include "look/Palette.h"
#include "processor/PluginProcessor.h"
#include "processor/FrameServices.h"
#include "tower/Params.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace keld::rowandel::ui
{
namespace
{
/** The fields of two copies that the strings stand on equal: when they differ, the whole panel is
    drawn again. (The hits and the hand's string are drawn string by string, the texts' fields
    are compared as the texts show them; the lanes' steps and the arc's place are drawn by the
    lanes view and the page, not here.) */
bool sameStrings (const ViewSnapshot& a, const ViewSnapshot& b)
{
    const auto fields = [] (const ViewSnapshot& v) { return std::tie (v.stringCount, v.stringNotes, v.stringHeld, v.running); };
    return fields (a) == fields (b);
}
} // namespace

HarpPanel::HarpPanel (KeldTarnProcessor& owner)
    : processor (owner),
      frames (this, [this] { frame (juce::Time::getMillisecondCounterHiRes()); })
{
    // A snapshot made by default holds the empty picture: no strings, lastRightString -1,
    // cycleSteps 1, arcPhase -1.
    setOpaque (false); // until it is on a page: see `parentHierarchyChanged`
    setInterceptsMouseClicks (false, false);
}

HarpPanel::~HarpPanel() = default;

bool HarpPanel::frame (double now)
{
    if (now - lastLook < updateMs || ! isShowing())
        return false;
    lastLook = now;
    update (now);
    return true;
}

bool HarpPanel::update()
{
    return update (juce::Time::getMillisecondCounterHiRes());
}

bool HarpPanel::update (double now)
{
    {
        auto& engine = processor.harpEngine;
        const juce::SpinLock::ScopedLockType copying (engine.viewLock);
        view = engine.viewSnapshot;
    }

    if (! keld::standalone::FrameServices::audioDeviceRuns())
        standStill();
    linger (now);
    followStringSet();
    noteHits (now);
    glideHand (now);

    // A still panel repaints nothing. A changed string set or hint (or size) repaints the whole
    // panel; otherwise only what moved: the strings struck or still fading (and each once more
    // when it has come to rest), the hand where it was and where it is, the status line.
    const auto texts = readTextInputs();
    const bool whole = ! sameStrings (view, askedView) || texts.hint != askedTexts.hint || getLocalBounds() != askedBounds;
    const bool status = texts.status != askedTexts.status;
    const auto hand = handCentre();
    askedView = view;
    askedTexts = texts;
    askedBounds = getLocalBounds();
    const double before = std::exchange (askedAt, now);
    const auto handBefore = std::exchange (askedHand, hand);
    if (! whole && ! status && hand == handBefore && ! anyStringChanged (before))
        return false;

    refreshTexts(); // here rather than in the paint, which then makes nothing anew
    if (whole)
    {
        repaint();
        return true;
    }
    if (status)
        repaint (statusArea());
    if (hand != handBefore)
    {
        repaint (handArea (handBefore));
        repaint (handArea (hand));
    }
    repaintStrings (before, now);
    return true;
}

/** No audio device runs: the copy holds the strings, the hand and the steps of the last block,
    not what plays now, which is nothing. Only the hit counters (so that the first strikes after a
    device starts are the only fresh ones) and MODE are kept, and kept strings are let go. */
void HarpPanel::standStill()
{
    ViewSnapshot still;
    still.rightHits = view.rightHits;
    still.leftHits = view.leftHits;
    still.canonHits = view.canonHits;
    still.mode = view.mode;
    view = still;
    lingerCount = 0;
}

void HarpPanel::linger (double now)
{
    const int count = juce::jlimit (0, maxStrings, (int) view.stringCount);
    if (count > 0)
    {
        lingerCount = count;
        lingerNotes = view.stringNotes;
        lingerHeld = view.stringHeld;
        lastSeen = now;
        return;
    }

    const bool keep = lingerCount > 0 && view.restHeld == 0 && view.letThroughChannel == 0 && now - lastSeen < lingerMs;
    if (! keep)
    {
        lingerCount = 0;
        return;
    }

    view.stringCount = lingerCount;
    view.stringNotes = lingerNotes;
    view.stringHeld = lingerHeld;
}

void HarpPanel::followStringSet()
{
    const int count = (int) view.stringCount;
    bool isNew = count != lastCount;
    if (! isNew && count > 0)
        isNew = ! std::equal (view.stringNotes.begin(), view.stringNotes.begin() + std::min (count, maxStrings), lastNotes.begin());

    if (! isNew)
        return;

    for (auto& hand : hitTimes)
        hand.fill (0.0);
    lastCount = count;
    if (count > 0)
        lastNotes = view.stringNotes;
}

void HarpPanel::noteHits (double now)
{
    const std::array<const std::array<std::int32_t, maxStrings>*, 3> counters { &view.rightHits, &view.leftHits, &view.canonHits };
    for (size_t hand = 0; hand < counters.size(); ++hand)
    {
        for (size_t string = 0; string < (size_t) maxStrings; ++string)
        {
            const auto counter = (*counters[hand])[string];
            if (counter != hitCounts[hand][string])
            {
                hitCounts[hand][string] = counter;
                hitTimes[hand][string] = now;
            }
        }
    }
}

//==================================================================================================
// Texts

juce::String noteName (int note)
{
    static const char* const classes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (classes[((note % 12) + 12) % 12]) + juce::String (note / 12 - 2);
}

namespace
{
using keld::tarn::LookAndFeel;

/** How long a strike stays visible: a hand's envelope exp(-t / 0.22 s) falls to 0.01 (where its
    colour goes), the canon's exp(-t / 0.3 s) to 0.02 (where its glow goes). */
const double handVisibleMs = 220.0 * std::log (100.0);
const double canonVisibleMs = 300.0 * std::log (50.0);

/** The hand marker's distance from its string, in pixels, below which it stands still. */
constexpr float handAtRest = 0.25f;

double envelope (double hitTime, double now, double seconds)
{
    return hitTime > 0.0 ? std::exp (-(now - hitTime) / (seconds * 1000.0)) : 0.0;
}

juce::String choiceName (int row, int index)
{
    const auto& choices = getParamSpec (row).choices;
    return juce::isPositiveAndBelow (index, choices.size()) ? choices[index] : juce::String();
}

/** Whether each of the first LENGTH steps of `lane` lies within 0.0001 of 0. */
bool allZero (const Lanes& lanes, int lane, float length)
{
    const int steps = juce::jlimit (0, stepsPerLane, (int) length);
    for (int step = 0; step < steps; ++step)
        if (std::abs (lanes.at (lane, step)) > 0.0001f)
            return false;
    return true;
}

juce::Colour noteColour() { return keld::tarn::secondaryText (keld::tarn::currentPalette()); }

const char* const holdAChord = "HOLD A CHORD";
const char* const bellsAreStrings = "THE TOWER'S BELLS ARE ITS STRINGS: HOLD A CHORD, OR LET THE TOWN RING";
} // namespace

HarpPanel::TextInputs HarpPanel::readTextInputs() const
{
    const auto harp = [this] (int row) { return processor.harpRaw[(size_t) row]->load(); };
    const bool hasStrings = view.stringCount > 0;
    TextInputs in;

    auto& status = in.status;
    status.mode = view.mode;
    status.rate = (int) harp (rowRate);
    const bool steps = view.running != 0 && hasStrings;
    if (steps)
        status.steps = view.cycleSteps < 2 ? std::array<std::int64_t, 2> { view.stepCount, 0 }
                                           : std::array<std::int64_t, 2> { view.homeIn, view.cycleSteps };
    const auto percent = [] (bool shown, float amount) { return shown ? (int) std::round (amount * 100.0f) : -1; };
    status.flags = { steps, view.holding != 0, view.frozen != 0, view.arcPhase >= 0.0f,
                     percent (view.arcPhase >= 0.0f, view.arcAmount), view.openAmount > 0.01f,
                     percent (view.openAmount > 0.01f, view.openAmount) };

    auto& hint = in.hint;
    hint.noDevice = ! keld::standalone::FrameServices::audioDeviceRuns();
    hint.instrument = (int) processor.towerRaw[(size_t) keld::tarn::rowInstrument]->load();
    hint.channelIn = (int) harp (rowChannelIn);
    if (hasStrings && harp (rowLanesOn) > 0.5f)
    {
        const auto& lanes = processor.currentHeld.lanes;
        if (harp (laneOnRow (laneGate)) >= 0.5f && allZero (lanes, laneGate, harp (laneLengthRow (laneGate))))
            hint.lanesHint = 1;
        else if (harp (laneOnRow (laneChance)) >= 0.5f && allZero (lanes, laneChance, harp (laneLengthRow (laneChance))))
            hint.lanesHint = 2;
    }
    hint.flags = { hasStrings, view.restHeld != 0, view.letThroughChannel, view.outsideKeys > 0, view.noteCount == 0 };
    return in;
}

juce::String HarpPanel::statusLine() const
{
    juce::StringArray parts;
    parts.add (choiceName (rowMode, view.mode) + "  " + choiceName (rowRate, (int) processor.harpRaw[rowRate]->load()));
    if (view.running != 0 && view.stringCount > 0)
    {
        if (view.cycleSteps < 2)
            parts.add ("STEP " + juce::String (view.stepCount));
        else
            parts.add ("HOME IN " + juce::String (view.homeIn) + " OF " + juce::String (view.cycleSteps) + " STEPS");
    }
    if (view.holding != 0)
        parts.add ("HOLDING (HOLD OR THE PEDAL; PRESS HOLD TO LET GO)");
    if (view.frozen != 0)
        parts.add ("FROZEN (LET GO OF FREEZE)");
    if (view.arcPhase >= 0.0f)
        parts.add ("ARC " + juce::String ((int) std::round (view.arcAmount * 100.0f)) + "%");
    if (view.openAmount > 0.01f)
        parts.add ("OPEN " + juce::String ((int) std::round (view.openAmount * 100.0f)) + "%");
    return parts.joinIntoString ("   |   ");
}

juce::String HarpPanel::hint() const
{
    const auto in = readTextInputs().hint;
    if (in.noDevice)
        return noDeviceHint;
    if (in.instrument == keld::tarn::instrumentTower)
        return "THE HARP RESTS: INSTRUMENT IS THE TOWER (PICK THE HARP OR TOWER INTO HARP)";
    if (view.restHeld != 0)
        return "REST HELD: THE HAND IS LIFTED (LET GO OF REST)";
    if (view.stringCount == 0)
    {
        if (in.instrument == keld::tarn::instrumentTowerIntoHarp)
            return bellsAreStrings;
        if (view.letThroughChannel != 0)
            return "CHANNEL " + juce::String (view.letThroughChannel) + " LET THROUGH: CHANNEL IN IS "
                   + juce::String (in.channelIn);
        if (view.outsideKeys > 0 && view.noteCount == 0)
            return "HOLD A CHORD  (KEYS OUTSIDE LOWEST / HIGHEST KEY GO PAST, AS THEY ARE)";
        return holdAChord;
    }
    if (in.lanesHint == 1)
        return "ALL STEPS RESTING: THE GATE LANE IS 0 ON EVERY STEP";
    if (in.lanesHint == 2)
        return "CHANCE 0 ON EVERY STEP";
    return {};
}

/** Makes the status line and the hint again when what they show changed, and the note names
    when the strings did; an unchanged panel makes no text. */
void HarpPanel::refreshTexts()
{
    const auto in = readTextInputs();
    if (! textsMade || in.status != textsFor.status)
        status = statusLine();
    if (! textsMade || in.hint != textsFor.hint)
        hintText = hint();
    textsFor = in;
    textsMade = true;

    const int n = juce::jlimit (0, maxStrings, (int) view.stringCount);
    if (n != namesCount || ! std::equal (view.stringNotes.begin(), view.stringNotes.begin() + n, namesFor.begin()))
    {
        for (int i = 0; i < n; ++i)
            names[(size_t) i] = noteName (view.stringNotes[(size_t) i]);
        std::copy (view.stringNotes.begin(), view.stringNotes.begin() + n, namesFor.begin());
        namesCount = n;
    }
}

//==================================================================================================
// Drawing

HarpPanel::Strings HarpPanel::strings() const
{
    Strings g;
    g.n = juce::jlimit (0, maxStrings, (int) view.stringCount);
    g.c = g.n > 0 ? (float) std::max (0, getWidth() - 44) / (float) g.n : 0.0f;
    g.s = (float) std::max (0, getHeight() - 86);
    g.b = (float) (std::max (86, getHeight()) - 60);
    return g;
}

void HarpPanel::glideHand (double now)
{
    const double since = std::max (0.0, now - handMoved);
    handMoved = now;

    const auto geometry = strings();
    const int last = view.lastRightString;
    if (view.running == 0 || last < 0 || last >= geometry.n)
        return;

    // The first marker stands on its string; after that it glides, 55 % of the way each 25 ms,
    // and stands on the string once it is as good as there.
    const float target = geometry.x (last);
    if (handX >= 0.0f)
        handX = target + (float) std::pow (handLeftPerLook, since / updateMs) * (handX - target);
    if (handX < 0.0f || std::abs (handX - target) <= handAtRest)
        handX = target;
}

bool HarpPanel::stringChanged (int i, double before) const
{
    // A string looks other than it did at the last look while one of its strikes is visible now
    // or was then (a strike after the last look counts as visible then: its time is later).
    const auto string = (size_t) i;
    const auto seen = [before] (double at, double visibleMs) { return at > 0.0 && before - at < visibleMs; };
    return seen (hitTimes[0][string], handVisibleMs) || seen (hitTimes[1][string], handVisibleMs)
           || seen (hitTimes[2][string], canonVisibleMs);
}

bool HarpPanel::anyStringChanged (double before) const
{
    const int n = strings().n;
    for (int i = 0; i < n; ++i)
        if (stringChanged (i, before))
            return true;
    return false;
}

void HarpPanel::repaintStrings (double before, double now)
{
    const auto geometry = strings();
    for (int i = 0; i < geometry.n; ++i)
    {
        if (! stringChanged (i, before))
            continue;
        const float x = geometry.x (i), top = geometry.t (i), b = geometry.b;
        // The line shakes as far as the stronger hand's strike lets it (as drawn at the last look
        // and now: the strike only fades in between), and the canon's glow is 4 px wide.
        const auto string = (size_t) i;
        const auto strength = [this, string] (double at) {
            return std::max (envelope (hitTimes[0][string], at, 0.22), envelope (hitTimes[1][string], at, 0.22));
        };
        const double shake = std::min (5.0, 0.35 * (double) geometry.c) * std::min (1.0, strength (before));
        const float reach = (float) std::ceil (shake) + 3.5f;
        repaint (juce::Rectangle<float> (x - reach, top - 3.0f, 2.0f * reach, b + 3.0f - (top - 3.0f)).getSmallestIntegerContainer());

        // The name turns to the accent while the right hand's strike is fresh, and back.
        const auto lit = [this, i] (double at) { return envelope (hitTimes[0][(size_t) i], at, 0.22) > 0.25; };
        if (lit (before) || lit (now))
            repaint (nameArea (x, b));
    }
}

juce::Rectangle<int> HarpPanel::nameArea (float x, float b)
{
    return juce::Rectangle<float> (x - 16.0f, b + 4.0f, 32.0f, 12.0f).getSmallestIntegerContainer();
}

std::optional<juce::Point<float>> HarpPanel::handCentre() const
{
    const auto geometry = strings();
    const int last = view.lastRightString;
    if (view.running == 0 || last < 0 || last >= geometry.n)
        return std::nullopt;
    const float x = handX < 0.0f ? geometry.x (last) : handX;
    const float top = geometry.t (last);
    return juce::Point<float> (x, top + 0.55f * (geometry.b - top));
}

juce::Rectangle<int> HarpPanel::handArea (std::optional<juce::Point<float>> centre)
{
    if (! centre)
        return {};
    return juce::Rectangle<float> (25.0f, 25.0f).withCentre (*centre).getSmallestIntegerContainer();
}

void HarpPanel::paint (juce::Graphics& g)
{
    paintAt (g, juce::Time::getMillisecondCounterHiRes());
}

void HarpPanel::paintAt (juce::Graphics& g, double now)
{
    const auto& p = keld::tarn::currentPalette();
    if (fonts == nullptr || fonts->glow != p.glow)
        fonts = std::make_unique<Fonts> (Fonts { p.glow, LookAndFeel::font (11.5f), LookAndFeel::font (9.5f),
                                                 LookAndFeel::heading (15.0f) });
    refreshTexts();

    paintFrame (g);
    paintStatus (g);

    const auto geometry = strings();
    if (geometry.n == 0)
    {
        paintEmpty (g);
        return;
    }

    const int w = getWidth();
    const juce::Rectangle<int> hintArea (16, 12, std::max (0, w - 32), 18);
    if (hintText.isNotEmpty() && g.clipRegionIntersects (hintArea))
    {
        g.setColour (p.accent2);
        g.setFont (fonts->line);
        g.drawText (hintText, hintArea, juce::Justification::centredRight, true);
    }

    paintNeck (g, geometry);
    for (int i = 0; i < geometry.n; ++i)
        paintString (g, geometry, i, now);
    paintHand (g);
}

void HarpPanel::parentHierarchyChanged()
{
    // On a page the panel draws the page's background under its frame itself (see `paintFrame`),
    // so nothing behind it paints when it repaints; on its own it lets what is behind show.
    setOpaque (getParentComponent() != nullptr);
}

void HarpPanel::paintFrame (juce::Graphics& g)
{
    // What lies under the strings changes only with the size, the place on the page, the scale
    // and the skin: the page's background there, the frame and the title. Drawn once into an
    // image on the screen's pixels and copied at each paint, only where the clip is.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto skin = keld::tarn::currentSkin();
    const auto* page = getParentComponent();
    const auto place = page != nullptr ? getBoundsInParent() : getLocalBounds();
    const auto pageSize = page != nullptr ? page->getLocalBounds() : juce::Rectangle<int>();
    const auto offset = pixelOffset (scale);
    if (frameImage.isNull() || scale != frameScale || place != frameFor || pageSize != framePage || skin != frameSkin
        || offset != frameOffset)
    {
        static const juce::String title ("01  THE HARP");
        frameImage = juce::Image (page != nullptr ? juce::Image::RGB : juce::Image::ARGB,
                                  std::max (1, (int) std::ceil (offset.x + (float) getWidth() * scale - 0.01f)),
                                  std::max (1, (int) std::ceil (offset.y + (float) getHeight() * scale - 0.01f)), true);
        juce::Graphics frame (frameImage);
        frame.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        if (page != nullptr)
        {
            // As the page draws it (HarpPage::paint), from the page's origin.
            const juce::Graphics::ScopedSaveState saved (frame);
            frame.setOrigin (-getPosition());
            LookAndFeel::drawBackground (frame, pageSize);
        }
        LookAndFeel::drawPanel (frame, getLocalBounds().toFloat(), 4.0f, title);
        frameScale = scale;
        frameFor = place;
        framePage = pageSize;
        frameSkin = skin;
        frameOffset = offset;
        ++framesDrawn;
    }
    // The image's pixels are the screen's: copied at a whole-pixel offset, nothing resampled.
    g.setColour (juce::Colours::black);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (frameImage, juce::AffineTransform::translation (-offset).scaled (1.0f / scale));
}

juce::Point<float> HarpPanel::pixelOffset (float scale) const
{
    // Where the panel's origin falls between the screen's pixels: the scale that components put
    // between the panel and the window is in its place there; the rest (`scale` over it) is the
    // drawing's own, from the window's origin.
    const auto* top = getTopLevelComponent();
    const float own = scale / juce::Component::getApproximateScaleFactorForComponent (this);
    const auto at = top->getLocalPoint (this, juce::Point<float>()) * own;
    const auto between = [] (float v) {
        const float whole = std::round (v);
        return std::abs (v - whole) < 1.0f / 512.0f ? 0.0f : v - std::floor (v);
    };
    return { between (at.x), between (at.y) };
}

juce::Rectangle<int> HarpPanel::statusArea() const
{
    const int w = getWidth(), h = getHeight();
    return { 16, h - std::min (30, h), std::max (0, w - 32), std::max (8, std::min (30, h)) - 8 };
}

void HarpPanel::paintStatus (juce::Graphics& g)
{
    const auto area = statusArea();
    if (! g.clipRegionIntersects (area))
        return;
    g.setColour (noteColour());
    g.setFont (fonts->line);
    g.drawFittedText (status, area, juce::Justification::centredLeft, 1, 0.8f);
}

void HarpPanel::paintEmpty (juce::Graphics& g)
{
    const auto& p = keld::tarn::currentPalette();
    const int w = getWidth(), h = getHeight();
    const bool quiet = hintText == holdAChord || hintText.startsWith ("THE TOWER'S BELLS");
    g.setColour (quiet ? noteColour() : p.accent2);
    g.setFont (fonts->heading);
    g.drawFittedText (hintText, { 22, 40, std::max (0, w - 44), std::max (0, h - 110) }, juce::Justification::centred, 2);

    const int s = std::max (0, h - 86);
    const bool bells = (int) processor.towerRaw[(size_t) keld::tarn::rowInstrument]->load()
                       == keld::tarn::instrumentTowerIntoHarp;
    static const juce::String fromBells ("WHAT THE TOWER RINGS BECOMES ITS STRINGS; THE HAND PLAYS THEM.  DROP A MIDI "
                                         "CLIP: ITS RIFF CAN GO ON THE LANES");
    static const juce::String fromKeys ("THE KEYS YOU HOLD BECOME ITS STRINGS.  DROP A MIDI CLIP: ITS RIFF CAN GO ON "
                                        "THE LANES");
    g.setColour (keld::tarn::quietText (p));
    g.setFont (fonts->line);
    g.drawFittedText (bells ? fromBells : fromKeys,
                      { 22, s / 2 + 58, std::max (0, w - 44), std::max (0, s - s / 2 - 18) },
                      juce::Justification::centredTop, 2);
}

void HarpPanel::paintNeck (juce::Graphics& g, const Strings& geometry)
{
    const int n = geometry.n;
    const float c = geometry.c;
    const auto colour = keld::tarn::currentPalette().line.brighter (0.2f);
    g.setColour (colour);

    // The neck runs from above the first string (the highest top) down to above the last.
    const juce::Rectangle<float> neckArea (geometry.x (0) - c / 2.0f - 2.0f, geometry.t (0) - 6.0f, (float) n * c + 4.0f,
                                           geometry.t (n - 1) - geometry.t (0) + 6.0f);
    if (g.clipRegionIntersects (neckArea.getSmallestIntegerContainer()))
    {
        neck.clear();
        neck.startNewSubPath (geometry.x (0) - c / 2.0f, geometry.t (0) - 3.0f);
        for (int i = 0; i < n; ++i)
            neck.lineTo (geometry.x (i), geometry.t (i) - 3.0f);
        neck.lineTo (geometry.x (n - 1) + c / 2.0f, geometry.t (n - 1) - 3.0f);
        g.strokePath (neck, juce::PathStrokeType (2.0f));
    }

    if (getWidth() - 44 > 0)
        g.fillRect (juce::Rectangle<float> (22.0f, geometry.b + 3.0f, (float) std::max (0, getWidth() - 44), 1.0f));
}

void HarpPanel::paintString (juce::Graphics& g, const Strings& geometry, int i, double now)
{
    const auto& p = keld::tarn::currentPalette();
    const auto string = (size_t) i;
    const float x = geometry.x (i), top = geometry.t (i), b = geometry.b;

    // Everything of string i lies within its name's box or 6 px of its line (the shake is at most 5).
    const float half = std::max (16.0f, 6.0f + std::min (5.0f, 0.35f * geometry.c));
    if (! g.clipRegionIntersects (juce::Rectangle<float> (x - half, top - 6.0f, 2.0f * half, b + 18.0f - top)
                                      .getSmallestIntegerContainer()))
        return;

    // Past its visible span a strike is drawn as none, so that the string's last repaint (at the
    // first look after that span) leaves it at rest.
    const auto fading = [now] (double at, double seconds, double visibleMs) {
        return now - at < visibleMs ? envelope (at, now, seconds) : 0.0;
    };
    const double r = fading (hitTimes[0][string], 0.22, handVisibleMs);
    const double l = fading (hitTimes[1][string], 0.22, handVisibleMs);
    const double k = fading (hitTimes[2][string], 0.3, canonVisibleMs);

    // The hands shake the string, the canon does not; neighbours shake a radian out of step.
    const double a = std::min (5.0, 0.35 * (double) geometry.c) * std::max (r, l);
    const float d = (float) (a * std::sin ((double) i + 52.0 * now / 1000.0));
    shape.clear();
    shape.startNewSubPath (x, top);
    for (int j = 1; j <= 24; ++j)
        shape.lineTo (x + d * std::sin (juce::MathConstants<float>::pi * (float) j / 24.0f),
                      top + (b - top) * (float) j / 24.0f);

    const bool held = view.stringHeld[string] != 0;
    auto colour = held ? keld::tarn::alpha (p.text, 140) : keld::tarn::alpha (p.dim, 89);
    if (l > r)
        colour = colour.interpolatedWith (p.accent2, (float) std::min (1.0, 1.3 * l));
    else if (r > 0.01)
        colour = colour.interpolatedWith (p.accent, (float) std::min (1.0, 1.3 * r));
    g.setColour (colour);
    g.strokePath (shape, juce::PathStrokeType (held ? 1.6f : 1.0f));

    if (k > 0.02)
    {
        g.setColour (p.accent.withAlpha ((float) (0.35 * k)));
        g.strokePath (shape, juce::PathStrokeType (4.0f));
    }

    g.setColour (held ? keld::tarn::alpha (p.text, 204) : keld::tarn::alpha (p.dim, 128));
    g.fillEllipse (juce::Rectangle<float> (3.0f, 3.0f).withCentre ({ x, top - 3.0f }));

    if (geometry.n <= 24 || held)
    {
        g.setColour (r > 0.3 ? p.accent : noteColour());
        g.setFont (fonts->name);
        g.drawText (names[string], juce::Rectangle<float> (x - 16.0f, b + 4.0f, 32.0f, 12.0f),
                    juce::Justification::centred, true);
    }
}

void HarpPanel::paintHand (juce::Graphics& g)
{
    // The marker stands where its glide has brought it (see `glideHand`).
    const auto centre = handCentre();
    if (! centre || ! g.clipRegionIntersects (handArea (centre)))
        return;
    const auto& p = keld::tarn::currentPalette();
    g.setColour (keld::tarn::alpha (p.accent, 56));
    g.fillEllipse (juce::Rectangle<float> (23.0f, 23.0f).withCentre (*centre));
    g.setColour (p.accent);
    g.fillEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre (*centre));
}
} // namespace keld::rowandel::ui
