// 20 pages scanned at 300 dpi (2550 × 3300 JPEG files, the demo scanner's
// drawn page with a mark that differs per page) into one PDF: the scan PDF
// writer (MPPDFCreator, the JPEG bytes embedded as they are) against
// img2pdf on the same files in the same run. Prints the time of each side
// (best of two rounds), the time ratio, both file sizes and their ratio
// (goal: within 2%).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "devices/virtual/MPVirtualScanPage.h"
#include "platform/foundation/Container.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "scanning/MPScanPage.h"
#include "scanning/output/MPPDFCreator.h"

namespace scan_pdf_bench {

// The pages are drawn, encoded and written once, before any timing, so both sides of each round
// read the same finished JPEG files. Only building the PDF is timed, and the outputs of the last
// round stay on disk until their sizes have been printed.
constexpr int kPages = 20;
constexpr platform::Size kPixels { 2550, 3300 }; // Letter at 300 dpi

// Draws at scale 1, so one point is one pixel and the JPEG comes out at exactly kPixels, then
// encodes the marked page afresh.
platform::Data pageJPEG(int index)
{
    auto drawn = MPVirtualScanPage::JPEGData(kPixels, false);
    auto page = drawn ? platform::Image::fromData(*drawn) : nullptr;
    platform::ImageRenderer renderer(kPixels, 1, true);
    renderer.context().drawImage(page, { 0, 0, kPixels.width, kPixels.height });
    renderer.context().setFillColor(platform::Color(0.2, 0.2, 0.2));
    // The mark moves 80 points per page and is 60 wide, so no two pages' marks overlap: page 0 has
    // it at x = 200, page 19 at 1720, ending at 1780 of 2550.
    renderer.context().fillRect({ 200.0 + 80 * index, 3050, 60, 60 });
    return renderer.image()->jpegData(0.85);
}

// A file that cannot be read counts as 0 bytes instead of throwing.
double fileSize(const std::string& path)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    return error ? 0 : double(size);
}

int run()
{
    std::string root = std::filesystem::temp_directory_path() / ("bench-scan-pdf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    platform::Container::setRoot(root);

    std::vector<std::shared_ptr<MPScanPage>> pages;
    std::string files;
    for (int i = 0; i < kPages; ++i) {
        auto page = std::make_shared<MPScanPage>(unsigned(i + 1));
        if (!page->appendScannedData(pageJPEG(i))) {
            std::fprintf(stderr, "cannot write page %d\n", i + 1);
            return 1;
        }
        // Done before either stopwatch starts, so finishing the page files is charged to neither
        // side.
        page->synchronize();
        // At 300 dpi, 2550 x 3300 pixels make 8.5 x 11 inches, the page size img2pdf gets from its
        // --imgsize option.
        page->setScanResolution({ 300, 300 });
        files += " '" + page->pathToScannedData() + "'";
        pages.push_back(page);
    }

    const std::string ours = root + "/ours.pdf";
    const std::string reference = root + "/img2pdf.pdf";
    benchsupport::Timing oursTime[2], referenceTime[2];
    for (int round = 0; round < 2; ++round) {
        // Removed before the stopwatch starts, so the second round also writes a new file.
        std::filesystem::remove(ours);
        benchsupport::Stopwatch stopwatch;
        auto creator = MPPDFCreator::initWithScanPages(pages, ours);
        if (!creator || !creator->createPDFWithImagesResolution({ 300, 300 })) {
            std::fprintf(stderr, "the PDF writer failed\n");
            return 1;
        }
        oursTime[round] = stopwatch.elapsed();

        std::filesystem::remove(reference);
        benchsupport::Stopwatch referenceWatch;
        // The shell's and img2pdf's start-up are part of this time. A non-zero status also covers
        // a missing program.
        if (std::system(("img2pdf --imgsize 300dpi -o '" + reference + "'" + files).c_str()) != 0) {
            std::fprintf(stderr, "img2pdf failed (is it installed?)\n");
            return 1;
        }
        referenceTime[round] = referenceWatch.elapsed();
    }
    // Each side's best is picked separately, so the two may come from different rounds.
    auto mine = benchsupport::best(oursTime[0], oursTime[1]);
    auto theirs = benchsupport::best(referenceTime[0], referenceTime[1]);
    double pageBytes = 0;
    for (const auto& page : pages)
        pageBytes += fileSize(page->pathToScannedData());
    std::printf("%d pages of %.0f x %.0f at 300 dpi, %.1f MB of JPEG\n", kPages, kPixels.width, kPixels.height, pageBytes / 1e6);
    std::printf("%-28s %10s %14s\n", "", "seconds", "file bytes");
    std::printf("%-28s %10.3f %14.0f\n", "MPPDFCreator", mine.seconds, fileSize(ours));
    std::printf("%-28s %10.3f %14.0f\n", "img2pdf (reference)", theirs.seconds, fileSize(reference));
    std::printf("time ratio (ours / img2pdf): %.2fx (our processor time %.3f s)\n", mine.seconds / theirs.seconds, mine.cpuSeconds);
    // A ratio of 1.0150 means our file is 1.5% larger.
    std::printf("size ratio (ours / img2pdf): %.4f (goal within 2%%)\n", fileSize(ours) / fileSize(reference));
    std::filesystem::remove_all(root);
    return 0;
}

} // namespace scan_pdf_bench

int main()
{
    return scan_pdf_bench::run();
}
