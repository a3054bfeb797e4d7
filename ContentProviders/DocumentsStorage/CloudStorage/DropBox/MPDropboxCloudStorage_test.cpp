// The Dropbox storage against the Dropbox simulator on loopback: the web
// sign-in through the library's screen and the sign-in handed to the
// Dropbox application (an opener plays it: it goes to the background, then
// calls back; or comes back without a callback), listing, refreshing
// (unchanged and changed), downloading, searching and uploading with free
// names, the saved account information, the region rule, and the faults
// mended: cancelling "/A" leaves the refresh of "/AB" running, and
// overlapping searches each fill their own folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxConnectController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxOpenURLActivityController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/cloud/OAuth2Client.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/NavigationController.h"
#include "tests/support/cloud/dropbox/DropboxTestEnvironment.h"
#include "ui/testing/UITestStage.h"

namespace dropbox_storage_test {

using cloud_storage_testing::RecordingIssuer;
using platform::testing::spinUntil;
using testsupport::cloud::DropboxSimulator;
using testsupport::cloud::DropboxTestEnvironment;
using Lines = std::vector<std::string>;
using platform::dropbox::DropboxMetadata;

// What a folder's delegate hears.
struct FolderListener : MPStorageItemDelegate {
    // Counts instead of flags, so a test can wait for an answer of either kind (the sum above 0)
    // or insist on exactly one failure.
    int finished = 0;
    int failed = 0;
    void storageItemDidFinishPreparingForPresentation(MPStorageItem&) override { ++finished; }
    void storageItemDidFailPreparingForPresentationWithError(MPStorageItem&, const platform::Error&) override { ++failed; }
};

// A file that cannot be opened reads as an empty string, so a wait that compares contents goes on
// polling instead of throwing.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a running simulator with a small file tree, a window to present screens in and a
// new storage that is not signed in. Tests that need an account call signIn() first and then
// list(root()), since child() finds just what a listing has put there.
class DropboxStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here skips the rest of SetUp() and the test body, but TearDown() still runs;
        // it copes because resetting an empty storage pointer does nothing.
        ASSERT_TRUE(environment.started());
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        // The application sign-in test expects the activity screen, which shows from system 9 on,
        // so the version is pinned instead of taken from the device.
        platform::Device::currentDevice()->setSystemVersionForTesting(std::string("9.3"));
        auto& simulator = environment.simulator();
        simulator.addFile("/Report.pdf", "%PDF-1.4 report", 1797413400);
        simulator.addFile("/Old.pdf", "%PDF-1.4 old", 1797000000);
        // "/A" is a string prefix of "/AB" without being its parent, which exposes path matching
        // that ignores the separator. "/A/B/three.pdf" lies two levels down, for the search below
        // the root.
        simulator.addFile("/A/one.pdf", "%PDF-1.4 one");
        simulator.addFile("/AB/two.pdf", "%PDF-1.4 two");
        simulator.addFile("/A/B/three.pdf", "%PDF-1.4 three");
        // Comes before the storage is made, because constructing one already acts on the shared
        // session and the stored user: a link without a user is dropped.
        MPDropboxCloudStorage::resetForTesting();
        storage = std::make_shared<MPDropboxCloudStorage>();
        // connectScreen() looks for the sign-in screen on this same controller, so the issuer must
        // have it before configureWithIssuer() is called.
        issuer->root = stage.root;
    }
    void TearDown() override
    {
        // The storage goes first, before the shared state it uses is reset. The overrides after it
        // sit on process-wide objects and would otherwise carry over into the next test.
        storage.reset();
        MPDropboxCloudStorage::resetForTesting();
        // An opener set by a test may hold a reference to a local of the test body, which is gone
        // by now, so it must not stay installed.
        platform::Application::sharedApplication()->setURLOpener({});
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        platform::Device::currentDevice()->setSystemVersionForTesting(std::nullopt);
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
    }

    // The library's web sign-in screen as presented.
    std::shared_ptr<MPDropboxConnectController> connectScreen()
    {
        // With nothing presented, or with something other than a navigation controller, the cast
        // gives null. The check for an empty stack must come before front().
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(stage.root->presentedViewControllerRef());
        if (!navigation || navigation->viewControllers().empty())
            return nullptr;
        // Null as well when another screen is in front, such as the activity screen of the
        // application sign-in.
        return std::dynamic_pointer_cast<MPDropboxConnectController>(navigation->viewControllers().front());
    }

    // Through the web sign-in screen: the user approves, the page ends at
    // the redirect address.
    void signIn()
    {
        // An ASSERT that fails in this helper leaves the helper alone, and the calling test runs
        // on without an account. The same holds for list().
        storage->configureWithIssuer(issuer);
        auto screen = connectScreen();
        ASSERT_TRUE(screen);
        const auto redirect = environment.simulator().service().approve(screen->startURL());
        ASSERT_TRUE(redirect);
        // Hands the redirect straight to the session, in place of a web page that would arrive
        // there. The account is set up through later requests, hence the wait for isConfigured().
        screen->session()->webSignInReachedRedirect(*redirect);
        ASSERT_TRUE(spinUntil([&] { return storage->isConfigured(); }));
    }

    std::shared_ptr<MPDropboxCloudStorageFolder> root() { return std::dynamic_pointer_cast<MPDropboxCloudStorageFolder>(storage->rootItem()); }

    // Lists the folder and waits for the answer.
    void list(const std::shared_ptr<MPDropboxCloudStorageFolder>& folder)
    {
        // A new listener for each call starts both counts at 0, so an earlier listing cannot end
        // this wait.
        auto listener = std::make_shared<FolderListener>();
        folder->setDelegate(listener);
        folder->downloadItem();
        // A failed listing ends the wait too, so returning from here does not prove that the
        // folder was filled; callers check the children they need.
        ASSERT_TRUE(spinUntil([&] { return listener->finished + listener->failed > 0; }));
        folder->setDelegate(nullptr);
    }

    // Looks for a file unless told otherwise; a folder needs
    // child<MPDropboxCloudStorageFolder>(...). The cast gives null when the child is of the other
    // kind, so callers assert the result before using it.
    template <class T = MPDropboxCloudStorageFile>
    std::shared_ptr<T> child(const std::shared_ptr<MPDropboxCloudStorageFolder>& folder, const std::string& name)
    {
        return std::dynamic_pointer_cast<T>(folder->childWithName(name));
    }

    // Declared first and so destroyed last: the simulator outlives the stage, the storage and the
    // issuer.
    DropboxTestEnvironment environment;
    ui_testing::MainWindowStage stage;
    std::shared_ptr<MPDropboxCloudStorage> storage;
    std::shared_ptr<RecordingIssuer> issuer = std::make_shared<RecordingIssuer>();
};

