// The scan task from the scan to the saved file: pages scanned on an eSCL
// printer (the printer simulator) are turned, cropped, reordered and
// deleted in the preview, then saved as one PDF or as JPEG files; the
// results are read back with pdfinfo, pdfimages, qpdf and djpeg.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPInterface.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "devices/virtual/MPVirtualRawService.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Window.h"
#include "scanning/MPScanConstants.h"
#include "scanning/escl/MPTOVAUScanJob.h"
#include "scanning/escl/MPTOVAUScanService.h"
#include "scanning/screens_testing/ScanTaskApplication.h"
#include "scanning/screens_testing/TestScanViewController.h"
#include "scanning/task/MPScanByScannerTaskController.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"
#include "ui/shell/MPMainController.h"

namespace scan_task_end_to_end_test {

using scan_screens_testing::ScanTaskAppDelegate;
using platform::testing::commandOutput;
using platform::testing::spinUntil;
using testsupport::PrinterSimulator;

// The feeder tests' resolution, and the divisor by which points() and drawnPPI() turn pixels into
// points. The demo printer test scans at 150 dpi and does its own sums.
constexpr double kDpi = 300;

class EndToEndContainer : public ::testing::Environment {
private:
    platform::testing::TemporaryContainer m_container;
};
// GoogleTest owns the registered object, so nothing here deletes it. The container is a plain
// member, made during static initialization and so in place before the first suite is set up.
const auto* const kEndToEndContainer = ::testing::AddGlobalTestEnvironment(new EndToEndContainer());

// The pixel size djpeg decodes a JPEG file at (from its PNM header).
std::pair<int, int> djpegSize(const std::string& path)
{
    // The header reads like "P6 240 300 255", so 32 bytes are plenty. If djpeg can't decode the
    // file there is nothing to parse and the size stays 0 by 0. The single quotes allow for spaces
    // in the path; the path itself must not hold one.
    std::istringstream header(commandOutput("djpeg -pnm '" + path + "' 2>/dev/null | head -c 32"));
    std::string magic;
    int width = 0, height = 0;
    header >> magic >> width >> height;
    return { width, height };
}

struct PDFPage {
    double width, height; // as shown, rotation applied
};

// Each page's size from `pdfinfo -box`, turned by its rotation.
std::vector<PDFPage> pdfPages(const std::string& pdf)
{
    // The page range makes pdfinfo print a numbered line for each page, which both patterns below
    // need. Pages after the 99th would not be listed.
    const auto text = commandOutput("pdfinfo -box -f 1 -l 99 '" + pdf + "' 2>&1");
    std::vector<PDFPage> pages;
    std::map<int, int> rotations;
    const std::regex sizeLine(R"(Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)");
    const std::regex rotLine(R"(Page\s+(\d+) rot:\s+(\d+))");
    // Rotations are gathered in a first pass, because a page's size can be turned only once its
    // rotation is known.
    for (std::sregex_iterator it(text.begin(), text.end(), rotLine), end; it != end; ++it)
        rotations[std::stoi((*it)[1])] = std::stoi((*it)[2]);
    for (std::sregex_iterator it(text.begin(), text.end(), sizeLine), end; it != end; ++it) {
        const int number = std::stoi((*it)[1]);
        double w = std::stod((*it)[2]), h = std::stod((*it)[3]);
        // True for 90 and 270, while 0 and 180 keep the sides as they are. A page without a
        // rotation line counts as 0, the value the map makes for a new key.
        if (rotations[number] % 180 == 90)
            std::swap(w, h);
        pages.push_back({ w, h });
    }
    return pages;
}

// Width and height are the stored image's pixels, whatever the page's rotation; xppi and yppi are
// the resolution it is drawn at.
struct PDFImage {
    int width, height, xppi, yppi;
};

std::vector<PDFImage> pdfImages(const std::string& pdf)
{
    std::istringstream lines(commandOutput("pdfimages -list '" + pdf + "' 2>&1"));
    std::vector<PDFImage> images;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int page = 0, number = 0, width = 0, height = 0, bpc = 0, object = 0, id = 0, xppi = 0, yppi = 0;
        std::string type, color, comp, enc, interp;
        // Only a row that parses through all fourteen columns counts. The title and the dashed
        // line fail at the first number and are skipped. The type is not looked at, so a mask
        // would be counted as an image too.
        if (fields >> page >> number >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object >> id >> xppi >> yppi)
            images.push_back({ width, height, xppi, yppi });
    }
    return images;
}

