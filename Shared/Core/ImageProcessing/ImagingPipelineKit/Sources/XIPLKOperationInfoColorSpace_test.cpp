// Colour spaces in operations: the ICC bytes that reach the transform spec
// are checked against the profile file and read back by LittleCMS's own
// command-line tool, not by the code that put them there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/XIPLKOperationInfo.h"
#include "platform/foundation/FileManager.h"

namespace operation_color_space_test {

// Follows a colour space from setColorSpace into the transform slots of an operation. For jpg-fix,
// slot 2 is the byte count and slot 3 the pointer, and the helpers copy those bytes out, compare
// them with the file and run sample colours through transicc. The remaining tests cover what
// happens without a space or a profile, and the colour model and mode text of the ICA raw encoder.
// The transicc program has to be on the path, or the conversion checks fail.
std::string srgbProfilePath() {
  // Without the variable, the tests must run from the source root for the profile to be found.
  const char* root = std::getenv("STEWARD_SOURCE_DIR");
  return std::string(root ? root : ".") + "/resources/sRGB Color Space Profile.icc";
}

// An unreadable file gives empty data, so callers must check for that before comparing, or two
// empty results would count as equal.
platform::Data fileBytes(const std::string& path) {
  auto data = platform::FileManager::contentsOfFile(path);
  return data ? *data : platform::Data{};
}

// The bytes slot 3 points at, as many as slot 2 says.
platform::Data profileInSpec(const XIPLKOperationInfo& op) {
  const IP_XFORM_SPEC_s& spec = op.xFormSpec();
  const auto* bytes = static_cast<const uint8_t*>(spec.aXformInfo[3].pvoid);
  if (bytes == nullptr) return {};
  // Copies the bytes, so the result doesn't depend on the operation keeping its buffer.
  return platform::Data(bytes, bytes + spec.aXformInfo[2].dword);
}

// transicc reads the profile from a file and converts the colours to its
// built-in sRGB: values 0-255, three to a colour.
std::vector<double> throughTransicc(const platform::Data& profile, const std::vector<int>& values) {
  const std::string path = ::testing::TempDir() + "operation-profile.icc";
  if (!platform::FileManager::writeAtomically(path, profile).ok()) return {};
  std::ostringstream input;
  // Reads three values per step, so the count must be a multiple of three. The doubled backslash
  // leaves a literal \n for the shell's printf, which turns it into the line break.
  for (std::size_t i = 0; i < values.size(); i += 3)
    input << values[i] << ' ' << values[i + 1] << ' ' << values[i + 2] << "\\n";
  const std::string command =
      "printf '" + input.str() + "' | transicc -n -t1 -i'" + path + "' -o'*sRGB' 2>/dev/null";
  std::vector<double> result;
  // popen starts a shell, so it succeeds even when transicc is absent. Errors go to /dev/null and
  // show up only as too few numbers, which the caller checks.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    double v = 0;
    while (std::fscanf(pipe, "%lf", &v) == 1) result.push_back(v);
    pclose(pipe);
  }
  std::remove(path.c_str());
  return result;
}

// A failed ASSERT here leaves only this helper; the calling test goes on.
void expectSRGBProfile(const platform::Data& profile) {
  // Must come first, since the next checks read up to byte 40 of the profile.
  ASSERT_GE(profile.size(), 132u);
  EXPECT_EQ(std::string(profile.begin() + 36, profile.begin() + 40), "acsp");
  EXPECT_EQ(std::string(profile.begin() + 16, profile.begin() + 20), "RGB ");
  // Three colours: a blue, a red and a neutral grey. Converting from an sRGB profile to sRGB
  // should return each almost unchanged, so the inputs are also the expected results, within 1.
  const std::vector<int> colours = {10, 128, 250, 255, 0, 64, 200, 200, 200};
  const std::vector<double> converted = throughTransicc(profile, colours);
  ASSERT_EQ(converted.size(), colours.size()) << "transicc read no profile";
  for (std::size_t i = 0; i < colours.size(); ++i) EXPECT_NEAR(converted[i], colours[i], 1.0) << i;
}

}  // namespace operation_color_space_test

using namespace operation_color_space_test;

TEST(OperationColorSpace, JPGFixCarriesTheProfileOfAnICCBasedSpace) {
  const auto space = platform::ColorSpace::iccBasedFromFile(srgbProfilePath(), 3, platform::ColorSpace::deviceRGB());
  ASSERT_TRUE(space);
  auto op = XIPLKOperationInfo::JPGFixOperationInfo();
  op->setColorSpace(space);
  const platform::Data file = fileBytes(srgbProfilePath());
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(op->xFormSpec().aXformInfo[2].dword, file.size());
  // The profile has to arrive byte for byte, not as an equivalent one.
  EXPECT_EQ(profileInSpec(*op), file);
  expectSRGBProfile(profileInSpec(*op));
  EXPECT_EQ(op->colorSpace(), space);
}