TEST_F(DropboxStorage, IdentityAndTheRegionRule)
{
    EXPECT_EQ(storage->identifier(), "KELDropboxCloudStorage");
    EXPECT_EQ(storage->storageName(), "Dropbox");
    EXPECT_EQ(storage->providerGroup(), 1u);
    EXPECT_EQ(storage->providerType(), 6u);
    EXPECT_EQ(storage->logoName(), "icon-service-dropbox");
    EXPECT_EQ(storage->smallLogoName(), "icon-dropbox-normal");
    EXPECT_EQ(storage->pressedSmallLogoName(), "icon-dropbox-pressed");
    EXPECT_TRUE(storage->supportsLoginViaNativeApp());
    // The root has no metadata, so its path comes from the URL "/". Trimming trailing slashes
    // stops at one character, which keeps "/" from becoming empty.
    EXPECT_EQ(root()->dropboxPath(), "/");
    struct Case {
        std::vector<std::string> languages;
        const char* region;
        bool china;
    } cases[] = {
        { { "zh-Hans" }, "CN", true },
        { { "zh-Hant" }, "TW", false },
        { { "en" }, "CN", false },
        { { "en", "zh-Hans" }, "CN", false },
        { {}, "CN", false },
    };
    // The first language and the region must both fit. { "en", "zh-Hans" } in CN gives false
    // because zh-Hans comes second, "zh-Hant" in TW gives false, and an empty language list gives
    // false even in CN.
    for (const auto& c : cases)
        EXPECT_EQ(MPDropboxCloudStorage::isChinaMainland(c.languages, c.region), c.china) << c.region;
}

