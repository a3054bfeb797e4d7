// The WebDAV session: its host URL, linking from what the credential
// storage keeps (also after a restart, the password from the keychain),
// and unlinking, which removes the stored login.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVSession.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVTestingStores.h"

namespace {

using webdav_client_testing::FreshCredentialStores;

// A literal that does not parse fails the test through EXPECT, and the fallback URL lets the run
// go on without dereferencing an empty optional.
platform::URL url(const char* text)
{
    auto parsed = platform::URL::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : *platform::URL::parse("http://invalid.example/");
}

// Compares URLs as text, with a missing URL staying distinct from an empty one.
std::optional<std::string> text(const std::optional<platform::URL>& u)
{
    return u ? std::optional<std::string>(u->absoluteString()) : std::nullopt;
}

// Each row builds a session for one repository and asks for the host URL of a second, possibly
// different URL. Scheme, host and port must come from the second, the path from the first.
TEST(MPWebDAVSession, HostURLTakesSchemeHostAndPortOfTheURLAndThePathOfTheRepository)
{
    FreshCredentialStores stores;
    struct Case {
        const char* repository;
        std::optional<const char*> asked;
        std::optional<std::string> hostURL;
    };
    // The rows cover both default ports, an explicit port, a scheme other than http and https
    // (port 80), an empty path that becomes "/", an escape that must stay escaped, and no URL at
    // all.
    const Case cases[] = {
        { "http://dav.example.com/files", "http://dav.example.com/files", "http://dav.example.com:80/files/" },
        { "https://dav.example.com/files/", "https://dav.example.com/files/", "https://dav.example.com:443/files/" },
        { "http://dav.example.com:8080", "http://dav.example.com:8080", "http://dav.example.com:8080/" },
        { "webdav://dav.example.com/a", "webdav://dav.example.com/a", "webdav://dav.example.com:80/a/" },
        // The path is always the session's own.
        { "https://dav.example.com/files/", "http://other.example.com:81/elsewhere/x.pdf", "http://other.example.com:81/files/" },
        { "http://dav.example.com/my%20files/", "http://dav.example.com/my%20files/", "http://dav.example.com:80/my%20files/" },
        { "http://dav.example.com/files", std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        MPWebDAVSession session(url(c.repository));
        const auto asked = c.asked ? std::optional<platform::URL>(url(*c.asked)) : std::nullopt;
        EXPECT_EQ(text(session.hostURLFromRepositoryURL(asked)), c.hostURL) << c.repository;
    }
}

// The lookup key must match in full and the password must still be there. Each row stores a login,
// restarts the stores and then opens the repository through the factory, which links by itself.
TEST(MPWebDAVSession, ANewSessionLinksAtOnceWhenTheStorageKeepsACompleteLoginForItsHostURL)
{
    struct Case {
        const char* name;
        const char* storedHostPath; // path of the stored space
        std::optional<std::string> storedPassword;
        bool keychainKept; // false: the keychain lost the item before the restart
        const char* repository;
        bool linked;
    };
    const Case cases[] = {
        { "stored, same form", "/files/", "s3cret", true, "http://dav.example.com:80/files/", true },
        { "stored, no port and no slash", "/files/", "s3cret", true, "http://dav.example.com/files", true },
        { "an empty password counts", "/files/", "", true, "http://dav.example.com/files/", true },
        { "keychain lost the password", "/files/", "s3cret", false, "http://dav.example.com/files/", false },
        { "another repository path", "/other/", "s3cret", true, "http://dav.example.com/files/", false },
        { "another port", "/files/", "s3cret", true, "http://dav.example.com:8080/files/", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCredentialStores stores;
        auto space = MPWebDAVProtectionSpace::protectionSpaceWithHost("dav.example.com", 80, "http", "Files", "Basic", c.storedHostPath);
        MPWebDAVCredentialStorage::sharedCredentialStorage().setCredential(
            std::make_shared<MPCloudStorageCredential>("alice", c.storedPassword), space);
        // Emptying the keychain takes away the password alone; the user name is kept elsewhere and
        // survives.
        if (!c.keychainKept)
            ASSERT_FALSE(stores.keychain().reset());
        // Makes the session depend on what was saved rather than on what the storage still holds
        // in memory.
        FreshCredentialStores::restarted();

        auto session = MPWebDAVSession::sessionForRepositoryAtURL(url(c.repository));
        EXPECT_EQ(session->isLinked(), c.linked);
        EXPECT_EQ(session->repositoryURL().absoluteString(), c.repository);
        ASSERT_TRUE(session->credential());
        // Rows that do not link may still hold part of a login, such as a user name without its
        // password, so only linked rows are compared.
        if (c.linked) {
            EXPECT_EQ(session->credential()->username(), std::optional<std::string>("alice"));
            EXPECT_EQ(session->credential()->password(), c.storedPassword);
        }
    }
}

// Takes away one requirement of link() at a time: first the stored space, then the password, then
// the user name. Only the last call has all three, and its effect is read from the keychain.
TEST(MPWebDAVSession, LinkNeedsAUserNameAndAPasswordAndAStoredSpaceAndRefreshesTheKeychain)
{
    FreshCredentialStores stores;
    const auto repository = url("https://dav.example.com/files/");
    auto space = MPWebDAVProtectionSpace::protectionSpaceWithHost("dav.example.com", 443, "https", "Files", "Digest", "/files/");

    // Nothing stored: a complete credential does not link.
    MPWebDAVSession unstored(repository);
    unstored.credential()->setUsername("alice");
    unstored.credential()->setPassword("s3cret");
    unstored.link();
    EXPECT_FALSE(unstored.isLinked());

    // A space stored, with a credential whose password the keychain lost.
    MPWebDAVCredentialStorage::sharedCredentialStorage().setCredential(std::make_shared<MPCloudStorageCredential>("alice", "old"), space);
    ASSERT_FALSE(stores.keychain().reset());
    FreshCredentialStores::restarted();
    // Built directly and not by the factory, so that each link() below is an explicit step.
    MPWebDAVSession session(repository);
    EXPECT_EQ(session.credential()->username(), std::optional<std::string>("alice"));
    EXPECT_FALSE(session.credential()->password());
    session.link();
    EXPECT_FALSE(session.isLinked());

    // The password is now present, which leaves the missing user name as the one reason to refuse.
    session.credential()->setUsername(std::nullopt);
    session.credential()->setPassword("new");
    session.link();
    EXPECT_FALSE(session.isLinked()) << "no user name";

    // The user name differs from the stored "alice": link() takes the session's values, not those
    // found under the key.
    session.credential()->setUsername("bob");
    session.link();
    EXPECT_TRUE(session.isLinked());
    const auto items = stores.internetPasswords();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].account, "bob");
    EXPECT_EQ(platform::stringFromData(items[0].data), "new");
    // The type comes from the stored space, which was made with "Digest"; the session itself knows
    // no authentication type.
    EXPECT_EQ(items[0].authenticationType, platform::kKeychainAuthenticationTypeHTTPDigest);

    // The session and the storage keep credentials of their own: typing
    // into the session does not change the stored one.
    session.credential()->setPassword("typed");
    auto stored = MPWebDAVCredentialStorage::sharedCredentialStorage().credentialForHostURL(*space->hostURL());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->password(), std::optional<std::string>("new"));
}

