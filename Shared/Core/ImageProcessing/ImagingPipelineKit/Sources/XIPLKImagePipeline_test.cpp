/*
 * Runs the image pipeline from a data provider through a list of operations into a consumer, then
 * checks the resulting bytes, image sizes, row counts and errors. Test images come from a computed
 * pattern, and the JPEG cases use the cjpeg and djpeg programs, so both must be runnable where the
 * tests run. Small stand-alone tests cover the memory provider and consumer at their limits. The
 * last tests run no pipeline: they build operations and compare their parameter slots with values
 * worked out by hand.
 */
#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/XIPLKImagePipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Shared/Core/ImageProcessing/ImagingPipelineKit/Sources/IPLib/testing/ipTestSupport.h"

namespace image_pipeline_test {

using iptest::Bytes;

// Takes only the first `limit` bytes it is given, like a full disk.
class ShortConsumer : public IIPLKDataConsumer {
public:
  // The limit counts bytes over the whole life of the consumer, not per call, because the room
  // left is worked out from what has already been taken.
  explicit ShortConsumer(size_t limit) : m_limit(limit) {}
  size_t consumeData(const uint8_t* bytes, size_t length) override {
    // The inner min keeps the unsigned subtraction from wrapping below zero. With a limit of 1000
    // and 900 bytes taken, a call with 300 bytes takes 100 and returns 100; the short count is
    // what tells the caller that the write failed.
    const size_t n = std::min(length, m_limit - std::min(m_limit, taken.size()));
    taken.insert(taken.end(), bytes, bytes + n);
    return n;
  }
  // Claims success without storing anything, so that only a short count from consumeData can make
  // the run fail.
  bool rewriteData(const uint8_t*, size_t, uint64_t) override { return true; }
  Bytes taken;

private:
  size_t m_limit;
};

// Checks that output arrives in whole rows and that the reported row count matches the byte count.
// The flags start true and are only ever cleared, so one bad call stays visible at the end of the
// run.
class RowCounter : public IIPLKProcessingObserver {
public:
  explicit RowCounter(uint32_t rowBytes) : m_rowBytes(rowBytes) {}
  void imagePipelineDidGenerateOutput(const uint8_t*, size_t length, uint32_t rows) override {
    // A row size of 0 turns both checks off and also avoids a division by zero; the rows are still
    // added up.
    if (m_rowBytes != 0 && length % m_rowBytes != 0) wholeRows = false;
    if (m_rowBytes != 0 && length / m_rowBytes != rows) rowsRight = false;
    total += rows;
  }
  uint32_t total = 0;
  bool wholeRows = true;
  bool rowsRight = true;

private:
  uint32_t m_rowBytes;
};

Bytes rgbRows(int width, int height) {
  Bytes b(static_cast<size_t>(width) * height * 3);
  // The sine keeps the values between 28 and 228, so the cast to a byte cannot overflow, and the
  // same size gives the same bytes on every call.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(128 + 100 * std::sin(static_cast<double>(i) / 29.0));
  return b;
}

class ImagePipeline : public ::testing::Test {
protected:
  // The test framework builds a new fixture object for each test, so every test works with its own
  // directory object.
  iptest::ScratchDir dir;

