/*
 * Runs a scan on a WS-Scan device as a chain of requests, each sent from the answer to the one
 * before: scanner status, job creation, images, job summary. m_action holds which answer is
 * awaited, and the provider callbacks use it to pick the next step. Page data comes in on the
 * provider's worker thread and is posted to the job's run loop, while delayed notices run on the
 * main one. Cancelling cuts across the chain and depends on whether the scanner has a job yet; a
 * cancel request keeps this object alive until it is answered.
 */
#include "scanning/wsscan/MPSOAPScanJob.h"

#include <algorithm>
#include <cmath>

#include "scanning/MPScanConstants.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanJobState.h"
#include "scanning/MPScanner.h"
#include "scanning/soap/MPSOAPScanRequests.h"
#include "scanning/soap/MPSOAPScanResponses.h"
#include "scanning/wsscan/MPSOAPScanService.h"

PLATFORM_DEFINE_CLASS(MPSOAPScanJob);

namespace soap_scan_job_detail {

// Numbers the submitted jobs of the process; the first is 1.
std::atomic<int> gJobCounter { 0 };

// Three-hundredths of an inch to the thousandths of the WS-Scan messages.
constexpr float kThousandthsPerScanUnit = 3.3333333f;

// Rounds to whole thousandths, which also hides that the float factor is slightly below 10/3: 2550
// units give about 8499.9998 and so 8500.
double toThousandths(double scanUnits)
{
    return std::round(scanUnits * static_cast<double>(kThousandthsPerScanUnit));
}

// A missing list counts as one without the value, so the colour choice falls through to its
// default.
bool contains(const std::optional<std::vector<std::string>>& list, const char* value)
{
    return list && std::find(list->begin(), list->end(), value) != list->end();
}

// An unset value equals nothing; the comparison is exact, including case.
bool is(const std::optional<std::string>& value, const char* expected)
{
    return value && *value == expected;
}

platform::Value stateWith(const char* key, const char* value)
{
    return platform::Value::dictionary({ { key, value } });
}

} // namespace soap_scan_job_detail

// The delayed calls are keyed by the addresses of members, so they are dropped before those
// members go. The delegate is cleared before cancel(), so that cancelling cannot call back into an
// object that is being destroyed.
MPSOAPScanJob::~MPSOAPScanJob()
{
    cancelDelayedPerforms();
    if (m_SOAPProvider) {
        m_SOAPProvider->setDelegate({});
        m_SOAPProvider->cancel();
        if (m_runLoop)
            m_SOAPProvider->removeFromRunLoop(m_runLoop, platform::kDefaultRunLoopMode);
    }
}

// Needs a shared_ptr that already owns the job, so it must not be called from a constructor or the
// destructor.
std::shared_ptr<MPSOAPScanJob> MPSOAPScanJob::sharedSelf()
{
    return std::static_pointer_cast<MPSOAPScanJob>(shared_from_this());
}

// Counts the creation requests sent, including those that fail later; a job stopped at the status
// check is not in it.
int MPSOAPScanJob::submittedJobCount()
{
    return soap_scan_job_detail::gJobCounter.load();
}

// A status of another class, one without a scan-to part, or an unset paper flag all count as an
// empty feeder.
bool MPSOAPScanJob::isADFLoadedWithScannerStatus(const platform::Object& status) const
{
    auto* scannerStatus = dynamic_cast<const MPSOAPScanScannerStatus*>(&status);
    return scannerStatus && scannerStatus->scanToStatus && scannerStatus->scanToStatus->isPaperInADF().value_or(false);
}

bool MPSOAPScanJob::isFeederJob() const
{
    return scanInfo() && soap_scan_job_detail::is(scanInfo()->inputSourceType(), kMPScanInputSourceAdf);
}

// ---- Start and the scanner's elements

void MPSOAPScanJob::startJobWithScanService(const std::shared_ptr<MPSOAPScanService>& service)
{
    if (!service)
        return;
    // Puts back the state of an earlier start before the first request goes out; an old creation
    // answer would otherwise stand for a job of this run.
    m_action = Action::None;
    m_createScanJobResponse.reset();
    m_canceled->store(false);
    m_shouldSendCancellationRequest = false;
    m_shouldRetrieveNextImageFromADF = false;
    m_scannerConfiguration = service->scannerConfiguration();
    m_service = service;
    if (!m_SOAPProvider)
        setupSOAPProviderForScanService(*service);
    // The start is announced before the provider is checked, so a client sees the start notice
    // first even when the next one is the error.
    notifyJobDidStart();
    if (!m_SOAPProvider) {
        reportError(kMPScanJobErrorGeneral);
        return;
    }
    sendRetrieveScannerStatusRequest();
}

