// The Evernote storage against the Evernote simulator on loopback (HTTPS,
// every request's OAuth 1.0 signature checked there): identity by locale,
// the stored user at start-up, listings with their pages, searches (also
// overlapping ones), note and attachment downloads (whose workers keep no
// item once they hand the file back), refreshes, lost
// access, cancelling, and the sign-in through the library's session.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPENLoadingViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernote.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteAuthViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "app/shell/MPMainViewController.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "platform/foundation/Container.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/evernote/EvernoteErrors.h"
#include "platform/cloud/evernote/EvernoteOAuth.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "platform/foundation/Environment.h"
#include "platform/ui/AlertController.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/HandOffHold.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud/evernote/EvernoteSimulator.h"
#include "ui/testing/UITestStage.h"

namespace evernote_storage_test {

namespace evernote = platform::cloud::evernote;
using platform::testing::spinUntil;
using testsupport::EvernoteSimulator;
using Lines = std::vector<std::string>;

// What an item hears of its loading.
class ItemRecorder : public MPStorageItemDelegate {
public:
    // Both outcomes land in one list in order of arrival, so a test that compares it with a single
    // entry also shows that no second outcome had come by then.
    void storageItemDidFinishPreparingForPresentation(MPStorageItem&) override { events.push_back("finish"); }
    void storageItemDidFailPreparingForPresentationWithError(MPStorageItem&, const platform::Error& error) override
    {
        // A failure is kept as one line of domain and code, so code 9 of the Evernote client reads
        // "fail EvernoteClientErrorDomain 9".
        events.push_back("fail " + error.domain() + " " + std::to_string(error.code()));
        lastError = error;
    }
    Lines events;
    // The whole error of the latest failure, for tests that look at its text as well; it stays
    // empty while nothing has failed.
    std::optional<platform::Error> lastError;
};

// Counts completions only. The delegate call has no error argument, so what a search found, or
// that it found nothing, has to be read from the folder afterwards.
class SearchRecorder : public MPLocalSearchContainerDelegate {
public:
    void containerDidFinishSearch(MPStorageItemsContainer&) override { ++finished; }
    int finished { 0 };
};

// Opens in binary mode so the bytes compare unchanged. A file that cannot be opened gives an empty
// string, not an error, so a wrong path shows up as a failed comparison.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test a running simulator with two notebooks and five notes, and a process whose
// shared pieces (keychain, session, trusted certificates, task manager) point at test ones. A test
// usually calls leaveSignedIn, then makeStorage, then lists the root before it asks for a
// notebook.
class EvernoteStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        // CloudSecrets gets a plain pointer, so this fixture stays the owner; TearDown sets the
        // pointer back to null before the keychain is destroyed.
        m_keychain = platform::Keychain::fileStore(m_folder.file("keychain"));
        platform::cloud::CloudSecrets::setKeychain(m_keychain.get());
        // A failure here ends SetUp, and GoogleTest then skips the test body but still runs
        // TearDown, which therefore has to cope with a half-prepared fixture.
        ASSERT_TRUE(sim.start());
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(sim.certificatePEM());
        sim.installSettings();
        platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string("notes-cn.example.com")), "MPEvernoteChinaHost");
        // The session is shared by the whole process. It is reset once the keychain and the
        // settings are in place, so that a test does not meet the session of the one before.
        evernote::Session::resetSharedSessionForTesting();
        sim.addNotebook({ "nb-1", "Travel" });
        sim.addNotebook({ "nb-2", "Recipes" });
        sim.addNote({ "n-1", "nb-1", "Train times", "<en-note>Leaves at 9</en-note>", 1'700'000'000'000, {} });
        // The note's text names its attachments by the MD5 of their bytes. The two strings hashed
        // here must stay equal to the resource bodies given to addNote below, or the page could
        // not match a reference to its attachment.
        const std::string enml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><en-note>Room 12<en-media type=\"application/pdf\" hash=\""
            + EvernoteSimulator::md5Hex("%PDF-1.4 booking") + "\"/><en-media type=\"image/png\" hash=\"" + EvernoteSimulator::md5Hex("png")
            + "\"/></en-note>";
        // The second resource has no file name on purpose: the PDF can be found by its name, the
        // picture only by its hash.
        sim.addNote({ "n-2", "nb-1", "Hotel booking", enml, 1'700'000'100'000,
            { { "r-1", "application/pdf", "booking.pdf", "%PDF-1.4 booking" }, { "r-2", "image/png", "", "png" } } });
        sim.addNote({ "n-3", "nb-2", "Bread", "<en-note>Flour</en-note>", 1'700'000'200'000, {} });
        // The second title in this notebook with "Train" in it, so a search for "train" has two
        // hits in Travel and none in Recipes.
        sim.addNote({ "n-4", "nb-1", "Train to the coast", "<en-note>Platform 3</en-note>", 1'700'000'300'000, {} });
        sim.addNote({ "n-5", "nb-1", "Museum", "<en-note>Tickets</en-note>", 1'700'000'400'000, {} });
    }
    void TearDown() override
    {
        // The storage goes first, while the session, the keychain and the simulator it works with
        // are still there.
        storage.reset();
        evernote::Session::resetSharedSessionForTesting();
        // The converter is set on the class, not on one storage, so one left behind by a test
        // would also convert the notes of later tests.
        MPEvernoteCloudStorage::setNoteConverter(nullptr);
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
        sim.stop();
    }

    // The state a finished sign-in leaves: the access in the keychain and
    // the user in the defaults.
    void leaveSignedIn(bool withUser = true, bool withAccess = true)
    {
        // The credentials are stored under the service name and the simulator's host, the same
        // pair the tests read back. setSecret hands back something only on failure, hence
        // ASSERT_FALSE.
        if (withAccess) {
            auto access = sim.grantAccess();
            evernote::AccessCredentials credentials { access.token, access.secret, access.noteStoreURL, "41" };
            ASSERT_FALSE(platform::cloud::CloudSecrets::setSecret("Evernote", "127.0.0.1", credentials.formText()));
        }
        // The user carries the same identifier, 41, as the credentials above. Either half can be
        // left out to build the incomplete states of the start-up test.
        if (withUser) {
            evernote::User user;
            user.identifier = 41;
            user.userName = EvernoteSimulator::kUserName;
            auto data = platform::KeyedArchiver::archivedDataWithRootValue(evernote::encode(user));
            ASSERT_TRUE(data);
            platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(*data), MPEvernoteCloudStorage::kSharedUserKey);
        }
    }
    // Call this after leaveSignedIn: the stored user and access are expected to count as soon as
    // the storage is made. A second call replaces the earlier storage.
    std::shared_ptr<MPEvernoteCloudStorage> makeStorage()
    {
        storage = std::make_shared<MPEvernoteCloudStorage>();
        return storage;
    }
    std::shared_ptr<MPEvernoteCloudStorageFolder> root()
    {
        return std::dynamic_pointer_cast<MPEvernoteCloudStorageFolder>(storage->rootItem());
    }
    // Queues a listing of `folder` and waits for its answer.
    std::shared_ptr<ItemRecorder> list(const std::shared_ptr<MPCloudStorageItem>& folder)
    {
        // A new recorder for each call keeps the events of earlier loadings out of the result. It
        // works for notes and attachments as well as folders, since downloadItem takes them all.
        auto recorder = std::make_shared<ItemRecorder>();
        folder->setDelegate(recorder);
        storage->downloadItem(folder);
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function that
        // returns void. After a timeout the caller gets an empty event list, and its own
        // comparison fails too.
        EXPECT_TRUE(spinUntil([&] { return !recorder->events.empty(); }));
        return recorder;
    }
    // Looks only at children already loaded, so the root must have been listed before. An unknown
    // name gives null.
    std::shared_ptr<MPEvernoteCloudStorageFolder> notebook(const std::string& name)
    {
        for (const auto& child : root()->children())
            if (child->name() == name)
                return std::dynamic_pointer_cast<MPEvernoteCloudStorageFolder>(child);
        return nullptr;
    }
    // Sorted, so the tests compare which items are there and do not depend on the order the
    // storage keeps them in.
    static Lines names(const MPStorageItems& items)
    {
        Lines list;
        for (const auto& item : items)
            list.push_back(item->name());
        std::sort(list.begin(), list.end());
        return list;
    }
    // Log lines read as the operation, a space, then the arguments, as in "getUser {}". The space
    // belongs to the prefix, so "getNote" does not pick up an operation whose name merely begins
    // that way; what is returned is the argument text alone.
    Lines storeCalls(const std::string& operation)
    {
        Lines calls;
        for (const auto& line : sim.log())
            if (line.rfind(operation + " ", 0) == 0)
                calls.push_back(line.substr(operation.size() + 1));
        return calls;
    }

    // Members are destroyed from the bottom up: the storage before the simulator, the keychain
    // before the folder that holds its file, and the container last. Keep this order when adding
    // members.
    platform::testing::TemporaryContainer m_container;
    platform::testing::TemporaryFolder m_folder;
    std::unique_ptr<platform::Keychain> m_keychain;
    EvernoteSimulator sim;
    std::shared_ptr<MPEvernoteCloudStorage> storage;
};

