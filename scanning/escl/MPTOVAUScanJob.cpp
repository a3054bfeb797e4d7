/*
 * Runs one scan as a chain of asynchronous steps: read the scanner status, find the ScanJobs path,
 * create the job, then fetch pages in a loop. m_action holds the step that is waiting, and
 * perform() uses it to route the provider's next answer. Pages travel separately, through an
 * MPURLSession replaced for every page request. Each page request also arms a one-shot timer that
 * reads the status again, and watchJob() decides from it whether to wait, ask for a page, finish
 * or fail. A step sets m_action before it schedules its request, and the endings stop timers and
 * delayed calls before they notify.
 */
#include "scanning/escl/MPTOVAUScanJob.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "core/http/GBHTTPRequest.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLError.h"
#include "platform/net/URLResponse.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanJobState.h"
#include "scanning/MPScanner.h"
#include "scanning/escl/MPTOVAUScanDocuments.h"
#include "scanning/escl/MPTOVAUScanService.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVAResponse.h"

PLATFORM_DEFINE_CLASS(MPTOVAUScanJob);

namespace escl_scan_job_detail {

// Poll, retry and next-page delays go through this one scale, so they keep their proportions; the
// page request's time-out is not scaled.
double scaled(double seconds)
{
    return MPScanJob::scaledInterval(seconds);
}

constexpr double kPollInterval = 2.0;
constexpr double kNextPageDelay = 0.1;
constexpr double kLongestRetryWait = 16.0;

// An absent value matches nothing, so a state the printer leaves out fails every comparison made
// with this.
bool is(const std::optional<std::string>& value, const char* expected)
{
    return value && *value == expected;
}

// A job's address as a path: an absolute URI gives its path, a bare path
// is taken from the root; escapes are decoded and a trailing '/' dropped.
std::optional<std::string> jobPathOf(std::string_view reference)
{
    // The base only lets a bare path parse as a URL. Its host is never contacted, because just
    // path() is read from the result. It is parsed once and kept.
    static const std::optional<platform::URL> root = platform::URL::parse("http://printer.invalid/");
    if (reference.empty() || !root)
        return std::nullopt;
    auto url = platform::URL::parse(reference, *root);
    if (!url)
        return std::nullopt;
    return url->path();
}

bool isSameJob(const std::string& jobURI, const std::string& jobPath)
{
    // The check on entry matters: two references that both fail to parse give two empty optionals,
    // which would compare equal. An absolute URI whose path is /eSCL/ScanJobs/7/ matches the bare
    // path /eSCL/ScanJobs/7.
    auto entry = jobPathOf(jobURI);
    return entry && entry == jobPathOf(jobPath);
}

} // namespace escl_scan_job_detail

MPTOVAUScanJob::~MPTOVAUScanJob()
{
    if (m_waitForJobTimer)
        m_waitForJobTimer->invalidate();
    platform::RunLoop::main()->cancelPerforms(this);
    if (m_TOVAProvider) {
        // The delegate is cleared before cancel(), so that cancelling cannot call back into an
        // object that is being destroyed.
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
    }
    if (m_session)
        m_session->cancelAllTasksAndInvalidate();
}

std::shared_ptr<MPTOVAUScanJob> MPTOVAUScanJob::sharedSelf()
{
    // shared_from_this() needs an owning shared_ptr and throws without one. The job must therefore
    // be held by a shared_ptr before it is started, since it hands itself out as delegate and
    // makes weak pointers for its timers.
    return std::static_pointer_cast<MPTOVAUScanJob>(shared_from_this());
}

bool MPTOVAUScanJob::isADFLoadedWithScannerStatus(const platform::Object& status) const
{
    // A status object of another type counts as not loaded, and so does a status without a feeder
    // state.
    auto* scannerStatus = dynamic_cast<const MPTOVAUScannerStatus*>(&status);
    return scannerStatus && escl_scan_job_detail::is(scannerStatus->adfState, "ScannerAdfLoaded");
}

