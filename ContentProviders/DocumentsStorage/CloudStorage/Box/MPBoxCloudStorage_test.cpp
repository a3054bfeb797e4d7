// The Box storage on a client the test answers by hand: start-up
// registration, identity and where it is offered, the first start's
// log-out, signed in or not, the sign-in's three endings, the errors and
// the sign-out on expired access, listings, downloads, refreshes, searches
// and uploads with their role keys, cancellation (a cancelled request's
// late answer never pops or fills the item after it), and the name
// conflict resolved through a root listing.

#include <gtest/gtest.h>

#include <cstdio>

#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxLoginViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxTestingClient.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/foundation/Container.h"
#include "platform/cloud/box/BoxErrors.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace box_storage_test {

using box_testing::file;
using box_testing::folder;
using box_testing::ScriptedClient;
using cloud_storage_testing::RecordingIssuer;
using platform::localized;
namespace box = platform::box;

// The storage with its search cancel in reach.
class TestBoxStorage : public MPBoxCloudStorage {
public:
    using MPBoxCloudStorage::cancelSearchingOfContainer;
};

// The item's answers from the storage.
struct Listener : MPStorageItemDelegate {
    // Starts are dropped on purpose of the comparison: `lines` then holds endings alone, so a test
    // can compare the whole vector.
    void storageItemDidStartPreparingForPresentation(MPStorageItem&) override { }
    void storageItemDidFinishPreparingForPresentation(MPStorageItem& item) override { lines.push_back("done " + item.name()); }
    void storageItemDidFailPreparingForPresentationWithError(MPStorageItem& item, const platform::Error& error) override
    {
        lines.push_back("failed " + item.name() + " " + error.domain() + " " + std::to_string(error.code()));
    }
    // One entry for each ending, in the order told. The root's name is "/", so a finished root
    // listing reads "done /" and a failed one "failed / NSURLErrorDomain 401".
    std::vector<std::string> lines;
};

// Gives each test a storage wired to a scripted client. A test acts on the storage or its items,
// finds the resulting request with `client->last()`, answers it by hand, and then checks the
// storage, the listener and the recorded events. Requests and answers run inside the calls
// themselves; queued work, such as cancelled answers and search results, needs the run loop to be
// spun.
class BoxStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        client = std::make_shared<ScriptedClient>();
        // Must be in place before the storage is built, because the storage's constructor already
        // talks to the default client: on a first start it logs out there.
        box::ContentClient::setDefaultClient(client);
        // Not the first start unless a test says so.
        platform::UserDefaults::standardUserDefaults()->setBool(true, MPBoxCloudStorage::kSkipLogoutOnInitKey);
        // Built after the client and the skip flag are set, since construction reads both. With
        // the flag true no log-out happens, so tests begin with `logOuts` at 0.
        storage = std::make_shared<TestBoxStorage>();
        listener = std::make_shared<Listener>();
    }
    void TearDown() override
    {
        // The storage goes while its client is still the default one; the process-wide settings
        // are put back after it, so nothing carries over into the next test.
        storage.reset();
        box::ContentClient::setDefaultClient(nullptr);
        // The sink installed by recordEvents() captures the fixture, so it has to be replaced
        // before the fixture is destroyed.
        MPDocumentsStorageAnalytics::setScreensSink({});
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    }
    // Puts the storage in the signed-in state without running the sign-in screen: isConfigured()
    // follows the client's refresh token, and a non-empty one counts as signed in.
    void signedIn() { client->refresh = "refresh-token"; }
    void recordEvents()
    {
        platform::UserDefaults::standardUserDefaults()->setBool(true, "MPGANEnable");
        // Each event is kept as "category/action", for example "Success create account/Box", with
        // "-" when there is no action. The list is not emptied here, so a test that records
        // repeatedly clears `events` itself.
        MPDocumentsStorageAnalytics::setScreensSink({ [this](const std::string& category, const std::optional<std::string>& action) {
                                                         events.push_back(category + "/" + action.value_or("-"));
                                                     },
            {} });
    }
    // The cast gives null if the root is of another class, and callers use the result unchecked.
    std::shared_ptr<MPBoxCloudStorageFolder> root() { return std::dynamic_pointer_cast<MPBoxCloudStorageFolder>(storage->rootItem()); }
    // The root listed with these entries.
    void listRoot(std::vector<box::Item> entries)
    {
        // The request is made within downloadItem(), which is why last() on the next line is
        // already the root's listing. Answering it fills the children that child() looks up.
        root()->downloadItem();
        client->last()->answerItems(std::move(entries));
    }
    // Needs a listed root. The result is null both for an unknown name and for a child of another
    // class, such as a file asked for as a folder.
    template <class T>
    std::shared_ptr<T> child(const std::string& name) { return std::dynamic_pointer_cast<T>(root()->childWithName(name)); }
    // A document of the local store to upload.
    MPStorageItemRef localDocument(const std::string& name)
    {
        const std::string documents = platform::Container::documentsDirectory();
        // A real file is written first, because the folder created next is built over the
        // directory on disk and is then asked for the child by name.
        documents_storage_testing::writeFile(documents + "/" + name, "%PDF-1.4\n");
        // Every call makes a new folder over the same directory, and the member holds on to the
        // latest one while its item is being used.
        localFolder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
        return localFolder->childWithName(name);
    }

    // Declared first, so it is set up before the other members and torn down after them.
    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<ScriptedClient> client;
    std::shared_ptr<TestBoxStorage> storage;
    std::shared_ptr<Listener> listener;
    std::vector<std::string> events;
    std::shared_ptr<MPMainDocumentsStorageFolder> localFolder;
};

