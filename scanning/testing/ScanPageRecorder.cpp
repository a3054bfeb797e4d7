/*
 * Turns a job's events into scan pages while the base class logs them. A ready state opens a page,
 * data goes to the newest page, and an upload-completed state synchronises it. Each override calls
 * the base first, so the log also holds events that no page takes.
 */
#include "scanning/testing/ScanPageRecorder.h"

#include "scanning/MPScanInfo.h"
#include "scanning/MPScanJobState.h"

namespace scanning_testing {

void ScanPageRecorder::scannerJobDidReceiveData(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Data& data)
{
    RecordingScannerListener::scannerJobDidReceiveData(scanner, job, data);
    // The newest page stays the target even after its upload completed, until another ready state
    // adds a page.
    if (pages.empty() || !pages.back()->appendScannedData(data))
        strayBytes += data.size();
}

void ScanPageRecorder::scannerJobStateDidChange(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Value& state)
{
    RecordingScannerListener::scannerJobStateDidChange(scanner, job, state);
    using namespace NSDictionary_MPScanJobExtension;
    if (isScanJobPageReadyToUpload(state)) {
        // Page numbers start at 1: with two pages recorded, the next is 3.
        auto page = std::make_shared<MPScanPage>(static_cast<unsigned>(pages.size() + 1));
        if (job && job->scanInfo())
            page->setScanResolution(job->scanInfo()->scanResolution());
        pages.push_back(page);
    } else if (isScanJobPageUploadCompleted(state) && !pages.empty()) {
        pages.back()->synchronize();
    }
}

bool ScanPageRecorder::ended() const
{
    using namespace NSDictionary_MPScanJobExtension;
    if (completed)
        return true;
    // Errors and cancels have no flag of their own, so look for them in the recorded states.
    for (const auto& state : states)
        if (scanJobError(state) || isScanJobCanceledByClient(state) || isScanJobCanceledByDevice(state))
            return true;
    return false;
}

} // namespace scanning_testing
