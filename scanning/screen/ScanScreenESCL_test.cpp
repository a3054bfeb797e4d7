// The scan screen against a real eSCL exchange: the printer simulator
// serves the eSCL resources, the screen's scan goes out as the job's
// settings document, and the pages come back to the task.

#include <algorithm>

#include <gtest/gtest.h>

#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "scanning/MPScanConstants.h"
#include "scanning/escl/MPTOVAUScanJob.h"
#include "scanning/escl/MPTOVAUScanService.h"
#include "scanning/screens_testing/TestScanViewController.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "tova/MPTOVARequestProcessor.h"

namespace scan_screen_escl_test {

using testsupport::PrinterSimulator;


// The simulator is started once and shared by the suite, while the scan service belongs to a
// single pass. State left on the simulator would reach the next pass, which is why SetUp() resets
// it.
class ScanScreenESCL : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        printer = new PrinterSimulator();
        ASSERT_TRUE(printer->start());
        // Set after start(), when the simulator is running and has its port. The setting is
        // static, so it holds for the requests of the whole suite.
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
        MPTOVAUScanJob::setTimeScaleForTesting(0.05);
    }
    static void TearDownTestSuite()
    {
        MPTOVAUScanJob::setTimeScaleForTesting(1);
        delete printer;
        printer = nullptr;
    }
    void SetUp() override
    {
        // The order matters. Requests still under way from the previous pass are let out first,
        // then the record and the scripted answers are cleared, and only then are the eSCL
        // resources installed again.
        printer->waitUntilIdle(10);
        printer->reset();
        scanning_testing::installESCLPrinter(*printer);
    }
    // Takes the job off the service at the end of a pass. The test calls this itself and the
    // framework calls it once more, which does no harm, as clearing the job twice changes nothing.
    void TearDown() override
    {
        if (service)
            service->setScanJob(nullptr);
    }

    std::shared_ptr<MPScanner> resolvedScanner()
    {
        auto raw = devices_testing::FakeRawService::make("SN-SCREEN-ESCL", "escl-printer", { printer->address() });
        service = MPServiceBase::initWithRawService<MPTOVAUScanService>(raw);
        service->resolve();
        // The wait ends when capabilities arrive or when resolving stops without them. A timeout
        // or missing capabilities gives a null scanner, which the test asserts on.
        if (!platform::testing::spinUntil([&] { return service->scanCapabilities() != nullptr || !service->isResolving(); }))
            return nullptr;
        return service->scanCapabilities() ? MPScanner::initWithScanService(service) : nullptr;
    }

    // The printer takes the job; the pages follow, then the end-of-job 404
    // (with a body, as some printers send it) and the completed status.
    static void scriptJob(const std::string& adfState, int sheets)
    {
        // The widths differ from sheet to sheet: three sheets give pages of 41, 42 and 43 by 60.
        std::vector<std::string> pages;
        for (int sheet = 1; sheet <= sheets; ++sheet)
            pages.push_back(scanning_testing::jpegPage(40 + sheet, 60));
        scanning_testing::scriptESCLJob(*printer, pages, adfState, "<html><body>No more pages</body></html>");
    }

    // Returns the body of the first POST since the last reset, or an empty string if there was
    // none. It relies on SetUp() having cleared the requests of the previous case.
    std::string postedSettings() const
    {
        auto posted = printer->requests();
        auto post = std::find_if(posted.begin(), posted.end(), [](const auto& r) { return r.method == "POST"; });
        return post == posted.end() ? std::string() : post->body;
    }

    static PrinterSimulator* printer;
    std::shared_ptr<MPTOVAUScanService> service;
};

PrinterSimulator* ScanScreenESCL::printer = nullptr;

// An empty adfState stands for the glass and leaves the installed scanner status alone. The
// expected indexes start at 0 for the single glass page and at 1 for feeder sheets.
struct ESCLCase {
    const char* name;
    const char* source;
    const char* adfState;
    int sheets;
    std::vector<unsigned> indexes;
    const char* esclSource;
};

TEST_F(ScanScreenESCL, GlassAndFeederScansReachTheTaskWithTheChosenSettings)
{
    const ESCLCase cases[] = {
        { "glass", kMPScanInputSourcePlaten, "", 1, { 0 }, "Platen" },
        { "three sheets on the feeder", kMPScanInputSourceAdf, "ScannerAdfLoaded", 3, { 1, 2, 3 }, "Feeder" },
    };
    for (const auto& c : cases) {
        // The framework has already run this once for the test, but the second case needs a fresh
        // printer too, so each pass sets up and tears down by hand.
        SetUp();
        platform::testing::TemporaryContainer container;
        auto scanner = resolvedScanner();
        ASSERT_TRUE(scanner) << c.name;
        if (*c.adfState)
            printer->setDocument(scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", c.adfState));
        scriptJob(c.adfState, c.sheets);

        auto delegate = std::make_shared<scan_screens_testing::RecordingScanDelegate>();
        auto screen = scan_screens_testing::TestScanViewController::make(scanner);
        screen->setDelegate(delegate);
        auto info = screen->scanInfo();
        info->setInputSourceType(std::string(c.source));
        info->setScanResolution({ 300, 300 });
        // Switched off so that the 300 by 300 set above is the resolution the job asks for.
        info->setShouldUsePreferredResolutionForScan(false);
        info->setColorSpace(std::string(kMPScanColorSpaceGray));
        // The layout takes over the scan info before the area is set, so that this update cannot
        // replace the chosen area.
        screen->updateScanLayoutControllerWithScanInfo();
        // A 5×7 in area, 1 in from the left and 2 in from the top.
        screen->scanLayoutController().setScanArea({ 300, 600 }, { 1500, 2100 });
        screen->startScanning();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !delegate->deliveries.empty(); }, 30)) << c.name;

        std::vector<unsigned> indexes;
        for (const auto& page : delegate->deliveries[0]) {
            indexes.push_back(page->index());
            EXPECT_TRUE(page->previewImage()) << c.name;
        }
        EXPECT_EQ(indexes, c.indexes) << c.name;
        // The sheets arrive together: three feeder pages make one delivery of three, not three
        // deliveries.
        EXPECT_EQ(delegate->deliveries.size(), 1u) << c.name;

        const auto body = postedSettings();
        EXPECT_NE(body.find(std::string("<pwg:InputSource>") + c.esclSource + "</pwg:InputSource>"), std::string::npos) << body;
        EXPECT_NE(body.find("<escl:XResolution>300</escl:XResolution>"), std::string::npos) << body;
        // The area is in 300ths of an inch, so 5 in gives 5 × 300 = 1500 and 7 in gives 2100. The
        // offsets of 1 in and 2 in are 300 and 600.
        EXPECT_NE(body.find("<pwg:Width>1500</pwg:Width>"), std::string::npos) << body;
        EXPECT_NE(body.find("<pwg:Height>2100</pwg:Height>"), std::string::npos) << body;
        EXPECT_NE(body.find("<pwg:XOffset>300</pwg:XOffset>"), std::string::npos) << body;
        EXPECT_NE(body.find("<pwg:YOffset>600</pwg:YOffset>"), std::string::npos) << body;
        EXPECT_NE(body.find("Grayscale8"), std::string::npos) << body;
        TearDown();
    }
}

} // namespace scan_screen_escl_test
