/*
 * Runs the answer cache against real files in a temporary container root. The tests store answers
 * through the cacher or plant files directly in its folder, then look at what a read returns and
 * what is left on disk after validation. Ageing is simulated by moving file dates back, so no test
 * waits. The container root has to be set before a cacher is made, because the cacher fixes its
 * folder path at creation.
 */
#include "tova/MPTOVATreesCacher.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <sys/time.h>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"

using platform::FileManager;

namespace {

// Gives each test its own root, named after process id and test name, so that test processes
// running side by side do not share files. Cachers are locals of the test body, so their
// destructors, which look into the folder, have run before TearDown deletes the root.
class MPTOVATreesCacherTest : public testing::Test {
protected:
    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() / ("tova-cacher-" + std::to_string(::getpid()) + "-"
                   + testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended early under the same process id may have left files here, and they
        // would be read as cached answers.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        platform::Container::setRoot(root.string());
    }
    void TearDown() override
    {
        platform::Container::setRoot("");
        std::filesystem::remove_all(root);
    }
    // Dates the file the given number of seconds before now. The age is absolute: a second call
    // replaces the first instead of adding to it. Validation compares the modification time; the
    // access time is moved along only because utimes sets both.
    static void age(const std::string& path, double seconds)
    {
        struct timeval now;
        gettimeofday(&now, nullptr);
        struct timeval times[2] = { now, now };
        times[0].tv_sec -= time_t(seconds);
        times[1].tv_sec -= time_t(seconds);
        utimes(path.c_str(), times);
    }
    std::filesystem::path root;
    const platform::Data bytes = platform::dataFromString("<x/>");
};

} // namespace

TEST_F(MPTOVATreesCacherTest, DiscoveryTreeIsKeptOnDiskForEverAndSharedByName)
{
    {
        auto cacher = MPTOVATreesCacher::initWithDirectoryName("192.168.1.5Home");
        ASSERT_TRUE(cacher);
        cacher->cacheResponseData(bytes, "http://192.168.1.5/DevMgmt/DiscoveryTree.xml");
        // The file from the first call is still valid, so this body is not written. The name
        // matches no memory pattern either, so the newer bytes are kept nowhere.
        cacher->cacheResponseData(platform::dataFromString("<newer/>"), "http://192.168.1.5/DevMgmt/DiscoveryTree.xml");
    }
    // The first cacher left its folder in place because it was not empty. The new one starts with
    // no memory copies, so what it returns below can only come from the file.
    auto again = MPTOVATreesCacher::initWithDirectoryName("192.168.1.5Home");
    std::string file = FileManager::appendingPathComponent(again->directoryPath(), "DiscoveryTree.xml");
    age(file, 10.0 * 365 * 86400);
    again->validatePersistentCaches();
    EXPECT_EQ(again->responseDataForURL("http://192.168.1.5/Other/DiscoveryTree.xml"), bytes)
        << "the first copy stays, whatever the age; looked up by last path component";
}

TEST_F(MPTOVATreesCacherTest, ManifestLivesADayThenGoesWithItsMemoryCopy)
{
    auto cacher = MPTOVATreesCacher::initWithDirectoryName("10.0.0.7");
    cacher->cacheResponseData(bytes, "/Jobs/JobsManifest.xml");
    std::string file = FileManager::appendingPathComponent(cacher->directoryPath(), "JobsManifest.xml");
    // 86394 seconds is under the 86400 limit, with six seconds to spare for the test itself to
    // run; the limit is exclusive.
    age(file, 86399 - 5);
    cacher->validatePersistentCaches();
    EXPECT_EQ(cacher->responseDataForURL("/Jobs/JobsManifest.xml"), bytes);
    age(file, 86400 + 5);
    // Expired files go first, then memory copies whose file is missing. In the other order the
    // copy would outlive its file and the last read would still be served.
    cacher->validatePersistentCaches();
    EXPECT_FALSE(FileManager::fileExists(file));
    EXPECT_FALSE(cacher->responseDataForURL("/Jobs/JobsManifest.xml"));
}

