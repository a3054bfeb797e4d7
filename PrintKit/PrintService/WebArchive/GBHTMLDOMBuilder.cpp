/*
 * Writes a page as markup text from the events of a GBHTMLDOMIterator and saves it with addresses
 * pointing to local copies. startDOMBuilding resets the run and starts the iterator, whose
 * callbacks append to m_HTMLData. Addresses met on the way are noted as byte ranges, and downloads
 * or finished frames turn ranges into entries of m_rangesReplacementTable. Those offsets hold only
 * while text is added at the end, so the replacements wait until saveHTMLData. Builders must be
 * held by a shared_ptr, because they register as delegates through shared_from_this.
 */
#include "PrintKit/PrintService/WebArchive/GBHTMLDOMBuilder.h"

#include <errno.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include "PrintKit/PrintService/WebArchive/NSString+GBHTMLStringExtension.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"

namespace dom_builder_detail {

namespace ext = NSString_GBHTMLStringExtension;

std::string lowercased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Empty pieces are kept and a text without the separator comes back whole, so the result has at
// least one element and parts[0] can be read without a check.
std::vector<std::string> splitText(const std::string& text, std::string_view separator)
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

// A value that may be fetched: not empty, and not inline data.
bool looksLikeURL(const std::string& value)
{
    return !value.empty() && (value.size() <= 5 || lowercased(value.substr(0, 5)) != "data:");
}

// A tag or attribute name that XML accepts as it stands.
bool isPlainName(const std::string& name)
{
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':'))
            return false;
    return true;
}

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string cutUTF8(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // Bytes of the form 10xxxxxx continue a character. With a limit of 160 and a three-byte
    // character at 159 to 161, the cut moves from 160 back to 159 and leaves the character out.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string processName()
{
    std::string name = program_invocation_short_name ? program_invocation_short_name : "steward";
    return name.empty() ? "steward" : name;
}

platform::Error builderError(const std::string& message)
{
    return platform::Error("NSPOSIXErrorDomain", 0,
        platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, platform::Value(message) } }));
}

} // namespace dom_builder_detail

// For a top-level page. The folder stays empty until the document starts and its title is known;
// downloads and frames go into "resources" below it.
std::shared_ptr<GBHTMLDOMBuilder> GBHTMLDOMBuilder::initWithWebView(std::shared_ptr<platform::WebView> webView,
    GBHTTPHeaderFields requestHeader)
{
    auto iterator = GBHTMLDOMIterator::initWithWebView(std::move(webView));
    if (!iterator)
        return nullptr;
    auto builder = std::shared_ptr<GBHTMLDOMBuilder>(new GBHTMLDOMBuilder());
    builder->m_documentFileName = "index.html";
    builder->m_resourcesFolderName = "resources";
    builder->m_DOMIterator = std::move(iterator);
    builder->m_requestHeader = std::move(requestHeader);
    return builder;
}

// For a page inside a frame: the folder is fixed by the caller, and documentInfo lets the parent
// match the child to its frame and source range. Without a resources folder name the files lie
// beside the page.
std::shared_ptr<GBHTMLDOMBuilder> GBHTMLDOMBuilder::initWithDOMIterator(std::shared_ptr<GBHTMLDOMIterator> iterator,
    std::string folder, std::string fileName, std::optional<FrameInfo> documentInfo, GBHTTPHeaderFields requestHeader)
{
    if (!iterator)
        return nullptr;
    auto builder = std::shared_ptr<GBHTMLDOMBuilder>(new GBHTMLDOMBuilder());
    builder->m_DOMIterator = std::move(iterator);
    builder->m_documentFolderPath = std::move(folder);
    builder->m_documentFileName = std::move(fileName);
    builder->m_documentInfo = std::move(documentInfo);
    builder->m_requestHeader = std::move(requestHeader);
    return builder;
}

const std::shared_ptr<MPResourceMap>& GBHTMLDOMBuilder::resourceMap()
{
    if (!m_resourceMap)
        m_resourceMap = std::make_shared<MPResourceMap>();
    return m_resourceMap;
}

// Clears what belongs to one run. m_resourceDownloaderCache is left as it is, so resources fetched
// before are not fetched again.
void GBHTMLDOMBuilder::startDOMBuilding()
{
    // A frame read in place shares its parent's iterator; here the child takes over the reports,
    // and the parent takes them back when the reading ends.
    m_DOMIterator->setDelegate(std::static_pointer_cast<GBHTMLDOMIteratorDelegate>(shared_from_this()));
    m_documentBaseURL.reset();
    m_HTMLData.clear();
    m_processingError.reset();
    m_documentExtractionPending = true;
    m_documentSaved = false;
    m_failed = false;
    m_rangesReplacementTable.clear();
    m_referencesTable.clear();
    m_frameSourcesRanges.clear();
    m_frameBuilders.clear();
    m_CSSURLs.clear();
    m_DOMIterator->iterate();
}