// Unlinking must clear the session, the keychain and the saved maps, and a later session for the
// same repository must find nothing to link with.
TEST(MPWebDAVSession, UnlinkRemovesTheStoredLoginAndTheKeychainItem)
{
    FreshCredentialStores stores;
    const auto repository = url("http://dav.example.com/files");
    auto space = MPWebDAVProtectionSpace::protectionSpaceWithHost("dav.example.com", 80, "http", "Files", "Basic", "/files/");
    MPWebDAVCredentialStorage::sharedCredentialStorage().setCredential(std::make_shared<MPCloudStorageCredential>("alice", "s3cret"), space);
    FreshCredentialStores::restarted();

    auto session = MPWebDAVSession::sessionForRepositoryAtURL(repository);
    ASSERT_TRUE(session->isLinked());
    // Shows that there is an item to remove, so the empty list after unlink() means something.
    ASSERT_EQ(stores.internetPasswords().size(), 1u);
    session->unlink();
    EXPECT_FALSE(session->isLinked());
    ASSERT_TRUE(session->credential());
    EXPECT_FALSE(session->credential()->username());
    EXPECT_FALSE(session->credential()->password());
    EXPECT_TRUE(stores.internetPasswords().empty());
    // The storage is read anew, so the checks below cover the saved state and not just the one in
    // memory.
    auto& storage = FreshCredentialStores::restarted();
    EXPECT_FALSE(storage.credentialForHostURL(*space->hostURL()));
    EXPECT_TRUE(storage.credentialsByHostURL().empty());
    EXPECT_TRUE(storage.protectionSpacesByHostURL().empty());
    EXPECT_FALSE(MPWebDAVSession::sessionForRepositoryAtURL(repository)->isLinked());

    // An unlinked session's unlink leaves the storage alone.
    MPWebDAVCredentialStorage::sharedCredentialStorage().setCredential(std::make_shared<MPCloudStorageCredential>("alice", "s3cret"), space);
    // The constructor copies the stored login but does not link, which gives a session with a full
    // credential that must still leave the storage untouched.
    MPWebDAVSession unlinked(url("http://dav.example.com/files/"));
    unlinked.unlink();
    EXPECT_TRUE(MPWebDAVCredentialStorage::sharedCredentialStorage().credentialForHostURL(*space->hostURL()));
    EXPECT_EQ(stores.internetPasswords().size(), 1u);
}

} // namespace
