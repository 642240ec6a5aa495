/*
 * Checks KeldTarnProcessor::Held: the defaults of a fresh one, and that a new processor's current
 * and roll states equal them. It also checks that copying and assigning, self-assignment included,
 * carry every field and every clip note while leaving the copies apart. expectSameHeld compares
 * the states field by field. busyHeld builds a state far from the defaults, with 512 notes in each
 * of four ringer clips.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

using Held = KeldTarnProcessor::Held;

namespace
{
// Each field is compared on its own so a failure names it; ringer clip notes are compared only
// through material's ==.
void expectSameHeld (const Held& a, const Held& b)
{
    EXPECT_EQ (a.name, b.name);
    EXPECT_EQ (a.factory, b.factory);
    EXPECT_TRUE (a.material == b.material);
    EXPECT_EQ (a.townFromClip, b.townFromClip);
    EXPECT_EQ (a.clip, b.clip);
    EXPECT_TRUE (a.lanes == b.lanes);
    EXPECT_EQ (a.harpClip, b.harpClip);
}

/** A held state with every field away from its default and four full ringer clips. */
std::unique_ptr<Held> busyHeld()
{
    auto h = std::make_unique<Held>();
    h->name = "Sodium Light";
    h->factory = 148;
    h->townFromClip = true;
    h->clip = "bells of st clement";
    h->harpClip = "lanes clip";
    h->material.town = { { 50, 53, 57, 60 }, {}, { 48 } };
    h->material.bells = { 72, 67, 64 };
    h->material.myTouch = "PPBS";
    for (int r = 0; r < 4; ++r)
    {
        auto& clip = h->material.ringerClips[(size_t) r];
        clip.beats = 37.5;
        for (int n = 0; n < 512; ++n)
            clip.notes.push_back ({ n * 0.0625, 0.125 + r, (n * 7 + r) % 128, 1 + n % 127 });
    }
    for (int step = 0; step < 32; ++step)
        h->lanes.at (keld::rowandel::laneVelocity, step) = (float) step / 32.0f;
    return h;
}
} // namespace

TEST (HeldState, DefaultsOfAFreshHeld)
{
    const Held h;
    EXPECT_EQ (h.name, "INIT");
    EXPECT_EQ (h.factory, 0);
    EXPECT_TRUE (h.material == keld::tarn::Material::makeDefault());
    const std::vector<std::vector<int>> town { { 57, 60, 64 }, { 53, 57, 60 }, { 48, 52, 55 }, { 55, 59, 62 } };
    EXPECT_EQ (h.material.town, town);
    EXPECT_TRUE (h.material.bells.empty());
    EXPECT_FALSE (h.townFromClip);
    EXPECT_TRUE (h.clip.isEmpty());
    EXPECT_TRUE (h.harpClip.isEmpty());

    // Expected values for lanes 0 to 6 in order, the same on all 32 steps.
    const float lanes[7] = { 0.0f, 0.0f, 0.75f, 0.5f, 1.0f, 1.0f, 0.0f };
    for (int lane = 0; lane < 7; ++lane)
        for (int step = 0; step < 32; ++step)
            EXPECT_EQ (h.lanes.at (lane, step), lanes[lane]) << lane << "/" << step;
}

TEST (HeldState, FreshProcessorReportsProgramZeroNamedInit)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto proc = std::make_unique<KeldTarnProcessor>();
    EXPECT_EQ (proc->getCurrentProgram(), 0);
    expectSameHeld (proc->currentHeld, Held {});
    expectSameHeld (proc->rollHeld, Held {});
}

TEST (HeldState, AssigningToItselfChangesNothing)
{
    auto h = busyHeld();
    const auto before = std::make_unique<Held> (*h);
    Held& alias = *h;
    *h = alias;
    expectSameHeld (*h, *before);
    EXPECT_EQ (h->material.ringerClips[3].notes.size(), 512u);
}

TEST (HeldState, CopiesCarryEveryClipNoteAndStayApart)
{
    auto original = busyHeld();
    auto copy = std::make_unique<Held> (*original);
    expectSameHeld (*copy, *original);
    for (int r = 0; r < 4; ++r)
    {
        ASSERT_EQ (copy->material.ringerClips[(size_t) r].notes.size(), 512u);
        EXPECT_EQ (copy->material.ringerClips[(size_t) r].beats, 37.5);
        EXPECT_EQ (copy->material.ringerClips[(size_t) r].notes[511].note, (511 * 7 + r) % 128);
    }

    // Assignment over a different state, then changes to the copy leave the original alone.
    auto assigned = std::make_unique<Held>();
    *assigned = *original;
    expectSameHeld (*assigned, *original);

    // Edits to the copy only; the original keeps note 0 (0 × 7 + 0), its three town chords, lane 0
    // at 0 and its name.
    copy->material.ringerClips[0].notes[0].note = 1;
    copy->material.town.clear();
    copy->lanes.at (0, 0) = 12.0f;
    copy->name = "Other";
    EXPECT_EQ (original->material.ringerClips[0].notes[0].note, 0);
    EXPECT_EQ (original->material.town.size(), 3u);
    EXPECT_EQ (original->lanes.at (0, 0), 0.0f);
    EXPECT_EQ (original->name, "Sodium Light");
}