void MPSOAPScanJob::setupSOAPProviderForScanService(const MPSOAPScanService& service)
{
    m_SOAPProvider = MPSOAPScanProvider::initWithIPAddresses(service.IPAddresses(),
        platform::Value::dictionary({ { kMPSOAPTimeoutKey, kRequestTimeout } }));
    if (!m_SOAPProvider)
        return;
    // The loop is remembered because the destructor must take the provider off the same loop it
    // was put on here.
    m_runLoop = platform::RunLoop::current();
    m_SOAPProvider->scheduleInRunLoop(m_runLoop, std::string(platform::kDefaultRunLoopMode));
    m_SOAPProvider->setDelegate(sharedSelf());
}

void MPSOAPScanJob::sendRetrieveScannerStatusRequest()
{
    // Set before the request is scheduled, as the answer is read according to m_action. Used at
    // the start and again by handleFailure() to find out why a feeder page failed.
    m_action = Action::DidRetrieveScanElements;
    m_SOAPProvider->scheduleRequest(std::make_shared<MPSOAPScanGetScannerElementsRequest>(),
        &MPSOAPScanScanElementsResponse::staticClass());
}

void MPSOAPScanJob::didRetrieveScanElements(const std::shared_ptr<MPSOAPScanScanElementsResponse>& response)
{
    using soap_scan_job_detail::is;
    m_scannerStatusResponse = response;
    auto status = response ? response->scannerStatus : nullptr;
    // The same answer serves two purposes, and isScanJobStarted() tells them apart: before the job
    // it decides whether to submit, afterwards it explains a failure.
    if (isScanJobStarted()) {
        // The status check after a failed feeder page: a jam, or the failure.
        reportError(status && is(status->scannerStateReason, "MediaJam") ? kMPScanJobErrorAdfJam : kMPScanJobErrorGeneral);
        return;
    }
    // Has to come before isFeederJob() is asked below, since that reads the input source from the
    // scan info.
    if (status)
        resolveInputSourceIfNeededWithScannerStatus(*status);
    std::optional<std::string> state = status ? status->scannerState : std::nullopt;
    auto withState = [&state] { return platform::Value::dictionary({ { kMPScanJobErrorScannerStateKey, state.value_or("") } }); };
    // A state that is known and not "Idle" stops the job. A missing state does not: the next check
    // submits the job without looking at the feeder.
    if (state && *state != "Idle") {
        reportError(kMPScanJobErrorScannerBusy, withState());
        return;
    }
    if (!isFeederJob() || !state) {
        submitJob();
        return;
    }
    if (scanInfo()->isPreview()) {
        reportError(kMPScanJobErrorPreviewFromAdf, withState());
        return;
    }
    // status needs no null check here, because state has a value only when status was there to
    // supply it.
    if (status->scanToStatus && status->scanToStatus->isPaperInADF().value_or(false)) {
        submitJob();
        return;
    }
    reportError(kMPScanJobErrorAdfEmpty, withState());
}

// ---- Creating the job

