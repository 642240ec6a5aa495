#include "look/ThanksPage.h"

#include "look/Thanks.h"

#include <cmath>

namespace keld::thanks
{
namespace
{
using Style = Page::Style;

constexpr float footerBand = 30.0f;                 // the strip under the sheet that holds the footer
constexpr float largestSize = 17.0f, smallestSize = 11.0f, sizeStep = 0.5f;
constexpr float widestLine = 600.0f;                // the small sentences' widest box
constexpr int fastTick = 33, slowTick = 66, slowestFastTick = 59;
constexpr float slowAfter = 3.0f;                   // seconds of clock before the timer slows
// The glow drifts in steps of a hundredth of the page's width: its ramp is so faint (18/255 of
// its colour over 0.55 of the width) that a step changes no pixel by more than a third of a level,
// and the page repaints a few times a second, when the glow reaches its next step, not at every
// tick.
constexpr float glowStep = 0.01f;
constexpr float fadeStart = 0.25f, fadeStagger = 0.018f, fadeLength = 0.6f;
constexpr float footerStart = 1.5f, footerAlpha = 0.8f;

// Colours of the sheet; the page keeps them whatever the skin.
const juce::Colour topColour { 0xff161615 }, bottomColour { 0xff0c0c0b }, glowColour { 0xfffff4dc };
const juce::Colour smallColour { 0xff8a877e }, ruledColour { 0xff56544e }, brightColour { 0xffdcd8cc };
constexpr juce::uint8 glowAlpha = 0x12, hairlineAlpha = 0x59, hairlineLightAlpha = 0x06;

/** `c` with alpha `a` (0 .. 1, rounded to a byte; 0 at or below 0, 255 at or above 1). */
juce::Colour at (juce::Colour c, float a)
{
    const int v = a <= 0.0f ? 0 : a >= 1.0f ? 255 : (int) std::lround (255.0f * a);
    return c.withAlpha ((juce::uint8) v);
}

juce::Colour baseColour (Style style)
{
    switch (style)
    {
        case Style::small: return smallColour;
        case Style::ruled: return ruledColour;
        case Style::large:
        case Style::name: break;
    }
    return brightColour;
}

/** `area` moved down by `down`, every edge rounded to the nearest pixel. */
juce::Rectangle<int> wholePixels (juce::Rectangle<float> area, float down = 0.0f)
{
    return { (int) std::lround (area.getX()), (int) std::lround (area.getY() + down), (int) std::lround (area.getWidth()),
             (int) std::lround (area.getHeight()) };
}

/** Lays the sheet out at one base size `s`: every line centred in the page, names in rows that
    fill the column from the left and are centred in it. */
class Sheet
{
public:
    Sheet (std::vector<Page::Item>& out, float pageWidth, float s)
        : items (out), width (pageWidth), column (std::min (1100.0f, pageWidth - 80.0f)), left ((pageWidth - column) / 2.0f),
          size (s), k (s / 17.0f), y (34.0f * k), gap (30.0f * k), names (Page::engraved (s, 0.1f))
    {
        items.clear();
    }

    /** Places everything and returns the sheet's height. */
    float layOut (const juce::String& title)
    {
        place ("THANK YOU", Page::engraved (12.0f, 0.5f), 18.0f, Style::ruled);
        place (title + " exists because of these people.", Page::engraved (11.5f, 0.05f), 18.0f, Style::small);
        y += 22.0f * k;
        for (const auto& entry : entries)
            add (entry);
        flush();
        return y + 24.0f * k;
    }

private:
    void add (const Entry& entry)
    {
        const auto text = juce::String::fromUTF8 (entry.text);
        if (entry.kind == Entry::name)
        {
            addName (text.toUpperCase());
            return;
        }
        flush();
        const auto detail = juce::String::fromUTF8 (entry.detail);
        if (entry.kind == Entry::heading)
        {
            y += 18.0f * k;
            place (text, Page::engraved (10.5f, 0.6f), 20.0f, Style::ruled);
            y += 8.0f * k;
        }
        else if (entry.kind == Entry::dedication)
        {
            place (text.toUpperCase(), Page::engraved (2.1f * size, 0.22f), 2.6f * size, Style::large);
            place (detail, Page::engraved (13.0f, 0.0f), detail.length() >= 91 ? 38.0f : 20.0f, Style::small, widestLine);
        }
        else
        {
            y += 34.0f * k;
            place (text.toUpperCase(), Page::engraved (1.15f * size, 0.16f), 1.9f * size, Style::large);
            place (detail, Page::engraved (13.0f, 0.0f), 20.0f, Style::small, widestLine);
        }
    }

