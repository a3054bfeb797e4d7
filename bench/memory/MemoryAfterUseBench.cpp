// Memory given back after use: the home screen on the demo printer,
// headless and in-process, then 20 scans through the scan task (A4 at
// 300 dpi from the demo printer's scanner, shown in the task's preview
// and saved as a PDF document, the task then dismissed) and 20 prints through the print job processors
// (a 6-megapixel photo and a 4-page PDF, in turn), each to its end.
// Printed side by side:
// - idle: resident memory once the home screen shows the printer and the
//   run loop has nothing left to do;
// - peak: the resident high-water mark of the run;
// - after: resident memory once the last job ended and the loop is idle
//   again, with the ratio after / idle (the goal: within 10%);
// - the main heap as glibc sees it at that point (in use, and free but
//   still held; the other threads' arenas are not counted), and the
//   resident memory once the allocator has given back all it can
//   (malloc_trim), so what is kept can be told from what is free.
// `--rounds=N` runs N scans and N prints (for a heap profiler's shorter
// run).

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPPHAssetCollection.h"
#include "ContentProviders/DocumentsStorage/PhotoLibraryTesting.h"
#include "PrintKit/PrintService/Processor/MPPDFPrintJobProcessor.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "app/home/MPHomeScreenViewController.h"
#include "app/shell/MPFirstLaunchController.h"
#include "app/shell/MPMainViewController.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPInterface.h"
#include "devices/virtual/MPVirtualRawService.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/PDFFile.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/net/NetworkFacts.h"
#include "platform/ui/Window.h"
#include "printui/jobs/MPImagesPrintJobProcessor.h"
#include "printui/testing/DemoPrinterSession.h"
#include "printui/testing/SimulatedRawPrinter.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanJob.h"
#include "scanning/MPScanner.h"
#include "scanning/screens_testing/TestScanViewController.h"
#include "scanning/task/MPScanByScannerTaskController.h"
#include "ui/shell/MPMainController.h"

namespace memory_after_use_bench {

using platform::testing::spinUntil;

class Delegate final : public platform::ApplicationDelegate, public MPMainViewControllerOwner, public MPApplicationWindowOwner {
public:
    std::shared_ptr<platform::Object> mainViewController() const override { return root; }
    std::shared_ptr<platform::View> window() const override { return stageWindow; }
    std::shared_ptr<platform::Object> root;
    std::shared_ptr<platform::View> stageWindow;
};

struct RunEnd : MPJobProcessorDelegate, MPJobProcessorProgressStateDelegate {
    int completions { 0 };
    void jobProcessorDidComplete(MPJobProcessor&) override { ++completions; }
};

double residentMB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The number on one line of /proc/self/status ("RssAnon", "Threads").
double statusField(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::atof(line.c_str() + field.size() + 1);
    }
    return 0;
}

double statusMB(const std::string& field)
{
    return statusField(field) / 1024.0; // kilobytes
}

struct Resident {
    double total, anonymous, files;
};

Resident resident()
{
    return { residentMB(), statusMB("RssAnon"), statusMB("RssFile") + statusMB("RssShmem") };
}

double peakMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// Runs the main loop until nothing has arrived for a tenth of a second:
// the work queued by the last step has run and the loop waits on timers
// and the network only.
void settle()
{
    auto loop = platform::RunLoop::current();
    while (loop->runInMode(platform::kDefaultRunLoopMode, 0.1, true) == platform::RunLoop::RunResult::HandledSource) {
    }
}

struct Heap {
    double inUse, heldFree;
};

Heap heap()
{
    const auto info = ::mallinfo2();
    return { double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0), double(info.fordblks) / (1024.0 * 1024.0) };
}

std::shared_ptr<GBPrintInfo> settingsFor(const std::shared_ptr<GBPrinter>& printer)
{
    auto info = std::make_shared<GBPrintInfo>();
    info->setPrinter(printer);
    auto papers = printer->papers();
    info->setPaper(papers.empty() ? GBPaperDescriptionManager::defaultManager()->genericPaperNamed("iso-a4") : papers.front());
    info->setQuality("normal");
    info->setMediaType("plain-paper");
    info->setContentMode(1);
    return info;
}