// Follows one account from sign-in to sign-out. The steps build on each other: the listing
// supplies the file that is opened, and the request count taken after the first download is the
// base for the later ones.
TEST_F(DropboxStorage, WebSignInSavesTheAccountAndBrowsingWorks)
{
    EXPECT_FALSE(storage->isConfigured());
    signIn();
    auto defaults = platform::UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->stringForKey(MPDropboxCloudStorage::kSharedAccountUserIdKey), DropboxSimulator::kUserId);
    const platform::Value saved = MPDropboxCloudStorage::savedAccountInfos();
    // Asserted, not just expected, because the next line reads entry 0.
    ASSERT_EQ(saved.count(), 1u);
    EXPECT_EQ(saved.at(0)["display_name"], platform::Value(DropboxSimulator::kDisplayName));
    EXPECT_EQ(storage->account()->accountIdentifier(), DropboxSimulator::kDisplayName);
    EXPECT_EQ(issuer->notices.front(), "start");
    // Searched for anywhere in the list, since only "start" has a fixed place; further notices may
    // stand before or after "finish".
    EXPECT_NE(std::find(issuer->notices.begin(), issuer->notices.end(), "finish"), issuer->notices.end());
    // The screen may go a little after the account is configured, so this waits; on failure the
    // message names the class still presented.
    ASSERT_TRUE(spinUntil([&] { return !stage.root->presentedViewController(); }, 5)) << "the sign-in screen goes: " << (stage.root->presentedViewController() ? stage.root->presentedViewController()->objectClass().name() : "");

    // Listing: newest first.
    list(root());
    Lines names;
    for (const auto& item : root()->children())
        names.push_back(item->name());
    // Both folders come ahead of the files. Among the files, 1797413400 puts Report.pdf before
    // Old.pdf with 1797000000.
    EXPECT_EQ(names, (Lines { "A", "AB", "Report.pdf", "Old.pdf" }));

    // Opening a file downloads it; opening it again only checks it.
    auto report = child(root(), "Report.pdf");
    ASSERT_TRUE(report);
    report->prepareForPresentation();
    // Also ends when preparing stops without a download, so a failure shows at the next assertion
    // instead of running into the time limit.
    ASSERT_TRUE(spinUntil([&] { return report->isDownloaded() || !report->isPreparingForPresentation(); }));
    ASSERT_TRUE(report->downloadedFilePath());
    EXPECT_EQ(readFile(*report->downloadedFilePath()), "%PDF-1.4 report");
    // Counts the content requests made so far. Checking a file asks for metadata under another
    // path and does not add to this number.
    const std::size_t downloads = environment.simulator().requestedPaths("/files/").size();
    report->prepareForPresentation();
    ASSERT_TRUE(spinUntil([&] { return !report->isPreparingForPresentation(); }));
    EXPECT_EQ(environment.simulator().requestedPaths("/files/").size(), downloads) << "unchanged: not fetched again";

    // Changed on the service: fetched again.
    environment.simulator().addFile("/Report.pdf", "%PDF-1.4 changed", 1797500000);
    report->prepareForPresentation();
    // Compares the contents, because the path of the first download is already set and would end
    // the wait at once.
    ASSERT_TRUE(spinUntil([&] { return report->downloadedFilePath() && readFile(*report->downloadedFilePath()) == "%PDF-1.4 changed"; }));
    // Exactly one more content request: the changed file was fetched once, not again after the
    // check.
    EXPECT_EQ(environment.simulator().requestedPaths("/files/").size(), downloads + 1);
    // The same item object now reports the new date, so the new metadata was put into it through
    // updateWithMetadata().
    EXPECT_EQ(report->modificationDate(), platform::Date(1797500000));

    // Search below the root finds files in subfolders, shown under the root.
    root()->searchItemsWithText("three", true);
    // The found items are built on a worker and handed back through the main run loop, so they can
    // appear only while the loop is spun.
    ASSERT_TRUE(spinUntil([&] { return root()->storageItemsFound().size() == 1; }));
    EXPECT_EQ(root()->storageItemsFound()[0]->URL().path(), "/A/B/three.pdf");
    // Found items get the searched folder as parent, here the root, while their URL keeps the full
    // path through "/A/B".
    EXPECT_EQ(root()->storageItemsFound()[0]->parent(), root());

    // Signing out keeps the saved account information.
    storage->invalidateConfiguration();
    EXPECT_FALSE(storage->isConfigured());
    // Signing out removes the stored user id, while the saved account entry checked next stays for
    // a later sign-in.
    EXPECT_FALSE(defaults->stringForKey(MPDropboxCloudStorage::kSharedAccountUserIdKey));
    EXPECT_EQ(MPDropboxCloudStorage::savedAccountInfos().count(), 1u);
}

