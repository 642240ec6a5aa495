#include "app/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

namespace keld::standalone
{
namespace
{
std::int64_t coveredArea (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    const auto common = a.getIntersection (b);
    return (std::int64_t) common.getWidth() * common.getHeight();
}

/** The square of the distance between two rectangles' nearest points (0 when they touch). */
std::int64_t squaredGap (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    const std::int64_t dx = std::max ({ 0, b.getX() - a.getRight(), a.getX() - b.getRight() });
    const std::int64_t dy = std::max ({ 0, b.getY() - a.getBottom(), a.getY() - b.getBottom() });
    return dx * dx + dy * dy;
}

/** `start` moved as little as it takes to bring a span of `length` inside `from` .. `to`, or to
    `from` when it is longer. */
int placeSpan (int start, int length, int from, int to)
{
    return length >= to - from ? from : std::clamp (start, from, to - length);
}

/** The span from `start` to `end` may cover while its `low` or `high` end is dragged towards the
    work area's `from` .. `to`; `grows` when a span with neither end dragged grows from its low end. */
juce::Range<int> reachOfSpan (int start, int end, int from, int to, bool low, bool high, bool grows)
{
    if (low && high)
        return { from, to };
    if (low)
        return { from, std::max (from, end) };
    if (high || grows)
        return { start, std::max (start, to) };
    return { start, end };
}
} // namespace

int screenOf (juce::Rectangle<int> bounds, const std::vector<ScreenAreas>& screens)
{
    int best = -1;
    std::int64_t bestCovered = 0;

    for (size_t i = 0; i < screens.size(); ++i)
    {
        const auto covered = coveredArea (bounds, screens[i].whole);
        if (covered > bestCovered)
        {
            best = (int) i;
            bestCovered = covered;
        }
    }

    if (best >= 0)
        return best;

    std::int64_t bestGap = 0;
    for (size_t i = 0; i < screens.size(); ++i)
    {
        const auto gap = squaredGap (bounds, screens[i].whole);
        if (best < 0 || gap < bestGap)
        {
            best = (int) i;
            bestGap = gap;
        }
    }

    return best;
}

juce::Rectangle<int> placeInWorkArea (juce::Rectangle<int> bounds, juce::Rectangle<int> workArea)
{
    return bounds.withPosition (placeSpan (bounds.getX(), bounds.getWidth(), workArea.getX(), workArea.getRight()),
                                placeSpan (bounds.getY(), bounds.getHeight(), workArea.getY(), workArea.getBottom()));
}

juce::Rectangle<int> placeOnItsScreen (juce::Rectangle<int> bounds, const std::vector<ScreenAreas>& screens)
{
    const auto screen = screenOf (bounds, screens);
    return screen < 0 ? bounds : placeInWorkArea (bounds, screens[(size_t) screen].work);
}

juce::Rectangle<int> dragReach (juce::Rectangle<int> bounds, juce::Rectangle<int> workArea, DraggedEdges edges,
                                bool keepsShape)
{
    const bool across = edges.left || edges.right, down = edges.top || edges.bottom;
    if (! across && ! down)
        return workArea;

    const auto x = reachOfSpan (bounds.getX(), bounds.getRight(), workArea.getX(), workArea.getRight(), edges.left,
                                edges.right, keepsShape);
    const auto y = reachOfSpan (bounds.getY(), bounds.getBottom(), workArea.getY(), workArea.getBottom(), edges.top,
                                edges.bottom, keepsShape);
    return { x.getStart(), y.getStart(), x.getLength(), y.getLength() };
}
} // namespace keld::standalone
