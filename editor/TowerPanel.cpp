/*
 * Draws the tower's live state from the engine's `viewSnapshot`: each paint copies it whole into
 * `view` under `viewLock`, and each `refresh` copies it into `seen` only when its bytes differ, so
 * the editor's poll repaints only on change. A paint draws the panel frame and the ringer tabs,
 * then either a hint or the bells and the selected ringer's rows, and then the two status lines
 * from `line1` and `line2`. A change in `callCount` between paints starts a 400 ms flash that
 * tints the second line. The file-local helpers turn the snapshot's numbers into words and places,
 * and they clamp out-of-range indices.
 */
#include "editor/TowerPanel.h"

#include "look/LookAndFeel.h"
#include "processor/PluginProcessor.h"
#include "processor/FrameServices.h"
#include "tower/Theory.h"

#include <cstring>

namespace keld::tarn::ui
{
namespace
{
using Look = keld::tarn::LookAndFeel;

// How long the second line stays in the accent colour after a call is taken; both `flashing` and
// `refresh` depend on it.
constexpr juce::uint32 flashMs = 400;

const char* methodName (int method)
{
    static const char* const names[] = { "ROUNDS", "HUNT", "BOB", "GRANDSIRE", "ADD", "SHED", "MIRROR", "FIRE", "CLIP" };
    // Method indices 0 to 8 have names; any other index gives an empty name, so `line1` still
    // builds a line.
    return method >= 0 && method < 9 ? names[method] : "";
}

const char* sourceWord (int source)
{
    static const char* const words[] = { "SILENT", "KEYS", "CLIP BELLS", "TOWN", "HOME (THE END OF THE DAY)" };
    // Sources 0 to 4 have words. `line2` adds the chord name only when the source is not 0
    // (SILENT).
    return source >= 0 && source < 5 ? words[source] : "";
}

const char* dayPhaseWord (float position)
{
    // Each threshold is checked in turn: a position of 0.6 gives NOON, 0.9 gives DUSK, and 0.96
    // gives NIGHT. `line2` calls this only when the phase is not negative.
    return position < 0.2f ? "DAWN" : position < 0.5f ? "MORNING" : position < 0.78f ? "NOON" : position < 0.95f ? "DUSK" : "NIGHT";
}

const ViewSnapshot::RingerView& ringerOf (const ViewSnapshot& view, int ringer)
{
    // Clamping the ringer keeps a stray tab index from reading past `ringers`; 5 reads ringer 3
    // and -1 reads ringer 0.
    return view.ringers[(size_t) juce::jlimit (0, numRingers - 1, ringer)];
}

/** The last place of `row` (of `places` places) that holds bell `bell`, or -1. */
int placeOf (const std::array<std::uint8_t, ViewSnapshot::maxBells>& row, int places, int bell)
{
    // The search runs from the end, so a bell that appears twice reports its later place. The
    // count is capped at `maxBells`, and a row with 0 places returns -1.
    for (int p = std::min (places, ViewSnapshot::maxBells) - 1; p >= 0; --p)
        if (row[(size_t) p] == bell)
            return p;
    return -1;
}
} // namespace

//==================================================================================================
TowerPanel::TowerPanel (KeldTarnProcessor& p) : processor (p), noAudioDevice (frameHasNoAudioDevice())
{
    // The panel does not claim to fill its bounds, so its parent is painted behind the rounded
    // frame.
    setOpaque (false);
}

TowerPanel::~TowerPanel() = default;

juce::Rectangle<int> TowerPanel::tabBounds (int width, int ringer)
{
    // The tabs hang from the right edge. In a panel 400 wide, tab 0 starts at x 288 and tab 3 at x
    // 366; each is 24 wide with a 2 px gap, and the last ends 10 px from the edge.
    return { width - 112 + 26 * ringer, 8, 24, 20 };
}

void TowerPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    for (int ringer = 0; ringer < numRingers; ++ringer)
    {
        const auto tab = tabBounds (getWidth(), ringer);
        // The y range 8 to 27 is the tab's own height of 20 from y 8. A click outside every tab
        // leaves the selection alone.
        if (at.x >= tab.getX() && at.x < tab.getRight() && at.y >= 8 && at.y <= 27)
        {
            selectedRinger = ringer;
            repaint();
            return;
        }
    }
}

bool TowerPanel::flashing (juce::uint32 now) const
{
    // Unsigned subtraction keeps the difference right when the millisecond counter wraps.
    return now - lastCallTime < flashMs;
}

