#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace keld::standalone
{
/** One screen of the desktop: all of it, and its work area (what the desktop's panels and docks
    leave for windows), in desktop coordinates. */
struct ScreenAreas
{
    juce::Rectangle<int> whole, work;
};

/** The screen of `screens` that a window at `bounds` is on: the one it covers most; when it
    covers none, the one nearest to it (the first of equals). -1 when there are no screens. */
int screenOf (juce::Rectangle<int> bounds, const std::vector<ScreenAreas>& screens);

/** `bounds` moved as little as it takes to lie wholly in `workArea`. Along a side where it is
    larger than the work area, its left (or top) edge goes to the work area's: its top-left
    corner, its title bar and the header under it stay on the screen, and what does not fit
    hangs past the right (or bottom). The size never changes. */
juce::Rectangle<int> placeInWorkArea (juce::Rectangle<int> bounds, juce::Rectangle<int> workArea);

/** `bounds` placed (as `placeInWorkArea` does) in the work area of the screen it is on;
    unchanged when there are no screens. */
juce::Rectangle<int> placeOnItsScreen (juce::Rectangle<int> bounds, const std::vector<ScreenAreas>& screens);

/** The edges of a window that a resize drags; the others stay where they are. */
struct DraggedEdges
{
    bool top = false, left = false, bottom = false, right = false;
};

/** What a window at `bounds` may cover on `workArea` while `edges` are dragged: from each edge
    that stays to the work area's edge beyond the dragged one facing it. Along a side with neither
    edge dragged, a window that `keepsShape` keeps its top (or left) edge and grows towards the
    work area's bottom (or right); one that does not keep its shape keeps that side as it is.
    With no edge dragged, the whole work area. Never smaller than nothing. */
juce::Rectangle<int> dragReach (juce::Rectangle<int> bounds, juce::Rectangle<int> workArea, DraggedEdges edges,
                                bool keepsShape);
} // namespace keld::standalone
