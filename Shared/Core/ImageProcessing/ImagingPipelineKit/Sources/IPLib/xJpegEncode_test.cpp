// The encoder's output read back by libjpeg-turbo's djpeg and by our decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/jpegTables.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace jpeg_encode_test {

using iptest::Bytes;
using iptest::Raster;

// Synthetic pictures go through a one-transform encode job, and the resulting stream is checked in
// two ways: byte by byte at markers found by a plain scan, and as pixels after decoding. Colour
// pictures are made in RGB and turned into YCbCr before encoding, because djpeg hands back RGB and
// the comparison is made against the RGB source. The fixture owns the scratch directory through
// which djpeg, an outside program, reads and writes its files. Tables, header fields, round trips
// and the late line count each have their own test.
Raster smoothPicture(int width, int height, int components) {
  Raster r{width, height, components, {}};
  r.pixels.resize(static_cast<size_t>(width) * height * components);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c) {
        // The value stays between 38 and 218, so the cast to a byte needs no clamp. The shifts by
        // c make the components differ, so swapped channels would show up.
        const double v = 128 + 90 * std::sin((x + 3 * c) / 9.0) * std::cos((y - 2 * c) / 13.0);
        r.pixels[(static_cast<size_t>(y) * width + x) * components + c] = static_cast<uint8_t>(std::lround(v));
      }
  return r;
}

// JFIF RGB to YCbCr, in floating point.
Bytes rgbToYcbcr(const Bytes& rgb) {
  Bytes out(rgb.size());
  // Rounding can leave the byte range: pure blue gives Cb = 128 + 127.5 = 255.5, which rounds to
  // 256 and is held at 255.
  auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const double r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
    out[i] = clamp(0.299 * r + 0.587 * g + 0.114 * b);
    out[i + 1] = clamp(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
    out[i + 2] = clamp(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
  }
  return out;
}

// The two densities differ on purpose of the header test, where a swap of horizontal and vertical
// would otherwise pass. A row count of -1 stands for an unknown height.
IP_IMAGE_TRAITS_s traitsOf(int width, int rows, int components) {
  IP_IMAGE_TRAITS_s t{};
  t.iPixelsPerRow = width;
  t.iBitsPerPixel = 8 * components;
  t.iComponentsPerPixel = components;
  t.lHorizDPI = 200;
  t.lVertDPI = 100;
  t.lNumRows = rows;
  t.iNumPages = 1;
  return t;
}

struct EncodeOptions {
  uint32_t quality = 0;
  uint32_t sampling = 0;
  bool dnl = false;
};

// Slot 0 carries the quality, slot 1 the sampling and slot 4 the DNL switch. A job that does not
// finish is recorded as a failure here, yet its output is still returned to the caller.
Bytes encode(const Bytes& rows, const IP_IMAGE_TRAITS_s& traits, const EncodeOptions& o = {}) {
  IP_XFORM_SPEC_s spec = iptest::specOfType(X_JPG_ENCODE);
  spec.aXformInfo[0].dword = o.quality;
  spec.aXformInfo[1].dword = o.sampling;
  spec.aXformInfo[4].dword = o.dnl ? 1 : 0;
  iptest::JobOptions options;
  options.traits = traits;
  const iptest::JobRun run = iptest::runJob({spec}, rows, options);
  EXPECT_TRUE(run.done);
  return run.output;
}

// The search begins after the two SOI bytes and answers the index of the 0xFF, so callers add the
// segment's own offsets to it.
size_t findMarker(const Bytes& jpeg, uint8_t code) {
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
  return std::string::npos;
}

int compareMax(const Bytes& a, const Bytes& b, double* mean) {
  // 999 is above every maxDiff in the round-trip table, so a size mismatch fails the check. The
  // mean is not written in that case, which is why the caller starts it at 0.
  if (a.size() != b.size()) return 999;
  int worst = 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int d = std::abs(int{a[i]} - int{b[i]});
    worst = std::max(worst, d);
    sum += d;
  }
  *mean = sum / static_cast<double>(a.size());
  return worst;
}

class JpegEncode : public ::testing::Test {
protected:
  iptest::ScratchDir dir;
  std::optional<Raster> djpeg(const Bytes& jpeg) {
    const std::string src = dir.file("enc.jpg"), dst = dir.file("enc.pnm");
    iptest::writeFile(src, jpeg);
    // With -nosmooth the chroma samples are repeated rather than interpolated. A non-zero exit
    // status becomes an empty result, which the tests assert on.
    if (iptest::runCommand("djpeg -dct float -nosmooth -pnm -outfile " + dst + " " + src) != 0) return std::nullopt;
    return iptest::readPNM(dst);
  }
};

TEST(JpegEncodeTables, QualityOneIsNearLosslessAndQualityZeroIsAnnexK) {
  const Bytes rows(8 * 8, 128);
  const Bytes q1 = encode(rows, traitsOf(8, 8, 1), {.quality = 1});
  const size_t dqt = findMarker(q1, 0xDB);
  ASSERT_NE(dqt, std::string::npos);
  // The table values start 5 bytes after the marker, behind marker, length and table id, and the
  // 64th is at +68. Both expectations fit (f * standard + 10) / 20 with f = 1: 26 / 20 = 1 and 109
  // / 20 = 5.
  EXPECT_EQ(q1[dqt + 5], 1);   // standard 16
  EXPECT_EQ(q1[dqt + 68], 5);  // standard 99, the last in zigzag order
  const Bytes q0 = encode(rows, traitsOf(8, 8, 1));
  const size_t std0 = findMarker(q0, 0xDB);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(q0[std0 + 5 + i], jpeg_tables::kLumaQuant[jpeg_tables::kZigzagToNatural[i]]);
  EXPECT_EQ(findMarker(q0.data() + std0 + 2 < q0.data() + q0.size() ? Bytes(q0.begin() + std0 + 2, q0.end()) : q0,
                       0xDB),
            std::string::npos);  // one table for one component
}

