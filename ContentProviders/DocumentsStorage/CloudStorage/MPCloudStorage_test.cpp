// The cloud storage base on a test adapter: the three queues (first come
// first served, one of each at a time, three side by side), the sign-in
// and its states, the sign-in through another application, alerts and
// application events at systems 7, 8 and 9, an incoming URL interrupting
// an alert or a sign-in, an unreachable host, the temporary copies, the
// provider type, the success notification and the analytics event.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPUploadToCloudStorageViewController.h"
#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "app/analytics/MPGANDocumentsSink.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "ui/testing/UITestStage.h"

namespace cloud_storage_test {

using cloud_storage_testing::DatedFile;
using cloud_storage_testing::RecordingIssuer;
using cloud_storage_testing::TestStorage;
using platform::testing::spinUntil;
using Lines = std::vector<std::string>;

// Fixture for the tests of the storage base. Each test gets a fresh storage named "Box" with an
// upload, download and metadata queue, plus three local documents in a temporary container. The
// test plays the service: a request makes the base call the adapter, TestStorage records that call
// as a line, and the test ends it with finishTransfer, finishDownload or finishUpdate, which
// starts the next in that queue. Network state, system version and the default task manager are
// shared by the whole process, so SetUp and TearDown set and clear them around each test.
class CloudStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The network must be up before a test makes requests, since without it they fail at once
        // instead of reaching the adapter. Tests of the unreachable host switch it off themselves.
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        const std::string documents = platform::Container::documentsDirectory();
        for (const char* name : { "a.pdf", "b.pdf", "c.pdf" })
            documents_storage_testing::writeFile(documents + "/" + name, "%PDF-1.4\n");
        // The three files are written before the folder object is made over their directory, so
        // that items() can find them by name.
        folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        storage = std::make_shared<TestStorage>();
    }
    void TearDown() override
    {
        // The storage goes first, while the task manager it joined on construction is still the
        // default one. A storage leaves that manager's task list when it is destroyed.
        storage.reset();
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        // Several tests pretend to run on system 7, 8 or 9. Clearing the override keeps that
        // choice from reaching the next test.
        platform::Device::currentDevice()->setSystemVersionForTesting(std::nullopt);
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
    }
    // Builds a batch of local documents in the order given, which is also the order in which they
    // are uploaded.
    MPStorageItems items(std::initializer_list<const char*> names)
    {
        MPStorageItems list;
        for (const char* name : names)
            list.push_back(folder->childWithName(name));
        return list;
    }
    std::shared_ptr<MPCloudStorageFile> file(const std::string& path)
    {
        return std::make_shared<DatedFile>(storage, *platform::URL::parse(storage->rootURL + path), std::dynamic_pointer_cast<MPCloudStorageItem>(storage->rootItem()));
    }
    // The folder counterpart of file(): a new object each time, a child of the storage's root
    // item.
    std::shared_ptr<MPCloudStorageFolder> cloudFolder(const std::string& path)
    {
        return std::make_shared<MPCloudStorageFolder>(storage, *platform::URL::parse(storage->rootURL + path), std::dynamic_pointer_cast<MPCloudStorageItem>(storage->rootItem()));
    }
    // The user taps OK on the storage's alert (either kind); the answer
    // comes once the alert has gone.
    static void tapOK(TestStorage& s)
    {
        // The count is taken before the tap, so the wait below ends on this tap's answer even when
        // earlier alerts have already left tags in the list.
        const auto before = s.dismissedTags.size();
        // From system 8 the storage holds an alert controller; at system 7 it holds an alert view,
        // which wraps a controller of its own. Both paths end in the same choose() call. With
        // neither alert up, the assertion fails and leaves this helper only, not the calling test.
        auto controller = s.alertController() ? s.alertController() : (s.alert() ? s.alert()->controller() : nullptr);
        ASSERT_TRUE(controller);
        controller->choose(controller->actions().front());
        ASSERT_TRUE(spinUntil([&] { return s.dismissedTags.size() > before; }));
    }
    static bool isWindowInteractive(const ui_testing::MainWindowStage& stage) { return stage.window->isUserInteractionEnabled(); }

    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<MPMainDocumentsStorageFolder> folder;
    std::shared_ptr<TestStorage> storage;
    // The issuer has no root controller unless a test gives it one. Without a root, its dismissal
    // has nothing to close and runs the completion at once, so a sign-in can end inside the call.
    std::shared_ptr<RecordingIssuer> issuer = std::make_shared<RecordingIssuer>();
};

// ---- Upload queue

