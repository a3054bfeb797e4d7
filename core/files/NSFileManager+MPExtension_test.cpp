/*
 * Exercises the file operations against real files, since their promises concern what is left on
 * disk after success and failure. Each test works in its own temporary folder, while a second one
 * serves as the application container, so leftovers in the temporary directory can be counted.
 * Small helpers write, read and date files; another object takes away root's power to ignore file
 * modes, without which the permission failures would not occur. The usual pattern is to lay out a
 * tree, run one operation, then check the answer together with the contents of both source and
 * destination.
 */
#include "core/files/NSFileManager+MPExtension.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "platform/foundation/Container.h"
#include "platform/foundation/testing/TemporaryFolder.h"

using namespace NSFileManager_MPExtension;
namespace fs = std::filesystem;

namespace file_manager_extension_test {

// Creates missing parent folders, so a test can lay out a tree by naming its files. An existing
// file is overwritten, and the stream is closed by the end of the statement, so the text is on
// disk for the next call.
void write(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets access and modification time alike, in whole seconds since 1970. Tests that compare dates
// need this, because files written one after the other may get times too close to rely on.
void setModificationTime(const std::string& path, time_t seconds)
{
    struct utimbuf times { seconds, seconds };
    utime(path.c_str(), &times);
}

// Makes file modes count on this thread as they do for any user: root's
// override of them (CAP_DAC_OVERRIDE and friends) is dropped from the
// thread's effective set while the object lives. The operations under test
// run synchronously on the calling thread.
class FileModesHonoured {
public:
    // Does nothing for an ordinary user, whose file modes count anyway. For root it saves the
    // current sets and lowers only the effective one; the permitted set stays, which is what lets
    // the destructor raise it again.
    FileModesHonoured()
    {
        if (geteuid() != 0)
            return;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        // Version 3 of the interface spreads the capabilities over two 32-bit halves. The three
        // dropped here are numbers 1, 2 and 3, so they all sit in the first half.
        __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_dropped = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~FileModesHonoured()
    {
        // Restores only what was really changed; after a failed capget or capset there is nothing
        // to put back.
        if (m_dropped)
            syscall(SYS_capset, &m_header, m_saved);
    }
    // A copy would restore the saved sets a second time, perhaps while another object still needs
    // them lowered.
    FileModesHonoured(const FileModesHonoured&) = delete;
    FileModesHonoured& operator=(const FileModesHonoured&) = delete;

    // False when running as root and the override could not be dropped.
    bool active() const { return geteuid() != 0 || m_dropped; }

private:
    // Process id 0 stands for the calling thread, so other threads keep their capabilities.
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
    bool m_dropped { false };
};

// Points the container at a fresh folder before each test. `m_container` therefore receives the
// temporary copies, while `m_folder` holds the files a test lays out, and the two do not mix.
class FileUtilities : public ::testing::Test {
protected:
    void SetUp() override { platform::Container::setRoot(m_container.path()); }
    void TearDown() override { platform::Container::setRoot(""); }
    platform::testing::TemporaryFolder m_container;
    platform::testing::TemporaryFolder m_folder;
    std::string at(const std::string& name) const { return m_folder.file(name); }
};

// Checks the order of candidates and the index handed back, which a caller passes in again to
// continue where it stopped.
TEST_F(FileUtilities, UniquePathsContinueTheSeries)
{
    const std::string folder = m_folder.path();
    EXPECT_EQ(uniquePathInFolder(folder, "Scan", nullptr, "pdf"), folder + "/Scan.pdf");
    write(at("Scan.pdf"), "");
    write(at("Scan_1.pdf"), "");
    // Indexes 0 and 1 are taken, so the search settles on 2 and stores 3, the next one to try.
    unsigned index = 0;
    EXPECT_EQ(uniquePathInFolder(folder, "Scan", &index, "pdf"), folder + "/Scan_2.pdf");
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(uniquePathInFolder(folder, "Scan", nullptr, ""), folder + "/Scan");
    // Takes the bare name, so the search moves on to index 1 and the second format shows its
    // brackets.
    write(at("Scan"), "");
    EXPECT_EQ(uniquePathInFolder(folder, "Scan", nullptr, "", IndexFormat::Parenthesised), folder + "/Scan (1)");
    // The search begins at the given index even though lower ones, such as 2, are free.
    index = 5;
    EXPECT_EQ(uniquePathInFolder(folder, "Scan", &index, "pdf"), folder + "/Scan_5.pdf");
    EXPECT_EQ(index, 6u);
}

// The extension is checked as well as the prefix, since it too becomes part of the path. Spaces
// and bytes outside ASCII remain allowed.
TEST_F(FileUtilities, UniquePathPrefixesCannotLeaveTheirFolder)
{
    for (const char* prefix : { "../escape", "a/b", "..", ".", "" })
        EXPECT_FALSE(uniquePathInFolder(m_folder.path(), prefix, nullptr, "pdf")) << prefix;
    EXPECT_FALSE(uniquePathInFolder(m_folder.path(), "Scan", nullptr, "/../x"));
    EXPECT_TRUE(uniquePathInFolder(m_folder.path(), "Scan \xC3\xA9t\xC3\xA9", nullptr, "pdf"));
}

TEST_F(FileUtilities, TemporaryCopiesCarryPrefixContentsAndSuffix)
{
    write(at("photo.jpg"), std::string(1300000, 'x')); // more than two chunks
    // The size must come to 1 + 1,300,000 + 2 = 1,300,003, both as reported and as found on disk.
    auto copy = createTemporaryFile(at("photo.jpg"), platform::Data { 'P' }, platform::Data { 'S', 'S' });
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(copy->size, 1300003u);
    EXPECT_EQ(fs::path(copy->path).filename(), "photo.jpg");
    // Two steps up from the file, because each copy sits in a folder of its own inside the
    // temporary folder.
    EXPECT_EQ(fs::path(copy->path).parent_path().parent_path(), fs::path(platform::Container::temporaryDirectory()));
    std::string contents = read(copy->path);
    EXPECT_EQ(contents.size(), 1300003u);
    EXPECT_EQ(contents.front(), 'P');
    EXPECT_EQ(contents.substr(contents.size() - 2), "SS");

    // With no contents at all, prefix and suffix must still be written and meet directly.
    write(at("empty.txt"), "");
    auto empty = createTemporaryFile(at("empty.txt"), platform::Data { 'a' }, platform::Data { 'b' });
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size, 2u);
    EXPECT_EQ(read(empty->path), "ab");
}

// Covers the sources where a copy has to fall back on reading and writing. The results are
// compared byte for byte, as a shortened copy could otherwise pass for a success.
TEST_F(FileUtilities, TemporaryCopiesOfFilesTheKernelCannotCopyThemselves)
{
    // A file whose size the system does not know, and one on another file
    // system (when the machine has one at /dev/shm).
    std::vector<std::string> sources { "/proc/version" };
    struct stat shm, here;
    std::string other;
    // Different device numbers mean different file systems. Where they are the same, or /dev/shm
    // is missing, only the first source is tested.
    if (stat("/dev/shm", &shm) == 0 && stat(m_folder.path().c_str(), &here) == 0 && shm.st_dev != here.st_dev) {
        char name[] = "/dev/shm/steward-test-XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        other = name;
        std::string contents(1300000, 'o');
        // One byte that differs from the rest gives the contents a fixed point, so a shifted copy
        // would not compare equal.
        contents[7] = 'p';
        std::ofstream(other, std::ios::binary) << contents;
        sources.push_back(other);
    }
    for (const std::string& source : sources) {
        std::string expected = read(source);
        ASSERT_FALSE(expected.empty()) << source;
        auto copy = createTemporaryFile(source, platform::Data { '<' }, platform::Data { '>' });
        ASSERT_TRUE(copy) << source << ": " << copy.error();
        EXPECT_EQ(read(copy->path), "<" + expected + ">") << source;
        // The expected size comes from reading the source, not from stat: the length read plus one
        // byte each for prefix and suffix.
        EXPECT_EQ(copy->size, expected.size() + 2) << source;
    }
    if (!other.empty())
        fs::remove(other);
}

// Takes the time before and after the copy, rounded down just as the folder name is, so the number
// in the name has to lie between the two, limits included.
TEST_F(FileUtilities, TemporaryCopiesAreNamedByTheTimeTheyWereMade)
{
    write(at("scan.pdf"), "pdf");
    auto secondsSince2001 = [] {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count() - 978307200.0;
    };
    double before = std::floor(secondsSince2001() * 1000.0);
    auto copy = createTemporaryFile(at("scan.pdf"));
    double after = std::floor(secondsSince2001() * 1000.0);
    ASSERT_TRUE(copy) << copy.error();
    std::string folder = fs::path(copy->path).parent_path().filename().string();
    ASSERT_GE(folder.size(), 2u);
    EXPECT_EQ(folder[0], '.');
    // Digits only after the dot. This is the first copy in a fresh container, so its name is free
    // and no random tail is added.
    ASSERT_EQ(folder.find_first_not_of("0123456789", 1), std::string::npos) << folder;
    double milliseconds = std::stod(folder.substr(1));
    EXPECT_GE(milliseconds, before);
    EXPECT_LE(milliseconds, after);
}

// All fifty copies keep the file name "same.bin", so the paths can differ only in their folders.
// The loop is quick enough for several copies to fall into one millisecond, which brings the
// random tail into play.
TEST_F(FileUtilities, TemporaryCopiesOfTheSameNameNeverCollide)
{
    write(at("same.bin"), "one");
    std::set<std::string> paths;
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

    fs::create_directories(at("folder"));
    // Opening a folder for reading succeeds; it is the first read that fails. So the error is 256
    // and not 260.
    auto folder = createTemporaryFile(at("folder"));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code(), 256) << "a folder cannot be read as a file";

    EXPECT_FALSE(createTemporaryFile(""));
    // The last component is "..", which cannot name a file in the new folder, so the call ends
    // before a target is opened.
    EXPECT_FALSE(createTemporaryFile(at("x/..")));
    // Checked after all four failures: each had already made its folder, and each must have
    // removed it again.
    EXPECT_TRUE(fs::is_empty(platform::Container::temporaryDirectory()));
}

// A finished download handed over: the caller's file outlives the owner's
// removal of its own, and on one file system no byte was copied.
TEST_F(FileUtilities, TakenOverFilesOutliveTheirOwnersNameWithoutACopy)
{
    write(at("URLDownload-abc123"), "downloaded bytes");
    struct stat source;
    ASSERT_EQ(::stat(at("URLDownload-abc123").c_str(), &source), 0);
    auto taken = takeOverTemporaryFile(at("URLDownload-abc123"));
    ASSERT_TRUE(taken) << taken.error();
    // "downloaded bytes" is 10 + 1 + 5 = 16 characters. For a linked file the size comes from
    // stat, since nothing was written.
    EXPECT_EQ(taken->size, 16u);
    EXPECT_EQ(fs::path(taken->path).filename(), "URLDownload-abc123");
    EXPECT_EQ(fs::path(taken->path).parent_path().parent_path(), fs::path(platform::Container::temporaryDirectory()));
    struct stat result;
    ASSERT_EQ(::stat(taken->path.c_str(), &result), 0);
    // The same inode on the same device proves a link. If the two folders lie on different file
    // systems a copy is correct, so the comparison is left out.
    if (result.st_dev == source.st_dev)
        EXPECT_EQ(result.st_ino, source.st_ino) << "linked, not copied";
    // Removing one name leaves the data alive as long as another link to it exists.
    fs::remove(at("URLDownload-abc123"));
    EXPECT_EQ(read(taken->path), "downloaded bytes");

    // What cannot be linked is copied; what does not exist fails as a copy does.
    fs::create_directories(at("folder"));
    // A folder is no regular file, so it skips the link and fails in the copy, with the copy's
    // code.
    auto folder = takeOverTemporaryFile(at("folder"));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code(), 256);
    auto missing = takeOverTemporaryFile(at("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), 260);
}

// One move covers three situations at once: a file over an older file, a folder over a file of the
// same name, and a hidden item, which has to stay behind.
TEST_F(FileUtilities, RecursiveMoveMergesFoldersAndKeepsTheSourceFolder)
{
    write(at("src/a.txt"), "A");
    write(at("src/sub/b.txt"), "B");
    write(at("src/.hidden"), "H");
    write(at("dst/a.txt"), "old");
    write(at("dst/sub"), "a file in the way");
    EXPECT_TRUE(coordinatedCopyRecursively(at("src"), at("dst"), true));
    EXPECT_EQ(read(at("dst/a.txt")), "A");
    EXPECT_EQ(read(at("dst/sub/b.txt")), "B");
    EXPECT_FALSE(fs::exists(at("dst/.hidden")));
    // The source folder remains even when moving, and here it still holds the hidden file.
    EXPECT_TRUE(fs::exists(at("src")));
    EXPECT_FALSE(fs::exists(at("src/a.txt")));
    EXPECT_TRUE(fs::exists(at("src/.hidden")));

    // A missing source counts as success, but must not leave an empty destination folder either.
    EXPECT_TRUE(coordinatedCopyRecursively(at("nothing"), at("dst2"), false));
    EXPECT_FALSE(fs::exists(at("dst2")));

    write(at("copy/c.txt"), "C");
    // Merging a second folder into "dst" by copying, which must leave the source file where it
    // was.
    EXPECT_TRUE(coordinatedCopyRecursively(at("copy"), at("dst"), false));
    EXPECT_EQ(read(at("copy/c.txt")), "C");
    EXPECT_EQ(read(at("dst/c.txt")), "C");
}

// The same item is reached by equal paths, through "..", by hard link, by symbolic link and
// through a linked folder. Comparing path strings would catch only the first of these.
TEST_F(FileUtilities, AnItemCopiedOntoItselfStaysAsItWas)
{
    write(at("x.txt"), "keep");
    write(at("folder/a.txt"), "A");
    fs::create_directories(at("other"));
    fs::create_hard_link(at("x.txt"), at("hard.txt"));
    fs::create_symlink(at("x.txt"), at("soft.txt"));
    fs::create_directory_symlink(at("folder"), at("folder-link"));
    struct Case {
        const char* what;
        std::string source;
        std::string destination;
        bool move;
    };
    const Case cases[] = {
        { "a file onto itself", at("x.txt"), at("x.txt"), false },
        { "a file moved onto itself", at("x.txt"), at("x.txt"), true },
        { "a file onto itself through ..", at("x.txt"), at("other/../x.txt"), false },
        { "a hard link onto its file", at("hard.txt"), at("x.txt"), false },
        { "a symbolic link onto its file", at("soft.txt"), at("x.txt"), false },
        { "a folder onto itself", at("folder"), at("folder"), false },
        { "a folder moved onto itself", at("folder"), at("folder"), true },
        { "a folder onto a link to it", at("folder"), at("folder-link"), true },
        { "a folder into itself", at("folder"), at("folder/inner"), false },
        { "a folder into itself through a link", at("folder"), at("folder-link/inner"), false },
    };
    for (const Case& c : cases) {
        std::optional<platform::Error> error;
        EXPECT_FALSE(coordinatedCopyRecursively(c.source, c.destination, c.move, &error)) << c.what;
        EXPECT_EQ(read(at("x.txt")), "keep") << c.what;
        EXPECT_EQ(read(at("folder/a.txt")), "A") << c.what;
        // The refusal has to come before the destination folder is created, so "inner" must not
        // appear even briefly enough to be left over.
        EXPECT_FALSE(fs::exists(at("folder/inner"))) << c.what;
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->domain(), platform::kCocoaErrorDomain) << c.what;
        // Looks for the word in the message to be sure that this check refused the call, and not
        // some later failure.
        EXPECT_NE(error->localizedDescription().find("itself"), std::string::npos)
            << c.what << ": " << error->localizedDescription();
    }

    // Newest wins: an item is no newer than itself, and must not be removed as the older one.
    EXPECT_TRUE(setUbiquitousByPrioritizingLastModificationDate(true, at("x.txt"), at("other/../x.txt")));
    EXPECT_TRUE(setUbiquitousByPrioritizingLastModificationDate(false, at("folder"), at("folder-link")));
    EXPECT_EQ(read(at("x.txt")), "keep");
    EXPECT_EQ(read(at("folder/a.txt")), "A");
}

// Runs each cause of failure on a single item and inside a folder, by copying and, where a move
// fails too, by moving. That makes two runs each for the first two cases and four for the third.
TEST_F(FileUtilities, AFailedCopyLeavesTheOldDestination)
{
    FileModesHonoured modes;
    struct Case {
        const char* what;
        std::function<void()> prepare; // makes src/item fail to land at dst/item
        bool needsFileModes;
        bool failsWhenMoving; // a rename needs neither reading nor a copyable kind
    };
    const Case cases[] = {
        { "a source that cannot be copied (a pipe)",
            [&] { ASSERT_EQ(mkfifo(at("src/item").c_str(), 0600), 0); }, false, false },
        { "an unreadable source file",
            [&] { write(at("src/item"), "new"); chmod(at("src/item").c_str(), 0); }, true, false },
        { "a read-only destination folder",
            [&] { write(at("src/item"), "new"); chmod(at("dst").c_str(), 0555); }, true, true },
    };
    for (const Case& c : cases) {
        if (c.needsFileModes && !modes.active()) {
            std::fprintf(stderr, "skipped \"%s\": file modes cannot be made to count here\n", c.what);
            continue;
        }
        for (bool inFolder : { false, true }) {
            for (bool move : { false, true }) {
                // Renaming a pipe or an unreadable file within one file system works, so a move
                // would rightly succeed here.
                if (move && !c.failsWhenMoving)
                    continue;
                // The folder must be writable before it can be emptied. On the first pass it does
                // not exist yet and the call has no effect.
                chmod(at("dst").c_str(), 0700);
                fs::remove_all(at("src"));
                fs::remove_all(at("dst"));
                fs::create_directories(at("src"));
                write(at("dst/item"), "old");
                // Comes after the old destination is written, because one of the cases makes that
                // very folder read-only.
                c.prepare();
                bool result = inFolder ? coordinatedCopyRecursively(at("src"), at("dst"), move)
                                       : coordinatedCopyRecursively(at("src/item"), at("dst/item"), move);
                // Made writable again before the checks, so that a failed expectation does not
                // leave a folder that cannot be cleaned up.
                chmod(at("dst").c_str(), 0700);
                std::string how = std::string(c.what) + (inFolder ? ", in a folder" : "") + (move ? ", moving" : "");
                EXPECT_FALSE(result) << how;
                EXPECT_EQ(read(at("dst/item")), "old") << how;
                // Only its presence is tested: opening a pipe that nobody writes to would block
                // the test.
                EXPECT_TRUE(fs::exists(fs::symlink_status(at("src/item")))) << how << ": the source stays too";
                // A staging item left behind in "dst" would show up here as a second name.
                std::vector<std::string> left;
                for (const auto& entry : fs::directory_iterator(at("dst")))
                    left.push_back(entry.path().filename().string());
                EXPECT_EQ(left, std::vector<std::string> { "item" }) << how << ": nothing is left beside it";
            }
        }
        chmod(at("src/item").c_str(), 0600);
    }
}

// Replaces a folder by a file and then a file by a folder, where a plain rename would be refused
// because the kinds differ.
TEST_F(FileUtilities, ReplacementsTakeThePlaceOfAnyKindOfItem)
{
    write(at("src/doc.txt"), "file");
    write(at("dst/doc.txt/inside.txt"), "a folder in the way");
    EXPECT_TRUE(coordinatedCopyRecursively(at("src/doc.txt"), at("dst/doc.txt"), false));
    EXPECT_EQ(read(at("dst/doc.txt")), "file");

    write(at("tree/a.txt"), "A");
    write(at("dst/tree"), "a file in the way");
    EXPECT_TRUE(coordinatedCopyRecursively(at("tree"), at("dst/tree"), true));
    EXPECT_EQ(read(at("dst/tree/a.txt")), "A");
    EXPECT_FALSE(fs::exists(at("tree/a.txt")));

    // A folder that cannot be copied whole leaves the file it was to replace.
    write(at("broken/a.txt"), "A");
    // The pipe makes one item of the folder fail while "a.txt" can be copied. Since this is a
    // copy, the half-filled folder is not installed and the old file stays.
    ASSERT_EQ(mkfifo(at("broken/pipe").c_str(), 0600), 0);
    write(at("dst/broken"), "the old file");
    EXPECT_FALSE(coordinatedCopyRecursively(at("broken"), at("dst/broken"), false));
    EXPECT_EQ(read(at("dst/broken")), "the old file");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(at("dst")))
        left.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { "broken", "doc.txt", "tree" }));
}

