// The decoder against libjpeg-turbo's djpeg (float DCT, no smoothing), on
// files made by cjpeg; damaged and hostile streams made by hand.
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/xJpegDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipXforms.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace jpeg_decode_test {

using iptest::Bytes;
using iptest::Raster;

// A picture with smooth ramps, hard edges and fine texture.
Raster testPicture(int width, int height, int components) {
  Raster r{width, height, components, {}};
  r.pixels.resize(static_cast<size_t>(width) * height * components);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c) {
        // The ramp wraps at 256, so at width 61 the last pixel of row 0 is 255 and the same pixel
        // of row 1 is 1, which gives a hard edge. std::max keeps the one-pixel-wide case from
        // dividing by zero.
        int v = (x * 255 / std::max(1, width - 1) + c * 60 + y * 2) % 256;
        // Cells of 9 by 7 pixels never line up for long with 8 by 8 blocks, so their edges fall
        // inside blocks and exercise the high frequencies.
        if ((x / 9 + y / 7) % 5 == 0) v = 255 - v;
        // A flat patch in the second component alone makes the colour planes differ, so swapped or
        // shifted components show up.
        if (c == 1 && x > width / 2 && y < height / 3) v = 30;
        r.pixels[(static_cast<size_t>(y) * width + x) * components + c] = static_cast<uint8_t>(v);
      }
  return r;
}

struct Compared {
  int maxDiff = 0;
  double meanDiff = 0;
};

// Unequal sizes and empty input return 999 for both figures, above every bound used here, so a
// decode that gave nothing cannot pass as a perfect match.
Compared compare(const Bytes& a, const Bytes& b) {
  Compared c;
  if (a.size() != b.size() || a.empty()) return Compared{999, 999};
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int d = std::abs(int{a[i]} - int{b[i]});
    c.maxDiff = std::max(c.maxDiff, d);
    sum += d;
  }
  c.meanDiff = sum / static_cast<double>(a.size());
  return c;
}

// JFIF YCbCr to RGB, in floating point.
Bytes ycbcrToRgb(const Bytes& ycc) {
  Bytes rgb(ycc.size());
  // std::lround returns long, so the limits must be long too for std::clamp to deduce one type.
  // With y = 255 and cr = 100 the red sum is about 395 and becomes 255.
  auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  for (size_t i = 0; i + 2 < ycc.size(); i += 3) {
    const double y = ycc[i], cb = ycc[i + 1] - 128.0, cr = ycc[i + 2] - 128.0;
    rgb[i] = clamp(y + 1.402 * cr);
    rgb[i + 1] = clamp(y - 0.344136 * cb - 0.714136 * cr);
    rgb[i + 2] = clamp(y + 1.772 * cb);
  }
  return rgb;
}

// The fixture runs the command-line tools through files in its scratch directory. Each helper
// reuses the same file names, so a call overwrites the files of the call before it; only the
// returned bytes last.
class JpegDecode : public ::testing::Test {
protected:
  iptest::ScratchDir dir;

  Bytes cjpeg(const Raster& picture, const std::string& options) {
    const std::string src = dir.file("src.pnm"), dst = dir.file("out.jpg");
    iptest::writePNM(src, picture);
    EXPECT_EQ(iptest::runCommand("cjpeg " + options + " -outfile " + dst + " " + src), 0);
    return iptest::readFile(dst);
  }
  // Returns nullopt when djpeg exits with an error, so callers assert on has_value() before they
  // read the pixels.
  std::optional<Raster> djpeg(const Bytes& jpeg) {
    const std::string src = dir.file("ref.jpg"), dst = dir.file("ref.pnm");
    iptest::writeFile(src, jpeg);
    // With -nosmooth djpeg repeats each chroma sample instead of interpolating, which is what the
    // 2x2 test below expects of the decoder; with smoothing the two would differ at colour edges.
    if (iptest::runCommand("djpeg -dct float -nosmooth -pnm -outfile " + dst + " " + src) != 0) return std::nullopt;
    return iptest::readPNM(dst);
  }
};

// Runs a job with the decoder as its single transform. The chunk size lets a test cut the input
// into pieces without changing the stream.
iptest::JobRun decode(const Bytes& jpeg, uint32_t chunk = 8192) {
  iptest::JobOptions options;
  options.inputChunk = chunk;
  return iptest::runJob({iptest::specOfType(X_JPG_DECODE)}, jpeg, options);
}