double MPTOVAUScanJob::pageRequestTimeout() const
{
    auto scanner = scanInfo() ? scanInfo()->scanner() : nullptr;
    auto service = scanner ? scanner->scanService() : nullptr;
    // With no scan info, scanner or service the shorter time-out applies. The comparison is
    // strict: a height of exactly 10000 still gets 120 s.
    return service && service->maxSize().height > 10000 ? 240.0 : 120.0;
}

void MPTOVAUScanJob::startJobWithScanService(const std::shared_ptr<MPTOVAUScanService>& service)
{
    if (!service)
        return;
    m_version = service->version();
    // On a second start the old provider is detached first, so its late answers are not taken for
    // answers to the new steps.
    if (m_TOVAProvider) {
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
    }
    m_TOVAProvider = MPTOVAProvider::TOVAProviderForService(*service);
    if (m_TOVAProvider)
        m_TOVAProvider->setDelegate(sharedSelf());
    notifyJobDidStart();
    // Set before the request goes out: it sends the first status to handleInitialScannerStatus(),
    // while later ones go to watchJob().
    m_retrievingInitialScannerStatus = true;
    retrieveScannerStatus();
}

void MPTOVAUScanJob::retrieveScannerStatus()
{
    m_action = Action::DidRetrieveScannerStatus;
    if (m_TOVAProvider)
        m_TOVAProvider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAUScannerStatus::staticClass()));
}

void MPTOVAUScanJob::perform(Action action, const std::shared_ptr<MPTOVAResponse>& response)
{
    switch (action) {
    case Action::None:
        return;
    case Action::DidRetrieveScannerStatus:
        didRetrieveScannerStatus(response);
        return;
    case Action::DidResolveScanJobsURL:
        didResolveScanJobsURL(response);
        return;
    case Action::DidCreateScanJob:
        didCreateScanJob(response);
        return;
    case Action::DidCancelJob:
        // Cleared before listeners are told, so a further provider answer falls into the None case
        // and the cancellation is not reported twice.
        m_action = Action::None;
        notifyJobDidChangeState(platform::Value::dictionary({ { kMPScanJobPrePageStateKey, kMPScanPageStateCanceledByClient } }));
        return;
    case Action::DidStopJob:
        m_action = Action::None;
        // Unlike a cancel, which reports a page state, a stop forgets the job's path and reports
        // the job as completed.
        m_jobPath.reset();
        notifyJobDidCompleteWithState(platform::Value::dictionary({ { kMPScanJobStateIsCompletedKey, true } }));
        return;
    }
}

void MPTOVAUScanJob::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    // The handler is chosen by m_action, not by the request that was answered. Code that changes
    // m_action while a request is under way also changes how its answer is read.
    perform(m_action, response);
}

void MPTOVAUScanJob::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error, const std::shared_ptr<MPTOVARequest>& request)
{
    dropSession();
    // A failed DELETE of this job is treated like a successful one, so a cancel or stop still
    // reaches its end when the printer refuses or is gone. The null response is fine because those
    // two branches of perform() do not read it.
    if (request && request->method() == "DELETE" && m_jobPath && request->resourcePath() == m_jobPath) {
        perform(m_action, nullptr);
        return;
    }
    // No step is waiting, so the job has already reported its outcome and this failure must not
    // produce a second one.
    if (m_action == Action::None)
        return;
    m_jobPath.reset();
    invalidateTimer();
    m_retrievingInitialScannerStatus = false;
    completeWithError(NSDictionary_MPScanJobExtension::scanJobErrorWithUnderlyingError(error));
}

