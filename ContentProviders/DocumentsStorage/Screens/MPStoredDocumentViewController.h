#pragma once
// One stored document shown whole, as the content of the stored document
// browser. What shows it follows the document type of its MIME type:
// pictures and PDF files are drawn here (a picture centred on the light
// grey; a PDF's pages one under the other at the screen's width, only the
// pages in view and their neighbours drawn, the others dropped as they
// leave); web pages and plain text go to a web view that runs none of
// their scripts; every other type gets the unsupported face. Before the
// load the item prepares itself for presentation (a cloud item
// downloads); a picture far larger than the screen is drawn at screen
// size and kept as the document's preview (the next viewer of the item
// shows it at once), and a PDF whose first page is larger than A3 is
// replaced by a lighter preview PDF that the image processing manager
// renders for a viewer of 1836 x 3672 points, kept as the document's
// preview in the same way. A picture is read through a freshly named link in
// the preview link folder, emptied whenever a viewer leaves the screen.
// Faults show as an error panel and a failed load. The delegate (the
// browser) hears the load cycle. Drawn again whenever the width changes.
// A memory warning drops the drawn pages out of view and stops a web page
// still loading, saying so. Lives on the main thread.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "capture/MPImageProcessingManager.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/graphics/PDFFile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

class MPErrorStatusViewController;
class MPProgressViewController;
class MPStoredDocumentViewController;

class MPStoredDocumentViewControllerDelegate {
public:
    virtual ~MPStoredDocumentViewControllerDelegate() = default;
    // The web view to show web pages and text in; none: the viewer makes one.
    virtual std::shared_ptr<platform::WebView> contentWebViewForStoredDocumentViewController(MPStoredDocumentViewController& viewer) = 0;
    virtual void storedDocumentViewControllerWillLoadDocument(MPStoredDocumentViewController& viewer, const MPStorageItemRef& item) { }
    virtual void storedDocumentViewControllerDidLoadDocument(MPStoredDocumentViewController& viewer, const MPStorageItemRef& item) { }
    virtual void storedDocumentViewControllerDidFailLoadDocument(MPStoredDocumentViewController& viewer, const MPStorageItemRef& item) { }
    virtual void storedDocumentViewControllerWillProcessingDocument(MPStoredDocumentViewController& viewer, const MPStorageItemRef& item) { }
    virtual void storedDocumentViewControllerDidProcessingDocument(MPStoredDocumentViewController& viewer, const MPStorageItemRef& item) { }
    virtual void storedDocumentViewControllerDidCancelProcessingImage(MPStoredDocumentViewController& viewer) { }
    // A viewer shows a further document of its own (an attachment of the
    // shown one): the browser pushes a viewer for it.
    virtual void storedDocumentViewControllerWantsToPushContentPreviewForDocument(MPStoredDocumentViewController& viewer,
        const MPStorageItemRef& item) { }
};

class MPStoredDocumentViewController : public platform::ViewController,
                                       public MPStorageItemDelegate,
                                       public MPImageProcessingManagerDelegate,
                                       public platform::WebViewDelegate,
                                       public platform::ScrollViewDelegate {
    PLATFORM_CLASS(MPStoredDocumentViewController, platform::ViewController)
public:
    // Space around and between the pages, in points.
    static constexpr double kPageMargin = 10;
    // No drawn page is larger than this, in pixels, along either side.
    static constexpr double kMaxPagePixels = 4096;
    // The viewer a preview PDF is made for: 25.5 x 51 inches, in points.
    static constexpr platform::Size kPreviewViewerSize { 72 * 25.5, 72 * 51 };

    explicit MPStoredDocumentViewController(MPStorageItemRef item);
    ~MPStoredDocumentViewController() override;

    // The viewer's class follows the item: a service's screens register a
    // maker that answers for its own items (none for others); the first
    // that answers makes the viewer, else this class does.
    using ViewerMaker = std::function<std::shared_ptr<MPStoredDocumentViewController>(const MPStorageItemRef& item)>;
    static void registerViewerMaker(ViewerMaker maker);
    [[nodiscard]] static std::shared_ptr<MPStoredDocumentViewController> viewerForItem(const MPStorageItemRef& item);

    // The document type of the item's MIME type (unknown without one).
    [[nodiscard]] static MPDocumentType documentTypeOfItem(const MPStorageItemRef& item);
    // Page 1's media box, made whole, lies inside the A3 sheet (842 x 1191
    // points) upright or turned: the page is shown as it is; a larger one
    // is processed into a preview first.
    [[nodiscard]] static bool pageFitsA3(const platform::Rect& mediaBox);
    // The factor by which a picture of `pixels` fits `rect` on a screen of
    // `screenScale` (short side to the width, long side to the height); at
    // most 0.5 the picture is scaled down before it shows.
    [[nodiscard]] static double imageScaleFactor(platform::Size pixels, const platform::Rect& rect, double screenScale);
    [[nodiscard]] static bool imageNeedsScaling(double factor) { return factor <= 0.5; }

    [[nodiscard]] const MPStorageItemRef& documentItem() const { return m_documentItem; }
    [[nodiscard]] const MPStorageItemRef& rootItem() const { return m_documentItem; }
    [[nodiscard]] std::shared_ptr<MPStoredDocumentViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPStoredDocumentViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] MPDocumentType currentDocumentType() const { return documentTypeOfItem(m_documentItem); }
    // An item is set, nothing is being processed and its type is known;
    // whether the load succeeded is the browser's business.
    [[nodiscard]] bool isPrintPreviewAvailable() const;
    // No error was shown for the current load.
    [[nodiscard]] bool documentValid() const { return m_documentValid; }
    [[nodiscard]] bool documentPreparationPending() const { return m_documentPreparationPending; }
    [[nodiscard]] std::shared_ptr<MPErrorStatusViewController> errorStatusViewController();
    [[nodiscard]] std::shared_ptr<MPProgressViewController> progressViewController();
    // The web view of web pages and text; none before the first appearance.
    [[nodiscard]] const std::shared_ptr<platform::WebView>& webView() const { return m_webView; }
    // One image view per page drawn, in page order (one for a picture);
    // empty until laid out, and when the file cannot be read.
    [[nodiscard]] const std::vector<std::shared_ptr<platform::ImageView>>& pageViews() const { return m_pageViews; }
    // The zero-based page numbers of pageViews().
    [[nodiscard]] std::vector<int> drawnPageIndices() const;
    // Where each page of the PDF shown lies in the scroll view's content.
    [[nodiscard]] const std::vector<platform::Rect>& pageFrames() const { return m_pageFrames; }
    [[nodiscard]] const std::shared_ptr<platform::ScrollView>& scrollView() const { return m_scrollView; }

    // The folder of the preview links ("PreviewLinkDirectory" in the
    // temporary folder) and a fresh link name in it for `fileName`.
    [[nodiscard]] static std::string previewLinkDirectory();
    [[nodiscard]] static std::optional<std::string> previewLinkForFileName(const std::string& fileName);

    // The item changed its name or place: the title follows, nothing loads.
    void updateDocumentItem(const MPStorageItemRef& item);
    // Starts showing `item`: nothing for none or one already preparing.
    void setupDocument(const MPStorageItemRef& item);
    virtual void loadDocument();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void didReceiveMemoryWarning() override;
    unsigned supportedInterfaceOrientations() const override;

    void scrollViewDidScroll(platform::ScrollView&) override { updateVisiblePages(); }

    void storageItemDidFinishPreparingForPresentation(MPStorageItem& item) override;
    void storageItemDidFailPreparingForPresentationWithError(MPStorageItem& item, const platform::Error& error) override;

    void imageProcessingManagerDidFinishGenerationPDFPreview(
        MPImageProcessingManager& manager, const std::optional<platform::URL>& previewURL, const std::string& operationID) override;

    bool shouldStartLoad(platform::WebView& view, const platform::WebRequest& request, platform::WebViewNavigationType type) override;
    void didFinishLoad(platform::WebView& view) override;
    void didFailLoad(platform::WebView& view, const platform::Error& error) override;

