#include "harp_ui/HoldKey.h"

#include "look/PopupClick.h"

namespace keld::rowandel::ui
{
HoldKey::HoldKey (const juce::String& text)
    : Learnable<juce::TextButton> (text)
{
}

HoldKey::~HoldKey()
{
    if (held)
        hold (false);
}

void HoldKey::mouseDown (const juce::MouseEvent& e)
{
    if (! keld::tarn::ui::isPopupClick (e))
        hold (true);
}

void HoldKey::mouseDrag (const juce::MouseEvent&)
{
}

void HoldKey::mouseUp (const juce::MouseEvent&)
{
    // The press decides for the whole gesture: a key pressed plainly is let go even when ctrl went
    // down meanwhile (it would stay held otherwise), and a popup press has nothing to let go.
    if (held)
        hold (false);
}

void HoldKey::hold (bool down)
{
    held = down;
    if (onHold)
        onHold (down);
}
} // namespace keld::rowandel::ui
