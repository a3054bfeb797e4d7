/*
 * Answers a WS-Scan scanner's capability questions from a configuration fetched over SOAP, and
 * creates, starts and cancels its jobs. A resolution begins in resolve(), stores the configuration
 * when the SOAP answer arrives, goes on to TOVAResolve() for the product configuration, and ends
 * in finishResolving(), which tells the delegates the outcome. A SOAP failure goes straight to
 * finishResolving(). The outcome depends on m_scannerConfiguration alone, and m_resolving makes
 * callbacks outside a resolution harmless. The capability methods accept a null configuration, so
 * they can be called before resolve().
 */
#include "scanning/wsscan/MPSOAPScanService.h"

#include <algorithm>
#include <cmath>

#include "devices/MPDeviceTraits.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanResolution.h"
#include "scanning/soap/MPSOAPScanRequests.h"
#include "scanning/soap/MPSOAPScanResponses.h"
#include "scanning/wsscan/MPSOAPScanJob.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"

PLATFORM_DEFINE_CLASS(MPSOAPScanService);

namespace soap_scan_service_detail {

// Initialising this constant runs the registration as a side effect, so the service catalogue
// learns of the class without an explicit call. The returned true merely gives the constant a
// value.
const bool kRegistered = [] {
    MPScanService::registerServiceClass({ &MPSOAPScanService::staticClass(), &MPSOAPScanService::isAcceptableForService,
        [](const std::shared_ptr<MPRawService>& raw) -> std::shared_ptr<MPServiceBase> {
            return MPServiceBase::initWithRawService<MPSOAPScanService>(raw);
        } });
    return true;
}();

// Sizes are scaled by 300 / 1000, so a width of 8500 becomes 2550. Resolutions are not scaled.
constexpr double kMessageUnitsPerInch = 1000;
constexpr double kScanUnitsPerInch = 300;
constexpr double kLowestResolution = 75;
// Must stay in ascending order: the resolution list is built by walking this table and is not
// sorted afterwards.
constexpr double kTableResolutions[] = { 100, 200, 300, 600, 1200 };

// Null dimensions give a zero size, and a single missing width or height counts as 0.
platform::Size sizeOf(const std::shared_ptr<MPSOAPScanDimensions>& dimensions)
{
    if (!dimensions)
        return {};
    return { dimensions->width.value_or(0), dimensions->height.value_or(0) };
}

// An absent list contains nothing. The elements are std::string, so the comparison is by text and
// not by pointer.
bool contains(const std::optional<std::vector<std::string>>& list, const char* value)
{
    return list && std::find(list->begin(), list->end(), value) != list->end();
}

} // namespace soap_scan_service_detail

MPSOAPScanService::~MPSOAPScanService()
{
    // The delegate is cleared before cancel(), so that nothing cancelling may report can reach a
    // service that is being destroyed.
    if (m_SOAPProvider) {
        m_SOAPProvider->setDelegate({});
        m_SOAPProvider->cancel();
        if (m_SOAPRunLoop)
            m_SOAPProvider->removeFromRunLoop(m_SOAPRunLoop, platform::kDefaultRunLoopMode);
    }
    if (m_TOVAProvider) {
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
    }
}

// Without traits the device is refused, since nothing then shows that it scans over WS-Scan.
bool MPSOAPScanService::isAcceptableForService(const MPRawService&, const MPDeviceTraits* traits)
{
    return traits && traits->isDeviceTraitSupported(kMPSOAPScanDeviceTrait);
}

// Creates the provider on first use and attaches it to the run loop of the calling thread. If
// creation fails the pointer stays null and the next call tries again. Because of
// shared_from_this(), the service must already be owned by a shared_ptr, so this cannot be called
// from a constructor.
const std::shared_ptr<MPSOAPScanProvider>& MPSOAPScanService::SOAPProvider()
{
    if (!m_SOAPProvider) {
        m_SOAPProvider = MPSOAPScanProvider::initWithIPAddresses(IPAddresses(),
            platform::Value::dictionary({ { kMPSOAPTimeoutKey, kResolveTimeout } }));
        if (m_SOAPProvider) {
            // Remembered so that the destructor detaches the provider from the same loop,
            // whichever loop is current by then.
            m_SOAPRunLoop = platform::RunLoop::current();
            m_SOAPProvider->scheduleInRunLoop(m_SOAPRunLoop, std::string(platform::kDefaultRunLoopMode));
            m_SOAPProvider->setDelegate(std::static_pointer_cast<MPSOAPScanService>(shared_from_this()));
        }
    }
    return m_SOAPProvider;
}

