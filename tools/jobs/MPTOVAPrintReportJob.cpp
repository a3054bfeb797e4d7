/*
 * Runs one printer report as a chain of requests, with m_action holding the member function that
 * takes the next answer. Starting asks the provider for the discovery tree; its arrival leads to
 * the capability read, then to the post that names the report, then to reads of the job path. The
 * response callback hands each answer to the current step, so a step must be set before the
 * request it belongs to is scheduled. The flags, the job path and the error are what callers can
 * query, and they are updated before listeners are notified.
 */
#include "tools/jobs/MPTOVAPrintReportJob.h"

#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAInternalPrint.h"
#include "tova/resources/MPTOVAJob.h"

PLATFORM_DEFINE_CLASS(MPTOVAPrintReportJob);

namespace print_report_job {

// Variables shared by all jobs in the process, read each time a delay is set up, so a change does
// not move a perform that is already queued.
double pollSeconds = 5;
double cancelNoticeSeconds = 5;

// Job state and category texts of the printer's job records.
constexpr const char* kCategoryPrint = "Print";

} // namespace print_report_job

std::shared_ptr<MPTOVAPrintReportJob> MPTOVAPrintReportJob::printReportJobWithPrintReportName(const std::optional<std::string>& name)
{
    if (!name)
        return nullptr;
    return std::make_shared<MPTOVAPrintReportJob>(*name);
}

MPTOVAPrintReportJob::MPTOVAPrintReportJob(std::string printReportName)
    : m_printReportName(std::move(printReportName))
{
}

MPTOVAPrintReportJob::~MPTOVAPrintReportJob()
{
    // Both performs are keyed by the addresses of members, which stop being valid keys once the
    // object is gone. The delegate is cleared before the provider is cancelled so that nothing the
    // cancel sets off reaches a job under destruction.
    if (m_runLoop) {
        m_runLoop->cancelPerforms(&m_waitForJobToken);
        m_runLoop->cancelPerforms(&m_cancelNoticeToken);
    }
    if (m_TOVAProvider) {
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
    }
}

double MPTOVAPrintReportJob::pollInterval() { return print_report_job::pollSeconds; }
double MPTOVAPrintReportJob::cancelNoticeDelay() { return print_report_job::cancelNoticeSeconds; }

void MPTOVAPrintReportJob::setIntervalsForTesting(double pollSeconds, double cancelNoticeSeconds)
{
    print_report_job::pollSeconds = pollSeconds;
    print_report_job::cancelNoticeSeconds = cancelNoticeSeconds;
}

std::shared_ptr<MPTOVAPrintReportJob> MPTOVAPrintReportJob::sharedSelf()
{
    return std::static_pointer_cast<MPTOVAPrintReportJob>(shared_from_this());
}

platform::RunLoop& MPTOVAPrintReportJob::runLoop()
{
    // Falls back to the calling thread's loop, which matters when cancel() comes before any start.
    // stopTimer() and withdrawDelayedCancelNotice() test m_runLoop instead, since without a loop
    // nothing can be queued.
    if (!m_runLoop)
        m_runLoop = platform::RunLoop::current();
    return *m_runLoop;
}

void MPTOVAPrintReportJob::startJobOnDevice(const std::shared_ptr<MPDevice>& device)
{
    m_threadAffinity.check();
    if (!device)
        return;
    m_completed = false;
    m_cancelled = false;
    m_error.reset();
    m_device = device;
    m_runLoop = platform::RunLoop::current();
    // A second start lets go of the earlier provider first, so that its late answers are not fed
    // to the steps of the new run.
    if (m_TOVAProvider) {
        m_TOVAProvider->setDelegate({});
        m_TOVAProvider->cancel();
    }
    m_TOVAProvider = MPTOVAProvider::TOVAProviderForDevice(*device);
    if (!m_TOVAProvider)
        return;
    m_TOVAProvider->setDelegate(std::static_pointer_cast<MPTOVAProviderDelegate>(sharedSelf()));
    // The tree comes back through TOVAProviderDidObtainDiscoveryTree and not through m_action, so
    // no step is set here.
    schedule(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass()));
}

void MPTOVAPrintReportJob::schedule(const std::shared_ptr<MPTOVARequest>& request)
{
    if (m_TOVAProvider)
        m_TOVAProvider->scheduleRequest(request);
}

void MPTOVAPrintReportJob::scheduleFreshRead(const platform::ClassObject& cls, const std::string& path)
{
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(cls, path);
    // Each read must see the printer's state of the moment.
    request->setShouldBypassObjectCache(true);
    schedule(request);
}