void MPTOVAUScanJob::didRetrieveScannerStatus(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto status = response ? response->objectAs<MPTOVAUScannerStatus>() : nullptr;
    if (!status) {
        // An answer without a status document: nothing to decide on.
        if (m_retrievingInitialScannerStatus) {
            m_retrievingInitialScannerStatus = false;
            reportError(kMPScanJobErrorGeneral, {});
        }
        return;
    }
    if (m_retrievingInitialScannerStatus) {
        // Cleared before the status is handled, so that the next status is judged by watchJob().
        m_retrievingInitialScannerStatus = false;
        handleInitialScannerStatus(*status);
    } else {
        watchJob(*status);
    }
}

void MPTOVAUScanJob::handleInitialScannerStatus(const MPTOVAUScannerStatus& status)
{
    using escl_scan_job_detail::is;
    // Has to run before the next line reads the input source, so that the choice between feeder
    // and glass rests on the settled value.
    resolveInputSourceIfNeededWithScannerStatus(status);
    bool adf = scanInfo() && is(scanInfo()->inputSourceType(), kMPScanInputSourceAdf);
    auto withState = [](const std::optional<std::string>& state) {
        return platform::Value::dictionary({ { kMPScanJobErrorScannerStateKey, state.value_or("") } });
    };
    if (adf && scanInfo()->isPreview()) {
        // For a feeder preview, any reported feeder state, even a loaded one, leads to the error.
        // Without one the preview goes ahead, and the Idle check below is not reached.
        if (status.adfState)
            reportError(kMPScanJobErrorPreviewFromAdf, withState(status.adfState));
        else
            resolveScanJobsURL();
        return;
    }
    // A missing scanner state also counts as busy, because is() matches only a present value; the
    // error then carries an empty state string.
    if (!is(status.state, "Idle")) {
        reportError(kMPScanJobErrorScannerBusy, withState(status.state));
        return;
    }
    // The feeder state matters only when scanning from the feeder. A printer that reports none is
    // given the job anyway.
    if (!adf || !status.adfState || is(status.adfState, "ScannerAdfLoaded")) {
        resolveScanJobsURL();
        return;
    }
    // Here the feeder state is present and is not ScannerAdfLoaded. ScannerAdfEmpty and
    // ScannerAdfJam have codes of their own; anything else, such as ScannerAdfProcessing, becomes
    // the general error, with the state text attached.
    int code = is(status.adfState, "ScannerAdfEmpty") ? kMPScanJobErrorAdfEmpty
        : is(status.adfState, "ScannerAdfJam")        ? kMPScanJobErrorAdfJam
                                                      : kMPScanJobErrorGeneral;
    reportError(code, withState(status.adfState));
}

void MPTOVAUScanJob::resolveScanJobsURL()
{
    m_action = Action::DidResolveScanJobsURL;
    if (m_TOVAProvider)
        m_TOVAProvider->scheduleRequest(MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVAUScanJobs::staticClass()));
}

std::shared_ptr<MPTOVAUScanSettings> MPTOVAUScanJob::composeScanSettings() const
{
    auto settings = MPTOVAUScanSettings::initWithVersion(m_version);
    const auto& info = scanInfo();
    // Without scan info the settings hold just the version. A null result makes
    // didResolveScanJobsURL() end the job with an error.
    if (!settings || !info)
        return settings;
    settings->setScanResolution(info->shouldUsePreferredResolutionForScan() ? info->preferredScanResolution() : info->scanResolution());
    settings->setDetectScanAreaAutomatically(info->detectScanAreaAutomatically());
    settings->setStartPoint(info->startPoint());
    settings->setScannedAreaSize(info->scannedAreaSize());
    settings->setFileFormat(info->fileFormat());
    settings->setCompressionFactor(info->compressionFactor());
    settings->setColorSpace(info->colorSpace());
    settings->setBitDepth(info->bitDepth());
    // A scan without an input source passes an empty Value here rather than skipping the
    // attribute.
    settings->setValueForAttribute(info->inputSourceType() ? platform::Value(*info->inputSourceType()) : platform::Value(), "inputSourceType");
    settings->setGrayRendering(info->grayRendering());
    settings->setContentType(info->contentType());
    settings->setNoiseRemoval(info->noiseRemoval());
    settings->setBackgroundNoiseRemoval(info->backgroundNoiseRemoval());
    settings->setSharpeningLevel(info->sharpeningLevel());
    settings->setAutoDeskew(info->autoDeskew());
    return settings;
}

