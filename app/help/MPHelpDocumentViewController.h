#pragma once
// One help page in a web view. A page whose URL carries dynamic strings
// (the printer's name) is shown from its HTML with the markers filled in,
// HTML-escaped; links to other pages of the help bundle open new document
// screens, web links go to the system browser, and file links that lead
// out of the help bundle open nothing. A page that cannot be shown (its
// file is missing, or the load fails) gives a message with a way to try
// again, never an empty screen. Lives on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "ui/MPProgressView.h"

class MPHelpDocumentViewController : public platform::ViewController, public platform::WebViewDelegate {
    PLATFORM_CLASS(MPHelpDocumentViewController, platform::ViewController)

public:
    using Block = std::function<void()>;

    ~MPHelpDocumentViewController() override;

    // Made on first request; dropped when the screen disappears.
    const std::shared_ptr<platform::WebView>& webView();
    const std::shared_ptr<MPProgressViewController>& progressViewController();

    void loadWebViewByURL(const std::optional<platform::URL>& url, Block completion);
    void presentModallyHelpDocumentWithIdentifier(const std::string& identifier, Block dismissCompletion);
    void loadWebViewWithURL(const std::optional<platform::URL>& url);
    // The page's HTML with each "$$name$$" replaced by its query value
    // (HTML-escaped); none when the URL has no query or the file cannot be read.
    [[nodiscard]] static std::optional<std::string> HTMLStringWithReplacedDynamicKeysFromURL(const std::optional<platform::URL>& url);
    void close();

    const std::string& preferredTitle() const { return m_preferredTitle; }
    void setPreferredTitle(std::string title) { m_preferredTitle = std::move(title); }
    bool presentedInSplitView() const { return m_presentedInSplitView; }
    void setPresentedInSplitView(bool flag) { m_presentedInSplitView = flag; }
    const std::optional<platform::URL>& helpSubsectionURL() const { return m_helpSubsectionURL; }
    void setHelpSubsectionURL(std::optional<platform::URL> url) { m_helpSubsectionURL = std::move(url); }
    void setCompletion(Block completion) { m_completion = std::move(completion); }
    const Block& dismissCompletion() const { return m_dismissCompletion; }
    void setDismissCompletion(Block completion) { m_dismissCompletion = std::move(completion); }
    bool webViewDidFinishLoad() const { return m_webViewDidFinishLoad; }
    bool webViewHasDynamicContent() const { return m_webViewHasDynamicContent; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

    bool shouldStartLoad(platform::WebView& view, const platform::WebRequest& request, platform::WebViewNavigationType type) override;
    void didFinishLoad(platform::WebView& view) override;
    void didFailLoad(platform::WebView& view, const platform::Error& error) override;

    // The message shown in place of a page that could not be loaded; null
    // until one failed, hidden while a page loads or shows.
    const std::shared_ptr<platform::View>& failureView() const { return m_failureView; }
    const std::shared_ptr<platform::Label>& failureLabel() const { return m_failureLabel; }
    const std::shared_ptr<platform::Button>& tryAgainButton() const { return m_tryAgainButton; }

private:
    void openHelpFile(const platform::URL& url);
    void dropWebView();
    // The page cannot be shown: the message instead of the spinner, and the
    // pending completion runs so that the screen is shown with it.
    void pageCouldNotBeLoaded();

    std::shared_ptr<platform::WebView> m_webView;
    std::shared_ptr<platform::View> m_failureView;
    std::shared_ptr<platform::Label> m_failureLabel;
    std::shared_ptr<platform::Button> m_tryAgainButton;
    std::shared_ptr<MPProgressViewController> m_progress;
    std::shared_ptr<MPHelpDocumentViewController> m_pendingScreen;
    std::string m_preferredTitle;
    bool m_presentedInSplitView { false };
    std::optional<platform::URL> m_helpSubsectionURL;
    Block m_completion;
    Block m_dismissCompletion;
    bool m_webViewDidFinishLoad { false };
    bool m_webViewHasDynamicContent { false };
};
