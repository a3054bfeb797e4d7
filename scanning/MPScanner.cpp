/*
 * Presents the scan services of one device as a single scanner. The service with the highest
 * priority is the current one; jobs and capability questions go to it, and job events come back
 * through this object to its own delegates. The list owns the services, while the current service
 * and the running job are held weakly, so methods lock the service first and give a neutral answer
 * without one. Adding or removing a service picks the current one anew and then tells the
 * delegates.
 */
#include "scanning/MPScanner.h"

#include <algorithm>

#include "scanning/MPScanConstants.h"
#include "scanning/MPScanInfo.h"

PLATFORM_DEFINE_CLASS(MPScanner);

bool MPScanner::isServiceAcceptable(const std::shared_ptr<MPService>& service)
{
    // The test is on the run-time class, so after it a cast to MPScanService is valid; null is
    // refused.
    return service && service->isKindOfClass(MPScanService::staticClass());
}

std::shared_ptr<MPScanner> MPScanner::initWithScanService(const std::shared_ptr<MPScanService>& service)
{
    if (!service)
        return nullptr;
    auto scanner = std::make_shared<MPScanner>();
    (void)scanner->addScanService(service);
    // Taken once from the first service; services added later do not change the name or the serial
    // number.
    scanner->m_name = service->name();
    scanner->m_humanReadableName = service->humanReadableName();
    scanner->m_serialNumber = service->serialNumber();
    return scanner;
}

MPScanner::~MPScanner()
{
    // The job can outlive the scanner, so it must not keep a delegate that is gone.
    if (auto job = m_scanJob.lock())
        job->removeDelegate(this);
}

bool MPScanner::addScanService(const std::shared_ptr<MPScanService>& service)
{
    // A null or already listed service changes nothing, and the delegates are not told.
    if (!service || std::find(m_services.begin(), m_services.end(), service) != m_services.end())
        return false;
    m_services.push_back(service);
    // The current service is chosen before the delegates hear of it, so what they ask the scanner
    // in the callback is answered by the new one.
    updateCurrentService();
    notifyAvailabilityChanged();
    return true;
}

bool MPScanner::removeScanService(const std::shared_ptr<MPScanService>& service)
{
    auto found = std::find(m_services.begin(), m_services.end(), service);
    // The end check also protects the erase below, which needs a valid position.
    if (!service || found == m_services.end())
        return false;
    m_services.erase(found);
    updateCurrentService();
    notifyAvailabilityChanged();
    return true;
}

void MPScanner::resetScanService()
{
    // Unlike a removal, this tells no delegate and leaves the remembered sizes as they are.
    m_scanService.reset();
    m_services.clear();
}

void MPScanner::updateCurrentService()
{
    // A copy is sorted, so m_services keeps the order in which services were added.
    auto sorted = m_services;
    // Sorted upwards with the last one taken; as the sort is stable, the latest added wins among
    // equals: priorities 1, 5, 5 pick the third service.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const auto& left, const auto& right) { return left->priority() < right->priority(); });
    m_scanService = sorted.empty() ? std::weak_ptr<MPScanService>() : std::weak_ptr<MPScanService>(sorted.back());
    // The remembered sizes belong to the former service and must not be given out for the new one.
    m_minSize = {};
    m_maxSize = {};
    m_minResolution = {};
}

void MPScanner::notifyAvailabilityChanged()
{
    // Read once, so each delegate gets the same answer even if one of them changes the services
    // during the round.
    bool available = isAvailable();
    m_delegatesHolder.makeDelegatesPerform([&](MPScannerDelegate& delegate) { delegate.scannerDidBecomeAvailable(*this, available); });
}

bool MPScanner::isScanning() const
{
    // Locking into a local pointer keeps the service alive for the call and tests it just once.
    auto service = scanService();
    return service && service->isScanning();
}

std::shared_ptr<MPScanJob> MPScanner::startJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info)
{
    auto service = scanService();
    auto job = service ? service->startJobWithScanInfo(info) : nullptr;
    // Just a weak reference, for the destructor; the service and the caller own the job. A refused
    // start stores null.
    m_scanJob = job;
    // A service built on MPScanServiceBase starts the job on a later turn of the main run loop, so
    // a delegate added here is in place before the start. The scanner must be owned by a
    // shared_ptr.
    if (job)
        job->addDelegate(std::static_pointer_cast<MPScanner>(shared_from_this()));
    return job;
}

void MPScanner::cancelJob()
{
    // The scanner stays a delegate of the job, so reports the job still makes after this reach the
    // scanner's own delegates.
    if (auto service = scanService())
        service->cancelJob();
}

void MPScanner::stopJob()
{
    if (auto service = scanService())
        service->stopJob();
}

platform::Size MPScanner::minSize()
{
    // Each call asks the service again and remembers the answer; once the service is gone, the
    // last answer is returned until updateCurrentService clears it.
    if (auto service = scanService())
        m_minSize = service->minSize();
    return m_minSize;
}

platform::Size MPScanner::maxSize()
{
    if (auto service = scanService())
        m_maxSize = service->maxSize();
    return m_maxSize;
}

platform::Size MPScanner::minResolution()
{
    if (auto service = scanService())
        m_minResolution = service->minResolution();
    return m_minResolution;
}

