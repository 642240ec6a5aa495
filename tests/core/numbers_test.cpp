// The readers of a value array, the pitch class and the tempo an engine plays at: what both
// engines and the processor count on, values that are no number included.

#include "core/Clock.h"
#include "core/Numbers.h"
#include "core/Values.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST (CoreValues, WholeValuesAreTruncatedTowardZeroThenLimited)
{
    struct Case { float value; int lo, hi, expected; };
    const Case cases[] = {
        { 2.9f, 0, 8, 2 },   { 8.0f, 0, 8, 8 },   { 8.5f, 0, 8, 8 },  { -0.5f, 0, 8, 0 },
        { -2.5f, -3, 3, -2 }, { -3.5f, -3, 3, -3 }, { 2.7f, 3, 8, 3 },  { nan, 1, 16, 1 },
        { inf, 1, 16, 16 },  { -inf, 1, 16, 1 },  { 1.0e10f, 0, 127, 127 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keld::intValue (c.value, c.lo, c.hi), c.expected) << c.value << " in " << c.lo << ".." << c.hi;
}

TEST (CoreValues, TogglesAreOnAboveOneHalfAndRealsStayInTheirRange)
{
    EXPECT_FALSE (keld::isOn (0.5f));
    EXPECT_TRUE (keld::isOn (0.5001f));
    EXPECT_FALSE (keld::isOn (nan));

    EXPECT_EQ (keld::realValue (0.3f, 0.0f, 1.0f), 0.3f);
    EXPECT_EQ (keld::realValue (-2.0f, 0.05f, 2.0f), 0.05f);
    EXPECT_EQ (keld::realValue (inf, 40.0f, 240.0f), 240.0f);
    EXPECT_EQ (keld::realValue (nan, 40.0f, 240.0f), 40.0f);
}

TEST (CoreNumbers, PitchClassesAndTempi)
{
    for (const auto& [note, pc] : { std::pair { 60, 0 }, { 71, 11 }, { 0, 0 }, { -1, 11 }, { -12, 0 }, { -13, 11 } })
        EXPECT_EQ (keld::pitchClass (note), pc) << note;

    EXPECT_EQ (keld::playableTempo (97.5), 97.5);
    EXPECT_EQ (keld::playableTempo (5.0), 20.0);
    EXPECT_EQ (keld::playableTempo (1000.0), 400.0);
    EXPECT_EQ (keld::playableTempo (std::numeric_limits<double>::quiet_NaN()), 120.0);
    EXPECT_EQ (keld::playableTempo (std::numeric_limits<double>::infinity()), 120.0);
}

TEST (CoreClock, ABeatLineMeasuresFromItsOriginAndANewTempoStartsWhereTheOldStands)
{
    // A clock at 22050 samples a beat that turns to 18000 at sample 100000: the beat at any later
    // sample is measured from the new line's origin, which lies where the old line stood.
    keld::BeatLine line;
    EXPECT_FALSE (line.runsAt (22050.0));
    line.start (0.0, 0, 22050.0);
    EXPECT_TRUE (line.runsAt (22050.0));
    EXPECT_DOUBLE_EQ (line.beatAt (44100), 2.0);

    const double turn = line.beatAt (100000);
    line.start (turn, 100000, 18000.0);
    EXPECT_FALSE (line.runsAt (22050.0));
    EXPECT_DOUBLE_EQ (line.beatAt (100000 + 36000), turn + 2.0);
    EXPECT_EQ (line.samplesTo (136000), 36000);

    line.clear();
    EXPECT_FALSE (line.runsAt (18000.0));
}
} // namespace
