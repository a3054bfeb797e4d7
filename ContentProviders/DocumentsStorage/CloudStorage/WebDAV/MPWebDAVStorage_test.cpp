// The WebDAV storage without a server: instance numbers and registry
// entries at start-up, the saved list (damaged values included), identity,
// errors and invalidation, the answers to listings, downloads, metadata
// reloads and uploads (the client's reports given by the test), the name
// search over a folder refilled while it runs, and the sign-in's failures
// through the configuration form.

#include <gtest/gtest.h>

#include <map>

#include "ContentProviders/DocumentsStorage/CloudStorage/AccountsTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccount.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVClient.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVCredentialStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorageFolder.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/HandOffHold.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/Keychain.h"

namespace webdav_storage_test {

using platform::localized;

// The address ends in a slash and its path is the prefix of the hrefs in the listings below, so
// "/files/report.pdf" names a child of the root. It gives no port, which makes storeLogin fall
// back to 443.
constexpr const char* kServer = "https://dav.example.com/files/";

// A storage whose transfers are recorded instead of sent.
class RecordingStorage : public MPWebDAVStorage {
public:
    using MPWebDAVStorage::MPWebDAVStorage;
    // The three overrides replace the sending step alone. The queues of the base class still run,
    // so an item stays the current one until a test reports an answer through a DAVClient callback
    // or pops it.
    void downloadMetadataForItem(const std::shared_ptr<MPCloudStorageFolder>& folder) override { calls.push_back("list " + folder->URL().absoluteString()); }
    void downloadFile(const std::shared_ptr<MPCloudStorageFile>& file, const std::string&) override { calls.push_back("download " + file->name()); }
    void updateMetadataForFile(const std::shared_ptr<MPCloudStorageItem>& file) override { calls.push_back("check " + file->name()); }
    using MPWebDAVStorage::GANLabelName;
    using MPWebDAVStorage::validateHostReachability;
    // One entry per transfer, in the order asked for, such as "check report.pdf". Tests compare
    // the whole vector, so an extra transfer fails them just as a missing one does.
    std::vector<std::string> calls;
};

// A multistatus of one response with one propstat.
std::shared_ptr<MPWebDAVOMMultistatus> metadata(const std::string& href, const std::string& status, const std::string& lastModified)
{
    // The arguments go into the XML without escaping, so they must hold no "<" or "&".
    std::string xml = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>";
    xml += href;
    xml += "</D:href><D:propstat><D:prop><D:getlastmodified>";
    xml += lastModified;
    // The length is the same in each answer, so two answers for one file can differ in nothing but
    // date and status.
    xml += "</D:getlastmodified><D:getcontentlength>10</D:getcontentlength></D:prop><D:status>HTTP/1.1 ";
    xml += status;
    // The status belongs to the propstat, not to the whole response. With "404 Not Found" the date
    // is still in the text but counts as a property the server could not give.
    xml += "</D:status></D:propstat></D:response></D:multistatus>";
    return MPWebDAVOMMultistatus::multistatusWithXMLData(platform::Data(xml.begin(), xml.end()));
}

// The saved list, the logins, the registry and the analytics sink are shared by the whole process,
// so each test must start from a known state and put it back. The helpers below build the state of
// an earlier run out of the same calls the program uses.
class WebDAVStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud_storage_testing::setNetwork(true);
        // The keychain is a file in the temporary container, so the logins of a test stay out of
        // the real one. It is put in place before the shared credential storage is reset, so
        // whatever that storage reads next comes from the test's file.
        m_keychain = platform::Keychain::fileStore(m_container.file("keychain"));
        MPWebDAVCredentialStorage::setKeychainForTesting(m_keychain.get());
        MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting();
        MPWebDAVStorage::resetForTesting();
    }
    void TearDown() override
    {
        // The loop runs over a copy of the identifiers, so removing entries does not disturb a
        // walk through the registry itself.
        for (const auto& identifier : registeredWebDAV())
            MPAccountProvidersRegistry::unregisterAccountIdentifier(identifier);
        MPAccountProvidersRegistry::updateRegisteredAccounts();
        MPWebDAVStorage::resetForTesting();
        MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting();
        // The credential storage holds a plain pointer to the keychain. It is cleared here because
        // the fixture, which owns the keychain, is about to go.
        MPWebDAVCredentialStorage::setKeychainForTesting(nullptr);
        // The sink set by recordEvents captures the fixture. Left in place, it would be called
        // with a dangling pointer by the next test that causes an event.
        MPDocumentsStorageAnalytics::setScreensSink({});
    }
    // Nothing saved: no list, no logins, nothing registered.
    void emptyContainer()
    {
        // Lets a test with several cases start each from nothing. The keys are removed after the
        // tear-down and before the new set-up, so nothing can read the old values back. The
        // tear-down has also cleared the keychain pointer by the time the set-up replaces the
        // keychain object.
        TearDown();
        for (const char* key : { MPWebDAVStorage::kFavouritesKey, MPWebDAVCredentialStorage::kCredentialsKey, MPWebDAVCredentialStorage::kProtectionSpacesKey })
            platform::UserDefaults::standardUserDefaults()->removeObjectForKey(key);
        SetUp();
    }
    // The WebDAV entries of the registry, in identifier order.
    static std::vector<std::string> registeredWebDAV()
    {
        // The prefix test picks out entries such as "KELWebdavCloudStorage_0" and leaves other
        // providers alone. The tests stay below ten entries, so text order and number order agree.
        std::vector<std::string> found;
        for (const auto& [identifier, providerClass] : MPAccountProvidersRegistry::registeredAccountProvidersClasses())
            if (identifier.starts_with(MPWebDAVStorage::kClassIdentifier))
                found.push_back(identifier);
        return found;
    }
    // A login the server accepted for the repository, as the client stores it.
    static void storeLogin(const std::string& repository, const std::string& user, const std::string& password)
    {
        // The address must parse and have a host, as both results are dereferenced unchecked.
        const auto url = *platform::URL::parse(repository);
        const std::string scheme = url.scheme();
        const int port = url.port().value_or(scheme == "https" ? 443 : 80);
        // Host, port, scheme and path all come from the address, so the login is found again just
        // for a storage whose address agrees with it. Pass the address in the form the storage
        // keeps, with the closing slash.
        auto space = MPWebDAVProtectionSpace::protectionSpaceWithHost(*url.host(), static_cast<std::uint16_t>(port), scheme, "Files",
            MPWebDAVProtectionSpace::kMethodBasic, url.path());
        MPWebDAVCredentialStorage::sharedCredentialStorage().setCredential(std::make_shared<MPCloudStorageCredential>(user, password), space);
    }
    // The list as an earlier run saved it; this run numbers from 0 again.
    static void saveList(const std::vector<std::pair<std::string, std::string>>& storages)
    {
        // Each storage made here uses up an instance number. For two storages these are 0 and 1,
        // and the reset below gives them back, so the storages read from the saved list get 0 and
        // 1 again.
        for (const auto& [name, url] : storages)
            MPWebDAVStorage::favouriteCloudStorages().push_back(std::make_shared<MPWebDAVStorage>(name, platform::URL::parse(url)));
        // The save must come before the reset, which drops the list held in memory. It also runs
        // for an empty list.
        MPWebDAVStorage::saveFavouriteCloudStorages();
        MPWebDAVStorage::resetForTesting();
        MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting();
    }
    // Stores the login first and then makes a storage on the same address, which is what makes
    // isConfigured true. The storage takes the next free instance number, and it is neither in the
    // saved list nor in the registry until a test puts it there.
    std::shared_ptr<RecordingStorage> configuredStorage()
    {
        storeLogin(kServer, "ann", "secret");
        auto made = std::make_shared<RecordingStorage>(std::string("Home"), platform::URL::parse(kServer));
        EXPECT_TRUE(made->isConfigured());
        return made;
    }
    // Events end up in the events member as "category/action", with "-" for a missing action. Call
    // it before the step under test, since earlier events are not kept for it.
    void recordEvents()
    {
        platform::UserDefaults::standardUserDefaults()->setBool(true, "MPGANEnable");
        MPDocumentsStorageAnalytics::setScreensSink({ [this](const std::string& category, const std::optional<std::string>& action) {
                                                         events.push_back(category + "/" + action.value_or("-"));
                                                     },
            {} });
    }

    // Declared before the keychain so that it is destroyed after it: the keychain's file lies in
    // this folder.
    platform::testing::TemporaryContainer m_container;
    std::unique_ptr<platform::Keychain> m_keychain;
    // Filled by the sink from recordEvents, and empty in tests that do not call it.
    std::vector<std::string> events;
};

