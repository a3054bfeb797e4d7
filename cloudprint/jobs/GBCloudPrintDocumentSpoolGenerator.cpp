/*
 * Spools a document by handing its bytes to a preview job and reporting the PDF file that comes
 * back. A spool either finds its path in the cache and finishes on a delayed run loop call, or
 * starts a job that answers through the delegate and data source methods. Both ways set
 * m_outputFilePath first and then meet in completeSpooling, which opens the file, caches it and
 * reports to the base class; a failed job reports directly. The preview job is kept between spools
 * and used again until the printer's service changes.
 */
#include "cloudprint/jobs/GBCloudPrintDocumentSpoolGenerator.h"

#include <array>

#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/jobs/MPCPPreviewJobs.h"
#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "core/network/MPReachability.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "devices/MPDevicesManager.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"

PLATFORM_DEFINE_CLASS(GBCloudPrintDocumentSpoolGenerator);

namespace cp_document_spool_generator {

// One row feeds registration, priority lookup and the public list alike. The array's count must
// follow the rows: too many rows do not compile, while too large a count leaves null MIMEType
// pointers for the loops to read.
struct SupportedType {
    const char* MIMEType;
    std::uint64_t priority;
};

// The registry's order.
constexpr std::array<SupportedType, 13> kSupported { {
    { "application/maff", 0 },
    { "application/vnd.ms-excel", 1 },
    { "application/msexcel", 1 },
    { "application/xls", 1 },
    { "application/msword", 0 },
    { "application/word", 0 },
    { "application/doc", 0 },
    { "application/vnd.ms-powerpoint", 0 },
    { "application/mspowerpnt", 0 },
    { "application/powerpoint", 0 },
    { "application/vnd.openxmlformats-officedocument.wordprocessingml.document", 0 },
    { "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", 1 },
    { "application/vnd.openxmlformats-officedocument.presentationml.presentation", 0 },
} };

std::shared_ptr<GBDocumentSpoolGenerator> make(const std::optional<platform::URL>& documentURL, const std::string& MIMEType,
    const GBContentWebView& contentWebView)
{
    return GBCloudPrintDocumentSpoolGenerator::initWithDocumentURL(documentURL, MIMEType, contentWebView);
}

// The constructor runs while this file's statics are initialized, so the registry has to be usable
// that early. The table is constexpr and therefore ready before it.
struct Registration {
    Registration()
    {
        for (const auto& type : kSupported)
            GBDocumentSpoolGenerator::registerSpoolGenerator(GBCloudPrintDocumentSpoolGenerator::descriptor(), type.MIMEType);
    }
};
const Registration registration;

// The current print service of the print info's printer.
std::shared_ptr<GBPrintService> currentPrintService(const GBPrintInfo& printInfo)
{
    // A missing printer, or one that is not a GBPrinter, gives null, which the callers treat as
    // having no service.
    auto printer = std::dynamic_pointer_cast<GBPrinter>(printInfo.printer());
    return printer ? printer->currentPrintService() : nullptr;
}

// These must stay equal to the numbers documentTypeFromMIMEType returns. documentType casts that
// result to int, so the compiler cannot notice a mismatch.
constexpr int kWebPage = 3, kWordProcessing = 4, kSpreadsheet = 5, kPresentation = 6, kOrientable = 9;

} // namespace cp_document_spool_generator

const GBSpoolGeneratorClassDescriptor& GBCloudPrintDocumentSpoolGenerator::descriptor()
{
    // A function-local static is built on first use, so the registration above finds it complete,
    // and each row registers the same object.
    static const GBSpoolGeneratorClassDescriptor descriptor { &staticClass(), &GBCloudPrintDocumentSpoolGenerator::priorityForMIMEType,
        &cp_document_spool_generator::make };
    return descriptor;
}

// The match is exact, with no case folding and no stripping of parameters. "application/xls" gives
// 1, while "application/pdf" runs through the whole table and gets the fallback, far above the
// table's 0 and 1.
std::uint64_t GBCloudPrintDocumentSpoolGenerator::priorityForMIMEType(std::string_view MIMEType)
{
    for (const auto& type : cp_document_spool_generator::kSupported)
        if (MIMEType == type.MIMEType)
            return type.priority;
    return 0xffffffffu;
}

const std::vector<std::string>& GBCloudPrintDocumentSpoolGenerator::supportedMIMETypes()
{
    static const std::vector<std::string> types = [] {
        std::vector<std::string> list;
        for (const auto& type : cp_document_spool_generator::kSupported)
            list.emplace_back(type.MIMEType);
        return list;
    }();
    return types;
}

