/*
 * Exercises the photo library on real files in a temporary folder, with pictures the fixture code
 * builds from chosen colours and EXIF fields. The time zone is set to UTC because EXIF dates are
 * read as local time and the expected dates are fixed numbers of seconds. The library folder and
 * the authorization status are process-wide, so they are set before each test and reset after it.
 * Most JPEGs are red on the left and blue on the right, which lets the orientation tests find out
 * how a picture was turned by sampling two pixels.
 */
#include "platform/photos/PhotoLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "platform/foundation/Environment.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/ImagePickerController.h"
#include "tests/support/PhotoLibraryFixture.h"

namespace photo_library_test {

using namespace platform;
using photos_testing::ExifFields;

// Strong, opposite colours, so the halves can still be told apart after JPEG's lossy coding.
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// The library is a subfolder of the temporary folder, which leaves room beside it for files
// outside the library, such as link targets and pictures to be saved. SetUp does not create the
// subfolder.
class PhotoLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mktime turns EXIF dates into seconds by the process's time zone, and tzset makes the C
        // library take up the new value.
        platform::environment::set("TZ", "UTC");
        ::tzset();
        ImagePickerController::setPhotoLibraryFolderForTesting(root());
        PhotoLibrary::setAuthorizationStatusForTesting(PhotoAuthorizationStatus::Authorized);
    }
    void TearDown() override
    {
        // Both overrides would outlive this object and leave later tests with a deleted folder and
        // a preset status.
        ImagePickerController::setPhotoLibraryFolderForTesting("");
        PhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
    }
    std::string root() const { return m_folder.path() + "/library"; }
    std::string file(const std::string& relative) const { return root() + "/" + relative; }
    // Builds the asset by hand, without a fetch, so the readers can also be tried on paths a
    // listing leaves out, such as links.
    PhotoAsset assetAt(const std::string& relative) const { return { relative, file(relative), PhotoMediaType::Image }; }

    platform::testing::TemporaryFolder m_folder;
};

// Takes 0xAARRGGBB and leaves a margin for JPEG's rounding: 0xFFFE0102 is reddish. Green is not
// looked at.
bool isReddish(std::uint32_t argb) { return (argb >> 16 & 0xFF) > 0xC0 && (argb & 0xFF) < 0x40; }
bool isBluish(std::uint32_t argb) { return (argb & 0xFF) > 0xC0 && (argb >> 16 & 0xFF) < 0x40; }

// Checks the fixture, not the library: an independent reader must find the fields the other tests
// rely on. "Right-top" is the EXIF name of orientation 6.
TEST_F(PhotoLibraryTest, FixtureExifIsWhatTheExifToolReads)
{
    photos_testing::writeFile(file("a.jpg"), photos_testing::jpegBytes(16, 8, kRed, kBlue, ExifFields { "2019:05:04 10:20:30", 6 }));
    EXPECT_EQ(photos_testing::exifToolValue(file("a.jpg"), "DateTimeOriginal"), "2019:05:04 10:20:30");
    EXPECT_EQ(photos_testing::exifToolValue(file("a.jpg"), "Orientation"), "Right-top");
}

// Covers three cases: an EXIF date, a file without EXIF, and an EXIF block that has an orientation
// but no date.
TEST_F(PhotoLibraryTest, DatesComeFromExifElseFromTheFile)
{
    photos_testing::writeFile(file("exif.jpg"), photos_testing::jpegBytes(8, 8, kRed, kBlue, ExifFields { "2019:05:04 10:20:30", std::nullopt }));
    photos_testing::writeFile(file("plain.png"), photos_testing::pngBytes(4, 4, kRed));
    photos_testing::setFileDate(file("plain.png"), 1500000000);
    photos_testing::writeFile(file("nodate.jpg"), photos_testing::jpegBytes(8, 8, kRed, kBlue, ExifFields { std::nullopt, 3 }));
    photos_testing::setFileDate(file("nodate.jpg"), 1400000000);
    // 2019-05-04 10:20:30 UTC
    EXPECT_EQ(PhotoLibrary::metadata(assetAt("exif.jpg")).creationDate->timeIntervalSince1970(), 1556965230);
    // A file's date is computed from nanoseconds in floating point, so it is compared within a
    // millisecond; an EXIF date is whole seconds and is compared exactly.
    EXPECT_NEAR(PhotoLibrary::metadata(assetAt("plain.png")).creationDate->timeIntervalSince1970(), 1500000000, 1e-3);
    auto nodate = PhotoLibrary::metadata(assetAt("nodate.jpg"));
    EXPECT_NEAR(nodate.creationDate->timeIntervalSince1970(), 1400000000, 1e-3);
    // A missing date must not discard the orientation read from the same block.
    EXPECT_EQ(nodate.orientation, 3);
}

