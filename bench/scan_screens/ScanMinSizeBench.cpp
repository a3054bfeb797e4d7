// The crop card's minimum selection (MPScanPageCollectionController's
// selectionViewRequiredSelectionMinSize) on a 600-dpi letter page (5100 x
// 6600 pixels, a JPEG of a few megabytes), asked the first time for that
// page, as after every reload of the pages: it needs the page's pixel
// width. Printed side by side, best of 20 rounds each, every measurement
// starting just after a reload of the pages:
// - ours: the query, which reads the JPEG header alone, and that header
//   read by itself (the rest of the query is the layout's answer for the
//   current card, which costs next to nothing: the same query again);
// - the reference: libjpeg-turbo opening the same file and reading its
//   header (jpeg_read_header over a stdio source), the goal being ours
//   within 2 times;
// - both again right after the whole 1.3 MB file was read, which leaves
//   the processor's caches cold: a measurement taken only there shows the
//   cold caches, not the query;
// - for comparison, the whole file read and its header parsed, as the
//   query did before.
// The page is made at run time: white paper with lines of dark word-like
// blocks, encoded at quality 85.

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "platform/foundation/Device.h"
#include "bench/support/TextPage.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"
#include "scanning/pages/MPScanPageCanvasCell.h"
#include "scanning/pages/MPScanPageCollectionController.h"
#include "scanning/pages/PageCollectionTesting.h"

namespace scan_min_size_bench {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 20;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg-turbo reading the file's header alone; the width, or 0.
int referenceWidth(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    jpeg_decompress_struct info {};
    JpegFailure failure {};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = [](j_common_ptr common) { std::longjmp(reinterpret_cast<JpegFailure*>(common->err)->jump, 1); };
    int width = 0;
    if (setjmp(failure.jump) == 0) {
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK)
            width = static_cast<int>(info.image_width);
    }
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return width;
}

// The whole file read and its header parsed, as the query did before.
bool readWhole(const std::string& path)
{
    auto all = platform::FileManager::contentsOfFile(path);
    return all && platform::Image::JPEGPixelSize(*all);
}

void measure()
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    auto page = std::make_shared<MPScanPage>(1u);
    const auto bytes = benchsupport::textPageJPEG(600);
    if (!page->appendScannedData(bytes)) {
        std::printf("minimum selection: could not write the page\n");
        return;
    }
    page->synchronize();
    const auto path = page->pathToScannedData();
    auto source = std::make_shared<scan_pages_testing::PagesSource>();
    source->pages = { page };
    auto controller = std::make_shared<MPScanPageCollectionController>(std::make_shared<platform::CollectionViewFlowLayout>());
    controller->setDataSource(source);
    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 480 });
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();

    double ours = 1e9, reference = 1e9, whole = 1e9, header = 1e9, again = 1e9;
    platform::Size minimum;
    int width = 0;
    for (int round = 0; round < kRounds; ++round) {
        controller->reloadPages(); // forgets the page's measured size
        auto t0 = Clock::now();
        minimum = controller->selectionViewRequiredSelectionMinSize();
        ours = std::min(ours, ms(Clock::now() - t0));
        t0 = Clock::now();
        (void)controller->selectionViewRequiredSelectionMinSize();
        again = std::min(again, ms(Clock::now() - t0));

        // Each measurement starts where the query starts: just after a
        // reload of the pages, with the caches it stirred.
        controller->reloadPages();
        t0 = Clock::now();
        const auto read = platform::Image::JPEGPixelSizeOfFile(path);
        header = std::min(header, ms(Clock::now() - t0));
        if (!read)
            std::printf("minimum selection: the header did not parse\n");

        controller->reloadPages();
        t0 = Clock::now();
        width = referenceWidth(path);
        reference = std::min(reference, ms(Clock::now() - t0));
    }
    // The whole file read and parsed, each time followed by the query and
    // by the reference with the caches that read left behind (the query
    // used to be measured only so, which made it look five times slower
    // than the reference measured warm).
    double coldOurs = 1e9, coldReference = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        controller->reloadPages();
        auto t0 = Clock::now();
        if (!readWhole(path))
            std::printf("minimum selection: the whole file did not parse\n");
        whole = std::min(whole, ms(Clock::now() - t0));
        controller->reloadPages();
        t0 = Clock::now();
        (void)controller->selectionViewRequiredSelectionMinSize();
        coldOurs = std::min(coldOurs, ms(Clock::now() - t0));

        (void)readWhole(path);
        controller->reloadPages();
        t0 = Clock::now();
        (void)referenceWidth(path);
        coldReference = std::min(coldReference, ms(Clock::now() - t0));
    }
    std::printf("minimum selection: 600-dpi letter page, %d pixels wide, %.1f MB; minimum %.1f x %.1f points\n", width,
        double(bytes.size()) / 1e6, minimum.width, minimum.height);
    std::printf("query (header alone): %.3f ms; libjpeg-turbo reading the header: %.3f ms; ratio %.2f (goal within 2)\n", ours,
        reference, ours / reference);
    std::printf("  the header read the query makes (Image::JPEGPixelSizeOfFile): %.3f ms, ratio %.2f to the reference; the rest is\n"
                "  the layout's answer for the current card: the same query again (size known) takes %.3f ms\n",
        header, header / reference, again);
    std::printf("  each right after the whole file was read (caches cold): query %.3f ms, libjpeg-turbo %.3f ms, ratio %.2f\n", coldOurs,
        coldReference, coldOurs / coldReference);
    std::printf("  for comparison, the whole file read and parsed: %.3f ms (%.1f times the reference)\n", whole, whole / reference);
    window->setHidden(true);
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

} // namespace scan_min_size_bench

int main()
{
    scan_min_size_bench::measure();
    return 0;
}
