// The protection space's archive and host URL, and the credential storage:
// what the user defaults and the keychain hold after each change, what a
// new run reads back, and damaged stores that start empty.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVCredentialStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVTestingStores.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVServerTrustHandler.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "tests/support/ChildProcess.h"

namespace {

using platform::KeychainItemClass;

// Counts matches of part in text. The search moves on by one character, so overlapping matches
// count too: "aa" occurs twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Pins the text that serves as the key of both stored maps; a change in how it is joined would
// leave logins saved earlier unfound.
TEST(MPWebDAVProtectionSpace, HostURLJoinsProtocolHostPortAndPathWithASlash)
{
    struct Case {
        const char* protocol;
        const char* host;
        std::uint16_t port;
        const char* path;
        // No value means that hostURL() must give no URL.
        std::optional<std::string> hostURL;
    };
    // A path gets a slash at both ends if it lacks them, port 0 is left out while 443 is written
    // even for https, a space becomes %20, and an empty protocol or host gives no URL.
    const Case cases[] = {
        { "https", "dav.example.com", 443, "/remote/dav/", "https://dav.example.com:443/remote/dav/" },
        { "https", "dav.example.com", 443, "remote/dav", "https://dav.example.com:443/remote/dav/" },
        { "http", "dav.example.com", 0, "", "http://dav.example.com/" },
        { "http", "dav.example.com", 8080, "/", "http://dav.example.com:8080/" },
        { "http", "127.0.0.1", 8080, "/my files", "http://127.0.0.1:8080/my%20files/" },
        { "", "dav.example.com", 80, "/dav", std::nullopt },
        { "http", "", 80, "/dav", std::nullopt },
    };
    for (const Case& c : cases) {
        auto space = MPWebDAVProtectionSpace::protectionSpaceWithHost(c.host, c.port, c.protocol, "realm", "Basic", c.path);
        auto url = space->hostURL();
        // Turns the optional URL into an optional text, so that a missing URL and a wrong one both
        // show up in a single comparison.
        EXPECT_EQ(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt, c.hostURL) << c.protocol << " " << c.host << " " << c.path;
    }
}

// The six fields hold six different values, so two fields swapped on writing or reading would be
// noticed.
TEST(MPWebDAVProtectionSpace, ArchiveKeepsEveryFieldUnderItsKey)
{
    auto space = MPWebDAVProtectionSpace::protectionSpaceWithHost("dav.example.com", 8443, "https", "Example realm", "Digest", "/dav/");
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(space);
    ASSERT_TRUE(data);
    // The record under its keys, as the archive's own reader sees it.
    auto value = platform::KeyedUnarchiver::unarchiveValueWithData(*data);
    ASSERT_TRUE(value);
    auto read = platform::KeyedUnarchiver::unarchiveObjectOfClass<MPWebDAVProtectionSpace>(*data);
    // The first check is that reading succeeded, the second that it gave an object; the lines
    // below dereference both.
    ASSERT_TRUE(read && *read);
    EXPECT_EQ((*read)->host(), "dav.example.com");
    EXPECT_EQ((*read)->port(), 8443);
    EXPECT_EQ((*read)->protocol(), "https");
    EXPECT_EQ((*read)->realm(), "Example realm");
    EXPECT_EQ((*read)->authenticationMethod(), "Digest");
    EXPECT_EQ((*read)->path(), "/dav/");
    // Looks for the key names in the raw archive. The round trip above would still pass if a key
    // were renamed for writer and reader together, though archives already saved would no longer
    // match.
    const std::string bytes = platform::stringFromData(*data);
    for (const char* key : { "path", "host", "port", "protocol", "realm", "authenticationMethod" })
        EXPECT_NE(bytes.find(key), std::string::npos) << key;
}

// The session's space carries no path, so the path comes out empty and has to be supplied
// elsewhere. Default and unrecognised methods such as NTLM become "Basic".
TEST(MPWebDAVProtectionSpace, TheSessionsSpaceGivesTheMethodAndNoPath)
{
    struct Case {
        const char* method;
        const char* expected;
    };
    const Case cases[] = {
        { platform::kURLAuthenticationMethodServerTrust, "ServerTrust" },
        { platform::kURLAuthenticationMethodHTTPDigest, "Digest" },
        { platform::kURLAuthenticationMethodHTTPBasic, "Basic" },
        { platform::kURLAuthenticationMethodDefault, "Basic" },
        { "NSURLAuthenticationMethodNTLM", "Basic" },
    };
    for (const Case& c : cases) {
        platform::URLProtectionSpace session { "127.0.0.1", 8080, "http", "Realm", c.method, nullptr };
        auto space = MPWebDAVProtectionSpace::protectionSpaceWithURLProtectionSpace(session);
        EXPECT_EQ(space->authenticationMethod(), c.expected) << c.method;
        EXPECT_EQ(space->host(), "127.0.0.1");
        EXPECT_EQ(space->port(), 8080);
        EXPECT_EQ(space->protocol(), "http");
        EXPECT_EQ(space->realm(), "Realm");
        EXPECT_EQ(space->path(), "");
    }
}

// googletest builds a new fixture object for each test, so m_stores is set up afresh and one
// test's logins do not reach the next.
class CredentialStorage : public ::testing::Test {
protected:
    // A new run: the stores are read again.
    static MPWebDAVCredentialStorage& restarted() { return webdav_client_testing::FreshCredentialStores::restarted(); }
    std::vector<platform::KeychainItem> internetPasswords() const { return m_stores.internetPasswords(); }
    // The host URLs in the archive under `key`, read by the archive's reader.
    static std::vector<std::string> archivedHostURLs(const char* key)
    {
        // Reads the defaults directly rather than through the storage, so the maps in memory
        // cannot hide a missing save. Absent, unreadable and non-map data all give an empty list.
        std::vector<std::string> urls;
        auto data = platform::UserDefaults::standardUserDefaults()->dataForKey(key);
        if (!data)
            return urls;
        auto value = platform::KeyedUnarchiver::unarchiveValueWithData(*data);
        if (value && value->asDictionary())
            for (const auto& [url, entry] : *value->asDictionary())
                urls.push_back(url);
        return urls;
    }