// Each case plays an earlier run with saveList and storeLogin and then starts up. A storage is
// listed because it was saved, but it is registered because it also has a login. One more entry,
// numbered after the whole list, stands ready for a new server.
TEST_F(WebDAVStorage, StartUpRegistersTheConfiguredSavedStoragesThenTheEntryForANewOne)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> saved;
        std::vector<std::string> logins; // repositories with a stored login
        // Counts storages without a login too, so it can be larger than the number of saved
        // storages that are registered.
        std::size_t listed;
        std::vector<std::string> registered;
    };
    // In the last case Home takes number 0 when the list is read, although it has no login. It is
    // therefore missing from the registry, and Work and the new entry are 1 and 2, not 0 and 1.
    const Case cases[] = {
        { "first launch", {}, {}, 0, { "KELWebdavCloudStorage_0" } },
        { "two saved storages with logins", { { "Home", "https://dav.example.com/files/" }, { "Work", "http://work.example.com:8080/dav/" } },
            { "https://dav.example.com/files/", "http://work.example.com:8080/dav/" }, 2,
            { "KELWebdavCloudStorage_0", "KELWebdavCloudStorage_1", "KELWebdavCloudStorage_2" } },
        { "a saved storage whose login is gone", { { "Home", "https://dav.example.com/files/" }, { "Work", "http://work.example.com:8080/dav/" } },
            { "http://work.example.com:8080/dav/" }, 2, { "KELWebdavCloudStorage_1", "KELWebdavCloudStorage_2" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the registry entries, logins and numbers of the case before would count
        // towards this one.
        emptyContainer();
        saveList(c.saved);
        for (const auto& repository : c.logins)
            storeLogin(repository, "ann", "secret");
        MPWebDAVStorage::registerAtStartup();
        EXPECT_EQ(MPWebDAVStorage::favouriteCloudStorages().size(), c.listed);
        EXPECT_EQ(registeredWebDAV(), c.registered);
        // The saved storages took the first numbers, in list order.
        for (std::size_t i = 0; i < MPWebDAVStorage::favouriteCloudStorages().size(); ++i)
            EXPECT_EQ(MPWebDAVStorage::favouriteCloudStorages()[i]->instanceIdentifier(), static_cast<long>(i));
        // The registry makes the unconfigured entry from the class: no name, no address.
        auto entry = std::dynamic_pointer_cast<MPWebDAVStorage>(MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier(c.registered.back()));
        ASSERT_TRUE(entry);
        // The number an object draws when it is made has to match the identifier it was registered
        // under. With two saved storages, 0 and 1 are taken, so the object made here must draw 2.
        EXPECT_EQ(entry->registryIdentifier(), c.registered.back());
        EXPECT_FALSE(entry->isConfigured());
        EXPECT_EQ(entry->providerName(), "");
        EXPECT_FALSE(entry->storageURL());
    }
}

// The list tells storages apart by object, not by name and address. The test adds, removes, looks
// at the saved form, and then reads the list back as a new run would.
TEST_F(WebDAVStorage, TheSavedListKeepsNameAndAddressOnceEach)
{
    auto home = std::make_shared<MPWebDAVStorage>(std::string("Home"), platform::URL::parse(kServer));
    auto work = std::make_shared<MPWebDAVStorage>(std::string("Work"), platform::URL::parse("http://work.example.com:8080/dav/"));
    MPWebDAVStorage::addFavouriteCloudStorage(home);
    MPWebDAVStorage::addFavouriteCloudStorage(work);
    MPWebDAVStorage::addFavouriteCloudStorage(home);
    // Another object with the same values is another storage.
    MPWebDAVStorage::addFavouriteCloudStorage(std::make_shared<MPWebDAVStorage>(std::string("Home"), platform::URL::parse(kServer)));
    // Home, Work and the second Home object. Adding the first Home again changed nothing.
    EXPECT_EQ(MPWebDAVStorage::favouriteCloudStorages().size(), 3u);
    // The list is the last owner of this copy, so the pointer must not be used after the call. The
    // null in the next call matches no storage, which the count of two in the archive confirms.
    MPWebDAVStorage::removeFavouriteCloudStorage(MPWebDAVStorage::favouriteCloudStorages().back().get());
    MPWebDAVStorage::removeFavouriteCloudStorage(nullptr);

    // The default holds a keyed archive of the list: each storage by its two keys.
    auto data = platform::UserDefaults::standardUserDefaults()->dataForKey(MPWebDAVStorage::kFavouritesKey);
    ASSERT_TRUE(data);
    auto value = platform::KeyedUnarchiver::unarchiveValueWithData(*data);
    ASSERT_TRUE(value);
    ASSERT_TRUE(value->asArray());
    ASSERT_EQ(value->asArray()->size(), 2u);
    // A coder that notes the key of each value and drops the value itself. It overrides an encode
    // method for each kind, so a field saved under another type would still show up.
    struct Keys : platform::Coder {
        void encodeBool(bool, std::string_view key) override { keys.emplace_back(key); }
        void encodeInt(std::int64_t, std::string_view key) override { keys.emplace_back(key); }
        void encodeDouble(double, std::string_view key) override { keys.emplace_back(key); }
        void encodeString(std::string_view, std::string_view key) override { keys.emplace_back(key); }
        void encodeData(const platform::Data&, std::string_view key) override { keys.emplace_back(key); }
        void encodeDate(platform::Date, std::string_view key) override { keys.emplace_back(key); }
        void encodeValue(const platform::Value&, std::string_view key) override { keys.emplace_back(key); }
        void encodeObject(const std::shared_ptr<platform::Object>&, std::string_view key) override { keys.emplace_back(key); }
        std::vector<std::string> keys;
    } keys;
    home->encode(keys);
    // These names are the format on disk: after a rename, lists saved by an earlier run could no
    // longer be read. The comparison also shows that neither the login nor the instance number is
    // written to the list.
    EXPECT_EQ(keys.keys, (std::vector<std::string> { "storageName", "storageURL" }));

    // The next run reads the same list back, numbered afresh.
    MPWebDAVStorage::resetForTesting();
    // The first call after the reset reads the list from the defaults. The reference points into
    // the shared list, so it must not be used after another reset.
    const auto& again = MPWebDAVStorage::favouriteCloudStorages();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0]->storageName(), "Home");
    EXPECT_EQ(again[0]->storageURL()->absoluteString(), kServer);
    EXPECT_EQ(again[0]->instanceIdentifier(), 0);
    EXPECT_EQ(again[1]->storageName(), "Work");
    EXPECT_EQ(again[1]->instanceIdentifier(), 1);
    // Asked last, because reading the list is what hands out 0 and 1.
    EXPECT_EQ(MPWebDAVStorage::nextInstanceIdentifier(), 2);
}