std::shared_ptr<MPSOAPScanCreateScanJobRequest> MPSOAPScanJob::createScanJobRequest(int number, const MPScanInfo* info,
    const MPSOAPScanService* service, const MPSOAPScanScannerConfiguration* configuration)
{
    using namespace soap_scan_job_detail;
    auto request = std::make_shared<MPSOAPScanCreateScanJobRequest>();
    request->scanIdentifier = "SOAP Scan Identifier " + std::to_string(number);
    request->destinationToken = "SOAP Dest token " + std::to_string(number);

    // The source defaults to the platen, and the size limits below are asked for that source.
    // Without a service both limits are zero, which brings the scan region down to zero as well.
    std::string source = info && info->inputSourceType() ? *info->inputSourceType() : std::string(kMPScanInputSourcePlaten);
    platform::Size minSize = service ? service->minSizeForInputSource(source, false) : platform::Size {};
    platform::Size maxSize = service ? service->maxSizeForInputSource(source, false) : platform::Size {};
    double minWidth = toThousandths(minSize.width), minHeight = toThousandths(minSize.height);
    double maxWidth = toThousandths(maxSize.width), maxHeight = toThousandths(maxSize.height);
    platform::Size area = info ? info->scannedAreaSize() : platform::Size {};
    platform::Point start = info ? info->startPoint() : platform::Point {};
    // The maximum is applied last and wins over the minimum. With a maximum of 2550 units, or 8500
    // thousandths, an area 3000 units wide becomes 10000 and is cut to 8500.
    double width = std::min(std::max(toThousandths(area.width), minWidth), maxWidth);
    double height = std::min(std::max(toThousandths(area.height), minHeight), maxHeight);
    // Moves the region back rather than shrinking it. With a maximum of 8500 and a width of 7000,
    // a start of 600 units becomes 2000 and is held at 1500; a negative start becomes 0.
    double x = std::max(0.0, std::min(toThousandths(start.x), maxWidth - width));
    double y = std::max(0.0, std::min(toThousandths(start.y), maxHeight - height));

    auto ticket = std::make_shared<MPSOAPScanScanTicket>();
    ticket->jobDescription = std::make_shared<MPSOAPScanJobDescription>();
    ticket->jobDescription->jobName = "SOAPJob";
    ticket->jobDescription->jobOriginatingUserName = "SOAPJob user";
    ticket->jobDescription->jobInformation = "SOAPJob info";

    auto parameters = std::make_shared<MPSOAPScanDocumentParameters>();
    parameters->format = "jfif";
    parameters->compressionQualityFactor = 100;
    parameters->imagesToTransfer = 0;
    parameters->scanInputSource = source == kMPScanInputSourcePlaten ? "Platen" : "ADF";
    parameters->contentType = "Auto";
    parameters->inputSize = std::make_shared<MPSOAPScanDocumentInputSize>();
    parameters->inputSize->inputMediaSize = std::make_shared<MPSOAPScanDimensions>();
    // The media size is the largest area of the source, not the chosen one; the chosen area goes
    // into the scan region of the front side.
    parameters->inputSize->inputMediaSize->width = maxWidth;
    parameters->inputSize->inputMediaSize->height = maxHeight;
    parameters->inputSize->documentSizeAutoDetected = false;
    parameters->exposure = std::make_shared<MPSOAPScanScanExposure>();
    parameters->exposure->autoExposure = true;
    parameters->exposure->exposureSettings = std::make_shared<MPSOAPScanExposureSettings>();

    auto front = std::make_shared<MPSOAPScanMediaSide>();
    front->scanRegion = std::make_shared<MPSOAPScanScanRegion>();
    front->scanRegion->scanRegionXOffset = x;
    front->scanRegion->scanRegionYOffset = y;
    front->scanRegion->scanRegionWidth = width;
    front->scanRegion->scanRegionHeight = height;

    std::optional<std::vector<std::string>> colors;
    if (configuration && configuration->platenInfo && configuration->platenInfo->supportedColorList)
        colors = configuration->platenInfo->supportedColorList->colors;
    // The first supported name in the order of preference wins, so a grey scan on a device that
    // lists "BlackandWhite1" but not "GrayScale8" gets "BlackandWhite1". With no list at all both
    // branches end at "RGB24". Missing scan info takes the grey branch.
    if (info && is(info->colorSpace(), kMPScanColorSpaceColor))
        front->colorProcessing = contains(colors, "RGB24") ? "RGB24" : contains(colors, "RGB48") ? "RGB48" : "RGB24";
    else
        front->colorProcessing = contains(colors, "GrayScale8") ? "GrayScale8" : contains(colors, "BlackandWhite1") ? "BlackandWhite1" : "RGB24";

    platform::Size dpi;
    if (info)
        dpi = info->shouldUsePreferredResolutionForScan() ? info->preferredScanResolution() : info->scanResolution();
    front->resolution = std::make_shared<MPSOAPScanDimensions>();
    // Cuts off a fraction, so 299.7 is sent as 299; without scan info both values are 0.
    front->resolution->width = std::trunc(dpi.width);
    front->resolution->height = std::trunc(dpi.height);
    parameters->mediaSides = std::make_shared<MPSOAPScanMediaSides>();
    parameters->mediaSides->mediaFront = front;

    ticket->documentParameters = parameters;
    ticket->retrieveImageTimeout = 0;
    ticket->scanManufacturingParameters = std::make_shared<MPSOAPScanScanManufacturingParameters>();
    ticket->scanManufacturingParameters->imageProcessingDisabled = false;
    request->scanTicket = ticket;
    return request;
}

