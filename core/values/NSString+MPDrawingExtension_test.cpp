/*
 * Measures one sentence through the four overloads and compares the results with each other and
 * with the box. Exact sizes depend on the installed font, so the checks are mostly bounds.
 */
#include "core/values/NSString+MPDrawingExtension.h"

#include <gtest/gtest.h>

using namespace NSString_MPDrawingExtension;
using platform::Font;
using platform::LineBreakMode;
using platform::Size;

TEST(NSString_MPDrawingExtension, MeasuresInWholePointsWithinTheGivenBox)
{
    const Font font = Font::systemFont(14);
    const std::string sentence = "Connect the printer to the same Wi-Fi network as this device";

    Size line = crossSystemSizeWithFont(sentence, font);
    EXPECT_GT(line.width, 200);
    EXPECT_EQ(line.width, std::ceil(line.width));
    EXPECT_EQ(line.height, std::ceil(line.height));

    Size wrapped = crossSystemSizeWithFont(sentence, font, Size { 120, 1000 });
    EXPECT_LE(wrapped.width, 120);
    // The one-point slack allows for rounding, as three rounded line heights can exceed one
    // rounded block.
    EXPECT_GE(wrapped.height, 3 * line.height - 1) << "the sentence takes several lines at 120 points";

    Size clipped = crossSystemSizeWithFont(sentence, font, Size { 120, 30 });
    EXPECT_LE(clipped.height, 30);

    // The double argument picks the single-line overload, hence the same height as the
    // unconstrained line.
    Size oneLine = crossSystemSizeWithFont(sentence, font, 120.0, LineBreakMode::TruncateTail);
    EXPECT_LE(oneLine.width, 120);
    EXPECT_EQ(oneLine.height, line.height);

    EXPECT_EQ(crossSystemSizeWithFont("", font).width, 0);
}