// One scan through the scan task, as from the scan tile (which keeps its
// task between uses): the page shown in the preview, saved as a PDF
// document, then the task dismissed. `lastPage` watches the scanned page.
bool scanOnce(MPScanByScannerTaskController& task, const std::shared_ptr<Delegate>& delegate, std::weak_ptr<MPScanPage>& lastPage)
{
    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    window->setRootViewController(task.contentViewController());
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    delegate->stageWindow = window;

    auto& screen = dynamic_cast<scan_screens_testing::TestScanViewController&>(*task.scanViewController());
    auto info = screen.scanInfo();
    info->setInputSourceType(std::string(kMPScanInputSourcePlaten));
    info->setScanResolution({ 300, 300 });
    info->setShouldUsePreferredResolutionForScan(false);
    info->setColorSpace(std::string(kMPScanColorSpaceColor));
    info->setContentType(std::string(kMPScanContentTypeDocument));
    screen.updateScanLayoutControllerWithScanInfo();
    screen.scanLayoutController().setScanArea({ 0, 0 }, { 2480, 3508 }); // A4, in three-hundredths of an inch
    screen.startScanning();
    if (!spinUntil([&] { return !task.pages().empty(); }, 120))
        return false;
    lastPage = task.pages().front();
    task.previewController()->view()->layoutIfNeeded();
    window->layoutIfNeeded();
    settle();

    static int saved = 0;
    task.scanPreviewControllerWantToSaveAllPages(*task.previewController());
    if (!spinUntil([&] { return task.scanResultFileURL().has_value(); }, 60))
        return false;
    task.saveAsViewController()->nameTextField->setText("Scan " + std::to_string(++saved));
    task.saveAsViewController()->rename();
    if (!spinUntil([&] { return task.pages().empty(); }, 60))
        return false;

    task.postTaskControllerShouldDismiss();
    window->setRootViewController(nullptr);
    window->setHidden(true);
    delegate->stageWindow = nullptr;
    return true;
}

template <class Processor, class Start>
bool printOnce(Start start)
{
    auto processor = std::make_shared<Processor>();
    auto end = std::make_shared<RunEnd>();
    processor->setDelegate(end);
    processor->setProgressDelegate(end);
    start(*processor);
    if (!spinUntil([&] { return end->completions > 0; }, 300))
        return false;
    return processor->isCompletedSuccessfully();
}

