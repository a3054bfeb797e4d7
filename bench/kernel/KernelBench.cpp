// The kernel's edge map and page detection beside OpenCV on the same
// 12-megapixel camera frames (made by the capture fixture), on one core.
// Prints processor milliseconds for each side and their ratio in one run:
//  - DetectEdges against cv::Canny, on the 300-pixel working image the
//    detection uses and on the full gray frame (goal: within 2×);
//  - DetectQuadrilateral per frame against resize + GaussianBlur + Canny +
//    findContours + approxPolyDP (goal: within 2× on clean frames; the worst
//    case is reported).

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "libQuadrixKernel/common/EdgeMap.h"
#include "libQuadrixKernel/common/Image.h"
#include "bench/support/Stopwatch.h"
#include "libQuadrixKernel/testing/CapturedPageFixture.h"

namespace kernel_bench {

// The best processor time of a few rounds: a busy machine disturbs it far
// less than elapsed time.
double bestMilliseconds(int rounds, const std::function<void()>& work)
{
    double best = 1e30;
    for (int k = 0; k < rounds; ++k) {
        benchsupport::Stopwatch watch;
        work();
        best = std::min(best, watch.elapsed().cpuSeconds * 1000);
    }
    return best;
}

void row(const char* what, double ours, double reference)
{
    std::printf("%-44s %10.2f ms %10.2f ms %8.2fx\n", what, ours, reference, ours / reference);
}

struct Frame {
    const char* name;
    capture_fixture::Photo photo;
    bool clean;
};

} // namespace kernel_bench

int main()
{
    using namespace kernel_bench;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);
    cv::setNumThreads(1);

    std::vector<Frame> frames;
    auto scene = [](double tilt, double rotation) {
        capture_fixture::Scene s;
        s.tiltDegrees = tilt;
        s.rotationDegrees = rotation;
        return s;
    };
    frames.push_back({ "clean, tilt 10", capture_fixture::photograph(scene(10, 0)), true });
    frames.push_back({ "clean, tilt 25 rotated 8", capture_fixture::photograph(scene(25, 8)), true });
    {
        capture_fixture::Scene s = scene(40, -5);
        s.clutter = true;
        s.pageFill = 0.7;
        frames.push_back({ "clutter, tilt 40", capture_fixture::photograph(s), false });
    }
    {
        capture_fixture::Scene s = scene(12, 5);
        s.lightDesk = true;
        s.noiseSigma = 6;
        frames.push_back({ "light desk, noisy", capture_fixture::photograph(s), false });
    }

    std::printf("%-44s %13s %13s %9s\n", "", "kernel", "OpenCV", "ratio");
    double worstDetection = 0;
    for (const Frame& f : frames) {
        const int W = f.photo.width, H = f.photo.height;
        quadrix::RGBImage rgb(W, H);
        std::memcpy(rgb.data(), f.photo.rgb.data(), f.photo.rgb.size());
        cv::Mat bgr(H, W, CV_8UC3, rgb.data()); // channel order does not matter here
        std::printf("%s (%d x %d)\n", f.name, W, H);

        // Edge maps on the detection's working image.
        const double scale = std::min(300.0 / W, 300.0 / H);
        auto working = rgb.Scale(scale)->GaussSmooth(5, 0.6f);
        cv::Mat small(working->height(), working->width(), CV_8UC3, working->data());
        const double ourSmall = bestMilliseconds(20, [&] { auto map = working->DetectEdges(0); });
        const double cvSmall = bestMilliseconds(20, [&] { cv::Mat edges; cv::Canny(small, edges, 50, 150); });
        row("  DetectEdges vs Canny, 300-px colour", ourSmall, cvSmall);

        auto gray = rgb.ToGRAY();
        cv::Mat grayMat(H, W, CV_8UC1, gray->data());
        const double ourFull = bestMilliseconds(3, [&] { auto map = gray->DetectEdges(0); });
        const double cvFull = bestMilliseconds(3, [&] { cv::Mat edges; cv::Canny(grayMat, edges, 50, 150); });
        row("  DetectEdges vs Canny, full gray frame", ourFull, cvFull);

        // Page detection per frame.
        quadrix::DocQuadrilateral quads[3];
        int found = 0;
        const double ours = bestMilliseconds(3, [&] { found = quadrix::DetectQuadrilateral(rgb, quads); });
        std::size_t polygons = 0;
        const double reference = bestMilliseconds(3, [&] {
            cv::Mat reduced, blurred, edges;
            cv::resize(bgr, reduced, cv::Size(), scale, scale, cv::INTER_AREA);
            cv::GaussianBlur(reduced, blurred, cv::Size(5, 5), 0.6 * 2);
            cv::Canny(blurred, edges, 50, 150);
            std::vector<std::vector<cv::Point>> contours;
            cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
            polygons = 0;
            for (const auto& c : contours) {
                std::vector<cv::Point> polygon;
                cv::approxPolyDP(c, polygon, 0.02 * cv::arcLength(c, true), true);
                polygons += polygon.size() == 4;
            }
        });
        row("  detection per 12-MP frame", ours, reference);
        std::printf("  (kernel found %d candidates; OpenCV %zu four-sided contours)\n", found, polygons);
        worstDetection = std::max(worstDetection, ours / reference);
    }
    std::printf("worst detection ratio: %.2fx\n", worstDetection);
    return 0;
}
