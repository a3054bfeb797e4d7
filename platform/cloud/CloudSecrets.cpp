/*
 * Keeps text secrets as generic-password items of a keychain and reads, lists and deletes them.
 * Each call takes its keychain from one atomic slot, falling back to the shared one while the slot
 * is null. Reading and writing name an item through the same query, so they agree on its
 * attributes. An empty secret counts as no secret throughout.
 */
#include "platform/cloud/CloudSecrets.h"

#include <algorithm>
#include <atomic>

#include "platform/net/Keychain.h"

namespace platform::cloud {

namespace cloud_secrets_detail {

std::atomic<Keychain*>& keychainSlot()
{
    static std::atomic<Keychain*> keychain { nullptr };
    return keychain;
}

Keychain& keychain()
{
    // Loaded once, so the pointer tested is the pointer used even if another thread changes the
    // slot in between.
    Keychain* given = keychainSlot().load();
    return given ? *given : Keychain::shared();
}

Data bytes(const std::string& text)
{
    return Data(text.begin(), text.end());
}

KeychainAttributes query(const std::string& service, const std::string& account)
{
    KeychainAttributes attributes;
    attributes.itemClass = KeychainItemClass::GenericPassword;
    // Service "files" and account "me" give "files.me".
    std::string identifier = service;
    identifier += '.';
    identifier += account;
    attributes.generic = bytes(identifier);
    attributes.service = service;
    attributes.account = account;
    return attributes;
}

} // namespace cloud_secrets_detail

std::optional<std::string> CloudSecrets::secret(const std::string& service, const std::string& account)
{
    auto found = cloud_secrets_detail::keychain().find(cloud_secrets_detail::query(service, account));
    // A failed lookup, whatever its error, reads the same as no secret.
    if (!found.ok() || found->data.empty())
        return std::nullopt;
    return std::string(found->data.begin(), found->data.end());
}

Status CloudSecrets::setSecret(const std::string& service, const std::string& account, const std::optional<std::string>& value)
{
    using namespace cloud_secrets_detail;
    Keychain& store = keychain();
    const KeychainAttributes itemQuery = query(service, account);
    if (!value || value->empty()) {
        Status removed = store.remove(itemQuery);
        // A Status is true when it holds an error. Deleting an item that is not there counts as
        // success.
        if (removed && removed.error().code() == kKeychainItemNotFound)
            return {};
        return removed;
    }
    KeychainAttributes change;
    change.data = bytes(*value);
    Status updated = store.update(itemQuery, change);
    // Success and every error but "not found" end here; only a missing item goes on to be added.
    if (!updated || updated.error().code() != kKeychainItemNotFound)
        return updated;
    KeychainItem item;
    item.itemClass = KeychainItemClass::GenericPassword;
    item.service = service;
    item.account = account;
    item.generic = *itemQuery.generic;
    item.data = *change.data;
    return store.add(item);
}

std::vector<std::string> CloudSecrets::accounts(const std::string& service)
{
    KeychainAttributes search;
    search.itemClass = KeychainItemClass::GenericPassword;
    search.service = service;
    std::vector<std::string> names;
    auto found = cloud_secrets_detail::keychain().findAll(search);
    if (!found.ok())
        return names;
    for (const KeychainItem& item : *found)
        if (!item.data.empty())
            names.push_back(item.account);
    // std::unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void CloudSecrets::setKeychain(Keychain* keychain)
{
    // Only the pointer is kept, so the keychain must stay alive while it is set.
    cloud_secrets_detail::keychainSlot() = keychain;
}

} // namespace platform::cloud