TEST_F(FileUtilities, UnlistableFoldersAreFailures)
{
    write(at("plain"), "not a folder");
    auto error = makeUbiquitousSubitemsOfDirectory(true, at("plain"), at("target"));
    ASSERT_TRUE(error) << "a listing that fails is no success";
    EXPECT_EQ(error->domain(), platform::kCocoaErrorDomain);

    // Only this second half needs a folder closed by its mode; the first half fails for root as
    // well, as a file cannot be listed.
    if (geteuid() == 0)
        GTEST_SKIP() << "root lists every folder";
    write(at("locked/a.txt"), "A");
    chmod(at("locked").c_str(), 0);
    EXPECT_FALSE(coordinatedCopyRecursively(at("locked"), at("out"), false));
    // With a folder already at the destination, an unreadable source has to be reported instead of
    // passing for an empty one.
    fs::create_directories(at("target/locked"));
    EXPECT_TRUE(makeUbiquitousSubitemsOfDirectory(true, at("locked"), at("target/locked")));
    // Without its permissions the folder could not be emptied when the temporary folder is
    // removed.
    chmod(at("locked").c_str(), 0700);
}

TEST_F(FileUtilities, TheNewestWinsOnlyOnceItIsInPlace)
{
    FileModesHonoured modes;
    if (!modes.active())
        GTEST_SKIP() << "file modes cannot be made to count here";
    // The newer item cannot be moved (its folder is read-only): the older
    // destination stays rather than being removed first.
    write(at("local/doc.txt"), "newer");
    write(at("cloud/doc.txt"), "older");
    setModificationTime(at("local/doc.txt"), 2000000000);
    setModificationTime(at("cloud/doc.txt"), 1000000000);
    // Taking a name out of a folder needs write permission on that folder, so both the plain move
    // and the replacement that follows it fail.
    chmod(at("local").c_str(), 0555);
    auto error = setUbiquitousByPrioritizingLastModificationDate(true, at("local/doc.txt"), at("cloud/doc.txt"));
    chmod(at("local").c_str(), 0700);
    EXPECT_TRUE(error);
    EXPECT_EQ(read(at("cloud/doc.txt")), "older");
    EXPECT_EQ(read(at("local/doc.txt")), "newer");
    // Exactly one entry: the older file, with nothing staged left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(at("cloud")), fs::directory_iterator()), 1);
}

