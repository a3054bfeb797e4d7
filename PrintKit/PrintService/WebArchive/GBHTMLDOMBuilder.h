#pragma once
// Rebuilds a web page as a static XHTML file in a page folder from the
// events of a DOM iterator: the head, style sheets (inline, or links to
// downloaded and rewritten copies), elements with their attributes and
// inline styles. Every reference (images, backgrounds, linked sheets,
// url()s in styles, frames) is downloaded into the page's "resources"
// folder and replaced by the relative path of its copy when the page is
// written. Frames become documents of their own, written by child builders
// through the shared iterator (same origin) or an off-screen web view.
//
// Output is well-formed XML: attribute values and text are escaped with
// complete entities, style element content is wrapped as CDATA. Folder and
// file names made from page titles and frame ids never leave the folder
// they are made in. A page whose text grows past kMaxDocumentSize ends
// with an error instead of taking unbounded memory, and every run ends
// with DOMBuilderDidFinishDocument, also when no folder could be made.
//
// Lives on the main thread.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/WebArchive/GBHTMLDOMIterator.h"
#include "PrintKit/PrintService/WebArchive/GBTextRange.h"
#include "PrintKit/PrintService/WebArchive/GBWebResourcesDownloader.h"
#include "PrintKit/PrintService/WebArchive/MPCSSProcessor.h"
#include "PrintKit/PrintService/WebArchive/MPResourceMap.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/WebView.h"

class GBHTMLDOMBuilder;

class GBHTMLDOMBuilderDelegate {
public:
    virtual ~GBHTMLDOMBuilderDelegate() = default;
    // The page file was written (`path`) or could not be (`error`).
    virtual void DOMBuilderDidFinishDocument(GBHTMLDOMBuilder&, const std::optional<std::string>& path,
        const std::optional<platform::Error>& error) { }
    // The page and all its frames have been read.
    virtual void DOMBuilderDidFinishDOMProcessing(GBHTMLDOMBuilder&) { }
    virtual void DOMBuilderDidReportError(GBHTMLDOMBuilder&, const platform::Error&) { }
};