void GBHTMLDOMBuilder::append(std::string_view text)
{
    m_HTMLData.append(text);
}

// Called after appending, so the text can pass kMaxDocumentSize by one piece before the run is
// failed; a size equal to the limit still passes.
bool GBHTMLDOMBuilder::guardSize()
{
    if (m_failed)
        return false;
    if (m_HTMLData.size() <= kMaxDocumentSize)
        return true;
    fail(dom_builder_detail::builderError("The page is too large to be archived"));
    return false;
}

// Ends the run with an error: nothing more is read or written, and the
// delegate hears the end at once.
void GBHTMLDOMBuilder::fail(const platform::Error& error)
{
    if (m_failed)
        return;
    // Set before anything is stopped, so that callbacks which check it return at once and fail()
    // cannot run twice.
    m_failed = true;
    m_processingError = error;
    auto keep = shared_from_this();
    stopDOMBuilding();
    m_HTMLData.clear();
    m_HTMLData.shrink_to_fit();
    m_documentExtractionPending = false;
    m_documentSaved = true;
    if (auto delegate = m_delegate.lock())
        delegate->DOMBuilderDidFinishDocument(*this, std::nullopt, error);
}

void GBHTMLDOMBuilder::DOMIteratorDidStartDocument(GBHTMLDOMIterator&, const Text& title, const Text& type,
    const std::optional<platform::URL>&, const std::optional<platform::URL>& baseURL)
{
    m_documentBaseURL = baseURL;
    // A local page may load file addresses; the downloader, the CSS processor and off-screen
    // frames follow this flag.
    m_pageIsLocal = baseURL && baseURL->isFileURL();
    m_headOpen = false;
    m_insideStyleElement = false;
    m_openElements.clear();
    m_HTMLData = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
    if (type && dom_builder_detail::isPlainName(*type))
        append("<!DOCTYPE " + *type + ">");
    append("<html>\n");
    // Done before the first reference can be met, because resourcesDownloader() builds its storage
    // path from the folder.
    setUpDocumentFolder(title);
}

void GBHTMLDOMBuilder::DOMIteratorDidObtainHTMLHead(GBHTMLDOMIterator&, const Text& head)
{
    append("<head>\n" + head.value_or("") + "\n");
    m_headOpen = true;
}

void GBHTMLDOMBuilder::DOMIteratorDidFinishStylesIteration(GBHTMLDOMIterator&)
{
    closeHead();
}

// The head ends with the styles; a page whose script stopped answering
// never reports that end, so the first element or the end closes it.
void GBHTMLDOMBuilder::closeHead()
{
    if (!m_headOpen)
        return;
    if (!m_linkedCSS && m_insideStyleElement)
        append("/*]]>*/\n</style>\n");
    m_insideStyleElement = false;
    m_linkedCSS = true;
    append("</head>\n");
    m_headOpen = false;
}

// Three cases: readable rules open a style element that DOMIteratorDidObtainStyleRule fills, an
// address alone becomes a link whose file is downloaded and queued in m_CSSURLs, and a sheet with
// neither writes nothing.
void GBHTMLDOMBuilder::DOMIteratorDidBeginStylesheet(GBHTMLDOMIterator&, const Text& media, const Text& href,
    bool canProcess)
{
    namespace ext = NSString_GBHTMLStringExtension;
    m_insideStyleElement = false;
    if (canProcess) {
        m_linkedCSS = false;
        append("<style type=\"text/css\"");
        if (media && !media->empty())
            append(" media=\"" + ext::stringByReplacingDisallowedHTMLSymbols(*media) + "\"");
        // CDATA inside CSS comments: well-formed XML, and CSS to an HTML reader.
        append(">\n/*<![CDATA[*/\n");
        m_insideStyleElement = true;
    } else if (href && !href->empty()) {
        m_linkedCSS = true;
        append("<link rel=\"stylesheet\" type=\"text/css\" href=\"");
        // Taken after the opening text and before the address, so the range covers just the
        // escaped href.
        const std::size_t at = m_HTMLData.size();
        const std::string escaped = ext::stringByReplacingDisallowedHTMLSymbols(*href);
        append(escaped + "\" />\n");
        appendURLRange({ at, escaped.size() }, *href);
        if (m_documentBaseURL || platform::URL::parse(*href)) {
            // Resolved as in appendURLRange, so that its absolute string finds the same cache
            // entry later.
            auto url = m_documentBaseURL ? platform::URL::parse(*href, *m_documentBaseURL) : platform::URL::parse(*href);
            if (url)
                m_CSSURLs.push_back(*url);
        }
    } else {
        // Neither rules nor an address: the sheet leaves nothing behind.
        m_linkedCSS = true;
    }
    guardSize();
}

