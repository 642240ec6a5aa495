#pragma once

#include "look/WindowOnly.h"

#include "tower/ViewSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KeldTarnProcessor;

namespace keld::tarn::ui
{
/** The live picture of THE TOWER, the window's first panel ("01  THE TOWER"): the bells ringing now
    with their note names, the latest rows of one ringer drawn as each bell's path through the
    places, a dot on the place the ringer strikes next, and two lines that say what the ringer and
    the tower are doing. Four tabs A to D choose the ringer.

    The panel reads the tower's display snapshot itself: each paint copies it whole under the
    engine's view lock (held for the copy alone), so painting never waits on the audio thread and
    the audio thread never waits on it. It keeps no timer: the editor's poll, which looks at the
    tower view at most every 33 ms on the display's frames, lets it look too (`look`), and it
    repaints, while it shows, when the snapshot has changed or a call's 400 ms flash ends. A still
    tower costs nothing, and the panel neither looks nor paints under the harp page. */
class TowerPanel : public juce::Component
{
public:
    explicit TowerPanel (KeldTarnProcessor& processor);
    ~TowerPanel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** How the rows of a panel `height` high are laid out when `rowsWritten` rows were logged:
        the top of the first row, the rows' area, each row's height and how many are shown. */
    struct RowLayout
    {
        int top = 0;
        int area = 0;
        float rowHeight = 0.0f;
        int shown = 0;
    };
    static RowLayout rowLayout (int height, int rowsWritten);

    /** The first status line for ringer `ringer` (0..3): whether it is off, what it rings and how
        far from home it is. */
    static juce::String line1 (const ViewSnapshot& view, int ringer);

    /** The second status line: a waiting call, or where the bells come from, the chord, the town's
        bar, the touch and the day. */
    static juce::String line2 (const ViewSnapshot& view, int ringer);

    /** The hint drawn in place of the bells and rows while there are none. */
    static constexpr const char* noBellsHint =
        "HOLD A CHORD, OR PRESS PLAY FOR THE TOWN\nDROP A MIDI CLIP ANYWHERE TO USE IT AS TOWN, BELLS OR A CARD";

    /** What the panel says while no audio device runs. The tower rings only in the device's
        callbacks, so then nothing sounds, a held chord and PLAY included, and the snapshot is not
        written: what it holds (nothing at first, the last bells once a device has stopped) tells
        nothing of now. The bells and rows give way to `noDeviceHint`, and the lines say why the
        ringer is silent. */
    static constexpr const char* noDeviceHint =
        "NO AUDIO DEVICE, SO THE TOWER CANNOT RING\nCHOOSE ONE IN OPTIONS > AUDIO/MIDI SETTINGS";
    static juce::String noDeviceLine1 (int ringer);
    static constexpr const char* noDeviceLine2 = "NOTHING PLAYS UNTIL AN AUDIO DEVICE RUNS";

    /** The words the panel shows, from `view` and the last look: the hint in place of the bells
        and rows (empty while they are drawn) and the two status lines. */
    struct Words
    {
        juce::String hint, line1, line2;
    };
    Words words() const;

    /** Whether the standalone frame's audio device is not running, as the device says (whatever
        notice the frame shows); false in a plug-in host, which has no frame. */
    static bool frameHasNoAudioDevice();

    /** A look at the tower at time `now` (milliseconds): whether the panel must be painted again
        because the snapshot changed, a call's flash began or ended, or an audio device started or
        stopped since the last look. */
    bool refresh (juce::uint32 now);

    /** The editor's poll's look at time `now` (milliseconds): while the panel is showing, `refresh`
        and a repaint when it asks for one. Returns whether it repainted. */
    bool look (juce::uint32 now);

    /** The rectangle of ringer `ringer`'s tab in a panel `width` wide. */
    static juce::Rectangle<int> tabBounds (int width, int ringer);

    //==============================================================================================
    KeldTarnProcessor& processor;
    ViewSnapshot view;           // the copy the last paint drew from
    int selectedRinger = 0;      // the tab shown, 0 (A) to 3 (D)
    int lastCallCount = 0;       // calls taken as seen at the last paint
    juce::uint32 lastCallTime = 0; // millisecond counter when a call was last seen taken
    bool noAudioDevice = false;  // whether no audio device ran at the last look

private:
    bool flashing (juce::uint32 now) const;
    void paintTabs (juce::Graphics&) const;
    void paintBells (juce::Graphics&, float slot) const;
    void paintRows (juce::Graphics&, float slot) const;
    void paintHint (juce::Graphics&, const juce::String& text) const;
    void paintLines (juce::Graphics&, const Words&, juce::uint32 now) const;

    ViewSnapshot seen {};        // the snapshot as the last look saw it
    bool flashSeen = false;      // whether the last look saw the call flash on

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TowerPanel)
};
} // namespace keld::tarn::ui