class GBHTMLDOMBuilder : public std::enable_shared_from_this<GBHTMLDOMBuilder>,
                         public GBHTMLDOMIteratorDelegate,
                         public GBWebResourcesDownloaderDelegate,
                         public GBHTMLDOMBuilderDelegate,
                         public MPCSSProcessorDelegate,
                         public platform::WebViewDelegate {
public:
    static constexpr std::size_t kMaxDocumentSize = 64u << 20;
    static constexpr int kMaxFrameDepth = 4;
    static constexpr double kFrameLoadTimeout = 30;

    // The main page: "index.html" with a "resources" folder; the folder is
    // chosen from the title when the document starts.
    [[nodiscard]] static std::shared_ptr<GBHTMLDOMBuilder> initWithWebView(std::shared_ptr<platform::WebView> webView,
        GBHTTPHeaderFields requestHeader);
    // A frame's document, written into `folder` beside its resources.
    // `documentInfo`: the frame id and the range of its source value in the
    // parent's text.
    struct FrameInfo {
        std::string frameID;
        GBTextRange range;
    };
    [[nodiscard]] static std::shared_ptr<GBHTMLDOMBuilder> initWithDOMIterator(std::shared_ptr<GBHTMLDOMIterator> iterator,
        std::string folder, std::string fileName, std::optional<FrameInfo> documentInfo, GBHTTPHeaderFields requestHeader);
    ~GBHTMLDOMBuilder() override;

    void startDOMBuilding();
    void stopDOMBuilding();
    // Writes the page once; YES when written (or already attempted).
    bool saveHTMLData();

    const std::string& documentFolderPath() const { return m_documentFolderPath; }
    const std::string& documentFileName() const { return m_documentFileName; }
    const std::optional<std::string>& resourcesFolderName() const { return m_resourcesFolderName; }
    const std::shared_ptr<MPResourceMap>& resourceMap();
    const std::optional<platform::Error>& processingError() const { return m_processingError; }
    const std::string& HTMLData() const { return m_HTMLData; }
    const std::optional<FrameInfo>& documentInfo() const { return m_documentInfo; }
    const std::shared_ptr<GBHTMLDOMIterator>& DOMIterator() const { return m_DOMIterator; }
    void setDelegate(std::weak_ptr<GBHTMLDOMBuilderDelegate> delegate) { m_delegate = std::move(delegate); }
    // Where page folders are made: <Library>/Application Support/<process>/SavedHTML.
    [[nodiscard]] static std::string savedHTMLFolder();
    // The folder name for a title at the given time (see the header comment).
    [[nodiscard]] static std::string documentFolderName(const std::optional<std::string>& title, std::time_t when);
    // "Frame_<id>_<n>.html", the first free in `folder`; the id reduced to
    // letters, digits, "-" and "_".
    [[nodiscard]] static std::string frameFileNameForId(const std::string& frameID, const std::string& folder);

    // GBHTMLDOMIteratorDelegate
    void DOMIteratorDidStartDocument(GBHTMLDOMIterator&, const Text& title, const Text& type,
        const std::optional<platform::URL>& url, const std::optional<platform::URL>& baseURL) override;
    void DOMIteratorDidFinishDocument(GBHTMLDOMIterator&) override;
    void DOMIteratorDidObtainHTMLHead(GBHTMLDOMIterator&, const Text& head) override;
    void DOMIteratorDidFinishStylesIteration(GBHTMLDOMIterator&) override;
    void DOMIteratorDidBeginStylesheet(GBHTMLDOMIterator&, const Text& media, const Text& href, bool canProcess) override;
    void DOMIteratorDidEndStyleSheet(GBHTMLDOMIterator&) override;
    void DOMIteratorDidObtainStyleRule(GBHTMLDOMIterator&, const Text& rule) override;
    void DOMIteratorDidBeginContainerElement(GBHTMLDOMIterator&, const Text& tag, const Text& attributes,
        const Text& styles) override;
    void DOMIteratorDidEndContainerElement(GBHTMLDOMIterator&, const Text& tag) override;
    void DOMIteratorDidObtainSingleElement(GBHTMLDOMIterator&, const Text& tag, const Text& attributes,
        const Text& styles, const Text& text) override;
    void DOMIteratorDidReportError(GBHTMLDOMIterator&, const platform::Error& error) override;
    // GBWebResourcesDownloaderDelegate
    void resourcesDownloaderDidLoadResource(GBWebResourcesDownloader&, const platform::URL&, const GBWebResourceInfo&,
        const std::string& path) override;
    void resourcesDownloaderDidFailLoadResource(GBWebResourcesDownloader&, const platform::URL&) override;
    void resourcesDownloaderDidFinishLoading(GBWebResourcesDownloader&) override;
    // MPCSSProcessorDelegate
    void CSSProcessorDidFinish(MPCSSProcessor&) override;
    void CSSProcessorDidFailWithError(MPCSSProcessor&, const std::optional<platform::Error>&) override;
    // GBHTMLDOMBuilderDelegate (children)
    void DOMBuilderDidFinishDocument(GBHTMLDOMBuilder&, const std::optional<std::string>& path,
        const std::optional<platform::Error>& error) override;
    void DOMBuilderDidFinishDOMProcessing(GBHTMLDOMBuilder&) override;
    // platform::WebViewDelegate (the off-screen frame)
    void didFinishLoad(platform::WebView&) override;
    void didFailLoad(platform::WebView&, const platform::Error&) override;

private:
    GBHTMLDOMBuilder() = default;
    // Markup
    void append(std::string_view text);
    void appendStartTag(const std::string& tag, const Text& attributes, const Text& styles);
    void appendAttributes(const std::string& tag, const std::string& list);
    void appendStyleText(const std::string& raw);
    void appendURLRange(GBTextRange range, const std::string& rawReference);
    void setUpDocumentFolder(const Text& title);
    void closeHead();
    void closeOpenElements();
    bool guardSize();
    // Frames, downloads and completion
    GBWebResourcesDownloader& resourcesDownloader();
    std::string relativePathForFile(const std::string& path) const;
    void processNextCSSFile();
    void processNextFrame();
    bool finishDOMProcessing();
    std::shared_ptr<GBHTMLDOMBuilder> frameBuilderWithFrameID(const std::string& frameID, GBTextRange range,
        std::shared_ptr<GBHTMLDOMIterator> iterator);
    void startProcessingDeferredFrame(const FrameInfo& info);
    void continueProcessingDeferredFrame();
    void stopProcessingDeferredFrame();
    void dropFrame(const std::string& frameID);
    void fail(const platform::Error& error);

    bool m_documentExtractionPending { false };
    bool m_documentSaved { false };
    bool m_linkedCSS { false };
    bool m_insideStyleElement { false };
    bool m_headOpen { false };
    std::vector<std::string> m_openElements;
    std::map<std::string, std::vector<GBTextRange>> m_referencesTable;
    std::map<GBTextRange, std::string> m_rangesReplacementTable;
    std::map<std::string, GBTextRange> m_frameSourcesRanges;
    std::vector<std::shared_ptr<GBHTMLDOMBuilder>> m_frameBuilders;
    // URL -> relative path of the local copy; the empty text marks a failure.
    std::map<std::string, std::string> m_resourceDownloaderCache;
    std::shared_ptr<GBWebResourcesDownloader> m_resourcesDownloader;
    std::shared_ptr<MPResourceMap> m_resourceMap;
    std::vector<platform::URL> m_CSSURLs;
    std::optional<platform::URL> m_processingCSSURL;
    std::string m_documentFolderPath;
    std::string m_documentFileName;
    std::optional<std::string> m_resourcesFolderName;
    std::optional<platform::Error> m_processingError;
    std::weak_ptr<GBHTMLDOMBuilderDelegate> m_delegate;
    std::string m_HTMLData;
    std::shared_ptr<GBHTMLDOMIterator> m_DOMIterator;
    std::optional<platform::URL> m_documentBaseURL;
    std::optional<FrameInfo> m_deferredFrameInfo;
    std::shared_ptr<platform::WebView> m_frameWebView;
    std::shared_ptr<platform::Timer> m_frameTimer;
    std::shared_ptr<MPCSSProcessor> m_CSSProcessor;
    std::optional<FrameInfo> m_documentInfo;
    GBHTTPHeaderFields m_requestHeader;
    int m_frameDepth { 0 };
    bool m_failed { false };
    // A child reads its frame's document; frames are read one at a time.
    bool m_frameChildReading { false };
    bool m_pageIsLocal { false };
};
