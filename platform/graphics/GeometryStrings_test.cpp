/*
 * Checks the parsers on well-formed property list text, including an exponent and a missing space,
 * and on text that breaks off early.
 */
#include "platform/graphics/GeometryStrings.h"

#include <gtest/gtest.h>

namespace geometry_strings_test {

TEST(GeometryStrings, ReadsThePropertyListForms)
{
    EXPECT_EQ(platform::pointFromString("{0.25, -1.5}"), (platform::Point { 0.25, -1.5 }));
    EXPECT_EQ(platform::sizeFromString("{320,480}"), (platform::Size { 320, 480 }));
    EXPECT_EQ(platform::rectFromString("{{0.1, 0.2}, {0.5, 0.25}}"), (platform::Rect { 0.1, 0.2, 0.5, 0.25 }));
    EXPECT_EQ(platform::rectFromString("{{1e1, 2}, {3, 4}}"), (platform::Rect { 10, 2, 3, 4 }));
}

TEST(GeometryStrings, WhatIsNotOfTheFormGivesZeros)
{
    EXPECT_EQ(platform::pointFromString(""), (platform::Point {}));
    EXPECT_EQ(platform::pointFromString("nonsense"), (platform::Point {}));
    EXPECT_EQ(platform::rectFromString("{{1, 2}}"), (platform::Rect { 1, 2, 0, 0 }));
    // Reading stops at the x, so y, width and height stay zero although 3 and 4 follow.
    EXPECT_EQ(platform::rectFromString("{{1, x}, {3, 4}}"), (platform::Rect { 1, 0, 0, 0 }));
}

} // namespace geometry_strings_test
