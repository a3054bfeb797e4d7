/*
 * Runs small rasters through a whole job with the padding transform and compares the resulting
 * traits and bytes with values worked out by hand. A test sets the slots it cares about in
 * PadSlots; pad() packs them in the transform's slot order, builds matching image traits and runs
 * the job. On request pad() puts a pass-through stage in front, which is expected to leave the
 * output the same.
 */
#include <gtest/gtest.h>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace pad_test {

using iptest::Bytes;

struct PadSlots {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  uint8_t filler[3] = {0, 0, 0};
  uint32_t minRows = 0;
  uint32_t perComponent = 0;
};

iptest::JobRun pad(const Bytes& rows, int width, int height, int bpp, const PadSlots& p, bool behindPassThrough) {
  IP_XFORM_SPEC_s spec = iptest::specOfType(X_PAD);
  // A negative count travels as its 32-bit pattern: -16 becomes 0xFFFFFFF0.
  spec.aXformInfo[0].dword = static_cast<uint32_t>(p.left);
  spec.aXformInfo[1].dword = static_cast<uint32_t>(p.right);
  spec.aXformInfo[2].dword = static_cast<uint32_t>(p.top);
  spec.aXformInfo[3].dword = static_cast<uint32_t>(p.bottom);
  std::copy(p.filler, p.filler + 3, spec.aXformInfo[4].rgb);
  spec.aXformInfo[5].dword = p.minRows;
  spec.aXformInfo[6].dword = p.perComponent;
  iptest::JobOptions options;
  options.traits = IP_IMAGE_TRAITS_s{width, bpp, bpp == 24 ? 3 : 1, 300, 300, height, 1, 0};
  std::vector<IP_XFORM_SPEC_s> specs;
  if (behindPassThrough) specs.push_back(iptest::specOfType(X_PASS_THROUGHT));
  specs.push_back(spec);
  return iptest::runJob(specs, rows, options);
}

// Values run from 1 to 200 and repeat, so no image byte equals the filler 0xEE.
Bytes counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(1 + i % 200);
  return b;
}

TEST(Pad, NegativeLeftPadsToAMultipleSplitOverBothSides) {
  PadSlots p;
  p.left = -16;
  p.filler[0] = 0xEE;
  const iptest::JobRun r = pad(counting(100 * 2), 100, 2, 8, p, false);
  ASSERT_TRUE(r.done);
  // 100 goes up to 112, the next multiple of 16. The 12 extra pixels split 6 and 6, so the image
  // sits at offsets 6 to 105.
  EXPECT_EQ(r.outTraits.iPixelsPerRow, 112);
  EXPECT_EQ(r.output[5], 0xEE);
  EXPECT_EQ(r.output[6], 1);
  EXPECT_EQ(r.output[105], 100);
  EXPECT_EQ(r.output[106], 0xEE);
  // 96 is already 6 * 16, so no column is added.
  const iptest::JobRun none = pad(counting(96), 96, 1, 8, p, false);
  EXPECT_EQ(none.outTraits.iPixelsPerRow, 96);
}

TEST(Pad, TopRowsComeFirstAndNoImageRowIsLostBehindAnotherTransform) {
  PadSlots p;
  p.top = 2;
  p.bottom = 1;
  p.filler[0] = 0xAA;
  const Bytes rows = counting(8 * 5);
  for (bool behind : {false, true}) {
    SCOPED_TRACE(behind);
    const iptest::JobRun r = pad(rows, 8, 5, 8, p, behind);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.outTraits.lNumRows, 8);
    // Two filler rows (16 bytes), the 40 image bytes, then one filler row (8 bytes) make the 8
    // rows.
    Bytes expected(16, 0xAA);
    expected.insert(expected.end(), rows.begin(), rows.end());
    expected.insert(expected.end(), 8, 0xAA);
    EXPECT_EQ(r.output, expected);
  }
}

TEST(Pad, MinimumRowsAndPerComponentFiller) {
  PadSlots p;
  p.right = 1;
  p.minRows = 3;
  p.filler[0] = 10;
  p.filler[1] = 20;
  p.filler[2] = 30;
  p.perComponent = 1;
  const iptest::JobRun r = pad(Bytes(6, 5), 2, 1, 24, p, false);
  ASSERT_TRUE(r.done);
  const Bytes row0 = {5, 5, 5, 5, 5, 5, 10, 20, 30};
  const Bytes filler = {10, 20, 30, 10, 20, 30, 10, 20, 30};
  // One image row against a minimum of 3 leaves two filler rows, each 3 pixels of 3 bytes.
  Bytes expected = row0;
  expected.insert(expected.end(), filler.begin(), filler.end());
  expected.insert(expected.end(), filler.begin(), filler.end());
  EXPECT_EQ(r.output, expected);
}

TEST(Pad, OneBitFillerIsWholeBytesFromItsLowestBit) {
  PadSlots p;
  p.left = 5;  // rounds to 8
  p.right = 3;
  p.filler[0] = 0x01;  // black
  const iptest::JobRun r = pad(Bytes{0x0F, 0x80}, 9, 1, 1, p, false);
  ASSERT_TRUE(r.done);
  EXPECT_EQ(r.outTraits.iPixelsPerRow, 20);
  // 8 + 9 + 3 = 20 pixels. The third byte holds the ninth image pixel, three filler pixels and
  // four spare bits, which are set too.
  EXPECT_EQ(r.output, (Bytes{0xFF, 0x0F, 0xFF}));
}

}  // namespace pad_test