void GBHTMLDOMBuilder::DOMIteratorDidEndStyleSheet(GBHTMLDOMIterator&)
{
    // Only a style element this builder opened is closed.
    if (!m_linkedCSS && m_insideStyleElement)
        append("/*]]>*/\n</style>\n");
    m_linkedCSS = true;
    m_insideStyleElement = false;
}

void GBHTMLDOMBuilder::DOMIteratorDidObtainStyleRule(GBHTMLDOMIterator&, const Text& rule)
{
    if (!rule || !m_insideStyleElement)
        return;
    std::string text = *rule;
    // Nothing inside may end the CDATA section early.
    for (std::size_t at = text.find("]]>"); at != std::string::npos; at = text.find("]]>", at))
        text.replace(at, 3, "]] >");
    // The rule goes in unescaped, as it stands in CDATA. Scanning m_HTMLData from this offset
    // gives ranges that are already document positions.
    const std::size_t start = m_HTMLData.size();
    append(text + "\n");
    for (const auto& range : NSString_GBHTMLStringExtension::referenceURLRangesInStyle(m_HTMLData, { start, text.size() }))
        appendURLRange(range, m_HTMLData.substr(range.location, range.length));
    guardSize();
}

void GBHTMLDOMBuilder::appendStyleText(const std::string& raw)
{
    namespace ext = NSString_GBHTMLStringExtension;
    // The style is scanned as it came and written escaped piece by piece,
    // so that each reference's range covers exactly its escaped text.
    std::size_t done = 0;
    for (const auto& range : ext::referenceURLRangesInStyle(raw, { 0, raw.size() })) {
        // A reference that starts inside one already written is skipped, since its text is out.
        if (range.location < done)
            continue;
        append(ext::stringByReplacingDisallowedHTMLSymbols(std::string_view(raw).substr(done, range.location - done)));
        const std::string reference = raw.substr(range.location, range.length);
        const std::string escaped = ext::stringByReplacingDisallowedHTMLSymbols(reference);
        // Escaping can change lengths, so the position is read from m_HTMLData and not computed
        // from the raw offset.
        const std::size_t at = m_HTMLData.size();
        append(escaped);
        appendURLRange({ at, escaped.size() }, reference);
        done = range.end();
    }
    append(ext::stringByReplacingDisallowedHTMLSymbols(std::string_view(raw).substr(done)));
}

void GBHTMLDOMBuilder::appendStartTag(const std::string& tag, const Text& attributes, const Text& styles)
{
    closeHead();
    append("<" + tag);
    if (attributes)
        appendAttributes(tag, *attributes);
    if (styles) {
        append(" style=\"");
        appendStyleText(*styles);
        append("\"");
    }
    append(">\n");
}

// The list arrives as one string, with GBAttribute marks between entries and a GBEquals mark
// between name and value. Image and background addresses go to appendURLRange for download; a
// frame's source is only remembered by its range, because a child builder makes the file it will
// point to.
void GBHTMLDOMBuilder::appendAttributes(const std::string& tag, const std::string& list)
{
    using namespace dom_builder_detail;
    const bool isFrame = tag == "frame" || tag == "iframe";
    std::optional<std::string> frameID;
    GBTextRange frameRange;
    for (const auto& entry : splitText(list, "<GBAttribute>")) {
        const auto parts = splitText(entry, "<GBEquals>");
        const std::string name = parts[0];
        const std::string value = parts.size() > 1 ? parts[1] : std::string();
        const std::string lower = lowercased(name);
        // Names XML would refuse, and a second copy of one, are dropped.
        if (!isPlainName(name) || name.find(':') != std::string::npos)
            continue;
        // Leaves room for the src that saveHTMLData inserts later, so the tag does not end up with
        // two.
        if (isFrame && lower == "src" && value.empty())
            continue;
        const std::string escaped = ext::stringByReplacingDisallowedHTMLSymbols(value);
        append(" " + name + "=\"");
        const GBTextRange range { m_HTMLData.size(), escaped.size() };
        append(escaped + "\"");
        if (tag == "body" && lower == "background" && looksLikeURL(value))
            appendURLRange(range, value);
        else if ((tag == "img" || tag == "input") && lower == "src" && looksLikeURL(value))
            appendURLRange(range, value);
        else if (isFrame && lower == "id")
            frameID = value;
        else if (isFrame && lower == "src" && looksLikeURL(value))
            frameRange = range;
    }
    // The id is how the iterator finds the frame's document, so a frame without one keeps its
    // source as written.
    if (isFrame && frameID && !frameID->empty()) {
        if (frameRange.isNotFound())
            frameRange = { m_HTMLData.size(), 0 }; // a source attribute goes here
        // Frames at the depth limit are not followed and keep their original source. With equal
        // ids the last frame takes the entry.
        if (m_frameDepth < kMaxFrameDepth)
            m_frameSourcesRanges[*frameID] = frameRange;
    }
}

