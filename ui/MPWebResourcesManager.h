#pragma once
// Keeps the web views their owners are done with until a final load ends,
// then stops each, detaches it from its superview and lets it go, so that
// no web view is released in the middle of a load. Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/WebView.h"

class MPWebResourcesManager : public platform::WebViewDelegate, public std::enable_shared_from_this<MPWebResourcesManager> {
public:
    // The one shared manager, made on first use and kept for the life of the process.
    [[nodiscard]] static std::shared_ptr<MPWebResourcesManager> defaultManager();

    // Takes the web view into care (null: nothing); an idle one is given an
    // empty page so that a load end is sure to come.
    void resetWebResource(const std::shared_ptr<platform::WebView>& webView);
    // Stops the web view's loading and clears its delegate; when in care,
    // detaches it and forgets every entry of it.
    void releaseResource(const std::shared_ptr<platform::WebView>& webView);
    // The web views in care, in the order handed over, possibly repeated.
    [[nodiscard]] const std::vector<std::shared_ptr<platform::WebView>>& resources() const { return m_resources; }

    void didFinishLoad(platform::WebView& webView) override;
    void didFailLoad(platform::WebView& webView, const platform::Error& error) override;

private:
    void releaseResource(platform::WebView& webView);
    std::vector<std::shared_ptr<platform::WebView>> m_resources;
};
