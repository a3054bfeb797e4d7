/*
 * Drives one scan as a chain of requests in which m_action names the step whose answer is awaited.
 * Status, buffer path, buffer update, job path and job creation follow one another in
 * TOVAProviderDidReceiveResponse; then a timer polls the job record, and a page that is ready is
 * downloaded before the next poll. Answers are told apart by m_action alone, so a new request may
 * go out once the earlier one is answered or cancelled. Failed requests and downloads pass through
 * handleFailure to completeWithState, which lets one end through.
 */
#include "scanning/tova/MPTOVAScanJob.h"

#include "core/http/GBHTTPRequest.h"
#include "platform/foundation/RunLoop.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanGeometry.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanJobState.h"
#include "scanning/tova/MPTOVAScanResources.h"
#include "scanning/tova/MPTOVAScanService.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAJob.h"

PLATFORM_DEFINE_CLASS(MPTOVAScanJob);

namespace tova_scan_job_detail {

// An absent value matches nothing, so callers need no separate check for a missing field.
bool is(const std::optional<std::string>& value, const char* expected)
{
    return value && *value == expected;
}

} // namespace tova_scan_job_detail

// Timer and delayed completion hold weak pointers, so they do not keep the job alive; they are
// still withdrawn here along with the provider's delegate and the download. sharedSelf() cannot be
// used at this point, because shared_from_this() throws once the last owner is gone.
MPTOVAScanJob::~MPTOVAScanJob()
{
    if (m_waitForJobTimer)
        m_waitForJobTimer->invalidate();
    platform::RunLoop::main()->cancelPerforms(this);
    if (m_TOVAProvider) {
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
    }
    if (m_session)
        m_session->cancelAllTasksAndInvalidate();
}

// Works only while a shared_ptr owns the job, so a job must not be built on the stack or started
// from its own constructor.
std::shared_ptr<MPTOVAScanJob> MPTOVAScanJob::sharedSelf()
{
    return std::static_pointer_cast<MPTOVAScanJob>(shared_from_this());
}

// A status object of another class counts as not loaded, as does a status without a feeder state.
bool MPTOVAScanJob::isADFLoadedWithScannerStatus(const platform::Object& status) const
{
    auto* scanStatus = dynamic_cast<const MPTOVAScanStatus*>(&status);
    return scanStatus && tova_scan_job_detail::is(scanStatus->adfState, "Loaded");
}

// Built afresh from the scan info for the buffer update and again for the job creation. Both
// happen after the status check has resolved the input source, so the printer is sent the resolved
// one. Without scan info the result is an untouched settings object.
std::shared_ptr<MPTOVAScanSettings> MPTOVAScanJob::scanSettings() const
{
    auto settings = std::make_shared<MPTOVAScanSettings>();
    const auto& info = scanInfo();
    if (!info)
        return settings;
    settings->setScanResolution(info->shouldUsePreferredResolutionForScan() ? info->preferredScanResolution() : info->scanResolution());
    settings->setStartPoint(info->startPoint());
    settings->setScannedAreaSize(info->scannedAreaSize());
    settings->setFileFormat(info->fileFormat());
    settings->setCompressionFactor(info->compressionFactor());
    settings->setColorSpace(info->colorSpace());
    settings->setBitDepth(info->bitDepth());
    // An unset source is passed on as an empty value, so the attribute is still assigned.
    settings->setValueForAttribute(info->inputSourceType() ? platform::Value(*info->inputSourceType()) : platform::Value(), "inputSourceType");
    settings->setGrayRendering(info->grayRendering());
    settings->setContentType(info->contentType());
    settings->setNoiseRemoval(info->noiseRemoval());
    settings->setSharpeningLevel(info->sharpeningLevel());
    // The tone map is attached even when the info holds no tone dictionary; its fields then keep
    // their initial values.
    auto toneMap = std::make_shared<MPTOVAScanToneMap>();
    platform::Value tone = info->tone();
    if (tone.isDictionary()) {
        toneMap->gamma = tone[kMPScanToneMapGammaKey];
        toneMap->brightness = tone[kMPScanToneMapBrightnessKey];
        toneMap->contrast = tone[kMPScanToneMapContrastKey];
        toneMap->highlite = tone[kMPScanToneMapHighliteKey];
        toneMap->shadow = tone[kMPScanToneMapShadowKey];
    }
    settings->setToneMap(toneMap);
    return settings;
}

