/*
 * Takes a run of style sheets one at a time through reading, fetching, rewriting and writing back.
 * processCSSFile opens the run and startSheet maps each address to its places in the text; the
 * downloader's callbacks then turn those places into local names, and the finish callback has the
 * text patched and moves on to the next sheet. The downloader and both range tables belong to the
 * current sheet, while the pending list, the seen addresses and the success flag last for the run.
 * Reporting to the delegate ends the run and clears its state, unless the delegate has begun
 * another run meanwhile.
 */
#include "PrintKit/PrintService/WebArchive/MPCSSProcessor.h"

#include <algorithm>

#include "PrintKit/PrintService/WebArchive/NSString+GBHTMLStringExtension.h"
#include "platform/foundation/FileManager.h"

namespace css_processor_detail {

bool looksLikeSheet(const GBWebResourceInfo& info, const std::string& path)
{
    return info.type.value_or("") == "text/css" || platform::FileManager::pathExtension(path) == "css";
}

std::string withoutExtension(const std::string& name)
{
    // Only the last dot counts, so "a.b.css" gives "a.b"; a name whose only dot comes first, such
    // as ".css", is kept whole rather than becoming empty.
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace css_processor_detail

MPCSSProcessor::~MPCSSProcessor()
{
    dropDownloader();
}

void MPCSSProcessor::dropDownloader()
{
    if (m_resourcesDownloader) {
        m_resourcesDownloader->cancel();
        m_resourcesDownloader->setDelegate({});
        m_resourcesDownloader.reset();
    }
}

// Leaves m_processedCSSText and m_allSucceeded alone, so the rewritten text can still be read
// after a run; the delegate is not told.
void MPCSSProcessor::stopProcessing()
{
    m_processing = false;
    m_CSSURL.reset();
    m_CSSFilePath.clear();
    m_CSSText.clear();
    m_URLRangeTable.clear();
    m_relativePathRangeTable.clear();
    m_pendingSheets.clear();
    m_seenSheets.clear();
    dropDownloader();
}

void MPCSSProcessor::processCSSFile(const std::string& path, const std::optional<platform::URL>& url)
{
    if (m_processing && url && m_CSSURL && *url == *m_CSSURL && path == m_CSSFilePath)
        return;
    stopProcessing();
    m_allSucceeded = true;
    if (!url || path.empty()) {
        reportFailure();
        return;
    }
    // The first sheet counts as seen, so an import that leads back to it is not queued, and it
    // takes one of the 32 places, leaving 31 for imports.
    m_seenSheets.insert(url->absoluteString());
    if (!startSheet({ path, *url }))
        reportFailure();
}

bool MPCSSProcessor::startSheet(const Sheet& sheet)
{
    dropDownloader();
    // Ranges are offsets into one sheet's text and mean nothing in the next, so both tables start
    // empty for each sheet.
    m_URLRangeTable.clear();
    m_relativePathRangeTable.clear();
    m_CSSURL = sheet.url;
    m_CSSFilePath = sheet.path;
    auto contents = platform::FileManager::contentsOfFile(sheet.path);
    if (!contents)
        return false;
    m_CSSText = platform::stringFromData(*contents);
    m_processing = true;
    const std::string folder = platform::FileManager::deletingLastPathComponent(sheet.path);
    // The prefix comes from the sheet's own name: for "main.css" it is "CSS_main".
    const std::string prefix = "CSS_" + css_processor_detail::withoutExtension(platform::FileManager::lastPathComponent(sheet.path));
    m_resourcesDownloader = GBWebResourcesDownloader::initWithStoragePath(folder, prefix, m_requestHeaders);
    if (!m_resourcesDownloader)
        return false;
    m_resourcesDownloader->setAllowsFileURLs(m_allowsFileURLs);
    m_resourcesDownloader->setDelegate(std::static_pointer_cast<GBWebResourcesDownloaderDelegate>(shared_from_this()));
    for (const auto& range : NSString_GBHTMLStringExtension::referenceURLRangesInStyle(m_CSSText, { 0, m_CSSText.size() })) {
        // References resolve against the sheet's own address, not the page's. Spellings that
        // resolve to the same address share one entry, so the file is requested once and all its
        // places are patched; a reference that does not parse stays as written.
        auto resolved = platform::URL::parse(std::string_view(m_CSSText).substr(range.location, range.length), sheet.url);
        if (resolved)
            m_URLRangeTable[resolved->absoluteString()].push_back(range);
    }
    if (m_URLRangeTable.empty()) {
        // Nothing to fetch: the file stays as it is. Reported on this pass;
        // the owner expects either report after its call returns or now.
        nextSheetOrReport(true);
        // True although nothing is under way: nextSheetOrReport has already moved the run on or
        // reported it, and false would make the caller report a second time.
        return true;
    }
    for (const auto& [address, ranges] : m_URLRangeTable)
        m_resourcesDownloader->scheduleRequestWithURL(platform::URL::parse(address));
    return true;
}

void MPCSSProcessor::resourcesDownloaderDidLoadResource(GBWebResourcesDownloader&, const platform::URL& url,
    const GBWebResourceInfo& info, const std::string& path)
{
    auto found = m_URLRangeTable.find(url.absoluteString());
    if (found == m_URLRangeTable.end())
        return;
    // The bare file name works as a relative reference because the downloader was given the
    // sheet's own folder for storage.
    const std::string name = platform::FileManager::lastPathComponent(path);
    for (const auto& range : found->second)
        m_relativePathRangeTable[range] = name;
    // The size test comes before the insert, so a sheet turned away by the limit is not marked as
    // seen. The insert succeeds once per address, which keeps sheets importing each other from
    // queueing forever.
    if (css_processor_detail::looksLikeSheet(info, path) && m_seenSheets.size() < kMaxSheetsPerRun
        && m_seenSheets.insert(url.absoluteString()).second)
        m_pendingSheets.push_back({ path, url });
}

// A failed download changes only the text of its references and does not make the run a failure;
// m_allSucceeded drops only when a sheet cannot be started or written.
void MPCSSProcessor::resourcesDownloaderDidFailLoadResource(GBWebResourcesDownloader&, const platform::URL& url)
{
    auto found = m_URLRangeTable.find(url.absoluteString());
    if (found == m_URLRangeTable.end())
        return;
    for (const auto& range : found->second)
        m_relativePathRangeTable[range] = kFailedReference;
}

void MPCSSProcessor::resourcesDownloaderDidFinishLoading(GBWebResourcesDownloader&)
{
    if (m_processing)
        rewriteCurrentSheet();
}

void MPCSSProcessor::rewriteCurrentSheet()
{
    std::string text = m_CSSText;
    // Works from the last range to the first, relying on GBTextRange sorting by location, because
    // a replacement shifts everything after it. In "url(a.png) url(b.png)" the addresses start at
    // 4 and 15; putting "/failed" in at 4 first would move the second to 17 and spoil its stored
    // offset.
    for (auto it = m_relativePathRangeTable.rbegin(); it != m_relativePathRangeTable.rend(); ++it) {
        const GBTextRange& range = it->first;
        if (range.isNotFound() || range.end() > text.size())
            continue;
        text.replace(range.location, range.length, it->second);
    }
    m_processedCSSText = text;
    // writeAtomically yields an error when it fails, hence the negation.
    const bool written = !platform::FileManager::writeAtomically(m_CSSFilePath, platform::dataFromString(text));
    nextSheetOrReport(written);
}

// A sheet that cannot be started marks the run as failed but does not keep the remaining ones from
// their turn. Once startSheet returns true, that sheet carries the run on, so this loop must
// return without reporting.
void MPCSSProcessor::nextSheetOrReport(bool succeeded)
{
    m_allSucceeded = m_allSucceeded && succeeded;
    while (!m_pendingSheets.empty()) {
        Sheet next = m_pendingSheets.front();
        m_pendingSheets.erase(m_pendingSheets.begin());
        if (startSheet(next))
            return;
        m_allSucceeded = false;
    }
    if (m_allSucceeded)
        reportSuccess();
    else
        reportFailure();
}

void MPCSSProcessor::reportSuccess()
{
    // Cleared before the call so that the delegate may start a new run from inside it, even on the
    // same sheet. If it did, the flag is set again afterwards and the new run's state must not be
    // wiped.
    m_processing = false;
    // Keeps the processor alive should the delegate drop its last reference during the call. This
    // needs the object to be owned by a shared_ptr.
    auto self = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->CSSProcessorDidFinish(*this);
    if (!m_processing)
        stopProcessing();
}

void MPCSSProcessor::reportFailure()
{
    m_processing = false;
    auto self = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->CSSProcessorDidFailWithError(*this, std::nullopt);
    if (!m_processing)
        stopProcessing();
}
