#pragma once
// The document print screen: a document that is not a photo (PDF, web
// page, text, office document) turned into a PDF by the spool generator
// the print framework picks for its type, shown as a horizontally paged
// preview with a floating page counter, its settings kept in step with the
// PDF (page count, orientation, paper), spooled again only when a settings
// or printer change needs it, and printed through a PDF job processor.
// Found by its class name through GBPrintViewController::controllerWithDocumentURL.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Processor/MPPDFPrintJobProcessor.h"
#include "PrintKit/PrintService/Spool/GBDocumentSpoolGenerator.h"
#include "platform/graphics/PDFFile.h"
#include "printui/pdf/GBPDFDocumentPreviewView.h"
#include "printui/pdf/GBPageNavigationViewController.h"
#include "printui/screens/GBConcretzAdadeViewController.h"
#include "ui/MPErrorStatusViewController.h"
#include "ui/MPProgressView.h"

class GBDocumentPrintViewController : public GBConcretzAdadeViewController,
                                      public GBDocumentSpoolGeneratorDelegate,
                                      public GBPDFPreviewViewDelegate {
    PLATFORM_CLASS(GBDocumentPrintViewController, GBConcretzAdadeViewController)
public:
    // Why a printer is refused (canSelectPrinter's reason, as a decimal).
    enum RefusalReason { kRefusalNone = 0, kRefusalNoDocuments = 1, kRefusalProtectedDocuments = 2 };
    // How long the page navigator stays after a page change.
    static constexpr double kNavigatorShowTime = 2;
    // Papers within this many points of a page in both sides match it.
    static constexpr double kPaperMatchTolerance = 5;

    GBDocumentPrintViewController() = default;
    ~GBDocumentPrintViewController() override;

    // GBPrintViewController: false (no screen) when no generator takes the document.
    [[nodiscard]] bool initWithDocumentURL(const platform::URL& documentURL, const std::string& MIMEType,
        const std::shared_ptr<platform::WebView>& contentWebView, const Parameters& parameters) override;
    void initWithSpoolGenerator(const std::shared_ptr<GBDocumentSpoolGenerator>& generator, const Parameters& parameters);

    [[nodiscard]] const std::shared_ptr<GBDocumentSpoolGenerator>& spoolGenerator() const { return m_spoolGenerator; }
    [[nodiscard]] bool isSpooling() const { return m_spooling; }
    [[nodiscard]] const std::shared_ptr<platform::PDFFile>& spoolDocument() const { return m_spoolDocument; }
    [[nodiscard]] const std::string& spoolDocumentPath() const { return m_spoolDocumentPath; }
    [[nodiscard]] const std::shared_ptr<platform::PDFFile>& previewDocument() const { return m_previewDocument; }
    [[nodiscard]] const std::shared_ptr<GBPDFDocumentPreviewView>& previewView() const { return m_previewView; }
    [[nodiscard]] const std::shared_ptr<MPErrorStatusViewController>& errorStatusViewController() const { return m_errorStatusViewController; }
    [[nodiscard]] const std::shared_ptr<MPProgressViewController>& spoolingProgressIndicator();
    [[nodiscard]] const std::shared_ptr<MPDecoratedProgressViewController>& progressViewController() const { return m_progressViewController; }
    // How many spool runs this screen started (for the checks that a
    // change needed none).
    [[nodiscard]] unsigned spoolRunCount() const { return m_spoolRunCount; }

    // Overrides of the print screen.
    [[nodiscard]] GBConfigurationOptions configurationOptions() const override;
    [[nodiscard]] GBConfigurationOptions extendedPrintingOptions() const override;
    [[nodiscard]] bool isPageSizeSelectionSupported() const override;
    [[nodiscard]] bool isPrinterAllowedForPrinting(const GBPrinter& printer) const override;
    [[nodiscard]] bool canSelectPrinter(const GBPrinter& printer, std::optional<std::string>* failureReason) const override;
    [[nodiscard]] bool canSelectPrinterWithReason(const GBPrinter* printer, int* reason) const;
    void onChangzAdadeInfo() override;
    void startPrinting() override;
    void updateCurrentPrintInfoWithPrinter(const std::shared_ptr<GBPrinter>& printer) override;
    void onFinishPrintingWithJobProcessor(const std::shared_ptr<MPJobProcessor>& processor) override;
    [[nodiscard]] std::shared_ptr<GBPageNavigationViewController> pageNavigator() const override;
    [[nodiscard]] std::shared_ptr<MPJobProcessor> jobProcessor() override;

    // The content states.
    void configureContent();
    void setSpoolDocument(const std::shared_ptr<platform::PDFFile>& document);
    [[nodiscard]] bool shouldUsePreviewDocumentForPrinting() const;
    // Sets the first listed paper within 5 points of the page, else the
    // smallest one the page fits on; leaves the paper when none fits.
    void setupPaperSizeForMediaBox(const platform::Rect& mediaBox);
    void showErrorMessage(const std::string& message, const std::string& title);
    void adjustProgressIndicator();
    void backPressed();

    // View events.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // GBDocumentSpoolGeneratorDelegate.
    void spoolGenerationStateDidChange(GBDocumentSpoolGenerator& generator) override;
    void spoolGeneratorWillBlockMainThread(GBDocumentSpoolGenerator& generator) override;
    void spoolGeneratorDidUnblockMainThread(GBDocumentSpoolGenerator& generator) override;
    void spoolGenerator(GBDocumentSpoolGenerator& generator, const std::shared_ptr<platform::PDFFile>& document,
        const std::optional<std::string>& spoolPath, const std::shared_ptr<GBPrintInfo>& printInfo,
        const std::optional<platform::Error>& error) override;

    // GBPDFPreviewViewDelegate.
    void previewViewDidChangeVisiblePageIndex(GBPDFDocumentPreviewView& preview, unsigned long index) override;
    void previewViewDidScroll(GBPDFDocumentPreviewView& preview) override;

private:
    [[nodiscard]] std::shared_ptr<GBDocumentPrintViewController> selfDocumentScreen();
    [[nodiscard]] std::shared_ptr<GBPageNavigationViewController> ensurePageNavigator();
    [[nodiscard]] std::shared_ptr<GBPrintInfo> freshPrintInfo() const;
    [[nodiscard]] int documentType() const;
    [[nodiscard]] std::string documentExtension() const;
    void setupPreviewView();
    void setupBackButtonItem();
    void showRefusal(int reason);
    void disableControlsForStatus();
    void showActivityView();
    void hideActivityView();
    void showNavigator(unsigned long total);
    void leaveAfterPageImage();

    std::shared_ptr<GBDocumentSpoolGenerator> m_spoolGenerator;
    bool m_spooling { false };
    std::shared_ptr<platform::PDFFile> m_spoolDocument;
    std::string m_spoolDocumentPath;
    std::shared_ptr<platform::PDFFile> m_previewDocument;
    std::shared_ptr<GBPDFDocumentPreviewView> m_previewView;
    std::shared_ptr<MPErrorStatusViewController> m_errorStatusViewController;
    std::shared_ptr<MPProgressViewController> m_spoolingProgressIndicator;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressViewController;
    mutable std::shared_ptr<GBPageNavigationViewController> m_pageNavigator;
    unsigned m_spoolRunCount { 0 };
    bool m_waitingForPageImage { false };
    bool m_pendingStart { false };
};