struct ReferenceCase {
  const char* name;
  int width;
  int height;
  int components;
  const char* options;
};

// Gray, 4:2:0, 4:4:4, 4:2:2 and restart intervals, with sizes that leave partial MCUs.
const ReferenceCase kReferenceCases[] = {
    {"gray", 61, 47, 1, "-quality 90 -grayscale"},
    {"gray_restarts", 64, 40, 1, "-quality 75 -restart 3B"},
    {"color_420", 61, 47, 3, "-quality 90 -sample 2x2"},
    {"color_444", 33, 21, 3, "-quality 95 -sample 1x1"},
    {"color_422", 50, 17, 3, "-quality 85 -sample 2x1"},
    {"color_420_restarts", 80, 48, 3, "-quality 80 -sample 2x2 -restart 1"},
    {"one_pixel", 1, 1, 3, "-quality 90"},
};

TEST_F(JpegDecode, MatchesTheReferenceDecoderWithinABound) {
  for (const ReferenceCase& c : kReferenceCases) {
    SCOPED_TRACE(c.name);
    const Bytes jpeg = cjpeg(testPicture(c.width, c.height, c.components), c.options);
    const std::optional<Raster> ref = djpeg(jpeg);
    ASSERT_TRUE(ref.has_value());
    // Both chunk sizes must meet the same bounds. At 97 bytes a chunk is far smaller than
    // kJpgDecodeMinInput, and segments and coded blocks are split at arbitrary places.
    for (uint32_t chunk : {8192u, 97u}) {
      const iptest::JobRun run = decode(jpeg, chunk);
      ASSERT_TRUE(run.done);
      EXPECT_EQ(run.outTraits.iPixelsPerRow, c.width);
      EXPECT_EQ(run.outTraits.lNumRows, c.height);
      EXPECT_EQ(run.outTraits.iComponentsPerPixel, c.components);
      EXPECT_EQ(run.outTraits.iBitsPerPixel, 8 * c.components);
      EXPECT_EQ(run.rowsProduced, c.height);
      // Three-component output is still YCbCr, so it is converted before the comparison with
      // djpeg's RGB; gray is compared as it comes.
      const Bytes ours = c.components == 3 ? ycbcrToRgb(run.output) : run.output;
      const Compared d = compare(ours, ref->pixels);
      // Integer against float DCT, and (colour) a second colour conversion.
      EXPECT_LE(d.maxDiff, c.components == 3 ? 4 : 2);
      EXPECT_LE(d.meanDiff, c.components == 3 ? 0.5 : 0.25);
    }
  }
}

TEST_F(JpegDecode, FourTwoZeroRowsShareEachChromaSampleOverATwoByTwoSquare) {
  const iptest::JobRun run = decode(cjpeg(testPicture(32, 16, 3), "-quality 90 -sample 2x2"));
  ASSERT_TRUE(run.done);
  for (int y = 0; y < 16; y += 2)
    for (int x = 0; x < 32; x += 2) {
      // Index of the top left pixel of a 2 by 2 square. The offsets 3, 96 and 99 reach its right,
      // lower and diagonal neighbours, and + 1 and + 2 pick the two chroma samples. Luma is left
      // out since it may differ.
      const size_t a = (static_cast<size_t>(y) * 32 + x) * 3;
      for (size_t other : {a + 3, a + 32 * 3, a + 32 * 3 + 3}) {
        EXPECT_EQ(run.output[a + 1], run.output[other + 1]);
        EXPECT_EQ(run.output[a + 2], run.output[other + 2]);
      }
    }
}

// The JFIF segment with its density units and densities set.
Bytes withDensity(Bytes jpeg, uint8_t units, uint16_t x, uint16_t y) {
  // The fixed offsets below hold only if APP0 comes straight after SOI: marker at 2, length at 4,
  // "JFIF" with its zero at 6, version at 11, units at 13, then two big-endian densities. The
  // argument is a copy, so the caller can patch the same base again.
  EXPECT_EQ(jpeg[2], 0xFF);
  EXPECT_EQ(jpeg[3], 0xE0);
  jpeg[13] = units;
  jpeg[14] = static_cast<uint8_t>(x >> 8);
  jpeg[15] = static_cast<uint8_t>(x);
  jpeg[16] = static_cast<uint8_t>(y >> 8);
  jpeg[17] = static_cast<uint8_t>(y);
  return jpeg;
}

