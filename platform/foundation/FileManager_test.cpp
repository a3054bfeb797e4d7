/*
 * Exercises file operations, path helpers and container folders against the real file system,
 * inside a TemporaryFolder wherever a test makes files itself. Operations that change something
 * hand back an optional error, so EXPECT_FALSE on them means success and EXPECT_TRUE means a
 * failure was reported; queries that return a result read the other way round. Steps inside a test
 * build on the files left by earlier steps, so their order matters. The container tests change a
 * root that is not tied to an object, so both set it afresh before they check anything.
 */
#include "platform/foundation/FileManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Container.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/testing/TemporaryFolder.h"

using platform::Container;
using platform::FileManager;
using platform::testing::TemporaryFolder;

TEST(FileManager, CreatesListsMovesCopiesAndRemoves)
{
    TemporaryFolder folder;
    std::string nested = folder.file("a/b/c");
    EXPECT_TRUE(FileManager::createDirectory(nested, false)); // parent missing
    EXPECT_FALSE(FileManager::createDirectory(nested, true));
    EXPECT_TRUE(FileManager::isDirectory(nested));
    EXPECT_FALSE(FileManager::createDirectory(nested, true)); // already there is fine

    std::string file = folder.file("a/note.txt");
    ASSERT_FALSE(FileManager::writeAtomically(file, platform::dataFromString("hello")));
    auto attributes = FileManager::attributesOfItem(file);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->size, 5u);
    EXPECT_TRUE(attributes->isRegularFile);
    // The difference can have either sign, so its absolute value is taken; a minute leaves room
    // for a slow run.
    EXPECT_LT(std::abs(attributes->modificationDate.timeIntervalSinceNow()), 60.0);

    auto listing = FileManager::contentsOfDirectory(folder.file("a"));
    ASSERT_TRUE(listing);
    // Vectors compare element by element, so this pins the order as well, and that c, which lies
    // inside b, is not listed.
    EXPECT_EQ(*listing, (std::vector<std::string> { "b", "note.txt" }));

    EXPECT_FALSE(FileManager::copyItem(folder.file("a"), folder.file("copy")));
    EXPECT_TRUE(FileManager::isDirectory(folder.file("copy/b/c")));
    // A move must not replace an existing target. The source has to survive the refusal, because
    // the next move takes the same note.txt.
    auto moved = FileManager::moveItem(folder.file("a/note.txt"), folder.file("copy/note.txt"));
    ASSERT_TRUE(moved); // the copy already holds a note.txt
    EXPECT_EQ(moved->code(), platform::kFileWriteFileExistsError);
    EXPECT_FALSE(FileManager::moveItem(folder.file("a/note.txt"), folder.file("moved.txt")));
    EXPECT_EQ(platform::stringFromData(*FileManager::contentsOfFile(folder.file("moved.txt"))), "hello");

    // The folder still holds b/c and note.txt, so this removes a whole tree and not just an empty
    // folder.
    EXPECT_FALSE(FileManager::removeItem(folder.file("copy")));
    EXPECT_FALSE(FileManager::fileExists(folder.file("copy")));
}

TEST(FileManager, FailuresAreErrorsNotEmptySuccess)
{
    TemporaryFolder folder;
    std::string missing = folder.file("missing");
    auto listing = FileManager::contentsOfDirectory(missing);
    ASSERT_FALSE(listing);
    // The same missing item has two codes: 260 when it is read, as here, and 4 when it is removed,
    // as below.
    EXPECT_EQ(listing.error().code(), platform::kFileReadNoSuchFileError);
    EXPECT_EQ(listing.error().userInfo()[platform::Error::kFilePathKey].stringValue(), missing);
    ASSERT_NE(listing.error().underlyingError(), nullptr);

    EXPECT_EQ(FileManager::removeItem(missing)->code(), platform::kFileNoSuchFileError);
    EXPECT_FALSE(FileManager::contentsOfFile(missing));
    EXPECT_FALSE(FileManager::attributesOfItem(missing));
    EXPECT_TRUE(FileManager::writeAtomically(folder.file("no/such/folder/file"), {}));
    // A failed atomic write leaves no temporary file behind.
    EXPECT_TRUE(FileManager::contentsOfDirectory(folder.path())->empty());
}