void MPSOAPScanJob::submitJob()
{
    // The increment is atomic and its result is used directly, so two jobs submitted at once still
    // get different numbers in their identifiers.
    int number = ++soap_scan_job_detail::gJobCounter;
    auto service = m_service.lock();
    auto request = createScanJobRequest(number, scanInfo().get(), service.get(), m_scannerConfiguration.get());
    m_action = Action::DidCreateScanJob;
    m_SOAPProvider->scheduleRequest(request, &MPSOAPScanCreateScanJobResponse::staticClass());
}

void MPSOAPScanJob::didCreateScanJob(const std::shared_ptr<MPSOAPScanCreateScanJobResponse>& response)
{
    // Stored before the cancel check, because sendCancellationRequest() takes the job ID from it
    // and does nothing without it.
    m_createScanJobResponse = response;
    if (m_shouldSendCancellationRequest) {
        m_shouldSendCancellationRequest = false;
        // This answer beat the delayed notice, which is dropped so that it does not repeat the
        // report made just below.
        platform::RunLoop::main()->cancelPerforms(&m_cancelNoticeKey);
        sendCancellationRequest();
        m_canceled->store(true);
        reportCanceledByClient();
        return;
    }
    sendRetrieveImageRequest();
}

// ---- Pages

void MPSOAPScanJob::sendRetrieveImageRequest()
{
    // Needs the creation answer: both callers, didCreateScanJob() and didRetrieveImage(), run
    // after it has been stored.
    m_action = Action::DidRetrieveImage;
    auto request = std::make_shared<MPSOAPScanRetrieveImageRequest>();
    request->jobId = m_createScanJobResponse->jobID;
    request->jobToken = m_createScanJobResponse->jobToken;

    // The receiver runs on the provider's worker thread: it holds only the
    // cancel flag and posts the events to this job's run loop, where they
    // run before the request's answer, which the provider posts after them.
    std::weak_ptr<MPSOAPScanJob> weakSelf = sharedSelf();
    // A copy of the shared pointer, so the worker thread can read the flag even after the job
    // itself is gone.
    auto canceled = m_canceled;
    auto runLoop = m_runLoop ? m_runLoop : platform::RunLoop::main();
    MPDIMEAttachmentReceiver receiver;
    receiver.begin = [weakSelf, runLoop](const MPDIMEAttachment&) {
        runLoop->perform([weakSelf] {
            if (auto self = weakSelf.lock())
                self->pageDidBegin();
        }, platform::kDefaultRunLoopMode);
    };
    // Refuses data as soon as the flag is set, without waiting for the run loop. Data already
    // posted still has to find an open page: if pageDidBegin() turned the page down or a failure
    // closed it, the data is dropped.
    receiver.data = [weakSelf, runLoop, canceled](const platform::Data& data, const MPDIMEAttachment&) {
        if (canceled->load())
            return false;
        runLoop->perform([weakSelf, data] {
            if (auto self = weakSelf.lock(); self && self->m_pageOpen)
                self->notifyJobDidReceiveData(data);
        }, platform::kDefaultRunLoopMode);
        return true;
    };
    receiver.end = [weakSelf, runLoop](const MPDIMEAttachment&) {
        runLoop->perform([weakSelf] {
            if (auto self = weakSelf.lock())
                self->pageDidEnd();
        }, platform::kDefaultRunLoopMode);
    };
    m_SOAPProvider->addReceiver(std::move(receiver));
    m_SOAPProvider->scheduleRequest(request, &MPSOAPScanRetrieveImageResponse::staticClass());
}

// Opens the page. A page that begins after a cancel or the job's end stays closed, so its data and
// its end are ignored too.
void MPSOAPScanJob::pageDidBegin()
{
    if (m_ended || m_canceled->load())
        return;
    m_pageOpen = true;
    m_pageAwaitingReply = false;
    notifyJobDidChangeState(soap_scan_job_detail::stateWith(kMPScanJobPrePageStateKey, kMPScanPageStateReadyToUpload));
}

