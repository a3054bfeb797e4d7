/*
 * Keeps web views alive while they load and lets them go afterwards. resetWebResource makes the
 * manager the view's delegate and holds the view; a finished or failed load leads to
 * releaseResource, which undoes both.
 */
#include "ui/MPWebResourcesManager.h"

#include <algorithm>

std::shared_ptr<MPWebResourcesManager> MPWebResourcesManager::defaultManager()
{
    static const auto manager = std::make_shared<MPWebResourcesManager>();
    return manager;
}

void MPWebResourcesManager::resetWebResource(const std::shared_ptr<platform::WebView>& webView)
{
    if (!webView)
        return;
    webView->setDelegate(weak_from_this());
    m_resources.push_back(webView);
    // An idle view is given a load so that a callback will come and release it.
    if (!webView->isLoading())
        webView->loadHTMLString("", {});
}

void MPWebResourcesManager::releaseResource(const std::shared_ptr<platform::WebView>& webView)
{
    if (webView)
        releaseResource(*webView);
}

void MPWebResourcesManager::releaseResource(platform::WebView& webView)
{
    // Erasing the entry may drop the last other owner while the reference is still in use.
    auto keep = webView.self();
    webView.stopLoading();
    webView.setDelegate({});
    auto held = [&webView](const std::shared_ptr<platform::WebView>& entry) { return entry.get() == &webView; };
    // A view not held here is only stopped and detached from its delegate; it stays in its
    // superview.
    if (std::find_if(m_resources.begin(), m_resources.end(), held) == m_resources.end())
        return;
    webView.removeFromSuperview();
    std::erase_if(m_resources, held);
}

void MPWebResourcesManager::didFinishLoad(platform::WebView& webView) { releaseResource(webView); }

void MPWebResourcesManager::didFailLoad(platform::WebView& webView, const platform::Error&) { releaseResource(webView); }