TEST_F(CloudStorageTest, ThreeUploadsGoOneAfterAnotherAndTheScreenFollows)
{
    // The storage is configured, so the first upload starts inside this call. Each finishTransfer
    // below then pops one document and starts the next; after two of them the third is running.
    storage->uploadDocumentItems(items({ "a.pdf", "b.pdf", "c.pdf" }), issuer);
    EXPECT_EQ(storage->uploadIssuer(), issuer);
    ASSERT_TRUE(storage->uploadToCloudStorageViewController());
    storage->finishTransfer();
    storage->finishTransfer();
    EXPECT_EQ(storage->transfers, (Lines { "a.pdf", "b.pdf", "c.pdf" }));
    // The status is recorded when each upload starts, so the three lines show the index moving
    // from 1 to 3 while the total stays at 3.
    EXPECT_EQ(storage->statuses, (Lines { "Uploading file 1 of 3 to Box…", "Uploading file 2 of 3 to Box…", "Uploading file 3 of 3 to Box…" }));
    EXPECT_EQ(storage->uploadToCloudStorageViewController()->statusMessage(), "Uploading file 3 of 3 to Box…");
    // Held here because the storage drops its own reference after the delay, and the closed screen
    // is still examined at the end.
    auto screen = storage->uploadToCloudStorageViewController();
    storage->finishTransfer();
    EXPECT_EQ(storage->uploadStatusMessage(), "Upload to Box completed.");
    EXPECT_EQ(screen->statusMessage(), "Upload to Box completed.");
    EXPECT_TRUE(storage->documentItemsToUploadQueue().empty());
    // With the queue empty the index falls back to 0, so a following batch counts from its first
    // document again.
    EXPECT_EQ(storage->currentlyUploadedItemIndex(), 0);
    EXPECT_FALSE(storage->uploadIssuer());
    EXPECT_FALSE(screen->canCancel()) << "the completion stays, without Cancel";
    // Closed after its delay; the storage lets go of it.
    EXPECT_TRUE(spinUntil([&] { return !storage->uploadToCloudStorageViewController(); }));
    EXPECT_TRUE(screen->isClosed());
}

// An empty batch is not refused: it skips the adapter and goes straight to the completion screen,
// which closes after the same kind of delay as after a real upload.
TEST_F(CloudStorageTest, AnEmptyBatchShowsTheCompletionAndCloses)
{
    storage->uploadDocumentItems({}, issuer);
    auto screen = storage->uploadToCloudStorageViewController();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->statusMessage(), "Upload to Box completed.");
    EXPECT_TRUE(spinUntil([&] { return screen->isClosed(); }));
    EXPECT_FALSE(storage->uploadToCloudStorageViewController());
}

TEST_F(CloudStorageTest, ANewBatchDuringTheLastOnesCompletionGetsAScreenOfItsOwn)
{
    // The first batch is over as soon as its only transfer finishes, but its screen lingers. The
    // second batch arrives in that gap and is accepted because the queue is already empty.
    storage->uploadDocumentItems(items({ "a.pdf" }), issuer);
    auto first = storage->uploadToCloudStorageViewController();
    storage->finishTransfer();
    storage->uploadDocumentItems(items({ "b.pdf", "c.pdf" }), issuer);
    auto second = storage->uploadToCloudStorageViewController();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // Waits for the old screen's delayed close to happen, since only then could it wrongly clear
    // the storage's reference to the new screen.
    EXPECT_TRUE(spinUntil([&] { return first->isClosed(); }));
    EXPECT_EQ(storage->uploadToCloudStorageViewController(), second) << "the old screen's end leaves the new one";
    EXPECT_FALSE(second->isClosed());
    EXPECT_EQ(second->statusMessage(), "Uploading file 1 of 2 to Box…");
}

TEST_F(CloudStorageTest, OneUploadAndMissingFiles)
{
    storage->uploadDocumentItems(items({ "a.pdf" }), issuer);
    EXPECT_EQ(storage->statuses, (Lines { "Uploading to Box…" }));
    storage->finishTransfer();
    // A document whose file has gone is skipped.
    auto batch = items({ "a.pdf", "b.pdf" });
    // The file is removed after the batch was built, so the item still exists and only its file is
    // missing. That is the state a document is in when it is deleted between the choice and the
    // upload.
    std::filesystem::remove(platform::Container::documentsDirectory() + "/a.pdf");
    // The first upload also recorded "a.pdf"; clearing the list makes the check below speak of the
    // second batch alone.
    storage->transfers.clear();
    storage->uploadDocumentItems(batch, issuer);
    EXPECT_EQ(storage->transfers, (Lines { "b.pdf" }));
}

TEST_F(CloudStorageTest, ARequestWhileUploadingIsDroppedUnlessASignInLeftTheApplication)
{
    storage->uploadDocumentItems(items({ "a.pdf", "b.pdf" }), issuer);
    storage->uploadDocumentItems(items({ "c.pdf" }), issuer);
    // The queue still holds the two documents of the first batch; a third would mean that the new
    // request had been appended.
    EXPECT_EQ(storage->documentItemsToUploadQueue().size(), 2u) << "dropped";
    // Not configured and waiting for the move to the background: the
    // running batch gives way.
    storage->configured = false;
    // Both conditions are set for the running batch to give way: the storage is not configured,
    // and a sign-in is waiting for the application to leave the screen. The queue then shrinks
    // from two documents to the single new one.
    storage->setWaitingForMoveToBackground(true);
    storage->uploadDocumentItems(items({ "c.pdf" }), issuer);
    ASSERT_EQ(storage->documentItemsToUploadQueue().size(), 1u);
    EXPECT_EQ(storage->documentItemsToUploadQueue()[0]->name(), "c.pdf");
    EXPECT_EQ(storage->signIns, 1) << "the new batch signs in first";
}

TEST_F(CloudStorageTest, AnUploadWaitsForTheSignIn)
{
    storage->configured = false;
    // The document is queued and the sign-in starts, but the adapter gets no upload yet.
    // signInSucceeds later finds the queued document as the current one and starts the upload
    // itself.
    storage->uploadDocumentItems(items({ "a.pdf" }), issuer);
    EXPECT_EQ(storage->signIns, 1);
    EXPECT_TRUE(storage->transfers.empty());
    storage->signInSucceeds();
    // The order matters: the sign-in screen is dismissed before the issuer hears that the
    // operation has finished.
    EXPECT_EQ(issuer->notices, (Lines { "start", "dismiss animated", "finish" }));
    EXPECT_EQ(storage->transfers, (Lines { "a.pdf" }));
}

