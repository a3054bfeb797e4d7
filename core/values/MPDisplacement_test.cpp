/*
 * Checks that the default description rounds coordinates to whole numbers, 20.6 to 21, and that a
 * custom description replaces it.
 */
#include "core/values/MPDisplacement.h"

#include <gtest/gtest.h>

TEST(SmallValues, DisplacementDescriptions)
{
    auto displacement = MPDisplacement::displacementWithSource({ 10.4f, 20.6f }, { 30, 40 });
    EXPECT_EQ(displacement->description(), "Displacement from X 10 Y 21 to X 30 Y 40");
    displacement->customDescription = "moved";
    EXPECT_EQ(displacement->description(), "moved");
}