void MPTOVAScanJob::startJobWithScanService(const std::shared_ptr<MPTOVAScanService>& service)
{
    if (!service)
        return;
    // A provider from an earlier start loses its delegate before it is cancelled, so nothing it
    // still reports can be taken for an answer in the new chain.
    if (m_TOVAProvider) {
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
    }
    m_TOVAProvider = MPTOVAProvider::TOVAProviderForService(*service);
    if (m_TOVAProvider)
        m_TOVAProvider->setDelegate(sharedSelf());
    // Sent before the first request, so listeners hear of the start ahead of any state or error.
    notifyJobDidStart();
    retrieveScanStatus();
}

// The action is stored before the request is handed over, because the answer handler reads
// m_action to learn which step has finished. A second call replaces the expected step even if the
// first answer is still on its way.
void MPTOVAScanJob::schedule(Action action, const std::shared_ptr<MPTOVARequest>& request)
{
    m_action = action;
    if (m_TOVAProvider && request)
        m_TOVAProvider->scheduleRequest(request);
}

void MPTOVAScanJob::retrieveScanStatus()
{
    schedule(Action::DidRetrieveScanStatus, MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAScanStatus::staticClass()));
}

// Each case handles the answer to the step it is named after and, while the scan goes on,
// schedules the next one. The request that was answered is not looked at.
void MPTOVAScanJob::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    Action action = m_action;
    auto path = response ? response->resolvedPath() : std::nullopt;
    switch (action) {
    case Action::None:
        return;
    case Action::DidRetrieveScanStatus:
        didRetrieveScanStatus(response);
        return;
    case Action::DidResolveBufferInfoURL:
        if (!path) {
            handleFailure(NSDictionary_MPScanJobExtension::scanJobError(kMPScanJobErrorGeneral));
            return;
        }
        // The settings go to the buffer information first, and the answer is read as the same
        // class because it carries the image size that results from them.
        schedule(Action::DidUpdateScanSettings,
            MPTOVARequest::requestToUpdateObject(scanSettings(), *path, &MPTOVAScanBufferInfo::staticClass()));
        return;
    case Action::DidUpdateScanSettings: {
        auto buffer = response ? response->objectAs<MPTOVAScanBufferInfo>() : nullptr;
        // An answer without buffer information is not treated as a failure: a zero size is
        // reported and the chain goes on.
        platform::Size size = buffer ? buffer->imageSize : platform::Size {};
        notifyJobDidChangeState(platform::Value::dictionary({ { kMPScanJobStateImageSizeKey, MPScanGeometry::stringFromSize(size) } }));
        schedule(Action::DidResolveScanJobInfoURL, MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVAScanJobInfo::staticClass()));
        return;
    }
    case Action::DidResolveScanJobInfoURL:
        if (!path) {
            handleFailure(NSDictionary_MPScanJobExtension::scanJobError(kMPScanJobErrorGeneral));
            return;
        }
        schedule(Action::DidCreateScanJob, MPTOVARequest::requestToCreateObject(scanSettings(), *path));
        return;
    case Action::DidCreateScanJob:
        // The path of the new job is what polling, cancelling and stopping work with from here on;
        // without it there is nothing to ask about, so the scan fails.
        m_jobPath = path;
        if (!m_jobPath) {
            handleFailure(NSDictionary_MPScanJobExtension::scanJobError(kMPScanJobErrorGeneral));
            return;
        }
        setupWaitForJobTimerWithInterval(0);
        return;
    case Action::DidRetrieveScanJobInfo:
        didRetrieveScanJobInfo(response);
        return;
    case Action::DidCancelJob:
        // Cleared before the listeners are told, so a provider error that arrives later is ignored
        // by TOVAProviderDidFailWithError.
        m_action = Action::None;
        notifyJobDidChangeState(platform::Value::dictionary({ { kMPScanJobPrePageStateKey, kMPScanPageStateCanceledByClient } }));
        return;
    case Action::DidStopJob:
        m_action = Action::None;
        completeWithState(platform::Value::dictionary({ { kMPScanJobStateIsCompletedKey, true } }));
        return;
    }
}

// Used by the starting check, before a job exists on the printer. The state that caused the
// refusal travels in the error's user info, for example "Empty" for a feeder without paper, and an
// absent state becomes an empty string.
void MPTOVAScanJob::reportStatusError(int code, const std::optional<std::string>& state)
{
    m_action = Action::None;
    notifyJobDidChangeState(NSDictionary_MPScanJobExtension::stateWithError(NSDictionary_MPScanJobExtension::scanJobError(
        code, platform::Value::dictionary({ { kMPScanJobErrorScannerStateKey, state.value_or("") } }))));
}