  Bytes jpegOf(int width, int height) {
    iptest::Raster r{width, height, 3, rgbRows(width, height)};
    iptest::writePNM(dir.file("in.ppm"), r);
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns bytes. Callers go on even when cjpeg fails.
    EXPECT_EQ(iptest::runCommand("cjpeg -quality 90 -outfile " + dir.file("in.jpg") + " " + dir.file("in.ppm")), 0);
    return iptest::readFile(dir.file("in.jpg"));
  }
};

// The crop starts at (10, 20) and ends at (74, 60), inside the 120 by 90 source, so nothing is
// clipped and the output has to be exactly 64 by 40.
TEST_F(ImagePipeline, CropRoadFromFileToFile) {
  const Bytes jpeg = jpegOf(120, 90);
  iptest::writeFile(dir.file("src.jpg"), jpeg);
  auto provider = std::shared_ptr<IIPLKDataProvider>(XIPLKFileDataProvider::providerForFileAtPath(dir.file("src.jpg")));
  ASSERT_TRUE(provider);
  auto pipeline = XIPLKImagePipeline::pipelineForDataProvider(
      provider, XIPLKImageTraits::RGB24BitTraitsWithSize(120, 90),
      {XIPLKOperationInfo::JPGDecodeOperationInfo(), XIPLKOperationInfo::cropInfoWithRect({10, 20, 64, 40}),
       XIPLKOperationInfo::JPGEncodeOperationInfo()});
  ASSERT_TRUE(pipeline);
  auto consumer = XIPLKFileBasedDataConsumer::consumerToFileAtPath(dir.file("out.jpg"));
  ASSERT_TRUE(consumer);
  EXPECT_EQ(pipeline->runWithConsumer(consumer.get()), std::nullopt);
  // The consumer is destroyed before djpeg opens the file, so that no output is still held by the
  // writer when it is read back.
  consumer.reset();
  ASSERT_EQ(iptest::runCommand("djpeg -pnm -outfile " + dir.file("out.ppm") + " " + dir.file("out.jpg")), 0);
  const auto out = iptest::readPNM(dir.file("out.ppm"));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->width, 64);
  EXPECT_EQ(out->height, 40);
  ASSERT_TRUE(pipeline->outputTraits().has_value());
  EXPECT_EQ(pipeline->outputTraits()->width(), 64u);
}

// Without traits the size has to come from the JPEG data. A row of 33 pixels is 99 bytes, not a
// multiple of four, so the expected total of 1683 bytes also shows that rows are not padded.
TEST_F(ImagePipeline, TraitsAreDetectedWhenNoneAreGiven) {
  auto provider = std::make_shared<XIPLKMemoryDataProvider>(jpegOf(33, 17));
  auto pipeline = XIPLKImagePipeline::pipelineForDataProvider(provider, std::nullopt,
                                                              {XIPLKOperationInfo::JPGDecodeOperationInfo()});
  XIPLKMemoryDataConsumer consumer;
  RowCounter counter(33 * 3);
  pipeline->setObserver(&counter);
  EXPECT_EQ(pipeline->runWithConsumer(&consumer), std::nullopt);
  ASSERT_TRUE(pipeline->inputTraits().has_value());
  EXPECT_EQ(pipeline->inputTraits()->width(), 33u);
  EXPECT_EQ(pipeline->inputTraits()->height(), 17u);
  EXPECT_EQ(consumer.consumedData().size(), 33u * 3 * 17);
  EXPECT_EQ(counter.total, 17u);
  EXPECT_TRUE(counter.wholeRows);
  EXPECT_TRUE(counter.rowsRight);
}

// One 8192-byte buffer holds 27 rows of 300 bytes and 92 bytes of the next. The crop covers the
// whole image, so the output must equal the input byte for byte.
TEST_F(ImagePipeline, RawRowsReachTheConsumerWholeAcrossBuffers) {
  // 300-byte rows against 8192-byte buffers leave partial rows to carry.
  const Bytes rows = rgbRows(100, 97);
  auto provider = std::make_shared<XIPLKMemoryDataProvider>(rows);
  auto pipeline = XIPLKImagePipeline::pipelineForDataProvider(
      provider, XIPLKImageTraits::traitsWithWidth(100, 97, 24, 3),
      {XIPLKOperationInfo::cropInfoWithRect({0, 0, 100, 97})});
  XIPLKMemoryDataConsumer consumer;
  RowCounter counter(300);
  pipeline->setObserver(&counter);
  EXPECT_EQ(pipeline->runWithConsumer(&consumer), std::nullopt);
  EXPECT_EQ(consumer.consumedData(), rows);
  EXPECT_TRUE(counter.wholeRows);
  EXPECT_EQ(counter.total, 97u);
}

