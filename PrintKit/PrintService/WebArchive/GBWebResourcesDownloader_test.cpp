// The resource downloader against nginx on loopback (gzip-encoded sheet,
// missing image, stalled image) and on local files.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "PrintKit/PrintService/WebArchive/GBWebResourcesDownloader.h"
#include "PrintKit/PrintService/WebArchive/testing/WebPagePeer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "tests/support/ChildProcess.h"

namespace web_resources_downloader_test {

using platform::testing::spinUntil;

struct Recorder : GBWebResourcesDownloaderDelegate {
    struct Loaded {
        std::string path;
        GBWebResourceInfo info;
    };
    // Loaded resources are keyed by URL, so a repeated report would overwrite its entry; failures
    // are a list and keep repeats.
    std::map<std::string, Loaded> loaded;
    std::vector<std::string> failed;
    int finished { 0 };

    void resourcesDownloaderDidLoadResource(GBWebResourcesDownloader&, const platform::URL& url,
        const GBWebResourceInfo& info, const std::string& path) override
    {
        loaded[url.absoluteString()] = { path, info };
    }
    void resourcesDownloaderDidFailLoadResource(GBWebResourcesDownloader&, const platform::URL& url) override
    {
        failed.push_back(url.absoluteString());
    }
    void resourcesDownloaderDidFinishLoading(GBWebResourcesDownloader&) override { ++finished; }
};

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.start()) << peer.reason(); }

    std::shared_ptr<GBWebResourcesDownloader> make(const std::string& prefix = "index")
    {
        // The folder does not exist at first, so the downloader creates it; later calls in the
        // same test find it and share it. The lower-case field name makes the match on User-Agent
        // depend on ignoring case.
        auto downloader = GBWebResourcesDownloader::initWithStoragePath(
            platform::FileManager::appendingPathComponent(folder.path(), "resources"), prefix, { { "user-agent", "Archiver/1" } });
        downloader->setDelegate(recorder);
        return downloader;
    }

    webarchive_testing::WebPagePeer peer;
    platform::testing::TemporaryFolder folder;
    std::shared_ptr<Recorder> recorder { std::make_shared<Recorder>() };
};

TEST_F(DownloaderTest, NamesFilesInOrderAndDecodesTheGzipSheet)
{
    auto downloader = make();
    downloader->scheduleRequestWithURL(platform::URL::parse(peer.url("/a.png")));
    // Waiting between the two requests fixes the numbers, which are given out as responses arrive
    // and not in the order of scheduling.
    ASSERT_TRUE(spinUntil([&] { return recorder->finished == 1; }));
    downloader->scheduleRequestWithURL(platform::URL::parse(peer.url("/style.css")));
    // Each time the work runs out counts once, so the second batch brings the count to 2.
    ASSERT_TRUE(spinUntil([&] { return recorder->finished == 2; }));
    ASSERT_EQ(recorder->loaded.size(), 2u);
    const auto& image = recorder->loaded.at(peer.url("/a.png"));
    EXPECT_EQ(platform::FileManager::lastPathComponent(image.path), "index_resource_0.png");
    EXPECT_EQ(image.info.type.value_or(""), "image/png");
    EXPECT_EQ(testsupport::readFile(image.path), testsupport::readFile(peer.files() + "/a.png"));
    const auto& sheet = recorder->loaded.at(peer.url("/style.css"));
    EXPECT_EQ(platform::FileManager::lastPathComponent(sheet.path), "index_resource_1.css");
    EXPECT_EQ(sheet.info.type.value_or(""), "text/css");
    EXPECT_EQ(sheet.info.charset.value_or(""), "utf-8");
    // The sheet travels gzip-encoded, so matching the source byte for byte proves that the stored
    // file is the decoded one.
    EXPECT_EQ(testsupport::readFile(sheet.path), testsupport::readFile(peer.files() + "/style.css"));
    // The encoded copy must be gone after decoding.
    EXPECT_FALSE(platform::FileManager::fileExists(sheet.path + ".gz"));
}