void MPTOVAScanJob::didRetrieveScanStatus(const std::shared_ptr<MPTOVAResponse>& response)
{
    using tova_scan_job_detail::is;
    auto status = response ? response->objectAs<MPTOVAScanStatus>() : nullptr;
    // The status asked for after a failure: a jam or another failure.
    // (After a failed download the printer job is already forgotten, so
    // this cannot go by the job path: it would start the scan again.)
    if (m_jobPath || m_completionScheduled) {
        cancelScheduledCompletion();
        // An answer that shows no jam, or cannot be read, gives the general error. Either way it
        // replaces the error saved in m_scheduledCompletion.
        bool jam = status && is(status->adfState, "Jammed");
        completeWithState(NSDictionary_MPScanJobExtension::stateWithError(
            NSDictionary_MPScanJobExtension::scanJobError(jam ? kMPScanJobErrorAdfJam : kMPScanJobErrorGeneral)));
        return;
    }
    if (!status) {
        handleFailure(NSDictionary_MPScanJobExtension::scanJobError(kMPScanJobErrorGeneral));
        return;
    }
    // Must come before the feeder check below, which reads the source from the scan info: a source
    // left to be chosen automatically would not equal the feeder constant there.
    resolveInputSourceIfNeededWithScannerStatus(*status);
    if (status->scannerState && !is(status->scannerState, "Idle")) {
        reportStatusError(kMPScanJobErrorScannerBusy, status->scannerState);
        return;
    }
    // Past the check above the scanner state is either "Idle" or missing. An unlisted feeder state
    // such as "Opened" is therefore a general error with an idle scanner, and a busy error when
    // the scanner state is unknown.
    int fallback = status->scannerState ? kMPScanJobErrorGeneral : kMPScanJobErrorScannerBusy;
    if (scanInfo() && is(scanInfo()->inputSourceType(), kMPScanInputSourceAdf)) {
        std::optional<int> code;
        // The preview test comes first, so a preview from the feeder is refused even when paper is
        // loaded.
        if (scanInfo()->isPreview())
            code = kMPScanJobErrorPreviewFromAdf;
        else if (is(status->adfState, "Loaded"))
            code = std::nullopt;
        else if (is(status->adfState, "Empty"))
            code = kMPScanJobErrorAdfEmpty;
        else if (is(status->adfState, "Jammed"))
            code = kMPScanJobErrorAdfJam;
        else
            code = fallback;
        // The code is reported only if the status names a feeder state; without one the scan goes
        // on.
        if (code && status->adfState) {
            reportStatusError(*code, status->adfState);
            return;
        }
    }
    schedule(Action::DidResolveBufferInfoURL, MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVAScanBufferInfo::staticClass()));
}

// Run by the timer. The path may have been cleared since the timer was set, and then there is no
// record to fetch.
void MPTOVAScanJob::waitForScanJob()
{
    if (!m_jobPath)
        return;
    schedule(Action::DidRetrieveScanJobInfo, MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAScanJobInfo::staticClass(), *m_jobPath));
}