// Three refusals in turn: a null issuer, an item that lives in the cloud and not on disk, and a
// storage without upload. None of them reaches the adapter.
TEST_F(CloudStorageTest, RefusedUploads)
{
    storage->uploadDocumentItems(items({ "a.pdf" }), nullptr);
    EXPECT_TRUE(storage->documentItemsToUploadQueue().empty()) << "no issuer";
    MPStorageItems notLocal { file("x.pdf") };
    storage->uploadDocumentItems(notLocal, issuer);
    EXPECT_TRUE(storage->documentItemsToUploadQueue().empty()) << "not a local document";
    storage->upload = false;
    storage->uploadDocumentItems(items({ "a.pdf" }), issuer);
    EXPECT_TRUE(storage->transfers.empty()) << "the storage does not upload";
}

TEST_F(CloudStorageTest, CancellingTheScreenCancelsTheBatchAndClosesAtOnce)
{
    storage->uploadDocumentItems(items({ "a.pdf", "b.pdf" }), issuer);
    auto screen = storage->uploadToCloudStorageViewController();
    ASSERT_TRUE(screen);
    // Cancels while a.pdf is running. The test never finishes that transfer, so the list of
    // transfers also proves that cancelling does not move on to b.pdf.
    screen->cancelClicked();
    EXPECT_TRUE(storage->documentItemsToUploadQueue().empty());
    EXPECT_FALSE(storage->currentlyUploadedItem());
    EXPECT_TRUE(spinUntil([&] { return !storage->uploadToCloudStorageViewController(); }));
    EXPECT_TRUE(screen->isClosed());
    EXPECT_EQ(storage->transfers, (Lines { "a.pdf" }));
}

// ---- Download and metadata queues

TEST_F(CloudStorageTest, TheQueuesServeFirstComeFirstServedOneAtATimeAndSideBySide)
{
    // Three items for three queues, so that a line in the call list can be traced to its queue by
    // the verb and to its request by the name.
    auto a = file("a.pdf"), b = file("b.pdf"), c = file("c.pdf");
    auto docs = cloudFolder("docs");
    // Each queue holds several requests; each runs one at a time.
    storage->downloadItem(a);
    // A folder goes through the same queue as files; the base asks the adapter to list it instead
    // of downloading it.
    storage->downloadItem(docs);
    storage->downloadItem(a); // the same file twice: downloaded twice
    // Metadata requests have their own queue, so this one starts although a download is already
    // running.
    storage->updateMetadataForItem(b);
    storage->updateMetadataForItem(c);
    storage->uploadDocumentItems(items({ "a.pdf", "b.pdf" }), issuer);
    // One of each runs, all three together.
    EXPECT_EQ(storage->calls, (Lines { "download a.pdf", "check b.pdf", "upload a.pdf" }));
    // Seven requests were made and three were started; the other four wait behind the current one
    // of their queue.
    EXPECT_TRUE(storage->currentlyDownloadedItemInProgress());
    EXPECT_TRUE(storage->currentlyUpdatingItemInProgress());
    EXPECT_TRUE(storage->currentlyUploadedItemInProgress());

    // A queued item that is not current stays queued when cancelled.
    storage->cancelItemDownloading(docs);
    // The count includes the current download: a.pdf running, then docs, then a.pdf again.
    EXPECT_EQ(storage->scheduledDownloadingItems().size(), 3u);

    storage->calls.clear();
    // Each finish starts the next request of its own queue only. The download of a.pdf gives way
    // to the listing of docs, the check of b.pdf to that of c.pdf, and the upload of a.pdf to that
    // of b.pdf. The second finishDownload ends the listing, and the repeated download of a.pdf
    // starts last.
    storage->finishDownload();
    storage->finishUpdate();
    storage->finishTransfer();
    storage->finishDownload();
    EXPECT_EQ(storage->calls, (Lines { "list docs", "check c.pdf", "upload b.pdf", "download a.pdf" }));
    EXPECT_TRUE(docs->isDownloaded()) << "listed once";
    // Two paths for three served requests, because the listing of a folder writes no file and gets
    // no path.
    ASSERT_EQ(storage->paths.size(), 2u);
    EXPECT_NE(storage->paths[0], storage->paths[1]) << "each download gets a fresh name";

    // Cancelling the current download starts the next.
    storage->calls.clear();
    storage->downloadItem(b);
    // The second download of a.pdf is the current one here and b.pdf waits behind it, so
    // cancelling takes effect at once. This is the opposite of the cancel of docs above, which was
    // not current.
    storage->cancelItemDownloading(a);
    EXPECT_FALSE(a->isDownloading());
    EXPECT_EQ(storage->calls, (Lines { "download b.pdf" }));
}