// The simulator is shared by the suite's tests, while the service, scanner, window and task are
// made anew for each. A test drives the task through the same calls its screens make, then looks
// at the files on disk with outside tools.
class ScanTaskEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        printer = new PrinterSimulator();
        ASSERT_TRUE(printer->start());
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
        // A static setting that outlives this suite, so TearDownTestSuite puts it back to 1.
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
        // The order matters: requests left from the test before are waited out, then the simulator
        // is reset, and only then are the eSCL documents installed on it.
        printer->waitUntilIdle(10);
        printer->reset();
        scanning_testing::installESCLPrinter(*printer);
        auto raw = devices_testing::FakeRawService::make("SN-TASK-ESCL", "escl-printer", { printer->address() });
        service = MPServiceBase::initWithRawService<MPTOVAUScanService>(raw);
        service->resolve();
        // Ends on success or as soon as resolving stops, so a failed resolve is reported by the
        // next line at once and not after a timeout.
        ASSERT_TRUE(spinUntil([&] { return service->scanCapabilities() != nullptr || !service->isResolving(); }));
        ASSERT_TRUE(service->scanCapabilities());
        scanner = MPScanner::initWithScanService(service);

        // Both hooks are static on the controller and are set before the task is made. They
        // capture this fixture, so TearDown has to clear them before the fixture goes away.
        MPScanByScannerTaskController::setScanScreenFactory([this] { return scan_screens_testing::TestScanViewController::make(scanner); });
        MPScanByScannerTaskController::setScannerSource([this] { return scanner; });
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
        task = std::make_shared<MPScanByScannerTaskController>();
        window->setRootViewController(task->contentViewController());
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        delegate->stageWindow = window;
        // saveAs() learns the saved file's path through this delegate, from the list of files its
        // main controller was asked to open.
        platform::Application::sharedApplication()->setDelegate(delegate);
    }
    void TearDown() override
    {
        if (service)
            service->setScanJob(nullptr);
        window->setHidden(true);
        platform::Application::sharedApplication()->setDelegate(nullptr);
        MPScanByScannerTaskController::setScanScreenFactory(nullptr);
        MPScanByScannerTaskController::setScannerSource(nullptr);
    }

    // The feeder holds `sheets` sheets of the given pixel sizes.
    static void scriptFeederJob(const std::vector<std::pair<int, int>>& sheets)
    {
        std::vector<std::string> pages;
        for (const auto& [w, h] : sheets)
            pages.push_back(scanning_testing::jpegPage(w, h));
        // The job and the status document name the same feeder state, so what the scanner reports
        // agrees with the job scripted for it.
        scanning_testing::scriptESCLJob(*printer, pages, "ScannerAdfLoaded");
        printer->setDocument(scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", "ScannerAdfLoaded"));
    }

    scan_screens_testing::TestScanViewController& screen()
    {
        // A cast to a reference: if the task's scan screen did not come from the factory set in
        // SetUp, it throws std::bad_cast instead of giving a null to follow.
        return dynamic_cast<scan_screens_testing::TestScanViewController&>(*task->scanViewController());
    }

    // A feeder scan from the scan screen, at 300 dpi, of the given content type.
    void scanFromFeeder(const std::vector<std::pair<int, int>>& sheets, const char* contentType)
    {
        // The wait below is for growth from this count, so the helper also works when the task
        // already holds pages.
        const auto before = task->pages().size();
        scriptFeederJob(sheets);
        auto info = screen().scanInfo();
        info->setInputSourceType(std::string(kMPScanInputSourceAdf));
        info->setScanResolution({ kDpi, kDpi });
        // Every size and resolution expected of the PDF is worked out from kDpi, so the scan must
        // run at exactly the resolution set above.
        info->setShouldUsePreferredResolutionForScan(false);
        info->setColorSpace(std::string(kMPScanColorSpaceGray));
        info->setContentType(std::string(contentType));
        screen().updateScanLayoutControllerWithScanInfo();
        screen().startScanning();
        ASSERT_TRUE(spinUntil([&] { return task->pages().size() >= before + sheets.size(); }, 60));
        ASSERT_TRUE(task->previewController());
        EXPECT_EQ(task->navigationController()->viewControllers().back(), task->previewController());
        printer->waitUntilIdle(10);
    }

    // Turns one page by a quarter and spins the run loop until the task reports completion. The
    // PDF test passes 1, a left turn, and the photo test -1; either one swaps the page's sides.
    void turn(std::size_t index, int direction)
    {
        bool done = false;
        task->scanPreviewControllerWantToRotateImageAtIndex(*task->previewController(), index, direction, [&] { done = true; });
        ASSERT_TRUE(spinUntil([&] { return done; }));
    }

    // Crops the page to the given fraction of its width and height, as
    // the preview's crop mode does.
    void crop(std::size_t index, double fraction)
    {
        auto& preview = *task->previewController();
        preview.scannedCollectionController()->scrollToPageAtIndex(index, false);
        preview.onCropTapped();
        ASSERT_EQ(preview.currentMode(), unsigned(MPScanPreviewModeCropping));
        // The rectangle is in fractions of the page, not in pixels: 0.5 gives { 0, 0.5, 0.5, 0.5
        // }, which cuts a 250 by 320 page to about 125 by 160.
        preview.scannedCollectionController()->applyCropRectForPageAtIndex({ 0, 1 - fraction, fraction, fraction }, index);
        // Taken before Done is tapped, since the wait below needs both the browsing mode and a
        // file of another size. The fraction must therefore be below 1: an uncut page would keep
        // its size and the wait would run out.
        const auto before = djpegSize(task->pages()[index]->pathToScannedData());
        preview.onDoneButton();
        ASSERT_TRUE(spinUntil([&] {
            return preview.currentMode() == MPScanPreviewModeBrowsing && djpegSize(task->pages()[index]->pathToScannedData()) != before;
        }, 30));
    }

    // Saves in two waits: first for the result file, which the dialog then renames, and then for
    // the renamed file to be opened. The list of opened files must be empty on entry, or the
    // second wait ends at once with an older path. Returns the path with its extension, or an
    // empty string if nothing was opened. The checks are EXPECTs because an ASSERT can't be used
    // in a function that returns a value.
    std::string saveAs(const std::string& name)
    {
        task->scanPreviewControllerWantToSaveAllPages(*task->previewController());
        EXPECT_TRUE(spinUntil([&] { return task->scanResultFileURL().has_value(); }, 30));
        auto dialog = task->saveAsViewController();
        dialog->nameTextField->setText(name);
        dialog->rename();
        EXPECT_TRUE(spinUntil([&] { return !delegate->main->opened.empty(); }, 30));
        return delegate->main->opened.empty() ? std::string() : delegate->main->opened.back();
    }

    static std::string documents() { return platform::Container::documentsDirectory(); }

    // Made and deleted by the suite's static hooks, so it lives across the tests and not with one
    // fixture object.
    static PrinterSimulator* printer;
    std::shared_ptr<MPTOVAUScanService> service;
    std::shared_ptr<MPScanner> scanner;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<MPScanByScannerTaskController> task;
    // GoogleTest makes a new fixture object for each test, so each starts with a delegate of its
    // own and no files opened.
    std::shared_ptr<ScanTaskAppDelegate> delegate = std::make_shared<ScanTaskAppDelegate>();
};

