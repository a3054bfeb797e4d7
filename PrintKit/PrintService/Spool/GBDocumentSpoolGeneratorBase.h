#pragma once
// The common implementation of spool generators: keeps the document, runs
// the start, reuse, completion and cancellation of a spooling pass, counts
// the pages of the result and reports to the delegate. A PDF document is
// its own spool file and is kept from the start. A pass that ends with a
// document sends the "Document rendered" analytics event (action "Cloud"
// for the cloud document generator, "Local" otherwise).
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Spool/GBDocumentSpoolGenerator.h"
#include "platform/foundation/ThreadAffinity.h"

class GBDocumentSpoolGeneratorBase : public GBDocumentSpoolGenerator {
    PLATFORM_CLASS(GBDocumentSpoolGeneratorBase, GBDocumentSpoolGenerator)
public:
    ~GBDocumentSpoolGeneratorBase() override;

    // Domain NSPOSIXErrorDomain, code 0, the text as the localised
    // description (no user information without one).
    static platform::Error spoolingErrorWithDescription(const std::optional<std::string>& description);

    std::optional<std::string> suggestedFileName() const override;
    const std::optional<platform::URL>& documentURL() const override { return m_documentURL; }
    const std::string& MIMEType() const override { return m_MIMEType; }
    GBContentWebView contentWebView() const override { return m_contentWebView; }
    void setContentWebView(GBContentWebView webView) { m_contentWebView = std::move(webView); }
    std::shared_ptr<GBPrintInfo> currentSpoolPrintInfo() const override { return m_currentSpoolPrintInfo; }
    void setCurrentSpoolPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) override;
    // NO for plain text, YES for every other type.
    bool isColorSelectionSupported() const override;
    bool isSpooling() const override { return m_spooling; }
    void setSpooling(bool spooling) { m_spooling = spooling; }

    const std::optional<std::string>& currentSpoolDocumentPath() const { return m_currentSpoolDocumentPath; }
    void setCurrentSpoolDocumentPath(std::optional<std::string> path) { m_currentSpoolDocumentPath = std::move(path); }
    const std::shared_ptr<platform::PDFFile>& currentSpoolDocument() const { return m_currentSpoolDocument; }
    void setCurrentSpoolDocument(std::shared_ptr<platform::PDFFile> document) { m_currentSpoolDocument = std::move(document); }

    // Starts a pass, or replays the kept result when the settings need no
    // new one.
    void startSpoolGeneration(const std::shared_ptr<GBPrintInfo>& printInfo) override;
    void cancelSpoolGeneration() override;
    // YES without current settings, or when the paper's flexibility changes.
    bool needsRespoolForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const override;

    // Forgets the content web view.
    virtual void resetContentWebView();

protected:
    GBDocumentSpoolGeneratorBase() = default;
    // The initialiser: false (no generator) without a MIME type. For a PDF
    // the document is opened at once as the kept result.
    [[nodiscard]] bool initWithDocumentURL(const std::optional<platform::URL>& documentURL, const std::string& MIMEType,
        const GBContentWebView& contentWebView);

    // The work of one pass; subclasses override it and end it with
    // completeSpooling exactly once. This one fails at once.
    virtual void performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo);
    void completeSpooling(const std::shared_ptr<platform::PDFFile>& document, const std::optional<std::string>& spoolPath,
        const std::shared_ptr<GBPrintInfo>& printInfo, const std::optional<platform::Error>& error);
    // Cancels a pass that is still running.
    virtual void prepeareSpoolGeneration();
    void notifySpoolStart();
    void notifySpoolComplete(const std::shared_ptr<platform::PDFFile>& document, const std::optional<std::string>& spoolPath,
        const std::shared_ptr<GBPrintInfo>& printInfo, const std::optional<platform::Error>& error);

    platform::ThreadAffinity m_threadAffinity;

private:
    std::optional<platform::URL> m_documentURL;
    std::string m_MIMEType;
    GBContentWebView m_contentWebView;
    std::shared_ptr<GBPrintInfo> m_currentSpoolPrintInfo;
    std::optional<std::string> m_currentSpoolDocumentPath;
    std::shared_ptr<platform::PDFFile> m_currentSpoolDocument;
    bool m_spooling { false };
};