std::shared_ptr<GBCloudPrintDocumentSpoolGenerator> GBCloudPrintDocumentSpoolGenerator::generatorWithDocumentURL(
    const std::optional<platform::URL>& documentURL, const std::string& MIMEType)
{
    // Owned by a shared_ptr from the start because spooling calls shared_from_this. The base
    // initializer is called by its qualified name: unqualified, the name would find this class's
    // own factory, which calls back into this function.
    auto generator = std::make_shared<GBCloudPrintDocumentSpoolGenerator>();
    if (!generator->GBDocumentSpoolGeneratorBase::initWithDocumentURL(documentURL, MIMEType, nullptr) || !documentURL)
        return nullptr;
    return generator;
}

std::shared_ptr<GBCloudPrintDocumentSpoolGenerator> GBCloudPrintDocumentSpoolGenerator::initWithDocumentURL(
    const std::optional<platform::URL>& documentURL, const std::string& MIMEType, const GBContentWebView&)
{
    if (!documentURL)
        return nullptr;
    auto center = MPOAuthCenter::defaultCenter();
    if (!center || !center->isAuthorized())
        return nullptr;
    auto server = GBCloudPrintServiceManager::sharedServiceManager();
    auto serverURL = server ? server->serverURL() : std::nullopt;
    // A missing manager, server URL or host each ends as a null reachability, so one test below
    // refuses them all.
    auto host = serverURL ? serverURL->host() : std::nullopt;
    auto reachability = host ? MPReachability::initWithHostName(*host) : nullptr;
    if (!reachability || !reachability->isReachable())
        return nullptr;
    if (auto manager = MPDevicesManager::defaultManager()) {
        // An unknown device or one without a model name does not refuse; only a recognized name
        // does.
        const auto& device = manager->currentDevice();
        if (device && device->modelName() && NSString_NSStringModelNameExtension::isDraftmarkDeviceModelName(*device->modelName()))
            return nullptr;
    }
    // The content web view is not kept: the service lays the document out.
    return generatorWithDocumentURL(documentURL, MIMEType);
}

GBCloudPrintDocumentSpoolGenerator::~GBCloudPrintDocumentSpoolGenerator()
{
    withdrawCompletion();
    // The job can outlive this object, since spooledDocumentInfoForPrintInfo hands out shared
    // references to it, so its links back are cut here.
    if (m_previewJob) {
        m_previewJob->setDelegate(nullptr);
        m_previewJob->setDataSource(nullptr);
    }
}

int GBCloudPrintDocumentSpoolGenerator::documentType() const
{
    return static_cast<int>(NSString_MPMIMETypeStringExtension::documentTypeFromMIMEType(MIMEType()));
}

bool GBCloudPrintDocumentSpoolGenerator::isOrientationSelectionSupported() const
{
    using namespace cp_document_spool_generator;
    const int type = documentType();
    // The base class can only add a yes here. A web archive or spreadsheet is accepted by its
    // type, while a word-processing file gets whatever the base answers.
    return type == kWebPage || type == kSpreadsheet || type == kOrientable || GBDocumentSpoolGeneratorBase::isOrientationSelectionSupported();
}

bool GBCloudPrintDocumentSpoolGenerator::isDefaultOrientationSupported() const
{
    using namespace cp_document_spool_generator;
    const int type = documentType();
    return type == kWordProcessing || type == kPresentation;
}

int GBCloudPrintDocumentSpoolGenerator::defaultOrientation() const
{
    // Types without a default orientation get 0 too, so 0 alone does not tell that there is a
    // default; isDefaultOrientationSupported does.
    return documentType() == cp_document_spool_generator::kPresentation ? 1 : 0;
}

std::optional<std::string> GBCloudPrintDocumentSpoolGenerator::cacheKeyForPrintInfo(const GBPrintInfo& printInfo)
{
    // A paper named "na-letter" at orientation 1 gives "na-letter 1". Print infos that differ in
    // anything else share one PDF. Without a key the spool is neither looked up nor stored.
    auto paper = printInfo.paper();
    if (!paper || paper->name().empty())
        return std::nullopt;
    return paper->name() + " " + std::to_string(printInfo.printOrientation());
}

