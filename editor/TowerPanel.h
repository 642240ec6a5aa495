#pragma once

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

    /** A look at the tower at time `now` (milliseconds): whether the panel must be painted again
        because the snapshot changed or a call's flash began or ended since the last look. */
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

private:
    bool flashing (juce::uint32 now) const;
    void paintTabs (juce::Graphics&) const;
    void paintBells (juce::Graphics&, float slot) const;
    void paintRows (juce::Graphics&, float slot) const;
    void paintLines (juce::Graphics&, juce::uint32 now) const;

    ViewSnapshot seen {};        // the snapshot as the last look saw it
    bool flashSeen = false;      // whether the last look saw the call flash on

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TowerPanel)
};
} // namespace keld::tarn::ui