TEST_F(JpegDecode, JfifDensityInDotsPerInchBecomesTheResolution) {
  const Bytes jpeg = cjpeg(testPicture(16, 16, 1), "-grayscale");
  const iptest::JobRun run = decode(withDensity(jpeg, 1, 150, 75));
  ASSERT_TRUE(run.done);
  // Resolutions in the traits are 16.16 fixed point, so 150 dots per inch is 150 << 16.
  EXPECT_EQ(run.outTraits.lHorizDPI, 150 << 16);
  EXPECT_EQ(run.outTraits.lVertDPI, 75 << 16);
  const iptest::JobRun perCm = decode(withDensity(jpeg, 2, 150, 75));
  ASSERT_TRUE(perCm.done);
  // Units 2 means dots per centimetre; the test expects 0 here, not a converted value.
  EXPECT_EQ(perCm.outTraits.lHorizDPI, 0);
}

// Index of the first marker with this code after SOI.
size_t findMarker(const Bytes& jpeg, uint8_t code) {
  // Scans bytes rather than stepping from segment to segment. Inside coded data a 0xFF sample byte
  // is followed by 0x00, so it does not match a marker code. A missing marker gives npos, which
  // the callers assert against.
  for (size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
  return std::string::npos;
}

TEST_F(JpegDecode, LateLineCountFromDnl) {
  Bytes jpeg = cjpeg(testPicture(40, 24, 1), "-quality 90 -grayscale");
  // The reference is decoded while the frame header still holds the real height.
  const std::optional<Raster> ref = djpeg(jpeg);
  ASSERT_TRUE(ref.has_value());
  const size_t sof = findMarker(jpeg, 0xC0);
  ASSERT_NE(sof, std::string::npos);
  // Counted from the marker, SOF0 has its length at 2, precision at 4, height at 5 and 6 and width
  // at 7 and 8. A height of zero tells the decoder that a DNL segment will supply it.
  jpeg[sof + 5] = 0;
  jpeg[sof + 6] = 0;
  const size_t eoi = jpeg.size() - 2;
  ASSERT_EQ(jpeg[eoi + 1], 0xD9);
  // DNL with segment length 4 and 24 lines. It must follow the scan data, hence the insertion just
  // before the two EOI bytes.
  const uint8_t dnl[] = {0xFF, 0xDC, 0x00, 0x04, 0x00, 24};
  jpeg.insert(jpeg.begin() + static_cast<long>(eoi), std::begin(dnl), std::end(dnl));
  const iptest::JobRun run = decode(jpeg);
  ASSERT_TRUE(run.done);
  EXPECT_EQ(run.outTraits.lNumRows, 24);
  EXPECT_EQ(run.rowsProduced, 24);
  EXPECT_LE(compare(run.output, ref->pixels).maxDiff, 3);
}

TEST_F(JpegDecode, TruncatedStreamGivesWholeRowsThenAnInputError) {
  const Bytes full = cjpeg(testPicture(64, 64, 1), "-quality 95 -grayscale");
  const Bytes cut(full.begin(), full.begin() + static_cast<long>(full.size() * 2 / 3));
  const iptest::JobRun run = decode(cut);
  ASSERT_TRUE(run.done);
  EXPECT_GT(run.rowsProduced, 0);
  EXPECT_LT(run.rowsProduced, 64);
  EXPECT_EQ(run.output.size(), static_cast<size_t>(run.rowsProduced) * 64);
  // One gray MCU row is 8 lines high, so rows come out in groups of 8 and an MCU row cut short
  // yields none.
  EXPECT_EQ(run.rowsProduced % 8, 0);

  // Driven directly, the flush names the missing end of image.
  const IP_XFORM_TBL_s& t = jpgDecodeTbl;
  IP_XFORM_HANDLE h = nullptr;
  ASSERT_EQ(t.open(&h), IPR_DONE);
  IP_IMAGE_TRAITS_s in{}, out{};
  ASSERT_EQ(t.setInputTraits(h, &in), IPR_DONE);
  uint32_t used = 0, written = 0;
  int32_t next = 0, pos = 0;
  ASSERT_EQ(t.parseHeader(h, static_cast<uint32_t>(cut.size()), cut.data(), &used, &next, &in, &out),
            IPR_DONE | IPR_WANTS_INPUT);
  size_t offset = used;
  // Room for exactly one row of 64 gray pixels.
  Bytes row(64);
  IP_RESULT r = 0;
  // The guard bounds the loop, so a decoder that kept answering without finishing would fail the
  // test rather than hang it.
  for (int guard = 0; guard < 1000 && offset < cut.size(); ++guard) {
    r = t.convert(h, static_cast<uint32_t>(cut.size() - offset), cut.data() + offset, &used, &next,
                  static_cast<uint32_t>(row.size()), row.data(), &written, &pos);
    ASSERT_EQ(r & IPR_FATAL, 0);
    offset += used;
    if (used == 0 && written == 0) break;
  }
  EXPECT_TRUE(r & IPR_INPUT_ERROR);
  // Null input asks for the flush. Rows still held come out one per call, and the answer after the
  // last must carry both done and the input error.
  r = t.convert(h, 0, nullptr, &used, &next, static_cast<uint32_t>(row.size()), row.data(), &written, &pos);
  while (r & IPR_ROW_PRODUCED)
    r = t.convert(h, 0, nullptr, &used, &next, static_cast<uint32_t>(row.size()), row.data(), &written, &pos);
  EXPECT_EQ(r, IPR_DONE | IPR_INPUT_ERROR);
  t.close(h);
}

TEST_F(JpegDecode, HugeHeaderAllocatesByRowNotByImage) {
  Bytes jpeg = cjpeg(testPicture(16, 16, 3), "-quality 90");
  const size_t sof = findMarker(jpeg, 0xC0);
  ASSERT_NE(sof, std::string::npos);
  // Sets height and width to 65535. A whole raster of three components would take nearly 13 GB,
  // while the coded data of a 16 by 16 picture cannot fill even one MCU row, so zero rows are
  // expected.
  for (size_t i : {sof + 5, sof + 6, sof + 7, sof + 8}) jpeg[i] = 0xFF;
  const iptest::JobRun run = decode(jpeg);
  EXPECT_FALSE(run.fatal);
  EXPECT_TRUE(run.done);
  EXPECT_EQ(run.rowsProduced, 0);
}

// A hand-made one-component header: DQT, SOF0, a DHT pair and SOS.
Bytes handMadeHeader(uint8_t sampling, const Bytes& dcCounts, uint8_t frameCode = 0xC0) {
  // The DQT length 0x43 is 67: two length bytes, one table id and 64 entries.
  Bytes j = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  for (int i = 0; i < 64; ++i) j.push_back(1);
  const Bytes sof = {0xFF, frameCode, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x00, sampling, 0x00};
  j.insert(j.end(), sof.begin(), sof.end());
  int symbols = 0;
  for (uint8_t c : dcCounts) symbols += c;
  // Two length bytes, then for each table a class byte and 16 counts, plus its symbols. One DC
  // symbol gives 2 + 17 + 1 + 17 + 1 = 38; 510 symbols give 547, which needs the high length byte.
  const int dhtLen = 2 + 17 + symbols + 17 + 1;
  j.insert(j.end(), {0xFF, 0xC4, static_cast<uint8_t>(dhtLen >> 8), static_cast<uint8_t>(dhtLen & 0xFF), 0x00});
  j.insert(j.end(), dcCounts.begin(), dcCounts.end());
  // Keeps each symbol within the DC size categories 0 to 11, so a refusal comes from the counts
  // and not from a bad symbol.
  for (int i = 0; i < symbols; ++i) j.push_back(static_cast<uint8_t>(i % 12));
  j.push_back(0x10);
  for (int i = 0; i < 16; ++i) j.push_back(i == 0 ? 1 : 0);
  j.push_back(0x00);  // the one AC code is EOB
  j.insert(j.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00, 0x3F, 0x00});
  // With a single DC code, a zero bit means "difference of size 0" and the next zero bit is EOB,
  // so two bits code the whole 8 by 8 picture.
  for (int i = 0; i < 16; ++i) j.push_back(0x00);
  j.insert(j.end(), {0xFF, 0xD9});
  return j;
}

