// Every factory preset played through the real harp engine: two bars over one fixed chord.
// Each must sound, and no two may play the same notes at the same times.
#include "harp/FactoryPresets.h"
#include "harp/HarpRig.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

namespace
{
using keld::rowandel::test::HarpRig;

using NoteEvent = std::tuple<std::int64_t, bool, int, int, int>; // sample, on, channel, note, velocity

std::vector<NoteEvent> render (const keld::rowandel::Preset& preset)
{
    HarpRig rig (48000.0);
    rig.values = preset.values;
    rig.values[keld::rowandel::rowTempo] = 120.0f; // the processor hands the harp one tempo
    rig.harp().lanes = preset.lanes;

    // A minor seventh chord, held from the start for two bars of 4/4 at 120 BPM.
    rig.chordOn (0, { 57, 60, 64, 67 }, 100);
    rig.run (2 * 4 * 24000, 512);

    std::vector<NoteEvent> notes;
    for (const auto& e : rig.out)
        if (e.isNoteOn() || e.isNoteOff())
            notes.emplace_back (e.sample, e.isNoteOn(), e.message.getChannel(), e.message.getNoteNumber(),
                                e.isNoteOn() ? (int) e.message.getVelocity() : 0);
    return notes;
}

TEST (HarpFactoryPresetsPlayed, EveryPresetSoundsAndEachPlaysItsOwnNotes)
{
    const auto& presets = keld::rowandel::getFactoryPresets();
    ASSERT_EQ (presets.size(), 110u);

    std::map<std::vector<NoteEvent>, size_t> seen;
    for (size_t i = 1; i < presets.size(); ++i)
    {
        const auto notes = render (presets[i]);
        int noteOns = 0;
        for (const auto& n : notes)
            noteOns += std::get<1> (n) ? 1 : 0;

        EXPECT_GT (noteOns, 0) << i << " " << presets[i].name << " plays nothing";

        const auto [it, inserted] = seen.emplace (notes, i);
        EXPECT_TRUE (inserted) << i << " " << presets[i].name << " plays exactly what "
                               << it->second << " " << presets[it->second].name << " plays";
    }
}
} // namespace
