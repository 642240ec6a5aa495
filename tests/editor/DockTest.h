#pragma once
// The RANDOM dock's and the RESET panel's tests in the window: the editor on a processor, the whole
// sound (both value arrays and the held state) read and compared at once, and a sound away from
// every default to start from.

#include "editor/EditorTest.h"
#include "editor/SoundParts.h"
#include "look/MenuSteps.h"

namespace keld::test
{
/** Everything a roll or a reset may change. */
struct Sound
{
    keld::tarn::Values tower;
    keld::rowandel::Values harp;
    KeldTarnProcessor::Held held;
};

inline Sound soundOf (KeldTarnProcessor& p)
{
    return { keld::tarn::ui::plainValues (p.towerParams), keld::tarn::ui::plainValues (p.harpParams), p.currentHeld };
}

inline ::testing::AssertionResult sameHeld (const KeldTarnProcessor::Held& a, const KeldTarnProcessor::Held& b)
{
    if (a.name != b.name || a.factory != b.factory)
        return ::testing::AssertionFailure() << "names differ";
    if (! (a.material == b.material))
        return ::testing::AssertionFailure() << "the tower's material differs";
    if (a.townFromClip != b.townFromClip || a.clip != b.clip)
        return ::testing::AssertionFailure() << "the town's clip differs";
    if (! (a.lanes == b.lanes) || a.harpClip != b.harpClip)
        return ::testing::AssertionFailure() << "the harp's lanes differ";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult sameSound (const Sound& a, const Sound& b)
{
    for (size_t i = 0; i < a.tower.size(); ++i)
        if (std::abs (a.tower[i] - b.tower[i]) > 1e-5f)
            return ::testing::AssertionFailure() << keld::tarn::getParamSpec ((int) i).name << ": " << a.tower[i]
                                                 << " and " << b.tower[i];
    for (size_t i = 0; i < a.harp.size(); ++i)
        if (std::abs (a.harp[i] - b.harp[i]) > 1e-5f)
            return ::testing::AssertionFailure() << "HARP " << keld::rowandel::getParamSpec ((int) i).name << ": "
                                                 << a.harp[i] << " and " << b.harp[i];
    return sameHeld (a.held, b.held);
}

/** A value of a row away from its default, inside its range. */
inline float awayFrom (const keld::ParamSpec& s)
{
    if (s.kind == keld::ParamKind::real)
        return s.defaultValue < (s.min + s.max) / 2 ? (s.defaultValue + s.max) / 2 : (s.defaultValue + s.min) / 2;
    return s.defaultValue + 1 <= s.max ? s.defaultValue + 1 : s.defaultValue - 1;
}

class DockTest : public EditorTest
{
protected:
    KeldTarnEditor& e = open();

    int steps() { return processor().undoManager.getUndoDescriptions().size(); }
    juce::String newest() { return newestUndoLabel (processor().undoManager); }

    /** Whatever was changed becomes a finished step, as the end of an earlier gesture would. */
    void settle()
    {
        processor().apvts.copyState();
        processor().undoManager.beginNewTransaction();
    }

    void setInstrument (int instrument)
    {
        setTower (processor(), keld::tarn::rowInstrument, (float) instrument);
        settle();
    }

    /** Every parameter (but INSTRUMENT and the harp's performance keys) away from its default, and
        a material and lanes of a clip's: a sound every part of a reset or roll shows up in. */
    void farFromDefaults()
    {
        auto& p = processor();
        for (int row = 0; row < keld::tarn::numParams; ++row)
            if (row != keld::tarn::rowInstrument)
                setTower (p, row, awayFrom (keld::tarn::getParamSpec (row)));
        for (int row = 0; row < keld::rowandel::numParams; ++row)
            if (keld::rowandel::getParamSpec (row).kind != keld::ParamKind::momentary)
                setHarp (p, row, awayFrom (keld::rowandel::getParamSpec (row)));

        auto& m = p.currentHeld.material;
        m.town = { { 50, 53, 57 }, { 45, 48, 52 } };
        m.bells = { 60, 64, 67 };
        for (auto& card : m.cards)
        {
            card.length = 8;
            card.steps[2] = keld::tarn::Card::over;
        }
        for (auto& clip : m.ringerClips)
            clip = { { keld::tarn::ClipNote { 0.0, 1.0, 62, 90 } }, 4.0 };
        m.myTouch = "PPB";
        p.currentHeld.townFromClip = true;
        p.currentHeld.clip = "groove";
        for (int lane = 0; lane < keld::rowandel::numLanes; ++lane)
            for (int step = 0; step < keld::rowandel::stepsPerLane; step += 3)
                p.currentHeld.lanes.at (lane, step) = lane == keld::rowandel::laneRatchet ? 2.0f : 1.0f;
        p.postHeld();
        settle();
    }
};
} // namespace keld::test
