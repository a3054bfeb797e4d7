#pragma once
// One JSON exchange with the onboarding service: serialise the request
// object (pretty-printed), send it, judge the status, parse the answer, and
// log each step. The result's value is the decoded answer (null when no
// answer was expected and none could be decoded), or its error a ULMError:
// 2 for a transfer that kept failing, 3 for status 400 or above, for a
// required answer that is not a JSON object or array, or for an object
// that cannot be serialised. Lives on its task's thread.

#include <map>
#include <optional>
#include <string>

#include "onboarding/framework/ULMCompoundTask.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

class ULMJSONFetchingTask : public ULMCompoundTask {
public:
    ULMJSONFetchingTask(std::string method, platform::URL requestURL, platform::Value requestObject,
        std::optional<double> timeout, bool shouldExpectResponseObject = true,
        std::optional<std::map<std::string, std::string>> headers = std::nullopt);

    const std::string& method() const { return m_method; }
    const platform::URL& requestURL() const { return m_requestURL; }
    // Null: no body.
    const platform::Value& requestObject() const { return m_requestObject; }
    const std::optional<double>& timeout() const { return m_timeout; }
    bool shouldExpectResponseObject() const { return m_shouldExpectResponseObject; }
    const std::optional<std::map<std::string, std::string>>& headers() const { return m_headers; }

protected:
    void compoundTaskDidStart() override;

private:
    ULMTaskPtr makeExchange() const;
    ULMResultPtr judge(const ULMResultPtr& result) const;

    std::string m_method;
    platform::URL m_requestURL;
    platform::Value m_requestObject;
    std::optional<double> m_timeout;
    bool m_shouldExpectResponseObject;
    std::optional<std::map<std::string, std::string>> m_headers;
};
