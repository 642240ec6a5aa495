// Gallery views of the whole window: the editor over a processor that plays a held chord, at
// 70 %, 100 % and 175 %.
#include "editor/EditorRig.h"
#include "gallery/Gallery.h"

namespace
{
// Builds the whole editor over a fresh processor playing a busy tower chord, opened at the given
// window width, and returns the rig that holds both, so the processor lives as long as the view.
// Four views are registered, at widths 700, 1000 and 1750, plus one at 1000 with the harp
// instrument.
std::unique_ptr<juce::Component> makeWindow (int width, int instrument = keld::tarn::instrumentTower)
{
    keld::test::keepCurrentSkin();
    auto rig = std::make_unique<keld::test::EditorOnProcessor>();
    keld::test::playBusyTower (rig->processor, 1800);
    keld::test::setTower (rig->processor, keld::tarn::rowInstrument, (float) instrument);
    auto& editor = rig->open (width);
    editor.timerCallback();
    return rig;
}

// Width and height 0 keep the size the editor opened at, so the width passed to makeWindow alone
// sets each view's scale.
const keld::gallery::Registration window70 { { "editor-window-070", 0, 0, { 1.0f }, [] { return makeWindow (700); } } };
const keld::gallery::Registration window100 { { "editor-window-100", 0, 0, { 1.0f }, [] { return makeWindow (1000); } } };
const keld::gallery::Registration harp100 { { "editor-window-harp", 0, 0, { 1.0f },
                                             [] { return makeWindow (1000, keld::tarn::instrumentHarp); } } };
const keld::gallery::Registration window175 { { "editor-window-175", 0, 0, { 1.0f }, [] { return makeWindow (1750); } } };
} // namespace
