#pragma once
// One HTTP exchange as a task: transfer failures are sent again for up to
// 30 seconds after the first; the result's value is the ULMHTTPResponse
// (an object Value), or its error the connection's ULMError.
// Lives on its task's thread.

#include <memory>

#include "onboarding/framework/ULMHTTPConnection.h"
#include "onboarding/framework/ULMTask.h"

class ULMURLFetchingTask : public ULMTask {
public:
    static constexpr double kRecoveryThreshold = 30;

    explicit ULMURLFetchingTask(ULMHTTPRequest request)
        : m_request(std::move(request))
    {
    }
    ~ULMURLFetchingTask() override;

    const ULMHTTPRequest& request() const { return m_request; }
    const std::shared_ptr<ULMHTTPConnection>& connection() const { return m_connection; }

protected:
    void taskDidStart() override;
    void taskWillCancel() override;

private:
    ULMHTTPRequest m_request;
    std::shared_ptr<ULMHTTPConnection> m_connection;
};
