#pragma once
// The platform session configuration of the application's HTTP client
// (MPURLSession), for a component that talks to the platform session
// directly but must be served as the client is: the same URL protocol
// classes (the virtual printer's, from
// MPURLSession::setURLProtocolClassesProvider) and the same trust in hosts
// whose any certificate is accepted. Thread-safe.

#include <functional>
#include <memory>

#include "platform/net/URLSession.h"

namespace MPURLSessionConfiguration {

// The idle limit `timeout` (seconds) and the protocol classes the provider
// gives now.
[[nodiscard]] platform::URLSessionConfiguration sessionConfigurationWithTimeoutInterval(double timeout);

using ChallengeCompletion = std::function<void(platform::URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)>;

// Answers a server-trust challenge of a host whose any certificate the
// application accepts (NSURLRequest_MPRequestCompatibility) and says true;
// any other challenge is left to the caller, `completion` uncalled.
[[nodiscard]] bool answeredChallengeOfAnyCertificateHost(const platform::URLAuthenticationChallenge& challenge,
    const ChallengeCompletion& completion);

} // namespace MPURLSessionConfiguration