// After the memory copies were cleared, a manifest read from its file is
// kept in memory again: the next reads do not go to the disk (a file
// changed behind the cache's back is not seen until the copy is cleared).
TEST_F(MPTOVATreesCacherTest, ManifestReadFromDiskIsKeptInMemoryAgain)
{
    auto cacher = MPTOVATreesCacher::initWithDirectoryName("10.0.0.7");
    cacher->cacheResponseData(bytes, "/Jobs/JobsManifest.xml");
    cacher->clearCaches();
    EXPECT_EQ(cacher->responseDataForURL("/Jobs/JobsManifest.xml"), bytes) << "read from the file";
    std::string file = FileManager::appendingPathComponent(cacher->directoryPath(), "JobsManifest.xml");
    // File calls return an error that tests false on success, hence ASSERT_FALSE. Writing past the
    // cacher leaves its memory copy as it was.
    ASSERT_FALSE(FileManager::writeAtomically(file, platform::dataFromString("<changed/>")));
    EXPECT_EQ(cacher->responseDataForURL("/Jobs/JobsManifest.xml"), bytes) << "served from memory";
    cacher->clearCaches();
    EXPECT_EQ(cacher->responseDataForURL("/Jobs/JobsManifest.xml"), platform::dataFromString("<changed/>"));
}

TEST_F(MPTOVATreesCacherTest, DynamicAnswersLiveInMemoryUntilValidation)
{
    auto cacher = MPTOVATreesCacher::initWithDirectoryName("10.0.0.7");
    cacher->cacheResponseData(bytes, "/DevMgmt/ProductStatusDyn.xml");
    cacher->cacheResponseData(bytes, "/DevMgmt/ProductConfigCap.xml");
    // Matches neither a disk key nor a memory pattern, so it is dropped without any error.
    cacher->cacheResponseData(bytes, "/DevMgmt/Other.xml");
    EXPECT_EQ(cacher->responseDataForURL("/DevMgmt/ProductStatusDyn.xml"), bytes);
    EXPECT_EQ(cacher->responseDataForURL("/DevMgmt/ProductConfigCap.xml"), bytes);
    EXPECT_FALSE(cacher->responseDataForURL("/DevMgmt/Other.xml"));
    EXPECT_TRUE(FileManager::contentsOfDirectory(cacher->directoryPath())->empty()) << "nothing on disk";
    // A memory copy survives only if a file of its name exists. These names are not written to
    // disk, so one validation removes them however fresh they are.
    cacher->validatePersistentCaches();
    EXPECT_FALSE(cacher->responseDataForURL("/DevMgmt/ProductStatusDyn.xml"));
}

TEST_F(MPTOVATreesCacherTest, FolderNamesStayOneComponentInsideTOVACaches)
{
    struct Case {
        std::string identifier;
        std::string folder;
    };
    // Only a leading dot is escaped, so ".." gives "%2E." and later dots stay. Escaping "%" itself
    // as "%25" keeps "a%2Fb" apart from "a/b", which becomes "a%2Fb".
    for (const Case& c : std::vector<Case> {
             { "fe80::1Home", "fe80__1Home" },
             { "10.0.0.7../../../Documents", "10.0.0.7..%2F..%2F..%2FDocuments" },
             { "..", "%2E." },
             { "10.0.0.7a%2Fb", "10.0.0.7a%252Fb" },
         }) {
        EXPECT_EQ(MPTOVATreesCacher::folderNameForIdentifier(c.identifier), c.folder);
        auto cacher = MPTOVATreesCacher::initWithDirectoryName(c.identifier);
        ASSERT_TRUE(cacher);
        EXPECT_EQ(FileManager::deletingLastPathComponent(cacher->directoryPath()), MPTOVATreesCacher::cachesFolder());
    }
}