void GBHTMLDOMBuilder::DOMIteratorDidBeginContainerElement(GBHTMLDOMIterator&, const Text& tag, const Text& attributes,
    const Text& styles)
{
    if (!tag || !dom_builder_detail::isPlainName(*tag))
        return;
    const std::string name = dom_builder_detail::lowercased(*tag);
    appendStartTag(name, attributes, styles);
    m_openElements.push_back(name);
    guardSize();
}

void GBHTMLDOMBuilder::DOMIteratorDidEndContainerElement(GBHTMLDOMIterator&, const Text& tag)
{
    if (!tag || !dom_builder_detail::isPlainName(*tag))
        return;
    // Ends only what is open, closing inner elements left open on the way,
    // so that the page stays well-formed whatever the script reports.
    const std::string name = dom_builder_detail::lowercased(*tag);
    // An end without an open start is ignored; the loop below would otherwise close everything.
    if (std::find(m_openElements.begin(), m_openElements.end(), name) == m_openElements.end())
        return;
    // With div, p and b open, an end of p writes the ends of b and p and leaves div open.
    while (!m_openElements.empty()) {
        const std::string open = m_openElements.back();
        m_openElements.pop_back();
        append("</" + open + ">\n");
        if (open == name)
            break;
    }
}

void GBHTMLDOMBuilder::closeOpenElements()
{
    closeHead();
    while (!m_openElements.empty()) {
        append("</" + m_openElements.back() + ">\n");
        m_openElements.pop_back();
    }
}

// Writes an element complete with its end, so it is not entered in m_openElements. A missing tag
// means a text node.
void GBHTMLDOMBuilder::DOMIteratorDidObtainSingleElement(GBHTMLDOMIterator&, const Text& tag, const Text& attributes,
    const Text& styles, const Text& text)
{
    namespace ext = NSString_GBHTMLStringExtension;
    const std::string name = tag ? dom_builder_detail::lowercased(*tag) : std::string("#text");
    closeHead();
    if (name == "#text") {
        if (text && !text->empty())
            append(ext::stringByReplacingDisallowedHTMLSymbols(*text));
        guardSize();
        return;
    }
    if (!dom_builder_detail::isPlainName(name))
        return;
    appendStartTag(name, attributes, styles);
    if (text) {
        const std::string escaped = ext::stringByReplacingDisallowedHTMLSymbols(*text);
        const std::size_t at = m_HTMLData.size();
        append(escaped);
        if (name == "style")
            for (const auto& range : ext::referenceURLRangesInStyle(m_HTMLData, { at, escaped.size() }))
                appendURLRange(range, m_HTMLData.substr(range.location, range.length));
    }
    append("</" + name + ">\n");
    guardSize();
}

// Recorded and passed on; unlike fail(), this does not end the run.
void GBHTMLDOMBuilder::DOMIteratorDidReportError(GBHTMLDOMIterator&, const platform::Error& error)
{
    m_processingError = error;
    if (auto delegate = m_delegate.lock())
        delegate->DOMBuilderDidReportError(*this, error);
}

// Ties one place in the text to one address. A cached address gets its local path at once, a
// failed one stays as written, and an unknown one waits in m_referencesTable under its absolute
// form. An image used three times has three waiting ranges but is requested once, by the first of
// them.
void GBHTMLDOMBuilder::appendURLRange(GBTextRange range, const std::string& rawReference)
{
    if (range.isNotFound() || range.length == 0 || rawReference.empty())
        return;
    std::optional<platform::URL> url = m_documentBaseURL ? platform::URL::parse(rawReference, *m_documentBaseURL)
                                                         : platform::URL::parse(rawReference);
    if (!url)
        return;
    const std::string key = url->absoluteString();
    auto cached = m_resourceDownloaderCache.find(key);
    if (cached != m_resourceDownloaderCache.end()) {
        if (!cached->second.empty())
            m_rangesReplacementTable[range] = cached->second;
        return;
    }
    auto& waiting = m_referencesTable[key];
    // Entered before the download is scheduled, so that its report finds the range.
    waiting.push_back(range);
    if (waiting.size() == 1)
        resourcesDownloader().scheduleRequestWithURL(url);
}

