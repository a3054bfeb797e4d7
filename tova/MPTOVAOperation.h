#pragma once
// One queued request inside a request processor, with the path found for
// it by resolution.
// Lives on the data-model thread inside its processor.

#include <memory>
#include <optional>
#include <string>

#include "tova/MPTOVARequest.h"

class MPTOVAOperation {
public:
    static std::shared_ptr<MPTOVAOperation> operationWithTOVARequest(std::shared_ptr<MPTOVARequest> request)
    {
        auto operation = std::make_shared<MPTOVAOperation>();
        operation->m_request = std::move(request);
        return operation;
    }

    const std::shared_ptr<MPTOVARequest>& TOVARequest() const { return m_request; }
    const std::optional<std::string>& resolvedPath() const { return m_resolvedPath; }
    void setResolvedPath(std::optional<std::string> path) { m_resolvedPath = std::move(path); }

private:
    std::shared_ptr<MPTOVARequest> m_request;
    std::optional<std::string> m_resolvedPath;
};