// Pins the fixed strings and numbers of the storage, then waits for the class to appear in the
// registry. Registration is queued, so it cannot be checked without letting the run loop turn.
TEST_F(BoxStorage, IdentityAndStartUpRegistration)
{
    EXPECT_EQ(storage->identifier(), "KELBoxCloudStorage");
    EXPECT_EQ(storage->logoName(), "icon-service-box");
    EXPECT_EQ(storage->smallLogoName(), "icon-box-normal");
    EXPECT_EQ(storage->pressedSmallLogoName(), "icon-box-pressed");
    EXPECT_EQ(storage->storageName(), "Box");
    EXPECT_EQ(storage->storageReadableName(), localized("cBox"));
    EXPECT_NE(localized("cBox"), "cBox");
    EXPECT_EQ(storage->providerGroup(), 1u);
    EXPECT_EQ(storage->providerType(), 6u);
    EXPECT_FALSE(storage->supportsLoginViaNativeApp());
    EXPECT_EQ(storage->hostReachabilityName(), "account.box.example.com");
    // App-to-app sign-in off, tokens kept.
    EXPECT_FALSE(box::ContentClient::appToAppAuthenticationEnabled());
    EXPECT_TRUE(client->persistence);

    // The queued start-up block registers the class.
    ASSERT_TRUE(platform::testing::spinUntil([] {
        return MPAccountProvidersRegistry::registeredAccountProvidersClasses().contains(MPBoxCloudStorage::kClassIdentifier);
    }));
    // The cast succeeds only for an entry that exists and is a Box storage, so this one check
    // covers both.
    auto entry = MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier(MPBoxCloudStorage::kClassIdentifier);
    EXPECT_TRUE(std::dynamic_pointer_cast<MPBoxCloudStorage>(entry));
}