TEST_F(ImagePipeline, ConsumerThatCannotWriteFailsTheRun) {
  auto provider = std::make_shared<XIPLKMemoryDataProvider>(jpegOf(64, 64));
  auto pipeline = XIPLKImagePipeline::pipelineForDataProvider(
      provider, std::nullopt, {XIPLKOperationInfo::JPGDecodeOperationInfo(), XIPLKOperationInfo::JPGEncodeOperationInfo()});
  // The limit must stay below the size of the encoded image, otherwise the consumer would take
  // everything and no error would arise.
  ShortConsumer shortConsumer(1000);
  const auto error = pipeline->runWithConsumer(&shortConsumer);
  ASSERT_TRUE(error.has_value());
  EXPECT_TRUE(error->is(kXIPLKImagePipelineErrorDomain, XIPLKImagePipelineErrorWrite));

  // A real file that cannot take the bytes: the full device.
  auto full = XIPLKFileBasedDataConsumer::consumerToFileAtPath("/dev/full");
  ASSERT_TRUE(full);
  const auto fileError = pipeline->runWithConsumer(full.get());
  ASSERT_TRUE(fileError.has_value());
  EXPECT_TRUE(fileError->is(kXIPLKImagePipelineErrorDomain, XIPLKImagePipelineErrorWrite));
}

// The height is passed as -1, so it is known only once the input ends: 3600 bytes in rows of 120
// make 30 rows. The decoded height of 30 shows that the rewritten header carries the counted
// value.
TEST_F(ImagePipeline, EncoderHeaderLearnedAtTheEndIsRewrittenInPlace) {
  const Bytes rows = rgbRows(40, 30);
  auto provider = std::make_shared<XIPLKMemoryDataProvider>(rows);
  auto pipeline = XIPLKImagePipeline::pipelineForDataProvider(
      provider, XIPLKImageTraits::traitsWithWidth(40, static_cast<uint32_t>(-1), 24, 3),
      {XIPLKOperationInfo::JPGEncodeOperationInfo()});
  XIPLKMemoryDataConsumer consumer;
  EXPECT_EQ(pipeline->runWithConsumer(&consumer), std::nullopt);
  EXPECT_TRUE(pipeline->headerWasRewritten());
  iptest::writeFile(dir.file("rw.jpg"), consumer.consumedData());
  ASSERT_EQ(iptest::runCommand("djpeg -pnm -outfile " + dir.file("rw.ppm") + " " + dir.file("rw.jpg")), 0);
  const auto out = iptest::readPNM(dir.file("rw.ppm"));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->height, 30);
}

TEST(ImagePipelineData, MemoryProviderAnswersWhatIsLeftThenNothing) {
  XIPLKMemoryDataProvider provider(Bytes(10, 7));
  auto first = provider.readBytesOfLength(8192);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 10u);
  auto second = provider.readBytesOfLength(8192);
  ASSERT_TRUE(second);
  // The end of the data is an empty buffer, not a null one, so a reader has to test for both.
  EXPECT_TRUE(second->empty());
  // A position past the end is held at the size, here 10.
  provider.setPosition(50);
  EXPECT_EQ(provider.position(), 10u);
}

TEST(ImagePipelineData, MemoryConsumerRewritesOnlyBytesItTook) {
  XIPLKMemoryDataConsumer consumer;
  const Bytes hundred(100, 1);
  ASSERT_EQ(consumer.consumeData(hundred.data(), hundred.size()), 100u);
  const Bytes four(4, 9);
  // Four bytes at 95 cover 95 to 98 and leave 99 alone. An offset of 96 ends exactly at 100 and is
  // accepted; 97 would need a byte 101 and is refused, without the buffer growing.
  EXPECT_TRUE(consumer.rewriteData(four.data(), 4, 95));
  EXPECT_EQ(consumer.consumedData()[95], 9);
  EXPECT_EQ(consumer.consumedData()[98], 9);
  EXPECT_EQ(consumer.consumedData()[99], 1);
  EXPECT_TRUE(consumer.rewriteData(four.data(), 4, 96));  // the last four bytes
  EXPECT_FALSE(consumer.rewriteData(four.data(), 4, 97));
  EXPECT_EQ(consumer.consumedData().size(), 100u);
}

