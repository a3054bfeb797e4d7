#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVSession.h"

std::shared_ptr<MPWebDAVSession> MPWebDAVSession::sessionForRepositoryAtURL(const platform::URL& repositoryURL)
{
    auto session = std::make_shared<MPWebDAVSession>(repositoryURL);
    session->link();
    return session;
}

MPWebDAVSession::MPWebDAVSession(platform::URL repositoryURL)
    : m_repositoryURL(std::move(repositoryURL))
    , m_credential(std::make_shared<MPCloudStorageCredential>())
{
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

std::optional<platform::URL> MPWebDAVSession::hostURLFromRepositoryURL(const std::optional<platform::URL>&) const
{
    m_threadAffinity.check();
    return std::nullopt;
}

void MPWebDAVSession::link()
{
    m_threadAffinity.check();
}

void MPWebDAVSession::unlink()
{
    m_threadAffinity.check();
}