std::optional<MPScanService::ResolutionList> MPScanner::supportedResolutions() const
{
    auto service = scanService();
    // No value means either no service or a service without a list; callers cannot tell the two
    // apart.
    return service ? service->supportedResolutions() : std::nullopt;
}

std::optional<MPScanService::StringList> MPScanner::supportedColorModes() const
{
    auto service = scanService();
    return service ? service->supportedColorModes() : std::nullopt;
}

std::optional<MPScanService::StringList> MPScanner::inputSources() const
{
    auto service = scanService();
    return service ? service->inputSources() : std::nullopt;
}

bool MPScanner::isLargeFormatScanner() const
{
    auto service = scanService();
    return service && service->isLargeFormat();
}

bool MPScanner::isAutoCropSupported() const
{
    auto service = scanService();
    return service && service->isAutoCropSupported();
}

bool MPScanner::isBackgroundNoiseRemovalSupported() const
{
    auto service = scanService();
    return service && service->isBackgroundNoiseRemovalSupported();
}

platform::Size MPScanner::minResolutionForScanInfo(const MPScanInfo& info) const
{
    auto service = scanService();
    // A missing input source is passed on as empty text, and it is for the service to answer for
    // it. The limits can differ by source and by duplex, so both go along.
    return service ? service->minResolutionForInputSource(info.inputSourceType().value_or(""), info.duplex()) : platform::Size {};
}

platform::Size MPScanner::minSizeForScanInfo(const MPScanInfo& info) const
{
    auto service = scanService();
    return service ? service->minSizeForInputSource(info.inputSourceType().value_or(""), info.duplex()) : platform::Size {};
}

platform::Size MPScanner::maxSizeForScanInfo(const MPScanInfo& info) const
{
    auto service = scanService();
    return service ? service->maxSizeForInputSource(info.inputSourceType().value_or(""), info.duplex()) : platform::Size {};
}

std::optional<MPScanService::ResolutionList> MPScanner::supportedResolutionsForScanInfo(const MPScanInfo& info) const
{
    auto service = scanService();
    return service ? service->supportedResolutionsForInputSource(info.inputSourceType().value_or(""), info.duplex()) : std::nullopt;
}

bool MPScanner::isOnlyADFInputSource() const
{
    // With no sources known, both this and isOnlyGlassInputSource are false, so one being false
    // does not make the other true. Platen and feeder together give false in both.
    auto sources = inputSources().value_or(MPScanService::StringList {});
    bool platen = std::find(sources.begin(), sources.end(), kMPScanInputSourcePlaten) != sources.end();
    bool adf = std::find(sources.begin(), sources.end(), kMPScanInputSourceAdf) != sources.end();
    return adf && !platen;
}

bool MPScanner::isOnlyGlassInputSource() const
{
    auto sources = inputSources().value_or(MPScanService::StringList {});
    bool platen = std::find(sources.begin(), sources.end(), kMPScanInputSourcePlaten) != sources.end();
    bool adf = std::find(sources.begin(), sources.end(), kMPScanInputSourceAdf) != sources.end();
    return platen && !adf;
}

bool MPScanner::isEqual(const MPScanner& other) const
{
    if (this == &other)
        return true;
    auto mine = scanService();
    auto theirs = other.scanService();
    // Two scanners are equal when their current services are; without a service a scanner equals
    // just itself.
    return mine && theirs && mine->isEqual(*theirs);
}

std::size_t MPScanner::hash() const
{
    auto service = scanService();
    // Follows isEqual in resting on the current service, so the value can change when services
    // come or go; a scanner used as a hash key must keep its service meanwhile.
    return service ? service->hash() : 0;
}

std::shared_ptr<MPScanJob> MPScanner::sharedJob(MPScanJob& job) const
{
    // Delegates receive a shared pointer they may keep, so the job must itself be owned by one.
    return std::static_pointer_cast<MPScanJob>(job.shared_from_this());
}

void MPScanner::jobDidStart(MPScanJob& job)
{
    auto shared = sharedJob(job);
    m_delegatesHolder.makeDelegatesPerform([&](MPScannerDelegate& delegate) { delegate.scannerJobDidStart(*this, shared); });
}

void MPScanner::jobDidReceiveData(MPScanJob& job, const platform::Data& data)
{
    // The shared pointer also keeps the job alive while the delegates run, should one of them drop
    // the last other reference.
    auto shared = sharedJob(job);
    m_delegatesHolder.makeDelegatesPerform([&](MPScannerDelegate& delegate) { delegate.scannerJobDidReceiveData(*this, shared, data); });
}

void MPScanner::jobStateDidChange(MPScanJob& job, const platform::Value& state)
{
    auto shared = sharedJob(job);
    m_delegatesHolder.makeDelegatesPerform([&](MPScannerDelegate& delegate) { delegate.scannerJobStateDidChange(*this, shared, state); });
}

void MPScanner::jobDidComplete(MPScanJob& job, const platform::Value& state)
{
    auto shared = sharedJob(job);
    // The shared pointer is taken first, so detaching cannot end the job here. The scanner leaves
    // before telling its delegates, so one that starts a new job in the callback finds the
    // finished one already detached.
    job.removeDelegate(this);
    m_delegatesHolder.makeDelegatesPerform([&](MPScannerDelegate& delegate) { delegate.scannerJobDidComplete(*this, shared, state); });
}
