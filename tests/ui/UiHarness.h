#pragma once
// Test support for everything drawn or clicked: the look installed as the desktop default in a
// chosen skin, components painted headless into images, pixel probes, and real mouse events on
// a window of the (virtual) display. Header only: it is never linked into the engine tests.
//
//   class MyViewTest : public keld::test::ui::SkinTest {};            // runs once per skin
//   TEST_P (MyViewTest, Draws) {
//       MyView view;  view.setSize (200, 100);
//       const auto image = keld::test::ui::paint (view);              // transparent ARGB
//       EXPECT_TRUE (keld::test::ui::pixelIs (image, 10, 10, palette().panel));      // exact
//       EXPECT_TRUE (keld::test::ui::pixelIs (image, 50, 50, palette().accent, 4));  // tolerance
//   }
//   INSTANTIATE_TEST_SUITE_P (Skins, MyViewTest, keld::test::ui::bothSkins, keld::test::ui::skinName);
//
// Exact colours hold only for opaque, pixel-aligned fills; anything antialiased or translucent is
// compared with a tolerance (translucent pixels are stored premultiplied, about +-4 a channel).
// Mouse events that must go through the framework's dispatch (listeners, hover, a combo box's
// label) use `OnScreen`, which needs a display: ./build.sh test runs every test under Xvfb; by
// hand, run the program with `xvfb-run -a`.

#include "look/LookAndFeel.h"
#include "look/Palette.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace keld::tarn
{
/** Skins by name in test messages. */
inline void PrintTo (Skin skin, std::ostream* os)
{
    *os << (skin == Skin::space ? "SPACE" : "KELD");
}
} // namespace keld::tarn

namespace keld::test::ui
{
using keld::tarn::Skin;
using keld::tarn::alpha;

//==================================================================================================
/** JUCE's GUI initialised and our look installed as the desktop default in one skin. */
class LookSession
{
public:
    explicit LookSession (Skin skin = Skin::space)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        setSkin (skin);
    }

    ~LookSession()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        keld::tarn::setCurrentSkin (Skin::space);
    }

    void setSkin (Skin skin)
    {
        keld::tarn::setCurrentSkin (skin);
        lookAndFeel.applyColours();
    }

    keld::tarn::LookAndFeel& look() { return lookAndFeel; }

private:
    juce::ScopedJuceInitialiser_GUI gui;
    keld::tarn::LookAndFeel lookAndFeel;
};

/** A fixture with the look installed in SPACE (call `session.setSkin` to change). */
class LookTest : public ::testing::Test
{
protected:
    LookSession session;
    keld::tarn::LookAndFeel& look() { return session.look(); }
    static const keld::tarn::Palette& palette() { return keld::tarn::currentPalette(); }
    static bool space() { return keld::tarn::currentPalette().glow; }
};

/** A fixture run once per skin: the parameter is the skin, already current. */
class SkinTest : public ::testing::TestWithParam<Skin>
{
protected:
    LookSession session { GetParam() };
    keld::tarn::LookAndFeel& look() { return session.look(); }
    static const keld::tarn::Palette& palette() { return keld::tarn::currentPalette(); }
    static bool space() { return keld::tarn::currentPalette().glow; }
};

inline const auto bothSkins = ::testing::Values (Skin::keld, Skin::space);

inline std::string skinName (const ::testing::TestParamInfo<Skin>& info)
{
    return info.param == Skin::space ? "Space" : "Keld";
}

//==================================================================================================
/** An image of `width` x `height`, transparent or filled with `backdrop`, after `draw`. */
inline juce::Image draw (int width, int height, const std::function<void (juce::Graphics&)>& drawing,
                         std::optional<juce::Colour> backdrop = std::nullopt)
{
    juce::Image image (juce::Image::ARGB, std::max (1, width), std::max (1, height), true);
    juce::Graphics g (image);
    if (backdrop)
        g.fillAll (*backdrop);
    drawing (g);
    return image;
}

/** The component and its children painted at their size, as the window would. */
inline juce::Image paint (juce::Component& component, std::optional<juce::Colour> backdrop = std::nullopt)
{
    component.setVisible (true);
    return draw (component.getWidth(), component.getHeight(),
                 [&component] (juce::Graphics& g) { component.paintEntireComponent (g, false); }, backdrop);
}

//==================================================================================================
inline bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

inline std::string hex (juce::Colour c)
{
    return c.toDisplayString (true).toUpperCase().toStdString();
}