    webdav_client_testing::FreshCredentialStores m_stores;
};

// Follows one login through its whole life: stored, inspected in the defaults and the keychain,
// read back by a new instance, removed, and looked up once more.
TEST_F(CredentialStorage, AStoredLoginIsInBothArchivesAndTheKeychainAndComesBackInANewRun)
{
    auto space = MPWebDAVProtectionSpace::protectionSpaceWithHost("dav.example.com", 8443, "https", "Example", "Digest", "/files/");
    auto& storage = MPWebDAVCredentialStorage::sharedCredentialStorage();
    storage.setCredential(std::make_shared<MPCloudStorageCredential>("alice", "s3cret"), space);

    // The text the space's hostURL() gives for protocol https, port 8443 and path "/files/";
    // setCredential uses it as the key in both maps.
    const std::string hostURL = "https://dav.example.com:8443/files/";
    EXPECT_EQ(archivedHostURLs(MPWebDAVCredentialStorage::kCredentialsKey), std::vector<std::string> { hostURL });
    EXPECT_EQ(archivedHostURLs(MPWebDAVCredentialStorage::kProtectionSpacesKey), std::vector<std::string> { hostURL });
    auto items = internetPasswords();
    // Stops the test here on a wrong count, since items[0] is read below.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].server, "dav.example.com");
    EXPECT_EQ(items[0].port, 8443);
    // The keychain item takes its path from the parsed URL, which has no trailing slash, while the
    // map key keeps it.
    EXPECT_EQ(items[0].path, "/files");
    EXPECT_EQ(items[0].protocol, "https");
    EXPECT_EQ(items[0].authenticationType, platform::kKeychainAuthenticationTypeHTTPDigest);
    EXPECT_EQ(items[0].account, "alice");
    EXPECT_EQ(items[0].description, "VQ Presswick: WebDAV Client");
    EXPECT_EQ(platform::stringFromData(items[0].data), "s3cret");
    // The password is nowhere in the defaults.
    for (const char* key : { MPWebDAVCredentialStorage::kCredentialsKey, MPWebDAVCredentialStorage::kProtectionSpacesKey })
        EXPECT_EQ(platform::stringFromData(*platform::UserDefaults::standardUserDefaults()->dataForKey(key)).find("s3cret"), std::string::npos);

    // A new run reads the user name from the archive and the password from
    // the keychain.
    std::shared_ptr<MPWebDAVProtectionSpace> readSpace;
    // The new instance has nothing in memory, so the user name must come from the archive. The
    // password needs the space as well, as its "Digest" method is part of the keychain query.
    auto credential = restarted().credentialForHostURL(*platform::URL::parse(hostURL), &readSpace);
    ASSERT_TRUE(credential);
    EXPECT_EQ(credential->username(), std::optional<std::string>("alice"));
    EXPECT_EQ(credential->password(), std::optional<std::string>("s3cret"));
    ASSERT_TRUE(readSpace);
    EXPECT_EQ(readSpace->realm(), "Example");
    EXPECT_EQ(readSpace->authenticationMethod(), "Digest");

    // Removing (an unlink): both entries and the keychain item go.
    MPWebDAVCredentialStorage::sharedCredentialStorage().setCredential(nullptr, readSpace);
    // The removal passed no credential, so the account "alice" had to come from the stored one and
    // the method from readSpace; with either of them different the query would not describe this
    // item.
    EXPECT_TRUE(internetPasswords().empty());
    EXPECT_TRUE(archivedHostURLs(MPWebDAVCredentialStorage::kCredentialsKey).empty());
    EXPECT_TRUE(archivedHostURLs(MPWebDAVCredentialStorage::kProtectionSpacesKey).empty());
    // A lookup after another restart shows that the removal was saved and not just made in memory.
    EXPECT_FALSE(restarted().credentialForHostURL(*platform::URL::parse(hostURL)));
}

// Stores one login per case in emptied stores and checks both the keychain and what a new instance
// reads back.
TEST_F(CredentialStorage, PasswordsAndSpacesByCase)
{
    struct Case {
        const char* label;
        std::optional<std::string> password;
        const char* method;
        std::size_t keychainItems;
        // Null where no keychain item is expected, and so no type to compare.
        const char* authenticationType;
        std::optional<std::string> passwordInANewRun;
    };
    // The last two cases look the same in the keychain, with no item, but differ after a restart:
    // the empty password comes back as empty, the missing one as missing. That difference can come
    // from the archive alone.
    const Case cases[] = {
        { "Basic", "pw", "Basic", 1, platform::kKeychainAuthenticationTypeHTTPBasic, "pw" },
        { "ServerTrust counts as Basic", "pw", "ServerTrust", 1, platform::kKeychainAuthenticationTypeHTTPBasic, "pw" },
        { "an empty password stays in the archive", "", "Basic", 0, nullptr, "" },
        { "no password", std::nullopt, "Basic", 0, nullptr, std::nullopt },
    };
    for (const Case& c : cases) {
        // The instance is dropped along with the stored data; otherwise its maps would still hold
        // the previous case's login and the next save would write them out again.
        MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting();
        ASSERT_FALSE(m_stores.keychain().reset());
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(MPWebDAVCredentialStorage::kCredentialsKey);
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(MPWebDAVCredentialStorage::kProtectionSpacesKey);
        auto space = MPWebDAVProtectionSpace::protectionSpaceWithHost("127.0.0.1", 8080, "http", "R", c.method, "/dav");
        MPWebDAVCredentialStorage::sharedCredentialStorage().setCredential(std::make_shared<MPCloudStorageCredential>("bob", c.password), space);
        auto items = internetPasswords();
        ASSERT_EQ(items.size(), c.keychainItems) << c.label;
        if (c.authenticationType)
            EXPECT_EQ(items[0].authenticationType, c.authenticationType) << c.label;
        // The space was given "/dav", but its host URL ends in a slash, so the lookup has to use
        // "/dav/" to match the key.
        auto credential = restarted().credentialForHostURL(*platform::URL::parse("http://127.0.0.1:8080/dav/"));
        ASSERT_TRUE(credential) << c.label;
        EXPECT_EQ(credential->password(), c.passwordInANewRun) << c.label;
    }
    // Nothing happens without a space.
    MPWebDAVCredentialStorage::sharedCredentialStorage().setCredential(std::make_shared<MPCloudStorageCredential>("eve", "x"), nullptr);
    // The one entry is bob's from the last case; the call for eve returned before touching either
    // map.
    EXPECT_EQ(MPWebDAVCredentialStorage::sharedCredentialStorage().credentialsByHostURL().size(), 1u);
}

// Damaged stores start empty, are reported once, and are replaced by the
// next save.
TEST_F(CredentialStorage, DamagedArchivesStartEmptyAndSaySoOnce)
{
    // Dereferences the result at once, so it is meant for values that are known to archive.
    auto archiveOf = [](const platform::Value& value) { return *platform::KeyedArchiver::archivedDataWithRootValue(value); };
    auto space = MPWebDAVProtectionSpace::protectionSpaceWithHost("127.0.0.1", 80, "http", "R", "Basic", "");
    auto credential = std::make_shared<MPCloudStorageCredential>("bob", "");
    struct Damage {
        const char* label;
        platform::Value stored;
    };
    // The cases follow the checks in unarchiveMap: a value that is not data, two that fail to
    // unarchive, one that is no dictionary, and one with a wrong entry. The last holds a
    // credential and a space, so under either key one entry fits and the other does not, and still
    // the whole map must come out empty.
    const Damage damages[] = {
        { "not data", platform::Value("text") },
        { "not an archive", platform::Value(platform::dataFromString("garbage bytes")) },
        { "cut archive", [&] {
             auto data = archiveOf(platform::Value(platform::Value::Dictionary { { "http://127.0.0.1/", platform::Value(std::static_pointer_cast<platform::Object>(space)) } }));
             // Half of a real archive begins like a good one, unlike the garbage bytes, so the
             // reader has to notice the missing end.
             data.resize(data.size() / 2);
             return platform::Value(data);
         }() },
        { "an array, not a map", platform::Value(archiveOf(platform::Value(platform::Value::Array { platform::Value("x") }))) },
        { "entries of another class", platform::Value(archiveOf(platform::Value(platform::Value::Dictionary {
                                           { "http://127.0.0.1/", platform::Value(std::static_pointer_cast<platform::Object>(credential)) },
                                           { "http://127.0.0.2/", platform::Value(std::static_pointer_cast<platform::Object>(space)) } }))) },
    };
    // Two keys with five kinds of damage make ten runs. In each run one key is damaged and the
    // other absent.
    for (const char* key : { MPWebDAVCredentialStorage::kCredentialsKey, MPWebDAVCredentialStorage::kProtectionSpacesKey }) {
        for (const Damage& damage : damages) {
            // Has to come before the damaged value is stored and read: an instance that had loaded
            // its maps would not look at the defaults again.
            MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting();
            auto defaults = platform::UserDefaults::standardUserDefaults();
            defaults->removeObjectForKey(MPWebDAVCredentialStorage::kCredentialsKey);
            defaults->removeObjectForKey(MPWebDAVCredentialStorage::kProtectionSpacesKey);
            ASSERT_TRUE(defaults->setObject(damage.stored, key));
            ::testing::internal::CaptureStderr();
            // Getting the instance loads nothing; the reads below do. The capture is already
            // running by then, so it sees the report.
            auto& storage = MPWebDAVCredentialStorage::sharedCredentialStorage();
            const std::size_t credentials = storage.credentialsByHostURL().size();
            const std::size_t spaces = storage.protectionSpacesByHostURL().size();
            // A further read after both maps are loaded. If an empty map from a damaged archive
            // counted as not loaded, this would report the damage again.
            static_cast<void>(storage.credentialForHostURL(*platform::URL::parse("http://127.0.0.1/")));
            const std::string log = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(credentials, 0u) << key << ": " << damage.label;
            EXPECT_EQ(spaces, 0u) << key << ": " << damage.label;
            // Neither key's text contains the other's, and the message names its key once, so the
            // count equals the number of reports for the damaged key.
            EXPECT_EQ(occurrences(log, key), 1u) << key << ": " << damage.label << "\n" << log;
            // The next save replaces the damaged archive.
            storage.setCredential(std::make_shared<MPCloudStorageCredential>("bob", ""), space);
            // Read by a new instance, so the entry comes from the archive that replaced the
            // damaged one and not from memory.
            EXPECT_EQ(restarted().credentialsByHostURL().size(), 1u) << key << ": " << damage.label;
        }
    }
}

class TrustedCertificates : public ::testing::Test {
protected:
    // The handler's map is static and outlives a test, so it is dropped on both sides. m_container
    // is built before SetUp and destroyed after TearDown, so both calls run while the container
    // exists.
    void SetUp() override { MPWebDAVServerTrustHandler::reloadTrustedCertificatesForTesting(); }
    void TearDown() override { MPWebDAVServerTrustHandler::reloadTrustedCertificatesForTesting(); }
    platform::testing::TemporaryContainer m_container;
};

// Writes two certificates, reads them back, forgets one, and then puts damaged contents in the
// same file.
TEST_F(TrustedCertificates, TheFileKeepsHostsAndCertificatesAndADamagedOneStartsEmpty)
{
    // A reference to the handler's own map: the two assignments change it directly, but reach the
    // file with saveTrustedCertificates. It is not used again after the reload further down.
    auto& map = MPWebDAVServerTrustHandler::hostToCertificateMap();
    EXPECT_TRUE(map.empty());
    map["127.0.0.1"] = platform::dataFromString("DER one");
    map["dav.example.com"] = platform::dataFromString("DER two");
    MPWebDAVServerTrustHandler::saveTrustedCertificates();
    const std::string path = MPWebDAVServerTrustHandler::certificatesFilePath();
    EXPECT_EQ(path, platform::Container::cachesDirectory() + "/Certificates/Certificates.dat");
    // The archive's own reader sees host → DER bytes.
    auto value = platform::KeyedUnarchiver::unarchiveValueWithData(*platform::FileManager::contentsOfFile(path));
    ASSERT_TRUE(value && value->asDictionary());
    EXPECT_EQ(value->asDictionary()->size(), 2u);
    EXPECT_EQ(*value->asDictionary()->at("127.0.0.1").asData(), platform::dataFromString("DER one"));
    // Drops the map in memory, so the two entries counted next must have been read from the file.
    MPWebDAVServerTrustHandler::reloadTrustedCertificatesForTesting();
    EXPECT_EQ(MPWebDAVServerTrustHandler::hostToCertificateMap().size(), 2u);
    MPWebDAVServerTrustHandler::forgetTrustedCertificateForHost("127.0.0.1");
    // No save is called between forgetting and this reload, so the missing host shows that
    // forgetTrustedCertificateForHost writes the file itself.
    MPWebDAVServerTrustHandler::reloadTrustedCertificatesForTesting();
    EXPECT_EQ(MPWebDAVServerTrustHandler::hostToCertificateMap().count("127.0.0.1"), 0u);
    EXPECT_EQ(MPWebDAVServerTrustHandler::hostToCertificateMap().count("dav.example.com"), 1u);

    // Label and file contents. The last case is a readable map whose one entry is text where data
    // belongs, so the check has to reach the entries.
    const std::pair<const char*, std::string> damages[] = {
        { "not an archive", "garbage" },
        { "empty", "" },
        { "an array", platform::stringFromData(*platform::KeyedArchiver::archivedDataWithRootValue(platform::Value(platform::Value::Array { platform::Value("x") }))) },
        { "an entry that is text", platform::stringFromData(*platform::KeyedArchiver::archivedDataWithRootValue(
                                       platform::Value(platform::Value::Dictionary { { "127.0.0.1", platform::Value("not DER") } }))) },
    };
    for (const auto& [label, contents] : damages) {
        // Overwrites the file behind the handler's back; the reload that follows makes the next
        // access read it.
        testsupport::writeFile(path, contents);
        MPWebDAVServerTrustHandler::reloadTrustedCertificatesForTesting();
        ::testing::internal::CaptureStderr();
        // The first call reads the file and reports the damage, inside the capture. The second, on
        // the next line, must stay silent, which the count of one below confirms.
        const std::size_t size = MPWebDAVServerTrustHandler::hostToCertificateMap().size();
        static_cast<void>(MPWebDAVServerTrustHandler::hostToCertificateMap());
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(size, 0u) << label;
        EXPECT_EQ(occurrences(log, "Certificates.dat"), 1u) << label << "\n" << log;
    }
}

} // namespace
