#include "look/LookAndFeelBackground.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace keld::tarn
{
namespace
{
/** Where `g` draws to: the transform from user coordinates to the device's pixels, when `g` draws
    through the framework's software renderer. */
std::optional<juce::AffineTransform> deviceTransform (juce::Graphics& g)
{
    using Renderer = juce::LowLevelGraphicsSoftwareRenderer;

    // The renderer keeps its stack of states in a protected member; a pointer to that member,
    // formed in a class derived from the renderer, reads it from any renderer.
    struct States : Renderer
    {
        static constexpr auto member() { return &States::stack; }
    };

    auto* renderer = dynamic_cast<Renderer*> (&g.getInternalContext());
    if (renderer == nullptr)
        return std::nullopt;
    return (renderer->*States::member())->transform.getTransform();
}

/** A whole number of pixels, within a 512th of one (finer than the renderer's coverage). */
bool whole (float v)
{
    return std::abs (v - std::round (v)) < 1.0f / 512.0f;
}

/** The transform maps an image of the area's device size onto the device pixel for pixel: a
    positive scale along each axis and an offset of whole pixels. */
bool pixelForPixel (const juce::AffineTransform& t)
{
    return t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat00 > 0.0f && t.mat11 > 0.0f && whole (t.mat02) && whole (t.mat12);
}
} // namespace

void paintBackground (juce::Graphics& g, int w, int h, const Palette& p)
{
    g.setColour (p.background);
    g.fillRect (0, 0, w, h);
    if (! p.glow)
        return;

    const float fw = (float) w, fh = (float) h;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x990c2420), 0.27f * fw, 0.52f * fh,
                                             alpha (p.background, 0), 0.9f * fw, fh, true));
    g.fillRect (0, 0, w, h);

    g.setColour (alpha (p.text, 0x05));
    for (int y = 0; y < h; y += 3)
        g.fillRect (0, y, w, 1);
}

//==================================================================================================
bool BackgroundCache::draw (juce::Graphics& g, int w, int h, const Palette& p)
{
    const auto t = deviceTransform (g);
    if (! t || ! pixelForPixel (*t) || w <= 0 || h <= 0)
        return false;

    const auto scale = juce::AffineTransform::scale (t->mat00, t->mat11);
    const auto extent = juce::Point<float> ((float) w, (float) h).transformedBy (scale);
    if ((double) extent.x * (double) extent.y > (double) maxPixels)
        return false;

    const auto& image = imageFor ({ w, h, t->mat00, t->mat11, p.background.getARGB(), p.text.getARGB(), p.glow }, extent, p);
    const juce::Graphics::ScopedSaveState saved (g);
    g.setColour (juce::Colours::black);                                  // the image at full opacity,
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);  // copied at the nearest whole pixel
    g.drawImageTransformed (image, scale.inverted());
    return true;
}

int BackgroundCache::held() const noexcept
{
    return (int) std::count_if (entries.begin(), entries.end(), [] (const Entry& e) { return e.image.isValid(); });
}

const juce::Image& BackgroundCache::imageFor (const Key& key, juce::Point<float> extent, const Palette& p)
{
    auto entry = std::find_if (entries.begin(), entries.end(),
                               [&key] (const Entry& e) { return e.image.isValid() && e.key == key; });
    if (entry == entries.end())
    {
        entry = std::min_element (entries.begin(), entries.end(),
                                  [] (const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        entry->image = {}; // the old image goes before the new one is made
        entry->image = render (key, extent, p);
        entry->key = key;
        ++rendered;
    }
    entry->lastUse = ++uses;
    return entry->image;
}

juce::Image BackgroundCache::render (const Key& key, juce::Point<float> extent, const Palette& p)
{
    // An area of whole device pixels is opaque all over and copies fastest without alpha; one that
    // ends inside a pixel keeps that partly covered edge, to be blended as it would be drawn.
    const bool opaque = whole (extent.x) && whole (extent.y);
    const auto size = opaque ? juce::Point<float> (std::round (extent.x), std::round (extent.y))
                             : juce::Point<float> (std::ceil (extent.x), std::ceil (extent.y));
    juce::Image image (opaque ? juce::Image::RGB : juce::Image::ARGB, (int) size.x, (int) size.y, true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (key.scaleX, key.scaleY));
    paintBackground (g, key.w, key.h, p);
    return image;
}
} // namespace keld::tarn
