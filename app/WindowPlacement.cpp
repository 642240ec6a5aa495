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
} // namespace keld::standalone