// There is no file to compare with here, so the profile is judged by its header and by how it
// converts colours.
TEST(OperationColorSpace, JPGFixWithDeviceRGBCarriesAnSRGBProfile) {
  auto op = XIPLKOperationInfo::JPGFixOperationInfo();
  op->setColorSpace(platform::ColorSpace::deviceRGB());
  expectSRGBProfile(profileInSpec(*op));
}

// The steps share one operation and their order matters: the slots must be filled before device
// grey can show that it leaves them alone, and before null can show that it clears them.
TEST(OperationColorSpace, NoSpaceOrNoProfileGivesNoBytes) {
  auto op = XIPLKOperationInfo::JPGFixOperationInfo();
  EXPECT_EQ(op->xFormSpec().aXformInfo[2].dword, 0u);
  EXPECT_EQ(op->xFormSpec().aXformInfo[3].pvoid, nullptr);

  op->setColorSpace(platform::ColorSpace::deviceRGB());
  ASSERT_NE(op->xFormSpec().aXformInfo[3].pvoid, nullptr);
  op->setColorSpace(platform::ColorSpace::deviceGray());  // no profile: slots stay
  EXPECT_NE(op->xFormSpec().aXformInfo[3].pvoid, nullptr);
  // The stored space does change, so from here the getter says grey while the slots still hold the
  // earlier RGB profile.
  EXPECT_EQ(op->colorSpace(), platform::ColorSpace::deviceGray());

  op->setColorSpace(nullptr);
  EXPECT_EQ(op->xFormSpec().aXformInfo[2].dword, 0u);
  EXPECT_EQ(op->xFormSpec().aXformInfo[3].pvoid, nullptr);
  EXPECT_TRUE(op->iccProfileData().empty());
  EXPECT_EQ(op->colorSpace(), nullptr);

  // Operations without colour-space slots keep nothing in them.
  auto encode = XIPLKOperationInfo::JPGEncodeOperationInfo();
  encode->setColorSpace(platform::ColorSpace::deviceRGB());
  // The 1 is in the slot that takes the quality, so it isn't a trace of the colour space.
  EXPECT_EQ(encode->xFormSpecStringRepresentation(), "[1 0 0 0 0 0 0 0]");
  EXPECT_TRUE(encode->iccProfileData().empty());
}

TEST(OperationColorSpace, ICARAWEncodeTakesTheModelAndMode) {
  struct Case {
    std::shared_ptr<const platform::ColorSpace> space;
    int32_t model;
  };
  const auto icc = platform::ColorSpace::iccBasedFromFile(srgbProfilePath(), 3, nullptr);
  ASSERT_TRUE(icc);
  // Grey gives model 0, device RGB and the three-component ICC space both give 1, and no space
  // gives -1.
  for (const Case& c : {Case{platform::ColorSpace::deviceGray(), 0}, Case{platform::ColorSpace::deviceRGB(), 1},
                        Case{icc, 1}, Case{nullptr, -1}}) {
    // 70 characters are longer than the slot's text may be, so each round also checks the cut to
    // 63.
    const auto op = XIPLKOperationInfo::ICARAWEncodeInfoWithColorSpace(c.space, std::string(70, 'm'));
    // The slot is unsigned, so -1 is stored as 4294967295 and has to be cast back.
    EXPECT_EQ(static_cast<int32_t>(op->xFormSpec().aXformInfo[0].dword), c.model);
    const auto* text = static_cast<const char*>(op->xFormSpec().aXformInfo[2].pvoid);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), std::string(63, 'm')) << "at most 63 bytes and a terminating zero";
  }
  auto op = XIPLKOperationInfo::ICARAWEncodeInfoWithColorSpace(platform::ColorSpace::deviceRGB(), std::nullopt);
  // No mode leaves a null pointer, not an empty string.
  EXPECT_EQ(op->xFormSpec().aXformInfo[2].pvoid, nullptr);
  op->setColorSpace(nullptr);  // -1 in the slot, the stored space stays
  EXPECT_EQ(static_cast<int32_t>(op->xFormSpec().aXformInfo[0].dword), -1);
  // Unlike jpg-fix, where null also drops the stored space, this operation still reports the
  // earlier one.
  EXPECT_EQ(op->colorSpace(), platform::ColorSpace::deviceRGB());
}
