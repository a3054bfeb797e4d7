#include "cloudprint/account/MPOAuthSecrets.h"

#include <atomic>

#include "core/security/MPKeychainItemWrapper.h"
#include "platform/net/Keychain.h"

namespace oauth_secrets {

std::atomic<platform::Keychain*>& keychainSlot()
{
    static std::atomic<platform::Keychain*> keychain { nullptr };
    return keychain;
}

std::string identifier(const std::string& centreKey, const std::string& entry)
{
    return centreKey + "." + entry;
}

const char* const kEntries[] = { "requestToken", "accessToken", "refreshToken" };

} // namespace oauth_secrets

std::optional<std::string> MPOAuthSecrets::secret(const std::string& centreKey, const std::string& entry)
{
    MPKeychainItemWrapper item(oauth_secrets::identifier(centreKey, entry), std::nullopt, oauth_secrets::keychainSlot().load());
    platform::Value value = item.objectForKey(kSecValueData);
    if (!value.isString() || value.stringValue().empty())
        return std::nullopt;
    return value.stringValue();
}

void MPOAuthSecrets::setSecret(const std::string& centreKey, const std::string& entry,
    const std::optional<std::string>& value)
{
    MPKeychainItemWrapper item(oauth_secrets::identifier(centreKey, entry), std::nullopt, oauth_secrets::keychainSlot().load());
    if (!value) {
        (void)item.resetKeychainItem();
        return;
    }
    (void)item.setObject(platform::Value(centreKey), kSecAttrService);
    (void)item.setObject(platform::Value(entry), kSecAttrAccount);
    (void)item.setObject(platform::Value(*value), kSecValueData);
}

void MPOAuthSecrets::removeAll(const std::string& centreKey)
{
    for (const char* entry : oauth_secrets::kEntries)
        setSecret(centreKey, entry, std::nullopt);
}

void MPOAuthSecrets::setKeychain(platform::Keychain* keychain)
{
    oauth_secrets::keychainSlot() = keychain;
}
