/*
 * Drives a page script inside a web view and turns its text answers into delegate events.
 * initWithWebView() must come first, since the other calls rely on the script it puts into the
 * page. iterate() reads the document values and head in one go, then runs a style phase and an
 * element phase, each fetching portions, splitting them into commands and passing these to
 * runCommand(). Between portions control returns to the run loop. A delegate may call stop() from
 * inside an event, so the steps test m_stopped again after events have gone out.
 */
#include "PrintKit/PrintService/WebArchive/GBHTMLDOMIterator.h"

#include <strings.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/WebView.h"

namespace dom_iterator_detail {

// Two levels of text: a portion splits into commands at kCommandSeparator, and a command into
// fields at kFieldSeparator. Neither separator occurs inside the other, so splitting a portion
// leaves its fields whole. Both must match what the page script writes.
constexpr std::string_view kFieldSeparator = "<GBDiv>";
constexpr std::string_view kCommandSeparator = "<GBOutputDiv>";

// Keeps empty parts, so positions stay fixed: "a<GBDiv><GBDiv>b" gives "a", "" and "b". The result
// has at least one part, even for empty text, which is why runCommand() may read fields[0]
// unchecked.
std::vector<std::string> split(const std::string& text, std::string_view separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

using Text = std::optional<std::string>;

// Field `index` (from 1); empty and missing fields are absent.
Text field(const std::vector<std::string>& fields, std::size_t index)
{
    // Index 0 holds the command name. "endContainerElement:<GBDiv>DIV" has two parts, so field 1
    // is "DIV" and field 2 is absent.
    if (index >= fields.size() || fields[index].empty())
        return std::nullopt;
    return fields[index];
}

// "undefined" in any letter case counts as absent too.
Text definedField(const std::vector<std::string>& fields, std::size_t index)
{
    Text value = field(fields, index);
    // The whole value has to match: "Undefined" is absent, while "undefined.css" is kept.
    if (value && strcasecmp(value->c_str(), "undefined") == 0)
        return std::nullopt;
    return value;
}

std::optional<platform::URL> parsedURL(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    return platform::URL::parse(text);
}

} // namespace dom_iterator_detail

GBHTMLDOMIterator::GBHTMLDOMIterator(std::shared_ptr<platform::WebView> webView)
    : m_targetWebView(std::move(webView))
{
}

// Pending portions were scheduled with this object as their key, so they are cancelled by the same
// key. It has to happen on the thread that scheduled them, because current() picks the run loop.
GBHTMLDOMIterator::~GBHTMLDOMIterator()
{
    platform::RunLoop::current()->cancelPerforms(this);
}

const std::string& GBHTMLDOMIterator::extractionScript()
{
    // A function-local static is filled on the first call only, so a failed read also sticks: the
    // text then stays empty for the life of the process.
    static const std::string script = [] {
        const std::string path = platform::Bundle::mainBundle()->pathForResource("DOMExtraction", "js");
        if (path.empty())
            return std::string();
        auto contents = platform::FileManager::contentsOfFile(path);
        return contents ? platform::stringFromData(*contents) : std::string();
    }();
    return script;
}

std::shared_ptr<GBHTMLDOMIterator> GBHTMLDOMIterator::initWithWebView(std::shared_ptr<platform::WebView> webView)
{
    if (!webView)
        return nullptr;
    // The constructor is private, so make_shared cannot reach it. A shared_ptr must own the object
    // before iterate() calls shared_from_this().
    auto iterator = std::shared_ptr<GBHTMLDOMIterator>(new GBHTMLDOMIterator(std::move(webView)));
    // Any answer but "yes", an empty one included, leads to installation. The reset that follows
    // runs in both cases, so a second iterator on the same view resets the page without installing
    // again.
    if (iterator->evaluate("window.gGBWebPageIterator ? 'yes' : 'no'") != "yes" && !extractionScript().empty())
        (void)iterator->evaluate(extractionScript());
    (void)iterator->evaluate("gGBWebPageIterator.reset();");
    return iterator;
}

std::string GBHTMLDOMIterator::evaluate(const std::string& script)
{
    return m_targetWebView->stringByEvaluatingJavaScript(script);
}

void GBHTMLDOMIterator::reportError(const std::string& message)
{
    if (auto delegate = m_delegate.lock())
        delegate->DOMIteratorDidReportError(*this,
            platform::Error("NSPOSIXErrorDomain", -1,
                platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, platform::Value(message) } })));
}

