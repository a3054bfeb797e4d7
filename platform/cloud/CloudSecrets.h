#pragma once
// Secrets of the cloud clients and the account sign-ins (tokens), kept in
// the platform keychain as generic-password items, one per service and
// account, never in user defaults and never logged. An item's service and
// account attributes are the names given, its generic attribute
// "service.account" (the layout the account sign-in has always used, so
// its stored tokens keep working).
//
// Thread-safe (the keychain is); tests point it at a keychain of their own.

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Status.h"

namespace platform {
class Keychain;
}

namespace platform::cloud::CloudSecrets {

[[nodiscard]] std::optional<std::string> secret(const std::string& service, const std::string& account);
// No value (or an empty one) deletes the item.
[[nodiscard]] Status setSecret(const std::string& service, const std::string& account, const std::optional<std::string>& value);
// The accounts holding a secret of the service, sorted.
[[nodiscard]] std::vector<std::string> accounts(const std::string& service);
// The process's keychain unless a test gives another (null: back to it).
void setKeychain(Keychain* keychain);

} // namespace platform::cloud::CloudSecrets