PrinterSimulator* ScanTaskEndToEnd::printer = nullptr;

// A page is a whole number of points: its pixels at the scan's resolution, rounded.
double points(int pixels)
{
    // For example, 280 pixels are 67.2 points and give 67, while 240 pixels are 57.6 points and
    // give 58.
    return std::round(pixels * 72.0 / kDpi);
}

// The image is drawn over whole points (rounded up), so the resolution
// pdfimages reports is the pixels over that drawn size.
int drawnPPI(int pixels)
{
    // For example, 280 pixels are 67.2 points, drawn over 68, so 280 * 72 / 68 gives 296 and not
    // 300. 350 pixels are exactly 84 points and give 300.
    return static_cast<int>(std::lround(pixels * 72.0 / std::ceil(pixels * 72.0 / kDpi)));
}

TEST_F(ScanTaskEndToEnd, EditedFeederPagesBecomeOnePDF)
{
    // Five sheets A … E, each of its own width.
    const std::vector<std::pair<int, int>> sheets = { { 240, 300 }, { 250, 320 }, { 260, 330 }, { 270, 340 }, { 280, 350 } };
    scanFromFeeder(sheets, kMPScanContentTypeDocument);
    // A failed ASSERT inside scanFromFeeder() ends that helper and not this test, so the count is
    // checked again before the pages are indexed.
    ASSERT_EQ(task->pages().size(), 5u);
    // As all five sizes differ, this also shows that the pages arrived in the feeder's order.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(djpegSize(task->pages()[i]->pathToScannedData()), sheets[i]);

    turn(0, 1);                // A a quarter turn left
    crop(1, 0.5);              // B to its lower left quarter
    task->movePageAtIndex(4, 0); // E to the front: E A B C D
    // The move shifted A to D up by one place, so D is now at 4, C at 3 and B at 2; the indices
    // below rely on that.
    task->scanPreviewControllerWantToDiscardPageAtIndex(*task->previewController(), 4); // D goes
    // C's file no longer decodes: it is left out of the document.
    const auto broken = task->pages()[3]->pathToScannedData();
    // The temporary stream closes at the end of the statement, so the new content is on disk
    // before the preview reloads.
    std::ofstream(broken, std::ios::trunc) << "no image here";
    task->previewController()->scannedCollectionController()->reloadPages();
    // The unreadable page still counts here, as it stays in the task's list; only the saved
    // document goes without it.
    ASSERT_EQ(task->pages().size(), 4u);

    // Half of 250 by 320 is 125 by 160, give or take a pixel from the cut. The size really found
    // is kept, so that the PDF can be held to it exactly.
    const auto cropped = djpegSize(task->pages()[2]->pathToScannedData());
    EXPECT_NEAR(cropped.first, 125, 1);
    EXPECT_NEAR(cropped.second, 160, 1);

    const auto pdf = saveAs("Edited Feeder Scan");
    EXPECT_EQ(pdf, documents() + "/Edited Feeder Scan.pdf");
    ASSERT_TRUE(platform::FileManager::fileExists(pdf));

    // The verdict is looked up in qpdf's text, with its error output merged in so that a failure
    // prints the whole report.
    const auto check = commandOutput("qpdf --check '" + pdf + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;

    // E as scanned, A turned (its sides swapped), B cropped; C left out.
    const std::vector<std::pair<double, double>> expectedPages = {
        { points(280), points(350) },
        { points(300), points(240) },
        { points(cropped.first), points(cropped.second) },
    };
    // In points these are 67 by 84 for E, 72 by 58 for A and, for a cut of exactly 125 by 160
    // pixels, 30 by 38 for B.
    const auto pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), expectedPages.size()) << commandOutput("pdfinfo -box -f 1 -l 9 '" + pdf + "'");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // An exact comparison works because pages are whole points, which pdfinfo's printed
        // figures carry without loss.
        EXPECT_DOUBLE_EQ(pages[i].width, expectedPages[i].first) << "page " << i + 1;
        EXPECT_DOUBLE_EQ(pages[i].height, expectedPages[i].second) << "page " << i + 1;
    }
    // A is listed with its sides as scanned, and the loop accepts them swapped too. Three entries
    // also mean that C must leave no image behind.
    const std::vector<std::pair<int, int>> expectedImages = { { 280, 350 }, { 240, 300 }, cropped };
    const auto images = pdfImages(pdf);
    ASSERT_EQ(images.size(), expectedImages.size()) << commandOutput("pdfimages -list '" + pdf + "'");
    for (std::size_t i = 0; i < images.size(); ++i) {
        // A turn may be drawn into the image or onto the page: either way the pixels are the scan's.
        const bool sameWay = images[i].width == expectedImages[i].first && images[i].height == expectedImages[i].second;
        const bool turned = images[i].width == expectedImages[i].second && images[i].height == expectedImages[i].first;
        EXPECT_TRUE(sameWay || turned) << "image " << i + 1 << ": " << images[i].width << "x" << images[i].height;
        // The expected value comes from the side pdfimages itself reports, so it holds whichever
        // way A was stored: 240 pixels give 298 and 300 pixels give 300.
        EXPECT_NEAR(images[i].xppi, drawnPPI(images[i].width), 1) << "image " << i + 1;
        EXPECT_NEAR(images[i].yppi, drawnPPI(images[i].height), 1) << "image " << i + 1;
    }
    // Saving takes the pages out of the task, so a later scan starts from an empty list.
    EXPECT_TRUE(task->pages().empty());
}