TEST_F(CloudStorageTest, WithoutSignInEachQueuedItemFailsWithTheNoAccessErrorAndTheQueueGoesOn)
{
    // Records outcomes as text, with domain, code and message in one line, so that one list covers
    // both files and both kinds of request.
    struct Listener : MPStorageItemDelegate {
        void storageItemDidFinishPreparingForPresentation(MPStorageItem&) override { results.push_back("done"); }
        void storageItemDidFailPreparingForPresentationWithError(MPStorageItem&, const platform::Error& error) override
        {
            results.push_back(error.domain() + " " + std::to_string(error.code()) + " " + error.localizedDescription());
        }
        Lines results;
    };
    auto listener = std::make_shared<Listener>();
    storage->configured = false;
    auto a = file("a.pdf"), b = file("b.pdf");
    a->setDelegate(listener);
    b->setDelegate(listener);
    a->prepareForPresentation();
    b->prepareForPresentation();
    // A metadata request fails through the same delegate call as a download, which makes three
    // results for two files.
    storage->updateMetadataForItem(a);
    ASSERT_EQ(listener->results.size(), 3u);
    for (const auto& line : listener->results) {
        // The trailing space ends the code, so that -10 or -12 would not pass for -1.
        EXPECT_TRUE(line.starts_with("MPCloudStorageErrorDomain -1 ")) << line;
        EXPECT_NE(line.find("has no access to your Box account."), std::string::npos) << line;
    }
    // The adapter is never asked, and the queues are empty when the calls return: a failing item
    // must be removed and the next one tried, or the queue would stall behind it.
    EXPECT_TRUE(storage->calls.empty());
    EXPECT_TRUE(storage->scheduledDownloadingItems().empty());
    EXPECT_TRUE(storage->scheduledUpdatingItems().empty());
    EXPECT_FALSE(a->isDownloading());
}

// ---- Unreachable host

TEST_F(CloudStorageTest, AnUnreachableHostEndsEveryRequestAtOnce)
{
    // Listens as both item delegate and search delegate, so that the order across the two kinds of
    // request can be checked in a single list.
    struct Listener : MPStorageItemDelegate, MPLocalSearchContainerDelegate {
        void storageItemDidFinishPreparingForPresentation(MPStorageItem&) override { lines.push_back("done"); }
        void storageItemDidFailPreparingForPresentationWithError(MPStorageItem& item, const platform::Error& error) override
        {
            // An unreachable host is reported with an error that has an empty domain. Here that is
            // told apart from the no-access error, which carries the storage's own domain.
            lines.push_back("failed " + item.name() + (error.domain().empty() ? " without error" : " " + error.domain()));
        }
        void containerDidFinishSearch(MPStorageItemsContainer&) override { lines.push_back("search ended"); }
        Lines lines;
    };
    auto listener = std::make_shared<Listener>();
    auto a = file("a.pdf");
    auto docs = cloudFolder("docs");
    a->setDelegate(listener);
    docs->setDelegate(listener);
    docs->setSearchDelegate(listener);
    cloud_storage_testing::setNetwork(false);

    a->prepareForPresentation();
    storage->updateMetadataForItem(a);
    docs->searchItemsWithText("report", true);
    // a.pdf fails twice, once for the download and once for the metadata. The search has no error
    // to report and simply ends, so a waiting search screen is released as well.
    EXPECT_EQ(listener->lines, (Lines { "failed a.pdf without error", "failed a.pdf without error", "search ended" }));
    EXPECT_FALSE(storage->currentlySearchedContainer());
    EXPECT_TRUE(storage->calls.empty());

    // An upload: the alert of tag 10 without a message.
    ui_testing::MainWindowStage stage;
    storage->uploadDocumentItems(items({ "a.pdf" }), issuer);
    ASSERT_TRUE(storage->alertController());
    EXPECT_EQ(storage->alertController()->title(), "Cannot Upload to Box");
    EXPECT_EQ(storage->alertController()->message(), "");
    EXPECT_TRUE(storage->documentItemsToUploadQueue().empty());
    // The upload alert has to be answered before the next step, because a storage shows one alert
    // at a time and would ignore the one for the sign-in.
    tapOK(*storage);
    // A sign-in: the alert of tag 11, no sign-in.
    storage->configured = false;
    // The storage was made unconfigured just before, since a configured one ignores a sign-in
    // request and would show no alert.
    storage->configureWithIssuer(issuer);
    ASSERT_TRUE(storage->alertController());
    EXPECT_EQ(storage->alertController()->title(), "No Internet Connection");
    EXPECT_EQ(storage->alertController()->message(), "Try again when you have an internet connection.");
    tapOK(*storage);
    EXPECT_EQ(storage->dismissedTags, (std::vector<int> { 10, 11 }));
    EXPECT_EQ(storage->signIns, 0);
    // The reachability check comes before the issuer is told anything, so the issuer hears neither
    // a start nor a cancel.
    EXPECT_TRUE(issuer->notices.empty());
}

// ---- Sign-in