int run(int rounds)
{
    platform::testing::TemporaryContainer container;
    photo_library_testing::FreshPhotoLibrary library;
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
    // Loopback, so nothing could leave the machine even if a request escaped.
    MPVirtualRawService::setVirtualHostForTesting(std::string("127.0.0.78"));
    MPVirtualResourcesManager::defaultManager().reset();
    MPScanJob::setTimeScaleForTesting(0.05);

    // The home screen, past the first launch, on the demo printer.
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
    auto delegate = std::make_shared<Delegate>();
    auto root = std::make_shared<MPMainViewController>();
    delegate->root = root;
    platform::Application::sharedApplication()->setDelegate(delegate);
    auto homeWindow = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    homeWindow->setRootViewController(root);
    homeWindow->makeKeyAndVisible();
    auto home = MPHomeScreenViewController::homeScreenViewController();
    root->rootNavigation()->setViewControllers({ home }, false);
    auto manager = MPDevicesManager::defaultManager();
    manager->startVirtualDevice();
    if (!spinUntil([&] { return home->device() && home->device()->isAvailable(); }, 60)) {
        std::fprintf(stderr, "the demo printer did not appear\n");
        return 1;
    }
    std::shared_ptr<MPScanner> scanner;
    if (!spinUntil(
            [&] {
                auto interface = manager->currentDevice()->interfaceForIdentifier("scan");
                scanner = interface ? std::dynamic_pointer_cast<MPScanner>(interface->object()) : nullptr;
                return scanner && scanner->isAvailable();
            },
            60)) {
        std::fprintf(stderr, "the demo printer's scanner did not appear\n");
        return 1;
    }
    auto printer = printui_testing::waitForPrinterOfDevice(manager->currentDevice(), 60);
    if (!printer || !printui_testing::resolvePrinter(*printer, 60)) {
        std::fprintf(stderr, "the demo printer's printer did not resolve\n");
        return 1;
    }
    MPScanByScannerTaskController::setScanScreenFactory([scanner] { return scan_screens_testing::TestScanViewController::make(scanner); });
    MPScanByScannerTaskController::setScannerSource([scanner] { return scanner; });

    // What is printed: a camera-sized photo in an album, and a PDF.
    photos_testing::writeFile(library.file("Camera/photo.jpg"),
        photos_testing::jpegBytes(3000, 2000, photo_library_testing::kRed, photo_library_testing::kBlue));
    auto album = MPPHAssetCollection::initWithAssetsCollection(
        { "Camera", "Camera", platform::PhotoAlbumType::Regular, platform::kPhotoAlbumSubtypeRegular }, 90300);
    auto walked = std::make_shared<photo_library_testing::RecordingGroupDelegate>();
    album->addDelegate(walked);
    album->setEnumerationRequired(true);
    album->enumerate();
    if (!spinUntil([&] { return walked->finished > 0; }) || album->assets().size() != 1) {
        std::fprintf(stderr, "the photo album did not list its photo\n");
        return 1;
    }
    const std::string pdfPath = library.outside("document.pdf");
    std::vector<platform::testing::PDFTestPage> pdfPages(4);
    for (auto& page : pdfPages)
        page.rects.push_back({ 72, 72, 300, 500, 0.2, 0.4, 0.8 });
    if (!platform::testing::writePDFTestFile(pdfPath, pdfPages)) {
        std::fprintf(stderr, "the PDF could not be written\n");
        return 1;
    }

    settle();
    const Resident idleSplit = resident();
    const double idle = idleSplit.total;
    const double idleThreads = statusField("Threads");
    const Heap idleHeap = heap();

    auto task = std::make_shared<MPScanByScannerTaskController>();
    std::weak_ptr<MPScanPage> lastPage;
    for (int i = 0; i < rounds; ++i) {
        if (!scanOnce(*task, delegate, lastPage)) {
            std::fprintf(stderr, "scan %d did not deliver its page\n", i + 1);
            return 1;
        }
        bool printed = false;
        if (i % 2 == 0) {
            printed = printOnce<MPImagesPrintJobProcessor>([&](MPImagesPrintJobProcessor& p) { p.printImages(album->assets(), settingsFor(printer)); });
        } else {
            printed = printOnce<MPPDFPrintJobProcessor>([&](MPPDFPrintJobProcessor& p) {
                auto info = settingsFor(printer);
                info->setPageRange({ 0, pdfPages.size() });
                p.setPrinter(printer);
                p.printPDFDocument(platform::PDFFile::open(pdfPath), pdfPath, info);
            });
        }
        if (!printed) {
            std::fprintf(stderr, "print %d did not complete\n", i + 1);
            return 1;
        }
    }
    settle();
    const Resident afterSplit = resident();
    const double after = afterSplit.total;
    const double peak = peakMB();
    const Heap afterHeap = heap();
    // What of "after" is only free memory the allocator keeps for reuse.
    ::malloc_trim(0);
    const Resident trimmedSplit = resident();
    const double trimmed = trimmedSplit.total;

    std::printf("home screen on the demo printer, then %d scans (A4, 300 dpi, through the scan task, saved as PDF) and %d prints\n", rounds, rounds);
    std::printf("(a 3000 x 2000 photo and a 4-page PDF in turn, through the job processors)\n");
    std::printf("  idle:  resident %.1f MB (anonymous %.1f, files %.1f; main heap in use %.1f MB, free but held %.1f MB)\n", idle,
        idleSplit.anonymous, idleSplit.files, idleHeap.inUse, idleHeap.heldFree);
    std::printf("  peak:  resident %.1f MB\n", peak);
    std::printf("  after: resident %.1f MB (anonymous %.1f, files %.1f; main heap in use %.1f MB, free but held %.1f MB)\n", after,
        afterSplit.anonymous, afterSplit.files, afterHeap.inUse, afterHeap.heldFree);
    std::printf("  after, the free heap given back (malloc_trim): resident %.1f MB (anonymous %.1f, files %.1f)\n", trimmed,
        trimmedSplit.anonymous, trimmedSplit.files);
    std::printf("  threads: %.0f idle, %.0f after\n", idleThreads, statusField("Threads"));
    std::printf("  ratios: after / idle %.2f, trimmed / idle %.2f, peak / idle %.2f; the last scanned page %s\n", after / idle,
        trimmed / idle, peak / idle, lastPage.expired() ? "released" : "still held");

    MPScanByScannerTaskController::setScanScreenFactory(nullptr);
    MPScanByScannerTaskController::setScannerSource(nullptr);
    homeWindow->setHidden(true);
    platform::Application::sharedApplication()->setDelegate(nullptr);
    manager->setCurrentDevice(nullptr);
    manager->stop();
    printui_testing::resetDataModelClient();
    MPScanJob::setTimeScaleForTesting(1);
    MPVirtualRawService::setVirtualHostForTesting(std::nullopt);
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    return 0;
}

} // namespace memory_after_use_bench

int main(int argc, char** argv)
{
    int rounds = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::atoi(argv[i] + 9);
    }
    return memory_after_use_bench::run(rounds);
}