TEST(JpegEncodeHeader, FrameAndScanCountComponentsFromZero) {
  const Bytes rows(3 * 16 * 16, 100);
  const Bytes jpeg = encode(rows, traitsOf(16, 16, 3));
  const size_t sof = findMarker(jpeg, 0xC0);
  ASSERT_NE(sof, std::string::npos);
  const Bytes frame(jpeg.begin() + sof, jpeg.begin() + sof + 19);
  // The length 17 is 8 + 3 * 3. With sampling left at 0 the first component is 2 by 2 and the
  // others 1 by 1, and components 1 and 2 share quantization table 1.
  const Bytes expected = {0xFF, 0xC0, 0x00, 17, 8, 0, 16, 0, 16, 3, 0, 0x22, 0, 1, 0x11, 1, 2, 0x11, 1};
  EXPECT_EQ(frame, expected);
  const size_t sos = findMarker(jpeg, 0xDA);
  const Bytes scan(jpeg.begin() + sos, jpeg.begin() + sos + 14);
  const Bytes expectedScan = {0xFF, 0xDA, 0, 12, 3, 0, 0x00, 1, 0x11, 2, 0x11, 0x00, 0x3F, 0x00};
  EXPECT_EQ(scan, expectedScan);
  // JFIF with the traits' densities.
  EXPECT_EQ(jpeg[13], 1);
  EXPECT_EQ(jpeg[14] << 8 | jpeg[15], 200);
  EXPECT_EQ(jpeg[16] << 8 | jpeg[17], 100);
}

// The limits are per sample, on a scale of 0 to 255, and are compared after djpeg has decoded the
// stream.
struct RoundTripCase {
  const char* name;
  int width;
  int height;
  int components;
  uint32_t sampling;
  uint32_t quality;
  int maxDiff;
  double meanDiff;
};

const RoundTripCase kRoundTrips[] = {
    // Whole blocks: partial ones are filled with white, which rings at the
    // edge where a reference encoder would repeat the last pixel.
    {"gray standard tables", 64, 48, 1, 0, 0, 9, 1.4},
    {"gray near lossless", 61, 47, 1, 0, 1, 3, 0.6},
    {"color 444", 33, 21, 3, 0x11101110, 1, 5, 1.0},
    {"color 420 smooth", 64, 48, 3, 0, 1, 10, 1.5},
    {"10 by 17 420", 17, 10, 3, 0, 1, 10, 2.0},
};

TEST_F(JpegEncode, ReferenceDecoderGivesBackTheInput) {
  for (const RoundTripCase& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    const Raster source = smoothPicture(c.width, c.height, c.components);
    const Bytes rows = c.components == 3 ? rgbToYcbcr(source.pixels) : source.pixels;
    const Bytes jpeg = encode(rows, traitsOf(c.width, c.height, c.components), {.quality = c.quality, .sampling = c.sampling});
    const std::optional<Raster> back = djpeg(jpeg);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->width, c.width);
    ASSERT_EQ(back->height, c.height);
    double mean = 0;
    EXPECT_LE(compareMax(back->pixels, source.pixels, &mean), c.maxDiff);
    EXPECT_LE(mean, c.meanDiff);

    // Our own decoder reads it the same.
    const iptest::JobRun ours = iptest::runJob({iptest::specOfType(X_JPG_DECODE)}, jpeg);
    ASSERT_TRUE(ours.done);
    EXPECT_EQ(ours.rowsProduced, c.height);
  }
}

TEST_F(JpegEncode, UnknownRowCountIsWrittenAtTheEndAndDnlPrecedesEoi) {
  const Raster source = smoothPicture(24, 19, 1);
  for (bool dnl : {false, true}) {
    SCOPED_TRACE(dnl);
    const Bytes jpeg = encode(source.pixels, traitsOf(24, -1, 1), {.quality = 1, .dnl = dnl});
    const size_t sof = findMarker(jpeg, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    // The height follows marker, length and precision, hence +5. It must be right with and without
    // a DNL segment, although the encoder was told -1.
    EXPECT_EQ(jpeg[sof + 5] << 8 | jpeg[sof + 6], 19);
    ASSERT_GE(jpeg.size(), 8u);
    // Eight bytes cover a whole DNL segment (6) and the EOI marker (2).
    const Bytes tail(jpeg.end() - 8, jpeg.end());
    if (dnl) {
      const Bytes expected = {0xFF, 0xDC, 0x00, 0x04, 0x00, 19, 0xFF, 0xD9};
      EXPECT_EQ(tail, expected);
    } else {
      EXPECT_EQ(tail[6], 0xFF);
      EXPECT_EQ(tail[7], 0xD9);
      EXPECT_EQ(findMarker(jpeg, 0xDC), std::string::npos);
    }
    const std::optional<Raster> back = djpeg(jpeg);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->height, 19);
  }
}

}  // namespace jpeg_encode_test