    void addName (const juce::String& name)
    {
        const float w = names.getStringWidthFloat (name);
        if (! row.empty() && rowWidth + gap + w > column)
            flush();
        rowWidth += row.empty() ? w : gap + w;
        row.push_back ({ name, w });
    }

    /** The pending row of names as one line, centred in the column. */
    void flush()
    {
        if (row.empty())
            return;
        float total = 0.0f;
        for (const auto& n : row)
            total += n.width;
        float x = left + (column - (total + (float) (row.size() - 1) * gap)) / 2.0f;
        const float height = 1.75f * size;
        for (const auto& n : row)
        {
            items.push_back ({ n.text, names, { x - 2.0f, y, n.width + 4.0f, height }, Style::name, order++, {}, {} });
            x += n.width + gap;
        }
        y += height;
        row.clear();
        rowWidth = 0.0f;
    }

    /** One line centred in the page, `widest` wide at most (0: the column's width). */
    void place (const juce::String& text, const juce::Font& font, float height, Style style, float widest = 0.0f)
    {
        const float w = widest > 0.0f && widest <= column ? widest : column;
        items.push_back ({ text, font, { (width - w) / 2.0f, y, w, height }, style, order++, {}, {} });
        y += height;
    }

    struct Name
    {
        juce::String text;
        float width;
    };

    std::vector<Page::Item>& items;
    const float width, column, left, size, k;
    float y, gap;
    const juce::Font names;
    float order = 0.0f;
    std::vector<Name> row;
    float rowWidth = 0.0f;
};

const juce::String scrollFooter { "SCROLL = MOVE   CLICK OR ESC = CLOSE" };
const juce::String stillFooter { "CLICK OR ESC = CLOSE" };
} // namespace

//==================================================================================================
Page::Page (const juce::String& pageTitle) : title (pageTitle)
{
    setWantsKeyboardFocus (true);
    setOpaque (true);
}

Page::~Page() = default;

juce::Font Page::engraved (float size, float kerning)
{
    return juce::Font (size).withExtraKerningFactor (kerning);
}

void Page::showOver (juce::Component& host)
{
    if (getParentComponent() != &host)
    {
        setVisible (false);
        host.addChildComponent (*this);
    }
    if (! onClose)
        onClose = [this] {
            stopTimer();
            setVisible (false);
        };
    setBounds (host.getLocalBounds());
    setVisible (true);
    scroll = 0.0f;
    clock = 0.0f;
    startTimer (fastTick);
    toFront (true);
    grabKeyboardFocus();
}

void Page::build (float width, float height)
{
    const float band = height - footerBand;
    for (float s = largestSize;; s -= sizeStep)
    {
        contentHeight = Sheet (items, width, s).layOut (title);
        if (s <= smallestSize || contentHeight <= band)
            break;
    }
    const float down = contentHeight < band ? (band - contentHeight) / 2.0f : 0.0f;
    for (auto& item : items)
    {
        item.area.translate (0.0f, down);
        const auto box = wholePixels (item.area).toFloat();
        item.glyphs.addFittedText (item.font, item.text, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                                   juce::Justification::centred, 3, 0.9f);
    }
    hovered = -1;
    scroll = juce::jlimit (0.0f, std::max (0.0f, contentHeight - band), scroll);
}

void Page::close()
{
    stopTimer();
    if (onClose)
        onClose();
}

float Page::scrollLimit() const
{
    return std::max (0.0f, contentHeight - ((float) getHeight() - footerBand));
}

const juce::String& Page::footerText() const
{
    return contentHeight - ((float) getHeight() - footerBand) > 0.0f ? scrollFooter : stillFooter;
}

//==================================================================================================
void Page::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const float glowX = glowCentre (scale);
    paintGround (g, scale, glowX);
    const auto visible = g.getClipBounds();
    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];
        const float top = item.area.getY() - scroll;
        if (top + item.area.getHeight() < 0.0f || top > (float) getHeight())
            continue;
        if (visible.intersects (wholePixels (item.area, -scroll).expanded (2)))
            paintItem (g, items[i], (int) i == hovered && item.style == Style::name, glowX, scale);
    }
    paintFooter (g);
}

float Page::glowOnItsSteps() const
{
    const float step = glowStep * (float) getWidth();
    const float x = (float) getWidth() * (0.5f + 0.42f * std::sin (0.07f * clock));
    return step > 0.0f ? std::round (x / step) * step : x;
}

float Page::glowCentre (float scale) const
{
    // On whole pixels of the screen, so that the ground's image only ever moves by whole pixels.
    const float x = glowOnItsSteps();
    return scale > 0.0f ? std::round (x * scale) / scale : x;
}

bool Page::fading() const
{
    const float last = items.empty() ? 0.0f : items.back().order;
    return clock < fadeStart + fadeStagger * last + fadeLength;
}

