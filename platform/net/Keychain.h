#pragma once
// The keychain: generic-password items (service, account, label,
// description, generic attribute, access group, secret data) and
// internet-password items (server, port, path, protocol, authentication
// type, account, description, secret data) that survive the process and
// are never stored in the clear. A search or change reaches items of its
// own class only.
//
// Where a desktop secret service runs (a D-Bus session bus with a
// org.freedesktop.secrets provider, reached through libsecret), the items
// are kept there. Otherwise they are kept in an encrypted file in the
// user's private configuration folder ($XDG_CONFIG_HOME/steward, else
// ~/.config/steward, made 0700): "keychain.db" is sealed with AES-256-GCM
// under a random key in "keychain.key", made once with permissions 0600.
// The key is not in the program; anyone who can read the user's files can
// read both, as with any keychain unlocked by the login session.
// STEWARD_KEYCHAIN_BACKEND=file or =secret-service forces a choice.
//
// A damaged store (bad key file, broken or tampered database) is never
// overwritten: every operation answers an error in kKeychainErrorDomain with
// code kKeychainDecodeError until reset() is called.
//
// Thread-safe.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"

namespace platform {

inline constexpr const char* kKeychainErrorDomain = "NSOSStatusErrorDomain";
enum KeychainStatus : long {
    kKeychainSuccess = 0,
    kKeychainParameterError = -50,
    kKeychainIOError = -36,
    kKeychainNotAvailable = -25291,
    kKeychainDuplicateItem = -25299,
    kKeychainItemNotFound = -25300,
    kKeychainDecodeError = -26275,
};

enum class KeychainItemClass { GenericPassword = 0, InternetPassword = 1 };

// The authentication types of internet-password items.
inline constexpr const char* kKeychainAuthenticationTypeHTTPBasic = "http";
inline constexpr const char* kKeychainAuthenticationTypeHTTPDigest = "httd";
inline constexpr const char* kKeychainAuthenticationTypeDefault = "dflt";

// An item. Generic passwords are keyed by service, account and access
// group; internet passwords by server, port, path, protocol,
// authentication type, account and access group.
struct KeychainItem {
    KeychainItemClass itemClass { KeychainItemClass::GenericPassword };
    std::string service;
    std::string account;
    std::string label;
    std::string description;
    std::string accessGroup;
    Data generic;
    Data data;
    // Internet passwords.
    std::string server;
    int port { 0 };
    std::string path;
    std::string protocol; // "http", "https"
    std::string authenticationType; // kKeychainAuthenticationType...
};

// A search or a change: only the attributes that are set take part.
struct KeychainAttributes {
    KeychainItemClass itemClass { KeychainItemClass::GenericPassword }; // always matched; never changed
    std::optional<std::string> service;
    std::optional<std::string> account;
    std::optional<std::string> label;
    std::optional<std::string> description;
    std::optional<std::string> accessGroup;
    std::optional<Data> generic;
    std::optional<Data> data; // changes only; never matched
    std::optional<std::string> server;
    std::optional<int> port;
    std::optional<std::string> path;
    std::optional<std::string> protocol;
    std::optional<std::string> authenticationType;

    bool matches(const KeychainItem& item) const;
    void applyTo(KeychainItem& item) const;
};

class Keychain {
public:
    // The process's keychain (backend chosen on first use).
    static Keychain& shared();
    // A keychain kept in an encrypted file store in `directory`.
    static std::unique_ptr<Keychain> fileStore(const std::string& directory);
    // A keychain kept by the desktop secret service; null when none runs.
    static std::unique_ptr<Keychain> secretService(const std::string& collectionLabel = "Steward");

    virtual ~Keychain() = default;

    // Adds an item; kKeychainDuplicateItem when one of its class with the
    // same key exists (see KeychainItem).
    Status add(const KeychainItem& item);
    // The first item that matches; kKeychainItemNotFound when none does.
    Result<KeychainItem> find(const KeychainAttributes& query);
    Result<std::vector<KeychainItem>> findAll(const KeychainAttributes& query);
    // Applies `changes` to every matching item; kKeychainItemNotFound when
    // none matches, kKeychainDuplicateItem when the change would make two
    // items with the same key.
    Status update(const KeychainAttributes& query, const KeychainAttributes& changes);
    // Deletes every matching item; kKeychainItemNotFound when none matches.
    Status remove(const KeychainAttributes& query);
    // Empties the store, a damaged one included.
    Status reset();

    virtual std::string backendName() const = 0;

    // The encoded form of a list of items (both backends store it whole).
    static Data encodeItems(const std::vector<KeychainItem>& items);
    static std::optional<std::vector<KeychainItem>> decodeItems(const Data& data);

protected:
    Keychain() = default;
    virtual Result<std::vector<KeychainItem>> load() = 0;
    virtual Status save(const std::vector<KeychainItem>& items) = 0;
    virtual Status erase() = 0;

private:
    std::mutex m_mutex;
};

Error keychainError(long status, const std::string& description);

} // namespace platform