TEST_F(CloudStorageTest, SignInStates)
{
    // One row per state in which a sign-in request can arrive. "notices" is what the new issuer
    // hears, and "signIns" how many sign-ins this request adds.
    struct Case {
        const char* name;
        bool configured, started;
        Lines notices;
        int signIns;
    };
    const Case cases[] = {
        { "idle", false, false, { "start" }, 1 },
        { "already configured", true, false, {}, 0 },
        { "a sign-in runs", false, true, {}, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = std::make_shared<TestStorage>();
        auto who = std::make_shared<RecordingIssuer>();
        s->configured = c.configured;
        if (c.started)
            s->configureWithIssuer(std::make_shared<RecordingIssuer>());
        // Read after the preparatory sign-in, so that only the tested request counts. In the last
        // row the total is 1 before and after, a difference of 0.
        const int before = s->signIns;
        s->configureWithIssuer(who);
        EXPECT_EQ(who->notices, c.notices);
        EXPECT_EQ(s->signIns - before, c.signIns);
    }

    // Finished: the screen closes, the issuer hears it and stays; cancelled:
    // it is dropped; an issuer may keep the screen.
    struct KeepingIssuer : RecordingIssuer {
        // Refuses the dismissal on cancel, so the storage leaves the screen up and the notices
        // below hold no "dismiss" line.
        bool modalOperationShouldDismissOnCancel() override { return false; }
    };
    storage->configured = false;
    storage->configureWithIssuer(issuer);
    EXPECT_TRUE(storage->configurationStarted());
    // Success alone does not make the test storage configured; its flag stays false. That is why
    // the same storage can begin another sign-in below.
    storage->onConfigurationSuccess();
    EXPECT_FALSE(storage->configurationStarted());
    EXPECT_EQ(storage->configureIssuer(), issuer);
    EXPECT_EQ(issuer->notices, (Lines { "start", "dismiss animated", "finish" }));
    auto keeping = std::make_shared<KeepingIssuer>();
    // The issuer outlives a successful sign-in, so it is cleared by hand here, as the adapter's
    // part in signInSucceeds does.
    storage->setConfigureIssuer(nullptr);
    storage->configureWithIssuer(keeping);
    storage->cancelConfiguration();
    EXPECT_EQ(keeping->notices, (Lines { "start", "cancel" }));
    EXPECT_FALSE(storage->configureIssuer());
}

TEST_F(CloudStorageTest, SuccessIsPostedWithTheStorage)
{
    std::shared_ptr<MPCloudStorage> heard;
    const void* sender = nullptr;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(kMPCloudStorageSuccessAuthorizationNotificationName, nullptr,
        [&](const platform::Notification& note) {
            sender = note.sender;
            // The notification carries a reference object and not the storage itself, so a
            // listener has to unwrap it. The checked cast leaves "heard" null if the entry has
            // another type.
            if (auto reference = note.userInfo[kMPUserInfoCloudStorageKey].as<MPCloudStorageReference>())
                heard = reference->storage();
        });
    storage->configured = false;
    storage->configureWithIssuer(issuer);
    storage->signInSucceeds();
    // The observer captures local variables by reference and must be gone before they are.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(heard, storage);
    EXPECT_EQ(sender, static_cast<const void*>(storage.get()));
}

TEST_F(CloudStorageTest, ASignInThroughAnotherApplicationAtSystems7To9)
{
    // One row per system: what the issuer has heard after the application resigned active, and
    // whether the window then accepts touches.
    struct Case {
        const char* system;
        Lines afterResignActive;
        bool interactiveAfterResign;
    };
    // The will-resign-active event is heard from system 9 only.
    const Case cases[] = {
        { "7.1.2", {}, false },
        { "8.4", {}, false },
        { "9.3.0", { "pause" }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        platform::Device::currentDevice()->setSystemVersionForTesting(std::string(c.system));
        ui_testing::MainWindowStage stage;
        auto s = std::make_shared<TestStorage>("Dropbox");
        auto who = std::make_shared<RecordingIssuer>();
        // Must be set before the sign-in starts. A storage without a native application does not
        // observe the application's state, as the last part of this test shows.
        s->nativeApp = true;
        s->configured = false;
        s->configureWithIssuer(who);
        // Drops the "start" notice, so the lists below hold only what the application events
        // cause.
        who->notices.clear();
        // Not yet handed over: the events change nothing.
        platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidEnterBackgroundNotification);
        EXPECT_TRUE(who->notices.empty());

        s->setWaitingForMoveToBackground(true);
        // Switched off by hand first, so that only the storage can have switched it on again. At
        // system 9.3 the pause does so; at 7 and 8 the event goes unheard and the window stays
        // off.
        stage.window->setUserInteractionEnabled(false);
        platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillResignActiveNotification);
        EXPECT_EQ(who->notices, c.afterResignActive);
        EXPECT_EQ(isWindowInteractive(stage), c.interactiveAfterResign);
        // Heard once only.
        platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillResignActiveNotification);
        EXPECT_EQ(who->notices, c.afterResignActive);

        // Set to on again for the opposite check: entering the background has to switch the window
        // off.
        stage.window->setUserInteractionEnabled(true);
        platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidEnterBackgroundNotification);
        // The expected list grows from the earlier one: just "continue" at 7.1.2 and 8.4, "pause"
        // then "continue" at 9.3.0.
        Lines expected = c.afterResignActive;
        expected.push_back("continue");
        EXPECT_EQ(who->notices, expected);
        EXPECT_FALSE(isWindowInteractive(stage));
        stage.window->setUserInteractionEnabled(true);

        // A new sign-in while waiting abandons the old one and starts again.
        auto second = std::make_shared<RecordingIssuer>();
        // Normally a request during a running sign-in is ignored. While waiting for the background
        // it replaces the old one instead, which brings the count of sign-ins to 2.
        s->configureWithIssuer(second);
        EXPECT_FALSE(s->waitingForMoveToBackground());
        EXPECT_EQ(s->configureIssuer(), second);
        EXPECT_EQ(s->signIns, 2);
        EXPECT_EQ(second->notices, (Lines { "start" }));

        // Ends the second sign-in, and with it the observation, before this storage is released
        // and the next system is tried.
        s->invalidateConfiguration();
        EXPECT_FALSE(s->isObservingAppState());
    }
    // A storage that signs in on its own screens does not watch the application.
    auto plain = std::make_shared<TestStorage>();
    plain->configured = false;
    plain->configureWithIssuer(issuer);
    EXPECT_FALSE(plain->isObservingAppState());
}

// ---- Alerts