// Created on first use like the SOAP provider, with the same need for shared ownership. A null
// result is allowed and makes TOVAResolve() skip its request.
const std::shared_ptr<MPTOVAProvider>& MPSOAPScanService::TOVAProvider()
{
    if (!m_TOVAProvider) {
        m_TOVAProvider = MPTOVAProvider::TOVAProviderForService(*this);
        if (m_TOVAProvider)
            m_TOVAProvider->setDelegate(std::static_pointer_cast<MPSOAPScanService>(shared_from_this()));
    }
    return m_TOVAProvider;
}

void MPSOAPScanService::resolve()
{
    // A call during a running resolution sends nothing; its caller gets the outcome of the one
    // under way.
    if (m_resolving)
        return;
    // Dropping the old configuration keeps a failed second resolution from passing as a success on
    // old data. m_productConfig is kept on purpose of reuse in TOVAResolve().
    m_scannerConfiguration.reset();
    // With no address or no provider the delegates hear the outcome before resolve() returns, so
    // they must be added beforehand.
    if (IPAddresses().empty() || !SOAPProvider()) {
        notifyDidNotResolve(std::nullopt);
        return;
    }
    // Set before the request goes out, because the callbacks ignore answers that arrive while it
    // is false.
    m_resolving = true;
    SOAPProvider()->scheduleRequest(std::make_shared<MPSOAPScanGetScannerElementsRequest>(),
        &MPSOAPScanScanElementsResponse::staticClass());
}

void MPSOAPScanService::SOAPProviderDidReceiveResponse(MPSOAPProvider*, const std::shared_ptr<platform::Object>& response,
    const std::shared_ptr<const MPSOAPObject>&)
{
    if (!m_resolving)
        return;
    // A response of another class casts to null and leaves the configuration null, which
    // finishResolving() later reports as not resolved.
    auto elements = std::dynamic_pointer_cast<MPSOAPScanScanElementsResponse>(response);
    m_scannerConfiguration = elements ? elements->scannerConfiguration : nullptr;
    TOVAResolve();
}

// The error is not handed on. resolve() has cleared the configuration, so the delegates are told
// "not resolved" without an error.
void MPSOAPScanService::SOAPProviderDidFailWithError(MPSOAPProvider*, const platform::Error&, const std::shared_ptr<const MPSOAPObject>&)
{
    if (m_resolving)
        finishResolving();
}

void MPSOAPScanService::TOVAResolve()
{
    // A product configuration from an earlier resolution is reused, so it is requested again only
    // while none has been received.
    if (m_productConfig || !TOVAProvider()) {
        finishResolving();
        return;
    }
    TOVAProvider()->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAProductConfigDyn::staticClass()));
}

void MPSOAPScanService::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    if (!m_resolving)
        return;
    // An answer without the expected object leaves m_productConfig as it was, and the resolution
    // still completes.
    if (auto config = response ? response->objectAs<MPTOVAProductConfigDyn>() : nullptr)
        m_productConfig = config;
    finishResolving();
}

void MPSOAPScanService::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error&, const std::shared_ptr<MPTOVARequest>&)
{
    // The product configuration is optional.
    if (m_resolving)
        finishResolving();
}

void MPSOAPScanService::finishResolving()
{
    if (m_TOVAProvider)
        m_TOVAProvider->cancel();
    // Cleared before the delegates are told, so that they see isResolving() as false and may call
    // resolve() again from their callback.
    m_resolving = false;
    if (m_scannerConfiguration)
        notifyDidResolve();
    else
        notifyDidNotResolve(std::nullopt);
}

// The base class's serial number wins; the product configuration is the fallback, and with neither
// the result is empty.
std::optional<std::string> MPSOAPScanService::serialNumber() const
{
    if (auto serial = MPScanServiceBase::serialNumber())
        return serial;
    if (m_productConfig && m_productConfig->productInformation())
        return m_productConfig->productInformation()->serialNumber();
    return std::nullopt;
}

// A source of 0 gives a zero size instead of a division by zero. For example, 8500 x 11690 from
// 1000 to 300 has the factor 0.3 and gives 2550 x 3507.
platform::Size MPSOAPScanService::convertSize(platform::Size size, double fromDPI, double toDPI)
{
    if (fromDPI == 0)
        return {};
    double factor = toDPI / fromDPI;
    return { std::round(size.width * factor), std::round(size.height * factor) };
}

