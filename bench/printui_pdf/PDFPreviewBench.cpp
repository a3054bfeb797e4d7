// The document preview's costs, each beside a reference from the same run:
// - one page image at the preview's scale (twice the width-fitting scale of
//   a 320-point phone and a 1,024-point tablet preview: 640 and 2,048
//   pixels wide) drawn with the print framework's helper, cold (the file
//   opened first) and warm, against pdftoppm drawing the same page to the
//   same width in a process of its own (its start-up, measured on an empty
//   run, is shown; the goal is within 1.5 x);
// - the time from handing a 40-page and a 1,000-page document to a phone
//   preview until its first page shows its image, against pdftoppm
//   drawing that page, and the peak resident memory while it does, then
//   while paging through 40 pages (at most seven page views exist), beside
//   the largest resident memory pdftoppm reached so far.
// The pages are busy on purpose: 2,000 filled rectangles each.

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Spool/MPPDFHelper.h"
#include "bench/support/ProcessMemory.h"
#include "bench/support/Stopwatch.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/ui/Window.h"
#include "printui/pdf/GBPDFDocumentPreviewView.h"
#include "printui/pdf/testing/PDFPreviewFixtures.h"

namespace pdf_preview_bench {

constexpr int kRounds = 7;

using benchsupport::median;

using benchsupport::resetPeakMemory;

using benchsupport::statusKiB;

// The largest resident memory of any child process so far, in KiB.
long childrenPeakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

double runCommandSeconds(const std::string& command)
{
    benchsupport::Stopwatch watch;
    if (std::system(command.c_str()) != 0)
        return -1;
    return watch.elapsed().seconds;
}

// A Letter page of 2,000 small rectangles in changing colours.
platform::testing::PDFTestPage busyPage(int number)
{
    platform::testing::PDFTestPage page = printui_pdf_testing::numberedPage(number);
    for (int i = 0; i < 2000; ++i) {
        double x = 20 + (i % 50) * 11.5, y = 20 + (i / 50) * 18.5;
        page.rects.push_back({ x, y, 9, 14, (i % 7) / 7.0, (i % 11) / 11.0, (i % 13) / 13.0 });
    }
    return page;
}

std::string pdftoppmCommand(const std::string& path, int width, const std::string& stem)
{
    return "pdftoppm -f 1 -l 1 -singlefile -scale-to-x " + std::to_string(width) + " -scale-to-y -1 '" + path + "' '" + stem + "'";
}

struct FirstPage {
    double seconds { -1 };
    long peakKiB { -1 };
    long pagingPeakKiB { -1 };
};

FirstPage firstVisiblePage(const std::string& path, int pages)
{
    FirstPage result;
    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 548 });
    window->makeKeyAndVisible();
    auto preview = GBPDFDocumentPreviewView::create({ 0, 0, 320, 548 });
    preview->setPrintInfo(printui_pdf_testing::settingsWithPaper("Letter", static_cast<unsigned long>(pages)));
    window->addSubview(preview);
    resetPeakMemory();
    benchsupport::Stopwatch watch;
    preview->setPDFDocument(platform::PDFFile::open(path));
    bool shown = platform::testing::spinUntil([&] {
        auto first = preview->paperViewWithIndex(0);
        return first && first->image();
    });
    if (!shown)
        return result;
    result.seconds = watch.elapsed().seconds;
    result.peakKiB = statusKiB("VmHWM:");
    // Paging through 40 pages, each drawn before the next.
    for (int page = 1; page < 40 && page < pages; ++page) {
        preview->setContentOffset({ 320.0 * page, 0 });
        platform::testing::spinUntil([&] {
            auto view = preview->visiblePaperView();
            return view && !view->isLoading();
        });
    }
    platform::testing::spinUntil([&] { return !preview->isLoadingImage(); });
    result.pagingPeakKiB = statusKiB("VmHWM:");
    window->setHidden(true);
    return result;
}

} // namespace pdf_preview_bench