Bytes countsOf(std::initializer_list<uint8_t> first) {
  Bytes c(16, 0);
  std::copy(first.begin(), first.end(), c.begin());
  return c;
}

struct HeaderCase {
  const char* name;
  Bytes jpeg;
  bool accepted;
};

TEST(JpegDecodeHeader, RefusesHostileAndUnsupportedHeaders) {
  Bytes threeComponents420x3 = handMadeHeader(0x11, countsOf({1}));
  const Bytes overfullByCount = [] {
    Bytes c(16, 0);
    c[15] = 255;
    c[14] = 255;  // 510 symbols: past the table
    return c;
  }();
  // In a sampling byte the high digit is horizontal and the low one vertical, each 1 to 4. Counts
  // of {3} ask for three 1-bit codes where two exist, while 200 codes of 16 bits fit easily and
  // are accepted despite the case name.
  const HeaderCase cases[] = {
      {"well formed", handMadeHeader(0x11, countsOf({1})), true},
      {"sampling 0", handMadeHeader(0x01, countsOf({1})), false},
      {"sampling 0 vertical", handMadeHeader(0x10, countsOf({1})), false},
      {"sampling 5", handMadeHeader(0x51, countsOf({1})), false},
      {"sampling 4x4", handMadeHeader(0x44, countsOf({1})), false},  // 16 blocks in one MCU
      {"over-full code lengths", handMadeHeader(0x11, countsOf({3})), false},
      {"over-full long codes", handMadeHeader(0x11, countsOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200})),
       true},
      {"more symbols than a table holds", handMadeHeader(0x11, overfullByCount), false},
      {"progressive", handMadeHeader(0x11, countsOf({1}), 0xC2), false},
      {"lossless", handMadeHeader(0x11, countsOf({1}), 0xC3), false},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const iptest::JobRun run = decode(c.jpeg);
    // Accepted means only that no fatal answer came; these cases do not check the rows.
    EXPECT_EQ(run.fatal, !c.accepted);
  }
}