void GBCloudPrintDocumentSpoolGenerator::performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo)
{
    m_threadAffinity.check();
    changeState(platform::localized("cProcessingEllipsis"));
    auto service = printInfo ? cp_document_spool_generator::currentPrintService(*printInfo) : nullptr;
    // A preview job belongs to the service it was made for. The links are cut before reset so that
    // the cancelling it does cannot call back into the spool now starting.
    if (m_previewJob && m_previewJob->printService() != service) {
        detachFromPreviewJob();
        m_previewJob->reset();
        m_previewJob.reset();
    }
    const auto key = printInfo ? cacheKeyForPrintInfo(*printInfo) : std::nullopt;
    // The cache does not exist until a first PDF has been opened, so both the key and the cache
    // are tested before the lookup.
    if (auto cached = key && m_spooledDocumentsCache ? m_spooledDocumentsCache->cachedFilePathWithKey(*key) : std::nullopt) {
        m_outputFilePath = cached;
        m_completionScheduled = true;
        std::weak_ptr<GBCloudPrintDocumentSpoolGenerator> weakSelf
            = std::static_pointer_cast<GBCloudPrintDocumentSpoolGenerator>(shared_from_this());
        // Completing on a later turn of the run loop keeps the delegate from being called before
        // the start call has returned. The block holds a weak reference, so it does not prolong
        // the generator's life; the this argument is the handle by which withdrawCompletion
        // cancels it.
        platform::RunLoop::main()->performAfterDelay(0.1, this, [weakSelf] {
            if (auto self = weakSelf.lock()) {
                // Cleared first, so a cancel made from inside the completion callback finds
                // nothing left to withdraw.
                self->m_completionScheduled = false;
                self->completeSpooling();
            }
        });
        return;
    }
    if (!m_previewJob) {
        // The service's own preview job is preferred. If there is no service, or it yields nothing
        // that casts to MPPreviewJob, a render job takes its place.
        if (service)
            m_previewJob = std::dynamic_pointer_cast<MPPreviewJob>(service->previewJobWithMIMEType(MIMEType()));
        if (!m_previewJob)
            m_previewJob = MPCPRenderPreviewJob::previewJobWithMIMEType(MIMEType(), service);
        if (configurePreviewJob)
            configurePreviewJob(*m_previewJob);
    }
    auto self = std::static_pointer_cast<GBCloudPrintDocumentSpoolGenerator>(shared_from_this());
    // These pointers share ownership with self but point at the interface parts of this object.
    // They are set for each start because finishing, failing and cancelling all cut them.
    m_previewJob->setDelegate(std::shared_ptr<MPPreviewJobDelegate>(self, this));
    m_previewJob->setDataSource(std::shared_ptr<MPPreviewJobDatasource>(self, this));
    m_previewJob->startWithPrintInfo(printInfo);
}

void GBCloudPrintDocumentSpoolGenerator::completeSpooling()
{
    // Cut first, so a late callback from the job cannot touch a spool that is already being
    // reported.
    detachFromPreviewJob();
    auto printInfo = currentSpoolPrintInfo();
    std::shared_ptr<platform::PDFFile> document;
    if (m_outputFilePath) {
        document = platform::PDFFile::open(*m_outputFilePath);
        const auto key = printInfo ? cacheKeyForPrintInfo(*printInfo) : std::nullopt;
        // A path that came from the cache passes here again under the same key, so cacheFileAtPath
        // has to accept a file it already holds. A PDF that opens but has no key is reported
        // without being cached.
        if (document && key) {
            if (!m_spooledDocumentsCache)
                m_spooledDocumentsCache = std::make_unique<MPFileCache>();
            m_spooledDocumentsCache->cacheFileAtPath(*m_outputFilePath, *key);
        } else if (!document) {
            // Not kept: a later spool for this paper asks the service again.
            platform::FileManager::removeItem(*m_outputFilePath).ignore("the output may be gone already");
        }
    }
    if (document)
        GBDocumentSpoolGeneratorBase::completeSpooling(document, m_outputFilePath, printInfo, std::nullopt);
    else
        GBDocumentSpoolGeneratorBase::completeSpooling(nullptr, std::nullopt, printInfo, spoolingErrorWithDescription(std::nullopt));
}

void GBCloudPrintDocumentSpoolGenerator::previewJobStateChanged(MPPreviewJob& job)
{
    if (job.state() == MPPreviewJobStateRendering)
        changeState(platform::localized("cRenderingEllipsis"));
    else if (job.state() == MPPreviewJobStateDownloading)
        changeState(platform::localized("cPreparingEllipsis"));
}

