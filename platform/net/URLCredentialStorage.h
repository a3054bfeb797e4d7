#pragma once
// The application session's credentials, kept in memory only and gone when
// the process ends: passwords per protection space (the defaults the web
// view engine and URL sessions answer a server's challenge with), and the
// server certificates the application has accepted for a host that the
// system's authorities do not vouch for (the leaf certificate, DER), which
// web views then accept for that host, and no other certificate.
// Safe to use from any thread.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "platform/net/URLAuthentication.h"

namespace platform {

class URLCredentialStorage {
public:
    static URLCredentialStorage& shared();

    // Keeps `credential` for its user in `space`; it becomes the space's
    // default credential as well. Replaces a credential of the same user.
    void setDefaultCredential(std::shared_ptr<URLCredential> credential, const URLProtectionSpace& space);
    [[nodiscard]] std::shared_ptr<URLCredential> defaultCredential(const URLProtectionSpace& space) const;
    [[nodiscard]] std::shared_ptr<URLCredential> credential(const std::string& user, const URLProtectionSpace& space) const;
    void removeCredentials(const URLProtectionSpace& space);

    // The certificate accepted for `host` (any port), replacing another.
    void setAcceptedCertificate(const std::string& host, const std::string& leafCertificateDER);
    [[nodiscard]] std::optional<std::string> acceptedCertificate(const std::string& host) const;

    // Forgets everything (tests).
    void reset();

private:
    // Host (lower case), port, protocol, realm.
    using SpaceKey = std::tuple<std::string, int, std::string, std::string>;
    struct Entry {
        std::map<std::string, std::shared_ptr<URLCredential>> byUser;
        std::string defaultUser;
    };
    static SpaceKey keyOf(const URLProtectionSpace& space);

    mutable std::mutex m_mutex;
    std::map<SpaceKey, Entry> m_credentials;
    std::map<std::string, std::string> m_certificates; // by lower-case host
};

} // namespace platform
