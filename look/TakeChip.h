#pragma once

#include "look/WindowOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** The DRAG field beside a TAKE button: the player drags the last recorded take (a MIDI file) out
    of the window into another application. Lit when the file its owner names exists, dim when not.
    The file is looked at when the owner names another one, when the pointer comes onto the chip,
    at every drag, and otherwise at most once a second while the chip shows, so a take deleted
    outside the program dims the chip within a second without a look at the disk at every paint.

        chip.lastTakeFile = [&processor] { return juce::File (processor.lastTakePath); };
        chip.setTooltip ("DRAG the last take into your DAW or the Finder");

    A drag starts after the pointer has moved more than 3 px (rounded) from the press; the file is
    offered as a copy, and no second drag starts while one runs. */
class TakeChip : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    TakeChip();
    ~TakeChip() override;

    /** Returns the last take's file; set by the owner, may be empty. */
    std::function<juce::File()> lastTakeFile;

    /** True from the start of a drag out until the platform reports that it has ended. */
    bool isDragging() const noexcept { return dragging; }

    /** What the platform's drag carries for `file`: on Linux a percent-encoded file:// URL (the
        framework would write the path unencoded after "file://", and take names have spaces),
        elsewhere the full path. */
    static juce::String dragItem (const juce::File& file);

    /** Looks at the file now and repaints when it came or went. */
    void checkTakeFile();

    /** The once-a-second look (`checkTakeFile`), only while the chip shows. */
    void timerCallback() override;
    using juce::Timer::getTimerInterval;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

protected:
    /** Starts the platform's drag of `items` out of the window; returns false when it could not
        start (no window, or the pointer could not be taken), in which case `finished` is never
        called. `finished` may run after this chip is gone. */
    virtual bool startExternalDrag (const juce::StringArray& items, bool canMoveFiles, std::function<void()> finished);

private:
    /** The take file when it is ready to drag: set, not empty, existing and not a folder. Looks at
        the disk now. */
    std::optional<juce::File> readyFile();

    /** Whether the named file is ready, looking at the disk only when the owner names another
        file than at the last look (the timer looks again every second). */
    bool isReady();

    bool dragging = false;

    // The last look at the disk: the file named then, and whether it was ready.
    juce::File checkedFile;
    bool ready = false, checked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeChip)
};
