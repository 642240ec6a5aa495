// The harp's step voicing: ratchets and their spacing and fade, the strum, the five ornaments,
// velocity and gate shaped by the lanes and the arc, the two hands, and the FREEZE record.

#include "harp/Engine.h"
#include "harp/StepRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace keld::rowandel;

namespace
{
using namespace keld::rowandel::steptest;

/** One sent note: start within its step, note, velocity, channel and length (from its note-off). */
struct Played
{
    // Samples from the start of the step to the note-on, so a note at sample 13500 in step 2 of a
    // 6000-sample step has offset 1500.
    int offset = 0;
    int note = 0;
    int velocity = 0;
    int channel = 1;
    // Stays -1 when playedInStep finds no matching note-off after the note-on in the recorded
    // MIDI.
    int length = -1;

    // Compares all five fields, which lets the ornament test check each whole note at once.
    bool operator== (const Played&) const = default;
};

// Lets gtest print a Played in failure messages, as (offset, note, velocity, ch channel, length).
std::ostream& operator<< (std::ostream& os, const Played& p)
{
    return os << "(" << p.offset << ", " << p.note << ", " << p.velocity << ", ch " << p.channel << ", " << p.length << ")";
}

/** The notes of step k with their lengths, in the order sent. */
std::vector<Played> playedInStep (const StepRig& rig, std::int64_t k)
{
    // Step k covers samples [k·n, (k+1)·n); with n = 6000, step 2 runs from 12000 up to but not
    // including 18000.
    const std::int64_t n = rig.samplesPerStep();
    std::vector<Played> r;
    for (size_t i = 0; i < rig.midi.size(); ++i)
    {
        const auto& m = rig.midi[i];
        // Only note-ons that begin inside the step count; a note that starts there but ends in a
        // later step is still kept, with its full length.
        if (! m.on || m.at < k * n || m.at >= (k + 1) * n)
            continue;
        Played p { (int) (m.at - k * n), m.note, m.velocity, m.channel, -1 };
        // Pairs the note-on with the first later note-off of the same note and channel, so each
        // repeated hit of one note takes the off that follows it.
        for (size_t j = i + 1; j < rig.midi.size(); ++j)
            if (! rig.midi[j].on && rig.midi[j].note == m.note && rig.midi[j].channel == m.channel)
            {
                p.length = (int) (rig.midi[j].at - m.at);
                break;
            }
        r.push_back (p);
    }
    return r;
}

/** Plays one more step, then a few silent ones so every note of it has ended. */
std::vector<Played> playOne (StepRig& rig)
{
    // Read before step() advances nextStep, so the window read afterwards is the step just played.
    const auto k = rig.nextStep;
    rig.step();
    // The row values are copied and REST is forced on for the trailing steps, so those steps add
    // no notes and only late note-offs arrive; restoring the copy keeps the test's settings for
    // any later step.
    const auto kept = rig.v;
    rig.v[rowRest] = 1.0f;
    // Three rest steps let lengths reach up to three steps past the played step's end, which
    // covers the GATE 2 cases (12000 samples from a 6000-sample step).
    rig.steps (3);
    rig.v = kept;
    return playedInStep (rig, k);
}

// Pulls one column out of a list of notes through a pointer to member, such as &Played::offset, so
// it can be compared against a plain vector.
std::vector<int> field (const std::vector<Played>& notes, int Played::*member)
{
    std::vector<int> r;
    for (const auto& p : notes)
        r.push_back (p.*member);
    return r;
}

// ---------------------------------------------------------------------------------------------

TEST (HarpVoicing, RatchetsSpaceTheirHitsByTheShape)
{
    struct Case
    {
        const char* name;
        int hits;
        float shape;
        double stepBeats;
        float gate;
        std::vector<int> starts;
        std::vector<int> lengths;
    };
    // A step of 0.125 beats is 3000 samples and 0.25 is 6000. Expected lengths are GATE times the
    // gap to the next hit or to the step end, truncated: shape 1 puts hit 2 at 4242, so 0.5 × 4242
    // = 2121 and 0.5 × (6000 − 4242) = 879; at GATE 0.25 the gaps 2251, 1424, 1220, 1105 give 562,
    // 356, 305, 276. At GATE 1 a hit lasts 920 of its 1000 gap, leaving a space before the next
    // hit.
    const std::vector<Case> cases {
        { "3 even hits of a 3000 step, GATE 1", 3, 0.0f, 0.125, 1.0f, { 0, 1000, 2000 }, { 920, 920, 920 } },
        { "3 even hits, GATE 0.5", 3, 0.0f, 0.125, 0.5f, { 0, 1000, 2000 }, { 500, 500, 500 } },
        { "2 even hits", 2, 0.0f, 0.25, 0.5f, { 0, 3000 }, { 1500, 1500 } },
        { "4 even hits", 4, 0.0f, 0.25, 0.5f, { 0, 1500, 3000, 4500 }, { 750, 750, 750, 750 } },
        { "2 hits crowded late (shape 1)", 2, 1.0f, 0.25, 0.5f, { 0, 4242 }, { 2121, 879 } },
        { "2 hits crowded early (shape -1)", 2, -1.0f, 0.25, 0.5f, { 0, 1500 }, { 750, 2250 } },
        { "1 hit: the gate length", 1, 0.0f, 0.25, 0.5f, { 0 }, { 3000 } },
        { "1 hit, GATE 2: longer than the step", 1, 0.0f, 0.25, 2.0f, { 0 }, { 12000 } },
        { "4 hits crowded late (shape 0.5), GATE 0.25", 4, 0.5f, 0.25, 0.25f, { 0, 2251, 3675, 4895 }, { 562, 356, 305, 276 } },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh rig, so no step count or lane position carries over from one case
        // to the next.
        StepRig rig;
        rig.q = c.stepBeats;
        rig.hold ({ 60 });
        rig.v[rowGate] = c.gate;
        rig.v[rowRatchetShape] = c.shape;
        // A lane of one value gives every step the same number of hits.
        rig.setLane (laneRatchet, { (float) c.hits });
        const auto notes = playOne (rig);
        EXPECT_EQ (show (field (notes, &Played::offset)), show (c.starts)) << c.name;
        EXPECT_EQ (show (field (notes, &Played::length)), show (c.lengths)) << c.name;
    }
}

TEST (HarpVoicing, VelocityComesFromTheKeyOrVelocityAndIsShapedByTheLaneAndTheFade)
{
    struct Case
    {
        const char* name;
        int hits;
        float fade;
        bool fixed;
        int velocity; // the key's, or VELOCITY when fixed
        float lane;
        std::vector<int> expected;
    };
    // Lane 0.75 leaves the velocity unchanged, 1.0 raises it by a third (90 → 120) and 0.375
    // halves it, and the result is held to 1..127. Each later hit drops by fade/hits of the first:
    // 4 hits at fade 0.25 give 100, 93.75, 87.5, 81.25, sent as 100, 94, 88, 81.
    const std::vector<Case> cases {
        { "2 hits, fade 1", 2, 1.0f, false, 100, 0.75f, { 100, 50 } },
        { "4 hits, fade 0.25", 4, 0.25f, false, 100, 0.75f, { 100, 94, 88, 81 } },
        { "2 hits, fade 0.5, fixed 102 (76.5 to even)", 2, 0.5f, true, 102, 0.75f, { 102, 76 } },
        { "3 hits, no fade", 3, 0.0f, false, 100, 0.75f, { 100, 100, 100 } },
        { "lane 1 is a third louder", 1, 0.25f, false, 90, 1.0f, { 120 } },
        { "lane 1 over 100 is held at 127", 1, 0.25f, false, 100, 1.0f, { 127 } },
        { "lane 0.375 is half", 1, 0.25f, true, 100, 0.375f, { 50 } },
        { "lane 0 is held at 1", 1, 0.25f, true, 100, 0.0f, { 1 } },
    };

    for (const auto& c : cases)
    {
        StepRig rig;
        // When VELOCITY is fixed, keys are pressed at 30, so a result following VELOCITY shows the
        // key's own velocity was ignored.
        rig.hold ({ 60 }, c.fixed ? 30 : c.velocity);
        // As the cases use it, row value 1 takes the fixed VELOCITY and 0 takes the key's
        // velocity.
        rig.v[rowVelMode] = c.fixed ? 1.0f : 0.0f;
        rig.v[rowVelocity] = (float) c.velocity;
        rig.v[rowRatchetFade] = c.fade;
        rig.setLane (laneRatchet, { (float) c.hits });
        rig.setLane (laneVelocity, { c.lane });
        EXPECT_EQ (show (field (playOne (rig), &Played::velocity)), show (c.expected)) << c.name;
    }
}

TEST (HarpVoicing, StrumSpreadsAChordAcrossEachHit)
{
    struct Case
    {
        const char* name;
        float strum;
        int hits;
        std::vector<int> starts;
        std::vector<int> lengths;
    };
    // Each hit here lasts 3000 samples of a 6000-sample step. The three notes start STRUM × hit
    // length / 3 apart (1000 at STRUM 1, 300 at 0.3, 500 for two 1500-sample hits) and all end
    // together at the hit's end, so each later note is shorter.
    const std::vector<Case> cases {
        { "STRUM 1", 1.0f, 1, { 0, 1000, 2000 }, { 3000, 2000, 1000 } },
        { "STRUM 0.3", 0.3f, 1, { 0, 300, 600 }, { 3000, 2700, 2400 } },
        { "STRUM 0", 0.0f, 1, { 0, 0, 0 }, { 3000, 3000, 3000 } },
        { "STRUM 1 over 2 hits", 1.0f, 2, { 0, 500, 1000, 3000, 3500, 4000 }, { 1500, 1000, 500, 1500, 1000, 500 } },
    };

    for (const auto& c : cases)
    {
        StepRig rig;
        // CHORD mode sends every held key on each hit.
        rig.v[rowMode] = (float) modeChord;
        rig.v[rowStrum] = c.strum;
        rig.hold ({ 60, 64, 67 });
        rig.setLane (laneRatchet, { (float) c.hits });
        const auto notes = playOne (rig);
        EXPECT_EQ (show (field (notes, &Played::offset)), show (c.starts)) << c.name;
        EXPECT_EQ (show (field (notes, &Played::length)), show (c.lengths)) << c.name;
    }

    // A single note under CHORD (role BASS) is not strummed and takes its ratchets plainly.
    StepRig rig;
    rig.v[rowMode] = (float) modeChord;
    rig.v[rowStrum] = 1.0f;
    rig.hold ({ 60, 64, 67 });
    // Note lane 1 makes the step play a single note instead of the whole chord.
    rig.setLane (laneNote, { 1.0f });
    rig.setLane (laneRatchet, { 2.0f });
    // Two plain hits of a 6000-sample step start at 0 and 3000, with no strum offsets between
    // them.
    EXPECT_EQ (show (field (playOne (rig), &Played::offset)), show ({ 0, 3000 }));
}

// ---------------------------------------------------------------------------------------------

TEST (HarpVoicing, EachOrnamentPlaysItsNotesAtTheirOffsets)
{
    // E4 as the bass of E G B, KEY C, MAJOR, velocity 100 (grace notes 82), GATE 0.5, 6000 samples.
    struct Case
    {
        const char* name;
        int ornament;
        float gate;
        std::vector<Played> notes;
    };
    // In C major, E4's lower scale neighbour is 62 and its upper one is 65. GRACE ends the main
    // note where the gate ends: 720 + 2280 = 3000 at GATE 0.5 and 720 + 5280 = 6000 at GATE 1.
    // TRILL notes are 1000 samples apart and TURN notes 1500 apart. Only the first sounding of the
    // main note keeps the key's 100; neighbours and repeats are sent at 82.
    const std::vector<Case> cases {
        { "GRACE", 1, 0.5f, { { 0, 62, 82, 1, 660 }, { 720, 64, 100, 1, 2280 } } },
        { "GRACE, GATE 1", 1, 1.0f, { { 0, 62, 82, 1, 660 }, { 720, 64, 100, 1, 5280 } } },
        { "MORDENT", 2, 0.5f, { { 0, 64, 100, 1, 900 }, { 1002, 65, 82, 1, 900 }, { 1998, 64, 82, 1, 1002 } } },
        { "TRILL", 3, 0.5f, { { 0, 64, 100, 1, 900 }, { 1000, 65, 82, 1, 900 }, { 2000, 64, 82, 1, 900 }, { 3000, 65, 82, 1, 900 }, { 4000, 64, 82, 1, 8 } } },
        { "TRILL, GATE 2", 3, 2.0f, { { 0, 64, 100, 1, 900 }, { 1000, 65, 82, 1, 900 }, { 2000, 64, 82, 1, 900 }, { 3000, 65, 82, 1, 900 }, { 4000, 64, 82, 1, 2000 } } },
        { "TURN", 4, 0.5f, { { 0, 65, 82, 1, 1320 }, { 1500, 64, 100, 1, 1320 }, { 3000, 62, 82, 1, 1320 }, { 4500, 64, 82, 1, 8 } } },
        { "PASSING", 5, 0.5f, { { 0, 64, 100, 1, 2760 }, { 3000, 65, 82, 1, 2760 } } },
        { "PASSING, GATE 0.25", 5, 0.25f, { { 0, 64, 100, 1, 1500 }, { 3000, 65, 82, 1, 1500 } } },
    };

    for (const auto& c : cases)
    {
        StepRig rig;
        // Note lane 1 then picks a single held key, and the expected notes show it is 64.
        rig.hold ({ 64, 67, 71 });
        rig.v[rowKey] = 0.0f;
        rig.v[rowScale] = (float) Scale::major;
        rig.v[rowGate] = c.gate;
        rig.setLane (laneNote, { 1.0f });
        rig.setLane (laneOrnament, { (float) c.ornament });
        const auto notes = playOne (rig);
        // Checked first, so a missing note fails here instead of the loop reading past the end.
        ASSERT_EQ (notes.size(), c.notes.size()) << c.name;
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ (notes[i], c.notes[i]) << c.name << " note " << i;
    }
}

TEST (HarpVoicing, OrnamentNeighboursStayInsideTheKeyboardAndTheScale)
{
    struct Case
    {
        const char* name;
        int key;       // the one held key
        int scale;
        int ornament;
        std::vector<int> notes;
    };
    // Neighbours are held to 0..127: a TRILL on 127 repeats 127, and a TURN on 0 plays its upper 2
    // and then 0 where a lower neighbour would go. Scale 20 gives no neighbours, and the TURN then
    // sends 127 and 0 around the main 64.
    const std::vector<Case> cases {
        { "TRILL on 127: the upper neighbour is 127", 127, (int) Scale::major, 3, { 127, 127, 127, 127, 127 } },
        { "TURN on 0: the lower neighbour is 0", 0, (int) Scale::major, 4, { 2, 0, 0, 0 } },
        { "GRACE in a pentatonic scale", 64, (int) Scale::majorPentatonic, 1, { 62, 64 } },
        { "MORDENT in a whole-tone scale", 60, (int) Scale::wholeTone, 2, { 60, 62, 60 } },
        { "TURN over a scale outside the table: no neighbours", 64, 20, 4, { 127, 64, 0, 64 } },
    };

    for (const auto& c : cases)
    {
        StepRig rig;
        rig.hold ({ c.key });
        rig.v[rowKey] = 0.0f;
        rig.v[rowScale] = (float) c.scale;
        rig.setLane (laneOrnament, { (float) c.ornament });
        EXPECT_EQ (show (field (playOne (rig), &Played::note)), show (c.notes)) << c.name;
    }

    // KEY ROOT follows the detected root: E G B is heard in E, so E MAJOR gives F# above E.
    StepRig rig;
    rig.hold ({ 64, 67, 71 });
    // Key row 12 is KEY ROOT; the same MORDENT under KEY C would have 65 above E, not 66.
    rig.v[rowKey] = 12.0f;
    rig.v[rowScale] = (float) Scale::major;
    rig.setLane (laneNote, { 1.0f });
    rig.setLane (laneOrnament, { 2.0f });
    EXPECT_EQ (show (field (playOne (rig), &Played::note)), show ({ 64, 66, 64 }));
}

TEST (HarpVoicing, PassingGoesTowardTheNextStringOrTheWayTheLineWent)
{
    struct Case
    {
        const char* name;
        int mode;
        std::vector<float> roles;
        std::vector<float> ornaments;
        std::vector<int> passing; // the passing note of each step, -1 for none
    };
    // With 60 64 67 under UP, the first passing note 62 lies toward the next string; where the
    // next string lies below, the passing note goes down instead. A BASS step goes the way earlier
    // steps moved, and up when no step has moved yet: 59 after a falling line, 62 after a rising
    // one.
    const std::vector<Case> cases {
        { "UP: toward the next string, down at the turn", modeUp, { 0 }, { 5 }, { 62, 65, 65, 62 } },
        { "DOWN", modeDown, { 0 }, { 5 }, { 65, 62, 62, 65 } },
        { "BASS before any direction: up", modeUp, { 1 }, { 5 }, { 62, 62 } },
        { "BASS after a falling line: down", modeDown, { 0, 0, 1 }, { 0, 0, 5 }, { -1, -1, 59 } },
        { "BASS after a rising line: up", modeUp, { 0, 0, 1 }, { 0, 0, 5 }, { -1, -1, 62 } },
    };

    for (const auto& c : cases)
    {
        StepRig rig;
        rig.hold ({ 60, 64, 67 });
        rig.v[rowMode] = (float) c.mode;
        rig.v[rowKey] = 0.0f;
        rig.v[rowScale] = (float) Scale::major;
        rig.setLane (laneNote, c.roles);
        rig.setLane (laneOrnament, c.ornaments);
        std::vector<int> passing;
        for (size_t i = 0; i < c.passing.size(); ++i)
        {
            const auto k = rig.nextStep;
            rig.step();
            const auto notes = playedInStep (rig, k);
            // A PASSING step sends its note and then the passing note; a step with ornament 0
            // sends one note and is recorded as -1.
            passing.push_back (notes.size() == 2 ? notes[1].note : -1);
        }
        EXPECT_EQ (show (passing), show (c.passing)) << c.name;
    }

    // standDown does not forget the direction.
    StepRig rig;
    // lastDirection is set to falling by hand, and standDown must leave it as it is.
    rig.e->lastDirection = -1;
    juce::MidiBuffer offs;
    rig.e->standDown (offs);
    EXPECT_EQ (rig.e->lastDirection, -1);
}

// ---------------------------------------------------------------------------------------------

TEST (HarpVoicing, TheArcShapesVelocityAndGate)
{
    struct Case
    {
        const char* name;
        double beat; // SWELL over one bar: 0 low, 1 middle, 2 high
        bool arcVelocity;
        bool arcGate;
        int velocity;
        int length;
    };
    // At ARC DEPTH 1, with a fixed velocity of 80 and a plain length of 3000 samples, the low
    // point gives 56 and 1200 and the high point gives 104 and 4800: velocity moves 24 and length
    // 1800 each way from the middle. Turning one switch off keeps that value plain while the other
    // is still shaped.
    const std::vector<Case> cases {
        { "low point", 0.0, true, true, 56, 1200 },
        { "middle", 1.0, true, true, 80, 3000 },
        { "high point", 2.0, true, true, 104, 4800 },
        { "low point, ARC VELOCITY off", 0.0, false, true, 80, 1200 },
        { "high point, ARC GATE off", 2.0, true, false, 104, 3000 },
    };

    for (const auto& c : cases)
    {
        StepRig rig;
        rig.hold ({ 60 });
        rig.v[rowVelMode] = 1.0f;
        rig.v[rowVelocity] = 80.0f;
        rig.v[rowArcOn] = 1.0f;
        rig.v[rowArcBars] = 0.0f;
        rig.v[rowArcDepth] = 1.0f;
        rig.v[rowArcOctaves] = 0.0f;
        rig.v[rowArcVelocity] = c.arcVelocity ? 1.0f : 0.0f;
        rig.v[rowArcGate] = c.arcGate ? 1.0f : 0.0f;
        // Beat 2 becomes step 8, and blockStart 8 × 6000 = 48000 puts the rig's clock at that
        // step's first sample.
        rig.nextStep = (std::int64_t) (c.beat * 4.0);
        rig.blockStart = rig.nextStep * 6000;
        const auto notes = playOne (rig);
        // One key and no ratchets give a single note.
        ASSERT_EQ (notes.size(), 1u) << c.name;
        EXPECT_EQ (notes[0].velocity, c.velocity) << c.name;
        EXPECT_EQ (notes[0].length, c.length) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------

TEST (HarpVoicing, TwoHandsSplitTheLineOntoTheirChannelsAndOctaves)
{
    struct Case
    {
        const char* name;
        int split;
        int leftChannel, leftOctave, channelOut;
        std::vector<int> keys;
        std::vector<float> octaveLane;
        bool octUp;
        std::vector<std::pair<int, int>> expected; // note, channel per step
    };
    const std::vector<Case> cases {
        { "LOW / HIGH over C3 E3 G3 C4: split at G3", 0, 2, -1, 1, { 48, 52, 55, 60 }, { 0 }, false,
          { { 36, 2 }, { 40, 2 }, { 55, 1 }, { 60, 1 } } },
        { "LOW / HIGH, left on 5 at its octave, right on 3", 0, 5, 0, 3, { 48, 52, 55, 60 }, { 0 }, false,
          { { 48, 5 }, { 52, 5 }, { 55, 3 }, { 60, 3 } } },
        { "LOW / HIGH with OCT +: the split is made before the shift", 0, 2, -1, 1, { 48, 52, 55, 60 }, { 0 }, true,
          { { 48, 2 }, { 52, 2 }, { 67, 1 }, { 72, 1 } } },
        { "LOW / HIGH, OCTAVE lane -2 and LEFT OCTAVE -2: held at 0", 0, 2, -2, 1, { 48, 52, 55, 60 }, { -2 }, false,
          { { 0, 2 }, { 4, 2 }, { 31, 1 }, { 36, 1 } } },
        { "INTERLOCK: by the step, whatever the note", 1, 2, -1, 1, { 60, 64, 67 }, { 0 }, false,
          { { 60, 1 }, { 52, 2 }, { 67, 1 }, { 48, 2 }, { 64, 1 }, { 55, 2 } } },
    };

    for (const auto& c : cases)
    {
        StepRig rig;
        // Each key is pressed straight into the engine's held set at velocity 100.
        for (int k : c.keys)
            rig.e->held.press (k, 100);
        rig.v[rowHandsOn] = 1.0f;
        rig.v[rowHandsSplit] = (float) c.split;
        rig.v[rowLeftChannel] = (float) c.leftChannel;
        rig.v[rowLeftOctave] = (float) c.leftOctave;
        rig.v[rowChannelOut] = (float) c.channelOut;
        rig.v[rowOctUp] = c.octUp ? 1.0f : 0.0f;
        rig.setLane (laneOctave, c.octaveLane);
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            const auto k = rig.nextStep;
            rig.step();
            // With no ratchet or chord set, each step must send exactly one note-on.
            const auto ons = rig.onsOfStep (k);
            ASSERT_EQ (ons.size(), 1u) << c.name;
            EXPECT_EQ (std::make_pair (ons[0].note, ons[0].channel), c.expected[i]) << c.name << " step " << i;
        }
    }

    // A chord splits note by note; a trill chooses the hand for each of its notes.
    StepRig chord;
    chord.v[rowMode] = (float) modeChord;
    chord.v[rowHandsOn] = 1.0f;
    chord.v[rowStrum] = 0.0f;
    chord.hold ({ 48, 52, 55, 60 });
    chord.step();
    std::vector<std::pair<int, int>> split;
    for (const auto& m : chord.onsOfStep (0))
        split.push_back ({ m.note, m.channel });
    // Each chord note goes to the hand of its own pitch: 48 and 52 drop an octave onto channel 2,
    // while 55 and 60 stay on channel 1.
    EXPECT_EQ (split, (std::vector<std::pair<int, int>> { { 36, 2 }, { 40, 2 }, { 55, 1 }, { 60, 1 } }));

    StepRig trill; // strings 48 52 54 60 split at 54; E3 trills with G3 in C major pentatonic
    trill.v[rowHandsOn] = 1.0f;
    trill.v[rowKey] = 0.0f;
    trill.v[rowScale] = (float) Scale::majorPentatonic;
    trill.hold ({ 48, 52, 54, 60 });
    trill.setLane (laneNote, { 2.0f });
    trill.setLane (laneOrnament, { 3.0f });
    trill.step();
    std::vector<std::pair<int, int>> hands;
    for (const auto& m : trill.onsOfStep (0))
        hands.push_back ({ m.note, m.channel });
    // The five trill notes alternate E3 and G3, each sent as 40 on channel 2 or 55 on channel 1 by
    // its own pitch against the split.
    EXPECT_EQ (hands, (std::vector<std::pair<int, int>> { { 40, 2 }, { 55, 1 }, { 40, 2 }, { 55, 1 }, { 40, 2 } }));
}

// ---------------------------------------------------------------------------------------------

TEST (HarpVoicing, TheFreezeRecordKeepsTheFirst32NotesAsSharesOfTheStep)
{
    // Twelve keys over four octaves: 48 strings; four hits send 192 notes.
    StepRig rig;
    rig.v[rowMode] = (float) modeChord;
    rig.v[rowOctaves] = 4.0f;
    rig.v[rowStrum] = 0.0f;
    for (int k = 36; k < 48; ++k)
        rig.e->held.press (k, 100);
    rig.setLane (laneRatchet, { 4.0f });
    rig.step();
    // 48 strings × 4 hits give 192 note-ons in one step, far more than the record keeps.
    EXPECT_EQ (rig.onsOfStep (0).size(), 192u);

    // The record of step 0 stops at 32 notes, all of them from the first hit.
    const auto& slot = rig.e->freezeRing[0];
    ASSERT_EQ (slot.count, 32);
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ (slot.notes[(size_t) i].note, 36 + i);
        // Offsets and lengths are kept as shares of the step: a 750-sample length in a 6000-sample
        // step is stored as 0.125.
        EXPECT_EQ (slot.notes[(size_t) i].offset, 0.0f);
        EXPECT_FLOAT_EQ (slot.notes[(size_t) i].length * 6000.0f, 750.0f);
    }

    // The replay sends exactly those 32.
    rig.v[rowFreeze] = 1.0f;
    // FREEZE on with FREEZE LENGTH 1 replays the recorded step in place of a new one.
    rig.v[rowFreezeLength] = 1.0f;
    rig.step();
    const auto replay = rig.onsOfStep (1);
    ASSERT_EQ (replay.size(), 32u);
    // The 32 kept notes run in order from 36 to 67.
    EXPECT_EQ (replay.front().note, 36);
    EXPECT_EQ (replay.back().note, 67);
}

TEST (HarpVoicing, AFrozenStepReplaysAtTheCurrentStepLengthOnItsOwnChannels)
{
    StepRig rig;
    rig.v[rowHandsOn] = 1.0f;
    rig.v[rowHandsSplit] = 1.0f; // INTERLOCK: the second step goes to the left hand
    rig.hold ({ 60 });
    rig.setLane (laneRatchet, { 2.0f });
    rig.steps (2);

    // Step 1 went to the left hand, so its record marks it as left, on channel 2, an octave down
    // at 48, with the second hit at half the step.
    const auto& left = rig.e->freezeRing[1];
    ASSERT_EQ (left.count, 2);
    EXPECT_EQ (left.notes[0].left, 1);
    EXPECT_EQ (left.notes[0].channel, 2);
    EXPECT_EQ (left.notes[0].note, 48);
    EXPECT_FLOAT_EQ (left.notes[1].offset, 0.5f);

    // At 1/32 the same two steps replay in half the time; hands and notes as recorded.
    rig.v[rowFreeze] = 1.0f;
    // FREEZE LENGTH 2 replays two recorded steps; q 0.125 makes each step 3000 samples, and
    // blockStart 30000 = 10 × 3000 puts the clock at step 10.
    rig.v[rowFreezeLength] = 2.0f;
    rig.q = 0.125;
    rig.nextStep = 10;
    rig.blockStart = 30000;
    rig.step();
    rig.step();
    const auto right = playedInStep (rig, 10);
    const auto leftReplay = playedInStep (rig, 11);
    // Shares scale to the new step length: offset 0.5 × 3000 = 1500 and length 0.25 × 3000 = 750.
    EXPECT_EQ (show (field (right, &Played::offset)), show ({ 0, 1500 }));
    EXPECT_EQ (show (field (right, &Played::channel)), show ({ 1, 1 }));
    EXPECT_EQ (show (field (right, &Played::length)), show ({ 750, 750 }));
    // The left-hand step replays its recorded note and channel instead of being split afresh.
    EXPECT_EQ (show (field (leftReplay, &Played::note)), show ({ 48, 48 }));
    EXPECT_EQ (show (field (leftReplay, &Played::channel)), show ({ 2, 2 }));
}
} // namespace