int main()
{
    using namespace pdf_preview_bench;
    platform::testing::TemporaryFolder folder;
    std::string one = folder.file("one.pdf");
    if (!platform::testing::writePDFTestFile(one, { busyPage(1) }))
        return 1;

    // One page at the preview's scale.
    std::printf("Document preview: one busy Letter page (2,000 rectangles), median of %d runs\n", kRounds);
    std::printf("%-46s %10s %12s\n", "", "ms", "vs pdftoppm");
    double startupMs = 0;
    {
        std::vector<double> startup;
        for (int round = 0; round < kRounds; ++round)
            startup.push_back(runCommandSeconds("pdftoppm -v > /dev/null 2>&1"));
        startupMs = median(startup) * 1e3;
    }
    for (int previewWidth : { 320, 1024 }) {
        const int pixels = 2 * previewWidth;
        std::vector<double> cold, warm, reference;
        auto warmFile = platform::PDFFile::open(one);
        if (!warmFile)
            return 1;
        auto warmPage = warmFile->page(0);
        const double scale = GBPDFDocumentPreviewView::imageScaleForPage(MPPDFHelper::pageSizeWithPDFPage(*warmPage), previewWidth);
        if (!MPPDFHelper::imageWithPDFPage(warmPage.get(), static_cast<float>(scale)))
            return 1;
        for (int round = 0; round < kRounds; ++round) {
            {
                benchsupport::Stopwatch watch;
                auto file = platform::PDFFile::open(one);
                auto image = file ? MPPDFHelper::imageWithPDFPage(file->page(0).get(), static_cast<float>(scale)) : nullptr;
                if (!image || image->pixelWidth() != pixels)
                    return 1;
                cold.push_back(watch.elapsed().seconds);
            }
            {
                benchsupport::Stopwatch watch;
                auto image = MPPDFHelper::imageWithPDFPage(warmPage.get(), static_cast<float>(scale));
                if (!image)
                    return 1;
                warm.push_back(watch.elapsed().seconds);
            }
            reference.push_back(runCommandSeconds(pdftoppmCommand(one, pixels, folder.file("reference"))));
        }
        if (std::any_of(reference.begin(), reference.end(), [](double v) { return v < 0; })) {
            std::fprintf(stderr, "pdftoppm failed\n");
            return 1;
        }
        double coldMs = median(cold) * 1e3, warmMs = median(warm) * 1e3, referenceMs = median(reference) * 1e3;
        std::printf("%d px wide (a %d-point preview)\n", pixels, previewWidth);
        std::printf("  %-44s %10.2f %11.2fx\n", "preview image, file opened first", coldMs, coldMs / referenceMs);
        std::printf("  %-44s %10.2f %11.2fx\n", "preview image, file already open", warmMs, warmMs / referenceMs);
        std::printf("  %-44s %10.2f %11.2fx\n", "reference: pdftoppm -scale-to-x, same page", referenceMs, 1.0);
        std::printf("  %-44s %10.2f %11.2fx\n", "  less its start-up (pdftoppm -v)", referenceMs - startupMs,
            coldMs / std::max(1e-3, referenceMs - startupMs));
    }

    // The first visible page of long documents.
    std::printf("\nFirst visible page on a phone preview (320 points, image 640 px), and peak resident memory\n");
    std::printf("%-14s %12s %12s %14s %18s\n", "document", "first, ms", "vs pdftoppm", "peak, MiB", "paging 40, MiB");
    for (int pages : { 40, 1000 }) {
        std::vector<platform::testing::PDFTestPage> all;
        for (int number = 1; number <= pages; ++number)
            all.push_back(busyPage(number));
        std::string path = folder.file(std::to_string(pages) + "-pages.pdf");
        if (!platform::testing::writePDFTestFile(path, all))
            return 1;
        std::vector<double> first, reference;
        long peak = 0, pagingPeak = 0;
        for (int round = 0; round < 3; ++round) {
            FirstPage run = firstVisiblePage(path, pages);
            if (run.seconds < 0) {
                std::fprintf(stderr, "the first page never showed\n");
                return 1;
            }
            first.push_back(run.seconds);
            peak = std::max(peak, run.peakKiB);
            pagingPeak = std::max(pagingPeak, run.pagingPeakKiB);
            reference.push_back(runCommandSeconds(pdftoppmCommand(path, 640, folder.file("reference"))));
        }
        double firstMs = median(first) * 1e3, referenceMs = median(reference) * 1e3;
        std::printf("%5d pages    %12.2f %11.2fx %14.1f %18.1f   (file %.1f MiB)\n", pages, firstMs, firstMs / referenceMs,
            peak / 1024.0, pagingPeak / 1024.0, double(std::filesystem::file_size(path)) / (1 << 20));
        std::printf("%-14s %12.2f %11.2fx %14.1f\n", "  pdftoppm", referenceMs, 1.0, childrenPeakKiB() / 1024.0);
    }
    std::printf("(resident memory before the documents: %.1f MiB)\n", statusKiB("VmRSS:") / 1024.0);
    return 0;
}
