// Memory of a long feeder scan: 100 letter sheets at 300 dpi (2550 x 3300
// pixels, text-like, JPEG at quality 85) come from an eSCL printer (the
// printer simulator on loopback) through the scan screen to the scan
// task, which holds them in its preview. Previews are made at screen size
// and the pages stay in their files, so the run's peak resident memory
// should stay far below the decoded pages. Printed side by side:
// - ours: the peak resident memory (RSS high-water mark) of the run, and
//   its growth over the mark before the scan;
// - the pages' total file size;
// - the reference: 100 fully decoded pages (width x height x 4 bytes);
// with the ratios of ours to each.
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"
#include "scanning/MPScanConstants.h"
#include "scanning/escl/MPTOVAUScanJob.h"
#include "scanning/escl/MPTOVAUScanService.h"
#include "scanning/screens_testing/TestScanViewController.h"
#include "scanning/task/MPScanByScannerTaskController.h"
#include "scanning/testing/ESCLPrinterFixture.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"

namespace scan_feeder_bench {


constexpr int kSheets = 100;
constexpr int kDpi = 300;
constexpr int kWidth = kDpi * 17 / 2, kHeight = kDpi * 11;

double peakMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// A letter page of text-like lines: 1-inch margins, a line every 1/6 inch.
std::string letterPage()
{
    platform::ImageRenderer r({ double(kWidth), double(kHeight) }, 1, true);
    r.context().setFillColor(platform::Color::fromRGB255(250, 250, 246));
    r.context().fillRect({ 0, 0, double(kWidth), double(kHeight) });
    r.context().setFillColor(platform::Color::fromRGB255(30, 30, 40));
    unsigned seed = 12345;
    for (double y = kDpi; y + kDpi / 6.0 < kHeight - kDpi; y += kDpi / 6.0) {
        for (double x = kDpi;;) {
            seed = seed * 1103515245u + 12345u;
            const double word = kDpi / 12.0 * (2 + (seed >> 16) % 9);
            if (x + word > kWidth - kDpi)
                break;
            r.context().fillRect({ x, y, word, kDpi / 10.0 });
            x += word + kDpi / 12.0;
        }
    }
    const auto data = r.image()->jpegData(0.85);
    return std::string(data.begin(), data.end());
}

int run()
{
    platform::testing::TemporaryContainer container;
    testsupport::PrinterSimulator printer;
    if (!printer.start()) {
        std::fprintf(stderr, "the printer simulator did not start\n");
        return 1;
    }
    MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());
    MPTOVAUScanJob::setTimeScaleForTesting(0.05);
    scanning_testing::installESCLPrinter(printer);

    const std::string page = letterPage();
    scanning_testing::scriptESCLJob(printer, std::vector<std::string>(kSheets, page), "ScannerAdfLoaded");
    printer.setDocument(scanning_testing::kESCLStatusPath, scanning_testing::eSCLStatus("Idle", "ScannerAdfLoaded"));

    auto raw = devices_testing::FakeRawService::make("SN-BENCH-FEEDER", "escl-printer", { printer.address() });
    auto service = MPServiceBase::initWithRawService<MPTOVAUScanService>(raw);
    service->resolve();
    (void)platform::testing::spinUntil([&] { return service->scanCapabilities() != nullptr || !service->isResolving(); });
    if (!service->scanCapabilities()) {
        std::fprintf(stderr, "the scanner's capabilities did not arrive\n");
        return 1;
    }
    auto scanner = MPScanner::initWithScanService(service);
    MPScanByScannerTaskController::setScanScreenFactory([scanner] { return scan_screens_testing::TestScanViewController::make(scanner); });
    MPScanByScannerTaskController::setScannerSource([scanner] { return scanner; });

    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 1024, 768 });
    auto task = std::make_shared<MPScanByScannerTaskController>();
    window->setRootViewController(task->contentViewController());
    window->makeKeyAndVisible();
    window->layoutIfNeeded();

    auto& screen = dynamic_cast<scan_screens_testing::TestScanViewController&>(*task->scanViewController());
    auto info = screen.scanInfo();
    info->setInputSourceType(std::string(kMPScanInputSourceAdf));
    info->setScanResolution({ double(kDpi), double(kDpi) });
    info->setShouldUsePreferredResolutionForScan(false);
    info->setColorSpace(std::string(kMPScanColorSpaceColor));
    info->setContentType(std::string(kMPScanContentTypeDocument));
    screen.updateScanLayoutControllerWithScanInfo();

    const double before = peakMB();
    screen.startScanning();
    const bool delivered = platform::testing::spinUntil([&] { return task->pages().size() >= std::size_t(kSheets); }, 1800);
    if (!delivered) {
        std::fprintf(stderr, "only %zu of %d pages arrived\n", task->pages().size(), kSheets);
        return 1;
    }
    // The preview shows the pages: let it lay out and load what it shows.
    task->previewController()->view()->layoutIfNeeded();
    window->layoutIfNeeded();
    (void)platform::testing::spinUntil([] { return false; }, 0.5);
    const double peak = peakMB();

    double files = 0;
    for (const auto& p : task->pages())
        files += double(p->scannedDataLength());
    files /= 1024.0 * 1024.0;
    const double decoded = double(kSheets) * kWidth * kHeight * 4 / (1024.0 * 1024.0);

    std::printf("%d-sheet feeder scan, letter at %d dpi (%d x %d pixels), held in the scan task's preview\n", kSheets, kDpi,
        kWidth, kHeight);
    std::printf("  ours: peak resident memory %.1f MB (%.1f MB before the scan, growth %.1f MB)\n", peak, before, peak - before);
    std::printf("  the pages' files: %.1f MB in all\n", files);
    std::printf("  reference, %d fully decoded pages: %.1f MB\n", kSheets, decoded);
    std::printf("  ratios: peak / files %.2f, peak / decoded %.3f, growth / decoded %.3f\n", peak / files, peak / decoded,
        (peak - before) / decoded);

    window->setHidden(true);
    service->setScanJob(nullptr);
    MPScanByScannerTaskController::setScanScreenFactory(nullptr);
    MPScanByScannerTaskController::setScannerSource(nullptr);
    MPTOVAUScanJob::setTimeScaleForTesting(1);
    return 0;
}

} // namespace scan_feeder_bench

int main()
{
    return scan_feeder_bench::run();
}