TEST_F(PhotoLibraryTest, MetadataFollowsNoLinkAndSeesAReplacedPicture)
{
    // The target is a good picture with an EXIF date, so if the link were followed a date would
    // come back.
    const std::string outside = m_folder.path() + "/outside.jpg";
    photos_testing::writeFile(outside, photos_testing::jpegBytes(8, 8, kRed, kBlue, ExifFields { "2019:05:04 10:20:30", std::nullopt }));
    std::filesystem::create_directories(root());
    std::filesystem::create_symlink(outside, file("link.jpg"));
    EXPECT_FALSE(PhotoLibrary::metadata(assetAt("link.jpg")).creationDate) << "a link is no picture of the library, read first or again";
    // A refused path is not put in the cache, so the second call has to refuse it again by itself.
    EXPECT_FALSE(PhotoLibrary::metadata(assetAt("link.jpg")).creationDate);

    photos_testing::writeFile(file("a.jpg"), photos_testing::jpegBytes(8, 8, kRed, kBlue, ExifFields { "2019:05:04 10:20:30", std::nullopt }));
    // This first read also fills the cache, which the replacement below must then make stale.
    EXPECT_EQ(PhotoLibrary::metadata(assetAt("a.jpg")).creationDate->timeIntervalSince1970(), 1556965230);
    // Replaced by another file under the same name: read again.
    photos_testing::writeFile(file("b.jpg"), photos_testing::jpegBytes(8, 8, kRed, kBlue, ExifFields { "2020:01:02 03:04:05", std::nullopt }));
    // The path stays the same but now leads to another inode, so the cached entry no longer
    // matches, even if both files have the same size.
    std::filesystem::rename(file("b.jpg"), file("a.jpg"));
    // 2020-01-02 03:04:05 UTC, the date of the replacing file.
    EXPECT_EQ(PhotoLibrary::metadata(assetAt("a.jpg")).creationDate->timeIntervalSince1970(), 1577934245);
}

// Each case but huge.jpg must fall back to the file's date and orientation 1. That one has valid
// fields in a large block and must be read in full.
TEST_F(PhotoLibraryTest, DamagedExifReadsAsNone)
{
    const std::string plain = photos_testing::jpegBytes(8, 8, kRed, kBlue);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "garbage.jpg", photos_testing::withExifSegment(plain, std::string("Exif\0\0", 6) + std::string(200, '\xA5')) },
        { "cut.jpg", photos_testing::withExifSegment(plain, std::string("Exif\0\0II*\0\x08\0\0\0\x40\0", 16)) },
        { "huge.jpg", photos_testing::jpegBytes(8, 8, kRed, kBlue, ExifFields { "2001:02:03 04:05:06", 6, 60000 }) },
        { "zero.jpg", photos_testing::jpegBytes(8, 8, kRed, kBlue, ExifFields { std::nullopt, 0 }) },
        { "nine.jpg", photos_testing::jpegBytes(8, 8, kRed, kBlue, ExifFields { "2001:13:40 99:00:00", 9 }) },
        { "empty.jpg", std::string() },
        { "truncated.jpg", plain.substr(0, plain.size() / 2) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        photos_testing::writeFile(file(c.name), c.bytes);
        // An old, fixed date tells the fallback apart from the moment the test wrote the file.
        photos_testing::setFileDate(file(c.name), 1300000000);
        auto metadata = PhotoLibrary::metadata(assetAt(c.name));
        ASSERT_TRUE(metadata.creationDate);
        if (std::string(c.name) == "huge.jpg") {
            // 2001-02-03 04:05:06 UTC.
            EXPECT_EQ(metadata.creationDate->timeIntervalSince1970(), 981173106);
            EXPECT_EQ(metadata.orientation, 6);
        } else {
            // In nine.jpg the date parses as six numbers, but month 13, day 40 and hour 99 are out
            // of range. Its orientation 9, like the 0 of zero.jpg, lies outside 1 to 8 and becomes
            // 1.
            EXPECT_NEAR(metadata.creationDate->timeIntervalSince1970(), 1300000000, 1e-3);
            EXPECT_EQ(metadata.orientation, 1);
        }
        (void)PhotoLibrary::image(assetAt(c.name), { 10, 10 }, true);
    }
}