TEST_F(DropboxStorage, TheCancelButtonEndsTheSignInOnce)
{
    storage->configureWithIssuer(issuer);
    auto screen = connectScreen();
    ASSERT_TRUE(screen);
    // The screen's Cancel hands the cancel callback to the application,
    // which routes it back here.
    platform::Application::sharedApplication()->setDelegate(nullptr);
    // With the application's delegate removed, the test passes the cancel address to the storage
    // itself; true from handleURL() means the storage took it as its own.
    screen->cancel();
    EXPECT_TRUE(storage->handleURL(*platform::URL::parse(screen->session()->cancelURL())));
    EXPECT_FALSE(storage->isConfigured());
    EXPECT_FALSE(storage->configurationStarted());
    // Counted instead of searched for, so a second "cancel" notice for the same sign-in would fail
    // the test.
    EXPECT_EQ(std::count(issuer->notices.begin(), issuer->notices.end(), "cancel"), 1);
    EXPECT_FALSE(storage->alertController()) << "no alert for a cancel";
}

TEST_F(DropboxStorage, TheDropboxApplicationSignsInThroughItsCallback)
{
    // With the application present, the storage hands the sign-in to the URL opener instead of
    // showing the web screen.
    environment.setApplicationInstalled(true);
    std::string handed;
    platform::Application::sharedApplication()->setURLOpener([&](const std::string& url) {
        handed = url;
        return true;
    });
    storage->configureWithIssuer(issuer);
    // Checked without spinning the run loop: the opener must be called during
    // configureWithIssuer() itself.
    ASSERT_FALSE(handed.empty());
    EXPECT_TRUE(storage->waitingForMoveToBackground());
    // The activity screen shows meanwhile (system 9 and later).
    auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(stage.root->presentedViewControllerRef());
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(std::dynamic_pointer_cast<MPDropboxOpenURLActivityController>(navigation->viewControllers().front()));
    // The application: the sign-in page it was handed, approved.
    const std::string prefix = std::string(platform::dropbox::kDropboxApplicationScheme) + "://authorize?url=";
    // rfind() with position 0 matches only at the start, so this tests for the prefix. It must
    // hold before substr() cuts the prefix off; the rest is the percent-encoded sign-in page,
    // decoded before it is approved.
    ASSERT_EQ(handed.rfind(prefix, 0), 0u);
    const auto redirect = environment.simulator().service().approve(testsupport::cloud::percentDecoded(handed.substr(prefix.size())));
    ASSERT_TRUE(redirect);
    auto application = platform::Application::sharedApplication();
    application->resignActive();
    application->enterBackground();
    application->enterForeground();
    // The callback must arrive between entering the foreground and becoming active. Becoming
    // active without one counts as a failed sign-in, as the next test shows.
    EXPECT_TRUE(storage->handleURL(*platform::URL::parse(*redirect)));
    application->becomeActive();
    EXPECT_FALSE(storage->waitingForMoveToBackground());
    ASSERT_TRUE(spinUntil([&] { return storage->isConfigured(); }));
    EXPECT_FALSE(storage->alertController());
}