void GBCloudPrintDocumentSpoolGenerator::previewJobDidComplete(MPPreviewJob& job)
{
    // A completion that arrives when no spool is running is dropped, leaving the last output path
    // as it was.
    if (!isSpooling())
        return;
    m_outputFilePath = job.previewFilePath();
    // The text is cleared before the completion is reported, so a delegate that asks for the state
    // at that point finds none.
    changeState(std::nullopt);
    completeSpooling();
}

void GBCloudPrintDocumentSpoolGenerator::previewJobFailedWithError(MPPreviewJob&, const platform::Error& error)
{
    changeState(std::nullopt);
    detachFromPreviewJob();
    // Only a cloud print error with a nonzero code goes out as it is. Anything else, such as an
    // error from another domain, is replaced by the general spooling error.
    const bool serviceError = error.domain() == kCloudPrintDomain && error.code() != 0;
    GBDocumentSpoolGeneratorBase::completeSpooling(nullptr, std::nullopt, currentSpoolPrintInfo(),
        serviceError ? error : spoolingErrorWithDescription(std::nullopt));
}

std::optional<platform::Data> GBCloudPrintDocumentSpoolGenerator::previewJobRequiresData(MPPreviewJob&)
{
    if (!documentURL())
        return std::nullopt;
    auto contents = platform::FileManager::contentsOfFile(documentURL()->path());
    if (!contents.ok())
        return std::nullopt;
    return *contents;
}

bool GBCloudPrintDocumentSpoolGenerator::needsRespoolForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const
{
    if (GBDocumentSpoolGeneratorBase::needsRespoolForPrintInfo(printInfo))
        return true;
    auto current = currentSpoolPrintInfo();
    auto currentPaper = current ? current->paper() : nullptr;
    auto newPaper = printInfo ? printInfo->paper() : nullptr;
    // A missing print info or paper counts as an empty name, so going from no paper to no paper
    // asks for nothing, while "na-letter" to "iso-a4" does.
    if ((currentPaper ? currentPaper->name() : std::string()) != (newPaper ? newPaper->name() : std::string()))
        return true;
    // Orientation counts only where it can be selected. Where it cannot, turning from 0 to 1 gives
    // no reason here to convert again.
    if (isOrientationSelectionSupported())
        return (printInfo ? printInfo->printOrientation() : 0) != (current ? current->printOrientation() : 0);
    return false;
}

platform::Value GBCloudPrintDocumentSpoolGenerator::spooledDocumentInfoForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const
{
    // MPCPPrintPreviewJob agrees only while it holds a print job that is not processing and can
    // still be updated, so an unfinished preview offers nothing.
    if (!m_previewJob || !m_previewJob->isCanBzAdadeed() || !printInfo)
        return {};
    if (m_previewJob->printService() != cp_document_spool_generator::currentPrintService(*printInfo))
        return {};
    return platform::Value::dictionary({ { kPreviewJobKey, platform::Value(std::static_pointer_cast<platform::Object>(m_previewJob)) } });
}

void GBCloudPrintDocumentSpoolGenerator::cancelSpoolGeneration()
{
    m_threadAffinity.check();
    // The job is cancelled while still linked, then detached, and it stays held for the next
    // spool. A cached completion still waiting is withdrawn before the base class ends the spool.
    if (m_previewJob)
        m_previewJob->cancel();
    detachFromPreviewJob();
    withdrawCompletion();
    GBDocumentSpoolGeneratorBase::cancelSpoolGeneration();
}

void GBCloudPrintDocumentSpoolGenerator::changeState(std::optional<std::string> state)
{
    // Worked out before state is moved from. Setting the same text twice tells the listener once,
    // but clearing is told each time, even when there was no text.
    const bool changed = state != m_state || !state || state->empty();
    m_state = std::move(state);
    if (changed)
        if (auto listener = delegate())
            listener->spoolGenerationStateDidChange(*this);
}

void GBCloudPrintDocumentSpoolGenerator::detachFromPreviewJob()
{
    if (!m_previewJob)
        return;
    m_previewJob->setDelegate(nullptr);
    m_previewJob->setDataSource(nullptr);
}

void GBCloudPrintDocumentSpoolGenerator::withdrawCompletion()
{
    if (!m_completionScheduled)
        return;
    platform::RunLoop::main()->cancelPerforms(this);
    m_completionScheduled = false;
}