// The photo content type gives JPEG files in place of a PDF, and the number of pages decides
// between a lone file and a folder. Both saves go through the same task, so the first one's traces
// are cleared in between.
TEST_F(ScanTaskEndToEnd, PhotoPagesBecomeJPEGFiles)
{
    // One page: one JPEG file.
    scanFromFeeder({ { 200, 260 } }, kMPScanContentTypePhoto);
    const auto single = saveAs("Single Photo");
    EXPECT_EQ(single, documents() + "/Single Photo.jpeg");
    EXPECT_EQ(djpegSize(single), (std::pair<int, int> { 200, 260 }));

    // Three pages, the second turned: a folder of three JPEG files.
    delegate->main->opened.clear();
    screen().clearPreview();
    // With the stack back at its root, the preview that scanFromFeeder() expects on top can only
    // have come from the new scan.
    task->navigationController()->popToRootViewController(false);
    const std::vector<std::pair<int, int>> sheets = { { 210, 270 }, { 220, 280 }, { 230, 290 } };
    scanFromFeeder(sheets, kMPScanContentTypePhoto);
    ASSERT_EQ(task->pages().size(), 3u);
    turn(1, -1);
    // Keyed by file name, since a directory is listed in no fixed order; comparing whole maps also
    // catches missing and extra files. The names are collected before the save, which can empty
    // the page list. The turned page is expected with its pixels turned, 280 by 220, as a JPEG
    // file has no page around it to rotate.
    std::map<std::string, std::pair<int, int>> expected;
    for (std::size_t i = 0; i < 3; ++i)
        expected[platform::FileManager::lastPathComponent(task->pages()[i]->pathToScannedData())]
            = i == 1 ? std::pair<int, int> { sheets[i].second, sheets[i].first } : sheets[i];
    const auto first = saveAs("Photo Set");
    const auto folder = documents() + "/Photo Set";
    // The typed name goes to the folder, and the file opened is one inside it.
    EXPECT_EQ(platform::FileManager::deletingLastPathComponent(first), folder);
    std::map<std::string, std::pair<int, int>> saved;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        saved[entry.path().filename().string()] = djpegSize(entry.path().string());
    EXPECT_EQ(saved, expected);
}

