// Operations made from parameter dictionaries, their key-value setters and
// getters, and their description texts; the traits' resolution and text and
// the pipeline's look-up of operations by name.

#include <regex>

#include <gtest/gtest.h>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/XIPLKImagePipeline.h"
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/XIPLKOperationInfo.h"

namespace operation_info_coding_test {

using platform::Value;

// Exercises operations from the outside: values go in through parameter dictionaries, single keys
// or typed setters, and come back as transform slots, getter results and description text. Slots
// and getters are checked side by side because they can differ: a slot holds a packed or truncated
// form, while the getter returns the value as it was given. The tests at the end cover image
// traits and the pipeline's search by name. Each test builds its own objects, so their order
// doesn't matter.
uint32_t slot(const XIPLKOperationInfo& op, int i) { return op.xFormSpec().aXformInfo[i].dword; }

TEST(OperationCoding, ParametersGoThroughTheSettersOfTheirKeys) {
  struct Case {
    const char* name;
    Value parameters;
    // The eight slots as signed decimals, which is why an LZW level shows as -1 and not as
    // 4294967295.
    const char* slots;
  };
  // The pad row adds a key of another operation and an unknown one; both are skipped while 3 and 5
  // reach slots 0 and 2. Crop slots run x, width, y, height with fractions cut, so 10.7, 20.2,
  // 100.9, 50.5 give 10 100 20 50, and slot 4 becomes 1. Two rows show setters replacing a number:
  // level 10 becomes -1, and 16 output bits become 8.
  const Case cases[] = {
      {"pad",
       Value::dictionary({{"leftPadding", 3}, {"topPadding", 5}, {"quality", 9}, {"bogus", 1}}),
       "[3 0 5 0 0 0 0 0]"},
      {"crop",
       Value::dictionary({{"cropRect", Value::dictionary({{"X", 10.7}, {"Y", 20.2}, {"Width", 100.9}, {"Height", 50.5}})}}),
       "[10 100 20 50 1 0 0 0]"},
      {"jpg-encode", Value::dictionary({{"quality", 80}, {"shouldAddDNL", true}, {"destination", 2}}),
       "[80 0 0 0 1 2 0 0]"},
      {"lzw-encode", Value::dictionary({{"compressionLevel", 10}}), "[-1 0 0 0 0 0 0 0]"},
      {"bi-2-gray", Value::dictionary({{"outputBitsPerPixel", 16}}), "[8 16777215 0 0 0 0 0 0]"},
      {"fax-decode", Value::dictionary({{"faxEncoding", 3}, {"threshold", 4}}), "[3 0 0 0 0 0 0 0]"},
      // A key of the wrong kind of value changes nothing.
      {"crop", Value::dictionary({{"cropRect", 5}}), "[0 0 0 0 0 0 0 0]"},
  };
  for (const auto& c : cases) {
    // Names the operation when a row fails. Both crop rows carry the same name, so tell them apart
    // by the expected slots.
    SCOPED_TRACE(c.name);
    const auto op = XIPLKOperationInfo::operationInfoWithName(c.name, c.parameters);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->xFormSpecStringRepresentation(), c.slots);
  }
  // A name that the factory doesn't know gives null, whatever the parameters.
  EXPECT_EQ(XIPLKOperationInfo::operationInfoWithName("pass-through", Value::dictionary({{"quality", 1}})), nullptr);
  const auto pad = XIPLKOperationInfo::operationInfoWithName("pad", cases[0].parameters);
  // Refused keys leave no trace: they read as null, not as a stored value that merely missed the
  // slots.
  EXPECT_TRUE(pad->valueForKey("quality").isNull());
  EXPECT_TRUE(pad->valueForKey("bogus").isNull());
  EXPECT_EQ(pad->intValueForKey("topPadding"), 5);
  // The direct call reports the refusal that the factory discards.
  EXPECT_FALSE(pad->setValueForKey(Value(1), "quality"));
}