// The storage is withheld only when both parts match, a Chinese language and the country CN.
// Either one alone leaves it offered: "zh-Hans" with TW and "en" with CN are both supported.
TEST_F(BoxStorage, NotOfferedForChineseOnChineseMainlandLocales)
{
    struct Case {
        const char* language;
        const char* country;
        bool supported;
    };
    // The rows cover script suffixes and the underscore form "zh_CN" as well as empty values. An
    // empty language with CN, or "zh" with an empty country, counts as supported.
    const Case cases[] = {
        { "zh-Hans", "CN", false },
        { "zh_CN", "CN", false },
        { "zh-Hant", "CN", false },
        { "zh-Hans", "TW", true },
        { "zh-Hant", "HK", true },
        { "en", "CN", true },
        { "en-GB", "GB", true },
        { "", "CN", true },
        { "zh", "", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPBoxCloudStorage::isSupportedFor(c.language, c.country), c.supported) << c.language << " " << c.country;
}

// Walks through three states of one client: a first start with a leftover token, a later start
// with a kept token, and a token that is present but empty.
TEST_F(BoxStorage, AFirstStartLogsOutOnceAndAnEmptyTokenIsSignedOut)
{
    // The baseline: the fixture's own storage was built with the skip flag set and so did not log
    // out.
    EXPECT_EQ(client->logOuts, 0);
    // Without the flag, the next storage built takes itself for the first start, and the token set
    // below plays one left behind from before.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(MPBoxCloudStorage::kSkipLogoutOnInitKey);
    client->refresh = "left by an earlier installation";
    auto first = std::make_shared<MPBoxCloudStorage>();
    EXPECT_EQ(client->logOuts, 1);
    EXPECT_FALSE(first->isConfigured());
    // The first start sets the flag itself, which is what limits the log-out to one.
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->boolForKey(MPBoxCloudStorage::kSkipLogoutOnInitKey));
    // With the flag now set, building another storage leaves this token alone and the count stays
    // at 1.
    client->refresh = "kept";
    auto later = std::make_shared<MPBoxCloudStorage>();
    EXPECT_EQ(client->logOuts, 1);
    EXPECT_TRUE(later->isConfigured());
    // The same object changes its answer without being rebuilt, so the signed-in state is read
    // from the client at each call and not remembered from construction.
    client->refresh = "";
    EXPECT_FALSE(later->isConfigured());
}

// Follows a successful sign-in from the screen to the account: the client's callback delivers the
// user, and the storage then keeps the name, posts the notification, records the event and tells
// the issuer.
TEST_F(BoxStorage, SignInSucceeds)
{
    recordEvents();
    auto issuer = std::make_shared<RecordingIssuer>();
    // Filled by the observer through a reference, so the observer is removed further down, before
    // this vector goes out of scope.
    std::vector<std::string> posted;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(kMPCloudStorageSuccessAuthorizationNotificationName, nullptr,
        [&](const platform::Notification&) { posted.push_back("signed in"); });
    storage->configureWithIssuer(issuer);
    // The library's screen of the storage's class, shown through the storage.
    ASSERT_TRUE(client->screen);
    EXPECT_TRUE(std::dynamic_pointer_cast<MPBoxLoginViewController>(client->screen));
    EXPECT_EQ(client->loginPresenter().get(), storage.get());
    EXPECT_TRUE(storage->loginControllerVisible());
    // The token is set before the callback runs, since the callback carries only the user and
    // isConfigured() looks at the token.
    signedIn();
    client->signIn(box::User { "7", "Ann Example", "ann@example.com" }, std::nullopt);
    EXPECT_EQ(MPBoxCloudStorage::userName(), "Ann Example");
    EXPECT_TRUE(storage->isConfigured());
    EXPECT_FALSE(storage->configurationStarted());
    EXPECT_EQ(posted, (std::vector<std::string> { "signed in" }));
    EXPECT_EQ(events, (std::vector<std::string> { "Success create account/Box" }));
    // The order matters: the issuer is asked to dismiss the screen before it hears that the
    // sign-in finished.
    EXPECT_EQ(issuer->notices, (std::vector<std::string> { "start", "dismiss animated", "finish" }));
    auto account = storage->account();
    // The user's name serves as the account's identifier, while the display name is the service's
    // localized name and the same for any user.
    EXPECT_EQ(account->accountIdentifier(), "Ann Example");
    EXPECT_EQ(account->displayName(), localized("cBox"));
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    // Signing out forgets the tokens and the name.
    storage->invalidateConfiguration();
    EXPECT_FALSE(storage->isConfigured());
    EXPECT_FALSE(MPBoxCloudStorage::userName());
}

