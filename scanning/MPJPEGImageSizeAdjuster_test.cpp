/*
 * Checks the repair of a JPEG's height on real files. The helpers turn a small encoded image into
 * one with a zero height and trailing line counts, optionally push its frame header back with an
 * extra segment, and run the adjuster on a temporary copy. The tests then compare the height
 * bytes, or the whole file where nothing may change.
 */
#include "scanning/MPJPEGImageSizeAdjuster.h"

#include <gtest/gtest.h>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Image.h"

namespace jpeg_size_adjuster_test {

using Bytes = platform::Data;

// A real baseline JPEG from the platform's encoder.
Bytes encodedJPEG()
{
    return platform::Image::blank(16, 8)->jpegData(0.9);
}

std::size_t findMarker(const Bytes& bytes, std::uint8_t marker, std::size_t from = 0)
{
    for (std::size_t i = from; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == marker)
            return i;
    // The callers use the result as an index without checking it, so their input must contain the
    // marker.
    return static_cast<std::size_t>(-1);
}

// The frame header's height set to 0 and a DNL segment before the end.
Bytes withDNL(Bytes jpeg, std::vector<std::pair<std::uint8_t, std::uint8_t>> counts)
{
    std::size_t sof = findMarker(jpeg, 0xC0);
    // The height follows the marker (2 bytes), the segment length (2) and the sample precision
    // (1), hence offsets 5 and 6, high byte first.
    jpeg[sof + 5] = 0;
    jpeg[sof + 6] = 0;
    // The end marker is taken off here and put back after the line counts, so that they stay
    // inside the image.
    jpeg.resize(jpeg.size() - 2); // EOI
    for (auto [high, low] : counts)
        jpeg.insert(jpeg.end(), { 0xFF, 0xDC, 0x00, 0x04, high, low });
    jpeg.insert(jpeg.end(), { 0xFF, 0xD9 });
    return jpeg;
}

// An application segment of `length` bytes (marker included) after SOI.
Bytes withSegmentAfterSOI(Bytes jpeg, Bytes payload, std::uint8_t marker = 0xE1)
{
    // The length field counts itself and the payload but not the marker, so the file grows by the
    // payload plus 4. A payload of 29 bytes gives a length of 31 and 33 more bytes.
    std::size_t length = payload.size() + 2;
    Bytes segment { 0xFF, marker, std::uint8_t(length >> 8), std::uint8_t(length & 0xFF) };
    segment.insert(segment.end(), payload.begin(), payload.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

Bytes repaired(const Bytes& input)
{
    platform::testing::TemporaryFolder folder;
    std::string path = platform::FileManager::appendingPathComponent(folder.path(), "page.jpeg");
    EXPECT_TRUE(platform::FileManager::writeAtomically(path, input).ok());
    MPJPEGImageSizeAdjuster::adjustImageSizeForFileAtPath(path);
    auto output = platform::FileManager::contentsOfFile(path);
    // An unreadable file gives empty bytes, which fail the comparisons with a non-empty input.
    return output ? *output : Bytes {};
}

std::pair<std::uint8_t, std::uint8_t> heightOf(const Bytes& jpeg, std::size_t from = 0)
{
    std::size_t sof = findMarker(jpeg, 0xC0, from);
    return { jpeg[sof + 5], jpeg[sof + 6] };
}

TEST(JPEGImageSizeAdjuster, TheLineCountGoesIntoTheFrameHeader)
{
    Bytes input = withDNL(encodedJPEG(), { { 0x0C, 0x80 } });
    Bytes output = repaired(input);
    EXPECT_EQ(heightOf(output), (std::pair<std::uint8_t, std::uint8_t> { 0x0C, 0x80 }));
    // The two height bytes are overwritten in place, so the size must not change.
    EXPECT_EQ(output.size(), input.size());
}

TEST(JPEGImageSizeAdjuster, TheLaterOfTwoLineCountsWins)
{
    // The adjuster searches backwards from the end and stops at the first match, so 0x0200 is
    // found before 0x0100.
    Bytes output = repaired(withDNL(encodedJPEG(), { { 0x01, 0x00 }, { 0x02, 0x00 } }));
    EXPECT_EQ(heightOf(output), (std::pair<std::uint8_t, std::uint8_t> { 0x02, 0x00 }));
}

// An Exif thumbnail carries a frame header of its own ahead of the
// image's: only the image's header is the one to repair.
TEST(JPEGImageSizeAdjuster, AThumbnailsFrameHeaderIsLeftAlone)
{
    Bytes thumbnail { 'E', 'x', 'i', 'f', 0, 0, 0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 1, 0x11, 0, 2,
        0x11, 1, 3, 0x11, 1, 0xFF, 0xD9 };
    Bytes input = withSegmentAfterSOI(withDNL(encodedJPEG(), { { 0x0C, 0x80 } }), thumbnail);
    Bytes output = repaired(input);
    // The segment sits right after the start marker, so the first match is the thumbnail's header.
    // Searching again from two bytes further on finds the image's own.
    std::size_t thumbnailFrame = findMarker(output, 0xC0);
    EXPECT_EQ(heightOf(output, thumbnailFrame), (std::pair<std::uint8_t, std::uint8_t> { 0x00, 0x10 }));
    EXPECT_EQ(heightOf(output, thumbnailFrame + 2), (std::pair<std::uint8_t, std::uint8_t> { 0x0C, 0x80 }));
}

TEST(JPEGImageSizeAdjuster, FilesThatDoNotFitAreLeftAsTheyWere)
{
    Bytes base = withDNL(encodedJPEG(), { { 0x0C, 0x80 } });
    Bytes progressive = base;
    progressive[findMarker(progressive, 0xC0) + 1] = 0xC2;
    Bytes zeroCount = withDNL(encodedJPEG(), { { 0x00, 0x00 } });
    Bytes noDNL = encodedJPEG();
    // Pads the head so that the frame header starts at byte 1018.
    std::size_t sof = findMarker(base, 0xC0);
    // The adjuster reads at most 1024 bytes of head. A header at 1018 has its low height byte at
    // 1024, just outside.
    Bytes late = withSegmentAfterSOI(base, Bytes(1018 - sof - 4, 0x20), 0xE2);
    ASSERT_EQ(findMarker(late, 0xC0), 1018u);
    Bytes twoComponents = base;
    // A frame header is 8 bytes plus 3 per component: 11 for one, 17 for three. The 14 of two
    // components is refused.
    twoComponents[findMarker(twoComponents, 0xC0) + 3] = 0x0E;
    // The last input is a lone line count: the tail search accepts it, but the head has no start
    // marker.
    const Bytes cases[] = { progressive, zeroCount, noDNL, late, twoComponents, { 0xFF, 0xD8, 0xFF }, { 0xFF, 0xDC, 0x00, 0x04, 0x01, 0x00 } };
    for (const auto& input : cases)
        EXPECT_EQ(repaired(input), input);
}

TEST(JPEGImageSizeAdjuster, AFrameHeaderJustInsideTheHeadIsRepaired)
{
    Bytes base = withDNL(encodedJPEG(), { { 0x0C, 0x80 } });
    std::size_t sof = findMarker(base, 0xC0);
    // One byte earlier than the refused case: the low height byte lands on 1023, the last one
    // read.
    Bytes early = withSegmentAfterSOI(base, Bytes(1017 - sof - 4, 0x20), 0xE2);
    ASSERT_EQ(findMarker(early, 0xC0), 1017u);
    EXPECT_EQ(heightOf(repaired(early)), (std::pair<std::uint8_t, std::uint8_t> { 0x0C, 0x80 }));
}

TEST(JPEGImageSizeAdjuster, AMissingFileIsNoFailure)
{
    // Opening for update does not create a file, so the adjuster returns early; the test passes by
    // getting through the call.
    MPJPEGImageSizeAdjuster::adjustImageSizeForFileAtPath("/nonexistent/page.jpeg");
}

} // namespace jpeg_size_adjuster_test