// Shows how the name grows: the second copy meets a.txt and a_1.txt and lands on a_1_1.txt, and
// the move then needs one more "_1".
TEST_F(FileUtilities, RenamingCopiesPickTheNextFreeName)
{
    write(at("a.txt"), "new");
    write(at("dst/a.txt"), "1");
    EXPECT_TRUE(copyItemRenamingIfExists(at("a.txt"), at("dst/a.txt")));
    EXPECT_EQ(read(at("dst/a_1.txt")), "new");
    EXPECT_TRUE(copyItemRenamingIfExists(at("a.txt"), at("dst/a.txt")));
    EXPECT_EQ(read(at("dst/a_1_1.txt")), "new");
    EXPECT_TRUE(moveItemRenamingIfExists(at("a.txt"), at("dst/a.txt")));
    EXPECT_TRUE(fs::exists(at("dst/a_1_1_1.txt")));
    EXPECT_FALSE(fs::exists(at("a.txt")));
    // A missing source is not a clash, so it fails at once instead of trying further names.
    EXPECT_FALSE(copyItemRenamingIfExists(at("missing"), at("dst/m")));
    EXPECT_FALSE(copyItemRenamingIfExists("", at("dst/m")));
}

TEST_F(FileUtilities, CreateDirectoryAcceptsWhatIsThere)
{
    EXPECT_TRUE(createDirectoryIfAbsent(at("new")));
    EXPECT_TRUE(createDirectoryIfAbsent(at("new")));
    write(at("file"), "");
    // A plain file at the path is accepted too, so a true answer does not promise that a folder is
    // there.
    EXPECT_TRUE(createDirectoryIfAbsent(at("file")));
    // Parents are not created, so the missing folder "no" makes this fail.
    EXPECT_FALSE(createDirectoryIfAbsent(at("no/parent")));
    EXPECT_FALSE(createDirectoryIfAbsent(""));
}

