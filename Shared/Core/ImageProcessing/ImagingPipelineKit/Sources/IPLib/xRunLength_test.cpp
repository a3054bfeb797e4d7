// PackBits against libtiff (tiffcp), deflate against zlib's inflate.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace run_length_test {

using iptest::Bytes;

// One page of 8-bit, single-component pixels, so a row takes exactly `width` bytes and the tests
// can compare pages byte for byte.
IP_IMAGE_TRAITS_s grayTraits(int width, int rows) {
  IP_IMAGE_TRAITS_s t{};
  t.iPixelsPerRow = width;
  t.iBitsPerPixel = 8;
  t.iComponentsPerPixel = 1;
  t.lNumRows = rows;
  t.iNumPages = 1;
  return t;
}

// Runs of every length across row ends, literals and noise.
Bytes mixedPage(int width, int height) {
  Bytes b;
  // The fixed seed makes the page the same on each run; the unsigned multiplication wraps by
  // definition.
  uint32_t seed = 12345;
  while (b.size() < static_cast<size_t>(width) * height) {
    seed = seed * 1103515245 + 12345;
    const int kind = (seed >> 16) % 3;
    // Lengths go from 1 to 300, past the 128 bytes one PackBits packet can hold, so long runs and
    // literals have to be split.
    const int len = 1 + static_cast<int>((seed >> 8) % 300);
    // Kind 0 repeats one byte; the other two shift the seed by 0 to 23 bits, which gives changing
    // bytes that repeat after 24.
    for (int i = 0; i < len; ++i) b.push_back(kind == 0 ? static_cast<uint8_t>(seed >> 24) : static_cast<uint8_t>(seed >> (i % 24)));
  }
  // The last stretch may overshoot the page by up to 299 bytes; cut it to size.
  b.resize(static_cast<size_t>(width) * height);
  return b;
}

// Runs a job of a single transform; `slot0` fills its first info slot, which the deflate test uses
// for the level.
iptest::JobRun run(int32_t type, const Bytes& input, int width, int rows, uint32_t slot0 = 0) {
  IP_XFORM_SPEC_s spec = iptest::specOfType(type);
  spec.aXformInfo[0].dword = slot0;
  iptest::JobOptions options;
  options.traits = grayTraits(width, rows);
  return iptest::runJob({spec}, input, options);
}

TEST(RunLength, IdenticalBytesMakeRunsOf128AcrossRows) {
  const iptest::JobRun r = run(X_RLE_ENCODE, Bytes(500, 0x41), 100, 5);
  ASSERT_TRUE(r.done);
  // A run of n is coded as 257 - n: 500 = 3 * 128 + 116, so three times 129, then 141, then the
  // end byte 128. The 100-byte rows do not break the runs.
  const Bytes expected = {129, 0x41, 129, 0x41, 129, 0x41, 257 - 116, 0x41, 128};
  EXPECT_EQ(r.output, expected);
}

TEST(RunLength, EndOfPageByteInTheMiddleStopsTheCallOnly) {
  // 1 copies two literals, 128 ends a page, 0 copies one literal, and 254 repeats 'd' 257 - 254 =
  // 3 times: six bytes for 3 x 2 pixels, half of them after the 128.
  const Bytes stream = {1, 'a', 'b', 128, 0, 'c', 254, 'd'};
  const iptest::JobRun r = run(X_RLE_DECODE, stream, 3, 2);
  ASSERT_TRUE(r.done);
  EXPECT_EQ(r.output, (Bytes{'a', 'b', 'c', 'd', 'd', 'd'}));
}

class RunLengthTiff : public ::testing::Test {
protected:
  iptest::ScratchDir dir;
};

TEST_F(RunLengthTiff, LibtiffDecodesOurPackBits) {
  // Widths below and above the 128-byte packet limit.
  for (int width : {1, 7, 130, 515}) {
    SCOPED_TRACE(width);
    const int height = 23;
    const Bytes page = mixedPage(width, height);
    const iptest::JobRun enc = run(X_RLE_ENCODE, page, width, height);
    ASSERT_TRUE(enc.done);
    iptest::TiffImage tiff;
    tiff.width = width;
    tiff.height = height;
    tiff.compression = 32773;
    tiff.strip = enc.output;
    iptest::writeTiff(dir.file("ours.tif"), tiff);
    ASSERT_EQ(iptest::runCommand("tiffcp -c none " + dir.file("ours.tif") + " " + dir.file("plain.tif")), 0);
    const std::optional<iptest::TiffImage> plain = iptest::readTiff(dir.file("plain.tif"));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->strip, page);
  }
}

TEST_F(RunLengthTiff, WeDecodeLibtiffPackBits) {
  const int width = 300, height = 40;
  const Bytes page = mixedPage(width, height);
  iptest::TiffImage tiff;
  tiff.width = width;
  tiff.height = height;
  tiff.strip = page;
  iptest::writeTiff(dir.file("plain.tif"), tiff);
  // 1000 rows per strip is more than the 40 in the page, so the packed data is one strip and can
  // be decoded as one stream.
  ASSERT_EQ(iptest::runCommand("tiffcp -c packbits -r 1000 " + dir.file("plain.tif") + " " + dir.file("pb.tif")), 0);
  const std::optional<iptest::TiffImage> packed = iptest::readTiff(dir.file("pb.tif"));
  ASSERT_TRUE(packed.has_value());
  ASSERT_EQ(packed->compression, 32773);
  const iptest::JobRun dec = run(X_RLE_DECODE, packed->strip, width, height);
  ASSERT_TRUE(dec.done);
  EXPECT_EQ(dec.output, page);
}

Bytes inflateAll(const Bytes& z, size_t expected) {
  // The 16 spare bytes let a slightly too long result inflate and fail the comparison by its size;
  // a zlib failure gives an empty result, which never equals the page.
  Bytes out(expected + 16);
  uLongf len = out.size();
  if (uncompress(out.data(), &len, z.data(), z.size()) != Z_OK) return {};
  out.resize(len);
  return out;
}

TEST(Deflate, InflateGivesBackThePageAtEveryLevel) {
  const int width = 257, height = 31;
  const Bytes page = mixedPage(width, height);
  // -1 is zlib's default level and 12 lies above its maximum of 9; both must still give a readable
  // stream.
  for (int32_t level : {-1, 0, 1, 9, 12}) {
    SCOPED_TRACE(level);
    const iptest::JobRun r = run(X_LZW_ENCODE, page, width, height, static_cast<uint32_t>(level));
    ASSERT_TRUE(r.done);
    EXPECT_EQ(inflateAll(r.output, page.size()), page);
    if (level == 0) {
      EXPECT_GT(r.output.size(), page.size());  // stored blocks
    }
  }
}

}  // namespace run_length_test
