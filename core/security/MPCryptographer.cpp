#include "core/security/MPCryptographer.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>

namespace {

constexpr std::size_t kOutputLimit = 1024;
constexpr std::size_t kBlockSize = 8;

// OpenSSL 3 keeps DES in its legacy provider: load it, with the default
// provider, into a library context of our own so the process's default
// context is left as it is.
EVP_CIPHER* desCipher()
{
    static EVP_CIPHER* cipher = [] {
        OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
        if (!context)
            return static_cast<EVP_CIPHER*>(nullptr);
        if (!OSSL_PROVIDER_load(context, "legacy") || !OSSL_PROVIDER_load(context, "default"))
            return static_cast<EVP_CIPHER*>(nullptr);
        return EVP_CIPHER_fetch(context, "DES-ECB", nullptr);
    }();
    return cipher;
}

std::optional<platform::Data> run(const platform::Data& input, const platform::Data& keyData, bool encrypt)
{
    if (input.empty())
        return std::nullopt;
    auto key = MPCryptographer::createDESKeyWithKey(keyData);
    if (!key)
        return std::nullopt;
    // The output area holds 1024 bytes; encryption needs room for a whole
    // padding block beyond the input.
    if (encrypt ? input.size() + kBlockSize > kOutputLimit : input.size() > kOutputLimit)
        return std::nullopt;
    EVP_CIPHER* cipher = desCipher();
    if (!cipher)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!context || !EVP_CipherInit_ex2(context.get(), cipher, key->data(), nullptr, encrypt ? 1 : 0, nullptr))
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(context.get(), 1);
    platform::Data output(input.size() + kBlockSize);
    int written = 0;
    int finalWritten = 0;
    if (!EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), static_cast<int>(input.size())))
        return std::nullopt;
    if (!EVP_CipherFinal_ex(context.get(), output.data() + written, &finalWritten))
        return std::nullopt;
    output.resize(static_cast<std::size_t>(written + finalWritten));
    if (output.size() > kOutputLimit)
        return std::nullopt;
    return output;
}

} // namespace

std::optional<std::array<std::uint8_t, 8>> MPCryptographer::createDESKeyWithKey(const platform::Data& keyData)
{
    if (keyData.size() < 8)
        return std::nullopt;
    std::array<std::uint8_t, 8> out {};
    out[0] = keyData[0] & 0xFE;
    for (int n = 1; n <= 6; ++n) {
        std::uint32_t previous = keyData[n - 1];
        // Read as a signed byte and widened: a set top bit fills the high bits.
        std::uint32_t widened = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(keyData[n])));
        out[n] = static_cast<std::uint8_t>(((previous << (8 - n)) | ((widened >> n) & ~1u)) & 0xFF);
    }
    out[7] = static_cast<std::uint8_t>((keyData[6] << 1) & 0xFF);
    return out;
}

std::optional<platform::Data> MPCryptographer::encryptData(const platform::Data& data, const platform::Data& key)
{
    return run(data, key, true);
}

std::optional<platform::Data> MPCryptographer::decryptData(const platform::Data& data, const platform::Data& key)
{
    return run(data, key, false);
}
