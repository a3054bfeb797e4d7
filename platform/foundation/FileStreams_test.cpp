/*
 * Checks piecewise reading and atomic writing on real files in a temporary folder. The files are
 * prepared and read back with standard streams, so a mistake in the tested code cannot hide itself
 * by being used on both sides. Reading runs through a table of file and piece sizes; writing runs
 * through a committed, an abandoned and an impossible writer, with the folder's contents checked
 * in between.
 */
#include "platform/foundation/FileStreams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/testing/TemporaryFolder.h"

using platform::AtomicFileWriter;
using platform::testing::TemporaryFolder;

namespace {

// Whole file as a string; a missing file gives an empty string, just like an empty one.
std::string contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace

// Whole pieces of the asked size, only the last one shorter, the bytes in
// order; an empty file gives no piece; a callback can stop early.
TEST(FileStreams, ReadsAFileInPiecesOfTheAskedSize)
{
    TemporaryFolder folder;
    const struct {
        std::size_t size, piece;
        std::vector<std::size_t> pieces;
    } cases[] = {
        { 0, 4, {} },
        { 3, 4, { 3 } },
        { 8, 4, { 4, 4 } },
        { 10, 4, { 4, 4, 2 } },
        { 200000, 65536, { 65536, 65536, 65536, 3392 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The pattern repeats every 251 bytes, which does not divide the piece sizes: the second
        // piece of 65536 starts 25 bytes into the pattern. Pieces that are swapped or repeated
        // therefore change the bytes.
        std::string bytes;
        for (std::size_t i = 0; i < c.size; ++i)
            bytes.push_back(static_cast<char>(i * 31 % 251));
        const std::string path = folder.file("in.bin");
        // The unnamed stream closes at the end of the statement, so the bytes are in the file
        // before it is read; it also truncates the file of the case before.
        std::ofstream(path, std::ios::binary) << bytes;
        std::vector<std::size_t> pieces;
        std::string read;
        ASSERT_FALSE(platform::forEachChunkOfFile(path, c.piece, [&](const std::uint8_t* data, std::size_t size) {
            pieces.push_back(size);
            read.append(reinterpret_cast<const char*>(data), size);
            return true;
        }));
        EXPECT_EQ(pieces, c.pieces);
        // A plain comparison keeps a failure from printing 200000 bytes.
        EXPECT_TRUE(read == bytes);
    }
    int calls = 0;
    // in.bin still has the 200000 bytes of the last case. The callback returns true at 1 and false
    // at 2, and stopping early is no error.
    EXPECT_FALSE(platform::forEachChunkOfFile(folder.file("in.bin"), 4, [&](const std::uint8_t*, std::size_t) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);

    auto missing = platform::forEachChunkOfFile(folder.file("missing"), 4, [](const std::uint8_t*, std::size_t) { return true; });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code(), platform::kFileReadNoSuchFileError);
    EXPECT_FALSE(platform::isReadableFile(folder.file("missing")));
    EXPECT_FALSE(platform::isReadableFile(folder.path()));
    EXPECT_TRUE(platform::isReadableFile(folder.file("in.bin")));
}

// The target shows only after commit(), whole; a writer given up on, or
// one that cannot write, leaves nothing behind.
TEST(FileStreams, AnAtomicWriterShowsTheFileOnlyWhenCommitted)
{
    TemporaryFolder folder;
    const std::string target = folder.file("out.txt");
    std::ofstream(target) << "old";
    {
        // The inner scope runs the destructor before the checks that follow, so they also show
        // that it leaves a committed file alone.
        AtomicFileWriter writer(target);
        EXPECT_TRUE(writer.append("new "));
        EXPECT_TRUE(writer.append("contents"));
        EXPECT_EQ(contents(target), "old");
        EXPECT_FALSE(writer.commit());
    }
    EXPECT_EQ(contents(target), "new contents");
    // The exact mode 0644 matters, as the temporary file starts out readable by its owner alone.
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read
            | std::filesystem::perms::others_read);
    {
        AtomicFileWriter abandoned(target);
        EXPECT_TRUE(abandoned.append("lost"));
    }
    EXPECT_EQ(contents(target), "new contents");
    EXPECT_EQ(platform::FileManager::contentsOfDirectory(folder.path())->size(), 1u);

    // The temporary file cannot be created in a missing folder. The constructor stays silent,
    // append() refuses, and commit() brings the error out.
    AtomicFileWriter nowhere(folder.file("no/such/folder/out.txt"));
    EXPECT_FALSE(nowhere.append("x"));
    auto failed = nowhere.commit();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code(), platform::kFileNoSuchFileError);
    EXPECT_EQ(platform::FileManager::contentsOfDirectory(folder.path())->size(), 1u);
}
