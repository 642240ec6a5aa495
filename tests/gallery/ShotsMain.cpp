// The shots program: renders every view registered in tests/gallery/ in both skins into PNG files.
//   keld_shots <output folder>
#include "gallery/Gallery.h"
#include "look/LookAndFeel.h"

#include <algorithm>
#include <iostream>

namespace
{
// Paints the whole view into a new image scaled up by `scale`, so a 400x300 view at 1.75 gives a
// 700x525 image; the transform lets the view paint in its own coordinates, and each side is at
// least 1 pixel, so a view of zero size still yields an image.
juce::Image render (juce::Component& view, float scale)
{
    const int w = juce::roundToInt ((float) view.getWidth() * scale);
    const int h = juce::roundToInt ((float) view.getHeight() * scale);
    juce::Image image (juce::Image::ARGB, std::max (1, w), std::max (1, h), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    view.paintEntireComponent (g, false);
    return image;
}

juce::File fileFor (const juce::File& folder, const std::string& name, float scale)
{
    const int percent = (int) std::lround (scale * 100.0f);
    return folder.getChildFile (juce::String (name) + (percent == 100 ? juce::String() : "@" + juce::String (percent)) + ".png");
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // Deleted first because a juce::FileOutputStream on an existing file writes at its end, which
    // would leave the old image's bytes in front.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

int renderAll (const juce::File& root, keld::tarn::LookAndFeel& look)
{
    auto views = keld::gallery::views();
    // Sorted by name so that the printed list comes out in the same order on every run.
    std::sort (views.begin(), views.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });
    int failures = 0;
    for (auto skin : { keld::tarn::Skin::keld, keld::tarn::Skin::space })
    {
        // The skin is switched and the colours applied before any view of this pass is made, so
        // each view is built and painted in this skin.
        keld::tarn::setCurrentSkin (skin);
        look.applyColours();
        const auto folder = root.getChildFile (skin == keld::tarn::Skin::space ? "space" : "keld");
        folder.createDirectory();
        for (const auto& view : views)
        {
            auto component = view.make();
            // A width or height of zero keeps whatever size the view gives itself.
            if (view.width > 0 && view.height > 0)
                component->setSize (view.width, view.height);
            component->setVisible (true);
            for (float scale : view.scales)
            {
                const auto file = fileFor (folder, view.name, scale);
                if (writePng (render (*component, scale), file))
                    std::cout << file.getFullPathName() << "\n";
                else
                {
                    std::cerr << "could not write " << file.getFullPathName() << "\n";
                    // A failed write is counted and the remaining views still render.
                    ++failures;
                }
            }
        }
    }
    return failures;
}
} // namespace

int main (int argc, char** argv)
{
    // Exits with 2 on wrong usage, with 1 when the folder cannot be made or any image failed, and
    // with 0 otherwise.
    if (argc != 2)
    {
        std::cerr << "usage: keld_shots <output folder>\n";
        return 2;
    }
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! root.createDirectory())
    {
        std::cerr << "cannot create " << root.getFullPathName() << "\n";
        return 1;
    }

    // JUCE's GUI side must be running before the look and the views are made.
    juce::ScopedJuceInitialiser_GUI gui;
    keld::tarn::LookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    const int failures = renderAll (root, look);
    // Cleared while `look` is still alive, since it is destroyed at the end of this scope.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    keld::tarn::setCurrentSkin (keld::tarn::Skin::space);
    return failures == 0 ? 0 : 1;
}
