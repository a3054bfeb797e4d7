/*
 * Ties one repository's login to the shared credential storage, with the repository's host URL as
 * the lookup key. Construction copies a stored login, link() writes the session's login back under
 * the protection space found by that key, and unlink() removes it and empties the session. Finding
 * a login does not make a session linked: that takes link(), which the factory calls at once.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVSession.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVCredentialStorage.h"
#include "core/http/NSURL+MPExtension.h"

namespace {

// A credential of its own with the same user name and password: the
// session and the credential storage never share one, so what is typed
// into the session reaches the storage only through setCredential.
std::shared_ptr<MPCloudStorageCredential> copyOf(const MPCloudStorageCredential& credential)
{
    return std::make_shared<MPCloudStorageCredential>(credential.username(), credential.password());
}

} // namespace

std::shared_ptr<MPWebDAVSession> MPWebDAVSession::sessionForRepositoryAtURL(const platform::URL& repositoryURL)
{
    auto session = std::make_shared<MPWebDAVSession>(repositoryURL);
    // Returns silently when something is missing, so the caller gets a session either way and asks
    // isLinked().
    session->link();
    return session;
}

MPWebDAVSession::MPWebDAVSession(platform::URL repositoryURL)
    : m_repositoryURL(std::move(repositoryURL))
{
    std::shared_ptr<MPCloudStorageCredential> stored;
    // Without a host there is no key, and the session starts empty.
    if (auto hostURL = hostURLFromRepositoryURL(m_repositoryURL))
        stored = MPWebDAVCredentialStorage::sharedCredentialStorage().credentialForHostURL(*hostURL);
    m_credential = stored ? copyOf(*stored) : std::make_shared<MPCloudStorageCredential>();
}

const std::shared_ptr<MPCloudStorageCredential>& MPWebDAVSession::credential() const
{
    m_threadAffinity.check();
    return m_credential;
}

bool MPWebDAVSession::isLinked() const
{
    m_threadAffinity.check();
    return m_linked;
}

const platform::URL& MPWebDAVSession::repositoryURL() const
{
    m_threadAffinity.check();
    return m_repositoryURL;
}

std::optional<platform::URL> MPWebDAVSession::hostURLFromRepositoryURL(const std::optional<platform::URL>& url) const
{
    m_threadAffinity.check();
    if (!url)
        return std::nullopt;
    const auto host = url->host();
    if (!host)
        return std::nullopt;
    const int port = url->port().value_or(url->scheme() == "https" ? 443 : 80);
    return NSURL_MPExtension::URLWithScheme(url->scheme(), *host, port, m_repositoryURL.path(), true);
}

void MPWebDAVSession::link()
{
    m_threadAffinity.check();
    // Only missing values stop here; an empty password passes.
    if (!m_credential->username() || !m_credential->password())
        return;
    const auto hostURL = hostURLFromRepositoryURL(m_repositoryURL);
    if (!hostURL)
        return;
    auto& storage = MPWebDAVCredentialStorage::sharedCredentialStorage();
    // Only the space is wanted; the session's own login replaces the stored one.
    std::shared_ptr<MPWebDAVProtectionSpace> space;
    (void)storage.credentialForHostURL(*hostURL, &space);
    if (!space)
        return;
    // Stored again: the keychain item follows the session's password.
    storage.setCredential(copyOf(*m_credential), space);
    m_linked = true;
}

void MPWebDAVSession::unlink()
{
    m_threadAffinity.check();
    // A session that holds a stored login but never linked must not erase it.
    if (!m_linked)
        return;
    if (const auto hostURL = hostURLFromRepositoryURL(m_repositoryURL)) {
        auto& storage = MPWebDAVCredentialStorage::sharedCredentialStorage();
        std::shared_ptr<MPWebDAVProtectionSpace> space;
        if (storage.credentialForHostURL(*hostURL, &space) && space)
            storage.setCredential(nullptr, space);
    }
    // A new object, so holders of the old pointer keep its values.
    m_credential = std::make_shared<MPCloudStorageCredential>();
    m_linked = false;
}
