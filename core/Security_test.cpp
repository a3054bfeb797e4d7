/*
 * Checks Base64 encoding, DES encryption under a packed seven-byte key, and a wrapper that keeps
 * one keychain item in step with its store. The encoder and cipher tests are plain input and
 * output: fixed bytes go in, and the result is compared with a known value or decrypted again. The
 * keychain tests each open a file-backed store in a fresh folder, act through the wrapper and then
 * search the store directly to see what was really written. EXPECT_FALSE means "no result" for the
 * encoder and cipher, but "no error" for calls on the keychain side.
 */
#include <gtest/gtest.h>

#include "core/MPBase64Encoder.h"
#include "core/MPCryptographer.h"
#include "core/MPKeychainItemWrapper.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/TemporaryFolder.h"

using platform::Data;

namespace {

// A literal is measured up to its first zero byte, so input that contains zeros has to be spelled
// as Data { ... }.
Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

// A failed search comes back as an empty list too, so the tests also check sizes or contents after
// a write.
std::vector<platform::KeychainItem> allItems(platform::Keychain& keychain)
{
    auto items = keychain.findAll({});
    return items ? *items : std::vector<platform::KeychainItem>();
}

TEST(Base64Encoder, PaddingFollowsTheLastGroup)
{
    struct Case {
        const char* input;
        const char* output;
    };
    // "M" is 77, bits 010011 01; filled up with zeros they give 19 and 16, "TQ", and two "="
    // complete the group. "user:secret" has 11 bytes, three full groups and two bytes over, hence
    // one "=".
    for (const Case& c : { Case { "M", "TQ==" }, Case { "Ma", "TWE=" }, Case { "Man", "TWFu" },
             Case { "user:secret", "dXNlcjpzZWNyZXQ=" } }) {
        EXPECT_EQ(MPBase64Encoder::encodedStringFromData(bytes(c.input)), c.output);
        EXPECT_EQ(MPBase64Encoder::encodedDataFromData(bytes(c.input)), bytes(c.output));
    }
    // Empty input gives no value at all, not an empty result.
    EXPECT_FALSE(MPBase64Encoder::encodedDataFromData({}));
    EXPECT_FALSE(MPBase64Encoder::encodedStringFromData({}));
    // 200 bytes become 67 groups, 268 characters, well past the 76 columns at which MIME encoders
    // break lines.
    std::string long_(200, 'x');
    EXPECT_EQ(MPBase64Encoder::encodedStringFromData(bytes(long_))->find('\n'), std::string::npos);
}

TEST(Cryptographer, KeySpreadsSevenBytesAndReadsThemSigned)
{
    // The second key byte takes the last bit of 0x00 and then 0x80 shifted right by one. Shifted
    // as a signed value, 0x80 becomes 0xC0; unsigned it would be 0x40.
    auto key = MPCryptographer::createDESKeyWithKey(Data { 0x00, 0x80, 0, 0, 0, 0, 0, 0 });
    ASSERT_TRUE(key);
    EXPECT_EQ((*key)[1], 0xC0) << "the widened sign fills the top bit too";
    auto ones = MPCryptographer::createDESKeyWithKey(Data { 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x00 });
    ASSERT_TRUE(ones);
    for (std::uint8_t byte : *ones)
        EXPECT_EQ(byte & 1, 0) << "parity bits are cleared";
    EXPECT_EQ((*ones)[0], 0xFE);
    EXPECT_EQ((*ones)[7], 0xFE);
    // Seven bytes would fill the key, yet at least eight must be passed in.
    EXPECT_FALSE(MPCryptographer::createDESKeyWithKey(Data(7, 1)));
}

TEST(Cryptographer, RoundTripsAndRefusesWhatDoesNotFit)
{
    const Data key = bytes("k3y-data!");
    const Data plain = bytes("8 bytes!");
    auto sealed = MPCryptographer::encryptData(plain, key);
    ASSERT_TRUE(sealed);
    // Text that already fills its last block still gets padding, so that decryption can tell
    // padding from text: 8 + 8 = 16.
    EXPECT_EQ(sealed->size(), 16u) << "a whole block of padding";
    EXPECT_EQ(MPCryptographer::decryptData(*sealed, key), plain);

    auto other = MPCryptographer::encryptData(plain, bytes("other key"));
    EXPECT_NE(other, sealed);

    Data almost(sealed->begin(), sealed->end() - 1);
    EXPECT_FALSE(MPCryptographer::decryptData(almost, key)) << "not a multiple of 8";
    // The refusal rests on the padding found after decryption. Another wrong key could happen to
    // produce valid padding, so keep this key and text fixed.
    EXPECT_FALSE(MPCryptographer::decryptData(*sealed, bytes("wrong key"))) << "padding does not check out";
    EXPECT_FALSE(MPCryptographer::encryptData({}, key));
    EXPECT_FALSE(MPCryptographer::encryptData(plain, Data(7, 'k')));
    EXPECT_FALSE(MPCryptographer::decryptData(*sealed, Data(7, 'k')));

    // 1016 bytes plus a whole block of padding is exactly 1024. 1017 would also pad to 1024 but is
    // refused, so the limit counts the bytes passed in. 1032 is a multiple of 8, so its refusal is
    // not about block size.
    auto largest = MPCryptographer::encryptData(Data(1016, 'p'), key);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), 1024u);
    EXPECT_EQ(MPCryptographer::decryptData(*largest, key), Data(1016, 'p'));
    EXPECT_FALSE(MPCryptographer::encryptData(Data(1017, 'p'), key));
    EXPECT_FALSE(MPCryptographer::decryptData(Data(1032, 0), key));
}

