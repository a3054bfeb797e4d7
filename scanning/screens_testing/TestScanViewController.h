#pragma once
// A scan screen for tests: the five variant hooks record their calls, the
// current scanner and device are the ones the test gives, and, like a
// variant's progress display, it finishes the scan when the job ends (or
// at once after a refused feeder preview). RecordingScanDelegate records
// what the screen hands to its task.
// Used on the test's main thread.

#include <memory>
#include <string>
#include <vector>

#include "scanning/screen/MPScanViewController.h"

namespace scan_screens_testing {

class TestScanViewController : public MPScanViewController {
    PLATFORM_CLASS(TestScanViewController, MPScanViewController)
public:
    // Made with the scanner and device the screen is to find current.
    [[nodiscard]] static std::shared_ptr<TestScanViewController> make(std::shared_ptr<MPScanner> scanner,
        std::shared_ptr<MPDevice> device = nullptr);

    void configureScanning() override { calls.push_back("configureScanning"); }
    void changeScanInfo() override { calls.push_back("changeScanInfo"); }
    void finishConfiguration() override { calls.push_back("finishConfiguration"); }
    void onJobDidStart(const std::shared_ptr<MPScanJob>& job) override;
    void onCurrentScannerDidChange() override { calls.push_back("onCurrentScannerDidChange"); }

    void startPreviewScanning() override;
    void scannerJobDidComplete(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Value& state) override;

    [[nodiscard]] long count(const std::string& call) const;

    std::shared_ptr<MPScanner> scanner;
    std::shared_ptr<MPDevice> currentDeviceForTest;
    // Whether the end of a job calls finishScanning, as a progress display does.
    bool finishesWhenJobEnds { true };
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<MPScanJob>> startedJobs;

protected:
    std::shared_ptr<MPScanner> currentScanner() const override { return scanner; }
    std::shared_ptr<MPDevice> currentDevice() const override { return currentDeviceForTest; }
};

class RecordingScanDelegate : public MPScanViewControllerDelegate {
public:
    void scanControllerDidScanPages(MPScanViewController&, const std::vector<std::shared_ptr<MPScanPage>>& pages) override
    {
        deliveries.push_back(pages);
    }
    void scanViewControllerWantDismiss(MPScanViewController&) override { ++dismissRequests; }
    void scanViewControllerWantsNavigateForward(MPScanViewController&) override { ++forwardRequests; }
    bool scanViewControllerCanNavigateForward(MPScanViewController&) override { return canNavigateForward; }
    void scanViewControllerDidStartScanning(MPScanViewController&) override { ++startedScans; }

    std::vector<std::vector<std::shared_ptr<MPScanPage>>> deliveries;
    int dismissRequests { 0 };
    int forwardRequests { 0 };
    int startedScans { 0 };
    bool canNavigateForward { false };
};

} // namespace scan_screens_testing