void MPTOVAPrintReportJob::notifyState(const char* key, const char* value)
{
    notifyJobStateChanged(platform::Value::dictionary({ { key, value } }));
}

void MPTOVAPrintReportJob::TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider*, const std::shared_ptr<MPTOVADiscoveryTree>& tree)
{
    m_threadAffinity.check();
    m_action = &MPTOVAPrintReportJob::processTOVAInternalPrintCap;
    const platform::ClassObject* capability = tree ? MPTOVAInternalPrintCap::capabilityClassForDiscoveryTree(*tree) : nullptr;
    if (!capability)
        return; // no internal print: no event at all
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(*capability);
    request->setShouldBypassObjectCache(true);
    schedule(request);
}

void MPTOVAPrintReportJob::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    m_threadAffinity.check();
    // The next two lines may drop the last references to this job, for instance when the caller
    // let go of it after a cancel; this one keeps it alive until the step has run.
    auto keep = sharedSelf();
    m_keepAliveForJobRequest.reset();
    // The answer's own step reports the cancel if need be. If the notice stayed queued, a
    // cancelled job that got no path would say "Canceled" twice.
    withdrawDelayedCancelNotice();
    if (m_action)
        (this->*m_action)(response);
}

void MPTOVAPrintReportJob::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>&)
{
    m_threadAffinity.check();
    auto keep = sharedSelf();
    m_keepAliveForJobRequest.reset();
    withdrawDelayedCancelNotice();
    stopTimer();
    // With no path, waitForPrintReportJob() has nothing left to read. The error is stored before
    // the notification so that jobError() already answers inside a listener's callback.
    m_jobPath.reset();
    m_processing = false;
    m_error = error;
    notifyJobStateChanged(platform::Value::dictionary(
        { { "errorInfo", platform::Value(std::static_pointer_cast<platform::Object>(std::make_shared<GBPrintJobErrorInfo>(error))) } }));
}

void MPTOVAPrintReportJob::processTOVAInternalPrintCap(const std::shared_ptr<MPTOVAResponse>& response)
{
    if (m_cancelled)
        return;
    // Set only when the post is about to go out: cancel() combines this flag with the step below
    // to tell that a job request is on its way.
    m_processing = true;
    m_action = &MPTOVAPrintReportJob::processTOVAInternalPrintDyn;
    createInternalPrintDynWithResponce(response);
}

void MPTOVAPrintReportJob::createInternalPrintDynWithResponce(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto capability = response ? response->objectAs<MPTOVAInternalPrintCap>() : nullptr;
    // The conditional yields a temporary optional, whose life the const reference extends to the
    // end of the function.
    const std::optional<std::string>& jobURL = capability ? capability->jobURL() : std::nullopt;
    auto request = std::make_shared<MPTOVAInternalPrintDyn>(printReportName());
    // A capability without a JobUrl cannot take the request: the data-model
    // client fails the empty path like any path it cannot reach.
    schedule(MPTOVARequest::requestToCreateObject(request, jobURL.value_or("")));
}

// Checks the path segment by segment and returns it unchanged. "/InternalPrint/Jobs/1" gives
// "InternalPrint", "Jobs" and "1" and passes; "/InternalPrint/../DevMgmt" stops at its second
// segment; "Jobs/1" fails on its first character.
std::optional<std::string> MPTOVAPrintReportJob::acceptableJobPath(const std::optional<std::string>& path)
{
    if (!path || path->empty() || path->front() != '/')
        return std::nullopt;
    std::size_t start = 1;
    while (start <= path->size()) {
        std::size_t end = path->find('/', start);
        if (end == std::string::npos)
            end = path->size();
        std::string_view segment(path->data() + start, end - start);
        if (segment == "." || segment == "..")
            return std::nullopt;
        start = end + 1;
    }
    return path;
}

void MPTOVAPrintReportJob::processTOVAInternalPrintDyn(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto path = acceptableJobPath(response ? response->resolvedPath() : std::nullopt);
    // Cancelled while the post was on its way, and no job to cancel on the printer: the run ends
    // as "Canceled" and not as "Initiated".
    if (!path && m_cancelled) {
        m_processing = false;
        didCancelJob(nullptr);
        return;
    }
    if (!path) {
        finishWithoutJobPath();
        return;
    }
    // Must come before the step is set. After a late cancel, setJobPath() calls cancel(), which
    // sends the write and sets didCancelJob; the next two lines replace that step and queue a
    // read, so the end is reported from the state the printer gives.
    setJobPath(path);
    m_action = &MPTOVAPrintReportJob::processTOVAJobInfo;
    setupWaitForJobTimerWithInterval(0);
}

