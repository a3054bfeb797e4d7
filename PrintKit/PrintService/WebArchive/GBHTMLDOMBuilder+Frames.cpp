// The page rebuilder's downloads, linked style sheets, frames and the
// moment the page is complete.

#include <algorithm>
#include <cctype>

#include "PrintKit/PrintService/WebArchive/GBHTMLDOMBuilder.h"
#include "platform/foundation/FileManager.h"
#include "ui/MPWebResourcesManager.h"

namespace dom_builder_frames_detail {

// The name up to its last dot: "page.html" gives "page". A leading dot is no extension, so ".html"
// stays whole.
std::string withoutExtension(const std::string& name)
{
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Splits on "/" and leaves out empty, "." and ".." parts, so the result cannot climb out of the
// folder it is joined to: "resources/../a.css" gives "resources" and "a.css".
std::vector<std::string> pathComponents(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty() && part != "." && part != "..")
            parts.push_back(part);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// The value an escaped attribute text stands for.
std::string unescapeEntities(const std::string& text)
{
    static const std::pair<std::string_view, char> entities[] = {
        { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' }
    };
    std::string out;
    // One pass that does not reread its output, so "&amp;lt;" becomes "&lt;" and is not decoded a
    // second time.
    for (std::size_t i = 0; i < text.size();) {
        bool matched = false;
        if (text[i] == '&') {
            for (const auto& [entity, c] : entities) {
                if (text.compare(i, entity.size(), entity) == 0) {
                    out += c;
                    i += entity.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched)
            out += text[i++];
    }
    return out;
}

} // namespace dom_builder_frames_detail

// Stops the helpers and takes this object out as their delegate, so that none reports to a builder
// that is gone. The off-screen view is also handed to MPWebResourcesManager for a reset.
GBHTMLDOMBuilder::~GBHTMLDOMBuilder()
{
    if (m_resourcesDownloader) {
        m_resourcesDownloader->cancel();
        m_resourcesDownloader->setDelegate({});
    }
    if (m_CSSProcessor) {
        m_CSSProcessor->setDelegate({});
        m_CSSProcessor->stopProcessing();
    }
    if (m_frameTimer)
        m_frameTimer->invalidate();
    if (m_frameWebView) {
        m_frameWebView->stopLoading();
        m_frameWebView->setDelegate({});
        MPWebResourcesManager::defaultManager()->resetWebResource(m_frameWebView);
    }
}

// Used by fail() and by a parent on its children. Children are detached before they are stopped,
// so their end does not come back here while m_frameBuilders is being walked. The downloader is
// dropped and made again on demand; the tables of ranges stay until startDOMBuilding clears them.
void GBHTMLDOMBuilder::stopDOMBuilding()
{
    m_DOMIterator->stop();
    m_DOMIterator->setDelegate({});
    if (m_resourcesDownloader) {
        m_resourcesDownloader->cancel();
        m_resourcesDownloader->setDelegate({});
        m_resourcesDownloader.reset();
    }
    stopProcessingDeferredFrame();
    for (const auto& child : m_frameBuilders) {
        child->setDelegate({});
        child->stopDOMBuilding();
    }
    m_frameBuilders.clear();
    m_frameChildReading = false;
    if (m_CSSProcessor) {
        m_CSSProcessor->setDelegate({});
        m_CSSProcessor->stopProcessing();
    }
}

// Made on first use, because its storage path comes from the document folder, which a top-level
// page gets only when its document starts. For "index.html" the file prefix is "index". The
// builder must be held by a shared_ptr, as it registers itself through shared_from_this.
GBWebResourcesDownloader& GBHTMLDOMBuilder::resourcesDownloader()
{
    if (!m_resourcesDownloader) {
        std::string folder = m_documentFolderPath;
        if (m_resourcesFolderName)
            folder = platform::FileManager::appendingPathComponent(folder, *m_resourcesFolderName);
        std::string prefix = dom_builder_frames_detail::withoutExtension(m_documentFileName);
        if (prefix.empty())
            prefix = "index";
        m_resourcesDownloader = GBWebResourcesDownloader::initWithStoragePath(
            folder.empty() ? GBWebResourcesDownloader::makeTempPathToStorage() : folder, prefix, m_requestHeader);
        m_resourcesDownloader->setAllowsFileURLs(m_pageIsLocal);
        m_resourcesDownloader->setDelegate(std::static_pointer_cast<GBWebResourcesDownloaderDelegate>(shared_from_this()));
    }
    return *m_resourcesDownloader;
}

// The path as the saved page must write it: "/x/resources/a.png" becomes "resources/a.png". A
// frame's builder has no resources folder name and saves beside its files, so there it is just
// "a.png".
std::string GBHTMLDOMBuilder::relativePathForFile(const std::string& path) const
{
    const std::string name = platform::FileManager::lastPathComponent(path);
    return m_resourcesFolderName ? *m_resourcesFolderName + "/" + name : name;
}

void GBHTMLDOMBuilder::resourcesDownloaderDidLoadResource(GBWebResourcesDownloader&, const platform::URL& url,
    const GBWebResourceInfo& info, const std::string& path)
{
    const std::string key = url.absoluteString();
    if (!path.empty()) {
        const std::string relative = relativePathForFile(path);
        // Kept for references read later, which then take the local path without another download.
        m_resourceDownloaderCache[key] = relative;
        if (auto waiting = m_referencesTable.find(key); waiting != m_referencesTable.end())
            for (const auto& range : waiting->second)
                m_rangesReplacementTable[range] = relative;
        if (info.type) {
            auto record = MPResourceInfo::initWithURL(url, relative, *info.type);
            if (record) {
                record->setCharset(info.charset);
                resourceMap()->addResourceInfo(record);
            }
        }
    }
    // Erased even when the path is empty, since saving waits until this table has no entries; such
    // references keep their original address.
    m_referencesTable.erase(key);
}

// The ranges get no replacement, so the page keeps the original address there. The empty cache
// entry stops appendURLRange from asking for the address again.
void GBHTMLDOMBuilder::resourcesDownloaderDidFailLoadResource(GBWebResourcesDownloader&, const platform::URL& url)
{
    const std::string key = url.absoluteString();
    m_resourceDownloaderCache[key] = std::string(); // failure marker
    m_referencesTable.erase(key);
}

void GBHTMLDOMBuilder::resourcesDownloaderDidFinishLoading(GBWebResourcesDownloader&)
{
    processNextCSSFile();
}

// Takes linked sheets from the back of m_CSSURLs one at a time. A sheet that failed to download or
// is unknown is dropped, one still loading stops the loop, and a stored one goes to the CSS
// processor, whose report calls this again. When the queue is empty and neither reading nor
// downloads are outstanding, the page is saved.
void GBHTMLDOMBuilder::processNextCSSFile()
{
    if (m_failed)
        return;
    if (!m_CSSProcessor) {
        m_CSSProcessor = std::make_shared<MPCSSProcessor>(m_requestHeader);
        m_CSSProcessor->setDelegate(std::static_pointer_cast<MPCSSProcessorDelegate>(shared_from_this()));
    }
    if (m_CSSProcessor->isProcessing())
        return; // its report takes the next file
    m_CSSProcessor->setAllowsFileURLs(m_pageIsLocal);
    while (!m_CSSURLs.empty()) {
        // A copy, because the erase calls below remove the very element it was read from.
        const platform::URL url = m_CSSURLs.back();
        auto cached = m_resourceDownloaderCache.find(url.absoluteString());
        if (cached == m_resourceDownloaderCache.end()) {
            // Not downloaded yet: the downloads' end brings us back.
            if (m_referencesTable.count(url.absoluteString()))
                return;
            std::erase(m_CSSURLs, url);
            continue;
        }
        if (cached->second.empty()) {
            std::erase(m_CSSURLs, url);
            continue;
        }
        std::string file = m_documentFolderPath;
        for (const auto& component : dom_builder_frames_detail::pathComponents(cached->second))
            file = platform::FileManager::appendingPathComponent(file, component);
        m_processingCSSURL = url;
        m_CSSProcessor->processCSSFile(file, url);
        return;
    }
    if (!m_documentExtractionPending && m_referencesTable.empty())
        saveHTMLData();
}

void GBHTMLDOMBuilder::CSSProcessorDidFinish(MPCSSProcessor&)
{
    if (m_processingCSSURL)
        std::erase(m_CSSURLs, *m_processingCSSURL);
    m_processingCSSURL.reset();
    processNextCSSFile();
}

void GBHTMLDOMBuilder::CSSProcessorDidFailWithError(MPCSSProcessor& processor, const std::optional<platform::Error>&)
{
    CSSProcessorDidFinish(processor);
}

void GBHTMLDOMBuilder::DOMIteratorDidFinishDocument(GBHTMLDOMIterator&)
{
    if (m_failed)
        return;
    closeOpenElements();
    append("</html>");
    // Frame pages are written into this folder by child builders, so it must exist before
    // processNextFrame starts one.
    if (m_resourcesFolderName && !m_documentFolderPath.empty()
        && (!m_frameSourcesRanges.empty() || !m_referencesTable.empty())) {
        const std::string folder = platform::FileManager::appendingPathComponent(m_documentFolderPath, *m_resourcesFolderName);
        if (!platform::FileManager::isDirectory(folder))
            platform::FileManager::createDirectory(folder, true).ignore("a missing folder fails the frame writes, which are reported");
    }
    processNextFrame();
}

// Works through m_frameSourcesRanges until a frame has been started or none is left. A frame is
// first read in place through the page's own iterator; failing that, its address is loaded in an
// off-screen view. A frame that allows neither is removed and keeps its original source.
void GBHTMLDOMBuilder::processNextFrame()
{
    if (m_failed)
        return;
    // Ending the run calls the delegate, which may let go of the last reference to this builder.
    auto keep = shared_from_this();
    for (;;) {
        if (finishDOMProcessing() || !m_documentExtractionPending || m_frameSourcesRanges.empty())
            return;
        // A child read in place shares m_DOMIterator, which can stand in one document at a time.
        if (m_deferredFrameInfo || m_frameChildReading)
            return; // one frame at a time
        const auto [frameID, range] = *m_frameSourcesRanges.begin();
        if (m_DOMIterator->setDocumentForFrame(frameID)) {
            auto child = frameBuilderWithFrameID(frameID, range, m_DOMIterator);
            if (child) {
                m_frameBuilders.push_back(child);
                m_frameChildReading = true;
                child->startDOMBuilding();
                return;
            }
            m_DOMIterator->resetDocumentToParent();
        } else if (range.length > 0) {
            startProcessingDeferredFrame({ frameID, range });
            if (m_deferredFrameInfo)
                return;
        }
        m_frameSourcesRanges.erase(frameID);
    }
}

std::shared_ptr<GBHTMLDOMBuilder> GBHTMLDOMBuilder::frameBuilderWithFrameID(const std::string& frameID,
    GBTextRange range, std::shared_ptr<GBHTMLDOMIterator> iterator)
{
    if (m_documentFolderPath.empty())
        return nullptr;
    std::string folder = m_documentFolderPath;
    if (m_resourcesFolderName)
        folder = platform::FileManager::appendingPathComponent(folder, *m_resourcesFolderName);
    // No resources folder name is given, so the child's own files land next to its page in the
    // parent's resources folder, and links between them are bare file names.
    auto child = initWithDOMIterator(std::move(iterator), folder, frameFileNameForId(frameID, folder),
        FrameInfo { frameID, range }, m_requestHeader);
    if (!child)
        return nullptr;
    // Counted so that appendAttributes stops collecting frames at kMaxFrameDepth; without it
    // frames that contain themselves would nest without end.
    child->m_frameDepth = m_frameDepth + 1;
    child->setDelegate(std::static_pointer_cast<GBHTMLDOMBuilderDelegate>(shared_from_this()));
    return child;
}

// Replaces characters outside letters, digits, "-" and "_" and counts up until the name is free:
// "a b/c" gives "Frame_a_b_c_1.html", or "Frame_a_b_c_2.html" if that exists. The id is cut to 64
// bytes to bound the length.
std::string GBHTMLDOMBuilder::frameFileNameForId(const std::string& frameID, const std::string& folder)
{
    std::string safe;
    for (char c : frameID.substr(0, 64))
        safe += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    for (unsigned long n = 1;; ++n) {
        std::string name = "Frame_" + safe + "_" + std::to_string(n) + ".html";
        if (!platform::FileManager::fileExists(platform::FileManager::appendingPathComponent(folder, name)))
            return name;
    }
}

void GBHTMLDOMBuilder::startProcessingDeferredFrame(const FrameInfo& info)
{
    // The range points into the page as written, so the text is escaped and must be unescaped
    // before parsing: "p?a=1&amp;b=2" stands for "p?a=1&b=2".
    const std::string raw = m_HTMLData.substr(info.range.location, info.range.length);
    std::optional<platform::URL> url = m_documentBaseURL ? platform::URL::parse(dom_builder_frames_detail::unescapeEntities(raw), *m_documentBaseURL)
                                                         : platform::URL::parse(dom_builder_frames_detail::unescapeEntities(raw));
    // A file address is accepted only from a page that is itself a local file.
    if (!url || (url->scheme() != "http" && url->scheme() != "https" && !(url->isFileURL() && m_pageIsLocal)))
        return;
    m_deferredFrameInfo = info;
    m_frameWebView = std::make_shared<platform::WebView>(platform::Rect { 0, 0, 1024, 768 });
    m_frameWebView->setDelegate(std::static_pointer_cast<platform::WebViewDelegate>(shared_from_this()));
    // Weak, so that the waiting timer does not keep the builder alive.
    std::weak_ptr<GBHTMLDOMBuilder> weak = shared_from_this();
    // A frame that never finishes loading is given up after a while.
    m_frameTimer = platform::Timer::scheduled(kFrameLoadTimeout, false, [weak](platform::Timer&) {
        if (auto self = weak.lock())
            if (self->m_frameWebView)
                self->didFailLoad(*self->m_frameWebView, platform::Error("NSURLErrorDomain", -1001));
    });
    platform::WebRequest request(url->absoluteString());
    request.timeout = kFrameLoadTimeout;
    m_frameWebView->loadRequest(request);
}

void GBHTMLDOMBuilder::didFinishLoad(platform::WebView& view)
{
    if (!m_frameWebView || &view != m_frameWebView.get() || !m_deferredFrameInfo)
        return;
    continueProcessingDeferredFrame();
}

void GBHTMLDOMBuilder::continueProcessingDeferredFrame()
{
    if (m_frameTimer)
        m_frameTimer->invalidate();
    m_frameTimer.reset();
    const FrameInfo info = *m_deferredFrameInfo;
    auto iterator = GBHTMLDOMIterator::initWithWebView(m_frameWebView);
    auto child = iterator ? frameBuilderWithFrameID(info.frameID, info.range, iterator) : nullptr;
    if (!child) {
        stopProcessingDeferredFrame();
        m_frameSourcesRanges.erase(info.frameID);
        processNextFrame();
        return;
    }
    m_frameBuilders.push_back(child);
    // m_deferredFrameInfo stays set while the child reads; DOMBuilderDidFinishDOMProcessing uses
    // it to tell this child from one read in place.
    m_frameChildReading = true;
    child->startDOMBuilding();
}

void GBHTMLDOMBuilder::didFailLoad(platform::WebView& view, const platform::Error&)
{
    if (!m_frameWebView || &view != m_frameWebView.get() || !m_deferredFrameInfo)
        return;
    const std::string frameID = m_deferredFrameInfo->frameID;
    stopProcessingDeferredFrame();
    m_frameSourcesRanges.erase(frameID);
    processNextFrame();
}

void GBHTMLDOMBuilder::stopProcessingDeferredFrame()
{
    if (m_frameTimer)
        m_frameTimer->invalidate();
    m_frameTimer.reset();
    if (m_frameWebView) {
        // Moved out first, so m_frameWebView is already null and a report made while stopping
        // fails the checks in didFinishLoad and didFailLoad.
        auto view = std::move(m_frameWebView);
        view->stopLoading();
        view->setDelegate({});
        MPWebResourcesManager::defaultManager()->resetWebResource(view);
    }
    m_deferredFrameInfo.reset();
}

void GBHTMLDOMBuilder::DOMBuilderDidFinishDOMProcessing(GBHTMLDOMBuilder& child)
{
    auto keep = shared_from_this();
    const std::string frameID = child.m_documentInfo ? child.m_documentInfo->frameID : std::string();
    if (m_deferredFrameInfo && m_deferredFrameInfo->frameID == frameID) {
        // The child keeps the off-screen view's iterator; only the load ends here.
        if (m_frameTimer)
            m_frameTimer->invalidate();
        m_frameTimer.reset();
        m_deferredFrameInfo.reset();
        m_frameWebView.reset();
    } else {
        // The child used this page's iterator and made itself its delegate, so both the position
        // and the delegate are taken back.
        m_DOMIterator->resetDocumentToParent();
        m_DOMIterator->setDelegate(std::static_pointer_cast<GBHTMLDOMIteratorDelegate>(shared_from_this()));
    }
    m_frameSourcesRanges.erase(frameID);
    // The child goes on downloading and saving on its own; the next frame
    // may start while it does.
    m_frameChildReading = false;
    processNextFrame();
}

// A child has saved its page or failed. On success its file replaces the frame's source range; on
// an error the original source stays. Removing the child may complete this page, hence the check
// at the end.
void GBHTMLDOMBuilder::DOMBuilderDidFinishDocument(GBHTMLDOMBuilder& child, const std::optional<std::string>& path,
    const std::optional<platform::Error>& error)
{
    auto keep = shared_from_this();
    if (!error && path && child.m_documentInfo)
        m_rangesReplacementTable[child.m_documentInfo->range] = relativePathForFile(*path);
    std::erase_if(m_frameBuilders, [&](const auto& known) { return known.get() == &child; });
    finishDOMProcessing();
}

// Runs when something the page waits for may have ended. It does nothing while frames or child
// builders remain; then it reports once that reading is over, which lets a parent go on to its
// next frame, and saves as soon as no download or sheet is outstanding. True means that saving was
// reached here.
bool GBHTMLDOMBuilder::finishDOMProcessing()
{
    if (m_failed)
        return false;
    if (!m_frameBuilders.empty() || !m_frameSourcesRanges.empty())
        return false;
    auto keep = shared_from_this();
    if (m_documentExtractionPending) {
        m_documentExtractionPending = false;
        if (auto delegate = m_delegate.lock())
            delegate->DOMBuilderDidFinishDOMProcessing(*this);
    }
    if (m_referencesTable.empty() && m_CSSURLs.empty()) {
        saveHTMLData();
        return true;
    }
    // A linked sheet that was already downloaded when its link was read
    // waits in the queue while no download is left to drain: start it here.
    if (m_referencesTable.empty() && !(m_resourcesDownloader && m_resourcesDownloader->hasPendingWork()))
        processNextCSSFile();
    return false;
}
