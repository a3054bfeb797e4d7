#pragma once
// The spool generator for what a web view shows (plain text, HTML pages,
// office documents): sizes the printable page from the print settings,
// decides whether the content may spread over several sheets or is fitted
// onto one, and renders the web view's print formatter into a PDF file
// through an MPPrintFormatterRenderingOperation on the main operation
// queue. A word-processing document is loaded into a web view of the
// generator's own first. Registered at load for its fourteen types.
// Lives on the main thread.

#include <memory>
#include <vector>

#include "PrintKit/PrintService/Spool/GBDocumentSpoolGeneratorBase.h"
#include "PrintKit/PrintService/WebPages/MPPrintFormatterRenderingOperation.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/ui/WebView.h"

class MPWebViewSpoolGenerator : public GBDocumentSpoolGeneratorBase,
                                public platform::WebViewDelegate,
                                public MPPrintFormatterRenderingOperationDelegate {
    PLATFORM_CLASS(MPWebViewSpoolGenerator, GBDocumentSpoolGeneratorBase)
public:
    MPWebViewSpoolGenerator() = default;
    ~MPWebViewSpoolGenerator() override;

    static const GBSpoolGeneratorClassDescriptor& descriptor();
    static const std::vector<std::string>& supportedMIMETypes();
    static std::uint64_t priorityForMIMEType(std::string_view MIMEType);
    // Null without a web view.
    static std::shared_ptr<MPWebViewSpoolGenerator> initWithDocumentURL(const std::optional<platform::URL>& documentURL,
        const std::string& MIMEType, const GBContentWebView& contentWebView);

    // NO only for a spreadsheet on a flexible paper.
    bool allowMultisheetDocument() const;
    bool isOrientationSelectionSupported() const override;
    bool isDefaultOrientationSupported() const override;
    bool needsRespoolForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const override;
    void cancelSpoolGeneration() override;
    void resetContentWebView() override;

    // The printable page for the current settings, at the origin.
    platform::Rect pageRect() const;
    // The content's scroll width and height, from the content web view.
    platform::Size contentSize() const;
    // 1 for several sheets; a single sheet only shrinks to fit.
    double printFormatterScaleFactor() const;

    std::shared_ptr<platform::WebView> webView() const;
    // Rendering operations started and not yet completed.
    const std::vector<std::shared_ptr<MPPrintFormatterRenderingOperation>>& operations() const { return m_operationsArray; }

    void didFinishLoad(platform::WebView& webView) override;
    void didFailLoad(platform::WebView& webView, const platform::Error& error) override;
    void printFormatterRenderingOperationDidComplete(MPPrintFormatterRenderingOperation& operation) override;

protected:
    void performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) override;

private:
    void performRenderingOperation();
    MPDocumentType documentType() const;

    std::vector<std::shared_ptr<MPPrintFormatterRenderingOperation>> m_operationsArray;
    bool m_checkWideContent { false };
    std::shared_ptr<platform::WebView> m_ownWebView;
};
