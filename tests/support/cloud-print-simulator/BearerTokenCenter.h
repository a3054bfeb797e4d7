#pragma once
// An account centre for tests and benchmarks against the cloud print
// simulator: always signed in, it signs every request with one bearer token
// (the one the simulator was told to accept with acceptBearer).
#include <cstdint>
#include <string>
#include <utility>

#include "cloudprint/account/MPOAuthCenter.h"
#include "platform/net/URLRequest.h"

namespace testsupport {

class BearerTokenCenter : public MPOAuthCenter {
public:
    explicit BearerTokenCenter(std::string token)
        : m_token(std::move(token))
    {
    }
    [[nodiscard]] std::uint32_t version() const override { return 20000; }
    [[nodiscard]] std::string userDefaultsKey() const override { return "OAuth2Test"; }
    [[nodiscard]] bool isAuthorized() const override { return true; }
    [[nodiscard]] bool isWebLoginSupported() const override { return true; }
    void signRequest(platform::URLRequest& request) override { request.setValue("Bearer " + m_token, "Authorization"); }

private:
    std::string m_token;
};

} // namespace testsupport
