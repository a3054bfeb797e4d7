/*
 * Drives the iCloud account checks and the document storage built on them against a simulated
 * cloud in a fresh container. The first tests sign accounts in and out and follow the reported
 * state and the saved values. The later ones turn on document sync, write files straight into the
 * cloud folder, refresh the root folder and watch an item through its background work. Answers
 * come on the main thread, so the tests spin the run loop until a flag or count changes.
 */
#include "ContentProviders/DocumentsStorage/MPUbiquitousAccessorsChecker.h"

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFile.h"
#include "tests/support/UbiquitySimulator.h"

namespace ubiquitous_checker_test {

using namespace documents_storage_testing;

struct Answer {
    bool arrived { false };
    MPUbiquityTokenState state { MPUbiquityTokenStateUnavailable };
    std::optional<std::string> container;
};

// Makes the asynchronous check look synchronous: the callback fills a local that is returned once
// `arrived` is set. The default state is Unavailable, so `arrived` is what tells a real
// Unavailable answer from none.
Answer check()
{
    Answer answer;
    MPUbiquitousAccessorsChecker::checkUbiquityContainerAccessorsWithCompletionHandler([&](auto state, auto container) {
        EXPECT_TRUE(platform::RunLoop::isMainThread());
        answer = { true, state, container };
    });
    EXPECT_TRUE(spinUntil([&] { return answer.arrived; }));
    return answer;
}


TEST(MPUbiquitousAccessorsChecker, AChangeOfAccountIsReportedOnce)
{
    FreshContainer container;
    testsupport::UbiquitySimulator cloud(container.path());
    cloud.signIn("user-a");
    auto first = check();
    EXPECT_EQ(first.state, MPUbiquityTokenStateChanged) << "nothing saved yet";
    EXPECT_EQ(first.container, cloud.container());
    EXPECT_EQ(check().state, MPUbiquityTokenStateUnchanged);
    EXPECT_EQ(MPUbiquitousAccessorsChecker::savedUbiquitousContainerUrl(), cloud.container());

    // Signing out clears the saved token. That is why the same "user-a" then reads as Changed,
    // just as the switch to "user-b" does.
    cloud.signOut();
    EXPECT_EQ(check().state, MPUbiquityTokenStateUnavailable);
    EXPECT_FALSE(MPUbiquitousAccessorsChecker::savedUbiquityToken());
    cloud.signIn("user-a");
    EXPECT_EQ(check().state, MPUbiquityTokenStateChanged);
    cloud.signIn("user-b");
    EXPECT_EQ(check().state, MPUbiquityTokenStateChanged);
    EXPECT_EQ(MPUbiquitousAccessorsChecker::savedUbiquityToken(), "user-b");

    // Token and container are judged apart: the account is still "user-b", so the state stays
    // Unchanged while the path is missing and the saved one is removed.
    cloud.removeContainer();
    auto noContainer = check();
    EXPECT_EQ(noContainer.state, MPUbiquityTokenStateUnchanged);
    EXPECT_FALSE(noContainer.container);
    EXPECT_FALSE(MPUbiquitousAccessorsChecker::savedUbiquitousContainerUrl());
}

TEST(MPUbiquitousAccessorsChecker, WithoutTheSettingThereIsNoICloud)
{
    FreshContainer container;
    platform::Ubiquity::shared().setConfiguredContainerForTesting(std::nullopt);
    auto answer = check();
    EXPECT_EQ(answer.state, MPUbiquityTokenStateUnavailable);
    EXPECT_FALSE(answer.container);
}

TEST(MPUbiquitousAccessorsChecker, TheSettingsScreenSeesDocumentsNotDownloaded)
{
    FreshContainer container;
    testsupport::UbiquitySimulator cloud(container.path());
    cloud.signIn("user-a");
    auto storage = MPMainDocumentsStorage::create();
    storage->enableDocumentSync();
    ASSERT_TRUE(spinUntil([&] { return !storage->isBusy(); }));
    EXPECT_FALSE(storage->rootFolder()->hasNotDownloadedChildren());
    // The file is written behind the storage's back, so a refresh is needed before the root folder
    // can be asked for it by name.
    writeFile(cloud.documents() + "/local.pdf", "x");
    bool refreshed = false;
    storage->rootFolder()->recursiveRefreshChildrenWithCompletion([&] { refreshed = true; });
    ASSERT_TRUE(spinUntil([&] { return refreshed; }));
    // A document listed but whose download is not known current.
    auto file = std::dynamic_pointer_cast<MPMainDocumentsStorageItem>(storage->rootFolder()->childWithName("local.pdf"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isUbiquitous());
    ASSERT_TRUE(spinUntil([&] { return file->isDownloaded(); })) << "the background check finds the file current";
    EXPECT_FALSE(storage->rootFolder()->hasNotDownloadedChildren());
    EXPECT_EQ(file->percentDownloaded(), 100);
}

TEST(MPMainDocumentsStorageFile, AnICloudDocumentIsShownFromAPrivateCopy)
{
    FreshContainer container;
    testsupport::UbiquitySimulator cloud(container.path());
    cloud.signIn("user-a");
    auto storage = MPMainDocumentsStorage::create();
    storage->enableDocumentSync();
    ASSERT_TRUE(spinUntil([&] { return !storage->isBusy(); }));
    writeFile(cloud.documents() + "/doc.pdf", "contents");
    bool refreshed = false;
    storage->rootFolder()->recursiveRefreshChildrenWithCompletion([&] { refreshed = true; });
    ASSERT_TRUE(spinUntil([&] { return refreshed; }));
    auto file = std::dynamic_pointer_cast<MPMainDocumentsStorageFile>(storage->rootFolder()->childWithName("doc.pdf"));
    ASSERT_TRUE(file);
    class Listener : public MPStorageItemDelegate {
    public:
        void storageItemDidStartPreparingForPresentation(MPStorageItem&) override { ++started; }
        void storageItemDidFinishPreparingForPresentation(MPStorageItem&) override { ++finished; }
        void storageItemDidFailPreparingForPresentationWithError(MPStorageItem&, const platform::Error&) override { ++failed; }
        int started { 0 }, finished { 0 }, failed { 0 };
    };
    auto listener = std::make_shared<Listener>();
    file->setDelegate(listener);
    file->prepareForPresentation();
    file->prepareForPresentation(); // running: no second start
    // Two calls in a row give one start notice, because the second finds the preparation running.
    EXPECT_EQ(listener->started, 1);
    EXPECT_EQ(listener->finished, 0) << "an iCloud item finishes later, on the main thread";
    ASSERT_TRUE(spinUntil([&] { return listener->finished == 1; }));
    auto copy = file->temporaryFileURL();
    ASSERT_TRUE(copy);
    // The file shown must be another file than the one in the cloud folder, with the same
    // contents.
    EXPECT_NE(*copy, file->path());
    EXPECT_EQ(readFile(*copy), "contents");
    auto document = std::dynamic_pointer_cast<MPLocalStorageItem>(file->document());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->path(), *copy);
    file->cleanUp();
    EXPECT_FALSE(file->temporaryFileURL());
    // The item forgets the URL at once, but the copy is deleted a little later, hence the wait.
    ASSERT_TRUE(spinUntil([&] { return !exists(*copy); }));

    // A cancelled preparation tells nothing.
    listener->finished = 0;
    // The count was set back to zero above, so the final sum covers this second preparation alone.
    file->prepareForPresentation();
    file->cancelPreparingForPresentation();
    bool drained = false;
    // Goes through the load queue and then the main queue before the check, to give a notice from
    // the cancelled preparation time to show up. Checking at once would prove nothing.
    MPMainDocumentsStorageItem::loadItemQueue()->async([&] { platform::DispatchQueue::main()->async([&] { drained = true; }); });
    ASSERT_TRUE(spinUntil([&] { return drained; }));
    EXPECT_EQ(listener->finished + listener->failed, 0);
    file->cleanUp();
}

} // namespace ubiquitous_checker_test
