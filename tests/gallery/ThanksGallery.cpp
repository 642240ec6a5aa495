// Gallery views of the thanks page over the window at three moments of its fade: the first lines
// coming in, half the names in, and everything in with the footer (a name under the pointer).
#include "editor/EditorRig.h"
#include "gallery/Gallery.h"

namespace
{
std::unique_ptr<juce::Component> makeThanks (float clock, bool hover)
{
    keld::test::keepCurrentSkin();
    auto rig = std::make_unique<keld::test::EditorOnProcessor>();
    auto& editor = rig->open (1000);
    editor.timerCallback();
    editor.nameSpot.onClick();
    auto& page = editor.thanksPage;
    page.stopTimer();
    page.clock = clock;
    if (hover)
        for (size_t i = 0; i < page.items.size(); ++i)
            if (page.items[i].text == "CHANGE RINGERS EVERYWHERE")
                page.hovered = (int) i;
    return rig;
}

const keld::gallery::Registration opening { { "thanks-page-0-6s", 0, 0, { 1.0f }, [] { return makeThanks (0.6f, false); } } };
const keld::gallery::Registration halfway { { "thanks-page-1-3s", 0, 0, { 1.0f }, [] { return makeThanks (1.3f, false); } } };
const keld::gallery::Registration settled { { "thanks-page-3s", 0, 0, { 1.0f, 1.75f }, [] { return makeThanks (3.0f, true); } } };
} // namespace
