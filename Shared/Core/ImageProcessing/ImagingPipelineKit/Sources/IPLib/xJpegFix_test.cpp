#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace jpeg_fix_test {

using iptest::Bytes;

Bytes picture(int width, int height, int components) {
  Bytes b(static_cast<size_t>(width) * height * components);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(128 + 100 * std::sin(static_cast<double>(i) / 17.0));
  return b;
}

IP_IMAGE_TRAITS_s traitsOf(int width, int rows, int components) {
  IP_IMAGE_TRAITS_s t{};
  t.iPixelsPerRow = width;
  t.iBitsPerPixel = 8 * components;
  t.iComponentsPerPixel = components;
  t.lHorizDPI = 300;
  t.lVertDPI = 300;
  t.lNumRows = rows;
  t.iNumPages = 1;
  return t;
}

Bytes encode(int width, int height, int components, uint32_t headerLength) {
  IP_XFORM_SPEC_s spec = iptest::specOfType(X_JPG_ENCODE);
  spec.aXformInfo[0].dword = 0x1414;  // factor 20 for DC and AC: the Annex K tables
  spec.aXformInfo[6].dword = headerLength;
  iptest::JobOptions options;
  options.traits = traitsOf(width, height, components);
  const iptest::JobRun run = iptest::runJob({spec}, picture(width, height, components), options);
  EXPECT_TRUE(run.done);
  return run.output;
}

iptest::JobRun fix(const Bytes& jpeg, uint32_t orientationFlag = 0, uint32_t orientation = 0,
                   const Bytes* icc = nullptr) {
  IP_XFORM_SPEC_s spec = iptest::specOfType(X_JPG_FIX);
  spec.aXformInfo[0].dword = orientationFlag;
  spec.aXformInfo[1].dword = orientation;
  if (icc != nullptr) {
    spec.aXformInfo[2].dword = static_cast<uint32_t>(icc->size());
    spec.aXformInfo[3].pvoid = const_cast<uint8_t*>(icc->data());
  }
  return iptest::runJob({spec}, jpeg);
}

size_t find(const Bytes& b, std::initializer_list<uint8_t> what) {
  const Bytes w(what);
  auto it = std::search(b.begin(), b.end(), w.begin(), w.end());
  return it == b.end() ? std::string::npos : static_cast<size_t>(it - b.begin());
}

TEST(JpegFix, NormalStreamPassesThroughUnchanged) {
  const Bytes jpeg = encode(40, 30, 3, 0);
  const iptest::JobRun run = fix(jpeg);
  ASSERT_TRUE(run.done);
  EXPECT_EQ(run.output, jpeg);
}

TEST(JpegFix, NumberOfLinesIsPatchedFromTheDecodedStream) {
  Bytes jpeg = encode(24, 16, 1, 0);
  const size_t sof = find(jpeg, {0xFF, 0xC0});
  ASSERT_NE(sof, std::string::npos);
  Bytes zeroLines = jpeg;
  zeroLines[sof + 5] = 0;
  zeroLines[sof + 6] = 0;
  const size_t eoi = zeroLines.size() - 2;
  const Bytes dnl = {0xFF, 0xDC, 0x00, 0x04, 0x00, 16};
  zeroLines.insert(zeroLines.begin() + static_cast<long>(eoi), dnl.begin(), dnl.end());
  const iptest::JobRun run = fix(zeroLines);
  ASSERT_TRUE(run.done);
  ASSERT_EQ(run.output.size(), zeroLines.size());
  EXPECT_EQ(run.output[sof + 5] << 8 | run.output[sof + 6], 16);
}

// The short header the encoder leaves room for: lines, samples per line,
// resolutions, AC factor, components, sampling nibbles, DC factor.
Bytes withShortHeader(Bytes stream, int width, int height, int components) {
  const uint8_t h01 = components == 3 ? 0x21 : 0x10, h23 = components == 3 ? 0x10 : 0x00;
  const uint8_t v01 = components == 3 ? 0x21 : 0x10, v23 = components == 3 ? 0x10 : 0x00;
  const Bytes header = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x12, static_cast<uint8_t>(height >> 8),
                        static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
                        0x01, 0x2C, 0x01, 0x2C, 20, static_cast<uint8_t>(components), h01, h23, v01, v23, 20, 0};
  std::copy(header.begin(), header.end(), stream.begin());
  return stream;
}

