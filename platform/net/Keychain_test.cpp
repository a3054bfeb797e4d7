/*
 * Exercises the keychain through its public calls, against file stores in temporary folders and,
 * where a desktop secret service runs, against that too. Small builders make items and queries
 * that differ in one attribute at a time, and one shared routine puts both backends through the
 * same internet-password checks. The file tests also reach beneath the interface: they read the
 * database and key directly, damage them, and check permissions, error codes and whether the
 * damaged bytes stay as they were. Encoding is tested on its own, with cut, oversized and older
 * input.
 */
#include "platform/net/Keychain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/ChildProcess.h"

using namespace platform;

namespace {

// Items built here differ only in account and secret. The account alone therefore decides whether
// two of them share a key, and the common generic attribute lets one query reach them all.
KeychainItem item(const std::string& account, const std::string& secret)
{
    KeychainItem i;
    i.service = "Steward Cloud";
    i.account = account;
    i.label = "label";
    i.generic = dataFromString("com.steward.token");
    i.data = dataFromString(secret);
    return i;
}

// Leaves every other attribute unset, so it matches whatever item() built, whichever account it
// has.
KeychainAttributes byGeneric()
{
    KeychainAttributes q;
    q.generic = dataFromString("com.steward.token");
    return q;
}

// Walks one store through its life: empty, two items, a change seen by a second instance, a
// refused rename and a delete.
TEST(Keychain, AddFindUpdateAndDeleteGenericPasswords)
{
    testsupport::TemporaryDirectory dir("keychain");
    auto keychain = Keychain::fileStore(dir.file("store"));
    EXPECT_TRUE(keychain->find(byGeneric()).error().is(kKeychainErrorDomain, kKeychainItemNotFound));

    // A Status holds a value only when there is an error, so ASSERT_FALSE here means the call
    // succeeded.
    ASSERT_FALSE(keychain->add(item("alice", "s3cret-token")));
    // Same service, account and access group but another secret: the secret is no part of the key,
    // so this counts as a duplicate.
    auto duplicate = keychain->add(item("alice", "other"));
    ASSERT_TRUE(duplicate);
    EXPECT_TRUE(duplicate->is(kKeychainErrorDomain, kKeychainDuplicateItem));
    ASSERT_FALSE(keychain->add(item("bob", "b0b")));

    auto found = keychain->find(byGeneric());
    ASSERT_TRUE(found.ok());
    // The refused duplicate must not have replaced the first secret, which would read "other"
    // here.
    EXPECT_EQ(stringFromData(found->data), "s3cret-token");
    EXPECT_EQ(keychain->findAll(byGeneric())->size(), 2u);

    KeychainAttributes alice;
    alice.account = "alice";
    KeychainAttributes change;
    // Only the secret is set, so the update must leave the account in place for the lookup through
    // the reopened store.
    change.data = dataFromString("renewed");
    ASSERT_FALSE(keychain->update(alice, change));
    // A new instance reads what the first one wrote.
    auto reopened = Keychain::fileStore(dir.file("store"));
    EXPECT_EQ(stringFromData(reopened->find(alice)->data), "renewed");

    KeychainAttributes renameToBob;
    renameToBob.account = "bob";
    // Both items share a service and an empty access group, so giving alice the account "bob"
    // would leave two items with one key.
    EXPECT_TRUE(reopened->update(alice, renameToBob)->is(kKeychainErrorDomain, kKeychainDuplicateItem));

    ASSERT_FALSE(reopened->remove(alice));
    EXPECT_TRUE(reopened->remove(alice)->is(kKeychainErrorDomain, kKeychainItemNotFound));
    // Bob's item is the one left: neither the refused rename nor the delete by account may touch
    // it.
    EXPECT_EQ(reopened->findAll(byGeneric())->size(), 1u);
}

// Looks at the files themselves, since a find through the keychain would succeed whether or not
// they were sealed.
TEST(Keychain, SecretsAreNotStoredInTheClearAndTheKeyIsPrivate)
{
    testsupport::TemporaryDirectory dir("keychain");
    auto keychain = Keychain::fileStore(dir.file("store"));
    ASSERT_FALSE(keychain->add(item("alice", "visible-if-clear")));
    std::string database = testsupport::readFile(dir.file("store/keychain.db"));
    // Without this check an empty or unread file would pass the two searches below.
    EXPECT_FALSE(database.empty());
    EXPECT_EQ(database.find("visible-if-clear"), std::string::npos);
    // The account is searched for as well as the secret, because the attributes have to be sealed
    // too.
    EXPECT_EQ(database.find("alice"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(dir.file("store/keychain.key").c_str(), &info), 0);
    // The mask drops the file type bits that stat puts in the same field, leaving the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(dir.file("store").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Runs the same script over several kinds of damage: a read fails with the decode error, an add
// fails without touching the database, and a reset makes the store usable again.
TEST(Keychain, ADamagedStoreAnswersAClearErrorAndIsNotOverwritten)
{
    // A label for failure messages and the harm to do, given the store's folder.
    struct Damage {
        const char* what;
        std::function<void(const std::string&)> apply;
    };
    std::vector<Damage> damages {
        { "flipped byte", [](const std::string& d) {
             std::string db = testsupport::readFile(d + "/keychain.db");
             // Flips a single bit in the middle of the file; AES-GCM authenticates what it
             // decrypts, so one changed bit is enough to make opening fail.
             db[db.size() / 2] ^= 0x40;
             testsupport::writeFile(d + "/keychain.db", db);
         } },
        { "truncated", [](const std::string& d) { testsupport::writeFile(d + "/keychain.db", "STKC"); } },
        { "short key", [](const std::string& d) { testsupport::writeFile(d + "/keychain.key", "short"); } },
        { "key removed", [](const std::string& d) { std::remove((d + "/keychain.key").c_str()); } },
    };
    for (const Damage& damage : damages) {
        testsupport::TemporaryDirectory dir("keychain");
        std::string store = dir.file("store");
        // The store is written by a temporary instance that is gone before the damage is done.
        ASSERT_FALSE(Keychain::fileStore(store)->add(item("alice", "secret")));
        damage.apply(store);
        // Read after the damage, not before, so the later comparison shows whether the failed add
        // rewrote the damaged file.
        std::string before = testsupport::readFile(store + "/keychain.db");
        // A fresh instance has to read the files, so nothing remembered from the first write can
        // hide the damage. With the key removed, this also shows that a database without its key
        // counts as damaged and does not simply get a new key.
        auto keychain = Keychain::fileStore(store);
        auto found = keychain->find(byGeneric());
        ASSERT_FALSE(found.ok()) << damage.what;
        EXPECT_TRUE(found.error().is(kKeychainErrorDomain, kKeychainDecodeError)) << damage.what << ": " << found.error();
        EXPECT_NE(found.error().localizedDescription().find("damaged"), std::string::npos);
        auto added = keychain->add(item("bob", "x"));
        ASSERT_TRUE(added) << damage.what;
        EXPECT_EQ(testsupport::readFile(store + "/keychain.db"), before) << damage.what;
        // After the reset the same add that just failed must work, which shows that the bad key or
        // database is really out of the way.
        ASSERT_FALSE(keychain->reset());
        ASSERT_FALSE(keychain->add(item("bob", "x"))) << damage.what;
        EXPECT_TRUE(keychain->find(byGeneric()).ok());
    }
}

// A reset must report a database it could not remove, with the file named in the message.
TEST(Keychain, AResetThatCannotEmptyTheStoreSaysSo)
{
    testsupport::TemporaryDirectory dir("keychain");
    std::string store = dir.file("store");
    ASSERT_FALSE(Keychain::fileStore(store)->add(item("alice", "secret")));
    // A folder, which unlinking cannot remove, stands where the database goes.
    ASSERT_EQ(std::remove((store + "/keychain.db").c_str()), 0);
    // The real database is removed first because mkdir fails on a path that exists.
    ASSERT_EQ(mkdir((store + "/keychain.db").c_str(), 0700), 0);

    auto reset = Keychain::fileStore(store)->reset();
    ASSERT_TRUE(reset) << "the store was not emptied";
    EXPECT_TRUE(reset->is(kKeychainErrorDomain, kKeychainIOError)) << *reset;
    EXPECT_NE(reset->localizedDescription().find("keychain.db"), std::string::npos) << *reset;
}

// Cuts a valid encoding at telling places: nothing at all, inside the first length prefix,
// halfway, and one byte short of the end. None may yield a partial list.
TEST(Keychain, EncodedItemsRejectBadLengths)
{
    Data encoded = Keychain::encodeItems({ item("alice", "one"), item("bob", "two") });
    ASSERT_TRUE(Keychain::decodeItems(encoded));
    for (std::size_t cut : { std::size_t(0), std::size_t(3), encoded.size() / 2, encoded.size() - 1 })
        EXPECT_FALSE(Keychain::decodeItems(Data(encoded.begin(), encoded.begin() + static_cast<long>(cut)))) << cut;
    Data huge = encoded;
    // The tag takes 4 length bytes and 6 letters, so the count starts at offset 10 with its
    // highest byte. The count of 2 turns into 0xff000002, about 4.3 billion items, which the
    // remaining bytes cannot hold.
    huge[10] = 0xff; // the count (after the tag "items2") becomes enormous
    EXPECT_FALSE(Keychain::decodeItems(huge));
}

// Path, protocol and description are fixed; tests that need another path or protocol change the
// field on the returned item.
KeychainItem internetItem(const std::string& server, int port, const std::string& account, const std::string& secret,
    const char* authenticationType = kKeychainAuthenticationTypeHTTPBasic)
{
    KeychainItem i;
    i.itemClass = KeychainItemClass::InternetPassword;
    i.server = server;
    i.port = port;
    i.path = "/dav/";
    i.protocol = "https";
    i.authenticationType = authenticationType;
    i.account = account;
    i.description = "Example WebDAV client";
    i.data = dataFromString(secret);
    return i;
}

// Leaves the authentication type unset, so a query built here matches both the basic and the
// digest item of one server and account. Callers that need exactly one of them set it themselves.
KeychainAttributes internetQuery(const std::string& server, int port, const std::string& account)
{
    KeychainAttributes q;
    q.itemClass = KeychainItemClass::InternetPassword;
    q.server = server;
    q.port = port;
    q.path = "/dav/";
    q.protocol = "https";
    q.account = account;
    return q;
}

// Internet passwords are keyed by every attribute of the server and the
// account; generic searches never reach them and the other way round.
void exerciseInternetPasswords(Keychain& keychain)
{
    // Sets up one generic item and seven internet ones, all but one for the account "alice", so
    // that a key or match that ignored an attribute would show up as a refused add or an extra
    // result. A failed ASSERT returns from this function only; the calling test goes on.
    ASSERT_FALSE(keychain.add(item("alice", "generic-secret")));
    ASSERT_FALSE(keychain.add(internetItem("dav.example.com", 443, "alice", "pw-443")));
    // Differs from the item before it in the secret alone, so the key is already taken.
    EXPECT_TRUE(keychain.add(internetItem("dav.example.com", 443, "alice", "again"))->is(kKeychainErrorDomain, kKeychainDuplicateItem));
    // Each attribute that differs makes another item.
    ASSERT_FALSE(keychain.add(internetItem("dav.example.com", 8443, "alice", "pw-8443")));
    ASSERT_FALSE(keychain.add(internetItem("dav.example.org", 443, "alice", "pw-org")));
    ASSERT_FALSE(keychain.add(internetItem("dav.example.com", 443, "bob", "pw-bob")));
    ASSERT_FALSE(keychain.add(internetItem("dav.example.com", 443, "alice", "pw-digest", kKeychainAuthenticationTypeHTTPDigest)));
    auto otherPath = internetItem("dav.example.com", 443, "alice", "pw-path");
    otherPath.path = "/other/";
    ASSERT_FALSE(keychain.add(otherPath));
    auto plain = internetItem("dav.example.com", 443, "alice", "pw-http");
    plain.protocol = "http";
    ASSERT_FALSE(keychain.add(plain));

    // One row of the table: the query must give exactly one item with this password, or nothing.
    struct Lookup {
        const char* label;
        KeychainAttributes query;
        std::optional<std::string> password; // none: not found
    };
    auto digest = internetQuery("dav.example.com", 443, "alice");
    digest.authenticationType = kKeychainAuthenticationTypeHTTPDigest;
    auto basic = internetQuery("dav.example.com", 443, "alice");
    basic.authenticationType = kKeychainAuthenticationTypeHTTPBasic;
    auto byPath = internetQuery("dav.example.com", 443, "alice");
    byPath.path = "/other/";
    auto byProtocol = internetQuery("dav.example.com", 443, "alice");
    byProtocol.protocol = "http";
    // The description is no part of the key but does take part in matching; the pair of queries
    // here shows a hit and a miss on it.
    auto byDescription = internetQuery("dav.example.com", 8443, "alice");
    byDescription.description = "Example WebDAV client";
    auto wrongDescription = internetQuery("dav.example.com", 8443, "alice");
    wrongDescription.description = "Another client";
    // Keeps the default class, so it must find the generic item although six internet items have
    // the same account.
    KeychainAttributes genericAlice;
    genericAlice.account = "alice";
    KeychainAttributes internetAlice;
    internetAlice.itemClass = KeychainItemClass::InternetPassword;
    internetAlice.account = "alice";
    // Account alone would match six internet items; only one of them is on this server.
    internetAlice.server = "dav.example.org";
    const Lookup lookups[] = {
        { "basic", basic, "pw-443" },
        { "digest", digest, "pw-digest" },
        { "other port", internetQuery("dav.example.com", 8443, "alice"), "pw-8443" },
        { "other server", internetQuery("dav.example.org", 443, "alice"), "pw-org" },
        { "other account", internetQuery("dav.example.com", 443, "bob"), "pw-bob" },
        { "other path", byPath, "pw-path" },
        { "other protocol", byProtocol, "pw-http" },
        { "description", byDescription, "pw-8443" },
        { "wrong description", wrongDescription, std::nullopt },
        { "unknown server", internetQuery("dav.example.net", 443, "alice"), std::nullopt },
        { "unknown port", internetQuery("dav.example.com", 80, "alice"), std::nullopt },
        { "a generic search finds the generic item only", genericAlice, "generic-secret" },
        { "an internet search by account", internetAlice, "pw-org" },
    };
    for (const Lookup& lookup : lookups) {
        // findAll is used because find returns the first match and would hide a query that matched
        // too much.
        auto found = keychain.findAll(lookup.query);
        if (!lookup.password) {
            ASSERT_FALSE(found.ok()) << lookup.label;
            // No match is an error even for findAll, not an empty list.
            EXPECT_TRUE(found.error().is(kKeychainErrorDomain, kKeychainItemNotFound)) << lookup.label;
            continue;
        }
        ASSERT_TRUE(found.ok()) << lookup.label << ": " << found.error();
        ASSERT_EQ(found->size(), 1u) << lookup.label;
        EXPECT_EQ(stringFromData(found->front().data), *lookup.password) << lookup.label;
    }
    // Found with its attributes.
    auto found = keychain.find(digest);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->itemClass, KeychainItemClass::InternetPassword);
    EXPECT_EQ(found->server, "dav.example.com");
    EXPECT_EQ(found->port, 443);
    EXPECT_EQ(found->path, "/dav/");
    EXPECT_EQ(found->protocol, "https");
    EXPECT_EQ(found->authenticationType, kKeychainAuthenticationTypeHTTPDigest);
    EXPECT_EQ(found->account, "alice");
    EXPECT_EQ(found->description, "Example WebDAV client");

    // Deleting one internet item leaves its neighbours and the generic one.
    ASSERT_FALSE(keychain.remove(basic));
    // The second removal finds nothing, although the item on port 8443 is also basic: the query
    // names port 443.
    EXPECT_TRUE(keychain.remove(basic)->is(kKeychainErrorDomain, kKeychainItemNotFound));
    EXPECT_EQ(stringFromData(keychain.find(digest)->data), "pw-digest");
    EXPECT_EQ(stringFromData(keychain.find(byGeneric())->data), "generic-secret");
    // A generic delete never takes internet items.
    ASSERT_FALSE(keychain.remove(genericAlice));
    // This item also belongs to alice, so a delete that ignored the class would have taken it.
    EXPECT_TRUE(keychain.find(internetQuery("dav.example.com", 8443, "alice")).ok());
}

// Runs the shared checks on a file store, then reopens it and searches the raw database for a
// password and a server name.
TEST(Keychain, InternetPasswordsInTheFileStore)
{
    testsupport::TemporaryDirectory dir("keychain");
    auto keychain = Keychain::fileStore(dir.file("store"));
    exerciseInternetPasswords(*keychain);
    // What was written reads back in a new instance, still sealed.
    auto reopened = Keychain::fileStore(dir.file("store"));
    EXPECT_EQ(stringFromData(reopened->find(internetQuery("dav.example.org", 443, "alice"))->data), "pw-org");
    std::string database = testsupport::readFile(dir.file("store/keychain.db"));
    EXPECT_EQ(database.find("pw-org"), std::string::npos);
    EXPECT_EQ(database.find("dav.example"), std::string::npos);
}

// A store written before internet passwords existed (tag "items", no class
// or server fields) still reads: its items are generic passwords.
TEST(Keychain, TheFirstEncodedFormStillReads)
{
    // Writes a text as a four-byte length, highest byte first, followed by its bytes: "items"
    // becomes 0 0 0 5 and five letters. An empty text is still written, as four zero bytes.
    auto field = [](Data& out, const std::string& text) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(text.size() >> shift));
        out.insert(out.end(), text.begin(), text.end());
    };
    Data old;
    field(old, "items");
    // The item count, one, in the same byte order as the lengths.
    old.insert(old.end(), { 0, 0, 0, 1 });
    // The seven fields of one item, with the service first and the secret last; their order is the
    // format, so it must not be rearranged.
    for (const char* text : { "Steward Cloud", "alice", "label", "", "", "com.steward.token", "s3cret" })
        field(old, text);
    auto items = Keychain::decodeItems(old);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().itemClass, KeychainItemClass::GenericPassword);
    EXPECT_EQ(items->front().service, "Steward Cloud");
    EXPECT_EQ(stringFromData(items->front().data), "s3cret");
    // The new form round-trips both classes.
    auto again = Keychain::decodeItems(Keychain::encodeItems({ item("alice", "one"), internetItem("dav.example.com", 65535, "bob", "two") }));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 2u);
    EXPECT_EQ((*again)[1].itemClass, KeychainItemClass::InternetPassword);
    EXPECT_EQ((*again)[1].port, 65535);
    EXPECT_EQ((*again)[1].authenticationType, kKeychainAuthenticationTypeHTTPBasic);
}