void MPSOAPScanJob::pageDidEnd()
{
    // The attachment's end says nothing of whether it came whole: the page
    // is complete only once the reply that carried it has ended well.
    if (m_pageOpen)
        m_pageAwaitingReply = true;
}

// The usual order is begin, data, end, reply, and the reply is what announces the finished page. A
// reply without an attachment leaves both page flags down and announces nothing.
void MPSOAPScanJob::didRetrieveImage(const std::shared_ptr<MPSOAPScanRetrieveImageResponse>&)
{
    if (m_canceled->load())
        return;
    if (m_pageOpen && m_pageAwaitingReply) {
        m_pageOpen = false;
        m_pageAwaitingReply = false;
        notifyJobDidChangeState(soap_scan_job_detail::stateWith(kMPScanJobPostPageStateKey, kMPScanPageStateUploadCompleted));
        // Read again after the notice, so that a job ended during it sends no further request.
        if (m_ended)
            return;
    }
    if (isFeederJob()) {
        // The feeder is asked for pages until a request fails, and this flag lets handleFailure()
        // take that failure for the end of the stack. Three sheets mean four requests: the fourth
        // fails and leads to the job summary.
        m_shouldRetrieveNextImageFromADF = true;
        sendRetrieveImageRequest();
        return;
    }
    if (isScanJobStarted())
        sendGetJobInfoRequest();
}

// ---- The job's end

void MPSOAPScanJob::sendGetJobInfoRequest()
{
    m_action = Action::DidGetJobInfo;
    auto request = std::make_shared<MPSOAPScanGetJobInfoRequest>();
    request->jobId = m_createScanJobResponse ? m_createScanJobResponse->jobID : std::nullopt;
    m_SOAPProvider->scheduleRequest(request, &MPSOAPScanJobSummaryResponse::staticClass());
}

// Decides how the job ended once no more images are expected. A feeder that stopped because of a
// jam also gets here, as its failed request looked like the end of the stack; the "Aborted" state
// then turns it into an error.
void MPSOAPScanJob::didGetJobInfo(const std::shared_ptr<MPSOAPScanJobSummaryResponse>& response)
{
    using soap_scan_job_detail::is;
    m_action = Action::None;
    const auto& state = response->jobState;
    const auto& reason = response->jobStateReason;
    if (is(state, "Aborted")) {
        reportError(is(reason, "MediaJam") || is(reason, "InternalStorageFull") ? kMPScanJobErrorAdfJam : kMPScanJobErrorGeneral);
        return;
    }
    // Set before the notices go out, so that a cancel() made in response finds the job ended and
    // returns.
    m_ended = true;
    if (is(state, "Canceled") && is(reason, "JobCanceledAtDevice")) {
        notifyJobDidChangeState(soap_scan_job_detail::stateWith(kMPScanJobPostPageStateKey, kMPScanPageStateCanceledByDevice));
        return;
    }
    notifyJobDidCompleteWithState(platform::Value::dictionary({ { kMPScanJobStateIsCompletedKey, true } }));
}

// Sorts an answer by what was asked and by the state of the job. The order of the checks matters:
// the answer to a cancel request is recognised by its request, since sendCancellationRequest()
// leaves m_action as it was, and it must release the object even when the job has been cancelled
// or ended.
void MPSOAPScanJob::SOAPProviderDidReceiveResponse(MPSOAPProvider*, const std::shared_ptr<platform::Object>& response,
    const std::shared_ptr<const MPSOAPObject>& request)
{
    if (std::dynamic_pointer_cast<const MPSOAPScanCancelJobRequest>(request)) {
        reportCanceledByClient();
        releaseKeepAlive();
        return;
    }
    if (m_canceled->load()) {
        auto created = std::dynamic_pointer_cast<MPSOAPScanCreateScanJobResponse>(response);
        // m_action still shows that the creation answer was awaited, and m_cancellationSent keeps
        // a second cancel request from going out.
        if (m_action == Action::DidCreateScanJob && created && !m_cancellationSent) {
            // The creation answer after the cancel notice: the job exists on
            // the scanner now and must not stay there.
            m_createScanJobResponse = created;
            sendCancellationRequest();
            return;
        }
        reportCanceledByClient();
        return;
    }
    if (m_ended)
        return;
    // An answer that is not the expected message (none, or another) is a
    // broken reply, never a success.
    auto broken = [this] { handleFailure(NSDictionary_MPScanJobExtension::scanJobError(kMPScanJobErrorGeneral)); };
    switch (m_action) {
    case Action::None:
        // No answer is awaited, so a late one is dropped without an error.
        return;
    case Action::DidRetrieveScanElements:
        if (auto elements = std::dynamic_pointer_cast<MPSOAPScanScanElementsResponse>(response))
            return didRetrieveScanElements(elements);
        return broken();
    case Action::DidCreateScanJob:
        if (auto created = std::dynamic_pointer_cast<MPSOAPScanCreateScanJobResponse>(response))
            return didCreateScanJob(created);
        return broken();
    case Action::DidRetrieveImage:
        if (auto image = std::dynamic_pointer_cast<MPSOAPScanRetrieveImageResponse>(response))
            return didRetrieveImage(image);
        return broken();
    case Action::DidGetJobInfo:
        if (auto summary = std::dynamic_pointer_cast<MPSOAPScanJobSummaryResponse>(response))
            return didGetJobInfo(summary);
        return broken();
    }
}