// Separates a cancel by the user from a real failure. A cancel dismisses the screen at once and
// shows no alert and records no event. A failure reports the cancel and the event straight away
// but leaves the screen up until its alert is closed.
TEST_F(BoxStorage, SignInEndsWithoutAnAccount)
{
    struct Case {
        const char* what;
        platform::Error error;
        bool alert;
        std::vector<std::string> notices; // before the alert closes
        std::vector<std::string> events;
    };
    const Case cases[] = {
        { "the user cancelled", platform::Error(box::kErrorDomain, box::kErrorUserCancelledSignIn), false,
            { "start", "dismiss animated", "cancel" }, {} },
        { "the service refused", platform::Error(box::kErrorDomain, 400), true, { "start", "cancel" }, { "Fail to create account/Box" } },
        { "the network went", platform::Error("NSURLErrorDomain", -1009), true, { "start", "cancel" }, { "Fail to create account/Box" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        recordEvents();
        // Counted afresh for each row, as the storage and client are shared by all of them.
        client->logOuts = 0;
        auto issuer = std::make_shared<RecordingIssuer>();
        storage->configureWithIssuer(issuer);
        ASSERT_TRUE(client->signIn);
        client->signIn(std::nullopt, c.error);
        EXPECT_FALSE(storage->isConfigured());
        // Only a minimum is checked: a sign-in that ended without an account must log out, however
        // many times.
        EXPECT_GE(client->logOuts, 1);
        EXPECT_EQ(issuer->notices, c.notices);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(storage->alertController() != nullptr, c.alert);
        if (c.alert) {
            EXPECT_EQ(storage->alertController()->title(), localized("cCouldNotLoginToBox"));
            EXPECT_NE(localized("cCouldNotLoginToBox"), "cCouldNotLoginToBox");
            // The screen goes when the alert is closed; the sign-in can start again.
            storage->handleAlertWasDismissedWithTag(MPCloudStorage::kNoConnectionAlertTag);
            // Before the alert closed the notices were exactly "start", "cancel". Now "dismiss
            // animated" is among them and yet "cancel" is last, so closing the alert dismisses the
            // screen and then reports the cancel once more.
            EXPECT_EQ(issuer->notices.back(), "cancel");
            EXPECT_NE(std::find(issuer->notices.begin(), issuer->notices.end(), "dismiss animated"), issuer->notices.end());
        }
        EXPECT_FALSE(storage->configurationStarted());
        // Cleared so that the check at the top of the next round proves that a new sign-in was
        // started and not that an old callback was left over.
        client->signIn = nullptr;
    }
}

// Checks the classification of errors on its own first, then its effect on a live listing, where
// an expired access must clear both the token and the stored name.
TEST_F(BoxStorage, ErrorsAreMappedAndExpiredAccessSignsOut)
{
    struct Case {
        platform::Error error;
        bool expired;
    };
    // The expired rows are spread over four domains, so the code decides and the domain does not.
    // A refusal such as 403 or a conflict such as 409 does not end the session.
    const Case cases[] = {
        { platform::Error(box::kErrorDomain, 20000), true },
        { platform::Error(box::kErrorDomain, 20001), true },
        { platform::Error("AnyDomain", 20002), true },
        { platform::Error("NSURLErrorDomain", 401), true },
        { platform::Error("Other", 40001), true },
        { platform::Error(box::kErrorDomain, 403), false },
        { platform::Error(box::kErrorDomain, 409), false },
        { platform::Error("NSURLErrorDomain", -1009), false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MPBoxCloudStorage::isExpirationError(c.error), c.expired) << c.error;
        // Mapping keeps the domain and the code, so callers can still classify a mapped error. For
        // expired access only the description changes, to that of noAccessError().
        auto mapped = storage->errorWithBoxError(c.error);
        EXPECT_EQ(mapped.domain(), c.error.domain());
        EXPECT_EQ(mapped.code(), c.error.code());
        if (c.expired)
            EXPECT_EQ(mapped.localizedDescription(), storage->noAccessError().localizedDescription());
    }
    // Unlike expiry, a cancel is recognized by domain and code together: -999 from the Box domain
    // is not one.
    EXPECT_TRUE(MPBoxCloudStorage::isCancelError(platform::Error("NSURLErrorDomain", -999)));
    EXPECT_FALSE(MPBoxCloudStorage::isCancelError(platform::Error(box::kErrorDomain, -999)));
    // -1021 loses its user information.
    platform::Value info;
    info.set(platform::Error::kLocalizedDescriptionKey, platform::Value(std::string("body stream exhausted")));
    EXPECT_EQ(storage->errorWithBoxError(platform::Error("NSURLErrorDomain", -1021, info)), platform::Error("NSURLErrorDomain", -1021));

    // A listing refused with 401 (any domain) signs out; the folder shows the revoked access.
    signedIn();
    // Stored so that the later check on userName() means something; without a name set first it
    // would hold even if the sign-out cleared nothing.
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string("Ann")), MPBoxCloudStorage::kUserNameKey);
    root()->setDelegate(listener);
    root()->downloadItem();
    client->last()->fail(platform::Error("NSURLErrorDomain", 401));
    EXPECT_FALSE(storage->isConfigured());
    EXPECT_FALSE(MPBoxCloudStorage::userName());
    // The folder's delegate still hears the original domain and code, although the storage has
    // signed out in the meantime.
    EXPECT_EQ(listener->lines, (std::vector<std::string> { "failed / NSURLErrorDomain 401" }));
}