TEST_F(DropboxStorage, ComingBackFromTheApplicationWithoutACallbackFails)
{
    environment.setApplicationInstalled(true);
    // Reports the address as opened but does nothing with it, like an application that the user
    // leaves without approving.
    platform::Application::sharedApplication()->setURLOpener([](const std::string&) { return true; });
    storage->configureWithIssuer(issuer);
    auto application = platform::Application::sharedApplication();
    application->resignActive();
    application->enterBackground();
    application->enterForeground();
    application->becomeActive();
    // The storage does not fail within becomeActive() as far as this test relies on it; the alert
    // may come later, so the run loop is spun until it is there.
    ASSERT_TRUE(spinUntil([&] { return storage->alertController() != nullptr; }));
    EXPECT_EQ(storage->alertController()->title(), platform::localized("cCouldNotLoginToDropbox"));
    EXPECT_FALSE(storage->isConfigured());
    EXPECT_FALSE(storage->configurationStarted());
}

TEST_F(DropboxStorage, CancellingAListingLeavesTheRefreshOfALongerPath)
{
    signIn();
    list(root());
    auto a = child<MPDropboxCloudStorageFolder>(root(), "A");
    auto ab = child<MPDropboxCloudStorageFolder>(root(), "AB");
    ASSERT_TRUE(a && ab);
    list(ab);
    auto two = child(ab, "two.pdf");
    two->prepareForPresentation();
    ASSERT_TRUE(spinUntil([&] { return two->isDownloaded(); }));
    // "/A" is listed slowly; "/AB/two.pdf" is checked meanwhile.
    environment.simulator().server().setFault("/metadata/dropbox/A", { .delaySeconds = 0.5 });
    // Equal delays keep both requests open when the listing is cancelled. "/AB/two.pdf" starts
    // with "/A", so a cancel that compared bare prefixes would end this check as well.
    environment.simulator().server().setFault("/metadata/dropbox/AB/two.pdf", { .delaySeconds = 0.5 });
    a->downloadItem();
    two->prepareForPresentation();
    // Makes sure the check is under way; otherwise the wait after the cancel would pass at once
    // and prove nothing.
    ASSERT_TRUE(two->isUpdating());
    a->cancelItemDownloading();
    ASSERT_TRUE(spinUntil([&] { return !two->isUpdating(); })) << "the refresh of another path answers";
    // Neither the answered refresh nor the cancelled listing may leave an entry in its queue.
    EXPECT_TRUE(storage->scheduledUpdatingItems().empty());
    EXPECT_TRUE(storage->scheduledDownloadingItems().empty());
}

TEST_F(DropboxStorage, OverlappingSearchesFillTheirOwnFolders)
{
    signIn();
    list(root());
    auto a = child<MPDropboxCloudStorageFolder>(root(), "A");
    auto ab = child<MPDropboxCloudStorageFolder>(root(), "AB");
    // The first search answers last.
    environment.simulator().server().setFault("/search/dropbox/A", { .delaySeconds = 0.5 });
    // This search starts first but is answered second. If answers were matched to folders by
    // order, "/AB/two.pdf" would land in "/A".
    a->searchItemsWithText("one", true);
    ab->searchItemsWithText("two", true);
    ASSERT_TRUE(spinUntil([&] { return a->storageItemsFound().size() == 1 && ab->storageItemsFound().size() == 1; }));
    EXPECT_EQ(a->storageItemsFound()[0]->URL().path(), "/A/one.pdf");
    EXPECT_EQ(ab->storageItemsFound()[0]->URL().path(), "/AB/two.pdf");
    // Each search must leave the queue once answered, even when the answers come in the opposite
    // order.
    EXPECT_TRUE(storage->scheduledSearchFolders().empty());
}

