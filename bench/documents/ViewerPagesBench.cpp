// The stored document viewer on a phone (320 x 568 points, scale 2): page 1
// of a 1,000-page PDF shown (the viewer pushed until its first page is
// drawn), against pdftoppm -f 1 -l 1 -scale-to-x drawing that page at the
// same width in pixels; then the peak resident memory while the viewer
// scrolls through all the pages, one screen at a time.
// Goal: within 1.5 times pdftoppm.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentViewController.h"
#include "bench/documents/BenchFiles.h"
#include "bench/support/ProcessMemory.h"
#include "bench/support/Stopwatch.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace viewer_pages_bench {

using benchsupport::statusKiB;

using benchsupport::resetPeakMemory;

// A Letter page of 400 small rectangles in changing colours.
platform::testing::PDFTestPage busyPage(int number)
{
    platform::testing::PDFTestPage page;
    for (int i = 0; i < 400; ++i) {
        double x = 20 + (i % 20) * 28, y = 20 + (i / 20) * 36;
        page.rects.push_back({ x, y, 24, 30, ((i + number) % 7) / 7.0, (i % 11) / 11.0, (i % 13) / 13.0 });
    }
    return page;
}

using benchsupport::median;

} // namespace viewer_pages_bench

int main()
{
    using namespace viewer_pages_bench;
    using namespace platform;
    std::string base = documents_bench::scratchFolder("viewer-pages");
    const std::string folderPath = base + "/documents";
    std::filesystem::create_directories(folderPath);
    std::vector<platform::testing::PDFTestPage> pages;
    for (int i = 0; i < 1000; ++i)
        pages.push_back(busyPage(i));
    const std::string pdf = folderPath + "/Thousand.pdf";
    if (!platform::testing::writePDFTestFile(pdf, pages))
        return 1;
    Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
    auto folder = MPMainDocumentsStorageFolder::create(folderPath, nullptr, std::set<std::string> {});
    auto item = folder->childWithName("Thousand.pdf");
    if (!item)
        return 1;
    const double scale = std::max(1.0, Screen::main().scale());
    const int pixels = static_cast<int>((320 - 2 * MPStoredDocumentViewController::kPageMargin) * scale);

    std::vector<double> ours, reference;
    long firstPeak = -1, scrollPeak = -1;
    for (int round = 0; round < 5; ++round) {
        // Interleaved: the reference, then ours.
        reference.push_back(documents_bench::timeCommand("pdftoppm -f 1 -l 1 -singlefile -scale-to-x " + std::to_string(pixels)
            + " -scale-to-y -1 '" + pdf + "' '" + base + "/reference'"));
        auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
        auto navigation = std::make_shared<NavigationController>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        resetPeakMemory();
        benchsupport::Stopwatch watch;
        auto viewer = std::make_shared<MPStoredDocumentViewController>(item);
        navigation->pushViewController(viewer, false);
        window->layoutIfNeeded();
        documents_bench::spinUntil([&] { return !viewer->pageViews().empty() || !viewer->documentValid(); });
        ours.push_back(watch.elapsed().seconds);
        firstPeak = std::max(firstPeak, statusKiB("VmHWM:"));
        if (round == 0) {
            // Every page, a screen at a time.
            auto scroll = viewer->scrollView();
            const double end = scroll->contentSize().height;
            for (double y = 0; y < end; y += 548) {
                scroll->setContentOffset({ 0, y });
                window->layoutIfNeeded();
            }
            scrollPeak = statusKiB("VmHWM:");
        }
        window->setHidden(true);
    }
    const double oursMs = median(ours) * 1000, referenceMs = median(reference) * 1000;
    std::printf("viewer, page 1 of a 1,000-page PDF at %d px (phone, scale %.0f), median of 5 interleaved runs: ours %.1f ms; "
                "pdftoppm -f 1 -l 1 -scale-to-x %d %.1f ms; ratio %.2f; goal 1.5\n",
        pixels, scale, oursMs, pixels, referenceMs, oursMs / referenceMs);
    std::printf("peak resident memory: first page shown %.1f MiB; scrolling through all 1,000 pages %.1f MiB\n", firstPeak / 1024.0,
        scrollPeak / 1024.0);
    std::filesystem::remove_all(base);
    return 0;
}