bool TowerPanel::look (juce::uint32 now)
{
    // While hidden, the panel neither refreshes nor repaints, so `seen` stays as it was until the
    // panel shows again.
    if (! isShowing() || ! refresh (now))
        return false;
    repaint();
    return true;
}

bool TowerPanel::refresh (juce::uint32 now)
{
    bool changed = false;
    {
        // The lock is held only for the compare and the copy, never while drawing.
        const juce::SpinLock::ScopedLockType lock (processor.towerEngine.viewLock);
        const auto& engine = processor.towerEngine.viewSnapshot;
        // The whole snapshot is compared byte for byte, so a change in any field counts.
        if (std::memcmp (&engine, &seen, sizeof (seen)) != 0)
        {
            std::memcpy (&seen, &engine, sizeof (seen));
            changed = true;
        }
    }
    const bool flash = flashing (now);
    changed = changed || flash != flashSeen;
    flashSeen = flash;

    const bool noDevice = frameHasNoAudioDevice();
    // A device that starts or stops swaps the hint and the lines, so this counts as a change too.
    changed = changed || noDevice != noAudioDevice;
    noAudioDevice = noDevice;
    return changed;
}

bool TowerPanel::frameHasNoAudioDevice()
{
    return ! keld::standalone::FrameServices::audioDeviceRuns();
}

//==================================================================================================
TowerPanel::RowLayout TowerPanel::rowLayout (int height, int rowsWritten)
{
    // Heights below 120 are treated as 120. For height 300: s = 34, top = 76 and area = 140.
    RowLayout l;
    const int h = std::max (height, 120);
    const int s = std::min (h - 120, 34);
    l.top = s + 42;
    l.area = h - s - 126;
    // With 20 rows written, exact = 7, so each row is 7 high and all 20 show. With 5 rows, exact =
    // 28, which is capped to 12, and 5 show. With 50 rows (in a log that long), exact = 2.8, which
    // is raised to 3, and 140 / 3 gives 46 shown. At height 120 the area is -6, so none show.
    const int k = juce::jlimit (0, ViewSnapshot::rowLogSize, rowsWritten);
    const float exact = (float) l.area / (float) std::max (k, 1);
    l.rowHeight = juce::jlimit (3.0f, 12.0f, exact);
    // Rows of their exact height all fit; otherwise as many as the area holds.
    l.shown = exact >= 3.0f && exact <= 12.0f ? k : juce::jlimit (0, k, (int) ((float) l.area / l.rowHeight));
    return l;
}

juce::String TowerPanel::line1 (const ViewSnapshot& view, int ringer)
{
    // The cases are tested in order: off, clip, not yet sounding, no bells, then the sign of
    // `changesToRounds` (above 0 counts down, 0 is home, below 0 is off the course).
    const auto& r = ringerOf (view, ringer);
    const juce::String name = methodName (r.method);
    const auto letter = keld::tarn::ringerLetter (juce::jlimit (0, numRingers - 1, ringer));
    juce::String line;
    if (! r.on)
        line = "RINGER " + letter + " IS OFF (IT KEEPS ITS SETTINGS)";
    else if (r.method == Ringing::clip)
        line = "CLIP   RINGER " + letter + " PLAYS ITS CLIP THROUGH ITS CARD";
    else if (! r.sounding)
        line = name + "   WAITING FOR THE DAY TO RISE";
    else if (view.bellCount <= 0)
        line = name;
    else if (r.changesToRounds > 0)
        line = name + "   ROUND " + juce::String (r.changesRung) + "   HOME IN " + juce::String (r.changesToRounds);
    else if (r.changesToRounds == 0)
        line = name + "   ROUND " + juce::String (r.changesRung) + "   HOME";
    else
        line = name + "   ROUND " + juce::String (r.changesRung) + "   OFF THE COURSE: CALL TO COME HOME";

    // The tenor-cover note is added only for a ringer that is on, so an off ringer's line stays
    // plain.
    if (r.coverBell && r.on)
        line << "   (THE TENOR COVERS)";
    return line;
}

juce::String TowerPanel::noDeviceLine1 (int ringer)
{
    return "RINGER " + keld::tarn::ringerLetter (juce::jlimit (0, numRingers - 1, ringer)) + " IS SILENT: NO AUDIO DEVICE";
}

