/*
 * Drives the real scan screen with the test's own scanner and device, appending hook calls to one
 * ordered list. The overrides run the base behaviour first, then record and, if
 * finishesWhenJobEnds is set, end the scan.
 */
#include "scanning/screens_testing/TestScanViewController.h"

#include <algorithm>

namespace scan_screens_testing {

PLATFORM_DEFINE_CLASS(TestScanViewController);

std::shared_ptr<TestScanViewController> TestScanViewController::make(std::shared_ptr<MPScanner> scanner,
    std::shared_ptr<MPDevice> device)
{
    auto screen = std::make_shared<TestScanViewController>();
    // Both are set before initWithNibName, so currentScanner() and currentDevice() already answer
    // with the test's objects during initialisation.
    screen->scanner = std::move(scanner);
    screen->currentDeviceForTest = std::move(device);
    screen->initWithNibName();
    return screen;
}

void TestScanViewController::onJobDidStart(const std::shared_ptr<MPScanJob>& job)
{
    calls.push_back("onJobDidStart");
    startedJobs.push_back(job);
}

void TestScanViewController::startPreviewScanning()
{
    // Read before the base call: only a change from idle to busy means this call began the
    // preview, so a scan already running is neither logged as refused nor finished here.
    const bool wasBusy = isBusy();
    MPScanViewController::startPreviewScanning();
    // A variant shows its feeder message, then finishes.
    if (!wasBusy && isBusy() && scanInfo()->inputSourceType() == std::string("Adf")) {
        calls.push_back("feederPreviewRefused");
        if (finishesWhenJobEnds)
            finishScanning();
    }
}

void TestScanViewController::scannerJobDidComplete(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Value& state)
{
    MPScanViewController::scannerJobDidComplete(scanner, job, state);
    calls.push_back("jobDidComplete");
    if (finishesWhenJobEnds)
        finishScanning();
}

long TestScanViewController::count(const std::string& call) const
{
    return std::count(calls.begin(), calls.end(), call);
}

} // namespace scan_screens_testing
