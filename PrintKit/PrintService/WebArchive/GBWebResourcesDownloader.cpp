/*
 * Fetches web resources into one storage folder and tells a delegate how each one ended. A
 * transfer begins in scheduleRequestWithURL, gets its file name when the response arrives and is
 * settled in didCompleteWithError, which passes gzip bodies to a decode queue; local copies and
 * refusals report through the run loop instead. Three counters cover transfers, local reports and
 * decodings: each goes up before its work is handed over and down before the outcome is reported,
 * and the finish call comes when all are zero. Its callbacks use shared_from_this, so a shared
 * pointer must own it.
 */
#include "PrintKit/PrintService/WebArchive/GBWebResourcesDownloader.h"

#include <cctype>

#include "PrintKit/PrintService/WebArchive/GBDownloadFileRequest.h"
#include "core/http/MPURLSession.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"

namespace web_resources_downloader_detail {

// The extension of a suggested name, kept only when it is a short plain word.
std::string safeExtension(const std::string& name)
{
    std::string extension = platform::FileManager::pathExtension(name);
    if (extension.size() > 16)
        return {};
    // The name may come from a server and the extension ends up in a path, so one odd character
    // discards it whole: "a.png" gives "png", "a.p-g" gives nothing. The cast matters because
    // isalnum is undefined for negative char values.
    for (char c : extension)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return {};
    return extension;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace web_resources_downloader_detail

GBWebResourcesDownloader::GBWebResourcesDownloader(std::string storagePath, std::string prefix, GBHTTPHeaderFields header)
    : m_resourceNamePrefix(std::move(prefix))
    , m_storagePath(std::move(storagePath))
    , m_requestHeader(std::move(header))
{
}

std::shared_ptr<GBWebResourcesDownloader> GBWebResourcesDownloader::initWithStoragePath(const std::string& storagePath,
    const std::string& resourceNamePrefix, const GBHTTPHeaderFields& requestHeader)
{
    if (storagePath.empty())
        return nullptr;
    if (platform::FileManager::fileExists(storagePath)) {
        if (!platform::FileManager::isDirectory(storagePath))
            return nullptr;
    } else if (platform::FileManager::createDirectory(storagePath, true)) {
        return nullptr;
    }
    return std::shared_ptr<GBWebResourcesDownloader>(
        new GBWebResourcesDownloader(storagePath, resourceNamePrefix, requestHeader));
}

std::string GBWebResourcesDownloader::makeTempPathToStorage()
{
    return platform::FileManager::appendingPathComponent(platform::Container::temporaryDirectory(),
        NSString_MPExtension::generateUUID());
}

std::shared_ptr<GBWebResourcesDownloader> GBWebResourcesDownloader::init()
{
    return initWithStoragePath(makeTempPathToStorage(), "temp", {});
}

GBWebResourcesDownloader::~GBWebResourcesDownloader()
{
    *m_alive = false;
    if (m_session)
        m_session->cancelAllTasksAndInvalidate();
    if (m_decompressQueue)
        m_decompressQueue->cancelAllOperations();
}

MPURLSession& GBWebResourcesDownloader::session()
{
    // Made at the first transfer, and again at the first one after cancel(), which drops the old
    // session.
    if (!m_session) {
        m_session = MPURLSession::sessionWithTimeoutInterval(60, nullptr);
        m_session->setMaxConcurrentRequestsCount(kMaxConcurrentRequests);
    }
    return *m_session;
}

bool GBWebResourcesDownloader::hasPendingWork() const
{
    return m_transfers > 0 || m_localReports > 0 || m_decompressOperationsCount > 0;
}

std::string GBWebResourcesDownloader::pathForResourceWithSuggestedFileName(const std::string& suggestedName)
{
    const std::string extension = web_resources_downloader_detail::safeExtension(suggestedName);
    for (std::uint64_t n = m_currentResourceIndex;; ++n) {
        std::string name = m_resourceNamePrefix + "_resource_" + std::to_string(n);
        if (!extension.empty())
            name += "." + extension;
        std::string path = platform::FileManager::appendingPathComponent(m_storagePath, name);
        // The ".gz" name counts as taken too, because a gzip body waiting to be decoded has its
        // bytes there and nothing at the plain name yet. With prefix "index", index 0 and
        // "index_resource_0.png" on disk, "b.png" gets "index_resource_1.png" and the index
        // becomes 2.
        if (!platform::FileManager::fileExists(path) && !platform::FileManager::fileExists(path + ".gz")) {
            // Moving the index on at once keeps two running transfers apart even before either has
            // created its file.
            m_currentResourceIndex = static_cast<std::uint32_t>(n + 1);
            return path;
        }
    }
}

void GBWebResourcesDownloader::scheduleRequestWithURL(const std::optional<platform::URL>& url)
{
    m_thread.check();
    if (!url)
        return;
    const std::string& scheme = url->scheme();
    if (scheme == "file") {
        if (m_allowsFileURLs)
            copyLocalFile(*url);
        else
            reportLater(*url, std::nullopt);
        return;
    }
    if (scheme != "http" && scheme != "https") {
        reportLater(*url, std::nullopt);
        return;
    }
    auto request = GBDownloadFileRequest::requestWithURL(*url, kRequestTimeout);
    if (!request) {
        reportLater(*url, std::nullopt);
        return;
    }
    // Of the caller's header fields only the user agent is passed on, under the caller's own
    // spelling; HTTP field names ignore case, so "user-agent" matches too.
    for (const auto& [name, value] : m_requestHeader)
        if (web_resources_downloader_detail::equalsIgnoringCase(name, "User-Agent"))
            request->setValue(value, name);
    // Counted before the task is handed over, because didCompleteWithError ignores any completion
    // that finds the count at zero.
    ++m_transfers;
    session().addDataTaskWithRequest(request, shared_from_this());
}

void GBWebResourcesDownloader::copyLocalFile(const platform::URL& url)
{
    const std::string source = url.path();
    const std::string target = pathForResourceWithSuggestedFileName(platform::FileManager::lastPathComponent(source));
    // copyItem gives back an error, so its negation means success. A folder is not copied, and a
    // failed copy has still used up a number.
    const bool copied = platform::FileManager::isDirectory(source) ? false
                                                                    : !platform::FileManager::copyItem(source, target);
    reportLater(url, copied ? std::optional<std::string>(target) : std::nullopt);
}

// Reports of local work come on a later pass of the run loop, like those of
// transfers, so that no report reaches the delegate inside its own call.
void GBWebResourcesDownloader::reportLater(const platform::URL& url, std::optional<std::string> path)
{
    ++m_localReports;
    std::weak_ptr<GBWebResourcesDownloader> weak = shared_from_this();
    platform::RunLoop::current()->perform([weak, url, path] {
        // Does nothing when the downloader is gone or cancel() has set the count back to zero.
        auto self = weak.lock();
        if (!self || self->m_localReports == 0)
            return;
        --self->m_localReports;
        if (path)
            self->reportLoaded(url, {}, *path);
        else
            self->reportFailed(url);
        if (*self->m_alive)
            self->finishIfIdle();
    });
}

void GBWebResourcesDownloader::cancel()
{
    m_thread.check();
    if (m_session)
        m_session->cancelAllScheduledTasks();
    m_session.reset();
    // The decoding count stays as it is: decodings already queued still finish, report and can
    // lead to the finish call.
    m_transfers = 0;
    m_localReports = 0;
    m_transferURLs.clear();
}

void GBWebResourcesDownloader::didReceiveResponse(MPURLSession&, const MPURLTaskRef& task,
    const std::shared_ptr<platform::URLResponse>& response,
    std::function<void(platform::URLSessionResponseDisposition)> completion)
{
    if (auto file = std::dynamic_pointer_cast<GBDownloadFileResponse>(response)) {
        std::string path = pathForResourceWithSuggestedFileName(file->suggestedFilename());
        auto encoding = file->valueForHTTPHeaderField("Content-Encoding");
        // The suffix marks bytes stored still encoded; didCompleteWithError looks for it and
        // strips it from the decoded file's name.
        if (encoding && *encoding == "gzip")
            path += ".gz";
        // The path must be set before completion lets the body through, so that the first data has
        // a file to go to.
        file->setLocalPath(path);
    }
    (void)task;
    completion(platform::URLSessionResponseDisposition::Allow);
}

void GBWebResourcesDownloader::didReceiveData(MPURLSession&, const MPURLTaskRef& task, const platform::Data& data)
{
    if (auto response = task->response())
        if (auto file = std::dynamic_pointer_cast<GBDownloadFileResponse>(response))
            file->appendData(data);
}

void GBWebResourcesDownloader::didCompleteWithError(MPURLSession&, const MPURLTaskRef& task,
    const std::optional<platform::Error>& error, bool)
{
    if (m_transfers == 0)
        return; // cancelled meanwhile
    --m_transfers;
    const auto& request = task->originalRequest();
    std::optional<platform::URL> url;
    if (auto download = std::dynamic_pointer_cast<GBDownloadFileRequest>(request))
        url = download->originalURL();
    if (!url && request)
        url = request->url();
    auto file = std::dynamic_pointer_cast<GBDownloadFileResponse>(task->response());
    // Closed before anything is reported, so the delegate or the decoder reads a complete file.
    if (file)
        file->closeFile();
    if (!url) {
        finishIfIdle();
        return;
    }
    // An empty path means that no response gave the body a file, so even a transfer without an
    // error counts as failed.
    if (error || !file || file->localPath().empty() || file->writeFailed()) {
        reportFailed(*url);
    } else {
        GBWebResourceInfo info;
        if (!file->mimeType().empty())
            info.type = file->mimeType();
        if (!file->textEncodingName().empty())
            info.charset = file->textEncodingName();
        const std::string& path = file->localPath();
        // Both tests are needed: a file that is itself a ".gz" download without the encoding
        // header keeps its bytes, while "index_resource_1.css.gz" with the header is decoded into
        // "index_resource_1.css".
        if (platform::FileManager::pathExtension(path) == "gz"
            && file->valueForHTTPHeaderField("Content-Encoding").value_or("") == "gzip") {
            const std::size_t key = m_nextDecoding++;
            auto operation = MPGzipDecompressOperation::initWithInputFilePath(path,
                path.substr(0, path.size() - 3), key);
            if (!operation) {
                reportFailed(*url);
            } else {
                // Entry and count are in place before the operation is queued, so its finish
                // callback finds both; if queuing fails, they are undone and the resource is
                // reported failed.
                m_decodings.emplace(key, Decoding { *url, info });
                operation->setDelegate(std::static_pointer_cast<MPGzipDecompressOperationDelegate>(shared_from_this()));
                ++m_decompressOperationsCount;
                if (!m_decompressQueue)
                    m_decompressQueue = platform::OperationQueue::create("GBWebResourcesDownloader.decompress");
                if (!m_decompressQueue->addOperation(operation)) {
                    --m_decompressOperationsCount;
                    m_decodings.erase(key);
                    reportFailed(*url);
                }
            }
        } else {
            reportLoaded(*url, info, path);
        }
    }
    if (*m_alive)
        finishIfIdle();
}

void GBWebResourcesDownloader::gzipDecompressOperationDidFinish(MPGzipDecompressOperation& operation,
    const std::optional<platform::Error>& error)
{
    platform::FileManager::removeItem(operation.inputFilePath()).ignore("best effort: the encoded copy is not needed");
    auto found = m_decodings.find(operation.context());
    if (found == m_decodings.end() || m_decompressOperationsCount == 0)
        return;
    --m_decompressOperationsCount;
    // Copied out because the erase ends the life of the map entry, which the report still needs.
    Decoding decoding = found->second;
    m_decodings.erase(found);
    if (error)
        reportFailed(decoding.url);
    else
        reportLoaded(decoding.url, decoding.info, operation.outputFilePath());
    if (*m_alive)
        finishIfIdle();
}

void GBWebResourcesDownloader::reportLoaded(const platform::URL& url, const GBWebResourceInfo& info, const std::string& path)
{
    if (auto delegate = m_delegate.lock())
        delegate->resourcesDownloaderDidLoadResource(*this, url, info, path);
}

void GBWebResourcesDownloader::reportFailed(const platform::URL& url)
{
    if (auto delegate = m_delegate.lock())
        delegate->resourcesDownloaderDidFailLoadResource(*this, url);
}

void GBWebResourcesDownloader::finishIfIdle()
{
    // A delegate that schedules more work from inside a report raises a counter again, so the
    // finish call waits for that work.
    if (hasPendingWork())
        return;
    if (auto delegate = m_delegate.lock())
        delegate->resourcesDownloaderDidFinishLoading(*this);
}