void GBHTMLDOMIterator::iterate()
{
    using namespace dom_iterator_detail;
    // Nothing clears m_stopped once it is set, so a stopped iterator cannot be started again; a
    // new one is needed.
    if (m_stopped)
        return;
    // A delegate may drop the last outside reference during an event; this one keeps the object
    // alive until the method returns.
    auto keep = shared_from_this();
    // All four values are read before the first event, so a delegate that switches frames in that
    // event cannot mix two documents.
    const std::string title = evaluate("gGBWebPageIterator.documentTitle();");
    const std::string type = evaluate("gGBWebPageIterator.documentType();");
    const std::string address = evaluate("gGBWebPageIterator.documentURL();");
    const std::string base = evaluate("gGBWebPageIterator.documentBaseURL();");
    // An empty title is passed as absent, but the type is passed as present even when empty.
    if (auto delegate = m_delegate.lock())
        delegate->DOMIteratorDidStartDocument(*this, title.empty() ? Text() : Text(title), Text(type),
            parsedURL(address), parsedURL(base));
    if (m_stopped)
        return;
    const std::string head = evaluate("gGBWebPageIterator.documentHead();");
    if (auto delegate = m_delegate.lock())
        delegate->DOMIteratorDidObtainHTMLHead(*this, head.empty() ? Text() : Text(head));
    beginStyles();
}

void GBHTMLDOMIterator::beginStyles()
{
    if (m_stopped)
        return;
    // The start is announced here before the script is asked. If the script answers
    // "beginStylesIteration" as well, the delegate gets the start event twice.
    runCommand("beginStylesIteration");
    const std::string answer = evaluate("gGBWebPageIterator.beginStylesIteration();");
    runCommand(answer);
    if (answer.empty() || answer == "endStylesIteration")
        beginElements();
    else
        nextStylePortion();
}

void GBHTMLDOMIterator::nextStylePortion()
{
    using namespace dom_iterator_detail;
    if (m_stopped)
        return;
    const std::string portion = evaluate("gGBWebPageIterator.nextPortionOfStyleRules(" + std::to_string(kStylePortion) + ")");
    // An empty answer ends the phase; without this test the iterator would keep asking a page that
    // has nothing to say.
    if (portion.empty()) {
        beginElements();
        return;
    }
    for (const auto& command : split(portion, kCommandSeparator)) {
        runCommand(command);
        if (m_stopped)
            return;
        // Commands after the end marker in the same portion are dropped. The marker itself has
        // already been run, so its event precedes the element phase.
        if (command == "endStylesIteration") {
            beginElements();
            return;
        }
    }
    // The callback holds only a weak pointer, so a waiting portion does not keep the iterator
    // alive. The raw pointer passed along is the key for cancelPerforms().
    std::weak_ptr<GBHTMLDOMIterator> weak = shared_from_this();
    platform::RunLoop::current()->performAfterDelay(0, this, [weak] {
        if (auto self = weak.lock())
            self->nextStylePortion();
    });
}

void GBHTMLDOMIterator::beginElements()
{
    if (m_stopped)
        return;
    // Unlike the style phase, no start is announced here: the delegate hears of one only if the
    // script sends "beginOfElementsIteration".
    const std::string answer = evaluate("gGBWebPageIterator.beginElementsIteration();");
    runCommand(answer);
    if (answer.empty() || answer == "endOfElementsIteration")
        complete();
    else
        nextElementPortion();
}

void GBHTMLDOMIterator::nextElementPortion()
{
    using namespace dom_iterator_detail;
    if (m_stopped)
        return;
    const std::string portion = evaluate("gGBWebPageIterator.nextPortionOfElements(" + std::to_string(kElementPortion) + ")");
    if (portion.empty()) {
        complete();
        return;
    }
    for (const auto& command : split(portion, kCommandSeparator)) {
        runCommand(command);
        if (m_stopped)
            return;
        if (command == "endOfElementsIteration") {
            complete();
            return;
        }
    }
    std::weak_ptr<GBHTMLDOMIterator> weak = shared_from_this();
    platform::RunLoop::current()->performAfterDelay(kElementPortionDelay, this, [weak] {
        if (auto self = weak.lock())
            self->nextElementPortion();
    });
}