TEST(OperationCoding, RectanglesPointsAndSizesReadBack) {
  const auto crop = XIPLKOperationInfo::cropInfoWithRect({10.7, 20.2, 100.9, 50.5});
  EXPECT_DOUBLE_EQ(crop->cropRect().x, 10.7);
  EXPECT_DOUBLE_EQ(crop->cropRect().height, 50.5);
  // The getter returns the same dictionary shape that the setter accepts, so a value read out can
  // be set again.
  EXPECT_EQ(crop->valueForKey("cropRect"),
            Value::dictionary({{"X", 10.7}, {"Y", 20.2}, {"Width", 100.9}, {"Height", 50.5}}));

  auto rotate = XIPLKOperationInfo::operationInfoWithName("rotate");
  EXPECT_TRUE(rotate->useInterpolation());  // none set
  EXPECT_EQ(rotate->rotationUpperLeftPoint().x, 0);
  rotate->setRotationUpperLeftPoint({3, 5});
  // A point shares one slot, x in the upper 16 bits and y in the lower: 3 * 65536 + 5 = 196613.
  EXPECT_EQ(slot(*rotate, 0), 3u * 65536 + 5);
  rotate->setRotationUpperRightPoint({-1, 2});
  // A negative x is kept as 16-bit two's complement, so -1 reads 0xFFFF and the y half stays 2.
  EXPECT_EQ(slot(*rotate, 1) >> 16, 0xFFFFu);
  EXPECT_EQ(slot(*rotate, 1) & 0xFFFF, 2u);
  // A point's coordinates are truncated into the slot and kept whole.
  ASSERT_TRUE(rotate->setValueForKey(Value::dictionary({{"X", 7.9}, {"Y", 4.6}}), "rotationLowerLeftPoint"));
  EXPECT_EQ(slot(*rotate, 2), 7u * 65536 + 4);
  EXPECT_DOUBLE_EQ(rotate->rotationLowerLeftPoint().x, 7.9);
  ASSERT_TRUE(rotate->setValueForKey(Value::dictionary({{"Width", 640}, {"Height", 480}}), "scaleSize"));
  // Sizes are packed like points, width in the upper half: 640 * 65536 + 480 = 41943520.
  EXPECT_EQ(slot(*rotate, 3), 640u * 65536 + 480);
  EXPECT_DOUBLE_EQ(rotate->scaleSize().height, 480);
  ASSERT_TRUE(rotate->setValueForKey(Value(false), "useInterpolation"));
  EXPECT_FALSE(rotate->useInterpolation());
  // The slot has the opposite sense of the property: 1 means interpolation is off.
  EXPECT_EQ(slot(*rotate, 4), 1u);

  // Filler: pad keeps it in slots 4 and 6; three components, or one number.
  auto pad = XIPLKOperationInfo::padInfo();
  ASSERT_TRUE(pad->setValueForKey(Value::array({10, 20, 30}), "fillerColorComponents"));
  EXPECT_EQ(pad->xFormSpec().aXformInfo[4].rgb[2], 30);
  // Slot 6 is 1 while slot 4 holds three colour bytes, and goes back to 0 below when a single
  // number replaces them.
  EXPECT_EQ(slot(*pad, 6), 1u);
  EXPECT_EQ(pad->fillerValueComponents(), Value::array({10, 20, 30}));
  ASSERT_TRUE(pad->setValueForKey(Value::array({200}), "fillerColorComponents"));
  EXPECT_EQ(slot(*pad, 4), 200u);
  EXPECT_EQ(slot(*pad, 6), 0u);
  // A one-element array reads back as a plain number, not as an array.
  EXPECT_EQ(pad->fillerValue(), Value(200));
  // An operation without filler slots only records it.
  auto crop2 = XIPLKOperationInfo::cropInfoWithRect({1, 2, 3, 4});
  crop2->setFillerValue(9);
  EXPECT_EQ(crop2->fillerValue(), Value(9));
  EXPECT_EQ(crop2->xFormSpecStringRepresentation(), "[1 3 2 4 1 0 0 0]");
}