// Takes one tree through its requests in turn: the root, a folder below it, a file's download, and
// two refreshes of that file. The steps depend on each other, since the children come from the
// first listing and the refreshes compare with the date it gave.
TEST_F(BoxStorage, ListingsDownloadsAndRefreshes)
{
    signedIn();
    root()->setDelegate(listener);
    root()->downloadItem();
    // The root is listed under the id "0", and "all" marks a listing that asks for all fields. The
    // listing made for an upload conflict is plain "list 0".
    EXPECT_EQ(client->asked(), (std::vector<std::string> { "list 0 all" }));
    // A request is held under the key of its role only while it is under way; the same lookup is
    // empty again right after the answer.
    EXPECT_EQ(storage->currentRequest(MPBoxCloudStorage::kDownloadingFolderRequestKey), client->last());
    EXPECT_TRUE(client->last()->performed);
    client->last()->answerItems({ folder("11", "Docs"), file("12", "a.pdf", 100, 9) });
    EXPECT_FALSE(storage->currentRequest(MPBoxCloudStorage::kDownloadingFolderRequestKey));
    EXPECT_EQ(listener->lines, (std::vector<std::string> { "done /" }));
    EXPECT_EQ(root()->children().size(), 2u);

    // A folder below the root is listed by its id.
    auto docs = child<MPBoxCloudStorageFolder>("Docs");
    docs->downloadItem();
    EXPECT_EQ(client->last()->what, "list 11 all");
    // A 404 is an ordinary failure and not expired access, so the folder stays empty but the
    // storage stays signed in.
    client->last()->fail(platform::Error(box::kErrorDomain, 404));
    EXPECT_TRUE(docs->children().empty());
    EXPECT_TRUE(storage->isConfigured());

    // A file: downloaded into the path the base chose.
    auto a = child<MPBoxCloudStorageFile>("a.pdf");
    a->setDelegate(listener);
    a->downloadItem();
    EXPECT_EQ(client->last()->what, "download 12");
    EXPECT_EQ(storage->currentRequest(MPBoxCloudStorage::kDownloadingFileRequestKey), client->last());
    // The test plays the transfer here: it writes the file at the path handed to the client and
    // only then answers, so the finished download has a file on disk.
    const std::string path = client->paths.back();
    if (FILE* out = std::fopen(path.c_str(), "w")) {
        std::fputs("%PDF-1.4\n", out);
        std::fclose(out);
    }
    client->last()->answerDone();
    EXPECT_EQ(a->downloadedFilePath(), path);
    EXPECT_EQ(listener->lines.back(), "done a.pdf");
    EXPECT_TRUE(a->isDownloaded());

    // Refresh: the same date is no news; a newer one downloads again.
    listener->lines.clear();
    a->reloadMetadata();
    EXPECT_EQ(client->last()->what, "info 12");
    EXPECT_EQ(storage->currentRequest(MPBoxCloudStorage::kUpdatingRequestKey), client->last());
    // The date is 100, as in the listing, so no request follows and "info 12" remains the last one
    // asked.
    client->last()->answerItem(file("12", "a.pdf", 100, 9));
    EXPECT_EQ(client->last()->what, "info 12");
    EXPECT_FALSE(storage->currentlyUpdatingItem());
    a->reloadMetadata();
    // The date 200 is later than the known 100, so the answer leads straight to a new download.
    // The refresh itself is over by then, which is why no item counts as updating while that
    // download is still open.
    client->last()->answerItem(file("12", "a.pdf", 200, 10));
    EXPECT_EQ(client->last()->what, "download 12");
    EXPECT_EQ(a->modificationDate(), platform::Date(200));
    EXPECT_FALSE(storage->currentlyUpdatingItem());
}

