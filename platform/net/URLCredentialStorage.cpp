/*
 * Keeps credentials and accepted certificates in two maps guarded by one mutex. Each method that
 * touches a map takes the lock itself and none calls another locking method, so the non-recursive
 * mutex is not locked twice. Credentials are found in two steps, first by protection space and
 * then by user, and the default is only the name of one of those users. Lookups hand out shared
 * pointers or copies, which stay valid after the lock is released.
 */
#include "platform/net/URLCredentialStorage.h"

#include <cctype>

namespace platform {

namespace url_credential_storage {

std::string lowercased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace url_credential_storage

URLCredentialStorage& URLCredentialStorage::shared()
{
    // Since the object is not destroyed at exit, destructors of other statics can still use it.
    static URLCredentialStorage* storage = new URLCredentialStorage(); // lives for the whole process
    return *storage;
}

URLCredentialStorage::SpaceKey URLCredentialStorage::keyOf(const URLProtectionSpace& space)
{
    // Realm stays case-sensitive and the authentication method is left out: "Printer.example.com",
    // 443, "HTTPS", "admin" gives ("printer.example.com", 443, "https", "admin").
    return { url_credential_storage::lowercased(space.host), space.port, url_credential_storage::lowercased(space.protocol), space.realm };
}

void URLCredentialStorage::setDefaultCredential(std::shared_ptr<URLCredential> credential, const URLProtectionSpace& space)
{
    // A null credential leaves the present default in place; removeCredentials is the way to clear
    // a space.
    if (!credential)
        return;
    std::lock_guard lock(m_mutex);
    Entry& entry = m_credentials[keyOf(space)];
    entry.defaultUser = credential->user();
    // std::move is only a cast here; the pointer moves inside the assignment, after
    // credential->user() has chosen the slot.
    entry.byUser[credential->user()] = std::move(credential);
}

std::shared_ptr<URLCredential> URLCredentialStorage::defaultCredential(const URLProtectionSpace& space) const
{
    std::lock_guard lock(m_mutex);
    // find, unlike operator[], adds no empty entry for a space that was merely asked about.
    auto entry = m_credentials.find(keyOf(space));
    if (entry == m_credentials.end())
        return nullptr;
    auto found = entry->second.byUser.find(entry->second.defaultUser);
    return found == entry->second.byUser.end() ? nullptr : found->second;
}

std::shared_ptr<URLCredential> URLCredentialStorage::credential(const std::string& user, const URLProtectionSpace& space) const
{
    std::lock_guard lock(m_mutex);
    auto entry = m_credentials.find(keyOf(space));
    if (entry == m_credentials.end())
        return nullptr;
    auto found = entry->second.byUser.find(user);
    return found == entry->second.byUser.end() ? nullptr : found->second;
}

void URLCredentialStorage::removeCredentials(const URLProtectionSpace& space)
{
    std::lock_guard lock(m_mutex);
    // Drops the users of the space together with its default; accepted certificates are held apart
    // and stay.
    m_credentials.erase(keyOf(space));
}

void URLCredentialStorage::setAcceptedCertificate(const std::string& host, const std::string& leafCertificateDER)
{
    std::lock_guard lock(m_mutex);
    m_certificates[url_credential_storage::lowercased(host)] = leafCertificateDER;
}

std::optional<std::string> URLCredentialStorage::acceptedCertificate(const std::string& host) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_certificates.find(url_credential_storage::lowercased(host));
    if (found == m_certificates.end())
        return std::nullopt;
    return found->second;
}

void URLCredentialStorage::reset()
{
    std::lock_guard lock(m_mutex);
    m_credentials.clear();
    m_certificates.clear();
}

} // namespace platform
