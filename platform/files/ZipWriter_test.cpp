// Zip archives written through minizip, read back by Python's zipfile.

#include <gtest/gtest.h>

#include <string>

#include "platform/files/ZipWriter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace zip_writer_test {

// Python's reading of the archive: one line per entry "name|size|method|date_time"
// after the result of its CRC test ("ok" or the first bad entry).
std::string pythonListing(const std::string& archive)
{
    std::string command = "python3 -c 'import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1])\n"
                          "bad = z.testzip()\n"
                          "print(\"ok\" if bad is None else \"bad \" + bad)\n"
                          "for i in z.infolist(): print(\"%s|%d|%d|%s|%s\" % (i.filename, i.file_size, i.compress_type, "
                          "\",\".join(map(str, i.date_time)), z.read(i).decode()))' "
        + archive + " 2>&1";
    return platform::testing::commandOutput(command);
}

TEST(ZipWriter, EntriesAreDeflatedWithTheirTimeStamps)
{
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("pages.zip");
    auto writer = platform::ZipWriter::create(path);
    ASSERT_TRUE(writer) << writer.error();
    // January is month 0 in the stamp we give; an all-zero stamp reads as
    // month 1, day 0 of 1980 in the archive (the format stores month + 1).
    platform::ZipWriter::EntryTime january { 30, 15, 9, 14, 0, 2026 };
    EXPECT_FALSE((*writer)->addEntry("1/index.html", platform::dataFromString("<p>one</p>"), january));
    EXPECT_FALSE((*writer)->addEntry("1/empty.txt", {}, {}));
    EXPECT_FALSE((*writer)->close());

    EXPECT_EQ(pythonListing(path),
        "ok\n"
        "1/index.html|10|8|2026,1,14,9,15,30|<p>one</p>\n"
        "1/empty.txt|0|8|1980,1,0,0,0,0|\n");
}

TEST(ZipWriter, AnExistingFileIsReplaced)
{
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("old.zip");
    ASSERT_FALSE(platform::FileManager::writeAtomically(path, platform::dataFromString("not an archive")));
    auto writer = platform::ZipWriter::create(path);
    ASSERT_TRUE(writer);
    EXPECT_FALSE((*writer)->addEntry("a.txt", platform::dataFromString("a"), {}));
    EXPECT_FALSE((*writer)->close());
    EXPECT_EQ(pythonListing(path), "ok\na.txt|1|8|1980,1,0,0,0,0|a\n");
}

TEST(ZipWriter, AFullDiskIsAnError)
{
    // /dev/full takes the file open and fails every write with ENOSPC.
    auto writer = platform::ZipWriter::create("/dev/full");
    ASSERT_TRUE(writer);
    platform::Data page(64 * 1024, 'x');
    platform::Status added = (*writer)->addEntry("page.html", page, {});
    platform::Status closed = (*writer)->close();
    EXPECT_TRUE(added || closed);
}

TEST(ZipWriter, AnUnwritableTargetIsAnError)
{
    platform::testing::TemporaryFolder folder;
    ASSERT_FALSE(platform::FileManager::writeAtomically(folder.file("plain"), platform::dataFromString("x")));
    // The parent is a file, so no process (root included) can create the archive.
    auto writer = platform::ZipWriter::create(folder.file("plain/out.zip"));
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error().code(), 512);
    EXPECT_FALSE(platform::FileManager::fileExists(folder.file("plain/out.zip")));
}

TEST(ZipWriter, AClosedWriterTakesNoMoreEntries)
{
    platform::testing::TemporaryFolder folder;
    auto writer = platform::ZipWriter::create(folder.file("a.zip"));
    ASSERT_TRUE(writer);
    EXPECT_FALSE((*writer)->close());
    EXPECT_TRUE((*writer)->addEntry("late.txt", {}, {}));
    EXPECT_TRUE((*writer)->close());
}

} // namespace zip_writer_test
