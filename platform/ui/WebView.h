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
#include "platform/foundation/Status.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ScrollView.h"

namespace platform {

class WebView;
class Label;
class PrintFormatter;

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
    // Lays the loaded page out for printing and writes it to a PDF file of
    // pages of `paperSize` points with `margins` left blank. Engines that
    // cannot print answer an error.
    [[nodiscard]] virtual Status printToPDF(WebView& view, const std::string& path, Size paperSize, const EdgeInsets& margins);
    // What the view shows, at its size; null when the engine draws nothing
    // of its own (the view's text is drawn instead).
    [[nodiscard]] virtual std::shared_ptr<Image> snapshot(WebView& view) { return nullptr; }
    // The view's frame changed: an engine that lays out off screen takes
    // the new size as its viewport.
    virtual void frameDidChange(WebView& view, const Rect& frame) { }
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
    // Text in an `encoding` other than UTF-8 (an IANA name) is converted
    // first; text that does not read in it fails the load.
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
    // Server redirects are put to the delegate's shouldStartLoad as well
    // (navigation type Other), and a no stops the load there: a sign-in
    // page catches the redirect to its callback address so. Off by default
    // (the WebKit engine; the text engine follows redirects unasked).
    bool asksAboutRedirects() const { return m_asksAboutRedirects; }
    void setAsksAboutRedirects(bool asks) { m_asksAboutRedirects = asks; }
    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool s) { m_scalesPageToFit = s; }
    // For content from outside (received files, uploads): the page's own
    // scripts do not run and a file page reaches no other file. Applies
    // from the next load; scripts the application evaluates still run.
    bool restrictsContent() const { return m_restrictsContent; }
    void setRestrictsContent(bool restricts) { m_restrictsContent = restricts; }
    ScrollView& scrollView() { return *m_scrollView; }

    // The loaded page laid out on pages of `paperSize` points with `margins`,
    // written as a PDF file at `path` (the engine's own print operation).
    [[nodiscard]] Status printToPDF(const std::string& path, Size paperSize, const EdgeInsets& margins);
    // A new formatter that lays the loaded page out for a print page
    // renderer through printToPDF.
    [[nodiscard]] std::shared_ptr<PrintFormatter> viewPrintFormatter();
    // The page as the engine draws it at the view's size; null when the
    // engine only shows text.
    [[nodiscard]] std::shared_ptr<Image> snapshot();
    // For engines: the picture screenshots draw over the view (the last
    // snapshot of the page); null draws the text.
    void setEngineSnapshot(std::shared_ptr<Image> image);
    const std::shared_ptr<Image>& engineSnapshot() const { return m_engineSnapshot; }
    // How many pictures the engine has handed over so far.
    unsigned engineSnapshotCount() const { return m_engineSnapshotCount; }
    // Whether the page, shown in the window, takes clicks, and whether it
    // has the keyboard (its widget holds the focus of the active window):
    // the engine sets it, a change is drawn again (and so recorded by the
    // view tree), and a driver from outside waits for it before typing.
    struct PageInput {
        bool takesClicks { false };
        bool hasKeyboard { false };
        bool operator==(const PageInput&) const = default;
    };
    void setPageInput(PageInput input);
    const PageInput& pageInput() const { return m_pageInput; }
    // How many mouse button releases the page has handled, each counted
    // once the page's process has dispatched it to the page (a script the
    // engine puts in every page tells). Keys and clicks reach the page
    // through separate queues, so a driver from outside that clicks waits
    // for this to rise before it types. A change is drawn again.
    unsigned pageClicksHandled() const { return m_pageClicksHandled; }
    // For engines: the page handled one more mouse button release.
    void notifyPageClickHandled();

    // For engines: the load's outcome, and the text the built-in engine shows.
    void notifyDidStart();
    void notifyDidFinish();
    void notifyDidFail(const Error& error);
    // For engines: a navigation the page starts itself (a link clicked, a
    // form sent, a script): the delegate's answer, true when it may go on.
    [[nodiscard]] bool shouldStartPageNavigation(const WebRequest& request, WebViewNavigationType type);
    // For engines: the page's own navigation began loading in the main
    // frame: it becomes the current request and history entry, and the
    // delegate hears the load start.
    void notifyPageNavigationDidStart(const WebRequest& request, WebViewNavigationType type);
    void showText(const std::string& text);
    const std::string& shownText() const { return m_shownText; }

    void layoutSubviews() override;
    void setFrame(const Rect& frame) override;
    void drawOverlay(GraphicsContext& context) override;

private:
    void init();
    void start(const WebRequest& request, WebViewNavigationType type, bool record);
    void recordInHistory(const WebRequest& request);

    std::unique_ptr<WebViewEngine> m_engine;
    std::weak_ptr<WebViewDelegate> m_delegate;
    WebRequest m_request;
    std::vector<WebRequest> m_history;
    int m_position { -1 };
    bool m_loading { false };
    bool m_scalesPageToFit { false };
    bool m_asksAboutRedirects { false };
    bool m_restrictsContent { false };
    std::shared_ptr<ScrollView> m_scrollView;
    std::shared_ptr<Label> m_textLabel;
    std::string m_shownText;
    std::shared_ptr<Image> m_engineSnapshot;
    unsigned m_engineSnapshotCount { 0 };
    PageInput m_pageInput;
    unsigned m_pageClicksHandled { 0 };
};

// The built-in engine: text of HTML and local files, no network.
[[nodiscard]] std::unique_ptr<WebViewEngine> makeTextWebViewEngine();

// The text of an HTML document: tags dropped, entities decoded, blocks on their own lines.
std::string textOfHTML(const std::string& html);

} // namespace platform
