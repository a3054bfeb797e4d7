#pragma once
// DES encryption and decryption of small data (ECB mode, PKCS#7 padding),
// as the account sign-in's token record archives its token. The 8-byte DES
// key is spread from the first seven bytes of the caller's key data; the
// key data itself is the caller's. Output is limited to 1024 bytes, so at
// most 1016 bytes of plain data can be encrypted. Thread-safe.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/foundation/Data.h"

class MPCryptographer {
public:
    // Nothing for empty input, key data shorter than 8 bytes, or any failure.
    static std::optional<platform::Data> encryptData(const platform::Data& data, const platform::Data& key);
    static std::optional<platform::Data> decryptData(const platform::Data& data, const platform::Data& key);

    // The 56 bits of the first seven key bytes over eight bytes, seven bits
    // each with the parity bit cleared; nothing for fewer than 8 bytes.
    static std::optional<std::array<std::uint8_t, 8>> createDESKeyWithKey(const platform::Data& key);
};
