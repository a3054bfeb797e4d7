#pragma once
// The hit client's way out: each hit is POSTed to a collection endpoint as
// an analytics-protocol form body (the keys without their "&" prefix),
// through a URL session of its own whose events arrive on an operation
// queue, so hits may leave from any thread. Delivery failures are dropped.

#include <functional>
#include <optional>
#include <string>

#include "app/analytics/MPGANClient.h"
#include "platform/foundation/URL.h"

// "ec=Home&t=event&…": keys in the hit's order, values percent-encoded.
[[nodiscard]] std::string MPGANFormBody(const MPGANHit& hit);

// `didSend` (optional) hears each request's HTTP status (0 when it failed)
// and the response body, on the session's queue.
[[nodiscard]] MPGANClient::Transport MPGANURLSessionTransport(platform::URL endpoint,
    std::function<void(int status, const std::string& responseBody)> didSend = nullptr);