TEST_F(DownloaderTest, SkipsTakenNamesAndReportsMissingAndStalledResourcesFailed)
{
    auto downloader = make();
    // Occupies the first name the downloader would try, so b.png has to move on to number 1.
    testsupport::writeFile(downloader->storagePath() + "/index_resource_0.png", "taken");
    downloader->scheduleRequestWithURL(platform::URL::parse(peer.url("/b.png")));
    downloader->scheduleRequestWithURL(platform::URL::parse(peer.url("/missing.png")));
    // All three fit within the five-transfer limit, so the stalled one holds up neither of the
    // others.
    downloader->scheduleRequestWithURL(platform::URL::parse(peer.url("/stall/slow.png")));
    // The stalled one ends at the request's ten-second limit.
    ASSERT_TRUE(spinUntil([&] { return recorder->finished >= 1 && !downloader->hasPendingWork(); }, 90));
    // One finish call for three outcomes: it waits for the stalled transfer too.
    EXPECT_EQ(recorder->finished, 1);
    ASSERT_EQ(recorder->loaded.size(), 1u);
    EXPECT_EQ(platform::FileManager::lastPathComponent(recorder->loaded.begin()->second.path), "index_resource_1.png");
    // b.png skips 0 and takes 1, the error answer for missing.png takes 2, and so the index ends
    // at 3.
    EXPECT_EQ(downloader->currentResourceIndex(), 3u) << "numbers go to answered transfers; the stalled one had none";
    // The order in which the two failures arrive is not part of the check.
    std::sort(recorder->failed.begin(), recorder->failed.end());
    EXPECT_EQ(recorder->failed, (std::vector<std::string> { peer.url("/missing.png"), peer.url("/stall/slow.png") }));
}

struct SchemeCase {
    const char* name;
    bool allowFiles;
    bool loads;
};

// A page from the network must not pull files of this machine into an
// archive that is uploaded; only a local page's file references are copied.
TEST_F(DownloaderTest, CopiesFileURLsOnlyWhenAllowedAndNeverOtherSchemes)
{
    const std::string local = folder.path() + "/secret.txt";
    testsupport::writeFile(local, "local file");
    for (const auto& c : std::vector<SchemeCase> { { "file refused", false, false }, { "file allowed", true, true } }) {
        // Each case gets its own recorder, so counts from the first case cannot leak into the
        // second.
        auto recorded = std::make_shared<Recorder>();
        auto downloader = make("case");
        // Replaces the fixture's recorder that make() has set.
        downloader->setDelegate(recorded);
        downloader->setAllowsFileURLs(c.allowFiles);
        downloader->scheduleRequestWithURL(platform::URL::fileURLWithPath(local));
        ASSERT_TRUE(spinUntil([&] { return recorded->finished == 1; })) << c.name;
        EXPECT_EQ(recorded->loaded.size(), c.loads ? 1u : 0u) << c.name;
        EXPECT_EQ(recorded->failed.size(), c.loads ? 0u : 1u) << c.name;
        if (c.loads) {
            const auto& copy = recorded->loaded.begin()->second;
            EXPECT_EQ(testsupport::readFile(copy.path), "local file");
            // A local copy has no HTTP response that could name a type.
            EXPECT_FALSE(copy.info.type);
        }
    }
    auto downloader = make();
    // File URLs are allowed here, so the three addresses below can fail only because of their
    // scheme, and the absent file only because it cannot be copied.
    downloader->setAllowsFileURLs(true);
    for (const char* address : { "data:image/png;base64,AAAA", "javascript:alert(1)", "ftp://127.0.0.1/x.png" })
        downloader->scheduleRequestWithURL(platform::URL::parse(address));
    downloader->scheduleRequestWithURL(platform::URL::fileURLWithPath(folder.path() + "/absent.png"));
    ASSERT_TRUE(spinUntil([&] { return recorder->finished >= 1 && !downloader->hasPendingWork(); }));
    EXPECT_TRUE(recorder->loaded.empty());
    // Three refused schemes and one failed copy.
    EXPECT_EQ(recorder->failed.size(), 4u);
}

TEST_F(DownloaderTest, CancelledTransfersReportNothing)
{
    auto downloader = make();
    // Eight requests exceed the limit of five, so the cancel has to drop waiting transfers as well
    // as started ones.
    for (int i = 0; i < 8; ++i)
        downloader->scheduleRequestWithURL(platform::URL::parse(peer.url("/stall/slow" + std::to_string(i) + ".png")));
    downloader->cancel();
    EXPECT_FALSE(downloader->hasPendingWork());
    // A later transfer still works and is the only one reported.
    downloader->scheduleRequestWithURL(platform::URL::parse(peer.url("/c.png")));
    // A count of exactly 1 also shows that cancel() itself made no finish call.
    ASSERT_TRUE(spinUntil([&] { return recorder->finished == 1; }));
    EXPECT_EQ(recorder->loaded.size(), 1u);
    EXPECT_TRUE(recorder->failed.empty());
}

} // namespace web_resources_downloader_test