// Any other name, even an unknown one, is treated as the glass by the callers.
bool MPSOAPScanService::isFeeder(const std::string& inputSource) const
{
    return inputSource == kMPScanInputSourceAdf;
}

std::string MPSOAPScanService::inputSourceType() const
{
    // The job, its scan info and the source in it may each be missing; all three cases fall
    // through to the glass.
    auto job = scanJob();
    if (job && job->scanInfo())
        if (auto source = job->scanInfo()->inputSourceType())
            return *source;
    return kMPScanInputSourcePlaten;
}

// Before a configuration is known the result is an empty list, not an empty optional. The glass is
// listed before the feeder.
std::optional<MPScanService::StringList> MPSOAPScanService::inputSources() const
{
    StringList sources;
    if (!m_scannerConfiguration)
        return sources;
    const auto& glass = m_scannerConfiguration->platenInfo;
    const auto& feeder = m_scannerConfiguration->ADFInfo;
    if (glass && glass->isFlatbedSupported().value_or(false))
        sources.push_back(kMPScanInputSourcePlaten);
    if (feeder && feeder->isADFSupported().value_or(false))
        sources.push_back(kMPScanInputSourceAdf);
    return sources;
}

// Missing information for the chosen source gives a zero size, which stays zero through the
// conversion. The duplex flag has no influence.
platform::Size MPSOAPScanService::minSizeForInputSource(const std::string& inputSource, bool) const
{
    using namespace soap_scan_service_detail;
    if (!m_scannerConfiguration)
        return {};
    platform::Size size;
    if (isFeeder(inputSource))
        size = m_scannerConfiguration->ADFInfo ? sizeOf(m_scannerConfiguration->ADFInfo->ADFMinimumSize) : platform::Size {};
    else
        size = m_scannerConfiguration->platenInfo ? sizeOf(m_scannerConfiguration->platenInfo->platenMinimumSize) : platform::Size {};
    return convertSize(size, kMessageUnitsPerInch, kScanUnitsPerInch);
}

platform::Size MPSOAPScanService::maxSizeForInputSource(const std::string& inputSource, bool) const
{
    using namespace soap_scan_service_detail;
    if (!m_scannerConfiguration)
        return {};
    platform::Size size;
    if (isFeeder(inputSource))
        size = m_scannerConfiguration->ADFInfo ? sizeOf(m_scannerConfiguration->ADFInfo->ADFMaximumSize) : platform::Size {};
    else
        size = m_scannerConfiguration->platenInfo ? sizeOf(m_scannerConfiguration->platenInfo->platenMaximumSize) : platform::Size {};
    return convertSize(size, kMessageUnitsPerInch, kScanUnitsPerInch);
}

platform::Size MPSOAPScanService::minResolutionForInputSource(const std::string&, bool) const
{
    using soap_scan_service_detail::kLowestResolution;
    return { kLowestResolution, kLowestResolution };
}

// Builds the list as the lowest resolution, then the table entries strictly below the optical
// width, then the optical resolution itself. For an optical 300 x 600 that is 75, 100, 200 and 300
// x 600; the strict comparison keeps 300 x 300 out.
std::optional<MPScanService::ResolutionList> MPSOAPScanService::supportedResolutionsForInputSource(const std::string& inputSource,
    bool) const
{
    using namespace soap_scan_service_detail;
    ResolutionList list { std::make_shared<MPScanResolution>(platform::Size { kLowestResolution, kLowestResolution }) };
    if (!m_scannerConfiguration)
        return list;
    platform::Size optical;
    if (isFeeder(inputSource))
        optical = m_scannerConfiguration->ADFInfo ? sizeOf(m_scannerConfiguration->ADFInfo->ADFOpticalResolution) : platform::Size {};
    else
        optical = m_scannerConfiguration->platenInfo ? sizeOf(m_scannerConfiguration->platenInfo->platenOpticalResolution)
                                                     : platform::Size {};
    // A scanner that names no usable optical resolution offers the lowest one only.
    if (!(optical.width > kLowestResolution) || !(optical.height > 0) || !std::isfinite(optical.width) || !std::isfinite(optical.height))
        return list;
    for (double dpi : kTableResolutions)
        if (dpi > kLowestResolution && dpi < optical.width)
            list.push_back(std::make_shared<MPScanResolution>(platform::Size { dpi, dpi }));
    list.push_back(std::make_shared<MPScanResolution>(optical));
    return list;
}

