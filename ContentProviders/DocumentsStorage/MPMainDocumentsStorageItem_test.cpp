/*
 * Exercises the behaviour that storage items share, using concrete files and folders over a
 * temporary container: path standardising, lock counting, URL parts, visibility, local preparation
 * and the download flag. Delegate callbacks are counted by small listeners, so a test can tell one
 * notification from several. Items hold their delegate weakly, so a test must keep its listener in
 * a local shared pointer for as long as it counts. The last test asks from a second thread while
 * the main thread waits with `spinUntil`, because the flag is published on the main thread.
 */
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageItem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFile.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/MPRootMainDocumentsStorageFolder.h"
#include "platform/foundation/Date.h"
#include "tests/support/UbiquitySimulator.h"

namespace main_storage_item_test {

using namespace documents_storage_testing;

class PreparationListener : public MPStorageItemDelegate {
public:
    void storageItemDidStartPreparingForPresentation(MPStorageItem&) override { ++started; }
    void storageItemDidFinishPreparingForPresentation(MPStorageItem&) override { ++finished; }
    void storageItemDidFailPreparingForPresentationWithError(MPStorageItem&, const platform::Error&) override { ++failed; }
    int started { 0 };
    int finished { 0 };
    int failed { 0 };
};

// Counts updates as well, because the base `onFinishDownloading` reports through
// `notifyDidUpdate`.
class UpdateCounter : public PreparationListener {
public:
    void storageItemDidUpdate(MPStorageItem&) override { ++updates; }
    int updates { 0 };
};


TEST(MPMainDocumentsStorageItem, PathsAreStandardisedLexically)
{
    // Only whole components "." and ".." are special, so ".b", "..b" and "c." keep their dots. A
    // ".." at the root is dropped, and an empty or relative path is taken to start at "/".
    const std::pair<const char*, const char*> cases[] = {
        { "/a/b", "/a/b" },
        { "/", "/" },
        { "", "/" },
        { "a/b", "/a/b" },
        { "/a//b", "/a/b" },
        { "//a", "/a" },
        { "/a/./b", "/a/b" },
        { "/a/.", "/a" },
        { "/a/../b", "/b" },
        { "/a/b/..", "/a" },
        { "/..", "/" },
        { "/a/b/", "/a/b" },
        { "/a/.b", "/a/.b" },
        { "/a/..b/c.", "/a/..b/c." },
        { "/a/b c/\"quoted\"", "/a/b c/\"quoted\"" },
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(MPMainDocumentsStorageItem::standardizedPath(path), expected) << "\"" << path << "\"";
}

TEST(MPMainDocumentsStorageItem, AnUnlockWithoutALockLeavesNoCredit)
{
    FreshContainer container;
    writeFile(container.documents() + "/a.pdf", "x");
    auto file = MPMainDocumentsStorageFile::create(container.documents() + "/a.pdf", nullptr);
    ASSERT_TRUE(file->lock());
    file->unlock();
    // The surplus call must leave the counter at 0. At -1 the next lock would only bring it back
    // to 0, and `isLocked`, which asks for more than 0, would deny a lock that is held.
    file->unlock();
    EXPECT_EQ(file->locksCounter(), 0);
    ASSERT_TRUE(file->lock());
    EXPECT_TRUE(file->isLocked()) << "a lock after a surplus unlock must hold";
    file->unlock();
    EXPECT_FALSE(file->isLocked());
}

TEST(MPMainDocumentsStorageItem, URLPartsAreCutFromTheEscapedURLs)
{
    FreshContainer container;
    writeFile(container.documents() + "/a b.pdf", "x");
    writeFile(container.documents() + "/Scans/Page 1.jpg", "x");
    auto root = MPMainDocumentsStorageFolder::create(container.documents(), nullptr, std::set<std::string> {});
    EXPECT_EQ(root->URLPartRalativeToStorageRoot(), "/");
    EXPECT_EQ(root->URLPartRalativeToParent(), "/");
    auto file = root->childWithName("a b.pdf");
    ASSERT_TRUE(file);
    // The name has 7 characters but its escaped form has 9, so a cut measured on the plain path
    // would not fit the URL.
    EXPECT_EQ(file->URLPartRalativeToStorageRoot(), "/a%20b.pdf");
    EXPECT_EQ(file->URLPartRalativeToParent(), "a%20b.pdf");
    auto page = root->childWithPath("Scans/Page 1.jpg");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->URLPartRalativeToStorageRoot(), "/Scans/Page%201.jpg");
    // A folder's URL ends with "/", and its relative part keeps that slash.
    EXPECT_EQ(root->childWithName("Scans")->URLPartRalativeToParent(), "Scans/");
}

TEST(MPMainDocumentsStorageItem, VisibilityAndLocalPreparation)
{
    FreshContainer container;
    struct Case {
        const char* name;
        bool visible;
    };
    // Neither file is written to disk, so the leading dot of the name alone decides the answer
    // here.
    for (auto c : { Case { ".hidden", false }, Case { "a.txt", true } }) {
        auto item = MPMainDocumentsStorageFile::create(container.documents() + "/" + c.name, nullptr);
        EXPECT_EQ(item->isVisible(), c.visible) << c.name;
    }
    auto local = MPMainDocumentsStorageFile::create(container.documents() + "/a.txt", nullptr);
    auto listener = std::make_shared<PreparationListener>();
    local->setDelegate(listener);
    local->prepareForPresentation();
    EXPECT_EQ(listener->started, 1);
    EXPECT_EQ(listener->finished, 1) << "a local item is ready inside the call";
    EXPECT_EQ(local->percentDownloaded(), 100);
    // A plain document is its own stored document, hence the comparison of addresses and not of
    // contents.
    EXPECT_EQ(local->document().get(), dynamic_cast<MPStoredDocumentItem*>(local.get()));
}

TEST(MPMainDocumentsStorageItem, ADownloadStateAskedOffTheMainThreadIsPublishedOnIt)
{
    // A folder refresh asks its new items from its own queue while the
    // background check publishes the flag on the main thread.
    FreshContainer container;
    testsupport::UbiquitySimulator cloud(container.path());
    cloud.signIn("user-a");
    // Signing in and switching synchronisation on come before the root is created, and the
    // assertion below stops the test if the root is not in iCloud after all.
    platform::UserDefaults::standardUserDefaults()->setBool(true, kMPSyncDocumentsKey);
    auto root = MPRootMainDocumentsStorageFolder::create({});
    ASSERT_TRUE(root->isUbiquitous());
    writeFile(cloud.documents() + "/a.pdf", "complete");
    auto file = MPMainDocumentsStorageFile::create(cloud.documents() + "/a.pdf", root);
    auto counter = std::make_shared<UpdateCounter>();
    file->setDelegate(counter);

    std::atomic<bool> answeredYes { false };
    std::atomic<bool> finished { false };
    std::thread refresher([&] {
        const double deadline = platform::Date::now().timeIntervalSince1970() + 30;
        // A first answer may be false while the background check is still running, so the thread
        // keeps asking. Its 30-second limit is shorter than the 60 seconds of the wait below, so
        // the thread ends by itself before that wait gives up.
        while (!answeredYes && platform::Date::now().timeIntervalSince1970() < deadline)
            answeredYes = file->isDownloaded();
        finished = true;
    });
    // Joining straight away would block the main thread, where the flag is published, and the
    // refresher would then poll in vain until its deadline.
    bool done = spinUntil([&] { return finished.load(); }, 60);
    refresher.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(answeredYes) << "the check's answer reaches the other thread";
    EXPECT_EQ(file->downloadedFlagValue(), std::optional<bool>(true));
    // Checks still queued by the loop publish before this marker, which
    // follows them through the checking queue to the main queue.
    std::atomic<bool> drained { false };
    MPMainDocumentsStorageItem::downloadedFlagCheckingQueue()->async(
        [&] { platform::DispatchQueue::main()->async([&] { drained = true; }); });
    // Without this wait the count below could be read before a late check had the chance to add a
    // second update.
    ASSERT_TRUE(spinUntil([&] { return drained.load(); }));
    EXPECT_EQ(counter->updates, 1) << "onFinishDownloading runs once per transition";
}

} // namespace main_storage_item_test