void MPTOVAUScanJob::didResolveScanJobsURL(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto path = response ? response->resolvedPath() : std::nullopt;
    auto settings = composeScanSettings();
    if (!path || !settings) {
        m_action = Action::None;
        completeWithError(NSDictionary_MPScanJobExtension::scanJobError(kMPScanJobErrorGeneral));
        return;
    }
    // cancel() also reads this value: together with an empty m_jobPath it means the creation is
    // still unanswered.
    m_action = Action::DidCreateScanJob;
    if (m_TOVAProvider)
        m_TOVAProvider->scheduleRequest(MPTOVARequest::requestToCreateObject(settings, *path));
}

void MPTOVAUScanJob::didCreateScanJob(const std::shared_ptr<MPTOVAResponse>& response)
{
    m_jobPath = response ? response->resolvedPath() : std::nullopt;
    m_jobHost = response ? response->resolvedHost() : nullptr;
    if (m_jobIsCanceled) {
        // A cancel that came during creation was only noted, and can be carried out now that the
        // path is known. m_action must leave DidCreateScanJob first: if the answer brought no
        // path, cancel() would otherwise just note the request again and return.
        m_action = Action::None;
        cancel();
        return;
    }
    // The page URL is built from both the host and the path, so one without the other is no use.
    if (!m_jobPath || !m_jobHost) {
        m_action = Action::None;
        m_jobPath.reset();
        completeWithError(NSDictionary_MPScanJobExtension::scanJobError(kMPScanJobErrorGeneral));
        return;
    }
    retrieveNextDocument();
}

void MPTOVAUScanJob::retrieveNextDocument()
{
    // The flag is true from the request until a 2xx answer or a failure. Delayed calls and the
    // status watch can both ask for a page, and this drops the surplus calls instead of restarting
    // the request.
    if (m_startToReceivePage || !m_jobPath || !m_jobHost)
        return;
    m_startToReceivePage = true;
    m_pageAnswerAccepted = false;
    dropSession();
    double timeout = pageRequestTimeout();
    std::string url = "http://" + m_jobHost->hostString();
    if (unsigned port = MPTOVARequestProcessor::HTTPPort(); port != 80)
        url += ':' + std::to_string(port); // a char: GCC 12's -Wrestrict misreads ":" + string
    std::string path = *m_jobPath;
    // The empty check comes first because front() needs a character, and afterwards back() is sure
    // to have one. So eSCL/ScanJobs/7 becomes /eSCL/ScanJobs/7/ before NextDocument is added, and
    // an empty path gives /NextDocument.
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    if (path.back() != '/')
        path += '/';
    url += path + "NextDocument";
    auto request = GBHTTPRequest::requestWithURL(platform::URL::parse(url), "GET", timeout);
    m_session = MPURLSession::sessionWithTimeoutInterval(timeout,
        platform::RunLoop::isMainThread() ? platform::RunLoop::main() : nullptr);
    m_session->addDataTaskWithRequest(request, sharedSelf());
    // The page may take long or never come, so the status is looked at while the request is still
    // open.
    setupWaitForJobTimerWithInterval(escl_scan_job_detail::kPollInterval);
}

void MPTOVAUScanJob::requestNextDocumentAfter(double seconds)
{
    std::weak_ptr<MPTOVAUScanJob> weakSelf = sharedSelf();
    // The call is registered under this, which lets cancelPerforms(this) withdraw it, and the weak
    // pointer keeps a waiting call from holding the job alive.
    platform::RunLoop::main()->performAfterDelay(escl_scan_job_detail::scaled(seconds), this, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->retrieveNextDocument();
    });
}

