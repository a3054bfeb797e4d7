/*
 * Runs small rasters through the three bit-depth transforms as complete jobs and compares the
 * output bytes, the resulting traits or the refusal. The tests go through run(), which fills in
 * one transform spec and the input traits and hands them to iptest::runJob. Exact bytes are
 * checked for depth changes, thresholds, dither and bilevel expansion, while error diffusion is
 * judged by its share of black pixels.
 */
#include <gtest/gtest.h>

#include <bit>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace bit_depth_test {

using iptest::Bytes;

// The arguments zero and one fill slots 1 and 2 with the colors for 0 and 1 bits; when null, the
// slots keep what specOfType put there.
iptest::JobRun run(int32_t type, const Bytes& rows, int width, int height, int bpp, int comps, uint32_t slot0,
                   const uint8_t* zero = nullptr, const uint8_t* one = nullptr) {
  IP_XFORM_SPEC_s spec = iptest::specOfType(type);
  spec.aXformInfo[0].dword = slot0;
  if (zero) std::copy(zero, zero + 3, spec.aXformInfo[1].rgb);
  if (one) std::copy(one, one + 3, spec.aXformInfo[2].rgb);
  iptest::JobOptions options;
  options.traits = IP_IMAGE_TRAITS_s{width, bpp, comps, 300, 300, height, 1, 0};
  return iptest::runJob({spec}, rows, options);
}

struct BppCase {
  const char* name;
  int from, comps, to;
  Bytes in;
  Bytes out;  // empty: refused
};

// Each row is one scanline. For the red case, 5 * 255 = 1275, and 1275 / 16 gives 79.
const BppCase kBppCases[] = {
    {"24 to 8 white", 24, 3, 8, {255, 255, 255}, {255}},
    {"24 to 8 red", 24, 3, 8, {255, 0, 0}, {79}},
    {"24 to 1", 24, 3, 1, {0, 0, 0, 255, 255, 255}, {0x80}},
    {"24 to 16", 24, 3, 16, {1, 1, 1}, {0x00, 0x01}},
    {"8 to 1 below 128 is black", 8, 1, 1, {127, 128}, {0x80}},
    {"8 to 16", 8, 1, 16, {0x12}, {0x00, 0x12}},
    {"8 to 24", 8, 1, 24, {9}, {9, 9, 9}},
    {"1 to 8", 1, 1, 8, {0x80}, {0x00}},
    {"1 to 24", 1, 1, 24, {0x00}, {255, 255, 255}},
    {"16 to 8 takes the high byte", 16, 1, 8, {0x34, 0x12}, {0x12}},
    {"32 to 24 drops the first byte", 32, 4, 24, {1, 2, 3, 4}, {2, 3, 4}},
    {"48 to 24 takes high bytes", 48, 3, 24, {1, 2, 3, 4, 5, 6}, {2, 4, 6}},
    {"48 to 8", 48, 3, 8, {0, 0x10, 0, 0x10, 0, 0x10}, {0x10}},
    {"32 to 8 is refused", 32, 4, 8, {1, 2, 3, 4}, {}},
    {"equal depths copy", 24, 3, 24, {7, 8, 9}, {7, 8, 9}},
};

TEST(BitDepth, ConversionTable) {
  for (const BppCase& c : kBppCases) {
    SCOPED_TRACE(c.name);
    // The width follows from the byte count, as in 6 bytes at 24 bits making 2 pixels. A 1-bit
    // byte would count as 8 pixels, so those cases are set to 1.
    const int width = c.from == 1 ? 1 : static_cast<int>(c.in.size() * 8 / c.from);
    const iptest::JobRun r = run(X_CNV_BPP, c.in, width, 1, c.from, c.comps, static_cast<uint32_t>(c.to));
    if (c.out.empty()) {
      EXPECT_TRUE(r.fatal);
      continue;
    }
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.output, c.out);
    EXPECT_EQ(r.outTraits.iBitsPerPixel, c.to);
    EXPECT_EQ(r.outTraits.iComponentsPerPixel, c.to < 24 ? 1 : 3);
  }
}

TEST(BitDepth, GrayToBilevelThresholdAndDither) {
  // The comparison is strict: 126 is below 127 and turns black, 127 stays white, so only the top
  // bit is set.
  EXPECT_EQ(run(X_GRAY_2_BI, {126, 127}, 2, 1, 8, 1, 127).output, Bytes{0x80});
  // The dither matrix starts 230, 219: 229 is below the first, 219 is not below the second.
  EXPECT_EQ(run(X_GRAY_2_BI, {229, 219}, 2, 1, 8, 1, 255).output, Bytes{0x80});
  // 255 is the highest threshold accepted, so 256 must be refused.
  EXPECT_TRUE(run(X_GRAY_2_BI, {1}, 1, 1, 8, 1, 256).fatal);
}

TEST(BitDepth, ErrorDiffusionKeepsTheAverageGray) {
  // A width of 256 fills whole bytes, so there are no padding bits and the popcount covers exactly
  // the pixels.
  const int width = 256, height = 64;
  for (uint8_t gray : {0, 64, 128, 192, 255}) {
    SCOPED_TRACE(int{gray});
    const iptest::JobRun r = run(X_GRAY_2_BI, Bytes(static_cast<size_t>(width) * height, gray), width, height, 8, 1, 0);
    ASSERT_TRUE(r.done);
    size_t black = 0;
    for (uint8_t b : r.output) black += static_cast<size_t>(std::popcount(b));
    const double share = static_cast<double>(black) / (width * height);
    // Gray 64 should give about 75 percent black; the tolerance allows for error lost at the edges
    // and in rounding.
    EXPECT_NEAR(share, 1.0 - gray / 255.0, 0.05);
  }
}

TEST(BitDepth, BilevelToGrayWithTheDescriptorDefaults) {
  const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
  // 0x40 holds the pixels 0, 1, 0, which become white, black, white.
  EXPECT_EQ(run(X_BI_2_GRAY, {0x40}, 3, 1, 1, 1, 8, white, black).output, (Bytes{255, 0, 255}));
  EXPECT_EQ(run(X_BI_2_GRAY, {0x80}, 2, 1, 1, 1, 24, white, black).output, (Bytes{0, 0, 0, 255, 255, 255}));
  // Only 8 and 24 are accepted as output depths here.
  EXPECT_TRUE(run(X_BI_2_GRAY, {0x80}, 2, 1, 1, 1, 16, white, black).fatal);
}

}  // namespace bit_depth_test