TEST_F(PhotoLibraryTest, ImagesAreTurnedByTheirOrientation)
{
    // The stored picture is red on the left, blue on the right. Where the red
    // half lies once turned, by the EXIF orientation rules.
    enum Red { Left, Right, Top, Bottom };
    // 0 and 9 are not orientations; the picture must then come out as stored, like orientation 1.
    const struct {
        int orientation;
        Red red;
    } cases[] = { { 1, Left }, { 2, Right }, { 3, Right }, { 4, Left }, { 5, Top }, { 6, Top }, { 7, Bottom }, { 8, Bottom }, { 0, Left }, { 9, Left } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const std::string name = "turn" + std::to_string(c.orientation) + ".jpg";
        photos_testing::writeFile(file(name), photos_testing::jpegBytes(32, 16, kRed, kBlue, ExifFields { std::nullopt, c.orientation }));
        // An empty target size asks for the picture unscaled, so its pixel size can be checked
        // exactly.
        auto image = PhotoLibrary::image(assetAt(name), {}, false);
        ASSERT_TRUE(image);
        // Only a picture stored upright keeps the file's bytes for a PDF page
        // to embed: turned pixels are no longer what the bytes hold. (Asked
        // first: reading pixels directly lets them go.)
        const bool upright = c.orientation == 1 || c.orientation == 0 || c.orientation == 9;
        EXPECT_EQ(image->keepsJPEGData(), upright);
        EXPECT_FALSE(PhotoLibrary::image(assetAt(name), { 8, 8 }, false)->keepsJPEGData()) << "a scaled picture";
        // Orientations 5 to 8 involve a quarter turn, so the stored 32 x 16 becomes 16 x 32.
        const bool swapped = c.orientation >= 5 && c.orientation <= 8;
        EXPECT_EQ(image->pixelWidth(), swapped ? 16 : 32);
        EXPECT_EQ(image->pixelHeight(), swapped ? 32 : 16);
        const int w = image->pixelWidth(), h = image->pixelHeight();
        // Samples the middle of each half, away from the seam where JPEG blends the colours: (8,
        // 8) and (24, 8) in a 32 x 16 picture, (8, 8) and (8, 24) in a 16 x 32 one.
        const std::uint32_t first = swapped ? image->pixel(w / 2, h / 4) : image->pixel(w / 4, h / 2);
        const std::uint32_t second = swapped ? image->pixel(w / 2, 3 * h / 4) : image->pixel(3 * w / 4, h / 2);
        // `first` is the left or upper sample, so for Right and Bottom the two expected colours
        // change places.
        const bool redFirst = c.red == Left || c.red == Top;
        EXPECT_TRUE(isReddish(redFirst ? first : second)) << std::hex << first << " " << second;
        EXPECT_TRUE(isBluish(redFirst ? second : first)) << std::hex << first << " " << second;
    }
}