/** The pixel at (x, y) equals `expected` within `tolerance` in every channel, alpha included. */
inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 0)
{
    if (! image.getBounds().contains (x, y))
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") lies outside the image";
    const auto actual = image.getPixelAt (x, y);
    if (near (actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << hex (actual) << ", expected "
                                         << hex (expected) << " +-" << tolerance;
}

/** How many pixels of `area` (the whole image when empty) satisfy `test`. */
inline int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& test,
                        juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = image.getBounds();
    area = area.getIntersection (image.getBounds());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

/** Pixels within `tolerance` of `colour`. */
inline int countColour (const juce::Image& image, juce::Colour colour, int tolerance = 0, juce::Rectangle<int> area = {})
{
    return countPixels (image, [=] (juce::Colour c) { return near (c, colour, tolerance); }, area);
}

/** The smallest rectangle holding every pixel with alpha above `minAlpha` (empty when none). */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, int minAlpha = 0)
{
    juce::Rectangle<int> ink;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > minAlpha)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                ink = any ? ink.getUnion (pixel) : pixel;
                any = true;
            }
    return ink;
}

/** The smallest rectangle holding every pixel within `tolerance` of `colour` (empty when none). */
inline juce::Rectangle<int> colourBounds (const juce::Image& image, juce::Colour colour, int tolerance = 0)
{
    juce::Rectangle<int> found;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                found = any ? found.getUnion (pixel) : pixel;
                any = true;
            }
    return found;
}

/** Number of pixels that differ at all between two images of one size. */
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight() + 1;
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

//==================================================================================================
/** Modifier sets for mouse events. */
inline juce::ModifierKeys leftButton() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
inline juce::ModifierKeys rightButton() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
inline juce::ModifierKeys ctrlLeft()
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
}

/** A mouse event for `component` at a local position, made without any window. For calling a
    component's own handlers directly; it does not reach mouse listeners. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                    juce::Point<float> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, 1, false);
}

//==================================================================================================
/** Whether a display is there for windows (Xvfb in the test runs). */
inline bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** `content` shown in a window of its own near the display's top-left corner, and mouse events
    sent through the window's peer exactly as the platform sends them: hit testing, hover,
    mouse listeners (the editor's MIDI-learn listener among them) and drag tracking all run.
    The display's real pointer is moved along (hover asks where it is), so an `OnScreen` holds a
    lock that keeps test programs running side by side on one display from moving it at the same
    time. Events are handled at once; the message loop is not run. */
class OnScreen
{
public:
    explicit OnScreen (juce::Component& content)
    {
        pointerLock.enter();
        host.setBounds (50, 50, std::max (1, content.getRight()), std::max (1, content.getBottom()));
        host.addAndMakeVisible (content);
        host.setOpaque (true);
        host.addToDesktop (0);
        host.setVisible (true);
        leave();
    }

    ~OnScreen()
    {
        leave();
        juce::ModifierKeys::currentModifiers = {};
        host.removeFromDesktop();
        host.removeAllChildren();
    }

    juce::Component& window() { return host; }
    juce::ComponentPeer* peer() { return host.getPeer(); }

    /** Presses the buttons in `mods` at a point local to `target`. */
    void press (juce::Component& target, juce::Point<float> local, juce::ModifierKeys mods) { send (target, local, mods); }

    /** Moves to a point local to `target` with the buttons in `mods` still held. */
    void dragTo (juce::Component& target, juce::Point<float> local, juce::ModifierKeys mods) { send (target, local, mods); }

    /** Lets go of every button at a point local to `target`, keeping the keyboard modifiers. */
    void release (juce::Component& target, juce::Point<float> local, juce::ModifierKeys mods)
    {
        send (target, local, mods.withoutMouseButtons());
    }

    /** Moves without any button (hover). */
    void move (juce::Component& target, juce::Point<float> local) { send (target, local, {}); }

    void click (juce::Component& target, juce::Point<float> local, juce::ModifierKeys mods)
    {
        press (target, local, mods);
        release (target, local, mods);
    }

    /** Press, drag to `local + by` in `steps` moves, release. */
    void drag (juce::Component& target, juce::Point<float> local, juce::Point<float> by, juce::ModifierKeys mods, int steps = 4)
    {
        press (target, local, mods);
        for (int i = 1; i <= steps; ++i)
            dragTo (target, local + by * ((float) i / (float) steps), mods);
        release (target, local + by, mods);
    }

private:
    /** The pointer moves away, so the next event starts afresh (the framework ignores a move to
        where the pointer already is, even on another window). */
    void leave() { send (host, { -1000.0f, -1000.0f }, {}); }

    void send (juce::Component& target, juce::Point<float> local, juce::ModifierKeys mods)
    {
        auto* p = peer();
        if (p == nullptr)
        {
            ADD_FAILURE() << "no window: run this test under xvfb-run";
            return;
        }
        juce::ModifierKeys::currentModifiers = mods;
        const auto inWindow = host.getLocalPoint (&target, local);
        juce::Desktop::setMousePosition (host.localPointToGlobal (inWindow).roundToInt());
        // Far apart in time, so no two presses ever make a double click.
        time += 1000;
        p->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    juce::InterProcessLock pointerLock { "keld-tests-pointer" + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) };
    juce::Component host;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace keld::test::ui
