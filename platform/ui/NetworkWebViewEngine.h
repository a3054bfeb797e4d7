#pragma once
// A web view engine that fetches http and https pages through the URL
// loading system and shows their text the way the built-in engine shows
// HTML; other addresses go to the built-in engine. A load's end arrives on
// the run loop of the thread that started it (the main thread).

#include <memory>

#include "platform/ui/WebView.h"

namespace platform {

[[nodiscard]] std::unique_ptr<WebViewEngine> makeNetworkWebViewEngine();

} // namespace platform