// A JPEG is decoded at the smallest scale N/8 whose result still covers the
// box's fitted size (each side ceil(side x N / 8)), then turned upright;
// other files are read whole. The full size is the picture's as seen.
TEST_F(PhotoLibraryTest, ImagesReadForABoxAreReducedAndUpright)
{
    photos_testing::writeFile(file("wide.jpg"), photos_testing::jpegBytes(64, 32, kRed, kBlue));
    photos_testing::writeFile(file("turned.jpg"), photos_testing::jpegBytes(64, 32, kRed, kBlue, ExifFields { std::nullopt, 6 }));
    photos_testing::writeFile(file("plain.png"), photos_testing::pngBytes(40, 20, kRed));
    // `read` is the size of the pixels handed back, `full` the size reported for the whole
    // picture; both are as seen, after turning.
    const struct {
        const char* name;
        Size box;
        Size read;
        Size full;
    } cases[] = {
        { "wide.jpg", { 8, 8 }, { 8, 4 }, { 64, 32 } }, // fits 8 x 4: 1/8
        { "wide.jpg", { 20, 20 }, { 24, 12 }, { 64, 32 } }, // fits 20 x 10: 3/8
        { "wide.jpg", { 100, 100 }, { 64, 32 }, { 64, 32 } }, // never more than the picture
        { "turned.jpg", { 8, 8 }, { 4, 8 }, { 32, 64 } }, // as seen 32 x 64, fits 4 x 8
        { "plain.png", { 8, 8 }, { 40, 20 }, { 40, 20 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.box.width));
        const CoveringImage read = PhotoLibrary::imageFitting(assetAt(c.name), c.box);
        ASSERT_TRUE(read.image);
        // The turn must be in the pixels themselves; an orientation left on the image would have
        // it turned a second time when shown.
        EXPECT_EQ(read.image->imageOrientation(), ImageOrientation::Up);
        EXPECT_EQ(read.image->pixelWidth(), c.read.width);
        EXPECT_EQ(read.image->pixelHeight(), c.read.height);
        EXPECT_EQ(read.fullPixelSize, c.full);
    }
    // The turned picture's red left half is on top once upright.
    const CoveringImage turned = PhotoLibrary::imageFitting(assetAt("turned.jpg"), { 8, 8 });
    // The result is 4 x 8 with the seam in the middle, so row 1 lies in the upper half and row 6
    // in the lower.
    EXPECT_TRUE(isReddish(turned.image->pixel(2, 1))) << std::hex << turned.image->pixel(2, 1);
    EXPECT_TRUE(isBluish(turned.image->pixel(2, 6))) << std::hex << turned.image->pixel(2, 6);

    photos_testing::writeFile(file("empty.jpg"), "");
    EXPECT_FALSE(PhotoLibrary::imageFitting(assetAt("empty.jpg"), { 8, 8 }).image);
    // The path leads to a good JPEG, so the media type alone must cause the refusal.
    EXPECT_FALSE(PhotoLibrary::imageFitting({ "film.mp4", file("wide.jpg"), PhotoMediaType::Video }, { 8, 8 }).image);
}

TEST_F(PhotoLibraryTest, AlbumsAreFoldersAndAssetsTheirPictures)
{
    const std::string outside = m_folder.path() + "/outside.jpg";
    photos_testing::writeFile(outside, photos_testing::jpegBytes(8, 8, kRed, kBlue));
    photos_testing::writeFile(file("saved.jpg"), photos_testing::jpegBytes(8, 8, kRed, kBlue));
    photos_testing::writeFile(file("Trip/b.png"), photos_testing::pngBytes(4, 4, kRed));
    photos_testing::writeFile(file("Trip/a.jpg"), photos_testing::jpegBytes(8, 8, kRed, kBlue));
    photos_testing::writeFile(file("Trip/c.gif"), photos_testing::gifBytes());
    // Not a real film, which is enough: listing goes by the extension and does not open the file.
    photos_testing::writeFile(file("Trip/clip.mp4"), "not really a film");
    photos_testing::writeFile(file("Trip/notes.txt"), "words");
    photos_testing::writeFile(file("Trip/.hidden.jpg"), photos_testing::jpegBytes(8, 8, kRed, kBlue));
    std::filesystem::create_symlink(outside, file("Trip/link.jpg"));
    std::filesystem::create_directories(file("Empty"));
    // The link leads to the folder that holds the library itself; following it would bring in
    // outside.jpg and the library again.
    std::filesystem::create_directory_symlink(m_folder.path(), file("Loop"));

    auto regular = PhotoLibrary::fetchAlbums(PhotoAlbumType::Regular);
    // The saved photos, Empty and Trip: a folder without pictures is still an album, a link to a
    // folder is not.
    ASSERT_EQ(regular.size(), 3u);
    EXPECT_EQ(regular[0].subtype, kPhotoAlbumSubtypeSavedPhotos);
    EXPECT_EQ(regular[1].identifier, "Empty");
    EXPECT_EQ(regular[2].identifier, "Trip");
    auto smart = PhotoLibrary::fetchAlbums(PhotoAlbumType::Smart);
    ASSERT_EQ(smart.size(), 2u);
    EXPECT_EQ(PhotoLibrary::fetchAlbums(PhotoAlbumType::Smart, kPhotoAlbumSubtypeUserLibrary).size(), 1u);

    auto trip = PhotoLibrary::fetchAssets(regular[2]);
    std::vector<std::string> ids;
    for (const auto& asset : trip)
        ids.push_back(asset.identifier);
    // In name order, without the text file, the hidden picture and the link.
    EXPECT_EQ(ids, (std::vector<std::string> { "Trip/a.jpg", "Trip/b.png", "Trip/c.gif", "Trip/clip.mp4" }));
    EXPECT_EQ(PhotoLibrary::fetchAssets(regular[2], PhotoMediaType::Image).size(), 3u);
    EXPECT_EQ(PhotoLibrary::fetchAssets(regular[2], PhotoMediaType::Video).size(), 1u);
    EXPECT_EQ(PhotoLibrary::fetchAssets(regular[0]).size(), 1u);
    // saved.jpg from the root and three pictures from Trip; the filter leaves out the film.
    EXPECT_EQ(PhotoLibrary::fetchAssets(smart[0], PhotoMediaType::Image).size(), 4u);

    // The files are still there, so an empty answer can only come from the status.
    PhotoLibrary::setAuthorizationStatusForTesting(PhotoAuthorizationStatus::Denied);
    EXPECT_TRUE(PhotoLibrary::fetchAlbums(PhotoAlbumType::Regular).empty());
}