// Whatever is wrong with the saved value, the result must be an empty list and one message, and
// the storage must still be able to save a new list.
TEST_F(WebDAVStorage, ADamagedSavedListStartsEmptyAndSaysSoOnce)
{
    // Wraps a root value in a well-formed archive, so the last two cases get past the unarchiving
    // and fail on what the archive holds.
    const auto archived = [](const platform::Value& root) { return platform::Value(*platform::KeyedArchiver::archivedDataWithRootValue(root)); };
    // The cases fail at successive stages: a default of the wrong type, data that starts like a
    // binary property list and then breaks off, an archive whose root is a string, and a list
    // whose element is an object of another class.
    const std::pair<const char*, platform::Value> cases[] = {
        { "not data", platform::Value("a list") },
        { "not an archive", platform::Value(platform::Data { 'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3 }) },
        { "an archive of no list", archived(platform::Value("Home")) },
        { "a list of something else", archived(platform::Value::array({ platform::Value(std::shared_ptr<platform::Object>(
                                           std::make_shared<MPCloudStorageCredential>("ann", ""))) })) },
    };
    for (const auto& [what, value] : cases) {
        SCOPED_TRACE(what);
        // The good list saved at the end of the round before is still in memory, and the damaged
        // value would not be read without this reset.
        MPWebDAVStorage::resetForTesting();
        ASSERT_TRUE(platform::UserDefaults::standardUserDefaults()->setObject(value, MPWebDAVStorage::kFavouritesKey));
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(MPWebDAVStorage::favouriteCloudStorages().empty());
        // Asked a second time on purpose: the failed read must be remembered, or each access would
        // repeat the message.
        EXPECT_TRUE(MPWebDAVStorage::favouriteCloudStorages().empty());
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("FavouriteWebDAVStorages"), std::string::npos) << said;
        // The first and the last place of the text are the same, so it was written exactly once.
        // The check before it rules out that both are "not found".
        EXPECT_EQ(said.find("FavouriteWebDAVStorages"), said.rfind("FavouriteWebDAVStorages")) << said;
        // The next save replaces it with a good list.
        MPWebDAVStorage::addFavouriteCloudStorage(std::make_shared<MPWebDAVStorage>(std::string("Home"), platform::URL::parse(kServer)));
        MPWebDAVStorage::resetForTesting();
        // The reset dropped the copy in memory, so the one storage counted here must have come
        // from the defaults, where the damaged value was.
        EXPECT_EQ(MPWebDAVStorage::favouriteCloudStorages().size(), 1u);
    }
}

TEST_F(WebDAVStorage, IdentityAndAccountRecord)
{
    // Made without name or address, like the entry for a new server. As the first storage of the
    // test it takes number 0.
    auto entry = std::make_shared<RecordingStorage>();
    EXPECT_EQ(entry->identifier(), "KELWebdavCloudStorage");
    EXPECT_EQ(entry->registryIdentifier(), "KELWebdavCloudStorage_0");
    EXPECT_EQ(entry->GANLabelName(), "WebDAV");
    EXPECT_EQ(entry->providerType(), 6u);
    EXPECT_EQ(entry->providerGroup(), 2u);
    EXPECT_TRUE(entry->isReachable()) << "no address: nothing to test";
    // The network is off for just this check, to show that a storage without an address is not
    // held back by it. It has to be on again before the configured storage is made and used.
    cloud_storage_testing::setNetwork(false);
    EXPECT_TRUE(entry->validateHostReachability()) << "no test before the sign-in";
    cloud_storage_testing::setNetwork(true);
    EXPECT_FALSE(entry->isConfigured());

    auto home = configuredStorage();
    // The unconfigured entry above took 0. The number is counted over all storages, configured or
    // not.
    EXPECT_EQ(home->instanceIdentifier(), 1);
    EXPECT_EQ(home->providerName(), "Home");
    auto record = home->account();
    ASSERT_TRUE(record);
    // The account is identified by the user name and shown under the storage's name, so the two
    // values differ here.
    EXPECT_EQ(record->accountIdentifier(), "ann");
    EXPECT_EQ(record->displayName(), "Home");
    ASSERT_TRUE(record->credential());
    EXPECT_EQ(record->credential()->username(), "ann");
    // Log-out forgets the login and the address.
    home->logout();
    EXPECT_FALSE(home->isConfigured());
    EXPECT_FALSE(home->storageURL());
    // The storage had the one login in the container, so an empty map proves that logging out
    // removed it from the shared store and not just from the object.
    EXPECT_TRUE(MPWebDAVCredentialStorage::sharedCredentialStorage().credentialsByHostURL().empty());
}

// Of the codes tried, 401 alone makes the storage forget its login, leave the registry and leave
// the saved list. The other failures are passed on to the listener and leave all three as they
// were.
TEST_F(WebDAVStorage, ARevokedLoginInvalidatesTheStorage)
{
    struct Case {
        std::int64_t code;
        bool invalidated;
    };
    for (const auto& c : { Case { 401, true }, Case { 403, false }, Case { -1001, false } }) {
        SCOPED_TRACE(c.code);
        auto home = configuredStorage();
        // Registered and saved first, so that the test can see the storage disappear from both
        // places. configuredStorage does neither.
        MPAccountProvidersRegistry::registerAccountProvider(home->registryIdentifier(), home);
        MPWebDAVStorage::addFavouriteCloudStorage(home);
        auto folder = std::dynamic_pointer_cast<MPWebDAVStorageFolder>(home->rootItem());
        ASSERT_TRUE(folder);
        // Collects the errors a folder reports, so the test can check both that there was just one
        // and which text the user would see.
        struct Listener : MPStorageItemDelegate {
            void storageItemDidFinishPreparingForPresentation(MPStorageItem&) override { }
            void storageItemDidFailPreparingForPresentationWithError(MPStorageItem&, const platform::Error& error) override { errors.push_back(error); }
            std::vector<platform::Error> errors;
        };
        auto listener = std::make_shared<Listener>();
        folder->setDelegate(listener);
        // Puts the folder in the download queue and asks for its listing. The recording storage
        // sends nothing, so the folder remains the current item until the failure is reported
        // below.
        folder->prepareForPresentation();
        ASSERT_EQ(home->calls, (std::vector<std::string> { std::string("list ") + kServer }));
        const platform::Error failure("NSURLErrorDomain", c.code, platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value("told") } }));
        // The callback names no folder. The storage passes the error to the item it is
        // downloading, which is how it reaches the listener.
        home->DAVClientLoadMultistatusFailedWithError(*home->client(), failure);
        ASSERT_EQ(listener->errors.size(), 1u);
        EXPECT_EQ(listener->errors[0].code(), c.code);
        // A 401 reaches the listener with the storage's own text about the revoked access in place
        // of "told". The code stays 401 in both the original and the reported error.
        if (c.code == 401)
            EXPECT_EQ(listener->errors[0].localizedDescription(), home->revokedAccessErrorFromError(failure)->localizedDescription());
        else
            EXPECT_EQ(listener->errors[0].localizedDescription(), "told");
        // The failed folder must leave the queue, or it would block the items after it.
        EXPECT_FALSE(home->currentlyDownloadedItem());
        EXPECT_EQ(home->isConfigured(), !c.invalidated);
        const auto registered = registeredWebDAV();
        EXPECT_EQ(std::find(registered.begin(), registered.end(), home->registryIdentifier()) != registered.end(), !c.invalidated);
        EXPECT_EQ(MPWebDAVStorage::favouriteCloudStorages().size(), c.invalidated ? 0u : 1u);
        // Each round registers a storage and stores a login, so the next one would otherwise start
        // with leftovers, above all after the codes that do not invalidate.
        emptyContainer();
    }
}

