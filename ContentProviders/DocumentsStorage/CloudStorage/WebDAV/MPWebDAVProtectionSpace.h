#pragma once
// Where a WebDAV repository asks for a login: host, port, protocol ("http"
// or "https"), realm, method ("Basic", "Digest" or "ServerTrust") and the
// repository's path. Its host URL is the key under which the credential
// storage keeps credentials and spaces. Archived by the keys "path",
// "host", "port", "protocol", "realm", "authenticationMethod". Not
// thread-safe: used on the main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Coding.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLAuthentication.h"

class MPWebDAVProtectionSpace : public platform::Object, public platform::Coding {
    PLATFORM_CLASS(MPWebDAVProtectionSpace, platform::Object)
public:
    static constexpr const char* kMethodBasic = "Basic";
    static constexpr const char* kMethodDigest = "Digest";
    static constexpr const char* kMethodServerTrust = "ServerTrust";

    MPWebDAVProtectionSpace() = default;
    MPWebDAVProtectionSpace(std::string host, std::uint16_t port, std::string protocol, std::string realm,
        std::string authenticationMethod, std::string path);
    [[nodiscard]] static std::shared_ptr<MPWebDAVProtectionSpace> protectionSpaceWithHost(std::string host, std::uint16_t port,
        std::string protocol, std::string realm, std::string authenticationMethod, std::string path);
    // Host, port, protocol and realm of the session's space; the method
    // "ServerTrust", "Digest" or "Basic" (every other method); no path.
    [[nodiscard]] static std::shared_ptr<MPWebDAVProtectionSpace> protectionSpaceWithURLProtectionSpace(
        const platform::URLProtectionSpace& space);

    [[nodiscard]] const std::string& host() const { return m_host; }
    [[nodiscard]] std::uint16_t port() const { return m_port; }
    [[nodiscard]] const std::string& protocol() const { return m_protocol; }
    [[nodiscard]] const std::string& realm() const { return m_realm; }
    [[nodiscard]] const std::string& authenticationMethod() const { return m_authenticationMethod; }
    [[nodiscard]] const std::string& path() const { return m_path; }
    void setPath(std::string path) { m_path = std::move(path); }

    // protocol://host[:port]/path/ (the path with a trailing slash when it
    // is not empty); none without protocol or host.
    [[nodiscard]] std::optional<platform::URL> hostURL() const;

    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;

private:
    std::string m_host;
    std::uint16_t m_port { 0 };
    std::string m_protocol;
    std::string m_realm;
    std::string m_authenticationMethod;
    std::string m_path;
};
