/*
 * Prints a web page in two stages: a document processor archives the page, then an inner spool
 * generator, chosen by the archive's type, produces the document that is passed on as this
 * generator's own result. m_documentProcessPending marks the first stage and decides whose state
 * text is shown; m_webArchiveURL marks that an archive exists and lets later runs go straight to
 * rendering. A cancel drops the processor but keeps a finished archive, and the next run makes a
 * new processor if it needs one.
 */
#include "PrintKit/PrintService/WebArchive/GBHTMLSpoolGenerator.h"

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "PrintKit/PrintService/WebArchive/MPCloudPrintServices.h"
#include "core/http/NSURL+MPExtension.h"
#include "core/network/MPReachability.h"
#include "platform/foundation/FileManager.h"

PLATFORM_DEFINE_CLASS(GBHTMLSpoolGenerator);

namespace html_spool_generator_detail {

constexpr std::string_view kHTMLMIMEType = "text/html";

// Adapts the typed factory to the function pointer the descriptor holds, returning the base class
// pointer.
std::shared_ptr<GBDocumentSpoolGenerator> make(const std::optional<platform::URL>& documentURL, const std::string& MIMEType,
    const GBContentWebView& contentWebView)
{
    return GBHTMLSpoolGenerator::initWithDocumentURL(documentURL, MIMEType, contentWebView);
}

struct Registration {
    Registration() { GBDocumentSpoolGenerator::registerSpoolGenerator(GBHTMLSpoolGenerator::descriptor(), kHTMLMIMEType); }
};
// Registers the generator during static initialization, before main. Nothing else refers to this
// object, so the registration is lost if the linker leaves this object file out of the program.
const Registration registration;

// Anything but a dictionary gives an empty header.
GBHTTPHeaderFields headerFields(const platform::Value& fields)
{
    GBHTTPHeaderFields header;
    if (const auto* dictionary = fields.asDictionary())
        for (const auto& [name, value] : *dictionary)
            header[name] = value.stringValue();
    return header;
}

// A missing manager, server address or host counts as unreachable, without a reachability check
// being made.
bool cloudPrintHostIsReachable()
{
    auto manager = MPCloudPrintServiceSeam::sharedServiceManager();
    auto server = manager ? manager->serverURL() : std::nullopt;
    auto host = server ? server->host() : std::nullopt;
    if (!host || host->empty())
        return false;
    auto reachability = MPReachability::initWithHostName(*host);
    return reachability && reachability->isReachable();
}

} // namespace html_spool_generator_detail

const GBSpoolGeneratorClassDescriptor& GBHTMLSpoolGenerator::descriptor()
{
    // Built on first use, so it is ready even when asked for during static initialization, and the
    // reference stays valid afterwards.
    static const GBSpoolGeneratorClassDescriptor descriptor { &staticClass(), &GBHTMLSpoolGenerator::priorityForMIMEType,
        &html_spool_generator_detail::make };
    return descriptor;
}

std::uint64_t GBHTMLSpoolGenerator::priorityForMIMEType(std::string_view MIMEType)
{
    // The comparison is exact: text/html gives 1, while Text/HTML or text/html; charset=utf-8
    // gives kLowestPriority.
    return MIMEType == html_spool_generator_detail::kHTMLMIMEType ? 1 : kLowestPriority;
}

std::shared_ptr<GBHTMLSpoolGenerator> GBHTMLSpoolGenerator::initWithDocumentURL(const std::optional<platform::URL>& documentURL,
    const std::string& MIMEType, const GBContentWebView& contentWebView)
{
    // Created before the checks, so each refusal below destroys a partly filled generator; the
    // destructor therefore has to cope with empty members.
    auto generator = std::make_shared<GBHTMLSpoolGenerator>();
    if (!generator->GBDocumentSpoolGeneratorBase::initWithDocumentURL(documentURL, MIMEType, contentWebView))
        return nullptr;
    auto webView = std::dynamic_pointer_cast<platform::WebView>(contentWebView);
    if (!webView)
        return nullptr;
    auto center = MPCloudPrintSignInSeam::defaultCenter();
    if (!center || !center->isAuthorized())
        return nullptr;
    if (!html_spool_generator_detail::cloudPrintHostIsReachable())
        return nullptr;
    generator->m_documentProcessor = GBDocumentProcessor::processorWithWebView(webView,
        html_spool_generator_detail::headerFields(NSURL_MPExtension::applicationHTTPHeaderFields()));
    if (!generator->m_documentProcessor)
        return nullptr;
    generator->m_documentProcessor->setDelegate(std::static_pointer_cast<GBDocumentProcessorDelegate>(generator));
    generator->m_title = webView->stringByEvaluatingJavaScript("document.title");
    // Kept as a member because MIMEType() returns a reference and the processor is dropped once
    // the archive is made.
    generator->m_processedDocumentMIMEType = generator->m_documentProcessor->outputMIMEType();
    return generator;
}