TEST(ImagePipelineOperations, NamesTypesAndCropSlots) {
  EXPECT_EQ(XIPLKOperationInfo::typeForName("pass-through"), -1);
  EXPECT_EQ(XIPLKOperationInfo::operationInfoWithName("pass-through"), nullptr);
  // The accepted spelling ends in "t"; names are compared exactly, so the spelling without it is
  // unknown.
  EXPECT_EQ(XIPLKOperationInfo::typeForName("pass-throught"), 13);
  // The last valid type is 16, so 17 is the first value past the table.
  EXPECT_EQ(XIPLKOperationInfo::nameForType(17), "unknown");
  const auto crop = XIPLKOperationInfo::cropInfoWithRect({10.7, 20.2, 100.9, 50.5});
  // The slots run x, width, y, height, and fractions are cut off, not rounded: 10.7 gives 10 and
  // 100.9 gives 100.
  EXPECT_EQ(crop->xFormSpecStringRepresentation(), "[10 100 20 50 1 0 0 0]");
  EXPECT_TRUE(crop->generatesRawOutput());
  auto lzw = XIPLKOperationInfo::LZWEncodeOperationInfo();
  lzw->setCompressionLevel(10);
  EXPECT_EQ(lzw->intValueForKey("compressionLevel"), -1);
  lzw->setCompressionLevel(9);
  EXPECT_EQ(static_cast<int32_t>(lzw->xFormSpec().aXformInfo[0].dword), 9);
}

TEST(ImagePipelineOperations, FillerSlotsAndRotationCorners) {
  auto padOp = XIPLKOperationInfo::padInfo();
  padOp->setFillerValueComponents({10, 20, 30});
  EXPECT_EQ(padOp->xFormSpec().aXformInfo[4].rgb[0], 10);
  EXPECT_EQ(padOp->xFormSpec().aXformInfo[4].rgb[1], 20);
  EXPECT_EQ(padOp->xFormSpec().aXformInfo[4].rgb[2], 30);
  EXPECT_EQ(padOp->xFormSpec().aXformInfo[6].dword, 1u);
  const std::string before = padOp->xFormSpecStringRepresentation();
  // Two components are neither a single value nor a full colour, so the call must leave the slots
  // as they were.
  padOp->setFillerValueComponents({1, 2});
  EXPECT_EQ(padOp->xFormSpecStringRepresentation(), before);

  const auto upright = XIPLKOperationInfo::rotationInfoWithRect({10, 20, 100, 50}, 0);
  // At angle 0 the box is the rectangle itself: its corners are (10, 20), (110, 20) and (10, 70),
  // each packed with x in the high half.
  EXPECT_EQ(upright->xFormSpec().aXformInfo[0].dword, (10u << 16) | 20u);
  EXPECT_EQ(upright->xFormSpec().aXformInfo[1].dword, (110u << 16) | 20u);
  EXPECT_EQ(upright->xFormSpec().aXformInfo[2].dword, (10u << 16) | 70u);
  EXPECT_EQ(upright->xFormSpec().aXformInfo[5].dword, 255u);
  EXPECT_TRUE(upright->generatesRawOutput());

  auto rotate = XIPLKOperationInfo::operationInfoWithName("rotate");
  rotate->setRotationPoints(-1, 2, 0, 0, 0, 0);
  // The -1 fills the high half with ones and must not disturb the 2 in the low half.
  EXPECT_EQ(rotate->xFormSpec().aXformInfo[0].dword, 0xFFFF0002u);
  auto bi = XIPLKOperationInfo::BI2GrayOperationInfo();
  bi->setOutputBitsPerPixel(16);
  EXPECT_EQ(bi->intValueForKey("outputBitsPerPixel"), 8);
}

}  // namespace image_pipeline_test
