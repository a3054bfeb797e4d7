#pragma once
// The libcurl share holding the process's cookies; every transfer that
// handles cookies is attached to it. Made on first use, never freed.

#include <curl/curl.h>

namespace platform::cookie_share {

[[nodiscard]] CURLSH* processCookieShare();

// Switches the handle's cookie engine on, its cookies kept in the share.
void attach(CURL* handle);
// Leaves the share and switches the engine off; call before a reset.
void detach(CURL* handle);

} // namespace platform::cookie_share
