#include "tower/Theory.h"

#include <gtest/gtest.h>

using namespace keld::tarn;

TEST (ScaleSteps, MinorTable)
{
    EXPECT_EQ (scaleSteps (Scale::minor)[2], 3);
}
