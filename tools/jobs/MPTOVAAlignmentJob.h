#pragma once
// Printhead alignment as a report job driven through the printer's
// calibration resources: the calibration state is read (a calibration
// already running cancels this one), "Printing" is posted to the
// calibration session, and the job the printer names is followed like a
// report job. When the printer asks for the sheet to be scanned
// ("ScanRequested"), listeners get {"Calibration State": "ScanRequested"};
// processJobWithScanning (the user put the sheet on the glass) writes
// "Scanning" to "<session>/1". "CalibrationRequired" or "ScanError" after
// the printer printed this job's sheet ends it with
// {"Calibration State": "CalibrationFailed"}. While the scan start runs,
// polling pauses, and a job read already on its way is not taken for an
// answer of the scan start.
//
// Threads as MPTOVAPrintReportJob.

#include <memory>
#include <string>

#include "tools/jobs/MPTOVAPrintReportJob.h"

class MPTOVAAlignmentJob : public MPTOVAPrintReportJob {
    PLATFORM_CLASS(MPTOVAAlignmentJob, MPTOVAPrintReportJob)
public:
    static constexpr const char* kAlignmentPage = "alignmentPage";

    MPTOVAAlignmentJob() : MPTOVAPrintReportJob(kAlignmentPage) { }

    std::string printReportName() const override { return kAlignmentPage; }
    bool isAlignmentStarted() const { return m_alignmentStarted; }
    // The sheet lies on the scanner glass.
    void processJobWithScanning();

    void TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider, const std::shared_ptr<MPTOVADiscoveryTree>& tree) override;
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;

protected:
    void retrieveCalibrationState();
    void didRetrieveCalibrationState(const std::shared_ptr<MPTOVAResponse>& response);
    void didResolveSessionURL(const std::shared_ptr<MPTOVAResponse>& response);
    void didStartJob(const std::shared_ptr<MPTOVAResponse>& response);
    void startScanningAlignmentPage(const std::shared_ptr<MPTOVAResponse>& response);
    void didStartScanningAlignmentPage(const std::shared_ptr<MPTOVAResponse>& response);
    void waitForPrintReportJob() override;
    void processTOVAJobInfo(const std::shared_ptr<MPTOVAResponse>& response) override;

private:
    void setStep(void (MPTOVAAlignmentJob::*step)(const std::shared_ptr<MPTOVAResponse>&))
    {
        setAction(static_cast<Step>(step));
    }
    void notifyCalibrationState(const char* state);

    bool m_alignmentStarted { false };
    bool m_hasCalibration { false };
};