// Kind, size and date of a file, a folder and links to each (followed),
// the date as touch(1) set it, to the nanosecond it keeps.
TEST(FileManager, AttributesFollowLinksAndKeepTheDate)
{
    TemporaryFolder folder;
    const std::string file = folder.file("seven.txt");
    ASSERT_FALSE(FileManager::writeAtomically(file, platform::dataFromString("1234567")));
    ASSERT_FALSE(FileManager::createDirectory(folder.file("sub"), false));
    // Has to follow the write, which would set a new date. The half second is exact in binary, so
    // a date cut to whole seconds fails the comparisons below while rounding of the literal plays
    // no part.
    ASSERT_EQ(std::system(("touch -d @1577934245.5 '" + file + "'").c_str()), 0);
    std::filesystem::create_symlink(file, folder.file("to-file"));
    std::filesystem::create_directory_symlink(folder.file("sub"), folder.file("to-sub"));
    // Folders are expected to report size 0 whatever the file system stores for them, and a link
    // reports the 7 bytes of its target, not the length of the path it holds.
    const struct {
        const char* name;
        bool directory, regular;
        std::uint64_t size;
    } cases[] = {
        { "seven.txt", false, true, 7 },
        { "to-file", false, true, 7 },
        { "sub", true, false, 0 },
        { "to-sub", true, false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto attributes = FileManager::attributesOfItem(folder.file(c.name));
        ASSERT_TRUE(attributes);
        EXPECT_EQ(attributes->isDirectory, c.directory);
        EXPECT_EQ(attributes->isRegularFile, c.regular);
        EXPECT_EQ(attributes->size, c.size);
    }
    EXPECT_DOUBLE_EQ(FileManager::attributesOfItem(file)->modificationDate.timeIntervalSince1970(), 1577934245.5);
    EXPECT_DOUBLE_EQ(FileManager::attributesOfItem(folder.file("to-file"))->modificationDate.timeIntervalSince1970(), 1577934245.5);
    // Removing the target leaves the link in place. Following it now leads nowhere, and that must
    // come back as a missing file, not as a description of the link.
    std::filesystem::remove(file);
    auto dangling = FileManager::attributesOfItem(folder.file("to-file"));
    ASSERT_FALSE(dangling);
    EXPECT_EQ(dangling.error().code(), platform::kFileReadNoSuchFileError);
    EXPECT_FALSE(FileManager::attributesOfItem(""));
}

TEST(FileManager, PathHelpers)
{
    // Slashes on both sides of the joint collapse into one; plain joining with a slash would give
    // /a///b.txt.
    EXPECT_EQ(FileManager::appendingPathComponent("/a/", "/b.txt"), "/a/b.txt");
    EXPECT_EQ(FileManager::appendingPathComponent("", "b"), "b");
    // The trailing slash is ignored, and both dots of the name stay.
    EXPECT_EQ(FileManager::lastPathComponent("/a/b.tar.gz/"), "b.tar.gz");
    EXPECT_EQ(FileManager::lastPathComponent("/"), "/");
    EXPECT_EQ(FileManager::deletingLastPathComponent("/a/b"), "/a");
    EXPECT_EQ(FileManager::deletingLastPathComponent("/a"), "/");
    EXPECT_EQ(FileManager::pathExtension("/x/photo.JPG"), "JPG");
    EXPECT_EQ(FileManager::pathExtension("/x/.hidden"), "");
    // The one dot stands in the folder's name, so a search of the whole path for the last dot
    // would give d/noext.
    EXPECT_EQ(FileManager::pathExtension("/x.d/noext"), "");
}

TEST(Container, FoldersLiveUnderOneMovableRoot)
{
    TemporaryFolder folder;
    Container::setRoot(folder.path());
    EXPECT_EQ(Container::root(), folder.path());
    EXPECT_EQ(Container::documentsDirectory(), folder.file("Documents"));
    EXPECT_EQ(Container::cachesDirectory(), folder.file("Library/Caches"));
    EXPECT_EQ(Container::preferencesDirectory(), folder.file("Library/Preferences"));
    EXPECT_EQ(Container::temporaryDirectory(), folder.file("tmp"));
    // No step here makes this folder itself, so Container has to have created it by now.
    EXPECT_TRUE(FileManager::isDirectory(folder.file("Library/Caches")));

    Container::setRoot("");
    // The object needs a name: an unnamed one would be destroyed at the end of this statement,
    // before root() is asked.
    platform::environment::Scoped container("STEWARD_CONTAINER", folder.file("env"));
    EXPECT_EQ(Container::root(), folder.file("env"));
}

// A test program never reads or writes the user's own container: it starts
// in an empty one of its own, which other programs do not share.
TEST(Container, ATestProgramStartsInAnEmptyContainerOfItsOwn)
{
    Container::setRoot("");
    const auto root = Container::root();
    // The fallback keeps the prefix below specific when HOME is not set.
    const auto home = platform::environment::value("HOME").value_or("/nonexistent");
    // rfind with position 0 looks for a match at the very start, so a result of 0 means that root
    // lies under the user's data folder.
    EXPECT_NE(root.rfind(home + "/.local/share", 0), 0u) << root;
    // An empty value is skipped because every string starts with the empty string, which would
    // fail the check for any root.
    if (auto data = platform::environment::value("XDG_DATA_HOME"); data && !data->empty())
        EXPECT_NE(root.rfind(*data, 0), 0u) << root;
    EXPECT_TRUE(std::filesystem::is_directory(root)) << root;
}