juce::Point<int> Page::groundSize (float scale) const
{
    return { (int) std::ceil ((float) getWidth() * scale - 0.01f), (int) std::ceil ((float) getHeight() * scale - 0.01f) };
}

void Page::makeGround (float scale)
{
    // The ground (a vertical gradient) is the same in every column, and the glow only moves
    // sideways, so the two together are one picture that slides: drawn once, twice the page's
    // width, with the glow's centre on the page's right edge, and shifted under the page by
    // whole pixels at each paint. Drawn at the screen's scale, as the page would be.
    const auto size = groundSize (scale);
    ground = juce::Image (juce::Image::RGB, std::max (1, 2 * size.x), std::max (1, size.y), false);
    juce::Graphics g (ground);
    g.addTransform (juce::AffineTransform::scale (scale));
    const float w = (float) getWidth(), h = (float) getHeight(), centre = (float) size.x / scale, glowY = 0.35f * h;
    g.setGradientFill (juce::ColourGradient::vertical (topColour, 0.0f, bottomColour, h));
    g.fillAll();
    g.setGradientFill (juce::ColourGradient (glowColour.withAlpha (glowAlpha), centre, glowY, glowColour.withAlpha ((juce::uint8) 0),
                                             centre + 0.55f * w, glowY, true));
    g.fillAll();
    groundScale = scale;
    groundFor = getLocalBounds();
    ++groundsDrawn;
}

void Page::paintGround (juce::Graphics& g, float scale, float glowX)
{
    if (ground.isNull() || scale != groundScale || getLocalBounds() != groundFor)
        makeGround (scale);
    const int width = groundSize (scale).x;
    const int shift = juce::jlimit (0, width, (int) std::lround (glowX * scale)) - width;
    g.setColour (juce::Colours::black);
    g.drawImageTransformed (ground, juce::AffineTransform::translation ((float) shift, 0.0f).scaled (1.0f / scale));

    for (int quarter = 1; quarter <= 3; ++quarter)
    {
        const int x = (int) std::lround ((float) getWidth() * (float) quarter / 4.0f);
        g.setColour (juce::Colours::black.withAlpha (hairlineAlpha));
        g.fillRect (x, 0, 1, getHeight());
        g.setColour (juce::Colours::white.withAlpha (hairlineLightAlpha));
        g.fillRect (x + 1, 0, 1, getHeight());
    }
}

void Page::paintItem (juce::Graphics& g, Item& item, bool lit, float glowX, float scale)
{
    const float r = juce::jlimit (0.0f, 1.0f, (clock - fadeStart - fadeStagger * item.order) / fadeLength);
    if (r <= 0.0f)
        return;

    const float w = (float) getWidth();
    const float nearness = juce::jlimit (0.0f, 1.0f, 1.0f - std::abs (item.area.getCentreX() - glowX) / (0.5f * w));
    const auto base = baseColour (item.style);
    const float factor = lit ? 1.25f : 0.86f + 0.2f * nearness;
    const auto colour = base.withBrightness (std::min (1.0f, base.getBrightness() * factor));

    // The glyphs were fitted at the unscrolled box; the box on screen is a whole number of pixels
    // away from it.
    const auto box = wholePixels (item.area, -scroll);
    const float down = (float) (box.getY() - (int) std::lround (item.area.getY()));
    if (r >= 1.0f && keepsInk)
        paintInk (g, item, colour, down, scale);
    else
        paintGlyphs (g, item, at (colour, r), r, down);

    if (item.style != Style::ruled)
        return;
    const float centre = (float) box.getX() + (float) box.getWidth() / 2.0f;
    const float half = item.font.getStringWidthFloat (item.text) / 2.0f;
    const float ruleY = item.area.getY() - scroll + item.area.getHeight() / 2.0f;
    g.setColour (at (ruledColour, 0.6f * r));
    g.fillRect (juce::Rectangle<float> (centre - half - 74.0f, ruleY, 56.0f, 1.0f));
    g.fillRect (juce::Rectangle<float> (centre + half + 18.0f, ruleY, 56.0f, 1.0f));
}

void Page::paintGlyphs (juce::Graphics& g, const Item& item, juce::Colour colour, float r, float down)
{
    // A shadow a pixel above, a faint light a pixel below, the line itself.
    g.setColour (at (juce::Colours::black, 0.75f * r));
    item.glyphs.draw (g, juce::AffineTransform::translation (0.0f, down - 1.0f));
    g.setColour (at (juce::Colours::white, 0.05f * r));
    item.glyphs.draw (g, juce::AffineTransform::translation (0.0f, down + 1.0f));
    g.setColour (colour);
    item.glyphs.draw (g, juce::AffineTransform::translation (0.0f, down));
}