// The modes are read from the glass's colour list whichever input source is asked for. Names that
// are not recognised are skipped.
std::optional<MPScanService::StringList> MPSOAPScanService::supportedColorModesForInputSource(const std::string&, bool) const
{
    StringList modes;
    if (!m_scannerConfiguration || !m_scannerConfiguration->platenInfo || !m_scannerConfiguration->platenInfo->supportedColorList)
        return modes;
    auto add = [&modes](const char* mode) {
        // Two scanner names can map to one mode: RGB24 and RGB48 together yield a single colour
        // entry.
        if (std::find(modes.begin(), modes.end(), mode) == modes.end())
            modes.push_back(mode);
    };
    for (const auto& color : m_scannerConfiguration->platenInfo->supportedColorList->colors.value_or(StringList {})) {
        if (color == "BlackandWhite1")
            add(kMPScanColorSpaceBlackAndWhite);
        else if (color == "GrayScale8")
            add(kMPScanColorSpaceGray);
        else if (color == "RGB24" || color == "RGB48")
            add(kMPScanColorSpaceColor);
    }
    return modes;
}

platform::Size MPSOAPScanService::minSize() const
{
    return minSizeForInputSource(inputSourceType(), false);
}

platform::Size MPSOAPScanService::maxSize() const
{
    return maxSizeForInputSource(inputSourceType(), false);
}

platform::Size MPSOAPScanService::minResolution() const
{
    return minResolutionForInputSource(inputSourceType(), false);
}

std::optional<MPScanService::ResolutionList> MPSOAPScanService::supportedResolutions() const
{
    return supportedResolutionsForInputSource(inputSourceType(), false);
}

std::optional<MPScanService::StringList> MPSOAPScanService::supportedColorModes() const
{
    return supportedColorModesForInputSource(inputSourceType(), false);
}

platform::Value MPSOAPScanService::defaultSettings() const
{
    using soap_scan_service_detail::contains;
    MPScanInfo info;
    auto resolution = defaultScanResolution();
    platform::Size dpi = resolution ? resolution->resolution() : platform::Size {};
    info.setScanResolution(dpi);
    // Draft is chosen when the default resolution equals the minimum, as with an optical
    // resolution of 75, where the list holds nothing higher.
    info.setQuality(dpi == minResolution() ? kMPScanQualityDraft : kMPScanQualityNormal);
    info.setStartPoint({ 0, 0 });
    info.setScannedAreaSize(maxSize());
    // The conditional yields a temporary shared_ptr, whose life the const reference extends to the
    // end of the method.
    const auto& settings = m_scannerConfiguration ? m_scannerConfiguration->deviceSettings : nullptr;
    if (settings && settings->supportedFormatList && contains(settings->supportedFormatList->formats, "jfif"))
        info.setFileFormat("jfif");
    const auto& glass = m_scannerConfiguration ? m_scannerConfiguration->platenInfo : nullptr;
    std::optional<std::vector<std::string>> colors;
    if (glass && glass->supportedColorList)
        colors = glass->supportedColorList->colors;
    // Colour wins over the rest. A scanner listing just BlackandWhite1 starts in gray, and with no
    // recognised name the colour space stays unset.
    if (contains(colors, "RGB24") || contains(colors, "RGB48"))
        info.setColorSpace(kMPScanColorSpaceColor);
    else if (contains(colors, "BlackandWhite1") || contains(colors, "GrayScale8"))
        info.setColorSpace(kMPScanColorSpaceGray);
    info.setCompressionFactor(0);
    info.setInputSourceType(defaultInputSourceType());
    return info.attributes();
}

std::shared_ptr<MPScanJob> MPSOAPScanService::newJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info)
{
    return std::make_shared<MPSOAPScanJob>(info);
}

// Does nothing when there is no job or the job is of another class.
void MPSOAPScanService::startScanJob()
{
    if (auto job = std::dynamic_pointer_cast<MPSOAPScanJob>(scanJob()))
        job->startJobWithScanService(std::static_pointer_cast<MPSOAPScanService>(shared_from_this()));
}

void MPSOAPScanService::cancelScanJob()
{
    if (auto job = scanJob())
        job->cancel();
}