// Reads one record in a fixed order: cancelled by the device, result of the page just downloaded,
// end of the job, next page. A single record can both close one page and offer another, so the
// closing report has to go out before the new page is announced.
void MPTOVAScanJob::didRetrieveScanJobInfo(const std::shared_ptr<MPTOVAResponse>& response)
{
    using tova_scan_job_detail::is;
    auto info = response ? response->objectAs<MPTOVAScanJobInfo>() : nullptr;
    if (!info) {
        handleFailure(NSDictionary_MPScanJobExtension::scanJobError(kMPScanJobErrorGeneral));
        return;
    }
    // Polling stops here and the cancellation goes out as a page state, not as an error or a
    // completion.
    if (info->postScanPage && is(info->postScanPage->pageState, kMPScanPageStateCanceledByDevice)) {
        invalidateTimer();
        m_action = Action::None;
        notifyJobDidChangeState(platform::Value::dictionary({ { kMPScanJobPostPageStateKey, kMPScanPageStateCanceledByDevice } }));
        return;
    }
    // Set when a download begins and cleared here, so the result of a page is reported once, from
    // the first record read after its download. A record without a post-scan page still gives a
    // report, with 0 lines.
    if (m_hasReadyToUploadPage) {
        m_hasReadyToUploadPage = false;
        platform::Value state = platform::Value::dictionary();
        if (info->postScanPage && info->postScanPage->pageState)
            state.set(kMPScanJobPostPageStateKey, *info->postScanPage->pageState);
        state.set(kMPScanJobPostPageTotalLinesKey, info->postScanPage ? info->postScanPage->totalLines : 0L);
        notifyJobDidChangeState(state);
    }
    // No page before scanning means the printer has nothing more to deliver. In a one-page scan
    // the first record offers the page, and the second has just the post-scan page with
    // "UploadCompleted", which is reported above before the job completes here.
    if (!info->preScanPage) {
        completeWithState(platform::Value::dictionary({ { kMPScanJobStateIsCompletedKey, true } }));
        return;
    }
    const auto& page = *info->preScanPage;
    if (is(page.pageState, kMPScanPageStateReadyToUpload)) {
        // No timer is set, so polling rests until setShouldScanNextPage(true) asks for the record
        // again. The page is not announced yet; that happens when the new record is read.
        if (!shouldScanNextPage()) {
            m_waitingToScanNextPage = true;
            return;
        }
        notifyJobDidChangeState(platform::Value::dictionary({ { kMPScanJobPrePageStateKey, kMPScanPageStateReadyToUpload } }));
        auto host = response->resolvedHost();
        std::string url = "http://" + (host ? host->hostString() : std::string());
        // The port is left out when it is the HTTP default. With port 8080 and a page at
        // "/Scan/Jobs/1/Pages/1" the URL ends in ":8080/Scan/Jobs/1/Pages/1".
        if (unsigned port = MPTOVARequestProcessor::HTTPPort(); port != 80)
            url += ':' + std::to_string(port); // a char: GCC 12's -Wrestrict misreads ":" + string
        // A missing or empty path becomes "/", and "Pages/1" becomes "/Pages/1", so host or port
        // and path do not run together.
        std::string path = page.binaryURL.value_or("/");
        if (path.empty() || path.front() != '/')
            path.insert(path.begin(), '/');
        m_hasReadyToUploadPage = true;
        retrieveBinaryDataAtURL(url + path);
        return;
    }
    // A cancelled page does not end the polling; the job completes once a later record has no page
    // before scanning.
    if (is(page.pageState, kMPScanPageStateCanceledByDevice) || is(page.pageState, kMPScanPageStateCanceledByClient))
        notifyJobDidChangeState(platform::Value::dictionary({ { kMPScanJobPrePageStateKey, *page.pageState } }));
    setupWaitForJobTimerWithInterval(kPollInterval);
}

// No poll is pending during the download: the next one is set by didCompleteWithError.
void MPTOVAScanJob::retrieveBinaryDataAtURL(const std::string& url)
{
    // The session of the previous page is closed before its pointer is replaced, so one download
    // at most belongs to the job.
    if (m_session)
        m_session->cancelAllTasksAndInvalidate();
    auto request = GBHTTPRequest::requestWithURL(platform::URL::parse(url));
    m_session = MPURLSession::sessionWithCallBacksQueue(platform::RunLoop::isMainThread() ? platform::RunLoop::main() : nullptr);
    m_session->addDataTaskWithRequest(request, sharedSelf());
}

// Bytes are handed on as they arrive and are not collected here; listeners learn that the page is
// finished from the post-scan state that follows.
void MPTOVAScanJob::didReceiveData(MPURLSession&, const MPURLTaskRef&, const platform::Data& data)
{
    notifyJobDidReceiveData(data);
}

void MPTOVAScanJob::didCompleteWithError(MPURLSession&, const MPURLTaskRef&, const std::optional<platform::Error>& error, bool)
{
    if (error) {
        // NSURLErrorCancelled, which a session reports when its tasks are cancelled. The job
        // cancels sessions itself, so this is not a failure.
        if (error->is("NSURLErrorDomain", -999))
            return;
        m_jobPath.reset();
        handleFailure(NSDictionary_MPScanJobExtension::scanJobErrorWithUnderlyingError(*error));
        return;
    }
    // The next record is read at once, without the poll interval. While a cancel or stop awaits
    // its answer no poll may start, since it would overwrite m_action and the answer would be read
    // as a job record.
    if (m_jobPath && m_action != Action::DidCancelJob && m_action != Action::DidStopJob)
        setupWaitForJobTimerWithInterval(0);
}

void MPTOVAScanJob::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error, const std::shared_ptr<MPTOVARequest>&)
{
    if (m_action == Action::None)
        return;
    handleFailure(NSDictionary_MPScanJobExtension::scanJobErrorWithUnderlyingError(error));
}

