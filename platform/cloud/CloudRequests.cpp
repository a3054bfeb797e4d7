#include "platform/cloud/CloudRequests.h"

#include "platform/cloud/CloudError.h"
#include "platform/net/URLSession.h"

namespace platform::cloud {

// First commit: the interface only; the requests follow.

struct CloudRequests::Impl { };

namespace cloud_requests_detail {

class FinishedTask : public CloudRequestTask {
public:
    void cancel() override { }
    [[nodiscard]] bool isFinished() const override { return true; }
};

Error notBuilt()
{
    return cloudError(kCloudServiceErrorBadAnswer, "Not built yet.");
}

} // namespace cloud_requests_detail

CloudRequests::CloudRequests(std::string serviceName, std::shared_ptr<CloudAuthorizer> authorizer)
    : m_serviceName(std::move(serviceName)), m_authorizer(std::move(authorizer)), m_impl(std::make_shared<Impl>())
{
}

CloudRequests::~CloudRequests() = default;

std::shared_ptr<CloudRequestTask> CloudRequests::sendJSON(URLRequest, JSONCompletion completion, CloudRequestOptions)
{
    completion(cloud_requests_detail::notBuilt(), nullptr);
    return std::make_shared<cloud_requests_detail::FinishedTask>();
}

std::shared_ptr<CloudRequestTask> CloudRequests::sendData(URLRequest, DataCompletion completion, CloudRequestOptions)
{
    completion(cloud_requests_detail::notBuilt(), nullptr);
    return std::make_shared<cloud_requests_detail::FinishedTask>();
}

std::shared_ptr<CloudRequestTask> CloudRequests::download(URLRequest, std::string, DownloadCompletion completion, Progress,
    CloudRequestOptions)
{
    completion(Status(cloud_requests_detail::notBuilt()), nullptr);
    return std::make_shared<cloud_requests_detail::FinishedTask>();
}

std::shared_ptr<CloudRequestTask> CloudRequests::uploadFile(URLRequest, std::string, JSONCompletion completion, Progress,
    CloudRequestOptions)
{
    completion(cloud_requests_detail::notBuilt(), nullptr);
    return std::make_shared<cloud_requests_detail::FinishedTask>();
}

std::shared_ptr<CloudRequestTask> CloudRequests::uploadData(URLRequest, Data, JSONCompletion completion, Progress,
    CloudRequestOptions)
{
    completion(cloud_requests_detail::notBuilt(), nullptr);
    return std::make_shared<cloud_requests_detail::FinishedTask>();
}

void CloudRequests::cancelAll() { }

Result<Value> CloudRequests::readJSONAnswer(const std::string&, int, const Data&, const CloudRequestOptions&)
{
    return cloud_requests_detail::notBuilt();
}

} // namespace platform::cloud