// Uses a store label of its own, which keeps these items apart from a real keychain and from the
// other secret-service test.
TEST(Keychain, InternetPasswordsInTheSecretServiceWhenOneRuns)
{
    auto keychain = Keychain::secretService("steward-test-internet");
    if (!keychain)
        GTEST_SKIP() << "no desktop secret service on this machine's session bus";
    // Clears what an interrupted earlier run may have left, since leftovers would make the first
    // add a duplicate.
    ASSERT_FALSE(keychain->reset());
    exerciseInternetPasswords(*keychain);
    // Reached even if the shared checks stopped early, so the test's secret does not stay in the
    // desktop keyring.
    EXPECT_FALSE(keychain->reset());
}

// A short round trip for a generic item, enough to cover storing, looking up and clearing through
// the service.
TEST(Keychain, SecretServiceBackendWhenOneRuns)
{
    auto keychain = Keychain::secretService("steward-test");
    if (!keychain)
        GTEST_SKIP() << "no desktop secret service on this machine's session bus";
    ASSERT_FALSE(keychain->reset());
    ASSERT_FALSE(keychain->add(item("alice", "s3cret")));
    EXPECT_EQ(stringFromData(keychain->find(byGeneric())->data), "s3cret");
    EXPECT_FALSE(keychain->reset());
}

} // namespace
