#pragma once
// The screens that show the item of a handled URL
// (`MPURLHandlerViewController`); who answers the URL is the shell's
// `MPURLHandler`. Lives on the main thread.

#include "platform/foundation/URL.h"
#include "ui/shell/MPURLHandler.h"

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