TEST_F(CloudStorageTest, AlertsAtSystems7To9CarryTheirTagBack)
{
    // Each row pairs a system with the kind of alert it gets and a tag of its own, so that an
    // answer carrying another row's tag would show.
    struct Case {
        const char* system;
        bool alertView;
        int tag;
    };
    const Case cases[] = { { "7.1", true, 10 }, { "8.0", false, 11 }, { "9.3", false, 12 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        platform::Device::currentDevice()->setSystemVersionForTesting(std::string(c.system));
        ui_testing::MainWindowStage stage;
        auto s = std::make_shared<TestStorage>();
        s->setupAlertWithTitle("Title", "Message", c.tag);
        EXPECT_TRUE(s->hasModalActivity());
        EXPECT_FALSE(isWindowInteractive(stage) && c.alertView) << "switched off while an alert view is up";
        // One alert at a time.
        s->setupAlertWithTitle("Second", "Other", 99);
        if (c.alertView) {
            ASSERT_TRUE(s->alert());
            EXPECT_FALSE(s->alertController());
            EXPECT_EQ(s->alert()->title(), "Title");
            EXPECT_EQ(s->alert()->tag(), c.tag);
            EXPECT_EQ(s->alert()->buttonTitleAtIndex(0), platform::localized("cOk"));
            tapOK(*s);
        } else {
            ASSERT_TRUE(s->alertController());
            EXPECT_FALSE(s->alert());
            EXPECT_EQ(s->alertController()->title(), "Title");
            EXPECT_EQ(stage.root->presentedViewController(), s->alertController().get()) << "shown by the main controller";
            ASSERT_EQ(s->alertController()->actions().size(), 1u);
            EXPECT_EQ(s->alertController()->actions()[0]->title(), platform::localized("cOk"));
            EXPECT_EQ(s->alertController()->actions()[0]->style(), platform::AlertActionStyle::Cancel);
            tapOK(*s);
        }
        // Exactly one entry with the first alert's tag: neither a second report for the same tap
        // nor a trace of tag 99.
        EXPECT_EQ(s->dismissedTags, (std::vector<int> { c.tag }));
        EXPECT_FALSE(s->hasModalActivity());
        EXPECT_FALSE(s->alert());
        EXPECT_FALSE(s->alertController());
        EXPECT_TRUE(isWindowInteractive(stage));
    }
}

TEST_F(CloudStorageTest, AFailedUploadShowsItsErrorUnderTag10AndClosesTheScreenAtOnce)
{
    ui_testing::MainWindowStage stage;
    storage->uploadDocumentItems(items({ "a.pdf", "b.pdf" }), issuer);
    auto screen = storage->uploadToCloudStorageViewController();
    // a.pdf fails while b.pdf still waits. One failure ends the whole batch, so the queue is empty
    // afterwards and b.pdf is never tried.
    storage->uploadFileFailedWithError(platform::Error("test", 5,
        platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, platform::Value(std::string("The disk is full.")) } })));
    ASSERT_TRUE(storage->alertController());
    EXPECT_EQ(storage->alertController()->title(), "Cannot Upload to Box");
    EXPECT_EQ(storage->alertController()->message(), "The disk is full.");
    EXPECT_TRUE(storage->documentItemsToUploadQueue().empty());
    // Checked without running the run loop, unlike the completed upload, whose screen stays for a
    // delay.
    EXPECT_TRUE(screen->isClosed()) << "at once";
    tapOK(*storage);
    EXPECT_EQ(storage->dismissedTags, (std::vector<int> { 10 }));
}

// ---- An incoming URL interrupts

TEST_F(CloudStorageTest, AnIncomingURLInterruptsAnAlertOrASignIn)
{
    // Alerts are interrupted in both of their kinds, and the sign-in screen once.
    struct Case {
        const char* system;
        bool alert;
    };
    const Case cases[] = { { "7.1", true }, { "9.3", true }, { "9.3", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.system) + (c.alert ? " alert" : " sign-in"));
        platform::Device::currentDevice()->setSystemVersionForTesting(std::string(c.system));
        ui_testing::MainWindowStage stage;
        auto s = std::make_shared<TestStorage>();
        auto who = std::make_shared<RecordingIssuer>();
        // With a real root controller the issuer closes whatever that controller presents, so the
        // check for an empty screen below tests an actual dismissal.
        who->root = stage.root;
        s->configured = false;
        // A sign-in runs in every row, also under the alerts. That is why the issuer's notices are
        // the same in all three.
        s->configureWithIssuer(who);
        if (c.alert)
            s->setupAlertWithTitle("Title", "Message", 11);
        else
            s->presentLoginController(std::make_shared<platform::ViewController>(), {});
        auto manager = MPModalActivityTaskManager::defaultManager();
        EXPECT_TRUE(s->hasModalActivity());
        EXPECT_TRUE(manager->activeTasksCanBeInterrupted());
        manager->interruptActiveTasks();
        EXPECT_FALSE(s->hasModalActivity());
        EXPECT_FALSE(s->alert());
        EXPECT_FALSE(s->alertController());
        EXPECT_EQ(stage.root->presentedViewController(), nullptr) << "nothing left on screen";
        // An interrupted alert reports tag 0 and not its own 11, so code that acts on a tag does
        // not take the interruption for the user's OK. The interrupted sign-in screen reports 0 as
        // well.
        EXPECT_EQ(s->dismissedTags, (std::vector<int> { 0 }));
        // The sign-in is cancelled without animation; the flag comes back.
        EXPECT_EQ(who->notices, (Lines { "start", "dismiss", "cancel" }));
        // Animation is disabled only for the length of the interruption; left on, the flag would
        // affect every later dismissal of this storage.
        EXPECT_FALSE(s->isAnimationDisabled());
        EXPECT_FALSE(s->configurationStarted());
        EXPECT_TRUE(isWindowInteractive(stage));
    }
}

