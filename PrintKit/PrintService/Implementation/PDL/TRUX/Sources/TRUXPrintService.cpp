/*
 * Makes a discovered printer usable for printing: it works out which model it is and what it can
 * do, then builds papers, settings constraints and print jobs from that. Resolution is a chain of
 * asynchronous steps: SNMP, or a fixed ID for a virtual device, supplies the device ID, then TOVA
 * requests run one at a time with m_action naming the step awaiting its reply. The chain ends in
 * finishResolving, which notifies success or failure depending on whether m_printContext exists.
 * That context is the shared state behind most answers, so settings, margins and papers asked for
 * before resolution fall back to defaults or empty results. Jobs are created from an image or a
 * PDF path, and startJob later connects them to the raw service's streams.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintService.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/TRUXEngineImageEnhancer.h"

#include <algorithm>
#include <filesystem>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Capabilities/MPTOVANameMatcher.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXImageDocument.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPDFDocument.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintAnalytics.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintJob.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintSettingsConstrains.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "discovery/bonjour/NSDictionary+GBBonjourPrintingAttributes.h"
#include "discovery/bonjour/NSString+NSStringDeviceIDExtension.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "platform/foundation/RunLoop.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAMediaHandling.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"
#include "tova/resources/MPTOVAWendraConfigDyn.h"

PLATFORM_DEFINE_CLASS(TRUXPrintService);

namespace trux_print_service_detail {

// Registers the service in the print-service catalogue at load time.
const bool registered = GBPrintService::registerServiceClassOf<TRUXPrintService>();

// A missing name counts as no match, so callers can pass makeAndModelName() straight in without
// testing it first.
bool isRowliteName(const std::optional<std::string>& name)
{
    return name && NSString_NSStringModelNameExtension::isRowliteDeviceModelName(*name);
}

} // namespace trux_print_service_detail

const std::string& TRUXPrintService::virtualDeviceID()
{
    // Being a function-local static, the string is built on first use and the returned reference
    // stays valid for the rest of the program. The adjacent literals join with nothing between
    // them, so each piece has to carry its own trailing comma or semicolon.
    static const std::string deviceID = "MFG:VQ;MDL:Workline Pro 8000;CMD:PCL3GUI,PCL3,PJL,URF,DW-PCL,802.11,KALVEX,DYN;CLS:PRINTER;"
                                        "DES:EX8000;CID:VQIJVIPAV2;TOVADIS:USB#FF#CC#00,USB#07#01#02;SN:Virtual_EXAMPLE0000001;"
                                        "S:038000C484a01021005a0200000452b0014442b0014462b0014412d0014;"
                                        "Z:0102,05000009000001000001000001000001,0600,0700000000000000000000,"
                                        "0b0000000000000000000098b80000000098b80000000098b80000000098b8,0c0,0e00000040004000400000,"
                                        "0f00001000100010000000,10000002000008000008000008000008,110,12000,150,17000000000055000055000055000025,"
                                        "181;";
    return deviceID;
}

std::shared_ptr<TRUXPrintService> TRUXPrintService::initWithRawService(const std::shared_ptr<MPRawService>& rawService)
{
    return MPServiceBase::initWithRawService<TRUXPrintService>(rawService);
}

// The teardown works on the member pointers directly. Going through TOVAProvider() could create a
// provider here and call shared_from_this() on an object that no longer has an owner, which
// throws.
TRUXPrintService::~TRUXPrintService()
{
    removeAllJobs();
    if (m_TOVAProvider) {
        // The delegate is detached before cancelling, so a callback raised by the cancellation
        // cannot reach a half-destroyed service. The SNMP resolver below is taken down in the same
        // order.
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
    }
    if (m_SNMPResolver) {
        m_SNMPResolver->setDelegate(nullptr);
        m_SNMPResolver->stop();
    }
}

// Requires that a shared_ptr already owns the service; shared_from_this() throws std::bad_weak_ptr
// otherwise. Code that registers this object as a delegate therefore cannot run from a
// constructor.
std::shared_ptr<TRUXPrintService> TRUXPrintService::sharedSelf()
{
    return std::static_pointer_cast<TRUXPrintService>(shared_from_this());
}

// Looks the model up by the raw service's name, not by this class's makeAndModelName(), so a name
// learned later from the product configuration does not change which model entry is used.
std::shared_ptr<GBModelInfoImpl> TRUXPrintService::modelInfo() const
{
    return GBModelInfoManager::defaultManager().modelInfoForName(rawService() ? rawService()->makeAndModelName() : std::nullopt);
}

// An unknown model reads as false for any key. Callers that negate the result get the opposite
// default: canPrintDocuments() is true when there is no model info.
bool TRUXPrintService::modelCapability(const char* key) const
{
    auto info = modelInfo();
    return info && info->deviceCapabilities()[key].boolValue();
}

// MARK: - Resolution

void TRUXPrintService::resolve()
{
    // A call made while a pass is running is dropped; its caller is served by the notification
    // that ends the current pass.
    if (m_resolving)
        return;
    // Has to be set before applyDeviceID, which returns without building a print context when no
    // pass is running.
    m_resolving = true;
    if (rawService()->isVirtual()) {
        applyDeviceID(virtualDeviceID());
        // Done after applyDeviceID because that call creates the context; a flag set earlier would
        // be lost with the replaced context.
        if (m_printContext)
            m_printContext->setDuplexInstalled(true);
        TOVAResolve();
        return;
    }
    // The resolver is kept and restarted on later passes. If creation fails, the pass goes
    // straight to the TOVA steps, and creation is tried again next time.
    if (!m_SNMPResolver) {
        m_SNMPResolver = TRUXSNMPPrinterCapabilitiesResolver::create(std::static_pointer_cast<IMPNetService>(rawService()));
        if (m_SNMPResolver)
            m_SNMPResolver->setDelegate(std::static_pointer_cast<TRUXSNMPPrinterCapabilitiesResolverDelegate>(sharedSelf()));
    }
    if (m_SNMPResolver)
        m_SNMPResolver->start();
    else
        TOVAResolve();
}

// Takes the ID it is given if valid, otherwise the one advertised through discovery. If neither is
// valid, m_deviceID and its parsed fields keep their earlier values, so a repeated pass can still
// build a context from an ID found before.
void TRUXPrintService::applyDeviceID(const std::optional<std::string>& deviceID)
{
    using NSString_NSStringDeviceIDExtension::deviceIDFields;
    using NSString_NSStringDeviceIDExtension::isValidPrinterDeviceIDString;
    if (deviceID && isValidPrinterDeviceIDString(*deviceID)) {
        m_deviceID = deviceID;
        m_parsedDeviceID = deviceIDFields(*deviceID);
    } else if (auto info = rawService()->discoveryInfo()) {
        auto fromDiscovery = NSDictionary_GBBonjourPrinting1284DeviceID::printer1284DeviceID(*info);
        if (fromDiscovery && isValidPrinterDeviceIDString(*fromDiscovery)) {
            m_deviceID = fromDiscovery;
            m_parsedDeviceID = deviceIDFields(*fromDiscovery);
        }
    }
    // An ID that arrives outside a pass is recorded, but the current context, paper list and
    // serial number are left as they are.
    if (!m_resolving)
        return;
    if (m_deviceID) {
        auto info = modelInfo();
        m_printContext = TRUXPrintContext::printContextForModelInfo(info.get(), m_deviceID);
        // Papers read before the model was known came from no context.
        resetAvailablePapers();
    }
    auto serial = m_parsedDeviceID.find("SN");
    m_serialNumber = serial != m_parsedDeviceID.end() ? std::optional<std::string>(serial->second) : std::nullopt;
    if (m_SNMPResolver && m_SNMPResolver->shouldCheckDuplexAvailability()) {
        // The SNMP duplex walk runs only for laser printers whose context
        // does not already report a duplex unit.
        m_SNMPResolver->setShouldCheckDuplexAvailability(
            !(m_printContext && m_printContext->isDuplexerInstalled()) && trux_print_service_detail::isRowliteName(makeAndModelName()));
    }
}

void TRUXPrintService::SNMPPrinterCapabilitiesResolverDidObtainDeviceID(TRUXSNMPPrinterCapabilitiesResolver&,
    const std::optional<std::string>& deviceID)
{
    applyDeviceID(deviceID);
}

// The result is dropped when there is no context, so it counts only if a device ID has already
// produced one.
void TRUXPrintService::SNMPPrinterCapabilitiesResolverDidCheckDuplexAvailability(TRUXSNMPPrinterCapabilitiesResolver&, bool available)
{
    if (m_printContext)
        m_printContext->setDuplexInstalled(available);
}

void TRUXPrintService::SNMPPrinterCapabilitiesResolverDidFinishResolving(TRUXSNMPPrinterCapabilitiesResolver&) { TOVAResolve(); }

const std::shared_ptr<MPTOVAProvider>& TRUXPrintService::TOVAProvider()
{
    // A separate flag records the attempt because the provider itself may be null. Without it, a
    // service that has no provider would try to create one on each call.
    if (!m_TOVAProviderMade) {
        m_TOVAProviderMade = true;
        m_TOVAProvider = MPTOVAProvider::TOVAProviderForService(*this);
        if (m_TOVAProvider)
            m_TOVAProvider->setDelegate(std::static_pointer_cast<MPTOVAProviderDelegate>(sharedSelf()));
    }
    return m_TOVAProvider;
}

void TRUXPrintService::TOVAResolve()
{
    if (TOVAProvider())
        resolveProductConfig();
    else
        finishResolving();
}

void TRUXPrintService::resolveProductConfig()
{
    // A configuration fetched in an earlier pass is reused, and the chain continues with the next
    // request.
    if (m_productConfig) {
        resolveWendraDeviceID();
        return;
    }
    m_action = Step::ProductConfig;
    TOVAProvider()->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAProductConfigDyn::staticClass()));
}

void TRUXPrintService::resolveWendraDeviceID()
{
    m_WendraerID.reset();
    // The step is set before the request is scheduled because the callbacks choose what to do from
    // m_action alone, not from the request they receive.
    m_action = Step::WendraDeviceID;
    TOVAProvider()->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAWendraConfigDyn::staticClass()));
}

void TRUXPrintService::resolveMediaCapabilities()
{
    // Once the size names are held, later passes skip this request.
    if (m_supportedMediaSizeNames) {
        finishResolving();
        return;
    }
    m_action = Step::MediaCapabilities;
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAMediaCap::staticClass());
    request->setShouldBypassObjectCache(true);
    TOVAProvider()->scheduleRequest(request);
}

// Both the current and the deprecated request end here. A reply without a usable object does not
// stop the chain: m_WendraerID stays empty from the reset made before the request, while
// m_WendraCapable keeps any true value from an earlier pass.
void TRUXPrintService::didResolveWendraDeviceID(const std::shared_ptr<MPTOVAResponse>& response)
{
    if (auto config = response ? std::dynamic_pointer_cast<MPTOVAWendraConfigDyn>(response->object()) : nullptr) {
        m_WendraCapable = true;
        m_WendraerID = config->printerID();
    }
    if (isMediaMismatchSupported())
        resolveMediaCapabilities();
    else
        finishResolving();
}

void TRUXPrintService::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    switch (m_action) {
    case Step::ProductConfig:
        // A reply that lacks the expected object leaves m_productConfig unset and the chain still
        // moves on; only a reported error ends it at this step.
        if (auto config = response ? std::dynamic_pointer_cast<MPTOVAProductConfigDyn>(response->object()) : nullptr)
            m_productConfig = config;
        resolveWendraDeviceID();
        break;
    case Step::WendraDeviceID:
    case Step::DeprecatedWendraDeviceID:
        didResolveWendraDeviceID(response);
        break;
    case Step::MediaCapabilities:
        if (auto media = response ? std::dynamic_pointer_cast<MPTOVAMediaCap>(response->object()) : nullptr)
            m_supportedMediaSizeNames = media->supportedMediaSizes();
        finishResolving();
        break;
    case Step::None: break;
    }
}

void TRUXPrintService::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error&, const std::shared_ptr<MPTOVARequest>&)
{
    // This step gets one second chance with the deprecated class. Because m_action changes first,
    // a failure of that retry falls through to finishResolving instead of looping.
    if (m_action == Step::WendraDeviceID) {
        m_action = Step::DeprecatedWendraDeviceID;
        TOVAProvider()->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAWendraDeprecatedConfigDyn::staticClass()));
        return;
    }
    if (m_action != Step::None)
        finishResolving();
}

void TRUXPrintService::finishResolving()
{
    // Both fields are cleared before cancelling and notifying. A late or cancellation callback
    // then finds Step::None and is ignored, and a listener may call resolve() again from inside
    // the notification.
    m_resolving = false;
    m_action = Step::None;
    if (m_TOVAProvider)
        m_TOVAProvider->cancel();
    // Last resort when no device ID produced a context: build one from the model name alone.
    if (!m_printContext)
        (void)selectPrinterByModelInfo();
    if (m_printContext)
        notifyDidResolve();
    else
        notifyDidNotResolve(std::nullopt);
}

bool TRUXPrintService::selectPrinterByModelInfo()
{
    auto info = modelInfo();
    if (info && info->makeAndModelName()) {
        m_printContext = TRUXPrintContext::printContextForModelInfo(info.get(), std::nullopt);
        resetAvailablePapers();
    }
    // Reports whether a context exists at all, not whether this call created it.
    return m_printContext != nullptr;
}

// MARK: - Questions

std::optional<std::string> TRUXPrintService::serialNumber() const
{
    // The serial from the device ID wins over the product configuration. makeAndModelName()
    // prefers the reverse, taking the product configuration before the discovered name.
    if (m_serialNumber)
        return m_serialNumber;
    if (m_productConfig && m_productConfig->productInformation())
        return m_productConfig->productInformation()->serialNumber();
    return std::nullopt;
}

std::optional<std::string> TRUXPrintService::makeAndModelName() const
{
    if (m_productConfig && m_productConfig->productInformation() && m_productConfig->productInformation()->makeAndModel())
        return m_productConfig->productInformation()->makeAndModel();
    return GBPrintServiceBase::makeAndModelName();
}

bool TRUXPrintService::isMediaMismatchSupported() const { return modelCapability("MediaMismatchSupported"); }
bool TRUXPrintService::isAutoTraySupported() const { return modelCapability("AutoSelectSourceTray"); }
bool TRUXPrintService::canPrintDocuments() const { return !modelCapability("DocumentPrintingUnsupported"); }
bool TRUXPrintService::shouldTrackInputData() const { return modelCapability("NeedTrackingInputData"); }

std::optional<std::vector<std::string>> TRUXPrintService::supportedTrays() const
{
    auto info = modelInfo();
    const auto* trays = info ? info->deviceCapabilities()["SupportedSourceTrays"].asArray() : nullptr;
    // No value means the model lists no trays, which differs from an empty list. Entries that are
    // not strings are skipped, so an array of two strings and a number gives two names.
    if (!trays)
        return std::nullopt;
    std::vector<std::string> names;
    for (const auto& tray : *trays) {
        if (const std::string* name = tray.asString())
            names.push_back(*name);
    }
    return names;
}

bool TRUXPrintService::attemptPersistentConnection() const
{
    return trux_print_service_detail::isRowliteName(makeAndModelName());
}

std::optional<std::vector<std::string>> TRUXPrintService::namesOfChangeableSettings() const
{
    std::vector<std::string> names { "pageOrder", "media", "paperSource", "quality", "numberOfCopies" };
    // Without a context duplex is withheld but colour is offered. A colour printer with a duplexer
    // gets seven names, a monochrome one without a duplexer gets the five above.
    if (m_printContext && m_printContext->isDuplexerInstalled())
        names.push_back("duplex-mode");
    if (!m_printContext || !m_printContext->isMonochrome())
        names.push_back("colorMode");
    return names;
}

platform::Value TRUXPrintService::defaultSettings() const
{
    return platform::Value::dictionary(
        { { "colorMode", "color" }, { "pageOrder", 0 }, { "duplex-mode", "off" }, { "quality", "normal" }, { "numberOfCopies", 1 } });
}

std::shared_ptr<GBPrintSettingsConstrains> TRUXPrintService::printSettingsConstrainsForPrintInfo(const GBPrintInfo& info)
{
    // The constraints read the settings' applicable values, which the print
    // settings compute (and cache) on demand.
    return m_printContext ? m_printContext->printSettingsConstrainsForPrintInfo(const_cast<GBPrintInfo*>(&info)) : nullptr;
}

std::shared_ptr<GBPrintSettingsConstrains> TRUXPrintService::printModesConstrainsForPrintInfo(const GBPrintInfo& info)
{
    return m_printContext ? m_printContext->printModesConstrainsForPrintInfo(const_cast<GBPrintInfo*>(&info)) : nullptr;
}

platform::EdgeInsets TRUXPrintService::flexibleSizeMargins() const
{
    return m_printContext ? m_printContext->flexibleSizeMargins() : platform::EdgeInsets {};
}

void TRUXPrintService::refreshPresetMarginWithTrayType(unsigned trayType)
{
    if (m_printContext)
        m_printContext->refreshPresetMarginWithTrayType(trayType);
    // The paper list is built from the context, so it has to be rebuilt once the margins there
    // change.
    resetAvailablePapers();
}

std::optional<GBPrintServiceBase::PaperList> TRUXPrintService::buildAvailablePapers()
{
    if (!m_printContext)
        return PaperList {};
    PaperList papers = m_printContext->buildAvailablePapers();
    // Filtering needs both the model capability and a non-empty list from the printer; otherwise
    // the context's full list is returned.
    if (!isMediaMismatchSupported() || !m_supportedMediaSizeNames || m_supportedMediaSizeNames->empty())
        return papers;
    return papersMatchingLoadedMedia(papers, *m_supportedMediaSizeNames);
}

// Keeps a paper if at least one of its matched names is loaded, preserving order. With papers A, B
// and C and only a name of B loaded, the result is B; if nothing matches, all three come back, so
// the user is never left without a choice by this filter.
GBPrintServiceBase::PaperList TRUXPrintService::papersMatchingLoadedMedia(const PaperList& papers, const std::vector<std::string>& loaded)
{
    PaperList passing;
    for (const auto& paper : papers) {
        const auto names = MPTOVANameMatcher::sharedNameMatcher().matchedTOVAPapersForPaper(paper->name());
        if (std::any_of(names.begin(), names.end(),
                [&loaded](const std::string& name) { return std::find(loaded.begin(), loaded.end(), name) != loaded.end(); }))
            passing.push_back(paper);
    }
    return passing.empty() ? papers : passing;
}

// MARK: - Jobs

std::shared_ptr<GBPrintJob> TRUXPrintService::newJobWithCGImage(const std::shared_ptr<platform::Image>& image,
    const std::shared_ptr<GBPrintInfo>& info)
{
    if (!image)
        return nullptr;
    auto document = TRUXImageDocument::documentWithImage(image, info, TRUXEngineImageEnhancer::make());
    return document ? TRUXPrintJob::initWithDocument(document, info) : nullptr;
}

std::shared_ptr<GBPrintJob> TRUXPrintService::newJobWithPDFFile(const std::string& path, const std::shared_ptr<GBPrintInfo>& info)
{
    if (path.empty())
        return nullptr;
    auto document = TRUXPDFDocument::documentWithURL(platform::URL::fileURLWithPath(path), info);
    if (TRUXPrintAnalytics::isEnabled()) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        // On error file_size returns the largest uintmax_t value, so the error code is checked and
        // 0 is reported instead. The error_code overload also keeps a missing file from throwing
        // here.
        TRUXPrintAnalytics::send({ "Submitted print job with document size", std::to_string(error ? 0 : size), std::nullopt, 0 });
    }
    return document ? TRUXPrintJob::initWithDocument(document, info) : nullptr;
}

// Jobs of another type are ignored without any notification, since only TRUXPrintJob can be
// started with a print context.
void TRUXPrintService::startJob(const std::shared_ptr<GBPrintJob>& job)
{
    auto rasterJob = std::dynamic_pointer_cast<TRUXPrintJob>(job);
    if (!rasterJob)
        return;
    TRUXPrintAnalytics::send({ "Submitted print job", std::string("Wi-Fi"), std::nullopt, 0 });
    const auto pages = rasterJob->jobDocument() ? static_cast<long long>(rasterJob->jobDocument()->pageCount()) : 0;
    TRUXPrintAnalytics::send({ "Wi-Fi print job with pages count", std::to_string(pages), std::nullopt, pages });
    // An input stream is requested only for models that need input tracking; for others a null
    // pointer is passed and input stays empty. The streams go to the context with the calling
    // thread's run loop, so the thread that calls startJob matters.
    std::shared_ptr<platform::InputStream> input;
    std::shared_ptr<platform::OutputStream> output;
    (void)rawService()->getInputStream(shouldTrackInputData() ? &input : nullptr, &output);
    if (m_printContext)
        m_printContext->setInputStream(input, output, platform::RunLoop::current(), std::string(platform::kDefaultRunLoopMode));
    // Without a context or an output stream the job fails at its start.
    rasterJob->startWithPrintContext(m_printContext, rawService());
}
