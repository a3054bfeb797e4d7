/*
 * Runs walks over small real trees made in a temporary folder and compares what the visitor heard
 * with tables keyed by relative path. The local walk helper copies each entry into a Seen, and
 * byPath turns the list into a map, since the listing's order depends on the file system. Tests
 * that need the entry itself, for attributes or dates, call DirectoryWalk::walk directly and do
 * their reading inside the visitor. The tables hold sizes, times and link targets that must stay
 * in step with the tree's constructor.
 */
#include "platform/foundation/DirectoryWalk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "platform/foundation/DateReader.h"
#include "platform/foundation/testing/TemporaryFolder.h"

using platform::DirectoryWalk;
using platform::testing::TemporaryFolder;

namespace {

using Kind = DirectoryWalk::Kind;

// Makes the parent folders first, so callers can name nested files in any order. The stream is a
// temporary, closed at the end of its statement, so the text is on disk for whatever reads it
// next.
void writeFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// Sets access and modification time alike. ASSERT_EQ leaves just this helper on failure; the
// calling test runs on with the failure recorded.
void setModificationTime(const std::string& path, time_t seconds, long nanoseconds)
{
    const timespec times[2] = { { seconds, nanoseconds }, { seconds, nanoseconds } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The tree of the tests below:
//   Letter.txt (6 bytes)        link-to-letter -> Letter.txt
//   nowhere -> missing          link-to-folder -> Folder
//   Folder/Inner.txt (5 bytes)  Folder/Deep/Bottom.txt
//   .hidden/Secret.txt
struct Tree {
    TemporaryFolder folder;
    Tree()
    {
        writeFile(folder.file("Letter.txt"), "letter");
        writeFile(folder.file("Folder/Inner.txt"), "inner");
        writeFile(folder.file("Folder/Deep/Bottom.txt"), "b");
        writeFile(folder.file(".hidden/Secret.txt"), "s");
        // Link targets are relative, so they resolve from the folder that holds the link, wherever
        // the temporary folder lies.
        std::filesystem::create_symlink("Letter.txt", folder.file("link-to-letter"));
        std::filesystem::create_symlink("missing", folder.file("nowhere"));
        std::filesystem::create_symlink("Folder", folder.file("link-to-folder"));
    }
};

// Owns its path, because an Entry and its views end with the visit that reports them.
struct Seen {
    std::string path;
    Kind kind;
    int depth;
};

// Collects a walk into a list, with `also` deciding about descent when given.
std::vector<Seen> walk(const std::string& top, bool recursive, const std::function<DirectoryWalk::Step(const DirectoryWalk::Entry&)>& also = nullptr)
{
    std::vector<Seen> seen;
    auto status = DirectoryWalk::walk(top, recursive, [&](const DirectoryWalk::Entry& entry) {
        // Drops the top and the slash after it, so `top` must not end in a slash itself: for "/t"
        // the path "/t/Folder/Inner.txt" is cut at 3 and leaves "Folder/Inner.txt".
        seen.push_back({ entry.path().substr(top.size() + 1), entry.kind(), entry.depth() });
        return also ? also(entry) : DirectoryWalk::Step::Continue;
    });
    EXPECT_TRUE(status.ok());
    return seen;
}

// A path reported twice would collapse into one key here, so a test that cares about duplicates
// must also check the list's size.
std::map<std::string, std::pair<Kind, int>> byPath(const std::vector<Seen>& seen)
{
    std::map<std::string, std::pair<Kind, int>> out;
    for (const auto& entry : seen)
        out[entry.path] = { entry.kind, entry.depth };
    return out;
}

} // namespace

TEST(DirectoryWalk, ReportsEveryEntryWithItsKindAndDepthFolderContentsAfterTheFolder)
{
    Tree tree;
    const auto seen = walk(tree.folder.path(), true);
    const std::map<std::string, std::pair<Kind, int>> expected {
        { "Letter.txt", { Kind::File, 0 } },
        { "link-to-letter", { Kind::Link, 0 } },
        { "nowhere", { Kind::Link, 0 } },
        { "link-to-folder", { Kind::Link, 0 } }, // reported, not followed into
        { "Folder", { Kind::Directory, 0 } },
        { "Folder/Inner.txt", { Kind::File, 1 } },
        { "Folder/Deep", { Kind::Directory, 1 } },
        { "Folder/Deep/Bottom.txt", { Kind::File, 2 } },
        { ".hidden", { Kind::Directory, 0 } },
        { ".hidden/Secret.txt", { Kind::File, 1 } },
    };
    EXPECT_EQ(byPath(seen), expected);
    EXPECT_EQ(seen.size(), expected.size()) << "each entry once";
    // Depth first: a folder's entries come straight after the folder, before its next sibling.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].kind != Kind::Directory)
            continue;
        std::size_t j = i + 1;
        // Moves j past the folder's whole subtree. If Folder is at index 3, its three descendants
        // fill 4 to 6 and j stops at 7; a descendant found from there on means a sibling came in
        // between.
        while (j < seen.size() && seen[j].path.starts_with(seen[i].path + "/"))
            ++j;
        for (std::size_t k = j; k < seen.size(); ++k)
            EXPECT_FALSE(seen[k].path.starts_with(seen[i].path + "/")) << seen[k].path << " came after a sibling of " << seen[i].path;
    }
}

TEST(DirectoryWalk, StaysOutOfSkippedFoldersAndBelowTheTopWhenNotRecursive)
{
    Tree tree;
    // The answer matters for folders alone. Both skipped folders are still reported, since the
    // visitor is called before the descent is decided.
    const auto skipping = byPath(walk(tree.folder.path(), true, [](const DirectoryWalk::Entry& entry) {
        return entry.name().starts_with(".") || entry.name() == "Deep" ? DirectoryWalk::Step::SkipDescendants : DirectoryWalk::Step::Continue;
    }));
    EXPECT_TRUE(skipping.contains(".hidden"));
    EXPECT_FALSE(skipping.contains(".hidden/Secret.txt"));
    EXPECT_TRUE(skipping.contains("Folder/Deep"));
    EXPECT_FALSE(skipping.contains("Folder/Deep/Bottom.txt"));
    EXPECT_TRUE(skipping.contains("Folder/Inner.txt"));

    const auto top = byPath(walk(tree.folder.path(), false));
    // Letter.txt, Folder, .hidden and the three links.
    EXPECT_EQ(top.size(), 6u);
    EXPECT_TRUE(top.contains("Folder"));
    EXPECT_FALSE(top.contains("Folder/Inner.txt"));
}

TEST(DirectoryWalk, ReadsAttributesFromTheOpenFolderFollowingLinks)
{
    Tree tree;
    // 250'000'000 nanoseconds are the .25 in the table below, which shows that fractions of a
    // second survive. The time is set on the file, and the link to it must report the same.
    setModificationTime(tree.folder.file("Letter.txt"), 1'000'000'000, 250'000'000);
    setModificationTime(tree.folder.file("Folder/Deep/Bottom.txt"), 1'200'000'000, 0);
    struct Expected {
        std::uint64_t size;
        bool isDirectory;
        double date; // seconds since 1970; negative: not checked
    };
    const std::map<std::string, Expected> expected {
        { "Letter.txt", { 6, false, 1'000'000'000.25 } },
        { "link-to-letter", { 6, false, 1'000'000'000.25 } }, // what the link leads to
        { "Folder/Inner.txt", { 5, false, -1 } },
        { "Folder/Deep/Bottom.txt", { 1, false, 1'200'000'000 } },
        { "link-to-folder", { 0, true, -1 } },
    };
    std::map<std::string, bool> checked;
    bool danglingFailed = false;
    auto status = DirectoryWalk::walk(tree.folder.path(), true, [&](const DirectoryWalk::Entry& entry) {
        const std::string relative = entry.path().substr(tree.folder.path().size() + 1);
        auto attributes = entry.attributes();
        // Starts as false, so the check after the walk also fails if the link was never reported.
        if (relative == "nowhere")
            danglingFailed = !attributes;
        // Entries outside the table, such as the folders themselves, are passed without a check.
        if (auto at = expected.find(relative); at != expected.end()) {
            EXPECT_TRUE(attributes) << relative;
            if (attributes) {
                EXPECT_EQ(attributes->size, at->second.size) << relative;
                EXPECT_EQ(attributes->isDirectory, at->second.isDirectory) << relative;
                if (at->second.date >= 0)
                    EXPECT_NEAR(attributes->modificationDate.timeIntervalSince1970(), at->second.date, 1e-6) << relative;
            }
            checked[relative] = true;
        }
        return DirectoryWalk::Step::Continue;
    });
    EXPECT_TRUE(status.ok());
    // Catches a table row whose entry the walk never reported, which the checks inside the visitor
    // could not notice.
    EXPECT_EQ(checked.size(), expected.size());
    EXPECT_TRUE(danglingFailed) << "a link that leads nowhere has no attributes";
}

TEST(DirectoryWalk, MissingTopIsAnErrorAndAnUnreadableFolderBelowIsPassedOver)
{
    TemporaryFolder folder;
    auto missing = DirectoryWalk::walk(folder.file("absent"), true, [](const DirectoryWalk::Entry&) { return DirectoryWalk::Step::Continue; });
    EXPECT_FALSE(missing.ok());
    // Despite the variable's name this tries the empty path, which the walk turns into an error
    // without opening anything.
    auto file = DirectoryWalk::walk("", true, [](const DirectoryWalk::Entry&) { return DirectoryWalk::Step::Continue; });
    EXPECT_FALSE(file.ok());

    writeFile(folder.file("Closed/Inside.txt"), "x");
    writeFile(folder.file("Open/Inside.txt"), "y");
    // The mode stops the folder from being opened but not from being listed by its parent, so
    // Closed itself must still appear.
    ASSERT_EQ(::chmod(folder.file("Closed").c_str(), 0), 0);
    const auto seen = byPath(walk(folder.path(), true));
    ::chmod(folder.file("Closed").c_str(), 0755);
    EXPECT_TRUE(seen.contains("Closed"));
    EXPECT_TRUE(seen.contains("Open/Inside.txt"));
    if (::geteuid() != 0) // the superuser reads it all the same
        EXPECT_FALSE(seen.contains("Closed/Inside.txt"));
}

// Dates asked for during the walk, read by several threads at once (and,
// switched off, by the walking thread alone): each heard once, in the order
// asked, with the date set on disk, what a link leads to for a link, nothing
// for a link that leads nowhere. 600 documents in one folder make a batch
// large enough to be spread.
TEST(DirectoryWalk, RequestedDatesComeBackReadAcrossThreadsOrOnOne)
{
    Tree tree;
    setModificationTime(tree.folder.file("Letter.txt"), 1'000'000'000, 250'000'000);
    setModificationTime(tree.folder.file("Folder/Deep/Bottom.txt"), 1'200'000'000, 0);
    std::map<std::string, std::optional<double>> expected {
        { "Letter.txt", 1'000'000'000.25 },
        { "link-to-letter", 1'000'000'000.25 },
        { "Folder/Deep/Bottom.txt", 1'200'000'000.0 },
        { "nowhere", std::nullopt },
    };
    for (int i = 0; i < 600; ++i) {
        const std::string name = "Many/document" + std::to_string(i) + ".txt";
        writeFile(tree.folder.file(name), "m");
        // Each document gets a time of its own, so a date delivered under the wrong tag shows. For
        // i = 5 that is 1'300'000'005 seconds and 5000 nanoseconds, or 5e-6 of a second, as in the
        // line below.
        setModificationTime(tree.folder.file(name), 1'300'000'000 + i, i * 1000);
        expected[name] = 1'300'000'000 + i + i * 1e-6;
    }
    for (const bool together : { true, false }) {
        SCOPED_TRACE(together ? "read across threads" : "read on one thread");
        // The setting is static and outlives the walk, so it is switched back on before the
        // assertions that could leave the test early.
        platform::DateReader::setSpread(together);
        std::vector<std::string> asked;
        std::map<std::string, std::optional<double>> heard;
        std::map<std::string, int> times;
        std::size_t lastTag = 0;
        auto status = DirectoryWalk::walk(
            tree.folder.path(), true,
            [&](const DirectoryWalk::Entry& entry) {
                const std::string relative = entry.path().substr(tree.folder.path().size() + 1);
                if (expected.contains(relative)) {
                    // The name goes in before the request because the date may be heard during
                    // that very call, and the tag is its index in `asked`.
                    asked.push_back(relative);
                    entry.requestModificationDate(asked.size() - 1);
                }
                return DirectoryWalk::Step::Continue;
            },
            [&](std::size_t tag, std::optional<platform::Date> date) {
                ASSERT_LT(tag, asked.size());
                // Tags must rise strictly. The empty check lets the first one through, as tag 0 is
                // not above the initial lastTag of 0.
                EXPECT_TRUE(heard.empty() || tag > lastTag) << asked[tag];
                lastTag = tag;
                ++times[asked[tag]];
                heard[asked[tag]] = date ? std::optional<double>(date->timeIntervalSince1970()) : std::nullopt;
            });
        // No waiting is needed: each folder drained its dates before closing, so all have been
        // heard once the walk returns.
        EXPECT_TRUE(status.ok());
        platform::DateReader::setSpread(true);
        // Asserted first, because the lookups below would insert an empty value for a path that
        // was never heard.
        ASSERT_EQ(heard.size(), expected.size());
        for (const auto& [path, date] : expected) {
            EXPECT_EQ(times[path], 1) << path;
            ASSERT_EQ(heard[path].has_value(), date.has_value()) << path;
            // At 1.3 billion seconds neighbouring doubles lie about 2.4e-7 apart, so the tolerance
            // has to leave room for rounding.
            if (date)
                EXPECT_NEAR(*heard[path], *date, 1e-6) << path;
        }
    }
}