// Both folders exist, so the move of "local" as a whole fails and its items are settled singly:
// one newer, one older and one without a counterpart. Only the order of the two dates matters, not
// their values.
TEST_F(FileUtilities, NewestWinsWhenBothPlacesHoldTheItem)
{
    write(at("local/doc.txt"), "newer");
    write(at("cloud/doc.txt"), "older");
    setModificationTime(at("local/doc.txt"), 2000000000);
    setModificationTime(at("cloud/doc.txt"), 1000000000);
    write(at("local/keep.txt"), "local old");
    write(at("cloud/keep.txt"), "cloud new");
    setModificationTime(at("local/keep.txt"), 1000000000);
    setModificationTime(at("cloud/keep.txt"), 2000000000);
    write(at("local/only.txt"), "only");

    // The call returns an error or nothing, so false here means success.
    EXPECT_FALSE(setUbiquitousByPrioritizingLastModificationDate(true, at("local"), at("cloud")));
    EXPECT_EQ(read(at("cloud/doc.txt")), "newer");
    EXPECT_EQ(read(at("cloud/keep.txt")), "cloud new");
    EXPECT_EQ(read(at("cloud/only.txt")), "only");
    // The older item is removed from its own side once the newer one has won.
    EXPECT_FALSE(fs::exists(at("local/keep.txt")));

    write(at("file"), "");
    fs::create_directories(at("dir"));
    // A file cannot be weighed against a folder by date, so the error of the failed move comes
    // back, as it does for the missing item below.
    EXPECT_TRUE(setUbiquitousByPrioritizingLastModificationDate(true, at("file"), at("dir")));
    EXPECT_TRUE(setUbiquitousByPrioritizingLastModificationDate(true, at("missing"), at("dir")));
}

} // namespace file_manager_extension_test
