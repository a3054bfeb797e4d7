#pragma once
// The spool generator for presentations shown in a web view as one HTML
// page of slide divisions: prints one slide per PDF page, each page the
// size of its slide. The slides are taken out of the page's HTML, loaded
// one after another into an off-screen web view and drawn into a PDF held
// in memory, written to pptSpool.pdf (or the first free pptSpool_N.pdf) in
// the temporary directory when the last slide is drawn.
//
// Every pass ends with a report: a slide that fails to load ends it with
// the load error, and a pass started after a cancellation starts afresh
// (a new off-screen web view; the cancelled pass's loads are not heard).
// Lives on the main thread.

#include <memory>
#include <vector>

#include "PrintKit/PrintService/Slides/MPPPTSlideDocument.h"
#include "PrintKit/PrintService/Spool/GBDocumentSpoolGeneratorBase.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

class MPPPTSpoolGenerator : public GBDocumentSpoolGeneratorBase, public platform::WebViewDelegate {
    PLATFORM_CLASS(MPPPTSpoolGenerator, GBDocumentSpoolGeneratorBase)
public:
    MPPPTSpoolGenerator() = default;
    ~MPPPTSpoolGenerator() override;

    static const GBSpoolGeneratorClassDescriptor& descriptor();
    static const std::vector<std::string>& supportedMIMETypes();
    static std::uint64_t priorityForMIMEType(std::string_view MIMEType);
    // Null unless a web view is given that is not loading and shows at
    // least one slide.
    static std::shared_ptr<MPPPTSpoolGenerator> initWithDocumentURL(const std::optional<platform::URL>& documentURL,
        const std::string& MIMEType, const GBContentWebView& contentWebView);

    // The page's style sheet and body as one HTML text.
    std::string HTMLContent() const;
    // A path in the temporary directory at which no file exists yet.
    static std::optional<std::string> pathToSpoolData();

    void cancelSpoolGeneration() override;
    void clearResources();

    std::size_t slideCount() const { return m_slides.size(); }
    const std::shared_ptr<platform::WebView>& offscreenWebView() const { return m_webView; }

    void didFinishLoad(platform::WebView& webView) override;
    void didFailLoad(platform::WebView& webView, const platform::Error& error) override;

protected:
    void performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) override;

private:
    std::shared_ptr<platform::WebView> contentView() const;
    void setUpOffscreenWebView();
    void releaseOffscreenWebView();
    void loadNextSlide();
    void renderWebContent();

    std::vector<std::unique_ptr<MPPPTSlideDocument>> m_slides;
    int m_slideIndex { 0 };
    std::shared_ptr<platform::WebView> m_webView;
    std::shared_ptr<platform::Window> m_offWindow;
    std::unique_ptr<platform::PDFDocument> m_pdfData;
    bool m_canceled { false };
};
