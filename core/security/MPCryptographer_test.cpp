/*
 * Pins down the key spreading, the padding and size limits, and the cipher itself. A fixed key and
 * ciphertext tie the results to plain DES, which round trips alone could not show, and flipping
 * single key bits shows which part of the key data matters.
 */
#include "core/security/MPCryptographer.h"

#include <gtest/gtest.h>

using platform::Data;

namespace cryptographer_test {

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

TEST(Cryptographer, KeySpreadsSevenBytesAndReadsThemSigned)
{
    auto key = MPCryptographer::createDESKeyWithKey(Data { 0x00, 0x80, 0, 0, 0, 0, 0, 0 });
    ASSERT_TRUE(key);
    // 0x80 widens to 0xFFFFFF80; shifted right by one, its low byte is 0xC0, where an unsigned
    // read would give 0x40.
    EXPECT_EQ((*key)[1], 0xC0) << "the widened sign fills the top bit too";
    auto ones = MPCryptographer::createDESKeyWithKey(Data { 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x00 });
    ASSERT_TRUE(ones);
    for (std::uint8_t byte : *ones)
        EXPECT_EQ(byte & 1, 0) << "parity bits are cleared";
    EXPECT_EQ((*ones)[0], 0xFE);
    EXPECT_EQ((*ones)[7], 0xFE);
    // Seven bytes are refused even though the eighth is not used in the key.
    EXPECT_FALSE(MPCryptographer::createDESKeyWithKey(Data(7, 1)));
}

TEST(Cryptographer, RoundTripsAndRefusesWhatDoesNotFit)
{
    const Data key = bytes("k3y-data!");
    const Data plain = bytes("8 bytes!");
    auto sealed = MPCryptographer::encryptData(plain, key);
    ASSERT_TRUE(sealed);
    // PKCS#7 always pads, so 8 bytes of input gain 8 more.
    EXPECT_EQ(sealed->size(), 16u) << "a whole block of padding";
    EXPECT_EQ(MPCryptographer::decryptData(*sealed, key), plain);

    auto other = MPCryptographer::encryptData(plain, bytes("other key"));
    EXPECT_NE(other, sealed);

    Data almost(sealed->begin(), sealed->end() - 1);
    EXPECT_FALSE(MPCryptographer::decryptData(almost, key)) << "not a multiple of 8";
    // Only the padding reveals a wrong key, so this result belongs to these exact bytes; another
    // key or text could by chance end in valid padding.
    EXPECT_FALSE(MPCryptographer::decryptData(*sealed, bytes("wrong key"))) << "padding does not check out";
    EXPECT_FALSE(MPCryptographer::encryptData({}, key));
    EXPECT_FALSE(MPCryptographer::encryptData(plain, Data(7, 'k')));
    EXPECT_FALSE(MPCryptographer::decryptData(*sealed, Data(7, 'k')));

    // 1016 + 8 just reaches the limit of 1024; 1017 + 8 exceeds it.
    auto largest = MPCryptographer::encryptData(Data(1016, 'p'), key);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), 1024u);
    EXPECT_EQ(MPCryptographer::decryptData(*largest, key), Data(1016, 'p'));
    EXPECT_FALSE(MPCryptographer::encryptData(Data(1017, 'p'), key));
    // 1032 is a multiple of 8, so the size limit refuses it, not the block length.
    EXPECT_FALSE(MPCryptographer::decryptData(Data(1032, 0), key));
}

TEST(Cryptographer, IsPlainDESInECBMode)
{
    // The reference: openssl enc -des-ecb -K 6a98de24d62284e8 of "8 bytes!".
    auto key = MPCryptographer::createDESKeyWithKey(bytes("k3y-data!"));
    ASSERT_TRUE(key);
    // 'k' is 0x6B and gives 0x6A; its lowest bit moves to the top of the next byte, where '3'
    // (0x33) adds 0x18, making 0x98.
    EXPECT_EQ(*key, (std::array<std::uint8_t, 8> { 0x6a, 0x98, 0xde, 0x24, 0xd6, 0x22, 0x84, 0xe8 }));
    EXPECT_EQ(MPCryptographer::encryptData(bytes("8 bytes!"), bytes("k3y-data!")),
        (Data { 0xed, 0xad, 0x90, 0x18, 0xf6, 0x57, 0x8d, 0xd2, 0x3b, 0x48, 0x7e, 0x77, 0x15, 0x50, 0x30, 0xfe }));
}

TEST(Cryptographer, OnlyTheFirstSevenKeyBytesCount)
{
    const Data plain = bytes("token record");
    EXPECT_EQ(MPCryptographer::encryptData(plain, bytes("1234567AAAA")), MPCryptographer::encryptData(plain, bytes("1234567BBBB")));
    auto reference = MPCryptographer::encryptData(plain, bytes("1234567A"));
    // All 56 bits must reach the DES key. Flipping bit 0 of the first byte leaves the first key
    // byte alone but turns the second from 0x98 into 0x18.
    for (int byte = 0; byte < 7; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            Data key = bytes("1234567A");
            key[byte] ^= static_cast<std::uint8_t>(1 << bit);
            EXPECT_NE(MPCryptographer::encryptData(plain, key), reference) << "byte " << byte << " bit " << bit;
        }
    }
}

} // namespace cryptographer_test