// A check asks the server for the file's date and compares it with the one from the listing. The
// answer ends the check if it is for that file, and a download follows if the date is newer or
// cannot be had.
TEST_F(WebDAVStorage, MetadataAnswersDecideWhetherTheFileIsFetchedAgain)
{
    recordEvents();
    auto home = configuredStorage();
    auto root = std::dynamic_pointer_cast<MPWebDAVStorageFolder>(home->rootItem());
    root->fillContainerWithPropfindMultistatus(metadata("/files/report.pdf", "200 OK", "Tue, 15 Dec 2026 10:00:00 GMT"));
    ASSERT_EQ(root->children().size(), 1u);
    auto file = std::dynamic_pointer_cast<MPWebDAVStorageFile>(root->children()[0]);
    ASSERT_TRUE(file);
    // An answer is matched to the waiting file by its full address, so this has to equal the
    // root's address plus the name.
    const std::string url = std::string(kServer) + "report.pdf";
    struct Case {
        const char* what;
        std::string href, status, date;
        std::string answeredFor;
        std::vector<std::string> calls; // after the check
        bool stillChecking;
    };
    // The order matters, as all cases share one file. The third moves its date from 15 to 16
    // December. The fourth sends that same date under a 404, so if the date were read despite the
    // status, it would look unchanged and no download would follow.
    const Case cases[] = {
        { "an answer for another file changes nothing", "/files/other.pdf", "200 OK", "Wed, 16 Dec 2026 10:00:00 GMT", std::string(kServer) + "other.pdf",
            { "check report.pdf" }, true },
        { "the same date: the copy stays", "/files/report.pdf", "200 OK", "Tue, 15 Dec 2026 10:00:00 GMT", url, { "check report.pdf" }, false },
        { "a newer date: fetched again", "/files/report.pdf", "200 OK", "Wed, 16 Dec 2026 10:00:00 GMT", url,
            { "check report.pdf", "download report.pdf" }, false },
        { "no date to be had: fetched again", "/files/report.pdf", "404 Not Found", "Wed, 16 Dec 2026 10:00:00 GMT", url,
            { "check report.pdf", "download report.pdf" }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        home->calls.clear();
        // The first case leaves its file waiting for an answer, and the third leaves a download
        // that nobody finishes. Both queues are emptied so that the new check starts at once.
        while (home->currentlyUpdatingItem())
            home->popCurrentlyUpdatingItem();
        while (home->currentlyDownloadedItem())
            home->popCurrentlyDownloadedItem();
        home->updateMetadataForItem(file);
        home->DAVClientDidUpdatedMetadataForUrl(*home->client(), metadata(c.href, c.status, c.date), *platform::URL::parse(c.answeredFor));
        EXPECT_EQ(home->calls, c.calls);
        EXPECT_EQ(home->currentlyUpdatingItem() != nullptr, c.stillChecking);
    }
    // The file took the newer date (2026-12-16 10:00:00 UTC).
    EXPECT_EQ(file->modificationDate(), platform::Date(1797415200));
    // A download that arrives: the path, the file answered, the event.
    while (home->currentlyDownloadedItem())
        home->popCurrentlyDownloadedItem();
    home->downloadItem(file);
    // The answer gives no content type, and the listing had none either, so the file must keep the
    // type it already had.
    home->DAVClientDownloadedFileContentType(*home->client(), platform::URL::fileURLWithPath("/tmp/copy.pdf"), std::nullopt);
    EXPECT_EQ(file->downloadedFilePath(), "/tmp/copy.pdf");
    EXPECT_EQ(file->MIMEType(), "application/pdf") << "the listing's type stays";
    // The downloads started in the cases above are not in here: the event is sent when a file
    // arrives, not when it is asked for.
    EXPECT_EQ(events, (std::vector<std::string> { "Download document from/WebDAV" }));
}

// The searched folder and its children live on the main thread: the
// worker that compares the names keeps none of them once it hands the
// results back, so a folder that leaves the listing then goes at once.
TEST_F(WebDAVStorage, TheSearchWorkerKeepsNoItemOnceItHandsTheResultsBack)
{
    auto home = configuredStorage();
    auto root = std::dynamic_pointer_cast<MPWebDAVStorageFolder>(home->rootItem());
    // The caller gives the complete response elements, so one helper can list a folder, a file or
    // nothing at all.
    auto fill = [](const std::shared_ptr<MPWebDAVStorageFolder>& folder, const std::string& responses) {
        const std::string xml = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">" + responses + "</D:multistatus>";
        folder->fillContainerWithPropfindMultistatus(MPWebDAVOMMultistatus::multistatusWithXMLData(platform::Data(xml.begin(), xml.end())));
    };
    // The collection element in the resource type is what makes Sub a folder. Its href ends in a
    // slash, yet it is looked up as "Sub".
    fill(root, "<D:response><D:href>/files/Sub/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>"
               "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>");
    auto sub = std::dynamic_pointer_cast<MPWebDAVStorageFolder>(root->childWithName("Sub"));
    ASSERT_TRUE(sub);
    fill(sub, "<D:response><D:href>/files/Sub/plan.pdf</D:href><D:propstat><D:prop><D:getcontentlength>1</D:getcontentlength></D:prop>"
              "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>");
    struct Results : MPLocalSearchContainerDelegate {
        void containerDidFinishSearch(MPStorageItemsContainer&) override { ++finished; }
        int finished { 0 };
    };
    // Kept in a local for the whole test, so the delegate outlives the search.
    auto results = std::make_shared<Results>();
    sub->setSearchDelegate(results);
    // Set up before the search starts, because the worker could otherwise be past the hand-off
    // before the hold is there. It goes by the name of the source file, so renaming that file
    // means changing this string.
    platform::testing::HandOffHold hold("MPWebDAVStorage.cpp");
    home->searchChildrenOfFolder(sub, "plan");
    ASSERT_TRUE(hold.waitUntilHeld());
    // The results arrive on the main run loop while the worker is still held, so what it hands
    // over must already have left its own hands.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return results->finished == 1; }));
    ASSERT_EQ(sub->storageItemsFound().size(), 1u);
    // Weak pointers, so that the test itself does not keep alive what it is about to see
    // disappear.
    std::weak_ptr<MPWebDAVStorageFolder> weakSub = sub;
    std::weak_ptr<MPStorageItem> weakFound = sub->storageItemsFound().front();
    // The folder leaves the listing while the worker still waits.
    fill(root, "");
    // The listing has let go of the folder, and this was the test's own reference. If either
    // pointer still holds, the owner is elsewhere, and the held worker is the likely one.
    sub.reset();
    EXPECT_TRUE(weakSub.expired());
    EXPECT_TRUE(weakFound.expired());
}

// The search has to work on the names as they were when it began. The folder is refilled straight
// after the start with a name that would match two of the searches, so a worker that looked at the
// live listing would give a different result.
TEST_F(WebDAVStorage, TheSearchFiltersTheNamesListedWhenItStarted)
{
    auto home = configuredStorage();
    auto root = std::dynamic_pointer_cast<MPWebDAVStorageFolder>(home->rootItem());
    auto fill = [&](const std::vector<std::string>& names) {
        std::string xml = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">";
        for (const auto& name : names) {
            xml += "<D:response><D:href>/files/";
            xml += name;
            xml += "</D:href><D:propstat><D:prop><D:getcontentlength>1</D:getcontentlength></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
        }
        xml += "</D:multistatus>";
        root->fillContainerWithPropfindMultistatus(MPWebDAVOMMultistatus::multistatusWithXMLData(platform::Data(xml.begin(), xml.end())));
    };
    struct Results : MPLocalSearchContainerDelegate {
        void containerDidFinishSearch(MPStorageItemsContainer&) override { ++finished; }
        int finished { 0 };
    };
    auto results = std::make_shared<Results>();
    root->setSearchDelegate(results);
    // An empty text finds nothing rather than everything. Matching ignores case and looks anywhere
    // in the name, the extension included: "report" finds "Report-2026.pdf", and "PDF" finds three
    // files but not "notes.txt".
    struct Case {
        std::string text;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        { "", {} },
        { "report", { "Report-2026.pdf", "old-report.pdf" } },
        { "PDF", { "Report-2026.pdf", "old-report.pdf", "plan.pdf" } },
        { "nothing", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fill({ "Report-2026.pdf", "old-report.pdf", "plan.pdf", "notes.txt" });
        // Taken before the search starts, so a search that finishes at once is counted too. The
        // delegate serves all cases, so its count must be compared with the old one and not with
        // 1.
        const int before = results->finished;
        home->searchChildrenOfFolder(root, c.text);
        // The main thread lists the folder again while the search runs.
        fill({ "report-new.pdf" });
        ASSERT_TRUE(platform::testing::spinUntil([&] { return results->finished > before; }, 30));
        std::vector<std::string> names;
        for (const auto& item : root->storageItemsFound())
            names.push_back(item->name());
        // Sorted by character value, so the capital in "Report-2026.pdf" puts it before
        // "old-report.pdf". The expected lists are written in that order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.found);
        // The storage must let go of the folder when the search ends, or it would seem to be
        // searching still when the next case starts.
        EXPECT_FALSE(home->currentlySearchedContainer());
    }
}

TEST_F(WebDAVStorage, UploadAnswersGoOnWithTheQueueOrShowTheFailure)
{
    recordEvents();
    auto home = configuredStorage();
    // An empty message means that the server's text must not be shown, because the storage
    // replaces it with its own.
    const struct {
        std::int64_t code;
        std::string message;
        bool invalidated;
    } cases[] = {
        { 500, "server said no", false },
        { 401, "", true },
    };
    // Both cases use the same storage, so the 401 has to come last: it takes away the login that
    // the 500 must leave alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The storage's own reports, as the base's queue sees them.
        const platform::Error failure("NSURLErrorDomain", c.code, platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value("server said no") } }));
        home->DAVClientUploadFileFailedWithError(*home->client(), failure);
        EXPECT_EQ(home->isConfigured(), !c.invalidated);
        if (!c.message.empty())
            EXPECT_EQ(home->processedError(failure)->localizedDescription(), c.message);
        else
            EXPECT_NE(home->processedError(failure)->localizedDescription(), "server said no");
    }
    // A success is counted even though the storage has just lost its login. The client passed in
    // is a new one, as the storage needs none of its own for this.
    home->DAVClientUploadedFileFrom(*MPWebDAVClient::create(*platform::URL::parse(kServer)), *platform::URL::parse(kServer),
        platform::URL::fileURLWithPath("/tmp/a.pdf"));
    // One event in all: the two failed uploads before it sent none.
    EXPECT_EQ(events, (std::vector<std::string> { "Perform drop document to/WebDAV" }));
}

