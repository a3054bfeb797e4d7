/*
 * Checks the storage through its public methods, on local instances rather than the shared one, so
 * the tests leave nothing behind for each other. The first test stores two credentials under
 * spellings of one host, asks for neighbouring spaces that differ in one part each, then removes
 * the space. The second does the same for certificates, which are keyed by host alone, and ends
 * with a reset.
 */
#include "platform/net/URLCredentialStorage.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

URLProtectionSpace space(std::string host, int port, std::string protocol, std::string realm)
{
    URLProtectionSpace s;
    s.host = std::move(host);
    s.port = port;
    s.protocol = std::move(protocol);
    s.realm = std::move(realm);
    s.authenticationMethod = kURLAuthenticationMethodHTTPBasic;
    return s;
}

} // namespace

// A credential answers only its own protection space; the host's case does
// not matter, the port, protocol and realm do.
TEST(URLCredentialStorageTest, CredentialsAnswerTheirOwnProtectionSpace)
{
    URLCredentialStorage storage;
    storage.setDefaultCredential(URLCredential::withUser("admin", "first"), space("Printer.example.com", 443, "https", "admin"));
    // Same space once the host is lowered, and same user, so "second" replaces "first" instead of
    // standing beside it.
    storage.setDefaultCredential(URLCredential::withUser("admin", "second"), space("printer.example.com", 443, "https", "admin"));
    struct Case {
        const char* label;
        URLProtectionSpace asked;
        const char* password; // nullptr: none
    } cases[] = {
        { "same space, other case", space("PRINTER.example.com", 443, "https", "admin"), "second" },
        { "other port", space("printer.example.com", 8443, "https", "admin"), nullptr },
        { "other protocol", space("printer.example.com", 443, "http", "admin"), nullptr },
        { "other realm", space("printer.example.com", 443, "https", "guest"), nullptr },
        { "other host", space("other.example.com", 443, "https", "admin"), nullptr },
    };
    for (const Case& c : cases) {
        auto found = storage.defaultCredential(c.asked);
        if (!c.password) {
            EXPECT_FALSE(found) << c.label;
            continue;
        }
        // ASSERT leaves the test on failure, so the null pointer is not dereferenced below.
        ASSERT_TRUE(found) << c.label;
        EXPECT_EQ(found->password(), c.password) << c.label;
        // The default is stored under its user name, so looking up "admin" must find the same
        // credential.
        EXPECT_EQ(storage.credential("admin", c.asked)->password(), c.password) << c.label;
    }
    // A known space with an unknown user gives null and does not fall back to the default.
    EXPECT_FALSE(storage.credential("guest", space("printer.example.com", 443, "https", "admin")));
    storage.removeCredentials(space("printer.example.com", 443, "https", "admin"));
    EXPECT_FALSE(storage.defaultCredential(space("printer.example.com", 443, "https", "admin")));
}

TEST(URLCredentialStorageTest, AcceptedCertificatesArePerHost)
{
    URLCredentialStorage storage;
    storage.setAcceptedCertificate("Printer.example.com", "der-1");
    storage.setAcceptedCertificate("printer.example.com", "der-2");
    // Both stores fold to one key, so the later certificate is the one kept.
    EXPECT_EQ(storage.acceptedCertificate("PRINTER.example.com").value_or(""), "der-2");
    EXPECT_FALSE(storage.acceptedCertificate("other.example.com"));
    storage.reset();
    EXPECT_FALSE(storage.acceptedCertificate("printer.example.com"));
}