GBHTMLSpoolGenerator::~GBHTMLSpoolGenerator()
{
    cleanupResources();
    // The delegate is cleared before the cancel, because cancelling a processor reports a finish
    // at once and this object is already being destroyed.
    if (m_documentProcessor) {
        m_documentProcessor->setDelegate({});
        m_documentProcessor->cancelDocumentProcessing();
    }
    if (m_spoolGenerator) {
        m_spoolGenerator->setDelegate(nullptr);
        m_spoolGenerator->cancelSpoolGeneration();
    }
}

// The address and type are set and cleared together, so the address alone tells whether there is a
// file to remove. A second call does nothing.
void GBHTMLSpoolGenerator::cleanupResources()
{
    if (m_webArchiveURL) {
        platform::FileManager::removeItem(m_webArchiveURL->path()).ignore("best effort: a file in the temporary folder");
        m_webArchiveURL.reset();
        m_webArchiveMIMEType.reset();
    }
}

std::optional<std::string> GBHTMLSpoolGenerator::state() const
{
    // While archiving, the text comes from the processor; after that it comes from the inner
    // generator, or is absent before there is one.
    if (m_documentProcessPending)
        return m_documentProcessor ? std::optional<std::string>(m_documentProcessor->state()) : std::nullopt;
    return m_spoolGenerator ? m_spoolGenerator->state() : std::nullopt;
}

bool GBHTMLSpoolGenerator::isOrientationSelectionSupported() const
{
    // Without print info the selection counts as supported; only a known unlimited paper height
    // rules it out.
    auto info = currentSpoolPrintInfo();
    return !(info && info->isUnlimitedDevicePaperHeight());
}

platform::Value GBHTMLSpoolGenerator::spooledDocumentInfoForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const
{
    return m_spoolGenerator ? m_spoolGenerator->spooledDocumentInfoForPrintInfo(printInfo) : platform::Value();
}

bool GBHTMLSpoolGenerator::needsRespoolForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const
{
    if (GBDocumentSpoolGeneratorBase::needsRespoolForPrintInfo(printInfo))
        return true;
    // With no inner generator nothing has been rendered yet, so a spool is needed.
    return m_spoolGenerator ? m_spoolGenerator->needsRespoolForPrintInfo(printInfo) : true;
}

void GBHTMLSpoolGenerator::prepeareSpoolGeneration()
{
    if (m_documentProcessPending)
        return;
    GBDocumentSpoolGeneratorBase::prepeareSpoolGeneration();
}

// The print info passed in is not used: rendering reads currentSpoolPrintInfo() when it begins. A
// request that arrives during archiving can therefore be dropped, as the running archive will be
// rendered with the settings current at that time.
void GBHTMLSpoolGenerator::performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>&)
{
    if (m_documentProcessPending)
        return;
    // The page is archived once; a change of settings only renders the same archive again.
    if (m_webArchiveURL) {
        startDocumentRendering();
        return;
    }
    if (!m_documentProcessor) {
        // A cancelled run dropped the processor: archive the page anew.
        auto webView = std::dynamic_pointer_cast<platform::WebView>(contentWebView());
        m_documentProcessor = GBDocumentProcessor::processorWithWebView(webView,
            html_spool_generator_detail::headerFields(NSURL_MPExtension::applicationHTTPHeaderFields()));
        if (!m_documentProcessor) {
            completeSpooling(nullptr, std::nullopt, currentSpoolPrintInfo(), spoolingErrorWithDescription(std::nullopt));
            return;
        }
        m_documentProcessor->setDelegate(std::dynamic_pointer_cast<GBDocumentProcessorDelegate>(shared_from_this()));
    }
    // Set before the start, because starting reports a state change at once and state() uses this
    // flag to pick the processor's text.
    m_documentProcessPending = true;
    m_documentProcessor->startDocumentProcessing();
}