// Puts the local paths into the text, writes the file and tells the delegate. This happens once a
// run; later calls return true without doing anything.
bool GBHTMLDOMBuilder::saveHTMLData()
{
    if (m_documentSaved)
        return true;
    m_documentSaved = true;
    if (m_documentFolderPath.empty() || m_documentFileName.empty()) {
        // Without a folder the run would otherwise never end.
        const auto error = dom_builder_detail::builderError("The folder for the page could not be made");
        m_processingError = error;
        if (auto delegate = m_delegate.lock())
            delegate->DOMBuilderDidFinishDocument(*this, std::nullopt, error);
        return false;
    }
    // Runs from the last range to the first and relies on the table being in document order. With
    // ranges at 100 and 300, replacing 10 bytes at 100 by 20 first would move the second to 310;
    // from the back, offset 100 stays right.
    for (auto it = m_rangesReplacementTable.rbegin(); it != m_rangesReplacementTable.rend(); ++it) {
        const GBTextRange& range = it->first;
        if (range.isNotFound() || range.end() > m_HTMLData.size())
            continue;
        // A zero length marks a frame written without a source, so a whole src attribute is
        // inserted instead of a value.
        if (range.length > 0)
            m_HTMLData.replace(range.location, range.length, it->second);
        else
            m_HTMLData.insert(range.location, " src=\"" + it->second + "\"");
    }
    const std::string path = platform::FileManager::appendingPathComponent(m_documentFolderPath, m_documentFileName);
    std::optional<platform::Error> error;
    if (auto failure = platform::FileManager::writeAtomically(path, platform::dataFromString(m_HTMLData)))
        error = failure.error();
    if (error)
        m_processingError = error;
    // A parent drops this child from m_frameBuilders during the call, which may be the last
    // reference.
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->DOMBuilderDidFinishDocument(*this, path, error);
    return !error;
}

std::string GBHTMLDOMBuilder::savedHTMLFolder()
{
    using platform::FileManager;
    return FileManager::appendingPathComponent(
        FileManager::appendingPathComponent(
            FileManager::appendingPathComponent(platform::Container::libraryDirectory(), "Application Support"),
            dom_builder_detail::processName()),
        "SavedHTML");
}

// Makes the title fit for one folder name and adds the local time, so " a/b " gives "a_b-"
// followed by the time. A missing or blank title becomes "Untitled".
std::string GBHTMLDOMBuilder::documentFolderName(const std::optional<std::string>& title, std::time_t when)
{
    std::string name = title.value_or("Untitled");
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!name.empty() && isSpace(name.front()))
        name.erase(name.begin());
    while (!name.empty() && isSpace(name.back()))
        name.pop_back();
    for (char& c : name) {
        // Line breaks as the title's own rule wants; path separators and
        // control characters so that the name stays one folder.
        if (c == '\n' || c == '\r' || c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    }
    // No hidden folder, and never "." or "..".
    for (char& c : name) {
        // Only leading dots are replaced: ".." becomes "__" and ".a.b" becomes "_a.b".
        if (c != '.')
            break;
        c = '_';
    }
    if (name.empty())
        name = "Untitled";
    // Cut before the time is added, so the time stays whole: 160 bytes plus a dash and 20
    // characters make at most 181, below the usual limit of 255 bytes for a file name.
    name = dom_builder_detail::cutUTF8(name, 160);
    std::tm local {};
    localtime_r(&when, &local);
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%d--%H:%M:%S", &local);
    return name + "-" + time;
}

void GBHTMLDOMBuilder::setUpDocumentFolder(const Text& title)
{
    if (!m_documentFolderPath.empty())
        return;
    const std::string folder = platform::FileManager::appendingPathComponent(savedHTMLFolder(),
        documentFolderName(title, std::time(nullptr)));
    // createDirectory returns a value only when it fails; the path then stays empty, and
    // saveHTMLData ends the run with an error.
    if (platform::FileManager::isDirectory(folder) || !platform::FileManager::createDirectory(folder, true))
        m_documentFolderPath = folder;
}