protected:
    // The address a web page or text document is shown at: none here, as
    // received and uploaded pages are strangers (no file base that would
    // open the other documents to them). A viewer of pages made by this
    // application, which refer to nothing but files of their own beside
    // them, gives the page's own file address so those files show.
    [[nodiscard]] virtual std::string baseURLForWebDocument(const std::string& path) const
    {
        (void)path;
        return {};
    }

private:
    enum class Shown { Nothing, Picture, PDF, Web };

    void setupWebView();
    void showPages(double width);
    [[nodiscard]] bool showPicture(const std::string& path, double width, double scale);
    [[nodiscard]] bool showPDF(const std::string& path, double width, double scale);
    // Draws the pages within half a screen of the view, drops the others.
    void updateVisiblePages();
    [[nodiscard]] std::shared_ptr<platform::Image> drawPage(int index, platform::Size shown, double scale);
    void rebuildPageViews();
    void clearPages();
    // The picture's file to read: the kept preview, else a fresh link to it.
    [[nodiscard]] std::string picturePathFor(const std::string& path, bool& fromPreview);
    void keepScaledPicture();
    void loadPicture(const std::string& path);
    void loadPDF(const std::string& path);
    // The PDF at `path` (the document or its preview) drawn and reported.
    void showPDFFile(const std::string& path);
    // Every job of the image processing manager for this viewer dropped.
    void dismissProcessingJobs();
    void loadText(const std::string& path, const std::string& MIMEType);
    void finishNativeLoad();
    void failLoad();
    // The document is not valid: the error face with these texts, and the
    // load reported failed.
    void failWithErrorFace(const std::string& title, const std::string& message);
    // The pages drawn as `shown`; with a message key, as processing.
    void showPagesOf(Shown shown, const char* processingMessageKey);
    void showLoadingMessage();
    void showProcessingMessage(const char* key);
    void hideProgressMessage();
    void showErrorStatusMessage(const std::string& title, const std::string& detail);
    void openDocumentWithURL(const std::string& url);

    MPStorageItemRef m_documentItem;
    std::weak_ptr<MPStoredDocumentViewControllerDelegate> m_delegate;
    std::shared_ptr<platform::ScrollView> m_scrollView;
    std::shared_ptr<platform::WebView> m_webView;
    bool m_ownsWebView { false };
    std::vector<std::shared_ptr<platform::ImageView>> m_pageViews;
    std::map<int, std::shared_ptr<platform::ImageView>> m_drawnPages;
    std::shared_ptr<platform::PDFFile> m_pdf;
    std::vector<platform::Rect> m_pageFrames;
    std::string m_picturePath;
    // The PDF file shown: the document's, or its preview.
    std::string m_PDFPath;
    std::shared_ptr<MPErrorStatusViewController> m_errorStatusViewController;
    std::shared_ptr<MPProgressViewController> m_progressViewController;
    Shown m_shown { Shown::Nothing };
    double m_shownWidth { 0 };
    bool m_documentValid { true };
    bool m_documentPreparationPending { false };
    bool m_documentLoaded { false };
};
