#pragma once
// The screenshot gallery: `./build.sh shots` renders every registered view in both skins, headless,
// into build/shots/<skin>/<name>.png (and <name>@<percent>.png for other scales) and prints the
// paths. It is for looking at, never a golden-image test.
//
// To add views, add a .cpp file to tests/gallery/ (the shots program takes every file there) that
// registers them at start-up:
//
//     #include "gallery/Gallery.h"
//     namespace {
//     const keld::gallery::Registration harpPage { { "harp-page", 1000, 640, { 0.7f, 1.0f, 1.75f },
//         [] { return std::make_unique<HarpPageForTheGallery>(); } } };
//     }
//
// `make` runs after the skin is set and the look installed as the default, so a view is built
// exactly as the window would build it in that skin. A view that needs the processor makes its
// own (HOME points at a fresh temporary folder while the program runs).

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace keld::gallery
{
struct View
{
    std::string name;                // the file name's stem: lower case, words joined by '-'
    int width = 0, height = 0;       // the size to render at; 0 keeps the size `make` gave it
    std::vector<float> scales { 1.0f }; // rendered at each scale (0.7, 1.0, 1.75 for the window)
    std::function<std::unique_ptr<juce::Component>()> make;
};

inline std::vector<View>& views()
{
    static std::vector<View> all;
    return all;
}

/** Registers a view when the program starts; keep one as a file-level constant. */
struct Registration
{
    explicit Registration (View view) { views().push_back (std::move (view)); }
};
} // namespace keld::gallery
