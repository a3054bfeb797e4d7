#pragma once
// Rewrites one downloaded style sheet so that the page archive needs no
// network for it: downloads the files its url() references name into the
// sheet's own folder and replaces each reference by the local file name
// ("/failed" for a file that could not be had). Sheets the sheet @imports
// are rewritten the same way, each address once and at most
// kMaxSheetsPerRun of them, before the delegate hears the outcome.
//
// Lives on the main thread.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PrintKit/PrintService/WebArchive/GBTextRange.h"
#include "PrintKit/PrintService/WebArchive/GBWebResourcesDownloader.h"

class MPCSSProcessor;

class MPCSSProcessorDelegate {
public:
    virtual ~MPCSSProcessorDelegate() = default;
    virtual void CSSProcessorDidFinish(MPCSSProcessor&) { }
    virtual void CSSProcessorDidFailWithError(MPCSSProcessor&, const std::optional<platform::Error>&) { }
};

class MPCSSProcessor : public std::enable_shared_from_this<MPCSSProcessor>, public GBWebResourcesDownloaderDelegate {
public:
    static constexpr std::size_t kMaxSheetsPerRun = 32;
    static constexpr const char* kFailedReference = "/failed";

    MPCSSProcessor() = default;
    explicit MPCSSProcessor(GBHTTPHeaderFields requestHeaders) : m_requestHeaders(std::move(requestHeaders)) { }
    ~MPCSSProcessor() override;

    void setRequestHeaders(GBHTTPHeaderFields headers) { m_requestHeaders = std::move(headers); }
    const GBHTTPHeaderFields& requestHeaders() const { return m_requestHeaders; }
    void setDelegate(std::weak_ptr<MPCSSProcessorDelegate> delegate) { m_delegate = std::move(delegate); }
    // Whether file references may be copied (only for a local page).
    void setAllowsFileURLs(bool allows) { m_allowsFileURLs = allows; }

    // Rewrites the sheet at `path`, downloaded from `url`. Nothing when that
    // very sheet is being served already.
    void processCSSFile(const std::string& path, const std::optional<platform::URL>& url);
    void stopProcessing();
    [[nodiscard]] bool isProcessing() const { return m_processing; }
    const std::optional<platform::URL>& CSSURL() const { return m_CSSURL; }
    const std::string& CSSFilePath() const { return m_CSSFilePath; }
    const std::string& processedCSSText() const { return m_processedCSSText; }

    // GBWebResourcesDownloaderDelegate
    void resourcesDownloaderDidLoadResource(GBWebResourcesDownloader&, const platform::URL&, const GBWebResourceInfo&,
        const std::string& path) override;
    void resourcesDownloaderDidFailLoadResource(GBWebResourcesDownloader&, const platform::URL&) override;
    void resourcesDownloaderDidFinishLoading(GBWebResourcesDownloader&) override;

private:
    struct Sheet {
        std::string path;
        platform::URL url;
    };
    // Starts on one sheet of the run; false when it cannot be read.
    [[nodiscard]] bool startSheet(const Sheet& sheet);
    void rewriteCurrentSheet();
    void nextSheetOrReport(bool succeeded);
    void reportSuccess();
    void reportFailure();
    void dropDownloader();

    GBHTTPHeaderFields m_requestHeaders;
    std::weak_ptr<MPCSSProcessorDelegate> m_delegate;
    bool m_allowsFileURLs { false };
    std::optional<platform::URL> m_CSSURL;
    std::string m_CSSFilePath;
    std::string m_CSSText;
    std::string m_processedCSSText;
    std::shared_ptr<GBWebResourcesDownloader> m_resourcesDownloader;
    std::map<std::string, std::vector<GBTextRange>> m_URLRangeTable;
    std::map<GBTextRange, std::string> m_relativePathRangeTable;
    bool m_processing { false };
    // The imported sheets still to rewrite,
    // and every address the run has taken up.
    std::vector<Sheet> m_pendingSheets;
    std::set<std::string> m_seenSheets;
    bool m_allSucceeded { true };
};