// The demo printer's virtual scanner, through the scan screen and the task,
// saved as a one-page document.
TEST(ScanTaskOnTheDemoPrinter, AGlassScanIsSavedAsADocument)
{
    // Loopback, so nothing could leave the machine even if a request escaped.
    MPVirtualRawService::setVirtualHostForTesting(std::string("127.0.0.77"));
    MPVirtualResourcesManager::defaultManager().reset();
    MPScanJob::setTimeScaleForTesting(0.05);
    auto manager = MPDevicesManager::initWithServiceType(std::nullopt);
    manager->startVirtualDevice();
    std::shared_ptr<MPScanner> scanner;
    // The device, its scan interface and the scanner turn up one after another, so each pass looks
    // them all up again and takes a null as not yet. The scanner found last stays in the outer
    // variable for the rest of the test.
    ASSERT_TRUE(spinUntil(
        [&] {
            auto device = manager->currentDevice();
            auto interface = device ? device->interfaceForIdentifier("scan") : nullptr;
            scanner = interface ? std::dynamic_pointer_cast<MPScanner>(interface->object()) : nullptr;
            return scanner && scanner->isAvailable();
        },
        60));

    // These hooks capture the scanner by value and so keep it alive until they are cleared at the
    // end.
    MPScanByScannerTaskController::setScanScreenFactory([scanner] { return scan_screens_testing::TestScanViewController::make(scanner); });
    MPScanByScannerTaskController::setScannerSource([scanner] { return scanner; });
    auto delegate = std::make_shared<ScanTaskAppDelegate>();
    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    auto task = std::make_shared<MPScanByScannerTaskController>();
    window->setRootViewController(task->contentViewController());
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    delegate->stageWindow = window;
    platform::Application::sharedApplication()->setDelegate(delegate);

    auto& screen = dynamic_cast<scan_screens_testing::TestScanViewController&>(*task->scanViewController());
    auto info = screen.scanInfo();
    info->setInputSourceType(std::string(kMPScanInputSourcePlaten));
    info->setScanResolution({ 150, 150 });
    info->setShouldUsePreferredResolutionForScan(false);
    info->setContentType(std::string(kMPScanContentTypeDocument));
    screen.updateScanLayoutControllerWithScanInfo();
    // Two by three inches, in three-hundredths of an inch.
    screen.scanLayoutController().setScanArea({ 0, 0 }, { 600, 900 });
    screen.startScanning();
    ASSERT_TRUE(spinUntil([&] { return !task->pages().empty(); }, 60));
    ASSERT_EQ(task->pages().size(), 1u);
    const auto scanned = djpegSize(task->pages()[0]->pathToScannedData());
    // The area of 600 by 900 is 2 by 3 inches, which at 150 dpi is 300 by 450 pixels.
    EXPECT_EQ(scanned, (std::pair<int, int> { 300, 450 }));

    task->scanPreviewControllerWantToSaveAllPages(*task->previewController());
    ASSERT_TRUE(spinUntil([&] { return task->scanResultFileURL().has_value(); }, 30));
    task->saveAsViewController()->nameTextField->setText("Demo Scan");
    task->saveAsViewController()->rename();
    ASSERT_TRUE(spinUntil([&] { return !delegate->main->opened.empty(); }, 30));
    const auto pdf = delegate->main->opened.front();
    EXPECT_EQ(pdf, platform::Container::documentsDirectory() + "/Demo Scan.pdf");
    const auto pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    // points() can't be used here, as it divides by 300 dpi. At 150 dpi, 300 by 450 pixels make a
    // page of 144 by 216 points.
    EXPECT_DOUBLE_EQ(pages[0].width, std::round(scanned.first * 72.0 / 150));
    EXPECT_DOUBLE_EQ(pages[0].height, std::round(scanned.second * 72.0 / 150));
    const auto images = pdfImages(pdf);
    ASSERT_EQ(images.size(), 1u);
    // No page was turned, so the image's sides must match in order, unlike in the feeder test.
    EXPECT_EQ(images[0].width, scanned.first);
    EXPECT_EQ(images[0].height, scanned.second);
    const auto check = commandOutput("qpdf --check '" + pdf + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;

    window->setHidden(true);
    platform::Application::sharedApplication()->setDelegate(nullptr);
    MPScanByScannerTaskController::setScanScreenFactory(nullptr);
    MPScanByScannerTaskController::setScannerSource(nullptr);
    manager->stop();
    // The thread is fetched while its scheduler is still the default one, since the reset below
    // drops that scheduler and with it the way to the thread.
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    // The static settings go back last, after the request thread has ended, so that no request
    // still running there sees them change.
    MPScanJob::setTimeScaleForTesting(1);
    MPVirtualRawService::setVirtualHostForTesting(std::nullopt);
}

} // namespace scan_task_end_to_end_test
