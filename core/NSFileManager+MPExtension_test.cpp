/*
 * Runs the file helpers against real files. Each test gets two fresh temporary folders: one serves
 * as the container, where the temporary copies are made, and the other holds the files a test sets
 * up. Expected results are read back from disk, and sources are checked as well as destinations,
 * since a move and a copy differ just there.
 */
#include "core/NSFileManager+MPExtension.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/foundation/Container.h"
#include "platform/foundation/testing/TemporaryFolder.h"

using namespace NSFileManager_MPExtension;
namespace fs = std::filesystem;

namespace {

void write(const std::string& path, const std::string& text)
{
    // Creating the parents first lets a test name a nested file such as "src/sub/b.txt" in one
    // call.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void setModificationTime(const std::string& path, time_t seconds)
{
    // The two values are the access time and the modification time; the code under test compares
    // the second.
    struct utimbuf times { seconds, seconds };
    utime(path.c_str(), &times);
}

class FileUtilities : public ::testing::Test {
protected:
    // The container root is process-wide, so it is set for each test and reset afterwards.
    void SetUp() override { platform::Container::setRoot(m_container.path()); }
    void TearDown() override { platform::Container::setRoot(""); }
    platform::testing::TemporaryFolder m_container;
    platform::testing::TemporaryFolder m_folder;
    std::string at(const std::string& name) const { return m_folder.file(name); }
};

TEST_F(FileUtilities, UniquePathsContinueTheSeries)
{
    const std::string folder = m_folder.path();
    EXPECT_EQ(uniquePathInFolder(folder, "Scan", nullptr, "pdf"), folder + "/Scan.pdf");
    write(at("Scan.pdf"), "");
    write(at("Scan_1.pdf"), "");
    unsigned index = 0;
    // Scan.pdf and Scan_1.pdf are taken, so index 2 is the first free one and 3 is handed back for
    // the next call.
    EXPECT_EQ(uniquePathInFolder(folder, "Scan", &index, "pdf"), folder + "/Scan_2.pdf");
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(uniquePathInFolder(folder, "Scan", nullptr, ""), folder + "/Scan");
    write(at("Scan"), "");
    EXPECT_EQ(uniquePathInFolder(folder, "Scan", nullptr, "", IndexFormat::Parenthesised), folder + "/Scan (1)");
    index = 5;
    // The series starts at the given index, so the free names Scan_2 to Scan_4 are not considered.
    EXPECT_EQ(uniquePathInFolder(folder, "Scan", &index, "pdf"), folder + "/Scan_5.pdf");
    EXPECT_EQ(index, 6u);
}

TEST_F(FileUtilities, UniquePathPrefixesCannotLeaveTheirFolder)
{
    // Each prefix either contains a slash or is no usable file name by itself.
    for (const char* prefix : { "../escape", "a/b", "..", ".", "" })
        EXPECT_FALSE(uniquePathInFolder(m_folder.path(), prefix, nullptr, "pdf")) << prefix;
    // The extension is checked too, because it ends up in the same path.
    EXPECT_FALSE(uniquePathInFolder(m_folder.path(), "Scan", nullptr, "/../x"));
    // Bytes outside ASCII are fine in a name.
    EXPECT_TRUE(uniquePathInFolder(m_folder.path(), "Scan \xC3\xA9t\xC3\xA9", nullptr, "pdf"));
}

TEST_F(FileUtilities, TemporaryCopiesCarryPrefixContentsAndSuffix)
{
    // Two chunks of 524288 bytes make 1048576, so a third, partly filled read of 251424 bytes is
    // needed.
    write(at("photo.jpg"), std::string(1300000, 'x')); // more than two chunks
    auto copy = createTemporaryFile(at("photo.jpg"), platform::Data { 'P' }, platform::Data { 'S', 'S' });
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(copy->size, 1300003u);
    EXPECT_EQ(fs::path(copy->path).filename(), "photo.jpg");
    // Two steps up, because the copy lies in a folder of its own inside the temporary one.
    EXPECT_EQ(fs::path(copy->path).parent_path().parent_path(), fs::path(platform::Container::temporaryDirectory()));
    std::string contents = read(copy->path);
    EXPECT_EQ(contents.size(), 1300003u);
    EXPECT_EQ(contents.front(), 'P');
    EXPECT_EQ(contents.substr(contents.size() - 2), "SS");

    // With an empty source the first read already reports the end, and the result is prefix plus
    // suffix.
    write(at("empty.txt"), "");
    auto empty = createTemporaryFile(at("empty.txt"), platform::Data { 'a' }, platform::Data { 'b' });
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size, 2u);
    EXPECT_EQ(read(empty->path), "ab");
}

TEST_F(FileUtilities, TemporaryCopiesOfTheSameNameNeverCollide)
{
    write(at("same.bin"), "one");
    std::set<std::string> paths;
    // Fifty copies in a row are likely to share milliseconds, so the random tail of the folder
    // name has to tell them apart.
    for (int i = 0; i < 50; ++i) {
        auto copy = createTemporaryFile(at("same.bin"));
        ASSERT_TRUE(copy) << copy.error();
        paths.insert(copy->path);
    }
    EXPECT_EQ(paths.size(), 50u) << "copies made within one millisecond get folders of their own";
}

TEST_F(FileUtilities, FailedTemporaryCopiesReportAndLeaveNothing)
{
    auto missing = createTemporaryFile(at("missing.txt"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().domain(), platform::kPOSIXErrorDomain);
    EXPECT_EQ(missing.error().code(), 260);

    // A folder can be opened for reading but not read, so this failure comes after the target file
    // was created and tests the removal of both file and folder.
    fs::create_directories(at("folder"));
    auto folder = createTemporaryFile(at("folder"));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code(), 256) << "a folder cannot be read as a file";

    EXPECT_FALSE(createTemporaryFile(""));
    // The last component is "..", which cannot name the copy.
    EXPECT_FALSE(createTemporaryFile(at("x/..")));
    // Each of the four failures had already made its folder, so an empty temporary folder shows
    // that the clean-up worked.
    EXPECT_TRUE(fs::is_empty(platform::Container::temporaryDirectory()));
}

TEST_F(FileUtilities, RecursiveMoveMergesFoldersAndKeepsTheSourceFolder)
{
    write(at("src/a.txt"), "A");
    write(at("src/sub/b.txt"), "B");
    write(at("src/.hidden"), "H");
    write(at("dst/a.txt"), "old");
    // A file stands where the source has a folder; the merge has to replace it by a folder before
    // b.txt can go in.
    write(at("dst/sub"), "a file in the way");
    EXPECT_TRUE(coordinatedCopyRecursively(at("src"), at("dst"), true));
    EXPECT_EQ(read(at("dst/a.txt")), "A");
    EXPECT_EQ(read(at("dst/sub/b.txt")), "B");
    EXPECT_FALSE(fs::exists(at("dst/.hidden")));
    // Moving empties the source of visible files but keeps the folder, and the hidden file stays
    // in it.
    EXPECT_TRUE(fs::exists(at("src")));
    EXPECT_FALSE(fs::exists(at("src/a.txt")));
    EXPECT_TRUE(fs::exists(at("src/.hidden")));

    // A missing source is a success that creates nothing.
    EXPECT_TRUE(coordinatedCopyRecursively(at("nothing"), at("dst2"), false));
    EXPECT_FALSE(fs::exists(at("dst2")));

    write(at("copy/c.txt"), "C");
    EXPECT_TRUE(coordinatedCopyRecursively(at("copy"), at("dst"), false));
    EXPECT_EQ(read(at("copy/c.txt")), "C");
    EXPECT_EQ(read(at("dst/c.txt")), "C");
}

TEST_F(FileUtilities, UnlistableFoldersAreFailures)
{
    // Listing a plain file fails, which must come out as an error and not as an empty folder.
    write(at("plain"), "not a folder");
    auto error = makeUbiquitousSubitemsOfDirectory(true, at("plain"), at("target"));
    ASSERT_TRUE(error) << "a listing that fails is no success";
    EXPECT_EQ(error->domain(), platform::kCocoaErrorDomain);

    // Permission bits do not stop root, so the locked folder below would be listed after all. The
    // skip ends the test here.
    if (geteuid() == 0)
        GTEST_SKIP() << "root lists every folder";
    write(at("locked/a.txt"), "A");
    chmod(at("locked").c_str(), 0);
    EXPECT_FALSE(coordinatedCopyRecursively(at("locked"), at("out"), false));
    // The destination must exist already; otherwise a caller could simply move the folder without
    // listing it.
    fs::create_directories(at("target/locked"));
    EXPECT_TRUE(makeUbiquitousSubitemsOfDirectory(true, at("locked"), at("target/locked")));
    // Gives the permissions back so that the temporary folder can be deleted.
    chmod(at("locked").c_str(), 0700);
}

TEST_F(FileUtilities, RenamingCopiesPickTheNextFreeName)
{
    write(at("a.txt"), "new");
    write(at("dst/a.txt"), "1");
    EXPECT_TRUE(copyItemRenamingIfExists(at("a.txt"), at("dst/a.txt")));
    EXPECT_EQ(read(at("dst/a_1.txt")), "new");
    // Both a.txt and a_1.txt are taken now, and the suffix is added to the name tried last, giving
    // a_1_1.txt.
    EXPECT_TRUE(copyItemRenamingIfExists(at("a.txt"), at("dst/a.txt")));
    EXPECT_EQ(read(at("dst/a_1_1.txt")), "new");
    EXPECT_TRUE(moveItemRenamingIfExists(at("a.txt"), at("dst/a.txt")));
    EXPECT_TRUE(fs::exists(at("dst/a_1_1_1.txt")));
    EXPECT_FALSE(fs::exists(at("a.txt")));
    // A missing source is a failure here, unlike in the recursive copy.
    EXPECT_FALSE(copyItemRenamingIfExists(at("missing"), at("dst/m")));
    EXPECT_FALSE(copyItemRenamingIfExists("", at("dst/m")));
}

TEST_F(FileUtilities, CreateDirectoryAcceptsWhatIsThere)
{
    EXPECT_TRUE(createDirectoryIfAbsent(at("new")));
    EXPECT_TRUE(createDirectoryIfAbsent(at("new")));
    write(at("file"), "");
    // A plain file at the path is accepted as well.
    EXPECT_TRUE(createDirectoryIfAbsent(at("file")));
    // Missing parents are not created.
    EXPECT_FALSE(createDirectoryIfAbsent(at("no/parent")));
    EXPECT_FALSE(createDirectoryIfAbsent(""));
}

TEST_F(FileUtilities, NewestWinsWhenBothPlacesHoldTheItem)
{
    write(at("local/doc.txt"), "newer");
    write(at("cloud/doc.txt"), "older");
    // The times are set explicitly, because files written one after the other could get equal
    // times. One pair has the newer file on the local side, the other on the cloud side.
    setModificationTime(at("local/doc.txt"), 2000000000);
    setModificationTime(at("cloud/doc.txt"), 1000000000);
    write(at("local/keep.txt"), "local old");
    write(at("cloud/keep.txt"), "cloud new");
    setModificationTime(at("local/keep.txt"), 1000000000);
    setModificationTime(at("cloud/keep.txt"), 2000000000);
    write(at("local/only.txt"), "only");

    // False means that no error came back. The folder "cloud" exists, so the move of the whole
    // folder fails and the items are settled one by one.
    EXPECT_FALSE(setUbiquitousByPrioritizingLastModificationDate(true, at("local"), at("cloud")));
    EXPECT_EQ(read(at("cloud/doc.txt")), "newer");
    EXPECT_EQ(read(at("cloud/keep.txt")), "cloud new");
    EXPECT_EQ(read(at("cloud/only.txt")), "only");
    // The older file is removed from the source, not left beside the newer one.
    EXPECT_FALSE(fs::exists(at("local/keep.txt")));

    write(at("file"), "");
    fs::create_directories(at("dir"));
    // A file and a folder cannot be compared by date, so the error of the failed move is returned.
    EXPECT_TRUE(setUbiquitousByPrioritizingLastModificationDate(true, at("file"), at("dir")));
    EXPECT_TRUE(setUbiquitousByPrioritizingLastModificationDate(true, at("missing"), at("dir")));
}

} // namespace
