#pragma once

#include "look/WindowOnly.h"

#include "look/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

namespace keld::tarn
{
/** The window background of a w x h area in palette `p`, drawn in full: the flat `background`,
    and in SPACE the radial glow and a faint line every third row over it. */
void paintBackground (juce::Graphics& g, int w, int h, const Palette& p);

/** SPACE's background kept as drawn. The glow is worked out pixel by pixel, which costs about as
    much as everything else of a full repaint, so the look draws each size once into an image and
    copies that image onto the window after.

    An image belongs to one area size, one scale onto the device and one palette's colours: after a
    skin change or a resize no image of the old one matches. At most two images are held (the least
    recently used one gives way), each of at most `maxPixels`, and they go with the look.

    Message thread only, like all painting. */
class BackgroundCache
{
public:
    /** The largest image kept, in device pixels (a 3840 x 2400 area: 36 MB). */
    static constexpr std::int64_t maxPixels = 3840 * 2400;

    /** Draws the background of a w x h area from its image when the context maps the area onto
        its pixels one for one: the framework's software renderer (which draws every window and
        image on this platform) scaling along the axes, at a whole-pixel offset. Returns false,
        having drawn nothing, for any other context or transform and for an area too large to
        keep; the caller then draws the background itself. */
    bool draw (juce::Graphics& g, int w, int h, const Palette& p);

    /** How many images were drawn so far, and how many are held now. */
    int renders() const noexcept { return rendered; }
    int held() const noexcept;

private:
    struct Key
    {
        int w = 0, h = 0;
        float scaleX = 0.0f, scaleY = 0.0f;
        juce::uint32 background = 0, text = 0;
        bool glow = false;
        bool operator== (const Key&) const = default;
    };
    struct Entry
    {
        Key key;
        juce::Image image;
        std::uint64_t lastUse = 0;
    };

    const juce::Image& imageFor (const Key& key, juce::Point<float> extent, const Palette& p);
    static juce::Image render (const Key& key, juce::Point<float> extent, const Palette& p);

    std::array<Entry, 2> entries;
    std::uint64_t uses = 0;
    int rendered = 0;
};
} // namespace keld::tarn
