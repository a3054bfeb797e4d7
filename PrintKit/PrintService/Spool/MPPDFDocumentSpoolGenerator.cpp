/*
 * Serves documents that are PDFs already, so a pass renders nothing: it waits briefly on the main
 * run loop, reopens the document's own file and reports it through the base class. A static object
 * registers the class for the PDF type at load time. m_completionScheduled mirrors the pending
 * run-loop call, so that cancelling or destroying the generator can withdraw it.
 */
#include "PrintKit/PrintService/Spool/MPPDFDocumentSpoolGenerator.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"

PLATFORM_DEFINE_CLASS(MPPDFDocumentSpoolGenerator);

namespace mp_pdf_document_spool_generator_detail {

constexpr std::string_view kPDFMIMEType = "application/pdf";

std::shared_ptr<GBDocumentSpoolGenerator> make(const std::optional<platform::URL>& documentURL, const std::string& MIMEType,
    const GBContentWebView& contentWebView)
{
    return MPPDFDocumentSpoolGenerator::initWithDocumentURL(documentURL, MIMEType, contentWebView);
}

// The class's load: one registration per supported type.
struct Registration {
    Registration() { GBDocumentSpoolGenerator::registerSpoolGenerator(MPPDFDocumentSpoolGenerator::descriptor(), kPDFMIMEType); }
};
const Registration registration;

} // namespace mp_pdf_document_spool_generator_detail

// A function-local static, so it is ready whenever the load-time registration asks for it,
// whatever the order of static initialisation.
const GBSpoolGeneratorClassDescriptor& MPPDFDocumentSpoolGenerator::descriptor()
{
    static const GBSpoolGeneratorClassDescriptor descriptor { &staticClass(), &MPPDFDocumentSpoolGenerator::priorityForMIMEType,
        &mp_pdf_document_spool_generator_detail::make };
    return descriptor;
}

std::uint64_t MPPDFDocumentSpoolGenerator::priorityForMIMEType(std::string_view MIMEType)
{
    return MIMEType == mp_pdf_document_spool_generator_detail::kPDFMIMEType ? 0 : kLowestPriority;
}

std::shared_ptr<MPPDFDocumentSpoolGenerator> MPPDFDocumentSpoolGenerator::initWithDocumentURL(
    const std::optional<platform::URL>& documentURL, const std::string& MIMEType, const GBContentWebView& contentWebView)
{
    auto generator = std::make_shared<MPPDFDocumentSpoolGenerator>();
    // The base call is qualified because this static function has the same name and would
    // otherwise call itself. The base accepts a missing URL; here it is refused, as there would be
    // no file to hand on.
    if (!generator->GBDocumentSpoolGeneratorBase::initWithDocumentURL(documentURL, MIMEType, contentWebView) || !documentURL)
        return nullptr;
    return generator;
}

MPPDFDocumentSpoolGenerator::~MPPDFDocumentSpoolGenerator()
{
    if (m_completionScheduled)
        platform::RunLoop::main()->cancelPerforms(this);
}

std::optional<std::string> MPPDFDocumentSpoolGenerator::state() const
{
    return platform::localized("cProcessingEllipsis");
}

void MPPDFDocumentSpoolGenerator::performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo)
{
    m_threadAffinity.check();
    m_completionScheduled = true;
    std::weak_ptr<MPPDFDocumentSpoolGenerator> weakSelf = std::static_pointer_cast<MPPDFDocumentSpoolGenerator>(shared_from_this());
    // The delay lets startSpoolGeneration return before the result is reported. The weak reference
    // keeps a pending call from prolonging the generator's life, and passing this as the target
    // lets cancelPerforms find the call.
    platform::RunLoop::main()->performAfterDelay(0.1, this, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->completeSpooling();
    });
}

void MPPDFDocumentSpoolGenerator::completeSpooling()
{
    // Cleared before the delegate is told, since a new pass started from its callback raises the
    // flag again and a later clear would wipe that out.
    m_completionScheduled = false;
    std::string path = documentURL() ? documentURL()->path() : std::string();
    // The settings are read now, not taken from the start of the pass, so a second start that left
    // this pass running has its newer settings reported.
    if (auto document = platform::PDFFile::open(path))
        GBDocumentSpoolGeneratorBase::completeSpooling(document, path, currentSpoolPrintInfo(), std::nullopt);
    else
        GBDocumentSpoolGeneratorBase::completeSpooling(nullptr, std::nullopt, currentSpoolPrintInfo(), spoolingErrorWithDescription(std::nullopt));
}

void MPPDFDocumentSpoolGenerator::cancelSpoolGeneration()
{
    m_threadAffinity.check();
    if (m_completionScheduled) {
        // Without this the cancelled pass would still report a result once the delay ran out.
        platform::RunLoop::main()->cancelPerforms(this);
        m_completionScheduled = false;
    }
    GBDocumentSpoolGeneratorBase::cancelSpoolGeneration();
}

bool MPPDFDocumentSpoolGenerator::needsRespoolForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const
{
    if (GBDocumentSpoolGeneratorBase::needsRespoolForPrintInfo(printInfo))
        return true;
    auto current = currentSpoolPrintInfo();
    auto currentPaper = current ? current->paper() : nullptr;
    auto newPaper = printInfo ? printInfo->paper() : nullptr;
    std::string currentName = currentPaper ? currentPaper->name() : std::string();
    std::string newName = newPaper ? newPaper->name() : std::string();
    // The base check has already made sure that both papers are flexible or neither is. "A4" to
    // "Letter" therefore respools, while one roll to another with a different name does not. A
    // missing paper compares as an empty name.
    if (currentName != newName && !(newPaper && newPaper->isFlexible()))
        return true;
    if (isOrientationSelectionSupported())
        return (printInfo ? printInfo->printOrientation() : 0) != (current ? current->printOrientation() : 0);
    return false;
}
