// From a WS-Scan device's traits to a PDF: the scan interface builds the
// scanner from the device's WS-Scan service, which resolves against the
// WS-Scan simulator; a scan runs, a listener writes the pages, and the PDF
// scan saver makes the document, which poppler and qpdf then read.

#include <gtest/gtest.h>

#include "devices/MPDeviceTraits.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanInterface.h"
#include "scanning/output/MPPDFScanSaver.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "scanning/testing/ScanPageRecorder.h"
#include "scanning/wsscan/WSScanTestKit.h"

namespace wsscan_end_to_end_test {

using testsupport::WSScanSimulator;
using wsscan_testing::ScannerSpec;

// The source text goes into the scan info unchanged, and "Adf" also adds a reply to the queue. The
// order of pages is the order in which the simulator hands them out.
struct Case {
    const char* name;
    const char* source;
    std::vector<std::pair<int, int>> pages; // pixel sizes
};

// A command's output with each run of spaces as one space.
std::string squeezed(const std::string& command)
{
    std::string text = platform::testing::commandOutput(command), out;
    // Drops a space only when the last kept character is a space too. Line ends stay, so a caller
    // can match up to the end of a line, and a padded column still has one space before its
    // number.
    for (char ch : text)
        if (ch != ' ' || out.empty() || out.back() != ' ')
            out.push_back(ch);
    return out;
}

// The simulator's replies are queued in the order in which the requests are expected, so a change
// in the job's request order means a change here. A failed ASSERT leaves this function only, and
// the next case still runs.
void scanIntoAPDF(const Case& c)
{
    SCOPED_TRACE(c.name);
    platform::testing::TemporaryFolder folder;
    platform::Container::setRoot(folder.path());
    WSScanSimulator scanner;
    ScannerSpec spec = ScannerSpec::withPaper(true);
    // Answers the service's resolve, so it has to be queued before applyRawService.
    scanner.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::elementsReply(spec)));

    auto traits = std::make_shared<MPMutableDeviceTraits>();
    traits->addDeviceTrait(kMPSOAPScanDeviceTrait);
    ASSERT_TRUE(MPScanInterface::isSuitableForDeviceTraits(*traits));
    auto interface = std::make_shared<MPScanInterface>();
    auto raw = devices_testing::FakeRawService::make("SN-WS", "wsscan-printer", { scanner.address() });
    interface->applyRawService(raw, traits);
    // The scanner can be null at first, and a service alone is not enough: its configuration must
    // have arrived and resolving must be over before a job is started.
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        auto current = interface->scanner();
        auto service = current ? std::dynamic_pointer_cast<MPSOAPScanService>(current->scanService()) : nullptr;
        return service && service->scannerConfiguration() && !service->isResolving();
    }, 60));
    auto device = interface->scanner();
    ASSERT_EQ(device->scanService()->priority(), 90u);

    // The job's own replies: glass takes four (elements, created job, one image, job info), the
    // feeder seven, with three images and the fault.
    scanner.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::elementsReply(spec)));
    scanner.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::createdReply(3)));
    for (const auto& [width, height] : c.pages)
        scanner.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::imageReply(scanning_testing::jpegPage(width, height))));
    // The feeder's scan has no page count to go by here: the request after the last sheet gets a
    // fault, and the test still expects the job to complete with the pages it has.
    if (std::string(c.source) == "Adf")
        scanner.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::faultReply()));
    scanner.enqueue(WSScanSimulator::Answer::reply(wsscan_testing::jobInfoReply("Completed")));

    auto info = MPScanInfo::defaultScanInfo();
    info->setScanner(device);
    // Merged before the source and resolution are set, so that last-used settings cannot replace
    // this case's values.
    device->mergeScanInfoWithLastUsed(*info);
    info->setInputSourceType(c.source);
    info->setScanResolution({ 100, 100 });
    auto recorder = std::make_shared<scanning_testing::ScanPageRecorder>();
    device->addDelegate(recorder);
    ASSERT_TRUE(device->startJobWithScanInfo(info));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->ended(); }, 120));
    ASSERT_TRUE(recorder->completed);
    ASSERT_EQ(recorder->pages.size(), c.pages.size());
    EXPECT_EQ(recorder->strayBytes, 0u);
    EXPECT_EQ(recorder->events.front(), "start");
    EXPECT_EQ(recorder->events.back(), "complete");

    MPPDFScanSaver saver(info, recorder->pages);
    auto pdf = saver.pathToPDF();
    ASSERT_TRUE(pdf);
    std::string images = squeezed("pdfimages -list '" + *pdf + "' 2>&1");
    // A row is matched by page number from 1, image number from 0, then pixel width and height.
    // The feeder's second sheet must give " 2 1 image 850 1400 ".
    for (std::size_t i = 0; i < c.pages.size(); ++i)
        EXPECT_NE(images.find(" " + std::to_string(i + 1) + " " + std::to_string(i) + " image " + std::to_string(c.pages[i].first) + " "
                      + std::to_string(c.pages[i].second) + " "),
            std::string::npos)
            << images;
    std::string document = squeezed("pdfinfo '" + *pdf + "' 2>&1");
    // The line end in the pattern keeps a count of 3 from matching 30.
    EXPECT_NE(document.find("Pages: " + std::to_string(c.pages.size()) + "\n"), std::string::npos) << document;
    EXPECT_NE(platform::testing::commandOutput("qpdf --check '" + *pdf + "' 2>&1").find("No syntax or stream encoding errors"),
        std::string::npos);
    device->removeDelegate(recorder.get());
}

TEST(WSScanEndToEnd, AGlassPageAndAThreeSheetFeederScanBecomePDFs)
{
    // At the 100 by 100 resolution set above, 850 by 1100 pixels is 8.5 by 11 inches and 850 by
    // 1400 is 8.5 by 14, the default feeder's full length.
    const Case cases[] = {
        { "glass", "Platen", { { 850, 1100 } } },
        { "feeder", "Adf", { { 850, 1100 }, { 850, 1400 }, { 600, 800 } } },
    };
    for (const auto& c : cases)
        scanIntoAPDF(c);
}

} // namespace wsscan_end_to_end_test
