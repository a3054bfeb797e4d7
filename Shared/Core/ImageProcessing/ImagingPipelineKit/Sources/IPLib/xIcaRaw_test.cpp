/*
 * Runs a one-step raw encode job on a 5 by 3 pixel, 24-bit image, once with the row count unknown
 * (-1) and once with it given, and expects in both runs a 112-byte header holding the true count
 * of 3, followed by 45 bytes of rows.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace icaraw_test {

using iptest::Bytes;

// Reads a little-endian 32-bit header field; the top byte is widened first because shifting a
// promoted int by 24 could reach the sign bit.
uint32_t field(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24; }

TEST(IcaRaw, HeaderThenRowsAndTheLearnedRowCountWrittenBack) {
  static const char kMode[] = "mode-example";
  IP_XFORM_SPEC_s spec = iptest::specOfType(X_ICARAW_ENCODE);
  spec.aXformInfo[0].dword = static_cast<uint32_t>(-1);
  spec.aXformInfo[1].dword = 9;  // out of range: 1
  spec.aXformInfo[2].pvoid = const_cast<char*>(kMode);
  for (int32_t rows : {-1, 3}) {
    SCOPED_TRACE(rows);
    iptest::JobOptions options;
    options.traits = IP_IMAGE_TRAITS_s{5, 24, 3, 150, 150, rows, 1, 0};
    const Bytes input(15 * 3, 7);
    const iptest::JobRun r = iptest::runJob({spec}, input, options);
    ASSERT_TRUE(r.done);
    ASSERT_EQ(r.output.size(), 112u + input.size());
    EXPECT_EQ(field(r.output, 0), 112u);
    EXPECT_EQ(field(r.output, 4), 1u);
    EXPECT_EQ(field(r.output, 8), 5u);
    EXPECT_EQ(field(r.output, 12), 3u);
    EXPECT_EQ(field(r.output, 16), 15u);
    EXPECT_EQ(field(r.output, 20), 3u);
    EXPECT_EQ(field(r.output, 24), 8u);
    EXPECT_EQ(field(r.output, 28), 24u);
    EXPECT_EQ(field(r.output, 32), 1u);
    EXPECT_EQ(field(r.output, 36), 0u);
    EXPECT_EQ(field(r.output, 40), 1u);
    EXPECT_EQ(field(r.output, 44), 150u);
    // The comparison also needs the name to be zero-terminated inside the header.
    EXPECT_EQ(std::strcmp(reinterpret_cast<const char*>(r.output.data() + 48), kMode), 0);
    EXPECT_EQ(r.outTraits.lNumRows, 3);
  }
}

}  // namespace icaraw_test
