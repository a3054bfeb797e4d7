/*
 * Keeps the sign-in's tokens by handing each read, write and delete to the cloud clients' secret
 * store under the centre's key and an entry name.
 */
#include "cloudprint/account/MPOAuthSecrets.h"

#include "platform/cloud/CloudSecrets.h"

namespace oauth_secrets {

// removeAll() deletes just these names, so a secret stored under another name would outlive a
// discarded account.
const char* const kEntries[] = { "requestToken", "accessToken", "refreshToken" };

} // namespace oauth_secrets

std::optional<std::string> MPOAuthSecrets::secret(const std::string& centreKey, const std::string& entry)
{
    return platform::cloud::CloudSecrets::secret(centreKey, entry);
}

void MPOAuthSecrets::setSecret(const std::string& centreKey, const std::string& entry,
    const std::optional<std::string>& value)
{
    platform::cloud::CloudSecrets::setSecret(centreKey, entry, value)
        .ignore("best effort: a secret not kept means signing in again");
}

void MPOAuthSecrets::removeAll(const std::string& centreKey)
{
    for (const char* entry : oauth_secrets::kEntries)
        setSecret(centreKey, entry, std::nullopt);
}

void MPOAuthSecrets::setKeychain(platform::Keychain* keychain)
{
    platform::cloud::CloudSecrets::setKeychain(keychain);
}
