// The window background copied from the look's images of it: the same pixels as drawn in full,
// under every transform a window or an image gives it, and never the picture of another size,
// scale or palette; at most two images are kept.
#include "look/LookAndFeel.h"
#include "look/LookAndFeelBackground.h"
#include "ui/UiHarness.h"

#include <algorithm>
#include <cstdlib>

namespace
{
using namespace keld::test::ui;
using keld::tarn::BackgroundCache;
using keld::tarn::LookAndFeel;
using keld::tarn::Palette;
using keld::tarn::paintBackground;
using T = juce::AffineTransform;

/** The area drawn (a component's size) and what lies under it, which shows through where the
    area covers a device pixel only partly. */
constexpr int areaW = 200, areaH = 120;
const juce::Colour backdrop (0xff804020);

/** The largest difference of any channel between two images of one size. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                  std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
        }
    return largest;
}

/** A 400 x 300 device over the backdrop, clipped to `clip` (device pixels) when it is not empty,
    with `drawing` done under `transform`. */
juce::Image onDevice (const T& transform, const std::function<void (juce::Graphics&)>& drawing, juce::Rectangle<int> clip = {})
{
    return draw (400, 300, [&] (juce::Graphics& g) {
        if (! clip.isEmpty())
            g.reduceClipRegion (clip);
        g.addTransform (transform);
        drawing (g);
    }, backdrop);
}

juce::Image drawnInFull (const T& transform, const Palette& p, juce::Rectangle<int> clip = {})
{
    return onDevice (transform, [&p] (juce::Graphics& g) { paintBackground (g, areaW, areaH, p); }, clip);
}

struct Placement
{
    const char* what;
    T transform;
    juce::Rectangle<int> clip;
    bool copied; // an image maps onto the device pixel for pixel
};

const Placement placements[] = {
    { "as it is", {}, {}, true },
    { "moved by whole pixels", T::translation (13, 7), {}, true },
    { "partly outside the device", T::translation (-30, -20), {}, true },
    { "at 175 %", T::scale (1.75f), {}, true },
    { "at 175 %, moved", T::scale (1.75f).translated (5, 9), {}, true },
    { "at 70 %, moved", T::scale (0.7f).translated (3, 2), {}, true },
    { "at 123.4 %: the last row and column partly covered", T::scale (1.234f).translated (2, 4), {}, true },
    { "scaled unevenly", T::scale (1.5f, 1.25f), {}, true },
    { "clipped, as a repaint of one area", T::scale (1.75f).translated (5, 9), { 37, 21, 60, 45 }, true },
    { "moved by half a pixel", T::translation (0.5f, 0), {}, false },
    { "at 175 %, moved by a quarter pixel", T::scale (1.75f).translated (0, 10.25f), {}, false },
    { "turned", T::rotation (0.3f).translated (100, 10), {}, false },
    { "mirrored", T::scale (-1.0f, 1.0f).translated (250, 0), {}, false },
};

class BackgroundImages : public LookTest
{
};

TEST_F (BackgroundImages, CopiedWhereTheDeviceAllowsWithThePixelsDrawnInFull)
{
    const juce::Image untouched = draw (400, 300, [] (juce::Graphics&) {}, backdrop);
    for (const auto& c : placements)
    {
        SCOPED_TRACE (c.what);
        const auto full = drawnInFull (c.transform, palette(), c.clip);

        BackgroundCache cache;
        bool copied = false;
        const auto first = onDevice (c.transform, [&] (juce::Graphics& g) { copied = cache.draw (g, areaW, areaH, palette()); }, c.clip);
        EXPECT_EQ (copied, c.copied);
        if (! copied)
        {
            EXPECT_EQ (differingPixels (first, untouched), 0) << "the caller draws";
            EXPECT_EQ (cache.held(), 0);
            continue;
        }
        EXPECT_LE (largestDifference (first, full), 1);
        const auto again = onDevice (c.transform, [&] (juce::Graphics& g) { cache.draw (g, areaW, areaH, palette()); }, c.clip);
        EXPECT_EQ (differingPixels (again, first), 0);
        EXPECT_EQ (cache.renders(), 1);
    }
}

TEST_F (BackgroundImages, TheLooksBackgroundIsTheOneDrawnInFullUnderEveryTransform)
{
    for (Skin skin : { Skin::space, Skin::keld })
    {
        session.setSkin (skin);
        for (const auto& c : placements)
        {
            SCOPED_TRACE (c.what);
            const auto shown = onDevice (c.transform, [] (juce::Graphics& g) { LookAndFeel::drawBackground (g, { 0, 0, areaW, areaH }); }, c.clip);
            EXPECT_LE (largestDifference (shown, drawnInFull (c.transform, palette(), c.clip)), space() ? 1 : 0);
        }
    }
}

TEST_F (BackgroundImages, OneImagePerSizeAndScaleWhereverTheAreaLies)
{
    const auto& cache = look().backgroundCache();
    const auto paintAt = [] (const T& t, int w, int h) {
        onDevice (t, [w, h] (juce::Graphics& g) { LookAndFeel::drawBackground (g, { 0, 0, w, h }); });
    };
    paintAt ({}, areaW, areaH);
    paintAt (T::translation (40, 30), areaW, areaH); // the harp page over the content: one image for both
    EXPECT_EQ (cache.renders(), 1);
    paintAt ({}, areaW, areaH + 1);
    EXPECT_EQ (cache.renders(), 2);
    paintAt (T::scale (1.75f), areaW, areaH);
    EXPECT_EQ (cache.renders(), 3);
    paintAt (T::scale (1.75f).translated (1, 2), areaW, areaH);
    EXPECT_EQ (cache.renders(), 3);
}

TEST_F (BackgroundImages, AfterASkinChangeTheOtherSkinsPictureNeverShows)
{
    const auto shown = [] (const T& t) {
        return onDevice (t, [] (juce::Graphics& g) { LookAndFeel::drawBackground (g, { 0, 0, areaW, areaH }); });
    };
    const auto t = T::scale (1.75f).translated (5, 9);
    const auto firstSpace = shown (t);

    session.setSkin (Skin::keld);
    const auto keld = shown (t);
    EXPECT_EQ (largestDifference (keld, drawnInFull (t, palette())), 0);
    EXPECT_EQ (keld.getPixelAt (100, 100), palette().background);

    session.setSkin (Skin::space);
    EXPECT_EQ (differingPixels (shown (t), firstSpace), 0);

    // Any colour the picture is drawn from makes another image.
    for (auto change : { &Palette::background, &Palette::text })
    {
        auto other = keld::tarn::spacePalette();
        other.*change = juce::Colour (0xff203060);
        BackgroundCache cache;
        const auto draws = [&cache] (const Palette& p) {
            return onDevice ({}, [&] (juce::Graphics& g) { cache.draw (g, areaW, areaH, p); });
        };
        draws (palette());
        EXPECT_LE (largestDifference (draws (other), drawnInFull ({}, other)), 1);
        EXPECT_EQ (cache.renders(), 2);
    }
}

TEST_F (BackgroundImages, AtMostTwoImagesTheLeastRecentlyUsedGivingWay)
{
    BackgroundCache cache;
    const auto use = [&cache] (int height) {
        draw (areaW, 100, [&] (juce::Graphics& g) { cache.draw (g, areaW, height, palette()); });
        return cache.renders();
    };
    const std::pair<int, int> steps[] = { // height used, images drawn so far
        { 40, 1 }, { 50, 2 }, { 40, 2 }, { 60, 3 }, { 40, 3 }, { 50, 4 }, { 60, 5 },
    };
    for (const auto& [height, renders] : steps)
    {
        EXPECT_EQ (use (height), renders) << height;
        EXPECT_LE (cache.held(), 2);
    }

    // An area too large to keep is left to the caller.
    bool copied = true;
    const auto image = draw (100, 100, [&] (juce::Graphics& g) {
        g.addTransform (T::scale (10.0f));
        copied = cache.draw (g, 1000, 1000, palette());
    });
    EXPECT_FALSE (copied);
    EXPECT_EQ (countPixels (image, [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
    EXPECT_EQ (cache.renders(), 5);
}
} // namespace
