/*
 * Runs the crop transform through complete jobs, one for each row of a table of slot settings and
 * expected results. Accepted cases compare the output traits, the row count and the bytes with a
 * rectangle cut straight from the generated input; refused cases only have to end as fatal.
 */
#include <gtest/gtest.h>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace crop_test {

using iptest::Bytes;

// The fields from left to widthGiven go into the five slots in this order. When accepted is false,
// the output fields after it are not looked at.
struct CropCase {
  const char* name;
  int width, rows, bitsPerPixel;
  uint32_t left, widthOrRight, top, keep, widthGiven;
  bool accepted;
  int outWidth, outRows;
  uint32_t firstByte;  // of the input row, for the first kept row
};

const CropCase kCases[] = {
    {"left 0, width past the image keeps the whole width", 40, 10, 8, 0, 100, 0, 0, 1, true, 40, 10, 0},
    {"left 10, width past the image is refused", 40, 10, 8, 10, 100, 0, 0, 1, false, 0, 0, 0},
    {"top 5, 3 rows of 20", 16, 20, 8, 2, 8, 5, 3, 1, true, 8, 3, 2},
    {"right margin", 16, 4, 8, 3, 5, 0, 0, 0, true, 8, 4, 3},
    {"negative kept width is refused", 16, 4, 8, 10, 10, 0, 0, 0, false, 0, 0, 0},
    {"1-bit left 13 starts at pixel 16", 64, 2, 1, 13, 16, 0, 0, 1, true, 16, 2, 2},
    {"1-bit left 11 starts at pixel 8", 64, 2, 1, 11, 16, 0, 0, 1, true, 16, 2, 1},
    {"24-bit", 10, 3, 24, 2, 4, 1, 0, 1, true, 4, 2, 6},
};

TEST(Crop, GeometryAndRowsFollowTheSlots) {
  for (const CropCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const uint32_t rowBytes = (c.width * c.bitsPerPixel + 7) / 8;
    Bytes input(rowBytes * c.rows);
    // Neighbouring bytes differ by 7 and the row number is added, so a copy from the wrong column
    // or row shows up. With 16-byte rows, row 1 starts with 16 * 7 + 1 = 113.
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 7 + i / rowBytes);
    IP_XFORM_SPEC_s spec = iptest::specOfType(X_CROP);
    const uint32_t slots[5] = {c.left, c.widthOrRight, c.top, c.keep, c.widthGiven};
    for (int i = 0; i < 5; ++i) spec.aXformInfo[i].dword = slots[i];
    IP_IMAGE_TRAITS_s traits{c.width, c.bitsPerPixel, c.bitsPerPixel == 24 ? 3 : 1, 300, 300, c.rows, 1, 0};
    iptest::JobOptions options;
    options.traits = traits;
    const iptest::JobRun run = iptest::runJob({spec}, input, options);
    EXPECT_EQ(run.fatal, !c.accepted);
    if (!c.accepted) continue;
    ASSERT_TRUE(run.done);
    EXPECT_EQ(run.outTraits.iPixelsPerRow, c.outWidth);
    EXPECT_EQ(run.outTraits.lNumRows, c.outRows);
    EXPECT_EQ(run.rowsProduced, c.outRows);
    const uint32_t outRowBytes = (c.outWidth * c.bitsPerPixel + 7) / 8;
    ASSERT_EQ(run.output.size(), static_cast<size_t>(outRowBytes) * c.outRows);
    for (int r = 0; r < c.outRows; ++r) {
      // For top 5 and first byte 2 in 16-byte rows, the first kept row starts at offset 82.
      const uint8_t* src = input.data() + static_cast<size_t>(r + c.top) * rowBytes + c.firstByte;
      EXPECT_TRUE(std::equal(src, src + outRowBytes, run.output.begin() + static_cast<long>(r) * outRowBytes));
    }
  }
}

}  // namespace crop_test