void MPSOAPScanJob::SOAPProviderDidFailWithError(MPSOAPProvider*, const platform::Error& error,
    const std::shared_ptr<const MPSOAPObject>& request)
{
    // A failed cancel request is reported like an answered one: the client gets its cancel notice
    // and the object is released either way.
    if (std::dynamic_pointer_cast<const MPSOAPScanCancelJobRequest>(request)) {
        reportCanceledByClient();
        releaseKeepAlive();
        return;
    }
    if (m_action == Action::DidCreateScanJob && (m_shouldSendCancellationRequest || m_canceled->load())) {
        // The creation failed after a cancel: no job on the scanner.
        m_shouldSendCancellationRequest = false;
        platform::RunLoop::main()->cancelPerforms(&m_cancelNoticeKey);
        m_action = Action::None;
        m_canceled->store(true);
        reportCanceledByClient();
        releaseKeepAlive();
        return;
    }
    // Requests that fail after a cancel give the cancel notice, not an error.
    if (m_canceled->load()) {
        reportCanceledByClient();
        return;
    }
    if (m_ended)
        return;
    handleFailure(NSDictionary_MPScanJobExtension::scanJobErrorWithUnderlyingError(error));
}

// Sorts a failure into three outcomes: the normal end of the feeder, a failure worth a status
// check to find its cause, or an error reported at once.
void MPSOAPScanJob::handleFailure(const platform::Error& error)
{
    bool pageCut = m_pageOpen;
    m_pageOpen = false;
    m_pageAwaitingReply = false;
    // pageCut was read before the flags were cleared, because it separates the two cases: a
    // failure between pages means the feeder is empty, one inside an open page means that page was
    // lost.
    if (m_shouldRetrieveNextImageFromADF && !pageCut) {
        // The feeder has no further page.
        m_shouldRetrieveNextImageFromADF = false;
        sendGetJobInfoRequest();
        return;
    }
    m_shouldRetrieveNextImageFromADF = false;
    if (m_statusCheckedAfterFailure) {
        // The status check itself failed: its error goes out now, once.
        reportError(m_pendingError.value_or(error));
        // Reports the first failure, kept in m_pendingError, rather than that of the status check,
        // which would hide the cause.
        return;
    }
    if (isFeederJob() && isScanJobStarted()) {
        // Allows one status check, so a failing check cannot start another. The answer goes to
        // didRetrieveScanElements(), which tells a jam from a general failure.
        m_statusCheckedAfterFailure = true;
        m_pendingError = error;
        sendRetrieveScannerStatusRequest();
        std::weak_ptr<MPSOAPScanJob> weakSelf = sharedSelf();
        // Covers a status check that brings no answer in time: the stored error is then reported
        // anyway. An earlier report clears both this call and the stored error.
        platform::RunLoop::main()->performAfterDelay(MPScanJob::scaledInterval(kStatusCheckDelay), &m_errorDelayKey, [weakSelf] {
            if (auto self = weakSelf.lock(); self && self->m_pendingError)
                self->reportError(*self->m_pendingError);
        });
        return;
    }
    reportError(error);
}

// ---- Cancel

