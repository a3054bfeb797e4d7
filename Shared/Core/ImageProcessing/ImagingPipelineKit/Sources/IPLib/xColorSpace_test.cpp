/*
 * Pushes small pixel buffers through complete X_COLOR_SPACE jobs and checks the bytes that come
 * out. The tests share one helper that wraps the buffer as a one-row image, picks the conversion
 * by number and returns the job's output. Exact values cover the edge cases, a forward and
 * backward pass covers hue and saturation within a tolerance, and the Lab coding is compared with
 * figures from LittleCMS's transicc program, exchanged through text files in a scratch directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/ipJob.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace color_space_test {

using iptest::Bytes;

// The width follows from the byte count: 3 bytes are one pixel at 24 bits and three pixels at 8
// bits. A job that does not finish is recorded as a failure, but its output is still returned for
// the caller to compare.
Bytes convert(uint32_t conversion, const Bytes& pixels, int bpp = 24, uint32_t gamma = 0) {
  IP_XFORM_SPEC_s spec = iptest::specOfType(X_COLOR_SPACE);
  spec.aXformInfo[0].dword = conversion;
  spec.aXformInfo[1].dword = gamma;
  iptest::JobOptions options;
  const int width = static_cast<int>(pixels.size() * 8 / static_cast<size_t>(bpp));
  options.traits = IP_IMAGE_TRAITS_s{width, bpp, bpp == 24 ? 3 : 1, 300, 300, 1, 1, 0};
  const iptest::JobRun r = iptest::runJob({spec}, pixels, options);
  EXPECT_TRUE(r.done);
  return r.output;
}

TEST(ColorSpace, EdgeCasesOfTheConversions) {
  EXPECT_EQ(convert(100, {10, 20, 30}), (Bytes{30, 20, 10}));
  // A grey has no spread between its channels, so only the first byte carries a value and the
  // other two are expected to be 0.
  EXPECT_EQ(convert(5, {128, 128, 128}), (Bytes{128, 0, 0}));
  // The Y weights add up to slightly more than 1.
  EXPECT_EQ(convert(3, {200, 200, 200}), (Bytes{202, 128, 128}));
  // At 8 bits per pixel the same bytes are three single-sample pixels, which must pass through
  // unchanged.
  EXPECT_EQ(convert(3, {200, 200, 200}, 8), (Bytes{200, 200, 200}));
  EXPECT_EQ(convert(2, {100, 128, 128}), (Bytes{100, 100, 100}));
  // A near-white near-neutral pixel whitens to Y' 250 and neutral chroma:
  // the same L*a*b* as the neutral pixel of Y 250 just below the whitening range's top.
  EXPECT_EQ(convert(0, {235, 129, 127}), convert(0, {209, 128, 128}).size() == 3 ? convert(0, {235, 128, 128}) : Bytes{});
  // Conversion number 7 must be refused. The job is run directly because the helper expects
  // success and returns only the bytes, not the fatal flag.
  EXPECT_TRUE(iptest::runJob({[] {
                               IP_XFORM_SPEC_s s = iptest::specOfType(X_COLOR_SPACE);
                               s.aXformInfo[0].dword = 7;
                               return s;
                             }()},
                             Bytes{1, 2, 3},
                             [] {
                               iptest::JobOptions o;
                               o.traits = IP_IMAGE_TRAITS_s{1, 24, 3, 300, 300, 1, 1, 0};
                               return o;
                             }())
                  .fatal);
}

TEST(ColorSpace, HueSaturationRoundTrip) {
  // The colours have red, green and blue in turn as the largest channel, then a tie of red and
  // green. Both directions store whole bytes, so a difference of up to 3 is allowed.
  for (Bytes rgb : {Bytes{200, 30, 40}, Bytes{20, 180, 90}, Bytes{60, 70, 220}, Bytes{250, 250, 10}}) {
    const Bytes back = convert(4, convert(5, rgb));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], rgb[c], 3) << int{rgb[0]} << " " << int{rgb[1]} << " " << int{rgb[2]};
  }
}

// L*a*b* of sRGB colours from LittleCMS's transicc (D50).
std::vector<std::array<double, 3>> referenceLab(const std::vector<Bytes>& colours, const std::string& dir) {
  std::ostringstream in;
  // The int conversion makes the stream print a number; a uint8_t would be written as a character.
  for (const Bytes& c : colours) in << int{c[0]} << " " << int{c[1]} << " " << int{c[2]} << "\n";
  const std::string text = in.str();
  iptest::writeFile(dir + "/rgb.txt", Bytes(text.begin(), text.end()));
  // The quotes keep the shell from expanding the asterisks in the names of the built-in profiles.
  const std::string cmd = "transicc -n -i '*sRGB' -o '*Lab' < " + dir + "/rgb.txt > " + dir + "/lab.txt 2>/dev/null";
  std::vector<std::array<double, 3>> out;
  // A failed command gives an empty list, which the caller's size check turns into a test failure.
  if (iptest::runCommand(cmd) != 0) return out;
  const Bytes result = iptest::readFile(dir + "/lab.txt");
  std::istringstream lines(std::string(result.begin(), result.end()));
  std::string line;
  while (std::getline(lines, line)) {
    std::array<double, 3> lab{};
    if (std::sscanf(line.c_str(), "%lf %lf %lf", &lab[0], &lab[1], &lab[2]) == 3) out.push_back(lab);
  }
  return out;
}

TEST(ColorSpace, LabAgreesWithLittleCmsOffTheWhiteningRange) {
  iptest::ScratchDir dir;
  std::vector<Bytes> colours;
  // Five levels per channel give 125 colours. The brightest, 200 in all three channels, has Y 200
  // and so stays below the limit of 210 tested further down.
  for (int r = 0; r <= 200; r += 50)
    for (int g = 0; g <= 200; g += 50)
      for (int b = 0; b <= 200; b += 50) colours.push_back(Bytes{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
  const auto reference = referenceLab(colours, dir.file(""));
  // Colours and references are paired by index, so the loop may only run when no line was lost in
  // parsing.
  ASSERT_EQ(reference.size(), colours.size());
  double worst = 0, sum = 0;
  for (size_t i = 0; i < colours.size(); ++i) {
    // JFIF YCbCr of the colour, in floating point, then our Lab coding read back:
    // L = L8 / 2.55, a = (a8 - 128.5) / 1.4984, b = (b8 - 96.5) / 1.275.
    const double r = colours[i][0], g = colours[i][1], b = colours[i][2];
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    // Pure red of 200 has y = 59.8 and becomes 60, 94, 228: 128 - 59.8 / 1.772 is 94.25 and 128 +
    // 140.2 / 1.402 is 228.
    const Bytes ycc = {static_cast<uint8_t>(std::lround(y)), static_cast<uint8_t>(std::lround(128 + (b - y) / 1.772)),
                       static_cast<uint8_t>(std::lround(128 + (r - y) / 1.402))};
    if (ycc[0] >= 210) continue;
    const Bytes lab = convert(0, ycc);
    const double dl = lab[0] / 2.55 - reference[i][0];
    const double da = (lab[1] - 128.5) / 1.4984 - reference[i][1];
    const double db = (lab[2] - 96.5) / 1.275 - reference[i][2];
    const double de = std::sqrt(dl * dl + da * da + db * db);
    worst = std::max(worst, de);
    sum += de;
  }
  std::printf("Lab against LittleCMS: worst dE %.2f, mean %.2f\n", worst, sum / static_cast<double>(colours.size()));
  // The coding's own matrix and pure 2.2 gamma are not sRGB's primaries and
  // curve, so the agreement is loose; a wrong table or sign is far outside it.
  EXPECT_LE(sum / static_cast<double>(colours.size()), 10.0);
  EXPECT_LE(worst, 25.0);
}

}  // namespace color_space_test