// ---- Identity

TEST_F(EvernoteStorageTest, TheLocaleChoosesTheEdition)
{
    struct Case {
        const char* locale;
        bool china;
    };
    // Both the language zh and the region CN are needed. "en_CN" has only the region, "zh" only
    // the language, and "zh_Hans_HK" shows that the simplified script does not decide; an encoding
    // suffix such as ".UTF-8" does not matter.
    const Case cases[] = {
        { "zh_Hans_CN", true }, { "zh_CN.UTF-8", true }, { "zh_CN", true },
        { "zh_Hant_TW", false }, { "zh_TW", false }, { "en_US.UTF-8", false }, { "zh", false }, { "en_CN", false }, { "zh_Hans_HK", false },
    };
    // One storage made before the loop serves all the locales, so the edition has to be worked out
    // at each call and not remembered from construction.
    makeStorage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        platform::environment::Scoped locale("LC_ALL", std::string(c.locale));
        EXPECT_EQ(MPEvernoteCloudStorage::isCNService(), c.china);
        EXPECT_EQ(storage->logoName(), c.china ? "icon-service-evernote-china" : "icon-service-evernote");
        EXPECT_EQ(storage->storageReadableName(), c.china ? "印象笔记" : "Evernote");
        EXPECT_EQ(storage->hostReachabilityName(), c.china ? "notes-cn.example.com" : "127.0.0.1");
        // Unlike the readable name, this one is the same in both editions.
        EXPECT_EQ(storage->storageName(), "Evernote");
        // Mainland China keeps the service (its own edition), unlike the
        // storages that step aside there.
        platform::environment::Scoped language("LANGUAGE", std::string(c.locale));
        EXPECT_TRUE(storage->isSupported());
    }
    EXPECT_EQ(storage->identifier(), "KELEvernoteCloudStorage");
    EXPECT_EQ(storage->smallLogoName(), "icon-evernote-normal");
    EXPECT_EQ(storage->pressedSmallLogoName(), "icon-evernote-pressed");
    EXPECT_EQ(storage->providerGroup(), 1u);
    EXPECT_EQ(storage->providerType(), 6u);
}

// ---- Start-up