// For a feeder scan the error is held back while the status is asked, so that a jam can be named.
// Three outcomes can end the scan: the status answers, the status request fails, or
// kFeederCheckDelay runs out and the saved error is reported.
void MPTOVAScanJob::handleFailure(const platform::Error& error)
{
    if (m_session) {
        m_session->cancelAllTasksAndInvalidate();
        m_session.reset();
    }
    platform::Value state = NSDictionary_MPScanJobExtension::stateWithError(
        error.domain() == kMPScanJobErrorDomain ? error : NSDictionary_MPScanJobExtension::scanJobErrorWithUnderlyingError(error));
    bool adf = scanInfo() && tova_scan_job_detail::is(scanInfo()->inputSourceType(), kMPScanInputSourceAdf);
    // A failure of the status request itself, or a second failure while the check runs, goes
    // straight to the end; otherwise each failed check would start another.
    if (adf && m_action != Action::DidRetrieveScanStatus && !m_completionScheduled) {
        m_completionScheduled = true;
        m_scheduledCompletion = state;
        std::weak_ptr<MPTOVAScanJob> weakSelf = sharedSelf();
        platform::RunLoop::main()->performAfterDelay(scaledInterval(kFeederCheckDelay), this, [weakSelf] {
            if (auto self = weakSelf.lock()) {
                // Cleared first, so completeWithState does not try to withdraw the call that is
                // now running.
                self->m_completionScheduled = false;
                self->completeWithState(self->m_scheduledCompletion);
            }
        });
        retrieveScanStatus();
        return;
    }
    completeWithState(state);
}

void MPTOVAScanJob::cancelScheduledCompletion()
{
    if (!m_completionScheduled)
        return;
    m_completionScheduled = false;
    platform::RunLoop::main()->cancelPerforms(this);
}

void MPTOVAScanJob::completeWithState(const platform::Value& state)
{
    // One end only: a failure while the feeder is checked, or the check's
    // own answer, must not report it again.
    cancelScheduledCompletion();
    if (m_ended)
        return;
    // The job is marked as ended and its path, action and timer are cleared before listeners are
    // told, so a listener that calls back finds a finished job.
    m_ended = true;
    m_jobPath.reset();
    m_action = Action::None;
    invalidateTimer();
    // A failed scan ends with a state that carries the error; the completion call is kept for
    // scans that succeeded.
    if (NSDictionary_MPScanJobExtension::scanJobError(state))
        notifyJobDidChangeState(state);
    else
        notifyJobDidCompleteWithState(state);
}

// Replaces a pending timer, so at most one poll is due. An interval of 0 still goes through the
// timer, which lets the current callback return first.
void MPTOVAScanJob::setupWaitForJobTimerWithInterval(double seconds)
{
    invalidateTimer();
    std::weak_ptr<MPTOVAScanJob> weakSelf = sharedSelf();
    m_waitForJobTimer = platform::Timer::scheduled(scaledInterval(seconds), false, [weakSelf](platform::Timer&) {
        if (auto self = weakSelf.lock())
            self->waitForScanJob();
    });
}

void MPTOVAScanJob::invalidateTimer()
{
    if (m_waitForJobTimer) {
        m_waitForJobTimer->invalidate();
        m_waitForJobTimer.reset();
    }
}

// The pending request and the timer go first, so neither an old answer nor a new poll takes the
// place of the cancel step. With a job path the report waits until the printer has answered the
// update; without one the cancellation is reported at once.
void MPTOVAScanJob::cancel()
{
    if (m_TOVAProvider)
        m_TOVAProvider->cancel();
    invalidateTimer();
    if (m_jobPath) {
        auto record = std::make_shared<MPTOVAJobInfo>();
        record->setJobState("Canceled");
        schedule(Action::DidCancelJob, MPTOVARequest::requestToUpdateObject(record, *m_jobPath, nullptr));
        return;
    }
    notifyJobDidChangeState(platform::Value::dictionary({ { kMPScanJobPrePageStateKey, kMPScanPageStateCanceledByClient } }));
}

// Sends the same "Canceled" record as cancel(). Changing the action afterwards makes the printer's
// answer end the scan as completed, not as cancelled by the client.
void MPTOVAScanJob::stop()
{
    cancel();
    m_action = Action::DidStopJob;
}

void MPTOVAScanJob::setShouldScanNextPage(bool value)
{
    // Read before the base class stores the new value, or the change from off to on could not be
    // seen.
    bool wasOff = !shouldScanNextPage();
    MPScanJob::setShouldScanNextPage(value);
    // Asks again at once only for a page that waits; a job record still on
    // its way is read with the new permission (asking again too would take
    // the same page twice).
    if (value && wasOff && m_jobPath && m_waitingToScanNextPage) {
        m_waitingToScanNextPage = false;
        setupWaitForJobTimerWithInterval(0);
    }
}
