/*
 * Computes digests in one call to OpenSSL and spells bytes as hexadecimal.
 */
#include "platform/foundation/Digest.h"

#include <openssl/evp.h>

namespace platform {

namespace {

const EVP_MD* method(Digest::Algorithm algorithm)
{
    switch (algorithm) {
    case Digest::Algorithm::MD5: return EVP_md5();
    case Digest::Algorithm::SHA1: return EVP_sha1();
    case Digest::Algorithm::SHA256: return EVP_sha256();
    case Digest::Algorithm::SHA512: return EVP_sha512();
    }
    // Reached only by a value outside the enumeration.
    return EVP_sha256();
}

} // namespace

// Null `bytes` goes with length 0 and stands for empty input, which has a digest of its own; an
// empty result means OpenSSL failed.
Data Digest::compute(Algorithm algorithm, const std::uint8_t* bytes, std::size_t length)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    static const std::uint8_t empty = 0;
    if (EVP_Digest(bytes ? bytes : &empty, length, out, &size, method(algorithm), nullptr) != 1)
        return {};
    return Data(out, out + size);
}

std::string Digest::hexString(const Data& bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High half first: 0xA7 gives "a7".
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
    }
    return text;
}

} // namespace platform
