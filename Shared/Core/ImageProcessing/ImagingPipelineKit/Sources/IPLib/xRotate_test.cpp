/*
 * Runs small 8-bit images through a job with the rotate transform and checks the size and pixels
 * of the result. Corners holds the rectangle in input pixels, with an optional output size and
 * sampling mode; rotate() packs it into the slots and runs the job, if asked behind a pass-through
 * stage. The right and lower corners are exclusive, so a full 7 x 5 image has corners at 7 and 5.
 */
#include <gtest/gtest.h>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace rotate_test {

using iptest::Bytes;

// The mask keeps a negative y out of the upper half: packed(0, -1) is 0x0000FFFF, where without it
// x would read as -1.
uint32_t packed(int x, int y) { return (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) & 0xFFFF); }

struct Corners {
  int ulx, uly, urx, ury, llx, lly;
  // Zero leaves the output size to the lengths of the rectangle's edges.
  int w = 0, h = 0;
  bool nearest = false;
};

iptest::JobRun rotate(const Bytes& gray, int width, int height, const Corners& c, bool behindPassThrough = false) {
  IP_XFORM_SPEC_s spec = iptest::specOfType(X_ROTATE);
  spec.aXformInfo[0].dword = packed(c.ulx, c.uly);
  spec.aXformInfo[1].dword = packed(c.urx, c.ury);
  spec.aXformInfo[2].dword = packed(c.llx, c.lly);
  spec.aXformInfo[3].dword = packed(c.w, c.h);
  spec.aXformInfo[4].dword = c.nearest ? 1 : 0;
  spec.aXformInfo[5].dword = 255;
  iptest::JobOptions options;
  options.traits = IP_IMAGE_TRAITS_s{width, 8, 1, 300, 300, height, 1, 0};
  std::vector<IP_XFORM_SPEC_s> specs;
  if (behindPassThrough) specs.push_back(iptest::specOfType(X_PASS_THROUGHT));
  specs.push_back(spec);
  return iptest::runJob(specs, gray, options);
}

// Images of up to 251 pixels get a different value in each pixel, so a misplaced pixel shows.
Bytes numbered(int width, int height) {
  Bytes b(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i % 251);
  return b;
}

TEST(Rotate, UprightRectangleGivesTheImage) {
  const Bytes img = numbered(7, 5);
  for (bool behind : {false, true}) {
    const iptest::JobRun r = rotate(img, 7, 5, {0, 0, 7, 0, 0, 5}, behind);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.outTraits.iPixelsPerRow, 7);
    EXPECT_EQ(r.outTraits.lNumRows, 5);
    EXPECT_EQ(r.output, img);
  }
}

TEST(Rotate, QuarterTurn) {
  const int w = 6, h = 4;
  const Bytes img = numbered(w, h);
  // The top edge of the output runs up the left side of the image, from y = 3 to the exclusive end
  // -1. Output row 0 therefore reads column 0 at y = 3, 2, 1, 0, and each further row moves one
  // column right.
  Corners c{0, h - 1, 0, -1, w, h - 1};
  c.nearest = true;
  const iptest::JobRun r = rotate(img, w, h, c);
  ASSERT_TRUE(r.done);
  ASSERT_EQ(r.outTraits.iPixelsPerRow, h);
  ASSERT_EQ(r.outTraits.lNumRows, w);
  for (int row = 0; row < w; ++row)
    for (int i = 0; i < h; ++i) EXPECT_EQ(r.output[static_cast<size_t>(row) * h + i], img[static_cast<size_t>(h - 1 - i) * w + row]);
}

TEST(Rotate, OutsideTheImageIsFiller) {
  const Bytes img(4 * 4, 10);
  // The samples are at x = 2, 3, 4 and 5 in a 4-pixel row. Output column 1 is the last image
  // column and must stay 10, unblended; column 2 is the first one outside.
  const iptest::JobRun r = rotate(img, 4, 4, {2, 0, 6, 0, 2, 4});
  ASSERT_TRUE(r.done);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(r.output[static_cast<size_t>(row) * 4 + 1], 10);
    EXPECT_EQ(r.output[static_cast<size_t>(row) * 4 + 2], 255);
  }
}

TEST(Rotate, HalfSizeSamplesBilinearly) {
  const int w = 8, h = 6;
  Bytes img(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x * 20);
  Corners c{0, 0, w, 0, 0, h};
  c.w = w / 2;
  c.h = h / 2;
  const iptest::JobRun r = rotate(img, w, h, c);
  ASSERT_TRUE(r.done);
  EXPECT_EQ(r.outTraits.iPixelsPerRow, 4);
  EXPECT_EQ(r.outTraits.lNumRows, 3);
  // The step is exactly 2 pixels, so the fractions are 0 and the samples are the pixels at x = 0,
  // 2, 4 and 6, each worth x * 20.
  EXPECT_EQ(Bytes(r.output.begin(), r.output.begin() + 4), (Bytes{0, 40, 80, 120}));
}

}  // namespace rotate_test