TEST_F(EvernoteStorageTest, TheStartUpRegistersTheProviderAndItsCallbackScheme)
{
    // The signed-in state has to be there before the registration, because the registered provider
    // is expected to be configured straight away.
    leaveSignedIn();
    MPEvernoteCloudStorage::registerAtStartup();
    EXPECT_TRUE(MPAccountProvidersRegistry::registeredAccountProvidersClasses().count("KELEvernoteCloudStorage"));
    // The two addresses differ only in their scheme, so the scheme alone decides whether the shell
    // counts an address as a cloud callback.
    EXPECT_TRUE(MPMainViewController::isCloudCallbackURL(*platform::URL::parse("en-sample-notes-0000://response?oauth_token=T")));
    EXPECT_FALSE(MPMainViewController::isCloudCallbackURL(*platform::URL::parse("en-other-key-0000://response?oauth_token=T")));
    auto provider = MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("KELEvernoteCloudStorage");
    ASSERT_TRUE(std::dynamic_pointer_cast<MPEvernoteCloudStorage>(provider));
    EXPECT_TRUE(provider->isConfigured());
    // The registry is shared by the process. Without this the provider would stay registered for
    // the tests that follow.
    MPAccountProvidersRegistry::unregisterAccountIdentifier("KELEvernoteCloudStorage");
    MPAccountProvidersRegistry::updateRegisteredAccounts();
}

TEST_F(EvernoteStorageTest, TheStoredUserAndTheLibrarysAccessDecideWhetherTheStorageIsSignedIn)
{
    struct Case {
        const char* name;
        bool user, access, configured, accessKept;
    };
    // Only the pair of user and access counts as signed in. In the third case the access is valid
    // but no user is stored, so making the storage also removes the access from the keychain.
    const Case cases[] = {
        { "user and access", true, true, true, true },
        { "user without access", true, false, false, false },
        { "access without user: the session is signed out", false, true, false, false },
        { "neither", false, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes what the previous case left before the new state is written. The session is reset
        // as well, as it could otherwise still hold the previous case's access.
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(MPEvernoteCloudStorage::kSharedUserKey);
        (void)platform::cloud::CloudSecrets::setSecret("Evernote", "127.0.0.1", std::nullopt);
        evernote::Session::resetSharedSessionForTesting();
        leaveSignedIn(c.user, c.access);
        makeStorage();
        EXPECT_EQ(storage->isConfigured(), c.configured);
        EXPECT_EQ(platform::cloud::CloudSecrets::secret("Evernote", "127.0.0.1").has_value(), c.accessKept);
        // Only a configured storage is asked for its account; the account identifier is the user
        // name, while the display name is the service's.
        if (c.configured) {
            auto account = storage->account();
            ASSERT_TRUE(account);
            EXPECT_EQ(account->accountIdentifier(), EvernoteSimulator::kUserName);
            EXPECT_EQ(account->displayName(), "Evernote");
        }
    }
}

// ---- Listings

TEST_F(EvernoteStorageTest, TheRootListsTheNotebooksAndANotebookItsNotesPageByPage)
{
    leaveSignedIn();
    makeStorage();
    EXPECT_EQ(list(root())->events, Lines { "finish" });
    EXPECT_EQ(names(root()->children()), (Lines { "Recipes", "Travel" }));

    // Travel has four notes, so pages of two need exactly two requests, at offsets 0 and 2. The
    // log is emptied first so that only this listing is counted.
    sim.setPageSize(2);
    sim.resetLog();
    auto travel = notebook("Travel");
    ASSERT_TRUE(travel);
    EXPECT_EQ(list(travel)->events, Lines { "finish" });
    EXPECT_EQ(names(travel->children()), (Lines { "Hotel booking", "Museum", "Train times", "Train to the coast" }));
    // One request per page, each at the offset after the notes so far.
    const auto calls = storeCalls("findNotes");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].find("\"offset\":0"), std::string::npos) << calls[0];
    EXPECT_NE(calls[1].find("\"offset\":2"), std::string::npos) << calls[1];
    EXPECT_NE(calls[0].find("\"notebookGuid\":\"nb-1\""), std::string::npos) << calls[0];
    // The client asks for up to 32767 notes whatever the page size, so the short pages are the
    // server's choice. The next offset must therefore come from the number of notes received, not
    // from the number asked for.
    EXPECT_NE(calls[0].find("\"maxNotes\":32767"), std::string::npos) << calls[0];

    // A page holding the whole total ends after one request.
    sim.setPageSize(0);
    sim.resetLog();
    // With the page size back at 0 all four notes come in one answer. Listing the same folder
    // again also shows that a listing can be repeated.
    EXPECT_EQ(list(travel)->events, Lines { "finish" });
    EXPECT_EQ(storeCalls("findNotes").size(), 1u);
}

TEST_F(EvernoteStorageTest, AnEmptyPageWhileTheTotalSaysMoreEndsTheListingWithWhatCame)
{
    leaveSignedIn();
    makeStorage();
    list(root());
    sim.setPageSize(3);
    // The simulator now announces five notes more than it has, 9 instead of 4. A listing that
    // trusted the total alone would go on asking at offset 4 without ever getting further.
    sim.setExtraTotal(5);
    sim.resetLog();
    auto travel = notebook("Travel");
    EXPECT_EQ(list(travel)->events, Lines { "finish" });
    EXPECT_EQ(names(travel->children()), (Lines { "Hotel booking", "Museum", "Train times", "Train to the coast" }));
    // Pages at 0 and 3, then the empty one at 4 ends it.
    EXPECT_EQ(storeCalls("findNotes").size(), 3u);
}

