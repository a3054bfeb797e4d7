/*
 * Carries one spooling pass from start to report. startSpoolGeneration decides whether the kept
 * document and path still fit the new settings; it then either replays them to the delegate or
 * hands over to performSpoolingForPrintInfo, which ends in completeSpooling. The m_spooling flag
 * ties these steps together: it is raised before the delegate hears of the start and lowered
 * before it hears of the end. Cancelling just lowers the flag, so a subclass with scheduled work
 * has to withdraw that work itself.
 */
#include "PrintKit/PrintService/Spool/GBDocumentSpoolGeneratorBase.h"

#include <algorithm>
#include <cctype>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintAnalytics.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(GBDocumentSpoolGeneratorBase);

GBDocumentSpoolGeneratorBase::~GBDocumentSpoolGeneratorBase() = default;

platform::Error GBDocumentSpoolGeneratorBase::spoolingErrorWithDescription(const std::optional<std::string>& description)
{
    if (!description)
        return platform::Error(platform::kPOSIXErrorDomain, 0);
    return platform::Error(platform::kPOSIXErrorDomain, 0,
        platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, *description } }));
}

bool GBDocumentSpoolGeneratorBase::initWithDocumentURL(const std::optional<platform::URL>& documentURL, const std::string& MIMEType,
    const GBContentWebView& contentWebView)
{
    if (MIMEType.empty())
        return false;
    m_documentURL = documentURL;
    m_MIMEType = MIMEType;
    m_contentWebView = contentWebView;
    // Lowered for the comparison alone, so "Application/PDF" counts as a PDF while MIMEType()
    // still returns the spelling given. The lambda takes unsigned char because tolower is
    // undefined for negative values.
    std::string lowered = MIMEType;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (documentURL && lowered == "application/pdf") {
        m_currentSpoolDocument = platform::PDFFile::open(documentURL->path());
        // The path is set even if the open gave null, which is why the replay in
        // startSpoolGeneration tests both the document and the path.
        m_currentSpoolDocumentPath = documentURL->path();
    }
    return true;
}

std::optional<std::string> GBDocumentSpoolGeneratorBase::suggestedFileName() const
{
    if (!m_documentURL)
        return std::nullopt;
    return m_documentURL->lastPathComponent();
}

void GBDocumentSpoolGeneratorBase::setCurrentSpoolPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo)
{
    m_currentSpoolPrintInfo = printInfo ? printInfo->copyPrintInfo() : nullptr;
}

bool GBDocumentSpoolGeneratorBase::isColorSelectionSupported() const
{
    return NSString_MPMIMETypeStringExtension::documentTypeFromMIMEType(m_MIMEType) != MPDocumentTypePlainText;
}

bool GBDocumentSpoolGeneratorBase::needsRespoolForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const
{
    if (!m_currentSpoolPrintInfo)
        return true;
    // Missing settings or missing paper count as not flexible. Going from sheet to roll gives
    // false != true and respools; sheet to sheet, or roll to roll, does not.
    auto flexible = [](const std::shared_ptr<GBPrintInfo>& info) { return info && info->paper() && info->paper()->isFlexible(); };
    return flexible(m_currentSpoolPrintInfo) != flexible(printInfo);
}

void GBDocumentSpoolGeneratorBase::startSpoolGeneration(const std::shared_ptr<GBPrintInfo>& printInfo)
{
    m_threadAffinity.check();
    // A delegate may let go of the generator while it hears of the start.
    auto keepAlive = shared_from_this();
    // Has to be asked before the next line, which overwrites the old settings that the answer is
    // compared with.
    bool respool = needsRespoolForPrintInfo(printInfo);
    setCurrentSpoolPrintInfo(printInfo);
    if (!respool) {
        if (m_spooling)
            return; // the running pass reports the new settings
        // Without a complete kept result, for instance after a failed pass, control falls through
        // to a fresh pass even though the settings match.
        if (m_currentSpoolDocumentPath && m_currentSpoolDocument) {
            m_spooling = true;
            notifySpoolStart();
            m_spooling = false;
            notifySpoolComplete(m_currentSpoolDocument, m_currentSpoolDocumentPath, m_currentSpoolPrintInfo, std::nullopt);
            return;
        }
    }
    // Comes before the flag is raised, since it cancels whatever pass the flag says is running.
    prepeareSpoolGeneration();
    m_spooling = true;
    m_currentSpoolDocument.reset();
    m_currentSpoolDocumentPath.reset();
    notifySpoolStart();
    // The delegate may have cancelled during the start event; the work is then skipped and no
    // completion follows.
    if (m_spooling)
        performSpoolingForPrintInfo(m_currentSpoolPrintInfo);
}

void GBDocumentSpoolGeneratorBase::cancelSpoolGeneration()
{
    m_threadAffinity.check();
    m_spooling = false;
}

void GBDocumentSpoolGeneratorBase::resetContentWebView()
{
    m_contentWebView.reset();
}

void GBDocumentSpoolGeneratorBase::performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo)
{
    // Ends the pass synchronously, so the delegate has heard both the start and the failure by the
    // time startSpoolGeneration returns.
    completeSpooling(nullptr, std::nullopt, printInfo, spoolingErrorWithDescription(platform::localized("cOperationCannotBePerformed")));
}

void GBDocumentSpoolGeneratorBase::completeSpooling(const std::shared_ptr<platform::PDFFile>& document,
    const std::optional<std::string>& spoolPath, const std::shared_ptr<GBPrintInfo>& printInfo, const std::optional<platform::Error>& error)
{
    m_threadAffinity.check();
    auto keepAlive = shared_from_this();
    m_currentSpoolDocument = document;
    m_currentSpoolDocumentPath = spoolPath;
    // Lowered before the delegate is told, so that it sees an idle generator and a start made from
    // its callback is not taken for one during a running pass.
    m_spooling = false;
    setCurrentSpoolPrintInfo(printInfo);
    // The page count goes into the generator's own copy of the settings, the one the delegate
    // receives, not into the caller's object.
    if (document && m_currentSpoolPrintInfo)
        m_currentSpoolPrintInfo->setDocumentPageCount(static_cast<unsigned long>(document->pageCount()));
    notifySpoolComplete(document, spoolPath, m_currentSpoolPrintInfo, error);
    if (document && !error) {
        // The cloud generator is known here by its class name only.
        const auto* cloud = platform::ClassObject::named("GBCloudPrintDocumentSpoolGenerator");
        // The lookup gives null when no such class is known, and the event is then labelled
        // "Local".
        const bool rendersInTheCloud = cloud && isKindOfClass(*cloud);
        TRUXPrintAnalytics::send({ "Document rendered", std::string(rendersInTheCloud ? "Cloud" : "Local"), m_MIMEType, 0 });
    }
}

void GBDocumentSpoolGeneratorBase::prepeareSpoolGeneration()
{
    if (m_spooling)
        cancelSpoolGeneration();
}

void GBDocumentSpoolGeneratorBase::notifySpoolStart()
{
    // The delegate is held weakly; the local strong reference keeps it alive until the call
    // returns.
    if (auto listener = delegate())
        listener->spoolGenerationDidStart(*this);
}

void GBDocumentSpoolGeneratorBase::notifySpoolComplete(const std::shared_ptr<platform::PDFFile>& document,
    const std::optional<std::string>& spoolPath, const std::shared_ptr<GBPrintInfo>& printInfo, const std::optional<platform::Error>& error)
{
    if (auto listener = delegate())
        listener->spoolGenerator(*this, document, spoolPath, printInfo, error);
}
