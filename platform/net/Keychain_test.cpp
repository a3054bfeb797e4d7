#include "platform/net/Keychain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/ChildProcess.h"

using namespace platform;

namespace {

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

KeychainAttributes byGeneric()
{
    KeychainAttributes q;
    q.generic = dataFromString("com.steward.token");
    return q;
}

TEST(Keychain, AddFindUpdateAndDeleteGenericPasswords)
{
    testsupport::TemporaryDirectory dir("keychain");
    auto keychain = Keychain::fileStore(dir.file("store"));
    EXPECT_TRUE(keychain->find(byGeneric()).error().is(kKeychainErrorDomain, kKeychainItemNotFound));

    ASSERT_FALSE(keychain->add(item("alice", "s3cret-token")));
    auto duplicate = keychain->add(item("alice", "other"));
    ASSERT_TRUE(duplicate);
    EXPECT_TRUE(duplicate->is(kKeychainErrorDomain, kKeychainDuplicateItem));
    ASSERT_FALSE(keychain->add(item("bob", "b0b")));

    auto found = keychain->find(byGeneric());
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(stringFromData(found->data), "s3cret-token");
    EXPECT_EQ(keychain->findAll(byGeneric())->size(), 2u);

    KeychainAttributes alice;
    alice.account = "alice";
    KeychainAttributes change;
    change.data = dataFromString("renewed");
    ASSERT_FALSE(keychain->update(alice, change));
    // A new instance reads what the first one wrote.
    auto reopened = Keychain::fileStore(dir.file("store"));
    EXPECT_EQ(stringFromData(reopened->find(alice)->data), "renewed");

    KeychainAttributes renameToBob;
    renameToBob.account = "bob";
    EXPECT_TRUE(reopened->update(alice, renameToBob)->is(kKeychainErrorDomain, kKeychainDuplicateItem));

    ASSERT_FALSE(reopened->remove(alice));
    EXPECT_TRUE(reopened->remove(alice)->is(kKeychainErrorDomain, kKeychainItemNotFound));
    EXPECT_EQ(reopened->findAll(byGeneric())->size(), 1u);
}

TEST(Keychain, SecretsAreNotStoredInTheClearAndTheKeyIsPrivate)
{
    testsupport::TemporaryDirectory dir("keychain");
    auto keychain = Keychain::fileStore(dir.file("store"));
    ASSERT_FALSE(keychain->add(item("alice", "visible-if-clear")));
    std::string database = testsupport::readFile(dir.file("store/keychain.db"));
    EXPECT_FALSE(database.empty());
    EXPECT_EQ(database.find("visible-if-clear"), std::string::npos);
    EXPECT_EQ(database.find("alice"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(dir.file("store/keychain.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(dir.file("store").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(Keychain, ADamagedStoreAnswersAClearErrorAndIsNotOverwritten)
{
    struct Damage {
        const char* what;
        std::function<void(const std::string&)> apply;
    };
    std::vector<Damage> damages {
        { "flipped byte", [](const std::string& d) {
             std::string db = testsupport::readFile(d + "/keychain.db");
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
        ASSERT_FALSE(Keychain::fileStore(store)->add(item("alice", "secret")));
        damage.apply(store);
        std::string before = testsupport::readFile(store + "/keychain.db");
        auto keychain = Keychain::fileStore(store);
        auto found = keychain->find(byGeneric());
        ASSERT_FALSE(found.ok()) << damage.what;
        EXPECT_TRUE(found.error().is(kKeychainErrorDomain, kKeychainDecodeError)) << damage.what << ": " << found.error();
        EXPECT_NE(found.error().localizedDescription().find("damaged"), std::string::npos);
        auto added = keychain->add(item("bob", "x"));
        ASSERT_TRUE(added) << damage.what;
        EXPECT_EQ(testsupport::readFile(store + "/keychain.db"), before) << damage.what;
        ASSERT_FALSE(keychain->reset());
        ASSERT_FALSE(keychain->add(item("bob", "x"))) << damage.what;
        EXPECT_TRUE(keychain->find(byGeneric()).ok());
    }
}

TEST(Keychain, AResetThatCannotEmptyTheStoreSaysSo)
{
    testsupport::TemporaryDirectory dir("keychain");
    std::string store = dir.file("store");
    ASSERT_FALSE(Keychain::fileStore(store)->add(item("alice", "secret")));
    // A folder, which unlinking cannot remove, stands where the database goes.
    ASSERT_EQ(std::remove((store + "/keychain.db").c_str()), 0);
    ASSERT_EQ(mkdir((store + "/keychain.db").c_str(), 0700), 0);

    auto reset = Keychain::fileStore(store)->reset();
    ASSERT_TRUE(reset) << "the store was not emptied";
    EXPECT_TRUE(reset->is(kKeychainErrorDomain, kKeychainIOError)) << *reset;
    EXPECT_NE(reset->localizedDescription().find("keychain.db"), std::string::npos) << *reset;
}

TEST(Keychain, EncodedItemsRejectBadLengths)
{
    Data encoded = Keychain::encodeItems({ item("alice", "one"), item("bob", "two") });
    ASSERT_TRUE(Keychain::decodeItems(encoded));
    for (std::size_t cut : { std::size_t(0), std::size_t(3), encoded.size() / 2, encoded.size() - 1 })
        EXPECT_FALSE(Keychain::decodeItems(Data(encoded.begin(), encoded.begin() + static_cast<long>(cut)))) << cut;
    Data huge = encoded;
    huge[9] = 0xff; // the count becomes enormous
    EXPECT_FALSE(Keychain::decodeItems(huge));
}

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