void MPTOVAUScanJob::didReceiveResponse(MPURLSession&, const MPURLTaskRef&, const std::shared_ptr<platform::URLResponse>& response,
    std::function<void(platform::URLSessionResponseDisposition)> completion)
{
    auto http = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
    // An answer that is not HTTP gets status 0 and is therefore not accepted as a page.
    int status = http ? http->statusCode() : 0;
    if (status >= 200 && status <= 299) {
        m_pageAnswerAccepted = true;
        m_pageHasData = false;
        // A page was granted, so the count of refusals in a row starts again from zero.
        m_serviceUnavailableRetries = 0;
        notifyJobDidChangeState(platform::Value::dictionary({ { kMPScanJobPrePageStateKey, kMPScanPageStateReadyToUpload } }));
        m_startToReceivePage = false;
    }
    // Refusals are allowed to continue as well; didReceiveData() discards their bodies.
    completion(platform::URLSessionResponseDisposition::Allow);
}

void MPTOVAUScanJob::didReceiveData(MPURLSession&, const MPURLTaskRef&, const platform::Data& data)
{
    // The body of a refusal (404, 410, 503 …) is no page.
    if (!m_pageAnswerAccepted)
        return;
    // Once set, the flag stays set for the page, so an empty chunk after real data does not undo
    // it.
    m_pageHasData = m_pageHasData || !data.empty();
    notifyJobDidReceiveData(data);
}

void MPTOVAUScanJob::didCompleteWithError(MPURLSession&, const MPURLTaskRef&, const std::optional<platform::Error>& error, bool)
{
    m_pageAnswerAccepted = false;
    if (error) {
        handleSessionDidFailWithError(*error);
        return;
    }
    // While a cancel or stop waits for its DELETE, or once the path is gone, a finished transfer
    // must not lead to another page request.
    if (m_jobPath && m_action != Action::DidCancelJob && m_action != Action::DidStopJob)
        handleSessionDidFinishLoading();
}

void MPTOVAUScanJob::handleSessionDidFinishLoading()
{
    // An empty 2xx answer does not count as a page. The count matters in watchJob(), where a
    // completed job with zero pages is a failure.
    if (m_pageHasData)
        ++m_pagesReceived;
    m_pageHasData = false;
    notifyJobDidChangeState(platform::Value::dictionary({ { kMPScanJobPostPageStateKey, kMPScanPageStateUploadCompleted } }));
    requestNextDocumentAfter(escl_scan_job_detail::kNextPageDelay);
}

void MPTOVAUScanJob::handleSessionDidFailWithError(const platform::Error& error)
{
    m_startToReceivePage = false;
    bool httpStatus = error.domain() == platform::kURLErrorDomain;
    // No document is left, or the job is gone. The status decides which, so it is requested at
    // once, and the timer is stopped to avoid a second request for the same thing.
    if (httpStatus && (error.code() == 404 || error.code() == 410)) {
        m_serviceUnavailableRetries = 0;
        invalidateTimer();
        retrieveScannerStatus();
        return;
    }
    if (httpStatus && error.code() == 503) {
        // The counter is tested before it grows, so ten refusals in a row are waited out and the
        // eleventh ends the job. Unscaled, the waits are 2, 4, 8 and then seven times 16 seconds,
        // 126 in all.
        if (m_serviceUnavailableRetries >= kMaxServiceUnavailableRetries) {
            invalidateTimer();
            platform::RunLoop::main()->cancelPerforms(this);
            if (m_TOVAProvider)
                m_TOVAProvider->cancel();
            m_jobPath.reset();
            completeWithError(NSDictionary_MPScanJobExtension::scanJobErrorWithUnderlyingError(error));
            return;
        }
        // The inner limit keeps the shift small however high the counter goes, and the outer one
        // caps the wait: after three refusals 2 * 8 gives 16, after four 2 * 16 gives 32, cut to
        // 16.
        double wait = std::min(escl_scan_job_detail::kPollInterval * double(1u << std::min(m_serviceUnavailableRetries, 4u)),
            escl_scan_job_detail::kLongestRetryWait);
        ++m_serviceUnavailableRetries;
        requestNextDocumentAfter(wait);
        return;
    }
    // Dropping a session cancels its tasks, so a cancellation is the job's own doing and must not
    // end it as a failure.
    if (error.is(platform::kURLErrorDomain, platform::kURLErrorCancelled))
        return;
    m_jobPath.reset();
    invalidateTimer();
    platform::RunLoop::main()->cancelPerforms(this);
    completeWithError(NSDictionary_MPScanJobExtension::scanJobErrorWithUnderlyingError(error));
}

