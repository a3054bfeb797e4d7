#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVClient.h"

class MPWebDAVClient::OperationDelegate { };

std::shared_ptr<MPWebDAVClient> MPWebDAVClient::create(const platform::URL& repositoryURL)
{
    return std::shared_ptr<MPWebDAVClient>(new MPWebDAVClient(repositoryURL));
}

MPWebDAVClient::MPWebDAVClient(const platform::URL& repositoryURL)
    : m_repositoryURL(repositoryURL)
    , m_session(MPWebDAVSession::sessionForRepositoryAtURL(repositoryURL))
{
}

MPWebDAVClient::~MPWebDAVClient() = default;

std::shared_ptr<MPWebDAVClientDelegate> MPWebDAVClient::delegate() const
{
    m_threadAffinity.check();
    return m_delegate.lock();
}

void MPWebDAVClient::setDelegate(std::weak_ptr<MPWebDAVClientDelegate> delegate)
{
    m_threadAffinity.check();
    m_delegate = std::move(delegate);
}

const platform::URL& MPWebDAVClient::repositoryURL() const
{
    m_threadAffinity.check();
    return m_repositoryURL;
}

const std::shared_ptr<MPWebDAVSession>& MPWebDAVClient::session() const
{
    m_threadAffinity.check();
    return m_session;
}

MPWebDAVOperationScheduler& MPWebDAVClient::operationScheduler()
{
    m_threadAffinity.check();
    if (!m_operationScheduler)
        m_operationScheduler = std::make_unique<MPWebDAVOperationScheduler>();
    return *m_operationScheduler;
}

void MPWebDAVClient::loginWithUsername(const std::string&, const std::string&) { m_threadAffinity.check(); }
void MPWebDAVClient::loadMultistatus(const platform::URL&) { m_threadAffinity.check(); }
void MPWebDAVClient::updateMultistatusForUrl(const platform::URL&) { m_threadAffinity.check(); }
void MPWebDAVClient::downloadFile(const platform::URL&, const platform::URL&) { m_threadAffinity.check(); }
void MPWebDAVClient::uploadFile(const std::string&, const platform::URL&, const platform::URL&) { m_threadAffinity.check(); }
void MPWebDAVClient::cancelMultistatusLoad(const platform::URL&) { m_threadAffinity.check(); }
void MPWebDAVClient::cancelFileDownload(const platform::URL&) { m_threadAffinity.check(); }
void MPWebDAVClient::cancelFileUpload(const platform::URL&) { m_threadAffinity.check(); }
void MPWebDAVClient::scheduleOperation(const std::shared_ptr<MPWebDAVOperation>&) { }
