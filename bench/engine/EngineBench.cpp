// A 12-megapixel photo through the engine's denoise and resolution
// synthesis, side by side with OpenCV's fastNlMeansDenoisingColored and its
// bicubic 2x resize, on one core. Prints ms per input megapixel, the peak
// memory each run adds beyond its input and (preallocated) output, and the
// ratio to the reference.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImpl.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/tests/TestImages.h"
#include "bench/support/ProcessMemory.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

using trux::test::Photo;

struct Measure {
    double milliseconds = 0;
    double peakMegabytes = 0;
};

// Times `work` and measures how far it pushes resident memory above the level at its start. Memory
// already resident is in both readings and cancels out: 204,800 KiB before and a peak of 256,000
// KiB give 50.0 MB.
Measure run(const std::function<void()>& work)
{
    // The peak mark is lowered before the baseline is read. Otherwise a higher peak from an
    // earlier step, such as making the scene, would be charged to this run.
    benchsupport::resetPeakMemory();
    const long before = benchsupport::statusKiB("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    Measure m;
    m.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    m.peakMegabytes = static_cast<double>(benchsupport::statusKiB("VmHWM:") - before) / 1024.0;
    return m;
}

// Drives an engine over the photo in 128-row bands into `output`.
void enhance(const Photo& photo, const trux::TBNInitData& options, Photo& output)
{
    std::ostringstream log;
    trux::CBNImpl engine(&log);
    trux::TBNBitMapInfo info = photo.info();
    if (engine.Init(photo.pixels.data(), &info, &options) != trux::kBNSuccess)
        std::abort();
    std::vector<uint8_t> buffer;
    for (int32_t top = 0; top < photo.height; top += 128) {
        // The last band is cut at the photo's height. With 3000 rows, 23 full bands end at row
        // 2944 and the last one has 56 rows.
        const trux::BNRect rect {0, top, photo.width, std::min(top + 128, photo.height)};
        int32_t extra = 0;
        trux::TBNBitMapInfo wanted, written;
        // Asking for the band's layout first gives the size of the buffer that the next call
        // fills. The vector is reused from band to band, so it reallocates only when a band needs
        // more room than before.
        if (engine.GetEnhancedRectInfo(&rect, &info, &extra, &wanted) != trux::kBNSuccess)
            std::abort();
        buffer.resize(wanted.imageSize);
        if (engine.GetEnhancedRect(&rect, &wanted, buffer.data(), &written) != trux::kBNSuccess)
            std::abort();
        // The scale comes from what the engine wrote: 4000 / 4000 is 1 for denoise, 8000 / 4000 is
        // 2 for synthesis. A band starting at source row 128 then lands at output row 256 when
        // doubling, so `output` must already have the scaled size. Rows are copied one by one
        // because bytesPerRow may be more than width * 3.
        const int32_t scale = written.width / photo.width;
        for (int32_t y = 0; y < written.height; ++y)
            std::copy_n(buffer.data() + static_cast<size_t>(y) * written.bytesPerRow, written.width * 3,
                        output.at(0, top * scale + y));
    }
}

// Both times are divided by the input's megapixels, also for the 2x resize whose output is four
// times larger. A time ratio above 1 means the engine was the faster one.
void report(const char* what, const Measure& engine, const Measure& reference, const char* referenceName,
            double megapixels)
{
    std::printf("%-22s engine %9.1f ms/MP  peak %7.1f MB | %-28s %9.1f ms/MP  peak %7.1f MB | "
                "time ratio reference/engine %.2f\n",
                what, engine.milliseconds / megapixels, engine.peakMegabytes, referenceName,
                reference.milliseconds / megapixels, reference.peakMegabytes,
                reference.milliseconds / engine.milliseconds);
}

}  // namespace

int main()
{
    // The process is pinned before any work starts, and threads created later inherit the mask, so
    // the engine cannot spread over several cores either.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);
    cv::setNumThreads(1);

    const int32_t width = 4000, height = 3000;
    const double megapixels = width * static_cast<double>(height) / 1e6;
    std::printf("Preparing a %dx%d photo (%.1f MP) with Gaussian noise of sigma 6...\n", width, height, megapixels);
    const Photo photo = trux::test::AddNoise(trux::test::MakeScene(width, height), 6, 1);
    // The matrix borrows the photo's pixels without copying, so `photo` must outlive it. The
    // constructor wants a non-const pointer, but `source` is only read.
    const cv::Mat source(height, width, CV_8UC3, const_cast<uint8_t*>(photo.pixels.data()), photo.bytesPerRow);

    trux::TBNInitData denoise;
    denoise.denoise = 1;
    denoise.resSynth = trux::kBNOff;
    Photo denoised(width, height);
    const Measure engineDenoise = run([&] { enhance(photo, denoise, denoised); });
    // Filling the matrix touches its pages before the baseline is taken. It already has the
    // result's size and type, so OpenCV writes into it instead of allocating a new one.
    cv::Mat nlm(height, width, CV_8UC3, cv::Scalar(0, 0, 0));
    const Measure nlmDenoise = run([&] { cv::fastNlMeansDenoisingColored(source, nlm, 6, 6, 7, 21); });
    report("denoise", engineDenoise, nlmDenoise, "fastNlMeansDenoisingColored", megapixels);

    trux::TBNInitData synthesis;
    synthesis.denoise = trux::kBNOff;
    synthesis.resSynth = 1;
    // The finished outputs are released before the next measurement, so the large pictures do not
    // pile up in memory.
    denoised = Photo();
    nlm.release();
    Photo doubled(2 * width, 2 * height);
    const Measure engineDouble = run([&] { enhance(photo, synthesis, doubled); });
    doubled = Photo();
    cv::Mat bicubic(2 * height, 2 * width, CV_8UC3, cv::Scalar(0, 0, 0));
    const Measure cubic = run([&] { cv::resize(source, bicubic, cv::Size(), 2, 2, cv::INTER_CUBIC); });
    report("resolution synthesis", engineDouble, cubic, "resize INTER_CUBIC 2x", megapixels);
    return 0;
}
