// From a device's traits to a PDF: the scan interface builds the scanner
// from the device's scan services (eSCL over TOVA), a scan runs against
// the printer simulator, a listener writes the pages, and the PDF scan
// saver makes the document, which poppler and qpdf then read.

#include <gtest/gtest.h>

#include "devices/MPDeviceTraits.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanInterface.h"
#include "scanning/MPScanJobState.h"
#include "scanning/output/MPPDFScanSaver.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "scanning/testing/ScanPageRecorder.h"
#include "scanning/testing/TOVAScanPrinterFixture.h"
#include "tova/MPTOVARequestProcessor.h"

namespace scan_end_to_end_test {

using testsupport::PrinterSimulator;

TEST(ScanEndToEnd, ADevicesScanInterfaceScansThroughESCLIntoAPDF)
{
    platform::testing::TemporaryFolder folder;
    platform::Container::setRoot(folder.path());
    PrinterSimulator printer({ {}, "127.0.0.5", 0, false });
    ASSERT_TRUE(printer.start());
    MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());
    MPScanJob::setTimeScaleForTesting(0.05);
    scanning_testing::installESCLPrinter(printer);
    scanning_testing::installTOVAScanPrinter(printer);

    auto traits = std::make_shared<MPMutableDeviceTraits>();
    traits->addDeviceTrait(kMPESCLScanDeviceTrait);
    traits->addDeviceTrait(kMPRESTScanDeviceTrait);
    ASSERT_TRUE(MPScanInterface::isSuitableForDeviceTraits(*traits));
    auto interface = std::make_shared<MPScanInterface>();
    auto raw = devices_testing::FakeRawService::make("SN-E2E", "e2e-printer", { printer.address() });
    interface->applyRawService(raw, traits);
    // Two scan traits were added, and their services need not both be there at once. Waiting for
    // the second one matters for the priority check that follows: with a single service it would
    // not show that one was chosen over the other.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return interface->scanner() && interface->scanner()->services().size() == 2; }));
    auto scanner = interface->scanner();
    ASSERT_EQ(scanner->scanService()->priority(), 100u) << "eSCL is chosen over TOVA";

    // The simulator's documents move along with the requests. Answering the job request with 201
    // and a Location also puts up the job's document and a Processing status, and handing out the
    // page switches the status to Idle with the job Completed, which lets the scan come to its
    // end.
    PrinterSimulator::ScriptedAnswer created;
    created.status = 201;
    created.headers = { { "Location", "/eSCL/ScanJobs/1" } };
    created.thenDocuments = { { "/eSCL/ScanJobs/1", "<job/>" },
        { scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Processing", "", "/eSCL/ScanJobs/1", "Processing") } };
    printer.queueAnswers(scanning_testing::kESCLJobsPath, { created });
    PrinterSimulator::ScriptedAnswer pageAnswer;
    pageAnswer.body = scanning_testing::jpegPage(850, 1100);
    pageAnswer.contentType = "image/jpeg";
    pageAnswer.thenDocuments = { { scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", "", "/eSCL/ScanJobs/1", "Completed") } };
    printer.queueAnswers("/eSCL/ScanJobs/1/NextDocument", { pageAnswer });

    auto info = MPScanInfo::defaultScanInfo();
    info->setScanner(scanner);
    scanner->mergeScanInfoWithLastUsed(*info);
    // Set after the merge, which can replace the source and the resolution with saved or default
    // values. The page size checked at the end depends on these 100 dots per inch.
    info->setInputSourceType("Platen");
    info->setScanResolution({ 100, 100 });
    auto recorder = std::make_shared<scanning_testing::ScanPageRecorder>();
    // The recorder has to be in place before the run loop turns, or it would miss the start event
    // that is expected first.
    scanner->addDelegate(recorder);
    ASSERT_TRUE(scanner->startJobWithScanInfo(info));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->ended(); }));
    ASSERT_TRUE(recorder->completed);
    ASSERT_EQ(recorder->pages.size(), 1u);
    EXPECT_EQ(recorder->events.front(), "start");
    EXPECT_EQ(recorder->events.back(), "complete");

    MPPDFScanSaver saver(info, recorder->pages);
    auto pdf = saver.pathToPDF();
    ASSERT_TRUE(pdf);
    std::string boxes = platform::testing::commandOutput("pdfinfo -box '" + *pdf + "' 2>&1");
    // The page is 850 by 1100 pixels at 100 per inch, so 8.5 by 11 inches, and at 72 points an
    // inch the box is 612 by 792.
    EXPECT_NE(boxes.find("0.00     0.00   612.00   792.00"), std::string::npos) << boxes;
    // The embedded image still has the pixel size the printer sent, so the saver sets the page
    // size without resampling the scan.
    EXPECT_NE(platform::testing::commandOutput("pdfimages -list '" + *pdf + "' 2>&1").find("850  1100"), std::string::npos);
    EXPECT_NE(platform::testing::commandOutput("qpdf --check '" + *pdf + "' 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
    MPScanJob::setTimeScaleForTesting(1);
}

} // namespace scan_end_to_end_test