// Guards the queue against a stale answer. The first item is cancelled while it loads, the second
// takes its place under the same role key, and the first one's answer arrives only afterwards.
// Were that answer matched by role alone, it would end the second item's request.
TEST_F(BoxStorage, ACancelledRequestsLateAnswerLeavesTheNextItemAlone)
{
    signedIn();
    // Two folders and two files, so that each role has one item to cancel and one to wait behind
    // it.
    listRoot({ folder("11", "Docs"), folder("12", "Work"), file("13", "a.pdf", 1, 1), file("14", "b.pdf", 2, 1) });
    struct Case {
        const char* what;
        const char* first; // cancelled while it loads
        const char* second; // queued behind it
        const char* key;
        const char* firstAsked;
        const char* secondAsked;
    };
    const Case cases[] = {
        { "listings", "Docs", "Work", MPBoxCloudStorage::kDownloadingFolderRequestKey, "list 11 all", "list 12 all" },
        { "downloads", "a.pdf", "b.pdf", MPBoxCloudStorage::kDownloadingFileRequestKey, "download 13", "download 14" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto first = std::dynamic_pointer_cast<MPCloudStorageItem>(root()->childWithName(c.first));
        auto second = std::dynamic_pointer_cast<MPCloudStorageItem>(root()->childWithName(c.second));
        auto secondListener = std::make_shared<Listener>();
        first->setDelegate(listener);
        second->setDelegate(secondListener);
        // This listener serves both rows, so what an earlier row left must not count in this one.
        listener->lines.clear();
        first->downloadItem();
        // Kept by hand, because last() moves on to the second item's request as soon as the cancel
        // starts it.
        auto cancelled = client->last();
        EXPECT_EQ(cancelled->what, c.firstAsked);
        second->downloadItem();
        // Queued: nothing asked yet.
        EXPECT_EQ(client->last(), cancelled);

        // The cancel does its work within the call: it cancels the request, takes the item off the
        // queue and starts the next one, all before the run loop turns.
        first->cancelItemDownloading();
        EXPECT_TRUE(cancelled->cancelled);
        // The next item started and holds the role.
        auto next = client->last();
        EXPECT_EQ(next->what, c.secondAsked);
        EXPECT_EQ(storage->currentRequest(c.key), next);
        EXPECT_EQ(storage->currentlyDownloadedItem(), second);

        // The cancelled request's answer comes late: nothing is told, nothing popped.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return cancelled->cancelAnswered; }));
        EXPECT_TRUE(listener->lines.empty());
        EXPECT_TRUE(secondListener->lines.empty());
        EXPECT_EQ(storage->currentlyDownloadedItem(), second);
        EXPECT_EQ(storage->currentRequest(c.key), next);

        // The next item's own answer still reaches it.
        if (next->items)
            next->answerItems({});
        else
            next->fail(platform::Error(box::kErrorDomain, 500));
        // One ending in either row: "done" for the folder's empty listing, "failed" for the
        // download refused with 500. Both empty the queue.
        EXPECT_EQ(secondListener->lines.size(), 1u);
        EXPECT_FALSE(storage->currentlyDownloadedItem());
    }
}

// Runs four searches on one storage: one that finds a file, one that fails, one that is cancelled
// and one from the root. The delegate's counter tells which of them reported an end.
TEST_F(BoxStorage, SearchesAskForTheFirstThousandBelowTheFolder)
{
    signedIn();
    listRoot({ folder("11", "Docs") });
    auto docs = child<MPBoxCloudStorageFolder>("Docs");
    struct Found : MPLocalSearchContainerDelegate {
        void containerDidFinishSearch(MPStorageItemsContainer&) override { ++finished; }
        // A count and not a flag, so that a second finish can be told from the first and a silent
        // cancel shows as an unchanged 2.
        int finished { 0 };
    };
    auto found = std::make_shared<Found>();
    docs->setSearchDelegate(found);
    storage->searchChildrenOfFolder(docs, "report");
    // The request reads as the query, the start 0, the limit 1000 and the id of the folder
    // searched, here 11 for Docs.
    EXPECT_EQ(client->last()->what, "search report 0 1000 11");
    EXPECT_EQ(storage->currentRequest(MPBoxCloudStorage::kSearchingRequestKey), client->last());
    client->last()->answerItems({ file("31", "report.pdf", 1, 1) });
    // The storage lets go of the container as soon as the answer is in, while the delegate is told
    // later from the run loop; hence the spin that follows.
    EXPECT_FALSE(storage->currentlySearchedContainer());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return found->finished == 1; }));
    ASSERT_EQ(docs->storageItemsFound().size(), 1u);
    // The found item is placed below the folder that was searched, so its path starts with /Docs.
    EXPECT_EQ(docs->storageItemsFound()[0]->URL().path(), "/Docs/report.pdf");

    // A failed search finishes empty; a cancelled one says nothing.
    storage->searchChildrenOfFolder(docs, "x");
    client->last()->fail(platform::Error(box::kErrorDomain, 500));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return found->finished == 2; }));
    EXPECT_TRUE(docs->storageItemsFound().empty());
    storage->searchChildrenOfFolder(docs, "y");
    auto cancelled = client->last();
    EXPECT_EQ(storage->currentlySearchedContainer(), docs);
    storage->cancelSearchingOfContainer(docs);
    EXPECT_TRUE(cancelled->cancelled);
    EXPECT_FALSE(storage->currentRequest(MPBoxCloudStorage::kSearchingRequestKey));
    // Waits until the cancelled request has answered; checking the counter earlier would prove
    // nothing about that answer.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return cancelled->cancelAnswered; }));
    EXPECT_EQ(found->finished, 2);
    // The root is searched as folder "0".
    storage->searchChildrenOfFolder(root(), "z");
    EXPECT_EQ(client->last()->what, "search z 0 1000 0");
}