void GBHTMLDOMIterator::complete()
{
    // Needed for beginElements(), which comes here straight after running a command whose event
    // may have called stop().
    if (m_stopped)
        return;
    if (auto delegate = m_delegate.lock())
        delegate->DOMIteratorDidFinishDocument(*this);
}

// Maps one command to delegate events by its exact name, colon included. It does not check the
// current phase, and an unknown name is ignored.
void GBHTMLDOMIterator::runCommand(const std::string& command)
{
    using namespace dom_iterator_detail;
    if (command.empty())
        return;
    const auto fields = split(command, kFieldSeparator);
    const std::string& name = fields[0];
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    if (name == "beginStylesIteration") {
        m_hasEnclosedStyleSheet = false;
        delegate->DOMIteratorDidStartStylesIteration(*this);
    } else if (name == "endStylesIteration") {
        // The sheet's end goes out before the styles finish, so a last sheet the script left open
        // is still closed inside the style phase.
        if (m_hasEnclosedStyleSheet)
            delegate->DOMIteratorDidEndStyleSheet(*this);
        delegate->DOMIteratorDidFinishStylesIteration(*this);
        m_hasEnclosedStyleSheet = false;
    } else if (name == "beginStyleSheet:") {
        // Only the exact text "yes" marks the sheet as readable; a missing field or any other text
        // gives false.
        const Text readable = field(fields, 3);
        delegate->DOMIteratorDidBeginStylesheet(*this, definedField(fields, 1), definedField(fields, 2),
            readable && *readable == "yes");
        m_hasEnclosedStyleSheet = true;
    } else if (name == "endStyleSheet") {
        delegate->DOMIteratorDidEndStyleSheet(*this);
    } else if (name == "beginStyleSheetRule:") {
        const Text rule = field(fields, 1);
        // The error does not replace the event: the delegate gets the error first, then the rule
        // as absent. The element commands treat an empty tag the same way.
        if (!rule)
            reportError("No css text is specified for rule");
        delegate->DOMIteratorDidObtainStyleRule(*this, rule);
    } else if (name == "beginOfElementsIteration") {
        delegate->DOMIteratorDidStartElementsIteration(*this);
    } else if (name == "endOfElementsIteration") {
        delegate->DOMIteratorDidFinishElementsIteration(*this);
    } else if (name == "beginContainerElement:") {
        if (!field(fields, 1))
            reportError("Empty tag name for container");
        delegate->DOMIteratorDidBeginContainerElement(*this, field(fields, 1), field(fields, 2), field(fields, 3));
    } else if (name == "endContainerElement:") {
        if (!field(fields, 1))
            reportError("Empty tag name for container");
        delegate->DOMIteratorDidEndContainerElement(*this, field(fields, 1));
    } else if (name == "singleElement:") {
        if (!field(fields, 1))
            reportError("Empty tag name for container");
        delegate->DOMIteratorDidObtainSingleElement(*this, field(fields, 1), field(fields, 2), field(fields, 3),
            field(fields, 4));
    }
}

bool GBHTMLDOMIterator::setDocumentForFrame(const std::string& frameID)
{
    if (frameID.empty())
        return false;
    // The id goes into a script string: only characters that cannot end it.
    std::string quoted;
    for (char c : frameID) {
        // A quote or backslash gets a backslash before it, and a line break becomes a backslash
        // plus a letter. The id a"b thus enters the script as a\"b.
        if (c == '"' || c == '\\' || c == '\n' || c == '\r')
            quoted += '\\';
        quoted += c == '\n' ? 'n' : c == '\r' ? 'r' : c;
    }
    return evaluate("gGBWebPageIterator.setCurrentDocument(\"" + quoted + "\");") == "true";
}

// Passes a bare null, which the script can tell from a frame whose id is "null", since
// setDocumentForFrame() sends ids in quotes.
void GBHTMLDOMIterator::resetDocumentToParent()
{
    (void)evaluate("gGBWebPageIterator.setCurrentDocument(null);");
}

void GBHTMLDOMIterator::stop()
{
    if (m_stopped)
        return;
    // Setting the flag ends a portion loop that is still on the stack when stop() is called from
    // an event; cancelling removes a portion still waiting. No finish event follows in either
    // case.
    m_stopped = true;
    platform::RunLoop::current()->cancelPerforms(this);
    (void)evaluate("gGBWebPageIterator.reset();");
}