TEST_F(DropboxStorage, UploadsTakeFreeNamesInTheRoot)
{
    signIn();
    const std::string documents = platform::Container::documentsDirectory();
    // Two of these names are taken in the simulator's root and "New.pdf" is free, so one upload
    // covers both outcomes.
    for (const char* name : { "Report.pdf", "Old.pdf", "New.pdf" })
        documents_storage_testing::writeFile(documents + "/" + name, std::string("%PDF-1.4 local ") + name);
    auto local = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    MPStorageItems items;
    for (const char* name : { "Report.pdf", "Old.pdf", "New.pdf" })
        items.push_back(local->childWithName(name));
    // The test has not listed the root, so the taken names must come from the listing that the
    // upload makes for itself.
    storage->uploadDocumentItems(items, issuer);
    // Having no current item is not enough alone, so the wait also asks for "New.pdf", the last
    // item of the list, on the service.
    ASSERT_TRUE(spinUntil([&] { return !storage->currentlyUploadedItem() && environment.simulator().exists("/New.pdf"); }));
    // The number goes before the extension: "Report.pdf" becomes "Report (1).pdf", and the file
    // already there keeps its contents, as checked below.
    EXPECT_EQ(environment.simulator().contents("/Report (1).pdf"), "%PDF-1.4 local Report.pdf");
    EXPECT_EQ(environment.simulator().contents("/Old (1).pdf"), "%PDF-1.4 local Old.pdf");
    EXPECT_EQ(environment.simulator().contents("/Report.pdf"), "%PDF-1.4 report");
    EXPECT_FALSE(storage->uploadProcessor());
    EXPECT_EQ(storage->uploadStatusMessage(), "Upload to Dropbox completed.");
}

TEST_F(DropboxStorage, TwoUsersLeaveTwoSavedEntriesAndAStaleLinkIsDropped)
{
    signIn();
    // Keeps the first user's saved entry, so the second sign-in must add to the list instead of
    // replacing it.
    storage->invalidateConfiguration();
    environment.simulator().setAccountInfoJSON(R"({"uid": 777, "display_name": "Second User"})");
    // A new issuer starts with an empty list of notices and needs the stage's root again for the
    // sign-in screen.
    issuer = std::make_shared<RecordingIssuer>();
    issuer->root = stage.root;
    signIn();
    const platform::Value saved = MPDropboxCloudStorage::savedAccountInfos();
    ASSERT_EQ(saved.count(), 2u);
    // True as soon as one of the two entries lacks the quota, so the order in which they are saved
    // does not matter.
    EXPECT_FALSE(saved.at(0).contains("quota_info") && saved.at(1).contains("quota_info")) << "the second has no quota";
    EXPECT_EQ(MPDropboxCloudStorage::accountInfoForUserId("777")->displayName, "Second User");

    // A new start that finds a link but no stored user drops the link.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(MPDropboxCloudStorage::kSharedAccountUserIdKey);
    // Construction alone must drop the link: the shared session is still linked from signIn(), but
    // the stored user id has just been removed.
    auto again = std::make_shared<MPDropboxCloudStorage>();
    EXPECT_FALSE(platform::dropbox::DropboxSession::sharedSession()->isLinked());
    EXPECT_FALSE(again->isConfigured());
}

TEST_F(DropboxStorage, ARevokedAccessSignsOutAndSaysSo)
{
    signIn();
    // Affects just the service; the storage still counts as configured until its next request is
    // refused.
    environment.simulator().service().revokeAll();
    auto listener = std::make_shared<FolderListener>();
    root()->setDelegate(listener);
    root()->downloadItem();
    ASSERT_TRUE(spinUntil([&] { return listener->failed == 1; }));
    // Checked right after the folder hears of the failure, so by then the sign-out must have been
    // done.
    EXPECT_FALSE(storage->isConfigured());
    const platform::Error revoked(platform::dropbox::kDropboxErrorDomain, 401);
    // The general error translation must give a 401 the same text as the revoked-access error. The
    // error is built by hand, so this does not depend on the listing above.
    EXPECT_EQ(storage->errorWithRestClientError(revoked).localizedDescription(), storage->revokedAccessErrorFromError(revoked)->localizedDescription());
}