juce::String TowerPanel::line2 (const ViewSnapshot& view, int ringer)
{
    const auto& r = ringerOf (view, ringer);
    // A waiting BOB (1) or SINGLE (2) replaces the whole second line until the lead end.
    if (r.pendingCall == 1 || r.pendingCall == 2)
        return juce::String (r.pendingCall == 1 ? "BOB" : "SINGLE") + "   WAITING FOR THE LEAD END";

    juce::String line = sourceWord (view.bellSource);
    if (view.bellSource != 0)
    {
        const int count = juce::jlimit (0, ViewSnapshot::maxBells, view.bellCount);
        // The chord is named from only the first `bellCount` bells, clamped to `maxBells`.
        line << "   " << nameChord (std::vector<int> (view.bells.begin(), view.bells.begin() + count));
    }
    if (view.townIndex >= 0)
        line << "   BAR " << (view.townIndex + 1);
    if (r.touchLength > 0)
    {
        // This keeps the modulo positive for a negative cursor: a cursor of -1 with length 5 gives
        // 4, shown as TOUCH 5 / 5.
        const int position = ((r.touchCursor % r.touchLength) + r.touchLength) % r.touchLength;
        line << "   TOUCH " << (position + 1) << " / " << r.touchLength;
    }
    if (view.dayPhase >= 0.0f)
        line << "   " << dayPhaseWord (view.dayPhase) << " " << (view.dayBar + 1) << " / " << view.dayBars;
    return line;
}

//==================================================================================================
void TowerPanel::paint (juce::Graphics& g)
{
    {
        const juce::SpinLock::ScopedLockType lock (processor.towerEngine.viewLock);
        // The copy is taken whole under the lock, so everything below draws from one consistent
        // snapshot.
        std::memcpy (&view, &processor.towerEngine.viewSnapshot, sizeof (view));
    }
    const auto now = juce::Time::getMillisecondCounter();
    // The first paint that sees a new count starts the flash, including the first paint after
    // construction when the count is not 0.
    if (view.callCount != lastCallCount)
    {
        lastCallCount = view.callCount;
        lastCallTime = now;
    }

    Look::drawPanel (g, getLocalBounds().toFloat(), 4.0f, "01  THE TOWER");
    paintTabs (g);

    const auto said = words();
    if (said.hint.isNotEmpty())
    {
        paintHint (g, said.hint);
    }
    else
    {
        // The hint is empty only when a device runs and `bellCount` is above 0, so this never
        // divides by zero. A panel 432 wide with 8 bells gives slots of 50.
        const float slot = (float) std::max (getWidth() - 32, 0) / (float) view.bellCount;
        paintBells (g, slot);
        paintRows (g, slot);
    }
    paintLines (g, said, now);
}

TowerPanel::Words TowerPanel::words() const
{
    // `noAudioDevice` is the state from the constructor or the last look, not a fresh query.
    if (noAudioDevice)
        return { noDeviceHint, noDeviceLine1 (selectedRinger), noDeviceLine2 };
    return { view.bellCount <= 0 ? noBellsHint : "", line1 (view, selectedRinger), line2 (view, selectedRinger) };
}

void TowerPanel::paintTabs (juce::Graphics& g) const
{
    const auto& p = currentPalette();
    g.setFont (Look::font (12.0f));
    for (int i = 0; i < numRingers; ++i)
    {
        const auto tab = tabBounds (getWidth(), i).toFloat();
        const bool selected = i == selectedRinger;
        g.setColour (selected ? alpha (p.accent, 0x33) : alpha (p.well, 0x99));
        g.fillRoundedRectangle (tab, 2.0f);
        // The selected tab's letter is in the accent colour, a ringer that is on uses plain text,
        // and an off ringer is quiet.
        g.setColour (selected ? p.accent : view.ringers[(size_t) i].on ? p.text : quietText (p));
        g.drawText (keld::tarn::ringerLetter (i), tab, juce::Justification::centred, false);
    }
}

void TowerPanel::paintBells (juce::Graphics& g, float slot) const
{
    const auto& p = currentPalette();
    const auto& r = ringerOf (view, selectedRinger);
    const int count = std::min (view.bellCount, ViewSnapshot::maxBells);
    // The bell diameter is the slot less 6, at most 22 and never negative: a slot of 50 gives 22,
    // and a slot of 20 gives 14.
    const float d = std::max (std::min (slot - 6.0f, 22.0f), 0.0f);
    for (int b = 0; b < count; ++b)
    {
        const float left = 16.0f + (float) b * slot;
        // Each circle is centred in its slot and in the 34-pixel band that starts at y 32.
        const juce::Rectangle<float> circle (left + (slot - d) / 2.0f, 32.0f + (34.0f - d) / 2.0f, d, d);
        // Only a ringer that is on marks the bell it strikes.
        const bool struck = b == r.currentBell && r.on;
        g.setColour (struck ? p.accent : p.well);
        g.fillEllipse (circle);
        // The first bell gets the accent outline, and the last gets the second accent when there
        // are at least two bells.
        g.setColour (b == 0 ? p.accent : (b == count - 1 && count >= 2) ? p.accent2 : p.dim);
        g.drawEllipse (circle, 1.2f);

        g.setFont (Look::font (10.0f));
        g.setColour (struck ? p.well : p.text);
        g.drawText (juce::String (b + 1), circle, juce::Justification::centred, false);
        g.setColour (secondaryText (p));
        g.drawText (noteName (view.bells[(size_t) b]), juce::Rectangle<float> (left, 62.0f, slot, 8.0f),
                    juce::Justification::centred, true);
    }
}

