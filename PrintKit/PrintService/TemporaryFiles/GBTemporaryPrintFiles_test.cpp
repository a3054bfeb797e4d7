/*
 * Checks GBTemporaryPrintFiles against the real file system, each test working under a
 * TemporaryFolder of its own as the parent. The tests cover when the folder is made and
 * remembered, how file names are built and reduced to one path component, and what happens after
 * removal or a failed creation. Expected paths are formed with parent.file, which here gives the
 * path of a name under that parent.
 */
#include "PrintKit/PrintService/TemporaryFiles/GBTemporaryPrintFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/foundation/testing/TemporaryFolder.h"

namespace temporary_print_files_test {

namespace fs = std::filesystem;

const std::regex& uniqueNamePattern()
{
    // Groups of 8, 4, 4, 4 and 12 upper-case hex digits; the optional last group lets the same
    // pattern match names with and without a suffix. Static, so it is compiled once.
    static const std::regex pattern("tmp_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}(_.*)?");
    return pattern;
}

TEST(GBTemporaryPrintFiles, TheFirstRequestMakesThePrintingFolderAndLaterOnesReuseIt)
{
    platform::testing::TemporaryFolder parent;
    // "deeper" does not exist yet, so the folder can only appear if missing parents are made too.
    GBTemporaryPrintFiles files(parent.file("deeper"));
    auto folder = files.temporaryFolderPath();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, parent.file("deeper/Printing"));
    EXPECT_TRUE(fs::is_directory(*folder));
    // Remembered: a folder deleted behind its back is not looked for again.
    fs::remove_all(*folder);
    EXPECT_EQ(files.temporaryFolderPath(), folder);
    EXPECT_FALSE(fs::exists(*folder));
}

TEST(GBTemporaryPrintFiles, UniqueURLsNeverRepeatAndCarryTheSuggestedName)
{
    platform::testing::TemporaryFolder parent;
    GBTemporaryPrintFiles files(parent.path());
    auto first = files.uniqueTemporaryURLForSuggestedFileName(std::string("report.pdf"));
    auto second = files.uniqueTemporaryURLForSuggestedFileName(std::string("report.pdf"));
    auto plain = files.uniqueTemporaryFileURL();
    ASSERT_TRUE(first && second && plain);
    EXPECT_NE(first->path(), second->path());
    for (const auto& url : { *first, *second }) {
        fs::path path(url.path());
        EXPECT_EQ(path.parent_path(), fs::path(parent.file("Printing")));
        std::string name = path.filename().string();
        EXPECT_TRUE(std::regex_match(name, uniqueNamePattern())) << name;
        EXPECT_TRUE(name.ends_with("_report.pdf")) << name;
        EXPECT_FALSE(fs::exists(path)) << "the file is not made";
    }
    std::string plainName = fs::path(plain->path()).filename().string();
    EXPECT_TRUE(std::regex_match(plainName, uniqueNamePattern())) << plainName;
    // The underscore of "tmp_" is at index 3 and the UUID has only hyphens, so a search from index
    // 4 finds an underscore only if a suffix was added.
    EXPECT_EQ(plainName.find('_', 4), std::string::npos) << "no name suffix without a name";
}

TEST(GBTemporaryPrintFiles, SuggestedNamesStayInsideTheFolder)
{
    platform::testing::TemporaryFolder parent;
    GBTemporaryPrintFiles files(parent.path());
    struct Case {
        const char* name;
        const char* expected; // file name in the folder; null: no URL
    };
    // "../../etc/passwd" keeps just "passwd"; "..", "a/" and the empty name have no usable last
    // component and must give no URL.
    for (Case c : { Case { "RequestBody", "RequestBody" }, Case { "../../etc/passwd", "passwd" },
             Case { "/abs/olute.txt", "olute.txt" }, Case { "..", nullptr }, Case { "a/", nullptr }, Case { "", nullptr } }) {
        auto url = files.temporaryURLForSuggestedFileName(c.name);
        if (!c.expected) {
            EXPECT_FALSE(url) << c.name;
            continue;
        }
        ASSERT_TRUE(url) << c.name;
        EXPECT_EQ(url->path(), parent.file(std::string("Printing/") + c.expected)) << c.name;
    }
    // The unique form reduces the name in the same way, here to "x.pdf".
    auto unique = files.uniqueTemporaryURLForSuggestedFileName(std::string("../x.pdf"));
    ASSERT_TRUE(unique);
    EXPECT_EQ(fs::path(unique->path()).parent_path(), fs::path(parent.file("Printing")));
    EXPECT_TRUE(unique->path().ends_with("_x.pdf"));
}

TEST(GBTemporaryPrintFiles, RemovalDeletesTheFolderAndTheNextRequestMakesItAgain)
{
    platform::testing::TemporaryFolder parent;
    GBTemporaryPrintFiles files(parent.path());
    files.removeTemporaryFiles(); // before any request: nothing
    EXPECT_FALSE(fs::exists(parent.file("Printing")));

    auto url = files.temporaryURLForSuggestedFileName("TempStorage");
    ASSERT_TRUE(url);
    // The URL only names a place, so the file is written here to give the removal something to
    // delete.
    std::ofstream(url->path()) << "x";
    ASSERT_TRUE(fs::exists(url->path()));
    files.removeTemporaryFiles();
    EXPECT_FALSE(fs::exists(parent.file("Printing")));

    auto folder = files.temporaryFolderPath();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(fs::is_directory(*folder));
    EXPECT_TRUE(fs::is_empty(*folder));
}

TEST(GBTemporaryPrintFiles, AFolderThatCannotBeMadeGivesNoURLsAndIsTriedAgain)
{
    platform::testing::TemporaryFolder parent;
    // A plain file as the parent makes creating a folder below it fail.
    std::ofstream(parent.file("blocker")) << "a file where the folder should go";
    GBTemporaryPrintFiles files(parent.file("blocker"));
    EXPECT_FALSE(files.temporaryFolderPath());
    EXPECT_FALSE(files.uniqueTemporaryFileURL());
    EXPECT_FALSE(files.temporaryURLForSuggestedFileName("RequestBody"));
    // With the file gone the same object must succeed, which shows that the failure was not
    // remembered.
    fs::remove(parent.file("blocker"));
    EXPECT_TRUE(files.temporaryFolderPath());
}

} // namespace temporary_print_files_test