TEST_F(DropboxStorage, StartUpRegistersTheProviderAndItsCallbackScheme)
{
    MPDropboxCloudStorage::registerAtStartup();
    auto provider = std::dynamic_pointer_cast<MPDropboxCloudStorage>(MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("KELDropboxCloudStorage"));
    ASSERT_TRUE(provider);
    const std::string scheme = std::string("db-") + DropboxSimulator::kAppKey;
    EXPECT_TRUE(MPMainViewController::isCloudCallbackURL(*platform::URL::parse(scheme + "://1/cancel")));
    // The "db-" prefix alone is not enough: with another application key the callback is not ours.
    EXPECT_FALSE(MPMainViewController::isCloudCallbackURL(*platform::URL::parse("db-otherkey000000://1/cancel")));

    // A sign-in of the registered provider ends through the shell's routing.
    provider->configureWithIssuer(issuer);
    EXPECT_TRUE(provider->configurationStarted());
    (void)stage.root->handleURL(*platform::URL::parse(scheme + "://1/cancel"));
    // The address went to the shell, not to the provider, so the change of state proves that the
    // registered scheme leads to it. The result of the shell's call is ignored because the
    // provider's state is what counts.
    EXPECT_FALSE(provider->configurationStarted());
    EXPECT_FALSE(provider->isConfigured());

    // The registry and the callback scheme outlast the test, and TearDown() does not touch them,
    // so they are put back here.
    MPMainViewController::registerCloudCallbackScheme(scheme, {});
    MPAccountProvidersRegistry::unregisterAccountIdentifier("KELDropboxCloudStorage");
    MPAccountProvidersRegistry::updateRegisteredAccounts();
}


// What an upload processor's delegate hears.
struct ProcessorListener : MPDropboxUploadProcessorDelegate {
    // Each notice is kept as text, so one comparison covers kind, number and order; an error with
    // code 500 reads "failed 500".
    std::vector<std::string> heard;
    void uploadProcessorDidUploadFile(MPDropboxUploadProcessor&, const std::shared_ptr<MPStoredDocumentItem>&, const platform::URL& url) override
    {
        heard.push_back("uploaded " + url.path());
    }
    void uploadProcessorDidFailToUploadFile(MPDropboxUploadProcessor&, const std::shared_ptr<MPStoredDocumentItem>&, const platform::Error& error) override
    {
        heard.push_back("failed " + std::to_string(error.code()));
    }
};