void MPTOVAUScanJob::setupWaitForJobTimerWithInterval(double seconds)
{
    invalidateTimer();
    std::weak_ptr<MPTOVAUScanJob> weakSelf = sharedSelf();
    // The timer fires once, and watchJob() arms it again while the job is processing. The job owns
    // the timer, so a strong pointer in the callback would form a cycle.
    m_waitForJobTimer = platform::Timer::scheduled(escl_scan_job_detail::scaled(seconds), false, [weakSelf](platform::Timer&) {
        if (auto self = weakSelf.lock())
            self->retrieveScannerStatus();
    });
}

void MPTOVAUScanJob::invalidateTimer()
{
    if (m_waitForJobTimer) {
        m_waitForJobTimer->invalidate();
        m_waitForJobTimer.reset();
    }
}

void MPTOVAUScanJob::dropSession()
{
    if (m_session) {
        m_session->cancelAllTasksAndInvalidate();
        m_session.reset();
    }
}

void MPTOVAUScanJob::watchJob(const MPTOVAUScannerStatus& status)
{
    using escl_scan_job_detail::is;
    if (is(status.state, "Canceled")) {
        notifyJobDidChangeState(platform::Value::dictionary({ { kMPScanJobPostPageStateKey, kMPScanPageStateCanceledByDevice } }));
        return;
    }
    // The status lists the printer's jobs in an order of its own (an older
    // job may come first): only this job's entry counts.
    std::shared_ptr<MPTOVAUScanJobInfo> entry;
    if (status.jobs && m_jobPath) {
        // Entries can be null or lack a URI, so both are checked before the paths are compared.
        auto found = std::find_if(status.jobs->begin(), status.jobs->end(), [&](const auto& candidate) {
            return candidate && candidate->jobURI && escl_scan_job_detail::isSameJob(*candidate->jobURI, *m_jobPath);
        });
        if (found != status.jobs->end())
            entry = *found;
    }
    auto jobStateInfo = [&] {
        return platform::Value::dictionary({ { kMPScanJobErrorScannerJobStateKey, entry ? entry->jobState.value_or("") : "" } });
    };
    // A job the printer no longer lists cannot be followed, so it ends with the general error and
    // an empty job state.
    if (!entry) {
        reportError(kMPScanJobErrorGeneral, jobStateInfo());
        return;
    }
    bool jam = is(status.adfState, "ScannerAdfJam");
    if (is(entry->jobState, "Completed")) {
        if (is(status.state, "Idle")) {
            // The printer is done but the last page is still being transferred. Once it has
            // arrived the next page is requested, and a 404 or 410 to that brings the status back
            // here to finish.
            if (m_session && m_session->isProcessing())
                return;
            if (m_pagesReceived == 0) {
                // The printer ended the job without giving a page: the
                // scan failed, whatever the printer calls it.
                reportError(kMPScanJobErrorGeneral, jobStateInfo());
                return;
            }
            invalidateTimer();
            if (m_TOVAProvider)
                m_TOVAProvider->cancel();
            platform::RunLoop::main()->cancelPerforms(this);
            m_action = Action::None;
            // With the path gone, retrieveNextDocument() returns at once, so a late call cannot
            // reopen the finished job.
            m_jobPath.reset();
            notifyJobDidCompleteWithState(platform::Value::dictionary({ { kMPScanJobStateIsCompletedKey, true } }));
        } else if (is(status.state, "Processing")) {
            // The job is marked completed while the scanner still works, so another page may be
            // ready shortly.
            requestNextDocumentAfter(escl_scan_job_detail::kPollInterval);
        } else if (is(status.state, "Stopped")) {
            reportError(jam ? kMPScanJobErrorAdfJam : kMPScanJobErrorGeneral, jobStateInfo());
        }
        return;
    }
    if (is(entry->jobState, "Canceled")) {
        notifyJobDidChangeState(platform::Value::dictionary({ { kMPScanJobPostPageStateKey, kMPScanPageStateCanceledByDevice } }));
    } else if (is(entry->jobState, "Pending")) {
        // If a page request is already open, the guard in retrieveNextDocument() turns this into a
        // no-op.
        requestNextDocumentAfter(escl_scan_job_detail::kPollInterval);
    } else if (is(entry->jobState, "Aborted")) {
        reportError(jam ? kMPScanJobErrorAdfJam : kMPScanJobErrorGeneral, jobStateInfo());
    } else if (is(entry->jobState, "Processing")) {
        // The page request is left alone here; just the status is read again after the interval.
        setupWaitForJobTimerWithInterval(escl_scan_job_detail::kPollInterval);
    }
}

