#pragma once
// A web address handed to the application (http or https) that no screen
// takes: it opens in the web page screen, shown modally over whatever is
// up. Main thread only.

#include "platform/foundation/URL.h"

// Whether the address is a web page's (scheme http or https).
[[nodiscard]] bool MPIsWebPageURL(const platform::URL& url);
// Shows the page modally in the web page screen; false when the address is
// not a web page's or there is no root controller to show it from.
[[nodiscard]] bool MPOpenWebPageURL(const platform::URL& url);
