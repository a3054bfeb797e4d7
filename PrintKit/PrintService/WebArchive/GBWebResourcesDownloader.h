#pragma once
// Fetches the resources a web page refers to into one storage folder,
// under names of its own ("<prefix>_resource_<n>.<ext>"), at most five
// transfers at a time. Bodies stream to disk; gzip-encoded bodies are
// stored with ".gz" added and decoded on a queue of the downloader. The
// delegate hears, on the main thread, each resource loaded (with its file,
// MIME type and charset) or failed, and each time the work runs out.
//
// Only http and https are fetched. A file URL is copied only when the
// owner allows it (a page that is itself a local file); any other scheme,
// and a file URL of a remote page, is reported failed, so an archive made
// for upload never carries files of this machine.
//
// Lives on the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/WebArchive/MPGzipDecompressOperation.h"
#include "core/http/IMPURLSessionTaskDelegate.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"

class GBWebResourcesDownloader;
class MPURLSession;

// HTTP header fields, by name.
using GBHTTPHeaderFields = std::map<std::string, std::string>;

// What a loaded resource's response said; nothing for a copied local file.
struct GBWebResourceInfo {
    std::optional<std::string> type;
    std::optional<std::string> charset;
};

class GBWebResourcesDownloaderDelegate {
public:
    virtual ~GBWebResourcesDownloaderDelegate() = default;
    virtual void resourcesDownloaderDidLoadResource(GBWebResourcesDownloader&, const platform::URL&,
        const GBWebResourceInfo&, const std::string& path) { }
    virtual void resourcesDownloaderDidFailLoadResource(GBWebResourcesDownloader&, const platform::URL&) { }
    virtual void resourcesDownloaderDidFinishLoading(GBWebResourcesDownloader&) { }
};

class GBWebResourcesDownloader : public std::enable_shared_from_this<GBWebResourcesDownloader>,
                                 public IMPURLSessionDataTaskDelegate,
                                 public MPGzipDecompressOperationDelegate {
public:
    static constexpr double kRequestTimeout = 10;
    static constexpr std::size_t kMaxConcurrentRequests = 5;

    // Nothing when the storage path is a file, or a missing folder that
    // cannot be made.
    [[nodiscard]] static std::shared_ptr<GBWebResourcesDownloader> initWithStoragePath(const std::string& storagePath,
        const std::string& resourceNamePrefix, const GBHTTPHeaderFields& requestHeader);
    // A fresh folder in the temporary folder, prefix "temp", no header fields.
    [[nodiscard]] static std::shared_ptr<GBWebResourcesDownloader> init();
    [[nodiscard]] static std::string makeTempPathToStorage();
    ~GBWebResourcesDownloader() override;

    void setDelegate(std::weak_ptr<GBWebResourcesDownloaderDelegate> delegate) { m_delegate = std::move(delegate); }
    const GBHTTPHeaderFields& requestHeader() const { return m_requestHeader; }
    const std::string& storagePath() const { return m_storagePath; }
    const std::string& resourceNamePrefix() const { return m_resourceNamePrefix; }
    std::uint32_t currentResourceIndex() const { return m_currentResourceIndex; }
    // Whether file URLs may be copied (off unless the page is a local file).
    void setAllowsFileURLs(bool allows) { m_allowsFileURLs = allows; }
    bool allowsFileURLs() const { return m_allowsFileURLs; }

    // Fetches one resource; callers schedule each URL once.
    void scheduleRequestWithURL(const std::optional<platform::URL>& url);
    // Drops every waiting and running transfer without reports; scheduled
    // decodings still run and report.
    void cancel();
    // Transfers waiting or running, local copies and decodings not yet reported.
    [[nodiscard]] bool hasPendingWork() const;

    // The storage path for a resource suggested as `suggestedName`, from
    // `currentResourceIndex` on; advances the index past the name taken.
    [[nodiscard]] std::string pathForResourceWithSuggestedFileName(const std::string& suggestedName);

    // IMPURLSessionDataTaskDelegate
    void didReceiveResponse(MPURLSession& session, const MPURLTaskRef& task,
        const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(platform::URLSessionResponseDisposition)> completion) override;
    void didReceiveData(MPURLSession& session, const MPURLTaskRef& task, const platform::Data& data) override;
    void didCompleteWithError(MPURLSession& session, const MPURLTaskRef& task,
        const std::optional<platform::Error>& error, bool moreComing) override;
    // MPGzipDecompressOperationDelegate
    void gzipDecompressOperationDidFinish(MPGzipDecompressOperation& operation,
        const std::optional<platform::Error>& error) override;

private:
    GBWebResourcesDownloader(std::string storagePath, std::string prefix, GBHTTPHeaderFields header);
    MPURLSession& session();
    void copyLocalFile(const platform::URL& url);
    void reportLater(const platform::URL& url, std::optional<std::string> path);
    void reportLoaded(const platform::URL& url, const GBWebResourceInfo& info, const std::string& path);
    void reportFailed(const platform::URL& url);
    void finishIfIdle();

    struct Decoding {
        platform::URL url;
        GBWebResourceInfo info;
    };

    platform::ThreadAffinity m_thread;
    std::weak_ptr<GBWebResourcesDownloaderDelegate> m_delegate;
    std::shared_ptr<MPURLSession> m_session;
    std::uint32_t m_currentResourceIndex { 0 };
    std::string m_resourceNamePrefix;
    std::string m_storagePath;
    GBHTTPHeaderFields m_requestHeader;
    std::shared_ptr<platform::OperationQueue> m_decompressQueue;
    std::uint32_t m_decompressOperationsCount { 0 };
    std::size_t m_transfers { 0 };
    std::size_t m_localReports { 0 };
    std::size_t m_nextDecoding { 0 };
    std::map<std::size_t, Decoding> m_decodings;
    std::map<const MPURLTask*, platform::URL> m_transferURLs;
    bool m_allowsFileURLs { false };
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
};
