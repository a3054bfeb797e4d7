#pragma once
// Reads the live document of a web view through the page script
// "DOMExtraction.js" (an application resource): the document's start, its
// head, its style sheets and rules in portions of 20 and its elements in
// portions of 30, turned into delegate events. Style portions follow one
// another on consecutive run-loop passes and element portions 0.01 s
// apart, so the interface stays responsive on large pages. It can move to
// the document of a same-origin frame and back.
//
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

namespace platform {
class WebView;
}
class GBHTMLDOMIterator;

class GBHTMLDOMIteratorDelegate {
public:
    using Text = std::optional<std::string>;
    virtual ~GBHTMLDOMIteratorDelegate() = default;
    virtual void DOMIteratorDidStartDocument(GBHTMLDOMIterator&, const Text& title, const Text& type,
        const std::optional<platform::URL>& url, const std::optional<platform::URL>& baseURL) { }
    virtual void DOMIteratorDidFinishDocument(GBHTMLDOMIterator&) { }
    virtual void DOMIteratorDidObtainHTMLHead(GBHTMLDOMIterator&, const Text& head) { }
    virtual void DOMIteratorDidStartStylesIteration(GBHTMLDOMIterator&) { }
    virtual void DOMIteratorDidFinishStylesIteration(GBHTMLDOMIterator&) { }
    virtual void DOMIteratorDidBeginStylesheet(GBHTMLDOMIterator&, const Text& media, const Text& href, bool canProcess) { }
    virtual void DOMIteratorDidEndStyleSheet(GBHTMLDOMIterator&) { }
    virtual void DOMIteratorDidObtainStyleRule(GBHTMLDOMIterator&, const Text& rule) { }
    virtual void DOMIteratorDidStartElementsIteration(GBHTMLDOMIterator&) { }
    virtual void DOMIteratorDidFinishElementsIteration(GBHTMLDOMIterator&) { }
    virtual void DOMIteratorDidBeginContainerElement(GBHTMLDOMIterator&, const Text& tag, const Text& attributes,
        const Text& styles) { }
    virtual void DOMIteratorDidEndContainerElement(GBHTMLDOMIterator&, const Text& tag) { }
    virtual void DOMIteratorDidObtainSingleElement(GBHTMLDOMIterator&, const Text& tag, const Text& attributes,
        const Text& styles, const Text& text) { }
    virtual void DOMIteratorDidReportError(GBHTMLDOMIterator&, const platform::Error& error) { }
};

class GBHTMLDOMIterator : public std::enable_shared_from_this<GBHTMLDOMIterator> {
public:
    static constexpr int kStylePortion = 20;
    static constexpr int kElementPortion = 30;
    static constexpr double kElementPortionDelay = 0.01;

    // Installs the page script in the web view (unless it is there) and resets it.
    [[nodiscard]] static std::shared_ptr<GBHTMLDOMIterator> initWithWebView(std::shared_ptr<platform::WebView> webView);
    ~GBHTMLDOMIterator();

    // The page script's text, read once from the main bundle; empty when missing.
    [[nodiscard]] static const std::string& extractionScript();

    void iterate();
    [[nodiscard]] bool setDocumentForFrame(const std::string& frameID);
    void resetDocumentToParent();
    void stop();
    [[nodiscard]] bool isStopped() const { return m_stopped; }
    const std::shared_ptr<platform::WebView>& targetWebView() const { return m_targetWebView; }
    void setDelegate(std::weak_ptr<GBHTMLDOMIteratorDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<GBHTMLDOMIteratorDelegate> delegate() const { return m_delegate.lock(); }

    // Runs one command text (fields separated by "<GBDiv>").
    void runCommand(const std::string& command);

private:
    explicit GBHTMLDOMIterator(std::shared_ptr<platform::WebView> webView);
    [[nodiscard]] std::string evaluate(const std::string& script);
    void beginStyles();
    void nextStylePortion();
    void beginElements();
    void nextElementPortion();
    void complete();
    void reportError(const std::string& message);

    std::shared_ptr<platform::WebView> m_targetWebView;
    bool m_hasEnclosedStyleSheet { false };
    bool m_stopped { false };
    std::weak_ptr<GBHTMLDOMIteratorDelegate> m_delegate;
};
