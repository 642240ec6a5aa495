// Drawing on a ringer's loom card from the window: one step turned, the whole card filled, or its
// length changed. Each edit starts from the card the ringer shows (a woven pattern, EUCLID, its
// clip's rhythm or its own), stores the result as the ringer's own card and sets its CARD to MINE,
// as one named undo step that takes both back.

#include "processor/PluginProcessor.h"

#include "processor/UndoSteps.h"

#include <algorithm>

namespace
{
juce::String cardName (int ringer)
{
    return "CARD " + keld::tarn::ringerLetter (ringer);
}

/** The words for a step's value, and for a fill's. */
const char* stepWord (std::uint8_t value)
{
    static const char* const words[] = { "UNDER", "OVER", "KNOT" };
    return words[std::min<int> (value, 2)];
}

const char* fillWord (std::uint8_t value)
{
    static const char* const words[] = { "CLEAR", "ALL OVER", "ALL KNOTS" };
    return words[std::min<int> (value, 2)];
}
} // namespace

keld::tarn::Card KeldTarnProcessor::shownCard (int ringer) const
{
    using namespace keld::tarn;
    const int r = juce::jlimit (0, numRingers - 1, ringer);
    const auto value = [this, r] (int field) { return (int) towerRaw[(size_t) ringerRow (r, field)]->load(); };
    return makeCard ((CardKind) value (fieldCard), value (fieldPulses), value (fieldSteps), value (fieldRotate),
                     currentHeld.material.cards[(size_t) r]);
}

void KeldTarnProcessor::editCardStep (int ringer, int step)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const int r = juce::jlimit (0, keld::tarn::numRingers - 1, ringer);
    auto card = shownCard (r);
    if (step < 0 || step >= card.length)
        return;

    // UNDER becomes OVER, OVER becomes KNOT, KNOT becomes UNDER.
    auto& value = card.steps[(size_t) step];
    value = value >= keld::tarn::Card::knot ? (std::uint8_t) keld::tarn::Card::under : (std::uint8_t) (value + 1);

    makeOwnCard (r, card, cardName (r) + "  STEP " + juce::String (step + 1) + "  " + stepWord (value));
}

void KeldTarnProcessor::fillCard (int ringer, juce::uint8 value)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const int r = juce::jlimit (0, keld::tarn::numRingers - 1, ringer);
    const auto fill = (std::uint8_t) std::min<int> (value, keld::tarn::Card::knot);
    auto card = shownCard (r);
    std::fill_n (card.steps.begin(), std::clamp (card.length, 0, keld::tarn::Card::maxSteps), fill);

    makeOwnCard (r, card, cardName (r) + "  " + fillWord (fill));
}

void KeldTarnProcessor::setCardLength (int ringer, int length)
{
    JUCE_ASSERT_MESSAGE_THREAD

    using keld::tarn::Card;
    const int r = juce::jlimit (0, keld::tarn::numRingers - 1, ringer);
    const int wanted = juce::jlimit (1, Card::maxSteps, length);
    auto card = shownCard (r);
    const int old = juce::jlimit (1, Card::maxSteps, card.length);

    // Added steps repeat the pattern; cut steps become UNDER, as every step past a card's length is.
    for (int i = old; i < wanted; ++i)
        card.steps[(size_t) i] = card.steps[(size_t) (i % old)];
    for (int i = wanted; i < Card::maxSteps; ++i)
        card.steps[(size_t) i] = Card::under;
    card.length = wanted;

    makeOwnCard (r, card, cardName (r) + "  " + juce::String (wanted) + " STEPS");
}

void KeldTarnProcessor::makeOwnCard (int ringer, const keld::tarn::Card& card, const juce::String& label)
{
    const Held before = currentHeld;
    currentHeld.material.cards[(size_t) ringer] = card;

    auto values = currentTowerValues();
    values[(size_t) keld::tarn::ringerRow (ringer, keld::tarn::fieldCard)] = (float) keld::tarn::CardKind::mine;

    // Anything still waiting in the tree belongs to the step before this one.
    flushParametersToUndo();
    undoManager.beginNewTransaction (keld::tarn::undo::stepName (label));
    applyValues (values);
    addHeldStep (before);
}
