/*
 * Plays the part of a loaded page: scripts sent to the web view are compared with fixed texts and
 * answered from a ScriptedPages table. A load picks the top page, a long script mentioning
 * gGBWebPageIterator counts as installing the iterator, and only then do the iterator calls get
 * answers. Two cursors per engine track the next style and element portion of the current
 * document, which a frame call can switch. The free functions build answers with the separators
 * placed between parts.
 */
#include "PrintKit/PrintService/WebArchive/testing/ScriptedPageEngine.h"

#include "platform/foundation/RunLoop.h"

namespace webarchive_testing {

// Empty parts keep their place, so positions stay fixed: text("hi") gives
// singleElement:<GBDiv>#text<GBDiv><GBDiv><GBDiv>hi.
std::string fields(const std::vector<std::string>& parts)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? "<GBDiv>" : "") + parts[i];
    return out;
}

std::string portion(const std::vector<std::string>& commands)
{
    std::string out;
    for (std::size_t i = 0; i < commands.size(); ++i)
        out += (i ? "<GBOutputDiv>" : "") + commands[i];
    return out;
}

// The pairs src, a.png and alt, x give src<GBEquals>a.png<GBAttribute>alt<GBEquals>x. Nothing is
// escaped, so a value must not contain a separator.
std::string attributes(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i)
        out += (i ? "<GBAttribute>" : "") + entries[i].first + "<GBEquals>" + entries[i].second;
    return out;
}

std::string element(const std::string& tag, const std::string& attributes, const std::string& style, const std::string& text)
{
    return fields({ "singleElement:", tag, attributes, style, text });
}

std::string text(const std::string& text)
{
    return fields({ "singleElement:", "#text", "", "", text });
}

std::string begin(const std::string& tag, const std::string& attributes, const std::string& style)
{
    return fields({ "beginContainerElement:", tag, attributes, style });
}

std::string end(const std::string& tag)
{
    return fields({ "endContainerElement:", tag });
}

void ScriptedPages::install()
{
    // The table outlives the views of one test; the factory holds it weakly
    // through a shared copy of the pointer the test keeps.
    platform::WebView::setEngineFactory([this] {
        // The deleter does nothing, so engines share this table without owning it. The
        // ScriptedPages object must stay at its address and outlive the engines made here.
        return std::make_unique<ScriptedPageEngine>(std::shared_ptr<ScriptedPages>(this, [](ScriptedPages*) { }));
    });
}

ScriptedPages::~ScriptedPages()
{
    platform::WebView::setEngineFactory({});
}

void ScriptedPageEngine::load(platform::WebView& view, const platform::WebRequest& request)
{
    // An unknown address leaves the current document and the installed state as they were; only
    // the failure is reported.
    const bool known = m_pages->pages.count(request.url) > 0;
    if (known) {
        m_top = request.url;
        m_document = request.url;
        m_installed = false;
    }
    std::weak_ptr<platform::Object> weak = view.shared_from_this();
    // The answer comes after load() has returned. The weak pointer lets a view that is released in
    // the meantime go without a callback.
    platform::RunLoop::current()->perform([weak, known] {
        auto view = std::dynamic_pointer_cast<platform::WebView>(weak.lock());
        if (!view)
            return;
        if (known)
            view->notifyDidFinish();
        else
            view->notifyDidFail(platform::Error("NSURLErrorDomain", -1100));
    });
}

// Unlike load(), this reports the finish before it returns, and it changes neither the document
// nor the installed state.
void ScriptedPageEngine::loadContent(platform::WebView& view, const platform::Data&, const std::string&, const std::string&)
{
    view.notifyDidFinish();
}

const ScriptedPage* ScriptedPageEngine::current() const
{
    auto found = m_pages->pages.find(m_document);
    return found == m_pages->pages.end() ? nullptr : &found->second;
}

std::string ScriptedPageEngine::evaluateScript(platform::WebView&, const std::string& script)
{
    // Long scripts are logged under a short label, so a test can compare the log without the
    // script's full text.
    m_pages->log.push_back(script.size() > 200 ? "<page script>" : script);
    if (script == "window.gGBWebPageIterator ? 'yes' : 'no'")
        return m_installed ? "yes" : "no";
    if (script.size() > 200 && script.find("gGBWebPageIterator") != std::string::npos) {
        m_installed = true;
        ++m_pages->installs;
        return {};
    }
    // Before installation each iterator call gets an empty answer, as does an unrecognised one.
    if (!m_installed)
        return {};
    const ScriptedPage* page = current();
    if (script == "gGBWebPageIterator.reset();") {
        m_document = m_top;
        m_style = m_element = 0;
        return {};
    }
    if (script == "gGBWebPageIterator.setCurrentDocument(null);") {
        m_document = m_top;
        return {};
    }
    const std::string frameCall = "gGBWebPageIterator.setCurrentDocument(\"";
    if (script.rfind(frameCall, 0) == 0) {
        // The 3 drops the closing quote, parenthesis and semicolon, leaving the bare frame id.
        const std::string id = script.substr(frameCall.size(), script.size() - frameCall.size() - 3);
        auto top = m_pages->pages.find(m_top);
        if (top == m_pages->pages.end())
            return "false";
        // Frames of all pages are searched, so a nested frame is found from the top as well. If an
        // id occurs twice, the first page in address order whose target is in the table wins.
        for (const auto& entry : m_pages->pages) {
            auto frame = entry.second.frames.find(id);
            if (frame != entry.second.frames.end() && m_pages->pages.count(frame->second)) {
                m_document = frame->second;
                m_style = m_element = 0;
                return "true";
            }
        }
        return "false";
    }
    if (!page)
        return {};
    if (script == "gGBWebPageIterator.documentTitle();")
        return page->title;
    if (script == "gGBWebPageIterator.documentType();")
        return page->type;
    if (script == "gGBWebPageIterator.documentURL();")
        return page->url;
    if (script == "gGBWebPageIterator.documentBaseURL();")
        return page->baseURL.empty() ? page->url : page->baseURL;
    if (script == "gGBWebPageIterator.documentHead();")
        return page->head;
    if (script == "gGBWebPageIterator.beginStylesIteration();") {
        m_style = 0;
        return page->stylesBegin;
    }
    if (script == "gGBWebPageIterator.nextPortionOfStyleRules(20)") {
        // The hook runs before the portion is read, so changes it makes to the list still count.
        // It must not erase the current page, because `page` points into the map.
        if (m_pages->beforeStylePortion)
            m_pages->beforeStylePortion(m_style);
        // The cursor moves only while portions remain; after the last one the answer stays empty
        // until an iteration begins again. The count in the call is part of the matched text and
        // doesn't limit the portion.
        return m_style < page->stylePortions.size() ? page->stylePortions[m_style++] : std::string();
    }
    if (script == "gGBWebPageIterator.beginElementsIteration();") {
        m_element = 0;
        return page->elementsBegin;
    }
    if (script == "gGBWebPageIterator.nextPortionOfElements(30)") {
        if (m_pages->beforeElementPortion)
            m_pages->beforeElementPortion(m_element);
        return m_element < page->elementPortions.size() ? page->elementPortions[m_element++] : std::string();
    }
    return {};
}

} // namespace webarchive_testing