void TowerPanel::paintRows (juce::Graphics& g, float slot) const
{
    const auto& p = currentPalette();
    const auto& r = ringerOf (view, selectedRinger);
    const auto layout = rowLayout (getHeight(), r.rowCount);
    // `first` is the running number of the oldest row shown; the newest row is drawn at the
    // bottom.
    const int first = r.rowCount - layout.shown;
    const int count = std::min (view.bellCount, ViewSnapshot::maxBells);
    const auto pointAt = [&] (int place, int row) {
        return juce::Point<float> (((float) place + 0.5f) * slot + 16.0f, ((float) row + 0.5f) * layout.rowHeight + (float) layout.top);
    };

    for (int b = count - 1; b >= 0; --b) // the treble last, on top
    {
        juce::Path path;
        bool drawing = false;
        for (int j = 0; j < layout.shown; ++j)
        {
            // Masking maps the running row number onto a slot of the row log.
            const auto slotIndex = (size_t) ((first + j) & (ViewSnapshot::rowLogSize - 1));
            const int place = placeOf (r.rows[slotIndex], r.rowLengths[slotIndex], b);
            if (place < 0)
            {
                drawing = false; // an empty slot, or a row without the bell, breaks the path
                continue;
            }
            if (drawing)
                path.lineTo (pointAt (place, j));
            else
                path.startNewSubPath (pointAt (place, j));
            drawing = true;
        }
        // Here the tenor is highlighted only with at least 3 bells, while `paintBells` marks the
        // last bell from 2.
        const bool treble = b == 0, tenor = b == count - 1 && count >= 3;
        g.setColour (treble ? p.accent : tenor ? alpha (p.accent2, 0xd9) : alpha (p.text, 0x29));
        g.strokePath (path, juce::PathStrokeType (treble || tenor ? 1.8f : 1.0f, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    if (layout.shown > 0 && r.on)
    {
        // The next place is clamped into the row: a negative place gives 0, and a place of 9 in a
        // row of 6 gives 5. The dot sits on the newest shown row.
        const int q = juce::jlimit (0, std::max (r.rowLength, 1) - 1, std::max (r.place, 0));
        g.setColour (p.accent);
        g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (pointAt (q, layout.shown - 1)));
    }
}

void TowerPanel::paintHint (juce::Graphics& g, const juce::String& text) const
{
    g.setFont (Look::font (13.0f));
    g.setColour (secondaryText (currentPalette()));
    // The hint fills the band from y 36 down to 120 pixels above the bottom, in up to two lines.
    g.drawFittedText (text, { 16, 36, std::max (getWidth() - 32, 0), std::max (getHeight(), 120) - 120 },
                      juce::Justification::centred, 2);
}

void TowerPanel::paintLines (juce::Graphics& g, const Words& said, juce::uint32 now) const
{
    const auto& p = currentPalette();
    const int height = std::max (getHeight() - 16, 0), width = std::max (getWidth() - 32, 0);
    // For a panel 300 high: height = 284, y1 = 214, and both lines are 20 high. At 30 high, height
    // is 14, so the first line takes it all and the second line's height is 0.
    const int y1 = height - std::min (height, 78) + 8, h1 = std::min (height, 20);
    const int h2 = std::min (std::min (height, 42) - h1, 20);

    g.setFont (Look::font (12.0f));
    g.setColour (p.text);
    g.drawText (said.line1, 16, y1, width, h1, juce::Justification::centredLeft, true);
    // The second line takes the accent while any call is pending or a flash runs, but never while
    // no device runs.
    const bool accent = ! noAudioDevice && (ringerOf (view, selectedRinger).pendingCall != 0 || flashing (now));
    g.setColour (accent ? p.accent : secondaryText (p));
    g.drawText (said.line2, 16, y1 + h1, width, h2, juce::Justification::centredLeft, true);
}
} // namespace keld::tarn::ui