TEST_F(JpegDecode, ScanThatListsOneComponentOfThreeIsRefused) {
  const Bytes jpeg = cjpeg(testPicture(16, 16, 3), "-quality 90 -progressive");
  EXPECT_TRUE(decode(jpeg).fatal);
}

TEST_F(JpegDecode, RestartMarkerOutOfSequenceIsRefused) {
  Bytes jpeg = cjpeg(testPicture(64, 32, 1), "-grayscale -quality 90 -restart 2B");
  // The unchanged file must decode first, so that the later failure can come only from the edited
  // marker.
  ASSERT_TRUE(decode(jpeg).done);
  const size_t rst1 = findMarker(jpeg, 0xD1);
  ASSERT_NE(rst1, std::string::npos);
  // Restart markers count D0 to D7 in turn, so after D0 the decoder expects D1 and meets D3.
  jpeg[rst1 + 1] = 0xD3;
  EXPECT_TRUE(decode(jpeg).fatal);
}

TEST_F(JpegDecode, CommentLongerThanTheHeaderBufferFailsAnApplicationSegmentIsSkipped) {
  const Bytes base = cjpeg(testPicture(16, 8, 1), "-grayscale -quality 90");
  auto withSegment = [&](uint8_t code) {
    Bytes j(base.begin(), base.begin() + 2);
    const uint32_t len = 30000;
    // The length field counts its own two bytes, so 30000 stands for 29998 bytes of payload, well
    // past kJpgDecodeHeaderBufferSize (17000).
    j.insert(j.end(), {0xFF, code, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len & 0xFF)});
    j.insert(j.end(), len - 2, 0x41);
    j.insert(j.end(), base.begin() + 2, base.end());
    return j;
  };
  EXPECT_TRUE(decode(withSegment(0xFE)).fatal);
  const iptest::JobRun skipped = decode(withSegment(0xE1));
  ASSERT_TRUE(skipped.done);
  EXPECT_EQ(skipped.rowsProduced, 8);
}

}  // namespace jpeg_decode_test
