/*
 * Exercises a scanned page that keeps its bytes in a file: how it is named, how bytes are appended
 * until it is synchronized, how its files go when it is destroyed, and how its rotation wraps. The
 * fixture points the container at a fresh temporary folder before each test, so the pages' files
 * stay apart from those of other tests.
 */
#include "scanning/MPScanPage.h"

#include <gtest/gtest.h>

#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Image.h"

namespace scan_page_test {

class ScanPageTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Container::setRoot(m_folder.path()); }
    // A fixed date makes the expected names exact; the text must match the format, since the
    // result is dereferenced at once.
    platform::Date march9() const { return *NSString_MPExtension::dateWithFormat("2015_03_09 14-05-31", "yyyy_MM_dd HH-mm-ss"); }

    platform::testing::TemporaryFolder m_folder;
};

TEST_F(ScanPageTest, NamesCarryTheIndexAndTheCreationDate)
{
    // The index is padded to three digits, longer numbers stay whole, and 0 leaves the number out.
    struct Case {
        unsigned index;
        std::string expected;
    } cases[] = { { 7, "scan007 2015_03_09 14-05-31" }, { 0, "scan 2015_03_09 14-05-31" }, { 1234, "scan1234 2015_03_09 14-05-31" } };
    for (const auto& c : cases)
        EXPECT_EQ(MPScanPage(c.index, march9()).name(), c.expected);
}

TEST_F(ScanPageTest, PagesOfTheSameNameGetFilesOfTheirOwn)
{
    MPScanPage first(3, march9());
    MPScanPage second(3, march9());
    ASSERT_TRUE(first.appendScannedData({ 1, 2, 3 }));
    EXPECT_EQ(platform::FileManager::lastPathComponent(first.pathToScannedData()), "scan003 2015_03_09 14-05-31.jpeg");
    // The counter goes before the extension, so the file type stays readable from the name.
    EXPECT_EQ(platform::FileManager::lastPathComponent(second.pathToScannedData()), "scan003 2015_03_09 14-05-31_1.jpeg");
}

TEST_F(ScanPageTest, BytesGoToTheFileUntilThePageIsSynchronized)
{
    // Declared outside the inner scope so that the path can still be checked once the page is
    // gone.
    std::string path;
    {
        MPScanPage page(1);
        // Appending nothing succeeds and adds nothing: the length below counts just the two
        // appends of two bytes.
        EXPECT_TRUE(page.appendScannedData({}));
        ASSERT_TRUE(page.appendScannedData({ 0xFF, 0xD8 }));
        ASSERT_TRUE(page.appendScannedData({ 0xFF, 0xD9 }));
        page.synchronize();
        EXPECT_TRUE(page.isSynchronized());
        // After synchronize an append is refused, and the length and contents checked next must
        // not show the extra byte.
        EXPECT_FALSE(page.appendScannedData({ 1 }));
        EXPECT_EQ(page.scannedDataLength(), 4u);
        path = page.pathToScannedData();
        auto contents = platform::FileManager::contentsOfFile(path);
        ASSERT_TRUE(contents);
        EXPECT_EQ(*contents, (platform::Data { 0xFF, 0xD8, 0xFF, 0xD9 }));
        // The preview gives the page a second file, so the check for an empty directory below
        // covers both.
        page.setPreviewImage(platform::Image::blank(4, 4));
        ASSERT_TRUE(page.pathToPreviewImage());
        EXPECT_TRUE(page.previewImage());
    }
    // A released page takes its files with it.
    EXPECT_FALSE(platform::FileManager::fileExists(path));
    auto left = platform::FileManager::contentsOfDirectory(platform::Container::temporaryDirectory());
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->empty());
}

TEST_F(ScanPageTest, RotationStaysWithinMinusOneAndTwo)
{
    // Four values form a circle, so a sum outside the range moves by 4: 2 + 1 = 3 becomes -1, and
    // -1 - 1 = -2 becomes 2.
    struct Case {
        int start;
        int turn;
        int expected;
    } cases[] = { { 2, 1, -1 }, { -1, -1, 2 }, { 1, 2, -1 }, { 0, 1, 1 }, { -1, 1, 0 } };
    for (const auto& c : cases) {
        MPScanPage page;
        page.setRotation(c.start);
        page.rotateAtDirection(c.turn);
        EXPECT_EQ(page.rotation(), c.expected) << c.start << " + " << c.turn;
    }
}

} // namespace scan_page_test