// Follows two documents through the queue. The first meets a name conflict and is sent again under
// a free name; the second starts only after the first has succeeded.
TEST_F(BoxStorage, UploadsGoToTheRootUnderTheFirstFreeName)
{
    recordEvents();
    signedIn();
    auto issuer = std::make_shared<RecordingIssuer>();
    // Two uploads of a.pdf into a root that already has a.pdf and a folder a(2).pdf.
    storage->uploadDocumentItems({ localDocument("a.pdf"), localDocument("b.pdf") }, issuer);
    ASSERT_EQ(client->last()->what, "upload 0 a.pdf");
    EXPECT_EQ(storage->currentRequest(MPBoxCloudStorage::kUploadingRequestKey), client->last());
    EXPECT_EQ(client->paths.back(), platform::Container::documentsDirectory() + "/a.pdf");
    // The service's refusal for a name in use: status 409. It starts the search for a free name
    // and shows the user nothing.
    client->last()->fail(platform::box::errorForHTTPStatus(409, platform::Value::dictionary({ { "type", platform::Value(std::string("error")) }, { "code", platform::Value(std::string("item_name_in_use")) } })));
    // One root listing, without all fields, under the upload's key.
    EXPECT_EQ(client->last()->what, "list 0");
    EXPECT_EQ(storage->currentRequest(MPBoxCloudStorage::kUploadingRequestKey), client->last());
    // The taken names are a.pdf, a(1).pdf and b.pdf. Numbering starts at a(1).pdf, which a folder
    // holds, so a(2).pdf is the first free one: folders take up names just as files do.
    client->last()->answerItems({ file("1", "a.pdf"), folder("2", "a(1).pdf"), file("3", "b.pdf") });
    EXPECT_EQ(client->last()->what, "upload 0 a(2).pdf");
    client->last()->answerItem(file("4", "a(2).pdf"));
    // One event for the document that arrived; the refused attempt before it added none.
    EXPECT_EQ(events, (std::vector<std::string> { "Perform drop document to/Box" }));
    // The next document.
    EXPECT_EQ(client->last()->what, "upload 0 b.pdf");
    // b.pdf was in the earlier listing too, yet it is sent under its own name. A conflict is found
    // out only from the service's refusal of that upload.
    client->last()->answerItem(file("5", "b.pdf"));
    EXPECT_FALSE(storage->currentlyUploadedItem());
    EXPECT_FALSE(storage->currentRequest(MPBoxCloudStorage::kUploadingRequestKey));
}