TEST_F(CloudStorageTest, StoragesJoinAndLeaveTheModalActivityTasks)
{
    auto manager = MPModalActivityTaskManager::defaultManager();
    // The fixture's own storage is already in the list, so the test compares with this count and
    // not with zero.
    const auto before = manager->tasks().size();
    {
        auto s = std::make_shared<TestStorage>();
        EXPECT_EQ(manager->tasks().size(), before + 1);
        // The list holds pointers to the task base, so the storage is cast to that base before the
        // addresses are compared. The newest storage stands last.
        EXPECT_EQ(manager->tasks().back(), static_cast<MPModalActivityTask*>(s.get()));
    }
    EXPECT_EQ(manager->tasks().size(), before);
}

// ---- Temporary copies

TEST_F(CloudStorageTest, TemporaryCopiesLieUnderTheStoragesRootInPrinting)
{
    const std::string root = storage->tempStorageRootPath();
    const std::string folderName = std::filesystem::path(root).parent_path().filename();
    EXPECT_EQ(folderName, "Printing");
    const std::string rootName = std::filesystem::path(root).filename();
    // The name has 4 + 36 + 12 = 52 characters; the 36 in the middle are a UUID in its usual text
    // form.
    ASSERT_EQ(rootName.size(), std::string("tmp_").size() + 36 + std::string("_TempStorage").size()) << rootName;
    EXPECT_TRUE(rootName.starts_with("tmp_"));
    EXPECT_TRUE(rootName.ends_with("_TempStorage"));
    EXPECT_EQ(storage->tempStorageRootPath(), root) << "chosen once";
    // A second storage gets a different root, so copies of two accounts cannot meet in one folder.
    EXPECT_NE(std::make_shared<TestStorage>()->tempStorageRootPath(), root) << "per storage";

    struct Case {
        const char* relative;
        const char* folder;
        const char* stem;
        const char* extension;
    };
    const Case cases[] = {
        { "Docs/report.pdf", "/Docs", "report", ".pdf" },
        { "notes", "", "notes", "" },
        { "a/b/photo.JPG", "/a/b", "photo", ".JPG" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        // The same document is asked for twice, and the UUID in each name must make the two paths
        // differ.
        const std::string first = storage->pathForTempRepresentationOfCloudDocument(*file(c.relative));
        const std::string second = storage->pathForTempRepresentationOfCloudDocument(*file(c.relative));
        EXPECT_NE(first, second);
        const std::string prefix = root + c.folder + "/" + c.stem;
        ASSERT_TRUE(first.starts_with(prefix)) << first;
        // What follows the stem is the UUID and the extension. For a/b/photo.JPG that is 36 + 4 =
        // 40 characters, for notes just the 36.
        const std::string rest = first.substr(prefix.size());
        ASSERT_EQ(rest.size(), 36 + std::string(c.extension).size()) << rest;
        EXPECT_EQ(rest.substr(36), c.extension);
        EXPECT_EQ(rest.substr(0, 36).find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << "upper case";
    }

    // The folder is made when a download needs it.
    auto report = file("Docs/report.pdf");
    // Asking for a path creates nothing; starting the download makes the folder, without which
    // finishDownload could not open its output file.
    storage->downloadItem(report);
    ASSERT_EQ(storage->paths.size(), 1u);
    EXPECT_TRUE(platform::FileManager::isDirectory(root + "/Docs"));
    storage->finishDownload();
    ASSERT_TRUE(report->downloadedFile());
    EXPECT_EQ(report->downloadedFile()->URL().path(), storage->paths[0]);
    // Cleaning up removes the copy.
    report->cleanUp();
    // The test waits for the removal, since the file need not be gone when cleanUp returns.
    EXPECT_TRUE(spinUntil([&] { return !platform::FileManager::fileExists(storage->paths[0]); }));
    EXPECT_FALSE(report->downloadedFile());
}

TEST_F(CloudStorageTest, AHostileServersNamesStayUnderTheTemporaryRoot)
{
    // Names a server may send, escaped as they come in its paths.
    const char* hostile[] = {
        "%2E%2E/%2E%2E/%2E%2E/etc/passwd",
        "../../outside.pdf",
        "a/%2E%2E/%2E%2E/%2E%2E/x.pdf",
        "%2Fetc%2Fshadow",
        "..%2F..%2Fescape.pdf",
        "dir/..",
        "..",
    };
    // weakly_canonical also accepts a path that does not exist yet, which suits a root whose
    // folder is made only when a download needs it.
    const std::string root = std::filesystem::weakly_canonical(storage->tempStorageRootPath()).string();
    for (const char* name : hostile) {
        SCOPED_TRACE(name);
        auto url = platform::URL::parse(storage->rootURL + name);
        ASSERT_TRUE(url);
        auto item = std::make_shared<DatedFile>(storage, *url, std::dynamic_pointer_cast<MPCloudStorageItem>(storage->rootItem()));
        // Emptied for each name, so that the single path found below belongs to this one.
        storage->paths.clear();
        storage->downloadItem(item);
        ASSERT_EQ(storage->paths.size(), 1u);
        // Normalising resolves any dot components first. A path that climbed out would then lose
        // the root as its prefix, and one that climbed but stayed inside would differ from its
        // original form.
        const std::string path = std::filesystem::path(storage->paths[0]).lexically_normal().string();
        EXPECT_TRUE(path.starts_with(root + "/")) << path;
        EXPECT_EQ(path, storage->paths[0]) << "no dot components left";
        // Writes the file, which proves that the path can be used, and frees the download queue.
        // Without this the next name would only wait behind the current download and get no path.
        storage->finishDownload();
        EXPECT_TRUE(platform::FileManager::fileExists(storage->paths[0]));
    }
    // And the root item's path itself (an absolute path that is not below it).
    auto outside = std::make_shared<DatedFile>(storage, *platform::URL::parse("https://files.example.com/etc/passwd"), nullptr);
    const std::string path = storage->pathForTempRepresentationOfCloudDocument(*outside);
    // The item has no parent and lies outside the root item's path, so its full server path is
    // placed below the temporary root. Only the prefix is compared because a UUID follows the
    // stem.
    EXPECT_TRUE(path.starts_with(storage->tempStorageRootPath() + "/etc/passwd")) << path;
}

// ---- Provider role

TEST_F(CloudStorageTest, ProviderTypeGroupAndURLs)
{
    // All four combinations of the two flags, each with the type number it must give.
    const struct {
        bool upload, download;
        unsigned type;
    } cases[] = { { true, true, 6 }, { true, false, 4 }, { false, true, 3 }, { false, false, 1 } };
    for (const auto& c : cases) {
        // This storage lives on the stack with no shared owner, so only calls that do not use
        // shared_from_this may be made on it; rootItem, for one, would throw.
        TestStorage s;
        s.upload = c.upload;
        s.download = c.download;
        EXPECT_EQ(s.providerType(), c.type) << c.upload << c.download;
    }
    EXPECT_EQ(TestStorage("Server", 2).providerGroup(), 2u);
    EXPECT_EQ(TestStorage("Box").providerName(), "Box");
    EXPECT_EQ(TestStorage("Box").storageReadableName(), "Box");
    EXPECT_TRUE(storage->handleURL(*platform::URL::parse("db-key://1/connect"))) << "a storage that takes no callback";
}

TEST_F(CloudStorageTest, TheRegistryListsByGroupThenName)
{
    // Registered in an order that matches neither the group nor the name. "A server" comes first
    // in the alphabet but is in group 2, so it has to end up behind both storages of group 1.
    MPAccountProvidersRegistry::registerAccountProvider("test.server", std::make_shared<TestStorage>("A server", 2));
    MPAccountProvidersRegistry::registerAccountProvider("test.drive", std::make_shared<TestStorage>("Drive", 1));
    MPAccountProvidersRegistry::registerAccountProvider("test.box", std::make_shared<TestStorage>("Box", 1));
    Lines names;
    for (const auto& provider : MPAccountProvidersRegistry::registeredAccountProviders())
        names.push_back(provider->providerName());
    EXPECT_EQ(names, (Lines { "Box", "Drive", "A server" }));
    // The registry is shared by the whole process, so the entries are removed again; the check for
    // emptiness also needs other tests to leave nothing behind.
    for (const char* id : { "test.server", "test.drive", "test.box" })
        MPAccountProvidersRegistry::unregisterAccountProvider(id);
    EXPECT_TRUE(MPAccountProvidersRegistry::registeredAccountProviders().empty());
}

// ---- Analytics

TEST_F(CloudStorageTest, AFailedSignInSendsItsEventThroughTheAnalyticsClientWhileAllowed)
{
    // The identifier is cached, so the cache is dropped before the stored value is set, and again
    // at the end to keep "user-43" from other tests.
    MPGANResetUniqueUserIdentifierCacheForTesting();
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string("user-43")), kMPUniqueUserIdentifierKey);
    // Guards the list of hits, which is written by the client's transport and read by the test.
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    auto client = MPGANClient::create();
    client->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(mutex);
        hits.push_back(hit);
    });
    MPGANEnvironment environment(client, [] { return MPGANLaunchFacts {}; });
    MPGANInstallDocumentsAnalyticsSink(environment);
    ui_testing::MainWindowStage stage;
    storage->configured = false;
    cloud_storage_testing::setNetwork(false);

    storage->configureWithIssuer(issuer); // analytics off: nothing
    // The alert has to be answered here, or the second attempt would find it still up and show
    // none.
    tapOK(*storage);
    environment.enableGATracking(true);
    {
        std::lock_guard lock(mutex);
        // Discards whatever was sent up to this point, including anything that enabling the
        // tracking may send, so that the single hit counted below comes from the second attempt.
        hits.clear();
    }
    storage->configureWithIssuer(issuer);
    tapOK(*storage);
    // Both sinks are global while the environment and the client are local to this test, so they
    // are detached before those go out of scope.
    MPDocumentsStorageAnalytics::setSink(nullptr);
    MPDocumentsStorageAnalytics::setScreensSink({});

    std::lock_guard lock(mutex);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].at("&ec"), "Fail to create account");
    EXPECT_EQ(hits[0].at("&ea"), "WebDAV");
    // The event has no label: the key must be absent altogether, not present with an empty value.
    EXPECT_EQ(hits[0].count("&el"), 0u);
    EXPECT_EQ(hits[0].at("&cd1"), "user-43");
    MPGANResetUniqueUserIdentifierCacheForTesting();
}

} // namespace cloud_storage_test
