#pragma once
// A view that shows web content: loads requests, HTML strings and data,
// evaluates scripts and tells its delegate about loads. The engine behind
// it is replaceable; the one built in shows the text of HTML it is given
// and local files, and reports other addresses as not loadable.
// Lives on the thread that made it, the main thread, like every view.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/ui/ScrollView.h"

namespace platform {

class WebView;
class Label;

struct WebRequest {
    WebRequest() = default;
    WebRequest(std::string address) : url(std::move(address)) { }
    std::string url;
    std::string method { "GET" };
    std::map<std::string, std::string> headers;
    Data body;
    double timeout { 60 };
};

enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool shouldStartLoad(WebView&, const WebRequest&, WebViewNavigationType) { return true; }
    virtual void didStartLoad(WebView&) { }
    virtual void didFinishLoad(WebView&) { }
    virtual void didFailLoad(WebView&, const Error&) { }
};

// What does the loading and drawing. An engine reports back through the
// view's notify... operations, on the main run loop.
class WebViewEngine {
public:
    virtual ~WebViewEngine() = default;
    virtual void load(WebView& view, const WebRequest& request) = 0;
    virtual void loadContent(WebView& view, const Data& content, const std::string& mimeType, const std::string& baseURL) = 0;
    virtual std::string evaluateScript(WebView& view, const std::string& script) { return {}; }
    virtual void stop(WebView& view) { }
};

class WebView : public View {
    PLATFORM_CLASS(WebView, View)

public:
    WebView();
    explicit WebView(Rect frame);
    ~WebView() override;

    using EngineFactory = std::function<std::unique_ptr<WebViewEngine>()>;
    // Installs the engine every new web view gets.
    static void setEngineFactory(EngineFactory factory);

    void setDelegate(std::weak_ptr<WebViewDelegate> d) { m_delegate = std::move(d); }
    std::shared_ptr<WebViewDelegate> delegate() const { return m_delegate.lock(); }

    void loadRequest(const WebRequest& request);
    void loadHTMLString(const std::string& html, const std::string& baseURL = {});
    void loadData(const Data& data, const std::string& mimeType, const std::string& encoding, const std::string& baseURL);
    std::string stringByEvaluatingJavaScript(const std::string& script);
    void reload();
    void stopLoading();
    void goBack();
    void goForward();
    bool canGoBack() const { return m_position > 0; }
    bool canGoForward() const { return m_position + 1 < static_cast<int>(m_history.size()); }
    bool isLoading() const { return m_loading; }
    const WebRequest& request() const { return m_request; }
    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool s) { m_scalesPageToFit = s; }
    ScrollView& scrollView() { return *m_scrollView; }

    // For engines: the load's outcome, and the text the built-in engine shows.
    void notifyDidStart();
    void notifyDidFinish();
    void notifyDidFail(const Error& error);
    void showText(const std::string& text);
    const std::string& shownText() const { return m_shownText; }

    void layoutSubviews() override;

private:
    void init();
    void start(const WebRequest& request, WebViewNavigationType type, bool record);

    std::unique_ptr<WebViewEngine> m_engine;
    std::weak_ptr<WebViewDelegate> m_delegate;
    WebRequest m_request;
    std::vector<WebRequest> m_history;
    int m_position { -1 };
    bool m_loading { false };
    bool m_scalesPageToFit { false };
    std::shared_ptr<ScrollView> m_scrollView;
    std::shared_ptr<Label> m_textLabel;
    std::string m_shownText;
};

// The built-in engine: text of HTML and local files, no network.
[[nodiscard]] std::unique_ptr<WebViewEngine> makeTextWebViewEngine();

// The text of an HTML document: tags dropped, entities decoded, blocks on their own lines.
std::string textOfHTML(const std::string& html);

} // namespace platform
