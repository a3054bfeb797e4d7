/*
 * Holds what scan jobs share whatever their protocol: the copied settings, the choice between
 * platen and feeder, a factor for waits and the passing of events to delegates. A derived job
 * supplies isADFLoadedWithScannerStatus, which the source choice calls. The notify methods only
 * forward; they neither keep the state nor check the order of calls.
 */
#include "scanning/MPScanJob.h"

#include <atomic>

#include "scanning/MPScanConstants.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanService.h"
#include "scanning/MPScanner.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPScanJob);

namespace scan_job_detail {

// At 1.0 waits stay as they are; at 0.1 a wait of 2 seconds becomes 0.2.
std::atomic<double> gTimeScale { 1.0 };

} // namespace scan_job_detail

void MPScanJob::setTimeScaleForTesting(double scale)
{
    scan_job_detail::gTimeScale = scale;
}

double MPScanJob::scaledInterval(double seconds)
{
    return seconds * scan_job_detail::gTimeScale.load();
}

MPScanJob::MPScanJob(const std::shared_ptr<MPScanInfo>& scanInfo)
    : m_scanInfo(scanInfo ? scanInfo->copyScanInfo() : nullptr)
{
}

MPScanJob::~MPScanJob() = default;

void MPScanJob::resolveInputSourceIfNeededWithScannerStatus(const platform::Object& status)
{
    // An unset source differs from Automatic too, so only an explicit Automatic is replaced. A
    // second call finds a fixed source and returns here.
    if (!m_scanInfo || m_scanInfo->inputSourceType() != std::optional<std::string>(kMPScanInputSourceAutomatic))
        return;
    std::string source = kMPScanInputSourcePlaten;
    if (isADFLoadedWithScannerStatus(status)) {
        auto scanner = m_scanInfo->scanner();
        auto service = scanner ? scanner->scanService() : nullptr;
        // Without a scanner or service the feeder size is zero, so a scan area with any extent
        // does not fit and the platen is kept.
        platform::Size feederMax = service ? service->maxSizeForInputSource(kMPScanInputSourceAdf, false) : platform::Size {};
        platform::Rect feeder({ 0, 0 }, feederMax);
        platform::Rect area(m_scanInfo->startPoint(), m_scanInfo->scannedAreaSize());
        if (feeder.contains(area))
            source = kMPScanInputSourceAdf;
    }
    m_scanInfo->setInputSourceType(source);
}

void MPScanJob::notifyJobDidStart()
{
    m_delegateHolder.makeDelegatesPerform([&](MPScanJobDelegate& delegate) { delegate.jobDidStart(*this); });
}

void MPScanJob::notifyJobDidReceiveData(const platform::Data& data)
{
    m_delegateHolder.makeDelegatesPerform([&](MPScanJobDelegate& delegate) { delegate.jobDidReceiveData(*this, data); });
}

void MPScanJob::notifyJobDidChangeState(const platform::Value& state)
{
    m_delegateHolder.makeDelegatesPerform([&](MPScanJobDelegate& delegate) { delegate.jobStateDidChange(*this, state); });
}

void MPScanJob::notifyJobDidCompleteWithState(const platform::Value& state)
{
    m_delegateHolder.makeDelegatesPerform([&](MPScanJobDelegate& delegate) { delegate.jobDidComplete(*this, state); });
}
