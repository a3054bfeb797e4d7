// The fax coders against their own earlier output: generated bitmaps coded
// by the bit-at-a-time coder were saved under testdata/fax-golden, and every
// later coder must write exactly the same bytes and read them back to the
// same rows. STEWARD_RECORD_FAX_GOLDEN=1 writes the files anew (only ever
// from a coder already checked against libtiff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace fax_golden_test {

using iptest::Bytes;

enum class Pattern { Noise, Text, LongRuns, Alternating, Solid };

struct Case {
  const char* name;
  Pattern pattern;
  int width;
  int height;
  uint32_t coding;  // 0 T.4 1-D, 1 T.4 2-D, 2 T.6
};

const Case kCases[] = {
    {"noise-t6", Pattern::Noise, 257, 40, 2},
    {"noise-t41d", Pattern::Noise, 257, 20, 0},
    {"noise-t42d", Pattern::Noise, 257, 20, 1},
    {"text-t6", Pattern::Text, 1731, 30, 2},
    {"text-t42d", Pattern::Text, 1731, 12, 1},
    {"longruns-t6", Pattern::LongRuns, 6000, 8, 2},
    {"longruns-t41d", Pattern::LongRuns, 6000, 4, 0},
    {"alternating-t6", Pattern::Alternating, 64, 6, 2},
    {"narrow-t6", Pattern::Noise, 1, 9, 2},
    {"solid-t6", Pattern::Solid, 100, 5, 2},
};

std::string goldenPath(const char* name) {
  const char* root = std::getenv("STEWARD_SOURCE_DIR");
  return std::string(root ? root : ".") +
         "/Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testdata/fax-golden/" + name + ".bin";
}

// Noise from xorshift32 with a density that changes from row to row, so
// runs of every length from 1 up appear; padding bits stay 0.
Bytes makeBitmap(const Case& c) {
  const int rowBytes = (c.width + 7) / 8;
  Bytes b(static_cast<size_t>(rowBytes) * c.height, 0);
  uint32_t state = 0x9E3779B9u ^ static_cast<uint32_t>(c.width);
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (int y = 0; y < c.height; ++y) {
    bool black = false;
    for (int x = 0; x < c.width; ++x) {
      switch (c.pattern) {
        case Pattern::Noise:
          if (next() % (1u + static_cast<uint32_t>(y % 7) * 5u) == 0) black = !black;
          break;
        case Pattern::Text: black = ((x / 3 + y / 5) % 7 == 0 && x % 97 < 60) || (y % 9 < 2 && x > c.width / 3); break;
        case Pattern::LongRuns: black = (x + y * 700) % 5200 >= 2600 + y * 10; break;
        case Pattern::Alternating: black = (x + y) % 2 == 1; break;
        case Pattern::Solid: black = y % 2 == 1; break;
      }
      if (black) b[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return b;
}

IP_IMAGE_TRAITS_s traitsOf(const Case& c) {
  IP_IMAGE_TRAITS_s t{};
  t.iPixelsPerRow = c.width;
  t.iBitsPerPixel = 1;
  t.iComponentsPerPixel = 1;
  t.lHorizDPI = 200 << 16;
  t.lVertDPI = 200 << 16;
  t.lNumRows = c.height;
  t.iNumPages = 1;
  return t;
}

iptest::JobRun codeWith(int32_t type, const Case& c, const Bytes& input, uint32_t inputChunk) {
  IP_XFORM_SPEC_s spec = iptest::specOfType(type);
  spec.aXformInfo[0].dword = c.coding;
  iptest::JobOptions options;
  options.traits = traitsOf(c);
  options.inputChunk = inputChunk;
  return iptest::runJob({spec}, input, options);
}

}  // namespace fax_golden_test

using namespace fax_golden_test;

TEST(FaxGolden, EncoderWritesTheSavedBytes) {
  const bool record = std::getenv("STEWARD_RECORD_FAX_GOLDEN") != nullptr;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const iptest::JobRun encoded = codeWith(X_FAX_ENCODE, c, makeBitmap(c), 8192);
    ASSERT_TRUE(encoded.done);
    if (record) iptest::writeFile(goldenPath(c.name), encoded.output);
    const Bytes golden = iptest::readFile(goldenPath(c.name));
    ASSERT_FALSE(golden.empty()) << goldenPath(c.name);
    EXPECT_EQ(encoded.output, golden);
  }
}

// Input arrives in pieces of any size: a code split between two pieces
// waits for the rest instead of being taken for damage.
TEST(FaxGolden, DecoderReadsTheSavedBytesInAnyPieces) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes golden = iptest::readFile(goldenPath(c.name));
    ASSERT_FALSE(golden.empty()) << goldenPath(c.name);
    for (uint32_t chunk : {1u, 7u, 8192u}) {
      const iptest::JobRun decoded = codeWith(X_FAX_DECODE, c, golden, chunk);
      EXPECT_FALSE(decoded.fatal);
      EXPECT_EQ(decoded.output, makeBitmap(c)) << "pieces of " << chunk;
    }
  }
}
