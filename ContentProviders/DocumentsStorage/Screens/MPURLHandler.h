#pragma once
// Who answers a URL the application was asked to open (`MPURLHandler`),
// and the screens that show the item of a handled URL
// (`MPURLHandlerViewController`). Lives on the main thread.

#include "platform/foundation/URL.h"

class MPURLHandler {
public:
    virtual ~MPURLHandler() = default;
    [[nodiscard]] virtual bool canHandleURL(const platform::URL& url) = 0;
    virtual bool handleURL(const platform::URL& url) = 0;
};

class MPURLHandlerViewController {
public:
    virtual ~MPURLHandlerViewController() = default;
    virtual void higlightHandledURL(const platform::URL& url) = 0;
    [[nodiscard]] virtual bool isItemShowedAtURL(const platform::URL& url) = 0;
    [[nodiscard]] virtual bool hasHighlightedURL() const = 0;
    virtual void setHasHighlightedURL(bool highlighted) = 0;
    // Optional.
    virtual void dismissHandledItem() { }
};
