/*
 * Turns a release on the spot into a call of `onClick`, but skips popup-menu clicks and releases
 * that end outside the spot.
 */
#include "look/NameSpot.h"

#include "look/PopupClick.h"

namespace keld::thanks
{
NameSpot::NameSpot() = default;
NameSpot::~NameSpot() = default;

void NameSpot::mouseUp (const juce::MouseEvent& e)
{
    if (keld::tarn::ui::isPopupClick (e))
        return;
    if (getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}
} // namespace keld::thanks
