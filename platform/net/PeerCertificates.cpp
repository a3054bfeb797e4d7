/*
 * Hands out a TLS connection's certificates as DER strings and can tie an OpenSSL context to one
 * leaf certificate. Two slots on the context carry state into the OpenSSL callbacks: the app data
 * points to the caller's vector that verifyAndRecord() fills, and the slot from pinIndex() holds
 * the pin that verifyPinnedLeaf() compares. Both have to be set before the handshake, while
 * connectionChain() reads a connection that already has its peer's certificate.
 */
#include "platform/net/private/PeerCertificates.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/foundation/Data.h"

namespace platform::peer_certificates {

namespace {

std::string derOf(X509* certificate)
{
    // Given a null pointer, i2d_X509 allocates the buffer itself, which is why it is released with
    // OPENSSL_free.
    unsigned char* bytes = nullptr;
    int length = i2d_X509(certificate, &bytes);
    if (length <= 0)
        return {};
    std::string der(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    OPENSSL_free(bytes);
    return der;
}

std::string sha256(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(digest), length);
}

int verifyAndRecord(int preverified, X509_STORE_CTX* store)
{
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* chain = ssl ? static_cast<std::vector<std::string>*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl))) : nullptr;
    if (chain) {
        // OpenSSL can call this several times for one chain, so each call starts afresh; appending
        // would repeat certificates.
        chain->clear();
        if (STACK_OF(X509)* certificates = X509_STORE_CTX_get0_chain(store)) {
            for (int i = 0; i < sk_X509_num(certificates); ++i)
                chain->push_back(derOf(sk_X509_value(certificates, i)));
        } else if (X509* leaf = X509_STORE_CTX_get0_cert(store)) {
            chain->push_back(derOf(leaf));
        }
    }
    return preverified; // libcurl's verdict stands
}

void freePin(void*, void* pin, CRYPTO_EX_DATA*, int, long, void*)
{
    delete static_cast<std::string*>(pin);
}

// The pin a pinned connection's context accepts, owned by the context.
int pinIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, &freePin);
    return index;
}

// Takes the place of the chain's verification: the leaf is the pinned
// certificate, or the verification fails.
int verifyPinnedLeaf(X509_STORE_CTX* store, void*)
{
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    const auto* pin = ssl ? static_cast<const std::string*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), pinIndex())) : nullptr;
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    // A matching pin is 64 lowercase hex digits. The empty test matters because sha256Hex() yields
    // an empty string when hashing fails, which would equal an empty pin.
    if (pin && !pin->empty() && leaf && sha256Hex(derOf(leaf)) == *pin) {
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
    return 0;
}

} // namespace

void acceptOnlyPinnedLeaf(void* sslContext, const std::string& leafSHA256Hex)
{
    auto* context = static_cast<SSL_CTX*>(sslContext);
    // Setting a slot does not free its old value, so a second call has to delete the earlier pin;
    // freePin() handles the last one.
    delete static_cast<std::string*>(SSL_CTX_get_ex_data(context, pinIndex()));
    SSL_CTX_set_ex_data(context, pinIndex(), new std::string(leafSHA256Hex));
    SSL_CTX_set_cert_verify_callback(context, &verifyPinnedLeaf, nullptr);
}

std::vector<std::string> connectionChain(void* ssl)
{
    std::vector<std::string> chain;
    auto* connection = static_cast<SSL*>(ssl);
    X509* leaf = connection ? SSL_get0_peer_certificate(connection) : nullptr;
    if (!leaf)
        return chain;
    chain.push_back(derOf(leaf));
    if (STACK_OF(X509)* presented = SSL_get_peer_cert_chain(connection)) {
        for (int i = 0; i < sk_X509_num(presented); ++i) {
            X509* certificate = sk_X509_value(presented, i);
            // The presented list includes the leaf on a client but not on a server; skipping it
            // here keeps it once, at the front, either way.
            if (X509_cmp(certificate, leaf) != 0)
                chain.push_back(derOf(certificate));
        }
    }
    return chain;
}

void recordChain(void* sslContext, std::vector<std::string>* chain)
{
    auto* context = static_cast<SSL_CTX*>(sslContext);
    // Only the pointer is kept, so the vector must outlive the handshakes of this context.
    SSL_CTX_set_app_data(context, chain);
    SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(context), &verifyAndRecord);
}

std::string sha256Hex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The unsigned type keeps the index from going negative for bytes above 127. Byte 0xa7 gives
    // 10 and 7, so "a7".
    for (unsigned char byte : sha256(bytes)) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

} // namespace platform::peer_certificates
