// The keychain kept by the desktop secret service (libsecret). The whole
// item list is one secret of the default collection, found by the
// attribute "store".
#include <libsecret/secret.h>

#include <cstdlib>

#include "platform/foundation/Environment.h"
#include "platform/net/Keychain.h"

namespace platform {

namespace {

// Keeps a whole keychain as one text secret: the item list is encoded, turned into base64 because
// the libsecret password calls take a C string, and filed under one attribute that tells one store
// from another. A load fetches and decodes that text and a save replaces it, so nothing is cached
// between calls. The factory at the end hands out a keychain only after a bus address, a service
// proxy and a trial lookup have all succeeded.
const SecretSchema* keychainSchema()
{
    // The entry with a null name ends the attribute list.
    static const SecretSchema schema = {
        "org.steward.Keychain",
        SECRET_SCHEMA_NONE,
        {
            { "store", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// Takes ownership of the error: the text is copied before g_clear_error frees it, so callers must
// not touch their pointer afterwards.
std::string messageOf(GError* error)
{
    std::string text = error && error->message ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

class SecretServiceKeychain final : public Keychain {
public:
    explicit SecretServiceKeychain(std::string store) : m_store(std::move(store)) { }
    std::string backendName() const override { return "secret-service"; }

protected:
    Result<std::vector<KeychainItem>> load() override
    {
        GError* error = nullptr;
        gchar* text = secret_password_lookup_sync(keychainSchema(), nullptr, &error, "store", m_store.c_str(), nullptr);
        // A null text means either a failure or no such secret, so the error is tested first; only
        // the second case is an empty keychain.
        if (error)
            return keychainError(kKeychainNotAvailable, "the secret service did not answer: " + messageOf(error));
        if (!text)
            return std::vector<KeychainItem>();
        gsize length = 0;
        guchar* bytes = g_base64_decode(text, &length);
        secret_password_free(text);
        Data encoded(bytes, bytes + length);
        g_free(bytes);
        auto items = decodeItems(encoded);
        if (!items)
            return keychainError(kKeychainDecodeError, "The keychain kept by the secret service is damaged; reset the keychain to start again.");
        return *items;
    }

    Status save(const std::vector<KeychainItem>& items) override
    {
        Data encoded = encodeItems(items);
        gchar* text = g_base64_encode(encoded.data(), encoded.size());
        GError* error = nullptr;
        // Storing with the same schema and attribute replaces the earlier secret, so a store stays
        // one entry.
        gboolean ok = secret_password_store_sync(keychainSchema(), SECRET_COLLECTION_DEFAULT, ("Steward keychain (" + m_store + ")").c_str(),
            text, nullptr, &error, "store", m_store.c_str(), nullptr);
        g_free(text);
        if (!ok)
            return keychainError(kKeychainIOError, "the secret service did not keep the keychain: " + messageOf(error));
        return std::nullopt;
    }

    Status erase() override
    {
        GError* error = nullptr;
        // The returned boolean is also false when nothing matched; going by the error alone lets
        // an already empty store be erased successfully.
        secret_password_clear_sync(keychainSchema(), nullptr, &error, "store", m_store.c_str(), nullptr);
        if (error)
            return keychainError(kKeychainIOError, "the secret service did not clear the keychain: " + messageOf(error));
        return std::nullopt;
    }

private:
    std::string m_store;
};

} // namespace

std::unique_ptr<Keychain> makeSecretServiceKeychain(const std::string& label)
{
    // Without a session bus, looking for one could start a bus of its own.
    if (!environment::firstNonEmpty({ "DBUS_SESSION_BUS_ADDRESS" }))
        return nullptr;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
        g_clear_error(&error);
        return nullptr;
    }
    // Only the proxy's existence mattered here; the password calls obtain the service themselves.
    g_object_unref(service);
    // A lookup proves a provider answers on the bus.
    gchar* probe = secret_password_lookup_sync(keychainSchema(), nullptr, &error, "store", label.c_str(), nullptr);
    if (probe)
        secret_password_free(probe);
    // Finding no secret sets no error, so a brand-new label still passes.
    if (error) {
        g_clear_error(&error);
        return nullptr;
    }
    return std::make_unique<SecretServiceKeychain>(label);
}

} // namespace platform