TEST(JpegFix, ShortHeaderBecomesTheFullHeaderTheEncoderWouldWrite) {
  for (int components : {1, 3}) {
    SCOPED_TRACE(components);
    const Bytes full = encode(37, 21, components, 0);
    const Bytes shortForm = withShortHeader(encode(37, 21, components, 22), 37, 21, components);
    const iptest::JobRun run = fix(shortForm);
    ASSERT_TRUE(run.done);
    EXPECT_EQ(run.output, full);
  }
}

TEST(JpegFix, OrientationAndProfileGoInAfterTheJfifSegment) {
  const Bytes jpeg = encode(16, 16, 1, 0);
  Bytes icc(100);
  for (size_t i = 0; i < icc.size(); ++i) icc[i] = static_cast<uint8_t>(i);
  const iptest::JobRun run = fix(jpeg, 1, 6, &icc);
  ASSERT_TRUE(run.done);
  const Bytes exif = {0xFF, 0xE1, 0x00, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0x00, 0x2A, 0, 0, 0, 8, 0, 1,
                      0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
  ASSERT_GE(run.output.size(), 20 + exif.size());
  EXPECT_EQ(Bytes(run.output.begin() + 20, run.output.begin() + 20 + static_cast<long>(exif.size())), exif);
  const size_t app2 = 20 + exif.size();
  const Bytes iccHead = {0xFF, 0xE2, 0x00, 116, 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
  EXPECT_EQ(Bytes(run.output.begin() + static_cast<long>(app2), run.output.begin() + static_cast<long>(app2 + 18)),
            iccHead);
  EXPECT_EQ(run.output.size(), jpeg.size() + exif.size() + 18 + icc.size());
  // The rest of the stream is unchanged and still decodes.
  EXPECT_TRUE(std::equal(jpeg.begin() + 20, jpeg.end(), run.output.begin() + static_cast<long>(app2 + 18 + icc.size())));
  EXPECT_TRUE(iptest::runJob({iptest::specOfType(X_JPG_DECODE)}, run.output).done);
}

// Found by fuzzing: a short header whose scan data ends at once leaves the
// bit reader holding nothing but fill bits.
TEST(JpegFix, ScanThatEndsAtOnceIsAnEndNotAFault) {
  const Bytes stream = {0xff, 0xd8, 0xff, 0xe1, 0x00, 0x12, 0x00, 0x00, 0x00, 0x08, 0x01, 0x2c, 0x14, 0x01, 0x10, 0x00,
                        0x10, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x14,
                        0x01, 0x10, 0x00, 0x90, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x39, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xac, 0xd9};
  const iptest::JobRun run = fix(stream);
  EXPECT_TRUE(run.done || run.fatal);
}

// Found by fuzzing a chain: a header whose rows hold no bytes made the fixer
// ask for no output room, so ahead of the decoder it was offered a null
// buffer (a copy to null) and its rebuilt header could never be handed on
// (the job spun for ever). The fixer now always leaves room for the stream,
// and a flush that cannot hand anything out ends the job.
TEST(JpegFix, NothingToHandOutAheadOfTheDecoder) {
  Bytes stream = {0xff, 0xd8};
  stream.insert(stream.end(), 74, 0xff);
  stream.insert(stream.end(), {0xe1, 0x00, 0x12, 0x00, 0x00, 0x08, 0x00, 0x00, 0x07, 0x05, 0x00, 0x00,
                               0x00, 0xc6, 0x00, 0x5d, 0x00, 0x00, 0x00, 0xff, 0xff, 0x0e, 0xa0});
  IP_XFORM_SPEC_s fixer = iptest::specOfType(X_JPG_FIX);
  fixer.aXformInfo[0].dword = 1;  // add an orientation
  iptest::JobOptions options;
  options.inputChunk = 260;
  options.outputChunk = 4144;
  const iptest::JobRun run = iptest::runJob({fixer, iptest::specOfType(X_JPG_DECODE)}, stream, options);
  EXPECT_TRUE(run.done || run.fatal);
}

}  // namespace jpeg_fix_test
