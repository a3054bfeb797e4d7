/*
 * Holds the coordinates of a login space as plain values, built from parts, from a session's
 * protection space or from an archive. Port 0 stands for no port: the conversion from a session's
 * space produces it for numbers that do not fit, and hostURL leaves it out. The encode and decode
 * methods must agree on their key strings, or a saved space comes back with empty fields.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVProtectionSpace.h"

#include "core/http/NSURL+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPWebDAVProtectionSpace);
PLATFORM_DEFINE_CODABLE(MPWebDAVProtectionSpace);

MPWebDAVProtectionSpace::MPWebDAVProtectionSpace(std::string host, std::uint16_t port, std::string protocol, std::string realm,
    std::string authenticationMethod, std::string path)
    : m_host(std::move(host))
    , m_port(port)
    , m_protocol(std::move(protocol))
    , m_realm(std::move(realm))
    , m_authenticationMethod(std::move(authenticationMethod))
    , m_path(std::move(path))
{
}

std::shared_ptr<MPWebDAVProtectionSpace> MPWebDAVProtectionSpace::protectionSpaceWithHost(std::string host, std::uint16_t port,
    std::string protocol, std::string realm, std::string authenticationMethod, std::string path)
{
    return std::make_shared<MPWebDAVProtectionSpace>(std::move(host), port, std::move(protocol), std::move(realm),
        std::move(authenticationMethod), std::move(path));
}

std::shared_ptr<MPWebDAVProtectionSpace> MPWebDAVProtectionSpace::protectionSpaceWithURLProtectionSpace(const platform::URLProtectionSpace& space)
{
    // Basic is the starting value, so a method that is neither server trust nor digest keeps it.
    const char* method = kMethodBasic;
    if (space.authenticationMethod == platform::kURLAuthenticationMethodServerTrust)
        method = kMethodServerTrust;
    else if (space.authenticationMethod == platform::kURLAuthenticationMethodHTTPDigest)
        method = kMethodDigest;
    // Checked before narrowing to 16 bits: -1 and 70000 both become 0, while 8443 stays as it is.
    const auto port = static_cast<std::uint16_t>(space.port >= 0 && space.port <= 65535 ? space.port : 0);
    // The session's space supplies no path, so it starts empty; setPath can fill it in later.
    return protectionSpaceWithHost(space.host, port, space.protocol, space.realm, method, {});
}

std::optional<platform::URL> MPWebDAVProtectionSpace::hostURL() const
{
    // Port 0 is passed as no value, so the URL carries no port; 8443 is passed on as a number.
    return NSURL_MPExtension::URLWithScheme(m_protocol, m_host, m_port ? std::optional<int>(m_port) : std::nullopt, m_path, true);
}

void MPWebDAVProtectionSpace::encode(platform::Coder& coder) const
{
    coder.encodeString(m_path, "path");
    coder.encodeString(m_host, "host");
    coder.encodeInt(m_port, "port");
    coder.encodeString(m_protocol, "protocol");
    coder.encodeString(m_realm, "realm");
    coder.encodeString(m_authenticationMethod, "authenticationMethod");
}

bool MPWebDAVProtectionSpace::decode(platform::Decoder& decoder)
{
    // A missing string is read as empty and does not fail the decoding.
    m_path = decoder.decodeString("path").value_or("");
    m_host = decoder.decodeString("host").value_or("");
    const std::int64_t port = decoder.decodeInt("port");
    // An out-of-range port rejects the archive instead of becoming 0 as in the conversion above. A
    // bare cast would turn 70000 into 4464. Path and host are already assigned by then, so an
    // object whose decoding returned false is only partly filled.
    if (port < 0 || port > 65535)
        return false;
    m_port = static_cast<std::uint16_t>(port);
    m_protocol = decoder.decodeString("protocol").value_or("");
    m_realm = decoder.decodeString("realm").value_or("");
    m_authenticationMethod = decoder.decodeString("authenticationMethod").value_or("");
    return true;
}