TEST_F(EvernoteStorageTest, FailedListingsReachTheFolderRewrittenAndTheQueueGoesOn)
{
    leaveSignedIn();
    makeStorage();
    list(root());
    struct Case {
        const char* name;
        EvernoteSimulator::Fault fault;
        std::string expected;
    };
    // A fault holds the HTTP status, an optional service error code, a body, and whether the
    // answer is held back. The service's code 2 passes through; a 503 without a code becomes 1; a
    // 200 whose body cannot be parsed becomes 12.
    const Case cases[] = {
        { "a service error keeps its code", { 400, 2, "", false }, "fail EvernoteClientErrorDomain 2" },
        { "a bare 503", { 503, std::nullopt, "busy", false }, "fail EvernoteClientErrorDomain 1" },
        { "an answer that is no JSON", { 200, std::nullopt, "not json", false }, "fail EvernoteClientErrorDomain 12" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A queued fault is used up by the next call of that operation, so each round has to queue
        // its own.
        sim.queueFault("findNotes", c.fault);
        EXPECT_EQ(list(notebook("Travel"))->events, Lines { c.expected });
    }
    // An attachments folder is never listed.
    auto noteFolder = MPEvernoteCloudStorageFolder::folderForNote(
        evernote::Note { "n-2", "Hotel booking", {}, {}, {}, {}, {}, {} }, storage, root());
    // This failure carries the storage's own error domain, not the client's, and reaches the
    // folder through the same delegate call as a failed request.
    EXPECT_EQ(list(noteFolder)->events, Lines { "fail EvernoteCloudStorageDomain 1000" });
    // The queue still serves.
    EXPECT_EQ(list(root())->events, Lines { "finish" });
}

TEST_F(EvernoteStorageTest, LostAccessSignsTheUserOutWithTheNoAccessText)
{
    leaveSignedIn();
    makeStorage();
    list(root());
    // The access is revoked only after the root has been listed, so the storage is really signed
    // in and loses its access in the middle of its work.
    sim.revokeAccess();
    auto recorder = list(notebook("Travel"));
    EXPECT_EQ(recorder->events, Lines { "fail EvernoteClientErrorDomain 9" });
    ASSERT_TRUE(recorder->lastError);
    EXPECT_NE(recorder->lastError->localizedDescription(), "");
    // The folder must get a text written for the user, neither empty nor the service's own
    // sentence.
    EXPECT_NE(recorder->lastError->localizedDescription(), "The access token is not valid");
    // The sign-out has to reach every place that holds the sign-in: the storage's state, its user,
    // the stored user in the defaults and the access in the keychain.
    EXPECT_FALSE(storage->isConfigured());
    EXPECT_FALSE(storage->user());
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->objectForKey(MPEvernoteCloudStorage::kSharedUserKey).isNull());
    EXPECT_FALSE(platform::cloud::CloudSecrets::secret("Evernote", "127.0.0.1"));
}

// ---- Search

