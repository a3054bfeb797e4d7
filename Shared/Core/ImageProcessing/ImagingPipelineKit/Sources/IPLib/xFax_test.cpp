// T.4 and T.6 coding against libtiff: our code read by fax2tiff, libtiff's
// code read by us.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace fax_test {

using iptest::Bytes;

// Builds bilevel pages in memory, runs them through the fax encoder and decoder as
// single-transform jobs, and checks the result bit by bit. The first tests compare short codes
// with bytes worked out by hand. The FaxTiff tests go through files and the libtiff command line
// tools, once in each direction, so that an error shared by our encoder and decoder can't cancel
// itself out. The last test splices a damaged row into good code. All tests use packed rows, first
// pixel in the high bit, where 1 is black.
IP_IMAGE_TRAITS_s bilevel(int width, int rows, int vdpi = 200) {
  IP_IMAGE_TRAITS_s t{};
  t.iPixelsPerRow = width;
  t.iBitsPerPixel = 1;
  t.iComponentsPerPixel = 1;
  t.lHorizDPI = 200;
  t.lVertDPI = vdpi;
  t.lNumRows = rows;
  t.iNumPages = 1;
  return t;
}

// Text-like strokes, long runs, a black left edge and single pixels.
Bytes bitmap(int width, int height) {
  // Rows are rounded up to whole bytes: 203 pixels take 26 bytes and leave 5 padding bits. These
  // stay 0 because only x below width is set, and the tests compare whole bytes, padding included.
  const int rowBytes = (width + 7) / 8;
  Bytes b(static_cast<size_t>(rowBytes) * height, 0);
  auto set = [&](int x, int y) { b[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool stroke = (x / 3 + y / 5) % 7 == 0 && x % 97 < 60;
      // At width 1728 the bar covers at least columns 577 to 1727, 1151 pixels, which is past 63
      // and so needs a make-up code as well as a terminating one.
      const bool bar = y % 17 < 3 && x > width / 3;
      const bool edge = x < 2 && y % 2 == 0;
      const bool dot = (x * 31 + y * 17) % 211 == 0;
      if (stroke || bar || edge || dot) set(x, y);
    }
  return b;
}

iptest::JobRun code(int32_t type, uint32_t coding, const Bytes& input, const IP_IMAGE_TRAITS_s& traits,
                    uint32_t minBits = 0) {
  IP_XFORM_SPEC_s spec = iptest::specOfType(type);
  spec.aXformInfo[0].dword = coding;
  spec.aXformInfo[2].dword = minBits;
  iptest::JobOptions options;
  options.traits = traits;
  return iptest::runJob({spec}, input, options);
}

// 1728 is 27 times 64, so the make-up code covers the whole row, yet a terminating code must still
// follow, here for a run of 0.
TEST(Fax, AllWhiteT4RowIsEolMakeUpAndZeroRun) {
  const iptest::JobRun r = code(X_FAX_ENCODE, 0, Bytes(1728 / 8, 0), bilevel(1728, 1));
  ASSERT_TRUE(r.done);
  ASSERT_GE(r.output.size(), 4u);
  // EOL 000000000001, make-up 1728 010011011, white 0 00110101, then alignment.
  EXPECT_EQ(Bytes(r.output.begin(), r.output.begin() + 4), (Bytes{0x00, 0x14, 0xD9, 0xA8}));
}

// A T.4 1-D row opens with a white run, so a black first pixel needs an explicit run of 0. The
// codes take 12 + 8 + 6 = 26 bits, and six zero bits fill the fourth byte.
TEST(Fax, RowStartingBlackBeginsWithAWhiteRunOfZero) {
  const iptest::JobRun r = code(X_FAX_ENCODE, 0, Bytes{0xFF}, bilevel(8, 1));
  ASSERT_TRUE(r.done);
  // EOL, white 0 (00110101), black 8 (000101), alignment to the byte.
  EXPECT_EQ(Bytes(r.output.begin(), r.output.begin() + 4), (Bytes{0x00, 0x13, 0x51, 0x40}));
}

TEST(Fax, FillPadsShortRowsToTheMinimumBits) {
  const iptest::JobRun r = code(X_FAX_ENCODE, 0, Bytes(2, 0), bilevel(16, 1), 400);
  ASSERT_TRUE(r.done);
  // 400 bits are 50 bytes, and the six EOLs of 12 bits after them are 72 bits, or 9 bytes.
  EXPECT_GE(r.output.size(), 50u + 9);  // the row of 50 bytes, then the return to control
  // Byte 49 is the last of the padded row, far beyond the few bits a white row of 16 pixels needs,
  // so it can hold only fill.
  EXPECT_EQ(r.output[49], 0);
}

class FaxTiff : public ::testing::Test {
protected:
  // Each test gets its own fixture and so its own directory; within a test, the loops reuse the
  // same file names.
  iptest::ScratchDir dir;
};

// One coding under three notations: our number, the options that tell fax2tiff what it reads, and
// the codec with which tiffcp writes. The three must agree in each entry.
struct Scheme {
  const char* name;
  uint32_t coding;
  const char* fax2tiffInput;
  const char* tiffcpCodec;
};
const Scheme kSchemes[] = {
    {"T.4 1-D", 0, "-3 -1", "g3:1d"},
    {"T.4 2-D", 1, "-3 -2", "g3:2d"},
    {"T.6", 2, "-4", "g4"},
};

TEST_F(FaxTiff, LibtiffReadsOurCode) {
  for (const Scheme& s : kSchemes) {
    for (int width : {1728, 203}) {
      SCOPED_TRACE(std::string(s.name) + " width " + std::to_string(width));
      const int height = 61;
      const Bytes page = bitmap(width, height);
      for (int vdpi : {100, 200}) {
        const iptest::JobRun enc = code(X_FAX_ENCODE, s.coding, page, bilevel(width, height, vdpi));
        ASSERT_TRUE(enc.done);
        iptest::writeFile(dir.file("ours.fax"), enc.output);
        const std::string cmd = std::string("fax2tiff -M -W -u -m ") + s.fax2tiffInput + " -X " + std::to_string(width) +
                                " -o " + dir.file("f.tif") + " " + dir.file("ours.fax") + " 2>/dev/null && tiffcp -c none " +
                                dir.file("f.tif") + " " + dir.file("plain.tif");
        // The commands are joined by &&, so a failure of fax2tiff also gives a nonzero status
        // here.
        ASSERT_EQ(iptest::runCommand(cmd), 0);
        const auto plain = iptest::readTiff(dir.file("plain.tif"));
        ASSERT_TRUE(plain.has_value());
        // fax2tiff reads the end of the page (six EOLs of T.4, the two of
        // T.6) as a few empty rows after it; they must be white.
        const int extra = s.coding == 2 ? 1 : 5;
        EXPECT_GE(plain->height, height);
        EXPECT_LE(plain->height, height + extra);
        // Must stop the test when it fails, since the iterators below step page.size() bytes into
        // the strip.
        ASSERT_GE(plain->strip.size(), page.size());
        EXPECT_EQ(Bytes(plain->strip.begin(), plain->strip.begin() + static_cast<long>(page.size())), page);
        EXPECT_TRUE(std::all_of(plain->strip.begin() + static_cast<long>(page.size()), plain->strip.end(),
                                [](uint8_t b) { return b == 0; }));
      }
    }
  }
}

TEST_F(FaxTiff, WeReadLibtiffCode) {
  for (const Scheme& s : kSchemes) {
    SCOPED_TRACE(s.name);
    const int width = 517, height = 45;
    const Bytes page = bitmap(width, height);
    iptest::TiffImage tiff;
    tiff.width = width;
    tiff.height = height;
    tiff.bitsPerSample = 1;
    tiff.photometric = 0;
    tiff.strip = page;
    iptest::writeTiff(dir.file("plain.tif"), tiff);
    // The large rows-per-strip value keeps all 45 rows in one strip, so the decoder gets one
    // unbroken stream.
    ASSERT_EQ(iptest::runCommand(std::string("tiffcp -r 100000 -c ") + s.tiffcpCodec + " " + dir.file("plain.tif") +
                                 " " + dir.file("coded.tif")),
              0);
    const auto coded = iptest::readTiff(dir.file("coded.tif"));
    ASSERT_TRUE(coded.has_value());
    const iptest::JobRun dec = code(X_FAX_DECODE, s.coding, coded->strip, bilevel(width, height));
    ASSERT_TRUE(dec.done);
    EXPECT_EQ(dec.output, page);
  }
}

TEST(Fax, RunPastTheLineGivesThePreviousRow) {
  // Two good rows of 16 pixels, then a row whose white run of 20 passes the line, then a good one.
  const int width = 16;
  Bytes page = bitmap(width, 4);
  const iptest::JobRun enc = code(X_FAX_ENCODE, 0, page, bilevel(width, 4));
  ASSERT_TRUE(enc.done);
  // Rebuild row 2 by hand: EOL, white 20 (0001000), then alignment.
  const Bytes eolRow = {0x00, 0x10, 0x80};  // 000000000001 0001000 0...
  Bytes stream;
  const Bytes rows01 = code(X_FAX_ENCODE, 0, Bytes(page.begin(), page.begin() + 4), bilevel(width, 2)).output;
  // The 9 bytes cut off are the six closing EOLs, 72 bits. Left in, they would end the page before
  // the damaged row.
  stream.insert(stream.end(), rows01.begin(), rows01.end() - 9);  // without the end of page
  stream.insert(stream.end(), eolRow.begin(), eolRow.end());
  const Bytes row3 = code(X_FAX_ENCODE, 0, Bytes(page.begin() + 6, page.begin() + 8), bilevel(width, 1)).output;
  stream.insert(stream.end(), row3.begin(), row3.end());
  // The row count is given as -1, so the end comes from the closing EOLs that row3 still carries.
  const iptest::JobRun dec = code(X_FAX_DECODE, 0, stream, bilevel(width, -1));
  ASSERT_TRUE(dec.done);
  ASSERT_EQ(dec.output.size(), 8u);
  EXPECT_EQ(Bytes(dec.output.begin(), dec.output.begin() + 4), Bytes(page.begin(), page.begin() + 4));
  // Row 2 must repeat row 1, bytes 2 and 3 of the page, and row 3 must decode normally after it:
  // damage costs one row, not the job.
  EXPECT_EQ(Bytes(dec.output.begin() + 4, dec.output.begin() + 6), Bytes(page.begin() + 2, page.begin() + 4));
  EXPECT_EQ(Bytes(dec.output.begin() + 6, dec.output.end()), Bytes(page.begin() + 6, page.begin() + 8));
}

}  // namespace fax_test