// Each case fills in the form and logs in, and the storage refuses before an account is made. The
// form has to stay open and editable, with an alert that names the reason, until it is cancelled.
TEST_F(WebDAVStorage, ASignInThatCannotStartIsReportedOnTheForm)
{
    recordEvents();
    // Gives the second case a name that is already in use by a provider of another kind.
    MPAccountProvidersRegistry::registerAccountProvider("test.drive", accounts_testing::storage("Drive", 1, true));
    struct Issuer : cloud_storage_testing::RecordingIssuer { };
    struct Case {
        const char* what;
        std::string name, server;
        bool network;
        std::string title, message;
        // The case that sets this must be the last one, since the saved storage stays for any case
        // after it and the earlier ones expect an empty list.
        bool saved { false }; // "Home" on https://dav.example.com/files/ for "ann"
    };
    // The third case differs from the saved server in scheme, port, path and the case of the
    // host's letters, and is still refused: what counts is the same host with the same user, under
    // whatever name.
    const Case cases[] = {
        { "no network", "Home", "http://dav.example.com/", false, "cCannotAddAccount", "cCheckTheServerUrlAndYour_Message" },
        { "the name of a configured service", "Drive", "http://dav.example.com/", true, "cCouldNotAddAccount", "cAnAccountWithThisName_Message" },
        { "a saved server's host for the same user", "Work", "http://DAV.example.com:8080/other", true, "cCouldNotAddAccount",
            "cThisAccountNameIsTakenDot_Message", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        if (c.saved) {
            storeLogin(kServer, "ann", "secret");
            MPWebDAVStorage::addFavouriteCloudStorage(std::make_shared<MPWebDAVStorage>(std::string("Home"), platform::URL::parse(kServer)));
        }
        // The sign-in is opened with the network on, and the case's own state is set just before
        // the log-in, so that the log-in is the step that fails.
        cloud_storage_testing::setNetwork(true);
        auto entry = std::make_shared<MPWebDAVStorage>();
        auto issuer = std::make_shared<Issuer>();
        entry->configureWithIssuer(issuer);
        EXPECT_TRUE(entry->configurationStarted());
        auto form = entry->configurationController();
        (void)form->view();
        form->onDidUpdateAttribute(kMPProviderAttributeName, c.name);
        form->onDidUpdateAttribute(kMPProviderAttributeUsername, "ann");
        form->onDidUpdateAttribute(kMPProviderAttributePassword, "pw");
        form->onDidUpdateAttribute(kMPProviderAttributeServerURL, c.server);
        cloud_storage_testing::setNetwork(c.network);
        form->logIn();
        ASSERT_TRUE(entry->alertController());
        EXPECT_EQ(entry->alertController()->title(), localized(c.title));
        EXPECT_EQ(entry->alertController()->message(), localized(c.message));
        EXPECT_TRUE(form->isEditingEnabled()) << "the form can try again";
        EXPECT_TRUE(entry->configurationStarted());
        EXPECT_FALSE(entry->isConfigured());
        EXPECT_EQ(MPWebDAVStorage::favouriteCloudStorages().size(), c.saved ? 1u : 0u);
        // Of these refusals, the missing network alone is reported as a failed account. A name or
        // server already in use sends no event.
        if (c.network)
            EXPECT_TRUE(events.empty());
        else
            EXPECT_EQ(events, (std::vector<std::string> { "Fail to create account/WebDAV" }));
        entry->handleAlertWasDismissedWithTag(MPCloudStorage::kNoConnectionAlertTag);
        // Close: the issuer hears of the cancel, the form is dropped.
        form->cancel();
        EXPECT_FALSE(entry->configurationStarted());
        EXPECT_FALSE(entry->hasConfigurationController());
        // The notices between the first and the last are left open. What matters is that the
        // issuer hears of the start and that the cancel closes the sequence.
        EXPECT_EQ(issuer->notices.front(), "start");
        EXPECT_EQ(issuer->notices.back(), "cancel");
    }
    // TearDown removes WebDAV entries and no others, so this one would stay registered for later
    // tests.
    MPAccountProvidersRegistry::unregisterAccountIdentifier("test.drive");
}

// A listing that loads is not enough to finish the sign-in: there must also be a stored login.
// Without one the storage drops the attempt without an alert or event, and leaves the form open
// for another try.
TEST_F(WebDAVStorage, AListingThatLeavesTheSessionUnlinkedMakesNoAccount)
{
    recordEvents();
    MPWebDAVStorage::registerAtStartup();
    auto entry = std::dynamic_pointer_cast<MPWebDAVStorage>(MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("KELWebdavCloudStorage_0"));
    ASSERT_TRUE(entry);
    auto issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();
    entry->configureWithIssuer(issuer);
    auto form = entry->configurationController();
    (void)form->view();
    form->onDidUpdateAttribute(kMPProviderAttributeName, "Home");
    // No user or password is given, and the address is on the local machine. The listing's answer
    // is reported by hand below, so no server has to run there.
    form->onDidUpdateAttribute(kMPProviderAttributeServerURL, "http://127.0.0.1:9/");
    form->logIn();
    ASSERT_TRUE(entry->client()) << "the log-in went to a new client";
    // Locked while the log-in is under way, so the values cannot change before the answer comes.
    EXPECT_FALSE(form->isEditingEnabled());
    // The listing succeeds, yet no login was stored for the server.
    entry->DAVClientLoadedMultistatus(*entry->client(), nullptr);
    EXPECT_TRUE(form->isEditingEnabled()) << "the form is usable again";
    EXPECT_FALSE(entry->isConfigured());
    EXPECT_TRUE(entry->configurationStarted());
    EXPECT_EQ(entry->providerName(), "");
    EXPECT_TRUE(MPWebDAVStorage::favouriteCloudStorages().empty());
    EXPECT_EQ(registeredWebDAV(), (std::vector<std::string> { "KELWebdavCloudStorage_0" })) << "no new entry";
    EXPECT_TRUE(events.empty()) << "no success reported";
    // The issuer has heard neither "finish" nor "cancel", because the sign-in is still open.
    EXPECT_EQ(issuer->notices, (std::vector<std::string> { "start" }));
    EXPECT_TRUE(form->validateAttributesBeforeLogin()) << "the same name may be tried again";
    form->cancel();
    EXPECT_FALSE(entry->configurationStarted());
    // The log-in had set the address on the entry, so cancelling must take it away again.
    // Otherwise the entry would no longer be an empty one for the next sign-in.
    EXPECT_FALSE(entry->storageURL());
}

// The complete way of a new server: two saved storages take 0 and 1, the entry for a new one is 2,
// and once its sign-in is done the entry itself becomes the third saved storage and number 3 takes
// its place.
TEST_F(WebDAVStorage, AServerAddedThroughTheEntryIsSavedAndTheNextEntryFollows)
{
    recordEvents();
    saveList({ { "Home", "https://dav.example.com/files/" }, { "Work", "http://work.example.com:8080/dav/" } });
    storeLogin("https://dav.example.com/files/", "ann", "secret");
    storeLogin("http://work.example.com:8080/dav/", "ann", "secret");
    MPWebDAVStorage::registerAtStartup();
    auto entry = std::dynamic_pointer_cast<MPWebDAVStorage>(MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier("KELWebdavCloudStorage_2"));
    ASSERT_TRUE(entry);
    auto issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();
    entry->configureWithIssuer(issuer);
    auto form = entry->configurationController();
    (void)form->view();
    form->onDidUpdateAttribute(kMPProviderAttributeName, "Third");
    form->onDidUpdateAttribute(kMPProviderAttributeUsername, "bob");
    form->onDidUpdateAttribute(kMPProviderAttributePassword, "pw");
    form->onDidUpdateAttribute(kMPProviderAttributeServerURL, "http://127.0.0.1:9/third");
    form->logIn();
    // The address was typed without a closing slash and the storage adds it, so the login below
    // has to be stored for the form with the slash.
    ASSERT_EQ(entry->storageURL()->absoluteString(), "http://127.0.0.1:9/third/");
    // The server accepted the login (the client stored it) and listed the folder.
    storeLogin("http://127.0.0.1:9/third/", "bob", "pw");
    // The client from the log-in was made before the login was stored. Dropping it makes the
    // client() call on the next line supply a new one, which is made with the login in place.
    entry->setClient(nullptr);
    entry->DAVClientLoadedMultistatus(*entry->client(), nullptr);
    EXPECT_TRUE(entry->isConfigured());
    EXPECT_FALSE(entry->configurationStarted());
    EXPECT_FALSE(entry->hasConfigurationController());
    EXPECT_EQ(entry->providerName(), "Third");
    EXPECT_EQ(registeredWebDAV(),
        (std::vector<std::string> { "KELWebdavCloudStorage_0", "KELWebdavCloudStorage_1", "KELWebdavCloudStorage_2", "KELWebdavCloudStorage_3" }));
    ASSERT_EQ(MPWebDAVStorage::favouriteCloudStorages().size(), 3u);
    // Compares pointers: the list must hold the very object the registry handed out, not a copy
    // with the same values.
    EXPECT_EQ(MPWebDAVStorage::favouriteCloudStorages().back(), entry);
    EXPECT_EQ(events, (std::vector<std::string> { "Success create account/WebDAV" }));
    EXPECT_EQ(issuer->notices.back(), "finish");
    // The storage must not hold on to the issuer once the sign-in is finished. The test still has
    // its own reference, so this looks at the storage's side alone.
    EXPECT_FALSE(entry->configureIssuer()) << "dropped after the sign-in";
}

} // namespace webdav_storage_test