void MPSOAPScanJob::cancel()
{
    // What a cancel does depends on how far the job has come: with a job on the scanner it sends a
    // request, with the creation under way it waits for the job ID, and before that it just stops
    // and reports.
    if (m_ended)
        return;
    if (isScanJobStarted()) {
        // Raised first, so the worker thread refuses further data at once. The client is told when
        // the cancel request is answered or fails.
        m_canceled->store(true);
        if (!m_cancellationSent)
            sendCancellationRequest();
        return;
    }
    if (m_action == Action::DidCreateScanJob) {
        if (m_shouldSendCancellationRequest || m_canceled->load())
            return;
        // There is no job ID to cancel with yet, so the wish is noted and didCreateScanJob() acts
        // on it. If the answer takes longer than the delay, the client gets its notice first and
        // the scanner's job is cancelled when the answer comes.
        m_shouldSendCancellationRequest = true;
        // Until the creation answer (or failure) the scanner may get a job
        // that only this object can cancel.
        m_keepAlive = sharedSelf();
        std::weak_ptr<MPSOAPScanJob> weakSelf = sharedSelf();
        platform::RunLoop::main()->performAfterDelay(MPScanJob::scaledInterval(kCancelNoticeDelay), &m_cancelNoticeKey, [weakSelf] {
            if (auto self = weakSelf.lock())
                self->notifyClientCancellation();
        });
        return;
    }
    m_canceled->store(true);
    m_shouldSendCancellationRequest = false;
    m_action = Action::None;
    platform::RunLoop::main()->cancelPerforms(&m_errorDelayKey);
    reportCanceledByClient();
}

// Raising the flag sends the late creation answer down the cancelled path of the response
// callback, where the job it names is cancelled on the scanner.
void MPSOAPScanJob::notifyClientCancellation()
{
    m_canceled->store(true);
    reportCanceledByClient();
}

void MPSOAPScanJob::sendCancellationRequest()
{
    if (!m_SOAPProvider || !m_createScanJobResponse)
        return;
    m_cancellationSent = true;
    platform::RunLoop::main()->cancelPerforms(&m_errorDelayKey);
    auto request = std::make_shared<MPSOAPScanCancelJobRequest>();
    request->jobId = m_createScanJobResponse->jobID;
    // Comes before the new request is scheduled, so that it stops the earlier ones and not the
    // cancel request itself.
    m_SOAPProvider->cancel();
    // Whoever drops the job meanwhile, it lives until the scanner answers.
    m_keepAlive = sharedSelf();
    m_SOAPProvider->scheduleRequest(request, &MPSOAPScanCancelJobResponse::staticClass());
}

// Moving the reference out empties the member, so a second call does nothing. The posted closure
// has no work of its own: it holds the object until the main loop has run it, when the callback
// that got here has returned.
void MPSOAPScanJob::releaseKeepAlive()
{
    // The last owner may be this very reference: drop it on a later turn.
    if (auto keep = std::move(m_keepAlive))
        platform::RunLoop::main()->perform([keep] { });
}

// ---- Reports

void MPSOAPScanJob::reportCanceledByClient()
{
    // Sent under the pre-page key even if a page was under way, whereas a cancel at the device
    // comes under the post-page key.
    notifyJobDidChangeState(soap_scan_job_detail::stateWith(kMPScanJobPrePageStateKey, kMPScanPageStateCanceledByClient));
}

void MPSOAPScanJob::reportError(int code, platform::Value userInfo)
{
    reportError(NSDictionary_MPScanJobExtension::scanJobError(code, std::move(userInfo)));
}

// Takes the error by value, because the delayed call in handleFailure() passes the content of
// m_pendingError, which is reset here before the error is used.
void MPSOAPScanJob::reportError(platform::Error error)
{
    cancelDelayedPerforms();
    m_pendingError.reset();
    m_action = Action::None;
    // Set before the notice, so answers and failures that arrive later are ignored.
    m_ended = true;
    notifyJobDidChangeState(NSDictionary_MPScanJobExtension::stateWithError(error));
}

// Both calls were put on the main run loop, so they are removed from there and not from m_runLoop.
void MPSOAPScanJob::cancelDelayedPerforms()
{
    platform::RunLoop::main()->cancelPerforms(&m_errorDelayKey);
    platform::RunLoop::main()->cancelPerforms(&m_cancelNoticeKey);
}