TEST(Cryptographer, IsPlainDESInECBMode)
{
    // The reference: openssl enc -des-ecb -K 6a98de24d62284e8 of "8 bytes!".
    auto key = MPCryptographer::createDESKeyWithKey(bytes("k3y-data!"));
    ASSERT_TRUE(key);
    // "k" is 0x6b, and clearing its low bit gives 0x6a. That bit moves to the top of the next
    // byte, 0x80, joined by "3" (0x33) shifted right to 0x19: 0x99, and 0x98 once its low bit is
    // cleared.
    EXPECT_EQ(*key, (std::array<std::uint8_t, 8> { 0x6a, 0x98, 0xde, 0x24, 0xd6, 0x22, 0x84, 0xe8 }));
    // A round trip would pass with any cipher that undoes itself; only fixed output bytes pin the
    // algorithm, mode and padding.
    EXPECT_EQ(MPCryptographer::encryptData(bytes("8 bytes!"), bytes("k3y-data!")),
        (Data { 0xed, 0xad, 0x90, 0x18, 0xf6, 0x57, 0x8d, 0xd2, 0x3b, 0x48, 0x7e, 0x77, 0x15, 0x50, 0x30, 0xfe }));
}

TEST(Cryptographer, OnlyTheFirstSevenKeyBytesCount)
{
    const Data plain = bytes("token record");
    EXPECT_EQ(MPCryptographer::encryptData(plain, bytes("1234567AAAA")), MPCryptographer::encryptData(plain, bytes("1234567BBBB")));
    auto reference = MPCryptographer::encryptData(plain, bytes("1234567A"));
    // 7 x 8 = 56 single-bit changes, the effective key length of DES. Each must alter the output,
    // so no key bit may land on a cleared parity position.
    for (int byte = 0; byte < 7; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            Data key = bytes("1234567A");
            key[byte] ^= static_cast<std::uint8_t>(1 << bit);
            EXPECT_NE(MPCryptographer::encryptData(plain, key), reference) << "byte " << byte << " bit " << bit;
        }
    }
}

TEST(KeychainItemWrapper, ItemsAreWrittenOnChangeAndReadBack)
{
    platform::testing::TemporaryFolder folder;
    auto keychain = platform::Keychain::fileStore(folder.path());
    {
        // The inner scope ends this wrapper, so the one created later can know the values only
        // from the store.
        MPKeychainItemWrapper item("account-token", std::nullopt, keychain.get());
        EXPECT_EQ(item.objectForKey(kSecAttrGeneric).stringValue(), "account-token");
        EXPECT_EQ(item.objectForKey(kSecValueData).stringValue(), "");
        EXPECT_TRUE(allItems(*keychain).empty()) << "nothing is written at first";
        EXPECT_FALSE(item.setObject("user@example.com", kSecAttrAccount));
        // The text is stored as UTF-8 bytes. The escape \xA9 ends at "t" because that is not a hex
        // digit; a following a to f would be swallowed.
        EXPECT_FALSE(item.setObject("s3cr\xC3\xA9t", kSecValueData));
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
    // One changed attribute is enough to write the item, even without a password.
    EXPECT_FALSE(other.setObject("x", kSecAttrService));
    EXPECT_EQ(allItems(*keychain).size(), 2u);

    // Reset removes this wrapper's own item and blanks its values; the item of "other" stays, so
    // the count goes from 2 to 1.
    EXPECT_FALSE(again.resetKeychainItem());
    EXPECT_EQ(again.objectForKey(kSecAttrAccount).stringValue(), "");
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
    // The values in memory are cleared even though the delete failed, so the returned error is the
    // only sign that the item remains.
    EXPECT_EQ(item.objectForKey(kSecValueData).stringValue(), "");

    MPKeychainItemWrapper neverWritten("other-token", std::nullopt, keychain.get());
    EXPECT_FALSE(neverWritten.resetKeychainItem()) << "nothing stored is nothing to delete";
}

TEST(KeychainItemWrapper, SettingTheSameValueWritesNothing)
{
    platform::testing::TemporaryFolder folder;
    auto keychain = platform::Keychain::fileStore(folder.path());
    MPKeychainItemWrapper item("same", std::nullopt, keychain.get());
    ASSERT_FALSE(item.setObject("pw", kSecValueData));
    // The store is emptied behind the wrapper's back while the wrapper still holds "pw". Setting
    // "pw" again then finds no change; a write would show up as one item.
    ASSERT_FALSE(keychain->reset()); // forget what was written
    EXPECT_FALSE(item.setObject("pw", kSecValueData));
    EXPECT_TRUE(allItems(*keychain).empty()) << "an unchanged value is not written again";
}

} // namespace