void MPTOVAPrintReportJob::finishWithoutJobPath()
{
    // The job counts as completed, yet notifyJobCompleted() is not called, so listeners get only
    // this message.
    m_completed = true;
    m_processing = false;
    notifyState("progressMessage", "Initiated");
}

void MPTOVAPrintReportJob::setJobPath(std::optional<std::string> path)
{
    // Worked out before the move below changes both operands. The path is stored before cancel()
    // runs because cancel() addresses its write to m_jobPath.
    bool cancelOnPrinter = m_cancelled && path && path != m_jobPath;
    m_jobPath = std::move(path);
    // The printer made the job after the user cancelled: cancel it there too.
    if (cancelOnPrinter)
        cancel();
}

void MPTOVAPrintReportJob::stopTimer()
{
    if (m_runLoop)
        m_runLoop->cancelPerforms(&m_waitForJobToken);
}

void MPTOVAPrintReportJob::setupWaitForJobTimerWithInterval(double seconds)
{
    // Withdraws a read that is still queued, so at most one is waiting.
    stopTimer();
    auto self = sharedSelf();
    runLoop().performAfterDelay(seconds, &m_waitForJobToken, [self] { self->waitForPrintReportJob(); });
}

void MPTOVAPrintReportJob::waitForPrintReportJob()
{
    if (m_jobPath)
        scheduleFreshRead(MPTOVAJobInfo::staticClass(), *m_jobPath);
}

void MPTOVAPrintReportJob::processTOVAJobInfo(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto info = response ? response->objectAs<MPTOVAJobInfo>() : nullptr;
    if (!info)
        return; // the cancel write's answer, for one
    if (info->jobCategory() != print_report_job::kCategoryPrint)
        return;
    // A missing state becomes "", which matches no case below; like an unknown state it gives no
    // event and the job is read again.
    const std::string state = info->jobState().value_or("");
    if (state == "Completed") {
        m_completed = true;
        m_processing = false;
        notifyJobCompleted();
        return;
    }
    if (state == "Canceled") {
        m_cancelled = true;
        m_processing = false;
        notifyState("progressMessage", "Canceled");
        return;
    }
    if (state == "Blocked" || state == "ProcessingError")
        notifyState("warningMessage", state.c_str());
    else if (state == "Suspended" || state == "Processing")
        notifyState("progressMessage", state.c_str());
    // The next read is queued from the answer to the last one, so a slow printer is not asked
    // again in the meantime.
    setupWaitForJobTimerWithInterval(pollInterval());
}

void MPTOVAPrintReportJob::cancel()
{
    m_threadAffinity.check();
    m_cancelled = true;
    // A job request already on its way may still make a job on the printer:
    // its answer is awaited, so that job is cancelled there too (setJobPath).
    bool jobRequestOutstanding = m_processing && !m_jobPath && m_action == &MPTOVAPrintReportJob::processTOVAInternalPrintDyn;
    // Cancelling a job request in flight would lose the path in its answer, and with it the means
    // to stop the job on the printer.
    if (m_TOVAProvider && !jobRequestOutstanding)
        m_TOVAProvider->cancel();
    // Its answer must reach the job even when nothing else holds it by then.
    if (jobRequestOutstanding)
        m_keepAliveForJobRequest = sharedSelf();
    stopTimer();
    if (m_jobPath) {
        // Replaces processTOVAJobInfo, so the answer to this write leads to the "Canceled" notice.
        m_action = &MPTOVAPrintReportJob::didCancelJob;
        auto cancelled = std::make_shared<MPTOVAJobInfo>();
        cancelled->setJobState(std::string("Canceled"));
        schedule(MPTOVARequest::requestToUpdateObject(cancelled, *m_jobPath, nullptr));
        return;
    }
    auto self = sharedSelf();
    // A repeated cancel restarts the wait and does not queue a second notice.
    runLoop().cancelPerforms(&m_cancelNoticeToken);
    runLoop().performAfterDelay(cancelNoticeDelay(), &m_cancelNoticeToken, [self] { self->didCancelJob(nullptr); });
}

// Serves both as the step for the cancel write's answer and as a direct call with null, so it must
// not rely on the response.
void MPTOVAPrintReportJob::didCancelJob(const std::shared_ptr<MPTOVAResponse>&)
{
    notifyState("progressMessage", "Canceled");
}

void MPTOVAPrintReportJob::withdrawDelayedCancelNotice()
{
    if (m_runLoop)
        m_runLoop->cancelPerforms(&m_cancelNoticeToken);
}
