#pragma once
// Signs every request with one fixed bearer token and never refreshes it:
// for tests and benchmarks that hold a token a simulator issued.

#include <string>
#include <utility>

#include "platform/cloud/CloudAuthorizer.h"
#include "platform/net/URLRequest.h"

namespace testsupport::cloud {

class BearerAuthorizer : public platform::cloud::CloudAuthorizer {
public:
    explicit BearerAuthorizer(std::string token) : m_token(std::move(token)) { }
    void authorize(platform::URLRequest& request) override
    {
        std::string value = "Bearer ";
        value += m_token;
        request.setValue(value, "Authorization");
    }

private:
    std::string m_token;
};

} // namespace testsupport::cloud