void MPTOVAUScanJob::reportError(int code, platform::Value userInfo)
{
    // The job ends here: nothing of it may run on.
    invalidateTimer();
    platform::RunLoop::main()->cancelPerforms(this);
    m_action = Action::None;
    // The error goes out as a state change, whereas completeWithError() reports the job's
    // completion.
    notifyJobDidChangeState(NSDictionary_MPScanJobExtension::stateWithError(NSDictionary_MPScanJobExtension::scanJobError(code, std::move(userInfo))));
}

void MPTOVAUScanJob::completeWithError(const platform::Error& error)
{
    m_action = Action::None;
    // The transfer is stopped before listeners hear of the end, so they should get no page bytes
    // after it.
    dropSession();
    notifyJobDidCompleteWithState(NSDictionary_MPScanJobExtension::stateWithError(error));
}

void MPTOVAUScanJob::cancel()
{
    // The printer may be creating the job right now, but its path is not known and it could not be
    // deleted. The wish is noted, and didCreateScanJob() acts on it.
    if (m_action == Action::DidCreateScanJob && !m_jobPath) {
        m_jobIsCanceled = true;
        return;
    }
    invalidateTimer();
    // Has to come before the DELETE is scheduled on the same provider, or it would cancel that
    // request too.
    if (m_TOVAProvider)
        m_TOVAProvider->cancel();
    dropSession();
    platform::RunLoop::main()->cancelPerforms(this);
    if (m_jobPath) {
        m_action = Action::DidCancelJob;
        if (m_TOVAProvider)
            m_TOVAProvider->scheduleRequest(MPTOVARequest::requestToDeleteObjectAtPath(*m_jobPath));
        // Listeners are told when the DELETE is answered or fails, through perform(). Without a
        // job path there is nothing to wait for, and they are told right away below.
        return;
    }
    notifyJobDidChangeState(platform::Value::dictionary({ { kMPScanJobPrePageStateKey, kMPScanPageStateCanceledByClient } }));
}

void MPTOVAUScanJob::stop()
{
    cancel();
    // Must follow cancel(), which sets DidCancelJob when there is a job to delete. Replacing it
    // sends the answer to the same DELETE to the branch that completes the job.
    m_action = Action::DidStopJob;
}
