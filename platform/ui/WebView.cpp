/*
 * Implements a view that passes loads to a replaceable engine and keeps the state the application
 * sees: the current request, a history with a cursor, a loading flag, and a text label inside a
 * scroll view. A load by address meets the delegate's veto first, then updates request and
 * history, announces its start and only then reaches the engine, which answers through the notify
 * functions. The fallback engine reduces files and HTML to plain text for showText, and the next
 * layout sizes the label. Navigations the page begins itself come in through a separate pair of
 * calls, one asking and one recording.
 */
#include "platform/ui/WebView.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/foundation/TextEncoding.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/WebViewPrintFormatter.h"

namespace platform {

PLATFORM_DEFINE_CLASS(WebView);

namespace {

// The function-local static is built on first use, so a factory can be installed during static
// initialisation elsewhere without depending on the order of files.
WebView::EngineFactory& engineFactory()
{
    static WebView::EngineFactory factory;
    return factory;
}

std::string lower(std::string s)
{
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is not
    // defined.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Shows text and local files; refuses the network.
class TextEngine : public WebViewEngine {
public:
    void load(WebView& view, const WebRequest& request) override
    {
        std::string url = request.url;
        if (lower(url).rfind("file://", 0) == 0) {
            std::string path = url.substr(7);
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                view.notifyDidFail(Error(kUIErrorDomain, 404, Value::dictionary({ { Error::kLocalizedDescriptionKey, "The file could not be opened." }, { Error::kURLKey, url } })));
                return;
            }
            std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The lowercased path is searched, so page.htm, page.html and PAGE.HTM count as HTML,
            // while other files are shown as they are.
            bool html = lower(path).find(".htm") != std::string::npos;
            view.showText(html ? textOfHTML(content) : content);
            view.notifyDidFinish();
            return;
        }
        // A prefix match, so about:blank#top also gives an empty page and a finished load.
        if (lower(url).rfind("about:blank", 0) == 0) {
            view.showText({});
            view.notifyDidFinish();
            return;
        }
        // Remaining addresses, http and https among them, end as a failure, so a delegate that
        // heard the start also hears an outcome.
        view.notifyDidFail(Error(kUIErrorDomain, 3,
            Value::dictionary({ { Error::kLocalizedDescriptionKey, "Web pages cannot be shown here." }, { Error::kURLKey, url } })));
    }
    void loadContent(WebView& view, const Data& content, const std::string& mimeType, const std::string&) override
    {
        std::string text = stringFromData(content);
        // Searching for the word inside the type accepts text/html with a charset suffix and
        // application/xhtml+xml alike.
        view.showText(lower(mimeType).find("html") != std::string::npos ? textOfHTML(text) : text);
        view.notifyDidFinish();
    }
};

} // namespace

// The default for engines without printing: it writes no file and puts the requested path into the
// error.
Status WebViewEngine::printToPDF(WebView&, const std::string& path, Size, const EdgeInsets&)
{
    return Error(kUIErrorDomain, 4,
        Value::dictionary({ { Error::kLocalizedDescriptionKey, "This web view cannot print its content." }, { "NSFilePath", path } }));
}

std::unique_ptr<WebViewEngine> makeTextWebViewEngine() { return std::make_unique<TextEngine>(); }

// One pass over the bytes, without building a document tree. For "<p>Hi &amp; bye</p>" the opening
// tag adds nothing because out is still empty, the entity becomes "&", and the line break from the
// closing tag is trimmed at the end, leaving "Hi & bye".
std::string textOfHTML(const std::string& html)
{
    std::string out;
    std::size_t i = 0;
    bool skipping = false; // inside <script> or <style>
    while (i < html.size()) {
        char c = html[i];
        if (c == '<') {
            std::size_t end = html.find('>', i);
            // A "<" with no ">" after it ends the conversion, and the rest of the input is
            // dropped.
            if (end == std::string::npos)
                break;
            std::string tag = lower(html.substr(i + 1, end - i - 1));
            // The search starts at index 1 so that the slash of a closing tag stays in the name:
            // "/p" remains "/p", while "br/" becomes "br" and "script src=x" becomes "script".
            std::string name = tag.substr(0, tag.find_first_of(" /\t\n", 1));
            if (name == "script" || name == "style")
                skipping = true;
            else if (name == "/script" || name == "/style")
                skipping = false;
            else if (!skipping && (name == "br" || name == "p" || name == "/p" || name == "div" || name == "/div" || name == "li"
                                      || name == "/h1" || name == "/h2" || name == "/h3" || name == "tr"))
                if (!out.empty() && out.back() != '\n')
                    out += '\n';
            i = end + 1;
            continue;
        }
        if (skipping) {
            ++i;
            continue;
        }
        // An ampersand that begins none of the listed entities falls through and is copied as it
        // stands. Since i moves past a decoded entity, its result is not decoded again: "&amp;lt;"
        // gives "&lt;".
        if (c == '&') {
            static const std::pair<const char*, const char*> entities[] = { { "&amp;", "&" }, { "&lt;", "<" }, { "&gt;", ">" },
                { "&quot;", "\"" }, { "&#39;", "'" }, { "&nbsp;", " " }, { "&apos;", "'" } };
            bool matched = false;
            for (auto [name, value] : entities) {
                if (html.compare(i, std::strlen(name), name) == 0) {
                    out += value;
                    i += std::strlen(name);
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        // A run of white space shrinks to one space, and to nothing at the start of the text or
        // after a line break, so source indentation does not show.
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ' && out.back() != '\n')
                out += ' ';
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back())))
        out.pop_back();
    return out;
}

// Views made earlier keep their engine, as the factory is consulted only in init. An empty
// function brings back the text engine.
void WebView::setEngineFactory(EngineFactory factory) { engineFactory() = std::move(factory); }

WebView::WebView() { init(); }
WebView::WebView(Rect frame) : View(frame) { init(); }
WebView::~WebView() = default;

void WebView::init()
{
    setBackgroundColor(Color::whiteColor());
    // A missing factory and one that returns null both lead to the text engine, so m_engine is set
    // from here on and the other methods call it unchecked.
    m_engine = engineFactory() ? engineFactory()() : nullptr;
    if (!m_engine)
        m_engine = std::make_unique<TextEngine>();
    // The frame given to the base constructor cannot reach this class's setFrame, so the engine
    // learns of it here. The label does not exist yet, so an engine must not call showText from
    // this call.
    m_engine->frameDidChange(*this, frame());
    m_scrollView = makeView<ScrollView>(bounds());
    m_scrollView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(m_scrollView);
    m_textLabel = makeView<Label>();
    m_textLabel->setNumberOfLines(0);
    m_textLabel->setFont(Font::systemFont(16));
    m_scrollView->addSubview(m_textLabel);
}

// Common path of address loads, reloads and history moves. The last two pass record as false
// because their entry already exists.
void WebView::start(const WebRequest& request, WebViewNavigationType type, bool record)
{
    // Holds the view alive in case a delegate or engine callback drops its last outside owner.
    auto keep = self();
    if (auto d = delegate(); d && !d->shouldStartLoad(*this, request, type))
        return;
    // Request and history change before the start is announced, so a delegate that asks canGoBack
    // in didStartLoad gets the new answer.
    m_request = request;
    if (record)
        recordInHistory(request);
    notifyDidStart();
    m_engine->load(*this, request);
}

void WebView::recordInHistory(const WebRequest& request)
{
    // A new load drops the entries ahead of the cursor: with A, B, C and the cursor on B, loading
    // D leaves A, B, D and the cursor on D.
    if (m_position + 1 < static_cast<int>(m_history.size()))
        m_history.resize(static_cast<std::size_t>(m_position + 1));
    // Loading the page being shown again replaces its entry, as browsers do.
    if (m_position >= 0 && m_history[static_cast<std::size_t>(m_position)].url == request.url)
        m_history[static_cast<std::size_t>(m_position)] = request;
    else
        m_history.push_back(request);
    m_position = static_cast<int>(m_history.size()) - 1;
}

// Only asks and changes no state; without a live delegate the answer is yes. The navigation is
// recorded once notifyPageNavigationDidStart reports it.
bool WebView::shouldStartPageNavigation(const WebRequest& request, WebViewNavigationType type)
{
    auto keep = self();
    auto d = delegate();
    return !d || d->shouldStartLoad(*this, request, type);
}

void WebView::notifyPageNavigationDidStart(const WebRequest& request, WebViewNavigationType type)
{
    auto keep = self();
    m_request = request;
    // The engine gives a type and an address but no direction, so a back or forward move is found
    // by comparing the neighbouring entries, the older one first. With A, B, A and the cursor on
    // B, address A moves to the first entry. If neither neighbour matches, the request is recorded
    // as new, and a reload leaves the history alone.
    const auto at = [this](int position) -> const std::string& { return m_history[static_cast<std::size_t>(position)].url; };
    if (type == WebViewNavigationType::BackForward && m_position > 0 && at(m_position - 1) == request.url)
        --m_position;
    else if (type == WebViewNavigationType::BackForward && m_position + 1 < static_cast<int>(m_history.size()) && at(m_position + 1) == request.url)
        ++m_position;
    else if (type != WebViewNavigationType::Reload)
        recordInHistory(request);
    notifyDidStart();
}

void WebView::loadRequest(const WebRequest& request) { start(request, WebViewNavigationType::Other, true); }

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    loadData(dataFromString(html), "text/html", "utf-8", baseURL);
}

namespace web_view_text {

// Ignores case, hyphens and underscores, so "UTF-8", "utf8" and "Utf_8" are equal.
bool encodingIsUTF8(const std::string& name)
{
    std::string lower;
    for (char c : name)
        if (c != '-' && c != '_')
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "utf8";
}

} // namespace web_view_text

// Content handed in directly becomes the current request but gets no history entry, so the cursor
// stays where it was.
void WebView::loadData(const Data& data, const std::string& mimeType, const std::string& encoding, const std::string& baseURL)
{
    auto keep = self();
    WebRequest request;
    request.url = baseURL.empty() ? "about:blank" : baseURL;
    if (auto d = delegate(); d && !d->shouldStartLoad(*this, request, WebViewNavigationType::Other))
        return;
    m_request = request;
    notifyDidStart();
    // The engines take text as UTF-8.
    const bool utf8 = encoding.empty() || web_view_text::encodingIsUTF8(encoding);
    if (!utf8) {
        auto converted = convertToUTF8(data, encoding);
        if (!converted) {
            // Reported after notifyDidStart, so the delegate sees a start followed by its failure.
            notifyDidFail(Error(kUIErrorDomain, 3,
                Value::dictionary({ { Error::kLocalizedDescriptionKey, "The text could not be read." }, { Error::kURLKey, request.url } })));
            return;
        }
        m_engine->loadContent(*this, Data(converted->begin(), converted->end()), mimeType, baseURL);
        return;
    }
    m_engine->loadContent(*this, data, mimeType, baseURL);
}

std::string WebView::stringByEvaluatingJavaScript(const std::string& script) { return m_engine->evaluateScript(*this, script); }

// Does nothing until a request has been made.
void WebView::reload()
{
    if (!m_request.url.empty())
        start(m_request, WebViewNavigationType::Reload, false);
}

// Clears the loading flag without telling the delegate itself.
void WebView::stopLoading()
{
    m_engine->stop(*this);
    m_loading = false;
}

void WebView::goBack()
{
    if (!canGoBack())
        return;
    // Moving the cursor and passing record as false keeps the later entries, so goForward can
    // return to them.
    --m_position;
    start(m_history[m_position], WebViewNavigationType::BackForward, false);
}

void WebView::goForward()
{
    if (!canGoForward())
        return;
    ++m_position;
    start(m_history[m_position], WebViewNavigationType::BackForward, false);
}

void WebView::notifyDidStart()
{
    m_loading = true;
    if (auto d = delegate())
        d->didStartLoad(*this);
}

void WebView::notifyDidFinish()
{
    // Cleared before the delegate is called, so that a load the delegate begins from the callback
    // keeps its own true value.
    m_loading = false;
    if (auto d = delegate())
        d->didFinishLoad(*this);
}

void WebView::notifyDidFail(const Error& error)
{
    m_loading = false;
    if (auto d = delegate())
        d->didFailLoad(*this, error);
}

Status WebView::printToPDF(const std::string& path, Size paperSize, const EdgeInsets& margins)
{
    auto keep = self();
    return m_engine->printToPDF(*this, path, paperSize, margins);
}

std::shared_ptr<PrintFormatter> WebView::viewPrintFormatter()
{
    return std::make_shared<WebViewPrintFormatter>(std::static_pointer_cast<WebView>(self()));
}

std::shared_ptr<Image> WebView::snapshot()
{
    auto keep = self();
    return m_engine->snapshot(*this);
}

void WebView::setEngineSnapshot(std::shared_ptr<Image> image)
{
    m_engineSnapshot = std::move(image);
    // The count rises for a null picture too.
    ++m_engineSnapshotCount;
    setNeedsDisplay();
}

void WebView::setPageInput(PageInput input)
{
    // An unchanged state returns early, so an engine may report often without causing redraws.
    if (input == m_pageInput)
        return;
    m_pageInput = input;
    setNeedsDisplay();
}

void WebView::notifyPageClickHandled()
{
    ++m_pageClicksHandled;
    setNeedsDisplay();
}

void WebView::setFrame(const Rect& frame)
{
    View::setFrame(frame);
    m_engine->frameDidChange(*this, frame);
}

void WebView::drawOverlay(GraphicsContext& context)
{
    View::drawOverlay(context);
    // Drawn after the base overlay and fitted to the bounds, so the picture lies over the label's
    // text.
    if (m_engineSnapshot)
        context.drawImage(m_engineSnapshot, bounds());
}

void WebView::showText(const std::string& text)
{
    m_shownText = text;
    m_textLabel->setText(text);
    // The label gets its size in layoutSubviews; without this request it would keep the height of
    // the previous text.
    setNeedsLayout();
}

void WebView::layoutSubviews()
{
    // The text keeps 8 units clear on each side. With bounds 320 wide the label is 304 wide, and a
    // text 100 high gives content 116 high. The lower limit of 0 stops views narrower than 16 from
    // asking for a negative width.
    double width = std::max(0.0, bounds().width() - 16);
    Size s = m_textLabel->sizeThatFits({ width, 0 });
    m_textLabel->setFrame({ 8, 8, width, s.height });
    m_scrollView->setContentSize({ bounds().width(), s.height + 16 });
}

} // namespace platform
