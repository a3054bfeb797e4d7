/*
 * Runs the wrapper against a keychain kept in a temporary folder, so the process's own keychain is
 * not touched. The tests look at both sides, the wrapper's dictionary and the items in the store,
 * because the two can differ: before the first write, after a failed delete, or when the store is
 * emptied separately. The calls return a Status that holds an error or nothing, so EXPECT_FALSE
 * means success.
 */
#include "core/security/MPKeychainItemWrapper.h"

#include <gtest/gtest.h>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/TemporaryFolder.h"

using platform::Data;

namespace keychain_item_wrapper_test {

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

// An empty query lists every item. A failed read also gives an empty list, so a check for a count
// above zero proves the store was readable too.
std::vector<platform::KeychainItem> allItems(platform::Keychain& keychain)
{
    auto items = keychain.findAll({});
    return items ? *items : std::vector<platform::KeychainItem>();
}

TEST(KeychainItemWrapper, ItemsAreWrittenOnChangeAndReadBack)
{
    platform::testing::TemporaryFolder folder;
    auto keychain = platform::Keychain::fileStore(folder.path());
    {
        // This wrapper ends with the block, so the values read afterwards come from the store and
        // not from its dictionary.
        MPKeychainItemWrapper item("account-token", std::nullopt, keychain.get());
        EXPECT_EQ(item.objectForKey(kSecAttrGeneric).stringValue(), "account-token");
        EXPECT_EQ(item.objectForKey(kSecValueData).stringValue(), "");
        EXPECT_TRUE(allItems(*keychain).empty()) << "nothing is written at first";
        EXPECT_FALSE(item.setObject("user@example.com", kSecAttrAccount));
        // C3 A9 is one character in UTF-8, so the password passes the text check when it is read
        // back.
        EXPECT_FALSE(item.setObject("s3cr\xC3\xA9t", kSecValueData));
        // A null value is ignored and counts as success; the label stays blank.
        EXPECT_FALSE(item.setObject(platform::Value(), kSecAttrLabel));
    }
    auto stored = allItems(*keychain);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].account, "user@example.com");
    EXPECT_EQ(stored[0].data, bytes("s3cr\xC3\xA9t"));

    MPKeychainItemWrapper again("account-token", std::nullopt, keychain.get());
    EXPECT_EQ(again.objectForKey(kSecAttrAccount).stringValue(), "user@example.com");
    EXPECT_EQ(again.objectForKey(kSecValueData).stringValue(), "s3cr\xC3\xA9t");
    EXPECT_FALSE(again.setObject("new", kSecValueData));
    EXPECT_EQ(allItems(*keychain).size(), 1u) << "an update, not a second item";
    EXPECT_EQ(allItems(*keychain)[0].data, bytes("new"));

    MPKeychainItemWrapper other("other", std::string("group"), keychain.get());
    EXPECT_EQ(other.objectForKey(kSecAttrAccessGroup).stringValue(), "group");
    EXPECT_FALSE(other.setObject("x", kSecAttrService));
    // A different identifier and group make a second item instead of updating the first.
    EXPECT_EQ(allItems(*keychain).size(), 2u);

    EXPECT_FALSE(again.resetKeychainItem());
    EXPECT_EQ(again.objectForKey(kSecAttrAccount).stringValue(), "");
    // The reset removed only its own item; the one named "other" remains.
    EXPECT_EQ(allItems(*keychain).size(), 1u);
}

TEST(KeychainItemWrapper, AResetThatCannotDeleteTheStoredItemSaysSo)
{
    platform::testing::TemporaryFolder folder;
    auto keychain = platform::Keychain::fileStore(folder.path());
    MPKeychainItemWrapper item("account-token", std::nullopt, keychain.get());
    ASSERT_FALSE(item.setObject("s3cret", kSecValueData));
    // The store stays readable but can no longer be replaced: a folder
    // stands where its temporary file goes.
    ASSERT_FALSE(platform::FileManager::createDirectory(folder.file("keychain.db.tmp"), false));

    auto reset = item.resetKeychainItem();
    ASSERT_TRUE(reset) << "the password is still in the keychain";
    EXPECT_EQ(reset->domain(), platform::kKeychainErrorDomain);
    EXPECT_EQ(allItems(*keychain).size(), 1u);
    // The field is blank although the delete failed, so the returned error is the only sign that
    // the password is still stored.
    EXPECT_EQ(item.objectForKey(kSecValueData).stringValue(), "");

    // The store is still blocked here, but the item is not in it, and the reset turns "not found"
    // into success.
    MPKeychainItemWrapper neverWritten("other-token", std::nullopt, keychain.get());
    EXPECT_FALSE(neverWritten.resetKeychainItem()) << "nothing stored is nothing to delete";
}

TEST(KeychainItemWrapper, SettingTheSameValueWritesNothing)
{
    platform::testing::TemporaryFolder folder;
    auto keychain = platform::Keychain::fileStore(folder.path());
    MPKeychainItemWrapper item("same", std::nullopt, keychain.get());
    ASSERT_FALSE(item.setObject("pw", kSecValueData));
    // The wrapper does not notice this and still holds "pw". Setting "pw" again is compared with
    // that copy, so a needless write would show up as an item in the emptied store.
    ASSERT_FALSE(keychain->reset()); // forget what was written
    EXPECT_FALSE(item.setObject("pw", kSecValueData));
    EXPECT_TRUE(allItems(*keychain).empty()) << "an unchanged value is not written again";
}

} // namespace keychain_item_wrapper_test
