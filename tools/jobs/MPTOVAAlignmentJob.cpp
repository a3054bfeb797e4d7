/*
 * Runs a printhead alignment as a chain of steps, with one stored action naming the method that
 * takes the next answer. The chain reads the calibration state, resolves the session path, posts
 * "Printing" and then polls the job; the scan start goes back to the state read and branches to a
 * write of "Scanning". Answers are dispatched by the stored action and not by their request, so a
 * step must set its successor before it schedules anything. Plain job progress is left to the base
 * class.
 */
#include "tools/jobs/MPTOVAAlignmentJob.h"

#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVACalibration.h"
#include "tova/resources/MPTOVAJob.h"

PLATFORM_DEFINE_CLASS(MPTOVAAlignmentJob);

namespace alignment_job {

constexpr const char* kCalibrationManifest = "tova:vqCnxCalibrationManifest";

} // namespace alignment_job

void MPTOVAAlignmentJob::notifyCalibrationState(const char* state)
{
    notifyState("Calibration State", state);
}

void MPTOVAAlignmentJob::TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider*, const std::shared_ptr<MPTOVADiscoveryTree>& tree)
{
    m_threadAffinity.check();
    m_hasCalibration = tree && tree->interfaceForResourceType(std::string_view(alignment_job::kCalibrationManifest));
    if (m_hasCalibration)
        retrieveCalibrationState();
}

void MPTOVAAlignmentJob::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    m_threadAffinity.check();
    // A step may notify listeners or cancel; this keeps the job alive until the step returns, even
    // if its last owner lets go meanwhile.
    auto keep = shared_from_this();
    Step step = action();
    if (!step)
        return;
    // A job read sent before the scan start belongs to the polling, not to
    // the scan start's steps.
    const bool pollAnswer = response && response->objectAs<MPTOVAJobInfo>();
    if (pollAnswer && step != static_cast<Step>(&MPTOVAAlignmentJob::processTOVAJobInfo))
        return;
    (this->*step)(response);
}

void MPTOVAAlignmentJob::retrieveCalibrationState()
{
    setStep(&MPTOVAAlignmentJob::didRetrieveCalibrationState);
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVACalibrationState::staticClass());
    // The state changes while the job runs. A cached answer from the start would hide a later
    // ScanRequested and send the job down the print branch again.
    request->setShouldBypassObjectCache(true);
    schedule(request);
}

void MPTOVAAlignmentJob::processJobWithScanning()
{
    m_threadAffinity.check();
    if (!m_hasCalibration || isStopped())
        return;
    // Polling starts again once the printer took the scan start.
    stopTimer();
    retrieveCalibrationState();
}

void MPTOVAAlignmentJob::didRetrieveCalibrationState(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto state = response ? response->objectAs<MPTOVACalibrationState>() : nullptr;
    const std::string text = state ? state->calibrationState().value_or("") : std::string();
    if (text == kMPTOVACalibrationStatePrinting || text == kMPTOVACalibrationStateScanning) {
        // The printer is busy with a calibration of its own.
        cancel();
        return;
    }
    setProcessing(true);
    // Both branches resolve the same session path; the step set here decides what is done with it.
    // An unreadable state gives an empty text and takes the print branch.
    if (text == kMPTOVACalibrationStateScanRequested)
        setStep(&MPTOVAAlignmentJob::startScanningAlignmentPage);
    else
        setStep(&MPTOVAAlignmentJob::didResolveSessionURL);
    schedule(MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVACalibrationSession::staticClass()));
}

void MPTOVAAlignmentJob::didResolveSessionURL(const std::shared_ptr<MPTOVAResponse>& response)
{
    setStep(&MPTOVAAlignmentJob::didStartJob);
    auto start = std::make_shared<MPTOVACalibrationState>(std::string(kMPTOVACalibrationStatePrinting));
    schedule(MPTOVARequest::requestToCreateObject(start, response ? response->resolvedPath().value_or("") : std::string()));
}

void MPTOVAAlignmentJob::didStartJob(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto path = acceptableJobPath(response ? response->resolvedPath() : std::nullopt);
    if (!path) {
        finishWithoutJobPath();
        return;
    }
    setJobPath(path);
    setStep(&MPTOVAAlignmentJob::processTOVAJobInfo);
    // Cleared for the new job, so that an error state counts as a failure just after this job has
    // itself reported "Printing".
    m_alignmentStarted = false;
    setupWaitForJobTimerWithInterval(0);
}

void MPTOVAAlignmentJob::waitForPrintReportJob()
{
    if (jobPath())
        scheduleFreshRead(MPTOVACalibrationJobInfo::staticClass(), *jobPath());
}

// Handles the calibration states first and passes the rest to the base class. Polls of "Printing"
// and then "ScanError" give CalibrationFailed and a cancel; "ScanError" without an earlier
// "Printing" goes to the base class as a normal poll.
void MPTOVAAlignmentJob::processTOVAJobInfo(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto info = response ? response->objectAs<MPTOVACalibrationJobInfo>() : nullptr;
    if (!info) {
        MPTOVAPrintReportJob::processTOVAJobInfo(response);
        return;
    }
    const std::string calibration = info->calibrationState().value_or("");
    if (!m_alignmentStarted && calibration == kMPTOVACalibrationStatePrinting)
        m_alignmentStarted = true;
    if (calibration == kMPTOVACalibrationStateScanRequested) {
        MPTOVAPrintReportJob::processTOVAJobInfo(response);
        notifyCalibrationState(kMPTOVACalibrationStateScanRequested);
        return;
    }
    if (m_alignmentStarted
        && (calibration == kMPTOVACalibrationStateCalibrationRequired || calibration == kMPTOVACalibrationStateScanError)) {
        setCompleted(true);
        setProcessing(false);
        notifyCalibrationState("CalibrationFailed");
        // CalibrationFailed has already been sent, so listeners know the reason before the job
        // ends. A job the printer reports as completed ends as completed; otherwise it is
        // cancelled.
        if (info->jobState() == "Completed")
            notifyJobCompleted();
        else
            cancel();
        return;
    }
    if (calibration == kMPTOVACalibrationStateScanning)
        notifyCalibrationState(kMPTOVACalibrationStateScanning);
    MPTOVAPrintReportJob::processTOVAJobInfo(response);
}

void MPTOVAAlignmentJob::startScanningAlignmentPage(const std::shared_ptr<MPTOVAResponse>& response)
{
    setStep(&MPTOVAAlignmentJob::didStartScanningAlignmentPage);
    std::string session = response ? response->resolvedPath().value_or("") : std::string();
    auto scan = std::make_shared<MPTOVACalibrationState>(std::string(kMPTOVACalibrationStateScanning));
    schedule(MPTOVARequest::requestToUpdateObject(scan, session + "/1", nullptr));
}

void MPTOVAAlignmentJob::didStartScanningAlignmentPage(const std::shared_ptr<MPTOVAResponse>& response)
{
    // jobPath is tested first because two absent paths would compare equal. If the followed job is
    // "/Calibration/Session/1" and the answer names "/Calibration/Session/8", the job cancels; a
    // match resumes polling at once.
    if (response && jobPath() && response->resolvedPath() == jobPath()) {
        setStep(&MPTOVAAlignmentJob::processTOVAJobInfo);
        setupWaitForJobTimerWithInterval(0);
        return;
    }
    cancel();
}