// Each row starts one upload, plays the service's answers and compares the full list of requests
// made. However an upload ends, the storage must be left with no current item and no request under
// the upload key.
TEST_F(BoxStorage, UploadFailuresAndCancel)
{
    signedIn();
    struct Case {
        const char* what;
        const char* name;
        // Plays the service after the upload has been started. It does nothing where no request is
        // expected or where the request is to be cancelled while still open.
        std::function<void(ScriptedClient&)> answer;
        std::vector<std::string> asked;
        bool alert;
    };
    // The first row expects no request at all: a name with a backslash is refused locally, with
    // the same kind of alert as a failed upload.
    const Case cases[] = {
        { "a backslash in the local name", "a\\b.pdf", [](ScriptedClient&) { }, {}, true },
        { "the service fails", "c.pdf", [](ScriptedClient& c) { c.last()->fail(platform::Error(box::kErrorDomain, 500)); },
            { "upload 0 c.pdf" }, true },
        { "the free-name listing fails", "d.pdf",
            [](ScriptedClient& c) {
                // The refused upload is answered first; last() on the next line is then the
                // listing it caused, and failing that one ends the upload without another try.
                c.last()->fail(platform::Error(box::kErrorDomain, 409));
                c.last()->fail(platform::Error(box::kErrorDomain, 503));
            },
            { "upload 0 d.pdf", "list 0" }, true },
        { "cancelled", "e.pdf", [](ScriptedClient&) { }, { "upload 0 e.pdf" }, false },
        { "every free name taken too", "f.pdf",
            [](ScriptedClient& c) {
                // Refuses every upload until the storage gives up. The expected list holds ten
                // uploads and nine listings: f.pdf, f(1).pdf, f(1)(1).pdf and so on, up to nine
                // suffixes. The listings are answered as empty, so the refused name counts as
                // taken even when the listing does not show it.
                for (int i = 0; i < MPBoxCloudStorage::kMostNameConflicts; ++i) {
                    c.last()->fail(platform::Error(box::kErrorDomain, 409));
                    // False after the last refusal: the storage then asks for no further listing,
                    // and last() is still the refused upload.
                    if (c.last()->what == "list 0")
                        c.last()->answerItems({});
                }
            },
            // Each free name is made from the one just refused.
            { "upload 0 f.pdf", "list 0", "upload 0 f(1).pdf", "list 0", "upload 0 f(1)(1).pdf", "list 0", "upload 0 f(1)(1)(1).pdf",
                "list 0", "upload 0 f(1)(1)(1)(1).pdf", "list 0", "upload 0 f(1)(1)(1)(1)(1).pdf", "list 0",
                "upload 0 f(1)(1)(1)(1)(1)(1).pdf", "list 0", "upload 0 f(1)(1)(1)(1)(1)(1)(1).pdf", "list 0",
                "upload 0 f(1)(1)(1)(1)(1)(1)(1)(1).pdf", "list 0", "upload 0 f(1)(1)(1)(1)(1)(1)(1)(1)(1).pdf" },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // asked() reports everything in this list, so it is emptied to hold the current row's
        // requests alone.
        client->requests.clear();
        // An alert left by the row before is closed first; otherwise the check for an alert at the
        // end could be met by the old one.
        if (storage->alertController())
            storage->handleAlertWasDismissedWithTag(MPCloudStorage::kUploadFailedAlertTag);
        storage->uploadDocumentItems({ localDocument(c.name) }, std::make_shared<RecordingIssuer>());
        c.answer(*client);
        EXPECT_EQ(client->asked(), c.asked);
        // The cancelled upload is the one row without an alert, so this flag also picks the row
        // that cancels.
        if (!c.alert) {
            auto request = client->last();
            storage->cancelDocumentItemsUploading();
            EXPECT_TRUE(request->cancelled);
            // The checks below must also hold after the cancelled request's late answer, so it is
            // awaited first.
            ASSERT_TRUE(platform::testing::spinUntil([&] { return request->cancelAnswered; }));
        }
        EXPECT_EQ(storage->alertController() != nullptr, c.alert);
        EXPECT_FALSE(storage->currentlyUploadedItem());
        EXPECT_FALSE(storage->currentRequest(MPBoxCloudStorage::kUploadingRequestKey));
    }
}

} // namespace box_storage_test
