#pragma once
// The platform session configuration of the application's HTTP client
// (MPURLSession), for a component that talks to the platform session
// directly but must be served as the client is: the same URL protocol
// classes (the virtual printer's, from
// MPURLSession::setURLProtocolClassesProvider). Thread-safe.

#include "platform/net/URLSession.h"

namespace MPURLSessionConfiguration {

// The idle limit `timeout` (seconds) and the protocol classes the provider
// gives now.
[[nodiscard]] platform::URLSessionConfiguration sessionConfigurationWithTimeoutInterval(double timeout);

} // namespace MPURLSessionConfiguration
