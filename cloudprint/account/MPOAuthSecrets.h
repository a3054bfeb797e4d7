#pragma once
// The account's secrets (tokens), kept in the platform keychain as one
// generic-password item per centre and entry ("OAuth.accessToken"), never
// in user defaults and never logged (the cloud clients' secret store,
// platform/cloud/CloudSecrets.h).
// Thread-safe (the keychain is); tests point it at a keychain of their own.

#include <optional>
#include <string>

namespace platform {
class Keychain;
}

namespace MPOAuthSecrets {
[[nodiscard]] std::optional<std::string> secret(const std::string& centreKey, const std::string& entry);
// No value deletes the item.
void setSecret(const std::string& centreKey, const std::string& entry, const std::optional<std::string>& value);
void removeAll(const std::string& centreKey);
// The process's keychain unless a test gives another (null: back to it).
void setKeychain(platform::Keychain* keychain);
} // namespace MPOAuthSecrets