TEST_F(MPTOVATreesCacherTest, ValidatingAllRemovesStrayFilesThenEmptyFolders)
{
    std::string documents = platform::Container::documentsDirectory();
    std::string keep = FileManager::appendingPathComponent(documents, "Keep.pdf");
    ASSERT_FALSE(FileManager::writeAtomically(keep, bytes));
    {
        // A network name that tries to lead the folder into Documents.
        auto cacher = MPTOVATreesCacher::initWithDirectoryName("10.0.0.7/../../../Documents");
        std::string stray = FileManager::appendingPathComponent(cacher->directoryPath(), "notes.txt");
        ASSERT_FALSE(FileManager::writeAtomically(stray, bytes));
        cacher->validatePersistentCaches();
        EXPECT_FALSE(FileManager::fileExists(stray));
        EXPECT_TRUE(FileManager::isDirectory(cacher->directoryPath())) << "a live processor keeps its folder";
        // Planted again so that the destructor finds the folder in use and leaves it, giving the
        // validation of all folders both a stray file and then an empty folder to remove.
        ASSERT_FALSE(FileManager::writeAtomically(stray, bytes));
    }
    MPTOVATreesCacher::validateAllPersistentCaches();
    EXPECT_TRUE(FileManager::contentsOfDirectory(MPTOVATreesCacher::cachesFolder())->empty());
    EXPECT_TRUE(FileManager::fileExists(keep));
}

// Only names the disk keeps are looked for there: a stray file of another
// name is never served, whatever the folder holds, and the next validation
// removes it.
TEST_F(MPTOVATreesCacherTest, StrayFilesOfNamesTheDiskNeverKeepsAreNotServed)
{
    auto cacher = MPTOVATreesCacher::initWithDirectoryName("10.0.0.7");
    // The first and last names are kept in memory but not on disk; "Adapters" matches no key at
    // all.
    for (const char* name : { "ProductStatusDyn.xml", "Adapters", "ProductConfigCap.xml" }) {
        std::string stray = FileManager::appendingPathComponent(cacher->directoryPath(), name);
        ASSERT_FALSE(FileManager::writeAtomically(stray, bytes));
        EXPECT_FALSE(cacher->responseDataForURL(std::string("/DevMgmt/") + name)) << name;
        // Returns before touching the disk for these names, so the file's removal is left to the
        // validation that follows.
        cacher->removeResponseDataForURL(std::string("/DevMgmt/") + name);
        cacher->validatePersistentCaches();
        EXPECT_FALSE(FileManager::fileExists(stray)) << name;
    }
    std::string manifest = FileManager::appendingPathComponent(cacher->directoryPath(), "JobsManifest.xml");
    ASSERT_FALSE(FileManager::writeAtomically(manifest, bytes));
    EXPECT_EQ(cacher->responseDataForURL("/Jobs/JobsManifest.xml"), bytes) << "a kept name is read from disk";
    cacher->removeResponseDataForURL("/Jobs/JobsManifest.xml");
    EXPECT_FALSE(FileManager::fileExists(manifest)) << "and removed there";
}

// A kept name is looked up by the last component of the URL's path, query
// and fragment dropped; a folder or nothing at that name serves nothing.
TEST_F(MPTOVATreesCacherTest, KeptNamesAreReadFromFilesOnly)
{
    auto cacher = MPTOVATreesCacher::initWithDirectoryName("10.0.0.8");
    ASSERT_TRUE(cacher);
    cacher->cacheResponseData(bytes, "http://10.0.0.8/DevMgmt/DiscoveryTree.xml");
    struct Case {
        const char* url;
        bool served;
    };
    // The query is cut before the last slash is sought, so "?a=1/b#c" does not yield "b", and a
    // trailing slash is ignored. The last case has a name the disk keeps but no file; the tree's
    // name in its query must not count.
    for (const Case& c : { Case { "http://10.0.0.8/DevMgmt/DiscoveryTree.xml?a=1/b#c", true },
             Case { "http://10.0.0.8/DevMgmt/DiscoveryTree.xml#top", true }, Case { "/Other/DiscoveryTree.xml/", true },
             Case { "http://10.0.0.8/IoMgmt/IoMgmtManifest.xml?DiscoveryTree.xml", false } }) {
        auto data = cacher->responseDataForURL(c.url);
        EXPECT_EQ(data.has_value(), c.served) << c.url;
        if (data)
            EXPECT_EQ(*data, bytes) << c.url;
    }
    std::string folder = FileManager::appendingPathComponent(cacher->directoryPath(), "IoMgmtManifest.xml");
    // The name passes the disk check, so the read is really tried and has to fail on the folder
    // itself.
    ASSERT_FALSE(FileManager::createDirectory(folder, true));
    EXPECT_FALSE(cacher->responseDataForURL("http://10.0.0.8/IoMgmt/IoMgmtManifest.xml")) << "a folder is not an answer";
}