TEST(OperationCoding, DescriptionTexts) {
  auto pad = XIPLKOperationInfo::padInfo();
  pad->setPadding(3, 0, 5, 0);
  // The address changes from run to run, so it is matched by pattern. The text also has to list
  // leftPadding before topPadding.
  const std::regex padText(
      R"(<XIPLKPadOperationInfo: 0x[0-9a-f]+> - pad operation: \{.*leftPadding = 3.*topPadding = 5.*\}, xFormInfo: \[3 0 5 0 0 0 0 0\])");
  EXPECT_TRUE(std::regex_match(pad->description(), padText)) << pad->description();

  const auto decode = XIPLKOperationInfo::JPGDecodeOperationInfo();
  EXPECT_TRUE(std::regex_match(decode->description(),
                               std::regex(R"(<XIPLKOperationInfo: 0x[0-9a-f]+> - jpg-decode operation: \{\}, xFormInfo: \[0 0 0 0 0 0 0 0\])")))
      << decode->description();

  auto fix = XIPLKOperationInfo::JPGFixOperationInfo();
  fix->setOrientation(6);
  fix->setColorSpace(platform::ColorSpace::deviceRGB());
  const std::string length = std::to_string(fix->iccProfileData().size());
  // With an empty profile the description leaves the entry out, so the pattern below would have
  // nothing to match.
  ASSERT_NE(length, "0");
  // Slot 1 is the orientation and slot 2 the profile length. Slot 3 holds a pointer, whose printed
  // number varies and may be negative.
  const std::regex fixText("<XIPLKJPEGFixOperationInfo: [0-9]+ - jpg-fix operation: \\{.*icc-profile-data = "
                           "\"<icc profile data, length: " + length + ">\".*orientation = 6.*\\}, xFormInfo: \\[1 6 " +
                           length + " -?[0-9]+ 0 0 0 0\\]");
  EXPECT_TRUE(std::regex_match(fix->description(), fixText)) << fix->description();
  // The address in decimal.
  EXPECT_NE(fix->description().find(std::to_string(reinterpret_cast<std::uintptr_t>(fix.get()))), std::string::npos);
}

}  // namespace operation_info_coding_test

namespace pipeline_traits_text_test {

TEST(PipelineTraits, ResolutionAndDescription) {
  auto traits = XIPLKImageTraits::singleBitTraitsWithSize(1728.9, 2200.2);
  EXPECT_EQ(traits.width(), 1728u);
  EXPECT_EQ(traits.height(), 2200u);
  EXPECT_EQ(traits.bitsPerPixel(), 1u);
  EXPECT_EQ(traits.componentsPerPixel(), 1u);
  EXPECT_EQ(traits.IPTraits().iNumPages, 1);
  traits.setDPI({300, 200.5});
  // Resolution is stored as 16.16 fixed point: 200.5 becomes 200 * 65536 + 32768. One half is
  // exact in that form, so 200.5 reads back unchanged.
  EXPECT_EQ(traits.IPTraits().lHorizDPI, 300 * 65536);
  EXPECT_EQ(traits.IPTraits().lVertDPI, 200 * 65536 + 32768);
  EXPECT_DOUBLE_EQ(traits.DPI().height, 200.5);
  EXPECT_EQ(traits.description(),
            "traits: { width: 1728, height: 2200, bitsPerPixel: 1, componentsPerPixel: 1, DPI: {Height = 200.5, Width = 300}}");
}

TEST(PipelineTraits, OperationsByNamePattern) {
  auto pipeline = XIPLKImagePipeline::pipelineForData(
      platform::Data{1, 2, 3}, std::nullopt,
      {XIPLKOperationInfo::JPGDecodeOperationInfo(), XIPLKOperationInfo::cropInfoWithRect({0, 0, 1, 1}),
       XIPLKOperationInfo::JPGEncodeOperationInfo()});
  ASSERT_TRUE(pipeline);
  // Matching ignores case, as the stored names are jpg-decode and jpg-encode.
  EXPECT_EQ(pipeline->operationsWithName("JPG-*").size(), 2u);
  EXPECT_EQ(pipeline->operationsWithName("cro?").size(), 1u);
  // The pattern has to cover the whole name, and crop has no final x.
  EXPECT_EQ(pipeline->operationsWithName("crop*x").size(), 0u);
}

}  // namespace pipeline_traits_text_test
