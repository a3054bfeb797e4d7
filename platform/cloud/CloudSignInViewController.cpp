#include "platform/cloud/CloudSignInViewController.h"

#include "platform/net/URLError.h"

namespace platform::cloud {

// First commit: the interface only; the screen follows.

PLATFORM_DEFINE_CLASS(CloudSignInViewController);

CloudSignInViewController::CloudSignInViewController(std::shared_ptr<OAuth2Client> client, Completion completion)
    : m_client(std::move(client)), m_completion(std::move(completion))
{
}

CloudSignInViewController::CloudSignInViewController(std::string startURL, std::string redirectPrefix)
    : m_startURL(std::move(startURL)), m_redirectPrefix(std::move(redirectPrefix))
{
}

CloudSignInViewController::~CloudSignInViewController() = default;

void CloudSignInViewController::reload() { }

void CloudSignInViewController::cancel() { }

void CloudSignInViewController::loadView()
{
    ViewController::loadView();
}

void CloudSignInViewController::viewDidLoad() { }

bool CloudSignInViewController::shouldStartLoad(WebView&, const WebRequest&, WebViewNavigationType)
{
    return true;
}

void CloudSignInViewController::didStartLoad(WebView&) { }

void CloudSignInViewController::didFinishLoad(WebView&) { }

void CloudSignInViewController::didFailLoad(WebView&, const Error&) { }

bool CloudSignInViewController::isRedirect(const std::string&) const
{
    return false;
}

void CloudSignInViewController::didReachRedirect(const std::string&) { }

void CloudSignInViewController::finish(const Result<OAuth2Tokens>&) { }

void CloudSignInViewController::loadStartPage() { }

} // namespace platform::cloud