TEST_F(DropboxStorage, ACancelledUploadTellsNothingWhereverItStood)
{
    signIn();
    const std::string documents = platform::Container::documentsDirectory();
    documents_storage_testing::writeFile(documents + "/Report.pdf", "%PDF-1.4 local");
    auto local = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    auto document = std::dynamic_pointer_cast<MPStoredDocumentItem>(local->childWithName("Report.pdf"));
    ASSERT_TRUE(document);
    auto& server = environment.simulator().server();
    // Each case slows one request and names the condition that shows the upload has reached it. An
    // open request marks the listing; a chosen file name marks the transfer, since the name is
    // picked from the listing's result.
    struct Case {
        const char* name;
        // "Report%20%281%29.pdf" is "Report (1).pdf" percent-encoded, the free name the upload
        // takes because "Report.pdf" exists.
        const char* slowPath;
        std::function<bool(MPDropboxUploadProcessor&)> cancelWhen;
    } cases[] = {
        { "during the listing", "/metadata/dropbox/", [](MPDropboxUploadProcessor& processor) { return processor.RESTClient()->runningRequestCount() == 1; } },
        { "during the transfer", "/files_put/dropbox/Report%20%281%29.pdf", [](MPDropboxUploadProcessor& processor) { return processor.uploadedFileName().has_value(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setFault(c.slowPath, { .delaySeconds = 0.5 });
        auto listener = std::make_shared<ProcessorListener>();
        auto processor = MPDropboxUploadProcessor::create(platform::dropbox::DropboxSession::sharedSession(), std::string(DropboxSimulator::kUserId), listener);
        processor->startUploadingFile(document, root(), "Report.pdf");
        ASSERT_TRUE(spinUntil([&] { return c.cancelWhen(*processor); }));
        processor->cancel();
        // No run loop turn lies between the cancel and this check, so cancel() itself must end the
        // request.
        EXPECT_EQ(processor->RESTClient()->runningRequestCount(), 0u);
        // The slow answer went out; its turns of the run loop pass.
        ASSERT_TRUE(server.waitUntilIdle(10));
        (void)platform::testing::spinUntil([] { return false; }, 0.5);
        EXPECT_TRUE(listener->heard.empty());
        // The slow listing of the first case would otherwise hold up the second case, which needs
        // the listing to reach its transfer.
        server.clearFaults();
    }

    // Not cancelled: the delegate hears the name the file went up under.
    auto listener = std::make_shared<ProcessorListener>();
    // The cancelled transfer may still have stored the file on the service. Left there, it would
    // make "Report (1).pdf" a taken name and the upload would choose another.
    environment.simulator().remove("/Report (1).pdf");
    auto processor = MPDropboxUploadProcessor::create(platform::dropbox::DropboxSession::sharedSession(), std::string(DropboxSimulator::kUserId), listener);
    processor->startUploadingFile(document, root(), "Report.pdf");
    ASSERT_TRUE(spinUntil([&] { return !listener->heard.empty(); }));
    // Compares the whole list, so a second notice for the same upload would fail too.
    EXPECT_EQ(listener->heard, (Lines { "uploaded /Report (1).pdf" }));
}

TEST_F(DropboxStorage, MetadataAnswersReachOnlyTheItemsOfTheirPath)
{
    signIn();
    list(root());
    auto report = child(root(), "Report.pdf");
    report->prepareForPresentation();
    ASSERT_TRUE(spinUntil([&] { return report->isDownloaded(); }));
    auto client = storage->RESTClient();
    ASSERT_TRUE(client);
    // The same path queued both to refresh and to list again (as a folder
    // would be): one failure of that path reaches both; another path's
    // answers change nothing.
    environment.simulator().server().setFault("/metadata/dropbox/Report.pdf", { .delaySeconds = 10 });
    // The delay of 10 seconds keeps the real answer away while the test calls the storage's client
    // callbacks by hand.
    report->prepareForPresentation();
    ASSERT_TRUE(report->isUpdating());
    DropboxMetadata other;
    other.path = "/Old.pdf";
    other.lastModifiedDate = platform::Date(1);
    // Called directly, as the client would on an answer, so the effect can be checked without
    // spinning the run loop.
    storage->restClientLoadedMetadata(*client, other);
    EXPECT_TRUE(report->isUpdating()) << "another path's metadata is ignored";
    // The failure carries its path in the error's dictionary, and that path picks the items.
    // "/Old.pdf" matches nothing queued; the same code 500 with "/Report.pdf" ends the refresh
    // below.
    storage->restClientLoadMetadataFailedWithError(*client, platform::Error(platform::dropbox::kDropboxErrorDomain, 500, platform::Value::dictionary({ { "path", "/Old.pdf" } })));
    EXPECT_TRUE(report->isUpdating()) << "another path's failure is ignored";
    storage->restClientLoadMetadataFailedWithError(*client, platform::Error(platform::dropbox::kDropboxErrorDomain, 500, platform::Value::dictionary({ { "path", "/Report.pdf" } })));
    EXPECT_FALSE(report->isUpdating()) << "the refresh of that path failed";
    // The failed refresh must also leave the queue, not just clear the item's updating state.
    EXPECT_TRUE(storage->scheduledUpdatingItems().empty());
    environment.simulator().server().clearFaults();
}

} // namespace dropbox_storage_test
