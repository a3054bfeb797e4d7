#pragma once
// A holder of application URLs: the root controller, the home screen, the
// home toolbar and its tiles, device information holders and settings
// sections. Callers ask canHandleURL first and call handleURL only on YES.
// Main thread only.

#include "platform/foundation/URL.h"

class MPURLHandler {
public:
    virtual ~MPURLHandler() = default;
    [[nodiscard]] virtual bool canHandleURL(const platform::URL& url) = 0;
    virtual bool handleURL(const platform::URL& url) = 0;
};