TEST_F(PhotoLibraryTest, SavingAddsAPictureUnderAFreeName)
{
    // Lies outside the library, whose folder does not exist yet; the first save has to create it.
    const std::string source = m_folder.path() + "/shot.jpg";
    photos_testing::writeFile(source, photos_testing::jpegBytes(8, 8, kRed, kBlue));
    auto first = PhotoLibrary::saveImage(source);
    // The same source again finds its name taken and gets the first numbered one, which starts at
    // 2.
    auto second = PhotoLibrary::saveImage(source);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(*first, "shot.jpg");
    EXPECT_EQ(*second, "shot-2.jpg");
    EXPECT_TRUE(std::filesystem::exists(file("shot-2.jpg")));
    // The extension is right and the contents are not, so this reaches the decoding check.
    photos_testing::writeFile(m_folder.path() + "/words.jpg", "not a picture");
    EXPECT_FALSE(PhotoLibrary::saveImage(m_folder.path() + "/words.jpg"));
    EXPECT_FALSE(PhotoLibrary::saveImage(m_folder.path() + "/missing.jpg"));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root()))
        names.insert(entry.path().filename().string());
    // The directory is read directly, hidden files included, so this also shows that neither the
    // successful saves nor the failed ones left a temporary file behind.
    EXPECT_EQ(names, (std::set<std::string> { "shot.jpg", "shot-2.jpg" }));
}

TEST_F(PhotoLibraryTest, ChangesInTheFolderAreReported)
{
    std::filesystem::create_directories(file("Trip"));
    // Atomic because the handler counts on the watch's thread while the test reads here.
    std::atomic<int> reports { 0 };
    // Declared after the counter and so destroyed before it: the watch is stopped while the
    // counter its handler refers to still exists.
    auto watch = PhotoLibrary::watchChanges([&](const std::vector<std::string>& changed) {
        if (!changed.empty())
            ++reports;
    });
    // Written into a subfolder, to show that the watch reaches below the library's root.
    photos_testing::writeFile(file("Trip/new.jpg"), photos_testing::jpegBytes(8, 8, kRed, kBlue));
    EXPECT_TRUE(platform::testing::spinUntil([&] { return reports.load() > 0; }));
}

TEST_F(PhotoLibraryTest, RequestingAccessAsksOnceWhenNotDetermined)
{
    PhotoLibrary::setAuthorizationStatusForTesting(PhotoAuthorizationStatus::NotDetermined);
    // -1 stands for not called yet and lies below all status values. The completion runs on a
    // worker thread, hence the atomic and the waiting.
    std::atomic<int> answer { -1 };
    PhotoLibrary::requestAuthorization([&](PhotoAuthorizationStatus status) { answer = static_cast<int>(status); });
    EXPECT_TRUE(platform::testing::spinUntil([&] { return answer.load() >= 0; }));
    // 3 is Authorized, the default when no answer is set in the environment.
    EXPECT_EQ(answer.load(), 3);
    // The answer was kept, so a further request would complete at once without asking.
    EXPECT_EQ(PhotoLibrary::authorizationStatus(), PhotoAuthorizationStatus::Authorized);
}

} // namespace photo_library_test