TEST_F(EvernoteStorageTest, SearchesLookForTitlesInTheRootsEveryNotebookOrInOne)
{
    leaveSignedIn();
    makeStorage();
    list(root());
    struct Case {
        std::string folder;
        Lines found;
        std::string notebookPart;
    };
    // The root's search sends no notebook at all, which makes the service look through all of them
    // in one request. The Recipes case finds nothing, yet it still has to send its request and
    // report that it finished.
    const Case cases[] = {
        { "", { "Train times", "Train to the coast" }, "" },
        { "Travel", { "Train times", "Train to the coast" }, "\"notebookGuid\":\"nb-1\"" },
        { "Recipes", {}, "\"notebookGuid\":\"nb-2\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.empty() ? "root" : c.folder);
        sim.resetLog();
        std::shared_ptr<MPEvernoteCloudStorageFolder> folder = c.folder.empty() ? root() : notebook(c.folder);
        auto recorder = std::make_shared<SearchRecorder>();
        folder->setSearchDelegate(recorder);
        folder->searchItemsWithText("train", false);
        ASSERT_TRUE(spinUntil([&] { return recorder->finished == 1; }));
        EXPECT_EQ(names(folder->storageItemsFound()), c.found);
        const auto calls = storeCalls("findNotes");
        ASSERT_EQ(calls.size(), 1u);
        // The text is wrapped as "intitle:*train*", so the title alone is searched and the word
        // may stand anywhere in it, as in "Train to the coast".
        EXPECT_NE(calls[0].find("\"words\":\"intitle:*train*\""), std::string::npos) << calls[0];
        if (c.notebookPart.empty())
            EXPECT_EQ(calls[0].find("notebookGuid"), std::string::npos) << calls[0];
        else
            EXPECT_NE(calls[0].find(c.notebookPart), std::string::npos) << calls[0];
        // By the time the folder hears of the end, the storage must have let go of the search,
        // both as the current one and in its queue.
        EXPECT_FALSE(storage->currentlySearchedContainer());
        EXPECT_TRUE(storage->scheduledSearchFolders().empty());
    }
}

TEST_F(EvernoteStorageTest, OverlappingSearchesEachFillTheirOwnFolder)
{
    leaveSignedIn();
    makeStorage();
    list(root());
    auto travel = notebook("Travel");
    auto recipes = notebook("Recipes");
    // The first search's answer is held until the second's has come.
    sim.queueFault("findNotes", { 500, std::nullopt, "", true });
    auto travelSearch = std::make_shared<SearchRecorder>();
    auto recipesSearch = std::make_shared<SearchRecorder>();
    travel->setSearchDelegate(travelSearch);
    recipes->setSearchDelegate(recipesSearch);
    travel->searchItemsWithText("museum", false);
    // Waits until the Travel request has reached the simulator. Without this the Recipes request
    // might come first and take the queued fault, and the wrong search would be held.
    ASSERT_TRUE(spinUntil([&] { return storeCalls("findNotes").size() == 1; }));
    recipes->searchItemsWithText("bread", false);
    // The second search finishes while the first is still held, so searches do not wait for one
    // another.
    ASSERT_TRUE(spinUntil([&] { return recipesSearch->finished == 1; }));
    EXPECT_EQ(names(recipes->storageItemsFound()), Lines { "Bread" });
    // A held request gets its regular answer once released, whatever status the fault names: the
    // Travel search finds "Museum" despite the 500.
    sim.releaseStalls();
    ASSERT_TRUE(spinUntil([&] { return travelSearch->finished == 1; }));
    EXPECT_EQ(names(travel->storageItemsFound()), Lines { "Museum" });
    // Checked a second time because the late Travel answer must go to the folder that asked, and
    // not replace the newer result in Recipes.
    EXPECT_EQ(names(recipes->storageItemsFound()), Lines { "Bread" });
    EXPECT_TRUE(storage->scheduledSearchFolders().empty());
}

TEST_F(EvernoteStorageTest, AFailedSearchDeliversAnEmptyResult)
{
    leaveSignedIn();
    makeStorage();
    list(root());
    auto travel = notebook("Travel");
    auto search = std::make_shared<SearchRecorder>();
    travel->setSearchDelegate(search);
    sim.queueFault("findNotes", { 500, 1, "", false });
    travel->searchItemsWithText("train", false);
    // A failed search must still report its end, exactly once; otherwise whoever waits for the
    // result would wait forever.
    ASSERT_TRUE(spinUntil([&] { return search->finished == 1; }));
    EXPECT_TRUE(travel->storageItemsFound().empty());
    EXPECT_FALSE(storage->currentlySearchedContainer());
}

// ---- Downloads and refreshes

TEST_F(EvernoteStorageTest, ANoteDownloadsAsAnHTMLPageAndAnAttachmentAsItsBytes)
{
    leaveSignedIn();
    makeStorage();
    list(root());
    auto travel = notebook("Travel");
    // Notes become children only when their notebook is listed, so childWithName would find
    // nothing without this step.
    list(travel);
    auto hotel = std::dynamic_pointer_cast<MPEvernote>(travel->childWithName("Hotel booking"));
    ASSERT_TRUE(hotel);
    EXPECT_EQ(list(hotel)->events, Lines { "finish" });
    ASSERT_TRUE(hotel->downloadedFilePath());
    EXPECT_TRUE(hotel->downloadedFilePath()->ends_with(".html")) << *hotel->downloadedFilePath();
    // The library's page: the text, the attachment by name, the picture
    // from a file beside the page.
    const std::string page = readFile(*hotel->downloadedFilePath());
    EXPECT_NE(page.find("Room 12"), std::string::npos) << page;
    EXPECT_NE(page.find("booking.pdf"), std::string::npos) << page;
    // The pictures lie in a folder named after the page plus "_files", each under its MD5 hash.
    // The page refers to them by a relative path, which is why only the file name is used here and
    // the full path in the check on disk below.
    const std::string picture = std::filesystem::path(*hotel->downloadedFilePath()).filename().string() + "_files/" + EvernoteSimulator::md5Hex("png");
    EXPECT_NE(page.find(picture), std::string::npos) << page;
    EXPECT_EQ(readFile(*hotel->downloadedFilePath() + "_files/" + EvernoteSimulator::md5Hex("png")), "png");
    const auto getNote = storeCalls("getNote");
    ASSERT_EQ(getNote.size(), 1u);
    // One request fetches the text together with the attachments' bytes, so the picture beside the
    // page needs no call of its own.
    EXPECT_NE(getNote[0].find("\"withResourcesData\":true"), std::string::npos) << getNote[0];

    auto attachments = hotel->attachmentsContainer();
    ASSERT_TRUE(attachments);
    // The attachment is an item of its own, found by its file name, and it goes through the same
    // download call as a note.
    auto booking = std::dynamic_pointer_cast<MPEvernoteCloudStorageFile>(attachments->childWithName("booking.pdf"));
    ASSERT_TRUE(booking);
    EXPECT_EQ(list(booking)->events, Lines { "finish" });
    ASSERT_TRUE(booking->downloadedFilePath());
    EXPECT_TRUE(booking->downloadedFilePath()->ends_with(".pdf")) << *booking->downloadedFilePath();
    EXPECT_EQ(readFile(*booking->downloadedFilePath()), "%PDF-1.4 booking");
}

TEST_F(EvernoteStorageTest, TheFileWritingWorkersKeepNoItemOnceTheyHandTheFileBack)
{
    leaveSignedIn();
    makeStorage();
    list(root());
    auto travel = notebook("Travel");
    list(travel);
    auto hotel = std::dynamic_pointer_cast<MPEvernote>(travel->childWithName("Hotel booking"));
    ASSERT_TRUE(hotel);
    // A weak pointer watches the note without keeping it alive, so expired() tells whether anyone
    // else still does.
    std::weak_ptr<MPEvernote> weakHotel = hotel;
    std::shared_ptr<MPEvernoteCloudStorageFile> booking;
    {
        // The note's page: the worker that writes it stays right after
        // handing the outcome back.
        platform::testing::HandOffHold hold("MPEvernoteCloudStorage.cpp");
        EXPECT_EQ(list(hotel)->events, Lines { "finish" });
        // Makes sure the worker is still there when the note is let go. If it had already ended,
        // the check below would pass even for a worker that keeps the note.
        ASSERT_TRUE(hold.waitUntilHeld());
        auto attachments = hotel->attachmentsContainer();
        ASSERT_TRUE(attachments);
        // Taken out before the note goes, because the second half of the test needs the attachment
        // without its note.
        booking = std::dynamic_pointer_cast<MPEvernoteCloudStorageFile>(attachments->childWithName("booking.pdf"));
        // The note leaves its notebook: let go here, it goes here.
        travel->removeChildren();
        // The notebook has just dropped the note and this was the test's own reference, so a note
        // still alive here would have to be held by someone else, such as the waiting worker.
        hotel.reset();
        EXPECT_TRUE(weakHotel.expired());
    }
    ASSERT_TRUE(booking);
    std::weak_ptr<MPEvernoteCloudStorageFile> weakBooking = booking;
    // The first hold ended with its block and let that worker go on. This one catches the worker
    // that writes the attachment.
    platform::testing::HandOffHold hold("MPEvernoteCloudStorage.cpp");
    EXPECT_EQ(list(booking)->events, Lines { "finish" });
    ASSERT_TRUE(hold.waitUntilHeld());
    booking.reset();
    EXPECT_TRUE(weakBooking.expired());
}

TEST_F(EvernoteStorageTest, ANoteWhoseENMLCannotBeConvertedFailsItsDownload)
{
    leaveSignedIn();
    makeStorage();
    list(root());
    auto travel = notebook("Travel");
    list(travel);
    // Stands in for the conversion and answers at once, inside the call. The error is expected to
    // reach the note with its domain and code unchanged.
    MPEvernoteCloudStorage::setNoteConverter([](const evernote::Note&, std::function<void(platform::Result<std::string>)> done) {
        done(platform::Error("ENMLConversion", 7));
    });
    auto train = std::dynamic_pointer_cast<MPEvernote>(travel->childWithName("Train times"));
    ASSERT_TRUE(train);
    EXPECT_EQ(list(train)->events, Lines { "fail ENMLConversion 7" });
    // A failed conversion must leave no path behind, or the note would look downloaded.
    EXPECT_FALSE(train->downloadedFilePath());
    // The queue goes on.
    MPEvernoteCloudStorage::setNoteConverter(nullptr);
    // A null converter brings the regular one back. The same note then downloads, so the earlier
    // failure has blocked neither the note nor the queue.
    EXPECT_EQ(list(train)->events, Lines { "finish" });
}

TEST_F(EvernoteStorageTest, ARefreshDownloadsAgainOnlyANoteThatChanged)
{
    leaveSignedIn();
    makeStorage();
    list(root());
    auto travel = notebook("Travel");
    list(travel);
    auto train = std::dynamic_pointer_cast<MPEvernote>(travel->childWithName("Train times"));
    ASSERT_TRUE(train);
    // The note has to be downloaded once first, so that the refresh has an earlier state to
    // compare with.
    list(train);

    sim.resetLog();
    train->reloadMetadata();
    // Waits for the request and for an empty update queue, so the refresh is over before the calls
    // are counted.
    ASSERT_TRUE(spinUntil([&] { return !storage->currentlyUpdatingItem() && storage->scheduledUpdatingItems().empty() && storeCalls("getNote").size() == 1; }));
    EXPECT_NE(storeCalls("getNote")[0].find("\"withResourcesData\":false"), std::string::npos);
    EXPECT_TRUE(spinUntil([&] { return !storage->currentlyDownloadedItem(); }));
    // Still one call: the refresh asked for the note without its attachments' bytes, saw no change
    // and started no download.
    EXPECT_EQ(storeCalls("getNote").size(), 1u);

    // A later update time than the 1'700'000'000'000 set at the start, so the note now counts as
    // changed.
    sim.setNoteUpdated("n-1", 1'800'000'000'000);
    sim.resetLog();
    train->reloadMetadata();
    // A changed note costs two calls: the light one without attachment data that notices the
    // change, then the full download.
    ASSERT_TRUE(spinUntil([&] { return storeCalls("getNote").size() == 2; }));
    const auto calls = storeCalls("getNote");
    EXPECT_NE(calls[1].find("\"withResourcesData\":true"), std::string::npos) << calls[1];
    ASSERT_TRUE(spinUntil([&] { return !storage->currentlyDownloadedItem(); }));
    // The service counts in milliseconds and Date in seconds, so 1'800'000'000'000 becomes
    // 1'800'000'000.
    EXPECT_EQ(train->modificationDate(), platform::Date(1'800'000'000.0));
}

TEST_F(EvernoteStorageTest, CancellingTheCurrentDownloadPopsItOnceAndItsAnswerChangesNothing)
{
    leaveSignedIn();
    makeStorage();
    list(root());
    auto travel = notebook("Travel");
    list(travel);
    auto train = std::dynamic_pointer_cast<MPEvernote>(travel->childWithName("Train times"));
    auto museum = std::dynamic_pointer_cast<MPEvernote>(travel->childWithName("Museum"));
    auto trainEvents = std::make_shared<ItemRecorder>();
    train->setDelegate(trainEvents);
    // Holds the answer back so that the download is still running when it is cancelled.
    sim.queueFault("getNote", { 500, std::nullopt, "", true });
    storage->downloadItem(train);
    // Cancelling any earlier might stop the download before its request was sent, and there would
    // be no late answer to test.
    ASSERT_TRUE(spinUntil([&] { return storeCalls("getNote").size() == 1; }));
    storage->cancelItemDownloading(train);
    EXPECT_FALSE(storage->currentlyDownloadedItem());
    // Another note downloads while the first answer is still held, so the cancelled download no
    // longer occupies the queue.
    auto museumEvents = list(museum);
    EXPECT_EQ(museumEvents->events, Lines { "finish" });
    sim.releaseStalls();
    EXPECT_TRUE(spinUntil([&] { return !storage->currentlyDownloadedItem(); }));
    // A cancelled item hears nothing at all, neither an end nor a failure, even after its answer
    // has been released.
    EXPECT_TRUE(trainEvents->events.empty());
}

// ---- Upload through the storage's own wiring

TEST_F(EvernoteStorageTest, SharingThreeDocumentsMakesOneNoteOfThem)
{
    leaveSignedIn();
    makeStorage();
    const std::string documents = platform::Container::documentsDirectory();
    for (const char* name : { "a.pdf", "b.txt", "c.png" })
        documents_storage_testing::writeFile(documents + "/" + name, std::string("bytes of ") + name);
    auto folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    MPStorageItems batch;
    for (const char* name : { "a.pdf", "b.txt", "c.png" })
        batch.push_back(folder->childWithName(name));
    auto issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();
    storage->uploadDocumentItems(batch, issuer);
    ASSERT_TRUE(spinUntil([&] { return !storage->currentlyUploadedItem(); }));
    std::vector<EvernoteSimulator::Note> made;
    // The simulator's log and notes also cover the fixture's own five; a guid starting with
    // "n-new-" marks the ones made through createNote.
    for (const auto& note : sim.notes())
        if (note.guid.rfind("n-new-", 0) == 0)
            made.push_back(note);
    ASSERT_EQ(made.size(), 1u);
    // Three documents shared in one batch become three attachments of a single note, made by one
    // call, and not three notes.
    EXPECT_EQ(made[0].resources.size(), 3u);
    EXPECT_EQ(storeCalls("createNote").size(), 1u);
}

// ---- Sign-in

class EvernoteSignInTest : public EvernoteStorageTest {
protected:
    // The base class must come first: it starts the simulator and installs the settings the
    // storage is made with. No signed-in state is left here, so these tests begin signed out.
    void SetUp() override
    {
        EvernoteStorageTest::SetUp();
        issuer->root = stage.root;
        makeStorage();
    }
    void TearDown() override
    {
        // The opener may refer to local variables of a test that has already ended, so it is
        // removed before anything else.
        platform::Application::sharedApplication()->setURLOpener(nullptr);
        EvernoteStorageTest::TearDown();
    }
    // The library's web screen, once it shows the authorisation page's address.
    std::shared_ptr<MPEvernoteAuthViewController> webScreen()
    {
        // Looks again on each turn of the run loop, since the loading screen may be presented
        // first; anything that is not the web screen fails the cast and the wait goes on. After a
        // timeout the result may be null, so callers check it.
        std::shared_ptr<MPEvernoteAuthViewController> screen;
        spinUntil([&] {
            auto* navigation = dynamic_cast<platform::NavigationController*>(stage.root->presentedViewController());
            if (navigation && !navigation->viewControllers().empty())
                screen = std::dynamic_pointer_cast<MPEvernoteAuthViewController>(navigation->viewControllers().front());
            return screen && screen->authorizationURL();
        });
        return screen;
    }
    // Reads the temporary token from the page's address, which must already be set: webScreen
    // waits for it. Without the parameter the result is empty.
    static std::string temporaryToken(const MPEvernoteAuthViewController& screen)
    {
        for (const auto& item : screen.authorizationURL()->queryItems())
            if (item.name == "oauth_token")
                return item.value.value_or("");
        return {};
    }
    // The page redirects to the callback (the engine asks the screen).
    static bool redirect(MPEvernoteAuthViewController& screen, const std::string& url)
    {
        // False means the screen kept the address for itself and the web view must not load it,
        // which is what a callback should lead to.
        return screen.shouldStartLoad(*screen.webView(), platform::WebRequest(url), platform::WebViewNavigationType::Other);
    }
    // The title comes from the alert's controller if there is one, else from the alert itself. An
    // empty string means that no alert is up.
    std::string alertTitle() const
    {
        if (auto controller = storage->alertController())
            return controller->title();
        return storage->alert() ? storage->alert()->title() : std::string();
    }
    // Asks the defaults and not the storage, to see what the next start would find.
    bool storedUser() const
    {
        return !platform::UserDefaults::standardUserDefaults()->objectForKey(MPEvernoteCloudStorage::kSharedUserKey).isNull();
    }

    ui_testing::MainWindowStage stage;
    std::shared_ptr<cloud_storage_testing::RecordingIssuer> issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();
};

TEST_F(EvernoteSignInTest, ApprovingOnTheServicesPageSignsTheUserIn)
{
    storage->configureWithIssuer(issuer);
    auto screen = webScreen();
    ASSERT_TRUE(screen);
    const std::string token = temporaryToken(*screen);
    ASSERT_FALSE(token.empty());
    // Plays the user's part on the service's page. True approves and false declines, and either
    // way the answer is the address the page would redirect to.
    const std::string callback = sim.authorize(token, true);
    ASSERT_TRUE(callback.starts_with("en-sample-notes-0000://response?")) << callback;
    EXPECT_FALSE(redirect(*screen, callback));
    ASSERT_TRUE(spinUntil([&] { return storage->isConfigured(); }));
    EXPECT_EQ(storage->user()->userName, EvernoteSimulator::kUserName);
    EXPECT_TRUE(storedUser());
    EXPECT_TRUE(platform::cloud::CloudSecrets::secret("Evernote", "127.0.0.1").has_value());
    // The library closed its screens (the loading one, then the web one).
    EXPECT_EQ(issuer->notices, (Lines { "start", "dismiss animated", "dismiss animated", "finish" }));
    EXPECT_FALSE(storage->configurationStarted());
    EXPECT_EQ(alertTitle(), "");
    // The window is locked while the sign-in runs, and it has to accept input again once all is
    // done.
    EXPECT_TRUE(spinUntil([&] { return stage.window->isUserInteractionEnabled(); }));
    // Temporary credentials, the token, then the user.
    const auto log = sim.log();
    // Fatal, because the next check reads the first entry of the log.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "POST /oauth");
    EXPECT_TRUE(std::find(log.begin(), log.end(), "getUser {}") != log.end());
    // The store works with the access the sign-in got.
    EXPECT_EQ(list(root())->events, Lines { "finish" });
}

TEST_F(EvernoteSignInTest, DecliningOrCancellingEndsTheSignInWithoutAnAlert)
{
    // Both ways run on the same storage and issuer, so the second round also shows that the first
    // left nothing behind that stops a new sign-in.
    for (const bool useCancelButton : { false, true }) {
        SCOPED_TRACE(useCancelButton ? "cancel button" : "declined on the page");
        issuer->notices.clear();
        storage->configureWithIssuer(issuer);
        auto screen = webScreen();
        ASSERT_TRUE(screen);
        if (useCancelButton)
            screen->cancel();
        else
            EXPECT_FALSE(redirect(*screen, sim.authorize(temporaryToken(*screen), false)));
        // The storage and the library's session each keep their own running state, and both must
        // have ended before the results are read.
        ASSERT_TRUE(spinUntil([&] { return !storage->configurationStarted() && !storage->session()->isAuthenticating(); }));
        EXPECT_FALSE(storage->isConfigured());
        EXPECT_FALSE(storedUser());
        EXPECT_EQ(alertTitle(), "");
        ASSERT_FALSE(issuer->notices.empty());
        EXPECT_EQ(issuer->notices.front(), "start");
        EXPECT_EQ(issuer->notices.back(), "cancel");
        // Declining and closing the screen could each report the cancel, but the issuer must hear
        // it only once.
        EXPECT_EQ(std::count(issuer->notices.begin(), issuer->notices.end(), "cancel"), 1);
        EXPECT_FALSE(storage->configureIssuer());
        // The old screen must be gone before the next round, or webScreen could find it and take
        // its outdated token.
        ASSERT_TRUE(spinUntil([&] { return !stage.root->presentedViewController(); }));
    }
}

TEST_F(EvernoteSignInTest, OnlyTheRunningSignInsOwnCallbackIsTaken)
{
    storage->configureWithIssuer(issuer);
    auto screen = webScreen();
    ASSERT_TRUE(screen);
    const std::string token = temporaryToken(*screen);
    const std::string callback = sim.authorize(token, true);
    // The real verifier goes into each forged address, so the only thing wrong with each is the
    // one its case names.
    const std::string verifier = callback.substr(callback.find("oauth_verifier="));
    struct Case {
        const char* name;
        std::string url;
    };
    const Case forged[] = {
        { "another scheme", "en-other-key-0000://response?oauth_token=" + token + "&" + verifier },
        { "no token", "en-sample-notes-0000://response?" + verifier },
        { "another token", "en-sample-notes-0000://response?oauth_token=T-forged&" + verifier },
    };
    for (const auto& c : forged) {
        SCOPED_TRACE(c.name);
        // A refused address must also leave the running sign-in untouched, otherwise any stray
        // callback could end it.
        EXPECT_FALSE(storage->handleURL(*platform::URL::parse(c.url)));
        EXPECT_TRUE(storage->configurationStarted());
    }
    EXPECT_TRUE(storage->handleURL(*platform::URL::parse(callback)));
    // Once only.
    EXPECT_FALSE(storage->handleURL(*platform::URL::parse(callback)));
    ASSERT_TRUE(spinUntil([&] { return storage->isConfigured(); }));
    // After the sign-in, a callback belongs to none.
    EXPECT_FALSE(storage->handleURL(*platform::URL::parse(callback)));
}

TEST_F(EvernoteSignInTest, AFailedSignInShowsTheAlertAndItsDismissalSignsTheSessionOut)
{
    // Makes the very first request of the sign-in fail, so no web screen is needed here.
    sim.queueFault("oauth", { 503, std::nullopt, "busy", false });
    storage->configureWithIssuer(issuer);
    ASSERT_TRUE(spinUntil([&] { return !alertTitle().empty(); }));
    EXPECT_EQ(alertTitle(), platform::localized("cCouldNotLoginToEvernote"));
    // The sign-in already counts as ended while the alert is still up, and no user has been
    // stored.
    EXPECT_FALSE(storage->configurationStarted());
    EXPECT_FALSE(storedUser());
    auto controller = storage->alertController();
    ASSERT_TRUE(controller);
    // Closing the alert is part of the sign-out: only after it is the session expected to be
    // unauthenticated.
    controller->choose(controller->actions().front());
    ASSERT_TRUE(spinUntil([&] { return !storage->alertController(); }));
    EXPECT_FALSE(storage->isConfigured());
    EXPECT_FALSE(storage->session()->isAuthenticated());
}

TEST_F(EvernoteSignInTest, TheEvernoteApplicationTakesTheSignInWhenItCountsAsInstalled)
{
    // This setting alone makes the application count as installed, so the sign-in opens an address
    // instead of showing the web screen.
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(true), "MPEvernoteAppInstalled");
    std::vector<std::string> opened;
    platform::Application::sharedApplication()->setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        // True reports that the address was opened, so the sign-in goes on to wait for the
        // application's answer.
        return true;
    });
    storage->configureWithIssuer(issuer);
    ASSERT_TRUE(spinUntil([&] { return !opened.empty(); }));
    ASSERT_TRUE(opened[0].starts_with("en-application://authorize?oauth_token=T-")) << opened[0];
    EXPECT_NE(opened[0].find("callback=en-sample-notes-0000"), std::string::npos) << opened[0];
    // Set while the user is sent to the other application, and cleared again once the sign-in is
    // complete, as checked at the end.
    EXPECT_TRUE(storage->waitingForMoveToBackground());
    // The application answers through the shell's URL handling.
    auto url = *platform::URL::parse(opened[0]);
    std::string token;
    for (const auto& item : url.queryItems())
        if (item.name == "oauth_token")
            token = item.value.value_or("");
    // The token from the opened address is approved in the simulator, and the resulting callback
    // is handed straight to the storage, with no web screen in between.
    EXPECT_TRUE(storage->handleURL(*platform::URL::parse(sim.authorize(token, true))));
    ASSERT_TRUE(spinUntil([&] { return storage->isConfigured(); }));
    EXPECT_FALSE(storage->waitingForMoveToBackground());
    EXPECT_TRUE(storedUser());
}

} // namespace evernote_storage_test
