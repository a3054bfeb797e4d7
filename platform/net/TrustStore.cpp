#include "platform/net/private/TrustStore.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <mutex>

namespace platform::trust_store {

namespace trust_store_detail {

struct Defaults {
    std::string file;
    std::string folder;
};

// libcurl's built-in CA file and folder, as it reports them.
const Defaults& defaults()
{
    static const Defaults* paths = [] {
        auto* found = new Defaults(); // lives for the whole process
        if (CURL* easy = curl_easy_init()) {
            char* text = nullptr;
            if (curl_easy_getinfo(easy, CURLINFO_CAINFO, &text) == CURLE_OK && text)
                found->file = text;
            text = nullptr;
            if (curl_easy_getinfo(easy, CURLINFO_CAPATH, &text) == CURLE_OK && text)
                found->folder = text;
            curl_easy_cleanup(easy);
        }
        return found;
    }();
    return *paths;
}

std::atomic<int> made { 0 };

// A store as libcurl fills its own for a verifying connection: the CA file
// read, the folder looked up by subject hash when needed, the additional
// certificates added; issuers in the store tried first and any certificate
// in it accepted as an anchor (libcurl's defaults).
X509_STORE* makeStore(const std::string& additionalPEM)
{
    X509_STORE* store = X509_STORE_new();
    if (!store)
        return nullptr;
    const Defaults& paths = defaults();
    bool loaded = true;
    if (!paths.file.empty())
        loaded = X509_STORE_load_file(store, paths.file.c_str()) == 1 && loaded;
    if (!paths.folder.empty())
        loaded = X509_STORE_load_path(store, paths.folder.c_str()) == 1 && loaded;
    if (!additionalPEM.empty()) {
        BIO* bio = BIO_new_mem_buf(additionalPEM.data(), static_cast<int>(additionalPEM.size()));
        int added = 0;
        while (X509* certificate = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr) {
            if (X509_STORE_add_cert(store, certificate) == 1)
                ++added;
            X509_free(certificate);
        }
        BIO_free(bio);
        loaded = added > 0 && loaded;
    }
    if (!loaded) {
        // As libcurl does with a CA file it cannot read: no store, and the
        // connection fails its verification rather than trusting less.
        X509_STORE_free(store);
        return nullptr;
    }
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    ++made;
    return store;
}

struct Shared {
    std::mutex mutex;
    std::string additionalPEM;
    X509_STORE* store { nullptr };
};

Shared& shared()
{
    static Shared* state = new Shared(); // lives for the whole process
    return *state;
}

} // namespace trust_store_detail

bool useSharedStore(void* sslContext, const std::string& additionalPEM)
{
    using namespace trust_store_detail;
    Shared& state = shared();
    X509_STORE* store = nullptr;
    {
        std::lock_guard lock(state.mutex);
        if (!state.store || state.additionalPEM != additionalPEM) {
            // The certificates for testing changed: contexts still holding
            // the old store keep their own reference to it.
            if (state.store)
                X509_STORE_free(state.store);
            state.store = makeStore(additionalPEM);
            state.additionalPEM = additionalPEM;
        }
        store = state.store;
        if (!store)
            return false;
        SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    }
    return true;
}

int storesMadeForTesting()
{
    return trust_store_detail::made.load();
}

} // namespace platform::trust_store