void Page::paintInk (juce::Graphics& g, Item& item, juce::Colour colour, float down, float scale)
{
    // A line that has faded in changes only when its colour does (the glow's nearness moves it a
    // step every few ticks, the pointer lights a name) or the sheet scrolls: it is drawn once
    // into an image on the screen's pixels and copied at each paint.
    auto& ink = item.ink;
    if (ink.image.isNull() || ink.colour != colour || ink.down != down || ink.scale != scale)
        makeInk (item, colour, down, scale);
    g.setColour (juce::Colours::black);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality); // whole pixels: a plain copy
    g.drawImageTransformed (ink.image, juce::AffineTransform::translation ((float) ink.origin.x, (float) ink.origin.y).scaled (1.0f / scale));
}

void Page::makeInk (Item& item, juce::Colour colour, float down, float scale)
{
    auto& ink = item.ink;
    const auto extent = item.glyphs.getBoundingBox (0, -1, true).translated (0.0f, down).expanded (3.0f, 3.0f);
    const auto pixels = extent.transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
    if (ink.image.isValid() && ink.image.getReferenceCount() == 1 && ink.image.getWidth() == pixels.getWidth()
        && ink.image.getHeight() == pixels.getHeight())
        ink.image.clear (ink.image.getBounds());
    else
        ink.image = juce::Image (juce::Image::ARGB, std::max (1, pixels.getWidth()), std::max (1, pixels.getHeight()), true);

    juce::Graphics g (ink.image);
    g.addTransform (juce::AffineTransform::scale (scale).translated ((float) -pixels.getX(), (float) -pixels.getY()));
    paintGlyphs (g, item, colour, 1.0f, down);
    ink.origin = pixels.getPosition();
    ink.colour = colour;
    ink.down = down;
    ink.scale = scale;
    ++inksDrawn;
}

void Page::paintFooter (juce::Graphics& g) const
{
    const float a = juce::jlimit (0.0f, footerAlpha, clock - footerStart);
    if (a <= 0.0f)
        return;
    g.setFont (juce::Font (10.0f));
    g.setColour (at (ruledColour, a));
    g.drawText (footerText(), juce::Rectangle<int> (0, getHeight() - 24, getWidth(), 16), juce::Justification::centred, true);
}

//==================================================================================================
void Page::mouseMove (const juce::MouseEvent& e)
{
    int found = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].style == Style::name && items[i].area.translated (0.0f, -scroll).contains (e.position))
            found = (int) i;
    setHovered (found);
}

void Page::mouseExit (const juce::MouseEvent&)
{
    setHovered (-1);
}

void Page::mouseUp (const juce::MouseEvent&)
{
    close();
}

void Page::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    scrollTo (scroll - 160.0f * wheel.deltaY);
}

bool Page::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey || code == juce::KeyPress::spaceKey)
    {
        close();
        return true;
    }

    struct ScrollKey
    {
        int code;
        float by;
    };
    const ScrollKey scrollKeys[] = { { juce::KeyPress::upKey, -120.0f },
                                     { juce::KeyPress::downKey, 120.0f },
                                     { juce::KeyPress::pageUpKey, -500.0f },
                                     { juce::KeyPress::pageDownKey, 500.0f } };
    for (const auto& k : scrollKeys)
    {
        if (code == k.code)
        {
            scrollTo (scroll + k.by);
            return true;
        }
    }
    return false;
}

void Page::resized()
{
    if (getWidth() > 0 && getHeight() > 0)
        build ((float) getWidth(), (float) getHeight());
}

void Page::timerCallback()
{
    const float glowWas = glowOnItsSteps();
    clock += (float) getTimerInterval() * 0.001f;
    if (clock > slowAfter && getTimerInterval() <= slowestFastTick)
        startTimer (slowTick); // the glow drifts on at about 15 frames a second
    if (fading() || glowOnItsSteps() != glowWas)
        repaint();
}

void Page::visibilityChanged()
{
    if (isVisible())
        return;
    stopTimer();
    hovered = -1;
    ground = {}; // the images go with the page
    for (auto& item : items)
        item.ink = {};
}

//==================================================================================================
void Page::scrollTo (float position)
{
    const float next = juce::jlimit (0.0f, scrollLimit(), position);
    if (next == scroll)
        return;
    scroll = next;
    repaint();
}

void Page::setHovered (int index)
{
    if (index == hovered)
        return;
    if (hovered >= 0)
        repaint (onScreen (hovered));
    hovered = index;
    if (hovered >= 0)
        repaint (onScreen (hovered));
}

juce::Rectangle<int> Page::onScreen (int index) const
{
    if (index < 0 || index >= (int) items.size())
        return {};
    return wholePixels (items[(size_t) index].area, -scroll).expanded (2);
}
} // namespace keld::thanks