void GBHTMLSpoolGenerator::documentProcessorStateDidChange(GBDocumentProcessor&)
{
    tellStateChanged();
}

void GBHTMLSpoolGenerator::documentProcessorDidFinishProcessing(GBDocumentProcessor& processor,
    const std::optional<platform::Error>& error)
{
    // A cancel reports a finish too, but cancelSpoolGeneration does its own cleanup and no result
    // is to be delivered.
    if (processor.isCanceled())
        return;
    auto keep = shared_from_this();
    m_documentProcessPending = false;
    // The file on disk decides the outcome; the error is used only when there is no archive.
    if (!processor.outputFilePath().empty() && platform::FileManager::fileExists(processor.outputFilePath())) {
        m_webArchiveURL = platform::URL::fileURLWithPath(processor.outputFilePath());
        m_webArchiveMIMEType = processor.outputMIMEType();
    }
    // The error parameter refers to a member of the processor and is still read at the end, so
    // this copy keeps the processor alive past the reset below.
    auto finished = m_documentProcessor;
    if (finished)
        finished->setDelegate({});
    m_documentProcessor.reset();
    if (m_webArchiveURL) {
        startDocumentRendering();
        return;
    }
    completeSpooling(nullptr, std::nullopt, currentSpoolPrintInfo(),
        error ? *error : spoolingErrorWithDescription(std::nullopt));
}

void GBHTMLSpoolGenerator::startDocumentRendering()
{
    // The inner generator is made on the first rendering and reused for later ones. It is looked
    // up by the archive's type and gets no web view, since it works from the file.
    if (!m_spoolGenerator) {
        m_spoolGenerator = GBDocumentSpoolGenerator::spoolGeneratorForDocumentURL(m_webArchiveURL, m_webArchiveMIMEType, nullptr);
        if (m_spoolGenerator)
            m_spoolGenerator->setDelegate(std::dynamic_pointer_cast<GBDocumentSpoolGeneratorDelegate>(shared_from_this()));
    }
    if (!m_spoolGenerator) {
        completeSpooling(nullptr, std::nullopt, currentSpoolPrintInfo(), spoolingErrorWithDescription(std::nullopt));
        return;
    }
    m_spoolGenerator->startSpoolGeneration(currentSpoolPrintInfo());
    // From here state() answers with the inner generator's text, so listeners are told to read it
    // again.
    tellStateChanged();
}

void GBHTMLSpoolGenerator::tellStateChanged()
{
    if (auto delegate = this->delegate())
        delegate->spoolGenerationStateDidChange(*this);
}

void GBHTMLSpoolGenerator::spoolGenerationStateDidChange(GBDocumentSpoolGenerator&)
{
    tellStateChanged();
}

// The inner generator's result, document or error, becomes this generator's result unchanged.
void GBHTMLSpoolGenerator::spoolGenerator(GBDocumentSpoolGenerator&, const std::shared_ptr<platform::PDFFile>& document,
    const std::optional<std::string>& spoolPath, const std::shared_ptr<GBPrintInfo>& printInfo,
    const std::optional<platform::Error>& error)
{
    completeSpooling(document, spoolPath, printInfo, error);
}

void GBHTMLSpoolGenerator::cancelSpoolGeneration()
{
    GBDocumentSpoolGeneratorBase::cancelSpoolGeneration();
    if (m_documentProcessor) {
        // The delegate is still set here, so the cleared state reaches listeners; the finish that
        // follows is ignored because the processor is marked as cancelled.
        m_documentProcessor->cancelDocumentProcessing();
        m_documentProcessor->setDelegate({});
        // Dropping the processor makes the next performSpoolingForPrintInfo create a new one,
        // unless an archive already exists.
        m_documentProcessor.reset();
    }
    m_documentProcessPending = false;
    if (m_spoolGenerator)
        m_spoolGenerator->cancelSpoolGeneration();
}
