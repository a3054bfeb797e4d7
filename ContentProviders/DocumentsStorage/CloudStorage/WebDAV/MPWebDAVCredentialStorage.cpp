/*
 * Keeps WebDAV logins in two maps keyed by host URL text, one of credentials and one of protection
 * spaces, and moves them between memory, the user defaults and the keychain. Both maps stay unset
 * until a load function fills them from the defaults. Protection spaces load first, because a
 * credential's password is looked up in the keychain by the authentication method its space names.
 * A change goes through setCredential, which edits both maps, then the keychain item, and then
 * writes both archives whole.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVCredentialStorage.h"

#include <cassert>
#include <cstdio>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Not owned. While null, keychain() falls back to the process's keychain; the choice is made anew
// on each call.
platform::Keychain* g_keychainForTesting = nullptr;
std::unique_ptr<MPWebDAVCredentialStorage>& sharedSlot()
{
    static std::unique_ptr<MPWebDAVCredentialStorage> shared;
    return shared;
}

void reportDamaged(const char* key, const std::string& why)
{
    std::fprintf(stderr, "WebDAV credentials: the saved \"%s\" cannot be read (%s); starting without them\n", key, why.c_str());
}

// The archived map under `key`: host URL → object of class T. Absent data
// gives an empty map; damaged data an empty map, reported.
template <class T>
std::map<std::string, std::shared_ptr<T>> unarchiveMap(const char* key)
{
    std::map<std::string, std::shared_ptr<T>> map;
    auto data = platform::UserDefaults::standardUserDefaults()->dataForKey(key);
    if (!data) {
        // dataForKey gives nothing both for a missing key and for a value of another type; a
        // non-null object here means the latter, which counts as damage.
        if (!platform::UserDefaults::standardUserDefaults()->objectForKey(key).isNull())
            reportDamaged(key, "not data");
        return map;
    }
    auto value = platform::KeyedUnarchiver::unarchiveValueWithData(*data);
    if (!value) {
        reportDamaged(key, value.error().localizedDescription());
        return map;
    }
    const auto* entries = value->asDictionary();
    if (!entries) {
        reportDamaged(key, "not a map");
        return map;
    }
    for (const auto& [hostURL, entry] : *entries) {
        auto object = std::dynamic_pointer_cast<T>(entry.asObject());
        if (!object) {
            reportDamaged(key, "an entry of another kind");
            // One entry of the wrong class discards the whole map: the empty braces drop the
            // entries already collected, where returning map would keep a part of them.
            return {};
        }
        map[hostURL] = object;
    }
    return map;
}

template <class Map>
void archiveMap(const Map& map, const char* key)
{
    platform::Value::Dictionary entries;
    for (const auto& [hostURL, object] : map)
        entries[hostURL] = platform::Value(std::static_pointer_cast<platform::Object>(object));
    auto data = platform::KeyedArchiver::archivedDataWithRootValue(platform::Value(entries));
    if (data)
        static_cast<void>(platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(*data), key));
}

} // namespace

MPWebDAVCredentialStorage& MPWebDAVCredentialStorage::sharedCredentialStorage()
{
    assert(platform::RunLoop::isMainThread());
    auto& shared = sharedSlot();
    if (!shared)
        shared.reset(new MPWebDAVCredentialStorage());
    return *shared;
}

void MPWebDAVCredentialStorage::setKeychainForTesting(platform::Keychain* keychain) { g_keychainForTesting = keychain; }

// References from sharedCredentialStorage dangle after this. The next call there builds an
// instance with both maps unset, so they load again.
void MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting() { sharedSlot().reset(); }

platform::Keychain& MPWebDAVCredentialStorage::keychain()
{
    return g_keychainForTesting ? *g_keychainForTesting : platform::Keychain::shared();
}

void MPWebDAVCredentialStorage::loadProtectionSpaces()
{
    // An unset optional means not loaded yet, an empty map means loaded with nothing, so a damaged
    // archive is not read and reported a second time.
    if (!m_protectionSpaces)
        m_protectionSpaces = unarchiveMap<MPWebDAVProtectionSpace>(kProtectionSpacesKey);
}

// Needs m_protectionSpaces loaded first: protectionSpaceForHostURL does not load and would give
// null, leaving the credentials without their keychain passwords for the life of the instance.
void MPWebDAVCredentialStorage::loadCredentials()
{
    if (m_credentials)
        return;
    m_credentials.emplace();
    for (auto& [hostURL, credential] : unarchiveMap<MPCloudStorageCredential>(kCredentialsKey)) {
        auto url = platform::URL::parse(hostURL);
        auto space = url ? protectionSpaceForHostURL(*url) : nullptr;
        if (space) {
            // The archived password is overwritten just when the keychain has one, so an empty
            // password kept in the archive stays empty rather than becoming absent.
            if (auto password = passwordForHostURL(url, credential->username().value_or(""), space->authenticationMethod()))
                credential->setPassword(*password);
        }
        (*m_credentials)[hostURL] = credential;
    }
}

const MPWebDAVCredentialStorage::CredentialMap& MPWebDAVCredentialStorage::credentialsByHostURL()
{
    loadProtectionSpaces();
    loadCredentials();
    return *m_credentials;
}

const MPWebDAVCredentialStorage::ProtectionSpaceMap& MPWebDAVCredentialStorage::protectionSpacesByHostURL()
{
    loadProtectionSpaces();
    return *m_protectionSpaces;
}

// The lookup compares whole URL texts, so the caller must spell the URL as the space's hostURL()
// does. credentialsByHostURL loads both maps before the space is read.
std::shared_ptr<MPCloudStorageCredential> MPWebDAVCredentialStorage::credentialForHostURL(const platform::URL& hostURL,
    std::shared_ptr<MPWebDAVProtectionSpace>* space)
{
    const auto& credentials = credentialsByHostURL();
    if (space)
        *space = protectionSpaceForHostURL(hostURL);
    auto it = credentials.find(hostURL.absoluteString());
    return it == credentials.end() ? nullptr : it->second;
}

std::shared_ptr<MPWebDAVProtectionSpace> MPWebDAVCredentialStorage::protectionSpaceForHostURL(const platform::URL& hostURL) const
{
    if (!m_protectionSpaces)
        return nullptr;
    auto it = m_protectionSpaces->find(hostURL.absoluteString());
    return it == m_protectionSpaces->end() ? nullptr : it->second;
}

void MPWebDAVCredentialStorage::setCredential(const std::shared_ptr<MPCloudStorageCredential>& credential,
    const std::shared_ptr<MPWebDAVProtectionSpace>& space)
{
    assert(platform::RunLoop::isMainThread());
    if (!space)
        return;
    auto hostURL = space->hostURL();
    if (!hostURL)
        return;
    // Both maps must be loaded before the edit, since they are dereferenced below and saved whole;
    // entries from earlier runs are carried over this way.
    loadProtectionSpaces();
    loadCredentials();
    const std::string key = hostURL->absoluteString();
    if (credential) {
        (*m_credentials)[key] = credential;
        (*m_protectionSpaces)[key] = space;
        setPassword(credential->password().value_or(""), hostURL, credential->username().value_or(""), space->authenticationMethod());
    } else {
        // The keychain query needs the account, and the credential passed in is null here, so the
        // name is read from the stored credential before that is erased.
        std::string account;
        if (auto it = m_credentials->find(key); it != m_credentials->end() && it->second)
            account = it->second->username().value_or("");
        m_credentials->erase(key);
        m_protectionSpaces->erase(key);
        removePasswordForHostURL(hostURL, account, space->authenticationMethod());
    }
    saveCredentialsAndProtectionSpaces();
}

void MPWebDAVCredentialStorage::saveCredentialsAndProtectionSpaces()
{
    loadProtectionSpaces();
    loadCredentials();
    archiveMap(*m_credentials, kCredentialsKey);
    archiveMap(*m_protectionSpaces, kProtectionSpacesKey);
    static_cast<void>(platform::UserDefaults::standardUserDefaults()->synchronize());
}

// Find, add and remove all take their attributes from here, so that they address the same item. A
// host URL without a port gives port 0; the "ServerTrust" method falls to HTTP Basic.
platform::KeychainAttributes MPWebDAVCredentialStorage::keychainQueryForHostURL(const platform::URL& hostURL, const std::string& account,
    const std::string& authenticationMethod)
{
    platform::KeychainAttributes query;
    query.itemClass = platform::KeychainItemClass::InternetPassword;
    query.server = hostURL.host().value_or("");
    query.port = hostURL.port().value_or(0);
    query.path = hostURL.path();
    query.protocol = hostURL.scheme();
    query.authenticationType = authenticationMethod == MPWebDAVProtectionSpace::kMethodDigest
        ? platform::kKeychainAuthenticationTypeHTTPDigest
        : platform::kKeychainAuthenticationTypeHTTPBasic;
    query.account = account;
    query.description = kKeychainDescription;
    return query;
}

std::optional<std::string> MPWebDAVCredentialStorage::passwordForHostURL(const std::optional<platform::URL>& hostURL,
    const std::string& account, const std::string& authenticationMethod)
{
    if (!hostURL)
        return std::nullopt;
    auto found = keychain().find(keychainQueryForHostURL(*hostURL, account, authenticationMethod));
    // A failed lookup and an item with no data are treated alike: no password.
    if (!found.ok() || found->data.empty())
        return std::nullopt;
    return platform::stringFromData(found->data);
}

void MPWebDAVCredentialStorage::setPassword(const std::string& password, const std::optional<platform::URL>& hostURL,
    const std::string& account, const std::string& authenticationMethod)
{
    if (!hostURL)
        return;
    const auto query = keychainQueryForHostURL(*hostURL, account, authenticationMethod);
    // The old item goes first, so the add below replaces it, and an empty password ends with no
    // item at all.
    static_cast<void>(keychain().remove(query)); // a failure is ignored
    if (password.empty())
        return;
    platform::KeychainItem item;
    item.itemClass = platform::KeychainItemClass::InternetPassword;
    // keychainQueryForHostURL sets each of these optionals, so they can be dereferenced. Item and
    // query must carry the same attributes, or passwordForHostURL would not find the password
    // again.
    item.server = *query.server;
    item.port = *query.port;
    item.path = *query.path;
    item.protocol = *query.protocol;
    item.authenticationType = *query.authenticationType;
    item.account = account;
    item.description = kKeychainDescription;
    item.data = platform::dataFromString(password);
    static_cast<void>(keychain().add(item)); // a failure is ignored
}

void MPWebDAVCredentialStorage::removePasswordForHostURL(const std::optional<platform::URL>& hostURL, const std::string& account,
    const std::string& authenticationMethod)
{
    if (!hostURL)
        return;
    static_cast<void>(keychain().remove(keychainQueryForHostURL(*hostURL, account, authenticationMethod)));
}
