#pragma once
// One generic-password item of the keychain, found by an identifier (its
// generic attribute) and an optional access group, seen as a dictionary of
// attributes that is written back to the keychain on every change. The
// password (kSecValueData) is held as text here and stored by the keychain
// as bytes, never in the clear on disk.
// Not thread-safe: used on one thread at a time.

#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"
#include "platform/foundation/Value.h"
#include "platform/net/Keychain.h"

// Attribute keys of the item dictionary.
inline constexpr const char* kSecClass = "class";
inline constexpr const char* kSecClassGenericPassword = "genp";
inline constexpr const char* kSecAttrAccount = "acct";
inline constexpr const char* kSecAttrLabel = "labl";
inline constexpr const char* kSecAttrDescription = "desc";
inline constexpr const char* kSecAttrService = "svce";
inline constexpr const char* kSecAttrGeneric = "gena";
inline constexpr const char* kSecAttrAccessGroup = "agrp";
inline constexpr const char* kSecValueData = "v_Data";

class MPKeychainItemWrapper {
public:
    // Reads the item when the keychain has one; otherwise starts from an
    // empty item with the identifier (and access group). Nothing is written
    // yet. `keychain`: the process's keychain unless a test gives another.
    MPKeychainItemWrapper(const std::string& identifier, const std::optional<std::string>& accessGroup,
        platform::Keychain* keychain = nullptr);

    // Ignores a null value; stores and writes the item only when the value
    // differs from the current one.
    platform::Status setObject(const platform::Value& value, const std::string& key);
    platform::Value objectForKey(const std::string& key) const;

    // Deletes the item from the keychain (when there was one) and empties
    // account, label, description, service and password. The error when the
    // stored item could not be deleted (the fields are emptied regardless).
    platform::Status resetKeychainItem();

    // Adds the item, or updates the one found by identifier.
    platform::Status writeToKeychain();

    const platform::Value& keychainItemData() const { return m_keychainItemData; }

private:
    platform::KeychainAttributes genericPasswordQuery() const;
    platform::KeychainAttributes keychainForm() const;
    static platform::Value dictionaryFromItem(const platform::KeychainItem& item);

    platform::Keychain& m_keychain;
    std::string m_identifier;
    std::optional<std::string> m_accessGroup;
    platform::Value m_keychainItemData;
    std::mutex m_mutex;
};
