// A scan on the demo printer: the virtual device's interfaces finder sees
// the eSCL manifest in its discovery tree, the scan interface's scanner
// runs a job against the in-process resources, the drawn page arrives at
// the asked size and the PDF scan saver makes the document (read back
// with pdfinfo and pdfimages).

#include <gtest/gtest.h>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPInterface.h"
#include "devices/virtual/MPVirtualRawService.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Image.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanner.h"
#include "scanning/output/MPPDFScanSaver.h"
#include "scanning/testing/ScanPageRecorder.h"
#include "tova/MPTOVARequestScheduler.h"

namespace demo_printer_scan_test {

TEST(DemoPrinterScan, AScanOnTheDemoPrinterEndsWithPagesAndAPDF)
{
    platform::testing::TemporaryFolder folder;
    platform::Container::setRoot(folder.path());
    // Loopback, so nothing could leave the machine even if a request escaped.
    MPVirtualRawService::setVirtualHostForTesting(std::string("127.0.0.76"));
    MPVirtualResourcesManager::defaultManager().reset();
    MPScanJob::setTimeScaleForTesting(0.05);

    auto manager = MPDevicesManager::initWithServiceType(std::nullopt);
    manager->startVirtualDevice();
    std::shared_ptr<MPScanner> scanner;
    ASSERT_TRUE(platform::testing::spinUntil(
        [&] {
            auto device = manager->currentDevice();
            auto interface = device ? device->interfaceForIdentifier("scan") : nullptr;
            scanner = interface ? std::dynamic_pointer_cast<MPScanner>(interface->object()) : nullptr;
            return scanner && scanner->isAvailable();
        },
        60));

    auto info = MPScanInfo::defaultScanInfo();
    info->setScanner(scanner);
    info->setInputSourceType("Platen");
    info->setScanResolution({ 150, 150 });
    info->setStartPoint({ 0, 0 });
    info->setScannedAreaSize({ 2480, 3508 }); // A4, in three-hundredths of an inch
    auto recorder = std::make_shared<scanning_testing::ScanPageRecorder>();
    scanner->addDelegate(recorder);
    ASSERT_TRUE(scanner->startJobWithScanInfo(info));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->ended(); }, 60));
    EXPECT_TRUE(recorder->completed);
    ASSERT_EQ(recorder->pages.size(), 1u);
    auto page = platform::Image::fromFile(recorder->pages[0]->pathToScannedData());
    ASSERT_TRUE(page);
    // A4 at 150 dpi.
    EXPECT_EQ(page->pixelWidth(), 1240);
    EXPECT_EQ(page->pixelHeight(), 1754);

    MPPDFScanSaver saver(info, recorder->pages);
    auto pdf = saver.pathToPDF();
    ASSERT_TRUE(pdf);
    std::string pdfInfo = platform::testing::commandOutput("pdfinfo '" + *pdf + "' 2>&1");
    EXPECT_NE(pdfInfo.find("Pages:           1\n"), std::string::npos) << pdfInfo;
    EXPECT_NE(pdfInfo.find("Page size:       595 x 842 pts"), std::string::npos) << pdfInfo;
    std::string images = platform::testing::commandOutput("pdfimages -list '" + *pdf + "' 2>&1");
    EXPECT_NE(images.find(std::to_string(page->pixelWidth()) + "  " + std::to_string(page->pixelHeight())), std::string::npos) << images;
    EXPECT_NE(images.find("jpeg"), std::string::npos) << images;

    scanner->removeDelegate(recorder.get());
    manager->stop();
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    MPScanJob::setTimeScaleForTesting(1);
    MPVirtualRawService::setVirtualHostForTesting(std::nullopt);
}

} // namespace demo_printer_scan_test
